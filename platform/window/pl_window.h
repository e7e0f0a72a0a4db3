// The windowing area of the platform layer: windows, window classes, the
// per-thread message queue, hooks, timers, painting, capture and the mouse
// cursor, shaped as the engine's window code expects them and implemented
// over Xlib.
//
// Model. A window belongs to the thread that created it, and messages for it
// are queued on that thread. Each thread has one queue, made on first use.
// Posted messages are taken in order; WM_TIMER and WM_PAINT are not queued
// but made up when the queue is otherwise empty (timers first, then paint,
// except that a paint that has waited 50 ms comes before the timers, so
// that always-due timers never keep a window from painting; of the due
// timers the one due longest), as the engine's loop expects. X events are read from the one connection
// (platform::x_display) by the thread that owns the windows and turned into
// the messages a window procedure expects: mouse buttons, the wheel in
// notches of 120, keys as virtual-key codes with the text for
// TranslateMessage, moves and sizes, exposure into the invalid region, the
// window manager's close request as WM_CLOSE.
//
// Without a display (no $DISPLAY, or platform::set_headless) windows exist
// as records only: they keep their rectangles, styles and invalid regions,
// and messages are synthesized by the caller. Tests of window procedures run
// that way.
//
// The code is split by concept: pl_window.cpp (classes and windows) and,
// beside it, pl_window_queue.cpp (queue and loop), _events (X events into
// messages), _hints (the desktop's hints), _ime (input method), _tray,
// _services, _paint and _input (input state); pl_window_private.h holds
// what they share.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/pl_declared.h"
#include "platform/base/pl_show.h"
#include "platform/base/pl_types.h"
#include "platform/cursor/pl_cursor.h"

typedef struct _cairo_surface cairo_surface_t;
struct _XDisplay;
struct HDC__;
typedef HDC__* HDC;  // as the display area declares it

// --- records --------------------------------------------------------------------------
// POINT, SIZE and RECT: platform/base/pl_declared.h.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, uintptr_t, DWORD);
typedef LRESULT (*HOOKPROC)(int code, WPARAM, LPARAM);

struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  void* hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};
typedef uint16_t ATOM;

struct CREATESTRUCTW {
  void* lpCreateParams;
  HINSTANCE hInstance;
  void* hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};

// --- message words -----------------------------------------------------------------------
inline constexpr WORD LOWORD(uintptr_t v) { return WORD(v & 0xFFFF); }
inline constexpr WORD HIWORD(uintptr_t v) { return WORD((v >> 16) & 0xFFFF); }
inline constexpr int GET_X_LPARAM(LPARAM l) { return int(int16_t(LOWORD(uintptr_t(l)))); }
inline constexpr int GET_Y_LPARAM(LPARAM l) { return int(int16_t(HIWORD(uintptr_t(l)))); }
inline constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return LPARAM(uint32_t((uint32_t(uint16_t(lo))) | (uint32_t(uint16_t(hi)) << 16)));
}
inline constexpr WPARAM MAKEWPARAM(int lo, int hi) { return WPARAM(uint32_t(MAKELPARAM(lo, hi))); }
inline constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM w) { return short(HIWORD(w)); }
inline constexpr WORD GET_XBUTTON_WPARAM(WPARAM w) { return HIWORD(w); }
inline constexpr WORD GET_KEYSTATE_WPARAM(WPARAM w) { return LOWORD(w); }

// --- messages ------------------------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
               WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A,
               WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUIT = 0x0012,
               WM_ERASEBKGND = 0x0014, WM_SHOWWINDOW = 0x0018, WM_SETTINGCHANGE = 0x001A, WM_SETCURSOR = 0x0020,
               WM_GETMINMAXINFO = 0x0024, WM_WINDOWPOSCHANGED = 0x0047, WM_GETOBJECT = 0x003D, WM_GETICON = 0x007F,
               WM_SETICON = 0x0080, WM_NCCREATE = 0x0081, WM_NCDESTROY = 0x0082, WM_NCCALCSIZE = 0x0083,
               WM_NCHITTEST = 0x0084, WM_NCMOUSEMOVE = 0x00A0, WM_NCLBUTTONDOWN = 0x00A1, WM_NCLBUTTONUP = 0x00A2,
               WM_NCLBUTTONDBLCLK = 0x00A3, WM_NCRBUTTONDOWN = 0x00A4, WM_NCMBUTTONDOWN = 0x00A7,
               WM_NCXBUTTONDOWN = 0x00AB, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
               WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106, WM_UNICHAR = 0x0109,
               WM_IME_STARTCOMPOSITION = 0x010D, WM_IME_ENDCOMPOSITION = 0x010E, WM_IME_COMPOSITION = 0x010F,
               WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113,
               WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201,
               WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
               WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209,
               WM_MOUSEWHEEL = 0x020A, WM_XBUTTONDOWN = 0x020B, WM_XBUTTONUP = 0x020C, WM_XBUTTONDBLCLK = 0x020D,
               WM_MOUSEHWHEEL = 0x020E, WM_SIZING = 0x0214, WM_CAPTURECHANGED = 0x0215, WM_MOVING = 0x0216,
               WM_ENTERSIZEMOVE = 0x0231, WM_EXITSIZEMOVE = 0x0232, WM_IME_SETCONTEXT = 0x0281, WM_MOUSELEAVE = 0x02A3,
               WM_HOTKEY = 0x0312, WM_USER = 0x0400, WM_APP = 0x8000, WM_DISPLAYCHANGE = 0x007E,
               WM_STYLECHANGED = 0x007D, WM_CONTEXTMENU = 0x007B, WM_INPUTLANGCHANGE = 0x0051, WM_GETDLGCODE = 0x0087,
               WM_PRINTCLIENT = 0x0318, WM_THEMECHANGED = 0x031A, WM_DWMCOMPOSITIONCHANGED = 0x031E,
               WM_DWMCOLORIZATIONCOLORCHANGED = 0x0320, WM_WTSSESSION_CHANGE = 0x02B1, WM_DPICHANGED = 0x02E0,
               WM_GETDPISCALEDSIZE = 0x02E4;
