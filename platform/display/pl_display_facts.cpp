/*
 * Answers what the screen and its input devices are like, from the X server or from facts a test
 * has set. current_display_facts hands out the reading its thread already holds, and otherwise
 * takes a new one through read_facts. A display_facts_reading object holds one reading for its
 * scope, so code that asks several times on that thread sees the same values and costs one round
 * of server requests.
 */
#include "platform/display/pl_display_facts.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>

#include <atomic>
#include <mutex>

#include "platform/display/pl_display.h"

namespace platform {

namespace {

// Guards faked and fake together; reading_count is atomic and changes outside the lock.
std::mutex fake_lock;
bool faked = false;
display_facts fake;
std::atomic<int> reading_count{0};

// The reading a display_facts_reading of this thread holds.
thread_local const display_facts* held = nullptr;

// Starts from the whole screen, so each early return leaves a usable area.
void read_work_area(Display* d, display_facts& f) {
  f.work_left = 0;
  f.work_top = 0;
  f.work_right = f.screen_width;
  f.work_bottom = f.screen_height;
  const Atom workarea = XInternAtom(d, "_NET_WORKAREA", True);
  if (!workarea) return;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, DefaultRootWindow(d), workarea, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) != Success ||
      !data)
    return;
  if (format == 32 && count >= 4) {
    // Xlib delivers format 32 items as an array of long, even where long is 64 bits wide, so the
    // data must not be read as 32-bit words.
    const long* v = reinterpret_cast<const long*>(data);
    f.work_left = int(v[0]);
    f.work_top = int(v[1]);
    // The property holds x, y, width and height, while the facts hold edges: 0, 30, 1920, 1050
    // gives right 1920 and bottom 1080.
    f.work_right = int(v[0] + v[2]);
    f.work_bottom = int(v[1] + v[3]);
  }
  XFree(data);
}

void read_devices(Display* d, display_facts& f) {
  int opcode = 0, event = 0, error = 0, major = 2, minor = 2;
  if (!XQueryExtension(d, "XInputExtension", &opcode, &event, &error) || XIQueryVersion(d, &major, &minor) != Success)
    return;
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(d, XIAllDevices, &count);
  if (!devices) return;
  for (int i = 0; i < count; ++i) {
    const XIDeviceInfo& dev = devices[i];
    // Master devices are passed over. A floating slave starts with pointer false, so it can add
    // touch bits but no mouse or wheel.
    if (dev.use != XISlavePointer && dev.use != XIFloatingSlave) continue;
    bool pointer = dev.use == XISlavePointer;
    for (int c = 0; c < dev.num_classes; ++c) {
      const XIAnyClassInfo* any = dev.classes[c];
      if (any->type == XIButtonClass) {
        // X reports wheel steps as presses of buttons 4 and up, so a pointer with three buttons
        // has no wheel.
        if (reinterpret_cast<const XIButtonClassInfo*>(any)->num_buttons > 3) f.wheel = f.wheel || pointer;
      } else if (any->type == XIScrollClass) {
        const auto* s = reinterpret_cast<const XIScrollClassInfo*>(any);
        f.wheel = f.wheel || pointer;
        if (s->scroll_type == XIScrollTypeHorizontal) f.horizontal_wheel = f.horizontal_wheel || pointer;
      } else if (any->type == XITouchClass) {
        const auto* t = reinterpret_cast<const XITouchClassInfo*>(any);
        // Bits add up over all devices: a direct touch screen with ten touches gives 0x41.
        f.digitizer |= t->mode == XIDirectTouch ? 0x01 : 0x02;
        if (t->num_touches > 1) f.digitizer |= 0x40;
        pointer = false;  // a touch device is no mouse
      }
    }
    f.mouse = f.mouse || pointer;
  }
  XIFreeDeviceInfo(devices);
}

int bits_of_default_depth(Display* d) {
  const int depth = DefaultDepth(d, DefaultScreen(d));
  int count = 0;
  // The depth itself stands when no format matches; depth 24 is commonly stored in 32 bits per
  // pixel.
  int bits = depth;
  if (XPixmapFormatValues* formats = XListPixmapFormats(d, &count)) {
    for (int i = 0; i < count; ++i)
      if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    XFree(formats);
  }
  return bits;
}

display_facts read_facts() {
  // Counts faked readings too, but not answers served from a held one.
  ++reading_count;
  {
    std::lock_guard<std::mutex> g(fake_lock);
    if (faked) return fake;
  }
  display_facts f;
  Display* d = x_display();
  if (!d) return f;
  const int screen = DefaultScreen(d);
  f.screen_width = DisplayWidth(d, screen);
  f.screen_height = DisplayHeight(d, screen);
  f.width_mm = DisplayWidthMM(d, screen);
  f.height_mm = DisplayHeightMM(d, screen);
  read_work_area(d, f);
  f.monitors = 1;
  int rr_event = 0, rr_error = 0;
  if (XRRQueryExtension(d, &rr_event, &rr_error)) {
    int n = 0;
    if (XRRMonitorInfo* m = XRRGetMonitors(d, DefaultRootWindow(d), True, &n)) {
      if (n > 0) f.monitors = n;
      XRRFreeMonitors(m);
    }
  }
  read_devices(d, f);
  f.bits_per_pixel = bits_of_default_depth(d);
  return f;
}

}  // namespace

display_facts current_display_facts() { return held ? *held : read_facts(); }

display_facts_reading::display_facts_reading() {
  // A nested object leaves outermost_ unset, so its end does not drop the outer reading.
  if (held) return;
  facts_ = read_facts();
  held = &facts_;
  outermost_ = true;
}

display_facts_reading::~display_facts_reading() {
  // held is per thread, so the object must end on the thread that made it, or that thread keeps a
  // dangling pointer.
  if (outermost_) held = nullptr;
}

namespace display_test {
// Copies the facts, so the caller's record may go away; null returns to real readings. A reading
// already held keeps its old values.
void set_facts(const display_facts* facts) {
  std::lock_guard<std::mutex> g(fake_lock);
  faked = facts != nullptr;
  if (facts) fake = *facts;
}
int readings() { return reading_count.load(); }
}  // namespace display_test

}  // namespace platform
