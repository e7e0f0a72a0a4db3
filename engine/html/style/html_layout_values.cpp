#include "engine/html/style/html_layout_values.h"

#include <atomic>
#include <cstring>

#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"

namespace html {

namespace {

// An unset border style is the initial "none": the side has no border.
// "hidden" draws no border either; it only wins the collapsing of table
// borders (html_table_borders.h).
bool no_border_style(const tool::int_v& s) {
  return s._v == 0 || s._v == int(kw::border_style::hidden) || s._v == int(0x80000000u) || s._v == int(0x80000001u);
}

const length_v& zero_px_length() {
  static const length_v l(0.0, unit_type::px);
  return l;
}

int8_t code8(int c) { return int8_t(c < -128 ? -128 : c > 127 ? 127 : c); }

// Units whose pixels the view's resolution alone decides, a bit each.
constexpr uint32_t plain_units = (1u << uint32_t(unit_type::undefined)) | (1u << uint32_t(unit_type::px)) |
                                 (1u << uint32_t(unit_type::in)) | (1u << uint32_t(unit_type::cm)) |
                                 (1u << uint32_t(unit_type::mm)) | (1u << uint32_t(unit_type::pt)) |
                                 (1u << uint32_t(unit_type::pc)) | (1u << uint32_t(unit_type::dip)) |
                                 (1u << uint32_t(unit_type::number)) | (1u << uint32_t(unit_type::ppx));

// The vertical edges and heights the margin collapsing measures and tests.
bool plain_vertical(const layout_values& lv) {
  using L = layout_values;
  constexpr uint32_t edges = (1u << (L::MARGIN + 1)) | (1u << (L::MARGIN + 3)) | (1u << (L::PADDING + 1)) |
                             (1u << (L::PADDING + 3)) | (1u << (L::BORDER + 1)) | (1u << (L::BORDER + 3));
  constexpr uint32_t heights = (1u << L::HEIGHT) | (1u << L::MIN_HEIGHT);
  if (lv.partial & (edges | heights)) return false;
  for (int slot = 0; slot < L::COUNT; ++slot) {
    if (!((edges | heights) & (1u << slot))) continue;
    const uint32_t u = lv.units[slot];
    if (u < 32 && (plain_units & (1u << u))) continue;
    // "auto" takes no room and is never converted.
    if ((heights & (1u << slot)) && lv.units[slot] == uint8_t(unit_type::keyword) && lv.values[slot] == LK_AUTO)
      continue;
    return false;
  }
  // An unset border width of a drawn border is "medium".
  for (int side : {1, 3})
    if (!lv.has_no_border_style(side) && lv.units[L::BORDER + side] == uint8_t(unit_type::undefined)) return false;
  return true;
}

std::atomic<uint64_t> last_serial{0};

// One slot as the length stands: its unit, its payload (none for an
// expression) and whether the pair says everything.
void put_slot(layout_values& lv, int i, const length_v& l) {
  lv.units[i] = uint8_t(l.unit);
  const bool whole =
      l.unit != unit_type::expression && l.min_unit == unit_type::undefined && l.max_unit == unit_type::undefined;
  lv.values[i] = l.unit == unit_type::expression ? 0 : int32_t(l.value);
  if (whole)
    lv.partial &= ~(1u << i);
  else
    lv.partial |= 1u << i;
}

}  // namespace

const length_v& length_of(const style& s, int slot) {
  using lv = layout_values;
  if (slot >= lv::MARGIN && slot < lv::MARGIN + 4) return s.margin[slot - lv::MARGIN];
  if (slot >= lv::PADDING && slot < lv::PADDING + 4) return s.padding[slot - lv::PADDING];
  if (slot >= lv::BORDER && slot < lv::BORDER + 4) return s.border_width[slot - lv::BORDER];
  switch (slot) {
    case lv::WIDTH: return s.width;
    case lv::HEIGHT: return s.height;
    case lv::MIN_WIDTH: return s.min_width;
    case lv::MIN_HEIGHT: return s.min_height;
    case lv::MAX_WIDTH: return s.max_width;
    case lv::MAX_HEIGHT: return s.max_height;
    default: break;
  }
  TOOL_REPORT("slot < layout_values::COUNT");
  return zero_px_length();
}

void layout_values::build(const style& s) {
  // Every byte is written, padding included, so that two builds of the
  // same record compare equal byte for byte.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  // The slots' lengths as length_of answers them, taken at once: a build
  // runs for every animated element a tick.
  const length_v* const slots[COUNT] = {
      &s.margin[0],  &s.margin[1],  &s.margin[2],       &s.margin[3],       &s.padding[0],      &s.padding[1],
      &s.padding[2], &s.padding[3], &s.border_width[0], &s.border_width[1], &s.border_width[2], &s.border_width[3],
      &s.width,      &s.height,     &s.min_width,       &s.min_height,      &s.max_width,       &s.max_height};
  for (int i = 0; i < COUNT; ++i) put_slot(*this, i, *slots[i]);
  flags = BUILT;
  if (s.is_collapsed()) flags |= COLLAPSED;
  if (s.maps_left_to_right()) flags |= MAPS_LTR;
  if (s.zoom.is_defined()) {
    flags |= ZOOM_SET;
    zoom = s.zoom._v;
  }
  display = code8(style_code(s.display));
  visibility = code8(style_code(s.visibility));
  position = code8(style_code(s.position));
  float_code = int8_t(html::float_code(s));
  clear = code8(style_code(s.clear));
  overflow_x = code8(style_code(s.overflow_x));
  overflow_y = code8(style_code(s.overflow_y));
  sizing_x = code8(s.box_sizing_code(true));
  sizing_y = code8(s.box_sizing_code(false));
  halign = code8(s.horizontal_content_alignment());
  valign = code8(s.vertical_content_alignment(1));
  flow = code8(style_code(s.flow.code));
  white_space = code8(style_code(s.white_space));
  for (int side = 0; side < 4; ++side)
    if (no_border_style(s.border_style[side])) no_border |= uint8_t(1u << side);
  if (plain_vertical(*this)) flags |= PLAIN_VERTICAL;
  serial = last_serial.fetch_add(1, std::memory_order_relaxed) + 1;
}

void layout_values::rebuild_sizes(const style& s) {
  if (!(flags & BUILT)) {
    build(s);
    return;
  }
  put_slot(*this, WIDTH, s.width);
  put_slot(*this, HEIGHT, s.height);
  flags &= uint8_t(~PLAIN_VERTICAL);
  if (plain_vertical(*this)) flags |= PLAIN_VERTICAL;
  serial = last_serial.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool layout_values::matches(const style& s) const {
  layout_values fresh;
  fresh.build(s);
  fresh.serial = serial;
  return std::memcmp(static_cast<const void*>(this), static_cast<const void*>(&fresh), sizeof fresh) == 0;
}

}  // namespace html
