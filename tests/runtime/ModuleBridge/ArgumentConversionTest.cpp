/*
 * Checks the step between a script's call and a module's closure, where loosely typed script
 * values become the parameter types the closure declares. Each conversion test declares closures
 * on a ModuleDefinition, runs them through testing::runFunction and reads the settlement, which
 * holds either the returned value or an error code and message. The parameter types alone decide
 * what is accepted, so the closures hold no checks of their own. The last test calls nothing and
 * reads only what the definition says about secret arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ModuleBridge/ModuleDefinition.h"
#include "RunFunction.h"

namespace orvanta {
namespace {

// Runs a declared function's argument conversion; returns the argument error, or "" when the
// call would have run.
std::string conversionError(const FunctionDefinition& function, ScriptArray arguments) {
  const ScriptSettlement result = testing::runFunction(function, std::move(arguments));
  if (result.fulfilled) return "";
  return result.error.code + ": " + result.error.message;
}

TEST(ArgumentConversion, RejectsWhatDoesNotFitBeforeTheModuleRuns) {
  ModuleDefinition d;
  // The three functions share the name "f", so every message says Test.f. The references are kept
  // while more functions are added, so the definition must not move those it already holds.
  auto& ints = d.asyncFunction("f", [](std::int64_t) {});
  auto& bytes = d.asyncFunction("f", [](ScriptBytes) {});
  auto& strings = d.asyncFunction("f", [](std::string, std::optional<bool>) {});
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    // Refers into the definition d, which therefore has to outlive the table.
    const FunctionDefinition& function;
    ScriptArray arguments;
    // Empty when the arguments must be accepted.
    std::string error;
  };
  // A double passes as an integer only if it is whole and fits in 64 bits. 9223372036854774784 is
  // 2^63 - 1024, the last double before 2^63, while 2^63 is one more than the largest
  // std::int64_t. Bytes must be whole numbers from 0 to 255, and an optional argument may be left
  // out or null but not of another type.
  const Case cases[] = {
      {"whole double", ints, {3.0}, ""},
      {"native integer", ints, {std::int64_t{-7}}, ""},
      {"largest double below 2^63", ints, {9223372036854774784.0}, ""},
      {"2^63",
       ints,
       {9223372036854775808.0},
       "ERR_INVALID_ARGUMENT: Test.f: argument 1 must be an integer"},
      {"fraction", ints, {1.5}, "ERR_INVALID_ARGUMENT: Test.f: argument 1 must be an integer"},
      {"infinity", ints, {inf}, "ERR_INVALID_ARGUMENT: Test.f: argument 1 must be an integer"},
      {"NaN", ints, {std::nan("")}, "ERR_INVALID_ARGUMENT: Test.f: argument 1 must be an integer"},
      {"string for integer",
       ints,
       {"12"},
       "ERR_INVALID_ARGUMENT: Test.f: argument 1 must be an integer"},
      {"missing",
       ints,
       {},
       "ERR_INVALID_ARGUMENT: Test.f: argument 1 is missing; expected an integer"},
      {"extra", ints, {1.0, 2.0}, "ERR_INVALID_ARGUMENT: Test.f takes 1 arguments but got 2"},
      {"typed bytes", bytes, {ScriptBytes{0, 255}}, ""},
      {"array of bytes", bytes, {ScriptArray{0.0, 255.0}}, ""},
      {"byte above 255",
       bytes,
       {ScriptArray{256.0}},
       "ERR_INVALID_ARGUMENT: Test.f: argument 1 must be a byte array"},
      {"negative byte",
       bytes,
       {ScriptArray{-1.0}},
       "ERR_INVALID_ARGUMENT: Test.f: argument 1 must be a byte array"},
      {"fractional byte",
       bytes,
       {ScriptArray{0.5}},
       "ERR_INVALID_ARGUMENT: Test.f: argument 1 must be a byte array"},
      {"string for bytes",
       bytes,
       {"secret"},
       "ERR_INVALID_ARGUMENT: Test.f: argument 1 must be a byte array"},
      {"optional left out", strings, {"a"}, ""},
      {"optional null", strings, {"a", nullptr}, ""},
      {"optional of wrong type",
       strings,
       {"a", 1.0},
       "ERR_INVALID_ARGUMENT: Test.f: argument 2 must be a boolean"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(conversionError(c.function, c.arguments), c.error);
  }
}

TEST(ArgumentConversion, ConvertedValuesReachTheClosure) {
  ModuleDefinition d;
  // Returns its parameters in one dictionary, so a single result shows what each was converted to.
  auto& f = d.asyncFunction("f", [](std::int64_t n, ScriptBytes b, std::optional<std::string> s) {
    return ScriptDictionary{{"n", n}, {"b", b}, {"s", s.value_or("none")}};
  });
  // -4.0 arrives as the integer -4 and the array as bytes. The third argument is left out, so s is
  // empty and value_or gives "none".
  const ScriptSettlement result = testing::runFunction(f, {-4.0, ScriptArray{1.0, 2.0}});
  ASSERT_TRUE(result.fulfilled);
  EXPECT_EQ(result.value, ScriptValue(ScriptDictionary{
                              {"n", std::int64_t{-4}}, {"b", ScriptBytes{1, 2}}, {"s", "none"}}));
}

// Records are what the script host makes of a long list of like objects: a function that
// declares an array or any value sees a dictionary for each; one that declares a list takes them
// as they came.
TEST(ArgumentConversion, RecordsReachArraysAsDictionaries) {
  // The keys are stored once and the values lie row after row: with two keys, "a" and null make
  // the first record, and "b" at index 2 starts the second.
  const ScriptRecords records{{"sql", "params"}, {"a", nullptr, "b", ScriptArray{1.0}}, 2, {}};
  const ScriptArray dictionaries{ScriptDictionary{{"sql", "a"}, {"params", nullptr}},
                                 ScriptDictionary{{"sql", "b"}, {"params", ScriptArray{1.0}}}};
  ModuleDefinition d;
  auto& array = d.asyncFunction("f", [](ScriptArray a) { return a; });
  auto& any = d.asyncFunction("f", [](ScriptValue v) { return v; });
  // Reports whether the list still holds records, which shows that they were not turned into
  // dictionaries on the way.
  auto& list = d.asyncFunction("f", [](ScriptList l) {
    return std::holds_alternative<ScriptRecords>(l.items);
  });
  for (const auto* function : {&array, &any}) {
    const ScriptSettlement result = testing::runFunction(*function, {records});
    ASSERT_TRUE(result.fulfilled);
    EXPECT_EQ(result.value, ScriptValue(dictionaries));
  }
  EXPECT_EQ(testing::runFunction(list, {records}).value, ScriptValue(true));
  // The reverse holds too: an array of dictionaries stays one and is not packed into records.
  EXPECT_EQ(testing::runFunction(list, {dictionaries}).value, ScriptValue(false));
  EXPECT_EQ(conversionError(list, {"x"}), "ERR_INVALID_ARGUMENT: Test.f: argument 1 must be an array");
}

// Which arguments are secret, for the host, whether a function is async or not, optional or not.
TEST(ArgumentConversion, SecretArgumentsAreNamedToTheHost) {
  ModuleDefinition d;
  d.asyncFunction("store", [](std::string, SecretString, std::optional<SecretBytes>, double) {});
  d.asyncFunction("settles", [](SecretBytes, Promise) {});
  d.syncFunction("plain", [](std::string, ScriptBytes) { return 0; });
  // Bit i stands for argument i, counted from 0. Here arguments 1 and 2 are secret, so bits 1 and
  // 2 are set, and the optional one counts like the other.
  EXPECT_EQ(d.functions()[0].secretArguments(), 0b0110u);
  // The Promise parameter sets no bit; only the SecretBytes at position 0 does.
  EXPECT_EQ(d.functions()[1].secretArguments(), 0b1u);
  // Plain ScriptBytes are not secret; it is the declared type that marks an argument, not its
  // content.
  EXPECT_EQ(d.functions()[2].secretArguments(), 0u);
}

}  // namespace

}  // namespace orvanta
