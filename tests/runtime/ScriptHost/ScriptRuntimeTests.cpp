/*
 * Runs small JavaScript bundles in a real ScriptRuntime against a fake module host and checks what
 * comes out the other side. The fixture builds a runtime from its own fields, loads the source and
 * turns the main run loop until the load result is in. Scripts mostly report by calling P.record;
 * the host keeps those calls, and tagged() picks them out by their first value. Loading and
 * recording finish separately, so a test waits for the records or the exit code it expects before
 * reading them. Fields that shape the runtime must be set before the bundle is run.
 */
#include "ScriptHost/ScriptRuntime.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "Dispatch/Dispatch.h"
#include "FakeModuleHost.h"
#include "ModuleBridge/ArgumentConversion.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserActivity.h"
#include "ScriptHost/LinkingHandler.h"

namespace orvanta {
namespace {

using testing::FakeModuleHost;
using Status = ScriptRuntime::LoadResult::Status;

// Upper bound for the waits made through RunLoop::runUntil, so a condition that is not met fails
// its test instead of hanging it.
constexpr auto kTimeout = std::chrono::seconds(10);
// Only a name for the source, which is passed beside it as a string. Expected stack traces and
// load errors below spell it out literally, so a change here must be made there too.
constexpr const char* kBundlePath = "/bundles/test.jsbundle";

// The records the script made with Probe.record(tag, ...), without the tag.
std::vector<ScriptArray> tagged(const FakeModuleHost& host, const std::string& tag) {
  // With the tag "log", a record {"log", 2.0, "x"} comes out as {2.0, "x"}. The order in which the
  // host holds the records is kept.
  std::vector<ScriptArray> out;
  // Taken by value, because the tag is erased from it and it is then moved into the result.
  for (auto record : host.records()) {
    // Emptiness and type are tested before the text is read: a record may be empty or start with a
    // value that is not a string, and such a record belongs to no tag.
    if (record.empty() || !record[0].is<std::string>() || record[0].as<std::string>() != tag)
      continue;
    record.erase(record.begin());
    out.push_back(std::move(record));
  }
  return out;
}

// Holds the inputs for the next runtime and the runtime itself. A test that loads several bundles
// in turn reuses the fields, changing them between loads.
class ScriptRuntimeTest : public ::testing::Test {
 protected:
  // The tests wait by turning the main run loop on their own thread, so that thread must be the
  // main one before a runtime is started.
  void SetUp() override { RunLoop::adoptCurrentThreadAsMain(); }
  void TearDown() override {
    // Covers a test that left early at a failed ASSERT. Tests that stop the runtime themselves
    // reach this as a second call, so stop() has to bear repetition.
    if (runtime) runtime->stop();
  }

  // Runs `body` as the bundle's top level, with `P` bound to the probe module, and registers an
  // empty application "main". Waits for the load to finish.
  ScriptRuntime::LoadResult run(const std::string& body) {
    return runSource("const P = host.modules.Probe;\n" + body +
                     "\nhost.registerApplication('main', () => {});\n");
  }

  ScriptRuntime::LoadResult runSource(const std::string& source,
                                      ScriptValue props = ScriptDictionary{}) {
    // Each load gets new options and a new runtime. The fields are read here and now, so changing
    // one after the load does not alter the options already handed over.
    ScriptRuntime::Options options;
    options.modules = modules;
    options.initialURL = initialURL;
    options.onExit = [this](int code) { exitCode = code; };
    // Set only when a test chose a limit; otherwise the default in Options stands.
    if (memoryLimitBytes) options.memoryLimitBytes = *memoryLimitBytes;
    options.onMemoryCap = onMemoryCap;
    // The new runtime is constructed before the assignment destroys the previous one, so for a
    // moment both exist. Tests that load in a loop stop the old one first.
    runtime = std::make_unique<ScriptRuntime>(std::move(options));

    // Where the completion callback leaves its result for the waiting thread.
    struct Done {
      std::mutex mutex;  // guards result
      std::optional<ScriptRuntime::LoadResult> result;
    };
    // Shared with the callback, so that one arriving after the wait has timed out still writes to
    // live memory and not to a stack frame that is gone.
    auto done = std::make_shared<Done>();
    runtime->run(source, kBundlePath, "main", std::move(props),
                 [done](ScriptRuntime::LoadResult result) {
                   std::lock_guard lock(done->mutex);
                   done->result = std::move(result);
                 });
    // The lock is held only while the predicate looks, which leaves the callback free to store the
    // result between two looks.
    const bool finished = RunLoop::runUntil(
        [&] {
          std::lock_guard lock(done->mutex);
          return done->result.has_value();
        },
        kTimeout);
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function returning
    // LoadResult cannot do. The run goes on with the stand-by result below.
    EXPECT_TRUE(finished) << "the bundle did not finish loading";
    std::lock_guard lock(done->mutex);
    // After a timeout the optional is empty, so the caller sees a failed status and its own check
    // on the status fails as well.
    return done->result.value_or(ScriptRuntime::LoadResult{Status::failed, "timed out"});
  }

