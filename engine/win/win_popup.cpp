#include "engine/win/win_popup.h"

#include "engine/win/win_accessible.h"
#include "engine/win/win_globals.h"
#include "engine/win/win_uia_providers.h"

#include <algorithm>
#include <mutex>

#include "engine/html/behaviors/html_windowed.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/win/win_window.h"

namespace mswin {

namespace {
bool laid_out(const html::element* e) { return e && e->ldata && e->ldata.ptr() != html::element::null_layout_data(); }
}  // namespace

ATOM popup_class_atom = 0, popup_transparent_class_atom = 0;
HWND foreground_at_popup_creation = nullptr;
bool in_popup_menu_loop = false;

namespace {

constexpr char16_t popup_class_name[] = u"N-CORAL-POPUP";
constexpr char16_t popup_transparent_class_name[] = u"N-CORAL-POPUP-TRANSPARENT";
constexpr UINT WM_ACTIVATEAPP = 0x001C, WM_MOUSEACTIVATE = 0x0021, WM_ENTERMENULOOP = 0x0211, WM_EXITMENULOOP = 0x0212;
constexpr LRESULT MA_NOACTIVATE = 3;

popup* popup_of(HWND h) { return reinterpret_cast<popup*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }

// Closes the popup through its owner, unless it is one that stays.
void close_from_procedure(popup* p) {
  html::element* e = p->root_element();
  if (!e || p->kind() == POPUP_KIND_STICKY) return;
  if (tool::handle<window> w = p->owner) w->update_popup_of(e, false);
}

}  // namespace

bool register_popup_classes(bool on) {
  if (!on) {
    UnregisterClassW(popup_class_name, nullptr);
    UnregisterClassW(popup_transparent_class_name, nullptr);
    popup_class_atom = popup_transparent_class_atom = 0;
    return true;
  }
  if (popup_class_atom) return true;
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof(WNDCLASSEXW);
  cls.style = CS_DBLCLKS;
  cls.lpfnWndProc = &popup::window_proc;
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.lpszClassName = popup_class_name;
  popup_class_atom = RegisterClassExW(&cls);
  TOOL_ASSERT(popup_class_atom != 0);
  cls.lpszClassName = popup_transparent_class_name;
  popup_transparent_class_atom = RegisterClassExW(&cls);
  TOOL_ASSERT(popup_transparent_class_atom != 0);
  return popup_class_atom && popup_transparent_class_atom;
}

popup::popup(uint16_t kind) : html::popup(html::WINDOW_POPUP), kind_word(kind) {}

popup::~popup() = default;

// --- the native window -----------------------------------------------------------------------------

html::pointi popup::get_window_position() {
  RECT r{};
  if (!handle() || !GetWindowRect(handle(), &r)) return html::pointi();
  return html::pointi(r.left, r.top);
}

html::pointi popup::get_client_position() {
  POINT p{0, 0};
  if (handle()) client_to_screen(handle(), p, true);
  return html::pointi(p.x, p.y);
}

html::sizei popup::get_client_size() {
  RECT r{};
  if (!handle() || !GetClientRect(handle(), &r)) return html::sizei();
  return html::sizei(r.right - r.left, r.bottom - r.top);
}

html::sizei popup::get_window_size() {
  RECT r{};
  if (!handle() || !GetWindowRect(handle(), &r)) return html::sizei();
  return html::sizei(r.right - r.left, r.bottom - r.top);
}

void popup::invalidate(const html::recti& r) {
  const html::recti area = r.empty() ? html::recti(get_client_size()) : r;
  iwindow::invalidate(area);
  if (handle()) {
    RECT rc{area.left(), area.top(), area.right(), area.bottom()};
    InvalidateRect(handle(), &rc, FALSE);
  }
}

void popup::update_window() {
  if (handle()) UpdateWindow(handle());
}

bool popup::get_visibility_state() {
  if (!handle() || !IsWindowVisible(handle())) return false;
  WINDOWPLACEMENT wp{sizeof(WINDOWPLACEMENT), 0, 0, {}, {}, {}};
  return !GetWindowPlacement(handle(), &wp) || (wp.showCmd != SW_SHOWMINIMIZED && wp.showCmd != SW_MINIMIZE);
}

bool popup::enable_window(bool on) {
  if (!handle()) return false;
  EnableWindow(handle(), on ? TRUE : FALSE);
  return true;
}

bool popup::set_native_parent(uintptr_t parent) {
  if (!handle()) return false;
  SetWindowLongPtrW(handle(), GWLP_HWNDPARENT, intptr_t(parent));
  return true;
}

bool popup::is_window_enabled() { return handle() && IsWindowEnabled(handle()); }

void popup::on_destroy() {
  tool::handle<popup> self(this);
  if (tool::handle<window> w = owner) w->forget_popup(this);
  if (handle()) SetWindowLongPtrW(handle(), GWLP_USERDATA, 0);
  root = nullptr;
  attach(0);
  release();  // the native window's reference
}

bool popup::start_window_move() {
  popup_state = 2;
  ReleaseCapture();
  constexpr WPARAM move_by_caption = 61458;
  if (handle()) SendMessageW(handle(), WM_SYSCOMMAND, move_by_caption, 0);
  popup_state = 0;
  return true;
}

void popup::on_paint() {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(handle(), &ps);
  paint_window(uintptr_t(dc), html::recti(ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom));
  EndPaint(handle(), &ps);
}

bool popup::render_window(uintptr_t dc, const html::recti& r) {
  tool::handle<window> w = owner;
  paint_background(handle(), w, root, RECT{r.left(), r.top(), r.right(), r.bottom()});
  take_invalid_area();
  return true;
}

// --- the procedure -----------------------------------------------------------------------------------

LRESULT popup::window_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  tool::handle<popup> p(popup_of(h));
  if (!p || !p->root_element()) return DefWindowProcW(h, m, wp, lp);
  switch (m) {
    case WM_DESTROY: p->on_destroy(); return 0;
    case WM_ACTIVATE: return 0;
    case WM_PAINT: p->on_paint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_ACTIVATEAPP:
      if (!wp) close_from_procedure(p);
      break;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_TIMER:
      if (wp == POPUP_TIMER_ID) {
        // The user went to another window: the popup goes.
        HWND fg = GetForegroundWindow();
        tool::handle<window> w = p->owner;
        if (fg != foreground_at_popup_creation && (!w || fg != w->handle())) close_from_procedure(p);
      }
      break;
    case WM_MOUSEWHEEL: return SendMessageW(GetParent(h), m, wp, lp);
    case WM_ENTERMENULOOP: in_popup_menu_loop = true; return 0;
    case WM_EXITMENULOOP: in_popup_menu_loop = false; return 0;
    case WM_GETOBJECT: {
      // Popups answer automation clients whatever engine option 17 says.
      const LONG object_id = LONG(lp);
      if (object_id == UiaRootObjectId && dl::UiaReturnRawElementProvider.is_available()) {
        html::accessible_root_provider* root = html::accessible_root_provider::make(h, p->root_element());
        if (!root) break;
        const LRESULT r = dl::UiaReturnRawElementProvider.get()(h, wp, lp, root);
        root->Release();
        return r;
      }
      if (object_id == OBJID_CLIENT) {
        html::accessible* object = html::new_accessible(p->root_element());
        if (!object) break;
        const LRESULT r = LresultFromObject(IID_IAccessible, wp, object);
        object->Release();
        return r;
      }
      break;
    }
    case WM_NCHITTEST: {
      tool::handle<window> w = p->owner;
      if (!w) break;
      POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ScreenToClient(h, &at);
      if (const int32_t code = p->hit_test(w, html::pointi(at.x, at.y))) return code;
      break;
    }
    default:
      if (m == msg_whois && msg_whois) {
        if (lp) *reinterpret_cast<html::element**>(lp) = p->root_element();
        return WHOIS_ANSWER;
      }
      break;
  }
  return DefWindowProcW(h, m, wp, lp);
}

