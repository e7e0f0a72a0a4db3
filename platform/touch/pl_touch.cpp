#include "platform/touch/pl_touch.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/display/pl_display.h"
#include "platform/touch/pl_touch_x.h"
#include "platform/window/pl_selection.h"
#include "platform/window/pl_window.h"
#include "platform/window/pl_window_x.h"

// Xlib's hook of a connection's close (X11/Xlibint.h, whose BOOL would
// clash with the layer's own).
extern "C" int (*XESetCloseDisplay(Display* display, int extension, int (*proc)(Display*, XExtCodes*)))(Display*,
                                                                                                        XExtCodes*);

namespace {

struct touch_pointer {
  UINT id = 0;
  POINTER_INPUT_TYPE type = PT_TOUCH;
  int source = 0;
  int touch = 0;
  bool down = false;
  bool primary = false;
  // Handed to a manipulation, or moved past the tap slop: no tap.
  bool no_tap = false;
  double x0 = 0, y0 = 0;
};

// A contact that moved farther than this (screen pixels, either axis) is
// no tap.
constexpr double TAP_SLOP = 10.0;

struct touch_state {
  std::mutex lock;
  std::vector<touch_pointer> pointers;
  std::unordered_map<int, POINTER_INPUT_TYPE> device_kinds;
  int xi_opcode = -1;
  bool enabled = false;
  // The connections that told the server the extension's version they
  // speak (each must before it selects touch events).
  std::vector<Display*> announced;
};

touch_state& state() {
  static touch_state* s = new touch_state;  // events may arrive while statics end
  return *s;
}

// Pointer ids are a message's low word.
constexpr UINT LAST_POINTER_ID = 0xFFFF;

touch_pointer* find_touch(touch_state& s, int source, int touch) {
  for (touch_pointer& p : s.pointers)
    if (p.down && p.source == source && p.touch == touch) return &p;
  return nullptr;
}

// The smallest id from 2 that no contact still down holds; 0 when none is
// left. Lifted contacts give their records up to the new one.
UINT take_pointer_id(touch_state& s) {
  std::vector<bool> held(LAST_POINTER_ID + 1, false);
  for (const touch_pointer& p : s.pointers)
    if (p.down) held[p.id] = true;
  for (UINT id = MOUSE_POINTER_ID + 1; id <= LAST_POINTER_ID; ++id)
    if (!held[id]) {
      std::erase_if(s.pointers, [id](const touch_pointer& p) { return p.id == id; });
      return id;
    }
  return 0;
}

LPARAM screen_point(double x, double y) { return MAKELPARAM(int(std::lround(x)), int(std::lround(y))); }

POINTER_INPUT_TYPE ask_device_kind(int source) {
  Display* d = platform::x_display();
  if (!d) return PT_TOUCH;
  POINTER_INPUT_TYPE kind = PT_TOUCH;
  // A synthesized event may name a device the server does not have.
  platform::selection::trapped(d, [&] {
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(d, source, &count);
    if (!info) return;
    for (int i = 0; i < count; ++i)
      for (int c = 0; c < info[i].num_classes; ++c)
        if (info[i].classes[c]->type == XITouchClass &&
            reinterpret_cast<const XITouchClassInfo*>(info[i].classes[c])->mode == XIDependentTouch)
          kind = PT_TOUCHPAD;
    XIFreeDeviceInfo(info);
  });
  return kind;
}

bool generic_event(XEvent& e) {
  touch_state& s = state();
  if (e.xcookie.extension != s.xi_opcode) return false;
  Display* d = e.xany.display;
  if (!XGetEventData(d, &e.xcookie)) return false;
  bool taken = false;
  const int type = e.xcookie.evtype;
  if (type == XI_TouchBegin || type == XI_TouchUpdate || type == XI_TouchEnd)
    taken = platform::translate_touch_event(*static_cast<const XIDeviceEvent*>(e.xcookie.data));
  XFreeEventData(d, &e.xcookie);
  return taken;
}

// A lifted primary touch that stayed put and that no manipulation took is
// a click of the left button where it lifted, so that pages that read only
// the mouse take taps.
LRESULT default_pointer(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m != WM_POINTERUP || !(POINTER_FLAGS_WPARAM(wp) & POINTER_MESSAGE_FLAG_PRIMARY)) return 0;
  bool tap = false;
  {
    touch_state& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    for (touch_pointer& p : s.pointers)
      if (p.id == GET_POINTERID_WPARAM(wp) && !p.down && p.type == PT_TOUCH && !p.no_tap) {
        tap = true;
        p.no_tap = true;  // one click a lift
      }
  }
  if (!tap) return 0;
  POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  ScreenToClient(h, &pt);
  const LPARAM at = MAKELPARAM(pt.x, pt.y);
  SendMessageW(h, WM_MOUSEMOVE, 0, at);
  SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(h, WM_LBUTTONUP, 0, at);
  return 0;
}

// A connection that closes leaves the list (another may open at its
// address).
int forget_announced(Display* d, XExtCodes*) {
  touch_state& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  std::erase(s.announced, d);
  return 0;
}