  // Shared with the runtime through its options. A test puts a new host here to start with no
  // records, or null to run without modules.
  std::shared_ptr<FakeModuleHost> modules = std::make_shared<FakeModuleHost>();
  // The URL the app was launched with; empty means it was started without one.
  std::optional<std::string> initialURL;
  // Empty leaves the runtime's own default limit in place.
  std::optional<std::size_t> memoryLimitBytes;
  // Does nothing unless a test replaces it, so that only the test about the cap looks at the
  // report.
  std::function<void(const std::string&)> onMemoryCap = [](const std::string&) {};
  // -1 means that no exit has been reported; it cannot be confused with a real code, since
  // host.exit refuses -1. Atomic because the exit callback writes it while a test may be polling
  // it.
  std::atomic<int> exitCode{-1};
  // Declared last and so destroyed first, while the host and the exit code its callbacks use still
  // exist.
  std::unique_ptr<ScriptRuntime> runtime;
};

// The process's resident memory now.
std::size_t residentBytes() {
  // The first two fields of statm are the total size and the resident size, both in pages, so the
  // first is read only to get past it. With pages of 4096 bytes, 2560 resident pages give 10 MiB.
  // If the file cannot be read the result is 0.
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A name is looked up among the modules alone: even toString, which an ordinary object would
// inherit, is undefined. Each module's object carries addListener after its own functions.
TEST_F(ScriptRuntimeTest, ModulesAppearInRegistryOrderAndMissingNamesAreUndefined) {
  ASSERT_EQ(run("P.record('keys', Object.keys(host.modules), typeof host.modules.Missing,\n"
                "         typeof host.modules.toString, typeof P.echo, typeof P.addListener,\n"
                "         Object.keys(host.modules.Second));")
                .status,
            Status::ran);
  // The load can be reported before the calls the script made have reached the host, so the
  // records are waited for separately.
  ASSERT_TRUE(modules->waitForRecords(1));
  const auto records = tagged(*modules, "keys");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0],
            (ScriptArray{ScriptArray{"Probe", "Second", "Third"}, "undefined", "undefined",
                         "function", "function", ScriptArray{"noop", "addListener"}}));
}

// A module's object is made when first read, with the built-ins as they were before the script ran
// and past whatever the script put on the prototypes, and its calls settle whatever the script
// replaced (Promise, Reflect.apply, an index setter on Array.prototype); the script may still put
// its own object in a module's place.
TEST_F(ScriptRuntimeTest, ModulesAreMadeWhenFirstReadWhateverTheScriptReplaced) {
  // Each replacement breaks one way of building the module object: the index setter catches array
  // writes by assignment, the noop setter would swallow a plain property write, and the inherited
  // get makes an ordinary descriptor literal invalid. Probe was read before all this, Second after
  // it. The script saves the real Object.keys first to be able to look at the outcome.
  ASSERT_EQ(run("const keys = Object.keys;\n"
                "Object.defineProperty(Array.prototype, '1', { set() { throw new Error('replaced'); },\n"
                "                                              configurable: true });\n"
                "globalThis.Promise = function () { throw new Error('replaced'); };\n"
                "Reflect.apply = () => { throw new Error('replaced'); };\n"
                "Object.defineProperty(Object.prototype, 'noop', { set() {}, configurable: true });\n"
                "Object.defineProperty(Object.prototype, 'get', { value: 1, configurable: true });\n"
                "Array.prototype[Symbol.iterator] = function* () {};\n"
                "globalThis.Map = function () { throw new Error('replaced'); };\n"
                "Object.keys = () => [];\n"
                "Object.defineProperty = () => { throw new Error('replaced'); };\n"
                "const second = host.modules.Second;\n"
                "host.modules.Third = { mine: true };\n"
                "P.record('lazy', keys(second), second.noop.name, second === host.modules.Second,\n"
                "         host.modules.Third.mine, keys(host.modules));\n"
                "P.echo(5).then((v) => P.echo(v + 1)).then((v) => P.record('echoed', v));")
                .status,
            Status::ran);
  // One record is made while the bundle loads, the other only after two echo calls have settled
  // one after the other.
  ASSERT_TRUE(modules->waitForRecords(2));
  // The two trues say that a second read gives the same object and that the script's own Third is
  // the one read back. Replacing Third does not move it in the key order.
  EXPECT_EQ(tagged(*modules, "lazy").at(0),
            (ScriptArray{ScriptArray{"noop", "addListener"}, "noop", true, true,
                         ScriptArray{"Probe", "Second", "Third"}}));
  // 5 is echoed, the script adds 1, and 6 is echoed again, so both settlements had to get through
  // the replaced Promise.
  EXPECT_EQ(tagged(*modules, "echoed").at(0), (ScriptArray{6.0}));
}

// Options are built by hand here, leaving modules unset. With no Probe to record through, the
// script answers with its exit code: 5 for an empty object, 6 for anything else.
TEST_F(ScriptRuntimeTest, WithoutModulesHostModulesIsEmpty) {
  modules = nullptr;
  std::atomic<int> seen{-1};
  ScriptRuntime::Options options;
  options.onExit = [&](int code) { seen = code; };
  runtime = std::make_unique<ScriptRuntime>(std::move(options));
  // The completion callback is null, which run() has to accept; the exit is the only signal this
  // test waits for.
  runtime->run("host.exit(Object.keys(host.modules).length === 0 ? 5 : 6);", kBundlePath, "main",
               nullptr, nullptr);
  EXPECT_TRUE(RunLoop::runUntil([&] { return seen != -1; }, kTimeout));
  EXPECT_EQ(seen, 5);
}

TEST_F(ScriptRuntimeTest, CallsRoundTripValuesAndBytesBothWays) {
  // The subarray is a view into a larger buffer: from [9, 8, 7, 6] only 8 and 7 may cross, so the
  // view's offset and length must be respected. The constant has a key called __proto__, which
  // must become an own property and leave the object's prototype alone.
  ASSERT_EQ(run(R"JS(
    (async () => {
      const bytes = await P.echo(new Uint8Array([0, 1, 255]));
      const view = await P.echo(new Uint8Array([9, 8, 7, 6]).subarray(1, 3));
      const mixed = await P.echo({ a: [1, 'x', null, true], b: { c: 2.5 }, u: undefined });
      const constant = await P.constant();
      P.record('bytes', bytes instanceof Uint8Array, Array.from(bytes), view);
      P.record('mixed', mixed);
      P.record('constant', constant,
               Object.getPrototypeOf(constant) === Object.prototype,
               Object.keys(constant).includes('__proto__'));
    })();
  )JS")
                .status,
            Status::ran);
  ASSERT_TRUE(modules->waitForRecords(3));

  const auto bytes = tagged(*modules, "bytes");
  ASSERT_EQ(bytes.size(), 1u);
  EXPECT_EQ(bytes[0], (ScriptArray{true, ScriptArray{0.0, 1.0, 255.0}, ScriptBytes{8, 7}}));

  const auto mixed = tagged(*modules, "mixed");
  ASSERT_EQ(mixed.size(), 1u);
  // An undefined property is not dropped: it arrives as null under its own key.
  EXPECT_EQ(mixed[0][0], ScriptValue(ScriptDictionary{
                             {"a", ScriptArray{1.0, "x", nullptr, true}},
                             {"b", ScriptDictionary{{"c", 2.5}}},
                             {"u", nullptr},
                         }));

  // Native integers reach the script as numbers and come back as doubles; all else is unchanged.
  ScriptDictionary expected = FakeModuleHost::kConstant.as<ScriptDictionary>();
  expected["count"] = 42.0;
  const auto constant = tagged(*modules, "constant");
  ASSERT_EQ(constant.size(), 1u);
  EXPECT_EQ(constant[0], (ScriptArray{expected, true, true}));
}

// Results are made in one call into the engine from one text: every string must come back whole
// wherever the text switches from ASCII to UTF-16, and keys must stay with their own values,
// whatever built-ins the script replaced.
TEST_F(ScriptRuntimeTest, ResultsComeBackWhole) {
  // The script compares the values itself, so the way back into the engine is judged by what a
  // script would see. Object.is keeps null apart from undefined, and the prototype check would
  // catch a __proto__ key that was taken as the prototype. Splitting sent into eight elements lets
  // the record show which one failed.
  ASSERT_EQ(run(R"JS(
    (async () => {
      const long = 'z'.repeat(70000) + 'é';
      const sent = [
        'plain', '', 'a\u0000b', { k: 'ascii', l: [1, 2, [3, { k: 'é😀' }]] },
        { l: 'after the switch', k: long, m: null, n: true, o: false, p: -1.5 },
        { ['__proto__']: 'own', k: 'kept' }, new Uint8Array([1, 2]), [[], {}],
      ];
      Object.defineProperty(sent[5], '__proto__', { value: 'own', enumerable: true });
      // The builder is made at the first result that needs it, from the built-ins as they were.
      String.prototype.substring = () => 'replaced';
      Function.prototype.bind = () => () => 'replaced';
      Object.defineProperty = () => { throw new Error('replaced'); };
      const back = await P.echo(sent);
      const same = (a, b) => {
        if (a instanceof Uint8Array) return b instanceof Uint8Array && a.join() === b.join();
        if (typeof a !== 'object' || a === null) return Object.is(a, b);
        if (Array.isArray(a) !== Array.isArray(b) || Object.getPrototypeOf(b) !== Object.getPrototypeOf(a)) return false;
        const keys = Object.keys(a);
        return keys.length === Object.keys(b).length && keys.every((k) => same(a[k], b[k]));
      };
      P.record('same', sent.map((v, i) => same(v, back[i])), back.length);
    })();
  )JS")
                .status,
            Status::ran);
  ASSERT_TRUE(modules->waitForRecords(1));
  // One true for each element sent, then the length of the array that came back.
  EXPECT_EQ(tagged(*modules, "same").at(0),
            (ScriptArray{ScriptArray{true, true, true, true, true, true, true, true}, 8.0}));
}

// A number cannot hold every 64-bit integer: past 2^53 they cross as BigInt, both ways.
TEST_F(ScriptRuntimeTest, IntegersBeyondTwoToThe53CrossAsBigInt) {
  // 9007199254740993 is 2^53 + 1, the first integer a double cannot hold, and 9223372036854775807
  // is the largest signed 64-bit value. 10n is there to show that the size decides the type on the
  // way back, not the type that was sent.
  ASSERT_EQ(run(R"JS(
    (async () => {
      const sent = [9007199254740993n, -9007199254740993n, 10n, 9223372036854775807n];
      P.record('raw', ...sent);
      const back = await P.echo(sent);
      P.record('back', back.map((v) => typeof v + ':' + String(v)));
    })();
  )JS")
                .status,
            Status::ran);
  ASSERT_TRUE(modules->waitForRecords(2));
  // On the native side every one of them is a 64-bit integer, even 10, where the number 10 would
  // have arrived as a double.
  EXPECT_EQ(tagged(*modules, "raw").at(0),
            (ScriptArray{std::int64_t{9007199254740993}, std::int64_t{-9007199254740993},
                         std::int64_t{10}, std::int64_t{9223372036854775807}}));
  // 10 fits a number exactly and so comes back as one; the other three return as BigInt with all
  // their digits.
  EXPECT_EQ(tagged(*modules, "back").at(0),
            (ScriptArray{ScriptArray{"bigint:9007199254740993", "bigint:-9007199254740993",
                                     "number:10", "bigint:9223372036854775807"}}));
}

TEST_F(ScriptRuntimeTest, ModuleErrorIsAnErrorWithCodeAndMessage) {
  // The resolved branch records as well, so a call that wrongly succeeds shows up in the
  // comparison at once and does not use up the wait.
  ASSERT_EQ(run("P.fail().then(() => P.record('resolved'),\n"
                "  (e) => P.record('rejected', e instanceof Error, e.code, e.message));")
                .status,
            Status::ran);
  ASSERT_TRUE(modules->waitForRecords(1));
  // Read straight from the host, so the tag is still the record's first value.
  EXPECT_EQ(modules->records()[0], (ScriptArray{"rejected", true, "ERR_FAKE", "it failed"}));
}

// The engine would end the process on a string this long; the call fails instead.
TEST_F(ScriptRuntimeTest, ResultsTooLargeForTheEngineReject) {
  ASSERT_EQ(run("P.oversized().then(() => P.record('resolved'),\n"
                "  (e) => P.record('rejected', e.code));")
                .status,
            Status::ran);
  ASSERT_TRUE(modules->waitForRecords(1));
  EXPECT_EQ(modules->records()[0], (ScriptArray{"rejected", "ERR_VALUE_TOO_LARGE"}));
}

// What a getter or a Proxy trap returns is read once, in order; built-ins and prototype setters
// the script changes later do not change how its values are read.
TEST_F(ScriptRuntimeTest, ArgumentsAreReadOnceWhateverTheScriptChanges) {
  // The list alternates between two sets of keys and uses the same text both as a key and as a
  // value, so keys and values must not be mixed up. The log call evaluates its arguments after the
  // read call has returned, which shows that the values are read during the call and not later.
  ASSERT_EQ(run(R"JS(
    let reads = 0;
    let log = '';
    const counted = { get n() { reads++; return 7; } };
    const proxy = new Proxy({ a: 1, b: 'x' }, {
      getPrototypeOf() { log += 'proto '; return Object.prototype; },
      ownKeys(t) { log += 'keys '; return Reflect.ownKeys(t); },
      get(t, k) { log += 'get:' + String(k) + ' '; return t[k]; },
    });
    const proxyArray = new Proxy([1, 2], { get(t, k) { log += 'aget:' + String(k) + ' '; return t[k]; } });
    const long = 'y'.repeat(70000);
    const sql = 'INSERT INTO items (id, name) VALUES (?, ?)';
    const list = Array.from({ length: 40 }, (_, i) =>
        (i % 3 ? { sql, params: [i, 'n' + i] } : { [sql]: long, other: 'sql', sql: 'x'.repeat(i) }));
    Object.keys = () => ['nope'];
    Object.getPrototypeOf = () => null;
    Array.isArray = () => false;
    ArrayBuffer.isView = () => true;
    Object.defineProperty(Array.prototype, '0', { set(v) { P.record('setter'); }, configurable: true });
    Object.defineProperty(Object.prototype, 'tagCount', { set(v) { P.record('setter'); }, configurable: true });
    P.record('read', counted, proxy, proxyArray, [1, , 3], { deep: [[{ s: 'é😀\uD800' }]] }, long,
             list, -0, 1e300, new Uint8Array([5]), [counted, 'short']);
    P.record('log', reads, log);
  )JS")
                .status,
            Status::ran);
  ASSERT_TRUE(modules->waitForRecords(2));
  // The setters on index 0 and on tagCount would fire if reading the arguments assigned to an
  // ordinary array or object.
  EXPECT_TRUE(tagged(*modules, "setter").empty());
  // The getter ran twice because counted is passed twice, once alone and once inside the last
  // array. The proxy array gives its length once, then each element once.
  EXPECT_EQ(tagged(*modules, "log").at(0),
            (ScriptArray{2.0, "proto keys get:a get:b aget:length aget:0 aget:1 "}));
  const std::string sql = "INSERT INTO items (id, name) VALUES (?, ?)";
  const std::string longText(70000, 'y');
  ScriptArray list;
  for (int i = 0; i < 40; ++i) {
    // Mirrors the script's list. At i = 3 the object is {<the sql text>: longText, other: "sql",
    // sql: "xxx"}; at i = 4 it is {sql: <the sql text>, params: [4, "n4"]}.
    if (i % 3)
      list.push_back(ScriptDictionary{{"sql", sql},
                                      {"params", ScriptArray{double(i), "n" + std::to_string(i)}}});
    else
      list.push_back(ScriptDictionary{
          {sql, longText}, {"other", "sql"}, {"sql", std::string(std::size_t(i), 'x')}});
  }
  const auto read = tagged(*modules, "read");
  ASSERT_EQ(read.size(), 1u);
  // The first two characters keep their UTF-8 bytes. The lone surrogate has no UTF-8 form and
  // arrives as U+FFFD, the last three bytes.
  const ScriptDictionary deep{
      {"deep",
       ScriptArray{ScriptArray{ScriptDictionary{{"s", "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD"}}}}}};
  // The hole in [1, , 3] arrives as null, so the elements after it keep their positions.
  EXPECT_EQ(read[0],
            (ScriptArray{ScriptDictionary{{"n", 7.0}}, ScriptDictionary{{"a", 1.0}, {"b", "x"}},
                         ScriptArray{1.0, 2.0}, ScriptArray{1.0, nullptr, 3.0}, deep, longText,
                         list, -0.0, 1e300, ScriptBytes{5},
                         ScriptArray{ScriptDictionary{{"n", 7.0}}, "short"}}));
}

// A long list argument of objects that all have the same keys, in the same order, arrives as
// records; any other list, and one inside another value, as an array. A string passed again is
// the same text, however many others came between.
TEST_F(ScriptRuntimeTest, LongListsOfLikeObjectsArriveAsRecords) {
  // The element put at index 10 has the same two keys in the other order, which is enough to stop
  // the list from being records. The script also checks that records echoed back are ordinary
  // objects with their keys still in the order b, a.
  ASSERT_EQ(run(R"JS(
    (async () => {
      const like = Array.from({ length: 20 }, (_, i) => ({ b: i, a: [i] }));
      const unlike = like.slice();
      unlike[10] = { a: 'x', b: 1 };
      P.record('lists', like, unlike, { inside: like }, like.slice(0, 3));
      const back = await P.echo(like);
      P.record('back', back.length === 20 && back.every((r, i) =>
          Object.keys(r).join() === 'b,a' && r.b === i && r.a[0] === i));
      const texts = Array.from({ length: 12 }, (_, i) => 'a statement long enough ' + i);
      for (let round = 0; round < 3; round++) for (const text of texts) P.record('text', text);
    })();
  )JS")
                .status,
            Status::ran);
  // One record for the lists, one for the echo, and 12 texts in each of 3 rounds.
  ASSERT_TRUE(modules->waitForRecords(2 + 36));
  const auto lists = tagged(*modules, "lists").at(0);
  ASSERT_EQ(lists.size(), 4u);
  // Keys stay in the script's order, and the values lie row after row in one flat array. With two
  // keys, record i starts at 2 * i: record 3 has 3.0 at index 6 and {3.0} at index 7.
  ScriptRecords records{{"b", "a"}, {}, 20, {}};
  ScriptArray dictionaries;
  for (int i = 0; i < 20; ++i) {
    records.values.insert(records.values.end(), {double(i), ScriptArray{double(i)}});
    // The same rows as dictionaries, the form expected wherever the list does not qualify as
    // records.
    dictionaries.push_back(ScriptDictionary{{"a", ScriptArray{double(i)}}, {"b", double(i)}});
  }
  EXPECT_EQ(lists[0], ScriptValue(records));
  ScriptArray unlike = dictionaries;
  unlike[10] = ScriptDictionary{{"a", "x"}, {"b", 1.0}};
  EXPECT_EQ(lists[1], ScriptValue(unlike));
  EXPECT_EQ(lists[2], ScriptValue(ScriptDictionary{{"inside", dictionaries}}));
  // Three like objects are too few to count as a long list, so they stay an array.
  EXPECT_EQ(lists[3], ScriptValue(ScriptArray(dictionaries.begin(), dictionaries.begin() + 3)));
  EXPECT_EQ(tagged(*modules, "back").at(0), ScriptArray{true});
  const auto texts = tagged(*modules, "text");
  ASSERT_EQ(texts.size(), 36u);
  // The texts repeat every 12 records: record 25, the second of the third round, must end in 1.
  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(texts[i], ScriptArray{"a statement long enough " + std::to_string(i % 12)});
}

// A long text in every record, as a list of statements has its SQL, is kept once and read by
// each; a text that changes part way, one written again after others pushed it out, and a list
// that stops being records each still give every record its own value. Long enough for the
// tape to span several of the reader's arrays, with texts across the joins.
TEST_F(ScriptRuntimeTest, TextEveryRecordHasIsKeptOnce) {
  // In changing, the text is the same for 120 records and then differs. In pushedOut, every record
  // adds a new long note between two uses of the statement. In tail, one column has just two
  // values, the second starting at record 100. In broken, the list stops being records only after
  // 150 good ones, so what was already read must be turned back into an array.
  ASSERT_EQ(run(R"JS(
    (async () => {
      const sql = 'INSERT INTO t (x) VALUES (?)';
      const same = Array.from({ length: 200 }, (_, i) => ({ sql, params: [i, -i] }));
      const changing = same.map((e, i) => (i < 120 ? e : { sql: sql + (i % 2), params: e.params }));
      const pushedOut =
          same.map((e, i) => ({ sql, params: e.params, note: 'a note long enough ' + i }));
      const tail = same.map((e, i) => ({ sql, params: e.params,
                                         tail: i < 100 ? 'a tail long enough' : 'another tail' }));
      const broken = same.slice();
      broken[150] = 'not an object';
      P.record('lists', same, changing, pushedOut, broken, tail);
    })();
  )JS")
                .status,
            Status::ran);
  ASSERT_TRUE(modules->waitForRecords(1));
  const auto lists = tagged(*modules, "lists").at(0);
  ASSERT_EQ(lists.size(), 5u);
  const std::string sql = "INSERT INTO t (x) VALUES (?)";
  // Builds the rows in plain dictionary form. sqlOf gives the statement for a row; note and tail
  // add the extra column that only some of the lists have.
  auto expected = [&](auto sqlOf, bool note, bool tail = false) {
    ScriptArray rows;
    for (int i = 0; i < 200; ++i) {
      // Negating the double gives -0.0 for row 0, as -i does in the script.
      ScriptDictionary row{{"sql", sqlOf(i)}, {"params", ScriptArray{double(i), -double(i)}}};
      if (note) row.emplace("note", "a note long enough " + std::to_string(i));
      if (tail) row.emplace("tail", i < 100 ? "a tail long enough" : "another tail");
      rows.emplace_back(std::move(row));
    }
    return rows;
  };
  auto always = [&](int) { return sql; };
  // Rows 0 to 119 have the plain statement; after that row 120 ends in 0, row 121 in 1, and so on.
  auto changing = [&](int i) { return i < 120 ? sql : sql + std::to_string(i % 2); };
  // Checked before the as<ScriptRecords>() calls below, which rely on it.
  for (std::size_t i = 0; i < 3; ++i) ASSERT_TRUE(lists[i].is<ScriptRecords>()) << i;
  // repeated holds the indexes of the columns kept once. Column 0 is sql; params is not in it, as
  // its values differ from row to row.
  EXPECT_EQ(lists[0].as<ScriptRecords>().repeated, std::vector<std::size_t>{0});
  // recordsAsArray is given a copy, since lists is const. Expanding the records shows that each
  // row still has the shared text.
  EXPECT_EQ(recordsAsArray(ScriptRecords(lists[0].as<ScriptRecords>())), expected(always, false));
  // A column that was the same for 120 rows and then changed is no longer marked as repeated.
  EXPECT_TRUE(lists[1].as<ScriptRecords>().repeated.empty());
  EXPECT_EQ(recordsAsArray(ScriptRecords(lists[1].as<ScriptRecords>())), expected(changing, false));
  // The statement still counts as the same text although 200 different notes came between its
  // uses.
  EXPECT_EQ(lists[2].as<ScriptRecords>().repeated, std::vector<std::size_t>{0});
  EXPECT_EQ(recordsAsArray(ScriptRecords(lists[2].as<ScriptRecords>())), expected(always, true));
  ScriptArray broken = expected(always, false);
  broken[150] = "not an object";
  EXPECT_EQ(lists[3], ScriptValue(broken));
  ASSERT_TRUE(lists[4].is<ScriptRecords>());
  // The tail column changed at row 100, so it is not listed; the change must not affect the mark
  // on sql beside it.
  EXPECT_EQ(lists[4].as<ScriptRecords>().repeated, std::vector<std::size_t>{0});
  EXPECT_EQ(recordsAsArray(ScriptRecords(lists[4].as<ScriptRecords>())),
            expected(always, false, true));
}

// The word hunter2 is planted in many of the values, so that an error message that quotes its
// argument is noticed.
TEST_F(ScriptRuntimeTest, UnconvertibleArgumentsRejectNamingFunctionAndPositionNotValue) {
  // Each is passed as the second argument; none may reach the module. Beside each, what the
  // message says the value is.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"() => 'hunter2'", "a function"},
      {"Symbol('hunter2')", "a symbol"},
      {"2n ** 64n", "a BigInt outside the signed 64-bit range"},
      {"-(2n ** 63n) - 1n", "a BigInt outside the signed 64-bit range"},
      {"new Date()", "an object that is not a plain object"},
      {"new Int16Array([7])", "a typed array other than Uint8Array"},
      {"new ArrayBuffer(4)", "an ArrayBuffer (pass a Uint8Array)"},
      {"Object.setPrototypeOf(new ArrayBuffer(4), Object.prototype)", "an ArrayBuffer"},
      {"new DataView(new ArrayBuffer(4))", "an object that is not a plain object"},
      {"{ nested: [() => 'hunter2'] }", "a function"},
      {"(() => { const o = { name: 'hunter2' }; o.self = o; return o; })()",
       "objects nested too deeply"},
      {"(() => { let a = ['hunter2']; for (let i = 0; i < 70; i++) a = [a]; return a; })()",
       "objects nested too deeply"},
      {"{ get secret() { throw new Error('hunter2'); } }",
       "an object whose properties could not be read"},
      {"(() => { const a = [1]; Object.defineProperty(a, 0, { get() { throw new Error('hunter2'); "
       "} }); return a; })()",
       "an array whose elements could not be read"},
      // Proxies whose traps throw, whichever trap reading the value happens to need.
      {"new Proxy({}, { ownKeys() { throw new Error('hunter2'); } })",
       "an object whose properties could not be read"},
      {"new Proxy({}, { getPrototypeOf() { throw new Error('hunter2'); } })",
       "an object that could not be read"},
      {"new Proxy({ a: 1 }, { get() { throw new Error('hunter2'); } })",
       "an object whose properties could not be read"},
      {"new Proxy({ a: 1 }, { getOwnPropertyDescriptor() { throw new Error('hunter2'); } })",
       "an object whose properties could not be read"},
      {"new Proxy([1], { get() { throw new Error('hunter2'); } })",
       "an array that is too long or could not be read"},
      {"new Proxy(new Uint8Array(2), { get() { throw new Error('hunter2'); } })",
       "an object that is not a plain object"},
      {"(() => { const r = Proxy.revocable({}, {}); r.revoke(); return r.proxy; })()",
       "an object that could not be read"},
      {"(() => { const r = Proxy.revocable([], {}); r.revoke(); return r.proxy; })()",
       "an object that could not be read"},
      {"[new Proxy({}, { ownKeys() { throw new Error('hunter2'); } })]",
       "an object whose properties could not be read"},
  };
  // Kept in the order of cases: the script reports a value by its index, and that index is used to
  // look the case up again.
  std::vector<std::string> values;
  for (const auto& [value, kind] : cases) values.push_back(value);
  // The values are source text, joined into one array literal and evaluated by the script. The
  // comma after the last one adds no element in JavaScript.
  std::string body = "const bad = [" + [&] {
    std::string joined;
    for (const auto& v : values) joined += v + ",\n";
    return joined;
  }() + "];\n";
  // An exception thrown by the call itself is recorded as threw, so the test also demands that the
  // refusal comes through the promise.
  body += R"JS(
    // As it is, in a short array and in a long one: each is read by another path.
    const wrappings = [(v) => v, (v) => [v], (v) => [...new Array(20).fill(0), v]];
    bad.forEach((value, i) => wrappings.forEach((wrap, w) => {
      let promise;
      try { promise = P.echo('first', wrap(value)); } catch (e) { P.record('threw', i, w); return; }
      promise.then(() => P.record('resolved', i, w),
                   (e) => P.record('rejected', i, e.code, e.message, w));
    }));
  )JS";
  ASSERT_EQ(run(body).status, Status::ran);
  // Each value in each of the three wrappings leaves exactly one record, whichever way it ends, so
  // a wrong outcome fails on the count of rejections and not on the wait.
  ASSERT_TRUE(modules->waitForRecords(3 * values.size()));

  const auto rejected = tagged(*modules, "rejected");
  ASSERT_EQ(rejected.size(), 3 * values.size());
  for (const auto& record : rejected) {
    // The index comes from the record, so nothing here depends on the order in which the promises
    // were rejected.
    const auto& [value, kind] = cases[static_cast<std::size_t>(record[0].as<double>())];
    // The fourth value is the wrapping: 0 bare, 1 in a short array, 2 as the last of 21 elements.
    SCOPED_TRACE(value + " wrapped " + std::to_string(record[3].as<double>()));
    EXPECT_EQ(record[1], ScriptValue("ERR_INVALID_ARGUMENT"));
    const auto& message = record[2].as<std::string>();
    EXPECT_NE(message.find("Probe.echo"), std::string::npos) << message;
    // Positions in the message count from one; 'first' is argument 1.
    EXPECT_NE(message.find("argument 2"), std::string::npos) << message;
    EXPECT_NE(message.find("is or contains " + kind), std::string::npos) << message;
    EXPECT_EQ(message.find("hunter2"), std::string::npos) << message;
  }
  // The refusal has to happen before the call is passed on, so the host must not have seen it.
  for (const auto& call : modules->calls()) EXPECT_NE(call, "Probe.echo");
}