// --- the owner's side -------------------------------------------------------------------------------------

popup* window::create_popup_window(html::element* e, html::element* anchor, const html::recti& screen_box,
                                   uint16_t kind_word, int mode, bool transparent) {
  HWND owner_handle = handle();
  if (!e || !owner_handle || !register_popup_classes(true)) return nullptr;
  DWORD ex = WS_EX_NOACTIVATE;
  if ((kind_word & 0xFF) == POPUP_KIND_TOPMOST || mode == 4) ex |= WS_EX_TOPMOST;
  // a transparent popup is layered from the start: its pixels carry alpha
  if (transparent) ex |= WS_EX_LAYERED;
  foreground_at_popup_creation = GetForegroundWindow();
  HWND h = CreateWindowExW(ex, transparent ? popup_transparent_class_name : popup_class_name, u"", WS_POPUP, 0, 0, 100,
                           60, owner_handle, nullptr, nullptr, nullptr);
  if (!h) {
    output_utf8(0, 2, tool::make_slice("unable to create popup window.\n"));
    return nullptr;
  }
  SetTimer(h, POPUP_TIMER_ID, POPUP_TIMER_MS, nullptr);
  tool::handle<popup> p(create_popup(kind_word));
  if (!p) {
    DestroyWindow(h);
    return nullptr;
  }
  p->add_ref();  // held for the native window until WM_DESTROY
  p->attach(uintptr_t(h));
  p->popup_mode = mode;
  p->owner = this;
  p->set_root_element(e);
  p->set_anchor_element(anchor);
  p->set_owner(anchor);
  {
    std::lock_guard<std::recursive_mutex> lock(pump_lock);
    popups.push(tool::handle<html::iwindow>(p.ptr()));
  }
  TOOL_ASSERT(!screen_box.empty());
  p->placement = screen_box;
  if (laid_out(e)) p->element_box = e->box_pos_in(this, html::SPACE_SCREEN);
  if (transparent) p->set_layered(true);
  SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<intptr_t>(p.ptr()));
  MoveWindow(h, screen_box.left(), screen_box.top(), screen_box.width(), screen_box.height(), FALSE);
  message_hook();
  ShowWindow(h, SW_SHOWNOACTIVATE);
  if (transparent) InvalidateRect(h, nullptr, TRUE);
  UpdateWindow(h);
  return p;
}

