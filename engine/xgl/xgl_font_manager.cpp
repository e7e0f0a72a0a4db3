#include "engine/xgl/xgl_font_manager.h"

#include <fontconfig/fontconfig.h>
// fcfreetype.h needs fontconfig.h and FreeType before it.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fcfreetype.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/pl_thread.h"

namespace xgl {

namespace {

const FcChar8* fc(const tool::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

// A pattern of the family (when given) and the style.
FcPattern* style_pattern(const tool::string& family, int weight, bool italic) {
  FcPattern* p = FcPatternCreate();
  if (family.length()) FcPatternAddString(p, FC_FAMILY, fc(family));
  FcPatternAddInteger(p, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddInteger(p, FC_WIDTH, FC_WIDTH_NORMAL);
  return p;
}

// The pattern fontconfig matches best, after its substitutions.
FcPattern* best_match(FcPattern* p) {
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult r = FcResultNoMatch;
  return FcFontMatch(nullptr, p, &r);
}

tool::string family_of(FcPattern* p) {
  FcChar8* s = nullptr;
  return FcPatternGetString(p, FC_FAMILY, 0, &s) == FcResultMatch && s ? tool::string(reinterpret_cast<char*>(s))
                                                                       : tool::string();
}

}  // namespace

font_manager::font_manager(bool load) {
  // the configuration loads beside the start-up, or here when the system
  // refuses the thread
  if (load && !platform::start_thread(_loader, [] { FcInit(); })) FcInit();
}
font_manager::~font_manager() { configured(); }

void font_manager::configured() {
  std::call_once(_loaded, [this] {
    if (_loader.joinable()) _loader.join();
  });
}

tool::handle<font_manager>& font_manager::process_manager() {
  static tool::handle<font_manager> one = new font_manager(true);
  return one;
}

font_manager* font_manager::instance() {
  process_manager()->configured();
  // The thread's faces and answers, ended with the thread.
  thread_local tool::handle<font_manager> mine = new font_manager(false);
  return mine;
}

void font_manager::preload() { process_manager(); }

tool::handle<typeface> font_manager::face_of(void* pattern) {
  FcPattern* p = static_cast<FcPattern*>(pattern);
  FcChar8* file = nullptr;
  if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch || !file) return nullptr;
  int index = 0;
  FcPatternGetInteger(p, FC_INDEX, 0, &index);
  const tool::string path(reinterpret_cast<char*>(file));
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "#%d", index);
  const tool::string key = path + tool::string(suffix);
  tool::handle<typeface> t;
  if (_faces.find(key, t)) return t;
  t = typeface::from_file(path, index, family_of(p));
  if (t) _faces[key] = t;
  return t;
}

namespace {

// A face is installed under exactly this family name.
bool listed_family(const tool::string& family) {
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, fc(family));
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fs = FcFontList(nullptr, p, os);
  const bool yes = fs && fs->nfont > 0;
  if (fs) FcFontSetDestroy(fs);
  FcObjectSetDestroy(os);
  FcPatternDestroy(p);
  return yes;
}

// The families fontconfig's substitution gives the name, in order.
std::vector<std::pair<std::string, FcValueBinding>> substituted_families(FcPattern* p) {
  std::vector<std::pair<std::string, FcValueBinding>> out;
  for (int i = 0;; ++i) {
    FcValue v;
    FcValueBinding b = FcValueBindingWeak;
    if (FcPatternGetWithBinding(p, FC_FAMILY, i, &v, &b) != FcResultMatch) break;
    if (v.type == FcTypeString) out.emplace_back(reinterpret_cast<const char*>(v.u.s), b);
  }
  return out;
}

bool same_name(const std::string& a, const std::string& b) {
  return !FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()), reinterpret_cast<const FcChar8*>(b.c_str()));
}

// How a generic family's list starts, for each generic name a
// configuration may give a family as its default: a name fontconfig knows
// only as "a serif face" (or knows nothing of, which makes it "a
// sans-serif face") reaches one of these lists after its own aliases. The
// start is the generic's first three families in fontconfig's order, and
// the generic name itself after them when it has fewer.
std::vector<std::vector<std::string>> generic_starts() {
  std::vector<std::vector<std::string>> out;
  for (const char* generic : {"sans-serif", "serif", "monospace", "cursive", "fantasy", "system-ui", "emoji", "math"}) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    std::vector<std::string> names;
    for (const auto& [name, binding] : substituted_families(p)) {
      if (same_name(name, generic) || names.size() == 3) break;  // the generic name ends what it prefers
      names.push_back(name);
    }
    FcPatternDestroy(p);
    if (names.size() < 3) names.push_back(generic);
    out.push_back(std::move(names));
  }
  return out;
}

