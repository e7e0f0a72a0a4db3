// Input for an engine window: window-relative points to the screen and
// back (mirrored in a right-to-left window), the engine's key-state word
// and key codes of the platform's input words, activation and the focus,
// the mouse capture, the cursor, what is under the pointer, and the focus
// moving between the window and the windows it hosts.
#include "engine/win/win_window.h"

#include "engine/html/behaviors/html_key_table.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view_callback.h"

namespace mswin {

namespace {

// The high bit means the key is held; the low bit carries other information and is masked off, so
// 0x8001 is down and 0x0001 is not.
bool is_down(short state) { return (state & 0x8000) != 0; }

// The low byte is ignored, so 0xFF515700 to 0xFF5157FF all match. The extra info is that of the
// last message this thread retrieved.
bool is_pen_or_touch_message() { return (uintptr_t(GetMessageExtraInfo()) & 0xFFFFFF00u) == 0xFF515700u; }

template <class GET> uint32_t key_state_of(GET get, LPARAM lp) {
  uint32_t s = 0;
  if (is_down(get(VK_SHIFT))) s |= html::KEY_STATE_SHIFT;
  if (is_down(get(VK_RSHIFT))) s |= html::KEY_STATE_RIGHT_SHIFT;
  if (is_down(get(VK_CONTROL))) s |= html::KEY_STATE_CONTROL;
  if (is_down(get(VK_MENU))) s |= html::KEY_STATE_ALT;
  if (is_down(get(VK_LWIN)) || is_down(get(VK_RWIN))) s |= html::KEY_STATE_COMMAND;
  // Bit 24 of a keystroke message's lParam is the extended-key flag.
  if (uintptr_t(lp) & (uintptr_t(1) << 24)) s |= html::KEY_STATE_EXTENDED;
  return s;
}

int client_width(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  return r.right - r.left;
}

}  // namespace

// --- coordinates and input words ---------------------------------------------------------------------

POINT window_origin(HWND h, bool client) {
  POINT o{0, 0};
  // A minimized window is parked away from its real place, so the restored position is used; if
  // that cannot be read the origin stays 0,0.
  if (IsIconic(h) || !IsWindowVisible(h)) {
    WINDOWPLACEMENT wp{sizeof(WINDOWPLACEMENT), 0, 0, {}, {}, {}};
    if (GetWindowPlacement(h, &wp)) o = POINT{wp.rcNormalPosition.left, wp.rcNormalPosition.top};
  } else if (client) {
    ClientToScreen(h, &o);
  } else {
    RECT r{};
    GetWindowRect(h, &r);
    o = POINT{r.left, r.top};
  }
  return o;
}

// Its own inverse, so both conversions below share it: with a client width of 200, x 10 becomes
// 191, and 191 becomes 10 again.
void mirror_x_for_rtl(HWND h, POINT& pt) {
  if (uintptr_t(GetWindowLongPtrW(h, GWL_EXSTYLE)) & WS_EX_LAYOUTRTL) pt.x = client_width(h) - pt.x + 1;
}

// Mirroring works on window-relative x, so it comes before the origin is added here and after it
// is subtracted in screen_to_window_point.
void client_to_screen(HWND h, POINT& pt, bool client) {
  mirror_x_for_rtl(h, pt);
  const POINT o = window_origin(h, client);
  pt.x += o.x;
  pt.y += o.y;
}

void screen_to_window_point(HWND h, POINT& pt, bool client) {
  const POINT o = window_origin(h, client);
  pt.x -= o.x;
  pt.y -= o.y;
  mirror_x_for_rtl(h, pt);
}

// Reads the keys as they are at this moment, whatever message is being handled.
uint32_t key_state_now(LPARAM lp) {
  uint32_t s = key_state_of([](int vk) { return GetAsyncKeyState(vk); }, lp);
  if (is_pen_or_touch_message()) s |= html::KEY_STATE_PLATFORM;
  return s;
}

// Reads the keys as of the last message taken from the queue, so a key released since then still
// counts as held for the input being handled.
uint32_t key_state_queued(LPARAM lp) {
  return key_state_of([](int vk) { return GetKeyState(vk); }, lp);
}

// The eight edge and corner hit codes are consecutive, from HTLEFT (10) to HTBOTTOMRIGHT (17).
bool is_sizing_border_hit(LRESULT code) { return code >= HTLEFT && code <= HTBOTTOMRIGHT; }

int16_t translate_key_code(WPARAM vk, LPARAM lp) {
  const bool extended = (uintptr_t(lp) >> 24) & 1;
  UINT key = UINT(vk);
  switch (key) {
    // The extended bit does not tell the two shift keys apart, so the scan code in bits 16 to 23
    // does: an lParam of 0x00360001 gives 0x36, which maps to VK_RSHIFT.
    case VK_SHIFT: key = MapVirtualKeyW(UINT((uintptr_t(lp) >> 16) & 0xFF), MAPVK_VSC_TO_VK_EX); break;
    case VK_CONTROL: key = extended ? VK_RCONTROL : VK_LCONTROL; break;
    case VK_MENU: key = extended ? VK_RMENU : VK_LMENU; break;
    default: break;
  }
  return html::key_table_code(key);
}

// The codes lie as on a numeric keypad, 7 8 9 along the top and 1 2 3 along the bottom; 0 means no
// known edge.
int sizing_edge_code(WPARAM edge) {
  switch (edge) {
    case WMSZ_LEFT: return 4;
    case WMSZ_RIGHT: return 6;
    case WMSZ_TOP: return 8;
    case WMSZ_TOPLEFT: return 7;
    case WMSZ_TOPRIGHT: return 9;
    case WMSZ_BOTTOM: return 2;
    case WMSZ_BOTTOMLEFT: return 1;
    case WMSZ_BOTTOMRIGHT: return 3;
    default: return 0;
  }
}

// --- activation and focus ----------------------------------------------------------------------------------

bool window::activate(bool to_foreground) {
  HWND h = handle();
  if (!h) return false;
  if (to_foreground)
    SetForegroundWindow(h);
  else
    SetActiveWindow(h);
  // True says only that there was a window to activate, not that the system granted it.
  return true;
}

bool window::set_focus_element(html::element* e, uint32_t cause, bool forced) {
  HWND h = handle();
  // SetFocus delivers its focus messages before it returns, so their handlers run ahead of the
  // base call. A null element or a hidden window leaves the native focus alone.
  if (e && h && GetFocus() != h && is_shown()) SetFocus(h);
  return dvjs::xview::set_focus_element(e, cause, forced);
}

bool window::set_focus(html::element* e, uint32_t cause, bool forced) {
  HWND h = handle();
  // Only an unforced request for an element may bring the window to the front;
  // focus_hosting_element passes forced and so skips this.
  if (h && is_window_enabled() && is_shown() && !forced && e && GetForegroundWindow() != h) SetForegroundWindow(h);
  return dvjs::xview::set_focus(e, cause, forced);
}

// --- input -------------------------------------------------------------------------------------------------------

void window::set_capture(html::element* e) {
  if (in_non_client_mouse) return;
  dvjs::xview::set_capture(e);
  if (!handle()) return;
  // No element is no capture: the window lets the pointer go, else every
  // button release would leave it holding the pointer and the program's
  // other windows would hear no mouse at all.
  if (e)
    SetCapture(handle());
  else if (GetCapture() == handle())
    ReleaseCapture();
}

void window::release_capture(html::element* e) {
  if (in_non_client_mouse) return;
  dvjs::xview::release_capture(e);
  // ReleaseCapture would drop the capture of whichever window of the thread holds it, hence the
  // ownership test.
  if (handle() && GetCapture() == handle()) ReleaseCapture();
}

void window::set_cursor(gool::cursor* c) {
  if (in_non_client_mouse) return;
  // Remembered even when null or without a native handle, while the cursor on screen then stays as
  // it was.
  cursor = c;
  if (c && c->handle) SetCursor(c->handle);
}

// On success pt is relative to the window. If the pointer is over something foreign to this view,
// the result is null and pt holds screen coordinates; if the position cannot be read, pt is
// unchanged.
html::element* window::update_hover_from_cursor(html::pointi& pt) {
  POINT p{0, 0};
  if (!GetCursorPos(&p)) return nullptr;
  pt = html::pointi(p.x, p.y);
  HWND under = WindowFromPoint(p);
  html::element* target = nullptr;
  if (under == handle())
    target = doc();
  else if (under)
    target = find_element_by_window(this, under);
  if (!target || target->get_view() != this) return nullptr;
  screen_to_window_point(handle(), p, frame_type == 0);
  pt = html::pointi(p.x, p.y);
  return find_element_at(pt, true);
}

bool window::is_point_over(int x, int y) {
  HWND under = WindowFromPoint(POINT{x, y});
  if (!under) return false;
  if (under == handle()) return true;
  html::element* e = find_element_by_window(this, under);
  html::document* root = doc();
  if (!e || !root) return false;
  // A hosted window counts only while its element is still attached to the current document, so
  // the walk must reach the root.
  for (html::element* p = e; p; p = p->parent_element())
    if (p == root) return true;
  return false;
}

bool window::on_focus_from(HWND from) {
  for (HWND h = from; h; h = GetParent(h))
    if (h == handle()) return true;
  // Focus gained by a click skips the initial focus, which would otherwise move it to an element
  // the user did not click.
  if (focus_by_mouse.is_defined() && focus_by_mouse.val()) return true;
  return set_initial_focus(true);
}

bool window::on_focus_wrap(bool forward) {
  HWND h = handle();
  if (!h) return false;
  if (platform::embed_focus_next(h, forward)) return true;
  // Inside another program's plain window the host is asked whether it
  // takes the keys back; then the parent has them.
  if (!platform::in_plain_parent(h)) return false;
  html::view_callback* cb = get_callback();
  // The parent gets the focus only after the callback agrees; without a callback the answer is
  // false and the focus stays.
  return cb && cb->on_child_focus_leaving(forward) && platform::give_focus_to_parent(h);
}

bool window::focus_hosting_element(HWND to) {
  for (HWND h = to; h; h = GetParent(h)) {
    // Reaching this window proves that the target lies inside it. If no element hosts the target,
    // the initial focus is set instead.
    if (h == handle()) {
      if (html::element* e = find_element_by_window(this, to)) return set_focus(e, 0, true);
      break;
    }
  }
  return set_initial_focus(false);
}

}  // namespace mswin