html::iwindow* window::create_popup_window(html::element* e, html::element* anchor, std::function<html::recti()> place,
                                           const html::popup_request& rq) {
  if (!e || !handle()) return nullptr;
  measure_popup(e);
  const html::recti placed = place ? place() : html::recti();
  // an unknown placement places nothing; a popup with nothing to show
  // still gets a window of a pixel
  if (placed.width() <= 0 && placed.height() <= 0) return nullptr;
  const html::recti box(placed.p1, html::sizei(std::max(1, placed.width()), std::max(1, placed.height())));
  popup* p = create_popup_window(e, anchor, box, 0, 0, false);
  if (p && rq.mode == html::POPUP_MODE_TOOLTIP) p->set_window_type(html::WINDOW_TYPE_ONE);
  return p;
}

bool window::replace_popup() {
  HWND me = handle();
  if (!me || (popups.size() == 0 && embedded_windows().size() == 0)) return true;
  constexpr UINT flags = SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_NOZORDER;
  // Hosted windows: to their elements' boxes in the client area.
  HDWP batch = nullptr;
  HWND previous = me;
  BOOL answer = TRUE;
  const tool::array<tool::handle<html::iwindow>> hosted = embedded_windows();
  for (const tool::handle<html::iwindow>& w : hosted) {
    auto* part = dynamic_cast<html::behavior::windowed*>(w.ptr());
    html::element* e = part ? part->host_element() : nullptr;
    HWND child = part ? reinterpret_cast<HWND>(part->native_handle()) : nullptr;
    if (!e || e->get_view() != this || !child || !IsWindow(child)) continue;
    const html::recti box = laid_out(e) ? e->box_pos_in(this, html::SPACE_VIEW) : html::recti();
    const bool visible = laid_out(e) && e->is_displayed(this) && e->is_visible_in(this);
    RECT r{};
    GetWindowRect(child, &r);
    POINT corner{r.left, r.top};
    ScreenToClient(me, &corner);
    r = RECT{corner.x, corner.y, corner.x + (r.right - r.left), corner.y + (r.bottom - r.top)};
    UINT show = 0;
    if (visible != bool(IsWindowVisible(child))) show = visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    const html::recti now(html::pointi(r.left, r.top), html::sizei(r.right - r.left, r.bottom - r.top));
    if (!show && (!visible || now == box)) continue;
    if (!batch) batch = BeginDeferWindowPos(hosted.size());
    const html::recti to = visible ? box : now;
    batch = DeferWindowPos(batch, child, previous, to.left(), to.top(), to.width(), to.height(), flags | show);
    previous = child;
  }
  if (batch) answer = EndDeferWindowPos(batch);
  // Popups: after their elements.
  batch = nullptr;
  const tool::array<tool::handle<html::iwindow>> open = popups;
  for (const tool::handle<html::iwindow>& w : open) {
    popup* p = dynamic_cast<popup*>(w.ptr());
    html::element* e = p ? p->root_element() : nullptr;
    if (!p || !e || e->get_view() != this || !p->handle() || p->is_replacing()) continue;
    if (!e->is_visible_in(this)) continue;
    if (!e->has_valid_layout()) measure_popup(e);
    if (!laid_out(e)) continue;
    const html::recti box = e->box_pos_in(this, html::SPACE_SCREEN);
    if (box.empty() || box == p->element_box) continue;
    RECT r{};
    GetWindowRect(p->handle(), &r);
    const html::pointi moved = box.p1 - p->element_box.p1;
    const html::sizei grown(box.width() - p->element_box.width(), box.height() - p->element_box.height());
    const html::recti to(
        html::pointi(r.left + moved.x, r.top + moved.y),
        html::sizei(std::max(1, int(r.right - r.left) + grown.x), std::max(1, int(r.bottom - r.top) + grown.y)));
    p->element_box = box;
    p->placement = html::recti(p->placement.p1 + moved, p->placement.size() + grown);
    tool::debug_printf("replace popup %d %d %d %d\n", to.left(), to.top(), to.width(), to.height());
    if (!batch) batch = BeginDeferWindowPos(open.size());
    batch = DeferWindowPos(batch, p->handle(), nullptr, to.left(), to.top(), to.width(), to.height(), flags);
    if (grown.x || grown.y) p->invalidate_area(html::recti());
  }
  if (batch) answer = EndDeferWindowPos(batch);
  return answer != FALSE;
}

