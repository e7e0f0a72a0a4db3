/*
 * Opens font files through FreeType and turns their tables into the metrics, names and style
 * values that the font objects report, then ranks fonts against a request. A face_source opens its
 * face on first need and keeps it with the metrics and the character set, all under its own lock_.
 * metrics(), charset() and set_charset() take that lock themselves, while face() expects the
 * caller to hold it. Opening and closing also take the process-wide freetype_lock(), inside the
 * source's lock where both are held. face_family_name and face_entry read an open face to describe
 * it, and match_font chooses among the entries.
 */
#include "platform/d2d/pl_dwrite_model.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fcfreetype.h>
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>

namespace platform::dwrite {

// Set up once, on first use; a failed start leaves null for good, and open_another then fails each
// time.
FT_Library freetype() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return library;
}

// FreeType needs the opening and closing of faces on one library to be serialised between threads.
std::mutex& freetype_lock() {
  static std::mutex m;
  return m;
}

// The fragment belongs to the stream, so it is released first.
file_bytes::~file_bytes() {
  if (stream) {
    if (start) stream->ReleaseFileFragment(context);
    stream->Release();
  }
}

face_source::face_source(std::string path, int index) : path_(std::move(path)), index_(index) {}
face_source::face_source(std::shared_ptr<file_bytes> bytes, int index) : bytes_(std::move(bytes)), index_(index) {}

face_source::~face_source() {
  // The body runs before the members are destroyed, so the face is closed while bytes_ still
  // lives; FreeType reads a memory face in place and does not copy it.
  if (face_) close_another(face_);
  if (charset_) FcCharSetDestroy(charset_);
}

// Gives a new face on each call. The caller closes it with close_another and must keep this
// source, and so the bytes, alive until then.
FT_Face face_source::open_another() {
  FT_Library lib = freetype();
  if (!lib) return nullptr;
  std::lock_guard<std::mutex> g(freetype_lock());
  FT_Face f = nullptr;
  FT_Error e =
      bytes_ ? FT_New_Memory_Face(lib, static_cast<const FT_Byte*>(bytes_->start), FT_Long(bytes_->size), index_, &f)
             : FT_New_Face(lib, path_.c_str(), index_, &f);
  if (e != 0) return nullptr;
  // Fonts here are outline fonts and fonts of colour bitmaps (emoji), the
  // faces the system collection lists; plain bitmap fonts are not.
  const bool colour_bitmaps = FT_HAS_FIXED_SIZES(f) && FT_HAS_COLOR(f);
  // An em of 0 is refused too, since glyph measures are later scaled by dividing by it.
  if (!(FT_IS_SCALABLE(f) || colour_bitmaps) || units_per_em(f) == 0) {
    // Called directly because close_another would take freetype_lock() a second time and hang.
    FT_Done_Face(f);
    return nullptr;
  }
  return f;
}

void face_source::close_another(FT_Face f) {
  std::lock_guard<std::mutex> g(freetype_lock());
  FT_Done_Face(f);
}

// Must run under lock_. tried_ is set first, so a file that fails to open is not tried again.
FT_Face face_source::open_face() {
  if (!tried_) {
    tried_ = true;
    face_ = open_another();
  }
  return face_;
}

FT_Face face_source::face() { return open_face(); }

// metrics_ is written at most once, before the first return, so the reference can be read after
// the lock is gone. A face that does not open leaves the initial values.
const DWRITE_FONT_METRICS& face_source::metrics() {
  std::lock_guard<std::mutex> g(lock_);
  if (!measured_) {
    measured_ = true;
    if (FT_Face f = open_face()) metrics_ = design_metrics(f);
  }
  return metrics_;
}

FcCharSet* face_source::charset() {
  std::lock_guard<std::mutex> g(lock_);
  // Built from the face only if set_charset has not supplied one.
  if (!charset_)
    if (FT_Face f = open_face()) charset_ = FcFreeTypeCharSet(f, nullptr);
  return charset_;
}

