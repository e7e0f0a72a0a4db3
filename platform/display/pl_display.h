// The display area of the platform layer: the one connection to the X
// server, the screen's device context with the device capabilities that
// engine code asks of it, and the user-interface fonts of the system
// parameters.
//
// Headless runs (no $DISPLAY, or a server that cannot be reached) have no
// connection; everything here then answers as for a standard 96 dpi screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/pl_types.h"

struct _XDisplay;

namespace platform {

// The connection to the X server named by $DISPLAY, opened on the first
// call and kept until the process ends; null when headless. Safe to call
// from any thread. Xlib's own locking is switched on (XInitThreads) before
// it opens, so any thread may make requests on any of the engine's
// connections; what reads a connection's events is its owner's alone: this
// one belongs to the first thread that makes windows and to the process's
// services (pl_window.h: platform::thread_x_display). Opening it installs
// the program's handlers of X errors and of the connection's loss
// (pl_x_faults.h).
_XDisplay* x_display();

// A further connection to the same server as x_display (a window thread's
// own), with the program's fault handlers; null when headless or when the
// server refuses it. close_x_connection ends one.
_XDisplay* open_x_connection();
void close_x_connection(_XDisplay* d);

// The screen resolution the desktop asks applications to use: the
// settings manager's "Xft/DPI" (pl_desktop.h), else the "Xft.dpi" resource
// of the display's resource database (0 when it is not a number), else 96,
// read afresh on every call and rounded to a whole number, times the
// window scale. Headless: 96.
int screen_dpi();
// The scale the desktop's toolkits draw windows at: GDK_SCALE when it is a
// whole number from 1 to 9, else 1. A window at scale 2 shows everything
// twice as large, text at the settings' resolution among it.
int window_scale();

// What the screen shows in the rectangle (screen pixels): width * height
// opaque 0xFFRRGGBB words, rows top first, read from the X server's root
// window (a server of 24 or 32 bits per pixel). False, leaving `out`
// alone, when headless, for an empty rectangle, one larger than 16384 on a
// side or than `capacity` words, one that leaves the screen, for another
// depth, or when the server refuses. UI thread.
bool read_screen_pixels(int x, int y, int width, int height, uint32_t* out, size_t capacity);

}  // namespace platform

// --- the system beep ----------------------------------------------------------------
// The sound of MessageBeep: the simple beep (0xFFFFFFFF) and MB_OK ring the
// X server's bell; so do the other sound types, which the desktop has no
// separate sounds for.
constexpr UINT MB_DEFAULT_BEEP = 0xFFFFFFFF;

// Rings the bell of the X server at the desktop's volume. Headless there is
// no bell: answers FALSE and does nothing.
BOOL MessageBeep(UINT type);

// --- device contexts -----------------------------------------------------------------
struct HDC__;
typedef HDC__* HDC;

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, RASTERCAPS = 38, COLORRES = 108;
constexpr int RC_PALETTE = 0x0100;

// The screen's device context for a null window; null for any other window
// (windows get their own contexts with the windowing area).
HDC GetDC(HWND window);
// 1 for the screen's context, 0 otherwise.
int ReleaseDC(HWND window, HDC dc);
// LOGPIXELSX and LOGPIXELSY of the screen context: platform::screen_dpi();
// HORZRES and VERTRES the screen's size in pixels, HORZSIZE and VERTSIZE in
// millimetres, BITSPIXEL the bits per pixel (pl_display_facts.h);
// RASTERCAPS 0 (no palettes here). A context another area made is
// answered by that area (platform::set_dc_owner). Any other index or
// context: 0.
int GetDeviceCaps(HDC dc, int index);

namespace platform {

// The area that makes contexts of its own (a printer's information
// context): GetDeviceCaps asks it of a context that is not the screen's,
// and DeleteDC (platform/gdi) of one that is not a memory context. Each
// answers false for a context it did not make.
struct dc_owner {
  bool (*caps)(HDC dc, int index, int* out);
  bool (*destroy)(HDC dc);
};
void set_dc_owner(const dc_owner* owner);
const dc_owner* current_dc_owner();

}  // namespace platform