// The window's events come on its thread's connection: the selection is
// made there, once that connection announced the extension's version.
void select_touch(HWND h, Window x) {
  Display* d = platform::x_display_of(h);
  if (!d) return;
  {
    // The connection is this thread's: no other announces it meanwhile.
    // No X call is made under the lock, which the close hook takes with
    // Xlib's own held.
    touch_state& s = state();
    bool known = false;
    {
      std::lock_guard<std::mutex> g(s.lock);
      known = std::find(s.announced.begin(), s.announced.end(), d) != s.announced.end();
    }
    if (!known) {
      int major = 2, minor = 2;
      if (XIQueryVersion(d, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) return;
      if (XExtCodes* codes = XAddExtension(d)) XESetCloseDisplay(d, codes->extension, &forget_announced);
      std::lock_guard<std::mutex> g(s.lock);
      s.announced.push_back(d);
    }
  }
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_TouchBegin);
  XISetMask(bits, XI_TouchUpdate);
  XISetMask(bits, XI_TouchEnd);
  XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
  // Another client that selected touch on the window first keeps it.
  platform::selection::trapped(d, [&] { XISelectEvents(d, x, &mask, 1); });
}

}  // namespace

BOOL GetPointerType(UINT pointer_id, POINTER_INPUT_TYPE* type) {
  if (!type) return FALSE;
  if (pointer_id == MOUSE_POINTER_ID) {
    *type = PT_POINTER;
    return TRUE;
  }
  touch_state& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  for (const touch_pointer& p : s.pointers)
    if (p.id == pointer_id) {
      *type = p.type;
      return TRUE;
    }
  return FALSE;
}

namespace platform {

bool enable_touch_input() {
  touch_state& s = state();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (s.enabled) return true;
  }
  // The server is asked without the lock, which the close hook takes with
  // Xlib's own held; a second caller meanwhile asks the same.
  Display* d = x_display();
  if (!d) return false;
  int opcode = 0, event = 0, error = 0, major = 2, minor = 2;
  if (!XQueryExtension(d, "XInputExtension", &opcode, &event, &error)) return false;
  if (XIQueryVersion(d, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) return false;
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (s.enabled) return true;
    if (std::find(s.announced.begin(), s.announced.end(), d) == s.announced.end()) s.announced.push_back(d);
    s.xi_opcode = opcode;
    s.enabled = true;
  }
  detail::set_touch_hooks(&generic_event, &select_touch);
  detail::set_pointer_default_hook(&default_pointer);
  return true;
}

POINTER_INPUT_TYPE touch_device_kind(int source_id) {
  touch_state& s = state();
  {
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.device_kinds.find(source_id);
    if (it != s.device_kinds.end()) return it->second;
  }
  const POINTER_INPUT_TYPE kind = ask_device_kind(source_id);
  set_touch_device_kind(source_id, kind);
  return kind;
}

void set_touch_device_kind(int source_id, POINTER_INPUT_TYPE kind) {
  touch_state& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.device_kinds[source_id] = kind;
}

void touch_pointer_taken(UINT pointer_id) {
  touch_state& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  for (touch_pointer& p : s.pointers)
    if (p.id == pointer_id) p.no_tap = true;
}

void reset_touch_pointers() {
  touch_state& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.pointers.clear();
  s.device_kinds.clear();
}

bool translate_touch_event(const XIDeviceEvent& e) {
  if (e.evtype != XI_TouchBegin && e.evtype != XI_TouchUpdate && e.evtype != XI_TouchEnd) return false;
  HWND h = detail::hwnd_of_x_window(e.event);
  if (!h) return false;
  const POINTER_INPUT_TYPE kind = e.evtype == XI_TouchBegin ? touch_device_kind(e.sourceid) : PT_TOUCH;
  touch_state& s = state();
  UINT message = 0;
  WORD flags = 0;
  UINT id = 0;
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (e.evtype == XI_TouchBegin) {
      if (find_touch(s, e.sourceid, e.detail)) return false;  // the server never begins a touch twice
      id = take_pointer_id(s);
      if (!id) return false;
      touch_pointer p;
      p.id = id;
      p.type = kind;
      p.source = e.sourceid;
      p.touch = e.detail;
      p.down = true;
      p.primary = true;
      p.x0 = e.root_x;
      p.y0 = e.root_y;
      for (const touch_pointer& o : s.pointers)
        if (o.down) p.primary = false;
      s.pointers.push_back(p);
      // A touchpad's contact is offered to the window's manipulation first,
      // as a hit test; a screen's goes down where it lands.
      message = kind == PT_TOUCHPAD ? DM_POINTERHITTEST : WM_POINTERDOWN;
      flags = POINTER_MESSAGE_FLAG_NEW | POINTER_MESSAGE_FLAG_INRANGE | POINTER_MESSAGE_FLAG_INCONTACT |
              POINTER_MESSAGE_FLAG_FIRSTBUTTON | (p.primary ? POINTER_MESSAGE_FLAG_PRIMARY : 0);
    } else {
      touch_pointer* p = find_touch(s, e.sourceid, e.detail);
      if (!p) return false;
      id = p->id;
      if (std::fabs(e.root_x - p->x0) > TAP_SLOP || std::fabs(e.root_y - p->y0) > TAP_SLOP) p->no_tap = true;
      const WORD primary = p->primary ? POINTER_MESSAGE_FLAG_PRIMARY : 0;
      if (e.evtype == XI_TouchUpdate) {
        message = WM_POINTERUPDATE;
        flags =
            POINTER_MESSAGE_FLAG_INRANGE | POINTER_MESSAGE_FLAG_INCONTACT | POINTER_MESSAGE_FLAG_FIRSTBUTTON | primary;
      } else {
        message = WM_POINTERUP;
        flags = primary;
        p->down = false;
      }
    }
  }
  return PostMessageW(h, message, MAKEWPARAM(int(id), flags), screen_point(e.root_x, e.root_y)) != FALSE;
}

}  // namespace platform
