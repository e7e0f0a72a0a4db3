#include "engine/html/style/html_style_property.h"

#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_css_vars.h"
#include "engine/html/style/properties/html_property_bindings.h"
#include "engine/html/style/properties/html_property_conversions.h"

namespace html {

namespace {

// The start-up registry's names, in id order.
const char* const property_names[css_prop_start_up_count] = {
    "direction",
    "display",
    "visibility",
    "layer",
    "clear",
    "float",
    "color",
    "font",
    "font-family",
    "font-size",
    "font-style",
    "font-variant",
    "font-variant-ligatures",
    "font-variant-caps",
    "font-weight",
    "font-rendering-mode",
    "letter-spacing",
    "line-height",
    "baseline-shift",
    "text-align",
    "text-decoration",
    "text-decoration-style",
    "text-decoration-line",
    "text-decoration-color",
    "text-decoration-thickness",
    "text-indent",
    "text-overflow",
    "text-shadow",
    "text-transform",
    "white-space",
    "text-wrap",
    "word-wrap",
    "word-break",
    "tab-size",
    "text-selection-color",
    "text-selection-background-color",
    "text-selection-caret-color",
    "text-selection",
    "content-isolate",
    "min-height",
    "min-width",
    "max-height",
    "max-width",
    "height",
    "width",
    "size",
    "box-sizing",
    "clip-box",
    "vertical-align",
    "content-vertical-align",
    "horizontal-align",
    "content-horizontal-align",
    "background",
    "background-attachment",
    "background-color",
    "background-image",
    "background-position",
    "background-position-top",
    "background-position-left",
    "background-position-right",
    "background-position-bottom",
    "background-repeat",
    "background-offset",
    "background-offset-top",
    "background-offset-left",
    "background-offset-right",
    "background-offset-bottom",
    "background-size",
    "background-width",
    "background-height",
    "background-clip",
    "background-image-frame",
    "background-blend-mode",
    "border",
    "border-bottom",
    "border-bottom-color",
    "border-bottom-style",
    "border-bottom-width",
    "border-collapse",
    "border-color",
    "border-left",
    "border-left-color",
    "border-left-style",
    "border-left-width",
    "border-right",
    "border-right-color",
    "border-right-style",
    "border-right-width",
    "border-style",
    "border-top",
    "border-top-color",
    "border-top-style",
    "border-top-width",
    "border-width",
    "margin",
    "margin-bottom",
    "margin-left",
    "margin-right",
    "margin-top",
    "margin-inline",
    "margin-inline-start",
    "margin-inline-end",
    "padding",
    "padding-bottom",
    "padding-left",
    "padding-right",
    "padding-top",
    "padding-inline",
    "padding-inline-start",
    "padding-inline-end",
    "list-style",
    "list-style-image",
    "list-style-position",
    "list-style-type",
    "list-marker-color",
    "list-marker-size",
    "list-marker-style",
    "overflow",
    "overflow-x",
    "overflow-y",
    "overscroll-behavior",
    "overscroll-behavior-x",
    "overscroll-behavior-y",
    "cursor",
    "outline-color",
    "outline-width",
    "outline-style",
    "outline-offset",
    "outline",
    "image-rendering",
    "z-index",
    "position",
    "left",
    "right",
    "top",
    "bottom",
    "content",
    "border-spacing",
    "border-spacing-x",
    "border-spacing-y",
    "opacity",
    "outline-shift",
    "outline-shift-x",
    "outline-shift-y",
    "border-shape",
    "border-radius",
    "border-top-right-radius",
    "border-bottom-right-radius",
    "border-bottom-left-radius",
    "border-top-left-radius",
    "border-top-right-radius-x",
    "border-top-right-radius-y",
    "border-bottom-right-radius-x",
    "border-bottom-right-radius-y",
    "border-bottom-left-radius-x",
    "border-bottom-left-radius-y",
    "border-top-left-radius-x",
    "border-top-left-radius-y",
    "filter",
    "backdrop-filter",
    "transform-origin",
    "transform-origin-x",
    "transform-origin-y",
    "transform",
    "page-break-before",
    "page-break-after",
    "page-break-inside",
    "box-shadow",
    "fill",
    "fill-opacity",
    "fill-rule",
    "stroke",
    "stroke-width",
    "stroke-linecap",
    "stroke-linejoin",
    "stroke-miterlimit",
    "stroke-dasharray",
    "stroke-dashoffset",
    "stroke-opacity",
    "stop-color",
    "stop-opacity",
    "marker",
    "marker-start",
    "marker-mid",
    "marker-end",
    "flow",
    "flow-rows",
    "flow-columns",
    "scroll-manner",
    "scroll-manner-x",
    "scroll-manner-y",
    "behavior",
    "foreground",
    "foreground-attachment",
    "foreground-color",
    "foreground-image",
    "foreground-position",
    "foreground-position-top",
    "foreground-position-left",
    "foreground-position-right",
    "foreground-position-bottom",
    "foreground-repeat",
    "foreground-size",
    "foreground-width",
    "foreground-height",
    "foreground-clip",
    "foreground-image-frame",
    "foreground-image-cursor",
    "foreground-blend-mode",
    "role",
    "transition",
    "transition-delay",
    "transition-duration",
    "transition-property",
    "transition-timing-function",
    "animation",
    "animation-name",
    "animation-duration",
    "animation-delay",
    "animation-iteration-count",
    "animation-direction",
    "animation-timing-function",
    "animation-fill-mode",
    "animation-play-state",
    "prototype",
    "aspect",
    "background-image-transformation",
    "foreground-image-transformation",
    "vertical-scrollbar",
    "horizontal-scrollbar",
    "context-menu",
    "style-set",
    "style-set-base",
    "appearance",
    "pointer-events",
    "hit-margin",
    "accept-drop",
    "draggable",
    "drop",
    "background-gradient",
    "foreground-gradient",
    "mapping",
    "popup-position",
    "popup-anchor-reference-point",
    "popup-reference-point",
    "popup-animation",
    "popup-attachment",
    "zoom",
    "caption-side",
    "table-layout",
    "empty-cells",
    "line-break",
};

struct property_table {
  property_row rows[css_prop_start_up_count];

