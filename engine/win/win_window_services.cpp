// The services an engine window offers the document and its scripts: the
// native scroll bars (their numbers, and their messages as scroll events),
// hot keys, asking for the user's attention, the work area, the icon in the
// desktop's notification area, the context menu in a popup window, and the
// timers that run the view's idle work, its animations and its own timers.
#include "engine/html/view/html_view_registry.h"
#include "engine/win/win_touch_keyboard.h"
#include "engine/win/win_window.h"

#include "engine/gool/gool_icon.h"

#include <algorithm>

#include "engine/html/behaviors/html_key_table.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_popup_placement.h"
#include "engine/win/win_frame.h"
#include "engine/win/win_globals.h"
#include "platform/cursor/pl_cursor.h"
#include "platform/window/pl_monitor.h"

namespace mswin {

// --- scroll bars -----------------------------------------------------------------------------------------------------

html::pointi window::get_scroll_info() {
  // A side with no bar, or a window with no handle, leaves its coordinate at the value the point
  // was built with.
  html::pointi at;
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  if (handle() && GetScrollInfo(handle(), SB_HORZ, &si)) at.x = si.nPos;
  si.nPos = 0;
  if (handle() && GetScrollInfo(handle(), SB_VERT, &si)) at.y = si.nPos;
  return at;
}

namespace {
// Scrollable means the page is smaller than the range: a page of 300 in a range of 0 to 500 is, a
// page of 500 is not. When the bar can't be read the result is false and out is left untouched, so
// callers must not use it then.
bool scrollable(HWND h, int bar, bool& out) {
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_PAGE | SIF_RANGE, 0, 0, 0, 0, 0};
  if (!h || !GetScrollInfo(h, bar, &si)) return false;
  out = int(si.nPage) < si.nMax - si.nMin;
  return true;
}
}  // namespace

bool window::is_h_scrollable(bool& out) { return scrollable(handle(), SB_HORZ, out); }
bool window::is_v_scrollable(bool& out) { return scrollable(handle(), SB_VERT, out); }

bool window::on_scroll_message(bool vertical, WPARAM wp, LPARAM) {
  // set_scroll_bar raises this guard while it changes a bar, so a scroll message sent from inside
  // that change does not reach the document as if the user had scrolled.
  if (scroll_update_guard) return false;
  int code;
  switch (LOWORD(wp)) {
    case SB_LINEUP: code = html::SCROLL_CODE_STEP_MINUS; break;
    case SB_LINEDOWN: code = html::SCROLL_CODE_STEP_PLUS; break;
    case SB_PAGEUP: code = html::SCROLL_CODE_PAGE_MINUS; break;
    case SB_PAGEDOWN: code = html::SCROLL_CODE_PAGE_PLUS; break;
    case SB_THUMBTRACK: code = html::SCROLL_CODE_NOTIFICATION; break;
    case SB_TOP: code = html::SCROLL_CODE_HOME; break;
    case SB_BOTTOM: code = html::SCROLL_CODE_END; break;
    default: return false;
  }
  int pos = HIWORD(wp);
  // The message carries only 16 bits of position, so a thumb at 70000 would arrive as 4464. While
  // the thumb is dragged the full 32-bit position is read from the bar instead.
  if (code == html::SCROLL_CODE_NOTIFICATION) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
    GetScrollInfo(handle(), vertical ? SB_VERT : SB_HORZ, &si);
    pos = si.nTrackPos;
  }
  html::document* d = doc();
  if (!d) return false;
  html::event_scroll evt(d, uint32_t(code), vertical, pos, html::SCROLL_SOURCE_UNKNOWN, 0);
  return element_on_scroll(d, evt);
}

// --- window services -----------------------------------------------------------------------------------------

