// The text analyser over ICU and HarfBuzz (see pl_dwrite_analysis.h).

#include "platform/d2d/pl_dwrite_analysis.h"

#include <hb-ft.h>
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/d2d/pl_dwrite_face.h"
#include "platform/d2d/pl_dwrite_model.h"

namespace platform::dwrite {

namespace {

// The characters [position, position + length) as the source hands them
// out, piece by piece; shorter when the source ends first.
HRESULT read_text(IDWriteTextAnalysisSource* source, UINT32 position, UINT32 length, std::u16string& out) {
  // Reads until length units are collected. Each request starts where the last piece ended, so the
  // source may cut the text anywhere.
  out.clear();
  while (out.size() < length) {
    const WCHAR* piece = nullptr;
    UINT32 n = 0;
    const HRESULT hr = source->GetTextAtPosition(position + UINT32(out.size()), &piece, &n);
    if (FAILED(hr)) return hr;
    // An empty piece means the end of the text. Without this stop the loop would ask for the same
    // position forever.
    if (!piece || !n) break;
    // A piece may reach past the range: with length 10 and 6 units already read, a piece of 8 adds
    // only 4.
    out.append(piece, std::min<size_t>(n, length - out.size()));
  }
  return S_OK;
}

// The range an analysis reads; E_INVALIDARG without a source or a sink.
HRESULT read_range(IDWriteTextAnalysisSource* source, IDWriteTextAnalysisSink* sink, UINT32 position, UINT32 length,
                   std::u16string& out) {
  if (!source || !sink) return E_INVALIDARG;
  return read_text(source, position, length, out);
}

// ASCII letters, digits and '-' of a locale name; ICU and HarfBuzz read
// BCP 47 names in this form.
std::string locale_of(const WCHAR* locale) {
  std::string s;
  // Units of 0x80 and above are left out, not replaced, and the name is cut at 84 characters. A
  // null locale gives an empty name.
  for (; locale && *locale && s.size() < 84; ++locale)
    if (*locale < 0x80) s.push_back(char(*locale));
  return s;
}

// A source that fails to name a locale does not fail the analysis; the name is just empty.
std::string source_locale(IDWriteTextAnalysisSource* source, UINT32 position) {
  UINT32 n = 0;
  const WCHAR* locale = nullptr;
  if (FAILED(source->GetLocaleName(position, &n, &locale))) return std::string();
  return locale_of(locale);
}

// The two tag forms have opposite byte order: 'liga' is 0x6167696C here, first letter lowest, and
// 0x6C696761 for HarfBuzz, first letter highest.
hb_tag_t hb_tag_of(DWRITE_FONT_FEATURE_TAG t) {
  return HB_TAG(char(t & 0xFF), char((t >> 8) & 0xFF), char((t >> 16) & 0xFF), char(t >> 24));
}

// The shaped positions of one run in design units.
struct shaped {
  // Parallel to pos, one entry per glyph. After shaping, codepoint holds the glyph id and cluster
  // the index of a UTF-16 unit in the run.
  std::vector<hb_glyph_info_t> info;
  std::vector<hb_glyph_position_t> pos;
};

// A face's HarfBuzz font (scale: design units) and the source it reads.
struct font_entry {
  // Holding the source is what keeps font usable: the cache destroys a font only after its source
  // has expired.
  std::shared_ptr<face_source> source;
  hb_font_t* font = nullptr;
};

// The HarfBuzz fonts of the faces shaped so far, for the process: a font
// file's tables are read and checked once, not once per paragraph. An
// entry whose source has gone is made again (its address may have been
// reused); destroying its font touches no FreeType face.
struct hb_cache_entry {
  // Weak, so that the cache alone does not keep a source alive.
  std::weak_ptr<face_source> source;
  hb_font_t* font = nullptr;
};
std::mutex& hb_cache_lock() {
  static std::mutex m;
  return m;
}
// Call with hb_cache_lock held. The map is never deleted, so no destructor runs on it at process
// exit.
std::map<face_source*, hb_cache_entry>& hb_cache() {
  static auto* m = new std::map<face_source*, hb_cache_entry>();
  return *m;
}

// Takes the cache lock first and the source's lock inside it. Code that already holds a source's
// lock must not call this, or two threads could wait for each other.
font_entry hb_font_of(std::shared_ptr<face_source> source) {
  std::lock_guard<std::mutex> g(hb_cache_lock());
  auto& cache = hb_cache();
  // Entries of sources that have gone are dropped on the way.
  for (auto it = cache.begin(); it != cache.end();) {
    // The sweep has to come before the lookup: the key is a bare address, and a new source at a
    // reused address would otherwise find the font of the old one.
    if (it->second.source.expired()) {
      hb_font_destroy(it->second.font);
      it = cache.erase(it);
    } else {
      ++it;
    }
  }
  auto it = cache.find(source.get());
  if (it != cache.end()) return font_entry{std::move(source), it->second.font};
  hb_font_t* font = nullptr;
  {
    std::lock_guard<std::mutex> fl(source->lock());
    FT_Face ft = source->face();
    // Nothing is cached for a face that cannot be read, so a later call tries again.
    if (!ft) return font_entry{};
    // The FreeType face is the source's: HarfBuzz reads its tables through
    // it (under the source's lock) while a holder keeps the source.
    hb_face_t* hf = hb_ft_face_create(ft, nullptr);
    // The font takes its own reference to the HarfBuzz face, so the local one can be dropped right
    // after.
    font = hb_font_create(hf);
    hb_face_destroy(hf);
  }
  // The key and the weak pointer must be taken here, before the next line moves source away.
  cache[source.get()] = hb_cache_entry{source, font};
  return font_entry{std::move(source), font};
}

// GetGlyphs and place share font_of, shape and the last run; AnalyzeScript, AnalyzeBidi and
// AnalyzeLineBreakpoints keep nothing in the object. The members have no lock of their own, as an
// analyser serves one thread at a time; only the font cache and the face sources, which analysers
// share, are locked.
class text_analyzer final : public unknown<IDWriteTextAnalyzer> {
 public:
  HRESULT AnalyzeScript(IDWriteTextAnalysisSource* source, UINT32 position, UINT32 length,
                        IDWriteTextAnalysisSink* sink) override;
  HRESULT AnalyzeBidi(IDWriteTextAnalysisSource* source, UINT32 position, UINT32 length,
                      IDWriteTextAnalysisSink* sink) override;
  HRESULT AnalyzeNumberSubstitution(IDWriteTextAnalysisSource* source, UINT32, UINT32,
                                    IDWriteTextAnalysisSink* sink) override {
    return source && sink ? S_OK : E_INVALIDARG;
  }
  HRESULT AnalyzeLineBreakpoints(IDWriteTextAnalysisSource* source, UINT32 position, UINT32 length,
                                 IDWriteTextAnalysisSink* sink) override;
  HRESULT GetGlyphs(const WCHAR* text, UINT32 length, IDWriteFontFace* face, BOOL sideways, BOOL rtl,
                    const DWRITE_SCRIPT_ANALYSIS* script, const WCHAR* locale, IDWriteNumberSubstitution* substitution,
                    const DWRITE_TYPOGRAPHIC_FEATURES** features, const UINT32* feature_range_lengths,
                    UINT32 feature_ranges, UINT32 max_glyphs, UINT16* cluster_map,
                    DWRITE_SHAPING_TEXT_PROPERTIES* text_props, UINT16* glyphs,
                    DWRITE_SHAPING_GLYPH_PROPERTIES* glyph_props, UINT32* actual_count) override;
  HRESULT GetGlyphPlacements(const WCHAR* text, const UINT16* cluster_map, DWRITE_SHAPING_TEXT_PROPERTIES* text_props,
                             UINT32 length, const UINT16* glyphs, const DWRITE_SHAPING_GLYPH_PROPERTIES* glyph_props,
                             UINT32 glyph_count, IDWriteFontFace* face, FLOAT em_size, BOOL sideways, BOOL rtl,
                             const DWRITE_SCRIPT_ANALYSIS* script, const WCHAR* locale,
                             const DWRITE_TYPOGRAPHIC_FEATURES** features, const UINT32* feature_range_lengths,
                             UINT32 feature_ranges, FLOAT* advances, DWRITE_GLYPH_OFFSET* offsets) override {
    // The features are not handed on: they reach the placements only through the run that
    // GetGlyphs kept. The 0 asks place for unrounded advances.
    return place(text, length, glyphs, glyph_count, face, em_size, 0, rtl, script, locale, advances, offsets);
  }
  HRESULT GetGdiCompatibleGlyphPlacements(const WCHAR* text, const UINT16* cluster_map,
                                          DWRITE_SHAPING_TEXT_PROPERTIES* text_props, UINT32 length,
                                          const UINT16* glyphs, const DWRITE_SHAPING_GLYPH_PROPERTIES* glyph_props,
                                          UINT32 glyph_count, IDWriteFontFace* face, FLOAT em_size,
                                          FLOAT pixels_per_dip, const DWRITE_MATRIX* transform, BOOL use_gdi_natural,
                                          BOOL sideways, BOOL rtl, const DWRITE_SCRIPT_ANALYSIS* script,
                                          const WCHAR* locale, const DWRITE_TYPOGRAPHIC_FEATURES** features,
                                          const UINT32* feature_range_lengths, UINT32 feature_ranges, FLOAT* advances,
                                          DWRITE_GLYPH_OFFSET* offsets) override {
    // Only the size of the vertical scale counts, so a flip does not matter. With 1.5 pixels per
    // DIP and m22 = -2 there are 3 device pixels per DIP; a scale of 0 counts as 1.
    const float scale = transform ? std::fabs(transform->m22) : 1.0f;
    const float pixels = pixels_per_dip * (scale > 0 ? scale : 1.0f);
    // Written as a negation so that NaN is refused too. place would take a value that is not above
    // 0 as a request for no rounding.
    if (!(pixels > 0)) return E_INVALIDARG;
    return place(text, length, glyphs, glyph_count, face, em_size, pixels, rtl, script, locale, advances, offsets);
  }

