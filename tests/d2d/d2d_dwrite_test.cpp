// The DirectWrite-shaped layer against the system's fontconfig set-up (the
// Debian font packages the setup script installs): the system collection
// against fc-list, matching, charsets, metrics against HarfBuzz's reading
// of the same files, and custom collections driven through loaders.
#include "platform/d2d/pl_d2d_glyphs.h"
#include "platform/d2d/pl_dwrite.h"

#include "platform/d2d/pl_d2d_geometry.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Owns one COM reference and releases it when it goes out of scope, so a test that stops at an
// ASSERT leaks nothing. It cannot be copied, since two holders would release the same reference
// twice.
template <class I> struct holder {
  I* p = nullptr;
  holder() = default;
  holder(const holder&) = delete;
  ~holder() {
    if (p) p->Release();
  }
  // Hands out the address without releasing what is held, so use it on an empty holder; filling a
  // full one would lose the first reference. Call reset() before using a holder again.
  I** out() { return &p; }
  void reset() {
    if (p) p->Release();
    p = nullptr;
  }
  I* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// Turns each UTF-16 unit outside ASCII into one '?', so a character stored as a surrogate pair
// gives two. Good enough for messages and for comparing ASCII family names.
std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? char(c) : '?');
  return out;
}

std::vector<std::string> lines_of(const std::string& cmd) {
  std::vector<std::string> out;
  // The pointer's deleter closes the pipe on every way out and is not run for a null pointer. If
  // popen fails the loop is skipped and the result is empty; the command's exit status is not
  // looked at.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  char line[4096];
  while (p && fgets(line, sizeof line, p.get())) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    // Blank lines are kept as empty strings, so callers that collect names must drop them.
    out.push_back(s);
  }
  return out;
}

// Returns the first file fontconfig lists for the pattern, or an empty string when there is none.
// The pattern is placed between single quotes in a shell command and so must not contain one
// itself.
std::string font_file(const char* pattern) {
  const auto l = lines_of(std::string("fc-list --format '%{file}\\n' '") + pattern + "' 2>/dev/null");
  return l.empty() ? std::string() : l.front();
}

// A file that cannot be opened gives an empty vector rather than an error.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The caller owns the returned reference; the tests store it straight in a holder's p, which
// releases it. The cast from IUnknown is valid because the call asked for the IDWriteFactory
// interface.
IDWriteFactory* shared_factory() {
  IUnknown* u = nullptr;
  EXPECT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory::iid, &u), S_OK);
  return static_cast<IDWriteFactory*>(u);
}

std::u16string family_name(IDWriteFontFamily* f) {
  holder<IDWriteLocalizedStrings> names;
  if (FAILED(f->GetFamilyNames(names.out()))) return {};
  UINT32 i = 0;
  BOOL exists = FALSE;
  // The upper-case locale relies on the lookup ignoring case, as the stored name is "en-us". If
  // the lookup fails, exists keeps its FALSE and the function returns an empty name.
  names->FindLocaleName(u"EN-US", &i, &exists);
  if (!exists) return {};
  UINT32 len = 0;
  names->GetStringLength(i, &len);
  // GetStringLength leaves out the terminator but GetString needs room for it: "DejaVu Sans" has
  // length 11 and takes a buffer of 12. The resize afterwards drops the terminator again, so
  // comparisons with literals hold.
  std::u16string s(len + 1, u'\0');
  names->GetString(i, s.data(), len + 1);
  s.resize(len);
  return s;
}

bool find_family(IDWriteFontCollection* c, const char16_t* name, IDWriteFontFamily** out) {
  UINT32 i = 0;
  BOOL exists = FALSE;
  // An unknown name is not an error: the call succeeds with exists FALSE, so both have to be
  // tested. In that case out is left as the caller set it.
  if (FAILED(c->FindFamilyName(name, &i, &exists)) || !exists) return false;
  return SUCCEEDED(c->GetFontFamily(i, out));
}

// HarfBuzz's reading of a font file: the independent oracle of the
// metrics tests.
struct hb_oracle {
  explicit hb_oracle(const std::string& path) {
    blob = hb_blob_create_from_file(path.c_str());
    face = hb_face_create(blob, 0);
    font = hb_font_create(face);
    // With the scale set to the units per em, HarfBuzz gives its positions in font design units,
    // the unit of the DirectWrite metrics, so the tests can compare the numbers directly.
    hb_font_set_scale(font, int(hb_face_get_upem(face)), int(hb_face_get_upem(face)));
  }
  ~hb_oracle() {
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
  // A metric the font does not have comes back as 0, because v starts there and the call's result
  // is not examined.
  hb_position_t metric(hb_ot_metrics_tag_t tag) const {
    hb_position_t v = 0;
    hb_ot_metrics_get_position(font, tag, &v);
    return v;
  }
  hb_position_t metric_or_ink(hb_ot_metrics_tag_t tag, uint32_t cp) const {
    // Zero counts as absent here. The fallback is the top of the ink of the given character, for
    // example "H" for the cap height, measured upwards from the baseline.
    if (hb_position_t v = metric(tag)) return v;
    hb_glyph_extents_t ext{};
    hb_font_get_glyph_extents(font, glyph(cp), &ext);
    return ext.y_bearing;
  }
  // An unmapped character gives glyph 0, the same answer the tests expect from GetGlyphIndices.
  hb_codepoint_t glyph(uint32_t cp) const {
    hb_codepoint_t g = 0;
    hb_font_get_nominal_glyph(font, cp, &g);
    return g;
  }
  hb_blob_t* blob;
  hb_face_t* face;
  hb_font_t* font;
};

// --- the factory -----------------------------------------------------------------------------------
TEST(DWriteFactory, SharedIsOneObjectAndServesOnlyItsFaces) {
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  ASSERT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory::iid, &a), S_OK);
  ASSERT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IUnknown::iid, &b), S_OK);
  EXPECT_EQ(a, b);
  // Both calls returned a reference of their own to the one object, so both are released. From
  // here on a serves as an address to compare with and is not called.
  a->Release();
  b->Release();
  IUnknown* isolated = nullptr;
  ASSERT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_ISOLATED, IDWriteFactory::iid, &isolated), S_OK);
  EXPECT_NE(isolated, a);
  isolated->Release();
  IUnknown* four = nullptr;
  EXPECT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory4::iid, &four), S_OK);
  EXPECT_EQ(four, a) << "the shared factory's colour-glyph face";
  four->Release();
  // Puts a non-null value in four, so that the null found after the failing call must have been
  // written by that call. The value is never dereferenced.
  four = reinterpret_cast<IUnknown*>(&a);
  EXPECT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWritePixelSnapping::iid, &four), E_NOINTERFACE);
  EXPECT_EQ(four, nullptr);
  EXPECT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE(7), IDWriteFactory::iid, &four), E_INVALIDARG);
  EXPECT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory::iid, nullptr), E_INVALIDARG);
}

