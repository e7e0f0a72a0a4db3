// The Direct2D application's fonts over an injected set of installed
// families (a collection of the test's own whose families have the
// characters each row names): family resolution, the fallback search and
// its per-script tables, the font cache, metrics and enumeration.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/d2d/d2d_application.h"
#include "engine/gool/gool_resolution.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/report_recorder.h"

namespace {

std::string narrow(const tool::ustring& s) { return tool::to_utf8(s).c_str(); }
// Asks fontconfig for the files that match the pattern and returns the first line of the answer
// without its newline. The result is empty when the command can't start or matches nothing, so the
// caller has to check it before opening the file.
std::string font_file(const char* pattern) {
  const std::string cmd = std::string("fc-list --format '%{file}\\n' '") + pattern + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  char line[4096] = {};
  if (!p || !fgets(line, sizeof line, p.get())) return {};
  std::string s(line);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}
tool::ustring w(const char16_t* s) { return tool::ustring(tool::make_slice(s)); }

// --- the injected collection --------------------------------------------------------------------------
template <class I> class fake : public I {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid == IUnknown::iid || riid == I::iid || extra(riid)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++count; }
  // The new count is kept in a local because the object may be gone by the time it is returned.
  ULONG Release() override {
    const ULONG n = --count;
    if (!n) delete this;
    return n;
  }
  virtual bool extra(REFIID) { return false; }
  virtual ~fake() = default;
  // Starts at one: whoever calls new already owns a reference. The methods that hand out a new
  // fake therefore don't call AddRef, while those that return an existing object do.
  std::atomic<ULONG> count{1};
};

// One face of a family as plain data. The metrics are in DirectWrite's field order: 1000 units per
// em, ascent 905, descent 212, line gap 33, cap height 716, x-height 519, then the underline and
// strikethrough positions and thicknesses. The cache test computes its expected sizes from these
// numbers.
struct font_def {
  int weight = 400;
  bool italic = false;
  std::set<uint32_t> chars;
  DWRITE_FONT_METRICS metrics{1000, 905, 212, 33, 716, 519, -100, 50, 250, 50};
};
struct family_def {
  std::u16string name;
  // A family starts with one regular font, which fam() relies on when it fills in fonts[0]. A
  // family without fonts has to clear the list.
  std::vector<font_def> fonts{font_def{}};
  bool english = true;  // false: its only name is under "fr-fr"
};

// A list of exactly one string under one locale. The index arguments are therefore ignored, and a
// missing locale is reported through *exists with S_OK, not through an error code.
class fake_strings final : public fake<IDWriteLocalizedStrings> {
 public:
  fake_strings(std::u16string locale, std::u16string text) : locale(std::move(locale)), text(std::move(text)) {}
  UINT32 GetCount() override { return 1; }
  HRESULT FindLocaleName(const WCHAR* l, UINT32* index, BOOL* exists) override {
    *exists = std::u16string(l) == locale;
    *index = *exists ? 0 : 0xFFFFFFFFu;
    return S_OK;
  }
  HRESULT GetLocaleNameLength(UINT32, UINT32* n) override { return *n = UINT32(locale.size()), S_OK; }
  HRESULT GetLocaleName(UINT32, WCHAR*, UINT32) override { return E_NOTIMPL; }
  HRESULT GetStringLength(UINT32, UINT32* n) override { return *n = UINT32(text.size()), S_OK; }
  // The size counts the terminating null: "Alpha" needs room for 6 characters, and a buffer of 5
  // is refused with nothing written.
  HRESULT GetString(UINT32, WCHAR* b, UINT32 size) override {
    if (text.size() + 1 > size) return E_INVALIDARG;
    std::copy(text.begin(), text.end(), b);
    b[text.size()] = 0;
    return S_OK;
  }
  std::u16string locale, text;
};

class fake_family;

