/*
 * Launches the built app as a child process and hands back its exit status and captured output.
 * Both run functions make a temporary folder, assemble a command line, block in the shared spawn
 * helper until the child ends, then delete the folder. A launch failure comes back inside the
 * result, while failing to create the folder throws.
 */
#include "RunApp.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace orvanta::testing {

std::string makeTemporaryFolder() {
  GError* error = nullptr;
  gchar* path = g_dir_make_tmp("orvanta-test-XXXXXX", &error);
  if (!path) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error(message);
  }
  std::string result = path;
  g_free(path);
  return result;
}

std::string examplesPath() {
  return ORVANTA_EXAMPLES_DIR;
}

std::string appPackagePath() {
  return ORVANTA_APP_DIR;
}

namespace {

// The argv pointers borrow the strings' buffers, so the by-value vector must stay unmodified until
// the call returns; GLib needs the closing null.
AppRun spawn(std::vector<std::string> arguments) {
  std::vector<gchar*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  AppRun run;
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint waitStatus = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
                    &waitStatus, &error)) {
    // With no child started, status keeps its -1 and err carries GLib's message instead of the
    // app's output.
    run.err = error->message;
    g_error_free(error);
    return run;
  }
  run.out = out ? out : "";
  run.err = err ? err : "";
  g_free(out);
  g_free(err);
  // A child killed by a signal has no exit code, so status stays -1.
  if (WIFEXITED(waitStatus)) run.status = WEXITSTATUS(waitStatus);
  return run;
}

}  // namespace

AppRun runApp(const std::string& source, const std::vector<std::string>& extraArguments,
              const std::string& dataDir) {
  const std::string folder = makeTemporaryFolder();
  const std::string bundle = folder + "/test.jsbundle";
  // The temporary stream closes at the end of this statement, so the bundle is flushed before the
  // app starts.
  std::ofstream(bundle) << source;
  // A caller's dataDir is not removed below, so successive runs can share it.
  const std::string container = dataDir.empty() ? folder + "/data" : dataDir;

  std::vector<std::string> arguments = {appPackagePath() + "/Orvanta", "--bundle", bundle,
                                        "--data-dir", container};
  if (std::find(extraArguments.begin(), extraArguments.end(), "--timeout") == extraArguments.end())
    arguments.insert(arguments.end(), {"--timeout", "60"});
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  AppRun run = spawn(std::move(arguments));
  std::error_code ec;
  // The error_code overload keeps a failed cleanup from throwing away the run's result.
  std::filesystem::remove_all(folder, ec);
  return run;
}

AppRun runPackage(const std::vector<std::string>& extraArguments) {
  const std::string folder = makeTemporaryFolder();
  std::vector<std::string> arguments = {appPackagePath() + "/Orvanta", "--data-dir", folder,
                                        "--timeout", "60"};
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  AppRun run = spawn(std::move(arguments));
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return run;
}

}  // namespace orvanta::testing