// --- system metrics -----------------------------------------------------------------
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CXFULLSCREEN = 16, SM_CYFULLSCREEN = 17, SM_MOUSEPRESENT = 19, SM_PENWINDOWS = 41, SM_SLOWMACHINE = 73,
              SM_MOUSEWHEELPRESENT = 75, SM_CMONITORS = 80, SM_DIGITIZER = 94, SM_MOUSEHORIZONTALWHEELPRESENT = 91,
              SM_SWAPBUTTON = 23;
constexpr int SM_CXVSCROLL = 2, SM_CYHSCROLL = 3;
constexpr int SM_CXFRAME = 32, SM_CYFRAME = 33;

// The icon sizes: 32 for SM_CXICON and SM_CYICON, 16 for SM_CXSMICON and
// SM_CYSMICON (the desktop's standard sizes). From the display's facts
// (pl_display_facts.h): SM_CXFULLSCREEN and SM_CYFULLSCREEN the screen's
// size, SM_CMONITORS, SM_MOUSEPRESENT, SM_MOUSEWHEELPRESENT,
// SM_MOUSEHORIZONTALWHEELPRESENT, SM_DIGITIZER. SM_PENWINDOWS and
// SM_SLOWMACHINE 0; SM_SWAPBUTTON 0 (the buttons keep their places).
// SM_CXVSCROLL and SM_CYHSCROLL 16, the width of a vertical and the height
// of a horizontal scroll bar. SM_CXFRAME and SM_CYFRAME 4, the sizing
// border a frameless sizable window keeps along its edges. 0 for any other
// index. Sizes are for 96 dpi.
int GetSystemMetrics(int index);
// GetSystemMetrics at `dpi`: the icon and scroll-bar sizes scaled from 96
// dpi (rounded to the nearest pixel; a dpi of 0 counts as 96), every other
// index as GetSystemMetrics answers it. Served to the optional-function
// proxies as user32.dll's (platform/kernel).
int GetSystemMetricsForDpi(int index, UINT dpi);

// --- system parameters --------------------------------------------------------------------
constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029, SPI_GETWORKAREA = 0x0030, SPI_GETHIGHCONTRAST = 0x0042,
               SPI_GETSCREENREADER = 0x0046, SPI_GETMENUANIMATION = 0x1002, SPI_GETCOMBOBOXANIMATION = 0x1004,
               SPI_GETTOOLTIPANIMATION = 0x1016, SPI_GETCLIENTAREAANIMATION = 0x1042;
constexpr DWORD HCF_HIGHCONTRASTON = 0x00000001;

// The high-contrast settings (cbSize 12 on the original platform).
struct HIGHCONTRASTW {
  UINT cbSize;
  DWORD dwFlags;
  LPWSTR lpszDefaultScheme;
};
constexpr int LF_FACESIZE = 32;

// The part of a logical font the engine reads.
struct LOGFONTW {
  LONG lfHeight;  // negative: the character height in pixels
  LONG lfWeight;
  BYTE lfItalic;
  WCHAR lfFaceName[LF_FACESIZE];
};

// The fonts of the window frames and of the system's message boxes.
struct NONCLIENTMETRICSW {
  UINT cbSize;
  LOGFONTW lfCaptionFont;
  LOGFONTW lfSmCaptionFont;
  LOGFONTW lfMenuFont;
  LOGFONTW lfStatusFont;
  LOGFONTW lfMessageFont;
};

// SPI_GETNONCLIENTMETRICS, with a record whose cbSize and the size passed
// are both sizeof(NONCLIENTMETRICSW): every font of the record is the
// family fontconfig matches for "sans-serif" (looked up once; the name
// "sans-serif" itself when fontconfig matches nothing) at 9 points for the
// screen's resolution, regular weight, upright. SPI_GETWORKAREA: the work
// area into a RECT (FALSE headless). SPI_GETHIGHCONTRAST (a record with
// cbSize sizeof(HIGHCONTRASTW)): HCF_HIGHCONTRASTON while the settings
// manager's theme is a high-contrast one (pl_desktop.h). SPI_GETSCREENREADER:
// a BOOL, TRUE while the accessibility bus says a screen reader runs
// (pl_screen_reader.h). The menu, drop-down and tooltip animations and
// SPI_GETCLIENTAREAANIMATION (motion in the page itself): a BOOL, TRUE
// unless the settings manager's "Gtk/EnableAnimations" is off. Anything
// else answers FALSE and leaves the record as it was.
BOOL SystemParametersInfoW(UINT action, UINT param, void* data, UINT flags);