TEST_F(ScriptRuntimeTest, ListenersGetTheirEventsUntilRemovedAndUnheardEventsAreDropped) {
  // The second listener removes the first while event 1 is being handed out. The first must still
  // have seen event 1, but not event 2.
  ASSERT_EQ(run(R"JS(
    const first = P.addListener('onEvent', (e) => P.record('first', e.n));
    P.addListener('onEvent', (e) => {
      P.record('second', e.n);
      if (e.n === 1) first.remove();
    });
    P.record('ready');
  )JS")
                .status,
            Status::ran);
  // ready is recorded after both listeners were added, so the events sent from here on cannot come
  // too early for them.
  ASSERT_TRUE(modules->waitForRecords(1));
  modules->send("Probe", "onEvent", ScriptDictionary{{"n", std::int64_t{1}}});
  // Three ways of going unheard: an event without a listener, a module without a listener, and a
  // name that is no module.
  modules->send("Probe", "onOther", ScriptDictionary{{"n", std::int64_t{99}}});
  modules->send("Second", "onEvent", ScriptDictionary{{"n", std::int64_t{98}}});
  modules->send("Nobody", "onEvent", ScriptDictionary{{"n", std::int64_t{97}}});
  modules->send("Probe", "onEvent", ScriptDictionary{{"n", std::int64_t{2}}});
  // Events arrive in order, so once the last one is in, the dropped ones have been handled too.
  ASSERT_TRUE(RunLoop::runUntil([&] { return tagged(*modules, "second").size() == 2; }, kTimeout));
  EXPECT_EQ(tagged(*modules, "first"), (std::vector<ScriptArray>{{1.0}}));
  EXPECT_EQ(tagged(*modules, "second"), (std::vector<ScriptArray>{{1.0}, {2.0}}));
  // The four are ready, event 1 for each listener and event 2 for the second; any dropped event
  // that was delivered would add to them.
  EXPECT_EQ(modules->recordCount(), 4u);
}