// --- the system collection ------------------------------------------------------------------------
TEST(DWriteSystemCollection, FamiliesAreFontconfigsFirstFamilyNames) {
  holder<IDWriteFactory> f;
  f.p = shared_factory();
  holder<IDWriteFontCollection> c;
  ASSERT_EQ(f->GetSystemFontCollection(c.out(), FALSE), S_OK);
  holder<IDWriteFontCollection> again;
  ASSERT_EQ(f->GetSystemFontCollection(again.out(), TRUE), S_OK);
  EXPECT_EQ(c.p, again.p) << "taken once for the process";

  std::set<std::string> expected;
  // Lists the first family name of each scalable font. A family with several styles appears once
  // per file, and the set folds these together.
  for (std::string name : lines_of("fc-list --format '%{family[0]}\\n' :scalable=true 2>/dev/null")) {
    // Both sides are put in lower case, ASCII letters only, because two files may spell one family
    // with different case while the collection treats names without regard to case.
    for (char& ch : name)
      if (ch >= 'A' && ch <= 'Z') ch = char(ch + 32);
    if (!name.empty()) expected.insert(name);
  }
  ASSERT_FALSE(expected.empty()) << "fc-list lists no fonts";
  std::set<std::string> got;
  std::string previous;
  for (UINT32 i = 0; i < c->GetFontFamilyCount(); ++i) {
    holder<IDWriteFontFamily> fam;
    ASSERT_EQ(c->GetFontFamily(i, fam.out()), S_OK);
    std::string name = narrow(family_name(fam.p));
    ASSERT_FALSE(name.empty()) << "every family has its en-us name";
    EXPECT_GT(fam->GetFontCount(), 0u) << name;
    for (char& ch : name)
      if (ch >= 'A' && ch <= 'Z') ch = char(ch + 32);
    got.insert(name);
  }
  EXPECT_EQ(got, expected);

  holder<IDWriteFontFamily> beyond;
  // Indices run from 0 to the count less one, so the count itself is the first one refused, and
  // the out pointer must stay null.
  EXPECT_EQ(c->GetFontFamily(c->GetFontFamilyCount(), beyond.out()), E_INVALIDARG);
  EXPECT_EQ(beyond.p, nullptr);
  // Both variables start with values the call must overwrite; had they begun as FALSE and all
  // ones, a call that wrote nothing would pass.
  UINT32 index = 7;
  BOOL exists = TRUE;
  ASSERT_EQ(c->FindFamilyName(u"No Such Family", &index, &exists), S_OK);
  EXPECT_FALSE(exists);
  EXPECT_EQ(index, 0xFFFFFFFFu);
  holder<IDWriteFontFamily> dejavu;
  ASSERT_TRUE(find_family(c.p, u"dEJAVU sANS", dejavu.out())) << "names are found ignoring case";
  EXPECT_EQ(family_name(dejavu.p), u"DejaVu Sans");
}

