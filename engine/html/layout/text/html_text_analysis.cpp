#include "engine/html/layout/text/html_text_analysis.h"

#include <string>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/style/html_used_style.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_unicode.h"

namespace html {
namespace tflow {

int char_class(char16_t c) {
  switch (c) {
    case 0x09:
    case 0x0B:
    case 0x0C:
    case 0x20: return 0;
    case 0x0D: return 5;
    case 0x0A: return 6;
    case u'"':
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'{':
    case u'}': return 3;
    case u'!':
    case u'#':
    case u'$':
    case u'%':
    case u'&':
    case u'\'':
    case u'*':
    case u'+':
    case u',':
    case u'-':
    case u'.':
    case u'/':
    case u':':
    case u';':
    case u'<':
    case u'=':
    case u'>':
    case u'?':
    case u'\\':
    case u'^':
    case u'|': return 4;
    case 0xAD: return 7;
    case 0xA0: return 11;
    case 0x2009:
    case 0x200B: return 10;
    case 0x200E: return 12;
    case 0x200F: return 13;
    default: break;
  }
  if (c <= 0x1F) return 0;  // the controls other than tab, LF, VT, FF and CR
  if (c >= u'0' && c <= u'9') return 2;
  if (c >= 0xFF10 && c <= 0xFF19) return 2;
  if (c >= 0xFF21 && c <= 0xFF3A) return 1;
  if (c >= 0x0590 && c <= 0x07FF) return 9;
  if (c >= 0x2004 && c <= 0x2007) return 10;
  if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0xAC00 && c <= 0xD7AF)) return 14;
  if (c >= 0xD800 && c <= 0xDFFF) return 15;
  if (c >= 0x3000) return 8;
  return 1;
}

bool ends_word(char16_t c) {
  const int k = char_class(c);
  return k == 0 || k == 3 || k == 4 || k == 5 || k == 6 || tool::is_space(c);
}

void capitalize(tool::writable_slice<char16_t> text, bool in_word) {
  // A word's first letter or digit is its start: punctuation before it
  // ('"questions"') leaves the start to it.
  bool word_start = !in_word;
  for (uint32_t i = 0; i < text.length; ++i) {
    const char16_t c = text.start[i];
    if (ends_word(c)) {
      word_start = true;
    } else if (word_start && tool::is_alnum(c)) {
      text.start[i] = tool::to_upper_char(c);
      word_start = false;
    }
  }
}

namespace {

bool language_is(tool::slice<char16_t> language, char16_t a, char16_t b) {
  return language.length >= 2 && language[0] == a && language[1] == b;
}

const text_mark& mark_at(tool::slice<text_mark> marks, uint32_t i) {
  static const text_mark none;
  return i < marks.length ? marks[i] : none;
}

bool same_mark(const text_mark& a, const text_mark& b) { return a.node == b.node && a.value == b.value; }

// The marks of the characters [from, from + length) of a text, one per
// character, each naming the text and its set (mark_set_id), so that runs
// split where the set changes; an empty slice when none carries any.
tool::slice<text_mark> marks_of(html::text* t, uint32_t from, uint32_t length, tool::array<text_mark>& out) {
  out.clear();
  if (!t->marks.size()) return tool::slice<text_mark>();
  out.size(int(length));
  bool any = false;
  uint64_t last_bits = 0;
  uint32_t last_id = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const mark_set m = t->char_marks(int32_t(from + i));
    if (m.is_empty()) continue;
    if (m.bits != last_bits) {
      last_bits = m.bits;
      last_id = mark_set_id(m);
    }
    out[int(i)] = text_mark{t, last_id};
    any = true;
  }
  return any ? tool::slice<text_mark>(out.head(), length) : tool::slice<text_mark>();
}

// Where a piece's characters start in its node's own text: a slice of the
// node's characters is measured from their start; anything else (the
// transformed copy, which has the node's length and is never trimmed) from
// its own start.
uint32_t source_base_offset(node* d, tool::slice<char16_t> piece) {
  if (!d || !d->is_text()) return 0;
  const tool::slice<char16_t> own = static_cast<text*>(d)->chars;
  if (own.length && piece.start >= own.start && piece.start <= own.start + own.length)
    return uint32_t(piece.start - own.start);
  return 0;
}