TEST_F(ScriptRuntimeTest, TimersFireByDelayAndClearedOnesNever) {
  // The later timer is set first, so firing in the order of creation would fail. The interval
  // clears itself from inside its third tick, and the 15 ms before ticks is recorded give a fourth
  // tick time to show.
  ASSERT_EQ(run(R"JS(
    const cancelled = setTimeout(() => P.record('cancelled'), 5);
    setTimeout(() => P.record('late'), 40);
    setTimeout((a, b) => P.record('early', a + b), 10, 1, 2);
    clearTimeout(cancelled);
    let ticks = 0;
    const interval = setInterval(() => {
      ticks++;
      if (ticks === 3) {
        clearInterval(interval);
        setTimeout(() => P.record('ticks', ticks), 15);
      }
    }, 1);
  )JS")
                .status,
            Status::ran);
  ASSERT_TRUE(RunLoop::runUntil([&] { return !tagged(*modules, "late").empty(); }, kTimeout));
  ASSERT_TRUE(RunLoop::runUntil([&] { return !tagged(*modules, "ticks").empty(); }, kTimeout));
  const auto records = modules->records();
  std::vector<std::string> order;
  // Only the order of the tags is compared, not when they came, so a slow machine does not fail
  // the test.
  for (const auto& r : records) order.push_back(r[0].as<std::string>());
  // It was due after 5 ms, before the other timers checked here, so it would be in the list by
  // now.
  EXPECT_EQ(std::count(order.begin(), order.end(), "cancelled"), 0);
  const auto early = std::find(order.begin(), order.end(), "early");
  const auto late = std::find(order.begin(), order.end(), "late");
  ASSERT_NE(early, order.end());
  EXPECT_LT(early, late);
  EXPECT_EQ(tagged(*modules, "early"), (std::vector<ScriptArray>{{3.0}}));
  EXPECT_EQ(tagged(*modules, "ticks"), (std::vector<ScriptArray>{{3.0}}));
}