 private:
  // The HarfBuzz font over the face's file (scale: design units); null for
  // a face of another layer or one FreeType cannot read.
  font_entry* font_of(IDWriteFontFace* face);
  // Shapes text with the features (empty: the font's defaults) under the
  // source's lock; glyphs in logical order.
  bool shape(font_entry& f, const WCHAR* text, UINT32 length, bool rtl, const DWRITE_SCRIPT_ANALYSIS* script,
             const WCHAR* locale, const std::vector<hb_feature_t>& features, shaped& out);
  // Placements; pixels > 0 rounds the advances to whole device pixels.
  HRESULT place(const WCHAR* text, UINT32 length, const UINT16* glyphs, UINT32 glyph_count, IDWriteFontFace* face,
                FLOAT em_size, float pixels, BOOL rtl, const DWRITE_SCRIPT_ANALYSIS* script, const WCHAR* locale,
                FLOAT* advances, DWRITE_GLYPH_OFFSET* offsets);

  // The fonts this analyser asked for, held for as long as it lives.
  std::map<face_source*, font_entry> fonts_;
  // The last run GetGlyphs shaped, so that its placements keep the
  // positions of the features it was shaped with.
  face_source* last_source_ = nullptr;
  // With last_source_ and last_rtl_ this is the key that place compares before it looks at the
  // glyphs in last_.
  std::u16string last_text_;
  bool last_rtl_ = false;
  shaped last_;
};

// The returned pointer stays valid while the analyser lives: map nodes do not move on later
// inserts, and entries are not erased.
font_entry* text_analyzer::font_of(IDWriteFontFace* face) {
  void* mine = nullptr;
  // Asking for own_iid picks out this layer's own faces; only for those is the cast to font_face
  // below valid.
  if (!face || FAILED(face->QueryInterface(font_face::own_iid, &mine))) return nullptr;
  auto* ff = static_cast<font_face*>(static_cast<IDWriteFontFace*>(mine));
  std::shared_ptr<face_source> source = ff->source();
  // Gives back the reference QueryInterface added. The source was copied out before, so it
  // outlives this release.
  ff->Release();
  auto it = fonts_.find(source.get());
  if (it != fonts_.end()) return &it->second;
  font_entry e = hb_font_of(std::move(source));
  if (!e.font) return nullptr;
  face_source* key = e.source.get();
  return &(fonts_[key] = std::move(e));
}

// Runs the whole HarfBuzz pass in a temporary buffer and copies the result to out. It returns
// false only when memory ran out, and out is then unchanged.
bool text_analyzer::shape(font_entry& f, const WCHAR* text, UINT32 length, bool rtl,
                          const DWRITE_SCRIPT_ANALYSIS* script, const WCHAR* locale,
                          const std::vector<hb_feature_t>& features, shaped& out) {
  hb_buffer_t* buf = hb_buffer_create();
  // hb_buffer_create does not return null on failure but an inert buffer, so success has to be
  // asked for.
  if (!hb_buffer_allocation_successful(buf)) {
    hb_buffer_destroy(buf);
    return false;
  }
  // Cluster values become UTF-16 indices into text, which GetGlyphs relies on for feature ranges
  // and the cluster map. The run is given without surrounding text, so letters at its edges shape
  // as if the text ended there.
  hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(text), int(length), 0, int(length));
  hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  if (script) {
    // Script numbers are ICU codes, and the four-letter name is the bridge to HarfBuzz: 25 gives
    // "Latn", then HB_SCRIPT_LATIN. A number ICU does not know gives no name, and the script is
    // left to be guessed.
    const char* name = uscript_getShortName(UScriptCode(script->script));
    const hb_script_t s = name ? hb_script_from_string(name, -1) : HB_SCRIPT_INVALID;
    // Common and unknown text takes the script HarfBuzz sees in it.
    if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN) hb_buffer_set_script(buf, s);
  }
  const std::string lang = locale_of(locale);
  if (!lang.empty()) hb_buffer_set_language(buf, hb_language_from_string(lang.c_str(), -1));
  // Fills in only what is still unset: the script from the characters and the language from the
  // process's default. It must therefore follow the explicit settings.
  hb_buffer_guess_segment_properties(buf);
  {
    // Shaping can read font tables through the FreeType face, which other analysers may share,
    // hence the source's lock.
    std::lock_guard<std::mutex> g(f.source->lock());
    hb_shape(f.font, buf, features.empty() ? nullptr : features.data(), unsigned(features.size()));
  }
  // HarfBuzz gives a right-to-left run in visual order; runs keep
  // logical order.
  if (rtl) hb_buffer_reverse(buf);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
  // Asked again after shaping, because the buffer may have failed to grow on the way. The arrays
  // belong to the buffer and must be copied before it is destroyed.
  const bool ok = hb_buffer_allocation_successful(buf);
  if (ok) {
    out.info.assign(info, info + n);
    out.pos.assign(pos, pos + n);
  }
  hb_buffer_destroy(buf);
  return ok;
}

