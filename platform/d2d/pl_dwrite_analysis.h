// The text analyser of the DirectWrite area: line-break opportunities,
// bidirectional levels and script runs of a text read from an analysis
// source and reported to an analysis sink, and the shaping of a run into
// glyphs and their placements.
//
// The layer is written over ICU and HarfBuzz:
// - Line breakpoints come from ICU's line-break iterator for the locale
//   at the start of the range: at each boundary the condition after the
//   character before it and before the character at it are "can break"
//   ("must break" for a hard boundary: after a line feed, a lone carriage
//   return or a paragraph separator); every other condition is "may not
//   break", also inside a surrogate pair. The last character's condition
//   after is the end boundary's. The whitespace bit marks Unicode white
//   space, the soft-hyphen bit U+00AD.
// - Bidi levels come from ICU's bidi algorithm at the source's paragraph
//   direction; the sink gets one call per stretch of equal resolved level,
//   the paragraph level as the explicit one.
// - Scripts are the layer's own numbers: ICU's script codes (all below
//   1024). Characters of the Common and Inherited scripts join the run
//   before them (at the start, the run after them). Control characters
//   (general category Cc) form runs of their own with shapes
//   DWRITE_SCRIPT_SHAPES_NO_VISUAL.
// - GetGlyphs shapes the run with HarfBuzz over the face's font file in
//   the script, the direction and the locale's language, with the run's
//   features (a feature's range covers the characters its range length
//   says; features of later ranges start where earlier ones end). Glyphs
//   come in logical order also for right-to-left runs; the cluster map has
//   one entry per UTF-16 unit: the index of its cluster's first glyph. A
//   run whose glyphs do not fit `max_glyphs` answers
//   HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) and writes the number of
//   glyphs the run needs to `actual_count`, so that a second call with that
//   room succeeds.
// - GetGlyphPlacements gives HarfBuzz's advances and offsets scaled from
//   design units to the em size (an offset's ascender part is upward
//   positive). Glyphs that this analyser shaped from the same characters
//   keep the positions of that shaping (features included); other glyphs
//   get their design advances and no offsets. The GDI-compatible form
//   rounds each advance to whole device pixels at the em size times
//   pixels per DIP (times the transform's vertical scale).
//
// An analyser is one object with no shared state; it may be used on one
// thread at a time. Misuse: null required pointers answer E_INVALIDARG; a
// range past the source's text reads only what the source gives.
#pragma once

#include "platform/d2d/pl_dwrite.h"

typedef uint8_t UINT8;

inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
// HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER): the room asked for does
// not hold the glyphs (the same code as E_NOT_SUFFICIENT_BUFFER).
inline constexpr HRESULT DWRITE_E_INSUFFICIENT_BUFFER = HRESULT(0x80070000u | ERROR_INSUFFICIENT_BUFFER);

enum DWRITE_SCRIPT_SHAPES : int {
  DWRITE_SCRIPT_SHAPES_DEFAULT = 0,
  DWRITE_SCRIPT_SHAPES_NO_VISUAL = 1,
};

struct DWRITE_SCRIPT_ANALYSIS {
  UINT16 script;
  DWRITE_SCRIPT_SHAPES shapes;
};

enum DWRITE_BREAK_CONDITION : int {
  DWRITE_BREAK_CONDITION_NEUTRAL = 0,
  DWRITE_BREAK_CONDITION_CAN_BREAK = 1,
  DWRITE_BREAK_CONDITION_MAY_NOT_BREAK = 2,
  DWRITE_BREAK_CONDITION_MUST_BREAK = 3,
};

// One byte per character: bits 0-1 the condition before it, 2-3 after it,
// bit 4 white space, bit 5 soft hyphen.
struct DWRITE_LINE_BREAKPOINT {
  UINT8 breakConditionBefore : 2;
  UINT8 breakConditionAfter : 2;
  UINT8 isWhitespace : 1;
  UINT8 isSoftHyphen : 1;
  UINT8 padding : 2;
};
static_assert(sizeof(DWRITE_LINE_BREAKPOINT) == 1);

struct DWRITE_SHAPING_TEXT_PROPERTIES {
  UINT16 isShapedAlone : 1;
  UINT16 reserved1 : 1;
  UINT16 canBreakShapingAfter : 1;
  UINT16 reserved : 13;
};
static_assert(sizeof(DWRITE_SHAPING_TEXT_PROPERTIES) == 2);

struct DWRITE_SHAPING_GLYPH_PROPERTIES {
  UINT16 justification : 4;
  UINT16 isClusterStart : 1;
  UINT16 isDiacritic : 1;
  UINT16 isZeroWidthSpace : 1;
  UINT16 reserved : 9;
};
static_assert(sizeof(DWRITE_SHAPING_GLYPH_PROPERTIES) == 2);

// An OpenType tag with its first letter in the lowest byte.
typedef UINT32 DWRITE_FONT_FEATURE_TAG;
constexpr DWRITE_FONT_FEATURE_TAG dwrite_make_opentype_tag(char a, char b, char c, char d) {
  return UINT32(UINT8(a)) | UINT32(UINT8(b)) << 8 | UINT32(UINT8(c)) << 16 | UINT32(UINT8(d)) << 24;
}

struct DWRITE_FONT_FEATURE {
  DWRITE_FONT_FEATURE_TAG nameTag;
  UINT32 parameter;
};

struct DWRITE_TYPOGRAPHIC_FEATURES {
  DWRITE_FONT_FEATURE* features;
  UINT32 featureCount;
};

