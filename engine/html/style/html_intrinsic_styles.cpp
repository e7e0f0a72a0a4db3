// The intrinsic styles of the built-in tags: the property list every tag
// carries as the weakest source of its elements' styles. Each list starts
// with the entries of the tag's display model, then the tag's own entries
// follow; a later entry for a property replaces an earlier one when the
// list is applied.
#include <atomic>
#include <new>

#include "engine/gool/gool_types.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_enum_value.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/style/html_intrinsic_styles.h"
#include "engine/html/style/html_length.h"
#include "engine/tool/tl_util.h"

namespace html {
namespace tag {

namespace {

template <class E> tool::value kw_value(E code) { return tool::value::make_enum(enum_def_of<E>(), int(code)); }

// A name value: an identifier, as a sheet writes a keyword the setter
// interprets by its text.
tool::value name_value(const char* text) { return tool::value(text); }

tool::value system_colour(gool::system_color n) { return tool::value::make_color(gool::color_v(n).word()); }

// An opaque colour packed as an integer, 0xTTBBGGRR with TT = 255 - alpha.
tool::value packed_rgb(int r, int g, int b) {
  return tool::value(int(uint32_t(b) << 16 | uint32_t(g) << 8 | uint32_t(r)));
}

tool::value inherit_value() { return tool::value::make_raw(tool::value::t_null, inherit_units, 0); }

tool::value em(double x) { return length_em(x); }
tool::value dip(double x) { return tool::value::make_length(x, uint32_t(unit_type::dip)); }
tool::value px(double x) { return tool::value::make_length(x, uint32_t(unit_type::px)); }
tool::value pct(double x) { return tool::value::make_length(x, uint32_t(unit_type::pr)); }
tool::value flex(double x) { return tool::value::make_length(x, uint32_t(unit_type::sp)); }
tool::value length_keyword(int code) { return keyword_length(code).to_value(); }

// The image placement shared by replaced elements: one image, centred,
// inside the content box.
void centred_foreground(style_prop_list* l, const tool::value& w, const tool::value& h) {
  l->set(CSS_FOREGROUND_REPEAT, name_value("no-repeat"), false);
  l->set(CSS_FOREGROUND_CLIP, kw_value(kw::clip::content_box), false);
  l->set(CSS_FOREGROUND_POSITION_TOP, pct(50), false);
  l->set(CSS_FOREGROUND_POSITION_LEFT, pct(50), false);
  l->set(CSS_FOREGROUND_WIDTH, w, false);
  l->set(CSS_FOREGROUND_HEIGHT, h, false);
}

void vertical_margins(style_prop_list* l, const tool::value& v) {
  l->set(CSS_MARGIN_TOP, v, false);
  l->set(CSS_MARGIN_BOTTOM, v, false);
}

style_prop_list* list_of(int t) {
  tool::handle<style_prop_list> l = intrinsic_style_of(t, true);
  return l.ptr();
}

}  // namespace

void model_intrinsic_style(int model, style_prop_list* l) {
  if (!l) return;
  switch (model) {
    case TYPE_RUNTIME: l->set(CSS_DISPLAY, kw_value(kw::display::contents), false); break;
    case TYPE_INLINE_BLOCK:
      l->set(CSS_DISPLAY, kw_value(kw::display::inline_block), false);
      l->set(CSS_WIDTH, length_keyword(LK_MAX_CONTENT), false);
      break;
    case TYPE_BLOCK: l->set(CSS_DISPLAY, kw_value(kw::display::block), false); break;
    case TYPE_INLINE: l->set(CSS_DISPLAY, kw_value(kw::display::inline_), false); break;
    case TYPE_TABLE: l->set(CSS_DISPLAY, kw_value(kw::display::table), false); break;
    case TYPE_ROW_GROUP:
      l->set(CSS_DISPLAY, kw_value(kw::display::table_body), false);
      l->set(CSS_FLOW, name_value("table-body"), false);
      break;
    case TYPE_ROW:
      l->set(CSS_DISPLAY, kw_value(kw::display::table_row), false);
      l->set(CSS_FLOW, name_value("table-row"), false);
      break;
    case TYPE_CELL: l->set(CSS_DISPLAY, kw_value(kw::display::table_cell), false); break;
    case TYPE_NONE: l->set(CSS_DISPLAY, kw_value(kw::display::none), false); break;
    default: TOOL_REPORT("false"); break;
  }
}

style_prop_list* anonymous_box_style(int model) {
  auto made = [](int m) {
    style_prop_list* l = new style_prop_list;
    l->add_ref();
    model_intrinsic_style(m, l);
    // The border model and the spacing pass from the element the box wraps
    // as they would to a table written there: a float whose rows collapse
    // their borders keeps them collapsed in the table made around them.
    l->set(CSS_BORDER_COLLAPSE, inherit_value(), false);
    if (m == TYPE_TABLE) {
      l->set(CSS_WIDTH, length_keyword(LK_AUTO), false);
      l->set(CSS_OVERFLOW, kw_value(kw::overflow::none), false);
      l->set(CSS_BORDER_SPACING_X, inherit_value(), false);
      l->set(CSS_BORDER_SPACING_Y, inherit_value(), false);
    } else if (m == TYPE_CELL) {
      l->set(CSS_OVERFLOW, kw_value(kw::overflow::none), false);
    }
    return l;
  };
  static style_prop_list* const table = made(TYPE_TABLE);
  static style_prop_list* const row = made(TYPE_ROW);
  static style_prop_list* const cell = made(TYPE_CELL);
  switch (model) {
    case TYPE_TABLE: return table;
    case TYPE_ROW: return row;
    case TYPE_CELL: return cell;
    default: return nullptr;
  }
}

void svg_element_intrinsic_style(style_prop_list* l) {
  if (!l) return;
  l->set(CSS_FLOW, name_value("svg-element"), false);
  l->set(CSS_FILL, inherit_value(), false);
  l->set(CSS_FILL_OPACITY, tool::value(1.0), false);
  l->set(CSS_FILL_RULE, inherit_value(), false);
  l->set(CSS_STROKE, inherit_value(), false);
}

namespace {

std::atomic<uint32_t> lists_generation{0};

// The lists by tag number, made on first use and never destroyed, as the
// tag registry is, so that code running at exit may still ask for them.
tool::array<tool::handle<style_prop_list>>& lists() {
  using list_array = tool::array<tool::handle<style_prop_list>>;
  alignas(list_array) static unsigned char storage[sizeof(list_array)];
  static list_array* a = ::new (storage) list_array();
  return *a;
}

struct global_guard : tool::mutex_guard {
  global_guard() : tool::mutex_guard(&tool::global_mutex()) {}
};

}  // namespace

uint32_t intrinsic_styles_generation() { return lists_generation.load(std::memory_order_acquire); }

void note_intrinsic_styles_changed() { lists_generation.fetch_add(1, std::memory_order_acq_rel); }

tool::handle<style_prop_list> intrinsic_style_of(tag_id t, bool exact) {
  global_guard guard;
  const int tags = count();
  if (!tags) return tool::handle<style_prop_list>();
  const tool::array<tool::handle<style_prop_list>>& v = lists();
  const int n = tool::limit(t.val(), 0, tags - 1);
  tool::handle<style_prop_list> own = n < v.size() ? v[n] : tool::handle<style_prop_list>();
  if (own || exact) return own;
  return v.size() ? v[0] : tool::handle<style_prop_list>();
}

void set_intrinsic_style(tag_id t, style_prop_list* l) {
  global_guard guard;
  note_intrinsic_styles_changed();
  const int n = t.val();
  if (n < 0 || n >= count()) return;
  tool::array<tool::handle<style_prop_list>>& v = lists();
  if (v.size() <= n) v.size(n + 1);
  v[n] = l;
}

bool define(const char* name, int type, int parse_model, int content_model, style_prop_list* intrinsic) {
  global_guard guard;
  const bool added = define(name, type, parse_model, content_model);
  // A name the registry could not take is no tag: symbol_of answers tag 0,
  // whose own name it is not.
  tool::string key(tool::make_slice(name));
  key.to_lower();
  const tag_id t = symbol_of(key);
  if (symbol_name(t) == key)
    set_intrinsic_style(t, intrinsic);
  else
    note_intrinsic_styles_changed();
  return added;
}

void clear_intrinsic_styles() {
  global_guard guard;
  note_intrinsic_styles_changed();
  for (tool::handle<style_prop_list>& l : lists().target()) l = nullptr;
}

void init_intrinsic_styles() {
  for (int i = 0; i < count(); ++i) {
    tool::handle<style_prop_list> l = new style_prop_list;
    set_intrinsic_style(i, l);
    model_intrinsic_style(type_of(i), l);
  }
  const tool::value monospace(tool::ustring(u"monospace"), 0);
  const tool::value contain = length_keyword(LK_CONTAIN);
  const tool::value current_color = named_function_value(tool::ustring(u"currentcolor"));
  const tool::value grey = tool::value::make_color(gool::color_v(gool::argb(128, 128, 128, 255)).word());

  for (int t : {T_B, T_STRONG}) list_of(t)->set(CSS_FONT_WEIGHT, tool::value(700), false);
  for (int t : {T_I, T_EM, T_DFN, T_CITE}) list_of(t)->set(CSS_FONT_STYLE, kw_value(kw::font_style::italic), false);
  list_of(T_BR)->set(CSS_DISPLAY, kw_value(kw::display::inline_), false);
  list_of(T_NOBR)->set(CSS_WHITE_SPACE, kw_value(kw::white_space::nowrap), false);
  list_of(T_SUB)->set(CSS_VERTICAL_ALIGN, kw_value(kw::vertical_align::sub), false);
  list_of(T_SUB)->set(CSS_FONT_SIZE, em(0.83), false);
  list_of(T_SUP)->set(CSS_VERTICAL_ALIGN, kw_value(kw::vertical_align::super), false);
  list_of(T_SUP)->set(CSS_FONT_SIZE, em(0.83), false);
  for (int t : {T_TT, T_CODE, T_SAMP, T_KBD}) list_of(t)->set(CSS_FONT_FAMILY, monospace, false);
  for (int t : {T_S, T_STRIKE, T_DEL})
    list_of(t)->set(CSS_TEXT_DECORATION_LINE, kw_value(kw::text_decoration::line_through), false);
  list_of(T_MARK)->set(CSS_BACKGROUND_COLOR, packed_rgb(252, 252, 147), false);
  for (int t : {T_U, T_INS}) list_of(t)->set(CSS_TEXT_DECORATION_LINE, kw_value(kw::text_decoration::underline), false);
  // "larger": one step of the font-size scale up.
  list_of(T_BIG)->set(CSS_FONT_SIZE, em(1.2), false);
  list_of(T_SMALL)->set(CSS_FONT_SIZE, em(0.83), false);
  {
    style_prop_list* l = list_of(T_PRE);
    l->set(CSS_FONT_FAMILY, monospace, false);
    vertical_margins(l, em(1));
    l->set(CSS_WHITE_SPACE, kw_value(kw::white_space::pre), false);
  }
  list_of(T_STYLE)->set(CSS_WHITE_SPACE, kw_value(kw::white_space::pre), false);
  list_of(T_STYLE)->set(CSS_BEHAVIOR, name_value("style-bag"), false);
  list_of(T_SCRIPT)->set(CSS_WHITE_SPACE, kw_value(kw::white_space::pre), false);
  vertical_margins(list_of(T_P), em(1));
  for (int t : {T_IMG, T_PICTURE}) {
    style_prop_list* l = list_of(t);
    l->set(CSS_WIDTH, length_keyword(LK_AUTO), false);
    l->set(CSS_HEIGHT, length_keyword(LK_AUTO), false);
    l->set(CSS_FLOW, tool::value::make_enum(enum_def_of<kw::flow>(), 15), false);
    centred_foreground(l, pct(100), pct(100));
  }
  {
    style_prop_list* l = list_of(T_ICON);
    l->set(CSS_WIDTH, em(1.2), false);
    l->set(CSS_HEIGHT, em(1.2), false);
    l->set(CSS_FLOW, tool::value::make_enum(enum_def_of<kw::flow>(), 15), false);
    centred_foreground(l, contain, contain);
    l->set(CSS_FILL, current_color, false);
    l->set(CSS_VERTICAL_ALIGN, kw_value(kw::vertical_align::middle), false);
  }
  list_of(T_POPUP)->set(CSS_BACKGROUND_COLOR, packed_rgb(255, 255, 255), false);
  list_of(T_POPUP)->set(CSS_DISPLAY, kw_value(kw::display::none), false);
  list_of(T_TEXT)->set(CSS_FLOW, kw_value(kw::flow::text), false);
  list_of(T_CENTER)->set(CSS_TEXT_ALIGN, kw_value(kw::text_align::center), false);
  // The headings: margins, size and weight.
  const struct {
    int tag;
    double margin, size;
  } headings[] = {{T_H1, 0.67, 2}, {T_H2, 0.83, 1.5},  {T_H3, 1, 1.17},
                  {T_H4, 1.33, 1}, {T_H5, 1.67, 0.83}, {T_H6, 2.33, 0.67}};
  for (const auto& h : headings) {
    style_prop_list* l = list_of(h.tag);
    vertical_margins(l, em(h.margin));
    l->set(CSS_FONT_SIZE, em(h.size), false);
    l->set(CSS_FONT_WEIGHT, tool::value(700), false);
  }
  {
    // A grey inset line of one pixel on every side, half an em above and
    // below.
    style_prop_list* l = list_of(T_HR);
    vertical_margins(l, em(0.5));
    l->set(CSS_HEIGHT, dip(0), false);
    l->set(CSS_COLOR, grey, false);
    l->set(CSS_BORDER_WIDTH, px(1), false);
    l->set(CSS_BORDER_STYLE, kw_value(kw::border_style::inset), false);
    l->set(CSS_BORDER_COLOR, grey, false);
  }
  {
    // The body is as wide as the window whatever its content: a line too
    // long for it overflows, and the paragraphs around it still wrap at
    // the window's width.
    style_prop_list* l = list_of(T_BODY);
    l->set(CSS_MARGIN, dip(8), false);
    l->set(CSS_OVERFLOW, kw_value(kw::overflow::visible), false);
    l->set(CSS_WIDTH, flex(1), false);
    l->set(CSS_HEIGHT, flex(1), false);
  }
  {
    style_prop_list* l = list_of(T_HTML);
    l->set(CSS_COLOR, system_colour(gool::system_color(0x08)), false);
    l->set(CSS_SIZE, flex(1), false);
    l->set(CSS_BACKGROUND_COLOR, system_colour(gool::system_color(0x05)), false);
    l->set(CSS_TEXT_SELECTION_COLOR, system_colour(gool::system_color(0x0E)), false);
    l->set(CSS_TEXT_SELECTION_BACKGROUND_COLOR, system_colour(gool::system_color(0x0D)), false);
    l->set(CSS_CLEAR, kw_value(kw::clear::both), false);
  }
  for (int t : {T_FRAME, T_IFRAME}) list_of(t)->set(CSS_FLOW, kw_value(kw::flow::vertical), false);
  list_of(T_FRAMESET)->set(CSS_OVERFLOW, kw_value(kw::overflow::hidden), false);
  list_of(T_TOOLBAR)->set(CSS_FLOW, kw_value(kw::flow::horizontal), false);
  list_of(T_TOOLBAR)->set(CSS_BACKGROUND_COLOR, system_colour(gool::system_color(0x0F)), false);
  {
    style_prop_list* l = list_of(T_TABLE);
    l->set(CSS_BORDER_COLOR, grey, false);
    l->set(CSS_BORDER_STYLE, kw_value(kw::border_style::solid), false);
    l->set(CSS_BORDER_WIDTH, dip(0), false);
    l->set(CSS_WIDTH, length_keyword(LK_AUTO), false);
    l->set(CSS_BORDER_SPACING, px(2), false);
    l->set(CSS_OVERFLOW, kw_value(kw::overflow::none), false);
    // A table's width is its border box's, as in browsers.
    l->set(CSS_BOX_SIZING, kw_value(kw::box_sizing::border_box), false);
  }
  for (int t : {T_TBODY, T_THEAD, T_TFOOT}) {
    style_prop_list* l = list_of(t);
    l->set(CSS_WIDTH, flex(1), false);
    l->set(CSS_OVERFLOW, kw_value(kw::overflow::none), false);
    l->set(CSS_BORDER_COLLAPSE, inherit_value(), false);
  }
  list_of(T_TR)->set(CSS_BORDER_COLLAPSE, inherit_value(), false);
  // Rows and sections stand their cells in the middle; a cell takes its
  // row's alignment (a row's "valign" reaches its cells).
  for (int t : {T_TBODY, T_THEAD, T_TFOOT, T_TR})
    list_of(t)->set(CSS_VERTICAL_ALIGN, kw_value(kw::vertical_align::middle), false);
  for (int t : {T_TD, T_TH}) {
    style_prop_list* l = list_of(t);
    l->set(CSS_BORDER_COLOR, grey, false);
    l->set(CSS_BORDER_STYLE, kw_value(kw::border_style::solid), false);
    l->set(CSS_BORDER_WIDTH, dip(0), false);
    l->set(CSS_VERTICAL_ALIGN, inherit_value(), false);
    l->set(CSS_OVERFLOW, kw_value(kw::overflow::none), false);
    l->set(CSS_BORDER_COLLAPSE, inherit_value(), false);
    // Before the attributes of the cell and its table, which may set them.
    l->set(CSS_PADDING, px(1), false);
  }
  list_of(T_TH)->set(CSS_FONT_WEIGHT, tool::value(700), false);
  list_of(T_TH)->set(CSS_TEXT_ALIGN, kw_value(kw::text_align::center), false);
  list_of(T_CAPTION)->set(CSS_WIDTH, length_keyword(LK_AUTO), false);
  {
    // Two values in one declaration: 1em top and bottom, 40px left and right.
    const tool::value margins[] = {em(1), px(40)};
    list_of(T_BLOCKQUOTE)->set_values(CSS_MARGIN, tool::slice<tool::value>(margins, 2), false);
  }
  for (int t : {T_UL, T_OL}) {
    style_prop_list* l = list_of(t);
    vertical_margins(l, em(1));
    l->set(CSS_PADDING_LEFT, px(40), false);
    l->set(CSS_LIST_STYLE_TYPE,
           t == T_UL ? kw_value(kw::list_style_type::disc) : kw_value(kw::list_style_type::decimal), false);
  }
  list_of(T_LI)->set(CSS_DISPLAY, kw_value(kw::display::list_item), false);
  vertical_margins(list_of(T_DL), em(1));
  list_of(T_DD)->set(CSS_MARGIN_LEFT, px(40), false);
  for (int t : {T_DIR, T_MENU}) {
    vertical_margins(list_of(t), em(1));
    list_of(t)->set(CSS_PADDING_LEFT, px(40), false);
  }
  list_of(T_TEMPLATE)->set(CSS_DISPLAY, kw_value(kw::display::none), false);
  list_of(T_TEMPLATE)->set(CSS_VISIBILITY, kw_value(kw::visibility::none), false);
  list_of(T_REACTOR)->set(CSS_BEHAVIOR, name_value("reactor"), false);
  list_of(T_REACTOR)->set(CSS_WHITE_SPACE, kw_value(kw::white_space::pre), false);
  list_of(T_COMPONENT)->set(CSS_BEHAVIOR, name_value("reactor"), false);
  for (int t : {T_INPUT, T_SELECT, T_TEXTAREA}) list_of(t)->set(CSS_WIDTH, length_keyword(LK_MIN_CONTENT), false);
  list_of(T_DETAILS)->set(CSS_BEHAVIOR, name_value("details"), false);
  list_of(T_SUMMARY)->set(CSS_BEHAVIOR, name_value("button"), false);
  {
    style_prop_list* l = list_of(T_OUTPUT);
    l->set(CSS_BEHAVIOR, name_value("output"), false);
    l->set(CSS_WIDTH, length_keyword(LK_MAX_CONTENT), false);
    l->set(CSS_HEIGHT, em(1.2), false);
  }
  for (int t : {T_BEFORE, T_AFTER}) list_of(t)->set(CSS_TEXT_DECORATION_STYLE, inherit_value(), false);
  list_of(T_MARKER)->set(CSS_FLOW, kw_value(kw::flow::text), false);
  list_of(T_MARKER)->set(CSS_DISPLAY, kw_value(kw::display::block), false);
  list_of(T_SHADE)->set(CSS_DISPLAY, kw_value(kw::display::block), false);
  list_of(T_HTMLAREA)->set(CSS_BEHAVIOR, name_value("htmlarea"), false);
  list_of(T_LABEL)->set(CSS_BEHAVIOR, name_value("label"), false);
  list_of(T_VIDEO)->set(CSS_BEHAVIOR, name_value("video"), false);
  centred_foreground(list_of(T_VIDEO), contain, contain);
  {
    style_prop_list* l = list_of(T_CANVAS);
    const tool::value black = tool::value::make_color(gool::color_v(gool::argb(0, 0, 0, 255)).word());
    l->set(CSS_BEHAVIOR, name_value("graphics"), false);
    // sized by its bitmap, 300 x 150 unless its attributes say otherwise,
    // as a picture is: a block of no declared size would stretch the
    // bitmap over the whole line
    l->set(CSS_WIDTH, length_keyword(LK_AUTO), false);
    l->set(CSS_HEIGHT, length_keyword(LK_AUTO), false);
    l->set(CSS_STROKE_WIDTH, px(1), false);
    l->set(CSS_STROKE, black, false);
    l->set(CSS_FILL, black, false);
    l->set(CSS_LAYER, kw_value(kw::layer::disable), false);
  }
  list_of(T_PAGEFRAME)->set(CSS_BEHAVIOR, name_value("page-content-box"), false);
  list_of(T_PAGEBOX)->set(CSS_BEHAVIOR, name_value("page-box"), false);
  {
    style_prop_list* l = list_of(T_SVG);
    l->set(CSS_SIZE, length_keyword(LK_AUTO), false);
    l->set(CSS_FLOW, kw_value(kw::flow::svg), false);
    l->set(CSS_OVERFLOW, kw_value(kw::overflow::hidden), false);
    l->set(CSS_FONT_RENDERING_MODE, kw_value(kw::font_rendering_mode::sub_pixel_scaled), false);
  }
  {
    style_prop_list* l = list_of(T_PATH);
    l->set(CSS_FLOW, kw_value(kw::flow::svg_element), false);
    for (int id : {CSS_FILL, CSS_FILL_OPACITY, CSS_FILL_RULE, CSS_STROKE, CSS_STROKE_WIDTH, CSS_STROKE_LINECAP,
                   CSS_STROKE_LINEJOIN, CSS_STROKE_DASHARRAY, CSS_STROKE_DASHOFFSET, CSS_STROKE_OPACITY})
      l->set(id, inherit_value(), false);
  }
  for (int t : {T_RADIALGRADIENT, T_LINEARGRADIENT, T_STOP})
    list_of(t)->set(CSS_FLOW, kw_value(kw::flow::svg_element), false);
  for (int t : {T_G, T_RECT, T_CIRCLE, T_ELLIPSE, T_LINE, T_POLYLINE, T_POLYGON, T_SWITCH, T_USE})
    svg_element_intrinsic_style(list_of(t));
  // the lists were filled after their definitions counted
  note_intrinsic_styles_changed();
}

}  // namespace tag
}  // namespace html
