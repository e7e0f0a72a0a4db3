// html::popup_request: what a caller asks of view::show_popup, handed on
// to the window that makes the popup.
//
// - mode: 1 tooltip, 2 popup (script popups, menus, selects, host calls),
//   3 the window of an element lifted out of the flow; `mode_flag` is the
//   byte that travels with it (1 for script popups).
// - placement: low 16 bits the reference point on the anchor, high 16 bits
//   the one on the popup (html_popup_placement.h); 0 takes both from the
//   "popup-position" styles (view::show_popup). A popup shown at an
//   explicit position has its own point in the low half and 0xFFFF in the
//   high half.
// - position: the explicit position or the cursor (device pixels, view
//   coordinates).
// - kind: 1 tooltips, script popups, menus and selects; 5 windowed
//   behaviors. The new window's popup_kind.
// - The animation fields stay undefined until set: show_popup fills those
//   left undefined from the "popup-animation" style (the anchor's first).
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

enum popup_mode : uint8_t { POPUP_MODE_TOOLTIP = 1, POPUP_MODE_POPUP = 2, POPUP_MODE_WINDOW = 3 };
// The kinds the engine gives: 1 tooltips, script popups, menus and
// selects; 5 the windows of windowed behaviors.
enum : int { POPUP_KIND_ORDINARY = 1, POPUP_KIND_WINDOWED = 5 };

// Placements the engine's own callers pass.
enum : uint32_t {
  POPUP_PLACE_DEFAULT = 18,
  POPUP_PLACE_CURSOR = 32,
  POPUP_PLACE_CONTEXT_MENU = 2,
  POPUP_PLACE_AT_POINT = 0xFFFF,
};

struct popup_request {
  popup_request() = default;
  popup_request(uint8_t m, uint32_t placement_code, gool::geom::point_t<int> at, int popup_kind)
      : mode(m), placement(placement_code), position(at), kind(popup_kind) {}

  uint8_t mode = POPUP_MODE_POPUP;
  uint8_t mode_flag = 1;
  uint32_t placement = 0;
  gool::geom::point_t<int> position;
  int kind = 1;
  tool::int_v animation_type;
  tool::int_v animation_heading;
  tool::int_v animation_axis;
  tool::uint_v animation_duration;
};

}  // namespace html
