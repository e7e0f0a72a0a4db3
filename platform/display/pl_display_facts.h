// What the screen and the desktop tell of themselves for the window's media
// features: the screen's size, the work area, the monitors, the pointing
// devices, the colour depth and the physical size. GetSystemMetrics,
// SystemParametersInfoW and GetDeviceCaps (pl_display.h) answer from these.
//
// Read afresh on every call from the X server (but while a
// display_facts_reading lives on the thread): the screen's size, the
// first work area of _NET_WORKAREA (else the whole screen), the RandR
// monitors (at least 1), the XInput2 devices (a slave pointer: a mouse;
// one with a scroll class or more than 3 buttons: a wheel, with a
// horizontal wheel when it scrolls horizontally; a direct-touch device: an
// integrated touch screen, a dependent one: an external digitizer, more
// than one touch point: multi-touch), the bits per pixel of the pixmap
// format of the default depth (32 at depth 24) and the screen's size in
// millimetres. Headless every count is 0 and every flag false.
//
// What the desktop does not tell is false (pens, a slow machine); high
// contrast, a screen reader and the animations come from the desktop's
// settings (pl_desktop.h, pl_screen_reader.h). Tests replace the facts
// through display_test.
#pragma once

namespace platform {

struct display_facts {
  int screen_width = 0, screen_height = 0;
  int work_left = 0, work_top = 0, work_right = 0, work_bottom = 0;
  int monitors = 0;
  bool mouse = false, wheel = false, horizontal_wheel = false;
  int digitizer = 0;  // NID_* bits: 0x01 integrated touch, 0x02 external touch, 0x40 multi-input
  int bits_per_pixel = 0;
  int width_mm = 0, height_mm = 0;
};

display_facts current_display_facts();

// While one lives on a thread, current_display_facts() on that thread
// answers from the one reading it took when it was made, so that a caller
// that asks many metrics at once (a window's media features: some twelve
// GetSystemMetrics and GetDeviceCaps calls, each of several round trips to
// the server) reads them once. One made while another lives takes no
// reading of its own. Misuse: facts held across a change of the display
// (a monitor plugged in) answer the old ones until it goes.
class display_facts_reading {
 public:
  display_facts_reading();
  ~display_facts_reading();
  display_facts_reading(const display_facts_reading&) = delete;
  display_facts_reading& operator=(const display_facts_reading&) = delete;

 private:
  display_facts facts_;
  bool outermost_ = false;
};

namespace display_test {
// The facts every call answers from now on; null gives the server's back.
void set_facts(const display_facts* facts);
// The readings taken so far (of the set facts or the server's).
int readings();
}  // namespace display_test

}  // namespace platform
