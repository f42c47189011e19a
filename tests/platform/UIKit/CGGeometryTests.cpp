/*
 * Checks the rectangle functions against tables and single values: intersection, standardizing,
 * measuring, inset, offset and containment. Two cases run through all of them, negative sizes,
 * which cover the same area as their standardized form, and the null rectangle, which is not the
 * same as an empty one. Results are mostly compared by exact fields, through a helper, so that a
 * result with the right area but a negative size does not pass.
 */
#include <gtest/gtest.h>

#include "CoreGraphics/CGGeometry.h"

namespace {

// operator== compares areas; these tests need the exact fields as well.
::testing::AssertionResult Identical(const CGRect& actual, const CGRect& expected) {
  // When null is expected, any null rectangle will do, whatever its fields hold; otherwise origin
  // and size must match exactly.
  if (CGRectIsNull(expected) ? CGRectIsNull(actual)
                             : actual.origin == expected.origin && actual.size == expected.size)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is not " << expected;
}

TEST(CGRectIntersection, FollowsThePlatformsNullRectangleRules) {
  struct Case {
    const char* name;
    // Rectangles that only touch give an empty result with a place, such as (10, 2, 0, 4), and not
    // null. In the negative case (10, 10, -10, -10) is the area (0, 0, 10, 10) and (15, 5, -10,
    // 10) is (5, 5, 10, 10), so they share (5, 5, 5, 5).
    CGRect a, b, expected;
  } cases[] = {
      {"overlap", CGRectMake(0, 0, 10, 10), CGRectMake(5, 5, 10, 10), CGRectMake(5, 5, 5, 5)},
      {"containment", CGRectMake(0, 0, 10, 10), CGRectMake(2, 3, 4, 5), CGRectMake(2, 3, 4, 5)},
      {"disjoint", CGRectMake(0, 0, 10, 10), CGRectMake(20, 0, 5, 5), CGRectNull},
      {"apart on one axis only", CGRectMake(0, 0, 10, 10), CGRectMake(2, 20, 2, 2), CGRectNull},
      {"touching edges", CGRectMake(0, 0, 10, 10), CGRectMake(10, 2, 10, 4),
       CGRectMake(10, 2, 0, 4)},
      {"touching corners", CGRectMake(0, 0, 10, 10), CGRectMake(10, 10, 5, 5),
       CGRectMake(10, 10, 0, 0)},
      {"zero-size rectangle inside", CGRectMake(0, 0, 10, 10), CGRectMake(3, 4, 0, 0),
       CGRectMake(3, 4, 0, 0)},
      {"null first", CGRectNull, CGRectMake(0, 0, 10, 10), CGRectNull},
      {"null second", CGRectMake(0, 0, 10, 10), CGRectNull, CGRectNull},
      {"negative sizes standardized", CGRectMake(10, 10, -10, -10), CGRectMake(15, 5, -10, 10),
       CGRectMake(5, 5, 5, 5)},
      {"negative size disjoint", CGRectMake(0, 0, -5, 10), CGRectMake(0.5, 0, 3, 3), CGRectNull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Identical(CGRectIntersection(c.a, c.b), c.expected));
    // Run both ways round, since the order of the arguments must not matter.
    EXPECT_TRUE(Identical(CGRectIntersection(c.b, c.a), c.expected));
  }
}

TEST(CGRect, MeasuresTheStandardizedRectangle) {
  const CGRect r = CGRectMake(10, 20, -4, -6);  // the area (6, 14, 4, 6)
  EXPECT_TRUE(Identical(CGRectStandardize(r), CGRectMake(6, 14, 4, 6)));
  EXPECT_EQ(CGRectGetMinX(r), 6);
  EXPECT_EQ(CGRectGetMaxX(r), 10);
  EXPECT_EQ(CGRectGetMidX(r), 8);
  EXPECT_EQ(CGRectGetMinY(r), 14);
  EXPECT_EQ(CGRectGetMaxY(r), 20);
  EXPECT_EQ(CGRectGetMidY(r), 17);
  EXPECT_EQ(CGRectGetWidth(r), 4);
  EXPECT_EQ(CGRectGetHeight(r), 6);
  EXPECT_TRUE(CGRectEqualToRect(r, CGRectMake(6, 14, 4, 6)));

  EXPECT_TRUE(CGRectIsNull(CGRectStandardize(CGRectNull)));
  EXPECT_EQ(CGRectGetWidth(CGRectNull), 0);
  EXPECT_TRUE(CGRectEqualToRect(CGRectNull, CGRectNull));
  // Null differs from the zero rectangle, although both are empty.
  EXPECT_FALSE(CGRectEqualToRect(CGRectNull, CGRectZero));
  EXPECT_TRUE(CGRectIsEmpty(CGRectNull));
  EXPECT_TRUE(CGRectIsEmpty(CGRectMake(1, 1, 0, 5)));
  // A negative width still covers an area, here 1 by 5, so it is not empty.
  EXPECT_FALSE(CGRectIsEmpty(CGRectMake(1, 1, -1, 5)));
}

TEST(CGRect, InsetOffsetAndContainment) {
  // An inset comes off both sides: 10 - 2 * 2 = 6 and 20 - 2 * 3 = 14.
  EXPECT_TRUE(Identical(CGRectInset(CGRectMake(0, 0, 10, 20), 2, 3), CGRectMake(2, 3, 6, 14)));
  EXPECT_TRUE(Identical(CGRectInset(CGRectMake(0, 0, 10, 20), -1, 0), CGRectMake(-1, 0, 12, 20)));
  EXPECT_TRUE(Identical(CGRectInset(CGRectMake(0, 0, 10, 20), 5, 10), CGRectMake(5, 10, 0, 0)));
  // 10 - 2 * 6 = -2 leaves no rectangle, so the result is null, while an inset down to exactly 0
  // above keeps its place.
  EXPECT_TRUE(CGRectIsNull(CGRectInset(CGRectMake(0, 0, 10, 20), 6, 0)));
  EXPECT_TRUE(CGRectIsNull(CGRectInset(CGRectNull, 0, 0)));

  // Standardized first, to (6, 10, 4, 4), and then moved by (1, 2).
  EXPECT_TRUE(Identical(CGRectOffset(CGRectMake(10, 10, -4, 4), 1, 2), CGRectMake(7, 12, 4, 4)));
  EXPECT_TRUE(CGRectIsNull(CGRectOffset(CGRectNull, 1, 2)));

  const CGRect r = CGRectMake(0, 0, 10, 10);
  EXPECT_TRUE(CGRectContainsPoint(r, {0, 0}));
  EXPECT_TRUE(CGRectContainsPoint(r, {9.99, 5}));
  EXPECT_FALSE(CGRectContainsPoint(r, {10, 5}));  // maximum edges are outside
  EXPECT_FALSE(CGRectContainsPoint(r, {5, 10}));
  EXPECT_TRUE(CGRectContainsPoint(CGRectMake(10, 10, -10, -10), {5, 5}));
  // With the maximum edges outside, a rectangle of no size does not contain even its own origin.
  EXPECT_FALSE(CGRectContainsPoint(CGRectMake(3, 3, 0, 0), {3, 3}));
  EXPECT_FALSE(CGRectContainsPoint(CGRectNull, {0, 0}));
}

}  // namespace
