/*
 * Launches whole applications through UIApplicationMain with bundles written to a temporary
 * folder, then checks the exit status, the error output, the window and how often the module host
 * was shut down. A test fills the global launch, runApplication builds the argument vector, and
 * the delegate made by the application reads launch, creates the factory and starts "main" in a
 * window. What the delegate stores there stays readable after the run ends, so launch must not be
 * cleared before the checks. The last test launches nothing and drives ScriptRootViewController
 * directly.
 */
#include "ScriptHost/ScriptHostFactory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Dispatch/Dispatch.h"
#include "FakeModuleHost.h"
#include "PipeSwap.h"
#include "RunApp.h"
#include "ScriptUI/ScriptRootViewController.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationDelegate.h"
#include "UIKit/UIApplicationMain.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

namespace orvanta {
namespace {

// What the launch below uses and leaves behind. UIApplicationMain makes the application delegate
// by class name, so the test reaches it only through shared state.
struct Launch {
  std::shared_ptr<testing::FakeModuleHost> modules;
  // Left null by the failing launches, so the case without --bundle has no bundle at all.
  std::shared_ptr<NSURL> defaultBundle;
  // Held here so that the factory lives on after the delegate's launch method returns.
  std::unique_ptr<ScriptHostFactory> factory;
  std::shared_ptr<UIWindow> window;
  bool keyAfterStart = false;  // read during the run: the window's scene goes with the application
};
Launch launch;

class TestFactoryDelegate : public ScriptHostFactoryDelegate {
 public:
  std::shared_ptr<NSURL> bundleURL() override { return launch.defaultBundle; }
  std::shared_ptr<NativeModuleHost> createNativeModuleHost() override { return launch.modules; }
};

class ScriptHostTestsAppDelegate : public UIResponder, public UIApplicationDelegate {
 public:
  using UIApplicationDelegate::application;
  // The using-declaration above keeps the base's other overloads named application visible, which
  // this override would otherwise hide.
  bool application(const std::shared_ptr<UIApplication>& application,
                   const std::optional<UIApplicationLaunchOptions>& options) override {
    launch.factory = std::make_unique<ScriptHostFactory>(
        std::make_shared<TestFactoryDelegate>(),
        ScriptHostFactory::Settings{application->launchArguments().bundle, false, {}});
    launch.window = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
    // Stays empty when the application was launched without options, so the script can tell that
    // from a launch with some. Otherwise each key is passed on by its raw string, which is how the
    // script finds UIApplicationLaunchOptionsURLKey.
    std::optional<ScriptLaunchOptions> scriptOptions;
    if (options) {
      scriptOptions.emplace();
      for (const auto& [key, value] : *options) scriptOptions->emplace(key.rawValue, value);
    }
    launch.factory->start("main", launch.window, scriptOptions);
    launch.keyAfterStart = launch.window->isKeyWindow();
    return true;
  }
};
// Makes the class findable under the name that runApplication passes to UIApplicationMain.
NS_REGISTER_CLASS(ScriptHostTestsAppDelegate);

class ScriptHostFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable string, and folder
    // is copied only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "scripthost-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    launch = {};
    launch.modules = std::make_shared<testing::FakeModuleHost>();
  }
  void TearDown() override {
    // Lets go of the window, factory and modules before their files are removed. The error_code
    // overload keeps a failed removal from throwing out of TearDown.
    launch = {};
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  std::string writeBundle(const std::string& name, const std::string& source) {
    const std::string path = folder + "/" + name;
    // The temporary stream closes at the end of this statement, so the file is complete when its
    // path is returned.
    std::ofstream(path) << source;
    return path;
  }

  // Runs the application to its end; the timeout keeps a broken host from hanging the suite.
  int runApplication(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "ScriptHostTests");
    arguments.insert(arguments.end(), {"--timeout", "20"});
    // These pointers refer to the strings' own storage, so arguments must not change from here on;
    // both insertions come first for that reason. The closing null is not counted in the size
    // passed on, as with the argv of main.
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    return UIApplicationMain(static_cast<int>(arguments.size()), argv.data(), nullptr,
                             "ScriptHostTestsAppDelegate");
  }

  std::string folder;
};

