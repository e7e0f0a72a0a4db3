/*
 * Turns a block's content into positioned glyphs in two phases that share one text_analysis
 * object. The analyse phase collects text and runs, then hands the object to DirectWrite as source
 * and sink: the callbacks read `text` and write into `runs` and `positions`, which are copied to
 * the flow at the end. The shape phase works on the flow's copy alone and moves one glyph cursor
 * through the flow's arrays, run after run. Analysis has to succeed before shaping starts, and a
 * failure while shaping one run does not change the answer.
 */
#include "engine/d2d/d2d_text_analysis.h"

#include <algorithm>
#include <cstring>

#include "engine/d2d/d2d_application.h"
#include "engine/d2d/d2d_font.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_script_class.h"
#include "engine/tool/tl_ustring.h"

namespace d2d {

using gool::tflow::line_breakpoint;
using gool::tflow::text_run;

// The count is 64 bits wide so that n * 3 cannot wrap for any 32-bit length. 10 units give 31
// glyphs and 100 give 166; the constant 16 leaves a very short text some spare room.
uint32_t estimate_glyph_count(uint64_t n) {
  const uint64_t e = n * 3 / 2 + 16;
  return e > max_glyph_room ? max_glyph_room : uint32_t(e);
}

bool is_emoji_joiner(uint32_t cp) { return cp == 0x200D || (cp >= 0x1F3FB && cp <= 0x1F3FF); }

// The slice is a copy, so utf16_take shortens only this one and the caller's position stays where
// it was.
uint32_t peek_code_point(tool::slice<char16_t> text) { return text.length ? tool::utf16_take(text) : 0; }

// Ligature value 0 writes nothing and leaves the font's defaults, while any other value writes all
// five tags, on or off. Value 3 gives liga 0, clig 0, dlig 0, hlig 1, calt 1. The caps part adds
// at most two more, and an unknown caps value adds none.
int typographic_features(int ligatures, int caps, DWRITE_FONT_FEATURE (&out)[16]) {
  int n = 0;
  auto put = [&](char a, char b, char c, char d, UINT32 on) {
    out[n++] = DWRITE_FONT_FEATURE{dwrite_make_opentype_tag(a, b, c, d), on};
  };
  if (ligatures != 0) {
    const UINT32 common = (ligatures & 1) ? 0 : 1;
    put('l', 'i', 'g', 'a', common);
    put('c', 'l', 'i', 'g', common);
    put('d', 'l', 'i', 'g', (ligatures & 2) ? 0 : 1);
    put('h', 'l', 'i', 'g', (ligatures & 4) ? 0 : 1);
    put('c', 'a', 'l', 't', (ligatures & 8) ? 0 : 1);
  }
  TOOL_ASSERT(n <= 16);
  switch (caps) {
    case 1: put('s', 'm', 'c', 'p', 1); break;
    case 2:
      put('s', 'm', 'c', 'p', 1);
      put('c', '2', 's', 'c', 1);
      break;
    case 3: put('p', 'c', 'a', 'p', 1); break;
    case 4:
      put('p', 'c', 'a', 'p', 1);
      put('c', '2', 'p', 'c', 1);
      break;
    case 5: put('u', 'n', 'i', 'c', 1); break;
    case 6: put('t', 'i', 't', 'l', 1); break;
    default: break;
  }
  TOOL_ASSERT(n <= 16);
  return n;
}

// Contents are not carried from the inline room to the heap block, so callers must fill the buffer
// after the last reserve. A request of 256 or less succeeds without touching the heap; 300 makes a
// block of 300, which data() then hands out.
template <class T> bool shaping_scratch<T>::reserve(uint32_t n) {
  if (n <= room()) return true;
  if (n <= inline_room) return true;
  _heap.size(int(n));
  if (uint32_t(_heap.size()) != n) {
    _heap.clear();
    _room = 0;
    return false;
  }
  return true;
}

// The body of reserve is in this source file, so only the element types instantiated here can be
// linked from elsewhere. A new scratch type needs its own line.
template class shaping_scratch<DWRITE_SHAPING_TEXT_PROPERTIES>;
template class shaping_scratch<DWRITE_SHAPING_GLYPH_PROPERTIES>;
template class shaping_scratch<UINT16>;
template class shaping_scratch<DWRITE_GLYPH_OFFSET>;

// --- the source -----------------------------------------------------------------------------------

HRESULT text_analysis::GetTextAtPosition(UINT32 position, const WCHAR** out, UINT32* length) {
  if (!out || !length) return E_INVALIDARG;
  // Null with length 0 is how DirectWrite is told that the text has ended, so a position at or
  // past the end is an answer and not an error.
  if (position < text.length) {
    *out = text.start + position;
    *length = UINT32(text.length) - position;
  } else {
    *out = nullptr;
    *length = 0;
  }
  return S_OK;
}

HRESULT text_analysis::GetTextBeforePosition(UINT32 position, const WCHAR** out, UINT32* length) {
  if (!out || !length) return E_INVALIDARG;
  // The block before a position begins at the start of the text: position 3 gives the first three
  // units. Position 0 has nothing before it and gets null.
  if (position >= 1 && position <= text.length) {
    *out = text.start;
    *length = position;
  } else {
    *out = nullptr;
    *length = 0;
  }
  return S_OK;
}

DWRITE_READING_DIRECTION text_analysis::GetParagraphReadingDirection() {
  return rtl ? DWRITE_READING_DIRECTION_RIGHT_TO_LEFT : DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
}

HRESULT text_analysis::GetLocaleName(UINT32 position, UINT32* length, const WCHAR** locale) {
  if (!length || !locale) return E_INVALIDARG;
  *length = 0;
  *locale = nullptr;
  // The outputs are already null and 0 here, so a position without a run or node answers S_OK with
  // no locale.
  if (!runs.size()) return S_OK;
  set_current_run(position);
  if (current_run >= uint32_t(runs.size())) return S_OK;
  html::node* n = html::tflow::run_node(runs[int(current_run)].run);
  if (!n) return S_OK;
  // The string is stored first and the pointer taken from the stored copy, because the analyser
  // reads it after this method has returned.
  _locales.push(n->get_lang());
  *locale = static_cast<const char16_t*>(_locales.last());
  *length = position < text.length ? UINT32(text.length) - position : 0;
  return S_OK;
}

// Answers that no substitution applies from the position to the end of the text, so the analyser
// need not ask again for each run.
HRESULT text_analysis::GetNumberSubstitution(UINT32 position, UINT32* length, IDWriteNumberSubstitution** out) {
  if (!length || !out) return E_INVALIDARG;
  *out = nullptr;
  *length = position < text.length ? UINT32(text.length) - position : 0;
  return S_OK;
}

// --- the sink ---------------------------------------------------------------------------------------

template <class F> void text_analysis::for_runs(UINT32 position, UINT32 length, F fn) {
  if (!runs.size() || !length) return;
  // The run holding the position is found and then split there, so that text before the range is
  // not changed by fn. The loop relies on fetch_next_run taking what it hands out off `left`. fn
  // should not keep its reference, as a later split may change the run array.
  set_current_run(position);
  split_current_run(position);
  uint32_t left = length;
  while (left > 0 && current_run < uint32_t(runs.size())) fn(fetch_next_run(left));
}

HRESULT text_analysis::SetScriptAnalysis(UINT32 position, UINT32 length, const DWRITE_SCRIPT_ANALYSIS* a) {
  if (!a) return E_INVALIDARG;
  // An exception must not pass through DirectWrite's frames, so the sink methods that may split
  // runs turn it into a failed HRESULT, which makes the analyser call fail in analyze.
  try {
    for_runs(position, length, [&](text_run& r) {
      // Only the script bits are replaced; the other bits of the word, such as the number
      // substitution flag, keep their value.
      r.analysis = (r.analysis & ~text_run::script_mask) | (a->script & text_run::script_mask);
      r.set_no_visual(a->shapes == DWRITE_SCRIPT_SHAPES_NO_VISUAL);
    });
  } catch (...) {
    return E_FAIL;
  }
  return S_OK;
}

HRESULT text_analysis::SetLineBreakpoints(UINT32 position, UINT32 length, const DWRITE_LINE_BREAKPOINT* b) {
  if (!length) return S_OK;
  if (!b) return E_INVALIDARG;
  TOOL_ASSERT(position <= uint32_t(positions.size()));
  TOOL_ASSERT(uint32_t(positions.size()) - position >= length);
  // Written as a subtraction after the position test because position + length could wrap. With 10
  // entries and position 8, a length of 2 passes and 3 is refused.
  if (position > uint32_t(positions.size()) || uint32_t(positions.size()) - position < length) return E_INVALIDARG;
  static_assert(sizeof(line_breakpoint) == sizeof(DWRITE_LINE_BREAKPOINT));
  // Break opportunities are kept per text unit and not per run, so no run is split here. A
  // breakpoint is one byte, which is why the unit count serves as the byte count.
  std::memcpy(static_cast<void*>(positions.head() + position), b, length);
  return S_OK;
}

HRESULT text_analysis::SetBidiLevel(UINT32 position, UINT32 length, UINT8, UINT8 resolved) {
  try {
    // Only the resolved level is stored; the explicit one is ignored. It replaces the starting
    // level that analyze gave the run from its style.
    for_runs(position, length, [&](text_run& r) { r.set_level(resolved); });
  } catch (...) {
    return E_FAIL;
  }
  return S_OK;
}

HRESULT text_analysis::SetNumberSubstitution(UINT32 position, UINT32 length, IDWriteNumberSubstitution* s) {
  try {
    for_runs(position, length, [&](text_run& r) {
      // Just the presence of a substitution is recorded as a flag; the object itself is not held.
      r.analysis = s ? r.analysis | text_run::number_substitution_bit : r.analysis & ~text_run::number_substitution_bit;
    });
  } catch (...) {
    return E_FAIL;
  }
  return S_OK;
}

// --- analysis -----------------------------------------------------------------------------------------

namespace {

// Codes 1 and 2 are the white-space modes that do not wrap. A missing style counts as code 0 and
// wraps.
bool wraps(html::style* s) {
  const int ws = s ? html::style_code(s->white_space) : 0;
  return ws != 1 && ws != 2;
}

// A mandatory break is left alone, so a forced line end inside non-wrapping text still ends the
// line.
void forbid_before(line_breakpoint& b) {
  if (b.before() != gool::tflow::BREAK_MUST) b.set_before(gool::tflow::BREAK_MAY_NOT);
}
void forbid_after(line_breakpoint& b) {
  if (b.after() != gool::tflow::BREAK_MUST) b.set_after(gool::tflow::BREAK_MAY_NOT);
}

// A text node whose text is empty or white space only (a no-break space
// is not white space).
bool is_blank_text(html::node* n) {
  if (!n || !n->is_text()) return false;
  for (char16_t c : static_cast<html::text*>(n)->chars)
    if (c == 0xA0 || !tool::is_space(c)) return false;
  return true;
}

}  // namespace

// The run must not be empty, or start + length - 1 would fall before its start. For start 4 and
// length 3, position 5 loses both its breaks, 4 loses the one after it and 6 the one before it;
// the breaks before 4 and after 6 stay.
void text_analysis::suppress_breaks(const text_run& r) {
  const uint32_t first = r.start, last = r.start + r.length - 1;
  if (last >= uint32_t(positions.size())) return;
  for (uint32_t p = first + 1; p < last; ++p) {
    forbid_before(positions[int(p)]);
    forbid_after(positions[int(p)]);
  }
  forbid_after(positions[int(first)]);
  forbid_before(positions[int(last)]);
}

// Scans the run by code point for stretches the base font lacks and gives each one a font through
// for_runs, which may split the run. Start and end are therefore read once, before any split. In a
// run over 10 to 15 where only 12 and 13 lack glyphs, for_runs gets position 12 and length 2.
// Without a Direct2D font or an application the run is left as it is.
void text_analysis::assign_fallback_fonts(html::view* v, html::style* s, uint32_t index) {
  auto* base = dynamic_cast<d2d::font*>(v->get_font(s));
  application* a = base ? app() : nullptr;
  if (!a) return;
  const tool::ustring families = s->font_family;
  const uint32_t start = runs[int(index)].run.start, end = start + runs[int(index)].run.length;
  uint32_t pos = start;
  auto take = [&]() {
    tool::slice<char16_t> rest(text.start + pos, end - pos);
    const uint32_t cp = tool::utf16_take(rest);
    // The new position comes from what is left of the slice, so a surrogate pair moves it by two
    // units and a plain character by one.
    pos = end - uint32_t(rest.length);
    return cp;
  };
  while (pos < end) {
    const uint32_t piece = pos;
    const uint32_t first = take();
    if (base->has_glyph(first)) continue;
    int k = tool::char_script_class(first);
    tool::handle<d2d::font> fallback;
    // When no fallback is found the character is passed over and keeps the run's font; the scan
    // goes on with the next one.
    if (!a->get_fallback_font(fallback, families.chars(), base, _language.chars(), k, first) || !fallback) continue;
    while (pos < end) {
      // After a character of class 7 the stretch goes on only through a joiner. The class is
      // renewed from each character taken, so this test always looks at the last one.
      if (k == 7 && !is_emoji_joiner(peek_code_point(tool::slice<char16_t>(text.start + pos, end - pos)))) break;
      const uint32_t at = pos;
      const uint32_t cp = take();
      // A joiner stays with the stretch whatever the fonts hold, since a split there would shape
      // the sequence in pieces. Any other character stays only while the base font lacks it and
      // the fallback has it; otherwise the position is put back so that the outer loop judges it
      // afresh.
      if (!is_emoji_joiner(cp) && (base->has_glyph(cp) || !fallback->has_glyph(cp))) {
        pos = at;
        break;
      }
      k = tool::char_script_class(cp);
    }
    for_runs(piece, pos - piece, [&](text_run& r) { r.font = fallback.ptr(); });
  }
}

// The order matters: the text must be complete before `text` points into it, `positions` must have
// its size before the analyser writes breaks, and the runs are copied only after the last split.
// The flow's runs and breakpoints are cleared at the start, so an early false leaves them empty.
bool text_analysis::analyze(html::view* v, html::element* e, tool::slice<tool::handle<html::node>> nodes,
                            IDWriteTextAnalyzer* analyzer, html::tflow::text_flow& flow) {
  try {
    html::style* own = e->used_style(v);
    _language = e->get_lang();
    rtl = own && html::style_code(own->direction) == 1;
    flow.text.clear();
    flow.runs.clear();
    flow.breakpoints.clear();
    runs.clear();
    current_run = 0;
    collect_paragraph(v, e, nodes, _language.chars(), flow.text);
    for (linked_run& l : runs) {
      html::style* s = html::tflow::run_element(l.run) ? html::tflow::run_style(l.run, v) : nullptr;
      l.run.set_level(s && html::style_code(s->direction) == 1 ? 1 : 0);
    }
    // Without this unit a blank block would have no text and no run, and the method would return
    // below with nothing to shape.
    if (!flow.text.size() && nodes.length == 1 && is_blank_text(nodes[0].ptr())) {
      flow.text.push(0x200B);
      append_run(nodes[0].ptr(), 0, 1, 0, gool::tflow::text_mark());
    }
    text = flow.text;
    if (!text.length) return true;
    positions.size(int(text.length));
    if (uint32_t(positions.size()) != text.length) return false;
    const UINT32 n = UINT32(text.length);
    if (FAILED(analyzer->AnalyzeLineBreakpoints(this, 0, n, this))) return false;
    if (FAILED(analyzer->AnalyzeBidi(this, 0, n, this))) return false;
    if (FAILED(analyzer->AnalyzeScript(this, 0, n, this))) return false;
    // Entries added beyond the starting index by a split are not visited, and they need no visit,
    // because assign_fallback_fonts has already dealt with the whole stretch of the run it was
    // given.
    for (int i = runs.size() - 1; i >= 0; --i) {
      text_run& r = runs[i].run;
      html::style* s = html::tflow::run_style(r, v);
      if (!s) continue;
      // An inline element stands in the text as a control character, which script analysis can
      // mark as having no visual; the mark is taken back here.
      if (r.is_object(text)) {
        r.font = v->get_font(s);
        r.set_no_visual(false);
        continue;
      }
      // Breaks are suppressed while the run is still whole. After a fallback split, the edges
      // between its pieces would count as outer edges and keep their breaks. `r` must not be used
      // after the next call, which can change the run array.
      if (s != own && !wraps(s) && r.length) suppress_breaks(r);
      assign_fallback_fonts(v, s, uint32_t(i));
    }
    flow.breakpoints = positions;
    const int count = runs.size();
    flow.runs.size(count);
    if (flow.runs.size() != count) return false;
    uint32_t i = 0;
    // Splits can leave the array out of text order, so the copy follows the `next` links from
    // entry 0: links reading 0, 2, 1 give the flow that order. Both bounds are needed, as a link
    // past the end marks the last run.
    for (int k = 0; k < count && i < uint32_t(count); ++k, i = runs[int(i)].next) flow.runs[k] = runs[int(i)].run;
    return true;
  } catch (...) {
    flow.runs.clear();
    flow.breakpoints.clear();
    return false;
  }
}

// --- shaping ------------------------------------------------------------------------------------------

void text_analysis::shape(html::view* v, html::element* e, html::tflow::text_flow& flow,
                          IDWriteTextAnalyzer* analyzer) {
  const uint32_t n = uint32_t(flow.text.size());
  if (!n) return;
  // One estimate covers the whole text, and the runs share it through the cursor `g`. After the
  // last run the arrays are cut to the glyphs really written, and only then is glyphs_shaped
  // called.
  const uint32_t estimate = estimate_glyph_count(n);
  flow.glyph_indices.size(int(estimate));
  flow.advances.size(int(estimate));
  flow.glyph_offsets.size(int(estimate));
  flow.cluster_map.size(int(n));
  uint32_t g = 0;
  for (int i = 0; i < flow.runs.size(); ++i) shape_run(v, flow, e, analyzer, uint32_t(i), g);
  flow.glyph_indices.size(int(g));
  flow.advances.size(int(g));
  flow.glyph_offsets.size(int(g));
  flow.glyphs_shaped();
}

namespace {

// Grows an array to at least n entries; false when it cannot.
template <class T> bool grow_to(tool::array<T>& a, uint64_t n) {
  // The limit is tested before the narrowing to int. An array that is already large enough is
  // never shrunk, so glyphs of earlier runs stay in place.
  if (n > max_glyph_room) return false;
  if (uint64_t(a.size()) < n) a.size(int(n));
  return uint64_t(a.size()) >= n;
}

}  // namespace

void text_analysis::shape_run(html::view* v, html::tflow::text_flow& flow, html::element*,
                              IDWriteTextAnalyzer* analyzer, uint32_t index, uint32_t& g) {
  if (index >= uint32_t(flow.runs.size())) return;
  text_run& run = flow.runs[int(index)];
  const tool::slice<char16_t> all = flow.text;
  html::element* e = html::tflow::run_element(run);
  // The minimum keeps the subtraction from wrapping should the cursor stand past the end of the
  // array.
  uint32_t free = uint32_t(flow.glyph_indices.size()) - std::min(g, uint32_t(flow.glyph_indices.size()));
  // The run starts out with no glyphs, so every early return below leaves it valid but empty. `g`
  // has not moved then, and the next run writes over the same slots.
  run.first_glyph = g;
  run.glyph_count = 0;
  if (run.is_object(all)) {
    if (!grow_to(flow.glyph_indices, uint64_t(g) + 1) || !grow_to(flow.advances, uint64_t(g) + 1) ||
        !grow_to(flow.glyph_offsets, uint64_t(g) + 1))
      return;
    flow.advances[int(g)] = e ? float(e->outer_width(v)) : 0.0f;
    flow.glyph_offsets[int(g)] = gool::tflow::glyph_offset();
    flow.glyph_indices[int(g)] = 0;
    flow.cluster_map[int(run.start)] = 0;
    run.glyph_count = 1;
    g += 1;
    return;
  }
  if (!e || !run.length || run.start + run.length > all.length) return;
  const tool::ustring locale = e->get_lang();
  html::style* es = e->used_style(v);
  auto* font = dynamic_cast<d2d::font*>(html::tflow::run_font(run, v));
  IDWriteFontFace* face = font ? font->font_face() : nullptr;
  if (!face || !es) return;
  const float em = font->size;
  const bool gdi = html::style_code(es->font_rendering_mode) != 0;
  // The room left is accepted when it holds at least one glyph per unit; the retry below covers
  // scripts that need more. With 200 free, a run of 300 units gets a fresh estimate of 466.
  if (run.length > free) {
    free = estimate_glyph_count(run.length);
    if (!grow_to(flow.glyph_indices, uint64_t(g) + free)) return;
  }
  shaping_scratch<DWRITE_SHAPING_TEXT_PROPERTIES> text_props;
  shaping_scratch<DWRITE_SHAPING_GLYPH_PROPERTIES> glyph_props;
  if (!text_props.reserve(run.length) || !glyph_props.reserve(free)) return;
  const DWRITE_SCRIPT_ANALYSIS script{UINT16(run.analysis & text_run::script_mask), run.is_no_visual()
                                                                                        ? DWRITE_SCRIPT_SHAPES_NO_VISUAL
                                                                                        : DWRITE_SCRIPT_SHAPES_DEFAULT};
  DWRITE_FONT_FEATURE features[16];
  DWRITE_TYPOGRAPHIC_FEATURES typo{features, 0};
  typo.featureCount = UINT32(typographic_features(html::style_code(es->font_variant_ligatures),
                                                  html::style_code(es->font_variant_caps), features));
  TOOL_ASSERT(typo.featureCount <= 16);
  const DWRITE_TYPOGRAPHIC_FEATURES* typo_list[1] = {&typo};
  const UINT32 range_length = run.length;
  // One feature range spans the whole run. With no features the range count is 0.
  const UINT32 ranges = typo.featureCount ? 1 : 0;
  const WCHAR* chars = all.start + run.start;
  const bool rtl_run = run.is_rtl();
  // The cluster map in DirectWrite's 16 bits, widened into the flow's.
  shaping_scratch<UINT16> clusters;
  if (!clusters.reserve(run.length)) return;
  UINT32 actual = 0;
  HRESULT hr = E_FAIL;
  for (int call = 0; call < 2; ++call) {
    hr = analyzer->GetGlyphs(chars, run.length, face, run.is_sideways(), rtl_run, &script,
                             static_cast<const char16_t*>(locale), nullptr, typo_list, &range_length, ranges, free,
                             clusters.data(), text_props.data(), flow.glyph_indices.head() + g, glyph_props.data(),
                             &actual);
    if (hr != DWRITE_E_INSUFFICIENT_BUFFER || call == 1) break;
    // The second call gets at least the room the shaper asked for, so
    // that it fits.
    const uint64_t more = std::max<uint64_t>(uint64_t(free) * 3 / 2 + 16, actual);
    if (more > max_glyph_room) break;
    free = uint32_t(more);
    if (!glyph_props.reserve(free) || !grow_to(flow.glyph_indices, uint64_t(g) + free)) break;
  }
  if (FAILED(hr)) return;
  // Glyph 0 is the font's missing glyph. Only the first glyph is looked at, and a run that starts
  // with a space or a control character is left alone.
  if (actual && flow.glyph_indices[int(g)] == 0 && chars[0] > 0x20)
    for (UINT32 k = 0; k < actual; ++k) flow.glyph_indices[int(g + k)] = 0xFFFD;
  // The retry grew only the glyph indices, so advances and offsets catch up here, before the
  // placement call writes through their raw pointers.
  if (!grow_to(flow.advances, uint64_t(g) + actual) || !grow_to(flow.glyph_offsets, uint64_t(g) + actual)) return;
  shaping_scratch<DWRITE_GLYPH_OFFSET> offsets;
  if (!offsets.reserve(actual)) return;
  if (gdi) {
    // GDI-compatible placement fits advances to the pixel grid and so needs the view's scale; the
    // other branch places the glyphs without it.
    const float pixels_per_dip = v->to_pixels(1, 1).y;
    hr = analyzer->GetGdiCompatibleGlyphPlacements(
        chars, clusters.data(), text_props.data(), run.length, flow.glyph_indices.head() + g, glyph_props.data(),
        actual, face, em, pixels_per_dip, nullptr, FALSE, run.is_sideways(), rtl_run, &script,
        static_cast<const char16_t*>(locale), nullptr, nullptr, 0, flow.advances.head() + g, offsets.data());
  } else {
    hr = analyzer->GetGlyphPlacements(chars, clusters.data(), text_props.data(), run.length,
                                      flow.glyph_indices.head() + g, glyph_props.data(), actual, face, em,
                                      run.is_sideways(), rtl_run, &script, static_cast<const char16_t*>(locale),
                                      nullptr, nullptr, 0, flow.advances.head() + g, offsets.data());
  }
  if (FAILED(hr)) return;
  for (UINT32 k = 0; k < actual; ++k) {
    flow.glyph_offsets[int(g + k)] =
        gool::tflow::glyph_offset{offsets.data()[k].advanceOffset, offsets.data()[k].ascenderOffset};
    if (run.is_no_visual()) flow.advances[int(g + k)] = 0.0f;
  }
  // The values stay relative to the run: with first_glyph 40, a cluster value of 2 means glyph 42.
  for (uint32_t i = 0; i < run.length; ++i) flow.cluster_map[int(run.start + i)] = clusters.data()[i];
  // Count and cursor change only after everything has succeeded, which is what keeps a failed run
  // empty.
  run.glyph_count = actual;
  g += actual;
}

// --- the entry --------------------------------------------------------------------------------------

bool setup_text_flow(html::view* v, html::element* e, html::tflow::text_flow& flow,
                     tool::slice<tool::handle<html::node>> nodes, IDWriteTextAnalyzer* analyzer) {
  if (!v || !e || !analyzer) return false;
  // Held here, so that the analyser's last Release never deletes it.
  tool::handle<text_analysis> a = new text_analysis();
  const bool ok = a->analyze(v, e, nodes, analyzer, flow);
  // An empty text also counts as success, and shape returns at once for it.
  if (ok) a->shape(v, e, flow, analyzer);
  return ok;
}

bool setup_text_flow(html::view* v, html::element* e, html::tflow::text_flow& flow,
                     tool::slice<tool::handle<html::node>> nodes) {
  IDWriteFactory* f = dwrite_factory();
  com::asset<IDWriteTextAnalyzer> analyzer;
  // The analyser is obtained before the flow is touched, so a failure here changes nothing in it.
  if (!f || FAILED(f->CreateTextAnalyzer(&analyzer)) || !analyzer) return false;
  return setup_text_flow(v, e, flow, nodes, analyzer.get());
}

void analyze_element_text(html::view* v, html::element* e, html::tflow::text_flow& flow,
                          tool::slice<tool::handle<html::node>> nodes) {
  // A new analysis leaves nothing of the last one behind: an empty text
  // shapes nothing and would keep the old glyphs and lines.
  flow.clear_records();
  // The answer is dropped: a caller sees a failed analysis only as a flow without runs.
  setup_text_flow(v, e, flow, nodes);
}

}  // namespace d2d