// The layer's own message to a window inside an embedder (platform::
// foreign_window): the embedder gave it the keys at its first or last stop
// (wParam), after WM_SETFOCUS.
constexpr UINT WM_EMBED_FOCUS = 0x03F0;
constexpr WPARAM EMBED_FOCUS_FIRST = 1, EMBED_FOCUS_LAST = 2;
// WM_PRINTCLIENT's flag: draw the client area.
constexpr LPARAM PRF_CLIENT = 0x00000004;
// WM_ACTIVATE words, WM_SIZING edges and the sizing-border hit codes.
constexpr WPARAM WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2;
constexpr WPARAM WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5, WMSZ_BOTTOM = 6,
                 WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8;
constexpr LRESULT HTMINBUTTON = 8, HTMAXBUTTON = 9, HTLEFT = 10, HTBOTTOMRIGHT = 17, HTCLOSE = 20;
constexpr WPARAM WTS_SESSION_LOGON = 5, WTS_SESSION_UNLOCK = 8;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004, DLGC_WANTTAB = 0x0002;
constexpr WPARAM SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
                 SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8;
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

constexpr WPARAM MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008, MK_MBUTTON = 0x0010,
                 MK_XBUTTON1 = 0x0020, MK_XBUTTON2 = 0x0040;
constexpr WORD XBUTTON1 = 0x0001, XBUTTON2 = 0x0002;
constexpr int WHEEL_DELTA = 120;
constexpr WPARAM SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;
constexpr LRESULT HTERROR = -2, HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTBORDER = 18;

// Bit 29 of a key message's lParam: the ALT key was down.
constexpr LPARAM KF_ALTDOWN_BIT = LPARAM(1) << 29;

// Virtual-key codes that X key symbols become (letters and digits are their
// upper-case ASCII codes).
constexpr UINT VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_XBUTTON1 = 0x05, VK_XBUTTON2 = 0x06,
               VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
               VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
               VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
               VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D, VK_NUMPAD0 = 0x60,
               VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70,
               VK_F10 = 0x79, VK_F24 = 0x87, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1,
               VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5, VK_OEM_1 = 0xBA,
               VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF,
               VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE, VK_OEM_102 = 0xE2,
               VK_SNAPSHOT = 0x2C,
               // a key the input method took (its composition goes on)
    VK_PROCESSKEY = 0xE5;

// --- styles ------------------------------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_MINIMIZE = 0x20000000,
                WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000, WS_MAXIMIZE = 0x01000000, WS_CAPTION = 0x00C00000,
                WS_BORDER = 0x00800000, WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000,
                WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
                WS_OVERLAPPEDWINDOW =
                    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004, WS_EX_TOPMOST = 0x00000008, WS_EX_ACCEPTFILES = 0x00000010,
                WS_EX_TRANSPARENT = 0x00000020, WS_EX_TOOLWINDOW = 0x00000080, WS_EX_APPWINDOW = 0x00040000,
                WS_EX_LAYERED = 0x00080000, WS_EX_NOINHERITLAYOUT = 0x00100000, WS_EX_NOREDIRECTIONBITMAP = 0x00200000,
                WS_EX_LAYOUTRTL = 0x00400000, WS_EX_NOACTIVATE = 0x08000000;
constexpr UINT CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008;
constexpr int CW_USEDEFAULT = int(0x80000000);

constexpr int GWL_STYLE = -16, GWL_EXSTYLE = -20, GWLP_WNDPROC = -4, GWLP_USERDATA = -21, GWLP_ID = -12,
              GWLP_HWNDPARENT = -8;

constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOACTIVATE = 0x0010,
               SWP_FRAMECHANGED = 0x0020, SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080, SWP_NOOWNERZORDER = 0x0200;

constexpr UINT PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001;
constexpr DWORD QS_ALLEVENTS = 0x04BF, QS_TOUCH = 0x0800, QS_POINTER = 0x1000;
constexpr DWORD WAIT_OBJECT_0 = 0, WAIT_TIMEOUT = 258;
constexpr DWORD INFINITE = 0xFFFFFFFF;

constexpr int WH_MSGFILTER = -1;

// --- window classes -----------------------------------------------------------------------------
// Registers a class by name (class names compare case-insensitively in
// ASCII); 0 when the name is taken or the record is incomplete.
ATOM RegisterClassExW(const WNDCLASSEXW* cls);
BOOL UnregisterClassW(LPCWSTR name, HINSTANCE instance);
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR name, WNDCLASSEXW* out);
// The class word of a window's class; GCL_STYLE is the only index kept
// (others, and unknown windows, answer 0 and set nothing). Setting it
// answers the previous value and changes every window of the class.
constexpr int GCL_STYLE = -26;
DWORD GetClassLongW(HWND window, int index);
DWORD SetClassLongW(HWND window, int index, LONG value);