uint32_t window::register_hotkey(uint32_t id, uint32_t key, uint32_t modifiers) {
  // The result is the id on success and 0 on failure, including a key that has no virtual key. The
  // id comes back in WM_HOTKEY and is what unregister_hotkey needs.
  const uint32_t vk = html::key_table_virtual_key(int16_t(key));
  if (!vk || !handle()) return 0;
  // Holding the keys down gives one WM_HOTKEY, not a stream of them.
  UINT mods = MOD_NOREPEAT;
  // Bit 0x20 matters only together with 0x04: modifiers 0x05 give MOD_ALT, 0x8000 and MOD_CONTROL,
  // while 0x25 gives the same without 0x8000.
  if (modifiers & 0x04) mods |= MOD_ALT | ((modifiers & 0x20) ? 0 : 0x8000);
  if (modifiers & 0x01) mods |= MOD_CONTROL;
  if (modifiers & 0x02) mods |= MOD_SHIFT;
  if (modifiers & 0x10) mods |= MOD_WIN;
  return RegisterHotKey(handle(), int(id), mods, vk) ? id : 0;
}

bool window::unregister_hotkey(uint32_t id) { return handle() && UnregisterHotKey(handle(), int(id)); }

namespace {

// Measures the client area before and after the change. The result tells whether the other
// dimension changed: a horizontal bar 17 high that appears in a client area 400 high leaves 383,
// so the caller gets true and the new size. On false for a missing handle, size is not written.
bool set_scroll_bar(window* w, int bar, int min, int max, bool always_shown, html::sizei& size) {
  HWND h = w->handle();
  if (!h) return false;
  // The old value is put back at the end, not plain false, so a nested call does not lift the
  // guard of the outer one.
  const bool was = w->scroll_update_guard;
  w->scroll_update_guard = true;
  RECT rc{};
  GetClientRect(h, &rc);
  const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | (always_shown ? SIF_DISABLENOSCROLL : 0u), 0, 0, 0, 0, 0};
  // A client area of one pixel or less gets an empty range and no redraw. Otherwise the page is
  // the client size, so content that fits hides the bar, or disables it when it is always shown.
  if (cx > 1 && cy > 1) {
    si.nMin = min;
    si.nMax = max;
    si.nPage = UINT(bar == SB_HORZ ? cx : cy);
    SetScrollInfo(h, bar, &si, TRUE);
  } else {
    SetScrollInfo(h, bar, &si, FALSE);
  }
  GetClientRect(h, &rc);
  size = html::sizei(rc.right - rc.left, rc.bottom - rc.top);
  w->scroll_update_guard = was;
  // The bar of one side takes room from the other.
  return bar == SB_HORZ ? size.y != cy : size.x != cx;
}

}  // namespace

bool window::set_h_scroll_info(int min, int max, bool always_shown, html::sizei& size) {
  return set_scroll_bar(this, SB_HORZ, min, max, always_shown, size);
}

bool window::set_v_scroll_info(int min, int max, bool always_shown, html::sizei& size) {
  return set_scroll_bar(this, SB_VERT, min, max, always_shown, size);
}

void window::set_scroll_pos(int x, int y) {
  HWND h = handle();
  if (!h) return;
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, y, 0};
  const bool moved_v = SetScrollInfo(h, SB_VERT, &si, TRUE) != 0;
  si.nPos = x;
  const bool moved_h = SetScrollInfo(h, SB_HORZ, &si, TRUE) != 0;
  if ((moved_v || moved_h) && doc()) {
    invalidate_area(html::recti());
    replace_popups();
  }
}

bool window::request_attention(int mode) {
  if (!handle()) return false;
  // Mode 1 flashes the taskbar button and mode 2 the caption as well, both until the window comes
  // to the foreground. Every other mode stops the flashing.
  FLASHWINFO fi{sizeof(FLASHWINFO), handle(), FLASHW_STOP, 0, 0};
  if (mode == 1)
    fi = FLASHWINFO{sizeof(FLASHWINFO), handle(), FLASHW_TRAY | FLASHW_TIMERNOFG, 1000, 0};
  else if (mode == 2)
    fi = FLASHWINFO{sizeof(FLASHWINFO), handle(), FLASHW_ALL | FLASHW_TIMERNOFG, 1000, 0};
  return FlashWindowEx(&fi) != 0;
}

namespace {
// The work area of a monitor; false when there is none.
bool work_area_of(HMONITOR m, RECT& out) {
  MONITORINFO mi{};
  mi.cbSize = sizeof(MONITORINFO);
  // On failure out keeps its old value, which get_screen_box relies on.
  if (!m || !GetMonitorInfoW(m, &mi)) return false;
  out = mi.rcWork;
  return true;
}
}  // namespace

