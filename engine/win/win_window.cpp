#include "engine/win/win_window.h"

#include <algorithm>

#include <cairo.h>

#include "engine/gool/gool_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/events/html_events.h"
#include "engine/html/events/html_key_codes.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_style_record.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_application.h"
#include "engine/win/win_frame.h"
#include "engine/win/win_globals.h"
#include "engine/xdomjs/xjs_runtime.h"
#include "platform/display/pl_display.h"
#include "platform/window/pl_monitor.h"

namespace mswin {

ATOM child_class_atom = 0;
UINT msg_whois = 0, msg_idle = 0, msg_tray_callback = 0, msg_space_change = 0;

namespace {

constexpr char16_t child_class_name[] = u"N-CORAL-CHILD";

// Modifier bits of the engine's key-state word.
constexpr uint32_t KS_CONTROL = 0x01, KS_SHIFT = 0x02, KS_ALT = 0x04, KS_RSHIFT = 0x08, KS_WIN = 0x10,
                   KS_EXTENDED = 0x20, KS_PEN = 0x40;

bool is_down(short state) { return (state & 0x8000) != 0; }

bool is_pen_or_touch_message() { return (uintptr_t(GetMessageExtraInfo()) & 0xFFFFFF00u) == 0xFF515700u; }

template <class GET> uint32_t key_state_of(GET get, LPARAM lp) {
  uint32_t s = 0;
  if (is_down(get(VK_SHIFT))) s |= KS_SHIFT;
  if (is_down(get(VK_RSHIFT))) s |= KS_RSHIFT;
  if (is_down(get(VK_CONTROL))) s |= KS_CONTROL;
  if (is_down(get(VK_MENU))) s |= KS_ALT;
  if (is_down(get(VK_LWIN)) || is_down(get(VK_RWIN))) s |= KS_WIN;
  if (uintptr_t(lp) & (uintptr_t(1) << 24)) s |= KS_EXTENDED;
  return s;
}

int client_width(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  return r.right - r.left;
}

// The origin a window-relative point counts from on the screen.
POINT window_origin(HWND h, bool client) {
  POINT o{0, 0};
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

// A root attribute read as a boolean: absent gives the default; "false",
// "no", "off" and "0" (in any case) are false, any other value true.
bool attribute_flag(html::element* e, const char* name, bool def) {
  const html::symbol_v sym(gool::symbol_of(tool::string(name)).id());
  if (e->attributes.find(sym) < 0) return def;
  tool::string v;
  for (char16_t c : e->attributes.get(sym).chars()) v += char(c >= 'A' && c <= 'Z' ? c + 32 : c < 0x80 ? c : '?');
  return !(v == "false" || v == "no" || v == "off" || v == "0");
}

// A root attribute's text; false when the root has none.
bool root_attribute(html::element* e, const char* name, tool::ustring& out) {
  const html::symbol_v sym(gool::symbol_of(tool::string(name)).id());
  if (!e->attributes.exists(sym)) return false;
  out = e->attributes.get(sym);
  return true;
}

// "window-frame": "default" 0, "transparent" 1, "solid" 2,
// "solid-with-shadow" 3, "extended" 4; any other text 0.
int frame_type_of(const tool::ustring& t) {
  static const char16_t* const names[] = {u"default", u"transparent", u"solid", u"solid-with-shadow", u"extended"};
  for (int i = 0; i < 5; ++i)
    if (t == names[i]) return i;
  return 0;
}

// "custom-frame": "false" or "none" 0, "solid" and "glassy" 2,
// "solid-with-shadow" 3; any other text, the empty one too, 1.
int custom_frame_type_of(const tool::ustring& t) {
  if (t == u"false" || t == u"none") return 0;
  if (t == u"solid" || t == u"glassy") return 2;
  if (t == u"solid-with-shadow") return 3;
  return 1;
}

// A size from two root attributes given both (CSS lengths, a bare number
// in dip) in device pixels, percentages of the work area; false unless both
// are given and positive.
bool attribute_size(html::view* v, html::element* e, const char* width_name, const char* height_name,
                    html::sizei& out) {
  tool::ustring w, h;
  if (!root_attribute(e, width_name, w) || !root_attribute(e, height_name, h)) return false;
  html::length_v lw, lh;
  lw.parse(w.chars(), 2);
  lh.parse(h.chars(), 2);
  if (lw.is_undefined() || lh.is_undefined()) return false;
  const html::recti screen = v->get_screen_box();
  const html::length_v font(16.0, html::unit_type::px);
  const int x = lw.pixels_int(font, screen.width(), screen.height(), false, v);
  const int y = lh.pixels_int(font, screen.width(), screen.height(), true, v);
  if (x <= 0 || y <= 0) return false;
  out = html::sizei(x, y);
  return true;
}

} // namespace

// --- process-wide -----------------------------------------------------------------------------------

bool register_child_class(bool on) {
  if (!on) {
    UnregisterClassW(child_class_name, nullptr);
    child_class_atom = 0;
    return true;
  }
  if (child_class_atom) return true;
  if (!msg_whois) {
    msg_whois = RegisterWindowMessageW(u"DravinWhois");
    msg_idle = RegisterWindowMessageW(u"DravinIdle");
    msg_tray_callback = RegisterWindowMessageW(u"DravinTrayCallback");
    msg_space_change = RegisterWindowMessageW(u"DravinSpaceChange");
  }
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof(WNDCLASSEXW);
  cls.style = CS_DBLCLKS;
  cls.lpfnWndProc = &window::window_proc;
  cls.cbWndExtra = sizeof(void*);
  cls.lpszClassName = child_class_name;
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  child_class_atom = RegisterClassExW(&cls);
  return child_class_atom != 0;
}

HWND create_window(DWORD ex_style, DWORD style, int x, int y, int width, int height, HWND parent,
                   const char16_t* title) {
  if (!register_child_class(true)) return nullptr;
  HWND h = CreateWindowExW(ex_style, child_class_name, title, style, x, y, width, height, parent, nullptr, nullptr,
                           nullptr);
  if (h && !window_from_hwnd(h)) {
    DestroyWindow(h);
    return nullptr;
  }
  return h;
}

tool::handle<window> window_from_hwnd(HWND h) {
  tool::handle<html::view> v = html::view::find_view(uintptr_t(h));
  return tool::handle<window>(dynamic_cast<window*>(v.ptr()));
}

html::element* find_element_by_window(html::view* v, HWND h) {
  if (!v || !h || !msg_whois) return nullptr;
  HWND mine = reinterpret_cast<HWND>(v->get_hwnd());
  // Only windows of one thread ask each other: the answer is produced
  // synchronously and the element may be handed over.
  if (!mine || GetWindowThreadProcessId(h, nullptr) != GetWindowThreadProcessId(mine, nullptr)) return nullptr;
  html::element* slot = nullptr;
  if (SendMessageW(h, msg_whois, 0, reinterpret_cast<LPARAM>(&slot)) != WHOIS_ANSWER) return nullptr;
  return slot;
}

// --- coordinates and input words ---------------------------------------------------------------------

void mirror_x_for_rtl(HWND h, POINT& pt) {
  if (uintptr_t(GetWindowLongPtrW(h, GWL_EXSTYLE)) & WS_EX_LAYOUTRTL) pt.x = client_width(h) - pt.x + 1;
}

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

uint32_t key_state_now(LPARAM lp) {
  uint32_t s = key_state_of([](int vk) { return GetAsyncKeyState(vk); }, lp);
  if (is_pen_or_touch_message()) s |= KS_PEN;
  return s;
}

uint32_t key_state_queued(LPARAM lp) {
  return key_state_of([](int vk) { return GetKeyState(vk); }, lp);
}

bool is_sizing_border_hit(LRESULT code) { return code >= HTLEFT && code <= HTBOTTOMRIGHT; }

int16_t translate_key_code(WPARAM vk, LPARAM lp) {
  const bool extended = (uintptr_t(lp) >> 24) & 1;
  UINT key = UINT(vk);
  switch (key) {
    case VK_SHIFT:
      key = MapVirtualKeyW(UINT((uintptr_t(lp) >> 16) & 0xFF), MAPVK_VSC_TO_VK_EX);
      break;
    case VK_CONTROL:
      key = extended ? VK_RCONTROL : VK_LCONTROL;
      break;
    case VK_MENU:
      key = extended ? VK_RMENU : VK_LMENU;
      break;
    default:
      break;
  }
  return html::key_code_of(key);
}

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

// --- the window ------------------------------------------------------------------------------------------

window::window(const window_params& p) : params(p) {
  set_window_type(p.type);
  if (application* a = mswin::app()) set_app(a);
}

window::~window() {
  TOOL_ASSERT(get_hwnd() == 0);
}

void window::on_attach(uintptr_t h) {
  is_child = (uintptr_t(GetWindowLongPtrW(reinterpret_cast<HWND>(h), GWL_STYLE)) & WS_CHILD) != 0;
  dvjs::xview::on_attach(h);
}

void window::on_detach(uintptr_t h) {
  callback = nullptr;
  dvjs::xview::on_detach(h);
}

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

void window::invalidate(const html::recti& r) {
  iwindow::invalidate(r);
  if (HWND h = handle()) {
    if (r.empty()) {
      InvalidateRect(h, nullptr, FALSE);
    } else {
      RECT rc{r.left(), r.top(), r.right(), r.bottom()};
      InvalidateRect(h, &rc, FALSE);
    }
  }
}

void window::update_window() {
  if (HWND h = handle()) UpdateWindow(h);
}

int window::get_system_metric(int which) { return GetSystemMetrics(which); }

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

// --- closing -------------------------------------------------------------------------------------------------

bool window::request_now(html::request* rq, bool wait) {
  // With the wait flag the pump's delivery records the answer and stops.
  rq->wait = true;
  const bool finished = load_request(rq);
  rq->wait = wait;
  return finished && rq->succeeded && rq->data.size() > 0;
}

bool window::request_close(bool unconditional) {
  HWND h = handle();
  if (!doc() || !h) return false;
  if (uintptr_t(GetWindowLongPtrW(h, GWL_STYLE)) & WS_CHILD) return true;
  PostMessageW(h, WM_CLOSE, unconditional ? 0 : reinterpret_cast<WPARAM>(h), 0);
  return true;
}

bool window::on_sizing(int edge, html::recti& r) {
  int width = r.width(), height = r.height();
  if (min_size.x > 0 && min_size.y > 0) {
    width = width < min_size.x ? min_size.x : width;
    height = height < min_size.y ? min_size.y : height;
  }
  if (max_size.x > 0 && max_size.y > 0) {
    width = width > max_size.x ? max_size.x : width;
    height = height > max_size.y ? max_size.y : height;
  }
  if (width == r.width() && height == r.height()) return false;
  // The dragged edges move; the opposite ones stay.
  const bool left = edge == 4 || edge == 7 || edge == 1, top = edge == 8 || edge == 7 || edge == 9;
  const int x = left ? r.right() - width : r.left(), y = top ? r.bottom() - height : r.top();
  r = html::recti(html::pointi(x, y), html::sizei(width, height));
  return true;
}

bool window::ask_close(bool by_window) {
  html::document* d = doc();
  if (!d) return true;
  html::event_behavior evt(d, d, html::DOCUMENT_CLOSE_REQUEST, by_window ? 1 : 0);
  send_event(evt);
  return !evt.is_handled();
}

bool window::destroy_window() {
  HWND h = handle();
  if (!h) return false;
  closing = 1;
  stop_flag = true;  // a script element that closed its window is the last to run
  DestroyWindow(h);
  return true;
}

void window::apply_window_params() {
  register_target(true);
  set_main_window(params.main_window);
}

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

bool window::activate(bool to_foreground) {
  HWND h = handle();
  if (!h) return false;
  if (to_foreground) SetForegroundWindow(h);
  else SetActiveWindow(h);
  return true;
}

bool window::set_focus_element(html::element* e, uint32_t cause, bool forced) {
  HWND h = handle();
  if (e && h && GetFocus() != h && is_shown()) SetFocus(h);
  return dvjs::xview::set_focus_element(e, cause, forced);
}

bool window::set_focus(html::element* e, uint32_t cause, bool forced) {
  HWND h = handle();
  if (h && is_window_enabled() && is_shown() && !forced && e && GetForegroundWindow() != h) SetForegroundWindow(h);
  return dvjs::xview::set_focus(e, cause, forced);
}

bool window::show() {
  HWND h = handle();
  if (!h || !IsWindow(h)) return false;
  ShowWindow(h, SW_SHOWNORMAL);
  UpdateWindow(h);
  return true;
}

void window::place_window(const html::recti& r) {
  placed = true;
  if (HWND h = handle()) SetWindowPos(h, nullptr, r.left(), r.top(), r.width(), r.height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

html::recti window::calc_window_box() {
  RECT r{};
  if (HWND h = handle()) GetWindowRect(h, &r);
  return html::recti(html::pointi(r.left, r.top), html::sizei(r.right - r.left, r.bottom - r.top));
}

bool window::do_modal() {
  HWND h = handle();
  if (!h) return false;
  RECT r{};
  GetWindowRect(h, &r);
  if (r.right <= r.left || r.bottom <= r.top) {
    tool::debug_printf("dialog window of zero size\n");
    return false;
  }
  tool::handle<window> hold(this);
  HWND owner = GetWindow(h, GW_OWNER);
  ShowWindow(h, SW_SHOWNORMAL);
  if (owner) UpdateWindow(owner);
  update_window();
  SetForegroundWindow(h);
  // The enabled, shown top-level windows of the parent views' chain wait
  // for the dialog.
  tool::array<HWND> disabled;
  for (html::view* v = get_parent(); v; v = v->get_parent()) {
    HWND vh = reinterpret_cast<HWND>(v->get_hwnd());
    if (!vh) break;  // a detached view ends the chain
    if (GetParent(vh) && (uintptr_t(GetWindowLongPtrW(vh, GWL_STYLE)) & WS_CHILD)) continue;
    if (IsWindowEnabled(vh) && IsWindowVisible(vh)) {
      EnableWindow(vh, FALSE);
      disabled.push(vh);
    }
  }
  MSG m;
  while (IsWindow(h) && IsWindowVisible(h)) {
    if (!GetMessageW(&m, nullptr, 0, 0)) {
      if (owner) EnableWindow(owner, TRUE);
      PostQuitMessage(int(m.wParam));
      break;
    }
    if (CallMsgFilterW(&m, 0)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  for (HWND d : disabled)
    if (IsWindow(d)) EnableWindow(d, TRUE);
  return !close_value.is_undefined();
}

bool window::do_drag(html::clipboard::data* d, uint32_t& effect, html::element* source, gool::image* img,
                     html::pointi hot_spot) {
  const bool was = in_drag_drop;
  in_drag_drop = true;
  const bool r = html::drop_target<window>::do_drag(d, effect, source, img, hot_spot);
  in_drag_drop = was;
  return r;
}

void window::reset() {
  if (handle()) register_target(false);
  if (idle_timer_id && handle()) KillTimer(handle(), IDLE_TIMER_ID);
  idle_timer_id = 0;
  if (anim_timer_id && handle()) KillTimer(handle(), ANIMATION_TIMER_ID);
  anim_timer_id = 0;
  kill_all_element_timers();
  // hot-key handlers may be script values, whose release the window's
  // queue carries out: they go while the window and its scripts still stand
  bindings.clear();
  run_posted_functors();
  close_all_popups();
  remove_tray_icon();
  updates.clear();
  // the document's script context ends with the window: it lets go of the
  // script objects its nodes hold, which would otherwise keep the document
  if (html::document* d = doc()) d->script_context.release();
  set_doc(nullptr);
  // A Window object kept by a script now answers "Window was deleted"; the
  // object shared by the thread's windows ends with the main window.
  script_object.clear();
  parameters.clear();
  global_handlers = nullptr;
  if (is_main_window()) dvjs::xruntime::current().share.clear();
  leave_runtime();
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
    case SW_SHOWNORMAL:
      return html::WINDOW_SHOWN;
    case SW_SHOWMINIMIZED:
      return html::WINDOW_MINIMIZED;
    case SW_SHOWMAXIMIZED:
      return full_screen.is_defined() && full_screen.val() ? html::WINDOW_FULL_SCREEN : html::WINDOW_MAXIMIZED;
    default:
      return html::WINDOW_HIDDEN;
  }
}

bool window::show_window(int state) {
  HWND h = handle();
  if (!h) return false;
  if (state != html::WINDOW_FULL_SCREEN) full_screen = 0;
  switch (state) {
    case html::WINDOW_STATE_NA:
      ShowWindow(h, SW_SHOWNA);
      break;
    case html::WINDOW_SHOWN:
      ShowWindow(h, IsIconic(h) || IsZoomed(h) ? SW_RESTORE : SW_SHOWNORMAL);
      break;
    case html::WINDOW_MINIMIZED:
      minimized = 1;
      ShowWindow(h, SW_MINIMIZE);
      break;
    case html::WINDOW_MAXIMIZED:
      ShowWindow(h, SW_SHOWMAXIMIZED);
      break;
    case html::WINDOW_HIDDEN:
      ShowWindow(h, SW_HIDE);
      break;
    case html::WINDOW_FULL_SCREEN:
      full_screen = 1;
      ShowWindow(h, SW_SHOWMAXIMIZED);
      break;
    default:
      return false;
  }
  track_window_state();
  return true;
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

namespace {

// Sets or clears style bits of the window (GWL_STYLE or GWL_EXSTYLE); the
// style is written only when it changes. False without a native window.
bool set_style_bits(HWND h, int which, uintptr_t bits, bool on) {
  if (!h) return false;
  const uintptr_t was = uintptr_t(GetWindowLongPtrW(h, which));
  const uintptr_t now = on ? was | bits : was & ~bits;
  if (now != was) SetWindowLongPtrW(h, which, intptr_t(now));
  return true;
}

} // namespace

bool window::set_resizable_flag(bool on) {
  html::iwindow::set_resizable_flag(on);
  return (frame_type == 0 || frame_type == 4) && set_style_bits(handle(), GWL_STYLE, WS_THICKFRAME, on);
}

bool window::set_topmost(bool on) { return set_style_bits(handle(), GWL_EXSTYLE, WS_EX_TOPMOST, on); }
bool window::set_minimizable(bool on) { return set_style_bits(handle(), GWL_STYLE, WS_MINIMIZEBOX, on); }
bool window::set_maximizable(bool on) { return set_style_bits(handle(), GWL_STYLE, WS_MAXIMIZEBOX, on); }

void window::set_frame_type(int type) {
  if (type < 0 || type > 4) return;
  frame_type = type;
  // the desktop's decorations for the standard frame only: the others
  // are drawn by the document
  HWND h = handle();
  if (h && !is_child && !is_popup_type()) set_style_bits(h, GWL_STYLE, WS_CAPTION, type == 0);
  if (html::document* d = doc()) add_to_update(d, html::UPDATE_RELAYOUT);
}

bool window::set_window_icon(gool::image* img) {
  HWND h = handle();
  if (!h || img) return false;
  SendMessageW(h, WM_SETICON, ICON_SMALL, 0);
  SendMessageW(h, WM_SETICON, ICON_BIG, 0);
  return true;
}

tool::byte_v window::is_on_active_space() {
  const int on = handle() ? platform::on_current_desktop(handle()) : -1;
  return on < 0 ? tool::byte_v() : tool::byte_v(unsigned(on));
}

void window::note_subscribed_name(const tool::ustring& name) {
  if (name == u"spacechange" && handle()) platform::watch_current_desktop(handle());
}

bool window::move_window(const html::recti& r, bool client) {
  HWND h = handle();
  if (!h) return false;
  RECT rc{r.left(), r.top(), r.right(), r.bottom()};
  if (client && frame_type == 0) AdjustWindowRectEx(&rc, DWORD(GetWindowLongPtrW(h, GWL_STYLE)), FALSE,
                                                    DWORD(GetWindowLongPtrW(h, GWL_EXSTYLE)));
  MoveWindow(h, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, FALSE);
  MoveWindow(h, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
  return true;
}

bool window::is_topmost() {
  return handle() && (uintptr_t(GetWindowLongPtrW(handle(), GWL_EXSTYLE)) & WS_EX_TOPMOST);
}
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

// --- input -------------------------------------------------------------------------------------------------------

void window::set_capture(html::element* e) {
  if (in_non_client_mouse) return;
  dvjs::xview::set_capture(e);
  if (handle()) SetCapture(handle());
}

void window::release_capture(html::element* e) {
  if (in_non_client_mouse) return;
  dvjs::xview::release_capture(e);
  if (handle() && GetCapture() == handle()) ReleaseCapture();
}

void window::set_cursor(gool::cursor* c) {
  if (in_non_client_mouse) return;
  cursor = c;
  if (c && c->handle) SetCursor(c->handle);
}

html::element* window::update_hover_from_cursor(html::pointi& pt) {
  POINT p{0, 0};
  if (!GetCursorPos(&p)) return nullptr;
  pt = html::pointi(p.x, p.y);
  HWND under = WindowFromPoint(p);
  html::element* target = nullptr;
  if (under == handle()) target = doc();
  else if (under) target = find_element_by_window(this, under);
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
  for (html::element* p = e; p; p = p->parent_element())
    if (p == root) return true;
  return false;
}

bool window::on_focus_from(HWND from) {
  for (HWND h = from; h; h = GetParent(h))
    if (h == handle()) return true;
  if (focus_by_mouse.is_defined() && focus_by_mouse.val()) return true;
  return set_initial_focus(true);
}

bool window::focus_hosting_element(HWND to) {
  for (HWND h = to; h; h = GetParent(h)) {
    if (h == handle()) {
      if (html::element* e = find_element_by_window(this, to)) return set_focus(e, 0, true);
      break;
    }
  }
  return set_initial_focus(false);
}

// --- scroll bars -----------------------------------------------------------------------------------------------------

html::pointi window::get_scroll_info() {
  html::pointi at;
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  if (handle() && GetScrollInfo(handle(), SB_HORZ, &si)) at.x = si.nPos;
  si.nPos = 0;
  if (handle() && GetScrollInfo(handle(), SB_VERT, &si)) at.y = si.nPos;
  return at;
}

namespace {
bool scrollable(HWND h, int bar, bool& out) {
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_PAGE | SIF_RANGE, 0, 0, 0, 0, 0};
  if (!h || !GetScrollInfo(h, bar, &si)) return false;
  out = int(si.nPage) < si.nMax - si.nMin;
  return true;
}
} // namespace

bool window::is_h_scrollable(bool& out) { return scrollable(handle(), SB_HORZ, out); }
bool window::is_v_scrollable(bool& out) { return scrollable(handle(), SB_VERT, out); }

bool window::on_scroll_message(bool vertical, WPARAM wp, LPARAM) {
  if (scroll_update_guard) return false;
  int code;
  switch (LOWORD(wp)) {
    case SB_LINEUP: code = 3; break;
    case SB_LINEDOWN: code = 2; break;
    case SB_PAGEUP: code = 5; break;
    case SB_PAGEDOWN: code = 4; break;
    case SB_THUMBTRACK: code = 13; break;
    case SB_TOP: code = 0; break;
    case SB_BOTTOM: code = 1; break;
    default: return false;
  }
  int pos = HIWORD(wp);
  if (code == 13) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
    GetScrollInfo(handle(), vertical ? SB_VERT : SB_HORZ, &si);
    pos = si.nTrackPos;
  }
  html::document* d = doc();
  if (!d) return false;
  html::event_scroll evt(d, uint32_t(code), vertical, pos, 0, 0);
  return element_on_scroll(d, evt);
}

// --- window services -----------------------------------------------------------------------------------------

uint32_t window::register_hotkey(uint32_t id, uint32_t key, uint32_t modifiers) {
  const uint32_t vk = html::virtual_key_of(int16_t(key));
  if (!vk || !handle()) return 0;
  UINT mods = MOD_NOREPEAT;
  if (modifiers & 0x04) mods |= MOD_ALT | ((modifiers & 0x20) ? 0 : 0x8000);
  if (modifiers & 0x01) mods |= MOD_CONTROL;
  if (modifiers & 0x02) mods |= MOD_SHIFT;
  if (modifiers & 0x10) mods |= MOD_WIN;
  return RegisterHotKey(handle(), int(id), mods, vk) ? id : 0;
}

bool window::unregister_hotkey(uint32_t id) { return handle() && UnregisterHotKey(handle(), int(id)); }

namespace {

bool set_scroll_bar(window* w, int bar, int min, int max, bool always_shown, html::sizei& size) {
  HWND h = w->handle();
  if (!h) return false;
  const bool was = w->scroll_update_guard;
  w->scroll_update_guard = true;
  RECT rc{};
  GetClientRect(h, &rc);
  const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | (always_shown ? SIF_DISABLENOSCROLL : 0u), 0, 0, 0, 0, 0};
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

} // namespace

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
  FLASHWINFO fi{sizeof(FLASHWINFO), handle(), FLASHW_STOP, 0, 0};
  if (mode == 1) fi = FLASHWINFO{sizeof(FLASHWINFO), handle(), FLASHW_TRAY | FLASHW_TIMERNOFG, 1000, 0};
  else if (mode == 2) fi = FLASHWINFO{sizeof(FLASHWINFO), handle(), FLASHW_ALL | FLASHW_TIMERNOFG, 1000, 0};
  return FlashWindowEx(&fi) != 0;
}

namespace {
// The work area of a monitor; false when there is none.
bool work_area_of(HMONITOR m, RECT& out) {
  MONITORINFO mi{};
  mi.cbSize = sizeof(MONITORINFO);
  if (!m || !GetMonitorInfoW(m, &mi)) return false;
  out = mi.rcWork;
  return true;
}
} // namespace

html::recti window::get_screen_box() {
  RECT work{};
  work_area_of(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), work);
  if (handle()) work_area_of(MonitorFromWindow(handle(), MONITOR_DEFAULTTONEAREST), work);
  return html::recti(work.left, work.top, work.right, work.bottom);
}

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
  nd.uID = 0;
  nd.uCallbackMessage = msg_tray_callback;
  nd.uFlags = NIF_MESSAGE;
  // The picture: the window's small icon, else its large one, else the
  // program's frame icon.
  HICON icon = reinterpret_cast<HICON>(SendMessageW(w->handle(), WM_GETICON, ICON_SMALL, 0));
  if (!icon) icon = reinterpret_cast<HICON>(SendMessageW(w->handle(), WM_GETICON, ICON_BIG, 0));
  if (!icon) icon = frame_icon(u"DRAVIN-FRAME-ICON-SMALL");
  if (icon) {
    nd.hIcon = icon;
    nd.uFlags |= NIF_ICON;
  }
  if (tip.length()) {
    const int n = tip.length() < 127 ? tip.length() : 127;
    for (int i = 0; i < n; ++i) nd.szTip[i] = tip.c_str()[i];
    nd.uFlags |= NIF_TIP;
  }
  return nd;
}
} // namespace

bool window::show_tray_icon(const tool::ustring& tip) {
  if (!handle()) return false;
  if (tip.length()) tray_tip = tip;
  if (taskbar_created_message.is_undefined())
    taskbar_created_message = int(RegisterWindowMessageW(u"TaskbarCreated"));
  const NOTIFYICONDATAW nd = tray_record(this, tray_tip);
  const bool shown = tray_icon_shown.is_defined() && tray_icon_shown.val();
  if (!Shell_NotifyIconW(shown ? NIM_MODIFY : NIM_ADD, &nd)) return false;
  tray_icon_shown = 1;
  return true;
}

bool window::remove_tray_icon() {
  if (tray_icon_shown.is_defined() && tray_icon_shown.val()) {
    const NOTIFYICONDATAW nd = tray_record(this, tool::ustring());
    Shell_NotifyIconW(NIM_DELETE, &nd);
    tray_icon_shown = 0;
  }
  return true;
}

bool window::update_tray_icon() {
  if (!(tray_icon_shown.is_defined() && tray_icon_shown.val())) return false;
  const NOTIFYICONDATAW nd = tray_record(this, tray_tip);
  Shell_NotifyIconW(NIM_DELETE, &nd);
  return Shell_NotifyIconW(NIM_ADD, &nd) != 0;
}

// --- timers and idle work ---------------------------------------------------------------------------------------

void window::schedule_idle() {
  HWND h = handle();
  if (!h) return;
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
  tool::handle<window> self(this);
  run_posted_functors();
  process_idle();
  tool::mutex_guard g(&posted_lock);
  if (pending_idle_count() == 0 || (closing.is_defined() && closing.val())) {
    if (idle_timer_id && handle()) KillTimer(handle(), IDLE_TIMER_ID);
    idle_timer_id = 0;
  }
}

void window::idle_timer_proc(HWND h, UINT, uintptr_t, DWORD) {
  if (tool::handle<window> w = window_from_hwnd(h)) w->run_idle_work();
  else KillTimer(h, IDLE_TIMER_ID);
}

bool window::request_animation_frame_timer() {
  if (anim_timer_id || !handle()) return false;
  anim_timer_id = SetTimer(handle(), ANIMATION_TIMER_ID, 10, &window::animation_timer_proc);
  return anim_timer_id != 0;
}

void window::animation_timer_proc(HWND h, UINT, uintptr_t, DWORD) {
  tool::handle<window> w = window_from_hwnd(h);
  if (!w) {
    KillTimer(h, ANIMATION_TIMER_ID);
    return;
  }
  html::current_view_guard current(w);
  w->on_animation_timer();
  if (!w->has_animations() && !w->animation_frame_pending) {
    w->anim_timer_id = 0;
    KillTimer(h, ANIMATION_TIMER_ID);
  }
}

void window::set_window_timer(uint32_t uid, uint32_t ms, uint32_t*) {
  HWND h = handle();
  if (!h) return;
  if (ms) SetTimer(h, uid, ms < 10 ? 10 : ms, nullptr);
  else KillTimer(h, uid);
}

bool window::on_timer_message(WPARAM id, LPARAM) { return on_timer(uint32_t(id)); }

// --- painting ------------------------------------------------------------------------------------------------------------

void paint_background(HWND h, html::view* v, html::element* e, const RECT& area) {
  cairo_surface_t* s = platform::window_surface(h);
  if (!s) return;
  gool::argb back(255, 255, 255, 255);
  if (e && v) {
    if (html::style* st = e->get_style(v)) {
      const gool::color_v c = st->background_color;
      if (c.is_defined() && !c.is_transparent()) back = c.to_argb();
    }
  }
  cairo_t* cr = cairo_create(s);
  cairo_rectangle(cr, area.left, area.top, area.right - area.left, area.bottom - area.top);
  cairo_set_source_rgba(cr, back.r / 255.0, back.g / 255.0, back.b / 255.0, back.a / 255.0);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
}

void window::on_paint() {
  // A stream of paints keeps the timer messages from coming: every 16th
  // paint of the thread fires the timers that are overdue.
  html::view::fire_overdue_timers_of_thread();
  HWND h = handle();
  tool::handle<window> self(this);
  // Animations step with the frames they are seen in.
  if (has_animations()) on_animation_timer();
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(h, &ps);
  // A paint that arrives while a frame is being drawn (a nested message
  // loop) leaves the area to the frame under way; a closing window paints
  // nothing more.
  const bool is_closing = closing.is_defined() && closing.val();
  if (!painting && !is_closing)
    paint_window(uintptr_t(dc), html::recti(ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom));
  EndPaint(h, &ps);
}

void window::print_client(uintptr_t dc) {
  if (painting || (closing.is_defined() && closing.val())) return;
  RECT r{};
  GetClientRect(handle(), &r);
  render_to_dc(dc, html::recti(r.left, r.top, r.right, r.bottom));
}

bool window::show_context_menu(html::element* menu, html::element* owner, html::pointi at) {
  if (!menu || !handle()) return false;
  // The menu is as wide as its content asks, and as tall as it lays out at
  // that width.
  const int width = std::max(1, menu->max_content_width(this));
  const int height = std::max(1, menu->set_width(this, width));
  POINT p{at.x, at.y};
  client_to_screen(handle(), p, true);
  return create_popup_window(menu, owner, html::recti(html::pointi(p.x, p.y), html::sizei(width, height)), 0, 0,
                             false) != nullptr;
}

void window::apply_window_attributes() {
  html::document* d = doc();
  if (!d || is_child) return;
  const uint16_t type = get_window_type();
  if (type != html::WINDOW_FRAME && type != html::WINDOW_DIALOG && type != html::WINDOW_TOOL &&
      type != html::WINDOW_POPUP)
    return;
  tool::ustring frame;
  if (root_attribute(d, "window-frame", frame)) set_frame_type(frame_type_of(frame));
  else if (root_attribute(d, "custom-frame", frame)) set_frame_type(custom_frame_type_of(frame));
  html::sizei limit;
  if (attribute_size(this, d, "window-min-width", "window-min-height", limit)) set_min_size(limit);
  if (attribute_size(this, d, "window-max-width", "window-max-height", limit)) set_max_size(limit);
  // The size the document asks for is its client area's; the window keeps
  // its position, and a window a script placed keeps its size too.
  html::sizei client;
  if (!placed && handle() && attribute_size(this, d, "window-width", "window-height", client)) {
    RECT outer{}, inner{};
    GetWindowRect(handle(), &outer);
    GetClientRect(handle(), &inner);
    const int frame_x = (outer.right - outer.left) - (inner.right - inner.left);
    const int frame_y = (outer.bottom - outer.top) - (inner.bottom - inner.top);
    SetWindowPos(handle(), nullptr, 0, 0, client.x + frame_x, client.y + frame_y,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void window::notify_document_ready(html::document* d, bool loaded) {
  if (d && d == doc()) apply_window_attributes();
  dvjs::xview::notify_document_ready(d, loaded);
}

bool window::render_window(uintptr_t dc, const html::recti& r) {
  painting = true;
  paint_background(handle(), this, doc(), RECT{r.left(), r.top(), r.right(), r.bottom()});
  take_invalid_area();
  painting = false;
  return true;
}

popup* window::create_popup(uint16_t kind_word) { return new popup(kind_word); }

} // namespace mswin