// A font holds a reference to its family, so the family outlives any font handed out. The family
// keeps no list of its fonts, so no reference cycle arises. GetFont and GetFirstMatchingFont make
// a new object per call, which means two pointers to the same face may differ.
class fake_font final : public fake<IDWriteFont1> {
 public:
  fake_font(fake_family* owner, const font_def& def);
  ~fake_font() override;
  bool extra(REFIID riid) override { return riid == IDWriteFont::iid; }
  HRESULT GetFontFamily(IDWriteFontFamily** out) override;
  DWRITE_FONT_WEIGHT GetWeight() override { return DWRITE_FONT_WEIGHT(def.weight); }
  DWRITE_FONT_STRETCH GetStretch() override { return DWRITE_FONT_STRETCH_NORMAL; }
  DWRITE_FONT_STYLE GetStyle() override { return def.italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL; }
  void GetMetrics(DWRITE_FONT_METRICS* m) override { *m = def.metrics; }
  HRESULT HasCharacter(UINT32 cp, BOOL* exists) override {
    *exists = def.chars.count(cp) ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT CreateFontFace(IDWriteFontFace** face) override {
    *face = nullptr;
    return E_NOTIMPL;
  }
  // Gives each character a range of its own, even where neighbours could be joined, in ascending
  // order because the set is sorted. *actual is the full count even if the buffer is smaller: with
  // 1500 characters and room for 1000, the first 1000 are written, *actual is 1500 and the result
  // is E_NOT_SUFFICIENT_BUFFER.
  HRESULT GetUnicodeRanges(UINT32 max, DWRITE_UNICODE_RANGE* ranges, UINT32* actual) override {
    *actual = UINT32(def.chars.size());
    UINT32 i = 0;
    for (uint32_t c : def.chars)
      if (i < max) ranges[i++] = {c, c};
    return *actual > max ? E_NOT_SUFFICIENT_BUFFER : S_OK;
  }
  fake_family* owner;
  font_def def;
};

class fake_family final : public fake<IDWriteFontFamily> {
 public:
  explicit fake_family(family_def def) : def(std::move(def)) {}
  UINT32 GetFontCount() override { return UINT32(def.fonts.size()); }
  HRESULT GetFont(UINT32 i, IDWriteFont** out) override {
    *out = i < def.fonts.size() ? new fake_font(this, def.fonts[i]) : nullptr;
    return *out ? S_OK : E_INVALIDARG;
  }
  // The family's name stands under a single locale, so a caller that looks for "en-us" finds
  // nothing in a family whose english flag is false.
  HRESULT GetFamilyNames(IDWriteLocalizedStrings** out) override {
    *out = new fake_strings(def.english ? u"en-us" : u"fr-fr", def.name);
    return S_OK;
  }
  // The font of the style with the nearest weight.
  HRESULT GetFirstMatchingFont(DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STRETCH, DWRITE_FONT_STYLE style,
                               IDWriteFont** out) override {
    *out = nullptr;
    int best = -1;
    for (size_t i = 0; i < def.fonts.size(); ++i) {
      const font_def& f = def.fonts[i];
      // A wrong slant costs 10000, far more than weights can differ, so style decides first and
      // weight second. For italic 700 among an upright 700 and an italic 400 the costs are 10000
      // and 300, and the italic 400 wins. The comparison below is strict, so the earlier font wins
      // a tie.
      const int d = (f.italic != (style != DWRITE_FONT_STYLE_NORMAL) ? 10000 : 0) + std::abs(f.weight - int(weight));
      const font_def* b = best < 0 ? nullptr : &def.fonts[size_t(best)];
      if (!b || d < (b->italic != (style != DWRITE_FONT_STYLE_NORMAL) ? 10000 : 0) + std::abs(b->weight - int(weight)))
        best = int(i);
    }
    // Reached only for a family with no fonts, since the first font examined always becomes the
    // best so far.
    if (best < 0) return DWRITE_E_NOFONT;
    *out = new fake_font(this, def.fonts[size_t(best)]);
    return S_OK;
  }
  family_def def;
};

// Defined down here because AddRef and Release on the owner need the complete fake_family type,
// which is only declared ahead of fake_font.
fake_font::fake_font(fake_family* owner, const font_def& def) : owner(owner), def(def) { owner->AddRef(); }
fake_font::~fake_font() { owner->Release(); }
HRESULT fake_font::GetFontFamily(IDWriteFontFamily** out) {
  owner->AddRef();
  *out = owner;
  return S_OK;
}

class fake_collection final : public fake<IDWriteFontCollection> {
 public:
  explicit fake_collection(std::vector<family_def> defs) : defs(std::move(defs)) {}
  UINT32 GetFontFamilyCount() override { return UINT32(defs.size()); }
  // Builds a new family from a copy of the definition on each call, so the collection isn't tied
  // to the lifetime of what it hands out. An index past the end gives null and E_INVALIDARG.
  HRESULT GetFontFamily(UINT32 i, IDWriteFontFamily** out) override {
    *out = i < defs.size() ? new fake_family(defs[i]) : nullptr;
    return *out ? S_OK : E_INVALIDARG;
  }
  // Names are found ignoring ASCII case, as the system collection does.
  HRESULT FindFamilyName(const WCHAR* name, UINT32* index, BOOL* exists) override {
    // Only A to Z are folded; accented and other letters have to match exactly. The parameter is a
    // copy, so the stored definitions keep their spelling.
    auto fold = [](std::u16string s) {
      for (char16_t& c : s)
        if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
      return s;
    };
    for (size_t i = 0; i < defs.size(); ++i)
      if (fold(defs[i].name) == fold(name)) {
        *index = UINT32(i);
        *exists = TRUE;
        return S_OK;
      }
    *index = 0xFFFFFFFFu;
    *exists = FALSE;
    return S_OK;
  }
  std::vector<family_def> defs;
};

// Code points 0x21 to 0x24F. The space is left out, as are Hebrew, Arabic, Cyrillic and Han, so a
// family with this set can't answer for the characters the fallback rows ask about.
std::set<uint32_t> latin() {
  std::set<uint32_t> s;
  for (uint32_t c = 0x21; c < 0x250; ++c) s.insert(c);
  return s;
}
family_def fam(const char16_t* name, std::set<uint32_t> chars) {
  family_def f;
  f.name = name;
  f.fonts[0].chars = std::move(chars);
  return f;
}

// An application whose installed families are the fixture's.
class D2DFonts : public ::testing::Test {
 protected:
  // Gives each test a fresh application with a real DirectWrite factory. No collection is injected
  // yet: a test calls install() or takes the system's own collection before it makes fonts.
  void SetUp() override {
    a = new d2d::application();
    IUnknown* u = nullptr;
    ASSERT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory::iid, &u), S_OK);
    a->dwrite_factory = static_cast<IDWriteFactory*>(u);
    // Drops the reference that came from DWriteCreateFactory; from here on the application's
    // member keeps the factory alive.
    u->Release();
    // Read from the application instead of being written into the tests, because the name depends
    // on the machine.
    system_face = narrow(a->system_face_name());
    ASSERT_FALSE(system_face.empty());
  }
  void TearDown() override { a = nullptr; }
  // The installed set: the families given, then the system face's own
  // (with Latin letters only, unless one of the given ones is it), then
  // the family of the search's base font.
  void install(std::vector<family_def> defs) {
    // The comparison is exact, including case. A given family that is the system face keeps its
    // own characters and no second one is added, which would otherwise appear twice in an
    // enumeration.
    bool has_system = false;
    for (const family_def& d : defs)
      has_system |= narrow(tool::ustring(tool::make_slice(d.name.c_str()))) == system_face;
    if (!has_system) {
      const tool::ustring s = a->system_face_name();
      defs.push_back(fam(std::u16string(s.c_str(), size_t(s.length())).c_str(), latin()));
    }
    // Last in the collection, so a search in collection order reaches every other family before
    // it.
    defs.push_back(fam(u"Base Family", latin()));
    // The collection is born with one reference. Once the application holds it, the local one is
    // released. The font resources are then dropped because a test may install several sets in
    // turn, and a cached font from the previous set would otherwise be found again.
    auto* c = new fake_collection(std::move(defs));
    a->system_fonts = c;
    c->Release();
    a->release_font_resources();
  }
  tool::handle<d2d::font> base_font() {
    tool::handle<d2d::font> f = a->make_font(w(u"Base Family"), 13, 400, false, 1);
    EXPECT_TRUE(f);
    return f;
  }
  // Runs one search and puts the outcome into a string the rows can compare: "(none)" for a
  // refused or empty result, "(base)" when the very object passed in comes back, else the family
  // name as the font carries it. The raw return value goes to answer, since "(none)" alone doesn't
  // tell the two failures apart.
  std::string fallback(const char16_t* list, const char16_t* language, uint32_t cp, bool* answer = nullptr) {
    tool::handle<d2d::font> base = base_font();
    tool::handle<d2d::font> out;
    const bool ok = a->get_fallback_font(out, tool::make_slice(list), base, tool::make_slice(language), 0, cp);
    if (answer) *answer = ok;
    if (!ok || !out) return "(none)";
    if (out.ptr() == base.ptr()) return "(base)";
    return narrow(out->family);
  }

  tool::handle<d2d::application> a;
  std::string system_face;
};