HRESULT text_analyzer::GetGlyphs(const WCHAR* text, UINT32 length, IDWriteFontFace* face, BOOL, BOOL rtl,
                                 const DWRITE_SCRIPT_ANALYSIS* script, const WCHAR* locale, IDWriteNumberSubstitution*,
                                 const DWRITE_TYPOGRAPHIC_FEATURES** features, const UINT32* feature_range_lengths,
                                 UINT32 feature_ranges, UINT32 max_glyphs, UINT16* cluster_map,
                                 DWRITE_SHAPING_TEXT_PROPERTIES* text_props, UINT16* glyphs,
                                 DWRITE_SHAPING_GLYPH_PROPERTIES* glyph_props, UINT32* actual_count) {
  // Checked on its own, so that the count can be zeroed before the other checks. Every later
  // failure but the insufficient buffer then reports 0 glyphs.
  if (!actual_count) return E_INVALIDARG;
  *actual_count = 0;
  if (!text || !face || !cluster_map || !text_props || !glyphs || !glyph_props || !length) return E_INVALIDARG;
  if (feature_ranges && (!features || !feature_range_lengths)) return E_INVALIDARG;
  font_entry* f = font_of(face);
  if (!f || !f->font) return E_INVALIDARG;
  std::vector<hb_feature_t> hb_features;
  UINT32 from = 0;
  for (UINT32 r = 0; r < feature_ranges; ++r) {
    // Compares with the room left instead of adding first, so a huge range length cannot overflow.
    // With length 10 and ranges 4 and 9, the first covers 0 to 4 and the second 4 to 10; further
    // ranges are empty.
    const UINT32 to =
        feature_range_lengths[r] > length - std::min(from, length) ? length : from + feature_range_lengths[r];
    // A null feature set adds nothing, but its range still moves the start of the next one.
    for (UINT32 k = 0; features[r] && k < features[r]->featureCount; ++k)
      hb_features.push_back(
          hb_feature_t{hb_tag_of(features[r]->features[k].nameTag), features[r]->features[k].parameter, from, to});
    from = to;
  }
  shaped s;
  if (!shape(*f, text, length, rtl, script, locale, hb_features, s)) return E_OUTOFMEMORY;
  const UINT32 n = UINT32(s.info.size());
  // Returns before any output array or the kept run is touched.
  if (n > max_glyphs) {
    // The room the run needs, so that the caller's next call fits.
    *actual_count = n;
    return DWRITE_E_INSUFFICIENT_BUFFER;
  }
  // The glyph index at which the cluster of each unit starts, or -1 if none starts there. For 3
  // units and glyph clusters 0, 0, 2 it is {0, -1, 2}; the cluster map becomes {0, 0, 2} and
  // shaping may break after units 1 and 2, but not after 0.
  std::vector<int> first_of(length, -1);
  for (UINT32 k = 0; k < n; ++k) {
    const uint32_t c = s.info[k].cluster;
    const bool starts = k == 0 || s.info[k - 1].cluster != c;
    // The interface has 16-bit glyph ids; a larger one becomes glyph 0.
    glyphs[k] = s.info[k].codepoint > 0xFFFF ? 0 : UINT16(s.info[k].codepoint);
    glyph_props[k] = DWRITE_SHAPING_GLYPH_PROPERTIES{};
    glyph_props[k].isClusterStart = starts;
    // Decided by the place in the cluster alone: each glyph after the first counts as a diacritic.
    glyph_props[k].isDiacritic = !starts;
    glyph_props[k].isZeroWidthSpace = c < length && text[c] == 0x200B;
    if (starts && c < length && first_of[c] < 0) first_of[c] = int(k);
  }
  // Every unit of a cluster maps to the cluster's first glyph; shaping
  // may break after a unit that ends a cluster.
  int current = 0;
  for (UINT32 i = 0; i < length; ++i) {
    if (first_of[i] >= 0) current = first_of[i];
    cluster_map[i] = UINT16(current);
    text_props[i] = DWRITE_SHAPING_TEXT_PROPERTIES{};
  }
  // The test for the last unit comes first, as it keeps first_of[i + 1] within the vector.
  for (UINT32 i = 0; i < length; ++i) text_props[i].canBreakShapingAfter = i + 1 == length || first_of[i + 1] >= 0;
  *actual_count = n;
  // The bare pointer cannot go stale, because fonts_ holds the source. The run is recorded only on
  // success, so a failed call leaves the previous one in place.
  last_source_ = f->source.get();
  last_text_.assign(text, length);
  last_rtl_ = rtl != 0;
  last_ = std::move(s);
  return S_OK;
}

