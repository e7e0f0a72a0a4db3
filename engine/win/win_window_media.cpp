// The media features a window gives style sheets and scripts (the view's
// media variables): sizes, resolution, colour depth, input devices,
// accessibility and theme settings, asked of the desktop afresh on every
// evaluation.
#include <algorithm>

#include "engine/gool/gool_application.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/win/win_registry_key.h"
#include "engine/win/win_window.h"
#include "platform/display/pl_desktop.h"
#include "platform/display/pl_display.h"
#include "platform/display/pl_display_facts.h"

namespace mswin {

namespace {

tool::value px(int v) { return tool::value::make_length(v, tool::value::px); }

bool spi_flag(UINT action) {
  BOOL on = FALSE;
  SystemParametersInfoW(action, 0, &on, 0);
  return on != FALSE;
}

// The trio of a resolution pair: equal sides give all three, different
// ones only the least and the most.
void write_resolution_vars(html::media_var_table& vars, int x, int y, const char16_t* exact, const char16_t* least,
                           const char16_t* most) {
  if (x == y) vars[tool::ustring(exact)] = tool::value(x);
  vars[tool::ustring(least)] = tool::value(std::min(x, y));
  vars[tool::ustring(most)] = tool::value(std::max(x, y));
}

}  // namespace

void window::evaluate_media() {
  // The metrics below come from one reading of the display.
  const platform::display_facts_reading one_reading;
  dvjs::xview::evaluate_media();
  html::media_var_table& vars = get_media_vars();
  auto set = [&](const char16_t* name, const tool::value& v) { vars[tool::ustring(name)] = v; };

  html::sizei min(0, 0), max(GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN));
  html::sizei got;
  if (get_min_size(got)) min = got;
  if (get_max_size(got)) max = got;
  html::sizei size(GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN)), device = size;
  const int digitizer = GetSystemMetrics(SM_DIGITIZER);
  LONG work[4] = {};  // a RECT
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, work, 0)) device = html::sizei(work[2] - work[0], work[3] - work[1]);
  HIGHCONTRASTW hc{sizeof(HIGHCONTRASTW), 0, nullptr};
  const bool high_contrast =
      SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON);
  BOOL reader = FALSE;
  const bool screen_reader = SystemParametersInfoW(SPI_GETSCREENREADER, 0, &reader, 0) && reader;

  HDC dc = GetDC(nullptr);
  const int bits = GetDeviceCaps(dc, BITSPIXEL);
  const uint64_t all_colours = bits >= 32 ? uint64_t(1) << 32 : uint64_t(1) << std::max(bits, 0);
  const int colours = (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)
                          ? GetDeviceCaps(dc, COLORRES)
                          : int(uint32_t(std::min<uint64_t>(all_colours, 0xFFFFFFFFu)));
  const int mm_x = GetDeviceCaps(dc, HORZSIZE), mm_y = GetDeviceCaps(dc, VERTSIZE);
  const gool::geom::size_t<int> dpi = get_ppi();
  int dpcm_x, dpcm_y;
  if (mm_x && mm_y) {
    dpcm_x = GetDeviceCaps(dc, HORZRES) * 10 / mm_x;
    dpcm_y = GetDeviceCaps(dc, VERTRES) * 10 / mm_y;
  } else {
    dpcm_x = dpi.x * 100 / 254;
    dpcm_y = dpi.y * 100 / 254;
  }
  ReleaseDC(nullptr, dc);
  // Asked of the window itself: the size the view keeps is not touched.
  RECT client{};
  if (handle() && GetClientRect(handle(), &client) && client.right > client.left && client.bottom > client.top)
    size = html::sizei(client.right - client.left, client.bottom - client.top);

  set(u"width", px(size.x));
  set(u"height", px(size.y));
  set(u"min-width", px(min.x));
  set(u"min-height", px(min.y));
  set(u"max-width", px(max.x));
  set(u"max-height", px(max.y));
  set(u"aspect-ratio", tool::value(size.x <= 0 || size.y <= 0 ? 1.0 : double(size.x) / size.y));
  set(u"monitors", tool::value(GetSystemMetrics(SM_CMONITORS)));
  set(u"device-width", px(device.x));
  set(u"device-height", px(device.y));
  // A work area of no height (a desktop that reports none) is square.
  set(u"device-aspect-ratio", tool::value(device.y <= 0 ? 1.0 : double(device.x) / device.y));
  set(u"orientation-portrait", tool::value(device.x < device.y));
  set(u"orientation-landscape", tool::value(device.y < device.x));
  set(u"color", tool::value(bits));
  set(u"color-index", tool::value(colours));
  gool::application* app = gool::app();
  set(u"supports-filters", tool::value(app && app->supports_filters()));
  set(u"supports-printing", tool::value(false));
  if (dpi.x == dpi.y) set(u"physical-resolution", tool::value(1));
  write_resolution_vars(vars, dpi.x, dpi.y, u"resolution", u"min-resolution", u"max-resolution");
  write_resolution_vars(vars, dpcm_x, dpcm_y, u"resolution-dpcm", u"min-resolution-dpcm", u"max-resolution-dpcm");
  set(u"high-contrast", tool::value(high_contrast));
  set(u"contrast-screen", tool::value(high_contrast));
  set(u"has-pen", tool::value(GetSystemMetrics(SM_PENWINDOWS) != 0));
  set(u"has-mouse", tool::value(GetSystemMetrics(SM_MOUSEPRESENT) != 0));
  set(u"has-mouse-wheel", tool::value(GetSystemMetrics(SM_MOUSEWHEELPRESENT) != 0));
  set(u"has-horizontal-mouse-wheel", tool::value(GetSystemMetrics(SM_MOUSEHORIZONTALWHEELPRESENT) != 0));
  set(u"has-touch-screen", tool::value((digitizer & 0x01) != 0));
  set(u"has-touch-external", tool::value((digitizer & 0x02) != 0));
  set(u"has-pen-screen", tool::value((digitizer & 0x04) != 0));
  set(u"has-pen-external", tool::value((digitizer & 0x08) != 0));
  set(u"has-multi-touch", tool::value((digitizer & 0x40) != 0));
  set(u"screen-reader", tool::value(screen_reader));
  // The same wishes by the names browsers give them, for pages written for
  // both: "more" contrast under a high-contrast theme, "reduce"d motion
  // when the desktop's animations are off (a page stops its own
  // animations under `@media prefers-reduced-motion == "reduce"`).
  set(u"prefers-contrast", tool::value(tool::ustring(high_contrast ? u"more" : u"no-preference")));
  set(u"prefers-reduced-motion",
      tool::value(tool::ustring(spi_flag(SPI_GETCLIENTAREAANIMATION) ? u"no-preference" : u"reduce")));
  set(u"slow-machine", tool::value(GetSystemMetrics(SM_SLOWMACHINE) != 0));
  set(u"dropdown-animation-supported", tool::value(spi_flag(SPI_GETCOMBOBOXANIMATION)));
  set(u"menu-animation-supported", tool::value(spi_flag(SPI_GETMENUANIMATION)));
  set(u"tooltip-animation-supported", tool::value(spi_flag(SPI_GETTOOLTIPANIMATION)));
  const bool composition = IsCompositionActive() != FALSE;
  set(u"composition-supported", tool::value(composition));

  if (tool::get_os_version() >= 336) {
    set(u"ui-blurbehind", tool::value(composition));
    const gool::argb window_colour = gool::default_system_color(0xFF000000u + gool::SYS_WINDOW);
    const int luminance = (77 * window_colour.r + 151 * window_colour.g + 28 * window_colour.b) / 256;
    set(u"ui-ambience", tool::value(tool::ustring(luminance >= 128 ? u"light" : u"dark")));
    registry_key personalize(HKEY_CURRENT_USER, personalize_key_path, KEY_READ | KEY_WOW64_64KEY);
    if (personalize.is_open()) {
      const DWORD transparency = personalize.read_dword(u"EnableTransparency", DWORD(-1));
      if (transparency != DWORD(-1)) set(u"ui-blurbehind", tool::value(transparency != 0));
      const DWORD light = personalize.read_dword(u"AppsUseLightTheme", DWORD(-1));
      if (light != DWORD(-1)) set(u"ui-ambience", tool::value(tool::ustring(light ? u"light" : u"dark")));
    }
    registry_key dwm(HKEY_CURRENT_USER, dwm_key_path, KEY_READ | KEY_WOW64_64KEY);
    if (dwm.is_open()) set(u"ui-accented-window-decoration", tool::value(dwm.read_dword(u"ColorPrevalence", 0) != 0));
  } else {
    set(u"ui-blurbehind", tool::value(false));
    set(u"ui-ambience", tool::value(tool::ustring(u"light")));
  }
}

void window::set_doc(html::document* d) {
  // A window losing its document (closing, or between documents) has
  // nothing to evaluate the media for; the next document's comes here.
  if (d) evaluate_media();
  dvjs::xview::set_doc(d);
}

bool window::update_media() {
  // The view's update runs evaluate_media (this window's, above) first.
  return dvjs::xview::update_media();
}

}  // namespace mswin
