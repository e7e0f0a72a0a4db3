// html::text_block_layout: the engine's text objects (gool::text_layout)
// over one detached text block element of the tag TEXT holding a single
// text node.
//
// The element has no place in any element tree: set_owner makes an element
// its parent and owner without adding it to that element's children, so it
// inherits the owner's styles and reaches the owner's view, and nothing
// else sees it. Styling goes through its "class" and "style" attributes;
// layout, metrics and drawing through its ordinary operations, which need
// the view: without one (an object made by the application and never
// attached) prepare fails and every metric is 0.
//
// install_text_layout_factory puts make_text_layout behind
// gool::application::create_text_layout; views install it when made.
#pragma once

#include "engine/gool/gool_text_layout.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/tool/tl_handle.h"

namespace html {

class view;

class text_block_layout final : public gool::text_layout {
 public:
  text_block_layout();
  ~text_block_layout() override = default;

  void set_text(tool::slice<char16_t> text) override;
  tool::slice<char16_t> get_text() const override;
  void set_owner(element* owner, tool::slice<char16_t> class_text) override;
  void set_class(tool::slice<char16_t> class_text) override;
  tool::ustring get_class() const override;
  void set_style(tool::slice<char16_t> css) override;
  void set_font(tool::slice<char16_t> font) override;
  tool::ustring get_style() const override;
  tool::ustring get_font() const override;
  void set_width(float w) override;
  void set_height(float h) override;
  bool prepare() override;
  gool::geom::size_t<float> box_size() override;
  int line_count() override;
  gool::text_line_info line_info(int index) override;
  float min_width() override;
  float max_width() override;
  float content_height() override;
  float ascent() override;
  void set_color(gool::argb c) override;
  void set_used_style(style* s) override;
  style* used_style() override;
  // Prepares, takes a colour that is not fully transparent as the default
  // colour, and draws the content with its top-left corner at the point.
  int draw(gool::graphics* gx, gool::geom::point_t<float> at, gool::argb color) override;

  // The view of the element's owner's document; null while there is none.
  view* get_view() const;

  // The text block; made with the object and never replaced.
  const tool::handle<text_block> element;

 private:
  // The flow after a successful prepare, else null.
  text_block::layout_data* prepared();
  // The "style" attribute taken into the inline style list again.
  void rebuild_inline_style();
};

// A new text object holding the text, attached to nothing.
tool::handle<gool::text_layout> make_text_layout(tool::slice<char16_t> text);
// The same attached to the view's document root, whose styles it takes.
tool::handle<gool::text_layout> make_text_layout(view* v, tool::slice<char16_t> text);
void install_text_layout_factory();

}  // namespace html
