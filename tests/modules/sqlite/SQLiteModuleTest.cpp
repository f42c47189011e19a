/*
 * Runs script bundles against the SQLite module through testing::runApp, one bundle per test, and
 * takes exit status 0 as the sign that the script's checks held. The first bundle counts its own
 * failures and picks the exit code itself; the others have testing::scriptCheckPrelude put in
 * front of them. Inside a bundle the checks run in sequence on one database, so later row counts
 * depend on what earlier statements kept or rolled back. Two tests also pass in a container folder
 * and look at the files on disk once the run is over.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "RunApp.h"
#include "TestText.h"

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
  check("keys in name order, each row its own object",
        Object.keys(rows[1]).join() === "data,flag,id,name,score" && rows[0] !== rows[1] &&
        Object.getPrototypeOf(rows[1]) === Object.prototype);
  const none = await SQLite.query(db, "SELECT id FROM t WHERE id < 0");
  check("no rows, params left out", Array.isArray(none) && none.length === 0);
  const nothing = await SQLite.execute(db, "DELETE FROM t WHERE id < 0");
  check("execute with params left out", nothing.changes === 0);
  const odd = await SQLite.query(db, "SELECT 1 AS __proto__, 2 AS x", []);
  check("a column named __proto__ is an own key",
        Object.getPrototypeOf(odd[0]) === Object.prototype && odd[0].__proto__ === 1 &&
        Object.keys(odd[0]).join() === "__proto__,x");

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

  // Row ids and values past 2^53 come back whole, as BigInt.
  const big = await SQLite.execute(db, "INSERT INTO t (id, name) VALUES (?, ?)", [9007199254740993n, "big"]);
  check("lastInsertRowId past 2^53", big.lastInsertRowId === 9007199254740993n);
  const bigRows = await SQLite.query(db, "SELECT id FROM t WHERE name = ?", ["big"]);
  check("integer past 2^53 reads whole", bigRows[0].id === 9007199254740993n);
  await SQLite.execute(db, "DELETE FROM t WHERE name = ?", ["big"]);

  await SQLite.close(db);
  const closed = await rejection(SQLite.query(db, "SELECT 1", []));
  check("closed handle is unknown", closed && closed.code === "ERR_SQLITE");

  const again = await SQLite.open("test.db");
  const kept = await SQLite.query(again, "SELECT COUNT(*) AS n FROM t", []);
  check("data kept across open", kept[0].n === 3);
  host.exit(failures.length ? 1 : 0);
});
)js";

// The row counts in the script build on each other. Two inserts give 2 rows; the failed
// transaction inserts "c" and then hits the name of row 1, so the count must still be 2; the good
// transaction adds "c" again, making 3; the row "big" is deleted before the close, so the reopened
// database must hold 3. The big id, 9007199254740993, is 2^53 + 1, the first whole number a double
// cannot hold: read as a plain number it would turn into 9007199254740992.
TEST(SQLiteModuleEndToEnd, StoresAndQueriesThroughTheScript) {
  // The test makes the container itself and keeps its path, so the files the script leaves can
  // still be examined after the run has ended.
  const std::string container = testing::makeTemporaryFolder();
  // The script ends through host.exit with 1 if its failures list has entries and 0 if not. Checks
  // do not stop at the first failure, so one run can report several.
  auto run = testing::runApp(kBundle, {}, container);
  // The captured error text is added to the failure message because the status alone does not tell
  // which check failed; the names come from the script's console.error lines.
  EXPECT_EQ(run.status, 0) << run.err;
  // Ties the name given to open to its place on disk: "test.db" must become a file in the SQLite
  // folder of the container.
  EXPECT_TRUE(std::filesystem::is_regular_file(container + "/SQLite/test.db"));
  // Seen from the SQLite folder, the refused name "../escape.db" would land here, one level up.
  // The script sees only the rejection; this makes sure no file was created along with it.
  EXPECT_FALSE(std::filesystem::exists(container + "/escape.db"));
  // The checks above are EXPECT rather than ASSERT, so a failed one does not return early and the
  // folder is still removed.
  std::filesystem::remove_all(container);
}

// SQL that names files: only databases of the container's SQLite folder may be reached, whether
// the name is written in the statement or bound to it.
constexpr const char* kConfinementBundle = R"js(
run(async () => {
  const { SQLite } = host.modules;
  const db = await SQLite.open("main.db");
  await SQLite.execute(db, "CREATE TABLE t (x)", []);
  const refused = [
    ["attach outside", "ATTACH DATABASE '@OUTSIDE@/a.db' AS a", []],
    ["attach bound", "ATTACH DATABASE ? AS a", ["@OUTSIDE@/b.db"]],
    ["attach relative", "ATTACH DATABASE 'c.db' AS a", []],
    ["attach uri", "ATTACH DATABASE 'file:@OUTSIDE@/d.db?mode=rwc' AS a", []],
    ["attach dot-dot", "ATTACH DATABASE '@FOLDER@/../e.db' AS a", []],
    ["vacuum outside", "VACUUM INTO '@OUTSIDE@/f.db'", []],
    ["vacuum bound", "VACUUM INTO ?", ["@OUTSIDE@/g.db"]],
  ];
  for (const [name, sql, params] of refused) await rejects(name, SQLite.execute(db, sql, params), "ERR_SQLITE");
  await SQLite.execute(db, "ATTACH DATABASE '@FOLDER@/other.db' AS o", []);
  await SQLite.execute(db, "CREATE TABLE o.u (y)", []);
  await SQLite.execute(db, "VACUUM INTO '@FOLDER@/copy.db'", []);
  await SQLite.execute(db, "VACUUM", []);
});
)js";

// Each refused statement has to reject with ERR_SQLITE, and the disk is then examined, since a
// rejection could still leave a file behind. The allowed half matters as much: ATTACH and VACUUM
// INTO must work for paths inside the SQLite folder. The plain VACUUM at the end is there because
// SQLite attaches a temporary database of its own to carry it out, so a rule that refused every
// ATTACH would break it.
TEST(SQLiteModuleEndToEnd, SqlReachesOnlyTheContainersDatabases) {
  const std::string container = testing::makeTemporaryFolder();
  // A second folder, separate from the container, is the target of the statements that must be
  // refused. It starts empty, which the check after the run relies on.
  const std::string outside = testing::makeTemporaryFolder();
  // The bundle calls run and rejects without defining them, so the prelude is joined to it as one
  // script text.
  std::string bundle = testing::scriptCheckPrelude("/^$/") + kConfinementBundle;
  // The folder paths are known only at run time, so the bundle carries markers that are filled in
  // here, before the run. The text lands inside SQL quotes within script strings, so a path
  // holding a quote or a backslash would change the statement. With the marker replaced, the
  // dot-dot case reads container/SQLite/../e.db, which starts with the permitted folder but leads
  // out of it.
  bundle = testing::replaceAll(bundle, "@FOLDER@", container + "/SQLite");
  bundle = testing::replaceAll(bundle, "@OUTSIDE@", outside);
  auto run = testing::runApp(bundle, {}, container);
  EXPECT_EQ(run.status, 0) << run.err;
  // Covers the written, bound, URI and VACUUM INTO cases together: a.db, b.db, d.db, f.db or g.db
  // appearing here would make the folder non-empty.
  EXPECT_TRUE(std::filesystem::is_empty(outside));
  // The counterpart to the refusals: VACUUM INTO a path inside the folder must really write its
  // copy, not merely resolve.
  EXPECT_TRUE(std::filesystem::is_regular_file(container + "/SQLite/copy.db"));
  // This is where the dot-dot path leads once resolved. The check on the outside folder would miss
  // it, because the file would be in the container itself.
  EXPECT_FALSE(std::filesystem::exists(container + "/e.db"));
  std::filesystem::remove_all(container);
  std::filesystem::remove_all(outside);
}

// A list that carries its own transaction control would commit or drop part of itself.
constexpr const char* kTransactionBundle = R"js(
run(async () => {
  const { SQLite } = host.modules;
  const db = await SQLite.open("tx.db");
  await SQLite.execute(db, "CREATE TABLE t (x UNIQUE)", []);
  const insert = (x) => ({ sql: "INSERT INTO t (x) VALUES (?)", params: [x] });
  const lists = [
    ["commit inside", [insert(1), { sql: "COMMIT" }, insert(1)]],
    ["rollback inside", [insert(2), { sql: "ROLLBACK" }, insert(3)]],
    ["end inside", [insert(4), { sql: " -- note\n end transaction" }]],
    ["savepoint inside", [{ sql: "/* c */ SAVEPOINT s" }, insert(5), { sql: "RELEASE s" }]],
    ["begin inside", [{ sql: "begin deferred" }, insert(6)]],
  ];
  for (const [name, list] of lists) {
    await rejects(name, SQLite.executeTransaction(db, list), "ERR_SQLITE");
    const rows = await SQLite.query(db, "SELECT COUNT(*) AS n FROM t", []);
    check(name + " leaves nothing", rows[0].n === 0);
  }
  // Runs of one statement and changes between statements, with and without parameters.
  const update = (x) => ({ sql: "UPDATE t SET x = x + 100 WHERE x = ?", params: [x] });
  const ok = await SQLite.executeTransaction(db, [
    insert(7), insert(8), update(7), insert(9), { sql: "INSERT INTO t (x) VALUES (10)" },
    { sql: "INSERT INTO t (x) VALUES (11)", params: null }, update(9),
  ]);
  check("a clean list still commits", ok.changes === 7);
  const all = await SQLite.query(db, "SELECT x FROM t ORDER BY x", []);
  check("each statement ran with its own parameters", all.map((r) => r.x).join() === "8,10,11,107,109");
});
)js";

