// Touch panning and zooming of a window: its manipulation part offers every
// message to the process's manipulation manager (platform/dmanip), keeps
// the pointer contacts it handed on, starts a gesture in the view at a
// touch's first contact, and hands each new contact to the viewports whose
// gestures the view accepted; each viewport's handler turns the content
// transform the manager computes into the view's pan and zoom gestures
// (html::view::handle_gesture) and puts the transform back to identity when
// a manipulation ends, so the document never moves under the manager: the
// view applies the gestures.
//
// Everything is off while engine option 19 (touch manipulation) is off or
// the manager cannot be made: no viewport exists and the offer does
// nothing. One manager per thread (made at the attach of the thread's
// first window) serves the thread's windows.
//
// Gesture commands sent from here (html::gesture_code), each with the
// part's pointer type:
//   0 start     a touch or touchpad's first contact, at the cursor (set
//               as the view's pointer position just before)
//   1 end       the manager tells of an interaction's end, or the last
//               contact lifted and no viewport took any
//   2 press     WM_POINTERDOWN of any pointer
//   3 pan       a pan viewport's content moved: the change since the last
//               update in 1/96-inch units (the view's resolution), flag 1
//   4 pan end   a pan viewport left the running status (the view's swipe)
//   5 zoom      a zoom viewport's content changed: 1 + the scale's change
//               since the last update, and the rotation in radians
//
// Threads: the window's (UI) thread; the manager calls back from inside
// ProcessInput and the viewport calls made here.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_com.h"
#include "engine/tool/tl_handle.h"
#include "platform/dmanip/pl_dmanip.h"

namespace html {
class view;
}

namespace mswin {

class window;

// Viewport kinds: pan (translation on both axes with rails) and zoom.
enum dm_viewport_kind : int {
  DM_VIEWPORT_PAN = 3,
  DM_VIEWPORT_ZOOM = 5,
};

// The configurations and options the viewports are made with, the view's
// accepted-gesture masks, and the probe whose image measures the scale.
constexpr DWORD DM_PAN_CONFIGURATION = 0x307, DM_ZOOM_CONFIGURATION = 0x11, DM_VIEWPORT_OPTIONS = 0x14;
constexpr uint8_t DM_ACCEPTS_PAN = 0x03, DM_ACCEPTS_ZOOM = 0x0C;
constexpr float DM_SCALE_PROBE = 0.707107f;

// False while option 19 is off; otherwise makes the calling thread's
// manager when there is none yet (false when that fails).
bool direct_manipulation_available();
// The calling thread's manager; null before its first window's attach.
// Resetting it lets it go (the next attach makes another).
com::asset<IDirectManipulationManager>& thread_manipulation_manager();

// A viewport of the window's native window with its handler (the viewport
// keeps it), configured for the kind, its options set, enabled; null for an
// unknown kind, without a manager, or when a step failed (the viewport made
// so far is abandoned).
com::asset<IDirectManipulationViewport> create_dm_viewport(window* w, int kind);

// The window's manipulation part.
struct direct_manipulation {
  // The input type of the latest pointer-down or accepted contact (1
  // pointer, 2 touch, 5 touchpad); sent with every gesture.
  int pointer_type = 1;
  // Pointer ids already handed to the viewports.
  tool::array<int> contacts;
  com::asset<IDirectManipulationViewport> pan_viewport, zoom_viewport;
  // Whether a viewport took a contact of the running gesture; when none
  // did, the last contact's lift ends the gesture (gesture 1), as no
  // viewport's interaction will.
  bool manipulated = false;

  // Once the native window exists: both viewports (each may fail alone),
  // and the window activated with the manager. Nothing while unavailable.
  void attach(window* w);
  // Abandons and lets go of the viewports; the manager stays.
  void detach(window* w);
  // Every message of the window, before its own handling: given to the
  // manager, then the pointer messages keep the contacts (above). Always
  // false, the result slot untouched.
  bool on_pointer_message(window* w, UINT m, WPARAM wp, LPARAM lp, LRESULT* result);

 private:
  void start_gesture(window* w);
  void hand_contact(window* w, int id);
};

// A viewport's handler: turns the content's transform into gestures of the
// view (through its weak handle: nothing once the view is gone).
class dm_event_handler
    : public tool::resource,
      public com::base<dm_event_handler,
                       com::list<IDirectManipulationViewportEventHandler,
                                 com::list<IDirectManipulationInteractionEventHandler, com::list<IUnknown>>>> {
 public:
  dm_event_handler(html::view* v, int kind);

  // Leaving the running status: a pan handler sends the pan end; both
  // forget the last translation and scale and set the content back to
  // identity. Writes "PREVIOUS %d CURRENT %d" to the debugger output.
  HRESULT OnViewportStatusChanged(IDirectManipulationViewport* viewport, DIRECTMANIPULATION_STATUS current,
                                  DIRECTMANIPULATION_STATUS previous) override;
  HRESULT OnViewportUpdated(IDirectManipulationViewport*) override { return S_OK; }
  // Pan: the translation's change in DIPs; zoom: the scale's change and the
  // rotation. No gesture when the transform cannot be read. S_OK always.
  HRESULT OnContentUpdated(IDirectManipulationViewport* viewport, IDirectManipulationContent* content) override;
  // An interaction's end sends the gesture end.
  HRESULT OnInteraction(IDirectManipulationViewport* viewport, DIRECTMANIPULATION_INTERACTION_TYPE type) override;

  tool::weak_handle<html::view> view;
  int kind;
  gool::geom::point_t<float> last_translation;
  float last_scale = 1.0f;

 private:
  void send(int32_t command, gool::geom::point_t<float> first = {}, float value1 = 0, float value2 = 0);
};

}  // namespace mswin
