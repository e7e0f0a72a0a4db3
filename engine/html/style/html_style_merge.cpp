// Merging computed records into each other and inheriting from the parent's
// record: the rule per field kind, the font-size resolution, and the small
// queries that depend on both (vertical alignment, corner radii, whether two
// records' transitions differ).
#include <cmath>

#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"

namespace html {

namespace {

// Display "inline" and the baseline alignment code.
constexpr int display_inline = 1;
constexpr int vertical_align_baseline = 6;

// A keyword flag set merges by accumulating: the source's bits are added,
// and a source of 0 ("none") clears what earlier sources set.
void merge_flags(tool::int_v& target, const tool::int_v& src) {
  if (!src.is_defined()) return;
  if (src.is_inherit() || target.is_inherit()) {
    target = src;
    return;
  }
  if (!target.is_defined()) target = 0;
  target = src._v == 0 ? 0 : (target._v | src._v);
}

// The point sizes of the size keywords xx-small .. xx-large; "medium" is
// the size an element gets when nothing sets one.
constexpr double keyword_points[] = {6.75, 7.5, 9.75, 12, 13.5, 18, 24};
constexpr double medium_points = 12;
// A size step scales the enclosing size by this factor (or divides by it).
constexpr double step_factor = 1.2;

bool is_absolute(unit_type u) {
  switch (u) {
    case unit_type::px:
    case unit_type::in:
    case unit_type::cm:
    case unit_type::mm:
    case unit_type::pt:
    case unit_type::pc:
    case unit_type::dip:
    case unit_type::ppx: return true;
    default: return false;
  }
}

// An absolute base to scale: the size keywords become points, anything that
// cannot serve (undefined, relative, expressions) is "medium".
length_v absolute_base(const length_v& base) {
  if (is_absolute(base.unit)) return base;
  if (base.unit == unit_type::keyword && base.num() >= LK_XX_SMALL && base.num() <= LK_XX_LARGE)
    return length_v(keyword_points[base.num() - LK_XX_SMALL], unit_type::pt);
  return length_v(medium_points, unit_type::pt);
}

// The base times a factor, in the base's unit.
length_v scaled(const length_v& base, double factor) {
  const length_v b = absolute_base(base);
  length_v out;
  out.set(double(b.num()) / 1000.0 * factor, b.unit);
  return out;
}

// The font size of the document's root element, when it has one.
length_v root_font_size(element_context* ctx) {
  document* d = ctx ? ctx->get_document() : nullptr;
  const style* s = d ? d->c_style.ptr() : nullptr;
  return s ? s->font_size : length_v();
}

// What an element inherits of a box length is the parent's computed value:
// a length in the parent's font ("2em") is that many of the parent's
// pixels, not to be taken again of the element's own font.
length_v computed_in_font(const length_v& l, const length_v& font) {
  return l.unit == unit_type::em ? style::resolve_relative_length(l, font) : l;
}
template <class T> void inherit_computed_length(T& own, const T& parent, const length_v&) {
  style_field::inherit_explicit(own, parent);
}
void inherit_computed_length(length_v& own, const length_v& parent, const length_v& font) {
  if (style_field::is_inherit(own)) own = computed_in_font(parent, font);
}
void inherit_computed_length(sides<length_v>& own, const sides<length_v>& parent, const length_v& font) {
  for (int i = 0; i < 4; ++i) inherit_computed_length(own[i], parent[i], font);
}

}  // namespace

// --- merging -------------------------------------------------------------------------------------
void style::merge(const style* src, uint32_t parts) {
  if (!src || src == this) return;
  forget_layout();
  auto merge_field = [](auto& t, const auto& s) { style_field::merge(t, s); };
  if (parts & STYLE_CHAR_PART) {
    // The keyword flag sets accumulate; every other field is replaced.
    const tool::int_v ligatures = font_variant_ligatures, decoration = text_decoration_line;
    char_style::each_pair(static_cast<char_style&>(*this), static_cast<const char_style&>(*src), merge_field);
    font_variant_ligatures = ligatures;
    text_decoration_line = decoration;
    merge_flags(font_variant_ligatures, src->font_variant_ligatures);
    merge_flags(text_decoration_line, src->text_decoration_line);
  }
  if (parts & STYLE_PARA_PART)
    para_style::each_pair(static_cast<para_style&>(*this), static_cast<const para_style&>(*src), merge_field);
  if (parts & (STYLE_RECT_PART | STYLE_RECT_PART_2)) {
    // Without flag 4 the leading background group stays as it is.
    const gool::color_v bc = background_color;
    const tool::handle<gradient> bg = background_gradient;
    const image_layer layer = background;
    rect_style::each_pair(static_cast<rect_style&>(*this), static_cast<const rect_style&>(*src), merge_field);
    if (!(parts & STYLE_RECT_PART)) {
      background_color = bc;
      background_gradient = bg;
      background = layer;
    }
  }
  if (parts & STYLE_TRANSITIONS) {
    if (src->transitions) transitions = src->transitions;
    if (src->transition_effect) transition_effect = src->transition_effect;
  }
  if ((parts & STYLE_TRANSFORMS) && src->transforms) transforms = src->transforms;
  if (parts == STYLE_ALL_PARTS && !src->named_values.is_empty()) named_values.merge(src->named_values);
  cached_hash = 0;
}

// --- inheritance ---------------------------------------------------------------------------------
length_v style::resolve_relative_length(const length_v& size, const length_v& base) {
  switch (size.unit) {
    case unit_type::em: return scaled(base, double(size.num()) / 1000.0);
    case unit_type::ex: return scaled(base, double(size.num()) / 2000.0);
    case unit_type::pr: return scaled(base, double(size.num()) / 100000.0);
    case unit_type::size_step: return scaled(base, size.num() > 0 ? step_factor : 1.0 / step_factor);
    case unit_type::keyword:
      if (size.num() >= LK_XX_SMALL && size.num() <= LK_XX_LARGE)
        return length_v(keyword_points[size.num() - LK_XX_SMALL], unit_type::pt);
      return size;
    default: return size;
  }
}

void style::settle_current_colors() {
  if (!color.is_defined() || color.is_current()) return;
  for (int side = 0; side < 4; ++side)
    if (border_color[side].is_current()) border_color[side] = color;
  if (outline_color.is_current()) outline_color = color;
}

bool style::inherit_from(element_context* ctx, const style* parent, const style* rect_parent) {
  if (!parent || parent == this) {
    settle_current_colors();
    return false;
  }
  const style* rp = rect_parent && rect_parent != this ? rect_parent : parent;
  forget_layout();
  // The font size first: the values measured in the element's font need it.
  if (font_size.unit == unit_type::rem) {
    font_size = scaled(root_font_size(ctx), double(font_size.num()) / 1000.0);
  } else if (font_size.unit == unit_type::ch) {
    // The advance of "0" is the font's own: the size keeps its number.
  } else if (!font_size.is_defined() || style_field::is_inherit(font_size)) {
    font_size = parent->font_size;
  } else if (font_size.unit == unit_type::expression) {
    // A calc() size is computed now, relative to the parent's size like the
    // other relative sizes; one that gives no number is invalid, and the
    // size is inherited.
    element* e = ctx ? ctx->get_element() : nullptr;
    const length_v computed = e ? calc_font_size(ctx->get_view(), e, font_size, parent->font_size) : length_v();
    font_size = computed.is_defined() ? computed : parent->font_size;
  } else {
    font_size = resolve_relative_length(font_size, parent->font_size);
  }
  if (!line_height.is_defined() || style_field::is_inherit(line_height)) {
    line_height = parent->line_height;
  } else if (line_height.unit == unit_type::number) {
    // A multiplier: the font size times the number, in thousandths.
    const double factor = double(line_height.num()) / 1000.0;
    const length_v base = absolute_base(font_size);
    line_height = length_v();
    line_height.unit = base.unit;
    line_height.value = intptr_t(int32_t(double(base.num()) * factor));
  } else if (line_height.unit == unit_type::em) {
    // A length in the element's font is that length in what it holds:
    // the children inherit it in pixels, not to be taken of their own font.
    line_height = resolve_relative_length(line_height, font_size);
  }
  if (!letter_spacing.is_defined() || style_field::is_inherit(letter_spacing)) {
    letter_spacing = parent->letter_spacing;
  } else if (letter_spacing.unit == unit_type::em || letter_spacing.unit == unit_type::ex) {
    letter_spacing = resolve_relative_length(letter_spacing, font_size);
  }
  const length_v own_size = font_size, own_line = line_height, own_spacing = letter_spacing;
  char_style::each_pair(static_cast<char_style&>(*this), static_cast<const char_style&>(*parent),
                        [](auto& o, const auto& p) { style_field::inherit(o, p); });
  font_size = own_size;
  line_height = own_line;
  letter_spacing = own_spacing;
  if (text_shadow.ptr() == shadow_def::default_instance()) text_shadow = parent->text_shadow;
  if (cursor.ptr() == inherit_cursor()) cursor = parent->cursor;
  // "appearance" is inherited only when asked for.
  const tool::int_v own_appearance = para_style::appearance;
  para_style::each_pair(static_cast<para_style&>(*this), static_cast<const para_style&>(*parent),
                        [](auto& o, const auto& p) { style_field::inherit(o, p); });
  para_style::appearance = own_appearance;
  bool explicit_inherit = style_field::is_inherit(para_style::appearance);
  style_field::inherit_explicit(para_style::appearance, parent->para_style::appearance);
  rect_style::each_pair(static_cast<rect_style&>(*this), static_cast<const rect_style&>(*rp),
                        [&](auto& o, const auto& p) {
                          if (!style_field::holds_inherit(o)) return;
                          explicit_inherit = true;
                          inherit_computed_length(o, p, rp->font_size);
                        });
  if (box_shadow.ptr() == shadow_def::default_instance()) {
    box_shadow = rp->box_shadow;
    explicit_inherit = true;
  }
  // Inline content inside inline content rides on the parent's alignment.
  if (display._v == display_inline && parent->display._v == display_inline && !vertical_align.is_defined())
    vertical_align = parent->vertical_align_code();
  settle_current_colors();
  cached_hash = 0;
  return explicit_inherit;
}

// --- queries -------------------------------------------------------------------------------------
style* style::nested_style(bool create) {
  if (!secondary && create) secondary = new style;
  return secondary.ptr();
}

int style::vertical_align_code() const {
  return vertical_align.is_defined() && !vertical_align.is_inherit() ? vertical_align._v : vertical_align_baseline;
}

namespace {
// A radius in pixels against a base: through the view's pixel evaluation
// when one is installed, else the absolute units at 96 per inch and
// percentages of the base.
int radius_pixels(element_context* ctx, const length_v& l, int base, bool horizontal) {
  if (pixel_evaluator f = get_pixel_evaluator()) {
    const float px = f(ctx ? ctx->get_view() : nullptr, ctx ? ctx->get_element() : nullptr, l, base, horizontal);
    return int(std::lround(px));
  }
  const double n = double(l.num()) / 1000.0;
  switch (l.unit) {
    case unit_type::px:
    case unit_type::dip:
    case unit_type::ppx: return int(std::lround(n));
    case unit_type::pt: return int(std::lround(n * 96.0 / 72.0));
    case unit_type::in: return int(std::lround(n * 96.0));
    case unit_type::pr: return int(std::lround(double(base) * n / 100.0));
    default: return 0;
  }
}
}  // namespace

bool style::border_radii(element_context* ctx, int width, int height, int out[8]) const {
  bool rounded = false;
  for (int c = 0; c < 4; ++c) {
    const length_v& rx = border_radius[c * 2];
    const length_v& ry = border_radius[c * 2 + 1];
    int x = 0, y = 0;
    if (rx.is_defined()) x = radius_pixels(ctx, rx, width, true);
    if (x != 0 && ry.is_defined()) y = radius_pixels(ctx, ry, height, false);
    if (x != 0 && y != 0) rounded = true;
    out[c * 2] = x;
    out[c * 2 + 1] = y;
  }
  if (rounded) fit_corner_radii(width, height, out);
  return rounded;
}

bool style::transitions_differ(const style* other) const {
  if (!other || other == this) return false;
  const transition_def* a = transitions.ptr();
  const transition_def* b = other->transitions.ptr();
  if (!a && !b) return false;
  const transition_def* none = transition_def::none_instance();
  if (a == none || b == none) return false;
  if (!a || !b) return true;
  return !(a->items == b->items);
}

}  // namespace html