// Where a generic family's list starts in a substituted list (the list's
// size when none does), so that a stand-in that happens to head a generic
// list still counts where it stands as an alias.
size_t generic_start(const std::vector<std::pair<std::string, FcValueBinding>>& list,
                     const std::vector<std::vector<std::string>>& starts) {
  for (size_t i = 0; i < list.size(); ++i)
    for (const std::vector<std::string>& g : starts) {
      size_t k = 0;
      while (k < g.size() && i + k < list.size() && same_name(list[i + k].first, g[k])) ++k;
      if (k == g.size()) return i;
    }
  return list.size();
}

// The face fontconfig matches for the name is one its configuration binds
// to the name as a stand-in ("Arial" to "Liberation Sans", "Helvetica" to
// "Nimbus Sans" or, through a weak default, to "Arial" and its stand-in):
// the matched family follows the name in the substituted list ahead of
// the generic family's list that the name falls back to. A face found only
// in that generic list does not count: the name is not installed, and the
// author's next family is tried before the generic one.
bool bound_family(const tool::string& family) {
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, fc(family));
  FcPattern* m = best_match(p);
  const std::string got = m ? family_of(m).c_str() : "";
  if (m) FcPatternDestroy(m);
  const auto list = substituted_families(p);
  FcPatternDestroy(p);
  if (got.empty()) return false;
  const std::string asked = family.c_str();
  const size_t end = generic_start(list, generic_starts());
  for (size_t i = 0; i < end; ++i)
    if (!same_name(list[i].first, asked) && same_name(list[i].first, got)) return true;
  return false;
}

}  // namespace

bool font_manager::has_family(const tool::string& family) {
  if (!family.length()) return false;
  bool known = false;
  if (_installed.find(family, known)) return known;
  known = listed_family(family) || bound_family(family);
  _installed[family] = known;
  return known;
}

tool::handle<typeface> font_manager::match_family_style(const tool::string& family, int weight, bool italic) {
  if (family.length() && !has_family(family)) return nullptr;
  return match_name(family.length() ? family : tool::string("sans-serif"), weight, italic);
}

tool::handle<typeface> font_manager::match_style_character(int weight, bool italic, const tool::string& language,
                                                           uint32_t code_point) {
  FcPattern* p = style_pattern(tool::string(), weight, italic);
  FcCharSet* cs = FcCharSetCreate();
  FcCharSetAddChar(cs, code_point);
  FcPatternAddCharSet(p, FC_CHARSET, cs);
  FcCharSetDestroy(cs);
  if (language.length()) FcPatternAddString(p, FC_LANG, fc(language));
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult r = FcResultNoMatch;
  FcFontSet* fs = FcFontSort(nullptr, p, FcFalse, nullptr, &r);
  FcPatternDestroy(p);
  tool::handle<typeface> t;
  for (int i = 0; fs && i < fs->nfont && !t; ++i) {
    FcCharSet* has = nullptr;
    if (FcPatternGetCharSet(fs->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, code_point))
      continue;
    t = face_of(fs->fonts[i]);
    if (t && !t->glyph_of(code_point)) t = nullptr;
  }
  if (fs) FcFontSetDestroy(fs);
  return t;
}

tool::handle<typeface> font_manager::match_colour_character(uint32_t code_point) {
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>("emoji"));
  FcPatternAddBool(p, FC_COLOR, FcTrue);
  FcCharSet* cs = FcCharSetCreate();
  FcCharSetAddChar(cs, code_point);
  FcPatternAddCharSet(p, FC_CHARSET, cs);
  FcCharSetDestroy(cs);
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult r = FcResultNoMatch;
  FcFontSet* fs = FcFontSort(nullptr, p, FcFalse, nullptr, &r);
  FcPatternDestroy(p);
  tool::handle<typeface> t;
  for (int i = 0; fs && i < fs->nfont && !t; ++i) {
    FcBool colour = FcFalse;
    FcCharSet* has = nullptr;
    if (FcPatternGetBool(fs->fonts[i], FC_COLOR, 0, &colour) != FcResultMatch || !colour ||
        FcPatternGetCharSet(fs->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, code_point))
      continue;
    t = face_of(fs->fonts[i]);
    if (t && (!t->colour() || !t->glyph_of(code_point))) t = nullptr;
  }
  if (fs) FcFontSetDestroy(fs);
  return t;
}

tool::handle<typeface> font_manager::match_name(const tool::string& family, int weight, bool italic) {
  FcPattern* p = style_pattern(family, weight, italic);
  FcPattern* m = best_match(p);
  FcPatternDestroy(p);
  if (!m) return nullptr;
  tool::handle<typeface> t = face_of(m);
  FcPatternDestroy(m);
  return t;
}

tool::handle<typeface> font_manager::default_typeface() { return match_name(tool::string("sans-serif"), 400, false); }

tool::string font_manager::generic_family(const tool::string& name) {
  tool::string family;
  if (_generic.find(name, family)) return family;
  FcPattern* p = style_pattern(name, 400, false);
  FcPattern* m = best_match(p);
  FcPatternDestroy(p);
  if (m) {
    family = family_of(m);
    FcPatternDestroy(m);
  }
  _generic[name] = family;
  return family;
}

