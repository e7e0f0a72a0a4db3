// The life of an engine window: the class every engine window belongs to
// and the registered messages its windows share, creation and the lookups
// from a native window to its engine window and element, attaching and
// detaching the handle, loading for the window, closing and destruction,
// the modal run of a dialog, dragging out of the window, the reset that
// lets a closing window's document and scripts go, and the object of a new
// popup window. The window's state, input, services and painting are in
// win_window_state.cpp, _input, _services and _paint beside this file, its
// message step in win_window_proc.cpp.
#include "engine/win/win_window.h"

#include "engine/html/base/html_debug.h"
#include "engine/html/view/html_view_callback.h"
#include "engine/win/win_window_list.h"

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/win/win_application.h"
#include "engine/win/win_close_turns.h"
#include "engine/win/win_globals.h"
#include "engine/win/win_window_controls.h"
#include "engine/xdomjs/xjs_runtime.h"
#include "platform/cursor/pl_cursor.h"

namespace mswin {

ATOM child_class_atom = 0;
UINT msg_whois = 0, msg_idle = 0, msg_tray_callback = 0;

namespace {

constexpr char16_t child_class_name[] = u"N-CORAL-CHILD";

}  // namespace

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
  }
  // The accent colour follows the desktop's composition settings where the
  // desktop offers them.
  if (dl::DwmGetColorizationColor.is_available()) gool::system_color_resolver = &accent_color_resolver;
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
  HWND h =
      CreateWindowExW(ex_style, child_class_name, title, style, x, y, width, height, parent, nullptr, nullptr, nullptr);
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

// --- the window ------------------------------------------------------------------------------------------

window::window(const window_params& p) : params(p) {
  set_window_type(p.type);
  if (application* a = mswin::app()) set_app(a);
}

window::~window() { TOOL_ASSERT(get_hwnd() == 0); }

void window::finalize() {
  dvjs::xview::finalize();
  owe_sweep();
}