TEST_F(ScriptRuntimeTest, EscapingExceptionsAreReportedWithStackAndTheShellGoesOn) {
  ::testing::internal::CaptureStderr();
  // Each failure is followed by work of the same kind that must still happen: another listener for
  // the same event, and another timer.
  ASSERT_EQ(run(R"JS(
    function failInListener() { throw new Error('listener failed'); }
    P.addListener('onEvent', failInListener);
    P.addListener('onEvent', () => P.record('second listener'));
    setTimeout(() => { throw new TypeError('timer failed'); }, 0);
    setTimeout(() => P.record('next timer'), 1);
    Promise.reject(new Error('nobody caught this'));
    P.record('ready');
  )JS")
                .status,
            Status::ran);
  ASSERT_TRUE(RunLoop::runUntil([&] { return !tagged(*modules, "next timer").empty(); }, kTimeout));
  modules->send("Probe", "onEvent", ScriptDictionary{});
  // Listeners are called in the order they were added, so once the second has recorded, the first
  // has already failed and its report can be read.
  ASSERT_TRUE(
      RunLoop::runUntil([&] { return !tagged(*modules, "second listener").empty(); }, kTimeout));
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The line number 3 comes from the line that run() puts in front and the empty first line of the
  // raw string; a line added above the function changes it.
  EXPECT_NE(err.find("uncaught exception in a listener for Probe \"onEvent\": Error: listener "
                     "failed\n    failInListener@/bundles/test.jsbundle:3"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("uncaught exception in a timer: TypeError: timer failed"), std::string::npos)
      << err;
  EXPECT_NE(err.find("unhandled promise rejection: Error: nobody caught this"), std::string::npos)
      << err;
}

// A reason of ten megabytes would print twenty (the message and the stack); a few kilobytes say
// what went wrong.
TEST_F(ScriptRuntimeTest, PrintedReasonsAreCutToAFewKilobytes) {
  ::testing::internal::CaptureStderr();
  // Covers a bare string, an Error in a rejection and an Error thrown from a timer. An Error
  // carries the long text in its message, apart from the stack.
  ASSERT_EQ(run(R"JS(
    const huge = 'x'.repeat(10 << 20);
    Promise.reject(huge);
    Promise.reject(new Error(huge));
    setTimeout(() => { throw new Error(huge); }, 0);
    setTimeout(() => P.record('done'), 5);
  )JS")
                .status,
            Status::ran);
  ASSERT_TRUE(RunLoop::runUntil([&] { return !tagged(*modules, "done").empty(); }, kTimeout));
  const std::string err = ::testing::internal::GetCapturedStderr();
  // 32768 bytes for all three reports together, against more than ten million characters in each
  // reason.
  EXPECT_LT(err.size(), 32u << 10);
  EXPECT_NE(err.find("unhandled promise rejection: xxxx"), std::string::npos);
  EXPECT_NE(err.find("uncaught exception in a timer: Error: xxxx"), std::string::npos);
}

// A script that keeps allocating a little in each of many callbacks is told past its cap, once. (One that allocates in a single endless run can only be ended with
// the process: the shell's end-to-end tests cover it.) The cap sits a little above what the test
// process holds already.
TEST_F(ScriptRuntimeTest, AScriptPastItsMemoryCapIsEnded) {
  // Measured now because the cap is on the whole process: a fixed figure could already be exceeded
  // by the tests that ran before.
  memoryLimitBytes = residentBytes() + (std::size_t{160} << 20);
  std::mutex mutex;
  std::vector<std::string> lines;  // guarded by mutex
  onMemoryCap = [&](const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  };
  // Each tick keeps 20 arrays of 100000 elements, so memory grows in many short callbacks. At
  // eight bytes an element that is about 16 MB a tick, which passes the extra 160 MiB after some
  // ten ticks.
  run("const keep = []; setInterval(() => { for (let i = 0; i < 20; i++) "
      "keep.push(new Array(100000).fill(1)); }, 1);");
  ASSERT_TRUE(RunLoop::runUntil(
      [&] {
        std::lock_guard lock(mutex);
        return !lines.empty();
      },
      kTimeout));
  // Called before the mutex is taken: a report under way needs that mutex to finish, and stop()
  // must not be made to wait for it.
  runtime->stop();
  std::lock_guard lock(mutex);
  // The whole list is compared, so a second report would fail the test too. The shift rounds the
  // limit down to whole MiB: 210000000 bytes print as 200.
  EXPECT_EQ(lines,
            std::vector<std::string>{"Orvanta: the script used more than " +
                                     std::to_string(*memoryLimitBytes >> 20) +
                                     " MiB of memory and was ended"});
}

TEST_F(ScriptRuntimeTest, ConsoleWritesLogToStdoutAndErrorsToStderr) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Strings stand bare as arguments but quoted inside an array or object. %d drops the fraction,
  // so 42.7 prints as 42, and %% prints a single percent sign.
  ASSERT_EQ(run(R"JS(
    console.log('plain', 1, null, undefined, [1, 'two', { three: 3 }], new Uint8Array([1, 2]));
    console.info('%s is %d%%', 'load', 42.7);
    console.debug(P.echo, () => {});
    console.log(new URL('https://a.example/p?q=1'), new URLSearchParams('a=1&b=%20'));
    console.warn('careful', { nested: { deep: true } });
    console.error(new Error('shown with stack'));
  )JS")
                .status,
            Status::ran);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // log, info and debug share stdout in the order of the calls, and nothing else may be printed
  // there.
  EXPECT_EQ(out,
            "plain 1 null undefined [1, \"two\", {three: 3}] Uint8Array(2) [1, 2]\n"
            "load is 42%\n"
            "[Function: echo] [Function (anonymous)]\n"
            "URL \"https://a.example/p?q=1\" URLSearchParams {\"a\" => \"1\", \"b\" => \" \"}\n");
  EXPECT_NE(err.find("careful {nested: {deep: true}}\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Error: shown with stack\n    global code@/bundles/test.jsbundle"),
            std::string::npos)
      << err;
}