// Tries three sources for the positions in turn: the run GetGlyphs kept, a new shaping with
// default features, and the plain advance of each glyph. The first two count only if they give
// exactly the caller's glyphs.
HRESULT text_analyzer::place(const WCHAR* text, UINT32 length, const UINT16* glyphs, UINT32 glyph_count,
                             IDWriteFontFace* face, FLOAT em_size, float pixels, BOOL rtl,
                             const DWRITE_SCRIPT_ANALYSIS* script, const WCHAR* locale, FLOAT* advances,
                             DWRITE_GLYPH_OFFSET* offsets) {
  if (!glyph_count) return S_OK;
  if (!glyphs || !advances || !offsets || (!text && length)) return E_INVALIDARG;
  font_entry* f = font_of(face);
  if (!f || !f->font) return E_INVALIDARG;
  auto same_glyphs = [&](const shaped& s) {
    if (s.info.size() != glyph_count) return false;
    for (UINT32 k = 0; k < glyph_count; ++k)
      if (s.info[k].codepoint != glyphs[k]) return false;
    return true;
  };
  const shaped* use = nullptr;
  shaped again;
  // The size test also guards compare against a null text: GetGlyphs refuses empty runs, so a kept
  // run never matches length 0.
  if (last_source_ == f->source.get() && last_rtl_ == (rtl != 0) && last_text_.size() == length &&
      last_text_.compare(0, length, text, length) == 0 && same_glyphs(last_))
    use = &last_;
  else if (length && shape(*f, text, length, rtl, script, locale, {}, again) && same_glyphs(again))
    use = &again;
  // The scale is the number of design units per em. At 2048 units and em size 16, an advance of
  // 1024 becomes 8.
  int x_scale = 0;
  hb_font_get_scale(f->font, &x_scale, nullptr);
  const double unit = x_scale > 0 ? double(em_size) / x_scale : 0.0;
  for (UINT32 k = 0; k < glyph_count; ++k) {
    double advance, dx = 0, dy = 0;
    if (use) {
      advance = use->pos[k].x_advance * unit;
      dx = use->pos[k].x_offset * unit;
      dy = use->pos[k].y_offset * unit;
    } else {
      // This call reads the font and so needs the lock; the branch above reads only copied
      // positions.
      std::lock_guard<std::mutex> g(f->source->lock());
      advance = hb_font_get_glyph_h_advance(f->font, glyphs[k]) * unit;
    }
    // Rounds in device pixels and converts back: 8.3 at 1.5 pixels per DIP is 12.45 pixels,
    // rounded to 12, which gives 8. Offsets are not rounded.
    if (pixels > 0) advance = std::round(advance * pixels) / pixels;
    advances[k] = FLOAT(advance);
    offsets[k] = DWRITE_GLYPH_OFFSET{FLOAT(dx), FLOAT(dy)};
  }
  return S_OK;
}

