// The state of an engine window as the document and its scripts see it:
// its position and size, the size limits and the sizing rule, its place,
// shown state (normal, minimized, maximized, full screen, hidden) and
// frame, the switches that are style bits of the native window, its
// caption and icon, its workspace, and the window attributes of the
// document's root element.
#include "engine/win/win_window.h"

#include "engine/gool/gool_icon.h"
#include "engine/gool/gool_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_application.h"
#include "engine/win/win_globals.h"
#include "engine/win/win_window_controls.h"
#include "platform/cursor/pl_cursor.h"
#include "platform/display/pl_display.h"
#include "platform/dwm/pl_dwm.h"
#include "platform/window/pl_monitor.h"

namespace mswin {

namespace {

// A root attribute read as a boolean: absent gives the default; "false",
// "no", "off" and "0" (in any case) are false, any other value true.
bool attribute_flag(html::element* e, const char* name, bool def) {
  const html::symbol_v sym(gool::symbol_of(tool::string(name)).id());
  if (e->attributes.find(sym) < 0) return def;
  tool::string v;
  for (char16_t c : e->attributes.get(sym).chars()) v += char(c >= 'A' && c <= 'Z' ? c + 32 : c < 0x80 ? c : '?');
  return !(v == "false" || v == "no" || v == "off" || v == "0");
}

// Sets or clears style bits of the window (GWL_STYLE or GWL_EXSTYLE); the
// style is written only when it changes. False without a native window.
bool set_style_bits(HWND h, int which, uintptr_t bits, bool on) {
  if (!h) return false;
  const uintptr_t was = uintptr_t(GetWindowLongPtrW(h, which));
  const uintptr_t now = on ? was | bits : was & ~bits;
  if (now != was) SetWindowLongPtrW(h, which, intptr_t(now));
  return true;
}

}  // namespace

// --- geometry ------------------------------------------------------------------------------------------------

html::pointi window::get_window_position() {
  HWND h = handle();
  if (!h) return html::pointi();
  POINT o = window_origin(h, false);
  return html::pointi(o.x, o.y);
}

html::pointi window::get_client_position() {
  HWND h = handle();
  if (!h) return html::pointi();
  POINT p{0, 0};
  client_to_screen(h, p, frame_type == 0);
  return html::pointi(p.x, p.y);
}

html::pointi window::get_cursor_position() {
  HWND h = handle();
  POINT p{0, 0};
  if (!h || !GetCursorPos(&p)) return html::pointi();
  screen_to_window_point(h, p, frame_type == 0);
  return html::pointi(p.x, p.y);
}

bool window::get_cursor_pos(html::pointi& out) {
  if (!handle()) return false;
  out = get_cursor_position();
  return true;
}

html::sizei window::get_client_size() {
  if ((client_size.x <= 0 || client_size.y <= 0) && handle()) {
    RECT r{};
    GetClientRect(handle(), &r);
    client_size = html::sizei(r.right - r.left, r.bottom - r.top);
  }
  return client_size;
}

html::sizei window::get_window_size() {
  HWND h = handle();
  if (!h) return html::sizei();
  if (IsIconic(h) || !IsWindowVisible(h)) {
    WINDOWPLACEMENT wp{sizeof(WINDOWPLACEMENT), 0, 0, {}, {}, {}};
    if (GetWindowPlacement(h, &wp))
      return html::sizei(wp.rcNormalPosition.right - wp.rcNormalPosition.left,
                         wp.rcNormalPosition.bottom - wp.rcNormalPosition.top);
  }
  RECT r{};
  GetWindowRect(h, &r);
  return html::sizei(r.right - r.left, r.bottom - r.top);
}

// At the window's resolution where the system can answer for one.
int window::get_system_metric(int which) {
  if (dl::GetSystemMetricsForDpi.is_available()) return dl::GetSystemMetricsForDpi.get()(which, UINT(get_ppi().x));
  return GetSystemMetrics(which);
}

int window::scrollbar_thickness(bool vertical) { return get_system_metric(vertical ? SM_CXVSCROLL : SM_CYHSCROLL); }

gool::geom::size_t<int> window::get_ppi() {
  if (resolution.x <= 0 || resolution.y <= 0) {
    UINT dx = 96, dy = 96;
    HWND h = handle();
    HMONITOR m = MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST);
    if (!h || GetDpiForMonitor(m, MDT_EFFECTIVE_DPI, &dx, &dy) != S_OK) dx = dy = 96;
    resolution = gool::geom::size_t<int>(int(dx), int(dy));
  }
  return resolution;
}