// Each row gives a request and the font it must end at. Stretch is settled first: condensed is 3,
// semi-condensed 4 and normal 5, so a condensed request lands on 4, and expanded, 7, finds nothing
// wider and falls back to 5. Weight is chosen last, among the fonts left, which is why 200 in
// semi-condensed gives 400 although an ExtraLight exists in the normal stretch.
TEST(DWriteSystemCollection, FirstMatchingFontFollowsStretchThenStyleThenWeight) {
  holder<IDWriteFactory> f;
  f.p = shared_factory();
  holder<IDWriteFontCollection> c;
  ASSERT_EQ(f->GetSystemFontCollection(c.out(), FALSE), S_OK);
  holder<IDWriteFontFamily> dejavu;
  ASSERT_TRUE(find_family(c.p, u"DejaVu Sans", dejavu.out()));
  // DejaVu Sans: ExtraLight (200), Book (400), Bold (700), Oblique and
  // Bold Oblique; Condensed (semi-condensed) Book, Bold and their obliques.
  struct row {
    int weight;
    DWRITE_FONT_STRETCH stretch;
    DWRITE_FONT_STYLE style;
    int want_weight;
    DWRITE_FONT_STRETCH want_stretch;
    DWRITE_FONT_STYLE want_style;
    const char* why;
  } rows[] = {
      {400, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_NORMAL, 400, DWRITE_FONT_STRETCH_NORMAL,
       DWRITE_FONT_STYLE_NORMAL, "exact"},
      {700, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_ITALIC, 700, DWRITE_FONT_STRETCH_NORMAL,
       DWRITE_FONT_STYLE_OBLIQUE, "italic falls to oblique"},
      {450, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_NORMAL, 400, DWRITE_FONT_STRETCH_NORMAL,
       DWRITE_FONT_STYLE_NORMAL, "nothing up to 500: lighter downwards"},
      {300, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_NORMAL, 200, DWRITE_FONT_STRETCH_NORMAL,
       DWRITE_FONT_STYLE_NORMAL, "below 400 lighter first"},
      {600, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_NORMAL, 700, DWRITE_FONT_STRETCH_NORMAL,
       DWRITE_FONT_STYLE_NORMAL, "above 500 heavier first"},
      {900, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_NORMAL, 700, DWRITE_FONT_STRETCH_NORMAL,
       DWRITE_FONT_STYLE_NORMAL, "nothing heavier: the heaviest lighter"},
      {400, DWRITE_FONT_STRETCH_CONDENSED, DWRITE_FONT_STYLE_NORMAL, 400, DWRITE_FONT_STRETCH_SEMI_CONDENSED,
       DWRITE_FONT_STYLE_NORMAL, "condensed: nothing narrower, the nearest wider"},
      {200, DWRITE_FONT_STRETCH_SEMI_CONDENSED, DWRITE_FONT_STYLE_NORMAL, 400, DWRITE_FONT_STRETCH_SEMI_CONDENSED,
       DWRITE_FONT_STYLE_NORMAL, "stretch outranks weight"},
      {700, DWRITE_FONT_STRETCH_SEMI_CONDENSED, DWRITE_FONT_STYLE_OBLIQUE, 700, DWRITE_FONT_STRETCH_SEMI_CONDENSED,
       DWRITE_FONT_STYLE_OBLIQUE, "all three"},
      {400, DWRITE_FONT_STRETCH_EXPANDED, DWRITE_FONT_STYLE_NORMAL, 400, DWRITE_FONT_STRETCH_NORMAL,
       DWRITE_FONT_STYLE_NORMAL, "wider asks for the nearest narrower when nothing is wider"},
  };
  for (const row& r : rows) {
    holder<IDWriteFont> font;
    ASSERT_EQ(dejavu->GetFirstMatchingFont(DWRITE_FONT_WEIGHT(r.weight), r.stretch, r.style, font.out()), S_OK);
    EXPECT_EQ(int(font->GetWeight()), r.want_weight) << r.why;
    EXPECT_EQ(font->GetStretch(), r.want_stretch) << r.why;
    EXPECT_EQ(font->GetStyle(), r.want_style) << r.why;
    // A matched font must lead back to the family it was taken from, whichever style was chosen.
    holder<IDWriteFontFamily> back;
    ASSERT_EQ(font->GetFontFamily(back.out()), S_OK);
    EXPECT_EQ(family_name(back.p), u"DejaVu Sans");
  }
}

TEST(DWriteSystemCollection, CharactersAndRangesComeFromTheCharset) {
  holder<IDWriteFactory> f;
  f.p = shared_factory();
  holder<IDWriteFontCollection> c;
  ASSERT_EQ(f->GetSystemFontCollection(c.out(), FALSE), S_OK);
  struct row {
    const char16_t* family;
    uint32_t cp;
    bool has;
  } rows[] = {
      {u"DejaVu Sans", 'A', true},       {u"DejaVu Sans", 0x4E00, false},     {u"Noto Sans CJK SC", 0x4E00, true},
      {u"DejaVu Sans", 0x10FFFF, false}, {u"Noto Sans Hebrew", 0x05D0, true}, {u"Noto Sans Hebrew", 0x4E00, false},
  };
  for (const row& r : rows) {
    holder<IDWriteFontFamily> fam;
    if (!find_family(c.p, r.family, fam.out())) {
      // A missing font package fails the test but not at once, so the remaining families are still
      // checked.
      ADD_FAILURE() << narrow(r.family) << " is not installed";
      continue;
    }
    holder<IDWriteFont> font;
    ASSERT_EQ(fam->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                        font.out()),
              S_OK);
    // Starts as the opposite of the expected answer, so a call that succeeds without writing its
    // result is caught.
    BOOL has = !r.has;
    ASSERT_EQ(font->HasCharacter(r.cp, &has), S_OK);
    EXPECT_EQ(has != FALSE, r.has) << narrow(r.family) << " U+" << std::hex << r.cp;
  }

  holder<IDWriteFontFamily> dejavu;
  ASSERT_TRUE(find_family(c.p, u"DejaVu Sans", dejavu.out()));
  holder<IDWriteFont> font;
  ASSERT_EQ(dejavu->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                         DWRITE_FONT_STYLE_NORMAL, font.out()),
            S_OK);
  holder<IDWriteFont1> font1;
  // The ranges belong to the newer IDWriteFont1 interface, reached by QueryInterface; the holder
  // takes over the reference this adds.
  ASSERT_EQ(font->QueryInterface(IDWriteFont1::iid, reinterpret_cast<void**>(font1.out())), S_OK);
  UINT32 actual = 0;
  DWRITE_UNICODE_RANGE one[1];
  // A buffer that is too small is still filled as far as it goes, and actual receives the full
  // count. The test uses that count to size the second call and later compares the one range it
  // got.
  EXPECT_EQ(font1->GetUnicodeRanges(1, one, &actual), E_NOT_SUFFICIENT_BUFFER);
  ASSERT_GT(actual, 1u);
  std::vector<DWRITE_UNICODE_RANGE> ranges(actual);
  UINT32 again = 0;
  ASSERT_EQ(font1->GetUnicodeRanges(actual, ranges.data(), &again), S_OK);
  EXPECT_EQ(again, actual);
  EXPECT_EQ(one[0].first, ranges[0].first);
  // Ranges ascend, never touch, and agree with HasCharacter at their ends
  // and just past them.
  for (size_t i = 0; i < ranges.size(); ++i) {
    ASSERT_LE(ranges[i].first, ranges[i].last);
    if (i) {
      // Two ranges that touch should have been one: after 0x20-0x7E the next may start at 0x80 but
      // not at 0x7F. This also makes last + 1 a character the font lacks, which the check below
      // depends on.
      ASSERT_GT(ranges[i].first, ranges[i - 1].last + 1);
    }
    BOOL in = FALSE, out = TRUE;
    font->HasCharacter(ranges[i].last, &in);
    font->HasCharacter(ranges[i].last + 1, &out);
    EXPECT_TRUE(in);
    EXPECT_FALSE(out);
  }
  bool ascii = false;
  // True when a single range takes in all of 'A' to 'z', including the signs between the two
  // alphabets.
  for (const auto& r : ranges) ascii |= r.first <= 'A' && r.last >= 'z';
  EXPECT_TRUE(ascii);
}

