// A litehtml container for the benchmarks that run litehtml as a peer:
// nothing is drawn, fonts are fixed metrics of the size asked, text is 7
// pixels a character, and the client area is 800 x 600.
#pragma once

#include <litehtml/litehtml.h>

#include <cstring>
#include <memory>

namespace dravin_bench {

// Answers litehtml's layout questions with fixed or simply computed values and turns its drawing,
// loading and event callbacks into empty bodies, so little of a measured run is spent in the host.
// The class keeps no state: each answer depends on the arguments alone, and calls may come in
// whatever order litehtml makes them. The values have to agree with one another, as the client
// rectangle and the media features describe one 800 x 600 viewport at 96 dots per inch.
class null_container : public litehtml::document_container {
 public:
  // The metrics use integer division, and height stays the sum of ascent and descent: size 16
  // gives 16, 4, 20 and an x-height of 8. One handle, 1, serves all fonts, so delete_font has
  // nothing to release.
  litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int, litehtml::font_style, unsigned int,
                                 litehtml::font_metrics* fm) override {
    if (fm) {
      fm->ascent = size;
      fm->descent = size / 4;
      fm->height = size + size / 4;
      fm->x_height = size / 2;
    }
    return 1;
  }
  void delete_font(litehtml::uint_ptr) override {}
  // Counts bytes up to the terminator, whatever the font: "abc" is 21 pixels wide at any size, and
  // a two-byte UTF-8 letter counts as 14.
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr) override { return int(strlen(text)) * 7; }
  void draw_text(litehtml::uint_ptr, const litehtml::tchar_t*, litehtml::uint_ptr, litehtml::web_color,
                 const litehtml::position&) override {}
  // Multiplies before dividing to keep the fraction until the end: 12 pt gives 16, and 10 pt gives
  // 960 / 72, cut to 13.
  int pt_to_px(int pt) const override { return pt * 96 / 72; }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
  void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
  void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
  void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& sz) override {
    sz.width = sz.height = 0;
  }
  void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override {}
  void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&, bool) override {}
  void set_caption(const litehtml::tchar_t*) override {}
  void set_base_url(const litehtml::tchar_t*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
  void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
  void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
  void del_clip() override {}
  void get_client_rect(litehtml::position& client) const override {
    client.x = client.y = 0;
    client.width = 800;
    client.height = 600;
  }
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>&) override {
    // Null leaves litehtml to build its own element for the tag.
    return nullptr;
  }
  void get_media_features(litehtml::media_features& media) const override {
    media.type = litehtml::media_type_screen;
    // Same size as get_client_rect reports, so media queries and layout see one viewport.
    media.width = media.device_width = 800;
    media.height = media.device_height = 600;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
  }
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "en";
    culture.clear();
  }
};

}  // namespace dravin_bench