// --- size limits and placement -----------------------------------------------------------------------------

bool window::set_min_size(html::sizei s) {
  min_size = (s.x && s.y) ? s : html::sizei(0, 0);
  return true;
}

bool window::set_max_size(html::sizei s) {
  max_size = (s.x && s.y) ? s : html::sizei(0, 0);
  return true;
}

bool window::get_min_size(html::sizei& out) {
  if (!min_size.x || !min_size.y) return false;
  out = min_size;
  return true;
}

bool window::get_max_size(html::sizei& out) {
  if (!max_size.x || !max_size.y) return false;
  out = max_size;
  return true;
}

bool window::is_shown() {
  const int s = get_window_state();
  return s != 2 && s != 4;
}

void window::place_window(const html::recti& r) {
  placed = true;
  if (HWND h = handle())
    SetWindowPos(h, nullptr, r.left(), r.top(), r.width(), r.height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

html::recti window::calc_window_box() {
  RECT r{};
  if (HWND h = handle()) {
    // A child's box is in its parent's coordinates, as SetWindowPos takes
    // it; a top-level window's on the screen.
    WINDOWPLACEMENT wp{sizeof(WINDOWPLACEMENT), 0, 0, {}, {}, {}};
    if ((uintptr_t(GetWindowLongPtrW(h, GWL_STYLE)) & WS_CHILD) && GetWindowPlacement(h, &wp))
      r = wp.rcNormalPosition;
    else
      GetWindowRect(h, &r);
  }
  return html::recti(html::pointi(r.left, r.top), html::sizei(r.right - r.left, r.bottom - r.top));
}

// --- state ------------------------------------------------------------------------------------------------------

int window::get_window_state() {
  HWND h = handle();
  if (!h) return html::WINDOW_STATE_NA;
  if (!IsWindowVisible(h)) return html::WINDOW_HIDDEN;
  // the placement last tracked; before any, the placement now (a window
  // shown from outside the engine's own requests)
  int cmd = last_show_cmd;
  WINDOWPLACEMENT wp{sizeof(WINDOWPLACEMENT), 0, 0, {}, {}, {}};
  if (!cmd && GetWindowPlacement(h, &wp)) cmd = int(wp.showCmd);
  switch (cmd) {
    case SW_SHOWNORMAL: return html::WINDOW_SHOWN;
    case SW_SHOWMINIMIZED: return html::WINDOW_MINIMIZED;
    case SW_SHOWMAXIMIZED:
      return full_screen.is_defined() && full_screen.val() ? html::WINDOW_FULL_SCREEN : html::WINDOW_MAXIMIZED;
    default: return html::WINDOW_HIDDEN;
  }
}

bool window::show_window(int state) {
  HWND h = handle();
  if (!h) return false;
  const uintptr_t ex = uintptr_t(GetWindowLongPtrW(h, GWL_EXSTYLE));
  const uintptr_t style = uintptr_t(GetWindowLongPtrW(h, GWL_STYLE));
  const int current = get_window_state();
  const bool standard_frame = frame_type == 0 || frame_type == 4;
  // Leaving full screen gives the standard frame its caption back.
  if (current == html::WINDOW_FULL_SCREEN && state != html::WINDOW_FULL_SCREEN) {
    if (standard_frame) SetWindowLongPtrW(h, GWL_STYLE, intptr_t((style & ~uintptr_t(WS_POPUP)) | WS_OVERLAPPEDWINDOW));
    SetWindowLongPtrW(h, GWL_EXSTYLE, intptr_t(ex & ~uintptr_t(WS_EX_TOPMOST)));
  }
  full_screen = 0;
  switch (state) {
    case html::WINDOW_STATE_NA: ShowWindow(h, SW_SHOWNA); break;
    case html::WINDOW_SHOWN:
      // A custom frame's styles hold again for a window shown anew.
      if (frame_controls && current == html::WINDOW_HIDDEN) frame_controls->apply_styles(this, frame_type);
      ShowWindow(h,
                 current == html::WINDOW_MAXIMIZED || current == html::WINDOW_FULL_SCREEN ? SW_RESTORE : SW_SHOWNORMAL);
      break;
    case html::WINDOW_MINIMIZED:
      // The pointer leaves whatever it hovered: nothing of the page is
      // under it while the window is down.
      on_mouse(html::MOUSE_LEAVE, 0, 0, html::pointi(-1, -1), 4);
      minimized = 1;
      ShowWindow(h, SW_SHOWMINIMIZED);
      break;
    case html::WINDOW_MAXIMIZED:
      ShowWindow(h, SW_SHOWMAXIMIZED);
      check_hover(false);
      break;
    case html::WINDOW_HIDDEN: ShowWindow(h, SW_HIDE); break;
    case html::WINDOW_FULL_SCREEN: {
      full_screen = 1;
      const uintptr_t now = uintptr_t(GetWindowLongPtrW(h, GWL_STYLE));
      if (standard_frame) SetWindowLongPtrW(h, GWL_STYLE, intptr_t((now & 0xFF30FFFFu) | WS_POPUP));
      const uintptr_t now_ex = uintptr_t(GetWindowLongPtrW(h, GWL_EXSTYLE));
      SetWindowLongPtrW(h, GWL_EXSTYLE, intptr_t(now_ex | WS_EX_TOPMOST));
      ShowWindow(h, SW_SHOWMAXIMIZED);
      break;
    }
    default: after_show(state); return true;
  }
  track_window_state();
  after_show(state);
  return true;
}

void window::after_show(int state) {
  if (frame_type != 4 || tool::get_os_version() < tool::WIN_10) return;
  if (state == html::WINDOW_SHOWN)
    extend_frame_into_client(true);
  else if (state == html::WINDOW_MAXIMIZED)
    extend_frame_into_client(false);
}

void window::extend_frame_into_client(bool on) {
  HWND h = handle();
  if (!h || !dl::DwmExtendFrameIntoClientArea.is_available()) return;
  const int m = on ? 1 : 0;
  const MARGINS margins{m, m, m, m};
  dl::DwmExtendFrameIntoClientArea.get()(h, &margins);
}

bool window::update_dwm_frame(int type, int active_type) {
  if (!dl::DwmExtendFrameIntoClientArea.is_available()) return false;
  HWND h = handle();
  HRESULT hr = S_OK;
  switch (type) {
    case 4: extend_frame_into_client(true); break;
    case 2:
      if (active_type) extend_frame_into_client(false);
      break;
    case 3: {
      // The desktop draws the non-client shadow; one pixel of frame keeps
      // it on while the document draws everything else.
      const int policy = DWMNCRP_ENABLED;
      if (dl::DwmSetWindowAttribute.is_available())
        dl::DwmSetWindowAttribute.get()(h, DWMWA_NCRENDERING_POLICY, &policy, sizeof policy);
      const MARGINS margins{1, 0, 0, 0};
      hr = dl::DwmExtendFrameIntoClientArea.get()(h, &margins);
      break;
    }
    default: break;
  }
  return SUCCEEDED(hr);
}

void window::track_window_state() {
  HWND h = handle();
  int cmd = 0;
  if (h && (IsWindowVisible(h) || (closing.is_defined() && closing.val()))) {
    WINDOWPLACEMENT wp{sizeof(WINDOWPLACEMENT), 0, 0, {}, {}, {}};
    if (GetWindowPlacement(h, &wp)) cmd = int(wp.showCmd);
  }
  if (cmd == last_show_cmd) return;
  last_show_cmd = cmd;
  if (cmd == SW_RESTORE || cmd == SW_SHOWMAXIMIZED || cmd == SW_SHOWNORMAL) {
    if (full_screen.is_defined() && full_screen.val() && cmd != SW_SHOWMAXIMIZED) {
      full_screen = 0;
      if (frame_type == 0 || frame_type == 4) {
        const uintptr_t style = uintptr_t(GetWindowLongPtrW(h, GWL_STYLE));
        SetWindowLongPtrW(h, GWL_STYLE, intptr_t((style & ~uintptr_t(WS_POPUP)) | WS_OVERLAPPEDWINDOW));
      }
      const uintptr_t ex = uintptr_t(GetWindowLongPtrW(h, GWL_EXSTYLE));
      SetWindowLongPtrW(h, GWL_EXSTYLE, intptr_t(ex & ~uintptr_t(WS_EX_TOPMOST)));
    }
    minimized = 0;
    if (html::document* d = doc()) add_to_update(d, html::UPDATE_REPAINT);
  }
  after_show(get_window_state());
  on_window_state_changed();
}

bool window::is_resizable() {
  if (resizable.is_defined()) return resizable.val() != 0;
  const bool def = get_window_type() == html::WINDOW_FRAME;
  bool result = def;
  if (html::document* d = doc()) {
    // Either spelling saying false fixes the frame: each one alone falls
    // back to the same default, so neither may override the other's
    // explicit refusal.
    result = attribute_flag(d, "resizeable", def) && attribute_flag(d, "window-resizable", def);
  }
  resizable = result ? 1 : 0;
  return result;
}

bool window::set_resizable_flag(bool on) {
  html::iwindow::set_resizable_flag(on);
  if (frame_type == 0 || frame_type == 4) set_style_bits(handle(), GWL_STYLE, WS_THICKFRAME, on);
  return true;
}

bool window::set_topmost(bool on) {
  set_style_bits(handle(), GWL_EXSTYLE, WS_EX_TOPMOST, on);
  // The bit alone leaves the window where it is in the stacking order.
  if (HWND h = handle())
    SetWindowPos(h, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  return true;
}
bool window::set_minimizable(bool on) {
  set_style_bits(handle(), GWL_STYLE, WS_MINIMIZEBOX, on);
  return true;
}
bool window::set_maximizable(bool on) {
  set_style_bits(handle(), GWL_STYLE, WS_MAXIMIZEBOX, on);
  return true;
}

void window::set_layered(bool on) {
  set_style_bits(handle(), GWL_EXSTYLE, WS_EX_LAYERED, on);
  html::iwindow::set_layered(on);
}

bool window::set_frame_type(int type) {
  const tool::handle<window> hold(this);
  // The controls of the previous frame give the window its styles back
  // and leave the window-level chain.
  if (frame_controls) {
    const tool::handle<window_controls> gone = frame_controls;
    frame_controls = nullptr;
    detach_window_behavior(gone);
    gone->restore_styles(this);
  }
  detach_window_behavior_by_name(tool::make_slice("window-frame"));
  html::document* d = doc();
  if (!d) return false;
  frame_type = type >= 1 && type <= 4 ? type : 0;
  if (frame_type) {
    frame_controls = new window_controls(frame_type);
    attach_window_behavior(frame_controls);
    frame_controls->apply_styles(this, frame_type);
  }
  update_dwm_frame(type, frame_type);
  on_size(get_client_size());
  add_to_update(d, html::UPDATE_RELAYOUT);
  return true;
}

html::recti window::window_rect_from_client() {
  HWND h = handle();
  if (!h || frame_type != 0) return html::recti(0, 0, 0, 0);
  RECT rc{0, 0, 100, 100};
  DWORD style = DWORD(GetWindowLongPtrW(h, GWL_STYLE));
  // A maximized window has no sizing border.
  if (get_window_state() == html::WINDOW_MAXIMIZED) style &= ~DWORD(WS_THICKFRAME);
  const DWORD ex = DWORD(GetWindowLongPtrW(h, GWL_EXSTYLE));
  if (dl::AdjustWindowRectExForDpi.is_available())
    dl::AdjustWindowRectExForDpi.get()(&rc, style, FALSE, ex, UINT(get_ppi().x));
  else
    AdjustWindowRectEx(&rc, style, FALSE, ex);
  return html::recti(0 - rc.left, 0 - rc.top, rc.right - 100, rc.bottom - 100);
}

bool window::set_window_rect(const html::recti& r, bool client) {
  html::view::set_window_rect(r, client);
  return move_window(r, client);
}

bool window::close_window(bool forced) {
  HWND h = handle();
  if (!h) return false;
  if (!is_child && !(uintptr_t(GetWindowLongPtrW(h, GWL_STYLE)) & WS_CHILD))
    PostMessageW(h, WM_CLOSE, forced ? 0 : reinterpret_cast<WPARAM>(h), 0);
  return true;
}

bool window::enable_native_window(bool on) {
  HWND h = handle();
  if (!h) return false;
  EnableWindow(h, on ? TRUE : FALSE);
  return true;
}

bool window::set_window_icon(gool::image* img) {
  HWND h = handle();
  if (!h) return false;
  HICON small_icon = nullptr, big_icon = nullptr;
  if (img) {
    if (img->is_bitmap()) {
      small_icon = big_icon = gool::icon_from_bitmap(static_cast<gool::bitmap*>(img), 0, 0);
    } else {
      small_icon = gool::icon_from_bitmap(gool::bitmap_from_image(img, gool::sizei(48, 48)), 0, 0);
      big_icon = gool::icon_from_bitmap(gool::bitmap_from_image(img, gool::sizei(256, 256)), 0, 0);
    }
    if (!small_icon || !big_icon) {
      if (small_icon) DestroyIcon(small_icon);
      if (big_icon && big_icon != small_icon) DestroyIcon(big_icon);
      return false;
    }
  }
  SendMessageW(h, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
  SendMessageW(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon));
  if (icon_small_made) DestroyIcon(icon_small_made);
  if (icon_big_made && icon_big_made != icon_small_made) DestroyIcon(icon_big_made);
  icon_small_made = small_icon;
  icon_big_made = big_icon;
  window_icon = img;
  if (tray_icon_shown.is_defined() && tray_icon_shown.val() && !tray_icon_made) update_tray_icon();
  return true;
}

tool::byte_v window::is_on_active_space() {
  const int on = handle() ? platform::on_current_desktop(handle()) : -1;
  return on < 0 ? tool::byte_v() : tool::byte_v(unsigned(on));
}

void window::note_subscribed_name(const tool::ustring& name) {
  if (name == u"spacechange")
    if (application* a = mswin::app()) a->enable_virtual_desktops();
}

bool window::move_window(const html::recti& r, bool client) {
  HWND h = handle();
  if (!h) return false;
  placed_explicitly = true;
  RECT rc{r.left(), r.top(), r.right(), r.bottom()};
  if (client && frame_type == 0) {
    // window_rect_from_client gives the margins as (left, top, right,
    // bottom) in the rectangle's four sides.
    const html::recti m = window_rect_from_client();
    rc.left -= m.left();
    rc.top -= m.top();
    rc.right += m.right();
    rc.bottom += m.bottom();
  }
  MoveWindow(h, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, FALSE);
  MoveWindow(h, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
  return true;
}

bool window::is_topmost() { return handle() && (uintptr_t(GetWindowLongPtrW(handle(), GWL_EXSTYLE)) & WS_EX_TOPMOST); }
bool window::is_minimizable() {
  return handle() && (uintptr_t(GetWindowLongPtrW(handle(), GWL_STYLE)) & WS_MINIMIZEBOX);
}
bool window::is_maximizable() {
  return handle() && (uintptr_t(GetWindowLongPtrW(handle(), GWL_STYLE)) & WS_MAXIMIZEBOX);
}

tool::ustring window::get_window_caption() {
  if (!handle()) return tool::ustring();
  // at most 1023 characters, as the window's own text buffer holds
  char16_t buf[1024] = {};
  const int n = GetWindowTextW(handle(), buf, 1024);
  return tool::ustring(tool::slice<char16_t>(buf, uint32_t(n > 0 ? n : 0)));
}

bool window::set_window_caption(const tool::ustring& text) {
  return handle() && SetWindowTextW(handle(), text.c_str());
}

bool window::is_active() {
  HWND h = handle();
  if (!h) return false;
  HWND active = GetActiveWindow();
  return active && (active == h || IsChild(active, h));
}

}  // namespace mswin