// --- windows --------------------------------------------------------------------------------------
// Creates a window of a registered class: WM_NCCREATE (FALSE aborts),
// WM_CREATE (-1 aborts), then WM_SIZE and WM_MOVE; with WS_VISIBLE it is
// shown. A popup (WS_POPUP) is placed by the program, never by a window
// manager; an owned window tells the window manager its owner. A width of
// CW_USEDEFAULT asks for the default size: 640 x 480 DIPs at the desktop's
// resolution (platform::screen_dpi), no larger than the work area of the
// monitor at the window's position; an x of CW_USEDEFAULT places it at
// (0, 0) for the window manager to place.
HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, void* menu, HINSTANCE instance, void* param);
// WM_DESTROY then WM_NCDESTROY, children first; releases capture and
// focus held by the window. FALSE for an unknown window.
BOOL DestroyWindow(HWND window);
// Raises an accessibility event for an object of a window: recorded for
// the accessibility layer (platform::take_win_events), and handed at once,
// on the calling thread, to every hook whose event range holds it (in the
// order they were set; a hook may set or remove hooks meanwhile, which
// counts from the next event).
void NotifyWinEvent(DWORD event, HWND window, LONG object_id, LONG child_id);
// An in-process listener of accessibility events: (hook, event, window,
// object id, child id, the raising thread's id, time in ms).
struct HWINEVENTHOOK__;
typedef HWINEVENTHOOK__* HWINEVENTHOOK;
typedef void (*WINEVENTPROC)(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object_id, LONG child_id, DWORD thread,
                             DWORD time);
constexpr DWORD WINEVENT_OUTOFCONTEXT = 0x0000, WINEVENT_INCONTEXT = 0x0004;
constexpr DWORD EVENT_MIN = 0x00000001, EVENT_MAX = 0x7FFFFFFF;
// Listens for events from `event_min` to `event_max` (the module, process
// and thread filters are this process's: 0 means any; another process id
// hears nothing). Null for a null procedure or an empty range.
HWINEVENTHOOK SetWinEventHook(DWORD event_min, DWORD event_max, HMODULE module, WINEVENTPROC proc, DWORD process,
                              DWORD thread, DWORD flags);
BOOL UnhookWinEvent(HWINEVENTHOOK hook);
BOOL IsWindow(HWND window);
// The desktop stands for no window of this layer: null.
HWND GetDesktopWindow();
// The first window whose class is `class_name` (and whose title is
// `window_name`, unless null): this layer's windows by their registered
// class, then the X server's top-level windows of other programs by their
// WM_CLASS (instance or class part). Another program's window comes back
// as a handle of its own kind (platform::is_foreign_window), which
// IsWindow and IsWindowEnabled answer while the X window exists, and to
// which PostMessageW carries only WM_SYSCOMMAND with SC_CLOSE: the window
// manager is asked to close it (_NET_CLOSE_WINDOW), or without one that
// offers it the window itself (WM_DELETE_WINDOW, when it takes that).
HWND FindWindowW(LPCWSTR class_name, LPCWSTR window_name);
constexpr WPARAM SC_CLOSE = 0xF060;
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wp, LPARAM lp);
LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wp, LPARAM lp);
intptr_t GetWindowLongPtrW(HWND window, int index);
intptr_t SetWindowLongPtrW(HWND window, int index, intptr_t value);
HWND GetParent(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
// Moves and sizes the window (unless SWP_NOMOVE, SWP_NOSIZE) and, unless
// SWP_NOZORDER, places it in the stacking order by `after`: HWND_TOPMOST
// keeps a top-level window above the others (WS_EX_TOPMOST, which the
// desktop hears as _NET_WM_STATE_ABOVE) and raises it, HWND_NOTOPMOST
// lets it go, HWND_TOP raises it, HWND_BOTTOM lowers it (and lets it go of
// being kept above), and a sibling window puts it just below that one,
// taking the sibling's topmost or not. FALSE for a window that does not
// exist.
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags);
// A batch of SetWindowPos calls made at its end, in the order given:
// BeginDeferWindowPos answers the batch (room for the count given, which
// may grow; null for a negative count), DeferWindowPos adds a move and
// answers the batch, or null for an unknown batch or window (a batch with
// a move of a window that does not exist is dropped, as if ended with
// FALSE), and EndDeferWindowPos makes the moves and frees the batch: TRUE
// when the batch existed and every move succeeded.
using HDWP = struct HDWP__*;
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP batch, HWND window, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL EndDeferWindowPos(HDWP batch);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// The client area from (0,0); the window's rectangle in screen (or, for a
// child, parent) coordinates.
BOOL GetClientRect(HWND window, RECT* out);
BOOL GetWindowRect(HWND window, RECT* out);
BOOL ClientToScreen(HWND window, POINT* pt);
BOOL ScreenToClient(HWND window, POINT* pt);
// Moves `count` points from the client coordinates of `from` to those of
// `to` (a null window is the screen) and answers the offset added: x in
// the low 16 bits, y in the high 16. 0, the points untouched, when a
// window is unknown (an offset of (0, 0) also answers 0).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
// The thread that owns the window (0 for an unknown window); the process
// id goes to `process` when given.
DWORD GetWindowThreadProcessId(HWND window, DWORD* process);
// The calling thread's id as the window layer numbers threads (the id
// GetWindowThreadProcessId answers for the thread's windows).
DWORD GetCurrentThreadId();
// Calls the procedure with each live window of the thread that is not a
// child window (WS_CHILD), oldest first, until it answers FALSE; FALSE
// then, or when the thread has no such window, else TRUE. The windows are
// listed before the first call, so the procedure may create and destroy
// windows.
typedef BOOL (*WNDENUMPROC)(HWND window, LPARAM param);
BOOL EnumThreadWindows(DWORD thread, WNDENUMPROC proc, LPARAM param);
// Whether `child` is a descendant (through WS_CHILD parents) of `parent`.
BOOL IsChild(HWND parent, HWND child);
// The deepest visible window at a screen point (the newest top-level one
// that contains it, then its children); null when none does.
HWND WindowFromPoint(POINT pt);
// The placement: the show command (SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED,
// SW_SHOWNORMAL, or SW_HIDE for a hidden window) and the normal rectangle.
struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* out);
// Every window here takes UTF-16 text.
inline BOOL IsWindowUnicode(HWND) { return TRUE; }
// No input here is marked as coming from a pen or touch screen.
inline LPARAM GetMessageExtraInfo() { return 0; }
int GetWindowTextW(HWND window, WCHAR* out, int capacity);

