// The input method: the desktop's own (XMODIFIERS) or Xlib's, opened once
// per connection (each window thread reads its own); a window's input
// context, made when the window first takes the keyboard;
// the method's composition reported through its callbacks and kept with
// the window, turned into the composition messages; and the window's
// context as the engine asks it for the composition, its caret and the
// last result.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/pl_text.h"
#include "platform/nls/nls.h"
#include "platform/window/pl_window_private.h"

namespace platform::window_private {

namespace {

// The input method of one connection, made by the thread that reads the
// connection's events and used there.
struct method {
  Display* display = nullptr;
  XIM xim = nullptr;
  bool of_desktop = false;  // the desktop's method (XMODIFIERS), not Xlib's own
  XIMStyle style = 0;
};

// The connections' methods (a connection is in the list once its method
// was tried, with a null method when none opened); the list is guarded by
// the lock, each method is its connection's thread's.
std::mutex methods_lock;
std::vector<std::unique_ptr<method>>& methods() {
  static auto* const m = new std::vector<std::unique_ptr<method>>;  // windows may outlive statics
  return *m;
}

// The connection's method as tried so far; null before the first try.
const method* method_of(Display* d) {
  std::lock_guard<std::mutex> g(methods_lock);
  for (const std::unique_ptr<method>& m : methods())
    if (m->display == d) return m.get();
  return nullptr;
}

// The style of the method that made the window's context.
XIMStyle style_of(const window_rec* w) {
  const method* m = method_of(w->display);
  return m ? m->style : 0;
}

// The desktop's input method (XMODIFIERS), else Xlib's own, which still
// composes dead keys and gives text as UTF-8. Composition is reported
// through callbacks where the method offers them, so that the engine draws
// the text being composed itself. The locale's modifiers are the process's:
// they are set and the method opened under the lock.
XIM input_method(Display* d) {
  if (const method* known = method_of(d)) return known->xim;
  method m;
  m.display = d;
  {
    std::lock_guard<std::mutex> g(methods_lock);
    XSetLocaleModifiers("");
    m.xim = XOpenIM(d, nullptr, nullptr, nullptr);
    const char* modifiers = std::getenv("XMODIFIERS");
    m.of_desktop = m.xim && modifiers && *modifiers && std::strstr(modifiers, "@im=none") == nullptr;
    if (!m.xim) {
      XSetLocaleModifiers("@im=none");
      m.xim = XOpenIM(d, nullptr, nullptr, nullptr);
    }
  }
  if (m.xim) {
    XIMStyles* styles = nullptr;
    if (XGetIMValues(m.xim, XNQueryInputStyle, &styles, nullptr) == nullptr && styles) {
      for (unsigned short i = 0; i < styles->count_styles; ++i) {
        XIMStyle st = styles->supported_styles[i];
        if (st == (XIMPreeditCallbacks | XIMStatusNothing))
          m.style = st;
        else if (!m.style && st == (XIMPreeditNothing | XIMStatusNothing))
          m.style = st;
      }
      XFree(styles);
    }
    if (!m.style) m.style = XIMPreeditNothing | XIMStatusNothing;
  }
  std::lock_guard<std::mutex> g(methods_lock);
  methods().push_back(std::make_unique<method>(m));
  return m.xim;
}

HWND hwnd_of_client(XPointer client) { return reinterpret_cast<HWND>(client); }

// The method counts characters; the composition is kept in UTF-16 units:
// the unit index of a character index, clamped to the text.
int unit_of_char(const u16& text, int chars) {
  size_t unit = 0;
  for (int i = 0; i < chars && unit < text.size(); ++i)
    unit += (text[unit] >= 0xD800 && text[unit] <= 0xDBFF && unit + 1 < text.size()) ? 2 : 1;
  return int(unit);
}

int preedit_start(XIC, XPointer client, XPointer) {
  report_process_key(my_queue(), hwnd_of_client(client));
  platform::ime_start_composition(hwnd_of_client(client));
  return -1;  // no limit on the text's length
}
void preedit_done(XIC, XPointer client, XPointer) { platform::ime_end_composition(hwnd_of_client(client)); }
void preedit_draw(XIC, XPointer client, XPointer call) {
  auto* c = reinterpret_cast<XIMPreeditDrawCallbackStruct*>(call);
  const HWND h = hwnd_of_client(client);
  report_process_key(my_queue(), h);
  u16 text;
  std::vector<BYTE> attributes;
  if (c->text) {
    if (c->text->encoding_is_wchar) {
      for (unsigned short i = 0; c->text->string.wide_char && i < c->text->length; ++i)
        platform::append_utf16(text, uint32_t(c->text->string.wide_char[i]));
    } else if (c->text->string.multi_byte) {
      text = platform::to_utf16(c->text->string.multi_byte);
    }
    // The method shows the clause it converts reversed or highlighted: that
    // clause is the target. Feedback is per character; a character outside
    // the basic plane takes two units.
    if (c->text->feedback) {
      size_t unit = 0;
      for (unsigned short i = 0; i < c->text->length && unit < text.size(); ++i) {
        const bool target = (c->text->feedback[i] & (XIMReverse | XIMHighlight)) != 0;
        const size_t units = (text[unit] >= 0xD800 && text[unit] <= 0xDBFF && unit + 1 < text.size()) ? 2 : 1;
        for (size_t k = 0; k < units; ++k) attributes.push_back(target ? ATTR_TARGET_CONVERTED : ATTR_INPUT);
        unit += units;
      }
      attributes.resize(text.size(), ATTR_INPUT);
    }
  }
  // The changed range and the caret in units of the text before and after
  // the change.
  u16 before;
  if (rec_ref w = find(h)) before = w->composition;
  const int first = unit_of_char(before, c->chg_first);
  const int length = unit_of_char(before, c->chg_first + c->chg_length) - first;
  u16 after = before;
  after.replace(size_t(std::clamp(first, 0, int(after.size()))), size_t(std::max(0, length)), text);
  platform::ime_update_composition(h, first, length, text.data(), text.size(), unit_of_char(after, c->caret),
                                   attributes.empty() ? nullptr : attributes.data());
}
void preedit_caret(XIC, XPointer client, XPointer call) {
  auto* c = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(call);
  const HWND h = hwnd_of_client(client);
  u16 now;
  if (rec_ref w = find(h)) now = w->composition;
  if (c->direction == XIMAbsolutePosition)
    platform::ime_update_composition(h, 0, 0, nullptr, 0, unit_of_char(now, c->position));
}

// The callbacks take their own arguments; Xlib keeps them as one type.
template <class F> XIMProc as_im_proc(F* f) { return reinterpret_cast<XIMProc>(reinterpret_cast<void (*)()>(f)); }

void create_input_context(Display* d, HWND h, window_rec* w) {
  XIM im = input_method(d);
  if (!im) return;
  const XIMStyle style = style_of(w);
  if (style & XIMPreeditCallbacks) {
    XIMCallback cb_start{reinterpret_cast<XPointer>(h), as_im_proc(&preedit_start)};
    XIMCallback cb_done{reinterpret_cast<XPointer>(h), as_im_proc(&preedit_done)};
    XIMCallback cb_draw{reinterpret_cast<XPointer>(h), as_im_proc(&preedit_draw)};
    XIMCallback cb_caret{reinterpret_cast<XPointer>(h), as_im_proc(&preedit_caret)};
    XVaNestedList preedit =
        XVaCreateNestedList(0, XNPreeditStartCallback, &cb_start, XNPreeditDoneCallback, &cb_done,
                            XNPreeditDrawCallback, &cb_draw, XNPreeditCaretCallback, &cb_caret, nullptr);
    w->xic = XCreateIC(im, XNInputStyle, style, XNClientWindow, w->xwin, XNFocusWindow, w->xwin, XNPreeditAttributes,
                       preedit, nullptr);
    XFree(preedit);
  }
  if (!w->xic)
    w->xic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, w->xwin, XNFocusWindow,
                       w->xwin, nullptr);
}

}  // namespace

