// gool::application: the process-wide graphics application object, through
// which the engine reaches the active back end (paths, graphics drawing into
// bitmaps) and the engine's built-in resources.
//
// The platform makes exactly one, of its back end's class; the first one
// constructed becomes the process-wide object that gool::app() answers
// until it is destroyed. Constructing it sets up the safe-handle table and
// the anchor bitmap, an empty bitmap whose list link heads the ring of live
// bitmaps; its final release drops the font caches, then the image caches,
// and shuts the safe-handle table down, releasing what is still registered.
//
// Fonts: the back end creates them (each thread's own) and keeps the
// families loaded from memory (`memory_fonts`, under its own lock); the
// application keeps the fallback font, the system's message font, made on
// first use by each thread that asks.
//
// The base class has no back end: its factories answer null, which the
// image and font code treats as "cannot draw here".
#pragma once

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_font.h"
#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_text_layout.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace gool {

class bitmap;

// The receiver of a picture the shell renders in the background for a file
// (the thumbnail task): called exactly once, possibly on a thread of the
// task's own, with the bitmap or null when the file gives none.
class load_file_thumbnail_callback : public tool::resource {
 public:
  virtual void on_image(bitmap* b) = 0;
};

class application : public tool::resource, public tool::weakable {
 public:
  application();
  ~application() override;
  application(const application&) = delete;
  application& operator=(const application&) = delete;

  // Run when the last reference goes: drops the image caches and shuts the
  // safe-handle table down.
  void before_finalize() override;

  // A font given as bytes: its style, the back end's face of the bytes
  // (empty when the back end could not read them) and the bytes as given.
  struct memory_font {
    int weight = 400;
    bool italic = false;
    tool::handle<tool::resource> face;
    tool::array<uint8_t> data;
  };
  // The fonts given as bytes for one family, in registration order.
  class memory_font_family : public tool::resource {
   public:
    memory_font_family() = default;
    ~memory_font_family() override = default;
    tool::array<memory_font> fonts;
  };

  // A new empty path of the back end; null without one.
  virtual tool::handle<path> create_path() { return nullptr; }
  // A new text object holding the text, attached to no document; null
  // until the document layer has installed its factory
  // (gool_text_layout.h).
  tool::handle<text_layout> create_text_layout(tool::slice<char16_t> text);
  // Whether the back end renders CSS filters and backdrop filters over
  // layers. The base cannot.
  virtual bool supports_filters() const { return false; }
  // A graphics that draws into the bitmap, first cleared to the colour; null
  // without a back end.
  virtual tool::handle<graphics> create_bitmap_graphics(bitmap* target, argb clear) { return nullptr; }
  // A graphics that draws into the bitmap and suits the surface `context`
  // draws on; null without a back end (or for a bitmap it cannot take).
  virtual tool::handle<graphics> create_compatible_graphics(graphics* context, bitmap* target, bool flag) {
    return nullptr;
  }
  // The same for an image, which must be a bitmap (anything else is a
  // caller's error, reported; the back end then gets no bitmap).
  virtual tool::handle<graphics> create_compatible_graphics_for_image(graphics* context, image* img, bool flag);
  // A new bitmap of the size with alpha; its pixels are made on first use.
  virtual tool::handle<bitmap>& create_bitmap(tool::handle<bitmap>& out, sizei size);
  // The image of a cached drawing layer of the size: a bitmap with alpha
  // (create_bitmap); null for an empty size or when none can be made.
  virtual tool::handle<image> create_layer_image(sizei size);
  // A graphics that draws into an image create_layer_image made, cleared
  // to `clear`: create_bitmap_graphics for a bitmap; null for any other
  // image or when the back end cannot make one.
  virtual tool::handle<graphics> create_layer_graphics(image* layer, argb clear);
  // Starts the shell's thumbnail task for the file (a picture of at most
  // `size` x `size`, 0 the small icon); true when it started and will call
  // the callback. Here: no task, false.
  virtual bool request_shell_image(const tool::ustring& path, int size, load_file_thumbnail_callback* callback) {
    return false;
  }

