/*
 * Checks that an error made from an enumeration case takes its code and reason from a table, and
 * that a message given at the call replaces only the reason.
 */
#include "ModuleBridge/ModuleErrors.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

enum class Failure { only, nameless };

// Rows must stand in the enumerators' order, or the constructor refuses the table. An empty name
// leaves the bare prefix as the code, with no trailing underscore.
constexpr ModuleErrorCase<Failure> kErrors[] = {
    {Failure::only, "ONLY", "The only failure"},
    {Failure::nameless, "", "No name of its own"},
};
constexpr ModuleErrors error("ERR_TEST", kErrors);

TEST(ModuleErrorsTest, CodesJoinThePrefixAndTheCaseAndMessagesComeFromTheTable) {
  EXPECT_EQ(error(Failure::only).code(), "ERR_TEST_ONLY");
  EXPECT_EQ(error(Failure::only).reason(), "The only failure");
  EXPECT_EQ(error(Failure::nameless).code(), "ERR_TEST");
  const ModuleError detailed = error(Failure::only, "Said where it happened");
  EXPECT_EQ(detailed.code(), "ERR_TEST_ONLY");
  EXPECT_EQ(detailed.reason(), "Said where it happened");
}

TEST(ModuleErrorsTest, ATableOutOfTheEnumerationsOrderIsRefused) {
  // A constexpr table like this one does not build; one made at run time throws.
  const ModuleErrorCase<Failure> swapped[] = {{Failure::nameless, "", "n"},
                                              {Failure::only, "ONLY", "o"}};
  EXPECT_THROW(ModuleErrors("ERR_TEST", swapped), std::logic_error);
}

}  // namespace
}  // namespace orvanta
