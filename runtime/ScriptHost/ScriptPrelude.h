#pragma once
// The script side of the host API: a function expression that the runtime evaluates once and
// calls with its native primitives. See ScriptPrelude.cpp for its contract.

namespace orvanta {

extern const char* const kScriptPreludeSource;
inline constexpr const char* kScriptPreludeURL = "orvanta://host/prelude.js";

}  // namespace orvanta
