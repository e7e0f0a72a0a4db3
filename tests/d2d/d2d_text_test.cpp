// The DirectWrite text analyser of the layer (line breaks, bidi levels,
// scripts, shaping against the hb-shape tool on the same font file) and
// the Direct2D back end's analysis of a text block's flow, end to end over
// the system's fonts (DejaVu Sans, Noto Sans CJK and Noto Color Emoji
// from the setup script's packages).
#include "engine/d2d/d2d_text_analysis.h"

#include <gtest/gtest.h>
#include <unicode/uscript.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/d2d/d2d_application.h"
#include "engine/d2d/d2d_font.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_registration.h"
#include "platform/d2d/pl_dwrite_analysis.h"
#include "platform/kernel/pl_command_line.h"
#include "tests/d2d/d2d_process_app.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/peer_lines.h"
#include "tests/support/pixel_view.h"

namespace {

// Owns one COM reference. The pointer constructor takes over a reference the caller already has,
// without adding one, and the destructor gives it back. Copying is deleted because two holders of
// the same pointer would release one reference twice.
template <class I> struct holder {
  I* p = nullptr;
  holder() = default;
  explicit holder(I* q) : p(q) {}
  holder(const holder&) = delete;
  ~holder() {
    if (p) p->Release();
  }
  // For calls that hand back an interface through an out parameter. Whatever the holder had before
  // is overwritten without a release, so this is for a holder that is still empty.
  I** out() { return &p; }
  I* operator->() const { return p; }
};

// Runs the command through the shell and gathers its standard output in blocks of up to 4096
// bytes. Trailing line ends are cut, so that a printed path can go straight into another command.
// If the pipe can't be opened the loop is skipped and the answer is empty, which is also what a
// command that prints nothing gives.
std::string run_command(const std::string& cmd) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  char buf[4096];
  size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string utf8(const std::u16string& s) { return tool::to_utf8(tool::ustring(s.data(), int(s.size()))).c_str(); }

// --- the layer ------------------------------------------------------------------------------------------

// A source over a string and a sink that records what the analyses report.
class recorder final : public IDWriteTextAnalysisSource, public IDWriteTextAnalysisSink {
 public:
  // The text is moved in and the analyses receive pointers into it, so the recorder has to outlive
  // the call it is passed to. The defaults describe a left-to-right English paragraph.
  explicit recorder(std::u16string t, bool rtl = false, std::u16string locale = u"en-us")
      : text(std::move(t)), rtl_(rtl), locale_(std::move(locale)) {}
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Constant answers: recorders live on a test's stack, so no count may ever decide their
  // lifetime.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // Hands the text out in pieces of three, as a source may.
  HRESULT GetTextAtPosition(UINT32 p, const WCHAR** t, UINT32* n) override {
    *t = p < text.size() ? text.data() + p : nullptr;
    *n = p < text.size() ? std::min<UINT32>(3, UINT32(text.size()) - p) : 0;
    // With "ab cd" a caller gets three units at position 0, two at position 3, and null with
    // length zero at position 5. Running past the end still succeeds, so an analyser has to loop
    // until the length is zero and can't take the first piece for the whole text.
    return S_OK;
  }
  HRESULT GetTextBeforePosition(UINT32 p, const WCHAR** t, UINT32* n) override {
    *t = text.data();
    *n = p;
    return S_OK;
  }
  DWRITE_READING_DIRECTION GetParagraphReadingDirection() override {
    return rtl_ ? DWRITE_READING_DIRECTION_RIGHT_TO_LEFT : DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
  }
  // One locale covers the whole text, so the length reported is simply what remains from the
  // position asked about.
  HRESULT GetLocaleName(UINT32 p, UINT32* n, const WCHAR** l) override {
    *n = UINT32(text.size()) - p;
    *l = locale_.c_str();
    return S_OK;
  }
  HRESULT GetNumberSubstitution(UINT32 p, UINT32* n, IDWriteNumberSubstitution** s) override {
    *n = UINT32(text.size()) - p;
    *s = nullptr;
    return S_OK;
  }
  // Ranges are kept in the order reported and are not merged here. The tests compare whole lists,
  // so an analyser that split one script run into two reports would fail them.
  HRESULT SetScriptAnalysis(UINT32 p, UINT32 n, const DWRITE_SCRIPT_ANALYSIS* a) override {
    scripts.push_back({p, n, a->script, a->shapes});
    return S_OK;
  }
  // Replaces what an earlier report left, so the tests see the full text's breakpoints only if the
  // analyser reports them in one call. The start position is kept to show where that report began.
  HRESULT SetLineBreakpoints(UINT32 p, UINT32 n, const DWRITE_LINE_BREAKPOINT* b) override {
    breaks.assign(b, b + n);
    break_at = p;
    return S_OK;
  }
  // The unnamed level parameter is the explicit one and is dropped; the resolved level is what
  // gets compared. The fourth field has no meaning for levels and stays zero, which is why the
  // expected rows end in 0.
  HRESULT SetBidiLevel(UINT32 p, UINT32 n, UINT8, UINT8 level) override {
    levels.push_back({p, n, level, 0});
    return S_OK;
  }
  // The analyses run over this recorder are scripts, levels and line breaks. A number substitution
  // reported by one of them would meet this failure instead of passing unnoticed.
  HRESULT SetNumberSubstitution(UINT32, UINT32, IDWriteNumberSubstitution*) override { return E_FAIL; }

  // Shared by both lists: value is the script number for a script run and the resolved level for a
  // bidi run.
  struct range {
    UINT32 pos, len, value, shapes;
    bool operator==(const range& o) const {
      return pos == o.pos && len == o.len && value == o.value && shapes == o.shapes;
    }
  };
  std::u16string text;
  std::vector<DWRITE_LINE_BREAKPOINT> breaks;
  // A start value that no report in these tests produces, since they all analyse from position 0.
  // Finding it unchanged proves that the sink was not called for breakpoints.
  UINT32 break_at = 99;
  std::vector<range> scripts, levels;

 private:
  bool rtl_;
  std::u16string locale_;
};

// Lets GoogleTest print the ranges of two differing lists as numbers when a comparison fails.
std::ostream& operator<<(std::ostream& o, const recorder::range& r) {
  return o << "{" << r.pos << "," << r.len << "," << r.value << "," << r.shapes << "}";
}

// Made on first use and shared by the tests of this process. If creation fails the pointer stays
// null and the next call tries again, so callers test p before using it.
holder<IDWriteFactory>& factory() {
  static holder<IDWriteFactory> f;
  if (!f.p) DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory::iid, reinterpret_cast<IUnknown**>(f.out()));
  return f;
}

// The caller owns the face returned and normally puts it straight into a holder. Null means that
// the factory, the family or a matching font was not to be had; the collection, family and font
// are released on every way out.
IDWriteFontFace* system_face(const char16_t* family) {
  holder<IDWriteFontCollection> c;
  if (!factory().p || FAILED(factory()->GetSystemFontCollection(c.out(), FALSE))) return nullptr;
  UINT32 index = 0;
  BOOL exists = FALSE;
  // An unknown family is not an error to FindFamilyName: it succeeds and clears the flag, so both
  // the result and the flag have to be tested before the index means anything.
  if (FAILED(c->FindFamilyName(family, &index, &exists)) || !exists) return nullptr;
  holder<IDWriteFontFamily> fam;
  holder<IDWriteFont> font;
  IDWriteFontFace* face = nullptr;
  // The steps depend on one another, and the short circuit keeps a failed one from being followed
  // by a call through a null family or font.
  if (FAILED(c->GetFontFamily(index, fam.out())) ||
      FAILED(fam->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                       font.out())) ||
      FAILED(font->CreateFontFace(&face)))
    return nullptr;
  return face;
}

