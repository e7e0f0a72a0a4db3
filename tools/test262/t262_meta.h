// The conformance-suite runner: the metadata block at the head of a test
// file (the YAML text between "/*---" and "---*/").
#pragma once

#include <string>
#include <vector>

namespace t262 {

// The flags a test can carry; "generated" is informational and not kept.
enum test_flag : unsigned {
  flag_only_strict = 1u << 0,
  flag_no_strict = 1u << 1,
  flag_raw = 1u << 2,
  flag_module = 1u << 3,
  flag_async = 1u << 4,
  flag_can_block_is_false = 1u << 5,
  flag_can_block_is_true = 1u << 6,
  flag_non_deterministic = 1u << 7,
};

struct test_meta {
  std::vector<std::string> includes;
  std::vector<std::string> features;
  unsigned flags = 0;
  // "parse", "resolution" or "runtime"; empty for a test that must not throw
  std::string negative_phase;
  // the name of the expected error's constructor
  std::string negative_type;

  bool has(test_flag f) const { return (flags & f) != 0; }
  bool is_negative() const { return !negative_phase.empty(); }
};

// Reads the metadata block of a test's source. False with a message in
// *error when the block is missing or malformed (an unknown flag, a negative
// entry without phase or type, an unknown phase).
bool parse_meta(const std::string& source, test_meta* meta, std::string* error);

// The harness files a test needs, in evaluation order: none for raw tests;
// otherwise assert.js and sta.js, doneprintHandle.js for async tests, then
// the test's own includes (a file already listed is not repeated).
std::vector<std::string> harness_files(const test_meta& meta);

}  // namespace t262