bool is_space_only_text(const text* t) {
  for (char16_t c : tool::slice<char16_t>(t->chars))
    if (!tool::is_space(c) || c == 0xA0) return false;
  return true;
}

// A cell, row or row group standing in the lines (not floated, not
// positioned): a part of the table CSS wraps around such a run.
bool is_table_part(view* v, node* n) {
  if (!n->is_element()) return false;
  const layout_values& s = used_style_of(v, static_cast<element*>(n)).layout();
  if (s.is_collapsed() || s.float_code != 0 || s.position >= 2) return false;
  const auto d = kw::display(s.display);
  return d == kw::display::table_cell || d == kw::display::table_row || d == kw::display::table_row_group;
}

// The nearest node of content[from] onwards in the step's direction that
// takes part in the lines: blank text, comments and elements not shown
// (a script, display none) are passed over.
node* displayed_neighbour(view* v, tool::slice<tool::handle<node>> content, int from, int step) {
  for (int k = from; k >= 0 && k < int(content.length); k += step) {
    node* n = content[k].ptr();
    if (!n || n->is_comment()) continue;
    if (n->is_text()) {
      if (is_space_only_text(static_cast<text*>(n))) continue;
      return n;
    }
    if (n->is_element() && !static_cast<element*>(n)->is_displayed(v)) continue;
    return n;
  }
  return nullptr;
}

// Whether the anonymous block `a` holds the first part of the split
// inline e: no box laid out before it is e's (the boxes after it may not
// be made yet while it is).
bool is_first_part_of(element* a, element* e) {
  element* p = a->parent_element();
  if (!p || !p->ldata || !p->ldata->is_of_type(block::layout_data::class_id())) return true;
  const tool::array<tool::handle<element>>& boxes = static_cast<block::layout_data*>(p->ldata.ptr())->children;
  for (int i = 0; i < boxes.size() && boxes[i].ptr() != a; ++i)
    if (boxes[i]->is_descendant_of(e, false)) return false;
  return true;
}

// Whether a piece holds more than collapsible spaces (which a line drops
// where nothing else stands beside them).
bool shows_content(tool::slice<char16_t> piece, bool collapse) {
  for (char16_t ch : piece)
    if (!collapse || !is_collapsible_space(ch)) return true;
  return false;
}

bool has_side_edges(view* v, element* e) { return inline_edge(v, e, false, 0) != 0 || inline_edge(v, e, true, 0) != 0; }

bool is_br_box(const element* e) {
  if (e->is_br()) return true;
  const int tag = e->tag.val();
  if (tag != tag::T_BEFORE && tag != tag::T_AFTER) return false;
  const element* owner = e->parent_element();
  return owner && owner->is_br();
}

}  // namespace

char16_t map_backslash(char16_t c, tool::slice<char16_t> language) {
  if (c != u'\\') return c;
  if (language_is(language, u'j', u'a')) return 0x00A5;
  if (language_is(language, u'k', u'o')) return 0x20A9;
  return c;
}

bool is_collapsible_space(char16_t c) { return c < 0x100 && c != 0xA0 && tool::is_space(c); }

namespace {
// The piece is the character of a float or of an absolutely placed box.
bool stands_out_of_flow(view* v, tool::slice<char16_t> piece, const node* n) {
  if (piece.length != 1 || piece[0] != 0 || !n || !n->is_element()) return false;
  const element* e = static_cast<const element*>(n);
  return !e->is_br() && (e->float_kind(v) != 0 || e->is_out_of_flow(v));
}
}  // namespace

bool is_empty_inline_piece(tool::slice<char16_t> piece, const node* n) {
  return piece.length == 1 && (piece[0] == empty_inline_char || piece[0] == empty_inline_end_char) && n &&
         n->is_element();
}

// --- collecting -------------------------------------------------------------------------