// --- family resolution ----------------------------------------------------------------------------------
TEST_F(D2DFonts, ResolutionWalksTheListToAnInstalledFamily) {
  const std::set<uint32_t> l = latin();
  // Expected names in lower case, such as "dejavu sans", come from the replacement tables, while
  // mixed case is the spelling in the row's own list. The result keeps the spelling of the list it
  // was found in, not that of the installed family.
  struct row {
    std::vector<const char16_t*> installed;
    const char16_t* list;
    std::string want;  // "*" for the system face
    const char* why;
  } rows[] = {
      {{u"DejaVu Sans", u"Liberation Sans"},
       u"No Such, SANS-SERIF",
       "dejavu sans",
       "capital generic names; the replacement's first installed family"},
      {{u"Liberation Sans"}, u"No Such, SANS-SERIF", "liberation sans", "the replacement's second"},
      {{}, u"No Such, sans-serif", "*", "no replacement installed: the system font"},
      {{u"DejaVu Sans"}, u"system-ui, DejaVu Sans", "*", "\"system*\" is the system font"},
      {{u"DejaVu Sans"}, u"System-ui, DejaVu Sans", "DejaVu Sans", "a capital S is a family name"},
      {{u"System"}, u"System", "System", "... found when installed"},
      {{u"DejaVu Sans"}, u" ! ;  dejavu SANS ", "dejavu SANS", "\"!\" is skipped; items trimmed, kept as written"},
      {{u"DejaVu Sans Mono"}, u"MONOSPACE", "dejavu sans mono", "monospace"},
      {{u"Noto Serif Display", u"DejaVu Serif"}, u"cursive", "noto serif display", "cursive"},
      {{u"DejaVu Sans"}, u"fantasy", "dejavu sans", "fantasy's second"},
      {{u"DejaVu Serif"}, u"Serif", "dejavu serif", "serif"},
      {{}, u"", "*", "an empty list"},
  };
  for (const row& r : rows) {
    std::vector<family_def> defs;
    for (const char16_t* n : r.installed) defs.push_back(fam(n, l));
    install(defs);
    const std::string want = r.want == "*" ? system_face : r.want;
    EXPECT_EQ(narrow(a->resolve_font_family(tool::make_slice(r.list))), want) << r.why;
  }
  // Without a system collection the list comes back as it is.
  a->system_fonts.reset();
  // Receives the collection in which the family was found. It must stay empty here, as there is
  // none to search.
  com::asset<IDWriteFontCollection> none;
  EXPECT_EQ(narrow(a->find_font_family(tool::make_slice(u"a, b"), 400, false, none)), "a, b");
  EXPECT_FALSE(none);
}