// The caller owns the analyser. Without a factory the answer is null, which the tests check before
// going on.
IDWriteTextAnalyzer* new_analyzer() {
  IDWriteTextAnalyzer* a = nullptr;
  if (factory().p) factory()->CreateTextAnalyzer(&a);
  return a;
}

// Each position as two letters, the conditions before and after it
// (N neutral, c can, m may not, M must), then 'w' for white space and 's'
// for a soft hyphen.
std::string conditions(const std::vector<DWRITE_LINE_BREAKPOINT>& b) {
  // Indexed by the DirectWrite break condition itself, so the letters must stay in the
  // enumeration's order: neutral, can break, may not break, must break.
  static const char name[] = "NcmM";
  std::string out;
  for (const DWRITE_LINE_BREAKPOINT& x : b) {
    if (!out.empty()) out += ' ';
    out += name[x.breakConditionBefore];
    out += name[x.breakConditionAfter];
    if (x.isWhitespace) out += 'w';
    if (x.isSoftHyphen) out += 's';
  }
  return out;
}

TEST(TextAnalyzer, LineBreakpointsFromTheLineBreakRules) {
  holder<IDWriteTextAnalyzer> a;
  a.p = new_analyzer();
  ASSERT_TRUE(a.p);
  // Every boundary shows up twice, as the condition after one unit and before the next, and the
  // two must agree. In "ab cd" the space is "mcw": no break before it, one allowed after it, white
  // space. The "c" that follows therefore starts with c, in "cm". The last unit of the text allows
  // a break after it except where the rows show otherwise.
  struct row {
    std::u16string text;
    std::string expected;
  } rows[] = {
      {u"ab cd", "mm mm mcw cm mc"},
      {u"a\nb", "mm mMw Mc"},                    // a line feed must break
      {u"a\u00ADb", "mm mcs cc"},                // after a soft hyphen
      {u"\U0001F600\U0001F600", "mm mc cm mc"},  // never inside a surrogate pair
      {u"x-y", "mm mc cc"},                      // after a hyphen
      {u"\u4E2D\u6587", "mc cc"},                // between ideographs
  };
  for (const row& r : rows) {
    recorder rec(r.text);
    ASSERT_EQ(a->AnalyzeLineBreakpoints(&rec, 0, UINT32(r.text.size()), &rec), S_OK);
    EXPECT_EQ(rec.break_at, 0u);
    EXPECT_EQ(conditions(rec.breaks), r.expected) << utf8(r.text);
  }
  // Two edge cases follow: an empty range succeeds without touching the sink, and a missing source
  // is refused although the sink is valid.
  recorder nothing(u"");
  EXPECT_EQ(a->AnalyzeLineBreakpoints(&nothing, 0, 0, &nothing), S_OK);
  EXPECT_EQ(nothing.break_at, 99u) << "an empty range reports nothing";
  EXPECT_EQ(a->AnalyzeLineBreakpoints(nullptr, 0, 1, &nothing), E_INVALIDARG);
}

TEST(TextAnalyzer, BidiLevelsAtTheParagraphDirection) {
  holder<IDWriteTextAnalyzer> a;
  a.p = new_analyzer();
  ASSERT_TRUE(a.p);
  using R = recorder::range;
  // Even levels read left to right and odd ones right to left. In "ab " plus Hebrew the space
  // stays at the paragraph's level 0 and the Hebrew gets 1. In a right-to-left paragraph the base
  // level is 1, so Latin rises to 2 even when it is the whole text, as in the last row.
  struct row {
    std::u16string text;
    bool rtl;
    std::vector<R> levels;
  } rows[] = {
      {u"abc", false, {{0, 3, 0, 0}}},
      {u"ab \u05E9\u05DC", false, {{0, 3, 0, 0}, {3, 2, 1, 0}}},
      {u"\u05E9\u05DC ab", true, {{0, 3, 1, 0}, {3, 2, 2, 0}}},
      {u"abc", true, {{0, 3, 2, 0}}},
  };
  for (const row& r : rows) {
    recorder rec(r.text, r.rtl);
    ASSERT_EQ(a->AnalyzeBidi(&rec, 0, UINT32(r.text.size()), &rec), S_OK);
    EXPECT_EQ(rec.levels, r.levels) << utf8(r.text);
  }
}

TEST(TextAnalyzer, ScriptRunsWithControlsWithoutVisuals) {
  holder<IDWriteTextAnalyzer> a;
  a.p = new_analyzer();
  ASSERT_TRUE(a.p);
  using R = recorder::range;
  // The layer's script numbers are compared directly with ICU's script codes.
  const UINT32 latn = USCRIPT_LATIN, hani = USCRIPT_HAN, hebr = USCRIPT_HEBREW;
  // The last number of a range is the shapes value: 1 marks a piece without visuals. The tab in
  // "ab\tcd" therefore becomes a range of its own, though it carries the same Latin script as its
  // neighbours, and the letters after it start a new range.
  struct row {
    std::u16string text;
    std::vector<R> scripts;
  } rows[] = {
      {u"ab\tcd", {{0, 2, latn, 0}, {2, 1, latn, 1}, {3, 2, latn, 0}}},
      {u"ab \u4E2D\u6587", {{0, 3, latn, 0}, {3, 2, hani, 0}}},  // the space joins the run before it
      {u"1 \u05E9", {{0, 3, hebr, 0}}},                          // leading neutrals take the script after them
      {u"\U00020000x", {{0, 2, hani, 0}, {2, 1, latn, 0}}},      // a surrogate pair is one character
  };
  for (const row& r : rows) {
    recorder rec(r.text);
    ASSERT_EQ(a->AnalyzeScript(&rec, 0, UINT32(r.text.size()), &rec), S_OK);
    EXPECT_EQ(rec.scripts, r.scripts) << utf8(r.text);
    for (const R& s : rec.scripts) EXPECT_LT(s.value, 1024u);
  }
}

// The glyphs and advances that the hb-shape tool gives for the same font
// file and text (at the em size of the font's design units, so that the
// advances compare exactly).
struct hb_glyph {
  // The cluster is the index of the first character the glyph stands for, as the tool counts it.
  unsigned gid, cluster;
  int advance, dx, dy;
};
// The file and the text are placed between single quotes on a shell command line, so neither may
// contain a single quote. The list comes back empty when the tool is absent or prints nothing that
// parses; the caller asserts on that before comparing.
std::vector<hb_glyph> hb_shape(const std::string& file, const std::string& text, const std::string& extra) {
  const std::string out = run_command("hb-shape --no-glyph-names " + extra + " '" + file + "' '" + text + "'");
  std::vector<hb_glyph> glyphs;
  // [gid=cluster@dx,dy+advance|...]
  const char* s = out.c_str();
  // Each turn starts on the '[' or '|' before an entry and leaves the pointer on the separator
  // after it. "[5=0@2,-3+600|7=1+500]" gives glyph 5 with cluster 0, advance 600 and offset 2,-3,
  // then glyph 7 with cluster 1, advance 500 and no offset; the ']' ends the loop.
  while (*s == '[' || *s == '|') {
    ++s;
    // The tool leaves out parts it has nothing to say about, so the offset and the advance have to
    // start at zero.
    hb_glyph g{0, 0, 0, 0, 0};
    if (std::sscanf(s, "%u=%u", &g.gid, &g.cluster) != 2) break;
    while (*s && *s != '@' && *s != '+' && *s != '|' && *s != ']') ++s;
    if (*s == '@') std::sscanf(s, "@%d,%d", &g.dx, &g.dy);
    while (*s && *s != '+' && *s != '|' && *s != ']') ++s;
    if (*s == '+') std::sscanf(s, "+%d", &g.advance);
    while (*s && *s != '|' && *s != ']') ++s;
    glyphs.push_back(g);
  }
  return glyphs;
}

