// host.exit and --timeout end the process promptly whatever native work is still running. Each
// case would otherwise run for many minutes: the suite's own timeout is what fails them.

#include <gtest/gtest.h>

#include <chrono>

#include "RunApp.h"

namespace orvanta {
namespace {

// Derivations of the largest allowed count, queued one behind another, and a query that never
// ends on its own.
constexpr const char* kDerivations = R"js(
host.registerApplication("main", () => {
  const { OrvantaCrypto } = host.modules;
  const bytes = new Uint8Array([1, 2, 3]);
  for (let i = 0; i < 3; i++) OrvantaCrypto.pbkdf2Sha256(bytes, bytes, 2147483647).catch(() => {});
  setTimeout(() => host.exit(@EXIT@), 50);
});
)js";

constexpr const char* kEndlessQuery = R"js(
host.registerApplication("main", async () => {
  const { SQLite } = host.modules;
  const db = await SQLite.open("endless.db");
  SQLite.query(db, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) " +
                   "SELECT count(*) FROM c", []).catch(() => {});
  setTimeout(() => host.exit(@EXIT@), 50);
});
)js";

std::string withExit(std::string source, const std::string& exit) {
  const auto at = source.find("@EXIT@");
  return source.replace(at, 6, exit);
}

TEST(ExitDeadline, HostExitEndsTheProcessDuringLongNativeWork) {
  for (const char* bundle : {kDerivations, kEndlessQuery}) {
    const auto run = testing::runApp(withExit(bundle, "7"));
    EXPECT_EQ(run.status, 7) << run.err;
  }
}

// Without host.exit (the bundle's exit is never reached: -1 is refused), only the timeout ends it.
TEST(ExitDeadline, TimeoutEndsTheProcessDuringLongNativeWork) {
  for (const char* bundle : {kDerivations, kEndlessQuery}) {
    const auto run = testing::runApp(withExit(bundle, "-1"), {"--timeout", "1"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("Orvanta: timed out after 1 s"), std::string::npos) << run.err;
  }
}

// Each call's first use loads OpenSSL or libcurl on a module thread while the script exits at
// once: the process must not run library exit handlers under that thread. The crash came in
// most runs, so a few runs of each catch it.
TEST(ExitDeadline, ExitRightAfterALibraryIsFirstUsedKeepsTheStatus) {
  const char* calls[] = {
      "Crypto.digest('SHA-256', new Uint8Array([1, 2, 3]))",
      "Crypto.randomBytes(16)",
      "AesCrypto.generateKey()",
      "SecureStore.setItem('k', 'v')",
      "Fetch.request('http://127.0.0.1:9/', 'GET')",
  };
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    const std::string bundle = std::string("host.registerApplication('main', () => {\n"
                                           "  const { Crypto, AesCrypto, SecureStore, Fetch } = "
                                           "host.modules;\n  ") +
                               call + ".catch(() => {});\n  host.exit(3);\n});\n";
    for (int i = 0; i < 6; ++i) {
      const auto run = testing::runApp(bundle);
      ASSERT_EQ(run.status, 3) << run.err;
    }
  }
}

// A label of 30 million characters keeps the main thread laying out text for many seconds: the
// timeout and the script's exit end the run on time all the same.
TEST(ExitDeadline, ABusyMainThreadHoldsNeitherTheTimeoutNorTheExit) {
  constexpr const char* kLongLabel = R"js(
host.registerApplication("main", () => {
  host.ui.render({ type: "text", text: "x".repeat(30000000) });
  @EXIT@
});
)js";
  struct Case {
    const char* exit;
    std::vector<std::string> arguments;
    int status;
    double seconds;
  };
  const Case cases[] = {
      {"", {"--timeout", "1"}, 1, 3.5},
      {"setTimeout(() => host.exit(4), 100);", {}, 4, 4.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const auto start = std::chrono::steady_clock::now();
    const auto run = testing::runApp(withExit(kLongLabel, c.exit), c.arguments);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_LT(took.count(), c.seconds) << run.err;
  }
}

// Past the cap the run ends with the line and status 1 soon after, whether the script fills
// memory in one endless run or a little in each of many callbacks.
TEST(ExitDeadline, AScriptPastItsMemoryCapEndsTheRun) {
  const char* bodies[] = {
      "const keep = []; for (;;) keep.push(new Uint8Array(64 << 20).fill(1));",
      "const keep = []; setInterval(() => keep.push(new Uint8Array(16 << 20).fill(1)), 1);",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    const auto start = std::chrono::steady_clock::now();
    const auto run = testing::runApp(std::string("host.registerApplication('main', () => {") +
                                     body + "});");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "Orvanta: the script used more than 2048 MiB of memory and was ended\n");
    // Filling 2 GiB takes a second or two; ending after that takes a fraction of one. A script
    // that was never ended would run into the 60 s timeout.
    EXPECT_LT(took.count(), 15.0) << run.err;
  }
}

}  // namespace
}  // namespace orvanta