TEST_F(ScriptHostFactoryTest, BundlesThatCannotRunEndTheApplicationWithStatus2) {
  // Never created, which is what gives "no such file".
  const std::string missing = folder + "/missing.jsbundle";
  const std::string syntaxError = writeBundle("syntax.jsbundle", "host.registerApplication(;");
  const std::string moduleSyntax = writeBundle("module.jsbundle", "\nexport const x = 1;");
  // A microtask queued before the throw that calls host.exit(0) does not hide it.
  const std::string throwing = writeBundle("throwing.jsbundle",
                                           "Promise.resolve().then(() => host.exit(0));\nfunction "
                                           "f() { throw new Error('top'); }\nf();");
  const std::string unregistered =
      writeBundle("other.jsbundle", "host.registerApplication('other', () => {});");
  // Opened as a file is, a pipe would wait for a writer for ever.
  const std::string pipe = folder + "/pipe.jsbundle";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> arguments;
    std::string expectedError;
    int expectedShutdowns;  // the modules exist only once the bundle has been read
  };
  const Case cases[] = {
      {{}, "Orvanta: no script bundle found\n", 0},
      {{"--bundle", missing}, "Orvanta: cannot load bundle " + missing + ": no such file\n", 0},
      {{"--bundle", folder}, "Orvanta: cannot load bundle " + folder + ": not a regular file\n", 0},
      {{"--bundle", pipe}, "Orvanta: cannot load bundle " + pipe + ": not a regular file\n", 0},
      {{"--bundle", syntaxError},
       "Orvanta: cannot load bundle " + syntaxError + ": SyntaxError: Unexpected token ';' at " +
           syntaxError + ":1:26\n",
       1},
      {{"--bundle", moduleSyntax},
       "Orvanta: cannot load bundle " + moduleSyntax +
           ": SyntaxError: Unexpected keyword "
           "'export' at " +
           moduleSyntax +
           ":2:1; bundles are classic scripts, not modules: "
           "bundle with, for example, esbuild --bundle --format=iife\n",
       1},
      {{"--bundle", throwing},
       "Orvanta: cannot load bundle " + throwing + ": Error: top\n    f@" + throwing +
           ":2:31\n    global code@" + throwing + ":3:2\n",
       1},
      {{"--bundle", unregistered},
       "Orvanta: the bundle " + unregistered + " does not register the application \"main\"\n",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expectedError);
    // A fresh host for each case, so that its shutdown count starts at zero.
    launch.modules = std::make_shared<testing::FakeModuleHost>();
    ::testing::internal::CaptureStderr();
    const int status = runApplication(c.arguments);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_EQ(err, c.expectedError);
    EXPECT_EQ(launch.modules->shutdowns, c.expectedShutdowns);
  }
}

TEST_F(ScriptHostFactoryTest, RunsTheBundleInTheWindowWithLaunchOptionsUntilItExits) {
  // The exit status carries the result: 9 if the initial URL differs from the one in the launch
  // options, 7 if they agree and there are options, 8 if there are none. Without options the
  // comparison is strict against null, so getInitialURL must give exactly null.
  const std::string bundle = writeBundle("app.jsbundle", R"JS(
    host.registerApplication('main', async ({ launchOptions }) => {
      const initial = await host.linking.getInitialURL();
      const launchURL = launchOptions ? launchOptions.UIApplicationLaunchOptionsURLKey : null;
      host.exit(initial !== launchURL ? 9 : launchOptions ? 7 : 8);
    });
  )JS");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::shared_ptr<NSURL> defaultBundle;
    int expectedStatus;
  };
  // In the first case the default names a file that does not exist, so the run could not end with
  // 7 if the default were used instead of --bundle. The second case has only the default.
  const Case cases[] = {
      {"--bundle wins over the default, with a launch URL",
       {"--bundle", bundle, "--open-url", "orvanta://launch/1"},
       NSURL::fileURLWithPath(folder + "/missing.jsbundle"),
       7},
      {"the delegate's default bundle, without launch options",
       {},
       NSURL::fileURLWithPath(bundle),
       8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    launch.modules = std::make_shared<testing::FakeModuleHost>();
    launch.defaultBundle = c.defaultBundle;
    EXPECT_EQ(runApplication(c.arguments), c.expectedStatus);
    // The window may be null if the launch never got that far, and the cast gives null for another
    // kind of controller. Both stop at the assertion below instead of being dereferenced.
    auto root = std::dynamic_pointer_cast<ScriptRootViewController>(
        launch.window ? launch.window->rootViewController() : nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->moduleName(), "main");
    EXPECT_TRUE(launch.keyAfterStart);
    EXPECT_EQ(launch.modules->shutdowns, 1);
  }
}

// A file image is read on the main thread: the file turning into a pipe must not hold it.
TEST(ScriptRootViewController, AFileImageSwappedForAPipeHoldsNoRender) {
  RunLoop::adoptCurrentThreadAsMain();
  const auto container = std::filesystem::path(testing::makeTemporaryFolder());
  std::filesystem::create_directories(container / "Documents");
  const auto picture = container / "Documents" / "p.png";
  const auto root = ScriptRootViewController::make("main");
  const ScriptValue request = ScriptDictionary{
      {"operation", "render"},
      {"tree", ScriptDictionary{{"type", "image"},
                                {"uri", NSURL::fileURLWithPath(picture)->absoluteString()}}}};
  // Text instead of a picture: the refusal checked below says that the content is no PNG or JPEG,
  // which shows that the render got as far as looking at the file.
  std::ofstream(picture) << "not a picture";
  const auto refused = root->perform(request, nullptr, container);
  ASSERT_TRUE(refused.error);
  EXPECT_NE(std::string(refused.error->what()).find("uri holds no PNG or JPEG picture"),
            std::string::npos)
      << refused.error->what();
  // Repeats the render just refused, now while the path is being swapped. The text passed here is
  // the one already in the file.
  EXPECT_EQ(testing::readWhilePipeSwapsIn(picture, "not a picture", 5000,
                                          [&] { root->perform(request, nullptr, container); }),
            0);
  std::filesystem::remove_all(container);
}

}  // namespace
}  // namespace orvanta
