// host.exit and --timeout end the process promptly whatever native work is still running. Each
// case would otherwise run for many minutes: the suite's own timeout is what fails them.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orvanta
