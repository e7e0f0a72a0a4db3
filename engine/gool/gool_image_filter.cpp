/*
 * Compares, hashes, prints and runs chains of pixel filters. The chain-wide methods walk the next
 * links in a loop and call the virtual operation of each link, which deals with that link alone;
 * the pixel work itself is passed on to the bitmap helpers. A filter's equals and hash must read
 * the same parameters, so a field added to one belongs in the other as well.
 */
#include "engine/gool/gool_image_filter.h"

#include <cstring>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image_transformation.h"

namespace gool {

bool image_filter::equal(const image_filter& other) const {
  const image_filter* a = this;
  const image_filter* b = &other;
  // Both chains advance in step. The class identity is compared before equals because equals casts
  // without a check, and type() would not do: the one-colour and five-colour schemes both answer
  // 1.
  for (; a && b; a = a->next.ptr(), b = b->next.ptr())
    if (a->type_id() != b->type_id() || !a->equals(*b)) return false;
  // Both ends must be reached together, so a chain that is only the beginning of a longer one is
  // not equal to it.
  return !a && !b;
}

void image_filter::apply(bitmap* target) const {
  // Each filter works on the result of the one before it, so the order of the links can change the
  // picture.
  for (const image_filter* f = this; f; f = f->next.ptr()) f->apply_one(target);
}

tool::ustring image_filter::chain_text() const {
  tool::ustring out;
  for (const image_filter* f = this; f; f = f->next.ptr()) {
    if (f != this) out += u' ';
    f->to_string(out);
  }
  return out;
}

namespace {

// The cast is unchecked: callers must already know that the other filter is of the same class, as
// image_filter::equal makes sure.
template <class F> const F& same_kind(const image_filter& o) { return static_cast<const F&>(o); }

uint32_t float_hash(float v) {
  uint32_t bits;
  // Copying the bits keeps fractions apart, where a conversion to an integer would turn 0.25 and
  // 0.5 both into 0.
  std::memcpy(&bits, &v, sizeof bits);
  return tool::hash_uint32(bits);
}

// A colour as filter text: opaque "rgb(r,g,b)", else "rgba(r,g,b,p%)" with
// the alpha in whole percent, truncated.
void append_color(tool::ustring& out, argb c) {
  // Alpha 128 gives 12800 / 255 = 50%, and so does 129; different colours can share one text, so
  // the text cannot stand in for equals.
  if (c.a == 255)
    out += tool::ustring::format(u"rgb(%d,%d,%d)", int(c.r), int(c.g), int(c.b));
  else
    out += tool::ustring::format(u"rgba(%d,%d,%d,%d%%)", int(c.r), int(c.g), int(c.b), int(c.a) * 100 / 255);
}

void append_function(tool::ustring& out, const char16_t* name, const argb* colors, int count) {
  out += tool::make_slice(name);
  out += u'(';
  for (int i = 0; i < count; ++i) {
    if (i) out += u',';
    append_color(out, colors[i]);
  }
  out += u')';
}

}  // namespace

bool image_filter_color_t::equals(const image_filter& o) const {
  return same_kind<image_filter_color_t>(o).color == color;
}
uint32_t image_filter_color_t::hash() const { return tool::hash_uint32(color.to_color()); }
bool image_filter_with_value::equals(const image_filter& o) const {
  return same_kind<image_filter_with_value>(o).value == value;
}
uint32_t image_filter_with_value::hash() const { return float_hash(value); }

void image_filter_none::to_string(tool::ustring& out) const { out += tool::make_slice(u"none"); }
void image_filter_colorize::to_string(tool::ustring& out) const { append_function(out, u"colorize", &color, 1); }
void image_filter_color_schema_1::to_string(tool::ustring& out) const {
  append_function(out, u"color-schema", &color, 1);
}
void image_filter_color_schema_5::to_string(tool::ustring& out) const {
  append_function(out, u"color-schema", colors, 5);
}
// Truncated towards zero; a hue past the integers saturates.
void image_filter_hue::to_string(tool::ustring& out) const {
  // The range is settled before the cast, since converting a NaN or an out-of-range double to int
  // is undefined. A NaN prints as 0, -12.7 as -12 and 1e12 as 2147483647.
  const double v = value != value          ? 0.0
                   : value > 2147483647.0  ? 2147483647.0
                   : value < -2147483648.0 ? -2147483648.0
                                           : value;
  out += tool::ustring::format(u"hue(%d)", int(v));
}
void image_filter_opacity::to_string(tool::ustring& out) const {
  out += tool::ustring::format(u"opacity(%f)", double(value));
}
void image_filter_saturation::to_string(tool::ustring& out) const {
  out += tool::ustring::format(u"saturation(%f)", double(value));
}
// One decimal is kept, so the neutral settings print as (0.5,0.5,1.0) and a gamma of 1.04 reads
// the same as 1.
void image_filter_contrast_brightness_gamma::to_string(tool::ustring& out) const {
  out += tool::ustring::format(u"contrast-brightness-gamma(%.1f,%.1f,%.1f)", double(contrast), double(brightness),
                               double(gamma));
}

void image_filter_colorize::apply_one(bitmap* target) const { colorize_pixels(target, color); }
void image_filter_color_schema_1::apply_one(bitmap* target) const { map_pixels_to_scheme1(target, color); }
void image_filter_hue::apply_one(bitmap* target) const { set_pixels_hue(target, value); }
void image_filter_opacity::apply_one(bitmap* target) const { set_pixels_opacity(target, value); }
void image_filter_saturation::apply_one(bitmap* target) const { set_pixels_saturation(target, value); }

uint32_t image_filter_contrast_brightness_gamma::hash() const {
  return tool::hash_combine(tool::hash_combine(float_hash(contrast), float_hash(brightness)), float_hash(gamma));
}
bool image_filter_contrast_brightness_gamma::equals(const image_filter& o) const {
  const auto& f = same_kind<image_filter_contrast_brightness_gamma>(o);
  return f.contrast == contrast && f.brightness == brightness && f.gamma == gamma;
}
void image_filter_contrast_brightness_gamma::apply_one(bitmap* target) const {
  adjust_pixels(target, contrast, brightness, gamma);
}

void image_filter_flip_x::apply_one(bitmap* target) const { flip_pixels_x(target); }
void image_filter_flip_y::apply_one(bitmap* target) const { flip_pixels_y(target); }

uint32_t image_filter_color_schema_5::hash() const {
  // The first colour seeds the hash and the other four are folded in by position.
  uint32_t h = tool::hash_uint32(colors[0].to_color());
  for (int i = 1; i < 5; ++i) h = tool::hash_combine(h, tool::hash_uint32(colors[i].to_color()));
  return h;
}
bool image_filter_color_schema_5::equals(const image_filter& o) const {
  const auto& f = same_kind<image_filter_color_schema_5>(o);
  // Position counts: the same five colours in another order make a different filter.
  for (int i = 0; i < 5; ++i)
    if (!(f.colors[i] == colors[i])) return false;
  return true;
}
void image_filter_color_schema_5::apply_one(bitmap* target) const { map_pixels_to_scheme5(target, colors); }

}  // namespace gool