void window::close_every_popup() {
  for (int i = popups.size() - 1; i >= 0; --i)
    if (i < popups.size()) update_popup_of(popups[i]->root_element(), false);
}

void window::close_popup_window(html::iwindow* w) {
  popup* p = dynamic_cast<popup*>(w);
  HWND h = p ? p->handle() : nullptr;
  if (h && IsWindow(h)) {
    DestroyWindow(h);
    check_hover(true);
  } else if (w) {
    forget_window(w);
  }
}

popup* window::popup_of_element(html::element* e) { return dynamic_cast<popup*>(find_popup_by_element(e)); }

html::iwindow* window::window_of_element(html::element* e) {
  for (int i = popups.size() - 1; i >= 0 && e; --i)
    if (popups[i]->get_anchor_element() == e) return popups[i].ptr();
  return html::view::window_of_element(e);
}

popup* window::find_popup_by_hwnd(HWND h) {
  for (const tool::handle<html::iwindow>& w : popups)
    if (popup* p = dynamic_cast<popup*>(w.ptr()); p && p->handle() == h)
      return p->kind() == POPUP_KIND_DETACHED ? nullptr : p;
  return nullptr;
}

void window::forget_popup(popup* p) {
  if (popups.get_index(static_cast<html::iwindow*>(p)) >= 0) forget_window(p);
}

