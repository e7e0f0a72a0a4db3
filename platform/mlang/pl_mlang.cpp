/*
 * Tells which Windows code pages can hold a piece of text and which installed font families serve
 * a script, behind one COM object that carries both interfaces. Code page answers come from round
 * trips through iconv: a UTF-16 unit belongs to a page when it converts there and back unchanged.
 * Font answers come from a fontconfig sort filtered by language and pitch, then cached per script
 * and pitch flags. The converters and the font lists are shared by the whole process, each behind
 * its own mutex, while an object holds nothing but its reference count.
 */
#include "platform/mlang/pl_mlang.h"

#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/pl_text.h"

namespace {

struct page_row {
  DWORD bit;
  UINT page;
  const char* iconv_name;
  SCRIPT_ID script;
};

// A row's position is also its index in the converter arrays, so both are sized from this table.
constexpr page_row pages[] = {
    {FS_LATIN1, 1252, "CP1252", sidLatin},      {FS_LATIN2, 1250, "CP1250", sidLatin},
    {FS_CYRILLIC, 1251, "CP1251", sidCyrillic}, {FS_GREEK, 1253, "CP1253", sidGreek},
    {FS_TURKISH, 1254, "CP1254", sidLatin},     {FS_HEBREW, 1255, "CP1255", sidHebrew},
    {FS_ARABIC, 1256, "CP1256", sidArabic},     {FS_BALTIC, 1257, "CP1257", sidLatin},
    {FS_VIETNAMESE, 1258, "CP1258", sidLatin},  {FS_THAI, 874, "CP874", sidThai},
    {FS_JISJAPAN, 932, "CP932", sidKana},       {FS_CHINESESIMP, 936, "CP936", sidHan},
    {FS_WANSUNG, 949, "CP949", sidHangul},      {FS_CHINESETRAD, 950, "CP950", sidHan},
    {FS_JOHAB, 1361, "CP1361", sidHangul},
};
constexpr size_t page_count = sizeof pages / sizeof pages[0];

const page_row* find_page(UINT page) {
  for (const page_row& r : pages)
    if (r.page == page) return &r;
  return nullptr;
}

// The language whose coverage stands for a script in fontconfig.
const char* script_language(SCRIPT_ID sid) {
  switch (sid) {
    case sidLatin: return "en";
    case sidGreek: return "el";
    case sidCyrillic: return "ru";
    case sidHebrew: return "he";
    case sidArabic: return "ar";
    case sidThai: return "th";
    case sidKana: return "ja";
    case sidHan: return "zh-cn";
    case sidHangul: return "ko";
    // Null means no language: the font search then neither asks for one nor filters by one.
    default: return nullptr;
  }
}

// Converters to and from each page, opened on first use; (iconv_t)-1 for a
// page this iconv does not have, which then writes nothing.
struct converters {
  iconv_t to[page_count];
  iconv_t from[page_count];
  converters() {
    for (size_t i = 0; i < page_count; ++i) {
      // Naming the byte order keeps iconv from adding a byte order mark, which would spoil the
      // comparison in unit_code_pages.
      to[i] = iconv_open(pages[i].iconv_name, "UTF-16LE");
      from[i] = iconv_open("UTF-16LE", pages[i].iconv_name);
    }
  }
};
// An iconv descriptor carries conversion state between calls, so two threads must not use one at
// once.
std::mutex converter_lock;
converters& conv() {
  static converters* c = new converters();
  return *c;
}

// Runs the converter over the bytes, flushing its state; false when any
// input is refused.
bool run(iconv_t cd, const char* in, size_t in_len, std::string& out) {
  // Drops any state left by an earlier input that was refused halfway.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buf[32];
  char* src = const_cast<char*>(in);
  char* dst = buf;
  size_t left = in_len, room = sizeof buf;
  // A positive result, which counts inexact conversions, is let through here; the caller's round
  // trip catches those.
  if (iconv(cd, &src, &left, &dst, &room) == size_t(-1) || left) return false;
  // Some decoders hold back a base letter in case a combining mark follows, as glibc does for
  // CP1255 and CP1258. Without this flush such a letter would never reach the buffer.
  if (iconv(cd, nullptr, nullptr, &dst, &room) == size_t(-1)) return false;
  out.assign(buf, size_t(dst - buf));
  return true;
}

// For example, 0x20AC goes in as bytes AC 20, becomes 80 in CP1252 and comes back as AC 20, so
// FS_LATIN1 is set. Half of a surrogate pair is no character by itself and gets no pages.
DWORD unit_code_pages(WCHAR unit) {
  if (unit >= 0xD800 && unit <= 0xDFFF) return 0;
  const char le[2] = {char(unit & 0xFF), char(unit >> 8)};
  std::lock_guard<std::mutex> g(converter_lock);
  converters& c = conv();
  DWORD set = 0;
  for (size_t i = 0; i < page_count; ++i) {
    if (c.to[i] == iconv_t(-1) || c.from[i] == iconv_t(-1)) continue;
    std::string bytes, back;
    if (run(c.to[i], le, 2, bytes) && !bytes.empty() && run(c.from[i], bytes.data(), bytes.size(), back) &&
        back == std::string(le, 2))
      set |= pages[i].bit;
  }
  return set;
}

bool is_fixed_pitch(FcPattern* font) {
  int spacing = FC_PROPORTIONAL;
  // A font that states no spacing counts as proportional.
  if (FcPatternGetInteger(font, FC_SPACING, 0, &spacing) != FcResultMatch) return false;
  return spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL;
}

bool covers(FcPattern* font, const char* language) {
  if (!language) return true;
  FcLangSet* ls = nullptr;
  // The language set still belongs to the font pattern and must not be destroyed here.
  if (FcPatternGetLangSet(font, FC_LANG, 0, &ls) != FcResultMatch || !ls) return false;
  // A language that differs only in territory is accepted.
  return FcLangSetHasLang(ls, reinterpret_cast<const FcChar8*>(language)) != FcLangDifferentLang;
}

// The families that serve the script, in fontconfig's order of preference.
std::vector<std::u16string> list_script_families(SCRIPT_ID sid, DWORD flags) {
  const char* language = script_language(sid);
  // With neither flag or with both, both pitches are wanted; a single flag excludes the other
  // pitch.
  const bool want_fixed = (flags & SCRIPTCONTF_FIXED_FONT) || !(flags & SCRIPTCONTF_PROPORTIONAL_FONT);
  const bool want_proportional = (flags & SCRIPTCONTF_PROPORTIONAL_FONT) || !(flags & SCRIPTCONTF_FIXED_FONT);
  std::vector<std::u16string> out;
  FcPattern* p = FcPatternCreate();
  if (!p) return out;
  if (language) FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(language));
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result = FcResultNoMatch;
  // FcFalse turns trimming off, so fonts that add no new characters stay in the list.
  FcFontSet* set = FcFontSort(nullptr, p, FcFalse, nullptr, &result);
  FcPatternDestroy(p);
  if (!set) return out;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcChar8* family = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
    // The sort only ranks fonts by closeness; those lacking the language are still in the set.
    if (!covers(font, language)) continue;
    if (is_fixed_pitch(font) ? !want_fixed : !want_proportional) continue;
    const std::u16string name = platform::to_utf16(reinterpret_cast<const char*>(family));
    // GetScriptFontInfo copies names without checking their length and relies on this limit, which
    // also leaves room for the terminating zero.
    if (name.empty() || name.size() >= size_t(MAX_MIMEFACE_NAME)) continue;
    bool seen = false;
    // Each style of a family is a font of its own, so the name recurs; its first, best-ranked
    // place is kept.
    for (const std::u16string& n : out) seen = seen || n == name;
    if (!seen) out.push_back(name);
  }
  FcFontSetDestroy(set);
  return out;
}