// --- the fallback search ------------------------------------------------------------------------------
TEST_F(D2DFonts, FallbackWalksThePerScriptListsByLanguageTag) {
  const std::set<uint32_t> han = {0x4E00}, l = latin();
  // The order matters. The JP, TC and SC families all have U+4E00 and JP comes first, so a row
  // that expects TC or SC can pass only through the language's list, not by collection order.
  // Likewise Arial comes before DejaVu Sans and also has 'A', so the "Nope, Nothing" row shows
  // that the sans-serif list was used.
  install({fam(u"Arial", l), fam(u"Noto Sans CJK JP", han), fam(u"Noto Sans CJK TC", han),
           fam(u"Noto Sans CJK SC", han), fam(u"Noto Sans CJK KR", {0xAC00}), fam(u"Noto Sans Hebrew", {0x05D0}),
           fam(u"Noto Sans Arabic", {0x0627}), fam(u"DejaVu Sans", l)});
  struct row {
    const char16_t* list;
    const char16_t* language;
    uint32_t cp;
    const char* want;
  } rows[] = {
      {u"Arial", u"ja", 0x4E00, "Noto Sans CJK JP"},
      {u"Arial", u"ja-JP", 0x4E00, "Noto Sans CJK JP"},
      {u"Arial", u"zh-hant", 0x4E00, "Noto Sans CJK TC"},
      {u"Arial", u"zh-tw", 0x4E00, "Noto Sans CJK TC"},
      // The tag is compared case-sensitively.
      {u"Arial", u"zh-TW", 0x4E00, "Noto Sans CJK SC"},
      {u"Arial", u"zh-Hant", 0x4E00, "Noto Sans CJK SC"},
      {u"Arial", u"", 0x4E00, "Noto Sans CJK SC"},
      {u"Arial", u"ko", 0xAC00, "Noto Sans CJK KR"},
      {u"Arial", u"he", 0x05D0, "Noto Sans Hebrew"},
      {u"Arial", u"ar", 0x0627, "Noto Sans Arabic"},
      {u"Arial", u"ja", 'A', "Arial"},
      {u"Nope, Nothing", u"en", 'A', "DejaVu Sans"},  // the Latin sans-serif list
      {u"SANS-SERIF", u"ja", 0x4E00, "Noto Sans CJK JP"},
  };
  for (const row& r : rows)
    EXPECT_EQ(fallback(r.list, r.language, r.cp), r.want)
        << narrow(w(r.list)) << " / " << narrow(w(r.language)) << " U+" << std::hex << r.cp;
}