// Number substitution is never asked for: the interface only exists to be
// passed as null.
struct IDWriteNumberSubstitution : IUnknown {
  static constexpr GUID iid = {0x64770010, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0, 0x10}};
};

// The text an analysis reads, in pieces the source chooses.
struct IDWriteTextAnalysisSource : IUnknown {
  static constexpr GUID iid = {0x64770011, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0, 0x11}};
  virtual HRESULT GetTextAtPosition(UINT32 position, const WCHAR** text, UINT32* length) = 0;
  virtual HRESULT GetTextBeforePosition(UINT32 position, const WCHAR** text, UINT32* length) = 0;
  virtual DWRITE_READING_DIRECTION GetParagraphReadingDirection() = 0;
  virtual HRESULT GetLocaleName(UINT32 position, UINT32* length, const WCHAR** locale) = 0;
  virtual HRESULT GetNumberSubstitution(UINT32 position, UINT32* length, IDWriteNumberSubstitution** substitution) = 0;
};

// Where an analysis reports its results, range by range.
struct IDWriteTextAnalysisSink : IUnknown {
  static constexpr GUID iid = {0x64770012, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0, 0x12}};
  virtual HRESULT SetScriptAnalysis(UINT32 position, UINT32 length, const DWRITE_SCRIPT_ANALYSIS* analysis) = 0;
  virtual HRESULT SetLineBreakpoints(UINT32 position, UINT32 length, const DWRITE_LINE_BREAKPOINT* breakpoints) = 0;
  virtual HRESULT SetBidiLevel(UINT32 position, UINT32 length, UINT8 explicit_level, UINT8 resolved_level) = 0;
  virtual HRESULT SetNumberSubstitution(UINT32 position, UINT32 length, IDWriteNumberSubstitution* substitution) = 0;
};

struct IDWriteTextAnalyzer : IUnknown {
  static constexpr GUID iid = {0x64770013, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0, 0x13}};
  // Each analysis answers the first failure of the source or the sink.
  virtual HRESULT AnalyzeScript(IDWriteTextAnalysisSource* source, UINT32 position, UINT32 length,
                                IDWriteTextAnalysisSink* sink) = 0;
  virtual HRESULT AnalyzeBidi(IDWriteTextAnalysisSource* source, UINT32 position, UINT32 length,
                              IDWriteTextAnalysisSink* sink) = 0;
  // Reports nothing: the layer substitutes no digits.
  virtual HRESULT AnalyzeNumberSubstitution(IDWriteTextAnalysisSource* source, UINT32 position, UINT32 length,
                                            IDWriteTextAnalysisSink* sink) = 0;
  virtual HRESULT AnalyzeLineBreakpoints(IDWriteTextAnalysisSource* source, UINT32 position, UINT32 length,
                                         IDWriteTextAnalysisSink* sink) = 0;
  virtual HRESULT GetGlyphs(const WCHAR* text, UINT32 length, IDWriteFontFace* face, BOOL sideways, BOOL rtl,
                            const DWRITE_SCRIPT_ANALYSIS* script, const WCHAR* locale,
                            IDWriteNumberSubstitution* substitution, const DWRITE_TYPOGRAPHIC_FEATURES** features,
                            const UINT32* feature_range_lengths, UINT32 feature_ranges, UINT32 max_glyphs,
                            UINT16* cluster_map, DWRITE_SHAPING_TEXT_PROPERTIES* text_props, UINT16* glyphs,
                            DWRITE_SHAPING_GLYPH_PROPERTIES* glyph_props, UINT32* actual_count) = 0;
  virtual HRESULT GetGlyphPlacements(const WCHAR* text, const UINT16* cluster_map,
                                     DWRITE_SHAPING_TEXT_PROPERTIES* text_props, UINT32 length, const UINT16* glyphs,
                                     const DWRITE_SHAPING_GLYPH_PROPERTIES* glyph_props, UINT32 glyph_count,
                                     IDWriteFontFace* face, FLOAT em_size, BOOL sideways, BOOL rtl,
                                     const DWRITE_SCRIPT_ANALYSIS* script, const WCHAR* locale,
                                     const DWRITE_TYPOGRAPHIC_FEATURES** features, const UINT32* feature_range_lengths,
                                     UINT32 feature_ranges, FLOAT* advances, DWRITE_GLYPH_OFFSET* offsets) = 0;
  virtual HRESULT GetGdiCompatibleGlyphPlacements(
      const WCHAR* text, const UINT16* cluster_map, DWRITE_SHAPING_TEXT_PROPERTIES* text_props, UINT32 length,
      const UINT16* glyphs, const DWRITE_SHAPING_GLYPH_PROPERTIES* glyph_props, UINT32 glyph_count,
      IDWriteFontFace* face, FLOAT em_size, FLOAT pixels_per_dip, const DWRITE_MATRIX* transform, BOOL use_gdi_natural,
      BOOL sideways, BOOL rtl, const DWRITE_SCRIPT_ANALYSIS* script, const WCHAR* locale,
      const DWRITE_TYPOGRAPHIC_FEATURES** features, const UINT32* feature_range_lengths, UINT32 feature_ranges,
      FLOAT* advances, DWRITE_GLYPH_OFFSET* offsets) = 0;
};

namespace platform::d2d {

// A new analyser (one reference); the factory's CreateTextAnalyzer.
HRESULT create_text_analyzer(IDWriteTextAnalyzer** out);

}  // namespace platform::d2d
