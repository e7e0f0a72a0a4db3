// The message step of engine windows: window messages become view calls
// and engine events.
#include <algorithm>
#include <new>

#include "engine/gool/gool_resolution.h"
#include "engine/html/behaviors/html_key_table.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view_registry.h"
#include "engine/win/win_accessible.h"
#include "engine/win/win_application.h"
#include "engine/win/win_atspi_bridge.h"
#include "engine/win/win_close_turns.h"
#include "engine/win/win_globals.h"
#include "engine/win/win_uia_providers.h"
#include "engine/win/win_window.h"
#include "engine/xdomjs/xclose_batch.h"
#include "platform/gdi/pl_gdi.h"
#include "platform/nls/nls.h"

namespace mswin {

namespace {

constexpr uint32_t MOUSE_DEVICE = 4;
constexpr WPARAM HOST_MARKER = 0xC0DADEFA;

// The button of a mouse message, and of the extra buttons (high word of
// wParam 1 and 2, shifted left by 3: MOUSE_BUTTON_FOURTH and _FIFTH).
uint32_t button_of(UINT m, WPARAM wp) {
  switch (m) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: return html::MOUSE_BUTTON_MAIN;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: return html::MOUSE_BUTTON_SECOND;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK: return html::MOUSE_BUTTON_THIRD;
    default: return uint32_t(GET_XBUTTON_WPARAM(wp)) << 3;
  }
}

LRESULT create_engine_window(HWND h, WPARAM wp, LPARAM lp) {
  if (window_from_hwnd(h)) return 0;
  const uintptr_t ex = uintptr_t(GetWindowLongPtrW(h, GWL_EXSTYLE));
  const uintptr_t style = uintptr_t(GetWindowLongPtrW(h, GWL_STYLE));
  if (dl::WTSRegisterSessionNotification.is_available()) dl::WTSRegisterSessionNotification.get()(h, 0);
  window_params p;
  if (lp) {
    const CREATESTRUCTW* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
    if (cs->hwndParent && GetWindowThreadProcessId(cs->hwndParent, nullptr) == platform::current_thread_id())
      p.parent = html::view::find_view(uintptr_t(cs->hwndParent));
  }
  p.type = (style & WS_CHILD) ? html::WINDOW_CHILD : html::WINDOW_FRAME;
  p.direct_composition = false;  // this platform has no redirection-free windows
  p.rtl = (ex & WS_EX_LAYOUTRTL) != 0;
  p.host_marker = wp == HOST_MARKER;
  tool::handle<window> w;
  try {
    application* a = app();
    w = a ? a->create_window_object(p) : new window(p);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (!w) return -1;
  w->attach(uintptr_t(h));
  w->reset_ppi();
  w->apply_window_params();
  return 0;
}

// Settings, display or session changes: transient popups go, the
// resolution and accent colour are read again, and the document
// re-resolves its styles at the current size.
void system_refresh(window* w) {
  w->destroy_transient_popups();
  w->reset_ppi();
  accent_colour = gool::argb(0, 0, 0, 0);
  w->invalidate_area(html::recti());
  w->on_size(w->get_client_size());
  w->update_media();
}

// Tracking sizes: the minimum (when set) and maximum (when set) grow by
// the standard frame's margins; handled only when a minimum was given.
bool min_max_info(window* w, MINMAXINFO* mmi) {
  if (!mmi) return false;
  bool took_min = false;
  if (w->min_size.x > 0 && w->min_size.y > 0) {
    mmi->ptMinTrackSize = POINT{w->min_size.x, w->min_size.y};
    took_min = true;
  }
  if (w->max_size.x > 0 && w->max_size.y > 0) mmi->ptMaxTrackSize = POINT{w->max_size.x, w->max_size.y};
  return took_min;
}

// The physical key of a key message (its scan code: the key at that place
// on the US board) and the key's value as the platform told it.
html::view::key_details key_details_of(UINT m, LPARAM lp) {
  html::view::key_details out;
  const UINT scan = UINT((uintptr_t(lp) >> 16) & 0xFF);
  constexpr UINT KEYPAD_ENTER_SCAN = 96;
  if (scan == KEYPAD_ENTER_SCAN)
    out.physical_code = html::KEY_NUMPAD_ENTER;
  else if (const UINT vk = MapVirtualKeyW(scan, MAPVK_VSC_TO_VK_EX))
    out.physical_code = uint32_t(uint16_t(html::key_table_code(vk)));
  platform::x_key_origin origin;
  if (platform::key_origin(m, lp, GetMessageTime(), origin))
    out.value = tool::ustring(tool::slice<char16_t>(origin.value.data(), uint32_t(origin.value.size())));
  return out;
}

}  // namespace

window* application::create_window_object(const window_params& p) { return new window(p); }

LRESULT window::window_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (tool::handle<window> w = window_from_hwnd(h)) {
    if (w->delegate) {
      int32_t took = 0;
      const LRESULT r = call_window_delegate(w->delegate, h, m, wp, lp, w->delegate_param, &took);
      if (took) return r;
    }
  }
  bool handled = false;
  LRESULT r = process_message(h, m, wp, lp, &handled);
  if (tool::handle<window> w = window_from_hwnd(h)) {
    if (w->close_requested) w->destroy_window();
  }
  return handled ? r : DefWindowProcW(h, m, wp, lp);
}

