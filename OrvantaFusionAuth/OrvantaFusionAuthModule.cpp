/*
 * Registers the script functions, finds the screen to start over and passes each request to the
 * current bridge. Reports come back through the event block made in initialize, which turns them
 * into a payload and sends "onEvent". There is at most one bridge at a time: initialize replaces
 * it and destroy drops it. Without a bridge, start throws, while updateToken, continueScene, stop
 * and destroy have nothing to pass on and return normally.
 */
#include "OrvantaFusionAuth/OrvantaFusionAuthModule.h"

#include "UIKit/UIApplication.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "UIKit/UIWindowScene.h"

namespace orvanta {

OrvantaFusionAuthModule::OrvantaFusionAuthModule(std::weak_ptr<AppContext> appContext)
    : Module(std::move(appContext)) {}

ModuleDefinition OrvantaFusionAuthModule::definition() {
  // The closures hold the module weakly: the bridge keeps the definition as long as the module.
  std::weak_ptr<OrvantaFusionAuthModule> weak = weakFrom(this);
  ModuleDefinition d;
  d.scriptName("OrvantaFusionAuth");
  d.events({"onEvent"});
  d.asyncFunction("initialize", [weak](std::string schemeCode, std::string authToken) {
    // When the module is already gone, the call does nothing and raises no error; the other
    // functions do the same.
    if (auto self = weak.lock()) self->initialize(schemeCode, authToken);
  });
  d.asyncFunction("start", [weak](std::string templateId) {
    if (auto self = weak.lock()) self->start(templateId);
  });
  d.asyncFunction("updateToken", [weak](std::string authToken) {
    if (auto self = weak.lock()) self->updateToken(authToken);
  });
  d.asyncFunction("continueScene", [weak](bool success) {
    if (auto self = weak.lock()) self->continueScene(success);
  });
  d.asyncFunction("stop", [weak](std::string templateId) {
    if (auto self = weak.lock()) self->stop(templateId);
  });
  d.asyncFunction("destroy", [weak]() {
    if (auto self = weak.lock()) self->destroy();
  });
  return d;
}

// One error serves both refusals in start: no bridge yet, and no controller to start over.
NSError OrvantaFusionAuthModule::unavailablePageError() {
  return NSError::errorWithDomain("OrvantaFusionAuth", 1, "FusionAuth 当前页面不可用");
}

std::shared_ptr<UIViewController> OrvantaFusionAuthModule::presentingController() {
  std::shared_ptr<UIWindow> keyWindow;
  for (const auto& scene : UIApplication::sharedApplication()->connectedScenes()) {
    for (const auto& window : scene->windows()) {
      if (window->isKeyWindow()) {
        keyWindow = window;
        break;
      }
    }
    // The inner break leaves only the window loop; this one stops the search at the first key
    // window instead of going on to later scenes.
    if (keyWindow) break;
  }
  if (!keyWindow) return nullptr;
  auto top = keyWindow->rootViewController();
  if (!top) return nullptr;
  while (auto presented = top->presentedViewController()) top = presented;
  // One step into a container, and no further: a navigation controller inside the selected tab
  // is used as it is.
  if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(top))
    return navigation->visibleViewController();
  // Either container may have no controller to give, so the result can be null even with a key
  // window; start checks for that.
  if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(top))
    return tabs->selectedViewController();
  return top;
}

// Missing values are left out as keys rather than sent as nulls. A "verifyFailed" report with node
// name "n" and only an error code "-12" becomes type, nodeName and errorCode, with no token or
// innerCode key.
ScriptDictionary OrvantaFusionAuthModule::payload(
    const std::string& type, const std::optional<std::string>& token,
    const std::optional<std::string>& nodeName,
    const std::optional<OrvantaFusionAuthCodes>& codes) {
  ScriptDictionary body{{"type", type}};
  if (token) body.emplace("token", *token);
  if (nodeName) body.emplace("nodeName", *nodeName);
  if (codes && !codes->empty()) {
    if (auto it = codes->find("errorCode"); it != codes->end())
      body.emplace("errorCode", it->second);
    if (auto it = codes->find("innerCode"); it != codes->end())
      body.emplace("innerCode", it->second);
  }
  return body;
}

void OrvantaFusionAuthModule::initialize(const std::string& schemeCode,
                                         const std::string& authToken) {
  // The old bridge is torn down before the new one is made, so its scene is stopped and its event
  // block cleared, and reports of two set-ups can't mix.
  if (bridge_) bridge_->destroy();
  bridge_.reset();
  currentTemplateId_.clear();
  // The module owns the bridge, which owns the delegate, which owns this block. A strong pointer
  // here would close that ring and keep all of them alive until destroy.
  std::weak_ptr<OrvantaFusionAuthModule> weak = weakFrom(this);
  auto eventBlock = [weak](const std::string& type, const std::optional<std::string>& token,
                           const std::optional<std::string>& nodeName,
                           const std::optional<OrvantaFusionAuthCodes>& codes) {
    auto self = weak.lock();
    if (!self) return;
    self->sendEvent("onEvent", payload(type, token, nodeName, codes));
  };
  bridge_ = OrvantaFusionAuthBridge::initWithSchemeCode(schemeCode, authToken, eventBlock, sdk_);
}

void OrvantaFusionAuthModule::start(const std::string& templateId) {
  if (!bridge_) throw unavailablePageError();
  // Looked up afresh on each start, since the screen in front may have changed. Both checks come
  // before currentTemplateId_ is set, so a refused start leaves the earlier template id in place.
  auto controller = presentingController();
  if (!controller) throw unavailablePageError();
  currentTemplateId_ = templateId;
  bridge_->startWithTemplateId(templateId, controller);
}

void OrvantaFusionAuthModule::updateToken(const std::string& authToken) {
  if (bridge_) bridge_->updateToken(authToken);
}

void OrvantaFusionAuthModule::continueScene(bool success) {
  // The script passes only the result; the template is the one last given to start, or an empty id
  // if none was started since set-up.
  if (bridge_) bridge_->continueSceneWithTemplateId(currentTemplateId_, success);
}

void OrvantaFusionAuthModule::stop(const std::string& templateId) {
  if (bridge_) bridge_->stopWithTemplateId(templateId);
}

void OrvantaFusionAuthModule::destroy() {
  if (bridge_) bridge_->destroy();
  bridge_.reset();
  currentTemplateId_.clear();
}

}  // namespace orvanta
