// The peer's stored pictures: the lines of peer_masks.txt, and the share of
// the engine's failing pixels that lie where the peer's do.
#include <gtest/gtest.h>

#include <map>

#include "tools/reftest/rt_peer.h"

#include "tests/reftest/test_pictures.h"

using namespace reftest;

using reftest_test::filled;
using reftest_test::with_box;

TEST(ReftestPeer, WritesAndReadsTheMasks) {
  const picture white = filled(10, 4, 0xFFFFFFFFu);
  const peer_mask m = mask_of(with_box(white, 2, 1, 3, 2, 0xFF000000u), white);
  peer_mask named = m;
  named.rules = {"float-bottom-row", "frame-box"};
  const std::string line = peer_mask_line("a/t.htm", named);
  // six pixels differ; the area within two pixels of them is the 7 x 4 at the left
  EXPECT_EQ(line, "a/t.htm float-bottom-row,frame-box 10x4 6 0+4:0-7");
  const peer_mask wide =
      mask_of(with_box(filled(20, 12, 0xFFFFFFFFu), 8, 5, 2, 1, 0xFF000000u), filled(20, 12, 0xFFFFFFFFu));
  EXPECT_EQ(peer_mask_line("w.htm", wide), "w.htm  20x12 2 3+5:6-12");
  std::map<std::string, peer_mask> read;
  std::string error;
  ASSERT_TRUE(parse_peer_masks(
      "# peer\n" + line + "\nb/u.htm frame-box 10x4 0 -\nc/v.htm r 10x4 3 1+2:0-2,5-6;3+1:9-10\n", &read, &error))
      << error;
  EXPECT_EQ(read.at("a/t.htm").near, m.near);
  EXPECT_EQ(read.at("a/t.htm").rules, named.rules);
  EXPECT_EQ(read.at("a/t.htm").count, 6);
  EXPECT_EQ(read.at("b/u.htm").count, 0);  // the peer passes
  EXPECT_EQ(peer_mask_line("c/v.htm", read.at("c/v.htm")), "c/v.htm r 10x4 3 1+2:0-2,5-6;3+1:9-10");
  struct bad {
    const char* text;
    const char* error;
  } rows[] = {
      {"a/t.htm r 10x4 0\n", "1: a peer mask is written"},
      {"a/t.htm r 10x4 0 - extra\n", "1: a peer mask is written"},
      {"a/t.htm r 10by4 0 -\n", "1: \"10by4\" is no picture size"},
      {"a/t.htm r 10x4 many -\n", "1: \"many\" is no count of pixels"},
      {"a/t.htm r 10x4 1 3+2:0-1\n", "1: \"3+2:0-1\" is no group of rows of the picture"},
      {"a/t.htm r 10x4 1 0+1:4-11\n", "1: \"0+1:4-11\" is no group of rows of the picture"},
      {"a/t.htm r 10x4 1 0+1:4-4\n", "1: \"0+1:4-4\" is no group of rows of the picture"},
      {"a/t.htm r 10x4 0 -\na/t.htm r 10x4 0 -\n", "2: a/t.htm is given twice"},
  };
  for (const bad& b : rows) {
    std::map<std::string, peer_mask> out;
    std::string why;
    EXPECT_FALSE(parse_peer_masks(b.text, &out, &why)) << b.text;
    EXPECT_EQ(why.compare(0, strlen(b.error), b.error), 0) << b.text << " gave " << why;
  }
}

TEST(ReftestPeer, ExplainsOnlyFailuresWhereThePeerFails) {
  const picture white = filled(40, 30, 0xFFFFFFFFu);
  const picture ours = with_box(white, 10, 10, 5, 5, 0xFF000000u);
  struct row {
    int x, y;  // where the peer fails (a 5 x 5 box), or -1 for nowhere
    bool explained;
    long near;
  } rows[] = {
      {10, 10, true, 25},  {12, 12, true, 25},  // two pixels off still counts as the same place
      {13, 10, false, 20},                      // three columns lie more than two pixels away
      {30, 20, false, 0},  {-1, -1, false, 0},  // the peer passes
  };
  for (const row& r : rows) {
    const peer_mask peer =
        r.x < 0 ? mask_of(white, white) : mask_of(with_box(white, r.x, r.y, 5, 5, 0xFF000000u), white);
    const peer_judgement j = judge_by_peer(peer, ours, white);
    EXPECT_EQ(j.engine_pixels, 25);
    EXPECT_EQ(j.near_pixels, r.near) << r.x;
    EXPECT_EQ(j.explained(), r.explained) << r.x;
  }
}

// A mask whose area takes in as large a part of the page as the share the
// check asks for places no failure: any failure spread over the page lies
// in it, so it explains nothing, however the engine's pixels fall.
TEST(ReftestPeer, ExplainsNothingByAMaskThatCoversThePage) {
  const picture white = filled(40, 30, 0xFFFFFFFFu);
  const picture ours = with_box(white, 10, 10, 5, 5, 0xFF000000u);
  struct row {
    int w, h;  // the peer's failing box at the origin
    bool explained;
  } rows[] = {
      {20, 20, true},   // a third of the page
      {36, 26, true},   // its area (38 x 28) is 0.887 of the page
      {37, 27, false},  // its area (39 x 29) is 0.943 of it
      {40, 30, false},  // the whole page
  };
  for (const row& r : rows) {
    const peer_judgement j = judge_by_peer(mask_of(with_box(white, 0, 0, r.w, r.h, 0xFF000000u), white), ours, white);
    EXPECT_EQ(j.near_pixels, 25) << r.w;
    EXPECT_EQ(j.explained(), r.explained) << r.w << " x " << r.h << ": " << j.area_share;
    EXPECT_EQ(j.vacuous(), !r.explained) << r.w;
  }
}
