// html::style: the computed style of an element - one record holding a
// value for every CSS property that layout, drawing and the behaviours
// read - and the three parts it is divided into the way CSS inheritance
// is divided:
//   html::char_style   the character part: taken from the parent when the
//                      element declares nothing
//   html::para_style   the paragraph part: likewise
//   html::rect_style   the rectangle part: taken from the parent only on an
//                      explicit "inherit"
// followed by the record's own fields (transitions, transforms, maps of
// named values and variables, the pseudo-element mask).
//
// Every field starts "not set": integers and keywords (tool::int_v) hold
// 0x80000000 and 0x80000001 for "inherit"; floats +infinity; opacities and
// optional times -1; lengths and colours their undefined forms; strings are
// empty; values undefined; handles null. Sides are stored left, top, right,
// bottom; corner radii top-left x, top-left y, top-right x, top-right y,
// bottom-right x, bottom-right y, bottom-left x, bottom-left y.
//
// Records are shared: the cascade keeps equal records once (in a style
// pool, found through the cached hash and confirmed field by field), and an
// element holds its record by handle. A shared record is never changed
// after the cascade publishes it; a change for one element goes to a
// private copy whose `unshared` flag is set (create_unshared).
//
// "behavior", "prototype" with "prototype_url" and the aspect list come
// from style sheets and are data here: the binding that runs them resolves
// a name as a function (never evaluates it as script) and loads a module
// only as the document's trust allows (html_trust.h).
//
// The field lists below (HTML_*_STYLE_FIELDS) drive the copy, the
// comparison, the hash, the merge and the inheritance of every field, so
// that all of them always cover the same fields.
#pragma once

#include <cstdint>
#include <new>

#include "engine/gool/gool_cursor.h"
#include "engine/gool/gool_names.h"
#include "engine/gool/gool_path_image.h"
#include "engine/gool/gool_types.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/style/html_layout_values.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_style_parts.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value.h"

namespace gool {
class graphics;
class path;
}  // namespace gool

namespace html {

class shadow_def;
class style_bag;
class element;
class element_context;
class view;
class document;

// --- field kinds beside the plain ones --------------------------------------------------------
// An opacity byte (0..255), not set at -1.
using opacity_v = tool::t_value<int, 255, -1, -2>;
// An optional number (animation times), not set at -1.
using optional_v = tool::t_value<int, 0, -1, -2>;
// A word that is not set at 0.
using word_v = tool::t_value<int, 0, 0, 0>;

// Four values of a box, left, top, right, bottom.
template <class T> struct sides {
  T v[4];
  // The sides one by one, as the implicit assignment does, but inlined
  // into the record copies (which hold dozens of these).
  sides() = default;
  sides(const sides&) = default;
  [[gnu::always_inline]] sides& operator=(const sides& o) {
    for (int i = 0; i < 4; ++i) v[i] = o.v[i];
    return *this;
  }
  T& operator[](int i) { return v[i]; }
  const T& operator[](int i) const { return v[i]; }
};

// Eight corner radius components in corner order.
struct corner_radii {
  length_v r[8];
  length_v& operator[](int i) { return r[i]; }
  const length_v& operator[](int i) const { return r[i]; }
};

// The cursor that stands for "inherit": one empty cursor made on first use
// and kept for the process, recognised by identity; inheritance replaces it
// with the parent's cursor.
gool::cursor* inherit_cursor();

// Two integers that are set together (merged as one when the first is set).
struct int_pair {
  tool::int_v first;
  tool::int_v second;
};

// A background or foreground image layer.
struct image_layer {
  image_ref image;
  tool::int_v repeat;
  tool::int_v attachment;
  sides<length_v> position;
  length_v width;
  length_v height;
  image_transformation transformation;
  tool::int_v clip;
  tool::int_v frame;
};

// --- named values --------------------------------------------------------------------------
// Values by name symbol, in the order they were first set, with a cached
// hash (0 while not computed). Names are unique: set and merge keep them
// so, and nothing else adds entries.
//
// Maps share their entries: a copy holds the same block, and a map merged
// into an empty one holds the source's reversed entries, made once per
// source and kept with it (every record takes its parent's variables that
// way, so siblings hold one block). A shared block is never written: a map
// that changes takes a block of its own first. `entries` is read-only to
// everyone else.
class named_value_map {
 public:
  struct entry {
    gool::symbol name;
    tool::value value;
  };

  named_value_map() = default;
  named_value_map(const named_value_map& o);
  named_value_map& operator=(const named_value_map& o);

