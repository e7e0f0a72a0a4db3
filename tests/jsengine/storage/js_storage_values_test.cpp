// Script values through the storage and back, across a fresh runtime: each
// kind of value, the strings and keys that the marker bytes protect, and
// values that have no stored form.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/storage_fixture.h"

namespace {

using storage_test::storage_script_test;

// Each string is JavaScript source pasted unquoted into a generated script, so an escape needs two
// backslashes here for the script to see one. The key test reuses the type with `write` as the key
// expression and leaves `check` empty, since there the check is the same for each row.
struct ValueCase {
  const char* write;  // an expression
  const char* check;  // true when v, the value read back, is right
  const char* why;
};

class StorageValues : public storage_script_test {};

// Turns the table into two scripts, one that stores the values and one that tests them. The
// restart between them means the checks see what the file gives back, not objects still alive from
// the writing.
TEST_F(StorageValues, EveryKindOfValueComesBack) {
  // A row's index is its property name, its output number and its place in the output, so rows can
  // be added or moved freely.
  const ValueCase cases[] = {
      {"1", "v === 1", "an integer"},
      {"2.5", "v === 2.5", "a double"},
      {"-0", "Object.is(v, -0)", "-0 stays a double"},
      {"NaN", "Number.isNaN(v)", "NaN"},
      {"-Infinity", "v === -Infinity", "an infinity"},
      {"2 ** 40", "v === 2 ** 40", "a double held exactly"},
      {"true", "v === true", "a boolean"},
      {"null", "v === null", "null"},
      {"undefined", "v === null", "undefined does not survive"},
      {"'x'", "v === 'x'", "a one-letter string"},
      {"'\\u00e9t\\u00e9 \\u{1F600}'", "v === '\\u00e9t\\u00e9 \\u{1F600}'", "non-ASCII text"},
      {"'z'.repeat(70000)", "v === 'z'.repeat(70000)", "a long string"},
      {"''", "v === ''", "the empty string is marked, not null"},
      {"'\\u0000a'", "v === '\\u0000a'", "a leading U+0000 is marked"},
      {"'\\u0001b'", "v === '\\u0001b'", "a leading U+0001 is marked"},
      {"'\\u0002c'", "v === '\\u0002c'", "a leading U+0002 is marked"},
      {"123n", "v === 123n", "a BigInt"},
      {"-(2n ** 63n)", "v === -(2n ** 63n)", "the least 64-bit BigInt"},
      {"2n ** 64n + 5n", "v === 5n", "a BigInt modulo 2 to the 64th"},
      {"new Date(1234567890123)", "v instanceof Date && v.getTime() === 1234567890123", "a Date to the millisecond"},
      {"new Date(-62135596800000)", "v.getTime() === -62135596800000", "a Date before 1601"},
      {"new Date(NaN)", "v instanceof Date && Number.isNaN(v.getTime())", "an invalid Date"},
      {"new Date(8.64e15)", "v instanceof Date && Number.isNaN(v.getTime())",
       "a Date beyond the ticks' range reads back invalid"},
      {"new Uint8Array([1, 2, 250]).buffer", "v instanceof ArrayBuffer && new Uint8Array(v).join() === '1,2,250'",
       "an ArrayBuffer"},
      {"new ArrayBuffer(0)", "v instanceof ArrayBuffer && v.byteLength === 0", "an empty ArrayBuffer is marked"},
      {"function f() {}", "v === null", "a function has no stored form"},
      {"Symbol('s')", "v === null", "a symbol has no stored form"},
      {"new Map([[1, 2]])", "v === null", "a Map has no stored form"},
      {"new Uint8Array(2)", "v === null", "a typed array has no stored form"},
  };
  std::string writes = "import {open} from '@storage';\nconst s = open('" + path("v.db") + "');\nconst r = {};\n";
  std::string checks = "import {open} from '@storage';\nconst s = open('" + path("v.db") + "');\nconst r = s.root;\n";
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Row 1 becomes `r.v1 = 2.5;`.
    writes += "r.v" + std::to_string(i) + " = " + cases[i].write + ";\n";
    // The braces give each row a scope of its own, as a second `const v` in one scope would be a
    // syntax error. A bad value is cut to 40 characters, which matters for the 70000-letter
    // string.
    checks += "{ const v = r.v" + std::to_string(i) + "; print(" + std::to_string(i) + ", (" + cases[i].check +
              ") ? 'ok' : 'bad ' + String(v).slice(0, 40)); }\n";
  }
  writes += "s.root = r;\ns.close();\n";
  checks += "s.close();\n";
  ASSERT_EQ(run(writes), "");
  restart();
  ASSERT_EQ(run(checks), "");
  // Walks the output a line at a time: "0 ok" ends at 4, so row 1 starts at 5. If a line is
  // missing, `find` gives npos, the rest of the text is compared, and `at` wraps to 0, so the
  // later rows fail rather than throw.
  size_t at = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const size_t end = out.find('\n', at);
    EXPECT_EQ(out.substr(at, end - at), std::to_string(i) + " ok") << cases[i].why;
    at = end + 1;
  }
  // Values without a stored form turn into null silently: they leave no message either.
  EXPECT_EQ(err, "");
}

