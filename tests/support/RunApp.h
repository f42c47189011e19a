#pragma once
// Runs the built shell as a user would, on a bundle of the test's own, and collects what it did.

#include <string>
#include <vector>

namespace orvanta::testing {

struct AppRun {
  int status = -1;  // the exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Writes `source` to a bundle file and runs `Orvanta --bundle FILE --data-dir DIR --timeout 60`
// plus `extraArguments` (which may give a --timeout of their own instead). `dataDir` empty: a fresh temporary container.
AppRun runApp(const std::string& source, const std::vector<std::string>& extraArguments = {},
              const std::string& dataDir = "");

// Runs the app package as built, with its own bundle: `Orvanta --data-dir DIR --timeout 60`
// plus `extraArguments`, in a fresh temporary container.
AppRun runPackage(const std::vector<std::string>& extraArguments = {});

// A fresh empty folder under the system's temporary folder.
std::string makeTemporaryFolder();

// The examples folder of the source tree (flows and their fixtures).
std::string examplesPath();

// The example app package's folder.
std::string appPackagePath();

}  // namespace orvanta::testing