void text_analysis::count_piece(tool::slice<char16_t> piece, bool collapse) {
  if (shows_content(piece, collapse))
    ++pieces_taken;
  else if (piece.length && pieces_taken > 0)
    ++spaces_kept;
}

void text_analysis::collect_pieces(view* v, element* c, tool::slice<tool::handle<node>> content,
                                   const piece_receiver& out) {
  in_word = false;
  last_out = nullptr;
  out_of_flow_taken = 0;
  // Spaces trimmed away after a line break leave the break the last piece.
  const piece_receiver noted = [&](tool::slice<char16_t> t, tool::slice<text_mark> marks, node* n) {
    if (t.length) last_out = n;
    out(t, marks, n);
  };
  collect_pieces(v, c, content, noted, true);
}

bool text_analysis::collect_pieces(view* v, element* c, tool::slice<tool::handle<node>> content,
                                   const piece_receiver& out, bool paragraph_end, bool after_break) {
  const style& s = used_style_of(v, c);
  const bool collapse = style_code(s.white_space) <= 1;
  const int transform = style_code(s.text_transform);
  bool trim = after_break;
  for (uint32_t i = 0; i < content.length; ++i) {
    node* n = content[i].ptr();
    if (!n) continue;
    if (n->is_text()) {
      html::text* t = static_cast<html::text*>(n);
      if (collapse && is_space_only_text(t)) {
        // What stands before the text in the lines: the content before it
        // (generated content included), else its element's earlier
        // sibling, else, for text that opens an inline element, what the
        // paragraph took last before the element.
        node* before = i ? content[i - 1].ptr() : t->prev_sibling();
        if (!before) before = last_out;
        if (!before || before->is_br()) continue;
        // Blank text between parts of one table (cells in a line, the
        // elements not shown between them passed over) is no content of
        // the table's run.
        node* prev = displayed_neighbour(v, content, int(i) - 1, -1);
        node* next = displayed_neighbour(v, content, int(i) + 1, 1);
        if (prev && next && is_table_part(v, prev) && is_table_part(v, next)) continue;
      }
      tool::slice<char16_t> chars = t->chars;
      if (transform != 0) {
        tool::array<char16_t> copy;
        copy.push(chars);
        switch (transform) {
          case 1: capitalize(copy.target(), in_word); break;
          case 2:
            for (char16_t& ch : copy) ch = tool::to_upper_char(ch);
            break;
          case 3:
            for (char16_t& ch : copy) ch = tool::to_lower_char(ch);
            break;
          default: TOOL_ASSERT(false); break;
        }
        tool::array<text_mark> marks;
        count_piece(copy, collapse);
        if (transform == 2)
          hand_out_upper_case(t, copy, out);
        else
          out(copy, marks_of(t, 0, uint32_t(copy.size()), marks), n);
        note_last(copy);
        continue;
      }
      if (collapse && trim) {
        trim = false;
        uint32_t k = 0;
        while (k < chars.length && is_collapsible_space(chars[k])) ++k;
        tool::array<text_mark> marks;
        count_piece(tool::slice<char16_t>(chars.start + k, chars.length - k), collapse);
        out(tool::slice<char16_t>(chars.start + k, chars.length - k), marks_of(t, k, chars.length - k, marks), n);
        note_last(tool::slice<char16_t>(chars.start + k, chars.length - k));
        continue;
      }
      // Only the paragraph's last text loses its trailing spaces: the last
      // text of an inline element followed by more content keeps them.
      if (collapse && paragraph_end && i + 1 == content.length)
        while (chars.length && is_collapsible_space(chars[chars.length - 1])) --chars.length;
      tool::array<text_mark> marks;
      count_piece(chars, collapse);
      out(chars, marks_of(t, 0, chars.length, marks), n);
      note_last(chars);
      // A line feed that white-space preserves breaks the line there: the
      // collapsible spaces after it go as after a BR.
      if (!collapse && chars.length) trim = chars[chars.length - 1] == u'\n';
      continue;
    }
    if (!n->is_element()) continue;
    element* e = static_cast<element*>(n);
    if (!e->is_displayed(v) || style_code(used_style_of(v, e).visibility) == 3) continue;
    if (e->is_br()) {
      // A BR is a box of its own in the flow, the one the line breaks
      // after, whatever the white space; collapsible spaces after it go.
      e->set_owner(c);
      trim = true;
      static const char16_t break_char[1] = {0};
      ++pieces_taken;
      out(tool::slice<char16_t>(break_char, 1), tool::slice<text_mark>(), n);
      in_word = false;
      continue;
    }
    if (e->flows_inline(v) && c->is_synthetic() && e->splits_around_block(v)) {
      // An inline split around a block stands in an anonymous block's
      // content for an empty part of itself (html_layout.cpp): its first
      // part when the block after this one is its own, else its last.
      const char16_t& part = is_first_part_of(c, e) ? empty_inline_char : empty_inline_end_char;
      ++pieces_taken;
      out(tool::slice<char16_t>(&part, 1), tool::slice<text_mark>(), n);
      continue;
    }
    if (e->flows_inline(v)) {
      if (is_br_box(e)) trim = true;
      tool::array<tool::handle<node>> inner;
      e->collect_layout_content(v, inner);
      // A line break that ends the element's content trims the text after
      // the element as well.
      const uint32_t before = pieces_taken, spaces_before = spaces_kept, out_of_flow_before = out_of_flow_taken;
      trim = collect_pieces(v, e, inner, out, paragraph_end && i + 1 == content.length, trim) || is_br_box(e);
      if (pieces_taken == before && out_of_flow_taken != out_of_flow_before && !has_side_edges(v, e)) {
        // Floats or absolutely placed boxes alone in an element without
        // side edges: the line holds them as it holds them outside it.
        ++pieces_taken;
      } else if (pieces_taken == before && spaces_kept == spaces_before && !is_br_box(e)) {
        // (An element whose only content is a space standing after content
        // has that space in the line, trimmed at the line's end like any
        // other.)
        // An inline element with no content still has a box in the line:
        // one zero-width joiner of its own gives the line its font and
        // line-height, and its edges their place.
        // Only one with side edges is content of the elements around it:
        // an element holding nothing but edgeless empty ones is empty too.
        out(tool::slice<char16_t>(&empty_inline_char, 1), tool::slice<text_mark>(), n);
        if (has_side_edges(v, e)) ++pieces_taken;
        trim = false;
      }
      continue;
    }
    e->set_owner(c);
    static const char16_t object_char[1] = {0};
    const tool::slice<char16_t> object(object_char, 1);
    // A float or an absolutely placed box is nothing of its line: the
    // spaces after a line break still go after it, and an inline element
    // holding only such boxes is empty.
    if (stands_out_of_flow(v, object, e)) {
      ++out_of_flow_taken;
    } else {
      trim = false;
      ++pieces_taken;
      in_word = false;
    }
    out(object, tool::slice<text_mark>(), n);
  }
  return trim;
}