// Opening the input method reads the locale's compose tables, milliseconds
// that a window's first frame need not wait for: a window's context is made
// when it first takes the keyboard focus or a key, by the window's thread,
// which reads its connection's events.
void ensure_input_context(HWND h, window_rec* w) {
  if (!w->wants_xic || w->xic || !w->xwin || !w->display || w->thread != my_queue().id) return;
  w->wants_xic = false;
  watch_keyboard(my_queue());
  create_input_context(w->display, h, w);
}

bool input_method_filters(Display* d, XEvent& e) {
  const method* m = method_of(d);
  return m && m->xim && XFilterEvent(&e, None);
}

bool desktop_input_method(Display* d) {
  const method* m = method_of(d);
  return m && m->xim && m->of_desktop;
}

void close_input_method(Display* d) {
  XIM xim = nullptr;
  {
    std::lock_guard<std::mutex> g(methods_lock);
    auto& v = methods();
    for (auto it = v.begin(); it != v.end(); ++it)
      if ((*it)->display == d) {
        xim = (*it)->xim;
        v.erase(it);
        break;
      }
  }
  if (xim) XCloseIM(xim);
}

void tell_spots(thread_queue& q) {
  if (q.spot_windows.empty()) return;
  std::vector<HWND> asked;
  asked.swap(q.spot_windows);
  Display* d = thread_display(q);
  for (HWND h : asked) {
    rec_ref w = find(h);
    if (!w || !w->spot_asked) continue;
    w->spot_asked = false;
    if (!w->xic || !d) continue;
    XPoint spot{short(std::clamp<LONG>(w->spot_wanted.x, -32768, 32767)),
                short(std::clamp<LONG>(w->spot_wanted.y + w->top_inset, -32768, 32767))};
    // Setting the spot waits for the method's answer: a spot it has
    // already is not told again.
    if (w->spot_told && w->spot.x == spot.x && w->spot.y == spot.y) continue;
    XVaNestedList attrs = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
    XSetICValues(w->xic, XNPreeditAttributes, attrs, nullptr);
    XFree(attrs);
    XFlush(d);
    w->spot = spot;
    w->spot_told = true;
  }
}