TEST_F(D2DFonts, FallbackGlyphTestsStopAtCodePointZeroAndTheThirdWalk) {
  const std::set<uint32_t> l = latin();
  // The Japanese family lacks the character; a later family has it.
  install({fam(u"Liberation Sans", {}), fam(u"DejaVu Serif", l), fam(u"Noto Sans CJK JP", l),
           fam(u"Noto Sans CJK SC", {0x4E00}), fam(u"DejaVu Sans", l)});
  // A replacement list counts as a further walk. "sans-serif" reaches the per-script list on the
  // second walk, where JP is tested for U+4E00 and fails. "cursive" needs one step more, through
  // its own list, and arrives on the third, where JP is taken although it lacks the character.
  struct row {
    const char16_t* list;
    uint32_t cp;
    const char* want;
    // Liberation Sans is installed with no characters at all, so the row for code point 0 can give
    // it only if the glyph test is left out.
    const char* why;
  } rows[] = {
      {u"Nope, Liberation Sans, DejaVu Sans", 0, "Liberation Sans", "code point 0: the first installed family"},
      {u"Nope, Liberation Sans, DejaVu Sans", 'A', "DejaVu Sans", "otherwise the family must have it"},
      {u"cursive", 0x4E00, "Noto Sans CJK JP", "cursive -> sans-serif -> the per-script list: no test"},
      {u"sans-serif", 0x4E00, "Noto Sans CJK SC",
       "second walk: tested, then \"!\": the first family in collection order that has it"},
  };
  for (const row& r : rows) EXPECT_EQ(fallback(r.list, u"ja", r.cp), r.want) << r.why;
}

TEST_F(D2DFonts, FallbackLastResortEndsInTheBaseFont) {
  const std::set<uint32_t> l = latin();
  // The sets barely overlap: only Symbols has U+2603 and DejaVu Sans Mono has nothing but 'M'.
  // Each expectation below thus points to one step of the last resort.
  install({fam(u"DejaVu Sans", l), fam(u"DejaVu Sans Mono", {'M'}), fam(u"Symbols", {0x2603})});
  bool answer = false;
  EXPECT_EQ(fallback(u"Nope", u"en", 0x10FFFD, &answer), "(base)") << "nothing has it";
  // Handing back the base font counts as an answer, unlike the search without a collection at the
  // end of this test.
  EXPECT_TRUE(answer);
  EXPECT_EQ(fallback(u"!", u"en", 'B'), system_face) << "the system font has it";
  EXPECT_EQ(fallback(u"!", u"en", 0x2603), "Symbols") << "the first installed family that has it";
  EXPECT_EQ(fallback(u"system-ui", u"en", 0x2603), "Symbols") << "the system list ends in \"!\"";
  EXPECT_EQ(fallback(u"Monospace", u"en", 'M'), "dejavu sans mono");
  // No system collection: no answer.
  a->system_fonts.reset();
  tool::handle<d2d::font> out;
  // A default-constructed font is enough, because the search reports false here instead of falling
  // back to its base.
  d2d::font base;
  EXPECT_FALSE(a->get_fallback_font(out, tool::make_slice(u"x"), &base, tool::slice<char16_t>(), 0, 'A'));
}

