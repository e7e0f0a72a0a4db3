#include "engine/xgl/xgl_typeface.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include <hb-ft.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace xgl {

namespace {

// One FreeType library for the process; faces outlive any owner we could
// give it (cairo keeps them), so it is never freed. Faces are made and
// ended on several threads (each thread's typefaces; cairo ends the faces
// it kept on whichever thread lets them go last): the library's list of
// faces changes under the lock, as FreeType asks of a library shared by
// threads. A face itself is one thread's at a time.
std::mutex library_lock;

FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

FT_Error new_file_face(FT_Library lib, const char* file, int index, FT_Face* out) {
  std::lock_guard<std::mutex> g(library_lock);
  return FT_New_Face(lib, file, index, out);
}

FT_Error new_memory_face(FT_Library lib, const FT_Byte* bytes, FT_Long length, FT_Face* out) {
  std::lock_guard<std::mutex> g(library_lock);
  return FT_New_Memory_Face(lib, bytes, length, 0, out);
}

void done_face(FT_Face face) {
  std::lock_guard<std::mutex> g(library_lock);
  FT_Done_Face(face);
}

// What the cairo face keeps alive: the FreeType face and the bytes it reads.
struct face_owner {
  FT_Face face = nullptr;
  tool::array<uint8_t> bytes;
};

const cairo_user_data_key_t owner_key = {};

void release_owner(void* p) {
  face_owner* o = static_cast<face_owner*>(p);
  if (o->face) done_face(o->face);
  delete o;
}

}  // namespace

typeface::~typeface() {
  if (_hb_font) hb_font_destroy(_hb_font);
  if (_hb_face) hb_face_destroy(_hb_face);
  if (_raster) done_face(_raster);
  if (_cairo_face) cairo_font_face_destroy(_cairo_face);
}

namespace {

// Bytes packed as WOFF or WOFF2, whose tables only FreeType unpacks.
bool packed_web_font(const uint8_t* data, size_t length) {
  return length >= 4 && data[0] == 'w' && data[1] == 'O' && data[2] == 'F' && (data[3] == 'F' || data[3] == '2');
}

}  // namespace

bool typeface::set_raster_size(float size) const {
  if (!_raster || !(size > 0)) return false;
  if (size == _raster_size) return true;
  FT_Error e = 0;
  if (FT_IS_SCALABLE(_raster) || !_raster->num_fixed_sizes) {
    e = FT_Set_Char_Size(_raster, 0, FT_F26Dot6(std::lround(double(size) * 64)), 72, 72);
  } else {
    // A face of fixed-size bitmaps: the smallest strike at least as large
    // as the size (scaled down when drawn), else the largest.
    int best = 0;
    for (int i = 1; i < _raster->num_fixed_sizes; ++i) {
      const FT_Pos have = _raster->available_sizes[best].y_ppem, cand = _raster->available_sizes[i].y_ppem;
      const FT_Pos want = FT_Pos(std::lround(double(size) * 64));
      if ((have < want && cand > have) || (cand >= want && cand < have)) best = i;
    }
    e = FT_Select_Size(_raster, best);
  }
  if (e) return false;
  _raster_size = size;
  return true;
}

bool typeface::colour() const { return _raster && FT_HAS_COLOR(_raster); }

bool typeface::open(FT_Face face) {
  _face = face;
  if (_hb_face) _hb_font = hb_font_create(_hb_face);
  if (const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)))
    _weight = os2->usWeightClass >= 1 && os2->usWeightClass <= 1000 ? int(os2->usWeightClass) : 400;
  else
    _weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  _italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  if (!_family.length() && face->family_name) _family = tool::string(face->family_name);
  return true;
}