// Takes ownership of the set. The one it replaces is destroyed, so pointers got earlier from
// charset() end here.
void face_source::set_charset(FcCharSet* owned) {
  std::lock_guard<std::mutex> g(lock_);
  if (charset_) FcCharSetDestroy(charset_);
  charset_ = owned;
}

namespace {

UINT16 clamp16(long v) { return UINT16(std::clamp<long>(v, 0, 0xFFFF)); }
INT16 clamp16s(long v) { return INT16(std::clamp<long>(v, -0x8000, 0x7FFF)); }

// The ink top of a character's glyph in design units; 0 without one.
long ink_top(FT_Face f, FT_ULong ch) {
  const FT_UInt g = FT_Get_Char_Index(f, ch);
  // Glyph 0 stands for a missing character, so its box is not measured.
  if (!g || FT_Load_Glyph(f, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return 0;
  return long(f->glyph->metrics.horiBearingY);
}

}  // namespace

unsigned units_per_em(FT_Face f) {
  // FreeType leaves this field 0 for faces without outlines; the head table still gives the em of
  // a colour bitmap font.
  if (f->units_per_EM) return f->units_per_EM;
  const auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(f, FT_SFNT_HEAD));
  return head ? head->Units_Per_EM : 0;
}

DWRITE_FONT_METRICS design_metrics(FT_Face f) {
  DWRITE_FONT_METRICS m{};
  m.designUnitsPerEm = UINT16(units_per_em(f));
  const auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  const auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
  const auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST));
  // FreeType marks an absent OS/2 table with version 0xFFFF.
  const bool has_os2 = os2 && os2->version != 0xFFFFu;
  if (has_os2 && (os2->fsSelection & (1u << 7))) {
    // The font asks for its typographic metrics.
    m.ascent = clamp16(os2->sTypoAscender);
    // Descenders are negative below the baseline in the font and positive in the result: -200
    // becomes 200.
    m.descent = clamp16(-long(os2->sTypoDescender));
    m.lineGap = clamp16s(os2->sTypoLineGap);
  } else if (has_os2 && (os2->usWinAscent || os2->usWinDescent)) {
    m.ascent = clamp16(os2->usWinAscent);
    m.descent = clamp16(os2->usWinDescent);
    // The rest of the header's line spacing, as the external leading.
    const long hhea_line = hhea ? long(hhea->Ascender) - long(hhea->Descender) + long(hhea->Line_Gap) : 0;
    // With hhea 950, -250 and gap 100 the line is 1300; Windows metrics of 900 and 300 cover 1200,
    // which leaves 100. A shorter hhea line gives 0, not a negative gap.
    m.lineGap = clamp16s(std::max<long>(0, hhea_line - long(m.ascent) - long(m.descent)));
  } else {
    m.ascent = clamp16(f->ascender);
    m.descent = clamp16(-long(f->descender));
    m.lineGap = clamp16s(long(f->height) - long(f->ascender) + long(f->descender));
  }
  // These two fields exist from version 2 of the table on. Without a positive value the ink tops
  // of H and x stand in.
  long cap = has_os2 && os2->version >= 2 ? long(os2->sCapHeight) : 0;
  long x = has_os2 && os2->version >= 2 ? long(os2->sxHeight) : 0;
  if (cap <= 0) cap = ink_top(f, 'H');
  if (x <= 0) x = ink_top(f, 'x');
  m.capHeight = clamp16(cap);
  m.xHeight = clamp16(x);
  if (post) {
    m.underlineThickness = clamp16(post->underlineThickness);
    m.underlinePosition = clamp16s(post->underlinePosition);
  }
  if (has_os2 && os2->yStrikeoutSize > 0) {
    m.strikethroughPosition = clamp16s(os2->yStrikeoutPosition);
    m.strikethroughThickness = clamp16(os2->yStrikeoutSize);
  } else {
    // Relies on the x-height and the underline being set above: an x-height of 500 puts the line
    // at 250.
    m.strikethroughPosition = clamp16s(long(m.xHeight) / 2);
    m.strikethroughThickness = m.underlineThickness;
  }
  return m;
}