TEST_F(ScriptRuntimeTest, InitialURLIsTheLaunchURLOrNull) {
  // With no launch URL the promise must still resolve, with null, and not stay pending.
  const std::optional<std::string> cases[] = {std::string("orvanta://launch/path?x=1"),
                                              std::nullopt};
  for (const auto& url : cases) {
    SCOPED_TRACE(url.value_or("(none)"));
    // A new host for each round; on the old one the record from the round before would satisfy the
    // wait below at once.
    modules = std::make_shared<FakeModuleHost>();
    initialURL = url;
    ASSERT_EQ(run("host.linking.getInitialURL().then((url) => P.record('initial', url));").status,
              Status::ran);
    ASSERT_TRUE(modules->waitForRecords(1));
    EXPECT_EQ(tagged(*modules, "initial")[0][0], url ? ScriptValue(*url) : ScriptValue());
    runtime->stop();
  }
}

TEST_F(ScriptRuntimeTest, LinkingHandlerDeliversURLsAndWebActivitiesAsUrlEvents) {
  // The listener is in place before ready is recorded, so no URL sent after the wait can miss it.
  ASSERT_EQ(run("host.linking.addListener('url', ({ url }) => P.record('url', url));\n"
                "P.record('ready');")
                .status,
            Status::ran);
  ASSERT_TRUE(modules->waitForRecords(1));

  // The handler is called without a runtime, so it has to find the running one itself. True means
  // that the URL was taken.
  EXPECT_TRUE(LinkingHandler::application(nullptr, NSURL::URLWithString("orvanta://open/1"), {}));

  auto web = std::make_shared<NSUserActivity>(NSUserActivityTypeBrowsingWeb);
  web->setWebpageURL(NSURL::URLWithString("https://example.org/page"));
  auto webWithoutPage = std::make_shared<NSUserActivity>(NSUserActivityTypeBrowsingWeb);
  // Has a page URL but another activity type, so the type alone must be what refuses it.
  auto other = std::make_shared<NSUserActivity>("net.orvanta.other");
  other->setWebpageURL(NSURL::URLWithString("https://example.org/other"));
  bool restored = false;
  const UIUserActivityRestorationHandler handler = [&](auto) { restored = true; };
  // The two refused activities go first: had either been delivered, its event would come before
  // the accepted one and show in the list.
  EXPECT_FALSE(LinkingHandler::application(nullptr, other, handler));
  EXPECT_FALSE(LinkingHandler::application(nullptr, webWithoutPage, handler));
  EXPECT_TRUE(LinkingHandler::application(nullptr, web, handler));

  ASSERT_TRUE(modules->waitForRecords(3));
  EXPECT_EQ(tagged(*modules, "url"),
            (std::vector<ScriptArray>{{"orvanta://open/1"}, {"https://example.org/page"}}));
  // Even the accepted activity leaves the restoration handler uncalled.
  EXPECT_FALSE(restored);

  runtime->stop();
  // After stop() there is no script to give the URL to, and the caller is told so.
  EXPECT_FALSE(LinkingHandler::application(nullptr, NSURL::URLWithString("orvanta://open/2"), {}));
}