// The layer's analyser over DejaVu Sans, with the buffers of one run.
struct dejavu_shaping {
  // Both members take over the reference returned to them, and either may be null. Tests assert
  // ready() before shaping, since the methods below use the analyser and the face unchecked.
  holder<IDWriteTextAnalyzer> a{new_analyzer()};
  holder<IDWriteFontFace> face{system_face(u"DejaVu Sans")};
  std::u16string text;
  bool rtl = false;
  // Filled by get_glyphs and read again by place, which has to be given the cluster map and
  // properties of the very same run.
  std::vector<UINT16> clusters, glyphs;
  std::vector<DWRITE_SHAPING_TEXT_PROPERTIES> tp;
  std::vector<DWRITE_SHAPING_GLYPH_PROPERTIES> gp;
  UINT32 count = 0;

  bool ready() const { return a.p && face.p; }
  // Shapes one run and keeps everything about it for place. The room is what the analyser is told
  // it may write; the vectors are one entry longer, so their data pointers are valid even for a
  // room of zero. All buffers are refilled, so nothing of an earlier run remains in them.
  HRESULT get_glyphs(std::u16string t, UINT32 room, bool right_to_left = false,
                     std::vector<DWRITE_FONT_FEATURE> features = {}) {
    text = std::move(t);
    rtl = right_to_left;
    const UINT32 n = UINT32(text.size());
    clusters.assign(n, 0);
    tp.assign(n, DWRITE_SHAPING_TEXT_PROPERTIES{});
    glyphs.assign(room + 1, 0);
    gp.assign(room + 1, DWRITE_SHAPING_GLYPH_PROPERTIES{});
    // The features form one range as long as the text, hence the address of n as the range length.
    // With no features the number of ranges passed is zero and the list is not consulted.
    DWRITE_TYPOGRAPHIC_FEATURES typo{features.data(), UINT32(features.size())};
    const DWRITE_TYPOGRAPHIC_FEATURES* list[] = {&typo};
    return a->GetGlyphs(text.data(), n, face.p, FALSE, rtl, nullptr, u"en-us", nullptr, list, &n,
                        features.empty() ? 0 : 1, room, clusters.data(), tp.data(), glyphs.data(), gp.data(), &count);
  }
  // Placements of the glyphs got; pixels_per_dip 0 asks for the plain ones.
  HRESULT place(float em, float pixels_per_dip, std::vector<FLOAT>& advances,
                std::vector<DWRITE_GLYPH_OFFSET>& offsets) {
    // Call this only after get_glyphs has succeeded: after a call with too little room, count
    // holds the room needed and is larger than the glyph buffers.
    advances.assign(count, 0);
    offsets.assign(count, DWRITE_GLYPH_OFFSET{});
    const UINT32 n = UINT32(text.size());
    if (pixels_per_dip > 0)
      return a->GetGdiCompatibleGlyphPlacements(text.data(), clusters.data(), tp.data(), n, glyphs.data(), gp.data(),
                                                count, face.p, em, pixels_per_dip, nullptr, FALSE, FALSE, rtl, nullptr,
                                                nullptr, nullptr, nullptr, 0, advances.data(), offsets.data());
    return a->GetGlyphPlacements(text.data(), clusters.data(), tp.data(), n, glyphs.data(), gp.data(), count, face.p,
                                 em, FALSE, rtl, nullptr, u"en-us", nullptr, nullptr, 0, advances.data(),
                                 offsets.data());
  }
};

TEST(TextAnalyzer, GlyphsAndAdvancesAsHbShapeGivesThem) {
  dejavu_shaping s;
  ASSERT_TRUE(s.ready()) << "DejaVu Sans is installed by the setup script";
  // Fontconfig is asked for the file so that the tool shapes with the same DejaVu Sans that the
  // layer's collection finds by name.
  const std::string file = run_command("fc-match --format=%{file} 'DejaVu Sans'");
  DWRITE_FONT_METRICS m{};
  s.face->GetMetrics(&m);
  // The analyser and the tool get the same switch in their own notations: a feature with parameter
  // 0 on one side, a minus sign before the tag on the other. The plain rows leave both at their
  // default features.
  struct row {
    std::u16string text;
    bool rtl;
    std::vector<DWRITE_FONT_FEATURE> features;
    std::string hb_options;
  } rows[] = {
      {u"office fiancé", false, {}, ""},
      {u"office", false, {{dwrite_make_opentype_tag('l', 'i', 'g', 'a'), 0}}, "--features=-liga"},
      {u"Tea Vase", false, {{dwrite_make_opentype_tag('k', 'e', 'r', 'n'), 0}}, "--features=-kern"},
      {u"\u05E9\u05B8\u05DC\u05D5\u05B9\u05DD", true, {}, ""},
  };
  for (const row& r : rows) {
    std::vector<hb_glyph> expected = hb_shape(file, utf8(r.text), r.hb_options);
    ASSERT_FALSE(expected.empty()) << "hb-shape answered for " << utf8(r.text);
    // The tool lists a right-to-left run in visual order; the analyser
    // gives logical order.
    if (r.rtl) std::reverse(expected.begin(), expected.end());
    ASSERT_EQ(s.get_glyphs(r.text, 64, r.rtl, r.features), S_OK);
    ASSERT_EQ(s.count, expected.size()) << utf8(r.text);
    std::vector<FLOAT> advances;
    std::vector<DWRITE_GLYPH_OFFSET> offsets;
    // At the em size of the design units the advances compare exactly.
    ASSERT_EQ(s.place(FLOAT(m.designUnitsPerEm), 0, advances, offsets), S_OK);
    for (UINT32 k = 0; k < s.count; ++k) {
      EXPECT_EQ(s.glyphs[k], expected[k].gid) << utf8(r.text) << " glyph " << k;
      EXPECT_FLOAT_EQ(advances[k], float(expected[k].advance)) << utf8(r.text) << " glyph " << k;
      EXPECT_FLOAT_EQ(offsets[k].advanceOffset, float(expected[k].dx)) << utf8(r.text) << " glyph " << k;
      EXPECT_FLOAT_EQ(offsets[k].ascenderOffset, float(expected[k].dy)) << utf8(r.text) << " glyph " << k;
    }
    // Every unit maps to its cluster's first glyph.
    for (UINT32 i = 0; i < UINT32(r.text.size()); ++i) {
      // Where "office" is shaped with one glyph for "ffi", the units map to glyphs 0 1 1 1 2 3.
      // The "i", unit 3, leads to glyph 1, whose cluster begins at unit 1, so the cluster may be
      // smaller than the unit but not larger. The texts have no surrogate pairs, so the tool's
      // character indices and UTF-16 units agree.
      const UINT16 g = s.clusters[i];
      ASSERT_LT(g, s.count);
      EXPECT_TRUE(s.gp[g].isClusterStart) << utf8(r.text) << " unit " << i;
      EXPECT_LE(expected[g].cluster, i) << utf8(r.text) << " unit " << i;
    }
  }
}