// --- the message queue -------------------------------------------------------------------------------
// Posts to the queue of the window's thread (any thread may post); FALSE
// for an unknown window. A null window posts to the calling thread.
BOOL PostMessageW(HWND window, UINT message, WPARAM wp, LPARAM lp);
// Posts to the queue of a thread by its id (platform::current_thread_id).
BOOL PostThreadMessageW(DWORD thread, UINT message, WPARAM wp, LPARAM lp);
// Calls the window procedure at once; on another thread's window the
// message is carried over and the caller waits for the answer, at most
// platform::send_message_wait_ms (then 0). While it waits the caller
// answers messages sent to its own thread.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wp, LPARAM lp);
// The same with a time-out of the caller's choice: 1 with the answer in
// `result`, 0 for an unknown window or when the time passed (a message
// that the other thread had not taken yet is then withdrawn).
constexpr UINT SMTO_NORMAL = 0x0000;
LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wp, LPARAM lp, UINT flags, UINT timeout_ms,
                            uintptr_t* result);
void PostQuitMessage(int exit_code);
// Takes the next message (posted first, then X input, then WM_TIMER, then
// WM_PAINT, WM_QUIT last once the queue is otherwise drained of posts made
// before it; a paint that has waited 50 ms goes before the timers).
// Filters by window and message range as usual.
BOOL PeekMessageW(MSG* out, HWND window, UINT first, UINT last, UINT remove);
// Waits for a message; 0 for WM_QUIT.
BOOL GetMessageW(MSG* out, HWND window, UINT first, UINT last);
// A key-down with text adds WM_CHAR (WM_SYSCHAR with ALT) after it, one per
// UTF-16 unit. TRUE when it added any.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
// Waits until input is available or the time passes. Only the no-handle
// form exists here: count must be 0. Also wakes for the descriptors added
// with platform::add_wait_fd.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all, DWORD ms, DWORD wake_mask);
// Messages registered by name: the same number (0xC000..0xFFFF) for the
// same name, case-insensitively; 0 for an empty name or a full table.
UINT RegisterWindowMessageW(LPCWSTR name);
DWORD GetMessageTime();

// --- hooks ---------------------------------------------------------------------------------------------
// Only WH_MSGFILTER, on the calling thread (thread 0 or its own id).
HHOOK SetWindowsHookExW(int id, HOOKPROC proc, HINSTANCE instance, DWORD thread);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wp, LPARAM lp);
// Offers the message to the thread's message-filter hooks, newest first;
// TRUE when one consumed it (answered nonzero).
BOOL CallMsgFilterW(MSG* msg, int code);

// --- timers ---------------------------------------------------------------------------------------------
// A window timer (id given) or, with a null window, a thread timer (id
// made). Intervals below 10 ms become 10 ms. WM_TIMER is made up when due
// and the queue is empty; with a procedure the dispatch calls it instead.
// A window's timer lives on the window's thread: set or killed from another
// thread, the edit is handed to that thread (and wakes it), which applies it
// before it next takes a message; such a KillTimer answers TRUE when the
// edit was handed over, not whether the timer existed.
uintptr_t SetTimer(HWND window, uintptr_t id, UINT ms, TIMERPROC proc);
BOOL KillTimer(HWND window, uintptr_t id);