  property_table() {
    for (int id = 0; id < css_prop_start_up_count; ++id) rows[id] = property_row{id, property_names[id], nullptr};
    for (tool::slice<property_binding> group :
         {text_property_bindings(), box_property_bindings(), layer_property_bindings(), border_property_bindings(),
          display_property_bindings(), cursor_property_bindings(), motion_property_bindings(),
          vector_property_bindings(), interaction_property_bindings()})
      for (const property_binding& b : group)
        if (TOOL_ASSERT(b.id >= 0 && b.id < css_prop_start_up_count && !rows[b.id].handler))
          rows[b.id].handler = b.handler;
  }
};

const property_table& table() {
  static const property_table t;
  return t;
}

// The working lists of the calls running on the thread, one a nesting
// level, kept with their blocks: making and freeing a list a call was a
// third of the cost of an animated property's write. A level past the
// kept ones works in a list of its own.
struct working_lists {
  static constexpr int levels = 4;
  tool::array<tool::value> at[levels];
  int depth = 0;
};
thread_local working_lists lists;

class working_list {
 public:
  working_list() : level(lists.depth++) {}
  ~working_list() {
    if (level < working_lists::levels) lists.at[level].clear();
    --lists.depth;
  }
  working_list(const working_list&) = delete;
  working_list& operator=(const working_list&) = delete;
  tool::array<tool::value>& items() { return level < working_lists::levels ? lists.at[level] : own; }

 private:
  int level;
  tool::array<tool::value> own;
};

class engine_setter final : public property_setter {
 public:
  bool set_property(element_context* ctx, style* s, int id, tool::slice<tool::value> values,
                    style_bag* origin) override {
    if (!s) return false;
    if (ctx) return assign_style_property(*ctx, *s, id, values, origin);
    element_context none(nullptr, nullptr, nullptr);
    return assign_style_property(none, *s, id, values, origin);
  }
  void set_named_value(style* s, named_map map, gool::symbol name, const tool::value& v) override {
    if (!s) return;
    if (map == NAMED_VARIABLES)
      s->variables.set(name, v);
    else
      s->named_values.set(name, v);
  }
};

}  // namespace

tool::slice<property_row> property_rows() {
  return tool::slice<property_row>(table().rows, uint32_t(css_prop_start_up_count));
}

bool assign_style_property(element_context& ctx, style& s, int id, tool::slice<tool::value> values, style_bag* origin) {
  if (!values.length) return true;
  if (id < 0 || id >= css_prop_start_up_count) return false;
  const property_handler handler = table().rows[id].handler;
  if (!handler) return false;
  working_list list;
  property_call c{ctx, s, list.items(), origin};
  const int was_assigning = ctx.property;
  ctx.property = id;
  struct restore {
    element_context& ctx;
    int was;
    ~restore() { ctx.property = was; }
  } restored{ctx, was_assigning};
  for (const tool::value& declared : values) {
    // Only arrays, maps and functions can hold a var() reference; the
    // resolution answers any other value as it is (animation passes write
    // plain numbers, lengths and colours several times a tick).
    if (!declared.is_array() && !declared.is_map() && !declared.is_function()) {
      c.items.push(declared);
      continue;
    }
    bool passed = false;
    const tool::value v = resolve_vars(ctx, declared, table().rows[id].name, &passed);
    if (passed) {
      // Invalid at computed-value time: the declaration stands for nothing,
      // like a reference to a variable that is not there.
      c.items.clear();
      c.items.push(tool::value());
      break;
    }
    if (v.is_array() && v.units() == spread_units) {
      for (const tool::value& one : v.get_array()->elements) c.items.push(one);
    } else {
      c.items.push(v);
    }
  }
  return handler(c);
}

property_setter& engine_property_setter() {
  static engine_setter setter;
  return setter;
}

// --- shared conversions ------------------------------------------------------------------------
tool::ustring interned_wide(document* doc, const tool::ustring& text) {
  if (!doc) return text;
  const int index = doc->wide_pool.intern(text);
  return index < 0 ? text : doc->wide_pool.get(index);
}

bool is_negative_amount(const tool::value& v) {
  length_v l;
  if (!l.from_value(v, LENGTH_DIP)) return false;
  switch (l.unit) {
    case unit_type::undefined:
    case unit_type::keyword:
    case unit_type::expression:
    case unit_type::sp:
    case unit_type::size_step: return false;
    default: return l.num() < 0;
  }
}

tool::string interned_narrow(document* doc, const tool::string& text) {
  if (!doc) return text;
  const int index = doc->string_pool.intern(text);
  return index < 0 ? text : doc->string_pool.get(index);
}

}  // namespace html