void window::on_attach(uintptr_t h) {
  // Whatever class made the window (a frame's class has no double clicks
  // of its own), a window that shows a view reports double clicks.
  const HWND hw = reinterpret_cast<HWND>(h);
  SetClassLongW(hw, GCL_STYLE, LONG(GetClassLongW(hw, GCL_STYLE) | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
  is_child = (uintptr_t(GetWindowLongPtrW(reinterpret_cast<HWND>(h), GWL_STYLE)) & WS_CHILD) != 0;
  dvjs::xview::on_attach(h);
}

void window::on_detach(uintptr_t h) {
  callback = nullptr;
  // The native window and its icons go together.
  if (icon_small_made) DestroyIcon(icon_small_made);
  if (icon_big_made && icon_big_made != icon_small_made) DestroyIcon(icon_big_made);
  if (tray_icon_made) DestroyIcon(tray_icon_made);
  icon_small_made = icon_big_made = tray_icon_made = nullptr;
  window_icon = nullptr;
  dvjs::xview::on_detach(h);
}

// --- loading and closing ---------------------------------------------------------------------------------

bool window::request_now(html::request* rq, bool wait) {
  // With the wait flag the pump's delivery records the answer and stops.
  rq->wait = true;
  offer_request_to_destination(rq);
  const bool finished = load_request(rq);
  rq->wait = wait;
  return finished && rq->succeeded && rq->data.size() > 0;
}

bool window::request_close(bool unconditional) {
  HWND h = handle();
  if (!doc() || !h) return false;
  if (uintptr_t(GetWindowLongPtrW(h, GWL_STYLE)) & WS_CHILD) {
    tell_host_of_child_close();
    return true;
  }
  PostMessageW(h, WM_CLOSE, unconditional ? 0 : reinterpret_cast<WPARAM>(h), 0);
  return true;
}

void window::tell_host_of_child_close() {
  // Told from the loop, as a top-level window's close message comes: a host
  // that destroys the window then does not do it under the script that
  // asked.
  const tool::handle<window> self(this);
  post_function([self]() {
    if (self->handle())
      if (html::view_callback* cb = self->get_callback()) cb->on_child_close_request();
  });
}

bool window::query_native_handle(uint32_t* cell) {
  const unsigned long id = handle() ? platform::x_window(handle()) : 0;
  if (!cell || !id) return false;
  *cell = uint32_t(id);  // X ids are 29 bits
  return true;
}

bool window::ask_close(bool by_window) {
  html::document* d = doc();
  if (!d) return true;
  html::event_behavior evt(d, d, html::EVENT_DOCUMENT_CLOSE_REQUEST, by_window ? 1 : 0);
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

void window::wait_for_close_turn() {
  HWND h = handle();
  if (!h) return;
  close_waits = true;
  if (idle_timer_id) KillTimer(h, IDLE_TIMER_ID);
  idle_timer_id = 0;
  if (anim_timer_id) KillTimer(h, ANIMATION_TIMER_ID);
  anim_timer_id = 0;
  ShowWindow(h, SW_HIDE);
}

void window::apply_window_params() {
  register_target(true);
  manipulation.attach(this);
  set_main_window(params.main_window);
}

bool window::show() {
  HWND h = handle();
  if (!h || !IsWindow(h)) return false;
  ShowWindow(h, SW_SHOWNORMAL);
  UpdateWindow(h);
  return true;
}

bool window::is_input_blocked() {
  HWND h = handle();
  return h && IsWindow(h) && !IsWindowEnabled(h);
}

bool window::do_modal() {
  HWND h = handle();
  if (!h) return false;
  RECT r{};
  GetWindowRect(h, &r);
  if (r.right <= r.left || r.bottom <= r.top) {
    html::debug_printf(0, 2, "dialog window of zero size");
    return false;
  }
  tool::handle<window> hold(this);
  HWND owner = GetWindow(h, GW_OWNER);
  ShowWindow(h, SW_SHOWNORMAL);
  if (owner) UpdateWindow(owner);
  update_window();
  SetForegroundWindow(h);
  // The keys go to the dialog, to its first field unless its document
  // focused something already.
  SetFocus(h);
  if (!get_focus_element()) set_initial_focus(true);
  // The windows of the views the dialog stands over wait for it: they take
  // no input until it is hidden or gone.
  window_list waiting(h);
  waiting.enable_all(false);
  // The loop is the thread's own, nested: the other windows paint, and the
  // dispatcher's callbacks and script jobs run, while the dialog stands.
  const auto shown = [](void* dialog) {
    HWND d = static_cast<HWND>(dialog);
    return IsWindow(d) && IsWindowVisible(d);
  };
  application* a = mswin::app();
  const bool quit = a && !a->run_nested(shown, h);
  if (quit && owner) EnableWindow(owner, TRUE);
  waiting.enable_all(true);
  // The owner is the active window again, with the keys, as when the
  // desktop closes a dialog.
  if (!quit && owner && IsWindow(owner) && IsWindowVisible(owner) && IsWindowEnabled(owner) &&
      (!IsWindow(h) || !IsWindowVisible(h))) {
    const HWND active = GetActiveWindow();
    if (!active || active == h) SetForegroundWindow(owner);
    if (GetActiveWindow() == owner && (!GetFocus() || GetFocus() == h)) SetFocus(owner);
  }
  return !close_value.is_undefined();
}

bool window::start_platform_drag(html::clipboard::data* d, uint32_t& effect, html::element* source, gool::image* img,
                                 html::pointi hot_spot) {
  return html::drop_target<window>::do_drag(d, effect, source, img, hot_spot);
}

void window::reset() {
  // The windows this one opened end first, while the documents and script
  // objects they may share with it still stand; otherwise a window a script
  // opened outlives the main window and its script context the runtime.
  close_child_views();
  if (handle()) register_target(false);
  manipulation.detach(this);
  if (idle_timer_id && handle()) KillTimer(handle(), IDLE_TIMER_ID);
  idle_timer_id = 0;
  if (anim_timer_id && handle()) KillTimer(handle(), ANIMATION_TIMER_ID);
  anim_timer_id = 0;
  kill_all_element_timers();
  // hot-key handlers may be script values, whose release the window's
  // queue carries out: they go while the window and its scripts still stand
  bindings.clear();
  run_posted_functors();
  close_every_popup();
  remove_tray_icon();
  updates.clear();
  // The document closes as at any close, unasked, while the window and its
  // script context still stand: it hears "beforeunload", then "unload"
  // ("close"), which reaches the window's own subscriptions after it has
  // bubbled (the window's "close"). Its script context ends with it: it
  // lets go of the script objects its nodes hold, which would otherwise
  // keep the document.
  close_document(true);
  // what those handlers bound goes as the bindings above went
  bindings.clear();
  run_posted_functors();
  if (html::document* d = doc()) d->script_context.release();
  set_doc(nullptr);
  // A Window object kept by a script now answers "Window was deleted"; the
  // objects the thread's windows share, one for each party, end with the
  // main window.
  clear_script_objects();
  parameters.clear();
  global_handlers = nullptr;
  if (is_main_window()) dvjs::xruntime::current().shares.clear();
  leave_runtime();
}

popup* window::create_popup(uint16_t kind_word) { return new popup(kind_word); }

}  // namespace mswin
