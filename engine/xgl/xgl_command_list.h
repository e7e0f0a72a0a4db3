// The vector back end's command lists: drawing recorded into a cairo
// recording surface, kept as a picture of the list and drawn as an image.
//
//   xgl::picture               a finished recording (immutable) and the
//                              number of drawing calls it holds
//   xgl::command_list          the back end's gool::command_list: drawn by
//                              playing its picture through a pattern that
//                              maps the source rectangle onto the
//                              destination, at the opacity given and the
//                              target's blend mode, clipped to the
//                              destination
//   xgl::command_list_graphics one recording pass for a list: a graphics
//                              over a new recording the list's size, with
//                              a transparent target and its box the list's
//                              rectangle
//
// A pass ends when the graphics is released. Its recording becomes the
// list's picture unless the list already had one and the pass drew
// nothing, in which case the list keeps its content; a pass into a list
// without a picture always leaves one (an empty recording counts). A pass
// that calls discard_recording first starts from no content; one that calls
// replay_recording first draws the current picture (flattened to pixels of
// the list's size, at the identity transform) into the new recording, under
// what it draws next.
//
// Misuse: drawing a list that has no picture draws nothing and answers 0.
// UI thread only.
#pragma once

#include <cairo.h>

#include "engine/gool/gool_command_list.h"
#include "engine/xgl/xgl_graphics.h"

namespace xgl {

class picture : public gool::recorded_picture {
 public:
  // Takes over the reference to the finished recording.
  picture(cairo_surface_t* recording, int drawing_calls) : _recording(recording), _calls(drawing_calls) {}
  ~picture() override { cairo_surface_destroy(_recording); }
  cairo_surface_t* recording() const { return _recording; }
  int drawing_calls() const { return _calls; }

 private:
  cairo_surface_t* _recording;
  int _calls;
};

class command_list : public gool::command_list {
 public:
  explicit command_list(gool::sizei size) : gool::command_list(size) {}
  // The list's picture, when it is this back end's.
  xgl::picture* current() const;

  bool draw(gool::graphics* gfx, const gool::rectf& dst, const gool::recti& src, uint8_t opacity) override;
  bool draw(gool::graphics* gfx, const gool::recti& dst, const gool::recti& src, uint8_t opacity) override {
    return draw(gfx, gool::rectf(dst), src, opacity);
  }
};

class command_list_graphics : public graphics {
 public:
  explicit command_list_graphics(command_list* list);
  ~command_list_graphics() override;
  bool ok() const { return _canvas_ptr != nullptr; }

  void discard_recording() override;
  void replay_recording() override;
  bool is_bitmap_target() const override { return false; }

 private:
  tool::handle<command_list> _list;
  cairo_surface_t* _recording = nullptr;
  canvas* _canvas_ptr = nullptr;
};

// A new empty list of the size; null when memory runs out.
tool::handle<gool::image> create_command_list(gool::sizei size);
// A recording pass for the list; null for anything but this back end's
// command list, or when the recording cannot be made.
tool::handle<gool::graphics> create_command_list_graphics(gool::image* list);

}  // namespace xgl