// --- input method -------------------------------------------------------------------------------------
// Text comes through the desktop's input method (else Xlib's own, which
// composes dead keys and Compose sequences by the locale's tables, LC_CTYPE
// being a UTF-8 locale): each typed key's text reaches TranslateMessage,
// text the method commits without a key comes as WM_CHAR, one per UTF-16
// unit. While the method composes it reports WM_IME_STARTCOMPOSITION, then
// WM_IME_COMPOSITION (lParam GCS_COMPSTR | GCS_CURSORPOS) for each change,
// a commit during a composition WM_IME_COMPOSITION with GCS_RESULTSTR (the
// default procedure posts its WM_CHARs, so a window that takes the result
// itself gets it once), and WM_IME_ENDCOMPOSITION. A key the method took
// for its composition comes first as WM_KEYDOWN with VK_PROCESSKEY. The
// window's context answers the composition, its caret and the last result.
struct HIMC__;
typedef HIMC__* HIMC;
constexpr LPARAM GCS_COMPSTR = 0x0008, GCS_CURSORPOS = 0x0080, GCS_RESULTSTR = 0x0800;
constexpr LONG IMM_ERROR_GENERAL = -2;
struct COMPOSITIONFORM {
  DWORD dwStyle;
  POINT ptCurrentPos;
  RECT rcArea;
};
HIMC ImmGetContext(HWND window);
BOOL ImmReleaseContext(HWND window, HIMC context);
// GCS_COMPSTR or GCS_RESULTSTR: the text's size in bytes with no buffer,
// else the bytes copied (whole units, at most `bytes`); GCS_CURSORPOS: the
// caret. IMM_ERROR_GENERAL for another index or an unknown context.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* out, DWORD bytes);
// Where the caret is, for a method that shows its own composition window.
BOOL ImmSetCompositionWindow(HIMC context, const COMPOSITIONFORM* form);
// NI_COMPOSITIONSTR with CPS_COMPLETE: the text being composed is
// committed as it stands (as the method would commit it) and the
// composition ends; the method forgets its own. FALSE for another action,
// an unknown context, or when nothing is being composed.
constexpr DWORD NI_COMPOSITIONSTR = 0x0015, CPS_COMPLETE = 0x0001;
BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD value);
// The clause attributes of the text being composed (GCS_COMPATTR: a byte
// per unit), as the method marks them: the clause it is converting is a
// target, the rest input. A composition message carries GCS_COMPATTR when
// the method marked any unit. A method moving no caret of its own is not
// reported here (CS_NOMOVECARET is never set).
constexpr LPARAM GCS_COMPATTR = 0x0010, CS_NOMOVECARET = 0x4000;
constexpr BYTE ATTR_INPUT = 0, ATTR_TARGET_CONVERTED = 1, ATTR_CONVERTED = 2, ATTR_TARGET_NOTCONVERTED = 3;
// Where the method's candidate list goes: at a point (CFS_CANDIDATEPOS), or
// near a point keeping an area clear (CFS_EXCLUDE: below the area). The
// method is told the spot the list goes to; the last form of each of the
// four indexes is kept and read back by ImmGetCandidateWindow. FALSE for an
// index above 3 or an unknown context.
constexpr DWORD CFS_CANDIDATEPOS = 0x0040, CFS_EXCLUDE = 0x0080;
struct CANDIDATEFORM {
  DWORD dwIndex;
  DWORD dwStyle;
  POINT ptCurrentPos;
  RECT rcArea;
};
BOOL ImmSetCandidateWindow(HIMC context, const CANDIDATEFORM* form);
BOOL ImmGetCandidateWindow(HIMC context, DWORD index, CANDIDATEFORM* out);
// IACE_DEFAULT gives the window its own context back; flags 0 with no
// context takes it away: the method's context loses the focus, so that it
// composes nothing for the window, and ImmGetContext answers null for it;
// keys still type their text (dead keys included). IACE_CHILDREN and any
// other context are not served (FALSE).
constexpr DWORD IACE_CHILDREN = 0x0001, IACE_DEFAULT = 0x0010, IACE_IGNORENOCONTEXT = 0x0020;
BOOL ImmAssociateContextEx(HWND window, HIMC context, DWORD flags);
// The keyboard's layout: its low word the language of the keyboard's
// current XKB group (its layout's, "ru" ru-RU, "il" he-IL), else of the
// user's locale, the high word the same. A change of the group or of the
// layouts reaches the focus window (else the active one) as
// WM_INPUTLANGCHANGE with the new layout as lParam. A layout is an
// input-method one when the desktop's input method (the XMODIFIERS one,
// not Xlib's own) is open.
struct HKL__;
typedef HKL__* HKL;
HKL GetKeyboardLayout(DWORD thread);
BOOL ImmIsIME(HKL layout);
// The thread's caret: a window's, a position and a size; nothing is drawn
// (the engine draws its own caret), the record only tells an input method
// where typing happens. SetCaretPos and GetCaretPos fail without a caret.
BOOL CreateCaret(HWND window, HANDLE bitmap, int width, int height);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* out);
BOOL DestroyCaret();

// --- scroll bars ----------------------------------------------------------------------------------------
// A window's native scroll bars keep their range, page and position only:
// the engine draws its own. The page is kept within the range and the
// position within [min, max - page + 1]; SetScrollInfo answers the
// position kept. Only SB_HORZ and SB_VERT have information.
struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
constexpr UINT SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_DISABLENOSCROLL = 0x8, SIF_TRACKPOS = 0x10,
               SIF_ALL = 0x17;
constexpr int SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2;
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info);

// --- hot keys -------------------------------------------------------------------------------------------
// A key with modifiers that reaches the window as WM_HOTKEY (wParam the
// id, lParam the MOD_ bits and the virtual key) wherever the focus is: the
// key is grabbed on the X root window, whatever the lock keys' state.
// FALSE when the id is taken for the window, the key is taken in this
// process or by another program, or no key has the virtual code. A
// destroyed window's hot keys go with it.
constexpr UINT MOD_ALT = 0x0001, MOD_CONTROL = 0x0002, MOD_SHIFT = 0x0004, MOD_WIN = 0x0008, MOD_NOREPEAT = 0x4000;
BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT vk);
BOOL UnregisterHotKey(HWND window, int id);

// --- notification area ------------------------------------------------------------------------------
// An icon of a window in the desktop's notification area, over the XEmbed
// system tray: NIM_ADD docks a small window of its own with the tray (FALSE
// when the desktop has no tray, without a display, or for an icon already
// shown), NIM_MODIFY changes its callback message, picture or tooltip,
// NIM_DELETE removes it. The picture (NIF_ICON; the caller keeps the
// record alive while it is shown) is painted over white, scaled to the
// icon window; the tooltip (NIF_TIP) becomes the icon window's name,
// which trays show.
// A release on the icon comes to the window as the callback message with
// the icon's id in wParam and WM_LBUTTONUP or WM_RBUTTONUP in lParam. A
// window's icons go with it.
constexpr DWORD NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1, NIF_ICON = 0x2, NIF_TIP = 0x4;
struct NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[128];
};
BOOL Shell_NotifyIconW(DWORD message, const NOTIFYICONDATAW* data);

// --- icons and attention -------------------------------------------------------------------------------
// WM_SETICON (wParam ICON_BIG or ICON_SMALL, lParam the icon; answers the
// previous one) keeps the icon and shows a top-level window's icons to the
// desktop (_NET_WM_ICON); WM_GETICON answers it. A top-level window
// starts with its class's icons.
constexpr WPARAM ICON_SMALL = 0, ICON_BIG = 1;