TEST_F(ScriptRuntimeTest, ExitEndsTheScriptEvenWhenCaught) {
  ::testing::internal::CaptureStderr();
  // The microtask is queued before the exit and must not run after it. Neither the catch block nor
  // the statement after it may run, so host.exit has to end the script in a way that JavaScript
  // cannot intercept.
  const auto result = run(R"JS(
    Promise.resolve().then(() => P.record('microtask'));
    try { host.exit(3); } catch (e) { P.record('caught'); }
    P.record('after');
  )JS");
  EXPECT_EQ(result.status, Status::exited);
  EXPECT_EQ(exitCode, 3);

  // From a callback: stop() waits for the callback to finish, so whatever it did is in by then.
  ASSERT_EQ(run("setTimeout(() => { try { host.exit(4); } finally { P.record('finally'); } }, 0);\n"
                "setTimeout(() => P.record('next timer'), 0);")
                .status,
            Status::ran);
  // Waits for 4 and not just for a change from -1, since the first run left 3 in exitCode.
  ASSERT_TRUE(RunLoop::runUntil([&] { return exitCode == 4; }, kTimeout));
  runtime->stop();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Covers both runs, which share one host: no microtask, catch, finally or later timer got as far
  // as recording.
  EXPECT_EQ(modules->recordCount(), 0u);
  EXPECT_EQ(err, "");
}

TEST_F(ScriptRuntimeTest, ExitRefusesCodesThatAreNotAStatus) {
  // -1 and 256 lie just outside the range 0 to 255, 1.5 is not whole, and the last two are not
  // numbers. The loop goes on after each refusal, so the refusal must be an exception the script
  // can catch, unlike the exit itself.
  ASSERT_EQ(
      run("for (const code of [-1, 256, 1.5, 'x', null]) {\n"
          "  try { host.exit(code); } catch (e) { P.record('refused', e instanceof TypeError); }\n"
          "}")
          .status,
      Status::ran);
  ASSERT_TRUE(modules->waitForRecords(5));
  EXPECT_EQ(tagged(*modules, "refused"), std::vector<ScriptArray>(5, ScriptArray{true}));
  EXPECT_EQ(exitCode, -1);
}

// A syntax error gives its place; a throw, its stack.
TEST_F(ScriptRuntimeTest, LoadFailuresSayWhyAndWhere) {
  // A complete bundle source and the exact message expected for it.
  struct Case {
    const char* source;
    const char* expected;
  };
  const Case cases[] = {
      {"host.registerApplication('main', () => {});\nlet x = ;",
       "Orvanta: cannot load bundle /bundles/test.jsbundle: SyntaxError: Unexpected token ';' "
       "at /bundles/test.jsbundle:2:9"},
      {"throw new Error('top level failed');",
       "Orvanta: cannot load bundle /bundles/test.jsbundle: Error: top level failed\n"
       "    global code@/bundles/test.jsbundle:1:16"},
      {"host.registerApplication('other', () => {});",
       "Orvanta: the bundle /bundles/test.jsbundle does not register the application \"main\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const auto result = runSource(c.source);
    EXPECT_EQ(result.status, Status::failed);
    EXPECT_EQ(result.message, c.expected);
    runtime->stop();
  }
}

// The start is the app's way in: what escapes it, at once or through its promise, ends the run
// with 1, and a microtask's host.exit(0) queued before does not hide it.
TEST_F(ScriptRuntimeTest, ApplicationGetsPropsAndWhatEscapesItsStartEndsTheRun) {
  // The first source throws while it is being started, the second after an await, when the start
  // has already returned a promise. Both name host.modules.Probe in full, as runSource does not
  // define P.
  const struct {
    const char* source;
    const char* err;
  } cases[] = {
      {"host.registerApplication('main', (props) => {\n"
       "  host.modules.Probe.record('props', props);\n"
       "  queueMicrotask(() => host.exit(0));\n"
       "  throw new Error('application failed');\n"
       "});",
       "Orvanta: the application \"main\" failed to start: Error: application failed\n"},
      {"host.registerApplication('main', async (props) => {\n"
       "  host.modules.Probe.record('props', props);\n"
       "  await null;\n"
       "  throw new TypeError('later');\n"
       "});",
       "Orvanta: the application \"main\" failed to start: TypeError: later\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    modules = std::make_shared<FakeModuleHost>();
    // The round before left 1 here, which would end the wait for the exit at once and make the
    // check on it pass for the wrong reason.
    exitCode = -1;
    ::testing::internal::CaptureStderr();
    // The props are given as a native value and must reach the registered function unchanged.
    runSource(c.source, ScriptDictionary{{"launchOptions", ScriptDictionary{{"k", "v"}}}});
    ASSERT_TRUE(modules->waitForRecords(1));
    EXPECT_EQ(tagged(*modules, "props")[0][0],
              ScriptValue(ScriptDictionary{{"launchOptions", ScriptDictionary{{"k", "v"}}}}));
    // The exit is awaited apart from the load, because the second source fails only after its
    // function has returned.
    EXPECT_TRUE(RunLoop::runUntil([&] { return exitCode != -1; }, kTimeout));
    runtime->stop();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(exitCode, 1);
    // Compares the first line only, as a stack may follow it. If nothing with a line break was
    // printed, npos + 1 wraps to 0 and the empty string fails the comparison.
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), c.err) << err;
  }
}

