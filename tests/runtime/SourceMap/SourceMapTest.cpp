// Decoding Source Map v3 and finding a generated position's origin.

#include <gtest/gtest.h>

#include "SourceMap/BundleSourceMap.h"
#include "SourceMap/SourceMap.h"

namespace orvanta {
namespace {

// Five generated lines: two segments on the first; multi-digit and negative deltas on the
// second; nothing on the third; a segment that maps to nothing on the fourth; one naming a
// source the list does not hold on the fifth.
constexpr const char* kMap =
    R"({"version": 3, "sourceRoot": "src", "sources": ["a.js", "b.js"], "names": [],
        "mappings": "AAAA,UCIE;EAoCe,GDrCjB;;A;AEHA"})";

TEST(SourceMapTest, FindsTheLastMappingAtOrBeforeEachPosition) {
  std::string error;
  const auto map = SourceMap::parse(kMap, error);
  ASSERT_TRUE(map) << error;
  const struct {
    std::uint32_t line, column;
    const char* expected;  // null: no origin
    SourceMap::Miss miss;
  } cases[] = {
      {1, 1, "src/a.js:1:1", SourceMap::Miss::unmapped},
      {1, 10, "src/a.js:1:1", SourceMap::Miss::unmapped},
      {1, 11, "src/b.js:5:3", SourceMap::Miss::unmapped},
      {1, 5000, "src/b.js:5:3", SourceMap::Miss::unmapped},
      {2, 1, nullptr, SourceMap::Miss::unmapped},
      {2, 3, "src/b.js:41:18", SourceMap::Miss::unmapped},
      {2, 6, "src/a.js:4:1", SourceMap::Miss::unmapped},
      {3, 1, nullptr, SourceMap::Miss::unmapped},
      {4, 1, nullptr, SourceMap::Miss::unmapped},
      {5, 1, nullptr, SourceMap::Miss::outsideSources},
      {6, 1, nullptr, SourceMap::Miss::unmapped},
      {0, 1, nullptr, SourceMap::Miss::unmapped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.column));
    SourceMap::Miss miss;
    const auto found = map->find(c.line, c.column, &miss);
    if (!c.expected) {
      EXPECT_FALSE(found);
      EXPECT_EQ(miss, c.miss);
      continue;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(
        found->source + ":" + std::to_string(found->line) + ":" + std::to_string(found->column),
        c.expected);
  }
}

TEST(SourceMapTest, RefusesWhatIsNotAVersion3Map) {
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {"{", "it is not valid JSON"},
      {R"({"version": 2, "sources": [], "mappings": ""})", "it is not a version 3 source map"},
      {R"({"version": 3, "sections": []})", "index maps"},
      {R"({"version": 3, "sources": "a.js", "mappings": ""})", "no \"sources\" list"},
      {R"({"version": 3, "sources": [], "mappings": "A!"})", "its mappings cannot be decoded"},
      {R"({"version": 3, "sources": [], "mappings": "AA"})", "its mappings cannot be decoded"},
      {R"({"version": 3, "sources": [], "mappings": "gggggggggA"})",
       "its mappings cannot be decoded"},
      {R"({"version": 3, "sources": ["a"], "mappings": "AADA"})", "a negative position"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    std::string error;
    EXPECT_FALSE(SourceMap::parse(c.json, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// The comment counts only as the last line comment of its own; frames the map does not cover, and
// a map that cannot be used, leave the text as it was and say why once.
TEST(SourceMapTest, BundleStacksAreMappedThroughTheirComment) {
  EXPECT_EQ(sourceMappingURL("x();\n//# sourceMappingURL=a.map\n//# sourceMappingURL=b.map  \n"),
            "b.map");
  EXPECT_EQ(sourceMappingURL("s = '//# sourceMappingURL=a.map';"), "");

  const std::string inlined =
      "f();\n//# sourceMappingURL=data:application/json;charset=utf-8,"
      "%7B%22version%22%3A3%2C%22sources%22%3A%5B%22lib%2Fa.js%22%5D%2C%22mappings%22%3A%22"
      "AAAA%2CUAAE%22%7D\n";
  BundleSourceMap mapped("/app/bundle.js", std::make_shared<const std::string>(inlined));
  EXPECT_EQ(mapped.map("Error: x\n    f@/app/bundle.js:1:12\n    /app/bundle.js:1:3\n"
                       "    g@/other.js:1:12\n"),
            "Error: x\n    f@/app/lib/a.js:1:3\n    /app/lib/a.js:1:1\n    g@/other.js:1:12\n");
  EXPECT_EQ(mapped.takeProblem(), "");

  BundleSourceMap missing("/nowhere/bundle.js", std::make_shared<const std::string>(
                                                    "f();\n//# sourceMappingURL=bundle.js.map"));
  EXPECT_EQ(missing.map("f@/nowhere/bundle.js:1:1"), "f@/nowhere/bundle.js:1:1");
  EXPECT_EQ(missing.takeProblem(),
            "the stacks of /nowhere/bundle.js are not mapped: its source map "
            "/nowhere/bundle.js.map is missing");
  EXPECT_EQ(missing.takeProblem(), "");

  BundleSourceMap broken("/b.js", std::make_shared<const std::string>(
                                      "//# sourceMappingURL=data:application/json;base64,e30="));
  EXPECT_EQ(broken.map("@/b.js:1:1"), "@/b.js:1:1");
  EXPECT_EQ(broken.takeProblem(),
            "the stacks of /b.js are not mapped: its source map cannot be used: it is not a "
            "version 3 source map");
}

}  // namespace
}  // namespace orvanta
