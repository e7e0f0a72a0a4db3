// Choosing a popup's rectangle beside its anchor.
#include "engine/html/view/html_popup_placement.h"

#include <algorithm>

#include "engine/tool/tl_assert.h"

namespace html {

namespace {

enum axis : int { VERTICAL = 0, HORIZONTAL = 1 };

struct attachment_row {
  int popup_point, anchor_point, axis, opposite;
};
// Indexed by attachment 1-12.
constexpr attachment_row attachments[13] = {
    {0, 0, VERTICAL, 0},    {1, 7, VERTICAL, 9},    {2, 8, VERTICAL, 8},   {3, 9, VERTICAL, 7}, {7, 9, HORIZONTAL, 12},
    {4, 6, HORIZONTAL, 11}, {1, 3, HORIZONTAL, 10}, {9, 3, VERTICAL, 3},   {8, 2, VERTICAL, 2}, {7, 1, VERTICAL, 1},
    {3, 1, HORIZONTAL, 6},  {6, 4, HORIZONTAL, 5},  {9, 7, HORIZONTAL, 4},
};

const char16_t* const attachment_names[13] = {
    nullptr,         u"top-left",      u"top-center",  u"top-right",   u"right-top",   u"right-middle", u"right-bottom",
    u"bottom-right", u"bottom-center", u"bottom-left", u"left-bottom", u"left-middle", u"left-top",
};

// One side of a position code's row: the attachment recorded, the pair
// tried (beside the anchor the pair is not the attachment's own: the
// attachment names the popup's edge as seen from the anchor's side) and
// "hpos".
struct position_side {
  int attachment, popup_point, anchor_point;
  const char16_t* hpos;
};
struct position_row {
  uint32_t code;
  const char16_t* vpos;
  position_side rtl, ltr;
  int axis;
  uint32_t fallback;  // 0: none
};
constexpr position_row positions[] = {
    {2, u"at-bottom", {7, 9, 3, u"at-right"}, {9, 7, 1, u"at-left"}, VERTICAL, 0},
    {4, u"at-center", {11, 4, 6, u"at-right"}, {5, 6, 4, u"at-left"}, HORIZONTAL, 6},
    {6, u"at-center", {5, 6, 4, u"at-left"}, {11, 4, 6, u"at-right"}, HORIZONTAL, 4},
    {8, u"at-top", {3, 3, 9, u"at-right"}, {1, 1, 7, u"at-left"}, VERTICAL, 0},
    {18, u"at-bottom", {7, 9, 3, u"at-right"}, {9, 7, 1, u"at-left"}, VERTICAL, 8},
    {20, u"at-middle", {11, 4, 6, u"at-right"}, {5, 6, 4, u"at-left"}, HORIZONTAL, 22},
    {22, u"at-middle", {5, 6, 4, u"at-left"}, {11, 4, 6, u"at-right"}, HORIZONTAL, 20},
    {23, u"at-top", {12, 7, 9, u"at-right"}, {4, 9, 7, u"at-left"}, HORIZONTAL, 25},
    {24, u"at-top", {3, 3, 9, u"at-right"}, {1, 1, 7, u"at-left"}, VERTICAL, 2},
    {25, u"at-top", {4, 9, 7, u"at-left"}, {12, 7, 9, u"at-right"}, HORIZONTAL, 23},
};

const position_row* position_of(uint32_t code) {
  for (const position_row& r : positions)
    if (r.code == code) return &r;
  return nullptr;
}

// The attachment a (popup point, anchor point) pair stands for; 0 for none.
int attachment_of_pair(int popup_point, int anchor_point) {
  for (int n = 1; n <= 12; ++n)
    if (attachments[n].popup_point == popup_point && attachments[n].anchor_point == anchor_point) return n;
  return 0;
}

// Shrinks the rectangle to the area's size where larger, then moves it
// inside, its left and top edges taking precedence.
recti push_into(recti r, const recti& area) {
  const int w = std::min(r.width(), area.width()), h = std::min(r.height(), area.height());
  r = recti(r.p1, sizei(w, h));
  int dx = 0, dy = 0;
  if (r.p2.x > area.p2.x) dx = area.p2.x - r.p2.x;
  if (r.p1.x + dx < area.p1.x) dx = area.p1.x - r.p1.x;
  if (r.p2.y > area.p2.y) dy = area.p2.y - r.p2.y;
  if (r.p1.y + dy < area.p1.y) dy = area.p1.y - r.p1.y;
  r.pos(r.p1 + pointi(dx, dy));
  return r;
}

recti grown(const recti& r, const recti& m) {
  return recti(r.p1.x - m.p1.x, r.p1.y - m.p1.y, r.p2.x + m.p2.x, r.p2.y + m.p2.y);
}
recti shrunk(const recti& r, const recti& m) {
  return recti(r.p1.x + m.p1.x, r.p1.y + m.p1.y, r.p2.x - m.p2.x, r.p2.y - m.p2.y);
}

class placer {
 public:
  placer(const popup_geometry& geometry, int& attachment_side)
      : g(geometry), side(attachment_side), work(g.work_area) {}

