// gool::tflow: the records of a text flow that the text analysis of a back
// end fills and the line layout of the text blocks reads - the paragraph's
// text, its analysed runs, the line-break properties and cluster map of
// every text position, and the shaped glyphs.
//
// The arrays run side by side. `breakpoints` and `cluster_map` have one
// entry per text position; `glyph_indices` and `advances` one per glyph,
// and so does `glyph_offsets` unless every glyph stands on its pen (no
// offset), when it is empty: most text has no offsets, and a paragraph
// keeps its glyphs while it stays laid out. Whoever gives a glyph an offset
// first gives every glyph its zero (hold_offsets). `layout_advances`, the
// advances lines are placed with, is empty while they are the shaped ones
// (most text: no tab, no justification, no inline box wider or narrower
// than its shaped advance), else one per glyph; placing_advances reads
// whichever holds, and set_placing_advance makes the copy on the first
// advance that differs. A position's cluster_map value is its
// cluster's first glyph counted from its run's first glyph, in 32 bits: a
// run may hold any number of glyphs. The runs cover the text from position
// 0 in order, without gaps, and their glyph ranges follow one another in
// the same order. An inline element occupies one text position holding 0,
// forms a run of length 1 and has one glyph (id 0) whose advance is its
// width. An otherwise empty flow holds the single character U+2009.
//
// Line layout adds the pieces placed on lines (`glyph_runs`, each line's
// pieces in visual order) and the lines themselves, top to bottom; a line
// names its pieces by an inclusive index range and its text by a half-open
// position range. A run's stretch of a line longer than a piece may hold
// is placed as consecutive pieces (split_piece_glyphs).
//
// The records live below the document layer: a run refers to its node and
// to its cached mark style as plain resources, which the document layer
// owns and casts back.
#pragma once

#include <cstdint>

#include "engine/gool/gool_font.h"
#include "engine/gool/gool_types.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace gool {
namespace tflow {

// Break conditions of a line_breakpoint, before or after a position.
enum break_condition : uint8_t { BREAK_NEUTRAL = 0, BREAK_CAN = 1, BREAK_MAY_NOT = 2, BREAK_MUST = 3 };

// One byte per text position: bits 0-1 the condition before it, bits 2-3
// the condition after it, bit 4 white space (a space separator), bit 5 a
// soft hyphen.
struct line_breakpoint {
  uint8_t bits = 0;

  int before() const { return bits & 3; }
  int after() const { return (bits >> 2) & 3; }
  bool is_whitespace() const { return (bits & 0x10) != 0; }
  bool is_soft_hyphen() const { return (bits & 0x20) != 0; }
  void set_before(int c) { bits = uint8_t((bits & ~3) | (c & 3)); }
  void set_after(int c) { bits = uint8_t((bits & ~0x0C) | ((c & 3) << 2)); }
};
static_assert(sizeof(line_breakpoint) == 1);

// The text mark (a spell-check mark and the like) that covers a run: the
// node that holds it and its value.
struct text_mark {
  tool::resource* node = nullptr;
  uint32_t value = 0;
  bool is_empty() const { return node == nullptr; }
};

// An analysed run of the text.
struct text_run {
  // Bits of `analysis`.
  static constexpr uint32_t script_mask = 0x3FF;       // bits 0-9, the script id
  static constexpr uint32_t no_visual_bit = 1u << 15;  // shaped without visible glyphs
  static constexpr uint32_t level_shift = 16;          // bits 16-20, the bidi level
  static constexpr uint32_t number_substitution_bit = 1u << 24;
  static constexpr uint32_t sideways_bit = 1u << 29;

  uint32_t node_offset = 0;  // the first character's position in its node's text
  uint32_t start = 0;
  uint32_t length = 0;
  // The characters of its node the run stands for less its length: 0 but
  // where a case mapping wrote a character as several (uppercase writes
  // "ß" as "SS"), a run of its own then.
  int32_t source_delta = 0;
  uint32_t first_glyph = 0;
  uint32_t glyph_count = 0;
  uint32_t analysis = 0;
  tool::handle<tool::resource> mark_style;  // cache of the mark's style
  tool::handle<gool::font> font;            // cache of the run's font
  text_mark mark;
  tool::handle<tool::resource> node;  // the text node or inline element