// Each refused list is built so that running its control statement would show in the count. In
// "commit inside", COMMIT would keep row 1 before the repeated insert fails, giving 1 instead of
// 0. Other lists hide the keyword behind comments, spaces or lower case. The last list reports 7
// changes, five inserts and two updates: 7 becomes 107 and 9 becomes 109, leaving 8, 10, 11, 107
// and 109. A statement run with its neighbour's parameters would give a different set.
TEST(SQLiteModuleEndToEnd, TransactionListsRefuseTransactionControl) {
  auto run = testing::runApp(testing::scriptCheckPrelude("/^$/") + kTransactionBundle);
  EXPECT_EQ(run.status, 0) << run.err;
}

// Long lists of statements that all have the same keys arrive in one piece rather than as an
// object each: every entry is still checked before anything runs, whatever keys it carries.
constexpr const char* kLongListBundle = R"js(
run(async () => {
  const { SQLite } = host.modules;
  const db = await SQLite.open("long.db");
  await SQLite.execute(db, "CREATE TABLE t (x UNIQUE)", []);
  const insert = (x) => ({ sql: "INSERT INTO t (x) VALUES (?)", params: [x] });
  const list = (change) => Array.from({ length: 40 }, (_, i) => (i === 25 ? change(i) : insert(i)));
  const bad = [
    ["sql not a string", list((i) => ({ sql: 5, params: [i] }))],
    ["params not a list", list(() => ({ sql: "INSERT INTO t (x) VALUES (?)", params: "x" }))],
    ["no sql in any", Array.from({ length: 40 }, (_, i) => ({ query: "INSERT INTO t (x) VALUES (?)", params: [i] }))],
    ["not an object", list(() => "INSERT INTO t (x) VALUES (1)")],
    ["commit inside", list(() => ({ sql: "COMMIT", params: [] }))],
    ["a failing statement", list(() => insert(3))],
  ];
  for (const [name, statements] of bad) {
    await rejects(name, SQLite.executeTransaction(db, statements), "ERR_SQLITE");
    check(name + " (sync) throws", (() => {
      try { SQLite.executeTransactionSync(db, statements); return false; } catch (e) { return e.code === "ERR_SQLITE"; }
    })());
    const rows = await SQLite.query(db, "SELECT COUNT(*) AS n FROM t", []);
    check(name + " leaves nothing", rows[0].n === 0);
  }
  // Keys beyond sql and params, params left out or null, and a change of key order part way.
  const mixed = Array.from({ length: 40 }, (_, i) =>
    i < 20 ? { sql: "INSERT INTO t (x) VALUES (?)", params: [i], note: "n" + i }
           : i < 30 ? { params: [i], sql: "INSERT INTO t (x) VALUES (?)" }
           : { sql: "INSERT INTO t (x) VALUES (" + i + ")", params: i % 2 ? null : undefined });
  const ok = await SQLite.executeTransaction(db, mixed);
  check("a long clean list commits", ok.changes === 40);
  const same = Array.from({ length: 30 }, (_, i) => ({ sql: "INSERT INTO t (x) VALUES (?)", params: [100 + i] }));
  check("the sync form too", SQLite.executeTransactionSync(db, same).changes === 30);
  const all = await SQLite.query(db, "SELECT x FROM t ORDER BY x", []);
  check("each ran with its own parameters", all.length === 70 &&
        all.every((r, i) => r.x === (i < 40 ? i : 60 + i)));
  // One SQL text for the first entries and another for the rest: each runs its own.
  const two = Array.from({ length: 40 }, (_, i) => ({
    sql: i < 20 ? "INSERT INTO t (x) VALUES (?)" : "INSERT INTO t (x) VALUES (? + 1000)",
    params: [200 + i],
  }));
  const changed = await SQLite.executeTransaction(db, two);
  check("a list whose SQL changes part way", changed.changes === 40);
  const moved = await SQLite.query(db, "SELECT COUNT(*) AS n FROM t WHERE x >= 1220", []);
  check("the entries after the change ran the other SQL", moved[0].n === 20);
});
)js";

