// The property getter: one switch over the property ids whose fields hold
// a single value.
#include "engine/html/html_style_getter.h"

#include "engine/html/html_css_keywords.h"
#include "engine/html/html_enum_value.h"
#include "engine/html/html_helpers.h"
#include "engine/html/html_names.h"
#include "engine/html/html_property_conversions.h"
#include "engine/html/html_style_record.h"

namespace html {

namespace {

// An unset length reads as undefined rather than as a zero length, so a caller can tell the two
// apart.
tool::value length_of(const length_v& l) { return l.is_undefined() ? tool::value() : l.to_value(); }

// Turns the conversion's out parameter into a return value for the switch. An unset colour is not
// tested for here but left to color_to_value.
tool::value color_of(const gool::color_v& c) {
  tool::value out;
  color_to_value(c, out);
  return out;
}

// Zero counts as set: a z-index of 0 reads as the integer 0, one that was not set as undefined.
tool::value int_of(const tool::int_v& i) { return i.is_undefined() ? tool::value() : tool::value(i.val()); }

// The field holds a bare code, so the caller names its keyword table as E. The code is copied into
// the int_v base of an enum_v<E>, whose to_value does the conversion. A case that names the wrong
// E still compiles, since the parameter is a plain int_v.
template <class E> tool::value keyword_of(const tool::int_v& code) {
  enum_v<E> e;
  static_cast<tool::int_v&>(e) = code;
  return e.to_value();
}

// An opacity byte as a fraction; the inherit marker as it stands.
tool::value fraction_of(const opacity_v& o) {
  // Undefined and inherit must be dealt with before the division, which would turn their markers
  // into a meaningless fraction.
  if (o.is_undefined()) return tool::value();
  if (o.is_inherit()) return tool::value::make_raw(tool::value::t_null, inherit_units, 0);
  // The byte 255 gives 1.0, 51 gives 0.2 and 0 gives 0.0; an integer division would lose
  // everything between the ends.
  return tool::value(double(uint32_t(o._v)) / 255.0);
}

// An empty name and one that was not set both read as undefined.
tool::value text_of(const tool::string& s) { return s.length() ? tool::value(tool::ustring(s)) : tool::value(); }
tool::value text_of(const tool::ustring& s) { return s.length() ? tool::value(s) : tool::value(); }

} // namespace

// A null record reads like one with nothing set. Each case pairs an id with its field and the
// helper for that field's kind, so a new single-valued property needs a case here to be readable.
tool::value get_style_property(const style* s, int id) {
  if (!s) return tool::value();
  switch (id) {
    case CSS_DIRECTION: return keyword_of<kw::direction>(s->direction);
    case CSS_DISPLAY: return keyword_of<kw::display>(s->display);
    case CSS_VISIBILITY: return keyword_of<kw::visibility>(s->visibility);
    case CSS_CLEAR: return keyword_of<kw::clear>(s->clear);
    // Stored as a value already, so it is handed back without a helper, as `content` is below.
    case CSS_FLOAT: return s->float_value;
    case CSS_COLOR: return color_of(s->color);
    case CSS_FONT_SIZE: return length_of(s->font_size);
    case CSS_FONT_STYLE: return keyword_of<kw::font_style>(s->font_style);
    // The weight is held as a number, so it reads as an integer and not as a keyword.
    case CSS_FONT_WEIGHT: return int_of(s->font_weight);
    case CSS_LETTER_SPACING: return length_of(s->letter_spacing);
    case CSS_LINE_HEIGHT: return length_of(s->line_height);
    case CSS_BASELINE_SHIFT: return length_of(s->baseline_shift);
    case CSS_TEXT_ALIGN: return keyword_of<kw::text_align>(s->text_align);
    case CSS_TEXT_DECORATION_COLOR: return color_of(s->text_decoration_color);
    case CSS_TEXT_DECORATION_THICKNESS: return length_of(s->text_decoration_thickness);
    case CSS_TEXT_INDENT: return length_of(s->text_indent);
    case CSS_TEXT_TRANSFORM: return keyword_of<kw::text_transform>(s->text_transform);
    case CSS_WHITE_SPACE: return keyword_of<kw::white_space>(s->white_space);
    case CSS_TAB_SIZE: return int_of(s->tab_size);
    case CSS_TEXT_SELECTION_COLOR: return color_of(s->text_selection_color);
    case CSS_TEXT_SELECTION_BACKGROUND_COLOR: return color_of(s->text_selection_background_color);
    case CSS_TEXT_SELECTION_CARET_COLOR: return color_of(s->text_selection_caret_color);
    case CSS_MIN_HEIGHT: return length_of(s->min_height);
    case CSS_MIN_WIDTH: return length_of(s->min_width);
    case CSS_MAX_HEIGHT: return length_of(s->max_height);
    case CSS_MAX_WIDTH: return length_of(s->max_width);
    case CSS_HEIGHT: return length_of(s->height);
    case CSS_WIDTH: return length_of(s->width);
    case CSS_BOX_SIZING: return keyword_of<kw::box_sizing>(s->box_sizing);
    case CSS_VERTICAL_ALIGN: return keyword_of<kw::vertical_align>(s->vertical_align);
    case CSS_BACKGROUND_COLOR: return color_of(s->background_color);
    // The four sides share one array, while each side has an id of its own, so the id and the
    // SIDE_ index must name the same side. The same holds for the border styles and widths, the
    // margins and the paddings.
    case CSS_BORDER_BOTTOM_COLOR: return color_of(s->border_color[SIDE_BOTTOM]);
    case CSS_BORDER_LEFT_COLOR: return color_of(s->border_color[SIDE_LEFT]);
    case CSS_BORDER_RIGHT_COLOR: return color_of(s->border_color[SIDE_RIGHT]);
    case CSS_BORDER_TOP_COLOR: return color_of(s->border_color[SIDE_TOP]);
    case CSS_BORDER_BOTTOM_STYLE: return keyword_of<kw::border_style>(s->border_style[SIDE_BOTTOM]);
    case CSS_BORDER_LEFT_STYLE: return keyword_of<kw::border_style>(s->border_style[SIDE_LEFT]);
    case CSS_BORDER_RIGHT_STYLE: return keyword_of<kw::border_style>(s->border_style[SIDE_RIGHT]);
    case CSS_BORDER_TOP_STYLE: return keyword_of<kw::border_style>(s->border_style[SIDE_TOP]);
    case CSS_BORDER_BOTTOM_WIDTH: return length_of(s->border_width[SIDE_BOTTOM]);
    case CSS_BORDER_LEFT_WIDTH: return length_of(s->border_width[SIDE_LEFT]);
    case CSS_BORDER_RIGHT_WIDTH: return length_of(s->border_width[SIDE_RIGHT]);
    case CSS_BORDER_TOP_WIDTH: return length_of(s->border_width[SIDE_TOP]);
    case CSS_MARGIN_BOTTOM: return length_of(s->margin[SIDE_BOTTOM]);
    case CSS_MARGIN_LEFT: return length_of(s->margin[SIDE_LEFT]);
    case CSS_MARGIN_RIGHT: return length_of(s->margin[SIDE_RIGHT]);
    case CSS_MARGIN_TOP: return length_of(s->margin[SIDE_TOP]);
    case CSS_PADDING_BOTTOM: return length_of(s->padding[SIDE_BOTTOM]);
    case CSS_PADDING_LEFT: return length_of(s->padding[SIDE_LEFT]);
    case CSS_PADDING_RIGHT: return length_of(s->padding[SIDE_RIGHT]);
    case CSS_PADDING_TOP: return length_of(s->padding[SIDE_TOP]);
    case CSS_LIST_MARKER_COLOR: return color_of(s->list_marker_color);
    case CSS_LIST_MARKER_SIZE: return length_of(s->list_marker_size);
    // Both axes use the same keyword table but have separate fields, so they can read differently.
    case CSS_OVERFLOW_X: return keyword_of<kw::overflow>(s->overflow_x);
    case CSS_OVERFLOW_Y: return keyword_of<kw::overflow>(s->overflow_y);
    case CSS_OUTLINE_COLOR: return color_of(s->outline_color);
    case CSS_OUTLINE_WIDTH: return length_of(s->outline_width);
    case CSS_OUTLINE_OFFSET: return length_of(s->outline_offset);
    case CSS_Z_INDEX: return int_of(s->z_index);
    case CSS_POSITION: return keyword_of<kw::position>(s->position);
    case CSS_LEFT: return length_of(s->left);
    case CSS_RIGHT: return length_of(s->right);
    case CSS_TOP: return length_of(s->top);
    case CSS_BOTTOM: return length_of(s->bottom);
    case CSS_CONTENT: return s->content;
    case CSS_BORDER_SPACING_X: return length_of(s->border_spacing_x);
    case CSS_BORDER_SPACING_Y: return length_of(s->border_spacing_y);
    // An inherited opacity reads as the inherit marker, not as a number; the fill and stroke
    // opacities below do the same.
    case CSS_OPACITY: return fraction_of(s->opacity);
    case CSS_FILL: return color_of(s->fill);
    case CSS_FILL_OPACITY: return fraction_of(s->fill_opacity);
    case CSS_STROKE: return color_of(s->stroke);
    case CSS_STROKE_WIDTH: return length_of(s->stroke_width);
    case CSS_STROKE_OPACITY: return fraction_of(s->stroke_opacity);
    case CSS_BEHAVIOR: return text_of(s->behavior);
    case CSS_FOREGROUND_COLOR: return color_of(s->foreground_color);
    case CSS_ROLE: return text_of(s->role);
    // The undefined test comes first so that an unset zoom does not read as a number.
    case CSS_ZOOM: return s->zoom.is_undefined() ? tool::value() : tool::value(double(s->zoom.val()));
    // A caller cannot tell this answer from that of a property which has a case but is not set.
    default: return tool::value();
  }
}

} // namespace html
