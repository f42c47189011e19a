// A bundle made by esbuild from two source files, as an app developer makes one: the shell prints
// its stacks in the sources, through a map beside the bundle or inside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RunApp.h"
#include "TestText.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// The shell's own exit status answers: zero only when node is found on the PATH and runs. Its
// output is thrown away.
bool nodeIsInstalled() {
  return std::system("node --version > /dev/null 2>&1") == 0;
}

TEST(SourceMapEndToEndTest, StacksOfAnEsbuildBundleNameTheSources) {
  // Only a machine without node skips; the install script puts node and esbuild on every other.
  if (!nodeIsInstalled()) GTEST_SKIP() << "node is not installed";
  const fs::path esbuild = fs::path(ORVANTA_TOOLS_DIR) / "node_modules/.bin/esbuild";
  ASSERT_TRUE(fs::exists(esbuild)) << "run scripts/install-deps.sh to install " << esbuild;

  // Links in the temporary path are resolved first, because the paths expected below are compared
  // as plain text.
  const fs::path top = fs::canonical(testing::makeTemporaryFolder());
  fs::create_directories(top / "src");
  std::ofstream(top / "src/util.js")
      << "export function explode(what) {\n  throw new Error(\"exploded \" + what);\n}\n";
  // The throw comes from a timer callback, after registration has returned, so it surfaces as an
  // uncaught exception in a timer.
  std::ofstream(top / "src/main.js") << "import { explode } from \"./util.js\";\n"
                                        "host.registerApplication(\"main\", () => {\n"
                                        "  setTimeout(() => explode(\"late\"), 0);\n"
                                        "});\n";
  // Nothing here shows this text, so the flow fails and every run ends with status 1, mapped or
  // not.
  std::ofstream(top / "flow.yaml") << "steps: [{assertVisible: Never, timeout: 30}]";
  const std::string build = "cd " + top.string() + " && " + esbuild.string() +
                            " src/main.js --bundle --format=iife --log-level=error ";
  ASSERT_EQ(std::system((build + "--sourcemap --outfile=out/beside.js").c_str()), 0);
  ASSERT_EQ(std::system((build + "--sourcemap=inline --outfile=out/inline.js").c_str()), 0);
  ASSERT_EQ(std::system((build + "--sourcemap --outfile=out/broken.js").c_str()), 0);
  // Overwritten after the build, so the bundle still names a map that exists but does not parse.
  std::ofstream(top / "out/broken.js.map") << "{ not json";

  const std::string frame = "    explode@" + (top / "src/util.js").string() + ":2:13\n";
  for (const char* bundle : {"beside", "inline", "broken"}) {
    SCOPED_TRACE(bundle);
    const fs::path file = top / "out" / (std::string(bundle) + ".js");
    const auto report = top / (std::string(bundle) + ".xml");
    // Run from the bundle's own path, where its map lies.
    const auto app =
        testing::runPackage({"--bundle", file.string(), "--flow", (top / "flow.yaml").string(),
                             "--report", report.string()});
    EXPECT_EQ(app.status, 1) << app.err;
    if (std::string(bundle) == "broken") {
      EXPECT_EQ(app.err.find("util.js"), std::string::npos) << app.err;
      const std::string why = "Orvanta: the stacks of " + file.string() +
                              " are not mapped: its source map " + file.string() +
                              ".map cannot be used: it is not valid JSON\n";
      // This must stop the test on a miss: the next search starts one past the match, and npos + 1
      // would wrap to 0.
      ASSERT_NE(app.err.find(why), std::string::npos) << app.err;
      // A second match would mean the problem was told twice.
      EXPECT_EQ(app.err.find(why, app.err.find(why) + 1), std::string::npos) << app.err;
      EXPECT_NE(app.err.find("explode@" + file.string() + ":5:"), std::string::npos) << app.err;
      continue;
    }
    // Message and frame are joined in one search, so the mapped frame must come directly under the
    // message.
    EXPECT_NE(
        app.err.find("Orvanta: uncaught exception in a timer: Error: exploded late\n" + frame),
        std::string::npos)
        << app.err;
    EXPECT_NE(testing::readFile(report).find(frame), std::string::npos);
  }
  fs::remove_all(top);
}

}  // namespace
}  // namespace orvanta