// The lists made so far, by script and flags: a character no font has asks
// for them again and again, and sorting every installed font each time
// costs milliseconds.
std::mutex family_lock;
std::map<std::pair<SCRIPT_ID, DWORD>, std::vector<std::u16string>>& family_lists() {
  static auto* m = new std::map<std::pair<SCRIPT_ID, DWORD>, std::vector<std::u16string>>();
  return *m;
}

std::vector<std::u16string> script_families(SCRIPT_ID sid, DWORD flags) {
  // Other flag bits don't affect the list, so they are masked off to avoid duplicate entries.
  const std::pair<SCRIPT_ID, DWORD> key(sid, flags & (SCRIPTCONTF_FIXED_FONT | SCRIPTCONTF_PROPORTIONAL_FONT));
  {
    std::lock_guard<std::mutex> g(family_lock);
    auto it = family_lists().find(key);
    if (it != family_lists().end()) return it->second;
  }
  // Built outside the lock so that the slow sort doesn't block other lookups. Two threads may both
  // build the same list; the later store replaces the earlier.
  std::vector<std::u16string> made = list_script_families(sid, flags);
  std::lock_guard<std::mutex> g(family_lock);
  family_lists()[key] = made;
  return made;
}

class multi_language final : public IMultiLanguage, public IMLangFontLink2 {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Both bases contain an IUnknown, so it is always given through IMultiLanguage: COM identity
    // needs one pointer per object.
    if (riid == IUnknown::iid || riid == IMultiLanguage::iid)
      *out = static_cast<IMultiLanguage*>(this);
    else if (riid == IMLangFontLink2::iid)
      *out = static_cast<IMLangFontLink2*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ULONG(++refs); }
  ULONG Release() override {
    const ULONG left = ULONG(--refs);
    if (!left) delete this;
    return left;
  }

  // Measures the leading run of text that shares at least one page. With 'A' then U+0416 and
  // priority FS_LATIN1, the second unit would lose that page, so the run ends with processed 1 and
  // the pages of 'A'. With priority 0 both units are taken, since CP1251 holds both. A first unit
  // with no page still counts as one processed, with an empty set.
  HRESULT GetStrCodePages(const WCHAR* text, LONG count, DWORD priority, DWORD* code_pages, LONG* processed) override {
    if (code_pages) *code_pages = 0;
    if (processed) *processed = 0;
    if (!text || count < 1) return E_INVALIDARG;
    DWORD set = unit_code_pages(text[0]);
    LONG taken = 1;
    for (; taken < count && set; ++taken) {
      const DWORD next = set & unit_code_pages(text[taken]);
      if (!next || ((set & priority) && !(next & priority))) break;
      set = next;
    }
    if (code_pages) *code_pages = set;
    if (processed) *processed = taken;
    return S_OK;
  }

  HRESULT CodePageToCodePages(UINT code_page, DWORD* out) override {
    if (!out) return E_INVALIDARG;
    const page_row* r = find_page(code_page);
    *out = r ? r->bit : 0;
    return r ? S_OK : E_FAIL;
  }

  HRESULT CodePageToScriptID(UINT code_page, SCRIPT_ID* out) override {
    if (!out) return E_INVALIDARG;
    const page_row* r = find_page(code_page);
    *out = r ? r->script : sidDefault;
    return r ? S_OK : E_FAIL;
  }

  // With null fonts, count receives the total; otherwise it is the capacity going in and the
  // number filled coming out. Five families and a count of 3 fill three entries.
  HRESULT GetScriptFontInfo(SCRIPT_ID script, DWORD flags, UINT* count, SCRIPTFONTINFO* fonts) override {
    if (!count) return E_INVALIDARG;
    const std::vector<std::u16string> families = script_families(script, flags);
    if (!fonts) {
      *count = UINT(families.size());
      return S_OK;
    }
    UINT filled = 0;
    for (; filled < *count && filled < families.size(); ++filled) {
      SCRIPTFONTINFO& f = fonts[filled];
      f.scripts = SCRIPT_IDS(1) << script;
      std::memset(f.wszFont, 0, sizeof f.wszFont);
      std::memcpy(f.wszFont, families[filled].data(), families[filled].size() * sizeof(WCHAR));
    }
    *count = filled;
    return S_OK;
  }

 private:
  ~multi_language() = default;
  std::atomic<long> refs{0};
};

HRESULT make_multi_language(REFIID riid, void** out) {
  multi_language* m = new multi_language();
  IMultiLanguage* face = m;
  // Holds the object during the query: on success the caller's reference remains after Release, on
  // failure the count drops to zero and the object is deleted.
  face->AddRef();
  const HRESULT hr = face->QueryInterface(riid, out);
  face->Release();
  return hr;
}

}  // namespace

namespace platform {

// Hands over just the factory; converters and font lists still wait for their first use.
void register_multi_language_class() {
  register_com_class(CLSID_CMultiLanguage, CLSCTX_INPROC_SERVER, &make_multi_language);
}

}  // namespace platform