  bool contains(uint32_t pos) const { return pos >= start && pos - start < length; }
  uint32_t source_length() const { return uint32_t(int32_t(length) + source_delta); }
  // Whether the node position at (in its node's text) is one of the run's.
  bool holds_source(uint32_t at) const { return at >= node_offset && at - node_offset < source_length(); }
  // The node position of the text position pos, in [start, start + length]:
  // a position inside the characters one source character became stands
  // before that character.
  uint32_t source_at(uint32_t pos) const {
    const uint32_t k = pos - start;
    if (!source_delta) return node_offset + k;
    return node_offset + (k >= length ? source_length() : uint32_t(uint64_t(k) * source_length() / length));
  }
  // The text position of the node position at, in [node_offset,
  // node_offset + source_length()].
  uint32_t text_at(uint32_t at) const {
    const uint32_t k = at - node_offset;
    if (!source_delta) return start + k;
    const uint32_t n = source_length();
    return start + (k >= n ? length : uint32_t(uint64_t(k) * length / n));
  }
  // Cuts the run at the text position pos inside it: it keeps what stands
  // before, `tail` (a copy of it) takes the rest, each with its source.
  void cut_at(uint32_t pos, text_run& tail) {
    const uint32_t source_end = node_offset + source_length();
    tail.start = pos;
    tail.length = start + length - pos;
    tail.node_offset = source_at(pos);
    tail.source_delta = int32_t(source_end - tail.node_offset) - int32_t(tail.length);
    length = pos - start;
    source_delta = int32_t(tail.node_offset - node_offset) - int32_t(length);
  }
  tool::slice<char16_t> chars(tool::slice<char16_t> text) const {
    if (start >= text.length) return tool::slice<char16_t>();
    const uint32_t n = length < text.length - start ? length : text.length - start;
    return tool::slice<char16_t>(text.start + start, n);
  }
  // A run that stands for an inline element.
  bool is_object(tool::slice<char16_t> text) const { return length == 1 && start < text.length && text[start] == 0; }
  int level() const { return int((analysis >> level_shift) & 0x1F); }
  void set_level(int l) { analysis = (analysis & ~(0x1Fu << level_shift)) | (uint32_t(l & 0x1F) << level_shift); }
  bool is_rtl() const { return (level() & 1) != 0; }
  bool is_sideways() const { return (analysis & sideways_bit) != 0; }
  bool is_no_visual() const { return (analysis & no_visual_bit) != 0; }
  void set_no_visual(bool on) { analysis = on ? analysis | no_visual_bit : analysis & ~no_visual_bit; }
};

// The advance offset and ascender offset of one glyph, as the shaper gives
// them.
struct glyph_offset {
  float advance_offset = 0;
  float ascender_offset = 0;
};

// A piece of text or an inline element placed on a line.
struct glyph_run {
  tool::handle<tool::resource> mark_style;
  tool::handle<tool::resource> node;
  tool::handle<gool::font> font;
  // The left edge of a left-to-right piece, the right edge of a
  // right-to-left one.
  float x = 0;
  uint32_t first_glyph = 0;
  uint32_t glyph_count = 0;
  uint8_t bidi_level = 0;
  bool sideways = false;
  uint8_t valign = 0;
  uint32_t line = 0;
  text_mark mark;

  bool is_rtl() const { return (bidi_level & 1) != 0; }
};

// One line of the flow. Positions are in the flow's coordinates.
struct text_line {
  int32_t y = 0;         // top of the line
  int32_t baseline = 0;  // from the top to the baseline (the line's ascent)
  int32_t height = 0;    // ascent plus descent
  int32_t first_glyph_run = 0;
  int32_t last_glyph_run = -1;  // inclusive
  uint32_t start = 0;           // first text position of the line
  uint32_t end = 0;             // the text position after the line
  // The printed page that shows the line; 0 on no page.
  uint16_t page = 0;
  // What the line's exact top lies beyond y, in 64ths of a pixel (-32 to
  // 31): the layout sums the lines' fractional heights exactly and rounds
  // each top from the sum.
  int16_t top_fraction = 0;

