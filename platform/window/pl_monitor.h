// Monitors: the outputs of the X screen as RandR reports them, each with
// its work area (the desktop's _NET_WORKAREA where a desktop publishes one,
// clipped to the monitor; else the whole monitor) and the desktop's
// resolution. Without a display there is one monitor of 1920 x 1080.
//
// A monitor handle is the monitor's place in the list plus one; the list is
// read afresh by every call, so a handle names the same output as long as
// the outputs do not change.
#pragma once

#include <string>

#include "platform/base/pl_declared.h"
#include "platform/base/pl_types.h"
#include "platform/window/pl_window.h"

constexpr DWORD MONITOR_DEFAULTTONULL = 0, MONITOR_DEFAULTTOPRIMARY = 1, MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;

struct MONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};

typedef BOOL (*MONITORENUMPROC)(HMONITOR, HDC, RECT*, LPARAM);

constexpr MONITOR_DPI_TYPE MDT_EFFECTIVE_DPI = MONITOR_DPI_TYPE(0);
constexpr MONITOR_DPI_TYPE MDT_ANGULAR_DPI = MONITOR_DPI_TYPE(1);
constexpr MONITOR_DPI_TYPE MDT_RAW_DPI = MONITOR_DPI_TYPE(2);

// The monitor that holds the point; with none, by the flags: null, the
// primary one, or the nearest.
HMONITOR MonitorFromPoint(POINT pt, DWORD flags);
// The monitor that holds the largest part of the rectangle; with none, by
// the flags as above.
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
// The monitor of the window's rectangle.
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
// Needs cbSize of this build's record; FALSE for an unknown monitor.
BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);
// Calls the procedure for each monitor (with its rectangle) that meets the
// clip rectangle (every one without a clip) until it answers FALSE. Only
// the screen's context (or none) is taken.
BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data);
// The desktop's resolution for every monitor and kind (platform::screen_dpi).
HRESULT GetDpiForMonitor(HMONITOR monitor, MONITOR_DPI_TYPE kind, UINT* dpi_x, UINT* dpi_y);

namespace platform {
// The name the display server gives the monitor (its RandR output, such as
// "HDMI-1"); empty when it gives none or for an unknown monitor.
std::u16string monitor_device_name(HMONITOR monitor);
}  // namespace platform