// --- fonts and the cache --------------------------------------------------------------------------------
TEST_F(D2DFonts, FontsShareTheCacheAndKeepTheirSetUpMetrics) {
  family_def f = fam(u"Metric", {'a'});
  family_def empty;
  empty.name = u"Empty";
  // With no font in the family, GetFirstMatchingFont fails with DWRITE_E_NOFONT although the name
  // is found, and create_font has to turn that into a null handle.
  empty.fonts.clear();
  install({f, empty});
  tool::handle<gool::font> one = a->create_font(w(u"Metric"), 13, 400, false, 1);
  tool::handle<gool::font> two = a->create_font(w(u"Metric"), 13, 400, false, 1);
  ASSERT_TRUE(one);
  EXPECT_EQ(one.ptr(), two.ptr());
  // The size is part of the cache's key. Comparing addresses is sound because one is still held,
  // so its memory can't be reused for the new font.
  EXPECT_NE(one.ptr(), a->create_font(w(u"Metric"), 14, 400, false, 1).ptr());
  // upem 1000, ascent 905, descent 212, x-height 519, cap height 716, at 13:
  // ascent truncated 11, line height round(14.521) = 15, x-height
  // round(6.747) = 7, cap height 9.308.
  EXPECT_EQ(one->ascent, 11);
  // The descent is what the ascent leaves of the line height, 15 - 11 = 4. Rounded by itself it
  // would be 212 * 13 / 1000 = 2.756, so 3.
  EXPECT_EQ(one->descent, 4);
  EXPECT_EQ(one->x_height, 7);
  EXPECT_FLOAT_EQ(one->extra, 716 * 13 / 1000.0f);
  int asc = 0, desc = 0, x = 0;
  // The size of 40 is there to be ignored: scaled to it, the ascent would be about 36.
  one->get_metrics(asc, desc, x, 40.0f);
  EXPECT_EQ(asc, 11) << "a set-up font answers its stored metrics";
  EXPECT_EQ(desc, 4);
  EXPECT_EQ(x, 7);
  // A font not set up computes them at the size, rounded, without storing.
  d2d::font loose;
  loose.size = 13;
  tool::handle<d2d::font> set_up = a->make_font(w(u"Metric"), 13, 400, false, 1);
  loose.set_dwrite_font(set_up->dwrite_font());
  // Cleared so that the check further down can tell whether get_metrics wrote to the font.
  loose.ascent = 0;
  loose.get_metrics(asc, desc, x, 26.0f);
  EXPECT_EQ(asc, 24);  // round(23.53)
  // Rounded by itself here, not taken from the line height: round(29.042) - 24 would give 5.
  EXPECT_EQ(desc, 6);  // round(5.512)
  EXPECT_EQ(x, 13);    // round(13.494)
  EXPECT_EQ(loose.ascent, 0);
  loose.get_metrics(asc, desc, x, 0.0f);
  // At the font's own 13 the ascent is 11.765, which rounds to 12, whereas the set-up font above
  // truncates the same value to 11.
  EXPECT_EQ(asc, 12) << "size 0: the font's own";

  // Null, tab and space count as present although the family has only 'a', so such characters
  // don't start a fallback search.
  for (uint32_t cp : {0u, 9u, 0x20u}) EXPECT_TRUE(one->has_glyph(cp)) << cp;
  EXPECT_TRUE(one->has_glyph('a'));
  EXPECT_FALSE(one->has_glyph('b'));
  EXPECT_EQ(a->create_font(w(u"Empty"), 13, 400, false, 1).ptr(), nullptr) << "no font to match";

  // Releasing the resources leaves held fonts without DirectWrite objects.
  a->release_font_resources();
  EXPECT_EQ(a->font_cache.size(), 0);
  // The test's handle keeps the font object alive after the cache has let go of it. The object
  // stays usable but has nothing left to ask, so has_glyph answers false even for 'a'.
  EXPECT_EQ(static_cast<d2d::font*>(one.ptr())->dwrite_font(), nullptr);
  EXPECT_FALSE(one->has_glyph('a'));
  tool::handle<gool::font> again = a->create_font(w(u"Metric"), 13, 400, false, 1);
  ASSERT_TRUE(again);
  // The cache was emptied, so the same request builds a new object; the old one is still held,
  // which keeps the two addresses apart.
  EXPECT_NE(again.ptr(), one.ptr());
  EXPECT_TRUE(again->has_glyph('a'));
}

TEST_F(D2DFonts, EnumerationOffersEnglishNamesWhileAccepted) {
  family_def french = fam(u"Francaise", {'a'});
  french.english = false;
  install({fam(u"Alpha", {'a', 'b', 'c'}), french, fam(u"Gamma", {'g'})});
  std::vector<std::string> offered;
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  // The first callback sees each English name and decides whether to go on; the second receives
  // the character ranges of the families accepted.
  EXPECT_TRUE(a->enum_font_families(
      [&](tool::slice<char16_t> n) {
        offered.push_back(narrow(tool::ustring(n)));
        return true;
      },
      [&](uint32_t f, uint32_t l) { ranges.emplace_back(f, l); }));
  EXPECT_EQ(offered, (std::vector<std::string>{"Alpha", "Gamma", system_face, "Base Family"}));
  // Alpha gives three ranges, one per character, so index 3 is the first one after it. Finding 'g'
  // there shows that the family with only a French name added no ranges either.
  ASSERT_GE(ranges.size(), 4u);
  EXPECT_EQ(ranges[0], std::make_pair(uint32_t('a'), uint32_t('a')));
  EXPECT_EQ(ranges[3], std::make_pair(uint32_t('g'), uint32_t('g')));
  // At most 1000 ranges of a family are read.
  std::set<uint32_t> scattered;
  // Every second code point, so that no two are adjacent and the 1500 characters really are 1500
  // ranges, well past the limit.
  for (uint32_t c = 0; c < 1500; ++c) scattered.insert(0x10000 + 2 * c);
  install({fam(u"Scattered", scattered)});
  size_t calls = 0;
  // Accepts only the first family. The next name is refused, which ends the enumeration, so calls
  // counts the ranges of Scattered alone. The fake reports E_NOT_SUFFICIENT_BUFFER for it, and the
  // 1000 ranges that fitted still have to be delivered.
  a->enum_font_families([](tool::slice<char16_t> n) { return n == tool::make_slice(u"Scattered"); },
                        [&](uint32_t, uint32_t) { ++calls; });
  EXPECT_EQ(calls, 1000u);
  install({fam(u"Alpha", {'a'})});
  offered.clear();
  // The range callback may be left out. Refusing the first name stops everything, so Gamma's place
  // in the order, the system face and the base family, is never offered.
  a->enum_font_families([&](tool::slice<char16_t> n) {
    offered.push_back(narrow(tool::ustring(n)));
    return false;
  });
  EXPECT_EQ(offered, (std::vector<std::string>{"Alpha"}));
}