void report_process_key(thread_queue& q, HWND h) {
  if (q.filtered.empty()) return;
  const thread_queue::filtered_key k = q.filtered.front();
  q.filtered.pop_front();
  rec_ref w = find(h);
  if (!w) return;
  const unsigned scan = k.keycode > 8 ? k.keycode - 8 : 0;
  const LPARAM lp = 1 | (LPARAM(scan) & 0xFF) << 16;
  MSG msg{h, WM_KEYDOWN, VK_PROCESSKEY, lp, DWORD(k.time), {k.root_x, k.root_y}};
  unsigned long sym = 0;
  if (Display* d = thread_display(q); d && k.keycode)
    sym = XkbKeycodeToKeysym(d, KeyCode(k.keycode), int((k.state >> 13) & 3), 0);
  thread_queue::key_snapshot snap{WM_KEYDOWN, VK_PROCESSKEY,
                                  lp,         DWORD(k.time),
                                  {},         thread_queue::x_key{sym, k.keycode, k.state, u16(), u"Process"}};
  std::copy(std::begin(q.arrived_keys), std::end(q.arrived_keys), snap.keys.begin());
  std::lock_guard<std::mutex> g(q.lock);
  q.posted.push_back(msg);
  if (q.key_snapshots.size() >= 1024) q.key_snapshots.pop_front();
  q.key_snapshots.push_back(snap);
}

}  // namespace platform::window_private

using namespace platform::window_private;

namespace {

// Asks the method to be told where typing happens, in the window's client
// coordinates: its spot, where it puts its candidate list (just under the
// point; its own composition window, for the style that has one). Methods
// that draw nothing themselves (the callback style) take the spot too, and
// place the list by it. The last spot asked for is told when the thread is
// back in its loop (tell_spots), before it reads the next key.
void set_spot(HWND h, window_rec* w, POINT at) {
  if (!w->xic || !(style_of(w) & (XIMPreeditPosition | XIMPreeditCallbacks))) return;
  w->spot_wanted = at;
  if (w->spot_asked) return;
  w->spot_asked = true;
  my_queue().spot_windows.push_back(h);
}

}  // namespace