HRESULT text_analyzer::AnalyzeLineBreakpoints(IDWriteTextAnalysisSource* source, UINT32 position, UINT32 length,
                                              IDWriteTextAnalysisSink* sink) {
  std::u16string text;
  HRESULT hr = read_range(source, sink, position, length, text);
  // An empty range succeeds without a call to the sink.
  if (FAILED(hr) || text.empty()) return hr;
  const UINT32 n = UINT32(text.size());
  std::vector<DWRITE_LINE_BREAKPOINT> out(n);
  for (UINT32 i = 0; i < n; ++i) {
    out[i] = DWRITE_LINE_BREAKPOINT{};
    out[i].breakConditionBefore = DWRITE_BREAK_CONDITION_MAY_NOT_BREAK;
    out[i].breakConditionAfter = DWRITE_BREAK_CONDITION_MAY_NOT_BREAK;
    // Half of a surrogate pair is not a character to look up, and no Unicode white space lies
    // outside the BMP.
    out[i].isWhitespace = !U16_IS_SURROGATE(text[i]) && u_isUWhiteSpace(text[i]);
    out[i].isSoftHyphen = text[i] == 0xAD;
  }
  const std::string locale = source_locale(source, position);
  UErrorCode err = U_ZERO_ERROR;
  // The iterator reads text in place, so the string must stay unchanged until ubrk_close.
  UBreakIterator* it =
      ubrk_open(UBRK_LINE, locale.c_str(), reinterpret_cast<const UChar*>(text.data()), int32_t(n), &err);
  if (U_FAILURE(err)) {
    if (it) ubrk_close(it);
    return E_FAIL;
  }
  // Boundary 0 is skipped, so the condition before the first unit stays "may not break". For "ab
  // cd" the boundaries are 3 and 5: 3 sets after on unit 2 and before on unit 3, while 5 is the
  // end and sets only after on unit 4.
  ubrk_first(it);
  for (int32_t p = ubrk_next(it); p != UBRK_DONE; p = ubrk_next(it)) {
    const int32_t status = ubrk_getRuleStatus(it);
    const int c = status >= UBRK_LINE_HARD && status < UBRK_LINE_HARD_LIMIT ? DWRITE_BREAK_CONDITION_MUST_BREAK
                                                                            : DWRITE_BREAK_CONDITION_CAN_BREAK;
    if (p > 0) out[UINT32(p) - 1].breakConditionAfter = UINT8(c);
    if (UINT32(p) < n) out[UINT32(p)].breakConditionBefore = UINT8(c);
  }
  ubrk_close(it);
  return sink->SetLineBreakpoints(position, n, out.data());
}

