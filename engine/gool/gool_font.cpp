#include "engine/gool/gool_font.h"

#include <cstring>

#include "engine/tool/tl_murmur.h"

namespace gool {

font::font(const font& o)
    : tool::resource(),
      family(o.family),
      weight(o.weight),
      italic(o.italic),
      size(o.size),
      mode(o.mode),
      flag(o.flag) {}

namespace {
float cached_advance(const font& f, uint32_t code_point, tool::float_v& cache) {
  if (!cache.is_defined()) {
    float advance = 0;
    if (!f.glyph_advance(f.glyph_index(code_point), advance)) advance = 0;
    cache = advance;
  }
  return cache._v;
}
}  // namespace

float font::zero_advance() { return cached_advance(*this, '0', zero_advance_cache); }

float font::space_advance() { return cached_advance(*this, ' ', space_advance_cache); }

uint32_t font::hash() const {
  uint32_t bits = 0;
  std::memcpy(&bits, &size, sizeof bits);
  uint32_t h = 17;
  h = tool::hash_combine(h, tool::slice_hash(family.chars()));
  h = tool::hash_combine(h, tool::hash_uint32(uint32_t(weight)));
  h = tool::hash_combine(h, tool::hash_uint32(italic ? 1u : 0u));
  h = tool::hash_combine(h, tool::hash_uint32(bits));
  h = tool::hash_combine(h, tool::hash_uint32(uint32_t(mode)));
  return h;
}

bool font::operator==(const font& o) const {
  return family == o.family && weight == o.weight && italic == o.italic && size == o.size && mode == o.mode;
}

void font::get_metrics(int& out_ascent, int& out_descent, int& out_x_height, float) const {
  out_ascent = ascent;
  out_descent = descent;
  out_x_height = x_height;
}

}  // namespace gool
