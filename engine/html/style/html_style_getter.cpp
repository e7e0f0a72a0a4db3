// The property getter: one switch over the property ids, each case reading
// the field the assignment writes for that id.
#include "engine/html/style/html_style_getter.h"

#include "engine/gool/gool_names.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_enum_value.h"
#include "engine/html/css/html_font_scope.h"
#include "engine/html/style/html_flow_values.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_style_value_converters.h"
#include "engine/html/style/html_value_readers.h"
#include "engine/html/style/properties/html_property_conversions.h"

namespace html {

namespace {

// Reads one property of a computed style record back as a tool::value. A request arrives by id, by
// name or through the getter object; apart from custom names, which are looked up in the record's
// own named values, it ends in a single switch that picks the field and hands it to a small
// adapter for that kind of field. The adapters turn a field's unset marker into a default-built
// value, which callers see as undefined. The record is taken as const and nothing is kept between
// calls, so the same record and id can be read repeatedly and in any order.
tool::value length_of(const length_v& l) { return l.is_undefined() ? tool::value() : l.to_value(); }

// The unset test comes first because val() alone could not tell an unset field from a number: a
// z-index of 0 reads as the integer 0, an unset one as undefined.
tool::value int_of(const tool::int_v& i) { return i.is_undefined() ? tool::value() : tool::value(i.val()); }

// Same rule as for integers; the stored float is widened to double before the value is built.
tool::value float_of(const tool::float_v& f) { return f.is_undefined() ? tool::value() : tool::value(double(f.val())); }

// Turns a stored keyword code into an enumerated value of table E. Nothing ties a field to its
// table except the template argument in the switch, so a wrong E would still compile and name the
// wrong keyword.
template <class E> tool::value keyword_of(const tool::int_v& code) {
  enum_v<E> e;
  // Assigns through the int_v base so the raw code is carried over whole, including the undefined
  // and inherit codes, and to_value() decides how each of them reads.
  static_cast<tool::int_v&>(e) = code;
  return e.to_value();
}

// Inheritance is encoded as a null value whose units field carries inherit_units; the units are
// what tell it apart from a plain null, so code that tests only the type would miss the
// difference.
tool::value inherit_marker() { return tool::value::make_raw(tool::value::t_null, inherit_units, 0); }

// An opacity byte as a fraction; the inherit marker as it stands.
tool::value fraction_of(const opacity_v& o) {
  // Both markers must be caught before the division: cast to uint32_t, -2 would become 4294967294
  // and come out as a huge fraction instead of a marker.
  if (o._v == -2) return inherit_marker();
  if (o._v == -1) return tool::value();
  // Scales 0..255 to 0.0..1.0: 255 gives 1.0, 128 gives about 0.502 and 0 gives 0.0, which is a
  // real, fully transparent value and not an unset one.
  return tool::value(double(uint32_t(o._v)) / 255.0);
}

// Here -1 is the unset marker, so a declared time of 0 survives and reads as the integer 0.
tool::value duration_of(const optional_v& t) { return t._v == -1 ? tool::value() : tool::value(t._v); }

// Unlike the durations, a count uses 0 as its unset marker, so a stored 0 cannot be told from no
// declaration and reads undefined.
tool::value count_of(const word_v& n) { return n._v == 0 ? tool::value() : tool::value(n._v); }

// The units tag says what sort of string the value is, such as a selector; the default of 0 is
// plain text. An empty string counts as not set whatever units were asked for.
tool::value text_of(const tool::string& s, uint32_t units = 0) {
  return s.length() ? tool::value(s, units) : tool::value();
}
// Overload for wide strings, which takes no units; the field's own type picks between the two at
// each case of the switch.
tool::value text_of(const tool::ustring& s) { return s.length() ? tool::value(s) : tool::value(); }

// Hands over the character pointer rather than the string object, which selects a different value
// constructor from text_of. The two are not interchangeable: the header documents animation names
// with units 0xFFFF, while text_of would tag them 0.
tool::value name_of(const tool::string& s) { return s.length() ? tool::value(s.chars()) : tool::value(); }

// Bridges the converters that fill an out parameter to the return-by-value style of the switch.
// The value starts out default-built, so a converter that writes nothing leaves the property
// undefined.
template <class F> tool::value convert(const F& fn) {
  tool::value out;
  fn(out);
  return out;
}

// The pointer is passed on without a null test, so a record with no cursor reaches cursor_to_value
// as null; the same holds for the gradient pointer below.
tool::value cursor_of(const gool::cursor* c) {
  return convert([&](tool::value& out) { cursor_to_value(c, out); });
}
tool::value image_of(const image_ref& img) {
  return convert([&](tool::value& out) { image_to_value(img, out); });
}
tool::value gradient_of(const gradient* g) {
  return convert([&](tool::value& out) { gradient_to_value(g, out); });
}

// One of the four transition longhands as declared.
tool::value transition_part(const style& s, tool::value transition_def::*part) {
  // The member pointer selects the longhand, which lets the four transition cases share this one
  // null test. The parts are stored as values already, so they are returned without conversion.
  return s.transitions ? (*s.transitions).*part : tool::value();
}

// The name decides whether there is a prototype at all. With a name but an empty URL the result
// still has two elements, so a reader can index both without checking the length.
tool::value prototype_of(const style& s) {
  if (!s.prototype.length()) return tool::value();
  const tool::value pair[2] = {tool::value(s.prototype), tool::value(s.prototype_url, tool::value::string_url)};
  return tool::value::make_array(tool::slice<tool::value>(pair, 2));
}

// The URL takes precedence: when both fields are filled, the selector is not reported. The units
// tag tells the caller which of the two it received.
tool::value context_menu_of(const style& s) {
  if (s.context_menu_url.length()) return tool::value(s.context_menu_url, tool::value::string_url);
  return text_of(s.context_menu, tool::value::string_selector);
}

tool::value hit_margin_of(const style& s) {
  // The first length stands for the whole group. Once it is set all four slots are filled, and any
  // other side that is unset appears as an undefined element instead of shortening the array.
  if (s.hit_margin[0].is_undefined()) return tool::value();
  const tool::value four[4] = {length_of(s.hit_margin[0]), length_of(s.hit_margin[1]), length_of(s.hit_margin[2]),
                               length_of(s.hit_margin[3])};
  return tool::value::make_array(tool::slice<tool::value>(four, 4));
}

tool::value popup_position_of(const style& s) {
  // Gated on the first member in the same way: with the first set to 5 and the second unset, the
  // result is a two-element array of 5 and undefined.
  if (s.popup_position.first.is_undefined()) return tool::value();
  const tool::value two[2] = {int_of(s.popup_position.first), int_of(s.popup_position.second)};
  return tool::value::make_array(tool::slice<tool::value>(two, 2));
}

// Expects a real record; the null test belongs to get_style_property. A new readable property
// needs its own case here, and that case must name the field the assignment writes, otherwise the
// property sets but reads undefined or reads back something else.
tool::value read(const style& s, uint32_t id) {
  // Both layers have the same type, so each background case below has a foreground twin that
  // differs only in the alias used; change them in pairs.
  const image_layer& bg = s.background;
  const image_layer& fg = s.foreground;
  switch (id) {
    // keywords
    case CSS_DIRECTION: return keyword_of<kw::direction>(s.direction);
    case CSS_DISPLAY: return keyword_of<kw::display>(s.display);
    case CSS_VISIBILITY: return keyword_of<kw::visibility>(s.visibility);
    case CSS_LAYER: return keyword_of<kw::layer>(s.layer);
    case CSS_CLEAR: return keyword_of<kw::clear>(s.clear);
    case CSS_FONT_STYLE: return keyword_of<kw::font_style>(s.font_style);
    case CSS_FONT_VARIANT_LIGATURES: return keyword_of<kw::font_variant_ligatures>(s.font_variant_ligatures);
    case CSS_FONT_RENDERING_MODE: return keyword_of<kw::font_rendering_mode>(s.font_rendering_mode);
    case CSS_TEXT_ALIGN: return keyword_of<kw::text_align>(s.text_align);
    case CSS_HORIZONTAL_ALIGN:
    // Two ids fall through to one field, and the text-align table is reused to name its codes.
    case CSS_CONTENT_HORIZONTAL_ALIGN: return keyword_of<kw::text_align>(s.horizontal_align);
    case CSS_TEXT_DECORATION_STYLE: return keyword_of<kw::text_decoration_style>(s.text_decoration_style);
    case CSS_TEXT_DECORATION_LINE: return keyword_of<kw::text_decoration>(s.text_decoration_line);
    case CSS_TEXT_OVERFLOW: return keyword_of<kw::text_overflow>(s.text_overflow);
    case CSS_TEXT_TRANSFORM: return keyword_of<kw::text_transform>(s.text_transform);
    case CSS_WHITE_SPACE: return keyword_of<kw::white_space>(s.white_space);
    case CSS_WORD_WRAP: return keyword_of<kw::overflow_wrap>(s.word_wrap);
    case CSS_WORD_BREAK: return keyword_of<kw::word_break>(s.word_break);
    case CSS_LINE_BREAK: return keyword_of<kw::line_break>(s.line_break);
    // The qualified name pins the lookup to the field of the para_style base, whatever else the
    // record may call by the same name; the appearance case does likewise.
    case CSS_CONTENT_ISOLATE: return keyword_of<kw::content_isolate>(s.para_style::content_isolate);
    case CSS_BOX_SIZING: {
      // a control sized on one axis by its document reads as border-box
      const bool one_axis =
          s.box_sizing._v == style::BOX_SIZING_BORDER_BOX_X || s.box_sizing._v == style::BOX_SIZING_BORDER_BOX_Y;
      // The two one-axis codes are internal to the record, so they are replaced by the plain
      // border_box code before the table is consulted. Every other code, including undefined and
      // inherit, passes through unchanged.
      return keyword_of<kw::box_sizing>(one_axis ? tool::int_v(int(kw::box_sizing::border_box)) : s.box_sizing);
    }
    case CSS_CLIP_BOX: return keyword_of<kw::clip_box>(s.clip_box);
    case CSS_VERTICAL_ALIGN: return keyword_of<kw::vertical_align>(s.vertical_align);
    case CSS_CONTENT_VERTICAL_ALIGN: return keyword_of<kw::vertical_align>(s.content_vertical_align);
    case CSS_BACKGROUND_ATTACHMENT: return keyword_of<kw::image_attachment>(bg.attachment);
    case CSS_FOREGROUND_ATTACHMENT: return keyword_of<kw::image_attachment>(fg.attachment);
    case CSS_BACKGROUND_CLIP: return keyword_of<kw::clip>(bg.clip);
    case CSS_FOREGROUND_CLIP: return keyword_of<kw::clip>(fg.clip);
    case CSS_BORDER_BOTTOM_STYLE: return keyword_of<kw::border_style>(s.border_style[SIDE_BOTTOM]);
    case CSS_BORDER_LEFT_STYLE: return keyword_of<kw::border_style>(s.border_style[SIDE_LEFT]);
    case CSS_BORDER_RIGHT_STYLE: return keyword_of<kw::border_style>(s.border_style[SIDE_RIGHT]);
    case CSS_BORDER_TOP_STYLE: return keyword_of<kw::border_style>(s.border_style[SIDE_TOP]);
    // Marker and outline styles have no table of their own; they share the border-style keywords.
    case CSS_LIST_MARKER_STYLE: return keyword_of<kw::border_style>(s.list_marker_style);
    case CSS_OUTLINE_STYLE: return keyword_of<kw::border_style>(s.outline_style);
    case CSS_BORDER_COLLAPSE: return keyword_of<kw::border_collapse>(s.border_collapse);
    case CSS_CAPTION_SIDE: return keyword_of<kw::caption_side>(s.caption_side);
    case CSS_EMPTY_CELLS: return keyword_of<kw::empty_cells>(s.empty_cells);
    case CSS_TABLE_LAYOUT: return keyword_of<kw::table_layout>(s.table_layout);
    case CSS_LIST_STYLE_POSITION: return keyword_of<kw::list_style_position>(s.list_style_position);
    case CSS_LIST_STYLE_TYPE: return keyword_of<kw::list_style_type>(s.list_style_type);
    case CSS_OVERFLOW_X: return keyword_of<kw::overflow>(s.overflow_x);
    case CSS_OVERFLOW_Y: return keyword_of<kw::overflow>(s.overflow_y);
    case CSS_OVERSCROLL_BEHAVIOR_X: return keyword_of<kw::overscroll_behavior>(s.overscroll_behavior_x);
    case CSS_OVERSCROLL_BEHAVIOR_Y: return keyword_of<kw::overscroll_behavior>(s.overscroll_behavior_y);
    case CSS_IMAGE_RENDERING: return keyword_of<kw::image_rendering_mode>(s.image_rendering);
    case CSS_POSITION: return keyword_of<kw::position>(s.position);
    case CSS_FILL_RULE: return keyword_of<kw::fill_rule>(s.fill_rule);
    case CSS_STROKE_LINECAP: return keyword_of<kw::stroke_linecap>(s.stroke_linecap);
    case CSS_STROKE_LINEJOIN: return keyword_of<kw::stroke_join>(s.stroke_linejoin);
    case CSS_ANIMATION_DIRECTION: return keyword_of<kw::animation_direction>(s.animation_direction);
    case CSS_ANIMATION_FILL_MODE: return keyword_of<kw::animation_fill_mode>(s.animation_fill_mode);
    case CSS_ANIMATION_PLAY_STATE: return keyword_of<kw::animation_play_state>(s.animation_play_state);
    case CSS_APPEARANCE: return keyword_of<kw::appearance>(s.para_style::appearance);
    case CSS_POINTER_EVENTS: return keyword_of<kw::pointer_events>(s.pointer_events);
    // This table type sits directly in the html namespace, not in kw like the others.
    case CSS_POPUP_ATTACHMENT: return keyword_of<popup_attachment>(s.popup_attachment);

    // lengths
    case CSS_FONT_SIZE: return length_of(s.font_size);
    case CSS_LETTER_SPACING: return length_of(s.letter_spacing);
    case CSS_LINE_HEIGHT: return length_of(s.line_height);
    case CSS_BASELINE_SHIFT: return length_of(s.baseline_shift);
    case CSS_TEXT_DECORATION_THICKNESS: return length_of(s.text_decoration_thickness);
    case CSS_TEXT_INDENT: return length_of(s.text_indent);
    case CSS_MIN_HEIGHT: return length_of(s.min_height);
    case CSS_MIN_WIDTH: return length_of(s.min_width);
    case CSS_MAX_HEIGHT: return length_of(s.max_height);
    case CSS_MAX_WIDTH: return length_of(s.max_width);
    case CSS_HEIGHT: return length_of(s.height);
    case CSS_WIDTH: return length_of(s.width);
    // Per-side arrays are indexed through the SIDE_ constants rather than literal numbers, so the
    // order of the cases does not have to follow the order in the array.
    case CSS_BACKGROUND_POSITION_TOP: return length_of(bg.position[SIDE_TOP]);
    case CSS_BACKGROUND_POSITION_LEFT: return length_of(bg.position[SIDE_LEFT]);
    case CSS_BACKGROUND_POSITION_RIGHT: return length_of(bg.position[SIDE_RIGHT]);
    case CSS_BACKGROUND_POSITION_BOTTOM: return length_of(bg.position[SIDE_BOTTOM]);
    case CSS_BACKGROUND_WIDTH: return length_of(bg.width);
    case CSS_BACKGROUND_HEIGHT: return length_of(bg.height);
    case CSS_FOREGROUND_POSITION_TOP: return length_of(fg.position[SIDE_TOP]);
    case CSS_FOREGROUND_POSITION_LEFT: return length_of(fg.position[SIDE_LEFT]);
    case CSS_FOREGROUND_POSITION_RIGHT: return length_of(fg.position[SIDE_RIGHT]);
    case CSS_FOREGROUND_POSITION_BOTTOM: return length_of(fg.position[SIDE_BOTTOM]);
    case CSS_FOREGROUND_WIDTH: return length_of(fg.width);
    case CSS_FOREGROUND_HEIGHT: return length_of(fg.height);
    case CSS_BORDER_BOTTOM_WIDTH: return length_of(s.border_width[SIDE_BOTTOM]);
    case CSS_BORDER_LEFT_WIDTH: return length_of(s.border_width[SIDE_LEFT]);
    case CSS_BORDER_RIGHT_WIDTH: return length_of(s.border_width[SIDE_RIGHT]);
    case CSS_BORDER_TOP_WIDTH: return length_of(s.border_width[SIDE_TOP]);
    case CSS_MARGIN_BOTTOM: return length_of(s.margin[SIDE_BOTTOM]);
    case CSS_MARGIN_LEFT: return length_of(s.margin[SIDE_LEFT]);
    case CSS_MARGIN_RIGHT: return length_of(s.margin[SIDE_RIGHT]);
    case CSS_MARGIN_TOP: return length_of(s.margin[SIDE_TOP]);
    case CSS_PADDING_BOTTOM: return length_of(s.padding[SIDE_BOTTOM]);
    case CSS_PADDING_LEFT: return length_of(s.padding[SIDE_LEFT]);
    case CSS_PADDING_RIGHT: return length_of(s.padding[SIDE_RIGHT]);
    case CSS_PADDING_TOP: return length_of(s.padding[SIDE_TOP]);
    case CSS_LIST_MARKER_SIZE: return length_of(s.list_marker_size);
    case CSS_OUTLINE_WIDTH: return length_of(s.outline_width);
    case CSS_OUTLINE_OFFSET: return length_of(s.outline_offset);
    case CSS_LEFT: return length_of(s.left);
    case CSS_RIGHT: return length_of(s.right);
    case CSS_TOP: return length_of(s.top);
    case CSS_BOTTOM: return length_of(s.bottom);
    case CSS_BORDER_SPACING_X: return length_of(s.border_spacing_x);
    case CSS_BORDER_SPACING_Y: return length_of(s.border_spacing_y);
    case CSS_OUTLINE_SHIFT_X: return length_of(s.outline_shift_x);
    case CSS_OUTLINE_SHIFT_Y: return length_of(s.outline_shift_y);
    // radii in corner order: top-left, top-right, bottom-right, bottom-left
    case CSS_BORDER_TOP_LEFT_RADIUS_X: return length_of(s.border_radius[0]);
    // Each corner takes two slots, horizontal radius at corner * 2 and vertical one after it:
    // bottom-right is corner 2, hence slots 4 and 5. style::border_radii relies on the same
    // layout.
    case CSS_BORDER_TOP_LEFT_RADIUS_Y: return length_of(s.border_radius[1]);
    case CSS_BORDER_TOP_RIGHT_RADIUS_X: return length_of(s.border_radius[2]);
    case CSS_BORDER_TOP_RIGHT_RADIUS_Y: return length_of(s.border_radius[3]);
    case CSS_BORDER_BOTTOM_RIGHT_RADIUS_X: return length_of(s.border_radius[4]);
    case CSS_BORDER_BOTTOM_RIGHT_RADIUS_Y: return length_of(s.border_radius[5]);
    case CSS_BORDER_BOTTOM_LEFT_RADIUS_X: return length_of(s.border_radius[6]);
    case CSS_BORDER_BOTTOM_LEFT_RADIUS_Y: return length_of(s.border_radius[7]);
    case CSS_TRANSFORM_ORIGIN_X: return length_of(s.transform_origin_x);
    case CSS_TRANSFORM_ORIGIN_Y: return length_of(s.transform_origin_y);
    case CSS_STROKE_WIDTH: return length_of(s.stroke_width);
    case CSS_STROKE_DASHOFFSET: return length_of(s.stroke_dashoffset);

    // colours
    case CSS_COLOR: return color_to_value(s.color);
    // Colours go straight to the converter with no unset test here; it is color_to_value that
    // yields undefined for a colour that was not set.
    case CSS_TEXT_DECORATION_COLOR: return color_to_value(s.text_decoration_color);
    case CSS_TEXT_SELECTION_COLOR: return color_to_value(s.text_selection_color);
    case CSS_TEXT_SELECTION_BACKGROUND_COLOR: return color_to_value(s.text_selection_background_color);
    case CSS_TEXT_SELECTION_CARET_COLOR: return color_to_value(s.text_selection_caret_color);
    case CSS_BACKGROUND_COLOR: return color_to_value(s.background_color);
    case CSS_BORDER_BOTTOM_COLOR: return color_to_value(s.border_color[SIDE_BOTTOM]);
    case CSS_BORDER_LEFT_COLOR: return color_to_value(s.border_color[SIDE_LEFT]);
    case CSS_BORDER_RIGHT_COLOR: return color_to_value(s.border_color[SIDE_RIGHT]);
    case CSS_BORDER_TOP_COLOR: return color_to_value(s.border_color[SIDE_TOP]);
    case CSS_LIST_MARKER_COLOR: return color_to_value(s.list_marker_color);
    case CSS_OUTLINE_COLOR: return color_to_value(s.outline_color);
    case CSS_FILL: return color_to_value(s.fill);
    case CSS_STROKE:
    case CSS_STOP_COLOR: return color_to_value(s.stroke);
    case CSS_FOREGROUND_COLOR: return color_to_value(s.foreground_color);

    // integers and floats
    case CSS_FONT_WEIGHT: return int_of(s.font_weight);
    case CSS_TAB_SIZE: return int_of(s.tab_size);
    case CSS_BACKGROUND_IMAGE_FRAME: return int_of(bg.frame);
    case CSS_FOREGROUND_IMAGE_FRAME: return int_of(fg.frame);
    case CSS_Z_INDEX: return int_of(s.z_index);
    // Page breaks are held as plain integers, so they read back as numbers and not as keywords.
    case CSS_PAGE_BREAK_BEFORE: return int_of(s.page_break_before);
    case CSS_PAGE_BREAK_AFTER: return int_of(s.page_break_after);
    case CSS_PAGE_BREAK_INSIDE: return int_of(s.page_break_inside);
    case CSS_STROKE_MITERLIMIT: return float_of(s.stroke_miterlimit);
    case CSS_ZOOM: return float_of(s.zoom);

    // fractions, times and counts
    case CSS_OPACITY: return fraction_of(s.opacity);
    case CSS_FILL_OPACITY: return fraction_of(s.fill_opacity);
    case CSS_STROKE_OPACITY:
    case CSS_STOP_OPACITY: return fraction_of(s.stroke_opacity);
    case CSS_ANIMATION_DURATION: return duration_of(s.animation_duration);
    case CSS_ANIMATION_DELAY: return duration_of(s.animation_delay);
    case CSS_ANIMATION_ITERATION_COUNT: return count_of(s.animation_iteration_count);

    // texts
    case CSS_BEHAVIOR: return text_of(s.behavior);
    case CSS_VERTICAL_SCROLLBAR: return text_of(s.vertical_scrollbar);
    case CSS_HORIZONTAL_SCROLLBAR: return text_of(s.horizontal_scrollbar);
    case CSS_STYLE_SET: return text_of(s.style_set);
    case CSS_ROLE: return text_of(s.role);
    // as written: a document's own faces without their scope
    case CSS_FONT_FAMILY: return tool::value(shown_font_families(s.font_family.chars()));

    // stored values
    case CSS_FLOAT: return s.float_value;
    // These fields are tool::values in the record already, so they are returned as held, with no
    // unset test or re-encoding.
    case CSS_CONTENT: return s.content;
    case CSS_STROKE_DASHARRAY: return s.stroke_dasharray;
    case CSS_FLOW_ROWS: return s.flow_rows;
    case CSS_FLOW_COLUMNS: return s.flow_columns;
    case CSS_SCROLL_MANNER_X: return s.scroll_manner_x;
    case CSS_SCROLL_MANNER_Y: return s.scroll_manner_y;

    // images, repeats, cursors
    case CSS_BACKGROUND_IMAGE: return image_of(bg.image);
    case CSS_LIST_STYLE_IMAGE: return image_of(s.list_style_image);
    case CSS_FOREGROUND_IMAGE: return image_of(fg.image);
    case CSS_BACKGROUND_REPEAT: return image_repeat_to_value(bg.repeat);
    case CSS_FOREGROUND_REPEAT: return image_repeat_to_value(fg.repeat);
    case CSS_CURSOR: return cursor_of(s.cursor.ptr());
    case CSS_FOREGROUND_IMAGE_CURSOR: return cursor_of(s.foreground_image_cursor.ptr());

    // lists and objects
    case CSS_TEXT_SHADOW: return convert([&](tool::value& out) { shadow_list_to_value(s.text_shadow.ptr(), out); });
    case CSS_BOX_SHADOW: return convert([&](tool::value& out) { shadow_list_to_value(s.box_shadow.ptr(), out); });
    case CSS_TRANSFORM: return convert([&](tool::value& out) { transforms_to_value(s.transforms.ptr(), out); });
    case CSS_BACKGROUND_GRADIENT: return gradient_of(s.background_gradient.ptr());
    case CSS_FOREGROUND_GRADIENT: return gradient_of(s.foreground_gradient.ptr());
    case CSS_FLOW: return convert([&](tool::value& out) { flow_to_value(s.flow, out); });
    case CSS_ASPECT: return convert([&](tool::value& out) { aspect_to_value(s.aspect, out); });
    // The shape reads back as the source it was declared with, not as computed geometry; the null
    // test is needed because source() is called through the handle.
    case CSS_BORDER_SHAPE: return s.border_shape ? s.border_shape->source() : tool::value();
    case CSS_TRANSITION_DELAY: return transition_part(s, &transition_def::delay);
    case CSS_TRANSITION_DURATION: return transition_part(s, &transition_def::duration);
    case CSS_TRANSITION_PROPERTY: return transition_part(s, &transition_def::property);
    case CSS_TRANSITION_TIMING_FUNCTION: return transition_part(s, &transition_def::timing_function);
    case CSS_ANIMATION:
    // Asking for the shorthand gives the name alone. Duration, delay, iteration count, direction,
    // fill mode and play state each have to be read through their own id.
    case CSS_ANIMATION_NAME: return name_of(s.animation_name);
    case CSS_PROTOTYPE: return prototype_of(s);
    case CSS_CONTEXT_MENU: return context_menu_of(s);
    // Tagged as a selector so that a consumer can tell it from ordinary text such as the role.
    case CSS_ACCEPT_DROP: return text_of(s.accept_drop, tool::value::string_selector);
    case CSS_HIT_MARGIN: return hit_margin_of(s);
    case CSS_POPUP_POSITION: return popup_position_of(s);

    // shorthands, "mapping" and the properties without a read form
    default: return tool::value();
  }
}

// Adapts the free function to the property_getter interface. It holds no members, which is why a
// single shared instance is enough.
class engine_getter final : public property_getter {
 public:
  tool::value get_property(const style* s, int id) override {
    tool::value out;
    // The cast turns a negative id into a very large one, for example -1 into 4294967295, which
    // matches no property and reads undefined. The reference returned refers to the local value,
    // but the method returns by value, so the caller gets its own.
    return get_style_property(s, out, uint32_t(id));
  }
};

}  // namespace

tool::value& get_style_property(const style* s, tool::value& out, uint32_t id) {
  // The output is replaced on every path, so a value left over from an earlier call cannot leak
  // through when the record is null or the property has no read form.
  out = s ? read(*s, id) : tool::value();
  return out;
}

tool::value& get_style_property_by_name(const style* s, tool::value& out, const tool::string& name) {
  // Cleared before any test so that each early return below already leaves an undefined result.
  out.clear();
  if (!s || !name.length()) return out;
  // Reading the first character relies on the empty-name test above. One leading dash is enough,
  // so "-x" and "--x" both go to the record's named values and never reach the registry.
  if (name.chars()[0] == '-') {
    // A failed lookup clears the output again, so the result does not depend on what the search
    // may have written to it.
    if (!s->find_custom_property(gool::symbol_of(name), out)) out.clear();
    return out;
  }
  // A lookup that enters no new name: a name the registry does not hold has
  // no field, so it reads undefined all the same.
  const symbol_v id = css_prop_find(name);
  // Must precede val(): an undefined symbol carries no usable id to switch on.
  if (id.is_undefined()) return out;
  return get_style_property(s, out, uint32_t(id.val()));
}

property_getter& engine_property_getter() {
  // Built on the first call and kept until the program ends; initialisation of a local static is
  // thread-safe in C++11 and later. Callers borrow the reference and must not delete it.
  static engine_getter getter;
  return getter;
}

}  // namespace html
