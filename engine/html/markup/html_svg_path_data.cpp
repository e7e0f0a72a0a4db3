// SVG path data: the command interpreter shared by path text and path(...)
// values, over two sources of operands.
#include "engine/html/markup/html_svg_path_data.h"

#include <cmath>

#include "engine/tool/tl_array.h"

namespace html {

namespace {

constexpr char16_t command_letters[] = u"MmLlHhVvCcSsQqTtAaZz";

bool is_command_letter(char16_t c) {
  for (const char16_t* p = command_letters; *p; ++p)
    if (*p == c) return true;
  return false;
}

bool is_path_space(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

void skip_spaces(tool::slice<char16_t>& text, bool commas) {
  while (text.length && (is_path_space(text[0]) || (commas && text[0] == ','))) text.prune(1, 0);
}

char16_t upper(char16_t c) { return c >= 'a' && c <= 'z' ? char16_t(c - 'a' + 'A') : c; }

// The pen of a reading that only counts: it draws nothing.
struct no_pen {
  void move_to(gool::pointf, bool) {}
  void line_to(gool::pointf, bool) {}
  void cubic_to(gool::pointf, gool::pointf, gool::pointf, bool) {}
  void quadratic_to(gool::pointf, gool::pointf, bool) {}
  void arc_to(gool::pointf, gool::sizef, float, bool, bool, bool) {}
  void close_figure() {}
};

// One run's state: where the pen is, where the figure began, the control
// point a smooth curve reflects, and the command in force (upper case,
// with its relative flag beside it). The pen is a gool::path, or no_pen.
template <class Pen> struct path_run {
  Pen& path;
  gool::pointf current, start, reflection;
  char16_t command = 0;
  bool relative = true;

  explicit path_run(Pen& p) : path(p) {}

  gool::pointf placed(gool::pointf p) const { return relative ? gool::pointf(p.x + current.x, p.y + current.y) : p; }
  gool::pointf reflected() const { return gool::pointf(2 * current.x - reflection.x, 2 * current.y - reflection.y); }
  void ended_at(gool::pointf p, gool::pointf control) {
    current = p;
    reflection = control;
  }

  // Carries out the command in force with the operands the source gives;
  // false when one cannot be read.
  template <class Source> bool execute(Source& src) {
    gool::pointf p, c1, c2;
    float n = 0;
    switch (command) {
      case 'M':
        if (!src.point(p)) return false;
        p = placed(p);
        path.move_to(p, false);
        start = p;
        ended_at(p, p);
        // further pairs are lines, relative as the move was
        command = 'L';
        return true;
      case 'L':
        if (!src.point(p)) return false;
        p = placed(p);
        path.line_to(p, false);
        ended_at(p, p);
        return true;
      case 'H':
        if (!src.number(n)) return false;
        p = gool::pointf(relative ? n + current.x : n, current.y);
        path.line_to(p, false);
        ended_at(p, p);
        return true;
      case 'V':
        if (!src.number(n)) return false;
        p = gool::pointf(current.x, relative ? n + current.y : n);
        path.line_to(p, false);
        ended_at(p, p);
        return true;
      case 'C':
        if (!src.point(c1) || !src.point(c2) || !src.point(p)) return false;
        c1 = placed(c1), c2 = placed(c2), p = placed(p);
        path.cubic_to(p, c1, c2, false);
        ended_at(p, c2);
        return true;
      case 'S':
        if (!src.point(c2) || !src.point(p)) return false;
        c1 = reflected(), c2 = placed(c2), p = placed(p);
        path.cubic_to(p, c1, c2, false);
        ended_at(p, c2);
        return true;
      case 'Q':
        if (!src.point(c1) || !src.point(p)) return false;
        c1 = placed(c1), p = placed(p);
        path.quadratic_to(p, c1, false);
        ended_at(p, c1);
        return true;
      case 'T':
        if (!src.point(p)) return false;
        c1 = reflected(), p = placed(p);
        path.quadratic_to(p, c1, false);
        ended_at(p, c1);
        return true;
      case 'A': {
        gool::pointf radii;
        int large = 0, sweep = 0;
        if (!src.point(radii) || !src.number(n) || !src.flag(large) || !src.flag(sweep) || !src.point(p)) return false;
        p = placed(p);
        const float rotation = n / 180.0f * float(M_PI);
        // an arc that ends where it starts adds nothing
        if (p.x != current.x || p.y != current.y)
          path.arc_to(p, gool::sizef(radii.x, radii.y), rotation, large != 0, sweep != 0, false);
        ended_at(p, p);
        return true;
      }
      case 'Z':
        path.close_figure();
        ended_at(start, start);
        // what follows starts a new figure
        command = 'M';
        return true;
      default: return false;
    }
  }
};

// Operands read from path text.
struct text_operands {
  tool::slice<char16_t>& text;
  bool number(float& out) { return svg_read_number(text, out); }
  bool point(gool::pointf& out) { return svg_read_point(text, out); }
  bool flag(int& out) { return svg_read_flag(text, out); }
};

// Operands read from the tokens of a path(...) value.
struct token_operands {
  const tool::array<tool::value>& tokens;
  int at = 0;
  bool number(float& out) {
    if (at >= tokens.size() || !tokens[at].is_number()) return false;
    const double d = tokens[at++].get_double();
    out = float(d);
    return std::isfinite(out);
  }
  bool point(gool::pointf& out) { return number(out.x) && number(out.y); }
  bool flag(int& out) {
    if (at >= tokens.size()) return false;
    const tool::value& t = tokens[at];
    if (t.type() != tool::value::t_int && t.type() != tool::value::t_int64) return false;
    out = t.get_int64() != 0 ? 1 : 0;
    ++at;
    return true;
  }
};

// The value's items in order, arrays, maps and calls opened, without
// recursion (a value may nest deeply).
void flatten(const tool::value& root, tool::array<tool::value>& out) {
  tool::array<tool::value> pending;
  pending.push(root);
  while (pending.size()) {
    const tool::value v = pending.pop();
    if (v.is_array()) {
      const tool::array_value* a = v.get_array();
      for (int i = a ? a->elements.size() - 1 : -1; i >= 0; --i) pending.push(a->elements[i]);
    } else if (v.is_map() || v.is_function()) {
      const tool::function_value* f = v.is_map() ? v.get_map() : v.get_function();
      for (int i = f ? f->params.size() - 1 : -1; i >= 0; --i) pending.push(f->params.value(i));
    } else {
      out.push(v);
    }
  }
}

}  // namespace

bool svg_read_number(tool::slice<char16_t>& text, float& out) {
  skip_spaces(text, true);
  // a number needs a digit, after its sign and before or after its point
  uint32_t i = 0;
  if (i < text.length && (text[i] == '+' || text[i] == '-')) ++i;
  const bool digit =
      i < text.length && ((text[i] >= '0' && text[i] <= '9') ||
                          (text[i] == '.' && i + 1 < text.length && text[i + 1] >= '0' && text[i + 1] <= '9'));
  if (!digit) return false;
  const float v = tool::read_float(text, 0.0f);
  if (!std::isfinite(v)) return false;
  out = v;
  return true;
}

bool svg_read_point(tool::slice<char16_t>& text, gool::pointf& out) {
  return svg_read_number(text, out.x) && svg_read_number(text, out.y);
}

bool svg_read_flag(tool::slice<char16_t>& text, int& out) {
  skip_spaces(text, true);
  return tool::parse_int(text, out, 10);
}

namespace {

// The text's commands carried out on the pen, within the bound; true when
// the whole text was read.
template <class Pen> bool run_path_text(Pen& pen, tool::slice<char16_t> text, svg_path_bound* bound) {
  path_run<Pen> run(pen);
  text_operands src{text};
  for (;;) {
    skip_spaces(text, false);
    if (!text.length) return true;
    const char16_t c = text[0];
    if (is_command_letter(c)) {
      text.prune(1, 0);
      run.command = upper(c);
      run.relative = c != run.command;
    } else if (!run.command) {
      return false;
    }
    const uint32_t cost = bound ? svg_command_bytes(run.command) : 0;
    if (bound && cost > bound->limit - bound->bytes) {
      bound->cut = true;
      return false;
    }
    if (!run.execute(src)) return false;
    if (bound) {
      bound->bytes += cost;
      ++bound->commands;
    }
  }
}

}  // namespace

uint32_t svg_command_bytes(char16_t command) {
  switch (command) {
    case 'C':
    case 'S':
    case 'Q':
    case 'T': return 25;
    case 'A': return 100;
    case 'Z': return 1;
    default: return 9;
  }
}

bool svg_parse_path_data(gool::path& path, tool::slice<char16_t> text, svg_path_bound* bound) {
  return run_path_text(path, text, bound);
}

uint64_t svg_path_data_bytes(tool::slice<char16_t> text, uint64_t limit, bool* cut) {
  no_pen pen;
  svg_path_bound bound;
  bound.limit = limit;
  run_path_text(pen, text, &bound);
  if (cut) *cut = bound.cut;
  return bound.bytes;
}

bool svg_path_from_value(gool::path& path, const tool::value& v) {
  if (!v.is_function_call(tool::make_slice(u"path"))) return false;
  tool::array<tool::value> tokens;
  flatten(v, tokens);
  path_run<gool::path> run(path);
  token_operands src{tokens};
  while (src.at < tokens.size()) {
    const tool::value& t = tokens[src.at];
    const tool::ustring s = t.is_string() ? t.get_string() : tool::ustring();
    if (s.length() != 1 || !is_command_letter(s[0])) return false;
    ++src.at;
    run.command = upper(s[0]);
    run.relative = s[0] != run.command;
    if (!run.execute(src)) return false;
  }
  return true;
}

}  // namespace html