void window::close_other_popups(popup* keep) {
  html::element* kept = keep->root_element();
  for (int i = popups.size() - 1; i >= 0; --i) {
    if (i >= popups.size() || popups[i].ptr() == keep) continue;
    // A popup that holds the kept one's element (its parent menu) stays.
    html::element* root = popups[i]->root_element();
    bool holds = false;
    for (html::element* x = kept; x; x = x->parent_element()) holds |= x == root;
    if (!holds) update_popup_of(root, false);
  }
}

html::element* window::popup_window_root_of(html::element* e) {
  for (html::element* x = e; x; x = x->parent_element())
    if (popup_of_element(x)) return x;
  return nullptr;
}

bool redirect_mouse_message(html::view* v, MSG* m) {
  HWND to = reinterpret_cast<HWND>(v->get_hwnd());
  if (m->hwnd == to) return false;
  POINT p{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
  ClientToScreen(m->hwnd, &p);
  ScreenToClient(to, &p);
  m->lParam = MAKELPARAM(p.x, p.y);
  m->hwnd = to;
  return true;
}

bool window::popup_message_filter(MSG* m) {
  if (popups.size() == 0) return false;
  HWND mine = handle();
  if (mine && IsWindow(mine)) {
    switch (m->message) {
      case WM_NCLBUTTONDOWN:
      case WM_NCRBUTTONDOWN:
      case WM_NCMBUTTONDOWN:
      case WM_NCXBUTTONDOWN:
        if (find_popup_by_hwnd(WindowFromPoint(POINT{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)}))) return false;
        break;
      case WM_MOUSEMOVE:
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP:
      case WM_XBUTTONUP:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDBLCLK:
      case WM_MBUTTONDBLCLK: return find_popup_by_hwnd(m->hwnd) ? redirect_mouse_message(this, m) : false;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_XBUTTONDOWN: {
        POINT at{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
        client_to_screen(m->hwnd, at, frame_type == 0);
        if (popup* p = find_popup_by_hwnd(WindowFromPoint(at))) {
          tool::handle<popup> hold(p);
          if (p->kind() == POPUP_KIND_STICKY &&
              (GetWindowThreadProcessId(mine, nullptr) != platform::current_thread_id() || !is_active()))
            SetForegroundWindow(mine);
          close_other_popups(p);
          if ((p->kind() == POPUP_KIND_TOPMOST || p->kind() == POPUP_KIND_STICKY) && p->popup_mode >= 3) {
            // the clicked popup becomes the newest
            std::lock_guard<std::recursive_mutex> lock(pump_lock);
            const int at = popups.get_index(static_cast<html::iwindow*>(p));
            if (at >= 0) popups.remove(at);
            popups.push(tool::handle<html::iwindow>(hold.ptr()));
            SetWindowPos(p->handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
          }
          return redirect_mouse_message(this, m);
        }
        break;
      }
      case WM_MOUSEWHEEL:
        if (!find_popup_by_hwnd(m->hwnd)) return false;
        m->hwnd = mine;
        return true;
      default: return false;
    }
  }
  close_every_popup();
  return false;
}

namespace {

HHOOK the_hook = nullptr;

// The layer offers each message taken by the loop. A view's filter may
// redirect it to the owner in place; the message is never used up here,
// so that the redirected message is dispatched.
LRESULT hook_proc(int code, WPARAM wp, LPARAM lp) {
  if (the_hook && lp) {
    MSG* m = reinterpret_cast<MSG*>(lp);
    tool::array<tool::handle<html::view>> views = html::view::live_views();
    for (int i = views.size() - 1; i >= 0; --i)
      if (window* w = dynamic_cast<window*>(views[i].ptr()); w && w->popup_message_filter(m)) return 0;
  }
  return CallNextHookEx(the_hook, code, wp, lp);
}

}  // namespace

HHOOK message_hook() {
  if (!the_hook) the_hook = SetWindowsHookExW(WH_MSGFILTER, &hook_proc, nullptr, platform::current_thread_id());
  return the_hook;
}

void release_message_hook() {
  if (the_hook && html::view::registered_views() == 0) {
    UnhookWindowsHookEx(the_hook);
    the_hook = nullptr;
  }
}

}  // namespace mswin
