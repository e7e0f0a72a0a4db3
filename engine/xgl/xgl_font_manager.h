// xgl::font_manager: the installed fonts of the system, through fontconfig,
// as the vector back end asks for them: is a family installed, the face of
// a family in a style, a face that has a character, the face a name
// matches best, the families in the system's order, faces of font bytes.
//
// A family is installed when fontconfig lists a font of exactly that family
// (compared as fontconfig compares family names: ignoring case and blanks);
// only the "best match" questions accept fontconfig's substitutes. Faces
// are made once per file and face index and kept for the life of the
// manager. Weights are on the 100-900 scale.
//
// Each thread that lays out or paints text has its own manager
// (font_manager::instance), with its own faces (a FreeType face is one
// thread's) and answers, ended when the thread ends; fontconfig's
// configuration is the process's. Loading the system's configuration
// reads and parses tens of files, so it runs on a thread of its own from
// the moment the process's loader is made (font_manager::preload, early in
// start-up) while the program goes on; instance() waits for it to end, so
// every question sees it loaded. A loader made and dropped without a
// question still waits for its thread.
#pragma once

#include <mutex>
#include <thread>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_string_t.h"
#include "engine/xgl/xgl_glyph_raster.h"
#include "engine/xgl/xgl_typeface.h"

namespace xgl {

class font_manager : public tool::resource {
 public:
  // With `load`, the manager loads the system's configuration on a thread
  // of its own (the process's loader).
  explicit font_manager(bool load = false);
  ~font_manager() override;

  // The calling thread's manager, made on first use, the configuration
  // loaded.
  static font_manager* instance();
  // Makes the process's loader, which starts loading the configuration,
  // and returns at once.
  static void preload();

  // Whether a font of the family is installed: a face under exactly that
  // name, or one that fontconfig's configuration binds to the name as a
  // same-metrics alias (the faces that stand in for "Arial", "Helvetica",
  // "Times New Roman" and "Courier New"), found in fontconfig's
  // substitutions of the name ahead of any generic family's list: a name
  // that reaches only a generic family's face is not installed. The first
  // question of a name costs a list and a few substitutions and a match of
  // fontconfig's; the answer is kept for the life of the manager (the
  // process's configuration does not change under it), so styling text
  // asks fontconfig once per family.
  bool has_family(const tool::string& family);
  // The installed face of the family closest to the style; an empty family
  // asks for the default face of the style. Null for a family that is not
  // installed.
  tool::handle<typeface> match_family_style(const tool::string& family, int weight, bool italic);
  // A face in the style that has a glyph for the code point, preferring
  // fonts for the language tag (BCP 47); null when no installed font has
  // it.
  tool::handle<typeface> match_style_character(int weight, bool italic, const tool::string& language,
                                               uint32_t code_point);
  // A face that draws the code point in colour (an emoji face), as
  // fontconfig orders the colour faces that have it; null when none does.
  tool::handle<typeface> match_colour_character(uint32_t code_point);
  // The face that the name and style match best, substitutes included.
  tool::handle<typeface> match_name(const tool::string& family, int weight, bool italic);
  // The default face ("sans-serif").
  tool::handle<typeface> default_typeface();
  // The family of the face fontconfig's configuration chooses for a
  // generic name ("sans-serif", "serif", "monospace"), as every desktop
  // program gets it; empty when it matches no face. Kept per name after
  // the first question.
  tool::string generic_family(const tool::string& name);
  // How the configuration asks the face's glyphs to be drawn at the pixel
  // size for a request of the family (the name the page asked for, which
  // rules may test; the face's own family when empty), weight and slant:
  // its antialias, hinting,
  // hintstyle, autohint, rgba, lcdfilter and embolden settings for that
  // face (rules that test the face, the family or the size included; the
  // synthetic bold of a regular face asked for bold among them). A face
  // of font bytes is described to the configuration as fontconfig would
  // read it.
  glyph_rendering rendering_of(const typeface& face, const tool::string& family, float pixel_size, int weight,
                               bool italic);
  // The installed families, sorted, each once.
  int family_count();
  tool::string family_name(int index);
  // A face of font bytes (copied); null when they are no font.
  tool::handle<typeface> from_data(tool::slice<uint8_t> bytes) { return typeface::from_data(bytes); }

 private:
  // The face of a font pattern fontconfig gave, from the face cache.
  tool::handle<typeface> face_of(void* pattern);

  // Waits, once, for the loader of the configuration.
  void configured();
  static tool::handle<font_manager>& process_manager();

  std::thread _loader;
  std::once_flag _loaded;
  tool::hash_table<tool::string, tool::handle<typeface>> _faces{64};
  tool::array<tool::string> _families;
  bool _families_read = false;
  tool::hash_table<tool::string, tool::string> _generic{8};
  tool::hash_table<tool::string, bool> _installed{16};
};

}  // namespace xgl
