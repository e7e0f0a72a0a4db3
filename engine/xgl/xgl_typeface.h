// xgl::typeface: one font face of a font file or of font bytes given in
// memory, as FreeType reads it, with the cairo face that draws it and the
// HarfBuzz face that shapes text with it.
//
// The FreeType face lives as long as the cairo face (cairo may keep using
// it after the typeface is gone); bytes given in memory live with it. The
// back end's own glyph raster reads a second FreeType face of the same
// file or bytes (raster_face), whose size it sets as it needs, so that
// cairo's face keeps the size cairo gave it. Font bytes packed as WOFF or
// WOFF2 are unpacked by FreeType, and shaping reads their tables through
// that face.
// A typeface is one thread's (each thread that lays out or paints text has
// its own: xgl_font_manager.h); the FreeType library they share makes and
// ends faces under its lock.
#pragma once

#include <cairo.h>
#include <hb.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

typedef struct FT_FaceRec_* FT_Face;

namespace xgl {

class typeface : public tool::resource {
 public:
  ~typeface() override;
  typeface(const typeface&) = delete;
  typeface& operator=(const typeface&) = delete;

  // A face of a font file (`index` in a collection); null when FreeType
  // cannot read it. `family` names it, else the face's own family name.
  static tool::handle<typeface> from_file(const tool::string& file, int index, const tool::string& family);
  // A face of the bytes (copied); null when they are no font.
  static tool::handle<typeface> from_data(tool::slice<uint8_t> bytes);

  // The family name (UTF-8).
  const tool::string& family() const { return _family; }
  const tool::string& file() const { return _file; }
  int index() const { return _index; }
  // The weight on the 100-900 scale and whether the face is italic.
  int weight() const { return _weight; }
  bool italic() const { return _italic; }

  // The glyph of a code point; 0 when the face has none, or when its
  // character map names a glyph the face cannot load (a damaged font: its
  // characters then fall back to other faces, as missing ones do).
  uint16_t glyph_of(uint32_t code_point) const;
  int units_per_em() const;
  FT_Face ft_face() const { return _face; }
  cairo_font_face_t* cairo_face() const { return _cairo_face; }
  // The face the glyph raster loads glyphs from, at the size it last set
  // (set_raster_size); null when FreeType cannot open it twice.
  FT_Face raster_face() const { return _raster; }
  bool set_raster_size(float size) const;
  // The face draws its glyphs as colour bitmaps (an emoji face).
  bool colour() const;
  // Shaping face (its bytes shared with the FreeType face).
  hb_face_t* hb() const { return _hb_face; }
  // Whether the calling thread made the face (the one that uses it).
  bool made_here() const { return _thread == std::this_thread::get_id(); }

 private:
  typeface() = default;
  bool open(FT_Face face);

  FT_Face _face = nullptr;
  FT_Face _raster = nullptr;
  mutable float _raster_size = 0;
  // Per glyph: loads (1), does not (0), not yet tried (-1).
  mutable std::vector<int8_t> _usable;
  cairo_font_face_t* _cairo_face = nullptr;
  hb_face_t* _hb_face = nullptr;
  hb_font_t* _hb_font = nullptr;  // for the character map
  tool::string _family;
  tool::string _file;
  int _index = 0;
  int _weight = 400;
  bool _italic = false;
  std::thread::id _thread = std::this_thread::get_id();
};

}  // namespace xgl
