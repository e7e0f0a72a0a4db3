// A test's fuzzy allowance: how far its picture may be from a reference's
// and still count as the same, as the test declares it in its markup, the
// way the web-platform-tests write it:
//
//   <meta name="fuzzy" content="maxDifference=0-2;totalPixels=0-300">
//   <meta name="fuzzy" content="2;300">                  (names left out: difference first)
//   <meta name="fuzzy" content="ref-b.htm:0-5;10-20">    (only against that reference)
//
// Each of the two parts is a number or a range LOW-HIGH; a named part may
// stand in either place, but a part without a name may not follow a named
// one. maxDifference bounds the largest difference of one colour channel
// over the picture, totalPixels the number of pixels that differ at all.
// A reference's own allowance (its address resolved against the test's
// folder) goes before one without an address.
//
// Allowed (allows): the pictures are equal in one of the measures whose
// low bound is 0, or the bounds hold both measures. A low bound above 0 asks
// for a difference: a test meant to differ a little fails when it is equal
// in that measure.
#pragma once

#include <string>
#include <vector>

#include "tools/reftest/rt_picture.h"

namespace reftest {

struct fuzzy_range {
  long low = 0, high = 0;
};

struct fuzzy_allowance {
  std::string reference;  // below the suite's root; empty for every reference
  fuzzy_range difference, pixels;
};

// False with *error set when the content does not read.
bool parse_fuzzy(const std::string& content, const std::string& test_path, fuzzy_allowance* out, std::string* error);

// The allowances of every <meta name=fuzzy> of the test's markup, in
// order; false with *error set when one does not read.
bool fuzzy_allowances(const std::string& markup, const std::string& test_path, std::vector<fuzzy_allowance>* out,
                      std::string* error);

// The allowance that holds against the reference (its own, else the one
// without an address), or null when the test declares none.
const fuzzy_allowance* allowance_for(const std::vector<fuzzy_allowance>& all, const std::string& reference);

bool allows(const fuzzy_allowance& a, const picture_difference& d);

// The runner's judge of a test's picture against one reference: the same
// when no pixel is off by more than the channel levels (and the test's
// allowance, if any, asks for no least difference), or when the allowance
// allows the difference.
bool same_picture(const fuzzy_allowance* a, const picture_difference& d);

// The path `address` names from the folder of `from` (both below the
// suite's root), "." and ".." taken out; a leading "/" starts at the root.
std::string resolved_path(const std::string& from, const std::string& address);

}  // namespace reftest