namespace {

// The configuration's own pattern of the face: the installed font of the
// same file and index (the configuration's, which lives as long as it:
// `owned` false), else the face read as fontconfig reads a file (the
// caller's to destroy: `owned` true).
FcPattern* face_pattern(const typeface& face, bool& owned) {
  owned = false;
  if (face.file().length())
    if (FcFontSet* fs = FcConfigGetFonts(nullptr, FcSetSystem))
      for (int i = 0; i < fs->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(fs->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file ||
            std::strcmp(reinterpret_cast<const char*>(file), face.file().c_str()) != 0)
          continue;
        FcPatternGetInteger(fs->fonts[i], FC_INDEX, 0, &index);
        if (index != face.index()) continue;
        return fs->fonts[i];
      }
  if (!face.raster_face()) return nullptr;
  owned = true;
  return FcFreeTypeQueryFace(face.raster_face(), fc(face.file()), unsigned(face.index()), nullptr);
}

hint_style hint_style_of(int v) {
  switch (v) {
    case FC_HINT_NONE: return hint_style::none;
    case FC_HINT_SLIGHT: return hint_style::slight;
    case FC_HINT_MEDIUM: return hint_style::medium;
    default: return hint_style::full;
  }
}

subpixel_order order_of(int v) {
  switch (v) {
    case FC_RGBA_RGB: return subpixel_order::rgb;
    case FC_RGBA_BGR: return subpixel_order::bgr;
    case FC_RGBA_VRGB: return subpixel_order::vrgb;
    case FC_RGBA_VBGR: return subpixel_order::vbgr;
    default: return subpixel_order::none;  // none or unknown: grey
  }
}

lcd_filter filter_of(int v) {
  switch (v) {
    case FC_LCD_NONE: return lcd_filter::none;
    case FC_LCD_LIGHT: return lcd_filter::light;
    case FC_LCD_LEGACY: return lcd_filter::legacy;
    default: return lcd_filter::standard;
  }
}

}  // namespace

glyph_rendering font_manager::rendering_of(const typeface& face, const tool::string& family, float pixel_size,
                                           int weight, bool italic) {
  glyph_rendering out;
  bool owned = false;
  FcPattern* font = face_pattern(face, owned);
  if (!font) return out;
  FcPattern* p = style_pattern(family.length() ? family : face.family(), weight, italic);
  if (family.length()) FcPatternAddString(p, FC_FAMILY, fc(face.family()));
  FcPatternAddDouble(p, FC_PIXEL_SIZE, double(pixel_size));
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcPattern* r = FcFontRenderPrepare(nullptr, p, font);
  FcPatternDestroy(p);
  if (owned) FcPatternDestroy(font);
  if (!r) return out;
  FcBool b = FcFalse;
  int v = 0;
  if (FcPatternGetBool(r, FC_ANTIALIAS, 0, &b) == FcResultMatch) out.antialias = b;
  if (FcPatternGetBool(r, FC_HINTING, 0, &b) == FcResultMatch) out.hinting = b;
  if (FcPatternGetBool(r, FC_AUTOHINT, 0, &b) == FcResultMatch) out.autohint = b;
  if (FcPatternGetBool(r, FC_EMBOLDEN, 0, &b) == FcResultMatch) out.embolden = b;
  if (FcPatternGetInteger(r, FC_HINT_STYLE, 0, &v) == FcResultMatch) out.hints = hint_style_of(v);
  if (FcPatternGetInteger(r, FC_RGBA, 0, &v) == FcResultMatch) out.order = order_of(v);
  if (FcPatternGetInteger(r, FC_LCD_FILTER, 0, &v) == FcResultMatch) out.filter = filter_of(v);
  FcPatternDestroy(r);
  return out;
}

int font_manager::family_count() {
  if (!_families_read) {
    _families_read = true;
    FcPattern* p = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fs = FcFontList(nullptr, p, os);
    for (int i = 0; fs && i < fs->nfont; ++i) {
      const tool::string f = family_of(fs->fonts[i]);
      if (f.length()) _families.push(f);
    }
    if (fs) FcFontSetDestroy(fs);
    FcObjectSetDestroy(os);
    FcPatternDestroy(p);
    tool::string* b = _families.begin();
    std::sort(b, b + _families.size(),
              [](const tool::string& x, const tool::string& y) { return std::strcmp(x.c_str(), y.c_str()) < 0; });
    // Each family once.
    tool::array<tool::string> once;
    for (const tool::string& f : _families)
      if (!once.size() || !(once.last() == f)) once.push(f);
    _families.swap(once);
  }
  return _families.size();
}

tool::string font_manager::family_name(int index) {
  return index >= 0 && index < family_count() ? _families[index] : tool::string();
}

}  // namespace xgl
