// The tag, attribute and CSS property registries and their start-up tables.
#include "engine/html/base/html_names.h"

#include "engine/tool/tl_assert.h"

#include <new>

#include "engine/gool/gool_names.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_ternary_tree.h"
#include "engine/tool/tl_util.h"

namespace html {

tool::ternary_tree<char, int, false> name_symbols;

namespace {

// --- start-up tables ---------------------------------------------------------------------
struct tag_row {
  const char* name;
  int type, parse_model, content_model;
};
const tag_row start_up_tags[tag::start_up_count] = {
    {"_UNKNOWN", 3, 0, 1},
    {"TT", 3, 0, 1},
    {"I", 3, 0, 1},
    {"B", 3, 0, 1},
    {"U", 3, 0, 1},
    {"STRIKE", 3, 0, 1},
    {"S", 3, 0, 1},
    {"Q", 3, 0, 1},
    {"DEL", 3, 0, 2},
    {"INS", 3, 0, 2},
    {"BIG", 3, 0, 1},
    {"SMALL", 3, 0, 1},
    {"SUB", 3, 0, 1},
    {"SUP", 3, 0, 1},
    {"EM", 3, 0, 1},
    {"STRONG", 3, 0, 1},
    {"DFN", 3, 0, 1},
    {"CODE", 3, 0, 1},
    {"SAMP", 3, 0, 1},
    {"KBD", 3, 0, 1},
    {"VAR", 3, 0, 1},
    {"CITE", 3, 0, 1},
    {"BR", 3, 1, 5},
    {"INPUT", 1, 1, 5},
    {"OUTPUT", 1, 0, 1},
    {"BUTTON", 1, 0, 0},
    {"SELECT", 1, 0, 0},
    {"TEXTAREA", 1, 2, 3},
    {"HTMLAREA", 2, 0, 0},
    {"RICHTEXT", 2, 0, 0},
    {"PLAINTEXT", 2, 2, 3},
    {"TERMINAL", 2, 2, 3},
    {"P", 2, 0, 1},
    {"TEXT", 2, 0, 1},
    {"::before", 3, 0, 1},
    {"::after", 3, 0, 1},
    {"::marker", 3, 0, 1},
    {"::shade", 2, 0, 0},
    {"UL", 2, 0, 0},
    {"OL", 2, 0, 0},
    {"DL", 2, 0, 0},
    {"DIR", 2, 0, 0},
    {"MENU", 2, 0, 0},
    {"PRE", 2, 0, 1},
    {"DIV", 2, 0, 0},
    {"CENTER", 2, 0, 0},
    {"BLOCKQUOTE", 2, 0, 0},
    {"DD", 2, 0, 0},
    {"DT", 2, 0, 0},
    {"LI", 2, 0, 0},
    {"FORM", 2, 0, 0},
    {"HR", 2, 1, 0},
    {"SPLITTER", 2, 0, 0},
    {"H1", 2, 0, 1},
    {"H2", 2, 0, 1},
    {"H3", 2, 0, 1},
    {"H4", 2, 0, 1},
    {"H5", 2, 0, 1},
    {"H6", 2, 0, 1},
    {"ADDRESS", 2, 0, 0},
    {"A", 3, 0, 2},
    {"IMG", 1, 1, 5},
    {"FONT", 3, 0, 1},
    {"BASEFONT", 8, 1, 3},
    {"MAP", 8, 0, 0},
    {"AREA", 8, 0, 0},
    {"HTML", 2, 0, 0},
    {"BODY", 2, 0, 0},
    {"HEAD", 8, 0, 0},
    {"TABLE", 4, 0, 0},
    {"TD", 7, 0, 0},
    {"TH", 7, 0, 0},
    {"TBODY", 5, 0, 0},
    {"THEAD", 5, 0, 0},
    {"TFOOT", 5, 0, 0},
    {"CAPTION", 2, 0, 0},
    {"COL", 8, 1, 5},
    {"COLGROUP", 8, 0, 0},
    {"TR", 6, 0, 0},
    {"TITLE", 8, 0, 3},
    {"ISINDEX", 8, 0, 3},
    {"BASE", 8, 0, 3},
    {"STYLE", 8, 2, 3},
    {"META", 8, 1, 3},
    {"LINK", 8, 1, 3},
    {"SCRIPT", 8, 2, 3},
    {"COMPONENT", 8, 2, 3},
    {"REACTOR", 8, 2, 3},
    {"OPTION", 2, 0, 0},
    {"OPTGROUP", 2, 0, 0},
    {"OPTIONS", 2, 0, 0},
    {"WIDGET", 2, 0, 0},
    {"PARAM", 8, 0, 3},
    {"OBJECT", 1, 0, 0},
    {"FIELDSET", 2, 0, 0},
    {"LEGEND", 2, 0, 0},
    {"SPAN", 3, 0, 1},
    {"LABEL", 3, 0, 0},
    {"NOBR", 3, 0, 0},
    {"IFRAME", 2, 0, 0},
    {"FRAME", 2, 0, 0},
    {"FRAMESET", 2, 0, 0},
    {"POPUP", 2, 0, 0},
    {"INCLUDE", 2, 0, 3},
    {"PICTURE", 2, 0, 0},
    {"ICON", 1, 0, 0},
    {"SECTION", 2, 0, 0},
    {"ARTICLE", 2, 0, 0},
    {"ASIDE", 2, 0, 0},
    {"HGROUP", 2, 0, 0},
    {"HEADER", 2, 0, 0},
    {"FOOTER", 2, 0, 0},
    {"MAIN", 2, 0, 0},
    {"PAGEFRAME", 2, 0, 0},
    {"PAGEBOX", 2, 0, 0},
    {"NAV", 2, 0, 0},
    {"TOOLBAR", 2, 0, 0},
    {"MARK", 3, 0, 1},
    {"PROGRESS", 1, 0, 0},
    {"METER", 1, 0, 0},
    {"TIME", 3, 0, 0},
    {"FIGURE", 2, 0, 0},
    {"FIGCAPTION", 2, 0, 0},
    {"DETAILS", 2, 0, 0},
    {"SUMMARY", 2, 0, 0},
    {"TEMPLATE", 2, 0, 0},
    {"SVG", 1, 0, 0},
    {"G", 1, 0, 0},
    {"PATH", 1, 0, 0},
    {"RECT", 1, 0, 0},
    {"CIRCLE", 1, 0, 0},
    {"ELLIPSE", 1, 0, 0},
    {"LINE", 1, 0, 0},
    {"POLYLINE", 1, 0, 0},
    {"POLYGON", 1, 0, 0},
    {"SWITCH", 1, 0, 0},
    {"USE", 1, 0, 0},
    {"DEFS", 8, 0, 0},
    {"MASK", 8, 0, 0},
    {"RADIALGRADIENT", 1, 0, 0},
    {"LINEARGRADIENT", 1, 0, 0},
    {"STOP", 1, 0, 0},
    {"VIDEO", 2, 0, 0},
    {"SOURCE", 8, 1, 3},
    {"CANVAS", 2, 0, 0},
    {"_SERVICE", 8, 0, 0},
    {"_FRAGMENT", 8, 0, 0},
    {"_TOTAL", 3, 0, 0},
};

const char* const start_up_attributes[attr_start_up_count] = {
    "UNKNOWN",
    "class",
    "style",
    "name",
    "id",
    "key",
    "href",
    "src",
    "sandbox",
    "width",
    "height",
    "target",
    "type",
    "lang",
    "forlang",
    "styleset",
    "background",
    "bgcolor",
    "vspace",
    "hspace",
    "border",
    "bordercolor",
    "cellpadding",
    "cellspacing",
    "fixedrows",
    "fixedcols",
    "fixedlayout",
    "align",
    "valign",
    "alt",
    "size",
    "value",
    "novalue",
    "placeholder",
    "color",
    "nowrap",
    "rowspan",
    "colspan",
    "flow",
    "minwidth",
    "minheight",
    "maxwidth",
    "maxheight",
    "face",
    "tabindex",
    "checked",
    "selected",
    "disabled",
    "readonly",
    "current",
    "anchor",
    "multiple",
    "label",
    "popup",
    "cols",
    "rows",
    "title",
    "titleid",
    "role",
    "prototype",
    "max",
    "maxvalue",
    "min",
    "minvalue",
    "step",
    "maxlength",
    "dir",
    "command",
    "start",
    "tooltip",
    "expanded",
    "collapsed",
    "visible",
    "hidden",
    "for",
    "at",
    "contenteditable",
    "rel",
    "aria-label",
    "aria-labelledby",
    "aria-describedby",
    "aria-description",
    "media",
    "rx",
    "ry",
    "r",
    "x",
    "y",
    "viewbox",
    "d",
    "x1",
    "y1",
    "x2",
    "y2",
    "cx",
    "cy",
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
    "marker",
    "marker-start",
    "marker-mid",
    "marker-end",
    "stop-color",
    "stop-opacity",
    "opacity",
    "text-anchor",
    "alignment-baseline",
    "dominant-baseline",
    "gradientunits",
    "offset",
    "gradienttransform",
    "transform",
    "points",
    "spellcheck",
    "as",
    "theme",
    "window-state",
};

struct css_row {
  const char* name;
  int level;
};
const css_row start_up_properties[css_prop_start_up_count] = {
    {"direction", 5},
    {"display", 5},
    {"visibility", 5},
    {"layer", 2},
    {"clear", 5},
    {"float", 5},
    {"color", 2},
    {"font", 5},
    {"font-family", 5},
    {"font-size", 5},
    {"font-style", 5},
    {"font-variant", 5},
    {"font-variant-ligatures", 5},
    {"font-variant-caps", 5},
    {"font-weight", 5},
    {"font-rendering-mode", 5},
    {"letter-spacing", 4},
    {"line-height", 4},
    {"baseline-shift", 4},
    {"text-align", 5},
    {"text-decoration", 2},
    {"text-decoration-style", 2},
    {"text-decoration-line", 2},
    {"text-decoration-color", 2},
    {"text-decoration-thickness", 2},
    {"text-indent", 5},
    {"text-overflow", 5},
    {"text-shadow", 2},
    {"text-transform", 5},
    {"white-space", 5},
    {"text-wrap", 5},
    {"word-wrap", 5},
    {"word-break", 5},
    {"tab-size", 5},
    {"text-selection-color", 2},
    {"text-selection-background-color", 2},
    {"text-selection-caret-color", 2},
    {"text-selection", 2},
    {"content-isolate", 2},
    {"min-height", 5},
    {"min-width", 5},
    {"max-height", 5},
    {"max-width", 5},
    {"height", 5},
    {"width", 5},
    {"size", 5},
    {"box-sizing", 5},
    {"clip-box", 2},
    {"vertical-align", 5},
    {"content-vertical-align", 5},
    {"horizontal-align", 5},
    {"content-horizontal-align", 5},
    {"background", 2},
    {"background-attachment", 2},
    {"background-color", 2},
    {"background-image", 2},
    {"background-position", 2},
    {"background-position-top", 2},
    {"background-position-left", 2},
    {"background-position-right", 2},
    {"background-position-bottom", 2},
    {"background-repeat", 2},
    {"background-offset", 2},
    {"background-offset-top", 2},
    {"background-offset-left", 2},
    {"background-offset-right", 2},
    {"background-offset-bottom", 2},
    {"background-size", 2},
    {"background-width", 2},
    {"background-height", 2},
    {"background-clip", 2},
    {"background-image-frame", 2},
    {"background-blend-mode", 2},
    {"border", 4},
    {"border-bottom", 4},
    {"border-bottom-color", 2},
    {"border-bottom-style", 2},
    {"border-bottom-width", 5},
    {"border-collapse", 5},
    {"border-color", 2},
    {"border-left", 4},
    {"border-left-color", 2},
    {"border-left-style", 2},
    {"border-left-width", 4},
    {"border-right", 4},
    {"border-right-color", 2},
    {"border-right-style", 2},
    {"border-right-width", 4},
    {"border-style", 2},
    {"border-top", 4},
    {"border-top-color", 2},
    {"border-top-style", 2},
    {"border-top-width", 4},
    {"border-width", 4},
    {"margin", 4},
    {"margin-bottom", 4},
    {"margin-left", 4},
    {"margin-right", 4},
    {"margin-top", 4},
    {"margin-inline", 4},
    {"margin-inline-start", 4},
    {"margin-inline-end", 4},
    {"padding", 4},
    {"padding-bottom", 4},
    {"padding-left", 4},
    {"padding-right", 4},
    {"padding-top", 4},
    {"padding-inline", 4},
    {"padding-inline-start", 4},
    {"padding-inline-end", 4},
    {"list-style", 2},
    {"list-style-image", 2},
    {"list-style-position", 2},
    {"list-style-type", 2},
    {"list-marker-color", 2},
    {"list-marker-size", 2},
    {"list-marker-style", 2},
    {"overflow", 4},
    {"overflow-x", 4},
    {"overflow-y", 4},
    {"overscroll-behavior", 2},
    {"overscroll-behavior-x", 2},
    {"overscroll-behavior-y", 2},
    {"cursor", 2},
    {"outline-color", 2},
    {"outline-width", 2},
    {"outline-style", 2},
    {"outline-offset", 2},
    {"outline", 2},
    {"image-rendering", 2},
    {"z-index", 2},
    {"position", 4},
    {"left", 4},
    {"right", 4},
    {"top", 4},
    {"bottom", 4},
    {"content", 5},
    {"border-spacing", 4},
    {"border-spacing-x", 4},
    {"border-spacing-y", 4},
    {"opacity", 2},
    {"outline-shift", 2},
    {"outline-shift-x", 2},
    {"outline-shift-y", 2},
    {"border-shape", 2},
    {"border-radius", 2},
    {"border-top-right-radius", 2},
    {"border-bottom-right-radius", 2},
    {"border-bottom-left-radius", 2},
    {"border-top-left-radius", 2},
    {"border-top-right-radius-x", 2},
    {"border-top-right-radius-y", 2},
    {"border-bottom-right-radius-x", 2},
    {"border-bottom-right-radius-y", 2},
    {"border-bottom-left-radius-x", 2},
    {"border-bottom-left-radius-y", 2},
    {"border-top-left-radius-x", 2},
    {"border-top-left-radius-y", 2},
    {"filter", 2},
    {"backdrop-filter", 2},
    {"transform-origin", 2},
    {"transform-origin-x", 2},
    {"transform-origin-y", 2},
    {"transform", 2},
    {"page-break-before", 5},
    {"page-break-after", 5},
    {"page-break-inside", 5},
    {"box-shadow", 2},
    {"fill", 2},
    {"fill-opacity", 2},
    {"fill-rule", 2},
    {"stroke", 2},
    {"stroke-width", 2},
    {"stroke-linecap", 2},
    {"stroke-linejoin", 2},
    {"stroke-miterlimit", 2},
    {"stroke-dasharray", 2},
    {"stroke-dashoffset", 2},
    {"stroke-opacity", 2},
    {"stop-color", 2},
    {"stop-opacity", 2},
    {"marker", 2},
    {"marker-start", 2},
    {"marker-mid", 2},
    {"marker-end", 2},
    {"flow", 5},
    {"flow-rows", 5},
    {"flow-columns", 5},
    {"scroll-manner", 2},
    {"scroll-manner-x", 2},
    {"scroll-manner-y", 2},
    {"behavior", 5},
    {"foreground", 2},
    {"foreground-attachment", 2},
    {"foreground-color", 2},
    {"foreground-image", 2},
    {"foreground-position", 2},
    {"foreground-position-top", 2},
    {"foreground-position-left", 2},
    {"foreground-position-right", 2},
    {"foreground-position-bottom", 2},
    {"foreground-repeat", 2},
    {"foreground-size", 2},
    {"foreground-width", 2},
    {"foreground-height", 2},
    {"foreground-clip", 2},
    {"foreground-image-frame", 2},
    {"foreground-image-cursor", 2},
    {"foreground-blend-mode", 2},
    {"role", 2},
    {"transition", 2},
    {"transition-delay", 2},
    {"transition-duration", 2},
    {"transition-property", 2},
    {"transition-timing-function", 2},
    {"animation", 2},
    {"animation-name", 2},
    {"animation-duration", 2},
    {"animation-delay", 2},
    {"animation-iteration-count", 2},
    {"animation-direction", 2},
    {"animation-timing-function", 2},
    {"animation-fill-mode", 2},
    {"animation-play-state", 2},
    {"prototype", 5},
    {"aspect", 5},
    {"background-image-transformation", 2},
    {"foreground-image-transformation", 2},
    {"vertical-scrollbar", 2},
    {"horizontal-scrollbar", 2},
    {"context-menu", 2},
    {"style-set", 5},
    {"style-set-base", 2},
    {"appearance", 5},
    {"pointer-events", 2},
    {"hit-margin", 2},
    {"accept-drop", 2},
    {"draggable", 2},
    {"drop", 2},
    {"background-gradient", 2},
    {"foreground-gradient", 2},
    {"mapping", 2},
    {"popup-position", 0},
    {"popup-anchor-reference-point", 0},
    {"popup-reference-point", 0},
    {"popup-animation", 0},
    {"popup-attachment", 2},
    {"zoom", 5},
    {"caption-side", 5},
    {"table-layout", 5},
    {"empty-cells", 5},
    {"line-break", 5},
};

// --- the registries ------------------------------------------------------------------------
struct tag_entry {
  tool::string key;  // lower case
  tag::tag_def def;
};

struct registries {
  tool::hash_table<tool::string, tag_entry> tags{128};
  bool initialized = false;
  // The tags untrusted markup added, and whether it was told it passed the
  // limit.
  int untrusted_added = 0;
  bool untrusted_limit_reported = false;
};

// The tag registry, built on first use and never destroyed, so that code
// running at exit may still ask for tags; the property registry is the
// global tree html::name_symbols. Every access holds the global lock.
registries& regs() {
  alignas(registries) static unsigned char storage[sizeof(registries)];
  static registries* r = ::new (storage) registries();
  return *r;
}

thread_local uint64_t reads_here = 0;

struct global_guard : tool::mutex_guard {
  global_guard() : tool::mutex_guard(&tool::global_mutex()) { ++reads_here; }
};

tool::string lowered(tool::slice<char> name) {
  tool::string s(name);
  s.to_lower();
  return s;
}

// The entry of a symbol, or null outside the table; the lock is held.
const tag_entry* entry_of(tag_id t) {
  const int n = t.val();
  const tool::array<tag_entry>& v = regs().tags.values();
  return n >= 0 && n < v.size() ? &v[n] : nullptr;
}

// The item number of a property id, 0 outside the registry; the lock is held.
uint32_t item_of(int id) { return id >= 0 && id < name_symbols.items.size() ? uint32_t(id) + 1 : 0; }

}  // namespace

uint64_t registry_reads() { return reads_here; }

// --- tags ----------------------------------------------------------------------------------
namespace tag {

bool define(const char* name, int type, int parse_model, int content_model) {
  global_guard guard;
  tool::hash_table<tool::string, tag_entry>& tags = regs().tags;
  const tool::string key = lowered(tool::make_slice(name));
  if (tags.get(key, false)) return false;
  tag_entry* e = tags.get(key, true);
  if (!e) return false;
  e->key = key;
  e->def.type = type;
  e->def.parse_model = parse_model;
  e->def.content_model = content_model;
  return true;
}

tag_id symbol_of(tool::slice<char> name, bool create) {
  global_guard guard;
  tool::hash_table<tool::string, tag_entry>& tags = regs().tags;
  const tool::string key = lowered(name);
  const int before = tags.size();
  const int index = tags.get_index(key, create);
  if (index < 0) return tag_id(0);
  if (index == before) tags.get(key, false)->key = key;  // a tag added here
  return tag_id(index);
}

tag_id symbol_of(const tool::string& name, bool create) { return symbol_of(name.chars(), create); }

tag_id symbol_of_untrusted(tool::slice<char> name) {
  global_guard guard;
  registries& r = regs();
  const tool::string key = lowered(name);
  const int known = r.tags.get_index(key, false);
  if (known >= 0) return tag_id(known);
  if (r.untrusted_added >= max_untrusted_tags) {
    if (!r.untrusted_limit_reported) {
      r.untrusted_limit_reported = true;
      TOOL_REPORT("untrusted markup passed the limit of new tag names");
    }
    return tag_id(T_UNKNOWN);
  }
  const int index = r.tags.get_index(key, true);
  if (index < 0) return tag_id(T_UNKNOWN);
  r.tags.get(key, false)->key = key;
  ++r.untrusted_added;
  return tag_id(index);
}

tool::string symbol_name(tag_id t) {
  global_guard guard;
  if (const tag_entry* e = entry_of(t)) return e->key;
  const tag_entry* first = entry_of(tag_id(0));
  return first ? first->key : tool::string();
}

int type_of(tag_id t) {
  global_guard guard;
  const tag_entry* e = entry_of(t);
  return e ? e->def.type : TYPE_INLINE;
}

int parse_model_of(tag_id t) {
  global_guard guard;
  const tag_entry* e = entry_of(t);
  return e ? e->def.parse_model : PARSE_ORDINARY;
}

int content_model_of(tag_id t) {
  global_guard guard;
  const tag_entry* e = entry_of(t);
  return e ? e->def.content_model : CONTENT_ANY;
}

int span_level_tags(tool::array<tag_id>& out) {
  global_guard guard;
  const tool::array<tag_entry>& v = regs().tags.values();
  for (int i = 0; i < v.size(); ++i)
    if (v[i].def.type == TYPE_INLINE && i != T_A) out.push(tag_id(i));
  return v.size();
}

int count() {
  global_guard guard;
  return regs().tags.size();
}

}  // namespace tag

// --- CSS properties -------------------------------------------------------------------------
int css_prop_define(const char* name, int level) {
  global_guard guard;
  tool::ternary_tree<char, int, false>& t = name_symbols;
  const uint32_t n = t.insert(name ? name : "");
  if (n == 0) return -1;  // no room: the name stays unknown
  auto& item = t.get_item(n);
  if (item.name.is_empty()) item.name = tool::string(name);
  item.value = level;
  return int(n) - 1;
}

int css_prop_symbol(const char* name) {
  global_guard guard;
  tool::ternary_tree<char, int, false>& t = name_symbols;
  const uint32_t before = uint32_t(t.items.size());
  const uint32_t n = t.insert(name ? name : "");
  if (n == 0) return -1;
  if (n > before) t.get_item(n).name = tool::string(name);  // new, at level 0
  return int(n) - 1;
}

symbol_v css_prop_find(const char* name) {
  global_guard guard;
  const uint32_t n = name_symbols.find(name ? name : "");
  return n ? symbol_v(int(n) - 1) : symbol_v();
}

symbol_v css_prop_find(const tool::string& name) { return css_prop_find(name.c_str()); }

int css_prop_level(int id) {
  global_guard guard;
  const uint32_t n = item_of(id);
  return n ? name_symbols.get_item(n).value : 0;
}

void css_prop_name(int id, tool::string& out) {
  global_guard guard;
  tool::ternary_tree<char, int, false>& t = name_symbols;
  if (!t.items.size()) {
    out.clear();
    return;
  }
  const uint32_t n = item_of(id);
  out = t.get_item(n ? n : 1).name;
}

tool::string css_prop_name(int id) {
  tool::string s;
  css_prop_name(id, s);
  return s;
}

int css_prop_count() {
  global_guard guard;
  return name_symbols.items.size();
}

// --- start-up and shutdown ---------------------------------------------------------------------
void names_init(bool startup) {
  global_guard guard;
  registries& r = regs();
  if (!startup) {
    r.initialized = false;
    return;
  }
  if (r.initialized) return;
  r.initialized = true;
  // The numbers are the table positions only when the three tables start
  // empty (or were filled by an earlier start-up): a name interned before
  // would shift them, which these checks report.
  for (int i = 0; i < tag::start_up_count; ++i) {
    const tag_row& row = start_up_tags[i];
    tag::define(row.name, row.type, row.parse_model, row.content_model);
    TOOL_ASSERT(tag::symbol_of(tool::make_slice(row.name)).val() == i);
  }
  for (int i = 0; i < attr_start_up_count; ++i) TOOL_ASSERT(gool::symbol_of(start_up_attributes[i]).id() == i);
  for (int i = 0; i < css_prop_start_up_count; ++i)
    TOOL_ASSERT(css_prop_define(start_up_properties[i].name, start_up_properties[i].level) == i);
}

bool names_initialized() {
  global_guard guard;
  return regs().initialized;
}

}  // namespace html