  bool is_empty() const { return entries.size() == 0; }
  int size() const { return entries.size(); }
  // True, with the value, when the name is present.
  bool find(gool::symbol name, tool::value& out) const;
  // Replaces the value of a present name, else appends; clears the hash.
  void set(gool::symbol name, const tool::value& v);
  // The source's entries from the last to the first: a present name gets
  // the source's value, any other is appended; clears the cached hash.
  void merge(const named_value_map& src);
  void clear();
  // Unequal at once when both hashes are cached and differ; equal at once
  // when both hold one block; otherwise the entries are compared in order.
  bool operator==(const named_value_map& o) const;
  bool operator!=(const named_value_map& o) const { return !(*this == o); }
  // Computed once and cached.
  uint32_t hash() const;

  tool::array<entry> entries;
  mutable uint32_t cached_hash = 0;

 private:
  // Takes a block of its own when the entries are shared, and drops the
  // reversed copy: the map is about to change.
  void will_change();

  // The entries from the last to the first, for maps merged from this one.
  mutable tool::array<entry> reversed;
  mutable uint32_t reversed_hash = 0;
};

// --- the three parts --------------------------------------------------------------------------
// clang-format off
// X(type, name): one field, in record order.
#define HTML_CHAR_STYLE_FIELDS(X)                                                                        \
  X(tool::ustring, font_family) X(length_v, font_size) X(tool::int_v, font_style)                     \
  X(tool::int_v, font_rendering_mode) X(tool::int_v, font_weight) X(gool::color_v, color)             \
  X(tool::int_v, font_variant_ligatures) X(tool::int_v, font_variant_caps) X(length_v, line_height)    \
  X(length_v, letter_spacing) X(tool::int_v, white_space) X(tool::int_v, word_wrap)                    \
  X(tool::int_v, word_break) X(tool::int_v, line_break) X(tool::handle<gool::cursor>, cursor)          \
  X(tool::int_v, direction)                                                                            \
  X(gool::color_v, text_selection_color) X(gool::color_v, text_selection_background_color)            \
  X(gool::color_v, text_selection_caret_color) X(tool::int_v, text_transform)                         \
  X(tool::int_v, text_decoration_line) X(tool::int_v, text_decoration_style)                          \
  X(gool::color_v, text_decoration_color) X(length_v, text_decoration_thickness)                      \
  X(tool::handle<shadow_def>, text_shadow) X(tool::int_v, tab_size) X(word_v, mapping)                \
  X(gool::color_v, fill) X(tool::handle<gradient>, fill_gradient) X(tool::string, fill_ref)           \
  X(opacity_v, fill_opacity) X(tool::int_v, fill_rule) X(gool::color_v, stroke)                       \
  X(tool::handle<gradient>, stroke_gradient) X(tool::string, stroke_ref) X(length_v, stroke_width)    \
  X(tool::int_v, stroke_linecap) X(tool::int_v, stroke_linejoin) X(tool::float_v, stroke_miterlimit)  \
  X(tool::value, stroke_dasharray) X(length_v, stroke_dashoffset) X(opacity_v, stroke_opacity)        \
  X(tool::int_v, image_rendering) X(tool::float_v, zoom) X(tool::value, scroll_manner_x)              \
  X(tool::value, scroll_manner_y)

#define HTML_PARA_STYLE_FIELDS(X)                                                                        \
  X(tool::int_v, text_align) X(length_v, text_indent) X(image_ref, list_style_image)                   \
  X(tool::int_v, list_style_position) X(tool::int_v, list_style_type) X(gool::color_v, list_marker_color) \
  X(length_v, list_marker_size) X(tool::int_v, list_marker_style) X(tool::string, style_set)          \
  X(tool::string, style_set_base) X(tool::int_v, appearance) X(tool::int_v, pointer_events)           \
  X(tool::int_v, caption_side) X(tool::int_v, empty_cells) X(tool::string, vertical_scrollbar) X(tool::string, horizontal_scrollbar) X(tool::int_v, content_isolate)

#define HTML_RECT_STYLE_FIELDS(X)                                                                        \
  X(gool::color_v, background_color) X(tool::handle<gradient>, background_gradient)                   \
  X(image_layer, background) X(image_layer, foreground) X(gool::color_v, foreground_color)            \
  X(tool::handle<gradient>, foreground_gradient) X(sides<length_v>, border_width)                     \
  X(sides<gool::color_v>, border_color) X(sides<tool::int_v>, border_style) X(corner_radii, border_radius) \
  X(tool::handle<gool::path_image>, border_shape) X(sides<length_v>, padding) X(sides<length_v>, margin) \
  X(sides<length_v>, hit_margin) X(tool::int_v, box_sizing) X(tool::int_v, clip_box)                  \
  X(gool::color_v, outline_color) X(length_v, outline_width) X(tool::int_v, outline_style)            \
  X(length_v, outline_offset) X(length_v, outline_shift_x) X(length_v, outline_shift_y)               \
  X(length_v, width) X(length_v, height) X(length_v, min_width) X(length_v, min_height)               \
  X(length_v, max_width) X(length_v, max_height) X(length_v, baseline_shift) X(tool::int_v, display)  \
  X(tool::int_v, visibility) X(tool::value, float_value) X(tool::int_v, clear)                        \
  X(tool::int_v, vertical_align) X(tool::int_v, content_vertical_align) X(tool::int_v, horizontal_align) \
  X(flow_v, flow) X(tool::value, flow_columns) X(tool::value, flow_rows) X(tool::int_v, overflow_x)   \
  X(tool::int_v, overflow_y) X(tool::int_v, overscroll_behavior_x) X(tool::int_v, overscroll_behavior_y) \
  X(tool::string, behavior) X(tool::string, prototype) X(tool::string, prototype_url)                 \
  X(tool::string, context_menu) X(tool::string, context_menu_url) X(tool::ustring, role)              \
  X(tool::int_v, text_overflow) X(tool::handle<gool::cursor>, foreground_image_cursor)                \
  X(tool::int_v, position) X(length_v, border_spacing_x) X(length_v, border_spacing_y)                \
  X(tool::int_v, border_collapse) X(tool::int_v, table_layout) X(opacity_v, opacity) X(tool::int_v, page_break_before)             \
  X(tool::int_v, page_break_after) X(tool::int_v, page_break_inside) X(length_v, left) X(length_v, top) \
  X(length_v, right) X(length_v, bottom) X(tool::int_v, z_index) X(tool::value, content)              \
  X(tool::int_v, draggable) X(tool::string, accept_drop) X(tool::int_v, drop)                         \
  X(length_v, transform_origin_x) X(length_v, transform_origin_y) X(int_pair, popup_position)         \
  X(tool::value, popup_animation) X(tool::int_v, popup_attachment) X(tool::handle<shadow_def>, box_shadow) \
  X(tool::handle<filter_list>, filter) X(tool::handle<filter_list>, backdrop_filter)                  \
  X(tool::weak_handle<style_bag>, animation_origin) X(tool::string, animation_name)                    \
  X(optional_v, animation_delay) X(optional_v, animation_duration) X(word_v, animation_iteration_count) \
  X(ease::ease_function, animation_timing_function) X(tool::int_v, animation_fill_mode)               \
  X(tool::int_v, animation_direction) X(tool::int_v, animation_play_state) X(tool::int_v, layer)

// clang-format on
#define HTML_STYLE_FIELD_DECLARE(type, name) type name;
#define HTML_STYLE_FIELD_VISIT(type, name) f(name);
#define HTML_STYLE_FIELD_VISIT_PAIR(type, name) f(a.name, b.name);

// Each part: its fields, and visitors that call f on every field (or on
// every pair of fields of two records) in record order.
#define HTML_STYLE_PART(part, FIELDS)                                               \
  struct part {                                                                     \
    FIELDS(HTML_STYLE_FIELD_DECLARE)                                                \
    template <class F> void each(F&& f) { FIELDS(HTML_STYLE_FIELD_VISIT) }          \
    template <class F> void each(F&& f) const { FIELDS(HTML_STYLE_FIELD_VISIT) }    \
    template <class A, class B, class F> static void each_pair(A& a, B& b, F&& f) { \
      FIELDS(HTML_STYLE_FIELD_VISIT_PAIR)                                           \
    }                                                                               \
    bool operator==(const part& o) const;                                           \
    bool operator!=(const part& o) const { return !(*this == o); }                  \
    uint32_t hash() const;                                                          \
  };

HTML_STYLE_PART(char_style, HTML_CHAR_STYLE_FIELDS)
HTML_STYLE_PART(para_style, HTML_PARA_STYLE_FIELDS)
HTML_STYLE_PART(rect_style, HTML_RECT_STYLE_FIELDS)

#undef HTML_STYLE_PART

// Part flags of an apply or merge.
enum style_part_flags : uint32_t {
  STYLE_CHAR_PART = 0x1,
  STYLE_PARA_PART = 0x2,
  STYLE_RECT_PART = 0x4,
  STYLE_RECT_PART_2 = 0x8,
  STYLE_TRANSITIONS = 0x20,
  STYLE_TRANSFORMS = 0x40,
  STYLE_ALL_PARTS = 127,
};

// --- the record -----------------------------------------------------------------------------
class style : public style_prop_bag, public char_style, public para_style, public rect_style {
  TOOL_CLASS_ID("html::style", style_prop_bag)