  int glyph_run_count() const { return last_glyph_run >= first_glyph_run ? last_glyph_run - first_glyph_run + 1 : 0; }
};

// A cursor over the text: a position and the run that contains it (its
// index and the position after it). A fresh cursor is {0, 0, 0}; seeking
// makes it consistent.
struct text_pos {
  uint32_t pos = 0;
  uint32_t run = 0;
  uint32_t run_end = 0;
};

// What analysis and shaping produce for one paragraph, and what line
// layout places of it.
struct text_flow_data {
  tool::array<char16_t> text;
  tool::array<text_run> runs;
  tool::array<line_breakpoint> breakpoints;
  tool::array<uint32_t> cluster_map;
  tool::array<uint16_t> glyph_indices;
  tool::array<float> advances;
  // The advances used for placing when line layout changed any of the
  // shaped ones (tab stops, justification, inline-element widths): a copy
  // of `advances` with those changes; empty otherwise.
  tool::array<float> layout_advances;
  tool::array<glyph_offset> glyph_offsets;
  // The pieces placed on lines, line by line, and the lines.
  tool::array<glyph_run> glyph_runs;
  tool::array<text_line> lines;
  // The colour override of the paragraph's own text, set by the block's
  // owner; undefined (the text takes its styles' colours) unless set.
  gool::color_v color;

  // Glyph runs hold fewer glyphs than this.
  static constexpr uint32_t max_glyph_run_glyphs = 10000;
  // The most glyphs line layout puts into one piece.
  static constexpr uint32_t split_piece_glyphs = max_glyph_run_glyphs - 1;

  // True for the placeholder text of an empty flow.
  bool is_placeholder() const { return text.size() == 1 && text[0] == 0x2009; }
  // The placing advances start as the shaped ones (no copy held).
  void glyphs_shaped() { layout_advances = tool::array<float>(); }
  // The advances the glyphs are placed with, one per glyph.
  tool::slice<float> placing_advances() const {
    const tool::array<float>& a = layout_advances.size() ? layout_advances : advances;
    return tool::slice<float>(a.head(), uint32_t(a.size()));
  }
  // Gives glyph g the placing advance w: the copy of the shaped advances is
  // made when w is the first to differ from them. A glyph past the shaped
  // ones is left alone.
  void set_placing_advance(uint32_t g, float w) {
    if (g >= uint32_t(advances.size())) return;
    if (layout_advances.size() != advances.size()) {
      if (advances[int(g)] == w) return;
      layout_advances = advances;
    }
    layout_advances[int(g)] = w;
  }
  // One offset per glyph from now on (zeros where there were none).
  void hold_offsets() {
    if (glyph_offsets.size() < glyph_indices.size()) glyph_offsets.size(glyph_indices.size(), glyph_offset());
  }

  int line_count() const { return lines.size(); }
  // The last position a caret stands before: text length - 1, less one
  // more when the character before the last one is a line feed; never
  // below 0.
  int last_caret_pos() const;
  // The sum of values[i] for from <= i < to (indices outside the array
  // count nothing).
  static float sum_advances(int from, int to, tool::slice<float> values);
  // Appends a piece; a count of max_glyph_run_glyphs or more is reported
  // and stored all the same. Answers the new piece's index.
  int add_glyph_run(const glyph_run& piece);
  int add_line(const text_line& line) {
    lines.push(line);
    return lines.size() - 1;
  }
  // Empties every array (the colour stays).
  void clear_records();
  // Empties every array and gives its memory back (the colour stays).
  void release_records();
};

}  // namespace tflow
}  // namespace gool