  // The bytes of the built-in resource of that name; empty when absent.
  virtual tool::slice<uint8_t> resource(const char16_t* name);
  // A copy of the built-in resource's bytes in `out` (empty when absent).
  virtual tool::array<uint8_t>& resource_data(tool::array<uint8_t>& out, const char16_t* name);
  // Asks every live bitmap to drop its device data and cached copies.
  virtual void drop_image_caches();

  // --- fonts -----------------------------------------------------------------------------------
  // The family, size in points, weight and italic flag of a system font:
  // "system-caption", "system-menu" and "system-status" name those fonts,
  // any other name (the empty one included) the message font. The base
  // answers what the platform reports (gool::system_font).
  virtual void get_system_font(const tool::ustring& name, tool::ustring& family, float& size, int& weight,
                               bool& italic);
  // A font of the back end for the request (mode: the request's integer
  // mode, 1 by default); null without one.
  virtual tool::handle<font> create_font(const tool::ustring& family, float size, int weight, bool italic, int mode) {
    return nullptr;
  }
  // A family list with its generic and alias names resolved to installed
  // families; the base answers the list as given.
  virtual tool::ustring resolve_font_family(tool::slice<char16_t> families) { return tool::ustring(families); }
  // The back end drops the device data of every font it caches (those of
  // the calling thread: a back end's fonts are each thread's own).
  virtual void drop_font_caches() {}
  // The fallback font, the system's message font, made on first use and
  // kept, one for each thread that asks (a font is one thread's); null
  // while it cannot be made (the next call tries again).
  font* default_font();

  // Registers font bytes for the family, weight and italic flag. A style
  // the family already has keeps its first bytes (true); otherwise the
  // back end loads the bytes (load_memory_font) and the font joins the
  // family when it answers true. The family entry stays even when empty.
  // A document's faces go under its own family names (html_font_scope.h)
  // and are removed with it (remove_memory_font_family); the bytes of all
  // the families registered at once are bounded: a font that would take
  // them past max_memory_font_bytes is refused (false).
  static constexpr size_t max_memory_font_bytes = size_t(256) << 20;
  bool add_memory_font(const tool::ustring& family, int weight, bool italic, tool::slice<uint8_t> bytes);
  // The back end's face of a memory font's bytes, stored in `mf.face`;
  // false refuses the font. The base has no back end: false.
  virtual bool load_memory_font(memory_font& mf) { return false; }
  // Removes the family and every font in it, giving their bytes back to
  // the bound; the back end lets go of each face (unload_memory_font).
  // Fonts made from a face before keep it alive while they live. Nothing
  // for a family that is not registered.
  void remove_memory_font_family(const tool::ustring& family);
  // The back end's part of the removal: its own copies of the bytes. The
  // base keeps none.
  virtual void unload_memory_font(memory_font& mf) {}
  // The family is registered and holds at least one font.
  bool has_memory_font_family(const tool::ustring& family);
  // The family's font nearest the style: distance is 10000 for a different
  // italic flag plus the weight difference; the first registered wins a
  // tie. False when the family holds none.
  bool find_memory_font(const tool::ustring& family, int weight, bool italic, memory_font& out);

  // The empty bitmap whose link heads the ring of live bitmaps.
  tool::handle<bitmap> anchor_bitmap;
  // Font families loaded from memory, by family name; guarded by
  // memory_fonts_lock.
  tool::hash_table<tool::ustring, tool::handle<memory_font_family>> memory_fonts{32};
  tool::mutex memory_fonts_lock;
  // The bytes of every memory font registered; guarded by the same lock.
  size_t memory_font_bytes = 0;
};

// The process-wide application object, or null while there is none.
application* app();

// A system font as the platform's system parameters give it (see
// application::get_system_font): its face name, its height in points at
// the screen's resolution, its weight and its italic flag. The outputs stay
// as they are when the platform reports nothing.
void system_font(const tool::ustring& name, tool::ustring& family, float& size, int& weight, bool& italic);

// Guards the ring of live bitmaps: bitmaps are made on decoding threads too.
tool::mutex& live_list_lock();

}  // namespace gool
