// The Direct2D application's fonts: the cache, family resolution, the
// fallback search with its tables, memory fonts and family enumeration.
#include "engine/d2d/d2d_application.h"

#include "engine/gool/gool_globals.h"
#include "engine/tool/tl_script_class.h"
#include "engine/tool/tl_unicode_text.h"

namespace d2d {

namespace {

using wslice = tool::slice<char16_t>;

wslice wide(const char16_t* s) { return tool::make_slice(s); }

// Calls `item` with each trimmed item of a family list until it answers
// true; answers whether one did.
template <class F> bool each_item(wslice list, const F& item) {
  // Both separators work in one list, so "Arial; serif" yields "Arial" and then "serif". The walk
  // stops at the first accepted item, which makes list order the order of preference.
  tool::tokenizer<char16_t> t(list, wide(u",;"));
  wslice token;
  while (t.next(token))
    if (item(tool::trim(token))) return true;
  return false;
}

bool is_system_item(wslice item) { return item.match(u"system*"); }

struct generic_entry {
  const char16_t* name;
  const char16_t* resolution;
  const char16_t* fallback;  // null: the per-script lists
};
// The families of the font packages the system ships, metric-compatible
// and wide-coverage faces first, with the choices fontconfig makes for the
// names it configures, so that both back ends draw a page in the same
// faces.
const generic_entry generic_families[] = {
    {u"monospace", u"dejavu sans mono,liberation mono", u"dejavu sans mono,liberation mono,!"},
    {u"sans-serif", u"dejavu sans,liberation sans", nullptr},
    {u"serif", u"dejavu serif,liberation serif", nullptr},
    {u"cursive", u"noto serif display,dejavu serif", u"noto serif display,dejavu serif,sans-serif"},
    {u"fantasy", u"noto sans display,dejavu sans", u"noto sans display,dejavu sans,sans-serif"},
};

// Null means the name is not generic, and callers then treat it as a real family name.
const generic_entry* generic_of(wslice name) {
  for (const generic_entry& g : generic_families)
    if (tool::equal_ignore_case(name, g.name)) return &g;
  return nullptr;
}

// The class is checked before the cast because the face handle is not typed to this back end; a
// face of another class answers null and is treated as no memory font.
const memory_font_collection* memory_collection_of(const gool::application::memory_font& mf) {
  return tool::is_of_class<memory_font_collection>(mf.face.ptr())
             ? static_cast<const memory_font_collection*>(mf.face.ptr())
             : nullptr;
}

DWRITE_FONT_STYLE style_of(bool italic) { return italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL; }

// The family's "en-us" name; false for a family without one.
bool english_name(IDWriteFontFamily* family, tool::ustring& out) {
  com::asset<IDWriteLocalizedStrings> names;
  if (FAILED(family->GetFamilyNames(&names)) || !names) return false;
  UINT32 index = 0;
  BOOL exists = FALSE;
  if (FAILED(names->FindLocaleName(u"en-us", &index, &exists)) || !exists) return false;
  // The 256 units include the terminator, so a name longer than 255 makes GetString fail and the
  // family is skipped by the enumerations.
  char16_t buffer[256] = {};
  if (FAILED(names->GetString(index, buffer, 256))) return false;
  out = tool::ustring(wide(buffer));
  return true;
}

}  // namespace

wslice generic_resolution_list(wslice name) {
  const generic_entry* g = generic_of(name);
  return g ? wide(g->resolution) : wslice();
}

// Empty for "serif" and "sans-serif" too, since their entries have no fallback text. The fallback
// walk must therefore test for those two names before it calls this.
wslice generic_fallback_list(wslice name) {
  const generic_entry* g = generic_of(name);
  return g && g->fallback ? wide(g->fallback) : wslice();
}

// The Japanese prefix is tested before the Chinese suffixes, and any other Han language gets the
// simplified list: "ja-JP" gives the JP faces, "zh-tw" the TC faces and an empty tag the SC faces.
// The final "!" matters to the fallback walk, which relies on these lists to end its recursion.
wslice script_fallback_families(int script_class, wslice language, bool serif) {
  switch (script_class) {
    case tool::SCRIPT_HAN:
      if (language.starts_with(wide(u"ja")))
        return wide(serif ? u"Noto Serif CJK JP,Noto Sans CJK JP,!" : u"Noto Sans CJK JP,!");
      if (language.ends_with(wide(u"tw")) || language.ends_with(wide(u"hant")))
        return wide(serif ? u"Noto Serif CJK TC,Noto Sans CJK TC,!" : u"Noto Sans CJK TC,!");
      return wide(serif ? u"Noto Serif CJK SC,Noto Sans CJK SC,!" : u"Noto Sans CJK SC,!");
    case tool::SCRIPT_KANA: return wide(serif ? u"Noto Serif CJK JP,Noto Sans CJK JP,!" : u"Noto Sans CJK JP,!");
    case tool::SCRIPT_ARABIC: return wide(serif ? u"Noto Naskh Arabic,!" : u"Noto Sans Arabic,!");
    case tool::SCRIPT_HEBREW: return wide(serif ? u"Noto Serif Hebrew,!" : u"Noto Sans Hebrew,!");
    case tool::SCRIPT_HANGUL: return wide(serif ? u"Noto Serif CJK KR,Noto Sans CJK KR,!" : u"Noto Sans CJK KR,!");
    default: return wide(serif ? u"Liberation Serif,DejaVu Serif,!" : u"DejaVu Sans,Liberation Sans,!");
  }
}

// --- the cache ----------------------------------------------------------------------------------------
tool::handle<gool::font> application::create_font(const tool::ustring& family, float size, int weight, bool italic,
                                                  int mode) {
  return tool::handle<gool::font>(make_font(family, size, weight, italic, mode).ptr());
}

tool::handle<d2d::font> application::make_font(const tool::ustring& family, float size, int weight, bool italic,
                                               int mode) {
  // A temporary font serves as the lookup key, so all five request values must be filled in: two
  // requests that differ only in mode must not share an entry.
  d2d::font key;
  key.family = family;
  key.size = size;
  key.weight = weight;
  key.italic = italic;
  key.mode = mode;
  tool::handle<d2d::font> f = font_cache.lookup(key);
  if (f && setup_font(f)) return f;
  return tool::handle<d2d::font>();
}

// Resolves the family list to one name and collection, then picks the closest face by weight and
// style. A font that already has its face returns before the lock is taken, so repeated requests
// stay cheap.
bool application::setup_font(d2d::font* f) {
  if (!f) return false;
  if (f->dwrite_font()) return true;
  tool::mutex_guard g(&gool::application_lock);
  com::asset<IDWriteFontCollection> system = system_fonts;
  if (!system) return false;
  com::asset<IDWriteFontCollection> collection = system;
  const tool::ustring name = find_font_family(f->family.chars(), f->weight, f->italic, collection);
  HRESULT hr = S_OK;
  UINT32 index = 0;
  // The resolution can pass on a memory font's collection as it is, so an empty one has to be
  // turned into a failure before it is used below.
  if (!collection) {
    hr = E_FAIL;
  } else if (collection.get() == system.get()) {
    BOOL exists = FALSE;
    hr = system->FindFamilyName(name.c_str(), &index, &exists);
    // FindFamilyName succeeds even when the name is absent and then leaves no usable index, so the
    // first family of the collection is used instead.
    if (!exists) index = 0;
  }
  com::asset<IDWriteFontFamily> family;
  if (SUCCEEDED(hr)) hr = collection->GetFontFamily(index, &family);
  com::asset<IDWriteFont> matching;
  if (SUCCEEDED(hr))
    hr = family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT(f->weight), DWRITE_FONT_STRETCH_NORMAL, style_of(f->italic),
                                      &matching);
  if (FAILED(hr) || !matching) return false;
  f->set_dwrite_font(matching.get());
  return true;
}