 public:
  // Every field not set, both flags false, hash 0, handles null, maps
  // empty, mask 0.
  style();
  // The three parts and the own fields, except that both flags become
  // false, the hash 0, the font stays null, `named_values` starts empty and
  // the aspect's flag byte is cleared.
  style(const style& src);
  style& operator=(const style&) = delete;
  ~style() override;
  // Records come zero-filled from the class's allocator, which keeps a
  // few freed blocks for the next records (a cascade makes and drops one
  // per element), aligned as the packed layout values ask.
  static void* operator new(size_t size);
  static void operator delete(void* p);
  // The same without aborting: null when memory runs out.
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* p, const std::nothrow_t&) noexcept;

  // A new private record (the source assigned to it, when given) flagged
  // `unshared`, with a reference count of 0 for the caller's handle.
  static style* create_unshared(const style* src);
  // Makes this private record what create_unshared(src) makes, in place:
  // the source assigned, the flags, font, transition effect and secondary
  // record as a new one has them. Only for a record no one else holds.
  void reassign_unshared(const style& src);
  // The number of live records.
  static int32_t live_count();

  // --- comparison and hash ------------------------------------------------------------------
  // The three parts field by field, then the transition effect, the
  // transforms (by content), the pseudo-element mask, the aspect, the
  // named values and the variables. The transitions, the font, the flags
  // and the hash take no part.
  bool operator==(const style& o) const;
  bool operator!=(const style& o) const { return !(*this == o); }
  // Whether what an element's children take from its record without
  // declaring it differs between two records: the character and paragraph
  // parts, the variables and the named values.
  static bool inherited_parts_differ(const style* a, const style* b);
  // Cached; covers exactly what the comparison compares.
  uint32_t hash() const;

