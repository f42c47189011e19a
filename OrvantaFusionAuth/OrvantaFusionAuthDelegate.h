#pragma once
// Receives every callback of the number-authentication SDK for one verification set-up: answers
// its token and phone-number questions, keeps the halfway answer until the script continues,
// opens agreement links in an in-app browser page, styles the verification page, and forwards
// every other outcome to the module as a report.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSObject.h"
#include "Foundation/NSURL.h"
#include "UIKit/NSAttributedString.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "sdk/NumberAuth/NumberAuthPageDelegate.h"
#include "sdk/NumberAuth/NumberAuthVerifyDelegate.h"

class UIViewController;

namespace orvanta {

// A report's codes: "errorCode", "innerCode" or both, never empty.
using OrvantaFusionAuthCodes = std::map<std::string, std::string>;
// Where reports go: type, token, nodeName, codes.
using OrvantaFusionAuthEventBlock =
    std::function<void(const std::string& type, const std::optional<std::string>& token,
                       const std::optional<std::string>& nodeName,
                       const std::optional<OrvantaFusionAuthCodes>& codes)>;
using OrvantaFusionAuthHalfwayBlock = std::function<void(bool success)>;

class OrvantaFusionAuthDelegate : public NSObject,
                                  public numberauth::NumberAuthVerifyDelegate,
                                  public numberauth::NumberAuthPageDelegate,
                                  public std::enable_shared_from_this<OrvantaFusionAuthDelegate> {
 public:
  // The bridge sets these on the main queue while the SDK reads them on its threads, so each is
  // guarded by its lock.
  std::optional<std::string> authToken() const;
  void setAuthToken(std::optional<std::string> authToken);
  // Once a clear of the event block has returned, no report reaches the old block, even one
  // that was already being made on another thread: a report holds reportMutex_ while it calls.
  void setEventBlock(OrvantaFusionAuthEventBlock eventBlock);
  bool hasEventBlock() const;
  // Holds reports back from the event block while the started template is stopped, as a clear
  // would, and lets them through again for the next start. The SDK's callbacks do not say which
  // template they come from, so a report on its way when its template is stopped is told apart
  // only by this.
  void setReportsOpen(bool open);
  void setHalfwayBlock(OrvantaFusionAuthHalfwayBlock halfwayBlock);
  // Reads the halfway answer and clears it in one step, so it is handed out at most once.
  OrvantaFusionAuthHalfwayBlock takeHalfwayBlock();

  // Main queue only.
  std::shared_ptr<UIViewController> presentingController() const {
    return presentingController_.lock();
  }
  void setPresentingController(std::weak_ptr<UIViewController> controller) {
    presentingController_ = std::move(controller);
  }

  // The value itself when it is a string that wholly matches -?[0-9]{1,9}; otherwise null.
  static std::shared_ptr<NSObject> orvantaSanitizedCode(const std::shared_ptr<NSObject>& value);
  void orvantaEmitWithType(const std::string& type, const std::optional<std::string>& token,
                           const std::optional<std::string>& nodeName,
                           const std::shared_ptr<numberauth::NumberAuthEvent>& event);

  // The agreement link's URL when it may open: it parses, its scheme is exactly "https", it has
  // a host and carries neither a user nor a password. A missing string is taken as empty.
  static std::shared_ptr<NSURL> orvantaAgreementURL(const std::optional<std::string>& urlString);

  // The palette: opaque colours, a new object on every call.
  static std::shared_ptr<UIColor> orvantaPaper();
  static std::shared_ptr<UIColor> orvantaPurple();
  static std::shared_ptr<UIColor> orvantaInk();
  static std::shared_ptr<UIColor> orvantaInkSoft();
  // The text in the system font of that size and weight, in the colour, over its whole range.
  static std::shared_ptr<NSAttributedString> orvantaTitle(const std::string& text, double size,
                                                          double weight,
                                                          const std::shared_ptr<UIColor>& color);
  // A 60 x 50 point rounded rectangle in the colour, transparent outside it, that stretches to
  // any size with its corners kept.
  static std::shared_ptr<UIImage> orvantaRoundedButtonImageWithColor(
      const std::shared_ptr<UIColor>& color, double radius);

  // The verification page's geometry.
  static double orvantaNumberBaseForHeight(double height);
  static CGRect orvantaNumberFrame(CGSize superviewSize, CGRect frame);
  static CGRect orvantaSloganFrame(CGSize superviewSize, CGRect frame);
  static CGRect orvantaOneTapButtonFrame(CGSize superviewSize, CGRect frame);
  static CGRect orvantaOtherNumberButtonFrame(CGSize superviewSize, CGRect frame);
  static CGRect orvantaAgreementFrame(CGSize superviewSize, CGRect frame);

  // Verification callbacks.
  std::shared_ptr<numberauth::NumberAuthToken> tokenForRefresh(
      numberauth::NumberAuthHandler& handler) override;
  void tokenAuthDidSucceed(numberauth::NumberAuthHandler& handler) override;
  void tokenAuthDidFail(numberauth::NumberAuthHandler& handler,
                        const std::shared_ptr<numberauth::NumberAuthToken>& failedToken,
                        const std::shared_ptr<numberauth::NumberAuthEvent>& event) override;
  void verifyDidSucceed(numberauth::NumberAuthHandler& handler, const std::string& nodeName,
                        const std::string& maskedToken,
                        const std::shared_ptr<numberauth::NumberAuthEvent>& event) override;
  void halfwayVerifyDidSucceed(numberauth::NumberAuthHandler& handler, const std::string& nodeName,
                               const std::string& maskedToken,
                               const std::shared_ptr<numberauth::NumberAuthEvent>& event,
                               numberauth::NumberAuthHalfwayAnswer answer) override;
  void verifyDidFail(numberauth::NumberAuthHandler& handler, const std::string& nodeName,
                     const std::shared_ptr<numberauth::NumberAuthEvent>& event) override;
  void templateDidFinish(numberauth::NumberAuthHandler& handler,
                         const std::shared_ptr<numberauth::NumberAuthEvent>& event) override;
  std::string phoneNumberForVerify(
      numberauth::NumberAuthHandler& handler,
      const std::shared_ptr<numberauth::NumberAuthEvent>& event) override;
  void agreementDidTap(numberauth::NumberAuthHandler& handler, const std::string& name,
                       const std::optional<std::string>& url,
                       const std::shared_ptr<numberauth::NumberAuthEvent>& event) override;
  void verifyDidInterrupt(numberauth::NumberAuthHandler& handler,
                          const std::shared_ptr<numberauth::NumberAuthEvent>& event) override;
  void authEventDidOccur(numberauth::NumberAuthHandler& handler,
                         const std::shared_ptr<numberauth::NumberAuthEvent>& event) override;

  // Page customisation: only the phone-number page is styled.
  void customizePhoneVerifyPage(numberauth::NumberAuthHandler& handler,
                                const std::string& templateId, const std::string& nodeId,
                                numberauth::PhoneVerifyPageModel& model) override;

 private:
  void openAgreementPage(std::shared_ptr<NSURL> url);

  mutable std::mutex stateMutex_;  // guards authToken_ and halfwayBlock_
  std::optional<std::string> authToken_;
  OrvantaFusionAuthHalfwayBlock halfwayBlock_;
  mutable std::mutex reportMutex_;  // guards eventBlock_ and reportsOpen_, held while a report calls
  OrvantaFusionAuthEventBlock eventBlock_;
  bool reportsOpen_ = true;
  std::weak_ptr<UIViewController> presentingController_;
};

}  // namespace orvanta
