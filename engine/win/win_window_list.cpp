/*
 * Gathers the windows to hold back and switches them as a group. The constructor runs the whole
 * enumeration before it returns, with collect filling the list through the pointer passed as its
 * parameter. Switching later works from that stored list, without enumerating again.
 */
#include "engine/win/win_window_list.h"

#include "engine/win/win_window.h"

namespace mswin {

namespace {

// Whether the view is the dialog's own or one of the parents it stands
// over.
bool stands_over(html::view* dialog_view, html::view* v) {
  for (html::view* at = dialog_view; at && !at->is_independent(); at = at->get_parent())
    if (at == v) return true;
  return false;
}

BOOL collect(HWND h, LPARAM param) {
  window_list& list = *reinterpret_cast<window_list*>(param);
  const DWORD style = DWORD(GetWindowLongPtrW(h, GWL_STYLE));
  // Windows already disabled must stay out, or enable_all(true) would enable ones it had not
  // disabled itself.
  if ((style & WS_CHILD) || !(style & WS_VISIBLE) || (style & WS_DISABLED)) return TRUE;
  if (style & WS_POPUP) {
    RECT r{};
    GetClientRect(h, &r);
    if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  }
  if (h == list.dialog) return TRUE;
  tool::handle<window> w = window_from_hwnd(h);
  tool::handle<window> d = window_from_hwnd(list.dialog);
  if (w && d && stands_over(d, w)) list.windows.push(h);
  return TRUE;
}

}  // namespace

window_list::window_list(HWND dialog) : dialog(dialog) {
  EnumThreadWindows(GetCurrentThreadId(), &collect, reinterpret_cast<LPARAM>(this));
}

void window_list::enable_all(bool on) {
  for (HWND h : windows)
    if (IsWindow(h)) EnableWindow(h, on ? TRUE : FALSE);
}

}  // namespace mswin