HRESULT text_analyzer::AnalyzeBidi(IDWriteTextAnalysisSource* source, UINT32 position, UINT32 length,
                                   IDWriteTextAnalysisSink* sink) {
  std::u16string text;
  HRESULT hr = read_range(source, sink, position, length, text);
  if (FAILED(hr) || text.empty()) return hr;
  const int32_t n = int32_t(text.size());
  // Levels 0 and 1 fix the direction; ICU does not derive it from the text. Characters outside the
  // range have no influence on the result.
  const UBiDiLevel paragraph = source->GetParagraphReadingDirection() == DWRITE_READING_DIRECTION_RIGHT_TO_LEFT ? 1 : 0;
  UErrorCode err = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_openSized(n, 0, &err);
  if (U_SUCCESS(err)) ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text.data()), n, paragraph, nullptr, &err);
  const UBiDiLevel* levels = U_SUCCESS(err) ? ubidi_getLevels(bidi, &err) : nullptr;
  if (U_FAILURE(err) || !levels) {
    if (bidi) ubidi_close(bidi);
    return E_FAIL;
  }
  // The levels belong to the bidi object, so they are copied before it is closed.
  std::vector<UBiDiLevel> copy(levels, levels + n);
  ubidi_close(bidi);
  // One call per stretch: levels 0 0 1 1 1 0 at position 10 are reported as (10, 2), (12, 3) and
  // (15, 1). A failing sink ends the loop, and its code is returned.
  for (int32_t i = 0; i < n && SUCCEEDED(hr);) {
    int32_t j = i + 1;
    while (j < n && copy[size_t(j)] == copy[size_t(i)]) ++j;
    hr = sink->SetBidiLevel(position + UINT32(i), UINT32(j - i), paragraph, copy[size_t(i)]);
    i = j;
  }
  return hr;
}

