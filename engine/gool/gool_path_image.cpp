/*
 * Turns SVG-like path text into path objects and paints them with the current element's style. A
 * draw asks get_path() for the path, which reuses the cached one or has parse_path_data() run a
 * path_parser over the text; the parser's result says whether the shape depends on the box it was
 * built for. path_image draws a size-dependent path unscaled and scales any other from its bounds,
 * while boxed_path_image maps its view box onto the destination. Read _size_dependent only after
 * get_path(), which refreshes it.
 */
#include "engine/gool/gool_path_image.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_bitmap.h"

namespace gool {

// --- path data ----------------------------------------------------------------------------
namespace {

// Bounds the recursion of coordinate(): sixteen nested parentheses are read, a seventeenth makes
// the coordinate fail.
constexpr int max_sum_depth = 16;
constexpr const char command_letters[] = "EMmLlHhVvCcSsQqTtAaZz";

inline bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Reads in one pass, with _s shrinking from the front. _current is the pen, _start the point Z
// returns to, and _control the last control point, which S and T mirror through the pen.
class path_parser {
 public:
  path_parser(path* p, tool::slice<char> text, sizef box, pointf origin)
      : _path(p), _s(text), _box(box), _origin(origin) {}

  // False means either that a command failed or that the path does not depend on the box. Segments
  // added before a failure stay in the path.
  bool run() {
    _path->reset();
    char cmd = 0;
    bool relative = false;
    for (;;) {
      skip_ws();
      if (!_s.length) return _size_dependent;
      const char* before = _s.start;
      const char c = _s.start[0];
      // The test of c keeps a zero byte out, since strchr would match the terminator of
      // command_letters.
      if (c && std::strchr(command_letters, c)) {
        _s.pop_front();
        cmd = c;
        // Set only when a letter is read, so it outlives the changes execute() makes to cmd: after
        // "M10 10" further pairs run as 'l' yet stay absolute.
        relative = c >= 'a' && c <= 'z';
      } else if (!cmd || !starts_value(c)) {
        // A letter of no command, a number before the first command, or
        // anything else that cannot go on: the text ends here.
        return _size_dependent;
      }
      if (!execute(cmd, relative)) return false;
      // A command that reads nothing repeats only on a new letter.
      if (_s.start == before) return _size_dependent;
    }
  }

 private:
  static bool starts_value(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == '(' || c == ',';
  }
  void skip_ws() {
    while (_s.length && is_ws(_s.start[0])) _s.pop_front();
  }
  void skip_separators() {
    while (_s.length && (is_ws(_s.start[0]) || _s.start[0] == ',')) _s.pop_front();
  }

  bool number(float& v) {
    skip_separators();
    return tool::parse_float(_s, v);
  }

  // A coordinate along x (axis 0) or y (axis 1): a term or a parenthesised
  // sum.
  bool coordinate(int axis, float& v, int depth = 0) {
    skip_separators();
    if (_s.length && _s.start[0] == '(') {
      if (depth >= max_sum_depth) return false;
      _s.pop_front();
      // Any parenthesis marks the path as size-dependent, even around plain numbers as in (2+3).
      _size_dependent = true;
      float sum;
      if (!coordinate(axis, sum, depth + 1)) return false;
      for (;;) {
        skip_ws();
        if (!_s.length) return false;
        const char op = _s.start[0];
        if (op == ')') {
          _s.pop_front();
          v = sum;
          return true;
        }
        if (op != '+' && op != '-') return false;
        _s.pop_front();
        float t;
        if (!coordinate(axis, t, depth + 1)) return false;
        // Terms combine from left to right. In a box 200 wide, (1*X-10) starts at 200 and ends at
        // 190.
        sum = op == '+' ? sum + t : sum - t;
      }
    }
    if (!number(v)) return false;
    if (_s.length && _s.start[0] == '*') {
      _s.pop_front();
      _size_dependent = true;
      // With no letter after the '*' the factor applies to the coordinate's own axis; 0.5*Y given
      // as an x value is half the box height.
      int along = axis;
      if (_s.length && (_s.start[0] == 'X' || _s.start[0] == 'x'))
        along = 0, _s.pop_front();
      else if (_s.length && (_s.start[0] == 'Y' || _s.start[0] == 'y'))
        along = 1, _s.pop_front();
      v *= along == 0 ? _box.x : _box.y;
    }
    return true;
  }

