// The metadata block of conformance tests: the YAML subset the suite uses.
#include <gtest/gtest.h>

#include "tools/test262/t262_meta.h"

using namespace t262;

namespace {

// Puts the block between its markers, with a comment line before and code after, as in a real test
// file. A block that already ends in a line break gets a second one, so such callers also cover an
// empty line before the end marker.
test_meta parse_ok(const std::string& block) {
  test_meta m;
  std::string error;
  EXPECT_TRUE(parse_meta("// header\n/*---\n" + block + "\n---*/\ncode();\n", &m, &error)) << error;
  return m;
}

}  // namespace

TEST(T262Meta, ListsInFlowAndBlockForm) {
  // The indented lines under description and info look like keys on purpose: reading them as such
  // would add flag_raw, a wrong include or a negative entry. The features list also runs over a
  // line end and has a comment after its bracket.
  test_meta m = parse_ok(
      "description: |\n"
      "  flags: [raw]\n"
      "  includes: [not-this.js]\n"
      "info: >\n"
      "  negative: nothing here\n"
      "includes: [compareArray.js, 'propertyHelper.js']\n"
      "features: [Symbol,\n"
      "  Proxy]  # comment\n"
      "flags: [onlyStrict, generated]\n");
  EXPECT_EQ(m.includes, (std::vector<std::string>{"compareArray.js", "propertyHelper.js"}));
  EXPECT_EQ(m.features, (std::vector<std::string>{"Symbol", "Proxy"}));
  // The flag "generated" is accepted but sets no bit, so the value is that of onlyStrict alone.
  EXPECT_EQ(m.flags, unsigned(flag_only_strict));  // the description's text is not read as keys
  EXPECT_FALSE(m.is_negative());

  // List items may be indented under their key or start in the first column, and quotes around an
  // item are dropped. The whole of m is replaced, so no value of the first block can satisfy these
  // checks.
  m = parse_ok(
      "includes:\n"
      "  - a.js\n"
      "  - \"b.js\"\n"
      "flags:\n"
      "- async\n"
      "- noStrict\n");
  EXPECT_EQ(m.includes, (std::vector<std::string>{"a.js", "b.js"}));
  EXPECT_EQ(m.flags, unsigned(flag_async | flag_no_strict));
}

TEST(T262Meta, EveryFlag) {
  const struct {
    const char* name;
    unsigned bit;
  } cases[] = {
      {"onlyStrict", flag_only_strict},
      {"noStrict", flag_no_strict},
      {"raw", flag_raw},
      {"module", flag_module},
      {"async", flag_async},
      {"CanBlockIsFalse", flag_can_block_is_false},
      {"CanBlockIsTrue", flag_can_block_is_true},
      {"non-deterministic", flag_non_deterministic},
  };
  // With one flag per block, comparing for equality also catches a name that sets a bit too many.
  for (auto& c : cases) EXPECT_EQ(parse_ok(std::string("flags: [") + c.name + "]").flags, c.bit) << c.name;
}

TEST(T262Meta, NegativeInBothForms) {
  // A key after the indented phase and type lines belongs to the block again, so flags must not be
  // swallowed by the negative entry.
  test_meta m = parse_ok("negative:\n  phase: parse\n  type: SyntaxError\nflags: [noStrict]");
  EXPECT_EQ(m.negative_phase, "parse");
  EXPECT_EQ(m.negative_type, "SyntaxError");
  EXPECT_EQ(m.flags, unsigned(flag_no_strict));
  m = parse_ok("negative: {phase: runtime, type: ReferenceError}");
  EXPECT_EQ(m.negative_phase, "runtime");
  EXPECT_EQ(m.negative_type, "ReferenceError");
}

TEST(T262Meta, MalformedBlocksAreErrors) {
  // An unknown flag is an error rather than being passed over, since ignoring it could run a test
  // in the wrong way. The last pair is refused because the two flags contradict each other: one
  // rules out the non-strict run and the other the strict one.
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"code();", "no metadata block"},
      {"/*---\nflags: [raw]\n", "unterminated metadata block"},
      {"/*---\nflags: [fast]\n---*/", "unknown flag \"fast\""},
      {"/*---\nfeatures: [a, b\n---*/", "unterminated list for \"features\""},
      {"/*---\nnegative:\n  phase: parse\n---*/", "negative entry without phase and type"},
      {"/*---\nnegative:\n  phase: early\n  type: SyntaxError\n---*/", "unknown negative phase \"early\""},
      {"/*---\nflags: [onlyStrict, noStrict]\n---*/", "both onlyStrict and noStrict"},
  };
  for (auto& c : cases) {
    // Made anew in each round, so that neither a message nor a value from the case before can
    // carry over.
    test_meta m;
    std::string error;
    EXPECT_FALSE(parse_meta(c.source, &m, &error)) << c.source;
    EXPECT_EQ(error, c.error);
  }
}

TEST(T262Meta, HarnessFilesInOrder) {
  test_meta m = parse_ok("includes: [compareArray.js, sta.js]");
  // assert.js and sta.js come first even when not asked for. Here sta.js is also in the includes,
  // and it must keep its early place and not be loaded twice.
  EXPECT_EQ(harness_files(m), (std::vector<std::string>{"assert.js", "sta.js", "compareArray.js"}));
  m = parse_ok("flags: [async]\nincludes: [asyncHelpers.js]");
  // The async flag puts doneprintHandle.js after the two standard files and before the test's own
  // includes.
  EXPECT_EQ(harness_files(m),
            (std::vector<std::string>{"assert.js", "sta.js", "doneprintHandle.js", "asyncHelpers.js"}));
  m = parse_ok("flags: [raw]\nincludes: [x.js]");
  // A raw test gets no harness file at all, not even the one its includes name.
  EXPECT_TRUE(harness_files(m).empty());
}

// Files written with CR LF or with CR alone end their lines there too.
TEST(T262Meta, CarriageReturnLineEnds) {
  // With CR alone the source holds no LF at all, so a reader that split at LF would see a single
  // line, beginning with the header comment.
  for (const char* eol : {"\r", "\r\n"}) {
    std::string e(eol);
    std::string src = "// header" + e + "/*---" + e + "description: x" + e + "includes: [a.js]" + e +
                      "flags: [onlyStrict]" + e + "---*/" + e + "code();" + e;
    test_meta m;
    std::string error;
    // Stops at a failed parse, as the two checks after it would only repeat that failure.
    ASSERT_TRUE(parse_meta(src, &m, &error)) << error;
    EXPECT_EQ(m.includes, (std::vector<std::string>{"a.js"})) << (e.size() == 1 ? "CR" : "CRLF");
    EXPECT_EQ(m.flags, unsigned(flag_only_strict));
  }
}
