// The window's messages while a script's own wait holds its view: input
// kept for later, paints put off, a close request that ends the wait.
#include "engine/win/win_window.h"

namespace mswin {

namespace {

bool is_input_message(UINT m) {
  switch (m) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_UNICHAR:
    case WM_SYSCHAR:
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CONTEXTMENU:
    case WM_COMMAND:
    case WM_HOTKEY: return true;
    default: return false;
  }
}

}  // namespace

bool window::hold_for_script_wait(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    ValidateRect(h, nullptr);
    repaint_held = true;
    return true;
  }
  if (m == WM_CLOSE) {
    close_held = true;
    close_held_wparam = wp;
    script_wait.close_asked = true;
    return true;
  }
  if (!is_input_message(m)) return false;
  if (held_messages.size() < max_held_messages) {
    MSG kept{};
    kept.hwnd = h;
    kept.message = m;
    kept.wParam = wp;
    kept.lParam = lp;
    held_messages.push(kept);
  }
  return true;
}

void window::on_script_wait_end() {
  HWND h = handle();
  if (held_messages.size()) {
    // Handed to the procedure as they came, outside the script that waited
    // (translated already: a key's characters were kept beside it).
    tool::array<MSG> kept;
    kept.swap(held_messages);
    post_functor([kept]() {
      for (const MSG& m : kept)
        if (IsWindow(m.hwnd)) window_proc(m.hwnd, m.message, m.wParam, m.lParam);
    });
  }
  if (repaint_held) {
    repaint_held = false;
    invalidate_area(html::recti());
  }
  if (close_held) {
    close_held = false;
    if (h) PostMessageW(h, WM_CLOSE, close_held_wparam, 0);
  }
}

}  // namespace mswin
