#include "engine/xgl/xgl_text_analysis.h"

#include <cmath>

#include "engine/gool/gool_stack_blur.h"
#include "engine/html/paint/html_paint_bounds.h"
#include "engine/tool/tl_emoji.h"
#include "engine/tool/tl_line_break.h"
#include "engine/tool/tl_script_class.h"
#include "engine/tool/tl_unicode.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_bidi_levels.h"
#include "engine/xgl/xgl_graphics.h"

namespace xgl {

using gool::tflow::line_breakpoint;
using gool::tflow::text_flow_data;
using gool::tflow::text_run;

namespace {

// The separators, and the tab: white space that a line may break after
// (where white space is kept and wraps, as in pre-wrap).
bool is_space_separator(char16_t c) { return c == u'\t' || unicode_is(c, 1u << 6, 0); }
bool wraps(int white_space) { return white_space == 0 || white_space == 3; }

// The code point at `at` (before `end`).
uint32_t peek_code_point(const tool::array<char16_t>& text, uint32_t at, uint32_t end) {
  tool::slice<char16_t> rest(text.head() + at, end - at);
  return tool::utf16_take(rest);
}

// Where an emoji sequence whose first character (`first`) ends at `from`
// ends: its
// selectors, modifiers, keycap and tags, the character after each joiner,
// and the second of a pair of regional indicators (a flag).
uint32_t emoji_sequence_end(const tool::array<char16_t>& text, uint32_t first, uint32_t from, uint32_t end) {
  auto regional = [](uint32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; };
  uint32_t q = from;
  if (regional(first) && q < end) {
    tool::slice<char16_t> rest(text.head() + q, end - q);
    if (regional(tool::utf16_take(rest))) q = end - rest.length;
  }
  while (q < end) {
    tool::slice<char16_t> rest(text.head() + q, end - q);
    const uint32_t c = tool::utf16_take(rest);
    if (!tool::continues_emoji(c)) break;
    q = end - rest.length;
    if (c == tool::zero_width_joiner && q < end) {
      tool::slice<char16_t> joined(text.head() + q, end - q);
      tool::utf16_take(joined);
      q = end - joined.length;
    }
  }
  return q;
}

// Lowers a condition unless it is a mandatory break.
void forbid(line_breakpoint& b, bool after) {
  if (after) {
    if (b.after() != gool::tflow::BREAK_MUST) b.set_after(gool::tflow::BREAK_MAY_NOT);
  } else {
    if (b.before() != gool::tflow::BREAK_MUST) b.set_before(gool::tflow::BREAK_MAY_NOT);
  }
}

class collector final : public text_collector {
 public:
  collector(text_analysis& a, tool::array<char16_t>& text) : _a(a), _text(text) {}
  void append_text(tool::resource* node, tool::slice<char16_t> text, uint32_t node_offset, gool::tflow::text_mark mark,
                   int32_t source_delta) override {
    if (!text.length) return;
    const uint32_t start = uint32_t(_text.size());
    _text.push(text);
    _a.add_run(node, start, text.length, node_offset, mark).source_delta = source_delta;
  }
  void append_object(tool::resource* node) override {
    const uint32_t start = uint32_t(_text.size());
    _text.push(0);
    _a.add_run(node, start, 1, 0, gool::tflow::text_mark());
  }