namespace {

// The upper case of c where it is more than one character (which the
// simple mapping leaves as c): "ß" is "SS", a Latin ligature its capitals.
// Empty for every other character.
tool::slice<char16_t> longer_upper_case(char16_t c) {
  auto of = [](const char16_t* s) { return tool::slice<char16_t>(s, uint32_t(std::char_traits<char16_t>::length(s))); };
  switch (c) {
    case 0x00DF: return of(u"SS");
    case 0x0149: return of(u"\u02BCN");
    case 0xFB00: return of(u"FF");
    case 0xFB01: return of(u"FI");
    case 0xFB02: return of(u"FL");
    case 0xFB03: return of(u"FFI");
    case 0xFB04: return of(u"FFL");
    case 0xFB05:
    case 0xFB06: return of(u"ST");
    default: return tool::slice<char16_t>();
  }
}

}  // namespace

void text_analysis::hand_out_upper_case(html::text* t, tool::slice<char16_t> copy, const piece_receiver& out) {
  // The stretches the simple mapping upper-cased go out as the copy's
  // parts, each character that upper-cases longer as its capitals: a run
  // of their own, which stands for that one character of the text.
  const tool::slice<char16_t> own = t->chars;
  tool::array<text_mark> marks;
  uint32_t from = 0;
  for (uint32_t k = 0; k <= copy.length; ++k) {
    const tool::slice<char16_t> longer =
        k < copy.length && k < own.length ? longer_upper_case(own[k]) : tool::slice<char16_t>();
    if (k < copy.length && !longer.length) continue;
    if (k > from) {
      copied_base = from;
      out(tool::slice<char16_t>(copy.start + from, k - from), marks_of(t, from, k - from, marks), t);
    }
    if (k < copy.length) {
      const tool::slice<text_mark> one = marks_of(t, k, 1, marks);
      tool::array<text_mark> spread;
      if (one.length)
        for (uint32_t j = 0; j < longer.length; ++j) spread.push(one[0]);
      copied_base = k;
      copied_delta = 1 - int32_t(longer.length);
      out(longer, spread, t);
      copied_delta = 0;
    }
    from = k + 1;
  }
  copied_base = -1;
}