// The system's own collection: a font's glyphs and sizes come from its
// face, design-measured or, in mode 0, GDI-compatible at the screen's
// pixels per DIP (whole pixels).
TEST_F(D2DFonts, GlyphsAndSizesOfAnInstalledFont) {
  ASSERT_EQ(a->dwrite_factory->GetSystemFontCollection(&a->system_fonts, FALSE), S_OK);
  // The last argument is the measuring mode: 1 measures in design units, 0 in GDI-compatible
  // pixels.
  tool::handle<d2d::font> design = a->make_font(w(u"DejaVu Sans"), 15, 400, false, 1);
  tool::handle<d2d::font> gdi = a->make_font(w(u"DejaVu Sans"), 15, 400, false, 0);
  ASSERT_TRUE(design && gdi);
  ASSERT_NE(design.ptr(), gdi.ptr()) << "the mode is part of the identity";
  const uint16_t g = design->glyph_index('m');
  // Glyph index 0 is the font's missing-glyph box, so a zero here would make the width comparisons
  // below meaningless.
  ASSERT_NE(g, 0);
  EXPECT_EQ(gdi->glyph_index('m'), g);
  EXPECT_EQ(design->glyph_index(0x4E00), 0) << "DejaVu Sans has no Han";
  EXPECT_FALSE(design->has_glyph(0x4E00));
  DWRITE_FONT_METRICS fm{};
  design->dwrite_font()->GetMetrics(&fm);
  DWRITE_GLYPH_METRICS gm{};
  const UINT16 glyph = g;
  ASSERT_EQ(design->font_face()->GetDesignGlyphMetrics(&glyph, 1, &gm, FALSE), S_OK);
  float width = 0, height = 0;
  ASSERT_TRUE(design->glyph_size(g, width, height));
  // Design units scale by size over units per em. The height is that of the whole line, ascent
  // plus descent, and doesn't depend on the glyph.
  EXPECT_FLOAT_EQ(width, gm.advanceWidth * 15.0f / fm.designUnitsPerEm);
  EXPECT_FLOAT_EQ(height, (fm.ascent + fm.descent) * 15.0f / fm.designUnitsPerEm);
  float gdi_width = 0;
  ASSERT_TRUE(gdi->glyph_size(g, gdi_width, height));
  // Sizes come back in DIPs, so they have to be multiplied by the pixels per DIP before they can
  // be whole. At 1.25, for instance, a width of 14.4 is 18 pixels.
  const float ppd = gool::default_resolution_provider().to_pixels(1.0f, 1.0f).y;
  EXPECT_NEAR(gdi_width * ppd, std::round(gdi_width * ppd), 0.02f) << "whole pixels";
  EXPECT_NEAR(gdi_width, width, 1.0f);
  // The metrics of the set-up font: the ascent truncated, the line height
  // rounded.
  const float scale = 15.0f / fm.designUnitsPerEm;
  EXPECT_EQ(design->ascent, int(fm.ascent * scale));
  // Adding 0.5 and truncating rounds a positive value. The sum is tested because the descent is
  // defined as the remainder of the rounded line height.
  EXPECT_EQ(design->ascent + design->descent, int((fm.ascent + fm.descent) * scale + 0.5f));
}