  // --- copying and merging -------------------------------------------------------------------
  // Copies the three parts, the named values, the variables, the
  // transitions, the transforms, the pseudo-element mask, the aspect and
  // the cached hash; the flags, the font cache and the transition effect
  // stay.
  void assign(const style& src);
  // Lays what the source sets over this record: flag 1 the character part,
  // 2 the paragraph part, 4 or 8 the rectangle part, 0x20 the transitions
  // and the transition effect, 0x40 the transforms; exactly 127 also the
  // named values. A null source does nothing.
  void merge(const style* src, uint32_t parts);
  // Fills what this record leaves open from the parent's record: the
  // character and paragraph parts take every value that is not set or
  // "inherit", the rectangle part (and "appearance") only "inherit" values.
  // The font size becomes absolute on the way: em, ex, percentages, the
  // size keywords and steps against the parent's size, rem against the
  // root element's (the context's document); a size in ch keeps its
  // number, as it depends on the font's own metrics. A line height given
  // as a multiplier (unit number) becomes the font size times it, and a
  // letter spacing in em or ex is taken of the element's own font size.
  // An inline element inside an inline parent takes the parent's vertical
  // alignment when it declares none. Answers whether the record said
  // "inherit" for a value children do not inherit by default (a field of
  // the rectangle part, "appearance", the box shadow): such a record
  // follows changes of its parent's record that its siblings may ignore.
  // `rect_parent`, when given, is the record the rectangle part's "inherit"
  // values (and the box shadow) are taken from instead: the parent
  // element's, where an anonymous box stands between it and the element.
  bool inherit_from(element_context* ctx, const style* parent, const style* rect_parent = nullptr);
  // The border and outline colours a currentcolor left as the current-colour
  // marker take the record's colour (inherit_from settles them last, so
  // they see the finished colour; a record without a colour keeps them).
  void settle_current_colors();
  // The font size `size` stands for when the enclosing font size is
  // `base` (an undefined base counts as "medium"): absolute units stay,
  // relative ones are resolved into the base's unit.
  static length_v resolve_relative_length(const length_v& size, const length_v& base);
  // The secondary record, made empty on first request when `create`.
  style* nested_style(bool create);
  // The vertical-align code, 6 (baseline) when not set.
  int vertical_align_code() const;
  // The four corners in pixels (corner order, x then y) for a box of the
  // size: the vertical radius is converted only when the horizontal one is
  // not 0; a corner is rounded when both are not 0, and when one is, the
  // radii are fitted to the box and the answer is true.
  bool border_radii(element_context* ctx, int width, int height, int out[8]) const;
  // A colour of the style with its `color` standing in where the colour is
  // not given or is currentcolor; opaque black when neither says.
  gool::argb resolved_color(const gool::color_v& c) const;
  // The same four corners as (horizontal, vertical) pairs for the element
  // in the view, top-left first; false, all zero, when no corner is
  // rounded.
  bool box_radii(view* v, element* e, gool::geom::size_t<int> box, gool::geom::point_t<int> out[4]) const;
  // --- borders and box shadows (html_border_paint.cpp) -----------------------------------
  // `outer` is the border box on the graphics, `widths` the four border
  // widths in pixels from the layout (p1.x left, p1.y top, p2.x right, p2.y
  // bottom), `origin` the point the element is drawn at.
  // The box shadows in list order, each rendered once per distinct glow
  // into the view's glow cache and drawn from it; a shadow whose image
  // cannot be made ends the pass.
  void draw_box_shadows(view* v, gool::graphics* gx, const gool::geom::rect_t<int>& outer,
                        const gool::geom::rect_t<int>& widths, element* e) const;
  // The four sides: the border shape's outline stroked, square borders side
  // by side, or the ring between the rounded outer and inner edges filled.
  void draw_borders(view* v, gool::graphics* gx, const gool::geom::rect_t<int>& outer,
                    const gool::geom::rect_t<int>& widths, gool::geom::point_t<int> origin, element* e) const;
  // Square corners: the sides left, right, top and bottom as rectangles
  // (the corners belong to the top and bottom sides), dotted and dashed
  // ones as dash patterns.
  void draw_square_borders(view* v, gool::graphics* gx, const gool::geom::rect_t<int>& outer,
                           const gool::geom::rect_t<int>& widths, gool::geom::point_t<int> origin, element* e) const;
  // The left colour equals the top, the right and the bottom ones.
  bool border_colors_equal() const;
  // --- outlines (html_outline_paint.cpp) ---------------------------------------------------
  // The outline around the border box `box` (on the graphics): nothing
  // below 1 pixel of outline-width or at a colour made fully transparent
  // by the opacity. The box is inflated by outline-offset, the outline lies
  // outside that by its width: four bars (solid, or dotted with dashes of w
  // every 3w, dashed of 3w every 8w; the other line styles solid), a solid
  // ring between two rounded rectangles when a corner is rounded, a frame
  // filled with the recoloured hatch picture for the hatch styles, and for
  // glow a blurred halo of blur w and spread outline-offset from the view's
  // glow cache (nothing when blur + spread is below 1, or when the image
  // would exceed the shadow images' bounds).
  void draw_outline(view* v, gool::graphics* gx, const gool::geom::rect_t<int>& box, element* e,
                    gool::geom::point_t<int> origin) const;