// Works in three steps: look up the script of each character, fill the gaps from the neighbours,
// then report stretches with equal script and control flag. For "(a" and a line feed, all three
// units become Latin, but the line feed is a run of its own through its flag.
HRESULT text_analyzer::AnalyzeScript(IDWriteTextAnalysisSource* source, UINT32 position, UINT32 length,
                                     IDWriteTextAnalysisSink* sink) {
  std::u16string text;
  HRESULT hr = read_range(source, sink, position, length, text);
  if (FAILED(hr) || text.empty()) return hr;
  const int32_t n = int32_t(text.size());
  // Per unit: its script (-1: Common or Inherited, still to resolve) and
  // whether it is a control character.
  std::vector<int> script(size_t(n), -1);
  std::vector<bool> control(size_t(n), false);
  for (int32_t i = 0; i < n;) {
    const int32_t at = i;
    UChar32 c;
    U16_NEXT(text.data(), i, n, c);
    UErrorCode err = U_ZERO_ERROR;
    const UScriptCode s = uscript_getScript(c, &err);
    const bool cc = u_charType(c) == U_CONTROL_CHAR;
    // A character outside the BMP takes two units. Both get the same values, so a run never splits
    // a pair.
    for (int32_t k = at; k < i; ++k) {
      control[size_t(k)] = cc;
      // Control characters stay unresolved too and take a neighbour's script.
      script[size_t(k)] = cc || U_FAILURE(err) || s == USCRIPT_COMMON || s == USCRIPT_INHERITED ? -1 : int(s);
    }
  }
  int last = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (script[size_t(i)] >= 0)
      last = script[size_t(i)];
    else if (last >= 0)
      script[size_t(i)] = last;
  }
  // Leading neutral text takes the first script after it.
  int first = USCRIPT_COMMON;
  // After the forward pass only units at the start can still be -1. Going backwards gives them the
  // nearest script behind them, or Common if the range has none, so no negative number reaches the
  // cast to UINT16 below.
  for (int32_t i = n - 1; i >= 0; --i) {
    if (script[size_t(i)] >= 0)
      first = script[size_t(i)];
    else
      script[size_t(i)] = first;
  }
  for (int32_t i = 0; i < n && SUCCEEDED(hr);) {
    int32_t j = i + 1;
    while (j < n && script[size_t(j)] == script[size_t(i)] && control[size_t(j)] == control[size_t(i)]) ++j;
    const DWRITE_SCRIPT_ANALYSIS a{UINT16(script[size_t(i)]),
                                   control[size_t(i)] ? DWRITE_SCRIPT_SHAPES_NO_VISUAL : DWRITE_SCRIPT_SHAPES_DEFAULT};
    // The sink gets a pointer to a local, valid only during the call.
    hr = sink->SetScriptAnalysis(position + UINT32(i), UINT32(j - i), &a);
    i = j;
  }
  return hr;
}

}  // namespace

}  // namespace platform::dwrite

namespace platform::d2d {

HRESULT create_text_analyzer(IDWriteTextAnalyzer** out) {
  // The nothrow allocation turns a lack of memory into a null *out and E_OUTOFMEMORY instead of an
  // exception.
  if (!out) return E_INVALIDARG;
  *out = new (std::nothrow) platform::dwrite::text_analyzer();
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace platform::d2d

// Passes out on unchecked, as create_text_analyzer answers for null.
HRESULT IDWriteFactory::CreateTextAnalyzer(IDWriteTextAnalyzer** out) {
  return platform::d2d::create_text_analyzer(out);
}