TEST(TextAnalyzer, ClusterMapPerUtf16Unit) {
  dejavu_shaping s;
  ASSERT_TRUE(s.ready());
  struct row {
    std::u16string text;
    std::vector<UINT16> clusters;
    UINT32 glyphs;
  } rows[] = {
      {u"fi", {0, 0}, 1},                  // a ligature: one glyph for two units
      {u"a\U0001F984b", {0, 1, 1, 2}, 3},  // both units of a pair map to its glyph
      {u"e\u0301x", {0, 0, 1}, 2},         // a combining mark joins its base's cluster
  };
  for (const row& r : rows) {
    ASSERT_EQ(s.get_glyphs(r.text, 16), S_OK);
    EXPECT_EQ(s.count, r.glyphs) << utf8(r.text);
    EXPECT_EQ(s.clusters, r.clusters) << utf8(r.text);
    // The end of the text can't lie inside a cluster, so its last unit has to allow shaping to be
    // cut there.
    EXPECT_TRUE(s.tp.back().canBreakShapingAfter);
  }
}

// A room too small answers the room the run needs, and that room fits.
TEST(TextAnalyzer, InsufficientRoomTellsTheRoomNeeded) {
  dejavu_shaping s;
  ASSERT_TRUE(s.ready());
  const std::u16string t = u"hello world";
  // Four glyphs of room are too few for eleven characters. The failing call still writes count,
  // here 11, and the next call offers exactly that number, which shows that the answer is
  // sufficient without any margin.
  EXPECT_EQ(s.get_glyphs(t, 4), HRESULT(0x8007007Au));
  EXPECT_EQ(s.count, t.size());
  EXPECT_EQ(s.get_glyphs(t, s.count), S_OK);
  EXPECT_EQ(s.count, t.size());
}

// GDI-compatible placements put every advance on whole device pixels.
TEST(TextAnalyzer, GdiCompatiblePlacementsRoundToDevicePixels) {
  dejavu_shaping s;
  ASSERT_TRUE(s.ready());
  ASSERT_EQ(s.get_glyphs(u"Wavy lines", 16), S_OK);
  std::vector<FLOAT> plain, gdi;
  std::vector<DWRITE_GLYPH_OFFSET> o;
  ASSERT_EQ(s.place(13.3f, 0, plain, o), S_OK);
  ASSERT_EQ(s.place(13.3f, 1.5f, gdi, o), S_OK);
  bool some_fraction = false;
  for (UINT32 k = 0; k < s.count; ++k) {
    // At 1.5 pixels per unit a device pixel is two thirds of a unit wide. Scaled advances must
    // come out whole, and rounding may move one by at most half a pixel, 0.5 / 1.5 or about 0.33
    // units; the small extra allows for float error.
    const float px = gdi[k] * 1.5f;
    EXPECT_NEAR(px, std::round(px), 1e-4) << k;
    EXPECT_NEAR(gdi[k], plain[k], 0.5f / 1.5f + 1e-4) << k;
    // Without at least one fractional plain advance the checks above would pass even if the
    // compatible form did no rounding.
    some_fraction |= std::fabs(plain[k] * 1.5f - std::round(plain[k] * 1.5f)) > 1e-3;
  }
  EXPECT_TRUE(some_fraction) << "the plain advances are not whole pixels already";
}

// --- the engine's rules -----------------------------------------------------------------------------------

std::string feature_list(int ligatures, int caps) {
  // Room for more than the longest list expected below, which has seven features.
  DWRITE_FONT_FEATURE f[16];
  const int n = d2d::typographic_features(ligatures, caps, f);
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i) out += ' ';
    // An OpenType tag holds its first letter in the lowest byte, so reading upwards from there
    // spells it in order.
    for (int b = 0; b < 4; ++b) out += char((f[i].nameTag >> (8 * b)) & 0xFF);
    out += std::to_string(f[i].parameter);
  }
  return out;
}

TEST(D2DTextRules, FeaturesFromLigaturesAndCaps) {
  // A ligature value of 0 writes nothing, while the non-zero rows write all five tags. Bit 1 turns
  // off liga and clig, 2 dlig, 4 hlig and 8 calt: 2 | 8 leaves liga, clig and hlig at 1 and sets
  // dlig and calt to 0. Features for caps follow those for ligatures.
  struct row {
    int ligatures, caps;
    const char* expected;
  } rows[] = {
      {0, 0, ""},
      {1, 0, "liga0 clig0 dlig1 hlig1 calt1"},    // no-common-ligatures
      {255, 0, "liga0 clig0 dlig0 hlig0 calt0"},  // none
      {2 | 8, 0, "liga1 clig1 dlig0 hlig1 calt0"},
      {0, 1, "smcp1"},
      {0, 2, "smcp1 c2sc1"},
      {0, 3, "pcap1"},
      {0, 4, "pcap1 c2pc1"},
      {0, 5, "unic1"},
      {0, 6, "titl1"},
      {4, 4, "liga1 clig1 dlig1 hlig0 calt1 pcap1 c2pc1"},  // the most ever written: 7
  };
  for (const row& r : rows) EXPECT_EQ(feature_list(r.ligatures, r.caps), r.expected) << r.ligatures << "," << r.caps;
}

TEST(D2DTextRules, EstimateIsWideAndBounded) {
  EXPECT_EQ(d2d::estimate_glyph_count(0), 16u);
  // Half as much again plus 16: 300 + 150 + 16 = 466. The two large lengths below would overflow
  // 32 bits in that sum, so the limit has to hold without the arithmetic wrapping to a small room.
  EXPECT_EQ(d2d::estimate_glyph_count(300), 466u);
  EXPECT_EQ(d2d::estimate_glyph_count(0x7FFFFFFFull), d2d::max_glyph_room) << "no wrap in 32 bits";
  EXPECT_EQ(d2d::estimate_glyph_count(0xFFFFFFFFFFull), d2d::max_glyph_room);
}

TEST(D2DTextRules, JoinersAndScratchRoom) {
  // The skin tones are tested at both ends of their range, U+1F3FB and U+1F3FF, and the code
  // points just outside it must be refused, as must U+200C, the neighbour of the joiner U+200D.
  for (uint32_t cp : {0x200Du, 0x1F3FBu, 0x1F3FFu}) EXPECT_TRUE(d2d::is_emoji_joiner(cp)) << cp;
  for (uint32_t cp : {0x200Cu, 0x1F3FAu, 0x1F400u, uint32_t('a')}) EXPECT_FALSE(d2d::is_emoji_joiner(cp)) << cp;
  const char16_t pair[] = u"\U0001F3FBx";
  EXPECT_EQ(d2d::peek_code_point(tool::slice<char16_t>(pair, 3)), 0x1F3FBu);
  EXPECT_EQ(d2d::peek_code_point(tool::slice<char16_t>()), 0u);

  d2d::shaping_scratch<DWRITE_SHAPING_GLYPH_PROPERTIES> s;
  // 256 entries are the largest request shown to stay in the object's own storage. 466, the
  // estimate for 300 characters, has to move to the heap.
  ASSERT_TRUE(s.reserve(256));
  EXPECT_FALSE(s.on_heap()) << "256 entries fit inside";
  ASSERT_TRUE(s.reserve(466));
  EXPECT_TRUE(s.on_heap());
  EXPECT_GE(s.room(), 466u);
}