  bool point(pointf& p) { return coordinate(0, p.x) && coordinate(1, p.y); }

  // SVG's flags are one digit each, so "01" is two flags.
  bool flag(bool& f) {
    skip_separators();
    if (!_s.length || _s.start[0] < '0' || _s.start[0] > '9') return false;
    // Takes one character and leaves the rest: in "0150" the flags are 0 and 1, and 50 is the x of
    // the end point.
    f = _s.pop_front() != '0';
    return true;
  }

  float absolute_x(float x, bool relative) const {
    if (relative) return x + _current.x;
    // A negative absolute value counts back from the far edge: -10 in a box 100 wide becomes 90,
    // before the origin is added.
    if (x < 0) x += _box.x;
    return x + _origin.x;
  }
  float absolute_y(float y, bool relative) const {
    if (relative) return y + _current.y;
    if (y < 0) y += _box.y;
    return y + _origin.y;
  }
  pointf absolute(pointf p, bool relative) const {
    return pointf(absolute_x(p.x, relative), absolute_y(p.y, relative));
  }

  // Cases with operands read them all before touching the path, so a command cut short adds no
  // segment. cmd is a reference because M and Z change what bare numbers after them mean.
  bool execute(char& cmd, bool relative) {
    pointf p1, p2, p3;
    switch (cmd) {
      case 'E': _size_dependent = true; return true;
      case 'M':
      case 'm':
        if (!point(p1)) return false;
        p1 = absolute(p1, relative);
        _path->move_to(p1);
        _start = _current = _control = p1;
        cmd = 'l';
        return true;
      case 'L':
      case 'l':
        if (!point(p1)) return false;
        p1 = absolute(p1, relative);
        _path->line_to(p1);
        _current = _control = p1;
        return true;
      case 'H':
      case 'h':
        if (!coordinate(0, p1.x)) return false;
        p1.x = absolute_x(p1.x, relative);
        _path->line_to(pointf(p1.x, _current.y));
        _current.x = _control.x = p1.x;
        return true;
      case 'V':
      case 'v':
        if (!coordinate(1, p1.y)) return false;
        p1.y = absolute_y(p1.y, relative);
        _path->line_to(pointf(_current.x, p1.y));
        _current.y = _control.y = p1.y;
        return true;
      case 'C':
      case 'c':
        if (!point(p1) || !point(p2) || !point(p3)) return false;
        p1 = absolute(p1, relative), p2 = absolute(p2, relative), p3 = absolute(p3, relative);
        _path->cubic_to(p3, p1, p2);
        _control = p2, _current = p3;
        return true;
      case 'S':
      case 's':
        if (!point(p1) || !point(p3)) return false;
        p1 = absolute(p1, relative), p3 = absolute(p3, relative);
        // Mirrors the last control point through the pen: pen (10, 10) and control (8, 6) give
        // (12, 14). Straight after M or L the two coincide, so the result is the pen itself.
        p2 = _current + (_current - _control);
        _path->cubic_to(p3, p2, p1);
        _control = p1, _current = p3;
        return true;
      case 'Q':
      case 'q':
        if (!point(p1) || !point(p2)) return false;
        p1 = absolute(p1, relative), p2 = absolute(p2, relative);
        _path->quadratic_to(p2, p1);
        _control = p1, _current = p2;
        return true;
      case 'T':
      case 't':
        if (!point(p1)) return false;
        p1 = absolute(p1, relative);
        p2 = _current + (_current - _control);
        _path->quadratic_to(p1, p2);
        // Keeps the mirrored point, so in a run of T commands each control point derives from the
        // one before.
        _control = p2, _current = p1;
        return true;
      case 'A':
      case 'a': {
        // The radii are lengths: read like coordinates (fractions of the
        // box included) but never moved by the current point or the box.
        float rotation;
        bool large, sweep;
        if (!coordinate(0, p1.x) || !coordinate(1, p1.y) || !number(rotation) || !flag(large) || !flag(sweep) ||
            !point(p2))
          return false;
        p2 = absolute(p2, relative);
        // An arc ending at the pen is left out; arc_to() would add a line of no length for it.
        if (p2 != _current) {
          // The text gives degrees and arc_to() takes radians: 90 becomes about 1.571.
          const float radians = rotation / 180.0f * std::numbers::pi_v<float>;
          _path->arc_to(p2, sizef(std::fabs(p1.x), std::fabs(p1.y)), radians, large, sweep);
        }
        _control = _current;
        _current = p2;
        return true;
      }
      case 'Z':
      case 'z':
        _path->close_figure();
        _current = _control = _start;
        skip_ws();
        // Numbers that follow Z without a letter are read as a move, which begins a new figure.
        cmd = 'M';
        return true;
      default: return false;
    }
  }

