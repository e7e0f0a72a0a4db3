// The window creation record: the style words of each window type.
#include "engine/html/view/html_window_params.h"

#include "engine/html/view/html_window.h"

namespace html {

namespace {

struct type_styles {
  int type;
  uint32_t style, ex_style;
};

// popup + topmost; overlapped + tool window, window edge; child + client
// edge; overlapped + application window, window edge; popup, caption,
// system menu, thick frame + dialog modal frame, window edge.
constexpr type_styles styles[] = {
    {WINDOW_POPUP, 0x80000000u, 0x8u},   {WINDOW_TOOL, 0xCF0000u, 0x180u},     {WINDOW_CHILD, 0x40000000u, 0x200u},
    {WINDOW_FRAME, 0xCF0000u, 0x40100u}, {WINDOW_DIALOG, 0x80CC0000u, 0x101u},
};

}  // namespace

void window_params::set_type(int t) {
  type = uint16_t(t);
  for (const type_styles& s : styles)
    if (s.type == t) {
      style = s.style;
      ex_style = s.ex_style;
    }
}

}  // namespace html