// --- input method contexts ---------------------------------------------------------------------------------------
HIMC ImmGetContext(HWND h) {
  rec_ref w = find(h);
  return w && !w->ime_detached ? reinterpret_cast<HIMC>(h) : nullptr;
}

BOOL ImmReleaseContext(HWND h, HIMC context) { return find(h) && context == reinterpret_cast<HIMC>(h) ? TRUE : FALSE; }

LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* out, DWORD bytes) {
  rec_ref w = find(reinterpret_cast<HWND>(context));
  if (!w) return IMM_ERROR_GENERAL;
  if (index == GCS_CURSORPOS) return w->composition_caret;
  if (index == GCS_COMPATTR) {
    const DWORD need = DWORD(w->composition_attributes.size());
    if (!out || bytes == 0) return LONG(need);
    const DWORD n = std::min(need, bytes);
    std::memcpy(out, w->composition_attributes.data(), n);
    return LONG(n);
  }
  const u16* text = index == GCS_COMPSTR ? &w->composition : index == GCS_RESULTSTR ? &w->result : nullptr;
  if (!text) return IMM_ERROR_GENERAL;
  DWORD need = DWORD(text->size() * sizeof(char16_t));
  if (!out || bytes == 0) return LONG(need);  // the size asked for
  DWORD n = std::min<DWORD>(need, DWORD(bytes - bytes % sizeof(char16_t)));
  std::memcpy(out, text->data(), n);
  return LONG(n);
}

BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD) {
  HWND h = reinterpret_cast<HWND>(context);
  rec_ref w = find(h);
  if (!w || action != NI_COMPOSITIONSTR || index != CPS_COMPLETE || !w->composing) return FALSE;
  const u16 text = w->composition;
  // The method's own preedit is dropped: the text is committed here, at
  // once, to the element composing (a click that completes a composition
  // moves the focus right after).
  if (w->xic) {
    if (char* dropped = Xutf8ResetIC(w->xic)) XFree(dropped);
  }
  w->composing = false;
  w->composition.clear();
  w->composition_attributes.clear();
  w->composition_caret = 0;
  if (!text.empty()) {
    w->result = text;
    call_proc(h, w, WM_IME_COMPOSITION, WPARAM(text.back()), LPARAM(GCS_RESULTSTR));
  }
  if (rec_ref still = find(h)) call_proc(h, still, WM_IME_ENDCOMPOSITION, 0, 0);
  return TRUE;
}

BOOL ImmSetCompositionWindow(HIMC context, const COMPOSITIONFORM* form) {
  rec_ref w = find(reinterpret_cast<HWND>(context));
  if (!w || !form) return FALSE;
  // where the method shows its own window, it goes to the caret
  set_spot(reinterpret_cast<HWND>(context), w, form->ptCurrentPos);
  return TRUE;
}

BOOL ImmSetCandidateWindow(HIMC context, const CANDIDATEFORM* form) {
  rec_ref w = find(reinterpret_cast<HWND>(context));
  if (!w || !form || form->dwIndex > 3) return FALSE;
  w->candidates[form->dwIndex] = *form;
  // The method shows its list at the spot: at the point, or below the
  // area kept clear.
  set_spot(reinterpret_cast<HWND>(context), w,
           form->dwStyle == CFS_EXCLUDE ? POINT{form->rcArea.left, form->rcArea.bottom} : form->ptCurrentPos);
  return TRUE;
}

BOOL ImmGetCandidateWindow(HIMC context, DWORD index, CANDIDATEFORM* out) {
  rec_ref w = find(reinterpret_cast<HWND>(context));
  if (!w || !out || index > 3) return FALSE;
  *out = w->candidates[index];
  return TRUE;
}

