// A host of the engine's tables that builds a list in a window with the
// element entries, styles it, and draws a badge on its first item with a
// native handler through the graphics table. Usage: api_badge_host
#include <string>

#include "sdk/include/dravin_api.h"
#include "sdk/include/dravin_behaviors.h"
#include "sdk/include/dravin_graphics_api.h"

namespace {

const dv_graphics_api* gfx = nullptr;

// Draws a red disc at the right end of the element, over its content.
uint32_t draw_badge(void*, DV_HELEMENT, uint32_t group, void* params) {
  if (group != DV_HANDLE_DRAW) return 0;
  const dv_draw_params* d = static_cast<const dv_draw_params*>(params);
  if (d->layer != DV_DRAW_FOREGROUND || !d->graphics) return 0;
  const float cx = float(d->area.right - 16), cy = float(d->area.top + d->area.bottom) / 2.0f;
  gfx->api_gfx_fill_color(d->graphics, gfx->api_gfx_rgba(220, 20, 20, 255));
  gfx->api_gfx_line_color(d->graphics, gfx->api_gfx_rgba(255, 255, 255, 255));
  gfx->api_gfx_line_width(d->graphics, 2);
  gfx->api_gfx_ellipse(d->graphics, cx, cy, 10, 10);
  return 0;  // the engine draws the rest of the layer too
}

int32_t take_first(DV_HELEMENT e, void* param) {
  *static_cast<DV_HELEMENT*>(param) = e;
  return 1;
}

}  // namespace

int main() {
  const dv_api_table* api = api_get_table();
  gfx = static_cast<const dv_graphics_api*>(api->api_get_graphics_api());
  const dv_rect frame{40, 30, 280, 220};
  DV_HWINDOW w = api->api_create_window(DV_WINDOW_MAIN | DV_WINDOW_TITLEBAR, &frame, nullptr, nullptr, nullptr);
  if (!w) return 3;
  const std::string page = "<html><body style='margin:0;background:white'><ul id=list></ul></body></html>";
  api->api_load_html(w, reinterpret_cast<const uint8_t*>(page.data()), uint32_t(page.size()), u"file:///badge/");
  DV_HELEMENT root = 0, list = 0;
  api->api_get_root_element(w, &root);
  api->api_select_elements(root, "#list", take_first, &list);
  if (!list) return 4;
  api->api_set_style_attribute(list, "margin", u"10px");
  api->api_set_style_attribute(list, "padding", u"0");
  api->api_set_style_attribute(list, "list-style-type", u"none");
  const char16_t* items[] = {u"Inbox", u"Drafts", u"Sent"};
  DV_HELEMENT first = 0;
  for (const char16_t* text : items) {
    DV_HELEMENT li = 0;
    if (api->api_create_element("LI", text, &li) != DV_OK) return 5;
    api->api_insert_element(li, list, 0xFFFFFFFFu);
    api->api_set_style_attribute(li, "background-color", u"rgb(190,220,250)");
    api->api_set_style_attribute(li, "margin", u"4px 0");
    api->api_set_style_attribute(li, "padding", u"4px 8px");
    api->api_set_style_attribute(li, "height", u"28px");
    if (!first) first = li;
    api->api_unuse_element(li);
  }
  api->api_attach_event_handler(first, draw_badge, nullptr);
  api->api_window_command(w, DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0);
  return api->api_app_exec(DV_APP_RUN, 0, 0);
}