  // Registers one transition (html_transitions.cpp): false, nothing
  // changed, when both easings of the item (in and out) are null;
  // otherwise the record's definition is made when missing (a record that
  // holds the shared empty definition gets a fresh one) and a copy of the
  // item is stored under its property id, or under each longhand id of a
  // shorthand (transition_longhands), replacing an item of the same id.
  bool add_transition(const transition_item& item);

  // Whether the transitions of two records differ: not for one record, nor
  // when neither has transitions or either has the default definition.
  bool transitions_differ(const style* other) const;

  // --- the property-bag operations ----------------------------------------------------------
  // Merges this record into the target under the part flags passed as
  // `arg` (a uintptr_t; null means all parts); a computed record has no
  // important declarations, so the important pass merges nothing. False.
  bool apply(element_context* ctx, style* target, void* arg, bool important) override;
  void apply_variables(style* target) override;
  void style_set_name(tool::string& out) override;
  void style_set_base_name(tool::string& out) override;
  void content_isolate(tool::int_v& out) override;
  bool appearance(int& out) override;
  bool is_style() override { return true; }
  // A map of every defined property by name, in property-id order, through
  // the property getter.
  void to_value(tool::value& out) override;

  // --- queries ----------------------------------------------------------------------------
  // Display none (0) or visibility collapse (3).
  bool is_collapsed() const { return display._v == 0 || visibility._v == 3; }
  // Not collapsed, and visibility visible (0 or not set).
  bool is_visible() const;
  // An animation is named, with a duration other than 0 and an iteration
  // count other than 0.
  bool has_animation() const;