struct FLASHWINFO {
  UINT cbSize;
  HWND hwnd;
  DWORD dwFlags;
  UINT uCount;
  DWORD dwTimeout;
};
constexpr DWORD FLASHW_STOP = 0, FLASHW_CAPTION = 1, FLASHW_TRAY = 2, FLASHW_ALL = 3, FLASHW_TIMER = 4,
                FLASHW_TIMERNOFG = 12;
// Asks for the user's attention (the window manager's urgency hint) or,
// with FLASHW_STOP, stops asking. TRUE when it was asking before.
BOOL FlashWindowEx(const FLASHWINFO* info);

// --- painting -------------------------------------------------------------------------------------------
// The invalid region is kept as a rectangle (the union of what was added);
// a null rectangle stands for the whole client area. From a thread other
// than the window's the request is posted to that thread, which applies it
// when it next takes a message.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL GetUpdateRect(HWND window, RECT* out, BOOL erase);
// Sends WM_PAINT at once when the window has an invalid region.
BOOL UpdateWindow(HWND window);
// Takes the invalid region (and validates it). The context is the
// window's own (platform::window_surface draws into it).
HDC BeginPaint(HWND window, PAINTSTRUCT* ps);
BOOL EndPaint(HWND window, const PAINTSTRUCT* ps);

// --- layered windows -------------------------------------------------------------------------------------
typedef uint32_t COLORREF;  // as the GDI area declares it
struct BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
};
constexpr BYTE AC_SRC_OVER = 0x00, AC_SRC_ALPHA = 0x01;
constexpr DWORD ULW_COLORKEY = 0x1, ULW_ALPHA = 0x2, ULW_OPAQUE = 0x4;
// Shows the source device context's pixels (its selected 32-bit DIB
// section, premultiplied B8G8R8A8, platform/gdi) from `src_point` (null:
// 0, 0) over `size` (null: the window's size) as a layered window's
// picture, and moves the window to `dst_point` (screen coordinates; null
// keeps its place). ULW_ALPHA with AC_SRC_ALPHA takes the pixels' alpha,
// multiplied by SourceConstantAlpha; ULW_OPAQUE makes them opaque;
// ULW_COLORKEY is not served (FALSE). The destination context is unread.
// FALSE for a window that is not layered (WS_EX_LAYERED), a source without
// a 32-bit DIB section, or a rectangle that leaves it.
BOOL UpdateLayeredWindow(HWND window, HDC dst, POINT* dst_point, SIZE* size, HDC src, POINT* src_point, COLORREF key,
                         BLENDFUNCTION* blend, DWORD flags);

// --- input state -----------------------------------------------------------------------------------------
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND window);
HWND GetFocus();
HWND GetActiveWindow();
// The window of this program that has the user's attention: the active
// window (no other program's windows are known here). SetForegroundWindow
// activates a top-level window and raises it; FALSE for an unknown or
// hidden window.
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND window);
// Activates a top-level window (as SetForegroundWindow); the window that
// was active, null when it could not.
HWND SetActiveWindow(HWND window);
// Only GW_OWNER: the owner of a top-level window, null for a child or an
// unowned window.
constexpr UINT GW_OWNER = 4;
HWND GetWindow(HWND window, UINT cmd);
// The window rectangle of a client rectangle: the same here, since a
// window's X window is its client area (a window manager's frame lies
// outside it).
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style);
constexpr HWND HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(intptr_t(1));
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t(-2));
HCURSOR SetCursor(HCURSOR cursor);
BOOL GetCursorPos(POINT* out);
// The modifier and button state seen with the last input message; the high
// bit (0x8000) set when down, the low bit (1) toggled by each press of the
// key. For Caps Lock, Num Lock and Scroll Lock the low bit is the
// keyboard's indicator when the display tells it.
short GetKeyState(int vk);
// The same state: the layer keeps no separate physical state.
inline short GetAsyncKeyState(int vk) { return GetKeyState(vk); }
// Only scan code to virtual key: the key at that place on the US board
// (scan codes are the kernel's key numbers, X key codes less 8), with the
// sides of SHIFT, CONTROL and ALT told apart (MAPVK_VSC_TO_VK_EX) or not;
// 0 for a code without a key.
constexpr UINT MAPVK_VSC_TO_VK = 1, MAPVK_VSC_TO_VK_EX = 3;
UINT MapVirtualKeyW(UINT code, UINT map_type);
DWORD GetDoubleClickTime();