// --- faces --------------------------------------------------------------------------------------------
TEST(DWriteFontFace, MetricsAndGlyphsAgreeWithHarfBuzz) {
  holder<IDWriteFactory> f;
  f.p = shared_factory();
  holder<IDWriteFontCollection> c;
  ASSERT_EQ(f->GetSystemFontCollection(c.out(), FALSE), S_OK);
  struct row {
    const char16_t* family;
    const char* pattern;
  } rows[] = {
      {u"DejaVu Sans", "DejaVu Sans:style=Book"},
      {u"Liberation Serif", "Liberation Serif:style=Regular"},
      {u"Noto Sans", "Noto Sans:style=Regular"},
  };
  for (const row& r : rows) {
    // The style in the pattern must name the same file that the normal weight, stretch and style
    // select in the collection; otherwise the two sides would be measuring different fonts.
    const std::string file = font_file(r.pattern);
    holder<IDWriteFontFamily> fam;
    if (file.empty() || !find_family(c.p, r.family, fam.out())) {
      ADD_FAILURE() << r.pattern << " is not installed";
      continue;
    }
    hb_oracle hb(file);
    holder<IDWriteFont> font;
    ASSERT_EQ(fam->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                        font.out()),
              S_OK);
    DWRITE_FONT_METRICS m{};
    font->GetMetrics(&m);
    EXPECT_EQ(m.designUnitsPerEm, hb_face_get_upem(hb.face)) << r.pattern;
    // Fonts whose OS/2 table predates the two heights give the ink tops
    // of "H" and "x".
    EXPECT_EQ(m.capHeight, hb.metric_or_ink(HB_OT_METRICS_TAG_CAP_HEIGHT, 'H')) << r.pattern;
    EXPECT_EQ(m.xHeight, hb.metric_or_ink(HB_OT_METRICS_TAG_X_HEIGHT, 'x')) << r.pattern;
    // The clipping metrics are the Windows ascent and descent of the OS/2 table, not the
    // typographic ones. The descent is compared as a positive distance below the baseline.
    EXPECT_EQ(m.ascent, hb.metric(HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_ASCENT)) << r.pattern;
    EXPECT_EQ(m.descent, hb.metric(HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_DESCENT)) << r.pattern;
    EXPECT_EQ(m.underlinePosition, hb.metric(HB_OT_METRICS_TAG_UNDERLINE_OFFSET)) << r.pattern;
    EXPECT_EQ(m.strikethroughThickness, hb.metric(HB_OT_METRICS_TAG_STRIKEOUT_SIZE)) << r.pattern;

    holder<IDWriteFontFace> face;
    ASSERT_EQ(font->CreateFontFace(face.out()), S_OK);
    DWRITE_FONT_METRICS fm{};
    face->GetMetrics(&fm);
    EXPECT_EQ(fm.ascent, m.ascent);
    const UINT32 cps[] = {'A', 'g', 0x00E9, 0x4E00, 0};
    // Filled with 1 so that a character the font lacks, such as U+4E00 in DejaVu Sans, must be
    // written as 0 and not merely left alone.
    UINT16 glyphs[5] = {1, 1, 1, 1, 1};
    ASSERT_EQ(face->GetGlyphIndices(cps, 5, glyphs), S_OK);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(glyphs[i], hb.glyph(cps[i])) << r.pattern << " U+" << std::hex << cps[i];
    DWRITE_GLYPH_METRICS gm[2]{};
    ASSERT_EQ(face->GetDesignGlyphMetrics(glyphs, 2, gm, FALSE), S_OK);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(int(gm[i].advanceWidth), hb_font_get_glyph_h_advance(hb.font, glyphs[i])) << r.pattern;
      hb_glyph_extents_t ext{};
      hb_font_get_glyph_extents(hb.font, glyphs[i], &ext);
      EXPECT_EQ(gm[i].leftSideBearing, ext.x_bearing) << r.pattern;
      // The right bearing is what remains of the advance after the left bearing and the ink: an
      // advance of 1000 with a bearing of 50 and ink 800 wide leaves 150. It is negative when the
      // ink runs past the advance.
      EXPECT_EQ(gm[i].rightSideBearing, int(gm[i].advanceWidth) - ext.x_bearing - ext.width) << r.pattern;
      EXPECT_EQ(gm[i].verticalOriginY - gm[i].topSideBearing, ext.y_bearing) << "the ink top, " << r.pattern;
    }
    // Glyph ids start at 0, so the glyph count is the first id that is out of range.
    const UINT16 beyond = UINT16(face->GetGlyphCount());
    EXPECT_EQ(face->GetDesignGlyphMetrics(&beyond, 1, gm, FALSE), E_INVALIDARG);

    // GDI-compatible advances are whole pixels at the pixel size, near the
    // design advance.
    for (float em : {11.0f, 13.0f, 16.0f, 23.5f}) {
      DWRITE_GLYPH_METRICS g{};
      ASSERT_EQ(face->GetGdiCompatibleGlyphMetrics(em, 1.0f, nullptr, FALSE, glyphs, 1, &g, FALSE), S_OK);
      // Advances are returned in whole design units even for a pixel size, so they are converted
      // back before testing for whole pixels. The rounding explains the tolerance: at em 23.5 with
      // 1000 units per em, half a unit is about 0.012 pixel, inside the 0.02 allowed.
      const double px = double(g.advanceWidth) * em / m.designUnitsPerEm;
      EXPECT_NEAR(px, std::round(px), 0.02) << r.pattern << " at " << em;
      EXPECT_NEAR(px, double(gm[0].advanceWidth) * em / m.designUnitsPerEm, 1.0) << r.pattern << " at " << em;
      DWRITE_GLYPH_METRICS doubled{};
      // Half the em at two pixels per DIP is the same pixel size, for example 11.75 times 2 for
      // 23.5, so the advance must be the same in design units.
      ASSERT_EQ(face->GetGdiCompatibleGlyphMetrics(em / 2, 2.0f, nullptr, FALSE, glyphs, 1, &doubled, FALSE), S_OK);
      EXPECT_EQ(doubled.advanceWidth, g.advanceWidth) << "the pixel size decides";
    }
    DWRITE_GLYPH_METRICS none{};
    EXPECT_EQ(face->GetGdiCompatibleGlyphMetrics(0.0f, 1.0f, nullptr, FALSE, glyphs, 1, &none, FALSE), E_INVALIDARG);
  }
}