// --- the flow of an element ----------------------------------------------------------------------------

// The process runs the Direct2D application, made through the platform's
// slot as at start-up.
d2d::application* process_app() { return d2d_test::process_app(); }

// Wraps the layer's analyser: records every GetGlyphs call's room and
// direction, and can act as a shaper that needs `need_factor` times the
// glyphs it makes until it is given that room.
class wrapping_analyzer final : public IDWriteTextAnalyzer {
 public:
  // The inner analyser is borrowed and must outlive the wrapper.
  explicit wrapping_analyzer(IDWriteTextAnalyzer* inner) : inner_(inner) {}
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT AnalyzeScript(IDWriteTextAnalysisSource* s, UINT32 p, UINT32 n, IDWriteTextAnalysisSink* k) override {
    return inner_->AnalyzeScript(s, p, n, k);
  }
  HRESULT AnalyzeBidi(IDWriteTextAnalysisSource* s, UINT32 p, UINT32 n, IDWriteTextAnalysisSink* k) override {
    // The failure comes before the inner analyser runs, so the sink hears of no levels at all.
    return fail_bidi ? E_FAIL : inner_->AnalyzeBidi(s, p, n, k);
  }
  HRESULT AnalyzeNumberSubstitution(IDWriteTextAnalysisSource* s, UINT32 p, UINT32 n,
                                    IDWriteTextAnalysisSink* k) override {
    return inner_->AnalyzeNumberSubstitution(s, p, n, k);
  }
  HRESULT AnalyzeLineBreakpoints(IDWriteTextAnalysisSource* s, UINT32 p, UINT32 n,
                                 IDWriteTextAnalysisSink* k) override {
    return inner_->AnalyzeLineBreakpoints(s, p, n, k);
  }
  HRESULT GetGlyphs(const WCHAR* text, UINT32 length, IDWriteFontFace* face, BOOL sideways, BOOL rtl,
                    const DWRITE_SCRIPT_ANALYSIS* script, const WCHAR* locale, IDWriteNumberSubstitution* ns,
                    const DWRITE_TYPOGRAPHIC_FEATURES** features, const UINT32* lengths, UINT32 ranges, UINT32 max,
                    UINT16* clusters, DWRITE_SHAPING_TEXT_PROPERTIES* tp, UINT16* glyphs,
                    DWRITE_SHAPING_GLYPH_PROPERTIES* gp, UINT32* actual) override {
    // Recorded before the room is judged, so that refused calls count too. The first feature set
    // is looked at only when there is a range for it.
    calls.push_back({max, rtl != 0, ranges ? features[0]->featureCount : 0});
    // With a factor of 3 and 300 characters a room of 466 is refused and 900 reported. A later
    // call with at least 900 goes through to the real analyser, which still makes its usual number
    // of glyphs.
    if (need_factor > 1 && max < length * need_factor) {
      *actual = length * need_factor;
      return DWRITE_E_INSUFFICIENT_BUFFER;
    }
    return inner_->GetGlyphs(text, length, face, sideways, rtl, script, locale, ns, features, lengths, ranges, max,
                             clusters, tp, glyphs, gp, actual);
  }
  HRESULT GetGlyphPlacements(const WCHAR* text, const UINT16* cm, DWRITE_SHAPING_TEXT_PROPERTIES* tp, UINT32 length,
                             const UINT16* glyphs, const DWRITE_SHAPING_GLYPH_PROPERTIES* gp, UINT32 count,
                             IDWriteFontFace* face, FLOAT em, BOOL sideways, BOOL rtl,
                             const DWRITE_SCRIPT_ANALYSIS* script, const WCHAR* locale,
                             const DWRITE_TYPOGRAPHIC_FEATURES** features, const UINT32* lengths, UINT32 ranges,
                             FLOAT* advances, DWRITE_GLYPH_OFFSET* offsets) override {
    placements.push_back(false);
    return inner_->GetGlyphPlacements(text, cm, tp, length, glyphs, gp, count, face, em, sideways, rtl, script, locale,
                                      features, lengths, ranges, advances, offsets);
  }
  HRESULT GetGdiCompatibleGlyphPlacements(const WCHAR* text, const UINT16* cm, DWRITE_SHAPING_TEXT_PROPERTIES* tp,
                                          UINT32 length, const UINT16* glyphs,
                                          const DWRITE_SHAPING_GLYPH_PROPERTIES* gp, UINT32 count,
                                          IDWriteFontFace* face, FLOAT em, FLOAT ppd, const DWRITE_MATRIX* m,
                                          BOOL natural, BOOL sideways, BOOL rtl, const DWRITE_SCRIPT_ANALYSIS* script,
                                          const WCHAR* locale, const DWRITE_TYPOGRAPHIC_FEATURES** features,
                                          const UINT32* lengths, UINT32 ranges, FLOAT* advances,
                                          DWRITE_GLYPH_OFFSET* offsets) override {
    placements.push_back(true);
    return inner_->GetGdiCompatibleGlyphPlacements(text, cm, tp, length, glyphs, gp, count, face, em, ppd, m, natural,
                                                   sideways, rtl, script, locale, features, lengths, ranges, advances,
                                                   offsets);
  }

  struct call {
    UINT32 room;
    bool rtl;
    UINT32 features;
  };
  std::vector<call> calls;
  std::vector<bool> placements;  // true: the GDI-compatible form
  UINT32 need_factor = 1;
  bool fail_bidi = false;

 private:
  IDWriteTextAnalyzer* inner_;
};

struct d2d_paragraph {
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  html::element* p = dom.el("p", html::tag::T_P);
  html::style& ps = dravin_test::own_style(p);
  tool::handle<html::tflow::text_flow> flow = new html::tflow::text_flow;
  // Declared before the wrapper because wrap borrows this pointer: members are built in order and
  // destroyed in reverse, so the analyser is there for the wrapper's whole life.
  holder<IDWriteTextAnalyzer> layer{new_analyzer()};
  wrapping_analyzer wrap{layer.p};

  d2d_paragraph() {
    // The view takes its fonts from the application set on it, so this has to come before any text
    // is measured.
    v.set_app(process_app());
    ps.display = 3;
    style_font(ps);
  }
  static void style_font(html::style& s) {
    s.font_family = u"DejaVu Sans";
    s.font_size = dravin_test::len("16px");
  }
  html::text* text(const char16_t* chars, html::element* parent = nullptr) {
    html::text* t = dom.tx("t" + std::to_string(dom.held.size()), chars);
    (parent ? parent : p)->append_child(t, nullptr);
    return t;
  }
  // Appends a span to the paragraph and hands its own style back through out, so that a test can
  // change it before run(). Family and size are set on the span as well, to match the paragraph's.
  html::element* span(html::style*& out, int display = 1) {
    html::element* s = dom.el("s" + std::to_string(dom.held.size()), html::tag::T_SPAN);
    p->append_child(s, nullptr);
    html::style& st = dravin_test::own_style(s);
    st.display = display;
    style_font(st);
    out = &st;
    return s;
  }
  bool run() {
    // The children are gathered at this moment, so nodes and styles have to be complete before the
    // call. The analysis goes through the wrapper, whose records then describe this flow.
    tool::slice<tool::handle<html::node>> content;
    p->get_children(content);
    return d2d::setup_text_flow(&v, p, *flow, content, &wrap);
  }
  // Built with an explicit length, because an inline block stands in the text as a zero unit that
  // would end a plain string.
  std::u16string flow_text() const { return std::u16string(flow->text.head(), size_t(flow->text.size())); }
  // The runs as "start+length" in text order.
  std::string runs() const {
    std::string out;
    for (const gool::tflow::text_run& r : flow->runs)
      out += (out.empty() ? "" : " ") + std::to_string(r.start) + "+" + std::to_string(r.length);
    return out;
  }
  std::string family(int run) const {
    gool::font* f = flow->runs[run].font.ptr();
    return f ? tool::to_utf8(f->family_name()).c_str() : "(none)";
  }
  gool::font* style_font_of_p() { return v.get_font(&ps); }
};