 private:
  text_analysis& _a;
  tool::array<char16_t>& _text;
};

}  // namespace

text_run& text_analysis::add_run(tool::resource* node, uint32_t start, uint32_t length, uint32_t node_offset,
                                 gool::tflow::text_mark mark) {
  if (_runs.size()) _runs.last().next = _runs.size();
  run_link& l = _runs[_runs.push(run_link())];
  l.run.node = node;
  l.run.mark = mark;
  l.run.start = start;
  l.run.length = length;
  l.run.node_offset = node_offset;
  l.run.set_level(_source.style_of(l.run).rtl ? 1 : 0);
  return l.run;
}

int text_analysis::split(int index, uint32_t at) {
  run_link tail = _runs[index];
  text_run& head = _runs[index].run;
  head.cut_at(at, tail.run);
  const int added = _runs.size();
  _runs[index].next = added;
  _runs.push(tail);
  return added;
}

int text_analysis::run_at(uint32_t pos) const {
  for (int i = 0; i >= 0 && i < _runs.size(); i = _runs[i].next)
    if (_runs[i].run.contains(pos)) return i;
  return -1;
}

void text_analysis::cover(int first, uint32_t start, uint32_t length, tool::array<int>& out) {
  out.clear();
  int i = first;
  while (i >= 0 && !_runs[i].run.contains(start)) i = _runs[i].next;
  if (i < 0) return;
  if (_runs[i].run.start < start) i = split(i, start);
  const uint32_t end = start + length;
  for (; i >= 0 && _runs[i].run.start < end; i = _runs[i].next) {
    const text_run& r = _runs[i].run;
    if (r.start + r.length > end) split(i, end);
    out.push(i);
  }
}

void text_analysis::isolate_controls() {
  tool::array<int> pieces;
  for (int i = _runs.size() - 1; i >= 0; --i) {
    text_run& r = _runs[i].run;
    if (r.is_object(_text)) {
      r.set_no_visual(false);
      continue;
    }
    const uint32_t start = r.start, end = r.start + r.length;
    for (uint32_t p = start; p < end;) {
      if (_text[p] >= 0x20) {
        ++p;
        continue;
      }
      uint32_t q = p;
      while (q < end && _text[q] < 0x20) ++q;
      cover(i, p, q - p, pieces);
      for (int k : pieces) _runs[k].run.set_no_visual(true);
      p = q;
    }
  }
}

namespace {

// A language tag of Chinese or Japanese ("ja", "zh-Hant", "ja_JP").
bool chinese_or_japanese(const tool::ustring& language) {
  const tool::slice<char16_t> l = language.chars();
  if (l.length < 2 || (l.length > 2 && l[2] != u'-' && l[2] != u'_')) return false;
  const char16_t a = char16_t(l[0] | 0x20), b = char16_t(l[1] | 0x20);
  return (a == u'j' && b == u'a') || (a == u'z' && b == u'h');
}

// The invisible format characters that take no part in shaping: the bidi
// marks, embeddings, overrides and isolates, the zero-width space, the
// word joiner and the byte order mark. They draw nothing in any face, so
// one the run's face lacks looks for no face of its own: a fallback face
// would lend the line its ascent and descent, and split the run.
bool invisible_format_character(uint32_t cp) {
  return cp == 0x061C || cp == 0x200B || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         cp == 0x2060 || (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

}  // namespace

void text_analysis::mark_breaks() {
  const int n = _text.size();
  _breaks.size(n);
  tool::array<tool::line_break> opportunities(n);
  if (_breaks.size() != n || opportunities.size() != n) return;
  // Each character breaks at its run's strictness; text that is all of
  // the initial one needs no list of them.
  tool::array<tool::line_break_strictness> strictness;
  for (int i = 0; i >= 0 && i < _runs.size(); i = _runs[i].next) {
    const text_run& r = _runs[i].run;
    const tool::line_break_strictness s = _source.style_of(r).line_break;
    if (s == tool::line_break_strictness::normal && !strictness.size()) continue;
    if (!strictness.size()) {
      strictness.size(n, tool::line_break_strictness::normal);
      if (strictness.size() != n) {
        _breaks.clear();  // the analysis fails
        return;
      }
    }
    for (uint32_t p = r.start; p < r.start + r.length && p < uint32_t(n); ++p) strictness[int(p)] = s;
  }
  // Where lines may break: the Unicode line breaking algorithm's
  // opportunities (after white space, between ideographs, after a hyphen;
  // never inside "3.14" or "example.com"); lines must break after a line
  // feed or a carriage return, the other hard breaks (form feed, line
  // and paragraph separators) only allowing a break.
  tool::line_breaks(tool::slice<char16_t>(_text.head(), uint32_t(n)), opportunities.head(),
                    tool::slice<tool::line_break_strictness>(strictness.head(), uint32_t(strictness.size())),
                    chinese_or_japanese(_source.language()));
  line_breakpoint scratch;
  line_breakpoint* prev = &scratch;
  char16_t prev_c = 0;
  for (int i = 0; i < n; ++i) {
    const char16_t c = _text[i];
    line_breakpoint& b = _breaks[i];
    b.bits = uint8_t((is_space_separator(c) ? 0x10 : 0) | (c == 0xAD ? 0x20 : 0));
    b.set_before(gool::tflow::BREAK_MAY_NOT);
    b.set_after(gool::tflow::BREAK_MAY_NOT);
    const tool::line_break o = opportunities[i];
    if (o == tool::line_break::mandatory && (prev_c == u'\r' || prev_c == u'\n')) {
      prev->set_after(gool::tflow::BREAK_MUST);
      b.set_before(gool::tflow::BREAK_CAN);
    } else if (o != tool::line_break::none) {
      prev->set_after(gool::tflow::BREAK_CAN);
      b.set_before(gool::tflow::BREAK_CAN);
    }
    prev = &b;
    prev_c = c;
  }
}

bool text_analysis::resolve_levels() {
  const int n = _text.size();
  tool::array<uint8_t> embedding(n), levels(n);
  if (embedding.size() != n || levels.size() != n) return false;
  // A run whose style's direction is the paragraph's stands at the
  // paragraph's level; one of the other direction (an inline box with its
  // own `dir` or `direction`) is embedded at the next level of its
  // direction above it: right to left in a left-to-right paragraph at 1,
  // left to right in a right-to-left one at 2 (at 0 its text would stand
  // below the paragraph, and the line would not read from the right).
  const uint8_t paragraph = _rtl ? 1 : 0;
  for (int i = 0; i >= 0 && i < _runs.size(); i = _runs[i].next) {
    const text_run& r = _runs[i].run;
    const bool rtl = (r.level() & 1) != 0;
    const uint8_t level = rtl == _rtl ? paragraph : uint8_t(paragraph + 1);
    for (uint32_t p = r.start; p < r.start + r.length; ++p) embedding[int(p)] = level;
  }
  resolve_bidi_levels(_text, embedding, paragraph, levels.target());
  // A run splits where the level changes inside it.
  for (int i = 0; i >= 0 && i < _runs.size(); i = _runs[i].next) {
    const uint32_t start = _runs[i].run.start, end = start + _runs[i].run.length;
    _runs[i].run.set_level(levels[int(start)]);
    for (uint32_t p = start + 1; p < end; ++p) {
      if (levels[int(p)] == levels[int(p - 1)]) continue;
      i = split(i, p);
      _runs[i].run.set_level(levels[int(p)]);
    }
  }
  return true;
}

void text_analysis::choose_fonts() {
  const text_style& own = _source.paragraph_style();
  const tool::ustring language = _source.language();
  tool::array<int> pieces;
  // Whether the font has the ASCII characters, asked once each per font
  // (-1 not yet asked): most text asks for few characters very often.
  const xgl::font* known_font = nullptr;
  int8_t known_ascii[128];
  for (int i = _runs.size() - 1; i >= 0; --i) {
    text_run& r = _runs[i].run;
    const text_style& st = _source.style_of(r);
    r.font = st.font.ptr();
    if (r.is_object(_text)) {
      r.set_no_visual(false);
      continue;
    }
    if (&st != &own && !wraps(st.white_space) && r.length) {
      const uint32_t first = r.start, last = r.start + r.length - 1;
      for (uint32_t p = first + 1; p < last; ++p) {
        forbid(_breaks[p], true);
        forbid(_breaks[p], false);
      }
      forbid(_breaks[first], true);
      if (_breaks[last].after() != gool::tflow::BREAK_MUST) _breaks[last].set_before(gool::tflow::BREAK_MAY_NOT);
    }
    // Control characters are drawn with no width: no font is looked for.
    if (!st.font || r.is_no_visual()) continue;
    if (known_font != st.font.ptr()) {
      known_font = st.font.ptr();
      for (int8_t& k : known_ascii) k = -1;
    }
    auto has_glyph = [&](uint32_t cp) {
      if (cp >= 128) return st.font->has_glyph(cp);
      if (known_ascii[cp] < 0) known_ascii[cp] = st.font->has_glyph(cp) ? 1 : 0;
      return known_ascii[cp] == 1;
    };
    const uint32_t end = r.start + r.length;
    for (uint32_t p = r.start; p < end;) {
      tool::slice<char16_t> rest(_text.head() + p, end - p);
      const uint32_t cp = tool::utf16_take(rest);
      const uint32_t after = end - rest.length;
      // Emoji draw from a colour face whatever the run's font has: the
      // characters drawn as emoji by default (unless a text presentation
      // selector follows) and any character an emoji presentation selector
      // follows, with the rest of their sequence.
      const uint32_t next = after < end ? peek_code_point(_text, after, end) : 0;
      if (next != tool::text_presentation_selector &&
          (tool::is_emoji_presentation(cp) || next == tool::emoji_presentation_selector) &&
          !(st.font->face() && st.font->face()->colour())) {
        tool::handle<xgl::font> colour;
        if (app_instance()->get_emoji_font(colour, *st.font, cp) && colour) {
          const uint32_t q = emoji_sequence_end(_text, cp, after, end);
          cover(i, p, q - p, pieces);
          for (int k : pieces) _runs[k].run.font = colour.ptr();
          p = q;
          continue;
        }
      }
      if (has_glyph(cp) || invisible_format_character(cp)) {
        p = after;
        continue;
      }
      const int script = tool::char_script_class(cp);
      tool::handle<xgl::font> fallback;
      if (!app_instance()->get_fallback_font(fallback, st.families.chars(), *st.font, language.chars(), script, cp) ||
          !fallback) {
        p = after;
        continue;
      }
      uint32_t q = after;
      while (q < end) {
        tool::slice<char16_t> more(_text.head() + q, end - q);
        const uint32_t next = tool::utf16_take(more);
        if (has_glyph(next) || tool::char_script_class(next) != script || !fallback->has_glyph(next)) break;
        q = end - more.length;
      }
      cover(i, p, q - p, pieces);
      for (int k : pieces) _runs[k].run.font = fallback.ptr();
      p = q;
    }
  }
}

bool text_analysis::analyze(text_flow_data& flow) {
  _rtl = _source.paragraph_style().rtl;
  _text.clear();
  _runs.clear();
  _breaks.clear();
  flow.text.clear();
  flow.runs.clear();
  flow.breakpoints.clear();
  collector c(*this, _text);
  _source.walk(c);
  if (!_text.size() && _source.is_single_empty_text()) {
    // A thin space gives an empty line its height.
    _text.push(0x2009);
    add_run(nullptr, 0, 1, 0, gool::tflow::text_mark());
  }
  // The text moves to the flow once analysed (it is not copied): a
  // failed allocation fails the analysis, the flow keeping the text.
  struct hand_over {
    tool::array<char16_t>& from;
    tool::array<char16_t>& to;
    ~hand_over() { to.swap(from); }
  } text_to_flow{_text, flow.text};
  if (!_text.size()) return true;
  isolate_controls();
  mark_breaks();
  if (_breaks.size() != _text.size()) return false;
  if (!resolve_levels()) return false;
  choose_fonts();
  flow.breakpoints.swap(_breaks);
  flow.runs.size(_runs.size());
  if (flow.runs.size() != _runs.size()) return false;
  int k = 0;
  for (int i = 0; i >= 0 && k < _runs.size(); i = _runs[i].next) flow.runs[k++] = _runs[i].run;
  return true;
}

void text_analysis::shape(text_flow_data& flow) {
  const int n = flow.text.size();
  flow.glyph_indices.clear();
  flow.advances.clear();
  flow.glyph_offsets.clear();
  flow.cluster_map.clear();
  if (!n) {
    flow.glyphs_shaped();
    return;
  }
  // Most text shapes to a glyph a code unit or fewer: room for that, so
  // that no array holds much more than its glyphs; more grows as usual.
  // The offsets are kept only from the first glyph moved off its pen on
  // (its predecessors' zeros filled in then).
  const int room = n + 16;
  flow.glyph_indices.reserve(room);
  flow.advances.reserve(room);
  flow.glyph_offsets = tool::array<gool::tflow::glyph_offset>();
  flow.cluster_map.size(n);
  auto push_offset = [&](float dx, float dy) {
    if (dx == 0 && dy == 0 && !flow.glyph_offsets.size()) return;
    flow.glyph_offsets.size(flow.glyph_indices.size() - 1, gool::tflow::glyph_offset());
    flow.glyph_offsets.push(gool::tflow::glyph_offset{dx, dy});
  };
  const tool::string language = tool::to_utf8(_source.language());
  // A run's glyphs are pushed as the shaper hands them over, their clusters
  // counted from the run's start, and its cluster map filled: every code
  // unit of a cluster maps to the cluster's first glyph (a surrogate pair
  // or a ligature is one cluster). The glyphs come in logical order, their
  // clusters never decreasing, so the map is filled as they come: up to a
  // new cluster's first code unit with the glyph of the cluster before it.
  struct filling {
    text_run* r = nullptr;
    uint32_t length = 0, mapped = 0, current = 0;
  } at;
  auto open_run = [&](text_run& r) {
    r.first_glyph = uint32_t(flow.glyph_indices.size());
    r.glyph_count = 0;
    at = filling{&r, r.chars(flow.text).length, 0, 0};
  };
  auto map_to = [&](uint32_t end) {
    uint32_t* map = flow.cluster_map.head() + at.r->start;
    for (; at.mapped < end; ++at.mapped) map[at.mapped] = at.current;
  };
  auto push_glyph = [&](const shaped_glyph& sg, uint32_t cluster) {
    const uint32_t k = uint32_t(flow.glyph_indices.size()) - at.r->first_glyph;
    if (cluster < at.length && cluster > at.mapped) {
      map_to(cluster);
      at.current = k;
    }
    flow.glyph_indices.push(sg.glyph);
    flow.advances.push(at.r->is_no_visual() ? 0.0f : sg.advance);
    push_offset(sg.dx, sg.dy);
    ++at.r->glyph_count;
  };
  auto close_run = [&] { map_to(at.length); };
  // Runs shaped as one text: of one font and analysis, left to right, each
  // going on where the one before it ends (two text nodes of one style).
  auto joins = [&](const text_run& a, const text_run& b) {
    return a.font && a.font.ptr() == b.font.ptr() && a.analysis == b.analysis && !a.is_rtl() && a.length && b.length &&
           a.start + a.length == b.start && !a.is_object(flow.text) && !b.is_object(flow.text);
  };
  for (int i = 0; i < flow.runs.size();) {
    text_run& first = flow.runs[i];
    if (first.is_object(flow.text)) {
      first.first_glyph = uint32_t(flow.glyph_indices.size());
      flow.glyph_indices.push(0);
      flow.advances.push(_source.object_width(first));
      push_offset(0, 0);
      flow.cluster_map[first.start] = 0;
      first.glyph_count = 1;
      ++i;
      continue;
    }
    int end = i + 1;
    while (end < flow.runs.size() && joins(flow.runs[end - 1], flow.runs[end])) ++end;
    if (end - i > 1) {
      // A kerning pair or a contextual form whose letters stand in two
      // runs is set as in one run; each run takes the glyphs of its own
      // clusters. A run whose first code unit starts no cluster (a
      // ligature of letters of two runs) undoes what was pushed and
      // leaves the runs to be shaped one by one.
      const text_run& last = flow.runs[end - 1];
      const int glyphs_before = flow.glyph_indices.size(), offsets_before = flow.glyph_offsets.size();
      int k = i;
      bool apart = false;
      open_run(flow.runs[k]);
      static_cast<const xgl::font*>(first.font.ptr())
          ->text_to_glyphs(
              tool::slice<char16_t>(flow.text.head() + first.start, last.start + last.length - first.start), false,
              language.c_str(), [&](const shaped_glyph& sg) {
                if (apart) return;
                while (k + 1 < end && sg.cluster >= flow.runs[k + 1].start - first.start) {
                  if (!at.r->glyph_count || sg.cluster != flow.runs[k + 1].start - first.start) {
                    apart = true;
                    return;
                  }
                  close_run();
                  open_run(flow.runs[++k]);
                }
                push_glyph(sg, sg.cluster - (at.r->start - first.start));
              });
      if (!apart && k + 1 == end && at.r->glyph_count) {
        close_run();
        i = end;
        continue;
      }
      flow.glyph_indices.size(glyphs_before);
      flow.advances.size(glyphs_before);
      if (flow.glyph_offsets.size() > offsets_before) flow.glyph_offsets.size(offsets_before);
    }
    for (; i < end; ++i) {
      text_run& r = flow.runs[i];
      open_run(r);
      const xgl::font* f = static_cast<const xgl::font*>(r.font.ptr());
      const tool::slice<char16_t> chars = r.chars(flow.text);
      if (f && chars.length)
        f->text_to_glyphs(chars, r.is_rtl(), language.c_str(),
                          [&](const shaped_glyph& sg) { push_glyph(sg, sg.cluster); });
      close_run();
    }
  }
  flow.glyphs_shaped();
}

bool analyze_text(text_source& source, text_flow_data& flow) {
  text_analysis a(source);
  if (!a.analyze(flow)) return false;
  a.shape(flow);
  return true;
}

namespace {

// A shadow's blur outside the glyph shapes: the glyphs drawn into a group
// over their ink grown by the blur (within the clip), blurred there, the
// shapes themselves cut out again, the group composed. False, drawing
// nothing, when the group would take more than `room` pixels; the pixels
// it took are taken from `room`.
bool draw_outer_blur(canvas& c, const xgl::font& font, const cairo_glyph_t* glyphs, int count, const paint& pt,
                     float blur, uint64_t& room) {
  cairo_scaled_font_t* sf = font.scaled_font();
  cairo_t* cr = c.context();
  double ux = 1, uy = 0;
  cairo_user_to_device_distance(cr, &ux, &uy);
  const double sigma = (0.57735 * blur + 0.5) * std::hypot(ux, uy);
  // A stack blur of radius r spreads like a Gaussian of variance r(r + 2) / 6.
  const double wanted = std::sqrt(1 + 6 * sigma * sigma) - 1;
  const int radius = std::isfinite(wanted) ? int(std::lround(std::min(wanted, 65535.0))) : 65535;
  // The ink in device pixels (cairo answers it from the first glyph's
  // origin), grown by what the blur reaches.
  cairo_text_extents_t ink;
  cairo_scaled_font_glyph_extents(sf, glyphs, count, &ink);
  double x1 = glyphs[0].x + ink.x_bearing, y1 = glyphs[0].y + ink.y_bearing;
  double x2 = x1 + ink.width, y2 = y1 + ink.height;
  {
    double xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
    x1 = y1 = INFINITY, x2 = y2 = -INFINITY;
    for (int i = 0; i < 4; ++i) {
      cairo_user_to_device(cr, &xs[i], &ys[i]);
      x1 = std::min(x1, xs[i]), y1 = std::min(y1, ys[i]), x2 = std::max(x2, xs[i]), y2 = std::max(y2, ys[i]);
    }
  }
  const gool::recti clip = c.device_clip();
  const double reach = radius + 1.0;
  const double left = std::max(double(clip.p1.x), std::floor(x1 - reach)),
               top = std::max(double(clip.p1.y), std::floor(y1 - reach)),
               right = std::min(double(clip.p2.x), std::ceil(x2 + reach)),
               bottom = std::min(double(clip.p2.y), std::ceil(y2 + reach));
  if (!(right > left) || !(bottom > top)) return true;
  const double pixels = (right - left) * (bottom - top);
  if (pixels > double(room)) return false;
  room -= uint64_t(pixels);
  cairo_save(cr);
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_clip(cr);
  cairo_set_matrix(cr, &m);
  cairo_push_group_with_content(cr, CAIRO_CONTENT_COLOR_ALPHA);
  draw_font_glyphs(c, font, glyphs, count, pt);
  cairo_surface_t* s = cairo_get_group_target(cr);
  if (radius > 0 && cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE) {
    cairo_surface_flush(s);
    argb* data = reinterpret_cast<argb*>(cairo_image_surface_get_data(s));
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const ptrdiff_t stride = cairo_image_surface_get_stride(s) / 4;
    if (data && w > 0 && h > 0) {
      gool::stack_blurrer b;
      b.pass(data, h, w, stride, 1, radius);
      b.pass(data, w, h, 1, stride, radius);
    }
    cairo_surface_mark_dirty(s);
  }
  paint cut = pt;
  cut.source.reset();
  cut.color = argb(0, 0, 0, 255);
  cut.op = CAIRO_OPERATOR_DEST_OUT;
  draw_font_glyphs(c, font, glyphs, count, cut);
  cairo_pop_group_to_source(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_paint(cr);
  cairo_restore(cr);
  return true;
}

}  // namespace

void glyph_pen_positions(const text_flow_data& flow, uint32_t first, uint32_t count, bool rtl, float* out) {
  // The pen moves in double: over thousands of glyphs a float pen drifts.
  double pen = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t k = first + i;
    const float advance = k < uint32_t(flow.advances.size()) ? flow.advances[int(k)] : 0;
    if (rtl) pen -= advance;
    out[i] = float(pen);
    if (!rtl) pen += advance;
  }
}

void draw_glyph_run(graphics& gfx, const text_flow_data& flow, const xgl::font& font, uint32_t first, uint32_t count,
                    bool rtl, float x, float y, argb color, tool::slice<text_shadow> shadows) {
  canvas* c = gfx.get_canvas();
  cairo_scaled_font_t* sf = font.scaled_font();
  if (!c || !sf || !count) return;
  if (uint64_t(first) + count > uint64_t(flow.glyph_indices.size()) ||
      uint64_t(first) + count > uint64_t(flow.advances.size()))
    return;
  // Runs of up to 255 glyphs are placed without allocating.
  cairo_glyph_t fixed[255];
  float fixed_pens[255];
  tool::array<cairo_glyph_t> more;
  tool::array<float> more_pens;
  cairo_glyph_t* glyphs = fixed;
  float* pens = fixed_pens;
  if (count > 255) {
    more.size(int(count));
    more_pens.size(int(count));
    glyphs = more.head();
    pens = more_pens.head();
  }
  glyph_pen_positions(flow, first, count, rtl, pens);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t k = first + i;
    const bool has_offset = k < uint32_t(flow.glyph_offsets.size());
    glyphs[i].index = flow.glyph_indices[int(k)];
    glyphs[i].x = pens[i] + (has_offset ? flow.glyph_offsets[int(k)].advance_offset : 0);
    glyphs[i].y = has_offset ? flow.glyph_offsets[int(k)].ascender_offset : 0;
  }
  gfx.text_paint.color = color;
  // The graphics' text rendering: sub-pixel over an opaque ground, grey
  // otherwise.
  gfx.text_paint.subpixel_text = gfx.is_cleartype_text();
  auto place = [&](float ox, float oy) {
    for (uint32_t i = 0; i < count; ++i) {
      glyphs[i].x += ox;
      glyphs[i].y += oy;
    }
  };
  uint64_t& frame = gfx.text_shadow_pixels;
  const uint64_t frame_left = frame < max_frame_text_shadow_pixels ? max_frame_text_shadow_pixels - frame : 0;
  uint64_t room = std::min(max_text_shadow_pixels, frame_left);
  const uint64_t had = room;
  for (const text_shadow& sh : shadows) {
    paint p = gfx.text_paint;
    p.color = sh.color;
    p.antialias = true;
    place(x + sh.dx, y + sh.dy);
    if (!(sh.blur > 0))
      draw_font_glyphs(*c, font, glyphs, int(count), p);
    else if (!draw_outer_blur(*c, font, glyphs, int(count), p, sh.blur, room))
      html::report_paint_bound(gfx.current_element, html::paint_bound::text_shadow_work, max_text_shadow_pixels);
    place(-(x + sh.dx), -(y + sh.dy));
  }
  frame += had - room;
  place(x, y);
  draw_font_glyphs(*c, font, glyphs, int(count), gfx.text_paint);
}

}  // namespace xgl
