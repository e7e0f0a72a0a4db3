/*
 * Builds gradient objects from style functions and gives them hashing, comparison and cloning.
 * parse_gradient first offers the leading parameters to the geometry readers, each of which
 * advances the index when it succeeds, then takes every remaining parameter as a colour stop.
 * Stops may be added without a position, so normalize_stops runs once after the last of them to
 * fill the gaps. A "none" value yields one shared null gradient instead of a new object.
 */
#include "engine/html/style/html_gradient.h"

#include <bit>

#include "engine/html/css/html_css_values.h"
#include "engine/html/style/html_value_readers.h"

namespace html {

namespace {

// Folds both 32-bit halves of the 64-bit colour word into the hash, so colours that differ in
// either half contribute differently.
uint32_t color_hash(const gool::color_v& c) { return tool::hash_combine(uint32_t(c.word() >> 32), uint32_t(c.word())); }

uint32_t pair_hash(uint32_t h, const length_pair_v& p) {
  return tool::hash_combine(tool::hash_combine(h, p.x.hash()), p.y.hash());
}

// Compares which coordinates are set, not their values; the is_compatible checks build on it.
bool same_definedness(const length_pair_v& a, const length_pair_v& b) {
  return a.x.is_defined() == b.x.is_defined() && a.y.is_defined() == b.y.is_defined();
}

length_v percent(float p) {
  length_v l;
  l.set_percent(p);
  return l;
}

bool is_length(const tool::value& v) { return v.type() == tool::value::t_length; }

// The items of a parameter: an array's items, or the value itself.
tool::slice<tool::value> items_of(const tool::value& param) {
  // Either slice points at storage that `param` keeps alive and owns nothing itself, so `param`
  // has to outlive it.
  if (param.is_array()) return param.get_array()->elements;
  return tool::slice<tool::value>(param);
}

// The position of a [colour, percentage] stop: the percentage as a
// fraction.
float stop_position(const tool::value& pr) { return float(double(pr._i()) / 1000.0 / 100.0); }

}  // namespace

// --- the value objects --------------------------------------------------------------------------
void gradient::add_stop(tool::float_v position, gool::color_v color) { stops.push(gradient_stop{color, position}); }

// Gives every stop a position, spreading each run of unplaced stops evenly between its neighbours.
// Positions 0.2, none, none, 0.8 become 0.2, 0.4, 0.6, 0.8, and three unplaced stops become 0,
// 0.5, 1. Answers false when there are no stops.
bool gradient::normalize_stops() {
  const int n = stops.size();
  if (!n) return false;
  float prev = 0.0f, next = 1.0f;
  int prev_index = 0, next_index = n - 1;
  for (int i = 0; i < n;) {
    if (stops[i].position.is_defined()) {
      // A written position is raised to the largest one before it, so 0.6 followed by 0.3 gives
      // 0.6 twice, and a negative first position becomes 0.
      prev = tool::max(prev, stops[i].position.val());
      stops[i].position = prev;
      prev_index = i++;
      continue;
    }
    // A run without positions ends at the next stop that has one (raised
    // to the run's start) or, without one, past the last stop at 1.
    next = 1.0f;
    next_index = i++;
    while (i < n) {
      // The break leaves `i` on the placed stop, so the outer loop visits it next and makes it the
      // start of the following run.
      if (stops[i].position.is_defined()) {
        next = tool::max(prev, stops[i].position.val());
        next_index = i;
        break;
      }
      next = 1.0f;
      next_index = i++;
    }
    // Matters when the run begins at stop 0: nothing has placed that stop yet, and it takes the
    // initial 0. Otherwise it rewrites the value already there.
    stops[prev_index].position = prev;
    const int span = next_index - prev_index;
    for (int k = 1; k < span; ++k) stops[prev_index + k].position = prev + (next - prev) * float(k) / float(span);
    stops[next_index].position = next;
  }
  return true;
}

uint32_t gradient::hash() const {
  uint32_t h = tool::hash_combine(uint32_t(type()), uint32_t(stops.size()));
  for (const gradient_stop& s : stops)
    h = tool::hash_combine(h, tool::hash_uint32(std::bit_cast<uint32_t>(s.position.val())) ^ color_hash(s.color));
  return h;
}

// Asks whether two gradients have the same structure, with positions and colours left out; the
// subclasses add their geometry to this test.
bool gradient::is_compatible(const gradient& other) const {
  return type() == other.type() && stops.size() == other.stops.size();
}

// True as soon as one stop is not fully opaque, and also for a gradient without stops.
bool gradient::is_transparent() const {
  if (!stops.size()) return true;
  for (const gradient_stop& s : stops)
    if (s.color.to_argb().a < 255) return true;
  return false;
}

bool gradient::equal(const gradient& other) const { return other.type() == type() && stops_equal(other); }

// Compares the exact colour words and positions, but not the type, which callers check themselves.
bool gradient::stops_equal(const gradient& other) const {
  if (stops.size() != other.stops.size()) return false;
  for (int i = stops.size() - 1; i >= 0; --i) {
    const gradient_stop& a = stops[i];
    const gradient_stop& b = other.stops[i];
    if (a.color.word() != b.color.word() || !(a.position.val() == b.position.val())) return false;
  }
  return true;
}

tool::handle<gradient> null_gradient::clone() const { return new null_gradient; }

uint32_t linear_gradient::hash() const {
  uint32_t h = pair_hash(pair_hash(gradient::hash(), start), end);
  return tool::hash_combine(h, tool::hash_uint32(std::bit_cast<uint32_t>(angle._v)));
}

bool linear_gradient::is_compatible(const gradient& other) const {
  // The base test compares the types, which has to happen before the cast below.
  if (!gradient::is_compatible(other)) return false;
  const linear_gradient& o = static_cast<const linear_gradient&>(other);
  return same_definedness(start, o.start) && same_definedness(end, o.end) && angle.is_defined() == o.angle.is_defined();
}

bool linear_gradient::equal(const gradient& other) const {
  // Type 1 is the linear gradient and 2 the radial one; the cast is valid only after this check.
  if (other.type() != 1) return false;
  const linear_gradient& o = static_cast<const linear_gradient&>(other);
  return start == o.start && end == o.end && angle.val() == o.angle.val() && stops_equal(o);
}

// Copies field by field, so a field added to the class has to be added here as well as in hash and
// equal.
tool::handle<gradient> linear_gradient::clone() const {
  tool::handle<linear_gradient> c = new linear_gradient;
  c->start = start;
  c->end = end;
  c->angle = angle;
  c->stops = stops;
  return c.ptr();
}

tool::value linear_gradient::to_value() const { return tool::value::make_function(tool::ustring(u"linear-gradient")); }

uint32_t radial_gradient::hash() const {
  uint32_t h = pair_hash(pair_hash(pair_hash(gradient::hash(), radii), third_point), center);
  return tool::hash_combine(tool::hash_combine(h, uint32_t(shape)), uint32_t(size));
}

bool radial_gradient::is_compatible(const gradient& other) const {
  if (!gradient::is_compatible(other)) return false;
  const radial_gradient& o = static_cast<const radial_gradient&>(other);
  return shape == o.shape && size == o.size && same_definedness(center, o.center) && same_definedness(radii, o.radii) &&
         same_definedness(third_point, o.third_point);
}

bool radial_gradient::equal(const gradient& other) const {
  if (other.type() != 2) return false;
  const radial_gradient& o = static_cast<const radial_gradient&>(other);
  return radii == o.radii && third_point == o.third_point && center == o.center && shape == o.shape && size == o.size &&
         stops_equal(o);
}

tool::handle<gradient> radial_gradient::clone() const {
  // The constructor arguments are placeholders; shape and size are overwritten below.
  tool::handle<radial_gradient> c = new radial_gradient(2, 3);
  c->radii = radii;
  c->third_point = third_point;
  c->center = center;
  c->shape = shape;
  c->size = size;
  c->stops = stops;
  return c.ptr();
}

tool::value radial_gradient::to_value() const { return tool::value::make_function(tool::ustring(u"radial-gradient")); }

gradient* shared_null_gradient() {
  // The static handle keeps its own reference, so the returned pointer stays valid after callers
  // drop theirs. Every caller gets the same object, so a change to it would show everywhere.
  static const tool::handle<gradient> shared = new null_gradient;
  return shared.ptr();
}

// --- reading ------------------------------------------------------------------------------------
bool parse_radial_size_keyword(const tool::value& v, int& out) {
  const tool::ustring t = string_text(v);
  const tool::slice<char16_t> s = t.chars();
  int code;
  if (s == tool::make_slice(u"closest-side") || s == tool::make_slice(u"contain"))
    code = 0;
  else if (s == tool::make_slice(u"closest-corner"))
    code = 1;
  else if (s == tool::make_slice(u"farthest-side"))
    code = 2;
  else if (s == tool::make_slice(u"farthest-corner") || s == tool::make_slice(u"cover"))
    code = 3;
  else
    return false;
  out = code;
  return true;
}

namespace {

// A point from one or two items; "to" only where `allow_to` says so.
bool read_point(tool::slice<tool::value> items, bool allow_to, length_pair_v& out) {
  if (items.length > 2) return false;
  bool to = false;
  uint32_t first = 0;           // where the first coordinate is
  bool vertical_first = false;  // the first coordinate item was "top" or "bottom"
  length_pair_v p;
  for (uint32_t i = 0; i < items.length; ++i) {
    const tool::value& item = items[i];
    if (is_word(item, u"to")) {
      if (i != 0 || !allow_to) return false;
      to = true;
      first = 1;
    } else if (is_word(item, u"left")) {
      p.x = percent(to ? 100 : 0);
    } else if (is_word(item, u"right")) {
      p.x = percent(to ? 0 : 100);
    } else if (is_word(item, u"top") || is_word(item, u"bottom")) {
      const bool top = is_word(item, u"top");
      // The comparison covers four cases: "top" gives 0% and "bottom" 100%, while "to top" gives
      // 100% and "to bottom" 0%.
      p.y = percent(top == to ? 100 : 0);
      if (i == first) vertical_first = true;
    } else if (is_word(item, u"center")) {
    } else if (is_length(item)) {
      // A length is x when it comes first, and otherwise y, unless a vertical word came before it:
      // "left 10px" sets y to 10px, but "top 10px" sets x.
      if (i == first || vertical_first)
        p.x = length_v(item);
      else
        p.y = length_v(item);
    } else {
      return false;
    }
  }
  if (p.x.is_undefined()) p.x = percent(50);
  if (p.y.is_undefined()) p.y = percent(50);
  out = p;
  return true;
}

}  // namespace

bool parse_gradient_point(const tool::value& param, length_pair_v& out) {
  return read_point(items_of(param), true, out);
}

// Works on local copies and writes the four outputs at the very end, because parse_gradient goes
// on to try the point form with the same variables after a false answer.
bool parse_radial_shape(const tool::value& param, int& shape, int& size, length_pair_v& center, length_pair_v& radii) {
  const tool::slice<tool::value> items = items_of(param);
  const uint32_t n = items.length;
  // The items before "at" give the ending shape, in any order: a shape
  // word, a size keyword or up to two radii; those after it the centre.
  uint32_t at = 0;
  while (at < n && !is_word(items[at], u"at")) ++at;
  int kind = 0;  // 1 circle, 2 ellipse, 0 not written
  int keyword = -1;
  uint32_t lengths = 0;
  const tool::value* radius[2] = {nullptr, nullptr};
  for (uint32_t i = 0; i < at; ++i) {
    const tool::value& item = items[i];
    int code;
    if ((is_word(item, u"circle") || is_word(item, u"ellipse")) && !kind) {
      kind = is_word(item, u"circle") ? 1 : 2;
    } else if (is_length(item) && lengths < 2) {
      radius[lengths++] = &item;
    } else if (item.is_string() && keyword < 0 && parse_radial_size_keyword(item, code)) {
      keyword = code;
    } else {
      return false;
    }
  }
  // Radii alone are the centre of the point form, not a shape.
  if (at == n && !kind && keyword < 0) return false;
  // Explicit radii and a size keyword exclude each other.
  if (lengths && keyword >= 0) return false;
  // Shape 0 stands for explicit radii and remains when one of the two radius branches is taken.
  int new_shape = 0, new_size = size;
  length_pair_v new_radii = radii, new_center = center;
  // One radius makes a circle and two make an ellipse, so "ellipse 10px" and "circle 10px 20px"
  // both fall through to the refusal.
  if (kind != 2 && lengths == 1) {
    new_radii = length_pair_v(length_v(*radius[0]), length_v(*radius[0]));
  } else if (kind != 1 && lengths == 2) {
    new_radii = length_pair_v(length_v(*radius[0]), length_v(*radius[1]));
  } else if (!lengths) {
    // A shape without a size reaches the farthest corner.
    new_shape = kind == 1 ? 1 : 2;
    // With "at left" alone nothing precedes "at", so the shape is 2, the size 3 and the centre
    // (0%, 50%).
    new_size = keyword >= 0 ? keyword : 3;
  } else {
    return false;
  }
  if (at < n) {
    const tool::slice<tool::value> rest(items.start + at + 1, n - at - 1);
    // "at" needs a position after it, and "to" is not accepted there.
    if (!rest.length || !read_point(rest, false, new_center)) return false;
  }
  shape = new_shape;
  size = new_size;
  radii = new_radii;
  center = new_center;
  return true;
}

// Reads the size parameter that may follow a centre point: a shape word with a size keyword, or
// one or two radii, which set shape 0.
bool parse_radial_size(const tool::value& param, int& shape, int& size, length_pair_v& radii) {
  const tool::slice<tool::value> items = items_of(param);
  if (items.length > 2 || !items.length) return false;
  if (items[0].is_string()) {
    size = 3;
    if (is_word(items[0], u"circle"))
      shape = 1;
    else if (is_word(items[0], u"ellipse"))
      shape = 2;
    if (items.length < 2 || !items[1].is_string()) return false;
    // The answer is ignored on purpose of the default: an unknown second word leaves the size at
    // 3.
    parse_radial_size_keyword(items[1], size);
    return true;
  }
  if (!is_length(items[0])) return false;
  if (items.length == 1) {
    shape = 0;
    radii = length_pair_v(length_v(items[0]), length_v(items[0]));
    return true;
  }
  if (!is_length(items[1])) return false;
  shape = 0;
  radii = length_pair_v(length_v(items[0]), length_v(items[1]));
  return true;
}

bool parse_gradient(tool::handle<gradient>& out, const tool::value& v) {
  if (is_none_value(v)) {
    out = shared_null_gradient();
    return true;
  }
  if (!v.is_function()) return false;
  const tool::function_value* f = v.get_function();
  const int n = f->params.size();
  // Two stops make the smallest gradient.
  if (n < 2) return false;
  // Past the last parameter this gives an undefined value, so the readers below can probe the next
  // index without a bounds check.
  auto param = [f, n](int i) { return i < n ? f->params.value(i) : tool::value(); };
  int index = 0;
  tool::handle<gradient> g;
  if (f->name == u"linear-gradient") {
    tool::handle<linear_gradient> lg = new linear_gradient;
    // An end point is looked for only after a start point. In linear-gradient(to right, red, blue)
    // the start becomes (0%, 50%), "red" is refused as an end point, and the stops begin at index
    // 1.
    if (parse_gradient_point(param(index), lg->start)) {
      ++index;
      if (parse_gradient_point(param(index), lg->end)) ++index;
    }
    if (param(index).is_angle()) lg->angle = float(param(index++)._d());
    g = lg.ptr();
  } else if (f->name == u"radial-gradient") {
    // These defaults hold when the list starts directly with colours: an ellipse reaching the
    // farthest corner.
    int shape = 2, size = 3;
    length_pair_v center, radii;
    // The shape form goes first, since it refuses bare lengths and so leaves a plain centre point
    // to the second form.
    if (parse_radial_shape(param(index), shape, size, center, radii)) {
      ++index;
    } else if (parse_gradient_point(param(index), center)) {
      ++index;
      if (parse_radial_size(param(index), shape, size, radii)) ++index;
    }
    tool::handle<radial_gradient> rg = new radial_gradient(shape, size);
    rg->center = center;
    rg->radii = radii;
    g = rg.ptr();
  } else {
    return false;
  }
  out = g;
  for (; index < n; ++index) {
    const tool::value p = f->params.value(index);
    gool::color_v c;
    if (p.is_array() && p.get_array()->elements.size() == 2) {
      const tool::value& color = p.get_array()->elements[0];
      const tool::value& at = p.get_array()->elements[1];
      // A stop's position has to be a percentage; a length in another unit makes the whole
      // gradient unreadable.
      if (!color.is_color() || at.type() != tool::value::t_length || at.units() != uint32_t(unit_type::pr))
        return false;
      parse_color_value(c, color);
      g->add_stop(stop_position(at), c);
    } else if (p.is_color()) {
      parse_color_value(c, p);
      g->add_stop(tool::float_v(), c);
    } else {
      return false;
    }
  }
  // Has to follow the loop, since spacing a run needs the next placed stop or the end of the list.
  g->normalize_stops();
  return true;
}

}  // namespace html
