// The layout dump: a walk over what layout computed, written in the format
// html_layout_dump.h states.
#include "engine/html/layout/html_layout_dump.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_class_words.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/style/html_used_style.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

using point = gool::geom::point_t<int>;
using rect = gool::geom::rect_t<int>;

// Characters of a line's text the dump shows.
constexpr uint32_t LINE_TEXT_CHARS = 16;

// The checks run in this order because each guards the next: a null element or an empty handle
// ends the test before the record is compared or the style asked for. The shared null record is
// told apart by its address, so a record whose box is empty still counts as a box.
bool has_box(view* v, const element* e) {
  return e && e->ldata && e->ldata.ptr() != element::null_layout_data() && !used_style_of(v, e).is_collapsed();
}

// The record of a text block whose flow is built (shaped again when it
// rests); null otherwise.
const text_block::layout_data* built_flow_of(view* v, element* e) {
  if (!e->is_text_block()) return nullptr;
  const layout_data* d = e->ldata.ptr();
  // The type test makes the cast at the end sound. The valid flag is tested before shown_flow is
  // called, so a flow that was not built is left alone and the block simply gets no lines.
  if (!d || !d->is_of_type(text_block::layout_data::class_id()) || !d->valid) return nullptr;
  static_cast<text_block*>(e)->shown_flow(v);
  // The handle is read again after shown_flow instead of reusing d, so the caller gets the record
  // the element holds once that call is done.
  return static_cast<const text_block::layout_data*>(e->ldata.ptr());
}

// Gathers the dump as bytes in one growing buffer. The surrogate tests are static because
// write_lines uses them too, to cut a line's text at whole characters.
class writer {
 public:
  void put(tool::slice<char> s) { out.push(s.start, s.length); }
  void put(const char* s) { put(tool::make_slice(s)); }
  void put(char c) { out.push(c); }
  void number(int64_t n) {
    // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of room.
    // It writes no terminator, hence the length taken from r.ptr.
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, n);
    out.push(buffer, uint32_t(r.ptr - buffer));
  }
  void indent(int depth) {
    for (int i = 0; i < depth; ++i) put("  ");
  }
  void box(const rect& r) {
    put(" (");
    number(r.p1.x);
    put(", ");
    number(r.p1.y);
    put(", ");
    // Widened before subtracting, so edges far apart cannot overflow int. Edges 10 and 110 give a
    // width of 100.
    number(int64_t(r.p2.x) - r.p1.x);
    put(", ");
    number(int64_t(r.p2.y) - r.p1.y);
    put(')');
  }
  void hex4(uint32_t u) {
    static const char digits[] = "0123456789abcdef";
    put("\\u");
    // Takes the top four bits first: 0x200B gives 2, 0, 0, b. Only the low 16 bits are shown,
    // which is enough for a UTF-16 unit.
    for (int shift = 12; shift >= 0; shift -= 4) put(digits[(u >> shift) & 0xF]);
  }
  // The characters quoted and escaped as the format says.
  void quoted(tool::slice<char16_t> text) {
    put('"');
    for (uint32_t i = 0; i < text.length; ++i) {
      const char16_t c = text.start[i];
      // Decided before is_invisible is asked, because that test accepts every surrogate and would
      // escape both halves of a good pair.
      const bool pair = is_high_surrogate(c) && i + 1 < text.length && is_low_surrogate(text.start[i + 1]);
      if (c == u'"' || c == u'\\') {
        put('\\');
        put(char(c));
      } else if (c == u'\n') {
        put("\\n");
      } else if (c == u'\t') {
        put("\\t");
      } else if (pair) {
        put(tool::to_utf8(tool::slice<char16_t>(text.start + i, 2)).chars());
        // Steps over the low half; the loop's own increment passes the high one.
        ++i;
      } else if (is_invisible(c)) {
        hex4(c);
      } else {
        put(tool::to_utf8(tool::slice<char16_t>(text.start + i, 1)).chars());
      }
    }
    put('"');
  }

  static bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
  static bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
  // Controls, spaces other than U+0020, invisible format characters and
  // a surrogate without its partner: what a reader could not tell apart.
  static bool is_invisible(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c != u' ' && tool::is_space(c)) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xD800 && c <= 0xDFFF);
  }

  tool::array<char> out;
};

// A whole pixel of a fractional edge, halves away from zero.
int pixel(float f) { return int(std::lround(f)); }