// A misspelt module or event is named once, with what was meant; names that are there, and the
// probes a promise or JSON makes, say nothing.
TEST_F(ScriptRuntimeTest, MisspeltModulesAndEventsAreNamedOnce) {
  ::testing::internal::CaptureStderr();
  // Prob is read three times, counting the typeof, yet may be named once. then is the name a
  // promise looks for, and JSON.stringify asks for toJSON; onOther is a real event.
  ASSERT_EQ(
      run("host.modules.Prob; host.modules.Prob; host.modules.then; JSON.stringify(host.modules);\n"
          "P.addListener('onEvnt', () => {}); P.addListener('onEvnt', () => {});\n"
          "P.addListener('onOther', () => {});\n"
          "P.record('seen', typeof host.modules.Prob, typeof host.modules.Probe);")
          .status,
      Status::ran);
  ASSERT_TRUE(modules->waitForRecords(1));
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Compared whole, so a repeated line or a warning for a name that should stay quiet fails as
  // well.
  EXPECT_EQ(err,
            "Orvanta: host.modules has no module \"Prob\"; the nearest is \"Probe\"\n"
            "Orvanta: Probe has no event \"onEvnt\"; its events are \"onEvent\", \"onOther\"\n");
  EXPECT_EQ(tagged(*modules, "seen")[0], (ScriptArray{"undefined", "object"}));
}

// Calls settled out of order, a settlement repeated after the call's slot went to a new call:
// each promise gets its own value once, in the order the settlements were sent.
TEST_F(ScriptRuntimeTest, EachCallIsSettledOnceByItsOwnSettlementInTheOrderSent) {
  // The second round of calls is made only when the whole first round has settled, so that it can
  // take over the slots the first has given up.
  ASSERT_EQ(run(R"JS(
    const held = (round) => Array.from({ length: 40 }, (_, i) =>
      P.hold().then((v) => P.record(round, i, v), (e) => P.record(round, i, e.code)));
    Promise.all(held('first')).then(() => {
      Promise.all(held('second')).then(() => P.record('done'));
      P.record('ready');
    });
  )JS")
                .status,
            Status::ran);
  // Settles from another thread and from the last call to the first, giving call i the value base
  // + i. The join means that all of them have been sent when this returns.
  auto settleAll = [](std::vector<NativeModuleHost::SettleCallback>& calls, std::int64_t base) {
    std::thread([&] {
      for (std::size_t i = calls.size(); i-- > 0;)
        calls[i](ScriptSettlement{true, base + static_cast<std::int64_t>(i), {}});
    }).join();
  };
  auto first = modules->takeHeld();
  ASSERT_EQ(first.size(), 40u);
  settleAll(first, 0);
  // Forty settled calls and ready, which is recorded after the second round's calls were made, so
  // they can be taken next.
  ASSERT_TRUE(modules->waitForRecords(41));
  auto second = modules->takeHeld();
  ASSERT_EQ(second.size(), 40u);
  settleAll(first, 1000);  // stale: these calls are over, and their slots hold the new ones
  settleAll(second, 100);
  // The 41 from before, forty from the second round and done. Had a stale settlement been
  // accepted, its value of 1000 or more would show in the comparison below.
  ASSERT_TRUE(modules->waitForRecords(82));

  for (const auto& [round, base] : {std::pair<std::string, double>{"first", 0}, {"second", 100}}) {
    SCOPED_TRACE(round);
    const auto records = tagged(*modules, round);
    ASSERT_EQ(records.size(), 40u);
    for (std::size_t k = 0; k < records.size(); ++k) {
      // The first record of a round is therefore call 39, with the value 39 in the first round and
      // 139 in the second.
      const double i = 39.0 - static_cast<double>(k);  // settled last to first
      EXPECT_EQ(records[k], (ScriptArray{i, base + i}));
    }
  }
  EXPECT_EQ(tagged(*modules, "done").size(), 1u);
}

// Settlements that arrive together are handed over together; each keeps its kind of value.
TEST_F(ScriptRuntimeTest, SettlementsArrivingTogetherKeepTheirValues) {
  // Eighty calls are left pending so that many settlements can be waiting at the same time. typeof
  // is recorded beside the value, because the kind could be lost while the value still looks
  // right.
  ASSERT_EQ(run(R"JS(
    for (let i = 0; i < 80; i++) {
      P.hold().then((v) => P.record('settled', i, typeof v, v), (e) => P.record('settled', i, 'error', e.code));
    }
  )JS")
                .status,
            Status::ran);
  // Each entry is whether the call succeeded, its value and, for a failure, the code and message.
  // The last value is above 2^53 and so must arrive as a BigInt.
  const ScriptSettlement kinds[] = {
      {true, 2.5, {}},
      {true, nullptr, {}},
      {true, true, {}},
      {true, false, {}},
      {true, "text", {}},
      {true, ScriptDictionary{{"a", ScriptArray{1.0}}}, {}},
      {false, {}, {"ERR_HELD", "refused"}},
      {true, std::int64_t{1} << 60, {}},
  };
  // What the script should see for the entry of kinds at the same index; the two lists must stay
  // in step. null is "object" because that is what typeof says of it.
  const std::pair<std::string, ScriptValue> seen[] = {
      {"number", 2.5},       {"object", nullptr},
      {"boolean", true},     {"boolean", false},
      {"string", "text"},    {"object", ScriptDictionary{{"a", ScriptArray{1.0}}}},
      {"error", "ERR_HELD"}, {"bigint", std::int64_t{1} << 60},
  };
  auto held = modules->takeHeld();
  ASSERT_EQ(held.size(), 80u);
  std::thread([&] {
    // Sent back to back from one thread, so their order is that of the calls.
    for (std::size_t i = 0; i < held.size(); ++i) held[i](kinds[i % std::size(kinds)]);
  }).join();
  ASSERT_TRUE(modules->waitForRecords(80));
  const auto records = tagged(*modules, "settled");
  ASSERT_EQ(records.size(), 80u);
  for (std::size_t k = 0; k < records.size(); ++k) {
    SCOPED_TRACE(k);
    // The kinds repeat every eight calls: call 14 has index 6 and must be the error.
    const auto& [type, value] = seen[k % std::size(seen)];
    EXPECT_EQ(records[k], (ScriptArray{static_cast<double>(k), type, value}));
  }
}

TEST_F(ScriptRuntimeTest, StopCancelsTimersAndIgnoresLateSettlements) {
  // Leaves two things pending for stop() to deal with: a timer that is not yet due and a call
  // without a settlement.
  ASSERT_EQ(run("setTimeout(() => P.record('timer'), 30);\n"
                "P.hold().then(() => P.record('settled'));\n"
                "P.record('ready');")
                .status,
            Status::ran);
  ASSERT_TRUE(modules->waitForRecords(1));
  // Kept past the end of the runtime: the callback has to stay callable although the promise it
  // belonged to is gone.
  auto held = modules->takeHeld();
  ASSERT_EQ(held.size(), 1u);
  runtime->stop();
  // The context is gone; these must find nothing to call, on whatever thread they come.
  std::thread([&] { held[0](ScriptSettlement{}); }).join();
  modules->send("Probe", "onEvent", ScriptDictionary{});
  EXPECT_FALSE(runtime->deliverURL("orvanta://late"));
  // Only ready was recorded; neither the timer, the settlement nor the event reached the script.
  EXPECT_EQ(modules->recordCount(), 1u);
}

}  // namespace
}  // namespace orvanta