// Most bad lists have 40 entries with only entry 25 altered, so a check of the first entries alone
// would miss it; "a failing statement" repeats value 3 there, after 25 good inserts that must be
// undone. The good lists store 0 to 39 and 100 to 129, so index 40 of the sorted rows holds 60 +
// 40 = 100. In the last list entries 20 to 39 store 1220 to 1239; had they reused the first SQL
// text they would hold 220 to 239 and the count would be 0.
TEST(SQLiteModuleEndToEnd, LongTransactionListsCheckEveryEntry) {
  auto run = testing::runApp(testing::scriptCheckPrelude("/^$/") + kLongListBundle);
  EXPECT_EQ(run.status, 0) << run.err;
}

// The tokenizer function hands out and takes function pointers as blobs: SQL that registers one
// of its choosing and then makes a table use it calls through that address.
constexpr const char* kPointerFunctionBundle = R"js(
run(async () => {
  const { SQLite } = host.modules;
  const db = await SQLite.open("fts.db");
  const address = new Uint8Array(8).fill(0x41);
  await SQLite.execute(db, "CREATE TABLE t (x)", []);
  const refused = [
    ["tokenizer address", "SELECT fts3_tokenizer('simple')", []],
    ["tokenizer literal", "SELECT fts3_tokenizer('evil', x'4141414141414141')", []],
    ["tokenizer bound", "SELECT fts3_tokenizer(?, ?)", ["evil", address]],
    ["tokenizer quoted name", "SELECT \"FTS3_TOKENIZER\"('simple')", []],
    ["tokenizer in a view", "CREATE TEMP VIEW v AS SELECT fts3_tokenizer('simple') AS p", [], "SELECT p FROM v"],
    ["tokenizer in a trigger",
     "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT fts3_tokenizer('evil', x'4141414141414141'); END",
     [], "INSERT INTO t VALUES (1)"],
    ["api pointer", "SELECT fts5(?)", [null]],
    ["extension loading", "SELECT load_extension(?)", ["/nonexistent.so"]],
  ];
  for (const [name, sql, params, use] of refused) {
    if (use) {
      await SQLite.execute(db, sql, params);
      await rejects(name, SQLite.query(db, use, []), "ERR_SQLITE");
    } else {
      await rejects(name, SQLite.query(db, sql, params), "ERR_SQLITE");
    }
  }
  await rejects("no evil tokenizer",
                SQLite.execute(db, "CREATE VIRTUAL TABLE ev USING fts3(a, tokenize=evil)", []), "ERR_SQLITE");
  // Full-text search itself still works, its own functions included.
  await SQLite.execute(db, "CREATE VIRTUAL TABLE docs USING fts4(body, tokenize=porter)", []);
  await SQLite.execute(db, "INSERT INTO docs (body) VALUES (?)", ["running shells"]);
  const hits = await SQLite.query(db, "SELECT snippet(docs) AS s FROM docs WHERE docs MATCH ?", ["run"]);
  check("fts4 matches", hits.length === 1 && hits[0].s.includes("running"));
  await SQLite.execute(db, "CREATE VIRTUAL TABLE notes USING fts5(body)", []);
  await SQLite.execute(db, "INSERT INTO notes (body) VALUES (?)", ["a quiet note"]);
  const found = await SQLite.query(db, "SELECT highlight(notes, 0, '[', ']') AS h FROM notes WHERE notes MATCH ?", ["quiet"]);
  check("fts5 matches", found.length === 1 && found[0].h === "a [quiet] note");
});
)js";