// Fonts given as bytes come before installed families, in resolution, in
// the set-up and in the fallback search (their collection's one family).
TEST_F(D2DFonts, MemoryFontsComeFirst) {
  const std::string serif = font_file("DejaVu Serif:style=Book");
  ASSERT_FALSE(serif.empty()) << "DejaVu Serif is not installed";
  // The installed "Mine" is a decoy with only 'A': any answer about Cyrillic must come from the
  // bytes added below under the same name.
  install({fam(u"Mine", {'A'}), fam(u"DejaVu Sans", latin())});
  std::ifstream in(serif, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_TRUE(a->add_memory_font(w(u"Mine"), 400, false, tool::slice<uint8_t>(bytes.data(), uint32_t(bytes.size()))));
  EXPECT_EQ(narrow(a->resolve_font_family(tool::make_slice(u"Nope, Mine, DejaVu Sans"))), "Mine");
  com::asset<IDWriteFontCollection> where;
  // Asks for bold italic although only a regular upright font was added. The memory font is still
  // chosen, since the nearest one counts and not an exact match.
  a->find_font_family(tool::make_slice(u"Mine"), 700, true, where);
  ASSERT_TRUE(where);
  EXPECT_NE(where.get(), a->system_fonts.get()) << "the nearest memory font's own collection";

  tool::handle<d2d::font> mine = a->make_font(w(u"Mine"), 16, 400, false, 1);
  ASSERT_TRUE(mine);
  com::asset<IDWriteFontFamily> family;
  ASSERT_EQ(mine->dwrite_font()->GetFontFamily(&family), S_OK);
  com::asset<IDWriteLocalizedStrings> names;
  ASSERT_EQ(family->GetFamilyNames(&names), S_OK);
  char16_t name[64] = {};
  ASSERT_EQ(names->GetString(0, name, 64), S_OK);
  EXPECT_EQ(narrow(w(name)), "DejaVu Serif") << "the bytes' face, not the installed family of that name";
  EXPECT_TRUE(mine->has_glyph(0x0416)) << "DejaVu Serif has Cyrillic; the installed one has only A";
  EXPECT_NE(mine->glyph_index(0x0416), 0);
  // The decoy lacks U+0416, so the search can stop at "Mine" only if it tests the memory font.
  EXPECT_EQ(fallback(u"Mine", u"ru", 0x0416), "Mine");
}

// The tables name the Debian families the setup script installs, and the
// search over the real collection ends in them.
TEST_F(D2DFonts, TheTablesNameInstalledFamilies) {
  ASSERT_EQ(a->dwrite_factory->GetSystemFontCollection(&a->system_fonts, FALSE), S_OK);
  // Gathers the per-script lists for every combination of script, tag and serif, plus the lists of
  // the five generic names, so that a misspelt or uninstalled family in them shows up by name.
  std::vector<tool::slice<char16_t>> lists;
  for (int script = 0; script <= 7; ++script)
    for (const char16_t* tag : {u"ja", u"zh-tw", u"zh-hant", u"zh"})
      for (bool serif : {false, true})
        lists.push_back(d2d::script_fallback_families(script, tool::make_slice(tag), serif));
  for (const char16_t* g : {u"monospace", u"sans-serif", u"serif", u"cursive", u"fantasy"}) {
    lists.push_back(d2d::generic_resolution_list(tool::make_slice(g)));
    lists.push_back(d2d::generic_fallback_list(tool::make_slice(g)));
  }
  for (tool::slice<char16_t> list : lists) {
    tool::tokenizer<char16_t> t(list, tool::make_slice(u","));
    tool::slice<char16_t> item;
    while (t.next(item)) {
      // These two entries direct the search and aren't families: "!" moves on to the last resort
      // and "sans-serif" leads to another list.
      if (item == tool::make_slice(u"!") || tool::equal_ignore_case(item, u"sans-serif")) continue;
      EXPECT_TRUE(a->has_installed_family(item)) << narrow(tool::ustring(item));
    }
  }
  struct row {
    const char16_t* list;
    const char16_t* language;
    uint32_t cp;
    const char* want;
  } rows[] = {
      {u"DejaVu Sans", u"ja", 0x4E00, "Noto Sans CJK JP"},
      {u"DejaVu Sans", u"zh-tw", 0x4E00, "Noto Sans CJK TC"},
      {u"DejaVu Sans", u"zh", 0x4E00, "Noto Sans CJK SC"},
      {u"serif", u"ja", 0x4E00, "Noto Serif CJK JP"},
      {u"Nope", u"he", 0x05D0, "Noto Sans Hebrew"},  // DejaVu Sans has Hebrew and Arabic
      {u"serif", u"he", 0x05D0, "Noto Serif Hebrew"},
      {u"Nope", u"ar", 0x0627, "Noto Sans Arabic"},
      {u"Nope", u"en", 'A', "DejaVu Sans"},
      {u"monospace", u"en", 'A', "dejavu sans mono"},
  };
  tool::handle<d2d::font> base = a->make_font(w(u"DejaVu Sans"), 13, 400, false, 1);
  ASSERT_TRUE(base);
  for (const row& r : rows) {
    tool::handle<d2d::font> out;
    ASSERT_TRUE(a->get_fallback_font(out, tool::make_slice(r.list), base, tool::make_slice(r.language), 0, r.cp));
    ASSERT_TRUE(out);
    EXPECT_EQ(narrow(out->family), r.want) << narrow(w(r.list)) << " U+" << std::hex << r.cp;
    // The name alone could come from an untested walk, so the chosen font is also asked for the
    // character.
    EXPECT_TRUE(out->has_glyph(r.cp));
  }
}

}  // namespace