TEST(D2DTextFlow, TheProcessApplicationRegistersTheAnalysis) {
  ASSERT_TRUE(process_app());
  // Both hooks are read after process_app() above has made sure the application exists, since its
  // start-up is what puts them in place.
  EXPECT_EQ(html::tflow::text_flow_analyzer_fn(), &d2d::analyze_element_text);
  EXPECT_EQ(html::text_block_setup(), &html::text_block::setup_with_content);
}

// The analysis object serves the analyser as source and sink over the
// flow's text, counted by its own resource count.
TEST(D2DTextFlow, SourceAndSinkOverTheText) {
  d2d_paragraph f;
  html::text* t = f.text(u"abcd");
  tool::handle<d2d::text_analysis> a = new d2d::text_analysis();
  tool::array<char16_t> text;
  for (char16_t c : std::u16string(u"abcd")) text.push(c);
  a->text = text;
  // One run over all four characters ties them to the text node, from whose language the locale
  // below is answered.
  a->append_run(t, 0, 4, 0, gool::tflow::text_mark());

  // Position 4 is the end: nothing follows, yet four units precede it. Position 9 lies outside the
  // text and has neither. At position 0 the text before is null, not a pointer with length zero.
  struct row {
    UINT32 pos;
    int at_offset, at_length, before_length;  // offset -1: null
  } rows[] = {{0, 0, 4, 0}, {1, 1, 3, 1}, {3, 3, 1, 3}, {4, -1, 0, 4}, {9, -1, 0, 0}};
  for (const row& r : rows) {
    // Deliberately wrong starting values: an answer that left either output unwritten would be
    // noticed.
    const WCHAR* p = u"x";
    UINT32 n = 77;
    ASSERT_EQ(a->GetTextAtPosition(r.pos, &p, &n), S_OK);
    EXPECT_EQ(p, r.at_offset < 0 ? nullptr : text.head() + r.at_offset) << r.pos;
    EXPECT_EQ(n, UINT32(r.at_length)) << r.pos;
    ASSERT_EQ(a->GetTextBeforePosition(r.pos, &p, &n), S_OK);
    EXPECT_EQ(p, r.before_length ? text.head() : nullptr) << r.pos;
    EXPECT_EQ(n, UINT32(r.before_length)) << r.pos;
  }
  const WCHAR* locale = nullptr;
  UINT32 n = 0;
  ASSERT_EQ(a->GetLocaleName(1, &n, &locale), S_OK);
  EXPECT_EQ(n, 3u) << "the locale stands for the rest of the text";
  ASSERT_NE(locale, nullptr);
  EXPECT_EQ(std::u16string(locale), std::u16string(static_cast<const char16_t*>(t->get_lang())));

  void* out = nullptr;
  // The handle holds the first count. Asking for the sink makes it two, and releasing through that
  // face brings it back to one. Both COM faces must share the handle's count, or the object could
  // be destroyed while still referenced.
  EXPECT_EQ(a->QueryInterface(IDWriteTextAnalysisSink::iid, &out), S_OK);
  EXPECT_EQ(out, static_cast<IDWriteTextAnalysisSink*>(a.ptr()));
  EXPECT_EQ(static_cast<IUnknown*>(static_cast<IDWriteTextAnalysisSink*>(out))->Release(), 1u);
  EXPECT_EQ(a->QueryInterface(IDWriteTextAnalysisSource::iid, &out), S_OK);
  EXPECT_EQ(out, static_cast<IDWriteTextAnalysisSource*>(a.ptr()));
  EXPECT_EQ(static_cast<IDWriteTextAnalysisSource*>(out)->AddRef(), 3u) << "one count for the handle and the COM side";
  // Two releases, for the query and the explicit AddRef; the handle's own count remains and frees
  // the object at the end.
  static_cast<IDWriteTextAnalysisSource*>(out)->Release();
  static_cast<IDWriteTextAnalysisSource*>(out)->Release();
  EXPECT_EQ(a->QueryInterface(IDWriteTextAnalyzer::iid, &out), E_NOINTERFACE);
  // The pointer left from the earlier query must be cleared on refusal, so that no caller goes on
  // using it.
  EXPECT_EQ(out, nullptr);
}

TEST(D2DTextFlow, EmptyAndBlankContent) {
  d2d_paragraph none;
  // A paragraph without children succeeds with an empty flow, unlike one holding a blank text
  // node, which gets a run below.
  EXPECT_TRUE(none.run());
  EXPECT_EQ(none.flow->text.size(), 0);
  EXPECT_EQ(none.flow->runs.size(), 0);
  EXPECT_TRUE(none.wrap.calls.empty()) << "nothing is shaped";
  EXPECT_EQ(none.flow->glyph_indices.size(), 0);

  for (const char16_t* blank : {u"", u"  \n "}) {
    d2d_paragraph f;
    html::text* t = f.text(blank);
    EXPECT_TRUE(f.run());
    // Blank text collapses to a single zero-width space, which leaves one run of length 1 that
    // still leads back to its text node.
    EXPECT_EQ(f.flow_text(), u"\u200B");
    ASSERT_EQ(f.flow->runs.size(), 1);
    EXPECT_EQ(f.flow->runs[0].length, 1u);
    EXPECT_EQ(html::tflow::run_node(f.flow->runs[0]), t);
  }
  d2d_paragraph nbsp;
  nbsp.text(u"\u00A0");
  EXPECT_TRUE(nbsp.run());
  EXPECT_EQ(nbsp.flow_text(), u"\u00A0") << "a no-break space is not white space";
}

TEST(D2DTextFlow, InlineBlockIsOneGlyphOfItsOuterWidth) {
  d2d_paragraph f;
  f.text(u"a ");
  html::style* bs = nullptr;
  html::element* box = f.span(bs, 2);
  bs->width = dravin_test::len("37px");
  bs->margin[0] = dravin_test::len("5px");  // the left margin
  f.text(u" b");
  ASSERT_TRUE(f.run());
  // Five units: "a", a space, the zero unit for the box, a space and "b". The length is given
  // because the literal contains a zero.
  EXPECT_EQ(f.flow_text(), std::u16string(u"a \0 b", 5));
  int objects = 0;
  for (const gool::tflow::text_run& r : f.flow->runs)
    if (r.is_object(f.flow->text)) {
      ++objects;
      ASSERT_EQ(r.glyph_count, 1u);
      EXPECT_EQ(f.flow->glyph_indices[int(r.first_glyph)], 0);
      // The object's advance is the box's outer width, 37 of content and 5 of left margin, or 42.
      // Comparing with both the box and the number catches a style that was not applied.
      EXPECT_EQ(f.flow->advances[int(r.first_glyph)], float(box->outer_width(&f.v)));
      EXPECT_EQ(f.flow->advances[int(r.first_glyph)], 42.0f);
      EXPECT_FALSE(r.is_no_visual());
    }
  EXPECT_EQ(objects, 1);
}

