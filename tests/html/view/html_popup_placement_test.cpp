// Choosing a popup's rectangle beside its anchor on a fake work area.
#include "engine/html/view/html_popup_placement.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/tool/tl_ustring.h"
#include "tests/support/report_recorder.h"

namespace {

using html::pointi;
using html::recti;
using html::sizei;

// A null name shows as a dash, so a row can state that no attribute is set and a failure prints
// readably.
std::string text(const char16_t* s) { return s ? std::string(tool::to_utf8(tool::make_slice(s)).c_str()) : "-"; }

// The work area is 1000 by 800 at the origin, so whether a row overflows can be worked out from
// its anchor and popup alone.
html::popup_geometry screen(recti anchor, sizei popup, bool rtl = false) {
  html::popup_geometry g;
  g.anchor = anchor;
  g.work_area = recti(0, 0, 1000, 800);
  g.popup = popup;
  g.rtl = rtl;
  return g;
}

// The fields from expected on are what must come out. code_after stands apart from code because
// choose_popup_rect writes the code it settled on back to its argument: 18 becomes 8 after a flip.
// A side of -1 means that none was recorded.
struct row {
  const char* what;
  recti anchor;
  sizei popup;
  bool rtl;
  uint32_t code;
  int style_attachment;
  recti expected;
  uint32_t code_after;
  int attachment;
  int side;
  const char* hpos;
  const char* vpos;
};

// Under an anchor ending at 780, a popup 50 high would reach 830, past 800, so it goes above, at
// 760 - 50 = 710. At 500 high beside an anchor from 300 to 320, neither 820 nor -200 fits, and the
// upper try is pushed down to 0. A popup 900 high is also cut to the 800 of the work area.
TEST(PopupPlacement, SidesFlipsAndAttachments) {
  const row rows[] = {
      {"below", recti(100, 100, 200, 120), sizei(80, 50), false, 18, 0, recti(100, 120, 180, 170), 18, 9,
       html::POPUP_SIDE_BOTTOM, "at-left", "at-bottom"},
      {"below, right to left", recti(100, 100, 200, 120), sizei(80, 50), true, 18, 0, recti(120, 120, 200, 170), 18, 7,
       html::POPUP_SIDE_BOTTOM, "at-right", "at-bottom"},
      {"18 near the bottom flips above as 8", recti(100, 760, 200, 780), sizei(80, 50), false, 18, 0,
       recti(100, 710, 180, 760), 8, 1, html::POPUP_SIDE_TOP, "at-left", "at-top"},
      {"neither fits: above, pushed, code left at 8", recti(100, 300, 200, 320), sizei(80, 500), false, 18, 0,
       recti(100, 0, 180, 500), 8, 1, html::POPUP_SIDE_TOP, "at-left", "at-top"},
      {"4 opens left", recti(500, 100, 600, 120), sizei(80, 40), false, 4, 0, recti(420, 90, 500, 130), 4, 5,
       html::POPUP_SIDE_RIGHT, "at-left", "at-center"},
      {"4 with no room left alternates to 6's side", recti(20, 100, 120, 120), sizei(80, 40), false, 4, 0,
       recti(120, 90, 200, 130), 6, 11, html::POPUP_SIDE_LEFT, "at-right", "at-center"},
      {"6 opens right", recti(500, 100, 600, 120), sizei(80, 40), false, 6, 0, recti(600, 90, 680, 130), 6, 11,
       html::POPUP_SIDE_LEFT, "at-right", "at-center"},
      {"right to left, 4 opens right", recti(500, 100, 600, 120), sizei(80, 40), true, 4, 0, recti(600, 90, 680, 130),
       4, 11, html::POPUP_SIDE_LEFT, "at-right", "at-center"},
      {"top-left attachment fails upward, ends bottom-left", recti(100, 10, 200, 30), sizei(80, 50), false, 18, 1,
       recti(100, 30, 180, 80), 18, 9, html::POPUP_SIDE_BOTTOM, "-", "-"},
      {"top-left attachment, neither fits: the downward try pushed", recti(100, 10, 200, 30), sizei(80, 900), false, 18,
       1, recti(100, 0, 180, 800), 18, 9, html::POPUP_SIDE_BOTTOM, "-", "-"},
      {"corner on corner sets no attributes", recti(100, 100, 200, 120), sizei(80, 50), false, 3, 0,
       recti(120, 70, 200, 120), 3, 0, -1, "-", "-"},
  };
  for (const row& r : rows) {
    html::popup_geometry g = screen(r.anchor, r.popup, r.rtl);
    uint32_t code = r.code;
    int side = -1;
    const html::popup_choice c = html::choose_popup_rect(g, code, side, r.style_attachment, 0, 0);
    EXPECT_EQ(c.candidate, r.expected) << r.what << ": " << c.candidate.left() << "," << c.candidate.top() << " "
                                       << c.candidate.right() << "," << c.candidate.bottom();
    EXPECT_EQ(code, r.code_after) << r.what;
    EXPECT_EQ(c.attachment, r.attachment) << r.what;
    EXPECT_EQ(side, r.side) << r.what;
    EXPECT_EQ(text(c.hpos), r.hpos) << r.what;
    EXPECT_EQ(text(c.vpos), r.vpos) << r.what;
  }
  EXPECT_EQ(text(html::popup_attachment_name(9)), "bottom-left");
  EXPECT_EQ(html::popup_attachment_name(13), nullptr);
}

TEST(PopupPlacement, ExplicitPointsAndReferencePoints) {
  html::popup_geometry g = screen(recti(100, 100, 200, 120), sizei(80, 50), true);
  g.point = pointi(500, 400);
  int asked = 0;
  // The explicit point is turned into a rectangle of one pixel to ask for its work area; the
  // counter proves that the callback was used, and just once.
  g.work_area_of = [&asked](const recti& r) {
    ++asked;
    EXPECT_EQ(r, recti(500, 400, 501, 401));
    return recti(0, 0, 1000, 800);
  };
  uint32_t code = 32;
  int side = 2;
  html::popup_choice c = html::choose_popup_rect(g, code, side, 0, 0, 0);
  EXPECT_EQ(c.candidate, recti(420, 400, 500, 450));  // right to left: its top-right corner at the point
  EXPECT_EQ(side, 2);                                 // no attachment recorded
  EXPECT_EQ(asked, 1);
  g.rtl = false;
  c = html::choose_popup_rect(g, code, side, 0, 0, 0);
  EXPECT_EQ(c.candidate, recti(500, 400, 580, 450));

  // Reference point 9 of the popup on the anchor's point 3: attachment 7.
  code = (9u << 16) | 3;
  // The popup's reference point is in the upper 16 bits, the anchor's in the lower. The popup's
  // top-right corner lands on the anchor's bottom-right one at (200, 120), giving 120 to 200
  // across and 120 to 170 down; the explicit point still set in g plays no part.
  c = html::choose_popup_rect(g, code, side, 0, 0, 0);
  EXPECT_EQ(c.candidate, recti(120, 120, 200, 170));
  EXPECT_EQ(c.attachment, 7);
  EXPECT_EQ(c.hpos, nullptr);

  // The style's position code replaces the caller's.
  code = 18;
  // The 25 passed for the style is also written back to code. It puts the popup to the right of
  // the anchor with their tops level.
  c = html::choose_popup_rect(g, code, side, 0, 25, 0);
  EXPECT_EQ(code, 25u);
  EXPECT_EQ(c.candidate, recti(200, 100, 280, 150));
}

TEST(PopupPlacement, MarginsTakePartOnlyInFitModesOneAndTwo) {
  // 30 pixels below the anchor, a popup of 25 fits without its margins.
  html::popup_geometry g = screen(recti(100, 745, 200, 770), sizei(80, 25));
  // With 4 above and 4 below, the popup needs 33 pixels, more than the 30 between 770 and 800, so
  // the first try flips to 8.
  g.margins = recti(0, 4, 0, 4);
  uint32_t code = 18;
  int side = 0;
  html::popup_choice c = html::choose_popup_rect(g, code, side, 0, 0, 0);
  EXPECT_EQ(code, 8u);  // with its margins it does not
  g.fit_mode = 0;
  // Set again because the first call left 8 in it. Without margins the popup ends at 770 + 25 =
  // 795 and stays below.
  code = 18;
  c = html::choose_popup_rect(g, code, side, 0, 0, 0);
  EXPECT_EQ(code, 18u);
  EXPECT_EQ(c.candidate, recti(100, 770, 180, 795));
}

TEST(PopupPlacement, AnUnknownCodeGivesTheEmptyRectangle) {
  dravin_test::report_recorder reports;
  html::popup_geometry g = screen(recti(100, 100, 200, 120), sizei(80, 50));
  uint32_t code = 19;
  int side = 1;
  // An unknown code is reported and leaves side as it was. The empty rectangle is no placement, so
  // known has to be looked at before candidate is used.
  const html::popup_choice c = html::choose_popup_rect(g, code, side, 0, 0, 0);
  EXPECT_FALSE(c.known);
  EXPECT_EQ(c.candidate, recti());
  EXPECT_EQ(side, 1);
  EXPECT_TRUE(reports.saw("false"));
}

}  // namespace