// Each key holds its own row number, so a key that was cut short or swapped with another shows up
// as a wrong value or a missing name.
TEST_F(StorageValues, KeysComeBackWhole) {
  // key (an expression) -> why
  const ValueCase cases[] = {
      {"''", "", "the empty key"},
      {"'\\u0001x'", "", "a key beginning with U+0001"},
      {"'k'.repeat(2000)", "", "a 2000-character ASCII key"},
      {"'\\u00e9'.repeat(2000)", "", "a 2000-character key of two-byte characters, past 1016 bytes"},
      {"'42'", "", "an integer key"},
      {"'-1'", "", "a key that looks like a number but is none"},
  };
  std::string writes = "import {open} from '@storage';\nconst s = open('" + path("k.db") + "');\nconst r = {};\n";
  std::string checks = "import {open} from '@storage';\nconst s = open('" + path("k.db") +
                       "');\nconst r = s.root;\nconst keys = Object.keys(r);\n";
  for (size_t i = 0; i < std::size(cases); ++i) {
    writes += "r[" + std::string(cases[i].write) + "] = " + std::to_string(i) + ";\n";
    // Looks the key up by name and not by position, because `Object.keys` lists an integer key
    // such as '42' ahead of the others whatever the order of writing.
    checks += "print(" + std::to_string(i) + ", keys.includes(" + cases[i].write + ") && r[" + cases[i].write +
              "] === " + std::to_string(i) + " ? 'ok' : 'bad');\n";
  }
  writes += "r[Symbol('hidden')] = 1;\nObject.defineProperty(r, 'quiet', {value: 1, enumerable: false});\n";
  writes += "s.root = r;\ns.close();\n";
  // `in` is needed for 'quiet', since `Object.keys` would leave out a non-enumerable property even
  // if it had been stored.
  checks += "print('count', keys.length, Object.getOwnPropertySymbols(r).length, 'quiet' in r);\ns.close();\n";
  ASSERT_EQ(run(writes), "");
  restart();
  ASSERT_EQ(run(checks), "");
  std::string want;
  for (size_t i = 0; i < std::size(cases); ++i) want += std::to_string(i) + " ok\n";
  // Symbol-keyed and non-enumerable properties are not stored.
  want += "count " + std::to_string(std::size(cases)) + " 0 false\n";
  EXPECT_EQ(out, want);
  EXPECT_EQ(err, "");
}

TEST_F(StorageValues, ArrayElementsKeepTheirPlaces) {
  ASSERT_EQ(run("import {open} from '@storage';\nconst s = open('" + path("a.db") +
                "');\ns.root = [1, 2.5, 'a', null, undefined, true, [], [[7]]];\ns.close();\n"),
            "");
  restart();
  ASSERT_EQ(run("import {open} from '@storage';\nconst s = open('" + path("a.db") +
                "');\nconst a = s.root;\nprint(Array.isArray(a), a.length, JSON.stringify(a));\ns.close();\n"),
            "");
  // JSON text shows null for undefined as well, so index 4 proves only that the place is kept and
  // the later elements do not move up.
  EXPECT_EQ(out, "true 8 [1,2.5,\"a\",null,null,true,[],[[7]]]\n");
}

}  // namespace
