// The peer's pictures under a rule: for a rule of the engine's dialect that
// no rewrite of a page undoes, headless Chromium paints a test and its first
// match reference with the rule given to it as a page edit
// (tools/reftest/peer_under_rule.py --store), and the pixels where its two
// pictures differ are stored, one line a test, in peer_masks.txt:
//
//   PATH RULES WIDTHxHEIGHT COUNT AREA
//
// RULES names the rules the peer was given ("a" or "a,b"); COUNT is the
// number of pixels where the peer's pictures differ (0: the peer passes
// under the rule); AREA is the area within `peer_near` pixels of one of
// them, as groups of rows separated by ";", each "Y+N:A-B,C-D" (the N rows
// from row Y hold the columns A to B - 1, C to D - 1), or "-" for none. The
// area is stored rather than the pixels themselves: it is what the check
// reads, and its rows repeat where the peer's pixels are speckles of
// antialiased text. '#' lines are comments.
//
// A test meant to differ from its references (mismatch only) stores the
// peer's test against its first mismatch reference: it fails by the rule
// when the peer paints them alike too (no pixel differs).
//
// A test fails by the rule (explained) when the peer fails under it and
// at least `peer_share` of the engine's failing pixels lie within
// `peer_near` pixels of one the peer fails (its test against the same
// reference, painted with the test's lifted rules undone), and that area
// leaves out more than `peer_share` of the page: an area as large as the
// share the check asks for takes in that share of any failure spread over
// the page, so it places none (a vacuous mask). Costs: the check
// is linear in the picture's pixels; the file holds only the tests of
// rules without a lift.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/reftest/rt_picture.h"

namespace reftest {

constexpr int peer_near = 2;
constexpr double peer_share = 0.9;

struct peer_mask {
  std::vector<std::string> rules;
  int width = 0, height = 0;
  long count = 0;          // the pixels where the peer's pictures differ
  std::vector<bool> near;  // width * height: within peer_near of one of them
};

// False with *error ("LINE: what") on a line that does not read or a test
// given twice.
bool parse_peer_masks(const std::string& text, std::map<std::string, peer_mask>* out, std::string* error);

// The line of a mask ("PATH RULES WxH COUNT AREA").
std::string peer_mask_line(const std::string& path, const peer_mask& m);

// The mask of two pictures (rt_picture.h's judge): the pixels where they
// differ, and the area near them.
peer_mask mask_of(const picture& a, const picture& b);

struct peer_judgement {
  bool peer_fails = false;
  long engine_pixels = 0;  // the engine's failing pixels
  long near_pixels = 0;    // those within peer_near of a pixel the peer fails
  double area_share = 0;   // the part of the page within peer_near of a pixel the peer fails
  double share() const { return engine_pixels ? double(near_pixels) / double(engine_pixels) : 0.0; }
  bool vacuous() const { return area_share >= peer_share; }
  bool explained() const { return peer_fails && engine_pixels > 0 && share() >= peer_share && !vacuous(); }
};

// The engine's failing pixels (its test and reference) against the peer's.
peer_judgement judge_by_peer(const peer_mask& peer, const picture& test, const picture& reference);

}  // namespace reftest