// Creating the view and the trigger must succeed; the refusal is expected when a later statement
// uses them, so a check limited to the text passed in would not be enough. Creating a table with
// tokenize=evil must then fail, which shows that no earlier call registered that name. The rest
// guards against refusing too much: "run" finds "running" through the porter stemmer, and snippet
// and highlight still work. That half needs an SQLite built with FTS4 and FTS5, or its CREATE
// statements fail.
TEST(SQLiteModuleEndToEnd, SqlCannotReachFunctionsThatPassPointers) {
  auto run = testing::runApp(testing::scriptCheckPrelude("/^$/") + kPointerFunctionBundle);
  EXPECT_EQ(run.status, 0) << run.err;
}

// executeMany runs one statement for each list of parameters, all or nothing.
constexpr const char* kExecuteManyBundle = R"js(
run(async () => {
  const { SQLite } = host.modules;
  const db = await SQLite.open("many.db");
  await SQLite.execute(db, "CREATE TABLE m (id INTEGER PRIMARY KEY, name TEXT UNIQUE)");
  const insert = "INSERT INTO m (id, name) VALUES (?, ?)";
  const count = async () => (await SQLite.query(db, "SELECT COUNT(*) AS n FROM m"))[0].n;

  const done = await SQLite.executeMany(db, insert, [[1, "a"], [2, "b"], [3, "c"]]);
  check("changes added up", done.changes === 3 && done.lastInsertRowId === 3);
  const none = await SQLite.executeMany(db, "UPDATE m SET name = name", []);
  check("no rows runs nothing", none.changes === 0);

  const refused = [
    ["a row that fails", [[4, "d"], [5, "a"]]],
    ["a row of the wrong length", [[6, "e"], [7]]],
    ["a row that is no list", [[8, "f"], "g"]],
    ["a value that cannot be bound", [[9, "h"], [10, { x: 1 }]]],
  ];
  for (const [name, rows] of refused) {
    await rejects(name, SQLite.executeMany(db, insert, rows), "ERR_SQLITE");
    check(name + " leaves nothing", (await count()) === 3);
  }
  for (const sql of ["COMMIT", "SAVEPOINT s", "SELEC 1", "DELETE FROM m; DELETE FROM m"])
    await rejects(sql, SQLite.executeMany(db, sql, [[]]), "ERR_SQLITE");
  await rejects("rows not a list", SQLite.executeMany(db, insert, 7), "ERR_INVALID_ARGUMENT");

  await SQLite.execute(db, "BEGIN");
  await rejects("inside an open transaction", SQLite.executeMany(db, insert, [[11, "k"]]), "ERR_SQLITE");
  await SQLite.execute(db, "ROLLBACK");
  check("still three", (await count()) === 3);
});
)js";