// Records the figures a glyph run outline writes: their count, whether
// each was closed and filled, and the box of all their points.
struct recording_sink final : ID2D1SimplifiedGeometrySink {
  HRESULT QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
  // The sink lives on the test's stack, so its reference counts are constants and Release never
  // deletes it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  void SetFillMode(D2D1_FILL_MODE m) override { fill = m; }
  void SetSegmentFlags(D2D1_PATH_SEGMENT) override {}
  void BeginFigure(D2D1_POINT_2F p, D2D1_FIGURE_BEGIN b) override {
    ++figures;
    open = true;
    // Once a hollow figure has been seen the flag stays false, whatever figures follow.
    filled &= b == D2D1_FIGURE_BEGIN_FILLED;
    add(p);
  }
  void AddLines(const D2D1_POINT_2F* p, UINT32 n) override {
    // Counts calls that add segments while no figure is open; a well-formed outline leaves it at
    // 0.
    segments_outside += !open;
    for (UINT32 i = 0; i < n; ++i) add(p[i]);
  }
  void AddBeziers(const D2D1_BEZIER_SEGMENT* b, UINT32 n) override {
    segments_outside += !open;
    for (UINT32 i = 0; i < n; ++i) {
      // Control points enter the box along with end points, so the box can be larger than the
      // curve but never smaller.
      add(b[i].point1);
      add(b[i].point2);
      add(b[i].point3);
    }
  }
  void EndFigure(D2D1_FIGURE_END e) override {
    closed += e == D2D1_FIGURE_END_CLOSED;
    open = false;
  }
  HRESULT Close() override { return S_OK; }
  void add(D2D1_POINT_2F p) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  D2D1_FILL_MODE fill = D2D1_FILL_MODE_ALTERNATE;
  int figures = 0, closed = 0, segments_outside = 0;
  bool open = false, filled = true;
  // The bounds start inside out, so the first point sets all four. With no points at all, left
  // stays greater than right.
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
};

TEST(DWriteFontFace, GlyphRunOutlinesPlaceEachGlyph) {
  const std::string file = font_file("DejaVu Sans:style=Book");
  ASSERT_FALSE(file.empty());
  hb_oracle hb(file);
  holder<IDWriteFactory> f;
  f.p = shared_factory();
  holder<IDWriteFontCollection> c;
  ASSERT_EQ(f->GetSystemFontCollection(c.out(), FALSE), S_OK);
  holder<IDWriteFontFamily> fam;
  ASSERT_TRUE(find_family(c.p, u"DejaVu Sans", fam.out()));
  holder<IDWriteFont> font;
  ASSERT_EQ(fam->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                      font.out()),
            S_OK);
  holder<IDWriteFontFace> face;
  ASSERT_EQ(font->CreateFontFace(face.out()), S_OK);
  const float upem = float(hb_face_get_upem(hb.face));
  const UINT16 h = UINT16(hb.glyph('H')), o = UINT16(hb.glyph('o'));
  hb_glyph_extents_t eh{}, eo{};
  hb_font_get_glyph_extents(hb.font, h, &eh);
  hb_font_get_glyph_extents(hb.font, o, &eo);
  // At an em of one design unit per DIP, with the second glyph 3000 units
  // on and moved by its offset; y grows downwards.
  const UINT16 glyphs[] = {h, o};
  const FLOAT advances[] = {3000, 0};
  const DWRITE_GLYPH_OFFSET offsets[] = {{0, 0}, {10, 20}};
  struct row {
    BOOL rtl;
    float o_origin;  // where "o" stands
    // Left to right, "H" stands at 0 and "o" at 3000 plus its offset of 10. Right to left, the pen
    // moves back by a glyph's advance before the glyph is placed: "H" is at -3000, and "o", with
    // advance 0 and its offset reversed, at -3010.
    float h_origin;
  } rows[] = {{FALSE, 3000 + 10, 0}, {TRUE, -3000 - 0 - 10, -3000}};
  for (const row& r : rows) {
    recording_sink only_h, both;
    // The first run passes a count of 1 to get the box of "H" alone, which could not be told apart
    // in the box of the two together.
    ASSERT_EQ(face->GetGlyphRunOutline(upem, glyphs, advances, offsets, 1, FALSE, r.rtl, &only_h), S_OK);
    ASSERT_EQ(face->GetGlyphRunOutline(upem, glyphs, advances, offsets, 2, FALSE, r.rtl, &both), S_OK);
    EXPECT_EQ(only_h.fill, D2D1_FILL_MODE_WINDING);
    EXPECT_EQ(only_h.figures, 1) << "H is one contour";
    EXPECT_EQ(both.figures, 3) << "o adds two";
    EXPECT_EQ(both.closed, 3);
    EXPECT_TRUE(both.filled);
    EXPECT_EQ(both.segments_outside, 0);
    EXPECT_NEAR(only_h.left, r.h_origin + eh.x_bearing, 1.0f);
    EXPECT_NEAR(only_h.right, r.h_origin + eh.x_bearing + eh.width, 1.0f);
    // HarfBuzz measures upwards and the outline downwards, so the ink top changes sign; its height
    // is negative, which makes the sum on the next line the lower edge.
    EXPECT_NEAR(only_h.top, -eh.y_bearing, 1.0f);
    EXPECT_NEAR(only_h.bottom, -(eh.y_bearing + eh.height), 1.0f);
    // The second glyph's box lies at its origin, raised by its offset.
    EXPECT_NEAR(both.bottom, std::max(float(-(eh.y_bearing + eh.height)), float(-(eo.y_bearing + eo.height)) - 20.0f),
                1.0f);
    // Just one side of the common box belongs to "o": the right one when running left to right,
    // the left one otherwise. The other side is that of "H".
    if (!r.rtl)
      EXPECT_NEAR(both.right, r.o_origin + eo.x_bearing + eo.width, 1.0f);
    else
      EXPECT_NEAR(both.left, r.o_origin + eo.x_bearing, 1.0f);
  }
  // Without advances the design advance moves the pen; the em size scales.
  recording_sink scaled;
  // At half the em each design unit is half a DIP, so the expected right edge, the advance of "H"
  // plus the far side of the ink of "o", is halved as a whole.
  ASSERT_EQ(face->GetGlyphRunOutline(upem / 2, glyphs, nullptr, nullptr, 2, FALSE, FALSE, &scaled), S_OK);
  const float h_advance = float(hb_font_get_glyph_h_advance(hb.font, h));
  EXPECT_NEAR(scaled.right, (h_advance + eo.x_bearing + eo.width) / 2, 1.0f);
  const UINT16 bad = UINT16(face->GetGlyphCount());
  recording_sink none;
  EXPECT_EQ(face->GetGlyphRunOutline(16, &bad, nullptr, nullptr, 1, FALSE, FALSE, &none), E_INVALIDARG);
  EXPECT_EQ(face->GetGlyphRunOutline(16, glyphs, nullptr, nullptr, 1, FALSE, FALSE, nullptr), E_INVALIDARG);
}