void text_analysis::note_last(tool::slice<char16_t> piece) {
  // The last letter, digit or word end decides; punctuation alone leaves
  // the state as it was.
  for (uint32_t i = piece.length; i-- > 0;) {
    if (ends_word(piece[i])) {
      in_word = false;
      return;
    }
    if (tool::is_alnum(piece[i])) {
      in_word = true;
      return;
    }
  }
}

namespace {

// Appends the piece t to p run by run: `take` (position, mark) moves the
// characters of one run into p, advances the position past what it
// consumed and answers the run's source position in t; a run that appended
// something is reported, its source measured in the node's own text. With
// `join`, a run that goes on where the one before it ended, in the
// paragraph and in the source alike and under the same mark, is reported
// as part of it: text of single spaces is one run, not one a word.
template <class Take> void split_into_runs(node* d, uint32_t base, tool::slice<char16_t> t,
                                           tool::slice<text_mark> marks, tool::array<char16_t>& p,
                                           const run_receiver& out, bool join, Take take) {
  struct {
    uint32_t start = 0, length = 0, source = 0;
    text_mark mark;
  } held;
  auto flush = [&] {
    if (held.length) out(d, held.start, held.length, base + held.source, held.mark);
    held.length = 0;
  };
  uint32_t i = 0;
  while (i < t.length) {
    const uint32_t k = uint32_t(p.size());
    const text_mark m = mark_at(marks, i);
    const uint32_t source = take(i, m);
    const uint32_t appended = uint32_t(p.size()) - k;
    if (!appended) continue;
    if (join && held.length && k == held.start + held.length && source == held.source + held.length &&
        same_mark(held.mark, m)) {
      held.length += appended;
      continue;
    }
    flush();
    held.start = k;
    held.length = appended;
    held.source = source;
    held.mark = m;
  }
  flush();
}

}  // namespace

uint32_t text_analysis::piece_source_base(node* d, tool::slice<char16_t> t) const {
  return copied_base >= 0 ? uint32_t(copied_base) : source_base_offset(d, t);
}

void text_analysis::split_preserving(node* d, tool::slice<char16_t> t, tool::slice<text_mark> marks,
                                     tool::array<char16_t>& p, const run_receiver& out,
                                     tool::slice<char16_t> language) {
  split_into_runs(d, piece_source_base(d, t), t, marks, p, out, false, [&](uint32_t& i, const text_mark& m) {
    const uint32_t first = i;
    while (i < t.length) {
      if (i > first && !same_mark(mark_at(marks, i), m)) {
        // A run ends at a change of mark only after it took a character.
        if (!p.size()) TOOL_REPORT("text.length()");
        break;
      }
      const char16_t ch = t[i++];
      if (ch == u'\n' || ch == u'\r') {
        // CR LF is consumed as one line feed, a lone CR stands for one.
        if (ch == u'\r' && i < t.length && t[i] == u'\n') ++i;
        p.push(u'\n');
        break;
      }
      p.push(map_backslash(ch, language));
    }
    return first;
  });
}