// In the refused row lists the first row is valid and the second is not, so a count still at 3
// proves the first was undone. The bad statements are given [[]], one row without values, because
// an empty list runs nothing and would not reject. A row that is no list gives ERR_SQLITE, while
// rows that are no list at all give ERR_INVALID_ARGUMENT. The ROLLBACK after the call inside BEGIN
// must succeed, which it can do only if the refused call left the caller's transaction open.
TEST(SQLiteModuleEndToEnd, ExecuteManyIsAllOrNothing) {
  auto run = testing::runApp(testing::scriptCheckPrelude("/^$/") + kExecuteManyBundle);
  EXPECT_EQ(run.status, 0) << run.err;
}

// The synchronous forms return and throw at once, and share the connection with the async ones:
// a call of one kind waits for a call of the other, so neither sees the other's work half done.
constexpr const char* kSyncBundle = R"js(
const throws = (name, f, code) => {
  try { f(); check(name + ": returned", false); }
  catch (e) { check(name + ": got " + e.code + " (" + e.message + ")", e instanceof Error && e.code === code); }
};
run(async () => {
  const { SQLite } = host.modules;
  const db = await SQLite.open("sync.db");
  const made = SQLite.executeSync(db, "CREATE TABLE s (id INTEGER PRIMARY KEY, v UNIQUE)");
  check("executeSync returns its result", made.changes === 0 && !(made instanceof Promise));
  const ins = SQLite.executeSync(db, "INSERT INTO s (v) VALUES (?)", ["x"]);
  check("insert result", ins.changes === 1 && ins.lastInsertRowId === 1);
  const rows = SQLite.querySync(db, "SELECT v FROM s WHERE id = ?", [1]);
  check("querySync rows", rows.length === 1 && rows[0].v === "x");

  throws("constraint", () => SQLite.executeSync(db, "INSERT INTO s (v) VALUES (?)", ["x"]), "ERR_SQLITE");
  throws("syntax", () => SQLite.querySync(db, "SELEC 1"), "ERR_SQLITE");
  throws("unknown handle", () => SQLite.querySync(999, "SELECT 1"), "ERR_SQLITE");
  throws("argument", () => SQLite.executeSync(db, 42), "ERR_INVALID_ARGUMENT");
  throws("extra argument", () => SQLite.querySync(db, "SELECT 1", [], 1), "ERR_INVALID_ARGUMENT");
  throws("transaction fails", () => SQLite.executeTransactionSync(db, [
    { sql: "INSERT INTO s (v) VALUES (?)", params: ["y"] },
    { sql: "INSERT INTO s (v) VALUES (?)", params: ["x"] }]), "ERR_SQLITE");
  throws("many fails", () => SQLite.executeManySync(db, "INSERT INTO s (v) VALUES (?)", [["z"], ["x"]]),
         "ERR_SQLITE");
  check("failed sync lists leave nothing", SQLite.querySync(db, "SELECT COUNT(*) AS n FROM s")[0].n === 1);
  const tx = SQLite.executeTransactionSync(db, [{ sql: "INSERT INTO s (v) VALUES (?)", params: ["y"] }]);
  const many = SQLite.executeManySync(db, "INSERT INTO s (v) VALUES (?)", [["z"], ["w"]]);
  check("sync lists commit", tx.changes === 1 && many.changes === 2 && many.lastInsertRowId === 4);

  // A large async list in flight: synchronous queries, asked until one sees a change, see all of
  // it at once, never part of it.
  const rows2 = Array.from({ length: 20000 }, (_, i) => ["r" + i]);
  const pending = SQLite.executeMany(db, "INSERT INTO s (v) VALUES (?)", rows2);
  let seen = 4;
  for (let i = 0; i < 1000000 && seen === 4; ++i)
    seen = SQLite.querySync(db, "SELECT COUNT(*) AS n FROM s")[0].n;
  check("sync query between async work: " + seen, seen === 20004);
  await pending;

  // One transaction driven by both kinds.
  SQLite.executeSync(db, "BEGIN");
  await SQLite.execute(db, "DELETE FROM s WHERE v LIKE 'r%'");
  check("async work inside a sync transaction", SQLite.querySync(db, "SELECT COUNT(*) AS n FROM s")[0].n === 4);
  await SQLite.execute(db, "ROLLBACK");
  check("rolled back", SQLite.querySync(db, "SELECT COUNT(*) AS n FROM s")[0].n === 20004);

  await SQLite.close(db);
  throws("closed", () => SQLite.querySync(db, "SELECT 1"), "ERR_SQLITE");
});
)js";

