// d2d::command_list_graphics: one recording pass into a gool::command_list
// on the Direct2D back end. The graphics draws on a device context of its
// own, made on the parent graphics' Direct2D device, whose target is a new
// Direct2D command list; the pass runs from construction (one BeginDraw)
// to the graphics' release (one EndDraw).
//
// When the pass ends the Direct2D list is closed and handed to the
// gool::command_list with the device it was recorded on (its first and
// second native objects, each a d2d::native_ref), replacing what the list
// held. Until then the list keeps its previous recording: discard_recording
// drops it, replay_recording draws it (at the identity transform, under
// what the pass draws next).
//
// A pass whose set-up failed (a parent of another back end or without a
// device context, no device, no new context, no command list) has no
// target and must not be drawn on: draw_on_command_list answers null for
// it, and its release hands nothing over.
//
// Painting thread only.
#pragma once

#include "engine/d2d/d2d_graphics.h"
#include "engine/gool/gool_command_list.h"

namespace d2d {

// A COM object kept by an engine object that holds only tool::resources
// (the native objects of a gool::command_list).
template <class I> class native_ref : public tool::resource {
 public:
  explicit native_ref(I* p) : object(p) {}
  com::asset<I> object;
};

class command_list_graphics : public graphics {
 public:
  // Recording at once, its box the list's rectangle, when the parent is a
  // Direct2D graphics with a device context.
  command_list_graphics(gool::graphics* parent, gool::command_list* target);
  // Whether the pass began (the graphics has its Direct2D list).
  bool recording() const { return bool(list); }

  void discard_recording() override;
  void replay_recording() override;
  bool is_bitmap_target() const override { return false; }

 protected:
  // Ends the pass and hands the list over (see the header note).
  void before_finalize() override;

 private:
  tool::handle<gool::command_list> target_list;
  com::asset<ID2D1CommandList> list;
  com::asset<ID2D1Device> list_device;
  com::asset<ID2D1Image> saved_target;
};

// The Direct2D list a gool::command_list holds from a finished pass; null
// when it holds none.
ID2D1CommandList* recorded_list(gool::command_list* c);
// The device that list was recorded on; null without one.
ID2D1Device* recorded_device(gool::command_list* c);

// A recording pass over the parent for the list; null without either, or
// when the pass could not begin.
tool::handle<gool::graphics> draw_on_command_list(gool::graphics* parent, gool::image* list);

}  // namespace d2d
