/*
 * Turns SDK callbacks, which can arrive on the SDK's threads, into calls of one event block. The
 * reporting callbacks differ in the type string and in which of token, node name and event they
 * hand to orvantaEmitWithType, which filters the event's codes and calls the block under
 * reportMutex_. The token and the halfway answer sit under stateMutex_ instead, so the SDK can ask
 * for a token while a report is being made. No method here takes one of the locks while holding
 * the other.
 */
#include "OrvantaFusionAuth/OrvantaFusionAuthDelegate.h"

#include "Dispatch/DispatchOnce.h"
#include "Foundation/NSRegularExpression.h"
#include "Foundation/NSString.h"

namespace orvanta {

using numberauth::NumberAuthEvent;
using numberauth::NumberAuthHandler;
using numberauth::NumberAuthToken;

std::optional<std::string> OrvantaFusionAuthDelegate::authToken() const {
  std::lock_guard lock(stateMutex_);
  return authToken_;
}

void OrvantaFusionAuthDelegate::setAuthToken(std::optional<std::string> authToken) {
  std::lock_guard lock(stateMutex_);
  authToken_ = std::move(authToken);
}

void OrvantaFusionAuthDelegate::setEventBlock(OrvantaFusionAuthEventBlock eventBlock) {
  OrvantaFusionAuthEventBlock previous;
  {
    std::lock_guard lock(reportMutex_);
    previous = std::exchange(eventBlock_, std::move(eventBlock));
  }
  // The old block goes out of scope here, outside the lock, in case it holds what it reports to.
}

void OrvantaFusionAuthDelegate::setReportsOpen(bool open) {
  // A report holds this same lock while it calls the block, so closing waits until a report in
  // progress has returned.
  std::lock_guard lock(reportMutex_);
  reportsOpen_ = open;
}

bool OrvantaFusionAuthDelegate::hasEventBlock() const {
  std::lock_guard lock(reportMutex_);
  return static_cast<bool>(eventBlock_);
}

void OrvantaFusionAuthDelegate::setHalfwayBlock(OrvantaFusionAuthHalfwayBlock halfwayBlock) {
  // Receives the replaced block so that it is destroyed after the lock is released; destructors of
  // what it captured then do not run under stateMutex_. The replaced block is not called.
  OrvantaFusionAuthHalfwayBlock previous;
  {
    std::lock_guard lock(stateMutex_);
    previous = std::exchange(halfwayBlock_, std::move(halfwayBlock));
  }
}

OrvantaFusionAuthHalfwayBlock OrvantaFusionAuthDelegate::takeHalfwayBlock() {
  std::lock_guard lock(stateMutex_);
  // Read and clear share one lock hold, so two callers cannot both get the block, and an answer
  // stored by another thread cannot be wiped between the two steps.
  return std::exchange(halfwayBlock_, nullptr);
}

std::shared_ptr<NSObject> OrvantaFusionAuthDelegate::orvantaSanitizedCode(
    const std::shared_ptr<NSObject>& value) {
  auto string = std::dynamic_pointer_cast<NSString>(value);
  if (!string) return nullptr;
  static dispatch_once_t once;
  static std::shared_ptr<NSRegularExpression> expression;
  // Callbacks on several threads may get here together; the pattern is compiled once and the
  // others wait for it.
  dispatch_once(&once, [] {
    expression = NSRegularExpression::regularExpressionWithPattern("-?[0-9]{1,9}", 0);
  });
  if (!expression) return nullptr;
  const auto& text = string->UTF8String();
  // NSRange counts UTF-16 units, so the text is measured in them too before it is compared with
  // the match.
  const NSUInteger length = NSStringUTF16Length(text);
  auto match = expression->firstMatchInString(text, 0, NSMakeRange(0, length));
  // The pattern has no anchors, so the match must start at 0 and span the whole text. "-12"
  // matches 3 of 3 units and passes; "1234567890" matches 9 of 10 and "12a" 2 of 3, so both give
  // null.
  if (match && match->range.location == 0 && match->range.length == length) return value;
  return nullptr;
}

void OrvantaFusionAuthDelegate::orvantaEmitWithType(const std::string& type,
                                                    const std::optional<std::string>& token,
                                                    const std::optional<std::string>& nodeName,
                                                    const std::shared_ptr<NumberAuthEvent>& event) {
  std::shared_ptr<NSString> errorCode, innerCode;
  if (event) {
    // The static casts hold because orvantaSanitizedCode returns either null or a value it has
    // found to be an NSString.
    errorCode = std::static_pointer_cast<NSString>(orvantaSanitizedCode(event->resultCode()));
    innerCode = std::static_pointer_cast<NSString>(orvantaSanitizedCode(event->innerCode()));
  }
  std::optional<OrvantaFusionAuthCodes> codes;
  // Each code is judged by itself, so a rejected one does not cost the other. With neither usable,
  // the block gets nullopt and not an empty map.
  if (errorCode || innerCode) {
    codes.emplace();
    if (errorCode) codes->emplace("errorCode", errorCode->UTF8String());
    if (innerCode) codes->emplace("innerCode", innerCode->UTF8String());
  }
  // Held through the call, which is what makes setEventBlock and setReportsOpen wait for a report.
  // The block must not call either of them, or hasEventBlock, on the same thread, as std::mutex is
  // not recursive. A report that finds no block or closed reports is dropped, not queued.
  std::lock_guard lock(reportMutex_);
  if (eventBlock_ && reportsOpen_) eventBlock_(type, token, nodeName, codes);
}

std::shared_ptr<NumberAuthToken> OrvantaFusionAuthDelegate::tokenForRefresh(NumberAuthHandler&) {
  // authToken() returns a copy and has released the lock before the token object is built.
  return NumberAuthToken::tokenWithString(authToken().value_or(""));
}

void OrvantaFusionAuthDelegate::tokenAuthDidSucceed(NumberAuthHandler&) {
  orvantaEmitWithType("tokenAuthSuccess", std::nullopt, std::nullopt, nullptr);
}

void OrvantaFusionAuthDelegate::tokenAuthDidFail(NumberAuthHandler&,
                                                 const std::shared_ptr<NumberAuthToken>&,
                                                 const std::shared_ptr<NumberAuthEvent>& event) {
  // The token that failed is not passed on; the report carries the event's codes alone.
  orvantaEmitWithType("tokenAuthFailure", std::nullopt, std::nullopt, event);
}

void OrvantaFusionAuthDelegate::verifyDidSucceed(NumberAuthHandler&, const std::string& nodeName,
                                                 const std::string& maskedToken,
                                                 const std::shared_ptr<NumberAuthEvent>& event) {
  orvantaEmitWithType("verifySuccess", maskedToken, nodeName, event);
}

void OrvantaFusionAuthDelegate::halfwayVerifyDidSucceed(
    NumberAuthHandler&, const std::string& nodeName, const std::string& maskedToken,
    const std::shared_ptr<NumberAuthEvent>& event, numberauth::NumberAuthHalfwayAnswer answer) {
  // Stored before the report goes out, because the script may continue as soon as it hears of it.
  // In the other order the bridge could find no answer and call continueScene on the handler
  // instead.
  setHalfwayBlock(std::move(answer));
  orvantaEmitWithType("halfwayVerifySuccess", maskedToken, nodeName, event);
}

void OrvantaFusionAuthDelegate::verifyDidFail(NumberAuthHandler&, const std::string& nodeName,
                                              const std::shared_ptr<NumberAuthEvent>& event) {
  orvantaEmitWithType("verifyFailed", std::nullopt, nodeName, event);
}

void OrvantaFusionAuthDelegate::templateDidFinish(NumberAuthHandler&,
                                                  const std::shared_ptr<NumberAuthEvent>& event) {
  orvantaEmitWithType("templateFinish", std::nullopt, std::nullopt, event);
}

std::string OrvantaFusionAuthDelegate::phoneNumberForVerify(
    NumberAuthHandler&, const std::shared_ptr<NumberAuthEvent>&) {
  return "";
}

void OrvantaFusionAuthDelegate::agreementDidTap(NumberAuthHandler&, const std::string&,
                                                const std::optional<std::string>& url,
                                                const std::shared_ptr<NumberAuthEvent>&) {
  // A refused link ends here: no page opens and no report is made.
  if (auto checked = orvantaAgreementURL(url)) openAgreementPage(std::move(checked));
}

void OrvantaFusionAuthDelegate::verifyDidInterrupt(NumberAuthHandler&,
                                                   const std::shared_ptr<NumberAuthEvent>& event) {
  orvantaEmitWithType("verifyInterrupt", std::nullopt, std::nullopt, event);
}

void OrvantaFusionAuthDelegate::authEventDidOccur(NumberAuthHandler&,
                                                  const std::shared_ptr<NumberAuthEvent>& event) {
  // With a null event, or one whose codes are both rejected, the report is its type and nothing
  // else.
  orvantaEmitWithType("authEvent", std::nullopt, std::nullopt, event);
}

}  // namespace orvanta