  // --- change kinds (the update kinds a change asks for) -------------------------------------
  // How much a change from `previous` to `current` asks of the element,
  // the first test that holds deciding: 0 the same record; 5 a structural
  // member differs (display and the overflows counted only where the
  // previous record sets them, visibility unset as visible, flow,
  // floats, table spacing, generated content, direction, white space, list
  // markers); 3 the position kind or stacking differs, or for a positioned
  // record its hiding or one of its four offsets; 4 the text metrics (each
  // counted only where the previous record sets it), indent and alignment,
  // the used border widths, paddings, margins or sizes and their limits; 2
  // any other member; 0 when none differs.
  static int change_kind(const style* previous, const style* current);
  // The kind of a record against an empty one: 5 any structural member
  // set, else 3 any offset set, else 4 any text or box member set, else 2.
  static int initial_kind(const style* s);
  // An overflow of at least "hidden" on either axis.
  static bool has_positive_pair(const style* s);
  // The larger of overflow-x and overflow-y.
  int larger_overflow() const;
  // The top and bottom border widths, paddings and margins counted where
  // they are lengths in pixels that are not negative (others count 0).
  int vertical_extent() const;
  // The box-sizing code of an axis: the declared "box-sizing" when set
  // (a form control whose document sized one axis has its border box
  // sized on that axis alone, BOX_SIZING_BORDER_BOX_X or _Y); otherwise 1
  // when that axis scrolls (overflow 2-5), else 0.
  static constexpr int BOX_SIZING_BORDER_BOX_X = 3;
  static constexpr int BOX_SIZING_BORDER_BOX_Y = 4;
  int box_sizing_code(bool horizontal) const {
    const int overflow = horizontal ? overflow_x._v : overflow_y._v;
    const int unset = overflow >= 2 && overflow <= 5 ? 1 : 0;
    if (!box_sizing.is_defined() || box_sizing.is_inherit()) return unset;
    if (box_sizing._v == BOX_SIZING_BORDER_BOX_X) return horizontal ? 2 : unset;
    if (box_sizing._v == BOX_SIZING_BORDER_BOX_Y) return horizontal ? unset : 2;
    return box_sizing._v;
  }
  // The declared padding of a side (0-3), zero when the axis's box-sizing
  // code is 1 or more.
  length_v outer_padding(int side) const { return outer_padding_ref(side); }
  const length_v& outer_padding_ref(int side) const;
  // Zero when the side's border style is none (0) or the axis's box-sizing
  // code is 2 or more; else the declared width, or "medium" when none is.
  length_v used_border_width(int side) const { return used_border_width_ref(side); }
  // The same, as a reference to the record's length or to a constant.
  const length_v& used_border_width_ref(int side) const;
  // The border folded into the declared size: zero when the side's border
  // style is none or the axis's box-sizing code is below 2; else the
  // declared width, or "medium".
  length_v inner_border_width(int side) const { return inner_border_width_ref(side); }
  const length_v& inner_border_width_ref(int side) const;
  // The content alignment codes of measurement: 1 the start side (top,
  // left), 2 middle or center, 3 the end side (bottom, right).
  // content-vertical-align when it is 1-3; else `d` for inline and
  // inline-block boxes; else vertical-align when set, else `d`.
  int vertical_content_alignment(int d) const;
  // horizontal-align against the direction and the "left-to-right"
  // mapping mode.
  int horizontal_content_alignment() const;
  // The clear value (1 left, 2 right, 3 both) asks to clear the left
  // (right) floats; the "left-to-right" mapping exchanges the sides.
  bool has_clear_left() const;
  bool has_clear_right() const;
  // The layout mapping's horizontal group is "left-to-right", which mirrors
  // the left and right sides.
  bool maps_left_to_right() const;
  // overflow-x, overflow-y or either is scroll, auto or scroll-indicator.
  bool may_scroll_x() const;
  bool may_scroll_y() const;
  bool may_scroll() const { return may_scroll_x() || may_scroll_y(); }
  // Options of the scroll manner of an axis (the "scroll-manner-x" or
  // "-y" value, a function value of named parameters): whether scrolling
  // animates ("animation", true when absent), whether the wheel does
  // ("wheel-animation", by default "animation"), and the wheel's step
  // ("wheel-step", `def` when absent or not a length).
  // The home, step and page flags ("home-animation", "step-animation",
  // "page-animation") default to "animation" as the wheel's does. The step
  // and page options ("step", "page") answer the parameter as written:
  // undefined when absent, a length, or the item-wise keyword (below).
  bool scroll_animation(bool vertical) const;
  bool scroll_home_animation(bool vertical) const;
  bool scroll_step_animation(bool vertical) const;
  bool scroll_page_animation(bool vertical) const;
  bool scroll_wheel_animation(bool vertical) const;
  tool::value scroll_step(bool vertical) const;
  tool::value scroll_page(bool vertical) const;
  length_v scroll_wheel_step(bool vertical, const length_v& def) const;
  // Whether a step or page option asks for item-wise steps: the keyword
  // "items" (steps then land on the rows, or columns, of the layout).
  static bool is_item_wise_step(const tool::value& option);
  // A named value from `named_values`.
  bool find_custom_property(gool::symbol name, tool::value& out) const;
  // Asks the three image references (list-style image, background and
  // foreground image), when set, to load.
  void load_images(view* v, document* d);

