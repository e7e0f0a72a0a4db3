// d2d::setup_text_flow: the Direct2D back end's analysis and shaping of a
// text block's flow through the DirectWrite text analyser. One call
//  1. collects the element's content into the flow's text (the engine's
//     shared collection, in the element's white-space mode), one run per
//     piece, each starting at its style's direction;
//  2. takes the line-break opportunities, bidi levels and scripts of the
//     whole text from the analyser (d2d::text_analysis is its source and
//     its sink);
//  3. keeps only the outer and the mandatory break opportunities of a run
//     whose own style does not wrap;
//  4. gives every stretch that the run's font cannot show a fallback font,
//     splitting runs at the stretch's edges (an emoji and what joins it
//     stay one stretch);
//  5. copies the breaks and the runs, in text order, into the flow;
//  6. shapes every run (glyphs, cluster map, advances, offsets) with the
//     OpenType features its style asks for.
// The records filled are those of gool_text_flow.h, as the vector back
// end fills them, so that line layout, hit tests and drawing read both
// back ends alike. An otherwise empty flow of one empty or white-space
// text node holds U+200B. An inline element is one U+0000 and one glyph
// 0 as wide as its outer width; runs of control characters have no
// visual shapes and advance 0.
//
// Failure: without an analyser the flow stays as it was and the answer is
// false; a failed analysis leaves the collected text with no runs and no
// breaks (false); a run whose shaping fails keeps no glyphs, the others
// are shaped. A run whose font has no glyph for its first printable
// character gets 0xFFFD for each of its glyphs.
//
// Costs: one analyser per call, three passes over the text, then one
// GetGlyphs (two when the room was short) and one placement call per run.
// The glyph arrays are sized once from estimate_glyph_count and grow only
// for a run that does not fit.
//
// Everything runs on the UI thread inside layout; the objects of one call
// are private to it.
#pragma once

#include <cstdint>

#include "engine/html/layout/text/html_text_analysis.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/tool/tl_com.h"
#include "platform/d2d/pl_dwrite_analysis.h"

namespace html {
class style;
}

namespace d2d {

// The glyph room first given to a text of n UTF-16 units: n * 3 / 2 + 16,
// computed wide and never above max_glyph_room.
constexpr uint32_t max_glyph_room = 0x0FFFFFFFu;
uint32_t estimate_glyph_count(uint64_t n);

// U+200D ZERO WIDTH JOINER and the skin-tone modifiers U+1F3FB-U+1F3FF.
bool is_emoji_joiner(uint32_t code_point);
// The code point at the start of the text without taking it (0 when
// empty).
uint32_t peek_code_point(tool::slice<char16_t> text);

// The OpenType features a style's font-variant-ligatures (bits: 1
// no-common, 2 no-discretionary, 4 no-historical, 8 no-contextual; 255
// none; 0 the font's defaults) and font-variant-caps (0 normal .. 6
// titling-caps) ask for, written in order into `out`; answers how many
// (never more than 7).
int typographic_features(int ligatures, int caps, DWRITE_FONT_FEATURE (&out)[16]);

// Room for a run's shaping properties: 256 entries inside itself, a heap
// block only for more.
template <class T> class shaping_scratch {
 public:
  static constexpr uint32_t inline_room = 256;
  // False when the block could not be had (the room is then 0).
  bool reserve(uint32_t n);
  T* data() { return _heap.size() ? _heap.head() : _inline; }
  uint32_t room() const { return _heap.size() ? uint32_t(_heap.size()) : _room; }
  bool on_heap() const { return _heap.size() != 0; }

 private:
  T _inline[inline_room];
  uint32_t _room = inline_room;
  tool::array<T> _heap;
};

// The analyser's source and sink for one paragraph; built, used and
// dropped by one setup_text_flow call, which holds it for as long as the
// analyser may call it.
class text_analysis
    : public html::tflow::text_analysis,
      public com::base<text_analysis,
                       com::list<IDWriteTextAnalysisSource,
                                 com::list<IDWriteTextAnalysisSink, com::list<IUnknown, com::list_nil>>>> {
 public:
  text_analysis() = default;
  ~text_analysis() override = default;

  // Steps 1-5 into the flow's text, runs and breakpoints; false when an
  // analysis fails.
  bool analyze(html::view* v, html::element* e, tool::slice<tool::handle<html::node>> nodes,
               IDWriteTextAnalyzer* analyzer, html::tflow::text_flow& flow);
  // Step 6 for every run.
  void shape(html::view* v, html::element* e, html::tflow::text_flow& flow, IDWriteTextAnalyzer* analyzer);
  // One run: its glyphs from `g` on, which moves past them.
  void shape_run(html::view* v, html::tflow::text_flow& flow, html::element* e, IDWriteTextAnalyzer* analyzer,
                 uint32_t run, uint32_t& g);

  // IDWriteTextAnalysisSource
  HRESULT GetTextAtPosition(UINT32 position, const WCHAR** text, UINT32* length) override;
  HRESULT GetTextBeforePosition(UINT32 position, const WCHAR** text, UINT32* length) override;
  DWRITE_READING_DIRECTION GetParagraphReadingDirection() override;
  HRESULT GetLocaleName(UINT32 position, UINT32* length, const WCHAR** locale) override;
  HRESULT GetNumberSubstitution(UINT32 position, UINT32* length, IDWriteNumberSubstitution** substitution) override;
  // IDWriteTextAnalysisSink
  HRESULT SetScriptAnalysis(UINT32 position, UINT32 length, const DWRITE_SCRIPT_ANALYSIS* analysis) override;
  HRESULT SetLineBreakpoints(UINT32 position, UINT32 length, const DWRITE_LINE_BREAKPOINT* breakpoints) override;
  HRESULT SetBidiLevel(UINT32 position, UINT32 length, UINT8 explicit_level, UINT8 resolved_level) override;
  HRESULT SetNumberSubstitution(UINT32 position, UINT32 length, IDWriteNumberSubstitution* substitution) override;

 private:
  // Calls fn for each run covering [position, position + length), split
  // at the range's edges.
  template <class F> void for_runs(UINT32 position, UINT32 length, F fn);
  void suppress_breaks(const gool::tflow::text_run& r);
  void assign_fallback_fonts(html::view* v, html::style* s, uint32_t run);

  // The languages handed out by GetLocaleName, kept so their characters
  // stay valid while the analyser reads them.
  tool::array<tool::ustring> _locales;
  tool::ustring _language;
};

// The analysis and shaping of the element's content nodes into its flow;
// true when the analysis succeeded or the text is empty.
bool setup_text_flow(html::view* v, html::element* e, html::tflow::text_flow& flow,
                     tool::slice<tool::handle<html::node>> nodes);
// The same with a given analyser (tests wrap the layer's).
bool setup_text_flow(html::view* v, html::element* e, html::tflow::text_flow& flow,
                     tool::slice<tool::handle<html::node>> nodes, IDWriteTextAnalyzer* analyzer);
// setup_text_flow in the form the text flow calls its back end's analysis
// (html_text_flow.h, text_flow_analyzer); the application registers it.
void analyze_element_text(html::view* v, html::element* e, html::tflow::text_flow& flow,
                          tool::slice<tool::handle<html::node>> nodes);

}  // namespace d2d