bool window::on_size_msg(WPARAM kind, LPARAM lp) {
  if (kind == SIZE_MINIMIZED) {
    on_size(html::sizei(0, 0));
  } else if (kind == SIZE_RESTORED || kind == SIZE_MAXIMIZED) {
    html::sizei sz(LOWORD(uintptr_t(lp)), HIWORD(uintptr_t(lp)));
    if (sz.x <= 0 || sz.y <= 0) {
      // A size message without a size: the client rectangle tells.
      client_size = html::sizei();
      sz = get_client_size();
    }
    if (sz.x > 0 && sz.y > 0) on_size(sz);
  }
  evaluate_media();
  track_window_state();
  return false;
}

bool window::mouse_button_event(uint32_t cmd, uint32_t button, LPARAM lp) {
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  mirror_x_for_rtl(handle(), p);
  mouse_pos = html::pointi(p.x, p.y);
  uint32_t keys = key_state_queued(0);
  if (touch_gesture_active.is_defined() && touch_gesture_active.val()) keys |= html::KEY_STATE_PLATFORM;
  return on_mouse(cmd, button, keys, mouse_pos, MOUSE_DEVICE);
}

bool window::on_mouse_down(uint32_t button, WPARAM wp, LPARAM lp) {
  // A click completes the composition in progress: its text is committed.
  complete_composition();
  if (GetFocus() != handle()) {
    // The click chooses the focus: the window's own initial focus waits.
    const tool::int_v was = focus_by_mouse;
    focus_by_mouse = 1;
    SetFocus(handle());
    focus_by_mouse = was;
  }
  return mouse_button_event(html::MOUSE_DOWN, button, lp);
}

bool window::on_mouse_up(uint32_t button, WPARAM wp, LPARAM lp) {
  return mouse_button_event(html::MOUSE_UP, button, lp);
}

bool window::on_mouse_dblclick(uint32_t button, WPARAM wp, LPARAM lp) {
  return mouse_button_event(html::MOUSE_DOUBLE_CLICK, button, lp);
}