  // --- painting the area layers (html_background_paint.cpp) ----------------------------------
  // The background of this style within the area (the box "background-clip"
  // selects, in graphics coordinates): colour, image, then gradient, shaped
  // by the border shape or the corner radii. `e` may be null (a styled box
  // drawn without an element).
  void paint_background(view* v, gool::graphics* gx, const gool::geom::rect_t<int>& area, element* e,
                        gool::geom::point_t<int> origin) const;
  // The foreground within the area: colour, gradient, then image; clipped
  // to the rounded box only when "foreground-clip" is set.
  void paint_foreground(view* v, gool::graphics* gx, const gool::geom::rect_t<int>& area, element* e,
                        gool::geom::point_t<int> origin) const;
  // The style's box layers in a rectangle on the graphics (the styled
  // parts of scrollbars and the like, drawn without a layout): the
  // background in the area background-clip selects (the rectangle less the
  // border widths for padding-box, less the paddings and the borders for
  // content-box), the box shadows, the borders (a side of style none
  // counts 0), the foreground. Lengths are pixels of `e` (which may be
  // null) with the rectangle's size as the percentage base.
  void draw_box_layers(view* v, gool::graphics* gx, const gool::geom::rect_t<int>& r, element* e) const;
  // The same inside the rectangle less the style's margins.
  void draw_box_in_rect(view* v, gool::graphics* gx, const gool::geom::rect_t<int>& r, element* e) const;
  // The rounded shape of a box: a path when a corner has both radii set and
  // not zero (the radii fitted to the box); otherwise `inner` becomes the
  // box and `path` stays null.
  void make_box_clip(view* v, gool::graphics* gx, const gool::geom::rect_t<int>& box, gool::geom::rect_t<int>& inner,
                     tool::handle<gool::path>& path, element* e) const;
  // The two fill strategies of a background: a rectangle (backdrop,
  // colour, image, gradient), or a path filled with the colour and the
  // gradient (false, drawing nothing, when there is an image to clip).
  void paint_background_rect(view* v, gool::graphics* gx, const gool::geom::rect_t<int>& r, element* e) const;
  bool paint_background_path(view* v, gool::graphics* gx, gool::path* p, element* e) const;
  // The image of a background (kind 0) or foreground (kind 1) layer in the
  // area (html_image_layer_paint.cpp): the element's own image or the
  // layer's, through its transformation and, for an animated image, its
  // frame; sized (natural, lengths, cover, contain, keep-ratio),
  // positioned by the four offsets against the layer's positioning box
  // (the area; the view's client box when fixed; the scrolled content when
  // local) and drawn in the layer's repeat mode, clipped where it would
  // leave the area. A foreground image records where it was drawn in the
  // element's record.
  void draw_image_layer(view* v, gool::graphics* gx, const image_layer& layer, const gool::geom::rect_t<int>& area,
                        int kind, element* e) const;
  // Something to draw in the background (a colour that is not fully
  // transparent, an image, a gradient or a backdrop filter) or in the
  // foreground (colour, image or gradient).
  bool has_background() const;
  bool has_foreground() const;
  // As the root's style: whether its background leaves part of the window
  // uncovered, so that a child window must show what its parent draws
  // under it first. Only an opaque background colour is known to cover
  // the whole window (an image or a gradient may leave gaps or be
  // translucent, and is not inspected).
  bool needs_parent_background() const;

  // --- own fields -----------------------------------------------------------------------------
  bool unshared;
  bool animated;
  mutable uint32_t cached_hash;
  // The font made for this style by the view; a cache, never copied.
  tool::handle<tool::resource> font;
  tool::handle<animated_effect> transition_effect;
  tool::handle<transition_def> transitions;
  tool::handle<html::transforms> transforms;
  handler_list_v aspect;
  named_value_map named_values;
  named_value_map variables;
  uint32_t pseudo_elements;
  // A record beside this one (nested_style); not copied, compared or
  // hashed.
  tool::handle<style> secondary;

  // --- the packed layout values (html_layout_values.h) ---------------------------------------
  // Built on first use and by refresh_layout; a cache of the fields above,
  // never copied, compared or hashed. Copying, merging and inheriting into
  // the record mark it for a rebuild.
  const layout_values& layout() const {
#ifdef NDEBUG
    if (!(layout_copy.flags & layout_values::BUILT)) refresh_layout();
#else
    check_layout();
#endif
    return layout_copy;
  }
  // Builds the copy from the fields now: after editing them in place.
  void refresh_layout() const { layout_copy.build(*this); }
  // The same after editing only `width` and `height` in place.
  void refresh_layout_sizes() const { layout_copy.rebuild_sizes(*this); }

 private:
  // Builds a missing copy; reports a stale one ("layout values current")
  // and builds it again.
  void check_layout() const;
  void forget_layout() { layout_copy.flags = 0; }
  mutable layout_values layout_copy{};
};

