/*
 * Feeds a window's pointer messages to the calling thread's manipulation manager and turns what
 * the manager reports back into gesture calls on the view. Attaching makes the manager if the
 * thread has none, then the two viewports, then activates the window. After that the manager sees
 * a message first, and only then is the contact list updated. A first touch contact starts a
 * gesture, and contacts go to the viewports the view accepts; their handlers send changes measured
 * against the last values they saw. The stored pointer type joins the two paths: the message side
 * writes it, the handlers' sends read it.
 */
#include "engine/win/win_direct_manipulation.h"

#include <cmath>
#include <memory>

#include "engine/html/base/html_engine_options.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/win/win_application.h"
#include "engine/win/win_globals.h"
#include "engine/win/win_window.h"
#include "platform/touch/pl_touch.h"

namespace mswin {

namespace {

IDirectManipulationManager* manager() { return thread_manipulation_manager().get(); }

// The pointer's input type; 1 when the platform tells nothing.
int pointer_type_of(int id) {
  // GetPointerType is looked up at run time, so it is tested before the call. The fallback 1 is no
  // touch type, so WM_POINTERUPDATE then starts no gesture.
  DWORD type = 0;
  if (!dl::GetPointerType.is_available() || !dl::GetPointerType.get()(UINT(id), &type)) return 1;
  return int(type);
}

bool is_touch_type(int type) { return type == PT_TOUCH || type == PT_TOUCHPAD; }

}  // namespace

// The thread's manager: its viewports and the input it is offered are its
// windows' alone, so each thread that makes windows has one of its own,
// made at its first window's attach and let go of when the thread ends
// (the viewports still held keep it alive).
com::asset<IDirectManipulationManager>& thread_manipulation_manager() {
  thread_local com::asset<IDirectManipulationManager> m;
  return m;
}

bool direct_manipulation_available() {
  // Tested before the thread's manager, so with the option off the answer is false even where a
  // manager already exists.
  if (!html::options().touch_manipulation.load()) return false;
  com::asset<IDirectManipulationManager>& mine = thread_manipulation_manager();
  if (mine) return true;
  // Made in a local first: a failed creation leaves the thread's slot null, and the next attach
  // tries again.
  com::asset<IDirectManipulationManager> m;
  if (FAILED(CoCreateInstance(CLSID_DirectManipulationManager, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IDirectManipulationManager, m.out())))
    return false;
  mine = m.get();
  return true;
}

com::asset<IDirectManipulationViewport> create_dm_viewport(window* w, int kind) {
  com::asset<IDirectManipulationViewport> vp;
  IDirectManipulationManager* m = manager();
  if (!m || !w) return vp;
  DWORD configuration = 0;
  if (kind == DM_VIEWPORT_PAN)
    configuration = DM_PAN_CONFIGURATION;
  else if (kind == DM_VIEWPORT_ZOOM)
    configuration = DM_ZOOM_CONFIGURATION;
  else {
    TOOL_ASSERT(!"unknown viewport kind");
    return vp;
  }
  // A failed step throws and lands in the catch below, so the caller gets either a fully set up
  // viewport or null. The handler is added before Enable, so its callbacks are in place when the
  // viewport starts to work.
  try {
    com::check(m->CreateViewport(nullptr, w->handle(), IID_IDirectManipulationViewport, vp.out()));
    tool::handle<dm_event_handler> handler(new dm_event_handler(w, kind));
    DWORD cookie = 0;
    com::check(vp->AddEventHandler(w->handle(), handler.ptr(), &cookie));
    com::check(vp->ActivateConfiguration(configuration));
    com::check(vp->SetViewportOptions(DM_VIEWPORT_OPTIONS));
    com::check(vp->Enable());
  } catch (const com::exception&) {
    // Null here when CreateViewport itself failed; otherwise a half-configured viewport is
    // abandoned before its reference goes.
    if (vp) vp->Abandon();
    vp.reset();
  }
  return vp;
}

void direct_manipulation::attach(window* w) {
  if (!direct_manipulation_available()) return;
  pan_viewport = create_dm_viewport(w, DM_VIEWPORT_PAN);
  zoom_viewport = create_dm_viewport(w, DM_VIEWPORT_ZOOM);
  // manager() cannot be null here, since the availability test above has just found or made it.
  const HRESULT hr = manager()->Activate(w->handle());
  TOOL_ASSERT(SUCCEEDED(hr));
}

void direct_manipulation::detach(window*) {
  for (com::asset<IDirectManipulationViewport>* vp : {std::addressof(pan_viewport), std::addressof(zoom_viewport)}) {
    // Either viewport may have failed alone at attach, and a second detach finds both empty.
    if (!*vp) continue;
    (*vp)->Abandon();
    vp->reset();
  }
}

bool direct_manipulation::on_pointer_message(window* w, UINT m, WPARAM wp, LPARAM lp, LRESULT*) {
  IDirectManipulationManager* mgr = manager();
  if (!mgr) return false;
  MSG msg{w->handle(), m, wp, lp, 0, {0, 0}};
  BOOL taken = FALSE;
  // The handlers can be called from inside this call, so their gestures may reach the view before
  // the contact list below changes. What the manager puts in `taken` is not used: the window goes
  // on to handle the message itself.
  mgr->ProcessInput(&msg, &taken);
  const int id = GET_POINTERID_WPARAM(wp);
  switch (m) {
    case WM_POINTERUPDATE: {
      // Updates of a hovering pointer are passed over. A contact already listed needs nothing
      // more, as the manager follows it after SetContact. With finger 7 down and finger 8 joining,
      // the list is not empty for 8, so there is one start but both ids are handed on.
      if (!(POINTER_FLAGS_WPARAM(wp) & POINTER_MESSAGE_FLAG_INCONTACT)) break;
      const int type = pointer_type_of(id);
      if (!is_touch_type(type) || contacts.get_index(id) >= 0) break;
      pointer_type = type;
      if (contacts.length() == 0) start_gesture(w);
      hand_contact(w, id);
      break;
    }
    case WM_POINTERDOWN: {
      pointer_type = pointer_type_of(id);
      html::gesture_params p;
      p.cmd = html::GESTURE_CODE_PRESS;
      w->handle_gesture(p, pointer_type);
      break;
    }
    case WM_POINTERUP:
      if (const int at = contacts.get_index(id); at >= 0) {
        contacts.remove(at);
        // No viewport ran, so none ends the gesture: the lift does, or the
        // view would wait for its end (and ignore the wheel) until the
        // next touch.
        if (contacts.length() == 0 && !manipulated) {
          html::gesture_params p;
          p.cmd = html::GESTURE_CODE_END;
          w->handle_gesture(p, pointer_type);
        }
      }
      break;
    case DM_POINTERHITTEST:
      tool::debug_printf("DM_POINTERHITTEST\n");
      pointer_type = pointer_type_of(id);
      // Touch contacts enter through WM_POINTERUPDATE; this case takes only touchpad ones. Ids
      // left from earlier contacts are dropped, so the start below belongs to this contact alone.
      if (pointer_type != PT_TOUCHPAD || contacts.get_index(id) >= 0) break;
      contacts.clear();
      start_gesture(w);
      hand_contact(w, id);
      break;
    default: break;
  }
  return false;
}

void direct_manipulation::start_gesture(window* w) {
  // Zeroed so that a failed GetCursorPos yields a defined point. The position is stored before the
  // start is sent, because the view handles the gesture at its last pointer position.
  POINT pt{};
  GetCursorPos(&pt);
  ScreenToClient(w->handle(), &pt);
  w->last_mouse_pos = gool::geom::point_t<int>(pt.x, pt.y);
  // Cleared before hand_contact can set it, so the flag speaks only of the gesture now starting.
  manipulated = false;
  html::gesture_params p;
  p.cmd = html::GESTURE_CODE_START;
  w->handle_gesture(p, pointer_type);
}

void direct_manipulation::hand_contact(window* w, int id) {
  try {
    // On a first contact start_gesture has already run, so a mask the view changes while handling
    // the start counts here. A mask of 0x04 gives 0 with DM_ACCEPTS_PAN and 4 with
    // DM_ACCEPTS_ZOOM, so only the zoom viewport gets the contact.
    if (pan_viewport && (w->accepted_gestures & DM_ACCEPTS_PAN)) {
      com::check(pan_viewport->SetContact(UINT(id)));
      manipulated = true;
    }
    if (zoom_viewport && (w->accepted_gestures & DM_ACCEPTS_ZOOM)) {
      com::check(zoom_viewport->SetContact(UINT(id)));
      manipulated = true;
    }
    // Reached only when no SetContact failed. After a failure the id stays unlisted, and its next
    // update in contact offers it again.
    contacts.push(id);
  } catch (const com::exception&) {
  }
}

dm_event_handler::dm_event_handler(html::view* v, int k) : view(v), kind(k) {}

void dm_event_handler::send(int32_t command, gool::geom::point_t<float> first, float value1, float value2) {
  // The strong handle keeps the view alive through the gesture call. A view that is no window has
  // no manipulation part, so its gestures go out with pointer type 1.
  tool::handle<html::view> v(view);
  if (!v) return;
  html::gesture_params p;
  p.cmd = command;
  p.delta = first;
  p.scale = value1;
  p.rotation = value2;
  window* w = dynamic_cast<window*>(v.ptr());
  v->handle_gesture(p, w ? w->manipulation.pointer_type : 1);
}

HRESULT dm_event_handler::OnContentUpdated(IDirectManipulationViewport*, IDirectManipulationContent* content) {
  // The six values map (x, y) to (x*m[0] + y*m[2] + m[4], x*m[1] + y*m[3] + m[5]).
  float m[6] = {1, 0, 0, 1, 0, 0};
  if (!content || FAILED(content->GetContentTransform(m, 6))) return S_OK;
  if (kind == DM_VIEWPORT_PAN) {
    const gool::geom::point_t<float> at(m[4], m[5]);
    // The transform holds the whole movement so far, while the view wants steps: translations of
    // 10 and then 25 pixels send 10 and then 15, each converted to DIPs.
    const gool::geom::point_t<float> change(at.x - last_translation.x, at.y - last_translation.y);
    last_translation = at;
    tool::handle<html::view> v(view);
    if (!v) return S_OK;
    const gool::geom::size_t<float> dips = v->to_dips(change.x, change.y);
    send(html::GESTURE_CODE_PAN, gool::geom::point_t<float>(dips.x, dips.y));
  } else if (kind == DM_VIEWPORT_ZOOM) {
    // The probe (0.7071, 0.7071) has length 1, so the length of its image without the translation
    // is the scale. At a uniform scale of 2 the image is (1.4142, 1.4142), of length 2.
    const float px = DM_SCALE_PROBE * m[0] + DM_SCALE_PROBE * m[2];
    const float py = DM_SCALE_PROBE * m[1] + DM_SCALE_PROBE * m[3];
    const float scale = std::sqrt(px * px + py * py);
    // The images of (0, 0) and (1, 0).
    const float x0 = m[4], y0 = m[5], x1 = m[0] + m[4], y1 = m[1] + m[5];
    // The translation cancels out, leaving the angle of the transformed x axis. This is the whole
    // angle so far, unlike the scale, which is sent as a step.
    const float rotation = std::atan2(y1 - y0, x1 - x0);
    // A difference, not a ratio: scales of 1.25 and then 1.5 each send 1.25.
    const float change = scale - last_scale;
    last_scale = scale;
    send(html::GESTURE_CODE_PINCH, {}, 1.0f + change, rotation);
  } else {
    TOOL_ASSERT(!"unknown viewport kind");
  }
  return S_OK;
}

HRESULT dm_event_handler::OnViewportStatusChanged(IDirectManipulationViewport* viewport,
                                                  DIRECTMANIPULATION_STATUS current,
                                                  DIRECTMANIPULATION_STATUS previous) {
  tool::debug_printf("PREVIOUS %d CURRENT %d\n", int(previous), int(current));
  if (previous != DIRECTMANIPULATION_RUNNING) return S_OK;
  if (kind == DM_VIEWPORT_PAN) send(html::GESTURE_CODE_SWIPE);
  // These must return to their start values together with the content. If last_translation stayed
  // at 40 while the content went back to 0, the next pan's first update at 3 would send -37. They
  // are cleared first, so an update called from inside the sync below sees practically no change.
  last_scale = 1.0f;
  last_translation = gool::geom::point_t<float>(0, 0);
  if (!viewport) return S_OK;
  try {
    com::asset<IDirectManipulationContent> content;
    com::check(viewport->GetPrimaryContent(IID_IDirectManipulationContent, content.out()));
    static const float identity[6] = {1, 0, 0, 1, 0, 0};
    com::check(content->SyncContentTransform(identity, 6));
  } catch (const com::exception&) {
  }
  return S_OK;
}

HRESULT dm_event_handler::OnInteraction(IDirectManipulationViewport*, DIRECTMANIPULATION_INTERACTION_TYPE type) {
  // An interaction's beginning is ignored, since start_gesture has already told the view of the
  // start.
  if (type == DIRECTMANIPULATION_INTERACTION_END) send(html::GESTURE_CODE_END);
  return S_OK;
}

}  // namespace mswin