void text_analysis::split_collapsing(node* d, tool::slice<char16_t> t, tool::slice<text_mark> marks,
                                     tool::array<char16_t>& p, const run_receiver& out, tool::slice<char16_t> language,
                                     bool out_of_flow) {
  split_into_runs(d, piece_source_base(d, t), t, marks, p, out, true, [&](uint32_t& i, const text_mark& m) {
    uint32_t source = i;
    const char16_t c0 = t[i];
    if (out_of_flow) {
      // A float's or an absolutely placed box's character stands between
      // spaces without parting them: out of the flow, it is nothing of the
      // line they stand in, so a space after it collapses with the one
      // before it (or before the out-of-flow boxes just before it), and
      // one after it at the paragraph's start goes.
      const bool after_space = !p.size() || ends_with_collapsed_space(p) ||
                               (p.last() == 0 && p.size() == space_seen_at && space_before_empty);
      p.push(c0);
      ++i;
      space_seen_at = uint32_t(p.size());
      space_before_empty = after_space;
    } else if (is_empty_inline_piece(t, d)) {
      // An empty inline element's character stands between spaces without
      // parting them: a space after it collapses with one before it.
      const bool after_space =
          !p.size() || ends_with_collapsed_space(p) || (p.size() == space_seen_at && space_before_empty);
      p.push(c0);
      ++i;
      space_seen_at = uint32_t(p.size());
      space_before_empty = after_space;
    } else if (is_collapsible_space(c0)) {
      // One space stands for the sequence (none at the paragraph's start,
      // nor after the space a sequence of the piece before became, nor
      // after an empty inline element standing after either); its source
      // is the sequence's last space. A preserved space before it keeps
      // it: only a collapsible space takes the ones after it.
      if (p.size() && !ends_with_collapsed_space(p) && !(p.size() == space_seen_at && space_before_empty)) {
        p.push(u' ');
        collapsed_space_end = uint32_t(p.size());
      }
      while (i < t.length && is_collapsible_space(t[i]) && same_mark(mark_at(marks, i), m)) source = i++;
    } else if (tool::is_space(c0)) {
      while (i < t.length && tool::is_space(t[i]) && !is_collapsible_space(t[i]) && same_mark(mark_at(marks, i), m))
        p.push(t[i++]);
    } else {
      while (i < t.length && !tool::is_space(t[i]) && same_mark(mark_at(marks, i), m))
        p.push(map_backslash(t[i++], language));
    }
    return source;
  });
}

void text_analysis::collect_paragraph(view* v, element* c, tool::slice<tool::handle<node>> content,
                                      tool::slice<char16_t> language, tool::array<char16_t>& paragraph) {
  const bool collapse = style_code(used_style_of(v, c).white_space) <= 1;
  const run_receiver add = [this](node* n, uint32_t start, uint32_t length, uint32_t node_offset, text_mark mark) {
    append_run(n, start, length, node_offset, mark);
  };
  // A text keeps or collapses its white space as the element holding it
  // says: a span of white-space normal inside a pre paragraph collapses.
  auto collapses = [&](node* n) {
    const element* holder = n && n->is_text() ? n->parent_element() : nullptr;
    return holder ? style_code(used_style_of(v, holder).white_space) <= 1 : collapse;
  };
  auto take = [&](tool::slice<char16_t> t, tool::slice<text_mark> marks, node* n) {
    if (collapses(n))
      split_collapsing(n, t, marks, paragraph, add, language, stands_out_of_flow(v, t, n));
    else
      split_preserving(n, t, marks, paragraph, add, language);
  };
  // An empty inline element without side edges only adds its line-height
  // to a line that holds something else: held back until content follows
  // it, and dropped where its line holds nothing more (a line of nothing
  // but such elements has no height). A line starts empty after a BR and
  // after a kept line feed (or carriage return) that ends a text, as a
  // preformatted block's last line feed before its empty ::after does.
  tool::array<node*> held;
  bool line_has_content = false;
  space_seen_at = 0;
  space_before_empty = false;
  collapsed_space_end = 0;
  collect_pieces(v, c, content, [&](tool::slice<char16_t> t, tool::slice<text_mark> marks, node* n) {
    if (is_empty_inline_piece(t, n)) {
      element* e = static_cast<element*>(n);
      if (!has_side_edges(v, e) && !line_has_content) {
        held.push(n);
        return;
      }
    }
    if (shows_content(t, collapse)) {
      for (node* h : held) take(tool::slice<char16_t>(&empty_inline_char, 1), tool::slice<text_mark>(), h);
      held.clear();
      line_has_content = !(n && n->is_element() && static_cast<element*>(n)->is_br());
      if (t.length && (t[t.length - 1] == u'\n' || t[t.length - 1] == u'\r') && n && n->is_text() && !collapses(n))
        line_has_content = false;
    }
    take(t, marks, n);
  });
  positions.size(paragraph.size());
  text = paragraph;
}