// --- matching --------------------------------------------------------------------------------------
namespace {

// Smaller is nearer: the stretch order of CSS font matching.
int stretch_rank(DWRITE_FONT_STRETCH want, DWRITE_FONT_STRETCH have) {
  const int d = int(have) - int(want);
  if (d == 0) return 0;
  // Up to normal, narrower fonts come first: for 5 wanted, 4 ranks 1 and 6 ranks 101. Above normal
  // it turns round: for 7, 8 ranks 1 and 6 ranks 101.
  const bool narrower_first = want <= DWRITE_FONT_STRETCH_NORMAL;
  if (narrower_first) return d < 0 ? -d : 100 + d;
  return d > 0 ? d : 100 - d;
}

// Italic and oblique stand in for each other before upright does; for an upright request oblique
// is nearer than italic.
int style_rank(DWRITE_FONT_STYLE want, DWRITE_FONT_STYLE have) {
  if (want == have) return 0;
  switch (want) {
    case DWRITE_FONT_STYLE_ITALIC: return have == DWRITE_FONT_STYLE_OBLIQUE ? 1 : 2;
    case DWRITE_FONT_STYLE_OBLIQUE: return have == DWRITE_FONT_STYLE_ITALIC ? 1 : 2;
    default: return have == DWRITE_FONT_STYLE_OBLIQUE ? 1 : 2;
  }
}

// The offsets keep the groups apart. For 400 wanted, 500 ranks 100, 300 ranks 1100 and 700 ranks
// 100300; for 700 wanted, 900 ranks 200 and 600 ranks 100100.
int weight_rank(int want, int have) {
  if (want >= 400 && want <= 500) {
    // Upwards to 500 first, then lighter downwards, then heavier.
    if (have >= want && have <= 500) return have - want;
    if (have < want) return 1000 + (want - have);
    return 100000 + (have - want);
  }
  if (want < 400) return have <= want ? want - have : 100000 + (have - want);
  return have >= want ? have - want : 100000 + (want - have);
}

}  // namespace

// Gives the index of the nearest font, the earlier one on a tie, or -1 for an empty list.
int match_font(const std::vector<font_entry>& fonts, DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STRETCH stretch,
               DWRITE_FONT_STYLE style) {
  int best = -1;
  long best_key = 0;
  for (size_t i = 0; i < fonts.size(); ++i) {
    const font_entry& f = fonts[i];
    // Stretch outweighs style, and style outweighs weight, as weight ranks stay below 1000000 for
    // weights of 1 to 1000. For upright 400, an upright 700 scores 100300 and an italic 400 scores
    // 2000000, so the bold wins.
    const long key = long(stretch_rank(stretch, f.stretch)) * 100000000L + long(style_rank(style, f.style)) * 1000000L +
                     long(weight_rank(int(weight), int(f.weight)));
    if (best < 0 || key < best_key) {
      best = int(i);
      best_key = key;
    }
  }
  return best;
}

// --- the file's own description ------------------------------------------------------------------------
namespace {

// The name record's text, read as UTF-16 big-endian (Windows names) or as
// Latin-1 (Macintosh Roman names of plain ASCII).
std::u16string name_text(const FT_SfntName& n) {
  std::u16string s;
  if (n.platform_id == TT_PLATFORM_MICROSOFT || n.platform_id == TT_PLATFORM_APPLE_UNICODE) {
    // The record has no terminating zero, so string_len is the bound. Bytes 00 41 make A, and an
    // odd last byte is dropped.
    for (FT_UInt i = 0; i + 1 < n.string_len; i += 2) s.push_back(char16_t((n.string[i] << 8) | n.string[i + 1]));
  } else {
    for (FT_UInt i = 0; i < n.string_len; ++i) s.push_back(char16_t(n.string[i]));
  }
  return s;
}

}  // namespace

