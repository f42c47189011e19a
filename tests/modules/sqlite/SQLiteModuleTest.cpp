#include <gtest/gtest.h>

#include <filesystem>

#include "RunApp.h"

namespace orvanta {
namespace {

// One run of the shell walks the module's main paths and errors; each failed check prints a line.
constexpr const char* kBundle = R"js(
const failures = [];
function check(name, ok) { if (!ok) { failures.push(name); console.error("FAILED: " + name); } }
async function rejection(promise) {
  try { await promise; return null; } catch (e) { return e; }
}

host.registerApplication("main", async () => {
  const { SQLite } = host.modules;
  const db = await SQLite.open("test.db");
  check("handle is a number", typeof db === "number");

  await SQLite.execute(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL, score REAL, data BLOB, flag INTEGER)", []);
  const ins = await SQLite.execute(db, "INSERT INTO t (name, score, data, flag) VALUES (?, ?, ?, ?)",
                                   ["a'); DROP TABLE t; --", 1.5, new Uint8Array([0, 1, 255]), true]);
  check("insert reports changes and row id", ins.changes === 1 && ins.lastInsertRowId === 1);
  await SQLite.execute(db, "INSERT INTO t (name, score, data, flag) VALUES (?, ?, ?, ?)", ["b", null, null, false]);

  const rows = await SQLite.query(db, "SELECT id, name, score, data, flag FROM t ORDER BY id", []);
  check("two rows", rows.length === 2);
  check("text bound, never spliced", rows[0].name === "a'); DROP TABLE t; --");
  check("real", rows[0].score === 1.5);
  check("blob as Uint8Array", rows[0].data instanceof Uint8Array && rows[0].data.join() === "0,1,255");
  check("boolean as integer", rows[0].flag === 1 && rows[1].flag === 0);
  check("null", rows[1].score === null && rows[1].data === null);

  const bad = [
    ["syntax error", SQLite.execute(db, "SELEC nonsense", [])],
    ["constraint", SQLite.execute(db, "INSERT INTO t (name) VALUES (?)", ["b"])],
    ["parameter count", SQLite.query(db, "SELECT * FROM t WHERE id = ?", [])],
    ["unknown handle", SQLite.query(999, "SELECT 1", [])],
    ["two statements", SQLite.execute(db, "DELETE FROM t; DELETE FROM t", [])],
  ];
  for (const [name, promise] of bad) {
    const e = await rejection(promise);
    check(name + " rejects with ERR_SQLITE", e && e.code === "ERR_SQLITE" && e.message.length > 0);
  }
  const constraint = await rejection(SQLite.execute(db, "INSERT INTO t (name) VALUES (?)", ["b"]));
  check("SQLite's own message", constraint.message.includes("UNIQUE"));

  const tx = await rejection(SQLite.executeTransaction(db, [
    { sql: "INSERT INTO t (name) VALUES (?)", params: ["c"] },
    { sql: "INSERT INTO t (name) VALUES (?)", params: ["a'); DROP TABLE t; --"] },
  ]));
  check("failed transaction rejects", tx && tx.code === "ERR_SQLITE");
  const afterFailed = await SQLite.query(db, "SELECT COUNT(*) AS n FROM t", []);
  check("failed transaction leaves nothing", afterFailed[0].n === 2);

  await SQLite.executeTransaction(db, [
    { sql: "INSERT INTO t (name) VALUES (?)", params: ["c"] },
    { sql: "UPDATE t SET score = ? WHERE name = ?", params: [9, "c"] },
  ]);
  const afterOk = await SQLite.query(db, "SELECT score FROM t WHERE name = ?", ["c"]);
  check("transaction commits all", afterOk.length === 1 && afterOk[0].score === 9);

  for (const name of ["", "../escape.db", "a/b.db", "..", "x\\y"]) {
    const e = await rejection(SQLite.open(name));
    check("name refused: " + JSON.stringify(name), e && e.code === "ERR_SQLITE");
  }
  const argument = await rejection(SQLite.query(db, 42, []));
  check("argument error", argument && argument.code === "ERR_INVALID_ARGUMENT");

  await SQLite.close(db);
  const closed = await rejection(SQLite.query(db, "SELECT 1", []));
  check("closed handle is unknown", closed && closed.code === "ERR_SQLITE");

  const again = await SQLite.open("test.db");
  const kept = await SQLite.query(again, "SELECT COUNT(*) AS n FROM t", []);
  check("data kept across open", kept[0].n === 3);
  host.exit(failures.length ? 1 : 0);
});
)js";

TEST(SQLiteModule, StoresAndQueriesThroughTheScript) {
  const std::string container = testing::makeTemporaryFolder();
  auto run = testing::runApp(kBundle, {}, container);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(container + "/SQLite/test.db"));
  EXPECT_FALSE(std::filesystem::exists(container + "/escape.db"));
  std::filesystem::remove_all(container);
}

}  // namespace
}  // namespace orvanta