namespace platform {

// How long SendMessageW waits for another thread's answer.
constexpr UINT send_message_wait_ms = 5000;

// The calling thread's id as the window layer names threads.
DWORD current_thread_id();
// Forces the no-display mode for this process (tests); must come before
// the first window.
void set_headless(bool on);
bool window_headless();
// The sizing border of a top-level window under a screen point (lParam of
// WM_NCHITTEST): its outer 4 pixels are HTLEFT .. HTBOTTOMRIGHT, the rest
// HTCLIENT, a point outside it HTNOWHERE (so for an unknown window).
LRESULT frame_border_hit(HWND window, LPARAM point);
// The X window id of a window (0 without a display).
unsigned long x_window(HWND window);
// The X connection the window was made on (its thread's; null without a
// display): requests about the window's X window go there.
_XDisplay* x_display_of(HWND window);
// The calling thread's X connection, on which its windows are made and
// their events read: the process's (platform::x_display) for the first
// thread that makes windows, one of the thread's own for every other (each
// thread reads only its own connection, so no thread waits on another's
// events). Opened on first use, closed when the thread ends; null
// headless.
_XDisplay* thread_x_display();

// Another program's X window as a handle (the kind FindWindowW answers;
// null for 0). CreateWindowExW takes it as the parent of a child window
// (WS_CHILD): the window is made inside that X window (pl_window_embed.cpp),
// and fails when no such X window exists (or without a display). Such a
// window is the top of its chain here, as a top-level window is (it is
// activated, takes the keys, places its popups by its screen origin), and
// it is a client of the desktop's embedding protocol (XEmbed): it carries
// _XEMBED_INFO, its XEMBED_MAPPED flag set while it is shown.
//  - Without an embedder that speaks the protocol it keeps its distances
//    to the parent's right and bottom edges while the parent is sized (a
//    rectangle of CW_USEDEFAULT fills the parent), and takes the X focus
//    itself.
//  - An embedder that takes it (XEMBED_EMBEDDED_NOTIFY: a toolkit's
//    socket) sizes and maps it and holds the X focus, sending the keys on
//    while it has given them: XEMBED_FOCUS_IN gives the window the focus
//    (WM_SETFOCUS; then, for the protocol's first or last stop, the
//    WM_EMBED_FOCUS message below), XEMBED_FOCUS_OUT takes it back
//    (WM_KILLFOCUS), XEMBED_WINDOW_ACTIVATE and _DEACTIVATE activate it
//    (WM_ACTIVATE). SetFocus of a window inside it asks the embedder
//    (XEMBED_REQUEST_FOCUS) instead of taking the X focus, and
//    SetForegroundWindow leaves its activation to the embedder.
HWND foreign_window(unsigned long x_window);
// Hands the keys on to the embedder of the window's chain, past its last
// stop (forward: XEMBED_FOCUS_NEXT) or before its first (XEMBED_FOCUS_PREV);
// the embedder then takes them back. False when no embedder took the
// window's chain (nothing is sent).
bool embed_focus_next(HWND window, bool forward);
// Whether the window's chain is a child of another program's window that
// no embedder took (a plain X parent: a toolkit's native widget, a game's
// window).
bool in_plain_parent(HWND window);
// Hands the keys to that plain parent: the thread's focused window hears
// WM_KILLFOCUS, and the X focus goes to the parent's window (its program
// moves it on). False, doing nothing, for any other window.
bool give_focus_to_parent(HWND window);
// What the X server said of a key message the thread took (the last one
// taken, matched by its message, lParam and time): its key symbol and the
// symbol's name ("Tab", "a", "KP_Enter"), key code, modifier state, the
// text it types (empty for a release and for a shortcut's key but for a
// control character) and its value as web pages read it (the character it
// stands for, "ф" under CONTROL too, or its name: "End", "Shift", "Process"
// for a key the input method took). False for any other message (one sent
// rather than taken, or made without a server).
struct x_key_origin {
  unsigned long keysym = 0;
  std::string name;
  unsigned keycode = 0;
  unsigned state = 0;
  std::u16string text;
  std::u16string value;
};
bool key_origin(UINT message, LPARAM lparam, DWORD time, x_key_origin& out);
// Whether the window's pixels carry alpha the screen shows through (a
// window made layered, over a 32-bit visual); false without a display.
bool window_has_alpha(HWND window);
// A cairo surface over the window's client area (an Xlib surface with a
// display, an image surface without one), kept with the window and resized
// with it; the caller does not release it.
cairo_surface_t* window_surface(HWND window);
// A descriptor that also wakes MsgWaitForMultipleObjects when readable
// (the dispatcher's loop). Removed by remove_wait_fd.
void add_wait_fd(int fd);
void remove_wait_fd(int fd);
// Wakes the given thread's wait (any thread).
void wake_thread(DWORD thread);

// For a thread kept busy past its turn (a script that runs and runs): how
// long since it last looked at its queue (PeekMessageW,
// MsgWaitForMultipleObjects; its first use of the queue before that), in
// milliseconds. Cheap: a clock read.
int64_t queue_unlooked_ms();
// What waits for the calling thread, looked at without taking anything: a
// key or mouse button pressed in one of its windows, and a window with a
// close request waiting (the window manager's, a posted WM_CLOSE, or a
// window another program destroyed; the first found), and whether the
// program's end waits on the thread (end_program ended its loop: an
// application script's, which no window's close ends). It reads what the
// X connection holds without blocking (the thread that reads X events
// only) and scans the posted messages: a system call and a scan, so busy
// callers ask now and then, not at every step.
struct waiting_input {
  bool input = false;
  HWND close_request = nullptr;
  bool program_end = false;
};
waiting_input peek_waiting_input();

// The program is ending at the desktop's request (the host's close signal:
// a logout's SIGTERM, Ctrl+C in a terminal). Every top-level window of the
// thread that the window manager knows (not the popups the engine places
// itself) is asked to close as the manager's close button asks - WM_CLOSE
// posted with wParam 0, the newest window first, so that windows opened
// by another close before it - and, with `end_loop`, WM_QUIT (code 0) is
// posted after them, so a loop that no window ends (an application
// script's) ends once they have closed; the program's end then waits on
// that thread for good (peek_waiting_input). From then on program_ending()
// answers true: a window's procedure still lets its document hear the
// close request, but a refusal no longer keeps the window (a logout does
// not wait for a page that says no). Any thread; answers the number of
// windows asked.
int end_program(DWORD thread, bool end_loop);
bool program_ending();

// The loop of the user-interface thread: takes messages, offers them to
// the message-filter hooks (a consumed one is dropped), to the
// pre-translation step (when it answers true the message is not
// translated), then dispatches; with an empty queue runs the idle step once
// and waits for a message, an X event, a descriptor or a timer for as long
// as `wait_ms` answers then (-1: until one comes; 0: not at all, the idle
// step has work left; without `wait_ms` at most 16 ms, since nothing tells
// the loop when the idle step has work). With a queue that never empties it
// runs the idle step after a message once loop_idle_every_ms have passed
// since the last. Returns the WM_QUIT exit code.
//
// A nested loop (a modal dialog's) is the same loop with `running`: asked
// before each message is taken, it ends the loop when it answers false
// (the answer is then 0). A quit message ends a nested loop too and is put
// back on the queue for the loop outside it; `quit_seen`, when given, then
// becomes true.
constexpr int64_t loop_idle_every_ms = 100;
struct loop_steps {
  bool (*pre_translate)(MSG* msg, void* data) = nullptr;
  void (*idle)(void* data) = nullptr;
  int (*wait_ms)(void* data) = nullptr;
  void* data = nullptr;
  bool (*running)(void* data) = nullptr;
  void* running_data = nullptr;
};
int run_message_loop(const loop_steps& steps, bool* quit_seen = nullptr);

// The same loop for a program that keeps its own (a toolkit's, a game's)
// and gives the thread its turns (pl_window_host_loop.cpp). All three are
// for the thread that owns the windows.
// loop_descriptor: a descriptor the program watches for reading, readable
// whenever the thread has something to do: an X event, a message posted or
// sent from another thread, an added descriptor readable (add_wait_fd),
// or the next work of the thread's own fallen due (a timer inside the set
// that each step arms: a window timer, a paint, what the idle step left).
// Made on the first call, the same on every later one, closed with the
// thread's queue; -1 when it cannot be made.
int loop_descriptor();
// How long the program may sleep before the next step without the
// descriptor waking it: -1 as long as it likes, 0 not at all. A program
// watching the descriptor needs no time-out; one that cannot watch it
// (a game's frame loop) steps at least this often.
int loop_wait_ms(const loop_steps& steps);
// Does what is ready and returns, never waiting: the messages as
// run_message_loop takes them, for at most loop_idle_every_ms (a queue that
// never runs dry gives the program its turn), then the idle step once, and
// arms the descriptor's timer for the next work. True when it took the quit
// message (its code to `exit_code` when given; the idle step is not run
// then); false otherwise. `running` is not asked. A modal dialog opened
// during the step runs its own nested loop to its end before the step
// returns.
bool loop_step(const loop_steps& steps, int* exit_code);

// What the calling thread's loop has done since the thread began: the
// idle steps run_message_loop ran and the waits MsgWaitForMultipleObjects
// made on the thread's descriptors (each look, however short). A loop with
// nothing to do adds to neither: tests read them to see that it sleeps.
struct loop_counters {
  uint64_t idle_steps = 0;
  uint64_t waits = 0;
};
loop_counters loop_counts();

// What the input method reports, turned into the messages above and
// posted to the window (its callbacks call these; so do tests, since no
// method runs on a bare server): a composition begins; its text from
// `first` for `length` units is replaced by the given text (numbers out of
// range are clamped) and the caret moves; it ends; text is committed.
void ime_start_composition(HWND window);
// `attributes`, when given, holds a clause attribute (ATTR_*) for each unit
// of the new text; without them the text is input.
void ime_update_composition(HWND window, int first, int length, const char16_t* text, size_t text_length, int caret,
                            const BYTE* attributes = nullptr);
void ime_end_composition(HWND window);
void ime_commit(HWND window, const char16_t* text, size_t length);

// Whether the window is on the desktop's current workspace, as the window
// manager publishes it (_NET_WM_DESKTOP of the window against
// _NET_CURRENT_DESKTOP): 1 yes (also for a window shown on every one), 0
// no, -1 when nobody tells (no window manager, no display, no window).
int on_current_desktop(HWND window);
// The workspace the window manager put the window on (_NET_WM_DESKTOP,
// 0xFFFFFFFF for every one); -1 when nobody tells.
long window_desktop(HWND window);
// Whether the desktop keeps workspaces: the root window carries
// _NET_CURRENT_DESKTOP. False without a display.
bool desktop_has_workspaces();
// Changes of the current workspace reach the receivers of the
// virtual-desktop notification service (pl_virtual_desktop.h).

// Asks the window manager to move the top-level window with the pointer
// (_NET_WM_MOVERESIZE, as a press on its caption would): false without a
// display, for a child window, or when the manager does not offer it.
bool begin_window_move(HWND window);
// Sets the window's _GTK_THEME_VARIANT (UTF-8) to the variant ("dark"), or
// removes it for null; window managers draw the frame in that variant.
// False for an unknown window, a child window or without a display.
bool set_theme_variant(HWND window, const char* variant);
// The window's _GTK_THEME_VARIANT as the server holds it; empty when unset.
std::string theme_variant(HWND window);

// Keeps a strip of `height` pixels at the top of a top-level window above
// its client area, for the layer above to draw in (a menu bar): the client
// area shrinks by it, client coordinates, mouse messages and the window's
// surface start below it, child windows sit below it, and the procedure
// hears WM_SIZE with the new client size. 0 gives the strip back. False for
// a child or an unknown window.
bool set_top_inset(HWND window, int height);
// The strip's height; 0 for a window without one.
int top_inset(HWND window);

// Key symbols to virtual-key codes; 0 for a symbol without one.
UINT vk_from_keysym(unsigned long keysym);
// The key symbol a virtual key types unshifted; 0 for a code without one.
unsigned long keysym_from_vk(UINT vk);

// The accessibility events NotifyWinEvent raised, oldest first, kept
// until taken (the accessibility layer's listener takes them as they come).
struct win_event_record {
  DWORD event;
  HWND window;
  LONG object_id;
  LONG child_id;
};
// Hands each recorded event to the sink, oldest first, and forgets them.
void take_win_events(void (*sink)(const win_event_record& r, void* data), void* data);
// Whether the handle stands for another program's X window.
bool is_foreign_window(HWND window);
// Whether a hook of SetWinEventHook listens now.
bool win_event_hooks_present();

}  // namespace platform