void text_analysis::collect_stretches(tool::slice<text_piece> pieces, tool::slice<char16_t> language,
                                      tool::array<char16_t>& paragraph) {
  const run_receiver add = [this](node* n, uint32_t start, uint32_t length, uint32_t node_offset, text_mark mark) {
    append_run(n, start, length, node_offset, mark);
  };
  for (const text_piece& piece : pieces) {
    if (!piece.n || !piece.n->is_text()) continue;
    const tool::slice<char16_t> own = static_cast<html::text*>(piece.n.ptr())->chars;
    if (piece.offset > own.length || piece.length > own.length - piece.offset) continue;
    split_preserving(piece.n, tool::slice<char16_t>(own.start + piece.offset, piece.length), tool::slice<text_mark>(),
                     paragraph, add, language);
  }
  positions.size(paragraph.size());
  text = paragraph;
}

// --- the run list -----------------------------------------------------------------------

gool::tflow::text_run& text_analysis::append_run(node* n, uint32_t start, uint32_t length, uint32_t node_offset,
                                                 text_mark mark) {
  const int index = runs.size();
  if (index > 0) runs[index - 1].next = uint32_t(index);
  runs.push(linked_run());
  linked_run& l = runs.last();
  l.run.node = n;
  l.run.start = start;
  l.run.length = length;
  l.run.node_offset = node_offset;
  l.run.source_delta = copied_delta;
  copied_delta = 0;
  l.run.mark = mark;
  l.next = none_next;
  return l.run;
}

void text_analysis::set_current_run(uint32_t p) {
  if (current_run < uint32_t(runs.size()) && runs[int(current_run)].run.contains(p)) return;
  for (int i = 0; i < runs.size(); ++i)
    if (runs[i].run.contains(p)) {
      current_run = uint32_t(i);
      return;
    }
  current_run = 0;
  TOOL_ASSERT(false);
}

void text_analysis::split_current_run(uint32_t p) {
  if (current_run >= uint32_t(runs.size())) return;
  const gool::tflow::text_run& cur = runs[int(current_run)].run;
  if (p <= cur.start || p - cur.start >= cur.length) return;
  const uint32_t d = p - cur.start;
  const int index = runs.size();
  linked_run copy = runs[int(current_run)];
  runs.push(copy);
  if (runs.size() != index + 1) return;
  linked_run& tail = runs[index];
  linked_run& head = runs[int(current_run)];
  head.run.cut_at(p, tail.run);
  head.next = uint32_t(index);
  current_run = uint32_t(index);
}

gool::tflow::text_run& text_analysis::fetch_next_run(uint32_t& n) {
  const uint32_t index = current_run;
  if (n < runs[int(index)].run.length) split_current_run(runs[int(index)].run.start + n);
  linked_run& l = runs[int(index)];
  current_run = l.next;
  n = n > l.run.length ? n - l.run.length : 0;
  return l.run;
}

}  // namespace tflow
}  // namespace html
