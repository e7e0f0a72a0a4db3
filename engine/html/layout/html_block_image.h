// The layout class of picture elements (flow 15, the flow the default
// styles give IMG and ICON): the element lays out no children; its content
// is one picture, drawn as its foreground image.
//
// The picture is set directly (bytes or an image from script, which win
// over everything else) or loaded by URL from the "src" attribute through
// the document's image cache; an ICON without a source uses "icon:"
// followed by its "type". A relative source is resolved against the
// document's base URL, and the same source text is requested once. While
// the picture is missing the element is "incomplete", and "busy" while its
// request is outstanding; when a requested picture arrives (or fails) the
// element hears "load" (code 30) or "error" (code 31). A document that is
// not trusted (one fetched over the network) never reads local files
// through its image elements: such a source fails like a broken file.
//
// The element sizes itself from the picture: its natural size in device
// pixels (16 x 16 without a picture), the aspect ratio kept when only one
// side is given. A picture that failed gives way to the "alt" text, as
// large as that text on one line.
//
// An OBJECT that stands for its picture (html_object_picture.h) is such an
// element too, its source its "data"; when the data fail to load or decode
// it is made again from its style, and shows its content.
#pragma once

#include "engine/gool/gool_text_layout.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/tool/tl_url.h"

namespace html {

class block_image : public block {
  TOOL_CLASS_ID("block_image", block)

 public:
  explicit block_image(tag_id t) : block(t) {}
  block_image(tool::reclass_t, tag_id t) : block(tool::reclass, t) {}

  class layout_data : public block::layout_data {
    TOOL_CLASS_ID("html::block_image::layout_data", block::layout_data)

   public:
    ~layout_data() override = default;
    // A picture set directly; it wins over the reference.
    tool::handle<gool::image> image;
    // The cache record of the resolved source.
    image_ref ref;
    // The source text last taken (before resolution).
    tool::string source;
    // The "alt" text shown in place of a picture that failed, laid out in
    // the element's style; made when first shown.
    tool::handle<gool::text_layout> alt;
  };

  // The picture failed (or was refused) and the element has an "alt"
  // text: the element shows that text, on one line, in its own font, and
  // is as large as it.
  gool::text_layout* alt_text(view* v);

  // The attribute that names the element's source: "data" for an OBJECT,
  // "src" for the others.
  static symbol_v source_attribute(const element* e);
  // The setup routine of flow 15; takes the source at once.
  static element* setup(view* v, element* e);

  int layout_type() const override { return flow_image; }
  bool probe(tool::type_id_t id) const override { return is_of_type(id) || probe_layout(id); }
  // The chain's type, else that of a picture.
  int get_control_type() const override {
    const int t = behaviors_control_type();
    return t != CTL_NO_TYPE ? t : CTL_IMAGE;
  }

  // Takes the source from the element and binds (and requests) its record.
  void update_source(view* v);
  // Sets (null: removes) the directly held picture.
  void set_image(view* v, gool::image* img);
  // A source as the cache is asked for it: absolute sources and texts that
  // are no URL unchanged, others resolved against the base.
  static tool::string absolute_source_url(const tool::url& base, const tool::string& src);

  // The picture's natural size in device pixels, one side from the other
  // by the aspect ratio when the other is given.
  tool::int_v get_intrinsic_width(view* v) override;
  tool::int_v get_intrinsic_height(view* v) override;
  // A picture that is shown (not its alt text, not the empty box of one
  // still missing) whose size no behavior answers has its size's ratio.
  bool natural_ratio(view* v, gool::geom::size_t<int>& natural) override;
  int layout_width(view* v, int w) override;
  int layout_height(view* v, int h) override;
  // (0, 0) to the picture's size; to 16 x 16 without a picture.
  void calc_intrinsic_widths(view* v) override;
  // The content is the foreground layer, which paints the picture.
  void draw_content(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag) override;
  // The foreground layer is the content's: nothing more over it.
  // A block-level image inside a text selection that covers it is filled
  // with the selection's highlight over its box: it has no glyphs for the
  // text painting to mark. An inline image never fills (its line marks it).
  void draw_foreground(view* v, gool::graphics* gx, gool::geom::point_t<int> at) override;
  bool has_foreground(view* v) override { return true; }
  // The directly set picture, else the record's, else the base's.
  gool::image* get_fore_image(view* v) override;
  // The record of the source arrived (or failed to).
  void load_content(view* v, const image_ref& ref) override;
  // Returns the record to the document and forgets the picture and source.
  void on_leave_view(view* v) override;
  bool on_attr_changed(view* v, symbol_v name) override;
  bool on_attr_removed(view* v, symbol_v name) override;
  // Bytes (decoded under a "temp:" URL named by their MD5), a source text,
  // an image, or null (removes the directly set picture).
  bool set_value(view* v, const tool::value& val, bool no_text) override;
  // The picture shown, as a resource value (undefined without one).
  bool get_value(view* v, tool::value& out, bool no_text) override;

  layout_data& image_data() const;
};

static_assert(sizeof(block_image) == sizeof(element), "a layout class adds no fields to the element");

}  // namespace html