tool::handle<typeface> typeface::from_file(const tool::string& file, int index, const tool::string& family) {
  FT_Library lib = library();
  if (!lib || !file.length()) return nullptr;
  FT_Face face = nullptr;
  if (new_file_face(lib, file.c_str(), index, &face) != 0) return nullptr;
  face_owner* owner = new (std::nothrow) face_owner();
  if (!owner) {
    done_face(face);
    return nullptr;
  }
  owner->face = face;
  tool::handle<typeface> t = new typeface();
  t->_file = file;
  t->_index = index;
  t->_family = family;
  t->_cairo_face = cairo_ft_font_face_create_for_ft_face(face, 0);
  if (cairo_font_face_set_user_data(t->_cairo_face, &owner_key, owner, release_owner) != CAIRO_STATUS_SUCCESS) {
    release_owner(owner);
    return nullptr;
  }
  if (new_file_face(lib, file.c_str(), index, &t->_raster) != 0) t->_raster = nullptr;
  hb_blob_t* blob = hb_blob_create_from_file(file.c_str());
  unsigned length = 0;
  const char* head = hb_blob_get_data(blob, &length);
  if (t->_raster && packed_web_font(reinterpret_cast<const uint8_t*>(head), length))
    t->_hb_face = hb_ft_face_create_referenced(t->_raster);
  else
    t->_hb_face = hb_face_create(blob, unsigned(index));
  hb_blob_destroy(blob);
  t->open(face);
  return t;
}

tool::handle<typeface> typeface::from_data(tool::slice<uint8_t> bytes) {
  FT_Library lib = library();
  if (!lib || !bytes.length) return nullptr;
  face_owner* owner = new (std::nothrow) face_owner();
  if (!owner) return nullptr;
  owner->bytes = bytes;
  if (uint32_t(owner->bytes.size()) != bytes.length ||
      new_memory_face(lib, owner->bytes.head(), FT_Long(bytes.length), &owner->face) != 0) {
    owner->face = nullptr;
    release_owner(owner);
    return nullptr;
  }
  tool::handle<typeface> t = new typeface();
  t->_cairo_face = cairo_ft_font_face_create_for_ft_face(owner->face, 0);
  FT_Face face = owner->face;
  const char* data = reinterpret_cast<const char*>(owner->bytes.head());
  const unsigned length = unsigned(owner->bytes.size());
  if (cairo_font_face_set_user_data(t->_cairo_face, &owner_key, owner, release_owner) != CAIRO_STATUS_SUCCESS) {
    release_owner(owner);
    return nullptr;
  }
  // The bytes stay with the cairo face, which the typeface holds for as
  // long as the shaping and raster faces live.
  if (new_memory_face(lib, reinterpret_cast<const FT_Byte*>(data), FT_Long(length), &t->_raster) != 0)
    t->_raster = nullptr;
  if (t->_raster && packed_web_font(reinterpret_cast<const uint8_t*>(data), length)) {
    t->_hb_face = hb_ft_face_create_referenced(t->_raster);
  } else {
    hb_blob_t* blob = hb_blob_create(data, length, HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    t->_hb_face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
  }
  t->open(face);
  return t;
}

uint16_t typeface::glyph_of(uint32_t code_point) const {
  if (!_face) return 0;
  // The character map shaping reads: where it and FreeType's differ (a
  // damaged table one of them mends), the glyph shaped is the one drawn.
  hb_codepoint_t g = 0;
  if (_hb_font) {
    if (!hb_font_get_nominal_glyph(_hb_font, code_point, &g)) return 0;
  } else {
    g = FT_Get_Char_Index(_face, code_point);
  }
  if (!g || g > 0xFFFF || FT_Long(g) >= _face->num_glyphs) return 0;
  // A face of fixed-size bitmaps loads at a strike's size only; its
  // glyphs are taken as they are.
  FT_Face loader = _raster ? _raster : _face;
  if (!FT_IS_SCALABLE(loader)) return uint16_t(g);
  if (_usable.empty()) _usable.assign(size_t(_face->num_glyphs), int8_t(-1));
  int8_t& usable = _usable[g];
  if (usable < 0) usable = FT_Load_Glyph(loader, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0;
  return usable ? uint16_t(g) : 0;
}

int typeface::units_per_em() const { return _face && _face->units_per_EM ? _face->units_per_EM : 1000; }

}  // namespace xgl