void application::release_font_resources() {
  // Fonts may still be held by handles outside the cache. Dropping their objects before clearing
  // makes those fonts let go of DirectWrite as well; clearing alone would only drop the cache's
  // references.
  for (int i = 0; i < font_cache.size(); ++i)
    if (d2d::font* f = font_cache[i]) f->drop_dwrite_objects();
  font_cache.clear();
}

// --- families -----------------------------------------------------------------------------------------
tool::ustring application::system_face_name() {
  tool::mutex_guard g(&gool::application_lock);
  static tool::ustring name;
  static bool read = false;
  if (!read) {
    // The flag is set before the read, so the system is asked once even if it gives no name. Both
    // statics are guarded by the lock above.
    read = true;
    float size = 0;
    int weight = 400;
    bool italic = false;
    get_system_font(tool::ustring(), name, size, weight, italic);
  }
  return name;
}

bool application::has_installed_family(wslice family) {
  tool::mutex_guard g(&gool::application_lock);
  if (!system_fonts) return false;
  const tool::ustring name(family);
  UINT32 index = 0;
  BOOL exists = FALSE;
  return SUCCEEDED(system_fonts->FindFamilyName(name.c_str(), &index, &exists)) && exists;
}

// Returns the name and sets the collection together; the two must be used as a pair, since a
// memory font's name need not exist in the system collection. For each item the order is generic
// name, system item, memory font, installed family, so a memory font hides an installed family of
// the same name.
tool::ustring application::find_font_family(wslice families, int weight, bool italic,
                                            com::asset<IDWriteFontCollection>& collection) {
  tool::mutex_guard g(&gool::application_lock);
  com::asset<IDWriteFontCollection> system = system_fonts;
  if (!system) return tool::ustring(families);
  tool::ustring found;
  const bool any = each_item(families, [&](wslice item) {
    // A generic name always ends the walk, because the nested call falls back to the system face
    // itself. In "monospace,Foo" the item "Foo" is never reached.
    if (const generic_entry* gen = generic_of(item)) {
      found = find_font_family(wide(gen->resolution), weight, italic, collection);
      return true;
    }
    if (is_system_item(item)) {
      collection = system;
      found = system_face_name();
      return true;
    }
    memory_font mf;
    if (find_memory_font(tool::ustring(item), weight, italic, mf))
      if (const memory_font_collection* m = memory_collection_of(mf)) {
        collection = m->collection;
        found = tool::ustring(item);
        return true;
      }
    if (has_installed_family(item)) {
      collection = system;
      found = tool::ustring(item);
      return true;
    }
    return false;
  });
  if (any) return found;
  collection = system;
  return system_face_name();
}