// A face's cairo face draws its glyphs by id, and keeps what it needs after
// the face is released.
TEST(DWriteFontFace, CairoFacesDrawTheGlyphs) {
  holder<IDWriteFactory> f;
  f.p = shared_factory();
  holder<IDWriteFontCollection> c;
  ASSERT_EQ(f->GetSystemFontCollection(c.out(), FALSE), S_OK);
  holder<IDWriteFontFamily> fam;
  ASSERT_TRUE(find_family(c.p, u"DejaVu Sans", fam.out()));
  holder<IDWriteFont> font;
  ASSERT_EQ(fam->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                      font.out()),
            S_OK);
  holder<IDWriteFontFace> face;
  ASSERT_EQ(font->CreateFontFace(face.out()), S_OK);
  const UINT32 cp = 'H';
  UINT16 glyph = 0;
  ASSERT_EQ(face->GetGlyphIndices(&cp, 1, &glyph), S_OK);
  cairo_font_face_t* cf = platform::d2d::cairo_face_of(face.p);
  ASSERT_NE(cf, nullptr);
  EXPECT_EQ(platform::d2d::cairo_face_of(nullptr), nullptr);
  // Everything but the factory is released before drawing, so the glyphs below appear only if the
  // cairo face holds on to the font data by itself. The caller owns that face and destroys it at
  // the end.
  face.reset();
  font.reset();
  fam.reset();
  c.reset();

  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
  cairo_t* cr = cairo_create(s);
  cairo_set_font_face(cr, cf);
  cairo_set_font_size(cr, 32);
  // The glyph's origin is its left end on the baseline, at (4,34). Capitals of this font are about
  // 0.73 em tall, some 23 pixels at size 32, so the top is near y 11 and the pixel at y 5 is
  // clear.
  cairo_glyph_t g{glyph, 4, 34};
  cairo_show_glyphs(cr, &g, 1);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  // The bold H's left stem stands at about x 6-12, its bar near y 20.
  const unsigned char* px = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  // Pixels are 32-bit words with alpha in the top byte, which is byte 3 in memory on a
  // little-endian machine.
  auto alpha = [&](int x, int y) { return px[y * stride + x * 4 + 3]; };
  EXPECT_GT(alpha(8, 20), 200) << "the stem";
  EXPECT_EQ(alpha(2, 20), 0) << "left of it";
  EXPECT_EQ(alpha(20, 5), 0) << "above the glyph";
  cairo_surface_destroy(s);
  cairo_font_face_destroy(cf);
}

TEST(DWriteLocalizedStrings, BuffersMustHoldTheTerminator) {
  holder<IDWriteFactory> f;
  f.p = shared_factory();
  holder<IDWriteFontCollection> c;
  ASSERT_EQ(f->GetSystemFontCollection(c.out(), FALSE), S_OK);
  holder<IDWriteFontFamily> fam;
  ASSERT_TRUE(find_family(c.p, u"DejaVu Sans", fam.out()));
  holder<IDWriteLocalizedStrings> names;
  ASSERT_EQ(fam->GetFamilyNames(names.out()), S_OK);
  ASSERT_EQ(names->GetCount(), 1u);
  char16_t buffer[16];
  // Filled with a visible letter so that the refused call must be seen to write an empty string
  // over the first place.
  for (char16_t& ch : buffer) ch = u'x';
  EXPECT_EQ(names->GetString(0, buffer, 11), E_INVALIDARG);  // "DejaVu Sans" is 11 long
  EXPECT_EQ(buffer[0], 0);
  ASSERT_EQ(names->GetString(0, buffer, 12), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"DejaVu Sans");
  ASSERT_EQ(names->GetLocaleName(0, buffer, 16), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"en-us");
  UINT32 len = 9;
  EXPECT_EQ(names->GetStringLength(1, &len), E_INVALIDARG);
  UINT32 index = 0;
  BOOL exists = TRUE;
  ASSERT_EQ(names->FindLocaleName(u"fr-fr", &index, &exists), S_OK);
  EXPECT_FALSE(exists);
}