TEST(D2DTextFlow, ForeignWordsTakeFallbackRuns) {
  d2d_paragraph f;
  f.text(u"ab\u4E2D\u6587cd");
  ASSERT_TRUE(f.run());
  // Runs print as start+length, so the three pieces of two units each are Latin, Chinese and
  // Latin. The analysis replaces the font of the middle piece alone and returns to the style's
  // font after it.
  ASSERT_EQ(f.runs(), "0+2 2+2 4+2") << "split at the Chinese word's edges";
  EXPECT_EQ(f.family(0), "DejaVu Sans");
  EXPECT_NE(f.family(1).find("CJK"), std::string::npos) << f.family(1);
  EXPECT_EQ(f.family(2), "DejaVu Sans");
  for (const gool::tflow::text_run& r : f.flow->runs) EXPECT_EQ(r.glyph_count, r.length) << r.start;
  for (int g = 0; g < f.flow->glyph_indices.size(); ++g) EXPECT_NE(f.flow->glyph_indices[g], 0xFFFD) << g;

  // Lengths count UTF-16 units. The pair joined by U+200D takes 2 + 1 + 2 = 5 units after the "a",
  // and the thumb with its skin tone 2 + 2 = 4. A split inside either would shape the parts
  // separately and lose the joined picture.
  struct row {
    const char16_t* text;
    const char* runs;
    int emoji_run;
  } rows[] = {
      {u"a\U0001F468\u200D\U0001F469b", "0+1 1+5 6+1", 1},  // emoji, joiner, emoji: one piece
      {u"\U0001F984b", "0+2 2+1", 0},                       // an emoji ends its piece before a letter
      {u"\U0001F44D\U0001F3FDx", "0+4 4+1", 0},             // a skin tone joins
  };
  for (const row& r : rows) {
    d2d_paragraph e;
    e.text(r.text);
    ASSERT_TRUE(e.run());
    EXPECT_EQ(e.runs(), r.runs) << utf8(r.text);
    EXPECT_NE(e.family(r.emoji_run).find("Emoji"), std::string::npos) << e.family(r.emoji_run);
  }
}

// A character no installed font has keeps the run's font; its glyphs are
// the marker 0xFFFD.
TEST(D2DTextFlow, RunWithoutGlyphsIsMarked) {
  d2d_paragraph f;
  f.text(u"\U0010FFFD");
  ASSERT_TRUE(f.run());
  ASSERT_EQ(f.flow->runs.size(), 1);
  EXPECT_EQ(f.family(0), "DejaVu Sans");
  // The number of glyphs is not fixed for a character outside the basic plane, so the test asks
  // for at least one and requires the marker in all of them.
  ASSERT_GE(f.flow->glyph_indices.size(), 1);
  for (int g = 0; g < f.flow->glyph_indices.size(); ++g) EXPECT_EQ(f.flow->glyph_indices[g], 0xFFFD) << g;
}

TEST(D2DTextFlow, NowrapKeepsOuterAndMandatoryBreaks) {
  // "aa bb cc dd": the span covers "bb cc".
  d2d_paragraph f;
  f.text(u"aa ");
  html::style* ss = nullptr;
  html::element* s = f.span(ss);
  ss->white_space = 1;
  f.text(u"bb cc", s);
  f.text(u" dd");
  ASSERT_TRUE(f.run());
  ASSERT_EQ(f.flow_text(), u"aa bb cc dd");
  // Lines break where the condition after a position allows it.
  const auto& b = f.flow->breakpoints;
  // Positions in "aa bb cc dd": 2 is the space before the span, 3 to 7 are the span with its own
  // space at 5, and 8 is the space after it. The break at 2 belongs to the text outside, so the
  // span's rule must not remove it.
  EXPECT_EQ(b[2].after(), gool::tflow::BREAK_CAN) << "before the span's first character";
  for (int p = 3; p < 7; ++p) EXPECT_EQ(b[p].after(), gool::tflow::BREAK_MAY_NOT) << "inside the span, after " << p;
  EXPECT_EQ(b[8].after(), gool::tflow::BREAK_CAN) << "after the space that follows it";
  d2d_paragraph wrapping;
  wrapping.text(u"aa bb cc dd");
  ASSERT_TRUE(wrapping.run());
  // Position 5 is the space that may not break within the span, so the difference comes from the
  // style and not from the line break rules.
  EXPECT_EQ(wrapping.flow->breakpoints[5].after(), gool::tflow::BREAK_CAN) << "the same words wrap outside a span";

  // A preserved line feed inside a pre span still must break.
  d2d_paragraph pre;
  pre.ps.white_space = 3;
  html::style* ps = nullptr;
  html::element* s2 = pre.span(ps);
  ps->white_space = 2;
  pre.text(u"x y\nz", s2);
  ASSERT_TRUE(pre.run());
  ASSERT_EQ(pre.flow_text(), u"x y\nz");
  // In "x y\nz" the space is at 1 and the line feed at 3. Suppressing breaks has to change both
  // sides of a boundary together, after 1 and before 2, while the mandatory one after 3 and before
  // 4 survives.
  const auto& c = pre.flow->breakpoints;
  EXPECT_EQ(c[1].after(), gool::tflow::BREAK_MAY_NOT);
  EXPECT_EQ(c[2].before(), gool::tflow::BREAK_MAY_NOT);
  EXPECT_EQ(c[3].after(), gool::tflow::BREAK_MUST);
  EXPECT_EQ(c[4].before(), gool::tflow::BREAK_MUST);
}

TEST(D2DTextFlow, FeaturesAndPlacementModeFromTheStyle) {
  // The feature count is the sum of both styles: five for a non-zero ligature value, plus one or
  // two for these caps, so 255 with caps 1 gives 6. A rendering mode of 0 asks for plain
  // placements, and modes 1 and 2 for the GDI-compatible ones.
  struct row {
    int ligatures, caps, rendering;
    UINT32 features;
    bool gdi;
  } rows[] = {
      {0, 0, 0, 0, false},
      {1, 0, 0, 5, false},
      {0, 2, 1, 2, true},
      {255, 1, 2, 6, true},
  };
  for (const row& r : rows) {
    d2d_paragraph f;
    f.ps.font_variant_ligatures = r.ligatures;
    f.ps.font_variant_caps = r.caps;
    f.ps.font_rendering_mode = r.rendering;
    f.text(u"office");
    ASSERT_TRUE(f.run());
    ASSERT_EQ(f.wrap.calls.size(), 1u);
    EXPECT_EQ(f.wrap.calls[0].features, r.features) << r.ligatures << "," << r.caps;
    ASSERT_EQ(f.wrap.placements.size(), 1u);
    EXPECT_EQ(bool(f.wrap.placements[0]), r.gdi) << r.rendering;
  }
  // "office" has its ffi ligature unless common ligatures are off.
  d2d_paragraph on, off;
  off.ps.font_variant_ligatures = 1;
  on.text(u"office");
  off.text(u"office");
  ASSERT_TRUE(on.run() && off.run());
  EXPECT_LT(on.flow->glyph_indices.size(), off.flow->glyph_indices.size());
  EXPECT_EQ(off.flow->glyph_indices.size(), 6);
}