tool::ustring application::resolve_font_family(wslice families) {
  com::asset<IDWriteFontCollection> collection;
  // The style is fixed at weight 400, upright, and the collection is discarded, so only the name
  // reaches the caller.
  return find_font_family(families, 400, false, collection);
}

// Opens the regular face of one family after another, so the cost grows with the number of
// installed families; the fallback search comes here only after the system font has failed the
// glyph test.
tool::ustring application::find_family_with_glyph(uint32_t code_point) {
  com::asset<IDWriteFontCollection> system = system_fonts;
  if (!system) return tool::ustring();
  const UINT32 n = system->GetFontFamilyCount();
  for (UINT32 i = 0; i < n; ++i) {
    com::asset<IDWriteFontFamily> family;
    tool::ustring name;
    if (FAILED(system->GetFontFamily(i, &family)) || !family || !english_name(family.get(), name)) continue;
    com::asset<IDWriteFont> font;
    if (FAILED(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                            DWRITE_FONT_STYLE_NORMAL, &font)) ||
        !font)
      continue;
    BOOL has = FALSE;
    if (SUCCEEDED(font->HasCharacter(code_point, &has)) && has) return name;
  }
  return tool::ustring();
}

bool application::enum_font_families(const family_acceptor& accept, const range_callback& ranges) {
  com::asset<IDWriteFontCollection> system(d2d::system_font_collection());
  if (!system) return true;
  const UINT32 n = system->GetFontFamilyCount();
  for (UINT32 i = 0; i < n; ++i) {
    com::asset<IDWriteFontFamily> family;
    tool::ustring name;
    if (FAILED(system->GetFontFamily(i, &family)) || !family || !english_name(family.get(), name)) continue;
    // A refusal ends the enumeration before the ranges of the refused family are read.
    if (!accept(name.chars())) break;
    if (!ranges) continue;
    com::asset<IDWriteFont> font;
    if (FAILED(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                            DWRITE_FONT_STYLE_NORMAL, &font)) ||
        !font)
      continue;
    com::asset<IDWriteFont1> font1;
    if (FAILED(font->QueryInterface(IDWriteFont1::iid, font1.out())) || !font1) continue;
    constexpr UINT32 most = 1000;
    tool::array<DWRITE_UNICODE_RANGE> list;
    list.size(int(most));
    UINT32 actual = 0;
    const HRESULT hr = font1->GetUnicodeRanges(most, list.head(), &actual);
    // A too small buffer is not an error here: the first 1000 ranges are filled in and the count
    // reports the full number. With 1500 ranges the line below limits the loop to 1000.
    if (FAILED(hr) && hr != E_NOT_SUFFICIENT_BUFFER) continue;
    const UINT32 count = actual < most ? actual : most;
    for (UINT32 r = 0; r < count; ++r) ranges(list[int(r)].first, list[int(r)].last);
  }
  return true;
}

// --- the fallback search ------------------------------------------------------------------------------
namespace {

// One get_fallback_font call: its state and the walk of one family list,
// nested for the lists that items stand for.
struct fallback_search {
  application* app;
  com::asset<IDWriteFontCollection> system;
  tool::handle<d2d::font>& out;
  d2d::font* base;
  wslice language;
  int script_class;
  uint32_t code_point;
  // Counts walks entered and is not lowered on return. This works because a nested walk's answer
  // is final: the item that started it always ends its own list.
  int nesting = 0;

  tool::handle<d2d::font> make(const tool::ustring& family) {
    return app->make_font(family, base->size, base->weight, base->italic, base->mode);
  }