  void record(int n) {
    out.attachment = n;
    if (n >= 1 && n <= 12)
      side = n <= 3 ? POPUP_SIDE_TOP : n <= 6 ? POPUP_SIDE_RIGHT : n <= 9 ? POPUP_SIDE_BOTTOM : POPUP_SIDE_LEFT;
    out.candidate = own();
  }
  // Places the popup's point a on p and tests the extent along the axis
  // (both axes: -1).
  bool place_at(int a, pointi p, int along) {
    if (g.fit_mode == 1 || g.fit_mode == 2) {
      recti r = grown(own(), g.margins);
      r.set_pos(a, p);
      const recti before = r;
      r = push_into(r, work);
      const bool same_x = r.p1.x == before.p1.x && r.p2.x == before.p2.x;
      const bool same_y = r.p1.y == before.p1.y && r.p2.y == before.p2.y;
      out.candidate = push_into(shrunk(r, g.margins), work);
      return along == VERTICAL ? same_y : along == HORIZONTAL ? same_x : same_x && same_y;
    }
    recti r = own();
    r.set_pos(a, p);
    out.candidate = push_into(r, work);
    return true;
  }
  bool try_pair(int a, int b, int along) { return place_at(a, g.anchor.point_of(b), along); }
  bool try_attachment(int n) {
    return try_pair(attachments[n].popup_point, attachments[n].anchor_point, attachments[n].axis);
  }
  // The explicit point's tries are bounded by the monitor holding it.
  bool try_point(int a) {
    work = g.work_area_of ? g.work_area_of(recti(g.point, sizei(1, 1))) : g.work_area;
    const bool fits = place_at(a, g.point, -1);
    work = g.work_area;
    return fits;
  }
  recti own() const { return recti(pointi(0, 0), g.popup); }

  const popup_geometry& g;
  int& side;
  recti work;
  popup_choice out;
};

}  // namespace

const char16_t* popup_attachment_name(int attachment) {
  return attachment >= 1 && attachment <= 12 ? attachment_names[attachment] : nullptr;
}

popup_choice choose_popup_rect(const popup_geometry& g, uint32_t& placement, int& side, int style_attachment,
                               int style_code, int style_reference) {
  TOOL_ASSERT(!g.work_area.empty());
  placer p(g, side);
  int reference = int((placement >> 16) & 0xF);

  // The popup's own attachment first.
  if (style_attachment >= 1 && style_attachment <= 12 && reference <= 9) {
    p.record(style_attachment);
    if (!p.try_attachment(style_attachment)) {
      const int opposite = attachments[style_attachment].opposite;
      p.record(opposite);
      p.try_attachment(opposite);
    }
    return p.out;
  }
  if (style_code) {
    placement =
        (placement & ~0xFFFFu & ~0xF0000u) | uint32_t(style_code & 0xFFFF) | (uint32_t(style_reference & 0xF) << 16);
    reference = style_reference & 0xF;
  }
  const uint32_t code = placement & 0xFFFF;

  if (reference >= 1 && reference <= 9) {
    const int anchor_point = int(code & 0xF);
    p.record(attachment_of_pair(reference, anchor_point));
    p.try_pair(reference, anchor_point, VERTICAL);
    return p.out;
  }
  if (reference >= 10) {
    p.record(0);
    p.try_point(int(code & 0xF));
    return p.out;
  }

  // Automatic: corners and centres on their like, the explicit point, or
  // a side of the anchor with one fallback pass.
  if (code == 1 || code == 3 || code == 5 || code == 7 || code == 9) {
    p.record(0);
    p.try_pair(int(code), int(code), VERTICAL);
    return p.out;
  }
  if (code == 32) {
    p.record(0);
    p.try_point(g.rtl ? 9 : 7);
    return p.out;
  }
  const position_row* row = position_of(code);
  if (!row) {
    TOOL_ASSERT(false);
    p.out.known = false;
    p.out.candidate = recti();
    return p.out;
  }
  for (int pass = 0; pass < 2; ++pass) {
    const position_side& s = g.rtl ? row->rtl : row->ltr;
    p.record(s.attachment);
    p.out.hpos = s.hpos;
    p.out.vpos = row->vpos;
    if (p.try_pair(s.popup_point, s.anchor_point, row->axis) || !row->fallback) break;
    placement = (placement & ~0xFFFFu) | row->fallback;
    if (pass == 1) break;
    row = position_of(row->fallback);
  }
  return p.out;
}

}  // namespace html
