// Property handlers: the background and foreground image layers, their
// colours and gradients, filters and image rendering.
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/style/html_background_values.h"
#include "engine/html/style/html_flow_values.h"
#include "engine/html/style/html_gradient.h"
#include "engine/html/style/html_image_filter_values.h"
#include "engine/html/style/properties/html_property_bindings.h"
#include "engine/html/style/properties/html_property_conversions.h"

namespace html {

namespace {

using call = property_call;

// The two layers side by side: each handler is written once over a layer
// and instantiated for both.
struct background_layer {
  // Each accessor returns a reference into the style, so a handler that writes through it changes
  // the record directly and has nothing to store back.
  static image_layer& layer(style& s) { return s.background; }
  static tool::handle<gradient>& gradient_field(style& s) { return s.background_gradient; }
  static void shorthand(call& c) { parse_background(c.ctx, c.s, c.all()); }
};
// This must offer the same three names as the background struct, because the templates below reach
// a layer only through them.
struct foreground_layer {
  static image_layer& layer(style& s) { return s.foreground; }
  static tool::handle<gradient>& gradient_field(style& s) { return s.foreground_gradient; }
  static void shorthand(call& c) { parse_foreground(c.ctx, c.s, c.all()); }
};

// The top and bottom position entries are emptied before the parser runs, so neither keeps a value
// from an earlier declaration if the parser does not write it. Doing this after the call would
// wipe what the parser had just read.
template <class L> bool shorthand(call& c) {
  image_layer& l = L::layer(c.s);
  l.position[SIDE_TOP] = length_v();
  l.position[SIDE_BOTTOM] = length_v();
  L::shorthand(c);
  return true;
}

template <class L> bool attachment(call& c) {
  parse_attachment(L::layer(c.s).attachment, c.item(0));
  return true;
}

template <class L> bool image(call& c) {
  parse_image_ref(c.doc(), L::layer(c.s).image, c.item(0));
  return true;
}

template <class L> bool position(call& c) {
  tool::slice<tool::value> cursor = c.all();
  parse_image_position(L::layer(c.s), cursor);
  return true;
}

// Side is fixed at compile time and indexes the layer's position array, so one body serves all
// four side properties and each instance leaves the other sides alone.
template <class L, int Side> bool position_side(call& c) {
  parse_position_component(L::layer(c.s).position[Side], c.item(0));
  return true;
}

template <class L> bool repeat(call& c) {
  tool::slice<tool::value> cursor = c.all();
  parse_image_repeat(L::layer(c.s).repeat, cursor);
  return true;
}

// Width, height or both of the layer's image. A lone height is the height
// (the size reader would take it as a width).
template <class L, bool Width, bool Height> bool image_size(call& c) {
  image_layer& l = L::layer(c.s);
  // The parser works on copies of the current size. A list it refuses therefore leaves both fields
  // of the layer untouched, and a property for one dimension can drop the other result.
  length_v w = l.width, h = l.height;
  tool::slice<tool::value> cursor = c.all();
  if (!parse_size_pair(w, h, cursor)) return true;
  // For a height-only property with the single item 20px, the reader puts 20px in w; it is copied
  // to h and only the height is stored. With cover or contain, h stays as the reader left it, and
  // with two items h is not replaced either.
  if (!Width && c.count() == 1 && !w.is_keyword(LK_COVER) && !w.is_keyword(LK_CONTAIN)) h = w;
  if (Width) l.width = w;
  if (Height) l.height = h;
  return true;
}

template <class L> bool clip(call& c) {
  set_keyword_field<kw::clip>(L::layer(c.s).clip, c.item(0));
  return true;
}

template <class L> bool frame(call& c) {
  parse_image_frame(L::layer(c.s).frame, c.item(0));
  return true;
}

template <class L> bool transformation(call& c) {
  parse_image_transformation(L::layer(c.s), c.s, c.all());
  return true;
}

template <class L> bool layer_gradient(call& c) {
  const tool::value v = c.item(0);
  // The type is tested before the resource is fetched, and the cast then picks out gradients. A
  // ready gradient object is put in the field as it is; a resource of another class gives null
  // here and goes to the parser like any other value.
  if (gradient* g = v.type() == tool::value::t_resource ? dynamic_cast<gradient*>(v.get_resource()) : nullptr)
    L::gradient_field(c.s) = g;
  else
    parse_gradient(L::gradient_field(c.s), v);
  return true;
}

// One to three items set only the plain colour from the first item, and any further ones are not
// read. Exactly four also build a gradient from the four colours, with the first still serving as
// the plain colour.
bool background_color(call& c) {
  parse_color_value(c.s.background_color, c.item(0));
  if (c.count() != 4) return true;
  // Corner 0 is taken from the field just parsed, which is why the loop below starts at 1.
  gool::color_v corners[4] = {c.s.background_color};
  for (int i = 1; i < 4; ++i) parse_color_value(corners[i], c.item(i));
  // A null result is not stored, so the gradient field then keeps what it held.
  if (tool::handle<gradient> g = four_color_gradient(corners)) c.s.background_gradient = g;
  return true;
}

// Field is a pointer to a style member, so the filter and backdrop-filter rows share this body and
// differ only in the list they fill.
template <auto Field> bool filter(call& c) {
  parse_filter_list(c.s.*Field, c.all());
  return true;
}

using bg = background_layer;
using fg = foreground_layer;

// The foreground colour uses the shared colour handler because the four-colour form exists only
// for the background.
const property_binding bindings[] = {
    {CSS_BACKGROUND, shorthand<bg>},
    {CSS_BACKGROUND_ATTACHMENT, attachment<bg>},
    {CSS_BACKGROUND_COLOR, background_color},
    {CSS_BACKGROUND_IMAGE, image<bg>},
    {CSS_BACKGROUND_POSITION, position<bg>},
    {CSS_BACKGROUND_POSITION_TOP, position_side<bg, SIDE_TOP>},
    {CSS_BACKGROUND_POSITION_LEFT, position_side<bg, SIDE_LEFT>},
    {CSS_BACKGROUND_POSITION_RIGHT, position_side<bg, SIDE_RIGHT>},
    {CSS_BACKGROUND_POSITION_BOTTOM, position_side<bg, SIDE_BOTTOM>},
    {CSS_BACKGROUND_REPEAT, repeat<bg>},
    {CSS_BACKGROUND_SIZE, image_size<bg, true, true>},
    {CSS_BACKGROUND_WIDTH, image_size<bg, true, false>},
    {CSS_BACKGROUND_HEIGHT, image_size<bg, false, true>},
    {CSS_BACKGROUND_CLIP, clip<bg>},
    {CSS_BACKGROUND_IMAGE_FRAME, frame<bg>},
    {CSS_BACKGROUND_GRADIENT, layer_gradient<bg>},
    {CSS_BACKGROUND_IMAGE_TRANSFORMATION, transformation<bg>},
    {CSS_FOREGROUND, shorthand<fg>},
    {CSS_FOREGROUND_ATTACHMENT, attachment<fg>},
    {CSS_FOREGROUND_COLOR, color_handler<&style::foreground_color>},
    {CSS_FOREGROUND_IMAGE, image<fg>},
    {CSS_FOREGROUND_POSITION, position<fg>},
    {CSS_FOREGROUND_POSITION_TOP, position_side<fg, SIDE_TOP>},
    {CSS_FOREGROUND_POSITION_LEFT, position_side<fg, SIDE_LEFT>},
    {CSS_FOREGROUND_POSITION_RIGHT, position_side<fg, SIDE_RIGHT>},
    {CSS_FOREGROUND_POSITION_BOTTOM, position_side<fg, SIDE_BOTTOM>},
    {CSS_FOREGROUND_REPEAT, repeat<fg>},
    {CSS_FOREGROUND_SIZE, image_size<fg, true, true>},
    {CSS_FOREGROUND_WIDTH, image_size<fg, true, false>},
    {CSS_FOREGROUND_HEIGHT, image_size<fg, false, true>},
    {CSS_FOREGROUND_CLIP, clip<fg>},
    {CSS_FOREGROUND_IMAGE_FRAME, frame<fg>},
    {CSS_FOREGROUND_GRADIENT, layer_gradient<fg>},
    {CSS_FOREGROUND_IMAGE_TRANSFORMATION, transformation<fg>},
    {CSS_IMAGE_RENDERING, keyword_handler<kw::image_rendering_mode, &style::image_rendering>},
    {CSS_FILTER, filter<&style::filter>},
    {CSS_BACKDROP_FILTER, filter<&style::backdrop_filter>},
};

}  // namespace

// The table has static storage, so it outlives every caller that walks it through the slice.
tool::slice<property_binding> layer_property_bindings() { return tool::slice<property_binding>(bindings); }

}  // namespace html