// The shared empty record that stands for "not resolved"; never released.
style* null_style();
// The same record once null_style() has made it, null before: a record
// that is not this one is a resolved one (the record is only ever made
// through null_style()).
extern style* null_style_made;

// Scales corner radii (pixels, corner order) so that adjacent radii fit a
// box: the factor is the smallest of 1 and each edge's length over the sum
// of its two radii (an edge whose radii sum to 0 sets no limit); below 1
// every component is multiplied by it and truncated.
void fit_corner_radii(int width, int height, int radii[8]);

// --- the field kinds' rules ------------------------------------------------------------------
// Whether a field holds a value, holds "inherit", and how two fields
// compare and hash; the merge and inheritance rules are built on them.
namespace style_field {

// Integers, keywords, opacities, times and words: not set at their null
// word, "inherit" at their special word (when they have one).
template <class T, T D, T N, T S> bool is_set(const tool::t_value<T, D, N, S>& v) { return v.is_defined(); }
template <class T, T D, T N, T S> bool is_inherit(const tool::t_value<T, D, N, S>& v) { return N != S && v._v == S; }
bool is_set(const length_v& v);
bool is_set(const gool::color_v& v);
bool is_set(const tool::string& v);
bool is_set(const tool::ustring& v);
bool is_set(const tool::value& v);
bool is_set(const image_ref& v);
bool is_set(const flow_v& v);
bool is_set(const ease::ease_function& v);
bool is_set(const int_pair& v);
bool is_set(const image_transformation& v);
template <class T> bool is_set(const tool::handle<T>& v) { return !v.is_null(); }
template <class T> bool is_set(const tool::weak_handle<T>& v) { return v.ptr() != nullptr; }

// Floats have no special word: "inherit" is -infinity.
bool is_inherit(const tool::float_v& v);
bool is_inherit(const length_v& v);
bool is_inherit(const gool::color_v& v);
bool is_inherit(const tool::string& v);
bool is_inherit(const tool::ustring& v);
bool is_inherit(const tool::value& v);
bool is_inherit(const flow_v& v);
bool is_inherit(const int_pair& v);
template <class T> bool is_inherit(const T&) { return false; }

// The inherited form (character and paragraph parts): a field that is not
// set or "inherit" takes the parent's value.
template <class T> void inherit(T& own, const T& parent) {
  if (!is_set(own) || is_inherit(own)) own = parent;
}
// The explicit form (rectangle part, "appearance"): only "inherit" takes
// the parent's value.
template <class T> void inherit_explicit(T& own, const T& parent) {
  if (is_inherit(own)) own = parent;
}
// Whether a field says "inherit" (a composite field: any of its members).
template <class T> bool holds_inherit(const T& v) { return is_inherit(v); }
template <class T> bool holds_inherit(const sides<T>& v) {
  for (int i = 0; i < 4; ++i)
    if (holds_inherit(v[i])) return true;
  return false;
}
bool holds_inherit(const corner_radii& v);
bool holds_inherit(const image_layer& v);
// The merge form: a source that is set overwrites the target.
template <class T> void merge(T& target, const T& src) {
  if (is_set(src)) target = src;
}

// Composite fields apply the rules per member (sides and corners per side,
// image layers per field).
template <class T> void inherit(sides<T>& own, const sides<T>& parent) {
  for (int i = 0; i < 4; ++i) inherit(own[i], parent[i]);
}
template <class T> void inherit_explicit(sides<T>& own, const sides<T>& parent) {
  for (int i = 0; i < 4; ++i) inherit_explicit(own[i], parent[i]);
}
template <class T> void merge(sides<T>& target, const sides<T>& src) {
  for (int i = 0; i < 4; ++i) merge(target[i], src[i]);
}
void inherit(corner_radii& own, const corner_radii& parent);
void inherit_explicit(corner_radii& own, const corner_radii& parent);
void merge(corner_radii& target, const corner_radii& src);
void inherit(image_layer& own, const image_layer& parent);
void inherit_explicit(image_layer& own, const image_layer& parent);
void merge(image_layer& target, const image_layer& src);

}  // namespace style_field

// --- the property getter --------------------------------------------------------------------
// Reads one property (by id) out of a computed record as a style value;
// undefined for a property without a field of its own. The export of a
// record enumerates through it. The engine's getter
// (html::engine_property_getter, html_style_getter.h) serves unless another
// is installed (tests install their own).
class property_getter {
 public:
  virtual ~property_getter() = default;
  virtual tool::value get_property(const style* s, int id) = 0;
};
// Installs the getter (null goes back to the engine's); answers the one it
// replaces (null for the engine's).
property_getter* set_property_getter(property_getter* g);
// The getter in force: the installed one, else the engine's.
property_getter* get_property_getter();

}  // namespace html