void write_lines(writer& w, const text_block::layout_data& f, point origin, int depth) {
  const tool::slice<char16_t> text(f.text.head(), uint32_t(f.text.size()));
  for (int n = 0; n < f.lines.size(); ++n) {
    const gool::tflow::text_line& l = f.lines[n];
    bool placed = false;
    float left = 0, right = 0;
    // last_glyph_run is inclusive. The second bound keeps the index inside glyph_runs whatever the
    // line says.
    for (int g = l.first_glyph_run; g <= l.last_glyph_run && g < f.glyph_runs.size(); ++g) {
      const gool::tflow::glyph_run& piece = f.glyph_runs[g];
      const int first = int(piece.first_glyph);
      const float width =
          gool::tflow::text_flow_data::sum_advances(first, first + int(piece.glyph_count), f.placing_advances());
      // A right-to-left piece is placed by its right edge: x 50 with width 20 covers 30 to 50.
      const float a = piece.is_rtl() ? piece.x - width : piece.x, b = a + width;
      // The first piece sets both edges. Without the flag the initial 0 would count as an edge,
      // and a line whose pieces start at 40 would seem to begin at 0.
      left = placed && left < a ? left : a;
      right = placed && right > b ? right : b;
      placed = true;
    }
    w.indent(depth);
    w.put("line ");
    w.number(l.start);
    w.put('-');
    w.number(l.end);
    // Each edge is rounded by itself and the width is their difference: 0.5 to 10.4 becomes 1 to
    // 10, 9 wide, though the piece measures 9.9.
    const int x1 = pixel(left), x2 = pixel(right);
    w.box(rect(origin.x + x1, origin.y + l.y, origin.x + x2, origin.y + l.y + l.height));
    w.put(' ');
    // Both ends are clamped to the text, so a range reaching past it gives a shorter or empty
    // quote and no read out of bounds.
    const uint32_t start = l.start < text.length ? l.start : text.length;
    const uint32_t end = l.end < text.length ? l.end : text.length;
    // The first characters, a surrogate pair counting as one.
    uint32_t shown = start;
    // Counts characters while shown moves in UTF-16 units, so 16 pairs take 32 units. A pair cut
    // by the line's end counts as a lone surrogate, and quoted escapes it.
    for (uint32_t chars = 0; shown < end && chars < LINE_TEXT_CHARS; ++chars) {
      const bool pair =
          shown + 1 < end && writer::is_high_surrogate(text[shown]) && writer::is_low_surrogate(text[shown + 1]);
      shown += pair ? 2 : 1;
    }
    w.quoted(tool::slice<char16_t>(text.start + start, shown - start));
    w.put('\n');
  }
}

void write_name(writer& w, const element* e) {
  w.put(tag::symbol_name(e->tag.val()).chars());
  const tool::ustring id = e->attributes.get(symbol_v(ATTR_ID));
  if (id.length()) {
    w.put('#');
    w.put(tool::to_utf8(id).chars());
    return;
  }
  const tool::ustring classes = e->attributes.get(symbol_v(ATTR_CLASS));
  bool first = true;
  // The walk goes on over the remaining words; the flag makes the callback ignore them.
  class_words::each_word(classes.chars(), [&](uint32_t, uint32_t start, uint32_t length) {
    if (!first) return;
    first = false;
    w.put('.');
    w.put(tool::to_utf8(tool::slice<char16_t>(classes.c_str() + start, length)).chars());
  });
}

bool is_generated_box_of(const element* e, const element* c) {
  const css_content* pc = e->generated_content();
  return pc && (c == pc->before.ptr() || c == pc->after.ptr() || c == pc->marker.ptr() || c == pc->shade.ptr());
}

// Declared ahead because write_box and write_children call each other down the tree.
void write_children(writer& w, view* v, element* e, int depth, bool in_text);

// The element must have a layout record, which is dereferenced here untested: layout_dump checks
// the root and has_box checks each child.
void write_box(writer& w, view* v, element* e, int depth) {
  const layout_data& d = *e->ldata;
  const point at = e->painted_position(v);
  w.indent(depth);
  write_name(w, e);
  w.box(d.border_box_at(at));
  rect marker;
  if (e->list_marker_rect(v, marker)) {
    w.put(" marker");
    // list_marker_rect answers relative to the item's origin, so the painted position is added to
    // both corners.
    w.box(rect(at.x + marker.p1.x, at.y + marker.p1.y, at.x + marker.p2.x, at.y + marker.p2.y));
  }
  w.put('\n');
  if (const text_block::layout_data* f = built_flow_of(v, e))
    write_lines(w, *f, at - e->content_scroll_offset(), depth + 1);
  write_children(w, v, e, depth + 1, e->is_text_block());
}

// Inline content is entered at the same depth with in_text still set, so a box inside nested spans
// is indented as the text block's own child. write_box sets the flag anew for each box.
void write_children(writer& w, view* v, element* e, int depth, bool in_text) {
  tool::array<tool::handle<element>> kids;
  e->collect_children_with_pseudo(kids);
  // Only a generated box can come twice (as a pseudo-element and as a
  // layout child of a flow that holds it): the four are remembered.
  const element* generated[4] = {};
  int generated_seen = 0;
  for (int i = 0; i < kids.size(); ++i) {
    element* c = kids[i].ptr();
    if (is_generated_box_of(e, c)) {
      bool seen = false;
      for (int j = 0; j < generated_seen && !seen; ++j) seen = generated[j] == c;
      // Skips the whole subtree of the repeated box, not just its line.
      if (seen) continue;
      if (generated_seen < 4) generated[generated_seen++] = c;
    }
    // Inline content of a text block has no box: its text is in the
    // block's lines, and its atomic boxes belong to the block's flow.
    if (in_text && c->flows_inline(v))
      write_children(w, v, c, depth, true);
    else if (has_box(v, c))
      write_box(w, v, c, depth);
  }
}

}  // namespace

tool::string layout_dump(view* v, element* root) {
  if (!root || !root->ldata || root->ldata.ptr() == element::null_layout_data()) return tool::string();
  writer w;
  write_box(w, v, root, 0);
  // The buffer has no terminator, so its length is passed along.
  return tool::string(w.out.head(), uint32_t(w.out.size()));
}

}  // namespace html
