// Round trips from JavaScript to a trivial module function on the main queue and back, through
// the real script host and module bridge: throughput with many calls in flight, and the latency
// of one call at a time. Run: bridge_bench [--bundle bench/bridge/bridge.jsbundle]

#include "ModuleBridge/BridgeAppDelegate.h"
#include "ModuleBridge/BridgeFactoryDelegate.h"
#include "ModuleBridge/Module.h"
#include "ModuleBridge/ModulesProvider.h"
#include "ScriptHost/ScriptHostFactory.h"
#include "UIKit/UIApplicationMain.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

namespace orvanta {

class BenchModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override {
    ModuleDefinition d;
    d.scriptName("Bench");
    d.asyncFunction("echo", [](std::int64_t n) { return n; });
    return d;
  }
};

class AppModulesProvider : public ModulesProvider {
 public:
  std::vector<ModuleEntry> moduleList() override {
    return {{moduleClass<BenchModule>(), std::nullopt}};
  }
};
NS_REGISTER_CLASS(AppModulesProvider);

class BenchAppDelegate : public BridgeAppDelegate {
 public:
  using BridgeAppDelegate::application;
  bool application(const std::shared_ptr<UIApplication>& application,
                   const std::optional<UIApplicationLaunchOptions>&) override {
    const auto& launch = application->launchArguments();
    factory_ = std::make_shared<ScriptHostFactory>(
        std::make_shared<BridgeFactoryDelegate>(),
        ScriptHostFactory::Settings{launch.bundle, launch.verbose});
    window_ = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
    factory_->start("main", window_, std::nullopt);
    return true;
  }

 private:
  std::shared_ptr<ScriptHostFactory> factory_;
  std::shared_ptr<UIWindow> window_;
};
NS_REGISTER_CLASS(BenchAppDelegate);

}  // namespace orvanta

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string bundle = BRIDGE_BUNDLE;
  std::string flag = "--bundle";
  bool hasBundle = false;
  for (int i = 1; i < argc; ++i) hasBundle = hasBundle || flag == argv[i];
  if (!hasBundle) {
    args.push_back(flag.data());
    args.push_back(bundle.data());
  }
  args.push_back(nullptr);
  return UIApplicationMain(static_cast<int>(args.size()) - 1, args.data(), nullptr,
                           "BenchAppDelegate");
}