bool window::on_mouse_move(WPARAM wp, LPARAM lp) {
  // Moves are not mirrored: the platform reports them in the window's own
  // layout already.
  mouse_pos = html::pointi(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
  uint32_t keys = key_state_queued(0);
  if (touch_gesture_active.is_defined() && touch_gesture_active.val()) keys |= html::KEY_STATE_PLATFORM;
  return on_mouse(html::MOUSE_MOVE, uint32_t(wp & 3), keys, mouse_pos, MOUSE_DEVICE);
}

bool window::on_mouse_wheel(WPARAM wp, LPARAM lp, bool vertical) {
  if (touch_gesture_active.is_defined() && touch_gesture_active.val()) return false;
  const int delta = GET_WHEEL_DELTA_WPARAM(wp);
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  screen_to_window_point(handle(), p, frame_type == 0);
  // Vertical: the signed delta in the low half; horizontal: the negated
  // delta in the high half.
  const uint32_t word = vertical ? uint32_t(uint16_t(int16_t(delta))) : uint32_t(uint16_t(int16_t(-delta))) << 16;
  uint32_t keys = key_state_queued(0);
  return on_mouse(html::MOUSE_WHEEL, word, keys, html::pointi(p.x, p.y), MOUSE_DEVICE);
}

LRESULT window::on_nc_hit_test(WPARAM wp, LPARAM lp, bool* handled) {
  HWND h = handle();
  if (frame_type == 0) {
    *handled = false;
    return 0;
  }
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  ScreenToClient(h, &p);
  *handled = true;
  html::document* d = doc();
  if (d) {
    const html::pointi at(p.x, p.y);
    html::element* target = find_element_at(at, true);
    html::event_mouse evt(target ? target : d, html::MOUSE_HIT_TEST, at, 0, 0, MOUSE_DEVICE);
    evt.set_data(tool::value(0));
    if (dispatch_mouse_event(target ? target : d, evt) || evt.is_handled()) return LRESULT(evt.get_data().to_int());
  }
  LRESULT code = DefWindowProcW(h, WM_NCHITTEST, wp, lp);
  // A frame the document draws keeps sizing borders along its edges
  // where the document names no part of its own.
  if (code == HTCLIENT && !is_child) code = platform::frame_border_hit(h, lp);
  if (!is_resizable() && is_sizing_border_hit(code)) return HTBORDER;
  return code;
}

LRESULT window::on_nc_calc_size(WPARAM calc, LPARAM, bool* handled) {
  // A frame of type 4 keeps its whole rectangle as client area.
  *handled = calc && get_frame_type() == 4;
  return 0;
}

LRESULT window::on_get_object(WPARAM wp, LPARAM lp, bool* handled) {
  // Clients may ask from another thread while this one answers: the view's
  // lock keeps the tree still for the answer.
  tool::mutex_guard g(&lock);
  const LONG object_id = LONG(lp);
  if (html::uia_enabled() && object_id == UiaRootObjectId && dl::UiaReturnRawElementProvider.is_available()) {
    uia_client = true;
    html::document* d = doc();
    if (!d) return 0;
    html::accessible_root_provider* p = html::accessible_root_provider::make(handle(), d);
    if (!p) return 0;
    const LRESULT result = dl::UiaReturnRawElementProvider.get()(handle(), wp, lp, p);
    p->Release();
    *handled = true;
    return result;
  }
  msaa_client = true;
  if (object_id != OBJID_CLIENT) return 0;
  html::document* d = doc();
  if (!d) return 0;
  html::accessible* object = html::new_accessible(d);
  if (!object) return 0;
  LRESULT result = LresultFromObject(IID_IAccessible, wp, object);
  if (result == CO_E_NOTINITIALIZED) {
    OleInitialize(nullptr);
    ole_initialized = true;
    result = LresultFromObject(IID_IAccessible, wp, object);
    TOOL_ASSERT(result != CO_E_NOTINITIALIZED);
  }
  object->Release();
  *handled = true;
  return result;
}

void window::on_input_language_message(LPARAM lp) {
  char16_t name[86] = {};  // the longest locale name and its end
  const int n = GetLocaleInfoW(LCID(LOWORD(uintptr_t(lp))), LOCALE_SNAME, name, 86);
  tool::mutex_guard g(&lock);
  keyboard_layout = GetKeyboardLayout(0);
  ime_layout = ImmIsIME(keyboard_layout) != FALSE;
  ime_context_active = ime_layout;
  on_input_language_change(tool::ustring(tool::slice<char16_t>(name, uint32_t(n > 1 ? n - 1 : 0))));
}

namespace {

// A string of the window's input context (GCS_COMPSTR or GCS_RESULTSTR);
// empty when there is none.
tool::ustring composition_string(HIMC c, DWORD which) {
  const LONG bytes = c ? ImmGetCompositionStringW(c, which, nullptr, 0) : 0;
  if (bytes <= 0) return tool::ustring();
  tool::array<char16_t> units;
  units.size(int(bytes / 2));
  const LONG got = ImmGetCompositionStringW(c, which, units.head(), DWORD(bytes));
  if (got <= 0) return tool::ustring();
  return tool::ustring(tool::slice<char16_t>(units.head(), uint32_t(std::min<LONG>(got, bytes) / 2)));
}

}  // namespace

void window::complete_composition() {
  if (composing) {
    if (HIMC c = ImmGetContext(handle())) {
      ImmNotifyIME(c, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
      ImmReleaseContext(handle(), c);
    }
  }
  composing = false;
}

namespace {

// The primary languages whose methods need the system caret, or a row's
// offset below the caret.
constexpr int LANG_CHINESE_PRIMARY = 0x04, LANG_JAPANESE_PRIMARY = 0x11, LANG_KOREAN_PRIMARY = 0x12;

}  // namespace

void window::place_candidate_window() {
  if (ime_caret_rect.empty()) return;
  HWND h = handle();
  HIMC c = ImmGetContext(h);
  if (!c) return;
  const html::recti r = ime_caret_rect;
  const int x = r.left(), top = r.top();
  CANDIDATEFORM at{0, CFS_CANDIDATEPOS, POINT{x, top}, RECT{}};
  ImmSetCandidateWindow(c, &at);
  const int language = ime_language();
  if (ime_caret_created) SetCaretPos(x, language == LANG_JAPANESE_PRIMARY ? top + r.height() : top);
  const int y = language == LANG_KOREAN_PRIMARY ? top + 1 : top;
  CANDIDATEFORM clear{0, CFS_EXCLUDE, POINT{x, y}, RECT{x, y, x + r.width(), y + r.height()}};
  ImmSetCandidateWindow(c, &clear);
  ImmReleaseContext(h, c);
}

void window::prepare_ime_caret() {
  const int language = ime_language();
  if ((language == LANG_CHINESE_PRIMARY || language == LANG_JAPANESE_PRIMARY) && !ime_caret_created)
    ime_caret_created = CreateCaret(handle(), nullptr, 1, 1) != FALSE;
  place_candidate_window();
}

void window::on_ime_set_context(WPARAM active, LPARAM show) {
  ime_context_active = active == 1;
  if (ime_context_active) prepare_ime_caret();
  complete_composition();
  DefWindowProcW(handle(), WM_IME_SETCONTEXT, active, LPARAM(uintptr_t(show) & 0x7FFFFFFF));
}

void window::follow_caret() {
  html::element* focus = ime_for_focus ? get_focus_element() : nullptr;
  html::recti caret;
  if (!focus || !focus->get_caret_rect(this, caret) || caret.empty()) return;
  caret = caret + focus->origin_of_space(this, html::SPACE_VIEW);
  if (caret == ime_caret_rect) return;
  ime_caret_rect = caret;
  place_candidate_window();
}

void window::update_input_method(bool on) {
  HWND h = handle();
  if (!h) return;
  html::element* focus = get_focus_element();
  ime_for_focus = on && focus;
  if (on && focus) {
    ImmAssociateContextEx(h, nullptr, IACE_DEFAULT);
    // At the focus element's caret where a behavior knows it, else at the
    // element itself, in the window's coordinates.
    const gool::geom::point_t<int> origin = focus->origin_of_space(this, html::SPACE_VIEW);
    html::recti caret;
    if (focus->get_caret_rect(this, caret) && !caret.empty())
      ime_caret_rect = caret + origin;
    else
      ime_caret_rect =
          html::recti(origin, html::sizei(1, std::max(1, focus->box_origin_in(this, html::SPACE_VIEW).height())));
    place_candidate_window();
  } else {
    complete_composition();
    ImmAssociateContextEx(h, nullptr, 0);
  }
}

void window::on_ime_start_composition() {
  prepare_ime_caret();
  composing = false;
  on_composition_start();
}

void window::on_ime_composition(LPARAM what) {
  place_candidate_window();
  HWND h = handle();
  HIMC c = ImmGetContext(h);
  if (!c) return;
  if (uintptr_t(what) & GCS_RESULTSTR) {
    const tool::ustring result = composition_string(c, GCS_RESULTSTR);
    if (result.length()) {
      on_composition(1, result.chars(), 0, 0, tool::int_v());
      composing = false;
    }
  }
  if (uintptr_t(what) & GCS_COMPSTR) {
    const tool::ustring text = composition_string(c, GCS_COMPSTR);
    if (text.length()) {
      const LONG caret = ImmGetCompositionStringW(c, GCS_CURSORPOS, nullptr, 0);
      composing = true;
      // The clause being converted: a Japanese method marks it, a Korean
      // one that moves no caret composes its first character.
      int first = 0, last = 0;
      // Any method that marks a clause (the desktop's methods do not tell
      // their language) has it kept.
      const int language = ime_language();
      if (uintptr_t(what) & GCS_COMPATTR) {
        const LONG n = ImmGetCompositionStringW(c, GCS_COMPATTR, nullptr, 0);
        tool::array<BYTE> marks;
        if (n > 0) {
          marks.size(int(n));
          const LONG got = ImmGetCompositionStringW(c, GCS_COMPATTR, marks.head(), DWORD(n));
          marks.size(int(std::clamp<LONG>(got, 0, n)));
        }
        int start = -1, end = -1;
        for (int i = 0; i < marks.size() && i < int(text.length()); ++i)
          if (marks[i] == ATTR_TARGET_CONVERTED || marks[i] == ATTR_TARGET_NOTCONVERTED) {
            if (start < 0) start = i;
            end = i + 1;
          }
        if (start < 0 && language == LANG_JAPANESE_PRIMARY) {
          start = 0;
          end = int(text.length());
        }
        if (start < 0) start = end = 0;
        first = start;
        last = end;
      } else if (language == LANG_KOREAN_PRIMARY && (uintptr_t(what) & CS_NOMOVECARET)) {
        first = 0;
        last = 1;
      }
      const bool caret_inside = caret >= 0 && caret <= LONG(text.length());
      on_composition(0, text.chars(), first, last, caret_inside ? tool::int_v(int(caret)) : tool::int_v());
    }
  }
  ImmReleaseContext(h, c);
  // The method's list follows the caret of the element composing.
  if (html::element* focus = get_focus_element()) {
    html::recti caret;
    if (focus->get_caret_rect(this, caret)) {
      ime_caret_rect = caret + focus->origin_of_space(this, html::SPACE_VIEW);
      ImmAssociateContextEx(h, nullptr, IACE_DEFAULT);
      place_candidate_window();
    }
  }
}

void window::on_ime_end_composition() {
  if (composing) on_composition(0, tool::slice<char16_t>(), 0, 0, tool::int_v());
  composing = false;
  if (ime_caret_created) DestroyCaret();
  ime_caret_created = false;
}

LRESULT window::on_tray_callback(WPARAM, LPARAM lp, bool* handled) {
  uint32_t button, code;
  switch (UINT(lp)) {
    case WM_LBUTTONUP:
      button = html::MOUSE_BUTTON_MAIN;
      code = html::MOUSE_CLICK;
      break;
    case WM_LBUTTONDBLCLK:
      button = html::MOUSE_BUTTON_MAIN;
      code = html::MOUSE_DOUBLE_CLICK;
      break;
    case WM_RBUTTONUP:
      button = html::MOUSE_BUTTON_SECOND;
      code = html::MOUSE_CLICK;
      break;
    case WM_RBUTTONDBLCLK:
      button = html::MOUSE_BUTTON_SECOND;
      code = html::MOUSE_DOUBLE_CLICK;
      break;
    default: return 0;
  }
  POINT p{0, 0};
  GetCursorPos(&p);
  *handled = on_tray_icon_event(int(p.x), int(p.y), int(button), int(code));
  return 0;
}

LRESULT window::process_message(HWND h, UINT m, WPARAM wp, LPARAM lp, bool* handled) {
  *handled = false;
  if (m == WM_CREATE || m == WM_INITDIALOG) return create_engine_window(h, wp, lp);
  tool::handle<window> held = window_from_hwnd(h);
  if (!held) return 0;
  window* w = held;
  html::current_view_guard current(w);
  // A script of the window's documents waits: what the message would run
  // waits with it.
  if (w->held_by_script_wait() && w->hold_for_script_wait(h, m, wp, lp)) {
    *handled = true;
    return 0;
  }
  if (m == WM_CLOSE) w->script_wait.close_asked = false;
  // A window whose accepted close waits for its turn (win_close_turns.h)
  // runs no timer of its document's and is not asked again.
  if (w->close_waits && (m == WM_TIMER || m == WM_CLOSE)) {
    *handled = true;
    return 0;
  }
  // Touch manipulation sees every message first and never takes one.
  LRESULT manipulated = 0;
  if (w->manipulation.on_pointer_message(w, m, wp, lp, &manipulated)) return manipulated;

  switch (m) {
    case WM_DESTROY: {
      tool::handle<gool::application> keep(w->get_app());
      const bool main = w->is_main_window();
      w->closing = 1;
      w->stop_flag = true;
      {
        // The collection the window's contexts owe waits for the sweep
        // after the closes queued with this one (win_close_turns.h).
        dvjs::close_batch batch;
        batch.defer();
        w->reset();
      }
      owe_sweep();
      // The engine's side of the window ends: window-level handlers are
      // detached and the host's callback hears of the end; the host's
      // message delegate sees nothing after.
      w->detach_window_behaviors();
      w->set_callback(nullptr);
      w->delegate = nullptr;
      w->delegate_param = nullptr;
      w->attach(0);
      release_message_hook();
      // The application ends with its main window.
      if (main) PostQuitMessage(0);
      return 0;
    }
    case WM_MOVE: w->on_move(); return 0;
    case WM_SIZE: w->on_size_msg(wp, lp); return 0;
    case WM_ACTIVATE:
      w->on_activate(wp == WA_ACTIVE ? 1 : wp == WA_CLICKACTIVE ? 2 : 0);
      atspi::note_activation(w, wp == WA_ACTIVE || wp == WA_CLICKACTIVE);
      w->invalidate_area(html::recti());
      return 0;
    case WM_SETFOCUS:
      w->on_focus_from(reinterpret_cast<HWND>(wp));
      *handled = true;
      return 0;
    case WM_KILLFOCUS:
      w->focus_hosting_element(reinterpret_cast<HWND>(wp));
      *handled = true;
      return 0;
    case WM_EMBED_FOCUS:
      // The embedder handed the keys over at its first or last stop: so
      // does the window.
      w->move_focus(wp == EMBED_FOCUS_LAST ? 3 : 2);
      *handled = true;
      return 0;
    case WM_ENABLE:
      w->input_disabled = wp ? 0 : 1;
      if (wp && w->remembered_focus) w->set_focus(w->remembered_focus, 0, false);
      return 0;
    case WM_PAINT:
      w->on_paint();
      *handled = true;
      return 0;
    case WM_CLOSE: {
      // A refused close keeps the window; otherwise the default procedure
      // destroys it. A close that had to stop a script is not asked about:
      // the document's answer could be another script that never returns.
      // While the program ends at the desktop's request the document hears
      // the request, but its refusal keeps nothing.
      const bool refused = !w->close_forced && !w->ask_close(reinterpret_cast<HWND>(wp) == h);
      *handled = refused && !platform::program_ending();
      return 0;
    }
    case WM_ERASEBKGND: {
      // The window's own paint erases nothing (its frame covers the area).
      // A memory context is someone else's bitmap (a child drawing what
      // lies under it): it gets the document, through the same road as
      // WM_PRINTCLIENT.
      *handled = true;
      platform::dc_pixels px;
      if (platform::selected_pixels(reinterpret_cast<HDC>(wp), px)) w->print_client(uintptr_t(wp));
      return 1;
    }
    case WM_SHOWWINDOW: return 0;
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_DWMCOMPOSITIONCHANGED:
    case WM_DWMCOLORIZATIONCOLORCHANGED: system_refresh(w); return 0;
    case WM_WTSSESSION_CHANGE:
      if (wp == WTS_SESSION_LOGON || wp == WTS_SESSION_UNLOCK) system_refresh(w);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(uintptr_t(lp)) == HTCLIENT && reinterpret_cast<HWND>(wp) == h && w->cursor) {
        w->set_cursor(w->cursor);
        *handled = true;
        return 1;
      }
      return 0;
    case WM_GETMINMAXINFO: *handled = min_max_info(w, reinterpret_cast<MINMAXINFO*>(lp)); return 0;
    case WM_WINDOWPOSCHANGED: w->track_window_state(); return 0;
    case WM_NCCALCSIZE:
      if (w->is_child_type()) return 0;
      return w->on_nc_calc_size(wp, lp, handled);
    case WM_GETOBJECT: return w->on_get_object(wp, lp, handled);
    case WM_INPUTLANGCHANGE: w->on_input_language_message(lp); return 0;
    case WM_CONTEXTMENU: {
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // (-1, -1): asked from the keyboard
      if (p.x != -1 || p.y != -1) ScreenToClient(h, &p);
      *handled = w->handle_context_menu(p.x, p.y);
      return 0;
    }
    case WM_STYLECHANGED:
      // Only windows that keep a render target of their own drop it when
      // the layered style changes; these windows draw onto their surface
      // afresh every frame.
      return 0;
    case WM_COMMAND: *handled = w->handle_menu_command(wp, lp); return 0;
    case WM_PRINTCLIENT: w->print_client(uintptr_t(wp)); return 0;
    case WM_NCHITTEST: return w->on_nc_hit_test(wp, lp, handled);
    case WM_GETDLGCODE: *handled = true; return DLGC_WANTTAB | DLGC_WANTALLKEYS;
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCLBUTTONDBLCLK: {
      // Only custom frames hear of their non-client area, and never of the
      // sizing borders.
      if (!w->frame_type || is_sizing_border_hit(LRESULT(wp))) return 0;
      if (m == WM_NCLBUTTONDOWN && LRESULT(wp) == HTMAXBUTTON) {
        ShowWindow(h, IsZoomed(h) ? SW_RESTORE : SW_SHOWMAXIMIZED);
        return 0;
      }
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      if (m == WM_NCMOUSEMOVE)
        screen_to_window_point(h, p, w->frame_type == 0);
      else
        ScreenToClient(h, &p);
      const LPARAM at = MAKELPARAM(p.x, p.y);
      const bool was = w->in_non_client_mouse;
      w->in_non_client_mouse = true;
      bool r;
      if (m == WM_NCMOUSEMOVE)
        r = w->on_mouse_move(wp, at);
      else if (m == WM_NCLBUTTONDOWN)
        r = w->on_mouse_down(1, wp, at);
      else if (m == WM_NCLBUTTONUP)
        r = w->on_mouse_up(1, wp, at);
      else
        r = w->on_mouse_dblclick(1, wp, at);
      w->in_non_client_mouse = was;
      *handled = r;
      return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
      const int16_t code = translate_key_code(wp, lp);
      if (!code) return 0;
      // A screen reader's command is the reader's, not the window's.
      if (atspi::note_key(w, m, wp, lp)) {
        *handled = true;
        return 0;
      }
      uint32_t keys = key_state_now(lp);
      // System keys carry ALT, but for F10, which is one without it.
      if ((m == WM_SYSKEYDOWN || m == WM_SYSKEYUP) && wp != VK_F10) keys |= html::KEY_STATE_ALT;
      const uint32_t cmd = (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) ? html::KEY_DOWN : html::KEY_UP;
      w->next_key = key_details_of(m, lp);
      *handled = w->on_key(cmd, uint32_t(code), keys, tool::int_v(int(wp)));
      atspi::note_input(w);
      return 0;
    }
    case WM_CHAR:
    case WM_UNICHAR:
      *handled = atspi::drops_char(lp) || w->on_key(html::KEY_CHAR, uint32_t(wp), key_state_now(lp), tool::int_v());
      atspi::note_input(w);
      return 0;
    case WM_SYSCHAR:
      *handled = atspi::drops_char(lp) ||
                 w->on_key(html::KEY_CHAR, uint32_t(wp), key_state_now(lp) | html::KEY_STATE_ALT, tool::int_v());
      return 0;
    case WM_IME_STARTCOMPOSITION:
      w->on_ime_start_composition();
      *handled = true;
      return 0;
    case WM_IME_COMPOSITION:
      w->on_ime_composition(lp);
      *handled = true;
      return 0;
    case WM_IME_ENDCOMPOSITION:
      w->on_ime_end_composition();
      *handled = false;
      return 0;
    case WM_IME_SETCONTEXT:
      w->on_ime_set_context(wp, lp);
      *handled = true;
      return 0;
    case WM_TIMER: *handled = w->on_timer_message(wp, lp); return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: *handled = w->on_scroll_message(m == WM_VSCROLL, wp, lp); return 0;
    case WM_MOUSEMOVE: *handled = w->on_mouse_move(wp, lp); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN: *handled = w->on_mouse_down(button_of(m, wp), wp, lp); return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP:
      *handled = w->on_mouse_up(button_of(m, wp), wp, lp);
      atspi::note_input(w);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDBLCLK: *handled = w->on_mouse_dblclick(button_of(m, wp), wp, lp); return 0;
    case WM_MOUSEWHEEL: *handled = w->on_mouse_wheel(wp, lp, true); return 0;
    case WM_MOUSEHWHEEL: *handled = w->on_mouse_wheel(wp, lp, false); return 0;
    case WM_SIZING: {
      RECT* r = reinterpret_cast<RECT*>(lp);
      html::recti rc(html::pointi(r->left, r->top), html::sizei(r->right - r->left, r->bottom - r->top));
      if (w->on_sizing(sizing_edge_code(wp), rc)) {
        *r = RECT{rc.left(), rc.top(), rc.right(), rc.bottom()};
        *handled = true;
        return 1;
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lp) != h) w->html::view::set_capture(nullptr);
      *handled = true;
      return 0;
    case WM_MOVING: {
      RECT* r = reinterpret_cast<RECT*>(lp);
      if (!r) return 0;
      html::recti rc(html::pointi(r->left, r->top), html::sizei(r->right - r->left, r->bottom - r->top));
      if (w->on_moving(rc)) *r = RECT{rc.left(), rc.top(), rc.right(), rc.bottom()};
      return 0;
    }
    case WM_ENTERSIZEMOVE:
      // The loop's start is heard before its first step, as a modal size
      // loop would deliver it while it waits for the pointer.
      w->on_replacement_start();
      w->run_idle_work();
      return 0;
    case WM_EXITSIZEMOVE: w->on_replacement_end(); return 0;
    case WM_DPICHANGED: {
      const RECT* r = reinterpret_cast<const RECT*>(lp);
      // The screen's resolution is measured again for what asks it without
      // a view (a new window, an image's natural size).
      gool::default_resolution_provider().reset_ppi();
      w->on_resolution_change(LOWORD(wp));
      if (r) MoveWindow(h, r->left, r->top, r->right - r->left, r->bottom - r->top, FALSE);
      return 1;
    }
    case WM_GETDPISCALEDSIZE: return 1;
    case WM_HOTKEY: w->handle_hotkey(uint32_t(wp)); return 0;
    case WM_THEMECHANGED: w->update_media(); return 0;
    default: break;
  }
  if (m == msg_whois && msg_whois) {
    // An engine window answers with the element that stands for it. The
    // answer is the step's own: the default procedure would answer 0.
    if (lp) *reinterpret_cast<html::element**>(lp) = w->doc();
    *handled = true;
    return WHOIS_ANSWER;
  }
  if (m == msg_idle && msg_idle) {
    w->run_idle_work();
    *handled = true;
    return 0;
  }
  if (m == msg_tray_callback && msg_tray_callback) return w->on_tray_callback(wp, lp, handled);
  if (taskbar_created_message.is_defined() && m == UINT(taskbar_created_message.val())) return w->update_tray_icon();
  return 0;
}

}  // namespace mswin
