/*
 * Start, stop, token and teardown requests change the delegate before they call the SDK handler,
 * so callbacks the handler makes in response already meet the new state. The handler and delegate
 * are created together and released together in destroy; after that the null check that opens the
 * other requests, and destroy itself, turns them into no-ops.
 */
#include "OrvantaFusionAuth/OrvantaFusionAuthBridge.h"

#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"

namespace orvanta {

std::shared_ptr<OrvantaFusionAuthBridge> OrvantaFusionAuthBridge::initWithSchemeCode(
    const std::string& schemeCode, const std::string& authToken,
    OrvantaFusionAuthEventBlock eventBlock, std::shared_ptr<numberauth::NumberAuthSdk> sdk) {
  auto bridge = std::make_shared<OrvantaFusionAuthBridge>();
  bridge->sdk_ = std::move(sdk);
  bridge->sdk_->setStatisticsEnabled(false);
  bridge->delegate_ = std::make_shared<OrvantaFusionAuthDelegate>();
  // The delegate has its token and event block before the handler learns of it, so even the first
  // callback can be answered and reported.
  bridge->delegate_->setAuthToken(authToken);
  bridge->delegate_->setEventBlock(std::move(eventBlock));
  auto token = bridge->sdk_->tokenWithString(authToken);
  bridge->handler_ = bridge->sdk_->handlerWithToken(std::move(token), schemeCode);
  bridge->handler_->setVerifyDelegate(bridge->delegate_);
  return bridge;
}

void OrvantaFusionAuthBridge::startWithTemplateId(
    const std::string& templateId, const std::shared_ptr<UIViewController>& viewController) {
  if (!handler_ || !delegate_) return;
  templateId_ = templateId;
  // Reopened before the scene starts, since an earlier stop may have left reports closed and the
  // new scene's first ones would be dropped.
  delegate_->setReportsOpen(true);
  delegate_->setPresentingController(viewController);
  // A keyboard that is up goes away before the SDK's page comes over it.
  if (viewController) viewController->view()->endEditing(true);
  handler_->startScene(templateId, viewController, delegate_);
}

void OrvantaFusionAuthBridge::updateToken(const std::string& authToken) {
  if (!handler_ || !delegate_) return;
  // The delegate goes first: a tokenForRefresh that comes from an SDK thread during the
  // replacement then already gets the new token.
  delegate_->setAuthToken(authToken);
  handler_->replaceToken(sdk_->tokenWithString(authToken));
}

void OrvantaFusionAuthBridge::continueSceneWithTemplateId(const std::string& templateId,
                                                          bool success) {
  if (!handler_ || !delegate_) return;
  // A held halfway answer is used up here, and neither the handler nor templateId is involved.
  // With none held, the scene continues through the handler.
  if (auto halfway = delegate_->takeHalfwayBlock()) {
    halfway(success);
    return;
  }
  handler_->continueScene(templateId, success);
}

void OrvantaFusionAuthBridge::stopWithTemplateId(const std::string& templateId) {
  if (!handler_ || !delegate_) return;
  // Stopping "b" while "a" is the started template still reaches the handler, but leaves reports
  // open and templateId_ as it is.
  const bool started = templateId_ && *templateId_ == templateId;
  // Before the SDK is told, and waiting for a report being made: once this returns, nothing of
  // the stopped template reaches the module, even a report the SDK was making at that moment.
  if (started) delegate_->setReportsOpen(false);
  handler_->stopScene(templateId);
  if (started) templateId_.reset();
}

void OrvantaFusionAuthBridge::destroy() {
  if (!handler_ || !delegate_) return;
  // Cleared first, so nothing the handler reports while stopping reaches the module. A halfway
  // answer still held is dropped without being called.
  delegate_->setEventBlock(nullptr);
  delegate_->setHalfwayBlock(nullptr);
  if (templateId_ && !templateId_->empty()) handler_->stopScene(*templateId_);
  handler_->destroy();
  handler_.reset();
  delegate_.reset();
  templateId_.reset();
}

}  // namespace orvanta