BOOL ImmAssociateContextEx(HWND h, HIMC context, DWORD flags) {
  rec_ref w = find(h);
  if (!w) return FALSE;
  const bool has_focus = my_queue().focus == h;
  if (flags == IACE_DEFAULT) {
    if (!w->ime_detached) return TRUE;
    w->ime_detached = false;
    if (w->xic && has_focus) XSetICFocus(w->xic);
    return TRUE;
  }
  if (flags == 0 && !context) {
    if (w->ime_detached) return TRUE;
    w->ime_detached = true;
    if (w->xic && has_focus) XUnsetICFocus(w->xic);
    return TRUE;
  }
  return FALSE;
}

BOOL ImmIsIME(HKL) { return desktop_input_method(my_queue().display) ? TRUE : FALSE; }

BOOL CreateCaret(HWND h, HANDLE, int width, int height) {
  if (!find(h)) return FALSE;
  thread_queue& q = my_queue();
  q.caret_window = h;
  q.caret_pos = POINT{0, 0};
  q.caret_width = width;
  q.caret_height = height;
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  thread_queue& q = my_queue();
  if (!q.caret_window) return FALSE;
  q.caret_pos = POINT{x, y};
  return TRUE;
}

BOOL GetCaretPos(POINT* out) {
  thread_queue& q = my_queue();
  if (!q.caret_window || !out) return FALSE;
  *out = q.caret_pos;
  return TRUE;
}

BOOL DestroyCaret() {
  thread_queue& q = my_queue();
  if (!q.caret_window) return FALSE;
  q.caret_window = nullptr;
  q.caret_width = q.caret_height = 0;
  return TRUE;
}

namespace platform {

namespace {
void post_ime(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (rec_ref w = find(h)) post_to(w->thread, h, m, wp, lp);
}
}  // namespace

void ime_start_composition(HWND h) {
  rec_ref w = find(h);
  if (!w) return;
  w->composing = true;
  w->composition.clear();
  w->composition_attributes.clear();
  w->composition_caret = 0;
  post_ime(h, WM_IME_STARTCOMPOSITION, 0, 0);
}

void ime_update_composition(HWND h, int first, int length, const char16_t* text, size_t text_length, int caret,
                            const BYTE* attributes) {
  rec_ref w = find(h);
  if (!w) return;
  if (!w->composing) ime_start_composition(h);
  // the method's numbers are not trusted: each is kept inside the text
  int size = int(w->composition.size());
  first = std::clamp(first, 0, size);
  length = std::clamp(length, 0, size - first);
  const size_t added = text ? text_length : 0;
  w->composition.replace(size_t(first), size_t(length), text ? u16(text, text_length) : u16());
  std::vector<BYTE>& marks = w->composition_attributes;
  marks.resize(size, ATTR_INPUT);
  marks.erase(marks.begin() + first, marks.begin() + first + length);
  marks.insert(marks.begin() + first, added, ATTR_INPUT);
  if (attributes) std::copy(attributes, attributes + added, marks.begin() + first);
  w->composition_caret = std::clamp(caret, 0, int(w->composition.size()));
  WPARAM last = w->composition.empty() ? 0 : WPARAM(w->composition.back());
  LPARAM what = LPARAM(GCS_COMPSTR | GCS_CURSORPOS);
  if (std::any_of(marks.begin(), marks.end(), [](BYTE b) { return b != ATTR_INPUT; })) what |= GCS_COMPATTR;
  post_ime(h, WM_IME_COMPOSITION, last, what);
}

void ime_end_composition(HWND h) {
  rec_ref w = find(h);
  if (!w || !w->composing) return;
  w->composing = false;
  w->composition.clear();
  w->composition_attributes.clear();
  w->composition_caret = 0;
  post_ime(h, WM_IME_ENDCOMPOSITION, 0, 0);
}

void ime_commit(HWND h, const char16_t* text, size_t length) {
  rec_ref w = find(h);
  if (!w || !text || !length) return;
  w->result.assign(text, length);
  // During a composition the result is the composition's (the default
  // procedure types it); otherwise it is typed text.
  if (w->composing) {
    post_ime(h, WM_IME_COMPOSITION, WPARAM(text[length - 1]), LPARAM(GCS_RESULTSTR));
    return;
  }
  for (size_t i = 0; i < length; ++i) post_ime(h, WM_CHAR, WPARAM(text[i]), 1);
}

}  // namespace platform
