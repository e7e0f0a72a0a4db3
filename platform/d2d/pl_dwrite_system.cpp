// The system collection: fontconfig's installed scalable faces and its
// faces of colour bitmaps (emoji fonts of PNG strikes).
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/d2d/pl_dwrite_model.h"

namespace platform::dwrite {

namespace {

// A pattern without a readable weight counts as FC_WEIGHT_REGULAR and so comes out as 400.
DWRITE_FONT_WEIGHT weight_of(FcPattern* p) {
  double w = FC_WEIGHT_REGULAR;
  if (FcPatternGetDouble(p, FC_WEIGHT, 0, &w) != FcResultMatch) {
    int iw = FC_WEIGHT_REGULAR;
    if (FcPatternGetInteger(p, FC_WEIGHT, 0, &iw) == FcResultMatch) w = iw;
  }
  // fontconfig has a weight scale of its own: its 80 (regular) becomes 400 and its 200 (bold)
  // becomes 700. A negative answer marks a value off that scale and is replaced by 400; the clamp
  // keeps the result within 1 to 999.
  const double ot = FcWeightToOpenTypeDouble(w);
  return DWRITE_FONT_WEIGHT(std::clamp(int(std::lround(ot > 0 ? ot : 400)), 1, 999));
}

DWRITE_FONT_STRETCH stretch_of(FcPattern* p) {
  int width = FC_WIDTH_NORMAL;
  if (FcPatternGetInteger(p, FC_WIDTH, 0, &width) != FcResultMatch) {
    double d = 0;
    if (FcPatternGetDouble(p, FC_WIDTH, 0, &d) == FcResultMatch) width = int(std::lround(d));
  }
  // fontconfig's widths are the percentages of the nine stretches.
  static const int widths[] = {FC_WIDTH_ULTRACONDENSED, FC_WIDTH_EXTRACONDENSED, FC_WIDTH_CONDENSED,
                               FC_WIDTH_SEMICONDENSED,  FC_WIDTH_NORMAL,         FC_WIDTH_SEMIEXPANDED,
                               FC_WIDTH_EXPANDED,       FC_WIDTH_EXTRAEXPANDED,  FC_WIDTH_ULTRAEXPANDED};
  // The search starts at normal and moves only to a strictly smaller distance, so a tie stays with
  // the candidate found first. Width 81 is 6 away from both condensed (75) and semi-condensed
  // (87): best stops at 2, which gives stretch 3, condensed.
  int best = 4;
  for (int i = 0; i < 9; ++i)
    if (std::abs(widths[i] - width) < std::abs(widths[best] - width)) best = i;
  // The table counts from 0, the stretches from 1, as 0 is DWRITE_FONT_STRETCH_UNDEFINED.
  return DWRITE_FONT_STRETCH(best + 1);
}

DWRITE_FONT_STYLE style_of(FcPattern* p) {
  int slant = FC_SLANT_ROMAN;
  // The result can go unchecked: a failed lookup leaves slant at roman.
  FcPatternGetInteger(p, FC_SLANT, 0, &slant);
  if (slant == FC_SLANT_ITALIC) return DWRITE_FONT_STYLE_ITALIC;
  if (slant == FC_SLANT_OBLIQUE) return DWRITE_FONT_STYLE_OBLIQUE;
  return DWRITE_FONT_STYLE_NORMAL;
}

}  // namespace

// Groups the listed faces by folded family name, then sorts each group into one family_entry. When
// fontconfig cannot start or gives no list, the collection is empty.
collection_data system_families() {
  collection_data out;
  if (!FcInit()) return out;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_WIDTH, FC_SLANT, FC_FILE, FC_INDEX, FC_CHARSET,
                                          FC_SCALABLE, FC_COLOR, nullptr);
  // A pattern without properties matches every font of the current configuration. The object set
  // decides which properties the listed patterns carry, so whatever is read below must be named
  // there.
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  if (!set) return out;

  struct listed {
    font_entry entry;
    std::string file;
    int index;
  };
  std::map<std::u16string, std::vector<listed>> by_name;
  std::map<std::u16string, std::u16string> spelling;  // folded name -> first spelling seen
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    FcBool scalable = FcFalse, colour = FcFalse;
    FcPatternGetBool(p, FC_SCALABLE, 0, &scalable);
    FcPatternGetBool(p, FC_COLOR, 0, &colour);
    // Drops plain bitmap fonts; a failed lookup leaves its flag false.
    if (!scalable && !colour) continue;
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(p, FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
    int index = 0;
    FcPatternGetInteger(p, FC_INDEX, 0, &index);
    listed l;
    l.file = reinterpret_cast<const char*>(file);
    l.index = index;
    l.entry.weight = weight_of(p);
    l.entry.stretch = stretch_of(p);
    l.entry.style = style_of(p);
    l.entry.source = std::make_shared<face_source>(l.file, index);
    FcCharSet* cs = nullptr;
    // The charset belongs to the pattern and goes with the set, so face_source gets a reference of
    // its own.
    if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) == FcResultMatch && cs)
      l.entry.source->set_charset(FcCharSetCopy(cs));
    const std::u16string name = from_utf8(reinterpret_cast<const char*>(family));
    std::u16string folded = name;
    for (char16_t& c : folded)
      if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
    // emplace keeps an existing entry: after "Arial", a font named "ARIAL" joins the same family,
    // which stays spelled "Arial".
    spelling.emplace(folded, name);
    by_name[folded].push_back(std::move(l));
  }
  // Names and paths were copied into strings above; the pointers into the patterns end here.
  FcFontSetDestroy(set);

  // Families by name; a family's fonts by stretch, style and weight, then
  // by file, so that the order does not depend on how fontconfig scanned.
  for (auto& [folded, fonts] : by_name) {
    std::sort(fonts.begin(), fonts.end(), [](const listed& a, const listed& b) {
      if (a.entry.stretch != b.entry.stretch) return a.entry.stretch < b.entry.stretch;
      if (a.entry.style != b.entry.style) return a.entry.style < b.entry.style;
      if (a.entry.weight != b.entry.weight) return a.entry.weight < b.entry.weight;
      if (a.file != b.file) return a.file < b.file;
      // Separates the faces of one font collection file.
      return a.index < b.index;
    });
    family_entry f;
    f.name = spelling[folded];
    for (listed& l : fonts) f.fonts.push_back(std::move(l.entry));
    out.families.push_back(std::move(f));
  }
  return out;
}

}  // namespace platform::dwrite