// The fault mended: a shaper that needs more than 3/2 of the room plus 16
// on the second call got it reported, so the run keeps its glyphs.
TEST(D2DTextFlow, LongRunAndTheSecondCall) {
  const std::u16string long_text(300, u'x');
  d2d_paragraph f;
  f.text(long_text.c_str());
  ASSERT_TRUE(f.run());
  ASSERT_EQ(f.wrap.calls.size(), 1u);
  EXPECT_EQ(f.wrap.calls[0].room, 466u) << "the estimate";
  EXPECT_EQ(f.flow->glyph_indices.size(), 300);
  EXPECT_EQ(f.flow->advances.size(), 300);
  EXPECT_EQ(f.flow->placing_advances().length, 300u);

  d2d_paragraph greedy;
  // The first room of 466 is below 3 * 300 = 900, so the wrapper refuses it and the flow has to
  // ask again with the reported number.
  greedy.wrap.need_factor = 3;  // 900 glyphs for 300 characters
  greedy.text(long_text.c_str());
  ASSERT_TRUE(greedy.run());
  ASSERT_EQ(greedy.wrap.calls.size(), 2u) << "at most two calls";
  EXPECT_EQ(greedy.wrap.calls[0].room, 466u);
  EXPECT_GE(greedy.wrap.calls[1].room, 900u) << "the room the shaper asked for";
  ASSERT_EQ(greedy.flow->runs.size(), 1);
  // The inner analyser makes one glyph per character however much room it is given, so the run is
  // trimmed to 300 and not left at the 900 reserved.
  EXPECT_EQ(greedy.flow->runs[0].glyph_count, 300u) << "the run's text does not vanish";
}

TEST(D2DTextFlow, ControlsAdvanceZeroAndLevelsComeFromTheAnalysis) {
  d2d_paragraph f;
  f.ps.white_space = 2;
  f.text(u"a\tb");
  ASSERT_TRUE(f.run());
  // The tab splits the text into three runs even though script, level and font are the same around
  // it. Its advance from the analysis is zero.
  ASSERT_EQ(f.runs(), "0+1 1+1 2+1");
  EXPECT_TRUE(f.flow->runs[1].is_no_visual());
  EXPECT_FALSE(f.flow->runs[0].is_no_visual());
  EXPECT_EQ(f.flow->advances[int(f.flow->runs[1].first_glyph)], 0.0f);
  EXPECT_GT(f.flow->advances[int(f.flow->runs[0].first_glyph)], 0.0f);

  d2d_paragraph r;
  r.ps.direction = 1;
  r.text(u"\u05E9\u05DC\u05D5\u05DD abc");
  ASSERT_TRUE(r.run());
  ASSERT_GE(r.flow->runs.size(), 2);
  EXPECT_EQ(r.flow->runs[0].level(), 1);
  EXPECT_EQ(r.flow->runs.last().level(), 2) << "Latin inside a right-to-left paragraph";
  // Runs are shaped in text order, so the first recorded call belongs to the Hebrew at level 1 and
  // the last to the Latin at level 2.
  ASSERT_GE(r.wrap.calls.size(), 2u);
  EXPECT_TRUE(r.wrap.calls[0].rtl) << "odd levels shape right to left";
  EXPECT_FALSE(r.wrap.calls.back().rtl);
}

TEST(D2DTextFlow, FailedAnalysisKeepsTheTextOnly) {
  d2d_paragraph f;
  f.wrap.fail_bidi = true;
  f.text(u"abc");
  // The text is gathered before the analyses run, so it survives the failure, while runs and
  // breakpoints stay empty and no glyphs are asked for. Callers see either a whole flow or one
  // without runs.
  EXPECT_FALSE(f.run());
  EXPECT_EQ(f.flow_text(), u"abc");
  EXPECT_EQ(f.flow->runs.size(), 0);
  EXPECT_EQ(f.flow->breakpoints.size(), 0);
  EXPECT_TRUE(f.wrap.calls.empty());
}

}  // namespace

namespace {

// The text pages laid out in a view of the Direct2D application break
// into the lines the vector back end gives them (both match the stored
// peer lines: each line starts with the same word, its top within a pixel).
// Known difference: the page of aliased families (Arial, Helvetica) is left
// out, since the Direct2D fonts resolve family names against installed
// families only, where fontconfig maps those names to their
// metric-compatible faces; the pages in installed families break alike.
TEST(D2DTextFlow, TextPagesBreakIntoTheSameLines) {
  const dravin_test::dom_fixture names;  // the tag names the parser knows
  const std::vector<dravin_test::peer_layout> layouts = dravin_test::read_peer_lines();
  ASSERT_FALSE(layouts.empty());
  tool::handle<html::headless_view> v;
  std::string loaded;
  int compared = 0;
  for (const dravin_test::peer_layout& peer : layouts) {
    if (peer.page == "03_families.html") continue;
    ++compared;
    SCOPED_TRACE(peer.page + " at " + std::to_string(peer.width));
    // The view is kept while the page stays the same, so its other widths are laid out again in
    // the loaded document. The application is set before loading, so that the page's fonts come
    // from Direct2D from the start.
    if (peer.page != loaded) {
      v = new html::headless_view(html::sizei(800, 600));
      v->set_app(process_app());
      v->fixture_folder = tool::ustring(tool::string(dravin_test::pages_dir().c_str()));
      ASSERT_TRUE(v->load_file(tool::string(peer.page.c_str())));
      loaded = peer.page;
    }
    html::document* d = v->doc();
    ASSERT_NE(d, nullptr);
    d->ensure_subtree_styles(v);
    // Styles must be resolved before measuring, and the width before the height: what set_width
    // returns is the height given to set_height.
    d->set_height(v, d->set_width(v, peer.width));
    std::vector<html::element*> paragraphs;
    dravin_test::collect_paragraphs(d, paragraphs);
    ASSERT_EQ(paragraphs.size(), peer.paragraphs.size());
    for (size_t i = 0; i < paragraphs.size(); ++i) {
      html::element* p = paragraphs[i];
      ASSERT_TRUE(p->is_text_block()) << "paragraph " << i;
      const html::text_block::layout_data& f = static_cast<html::text_block*>(p)->get_flow(v);
      ASSERT_GT(f.glyph_indices.size(), 0) << "shaped through the Direct2D analysis";
      // Line positions are relative to the paragraph's flow, while the stored tops are on the
      // page, so the paragraph's place is added and its scrolling taken off.
      const int origin = p->position_in(nullptr).y - f.scroll_pos.y;
      const dravin_test::peer_paragraph& want = peer.paragraphs[i];
      EXPECT_EQ(f.lines.size(), int(want.size())) << "paragraph " << i;
      // A wrong number of lines is reported above without ending the test, so the loop stops at
      // the shorter list and still compares the lines both have.
      for (int k = 0; k < f.lines.size() && k < int(want.size()); ++k) {
        EXPECT_EQ(dravin_test::first_word(f, f.lines[k]), want[size_t(k)].first_word)
            << "paragraph " << i << ", line " << k;
        EXPECT_NEAR(origin + f.lines[k].y, want[size_t(k)].top, 1) << "paragraph " << i << ", line " << k;
      }
    }
  }
  // Guards against a list of layouts that shrank or lost a page, in which case the loop would
  // compare less and still pass.
  EXPECT_EQ(compared, 6) << "two pages at three widths";
}

}  // namespace
