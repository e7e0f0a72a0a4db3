// xgl::text_analysis: the vector back end's analysis of a paragraph. It
// fills a text flow record (gool_text_flow.h) from a paragraph's inline
// content: collects the text and its runs, splits control characters into
// zero-width runs of their own, marks the line-break properties of every
// position, gives every run its bidi level (splitting runs where the
// level changes), picks a font for every run (splitting off the characters the
// run's font lacks into runs of a fallback font) and shapes the runs into
// glyphs with HarfBuzz. xgl::draw_glyph_run draws a shaped piece with its
// text shadows.
//
// The document side is reached through xgl::text_source: it walks the
// paragraph's content (text already transformed and collapsed as its
// style asks) and answers the style of each run. The view of the vector
// back end implements it over elements; tests implement it over plain
// runs.
//
// Break rule, position by position (bits of gool::tflow::line_breakpoint):
// both conditions start at "may not"; after a line feed, or a carriage
// return not followed by a line feed, a break must follow; elsewhere a
// break can follow where the Unicode line breaking algorithm allows one
// (tl_line_break.h), each character judged at the strictness of its run's
// style (CSS line-break) and the paragraph's language telling Chinese and
// Japanese text. A run whose style forbids wrapping keeps only the
// mandatory breaks inside it.
#pragma once

#include "engine/gool/gool_text_flow.h"
#include "engine/gool/gool_types.h"
#include "engine/tool/tl_line_break.h"
#include "engine/tool/tl_string_t.h"
#include "engine/xgl/xgl_font.h"

namespace xgl {

using gool::argb;

class graphics;

// What the analysis asks of the style of a run.
struct text_style {
  tool::handle<xgl::font> font;  // the view's font for the style
  bool rtl = false;              // direction right to left
  int white_space = 0;           // 0 normal, 1 nowrap, 2 pre, 3 pre-wrap, ...
  tool::line_break_strictness line_break = tool::line_break_strictness::normal;
  tool::ustring families;  // the font-family list, for fallback
};

// A text shadow resolved for drawing: offsets and blur in pixels.
struct text_shadow {
  float dx = 0, dy = 0, blur = 0;
  argb color;
};

// Appends the pieces of a paragraph's content to the analysis.
class text_collector {
 public:
  virtual ~text_collector() = default;
  // A piece of text of a node (`node_offset`: where it starts in the
  // node's own text), with the mark its characters carry (none: empty);
  // `source_delta` is the run's (gool::tflow::text_run), 0 but for the
  // characters a case mapping wrote one character as.
  virtual void append_text(tool::resource* node, tool::slice<char16_t> text, uint32_t node_offset,
                           gool::tflow::text_mark mark, int32_t source_delta) = 0;
  // An inline element that does not flow as text: one position holding 0.
  virtual void append_object(tool::resource* node) = 0;
};

// The paragraph's document side.
class text_source {
 public:
  virtual ~text_source() = default;
  // The paragraph element's own style, and its language.
  virtual const text_style& paragraph_style() = 0;
  virtual tool::ustring language() = 0;
  // Hands the content's pieces to the collector, in order.
  virtual void walk(text_collector& out) = 0;
  // The content is exactly one text node whose own text is empty.
  virtual bool is_single_empty_text() = 0;
  // The style of the run's node.
  virtual const text_style& style_of(const gool::tflow::text_run& run) = 0;
  // An inline element's width for the view, laid out first when needed.
  virtual float object_width(const gool::tflow::text_run& run) = 0;
};

class text_analysis {
 public:
  explicit text_analysis(text_source& source) : _source(source) {}

  // Steps before shaping: text, runs, controls, breaks, fonts. The flow's
  // text, runs and break properties are replaced. False when memory ran
  // out on the way (the flow keeps what was stored by then).
  bool analyze(gool::tflow::text_flow_data& flow);
  // Glyphs of every run, the cluster map and the placing advances.
  void shape(gool::tflow::text_flow_data& flow);

  // Appends a run linked after the last one added.
  gool::tflow::text_run& add_run(tool::resource* node, uint32_t start, uint32_t length, uint32_t node_offset,
                                 gool::tflow::text_mark mark);

  // The parts of analyze, exposed for their own tests.
  void isolate_controls();
  void mark_breaks();
  // The runs' levels: each starts at its style's direction and resolves
  // by its characters (xgl_bidi_levels.h); a run splits where its level
  // changes. False when memory ran out.
  bool resolve_levels();

 private:
  struct run_link {
    gool::tflow::text_run run;
    int next = -1;
  };
  // Splits the run at a text position inside it; the new run takes the
  // rest and is linked after it. Answers the new run's index.
  int split(int index, uint32_t at);
  // The runs from `first` that cover [start, start + length), split at
  // both ends, their indices in order.
  void cover(int first, uint32_t start, uint32_t length, tool::array<int>& out);
  int run_at(uint32_t pos) const;
  void choose_fonts();

  text_source& _source;
  tool::array<char16_t> _text;
  tool::array<run_link> _runs;
  tool::array<gool::tflow::line_breakpoint> _breaks;
  bool _rtl = false;
};

// The analysis and the shaping of a paragraph into the flow; false (and
// no shaping) when the analysis fails.
bool analyze_text(text_source& source, gool::tflow::text_flow_data& flow);

// The pen position of each of `count` glyphs from `first`, from 0: left to
// right each glyph stands where the advances before it end; right to left
// its own advance is subtracted first.
void glyph_pen_positions(const gool::tflow::text_flow_data& flow, uint32_t first, uint32_t count, bool rtl, float* out);

// Draws `count` glyphs of the flow from `first` with the font at (x, y):
// x advances from 0 by each glyph's advance (right to left: the advance is
// subtracted before the glyph is placed), each glyph moved by the offsets
// the shaper gave it. Shadows are drawn first, in list order, each at its offset; a
// blurred shadow is blurred outside the glyph shapes only, in a layer over
// the glyphs' ink grown by the blur (within the clip). The blurred layers of
// one run cover at most max_text_shadow_pixels pixels in all, and those of
// every run one graphics draws (a frame) max_frame_text_shadow_pixels: the
// layers past either bound are left out, said once for the element being
// painted.
inline constexpr uint64_t max_text_shadow_pixels = uint64_t(1) << 22;
inline constexpr uint64_t max_frame_text_shadow_pixels = uint64_t(1) << 24;
void draw_glyph_run(graphics& gfx, const gool::tflow::text_flow_data& flow, const xgl::font& font, uint32_t first,
                    uint32_t count, bool rtl, float x, float y, argb color, tool::slice<text_shadow> shadows);

}  // namespace xgl