  // Tries the system font, then the first installed family with the character, and finally settles
  // for the base font. That last case still answers true although the glyph may be missing, so the
  // caller has something to draw with.
  bool last_resort() {
    out = make(app->system_face_name());
    if (!out) return false;
    if (out->has_glyph(code_point)) return true;
    const tool::ustring family = app->find_family_with_glyph(code_point);
    if (family.length()) {
      out = make(family);
      if (!out) return false;
      TOOL_ASSERT(out->has_glyph(code_point));
      return true;
    }
    out = base;
    return true;
  }

  // 1: a font was taken (answer true), 0: go on, -1: no font could be made.
  int try_family(wslice item) {
    com::asset<IDWriteFontFamily> family;
    gool::application::memory_font mf;
    if (app->find_memory_font(tool::ustring(item), base->weight, base->italic, mf))
      if (const memory_font_collection* m = memory_collection_of(mf))
        if (m->collection && FAILED(m->collection->GetFontFamily(0, &family))) family.reset();
    if (!family && app->has_installed_family(item)) {
      const tool::ustring name(item);
      UINT32 index = 0;
      BOOL exists = FALSE;
      if (SUCCEEDED(system->FindFamilyName(name.c_str(), &index, &exists))) {
        if (!exists) index = 0;
        if (FAILED(system->GetFontFamily(index, &family))) family.reset();
      }
    }
    if (!family) return 0;
    com::asset<IDWriteFont> matching;
    if (FAILED(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT(base->weight), DWRITE_FONT_STRETCH_NORMAL,
                                            style_of(base->italic), &matching)) ||
        !matching)
      return 0;
    // The outer list is walk 1, so the test applies in walks 1 and 2. For "cursive" the
    // replacement list is walk 2 and its closing "sans-serif" opens walk 3, where the first family
    // present is taken without a test.
    if (code_point != 0 && nesting < 3) {
      BOOL has = FALSE;
      if (FAILED(matching->HasCharacter(code_point, &has)) || !has) return 0;
    }
    tool::handle<d2d::font> f = make(tool::ustring(item));
    if (!f) return -1;
    // The font that passed the test, whatever the set-up chose.
    f->set_dwrite_font(matching.get());
    out = f;
    return 1;
  }

  // Two results are kept apart: the callback's return value says whether to stop, and answer says
  // whether a font was found. A stop with answer false means that no font could be made, and it
  // ends the whole search.
  bool walk(wslice list) {
    ++nesting;
    // The class is worked out once and stays in the search, so nested walks choose from the same
    // script's lists. Code point 0 names no character and leaves the class as given.
    if (script_class == 0 && code_point != 0) script_class = tool::char_script_class(code_point);
    bool answer = false;
    const bool ended = each_item(list, [&](wslice item) {
      if (tool::equal_ignore_case(item, u"sans-serif") || tool::equal_ignore_case(item, u"serif")) {
        const bool serif = tool::equal_ignore_case(item, u"serif");
        answer = walk(script_fallback_families(script_class, language, serif));
        return true;
      }
      const wslice replacement = generic_fallback_list(item);
      if (replacement.length) {
        answer = walk(replacement);
        return true;
      }
      if (is_system_item(item)) {
        // The closing "!" keeps the search going when the system face lacks the character: a face
        // named "Foo" is walked as "Foo,!".
        const tool::ustring own = app->system_face_name() + tool::ustring(u",!");
        answer = walk(own.chars());
        return true;
      }
      if (item == wide(u"!")) {
        answer = last_resort();
        return true;
      }
      const int taken = try_family(item);
      if (taken == 0) return false;
      answer = taken > 0;
      return true;
    });
    if (ended) return answer;
    // The list ran out without a match, so the sans-serif list of the script takes over; it ends
    // in "!", which always gives a final answer.
    return walk(script_fallback_families(script_class, language, false));
  }
};

}  // namespace

bool application::get_fallback_font(tool::handle<d2d::font>& out, wslice families, d2d::font* base, wslice language,
                                    int script_class, uint32_t code_point) {
  tool::mutex_guard g(&gool::application_lock);
  if (!system_fonts || !base) return false;
  // The search writes to the caller's handle through a reference, so out can change even when the
  // answer is false.
  fallback_search search{this, system_fonts, out, base, language, script_class, code_point};
  return search.walk(families);
}

// --- memory fonts -------------------------------------------------------------------------------------
bool application::load_memory_font(memory_font& mf) {
  tool::mutex_guard g(&gool::application_lock);
  // The loader is given the application's own DirectWrite factory, which before_finalize releases
  // only after unregistering the loaders.
  return memory_fonts_loader.load(dwrite_factory.get(), mf);
}

void application::unload_memory_font(memory_font& mf) {
  // The family walks hold this same lock, so a memory font is not unloaded by another thread in
  // the middle of a search.
  tool::mutex_guard g(&gool::application_lock);
  memory_fonts_loader.unload(mf);
}

}  // namespace d2d
