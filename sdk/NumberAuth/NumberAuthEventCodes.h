#pragma once
// The result codes of the SDK's own events, as strings, the way the carrier sends its codes.

namespace numberauth {

inline constexpr const char* kNumberAuthPageShown = "600001";
inline constexpr const char* kNumberAuthAgreementNotChecked = "600002";
inline constexpr const char* kNumberAuthTokenRefused = "600003";
inline constexpr const char* kNumberAuthUnknownTemplate = "600004";
inline constexpr const char* kNumberAuthUserCancelled = "600005";
inline constexpr const char* kNumberAuthOtherNumber = "600006";
inline constexpr const char* kNumberAuthPageUnavailable = "600007";
inline constexpr const char* kNumberAuthTemplateFinished = "600008";

}  // namespace numberauth
