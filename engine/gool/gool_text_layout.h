// Free-standing text drawn on a graphics surface: a string styled by CSS,
// laid out in a box, measured and drawn at a point.
//
// gool::text_layout is the interface scripts and hosts use; the document
// layer implements it over a detached text block element and installs its
// factory (set_text_layout_factory), through which every application and
// view makes text objects. Until a factory is installed, create_text_layout
// answers null and draw_text_layout draws nothing.
//
// Metrics need a view: an object made by the application is attached to
// none until set_owner gives it an element of a view's document, so until
// then prepare fails, every metric is 0, the box cannot be set and drawing
// answers 0.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/gool/gool_types.h"
#include "engine/tool/shandles/tl_safe_handles.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {
class element;
class style;
}  // namespace html

namespace gool {

class graphics;

// One line of a laid-out text: its top, baseline and height in the box,
// and its characters (count and first).
struct text_line_info {
  int32_t y = 0;
  int32_t baseline = 0;
  int32_t height = 0;
  int32_t length = 0;
  int32_t start = 0;
};

class text_layout : public tool::resource_x<text_layout>, public sh::shandle<text_layout> {
 public:
  ~text_layout() override = default;

  // The text: one text node replaces whatever the object held.
  virtual void set_text(tool::slice<char16_t> text) = 0;
  // The characters of the text; empty when there is none.
  virtual tool::slice<char16_t> get_text() const = 0;
  // The element the text takes its styles from (and the view through its
  // document); a non-empty class text becomes the text's class first.
  virtual void set_owner(html::element* owner, tool::slice<char16_t> class_text) = 0;
  virtual void set_class(tool::slice<char16_t> class_text) = 0;
  virtual tool::ustring get_class() const = 0;
  // CSS declarations as the text's inline style (replacing the earlier
  // one); set_font sets "font: <text>" alone.
  virtual void set_style(tool::slice<char16_t> css) = 0;
  virtual void set_font(tool::slice<char16_t> font) = 0;
  // The inline style as "name: value;" items, and its "font" value; empty
  // without one.
  virtual tool::ustring get_style() const = 0;
  virtual tool::ustring get_font() const = 0;
  // The box's width and height, once the text belongs to a view.
  virtual void set_width(float w) = 0;
  virtual void set_height(float h) = 0;
  // Lays the text out for its view; false without a view or without a line.
  virtual bool prepare() = 0;
  // After a successful prepare: the box, the line count and lines, the
  // min-content and max-content widths, the content height and the first
  // line's baseline; zeros otherwise.
  virtual geom::size_t<float> box_size() = 0;
  virtual int line_count() = 0;
  virtual text_line_info line_info(int index) = 0;
  virtual float min_width() = 0;
  virtual float max_width() = 0;
  virtual float content_height() = 0;
  virtual float ascent() = 0;
  // The colour the text is drawn in unless its style says otherwise.
  virtual void set_color(argb c) = 0;
  // A style record taken as the text's used style, past style resolution
  // (text measured in a given style); the style in force.
  virtual void set_used_style(html::style* s) = 0;
  virtual html::style* used_style() = 0;
  // Draws the content at the point of the graphics; 0 without a view.
  virtual int draw(graphics* gx, geom::point_t<float> at, argb color) = 0;
};

// What the document layer installs: a maker of text objects (the view's
// document root as owner, or none) and the drawing.
struct text_layout_factory {
  tool::handle<text_layout> (*make)(tool::slice<char16_t> text) = nullptr;
};
void set_text_layout_factory(const text_layout_factory& f);
const text_layout_factory& installed_text_layout_factory();

}  // namespace gool

template <> struct sh::kind_for<gool::text_layout> { static constexpr uint32_t value = sh::KIND_TEXT_LAYOUT; };