// Rows x, y, z and w take ids 1 to 4: the table has no AUTOINCREMENT, so undone inserts leave no
// gap. The polling loop stops at the first count other than 4, which must be 20004; a count such
// as 57 would mean a half-finished list was visible. The loop never awaits, so the pending list
// has to progress without the script returning to its event loop. Later the DELETE takes the 20000
// "r" rows, leaving 4 inside the transaction, and ROLLBACK brings back 20004.
TEST(SQLiteModuleEndToEnd, SynchronousFormsShareTheConnectionWithTheAsyncOnes) {
  auto run = testing::runApp(testing::scriptCheckPrelude("/^$/") + kSyncBundle);
  EXPECT_EQ(run.status, 0) << run.err;
}

// SQLite quotes the offending text in its messages; a huge statement must not make a huge one.
constexpr const char* kLongMessageBundle = R"js(
run(async () => {
  const { SQLite } = host.modules;
  const db = await SQLite.open("m.db");
  const tail = "x".repeat(4 << 20);
  try {
    await SQLite.execute(db, "SELECT '" + tail, []);
    check("unterminated text resolved", false);
  } catch (e) {
    check("code", e.code === "ERR_SQLITE");
    check("message is short: " + e.message.length, e.message.length < 400);
    check("SQLite's own words kept: " + e.message, e.message.includes("unrecognized token"));
  }
});
)js";

// The statement opens a quote and never closes it, so SQLite reports an unrecognized token and
// quotes the rest, here 4 << 20 = 4194304 characters. The message must stay under 400 characters
// and still contain SQLite's wording, so replacing it with a generic text would fail as well.
TEST(SQLiteModuleEndToEnd, ErrorMessagesCutTheStatement) {
  auto run = testing::runApp(testing::scriptCheckPrelude("/^$/") + kLongMessageBundle);
  EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace orvanta