html::recti window::get_screen_box() {
  RECT work{};
  // The primary monitor's area is the fallback; the monitor nearest the window overwrites it when
  // it can be read.
  work_area_of(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), work);
  if (handle()) work_area_of(MonitorFromWindow(handle(), MONITOR_DEFAULTTONEAREST), work);
  return html::recti(work.left, work.top, work.right, work.bottom);
}

// Unlike get_screen_box, this measures the primary monitor wherever the window is.
html::sizei window::get_work_area_size() {
  RECT work{};
  if (!work_area_of(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), work)) return html::sizei();
  return html::sizei(work.right - work.left, work.bottom - work.top);
}

namespace {
NOTIFYICONDATAW tray_record(window* w, const tool::ustring& tip) {
  NOTIFYICONDATAW nd{};
  nd.cbSize = sizeof(NOTIFYICONDATAW);
  nd.hWnd = w->handle();
  // The shell knows the icon by window and uID together, so adding, modifying and deleting must
  // all use this same pair.
  nd.uID = 0;
  nd.uCallbackMessage = msg_tray_callback;
  nd.uFlags = NIF_MESSAGE;
  // The picture: the one made for the tray, else the window's small icon,
  // else its large one, else the program's frame icon.
  HICON icon = w->tray_icon_made;
  if (!icon) icon = reinterpret_cast<HICON>(SendMessageW(w->handle(), WM_GETICON, ICON_SMALL, 0));
  if (!icon) icon = reinterpret_cast<HICON>(SendMessageW(w->handle(), WM_GETICON, ICON_BIG, 0));
  if (!icon) icon = frame_icon(u"DRAVIN-FRAME-ICON-SMALL");
  if (icon) {
    nd.hIcon = icon;
    nd.uFlags |= NIF_ICON;
  }
  if (tip.length()) {
    // szTip holds 128 units. A tip of 300 is cut to 127, and the zeroed record supplies the
    // terminator.
    const int n = tip.length() < 127 ? tip.length() : 127;
    for (int i = 0; i < n; ++i) nd.szTip[i] = tip.c_str()[i];
    nd.uFlags |= NIF_TIP;
  }
  return nd;
}
}  // namespace

bool window::show_tray_icon(const tool::ustring& tip) {
  if (!handle()) return false;
  // An empty tip keeps the one set before.
  if (tip.length()) tray_tip = tip;
  // The shell broadcasts this message when the taskbar is created anew; process_message answers it
  // with update_tray_icon.
  if (taskbar_created_message.is_undefined()) taskbar_created_message = int(RegisterWindowMessageW(u"TaskbarCreated"));
  const NOTIFYICONDATAW nd = tray_record(this, tray_tip);
  const bool shown = tray_icon_shown.is_defined() && tray_icon_shown.val();
  if (!Shell_NotifyIconW(shown ? NIM_MODIFY : NIM_ADD, &nd)) return false;
  tray_icon_shown = 1;
  return true;
}

bool window::show_tray_icon(gool::image* img, const tool::ustring& tip) {
  if (!handle()) return false;
  HICON made = img ? gool::icon_from_bitmap(gool::bitmap_from_image(img, gool::sizei(64, 64)), 0, 0) : nullptr;
  // A picture that can't be converted leaves the current icon as it was. A null image is no
  // failure: it drops the made icon, and tray_record falls back to the window's own.
  if (img && !made) return false;
  HICON previous = tray_icon_made;
  // The new icon must be in place before the call, because tray_record reads this field. The
  // previous one is destroyed only after the shell has been given its replacement.
  tray_icon_made = made;
  const bool shown = show_tray_icon(tip);
  if (previous) DestroyIcon(previous);
  return shown;
}

bool window::remove_tray_icon() {
  if (tray_icon_shown.is_defined() && tray_icon_shown.val()) {
    const NOTIFYICONDATAW nd = tray_record(this, tool::ustring());
    Shell_NotifyIconW(NIM_DELETE, &nd);
    tray_icon_shown = 0;
  }
  // The window owns this icon. It goes after the delete record, which still refers to it.
  if (tray_icon_made) DestroyIcon(tray_icon_made);
  tray_icon_made = nullptr;
  return true;
}

