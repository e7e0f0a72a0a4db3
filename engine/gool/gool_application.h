// gool::application: the process-wide graphics application object, through
// which the engine reaches the active back end (paths, graphics drawing into
// bitmaps) and the engine's built-in resources.
//
// The platform makes exactly one, of its back end's class; the first one
// constructed becomes the process-wide object that gool::app() answers
// until it is destroyed. Constructing it sets up the safe-handle table and
// the anchor bitmap, an empty bitmap whose list link heads the ring of live
// bitmaps; its final release drops the image caches and shuts the
// safe-handle table down.
//
// The base class has no back end: its factories answer null, which the
// image code treats as "cannot draw here".
#pragma once

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_graphics.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace gool {

class application : public tool::resource, public tool::weakable {
 public:
  application();
  ~application() override;
  application(const application&) = delete;
  application& operator=(const application&) = delete;

  // Run when the last reference goes: drops the image caches and shuts the
  // safe-handle table down.
  void before_finalize() override;

  // A new empty path of the back end; null without one.
  virtual tool::handle<path> create_path() { return nullptr; }
  // A graphics that draws into the bitmap, first cleared to the colour; null
  // without a back end.
  virtual tool::handle<graphics> create_bitmap_graphics(bitmap* target, argb clear) { return nullptr; }
  // A new bitmap of the size with alpha; its pixels are made on first use.
  virtual tool::handle<bitmap>& create_bitmap(tool::handle<bitmap>& out, sizei size);
  // The bytes of the built-in resource of that name; empty when absent.
  virtual tool::slice<uint8_t> resource(const char16_t* name);
  // Asks every live bitmap to drop its device data and cached copies.
  virtual void drop_image_caches();

  // The empty bitmap whose link heads the ring of live bitmaps.
  tool::handle<bitmap> anchor_bitmap;
};

// The process-wide application object, or null while there is none.
application* app();

// Guards the ring of live bitmaps: bitmaps are made on decoding threads too.
tool::mutex& live_list_lock();

} // namespace gool