  path* _path;
  tool::slice<char> _s;
  sizef _box;
  pointf _origin;
  pointf _start, _current, _control;
  bool _size_dependent = false;
};

}  // namespace

// Whatever the path held is lost, as run() resets it first.
bool parse_path_data(path* p, tool::slice<char> text, sizef box, pointf origin) {
  if (!p) return false;
  return path_parser(p, text, box, origin).run();
}

// --- path_image ---------------------------------------------------------------------------
tool::handle<bitmap> path_image::render_bitmap(graphics* gfx, sizei size, uint32_t flags) { return nullptr; }

path* path_image::get_path(application* builder, sizei box, pointi origin) {
  // Has to compare before _box and _origin are overwritten below. A path that does not depend on
  // the box survives a change of size.
  if (_path && _size_dependent && (box != _box || origin != _origin)) _path = nullptr;
  _box = box;
  _origin = origin;
  if (!builder) builder = app();
  if (!builder) return nullptr;
  // A cached path serves only the application that created it; another builder gets a newly parsed
  // one.
  if (_path && _builder.ptr() == builder) return _path;
  _path = builder->create_path();
  _builder = builder;
  if (!_path) return nullptr;
  _size_dependent = parse_path_data(_path, text.chars(), sizef(_box), pointf(_origin));
  return _path;
}

// The text stays, so the next get_path() builds the path again.
void path_image::release_device_data() {
  _path = nullptr;
  _builder = nullptr;
}

tool::value path_image::source() const { return tool::value(tool::ustring(text)); }

void path_image::set_box(int width, int height, int units) { TOOL_ASSERT(false); }

sizei path_image::natural_size() const {
  // Asking for the size may build and cache the path, hence the cast.
  path_image* self = const_cast<path_image*>(this);
  path* p = self->get_path(nullptr, sizei(), pointi());
  if (!p) return sizei();
  // A path that follows its box has no size of its own, so it reports the same 10 x 10 that draw()
  // assumes.
  if (_size_dependent) return sizei(10, 10);
  const rectf b = p->bounds();
  return sizei(int(b.p2.x - b.p1.x), int(b.p2.y - b.p1.y));
}

bool path_image::draw(graphics* gfx, const rectf& dst, const recti& src, uint8_t opacity) {
  const sizef dsize(dst.p2.x - dst.p1.x, dst.p2.y - dst.p1.y);
  path* p = get_path(gfx->app(), sizei(int(dsize.x), int(dsize.y)), pointi());
  // Stroke and fill come from the current style; without it nothing is painted, yet the draw
  // counts as done.
  if (!p || !gfx->current_element || !gfx->current_style) return true;
  const rectf bounds = p->bounds();
  const sizef natural = _size_dependent ? sizef(10, 10) : sizef(bounds.p2.x - bounds.p1.x, bounds.p2.y - bounds.p1.y);
  graphics::state_guard guard(gfx);
  gfx->translate(dst.p1.x, dst.p1.y);
  // A straight line has no extent across itself; only a point (or
  // nothing) has none either way.
  const bool flat_x = !(natural.x > 0), flat_y = !(natural.y > 0);
  // Has to precede the divisions by the destination and natural sizes below.
  if (dsize.x <= 0 || dsize.y <= 0 || (flat_x && flat_y)) return true;
  if (_size_dependent) {
    prepare_stroke_fill(gfx, *gfx->current_style, dst, true, -1, 1.0f);
  } else {
    // Path units per destination unit: a path 20 wide drawn 100 wide gives 0.2. A vertical line
    // has no width to measure, so its height is used.
    const float ratio = flat_x ? natural.y / dsize.y : natural.x / dsize.x;
    const float w = prepare_stroke_fill(gfx, *gfx->current_style, dst, true, -1, ratio);
    // The extent grows by w, with half on each side. Natural width 20, w 2 and destination 110
    // give scale 5, and the path's left edge lands 5 in from the destination's.
    float sx = dsize.x / (natural.x + w), sy = dsize.y / (natural.y + w);
    float tx = w / 2 - bounds.p1.x, ty = w / 2 - bounds.p1.y;
    // A line along one axis keeps the scale of that axis across it and
    // runs through the middle of the destination.
    if (flat_x) {
      sx = sy;
      // Divided by sx because the translation is applied after the scale, in path units:
      // destination width 30 at scale 2 gives 7.5, which lands at 15.
      tx = dsize.x / 2 / sx - bounds.p1.x;
    }
    if (flat_y) {
      sy = sx;
      ty = dsize.y / 2 / sy - bounds.p1.y;
    }
    gfx->scale(sx, sy);
    gfx->translate(tx, ty);
  }
  gfx->draw_path(p, true, true);
  return true;
}

bool path_image::draw_tiled(graphics* gfx, const recti& area, const recti& src, pointi origin, sizei tile) {
  if (src.size().empty()) return true;
  // An empty tile would give the loops below a zero step, and they would not end.
  if (tile.empty()) tile = src.size();
  graphics::layer_guard layer(gfx, area);
  // Starting one tile early covers the area's near edges for an origin from 0 up to one tile.
  for (int y = area.p1.y - tile.y; y <= area.p2.y; y += tile.y)
    for (int x = area.p1.x - tile.x; x <= area.p2.x; x += tile.x)
      draw(gfx, recti(pointi(x, y) + origin, tile), src, 255);
  return true;
}

// --- boxed_path_image ---------------------------------------------------------------------------
bool boxed_path_image::draw(graphics* gfx, const rectf& dst, const recti& src, uint8_t opacity) {
  const sizef dsize(dst.p2.x - dst.p1.x, dst.p2.y - dst.p1.y);
  path* p = get_path(gfx->app(), sizei(int(dsize.x), int(dsize.y)), pointi());
  if (!p || !gfx->current_element || !gfx->current_style) return true;
  graphics::state_guard guard(gfx);
  const sizei box = view_box.size();
  // Leaves before the division by dsize.x below.
  if (dsize.empty() || box.empty()) return true;
  // The ratio again is path units per destination unit: a view box 24 wide drawn 48 wide gives
  // 0.5.
  prepare_stroke_fill(gfx, *gfx->current_style, dst, true, -1, float(box.x) / dsize.x);
  gfx->apply_transform(view_box_transform(rectf(view_box), dst));
  gfx->draw_path(p, true, true);
  return true;
}

tool::value boxed_path_image::source() const {
  // The box goes in front of the path text as x, y, width and height, for example "0 0 24 24;M0
  // 0".
  const tool::string s = tool::string::format("%d %d %d %d;%s", view_box.p1.x, view_box.p1.y, view_box.width(),
                                              view_box.height(), text.c_str());
  return tool::value(tool::ustring(s));
}

}  // namespace gool