bool window::update_tray_icon() {
  if (!(tray_icon_shown.is_defined() && tray_icon_shown.val())) return false;
  // A new taskbar has no record of the icon, so modifying would fail: it is added again, after a
  // delete whose result does not matter.
  const NOTIFYICONDATAW nd = tray_record(this, tray_tip);
  Shell_NotifyIconW(NIM_DELETE, &nd);
  return Shell_NotifyIconW(NIM_ADD, &nd) != 0;
}

// --- timers and idle work ---------------------------------------------------------------------------------------

void window::schedule_idle() {
  HWND h = handle();
  if (!h) return;
  // Timer messages come only when the queue holds nothing else, so piled-up work is posted as
  // msg_idle to get its turn among the other messages.
  if (check_idle_pileup()) {
    PostMessageW(h, msg_idle, 0, 0);
    return;
  }
  if (!idle_timer_id) idle_timer_id = SetTimer(h, IDLE_TIMER_ID, 10, &window::idle_timer_proc);
}

void window::post_wakeup() {
  if (HWND h = handle()) PostMessageW(h, msg_idle, 0, 0);
}

void window::run_idle_work() {
  // the idle timer keeps coming; the work waits for the script's wait
  if (held_by_script_wait()) return;
  // A functor may close the window; this handle keeps the object alive until the method ends.
  tool::handle<window> self(this);
  run_posted_functors();
  process_idle();
  // Taken only after the work has run, so the functors are not called under this lock. The timer
  // stops when nothing is pending or the window is closing, and the zeroed id lets schedule_idle
  // start it again.
  tool::mutex_guard g(&posted_lock);
  if (pending_idle_count() == 0 || (closing.is_defined() && closing.val())) {
    if (idle_timer_id && handle()) KillTimer(handle(), IDLE_TIMER_ID);
    idle_timer_id = 0;
  }
}

void window::idle_timer_proc(HWND h, UINT, uintptr_t, DWORD) {
  if (tool::handle<window> w = window_from_hwnd(h))
    w->run_idle_work();
  else
    KillTimer(h, IDLE_TIMER_ID);
}

bool window::request_animation_frame() {
  if (!anim_timer_id && handle())
    anim_timer_id = SetTimer(handle(), ANIMATION_TIMER_ID, 10, &window::animation_timer_proc);
  animation_frame_pending = true;
  return true;
}

void window::animation_timer_proc(HWND h, UINT, uintptr_t, DWORD) {
  tool::handle<window> w = window_from_hwnd(h);
  if (!w) {
    KillTimer(h, ANIMATION_TIMER_ID);
    return;
  }
  // A timer with its own callback bypasses window_proc, so the current view that process_message
  // would set has to be set here.
  html::current_view_guard current(w);
  // The tick answers the frame asked for; a frame the step asks for again
  // (or a running animation) keeps the timer, and with neither it stops:
  // a window that animates nothing is not woken.
  w->animation_frame_pending = false;
  // The flag is cleared before this step, since the step may call request_animation_frame;
  // clearing it afterwards would lose that request and stop the timer.
  w->on_animation_timer();
  if (!w->has_animations() && !w->animation_frame_pending) {
    w->anim_timer_id = 0;
    KillTimer(h, ANIMATION_TIMER_ID);
  }
}

// Zero ms stops the timer, and 3 ms becomes 10. With no callback the tick arrives as WM_TIMER and
// reaches on_timer through process_message. Setting an id already in use on this window replaces
// that timer, so uid must differ from IDLE_TIMER_ID and ANIMATION_TIMER_ID.
void window::set_window_timer(uint32_t uid, uint32_t ms, uint32_t*) {
  HWND h = handle();
  if (!h) return;
  if (ms)
    SetTimer(h, uid, ms < 10 ? 10 : ms, nullptr);
  else
    KillTimer(h, uid);
}

bool window::on_timer_message(WPARAM id, LPARAM) { return on_timer(uint32_t(id)); }

bool window::ask_callback_command(html::element* e, tool::slice<char16_t> text) {
  // The view's own handling comes first. Only a command it does not take moves the touch keyboard:
  // text shows it, empty text hides it.
  if (html::view::ask_callback_command(e, text)) return true;
  if (text.length)
    show_touch_keyboard();
  else
    hide_touch_keyboard();
  return true;
}

}  // namespace mswin