// --- custom collections ---------------------------------------------------------------------------------
// A loader pair serving files from memory, counting what DirectWrite does
// with them.
struct calls {
  // streams counts all that were ever made, streams_alive those not yet destroyed; likewise
  // fragments against released_fragments. The test uses the differences to find out how long the
  // layer holds a file.
  std::atomic<int> enumerators{0}, streams{0}, streams_alive{0}, fragments{0}, released_fragments{0};
};

struct memory_stream final : IDWriteFontFileStream {
  // A stream is born with one reference, which passes to whoever asked for it. It keeps bare
  // pointers to the loader's bytes and counters, so the loader must outlive it.
  memory_stream(const std::vector<uint8_t>* bytes, calls* c) : bytes(bytes), c(c) { ++c->streams_alive; }
  HRESULT QueryInterface(REFIID riid, void** out) override {
    *out = riid == IUnknown::iid || riid == IDWriteFontFileStream::iid ? this : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count; }
  ULONG Release() override {
    const ULONG n = --count;
    if (!n) {
      // The counter has to be lowered before the delete, as c is a member of the object being
      // destroyed.
      --c->streams_alive;
      delete this;
    }
    return n;
  }
  HRESULT ReadFileFragment(const void** start, UINT64 offset, UINT64 size, void** context) override {
    ++c->fragments;
    *context = this;
    // The offset is tested first so that the subtraction cannot wrap, and the sum of offset and
    // size, which could overflow, is never formed. A read that passes points into the loader's own
    // bytes, without a copy.
    if (offset > bytes->size() || size > bytes->size() - offset) return *start = nullptr, E_FAIL;
    *start = bytes->data() + offset;
    return S_OK;
  }
  void ReleaseFileFragment(void*) override { ++c->released_fragments; }
  HRESULT GetFileSize(UINT64* size) override {
    *size = bytes->size();
    return S_OK;
  }
  HRESULT GetLastWriteTime(UINT64* t) override {
    *t = 0;
    return E_NOTIMPL;
  }
  std::atomic<ULONG> count{1};
  const std::vector<uint8_t>* bytes;
  calls* c;
};

// Keys are one byte: the index of the file in `files`.
struct memory_file_loader : IDWriteFontFileLoader {
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++count; }
  // The loader sits on the test's stack and is not deleted at zero. As the count starts at 0, it
  // shows just the references others hold.
  ULONG Release() override { return --count; }
  HRESULT CreateStreamFromKey(const void* key, UINT32 size, IDWriteFontFileStream** out) override {
    // A key of another length is refused. The index itself is checked by at(), which throws when
    // no such file exists.
    if (size != 1) return E_INVALIDARG;
    ++c.streams;
    *out = new memory_stream(&files.at(*static_cast<const uint8_t*>(key)), &c);
    return S_OK;
  }
  std::atomic<ULONG> count{0};
  std::vector<std::vector<uint8_t>> files;
  calls c;
};

// A collection key is the list of file keys it holds.
struct memory_enumerator final : IDWriteFontFileEnumerator {
  // The keys are taken over as the enumerator's own copy, but factory and loader are plain
  // pointers without a reference and must outlast it.
  memory_enumerator(IDWriteFactory* f, memory_file_loader* l, std::vector<uint8_t> keys)
      : factory(f), loader(l), keys(std::move(keys)) {}
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++count; }
  ULONG Release() override {
    const ULONG n = --count;
    if (!n) delete this;
    return n;
  }
  // The enumerator starts before the first file, so MoveNext comes before GetCurrentFontFile. Each
  // call releases the previous file; past the last key it succeeds with has FALSE, which ends the
  // walk without an error.
  HRESULT MoveNext(BOOL* has) override {
    if (current) current->Release();
    current = nullptr;
    *has = FALSE;
    if (next >= keys.size()) return S_OK;
    // This fails while the file loader is not registered, and the error passes through to the
    // creation of the collection. The index moves on even then, so a later call would go to the
    // next key.
    const HRESULT hr = factory->CreateCustomFontFileReference(&keys[next++], 1, loader, &current);
    *has = SUCCEEDED(hr);
    return hr;
  }
  HRESULT GetCurrentFontFile(IDWriteFontFile** out) override {
    *out = current;
    if (!current) return E_FAIL;
    // The caller gets a reference of its own, which stays valid when MoveNext or the destructor
    // drops the enumerator's.
    current->AddRef();
    return S_OK;
  }
  ~memory_enumerator() {
    if (current) current->Release();
  }
  std::atomic<ULONG> count{1};
  IDWriteFactory* factory;
  memory_file_loader* loader;
  std::vector<uint8_t> keys;
  size_t next = 0;
  IDWriteFontFile* current = nullptr;
};

struct memory_collection_loader : IDWriteFontCollectionLoader {
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++count; }
  ULONG Release() override { return --count; }
  HRESULT CreateEnumeratorFromKey(IDWriteFactory* f, const void* key, UINT32 size,
                                  IDWriteFontFileEnumerator** out) override {
    // The enumerator counter lives with the file loader, so files must be set before the
    // collection loader is used.
    ++files->c.enumerators;
    const auto* k = static_cast<const uint8_t*>(key);
    *out = new memory_enumerator(f, files, std::vector<uint8_t>(k, k + size));
    return S_OK;
  }
  std::atomic<ULONG> count{0};
  memory_file_loader* files;
};