std::u16string face_family_name(FT_Face f) {
  // The typographic family first, then the family, in US English.
  for (FT_UShort id : {FT_UShort(TT_NAME_ID_TYPOGRAPHIC_FAMILY), FT_UShort(TT_NAME_ID_FONT_FAMILY)}) {
    const FT_UInt n = FT_Get_Sfnt_Name_Count(f);
    for (FT_UInt i = 0; i < n; ++i) {
      FT_SfntName name;
      if (FT_Get_Sfnt_Name(f, i, &name) != 0 || name.name_id != id) continue;
      if (name.platform_id == TT_PLATFORM_MICROSOFT && name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES) {
        std::u16string s = name_text(name);
        // An empty record does not end the search; FreeType's own family name, or an empty string,
        // is the last resort.
        if (!s.empty()) return s;
      }
    }
  }
  return from_utf8(f->family_name ? f->family_name : "");
}

// f must be the open face of source, used under that source's lock.
font_entry face_entry(FT_Face f, std::shared_ptr<face_source> source) {
  font_entry e;
  e.source = std::move(source);
  const auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFFu) {
    // Classes out of range leave the entry's initial value in place.
    if (os2->usWeightClass >= 1 && os2->usWeightClass <= 1000) e.weight = DWRITE_FONT_WEIGHT(os2->usWeightClass);
    if (os2->usWidthClass >= 1 && os2->usWidthClass <= 9) e.stretch = DWRITE_FONT_STRETCH(os2->usWidthClass);
    // Bit 0 is italic and bit 9 oblique; with both set, italic wins.
    if (os2->fsSelection & 1u)
      e.style = DWRITE_FONT_STYLE_ITALIC;
    else if (os2->fsSelection & (1u << 9))
      e.style = DWRITE_FONT_STYLE_OBLIQUE;
  } else {
    if (f->style_flags & FT_STYLE_FLAG_BOLD) e.weight = DWRITE_FONT_WEIGHT_BOLD;
    if (f->style_flags & FT_STYLE_FLAG_ITALIC) e.style = DWRITE_FONT_STYLE_ITALIC;
  }
  return e;
}

// --- text -------------------------------------------------------------------------------------------
bool equal_nocase(const std::u16string& a, const WCHAR* b) {
  if (!b) return false;
  size_t i = 0;
  for (; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    // Stops at the end of b, so a shorter b is not read past its zero.
    if (!y) return false;
    // Folds ASCII letters only; accented letters must match exactly.
    if (x >= 'A' && x <= 'Z') x = char16_t(x + 32);
    if (y >= 'A' && y <= 'Z') y = char16_t(y + 32);
    if (x != y) return false;
  }
  // b must end here too, or "Arial" would equal "Arial Black".
  return b[i] == 0;
}

std::u16string from_utf8(const char* s) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    uint32_t c = *p++;
    int more = 0;
    if (c >= 0xF0) {
      c &= 0x07;
      more = 3;
    } else if (c >= 0xE0) {
      c &= 0x0F;
      more = 2;
    } else if (c >= 0xC0) {
      c &= 0x1F;
      more = 1;
    } else if (c >= 0x80) {
      c = 0xFFFD;
    }
    for (; more > 0; --more) {
      // The byte is not consumed, so it starts the next character. The closing zero fails this
      // test as well, which keeps a cut-off sequence from running past the end.
      if ((*p & 0xC0) != 0x80) {
        c = 0xFFFD;
        break;
      }
      c = (c << 6) | (*p++ & 0x3F);
    }
    if (c >= 0x10000 && c <= 0x10FFFF) {
      // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200,
      // give 0xDE00.
      c -= 0x10000;
      out.push_back(char16_t(0xD800 + (c >> 10)));
      out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(char16_t(c > 0x10FFFF ? 0xFFFD : c));
    }
  }
  return out;
}

// size counts the terminating zero. A buffer that is too small gets an empty string and an error,
// not a shortened text.
HRESULT copy_string(const std::u16string& s, WCHAR* buffer, UINT32 size) {
  if (!buffer) return E_INVALIDARG;
  if (s.size() + 1 > size) {
    if (size) buffer[0] = 0;
    return E_INVALIDARG;
  }
  std::copy(s.begin(), s.end(), buffer);
  buffer[s.size()] = 0;
  return S_OK;
}

}  // namespace platform::dwrite