TEST(DWriteCustomCollection, LoadersServeTheFilesOfAKey) {
  const std::string book = font_file("DejaVu Sans:style=Book");
  const std::string bold = font_file("DejaVu Sans:style=Bold");
  const std::string serif = font_file("DejaVu Serif:style=Book");
  ASSERT_FALSE(book.empty() || bold.empty() || serif.empty()) << "the DejaVu fonts are not installed";
  holder<IDWriteFactory> f;
  f.p = shared_factory();
  memory_file_loader files;
  // The files are addressed by position: 0 is Book, 1 Bold, 2 Serif, and 3 is a block of 100 equal
  // bytes that is no font.
  files.files = {read_file(book), read_file(bold), read_file(serif), std::vector<uint8_t>(100, 7)};
  memory_collection_loader loader;
  loader.files = &files;

  const uint8_t two_of_one_family[] = {0, 1};
  holder<IDWriteFontCollection> early;
  // The two loaders are registered one at a time, so each refusal shows that its own registration
  // is needed. Both failing calls leave the holder empty, which allows it to be used twice.
  EXPECT_EQ(f->CreateCustomFontCollection(&loader, two_of_one_family, 2, early.out()), E_INVALIDARG)
      << "the collection loader is not registered";
  ASSERT_EQ(f->RegisterFontCollectionLoader(&loader), S_OK);
  EXPECT_EQ(f->RegisterFontCollectionLoader(&loader), DWRITE_E_ALREADYREGISTERED);
  EXPECT_EQ(f->CreateCustomFontCollection(&loader, two_of_one_family, 2, early.out()), E_INVALIDARG)
      << "the file loader is not registered";
  ASSERT_EQ(f->RegisterFontFileLoader(&files), S_OK);
  EXPECT_EQ(files.count, 1u) << "the factory holds a registered loader";

  {
    holder<IDWriteFontCollection> c;
    ASSERT_EQ(f->CreateCustomFontCollection(&loader, two_of_one_family, 2, c.out()), S_OK);
    EXPECT_EQ(files.c.streams, 2);
    EXPECT_EQ(files.c.fragments, 2) << "one fragment of the whole file each";
    ASSERT_EQ(c->GetFontFamilyCount(), 1u);
    holder<IDWriteFontFamily> fam;
    ASSERT_EQ(c->GetFontFamily(0, fam.out()), S_OK);
    EXPECT_EQ(family_name(fam.p), u"DejaVu Sans");
    EXPECT_EQ(fam->GetFontCount(), 2u);
    holder<IDWriteFont> heavy;
    ASSERT_EQ(fam->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                        heavy.out()),
              S_OK);
    EXPECT_EQ(heavy->GetWeight(), DWRITE_FONT_WEIGHT_BOLD) << "from the file's own OS/2 table";
    BOOL has = FALSE;
    heavy->HasCharacter(0x00E9, &has);
    EXPECT_TRUE(has);
    holder<IDWriteFontFace> face;
    ASSERT_EQ(heavy->CreateFontFace(face.out()), S_OK);

    // The face outlives the collection, its family and the registration.
    c.reset();
    // After these resets the Bold face is all that remains. The Book file's fragment is given back
    // at once, while the Bold one stays until the face goes at the end of the block, bringing the
    // count to 2.
    fam.reset();
    heavy.reset();
    EXPECT_EQ(files.c.released_fragments, 1) << "the file no font uses any more";
    const UINT32 cp = 'W';
    UINT16 g = 0;
    ASSERT_EQ(face->GetGlyphIndices(&cp, 1, &g), S_OK);
    EXPECT_NE(g, 0);
    DWRITE_GLYPH_METRICS gm{};
    EXPECT_EQ(face->GetDesignGlyphMetrics(&g, 1, &gm, FALSE), S_OK);
    EXPECT_GT(gm.advanceWidth, 0u);
  }
  EXPECT_EQ(files.c.released_fragments, 2);
  EXPECT_EQ(files.c.streams_alive, 0);

  // The Serif file comes first although "DejaVu Sans" sorts before "DejaVu Serif", so an
  // alphabetical order would fail the check.
  const uint8_t two_families[] = {2, 0};
  holder<IDWriteFontCollection> both;
  ASSERT_EQ(f->CreateCustomFontCollection(&loader, two_families, 2, both.out()), S_OK);
  ASSERT_EQ(both->GetFontFamilyCount(), 2u);
  holder<IDWriteFontFamily> first;
  ASSERT_EQ(both->GetFontFamily(0, first.out()), S_OK);
  EXPECT_EQ(family_name(first.p), u"DejaVu Serif") << "families in the order their files came";

  const uint8_t not_a_font[] = {3};
  holder<IDWriteFontCollection> bad;
  EXPECT_EQ(f->CreateCustomFontCollection(&loader, not_a_font, 1, bad.out()), DWRITE_E_FILEFORMAT);
  EXPECT_EQ(bad.p, nullptr);
  holder<IDWriteFontCollection> empty;
  // An empty key is valid: the enumerator gets no keys, ends on its first move, and the collection
  // has no families.
  ASSERT_EQ(f->CreateCustomFontCollection(&loader, nullptr, 0, empty.out()), S_OK);
  EXPECT_EQ(empty->GetFontFamilyCount(), 0u);

  EXPECT_EQ(f->UnregisterFontCollectionLoader(&loader), S_OK);
  EXPECT_EQ(f->UnregisterFontCollectionLoader(&loader), E_INVALIDARG);
  EXPECT_EQ(f->UnregisterFontFileLoader(&files), S_OK);
  holder<IDWriteFontFile> file;
  const uint8_t key = 0;
  // A new reference to a file needs a registered loader, so the same kind of call that served the
  // collections is now refused.
  EXPECT_EQ(f->CreateCustomFontFileReference(&key, 1, &files, file.out()), E_INVALIDARG);
  // Fonts still in use can keep the loader referenced after it is unregistered, so the holders are
  // emptied before the counts are read. Both loaders are local variables and the shared factory
  // may outlive this test, so no reference to them may remain.
  both.reset();
  first.reset();
  empty.reset();
  EXPECT_EQ(files.count, 0u);
  EXPECT_EQ(loader.count, 0u);
  EXPECT_EQ(files.c.streams_alive, 0);
}

}  // namespace
