// The "Style" class, the run-time style edits behind it, and computed
// styles.
#include "engine/xdomjs/element/xstyle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_cursor.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_istream.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/style/html_css_vars.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_getter.h"
#include "engine/html/view/html_view.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/element/xelement_parts.h"
#include "engine/xdomjs/xasset.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xiterator.h"
#include "engine/xdomjs/xwrap.h"

namespace dvjs {

// The receiver of the Style members.
struct style_ref {
  // The members use this pointer without testing it, so a conversion from script must either
  // deliver a live element or throw; the same holds for the wider receiver type below.
  html::element* e = nullptr;
};
template <> style_ref from_js<style_ref>(JSContext*, JSValueConst v) {
  return style_ref{part_element(v, class_ids::style)};
}

// The receiver of `set`: an element or one of its part objects.
struct style_target_ref {
  html::element* e = nullptr;
};
// The element itself is tried first, then the class-list and attribute-list objects, which are
// recognised by class id and lead to the element they belong to. What remains is an error: null,
// undefined or an element object that no longer has its element reads as deleted, any other value
// as not being an element. The computed-style function converts its first argument through this
// too.
template <> style_target_ref from_js<style_target_ref>(JSContext* ctx, JSValueConst v) {
  if (html::element* e = element_of(ctx, v)) return style_target_ref{e};
  for (JSClassID id : {class_ids::class_list, class_ids::attribute_list}) {
    // A class id of zero means the class is not registered, so it must not be compared with the
    // value's id.
    if (!id || !JS_IsObject(v) || JS_GetClassID(v, nullptr) != id) continue;
    return style_target_ref{part_element(v, id)};
  }
  const bool deleted = JS_IsNull(v) || JS_IsUndefined(v) || is_element_object(ctx, v);
  throw om::type_error(deleted ? "Element was deleted" : "Element expected");
}

// Turns a script-style name into the CSS spelling: each ASCII capital becomes a dash and its small
// letter, so "backgroundColor" gives "background-color" and "WebkitFoo" gives "-webkit-foo". A
// name that is already dashed and in small letters passes unchanged, so callers can accept both
// spellings with one call.
tool::string dashed_name(tool::slice<char> key) {
  tool::string out;
  for (size_t i = 0; i < key.length; ++i) {
    const char ch = key[i];
    if (ch >= 'A' && ch <= 'Z') {
      out += '-';
      out += char(ch - 'A' + 'a');
    } else {
      out += ch;
    }
  }
  return out;
}

namespace {

// The property id of a name as given, -1 for none.
int property_id(const tool::string& name) {
  if (!name.length()) return -1;
  const html::symbol_v id = html::css_prop_find(name);
  return id.is_defined() && id._v >= 0 ? id._v : -1;
}

// --- run-time style edits --------------------------------------------------------------------

struct edit {
  // Null is allowed only together with `replace`: the merging path of apply_edit reads the list
  // without testing it.
  const html::style_prop_list* list;  // the declarations to store (null: drop everything)
  // Applies to every declaration of a merge; a replacement ignores it and keeps the normal and
  // important parts as the list has them.
  bool important;
  bool replace;  // replace the map's declarations rather than merge into them
};

// The highest change level among the entries, 0 for an empty array. One number has to cover the
// whole set, so the largest wins: levels 1, 3 and 2 give 3.
int level_of(const tool::array<html::prop_entry>& entries) {
  int level = 0;
  for (const html::prop_entry& e : entries) level = std::max(level, html::css_prop_level(e.id));
  return level;
}

// Removes the first entry with the id and stops there, since removal shifts the entries behind it.
// The result tells whether the map changed, which callers pass on.
bool remove_entry(tool::array<html::prop_entry>& entries, int id) {
  for (int i = 0; i < entries.size(); ++i) {
    if (entries[i].id != id) continue;
    entries.remove(i);
    return true;
  }
  return false;
}

// Stores one declaration: an ordinary one through the map's own setter (and
// in place of an important one of the property); an important one in the
// important part; an undefined value removes the property from both parts.
bool store(html::style_prop_map* map, const html::prop_entry& d, bool important) {
  if (!important) {
    // A property must not stay in both parts. Dropping the important entry counts as a change by
    // itself, even when the map's setter finds the ordinary value already equal.
    const bool was_important = remove_entry(map->important, d.id);
    return map->set(d.id, d.value, false) || was_important;
  }
  // The ordinary entry goes before the important one is looked up, so `changed` already covers a
  // property that only moves between the parts. With an ordinary width of 10px and an important
  // width of 10px stored over it, the result is true although the value is the same.
  bool changed = remove_entry(map->normal, d.id);
  for (html::prop_entry& e : map->important) {
    if (e.id != d.id) continue;
    // Returns straight away because removing the entry changes the array this loop is walking.
    if (d.value.is_undefined()) return remove_entry(map->important, d.id) || changed;
    // An equal value leaves the change level alone, so storing the same declaration twice asks for
    // no further restyling.
    if (e.value == d.value) return changed;
    e.value = d.value;
    // The important part is written directly rather than through the map's setter, so the change
    // level has to be raised here. It is only ever raised, to keep what an earlier edit has asked
    // for.
    map->change_level = std::max(map->change_level, html::css_prop_level(d.id));
    return true;
  }
  if (d.value.is_undefined()) return changed;
  map->important.push(d);
  map->change_level = std::max(map->change_level, html::css_prop_level(d.id));
  return true;
}

// The callback that modify_inline_style runs on the element's run-time map; `param` is the edit.
// The result says whether the map changed. A replacement counts as a change whenever the map held
// something before or holds something after, without comparing the two, while a merge reports only
// what store() really altered.
bool apply_edit(html::style_prop_map* map, void* param) {
  const edit& ed = *static_cast<const edit*>(param);
  if (ed.replace) {
    // everything the map held and will hold is restyled
    int level = std::max(level_of(map->normal), level_of(map->important));
    const bool had = map->normal.size() || map->important.size();
    // The level and `had` are taken before this point, because once the arrays are cleared nothing
    // tells which properties have to be restyled for their loss.
    map->normal.clear();
    map->important.clear();
    if (ed.list) {
      map->normal = ed.list->normal;
      map->important = ed.list->important;
      // The level must cover both the old and the new declarations: old ones at level 3 replaced
      // by new ones at level 1 still need 3.
      level = std::max({level, level_of(map->normal), level_of(map->important)});
    }
    map->change_level = std::max(map->change_level, level);
    return had || map->normal.size() || map->important.size();
  }
  bool changed = false;
  // the last declaration first: for a property listed twice the first wins
  const tool::array<html::prop_entry>& from = ed.list->normal;
  // Walking backwards lets the earlier entry overwrite the later one: for color red and then color
  // blue in the list, blue is stored first and red replaces it.
  for (int i = from.size() - 1; i >= 0; --i)
    if (store(map, from[i], ed.important)) changed = true;
  return changed;
}

// Edits the element's run-time style for the view (made first unless
// `existing_only`; a pending "style" attribute absorbed first) and
// restyles the element when it changed.
bool edit_runtime_style(html::view* v, html::element* e, const edit& ed, bool existing_only) {
  // The callback takes its parameter as a plain void pointer, so a local copy is handed over
  // instead of casting const away. The declaration list itself is not copied and has to live until
  // the call returns.
  edit copy = ed;
  const bool changed = e->modify_inline_style(v, &apply_edit, &copy, existing_only);
  if (changed && ed.list) {
    // A changed zoom gets an explicit restyle for the view on top of what the map's change level
    // asks for. Without a view there is nothing to restyle.
    for (const html::prop_entry& d : ed.list->normal)
      if (d.id == html::CSS_ZOOM && v) e->restyle(v);
  }
  return changed;
}

// The common path of the setters: merges the list into the run-time style, which is made when the
// element has none yet. An empty list, left by a text that did not parse, stores nothing.
void apply_declarations(xcontext& c, html::element* e, const html::style_prop_list& list, bool important) {
  edit_runtime_style(c.get_view(), e, edit{&list, important, false}, false);
}

// The element's resolved value of a property (its own document and view).
tool::value resolved_value(html::element* e, int id) {
  tool::value out;
  return html::get_style_property(e->ensure_style(), out, uint32_t(id));
}

void parse_value(xcontext& c, int id, const tool::ustring& text, html::style_prop_list& into) {
  html::set_property_from_text(c.get_document(), id, text.chars(), &into);
}

// --- members -----------------------------------------------------------------------------------

tool::ustring style_get_property_value(xcontext&, style_ref self, tool::string name) {
  const int id = property_id(name);
  if (id < 0) return tool::ustring();
  const tool::value v = resolved_value(self.e, id);
  return v.is_undefined() ? tool::ustring() : v.to_string();
}

// The result tells only whether the property name is known. A value that yields no declaration
// still returns true and leaves the stored ones as they are.
bool style_set_property(xcontext& c, style_ref self, tool::string name, tool::ustring value, bool important) {
  const int id = property_id(name);
  if (id < 0) return false;
  html::style_prop_list list;
  parse_value(c, id, value, list);
  apply_declarations(c, self.e, list, important);
  return true;
}

// Collects all declarations into one list and applies them as a single edit, so the element reacts
// once however many properties the object has. Own enumerable keys are read, in camel-case or
// dashed spelling, and keys that name no property are skipped. A value that is not an object
// leaves the list empty.
bool style_set(xcontext& c, style_target_ref self, hvalue declarations) {
  html::style_prop_list list;
  if (JS_IsObject(declarations.value())) {
    JSPropertyEnum* props = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(c, &props, &count, declarations.value(),
                               JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) < 0)
      throw om::js_error(hvalue(JS_EXCEPTION));
    for (uint32_t i = 0; i < count; ++i) {
      const atom_name key(c, props[i].atom);
      const int id = property_id(dashed_name(key.text));
      if (id < 0) continue;
      hvalue v(JS_GetProperty(c, declarations.value(), props[i].atom));
      if (JS_IsException(v.value())) {
        JS_FreePropertyEnum(c, props, count);
        throw om::js_error(static_cast<hvalue&&>(v));
      }
      // Every value goes through its text form, so the number 10 is parsed just as the string "10"
      // would be.
      parse_value(c, id, from_js<tool::ustring>(c, v.value()), list);
    }
    JS_FreePropertyEnum(c, props, count);
  }
  apply_declarations(c, self.e, list, false);
  return true;
}

// Works only on a run-time style that already exists, so none is created just to be thrown away.
bool style_remove_properties(xcontext& c, style_ref self) {
  // emptied first, so the element is restyled for what the map held
  edit_runtime_style(c.get_view(), self.e, edit{nullptr, false, true}, true);
  self.e->set_runtime_style(nullptr);
  return true;
}

// Returns the resolved value the property had before the removal, which may come from a style
// sheet and not from the run-time style. Only the run-time declaration is dropped, so the property
// can still have a value afterwards.
tool::ustring style_remove_property(xcontext&, style_ref self, tool::string name) {
  html::element* e = self.e;
  // A "style" attribute still waiting to be applied has to be absorbed before the value is read;
  // otherwise the returned value would not count its declarations.
  if (e->attributes.get(html::ATTR_STYLE).length()) e->apply_style_attribute(e->get_document());
  const int id = property_id(name);
  if (id < 0) return tool::ustring();
  const tool::value v = resolved_value(e, id);
  if (v.is_undefined()) return tool::ustring();
  html::document* d = e->get_document();
  // The view comes from the element's own document and not from the calling context. An element
  // outside a view keeps its declarations, and its value is still returned.
  html::view* view = d ? d->get_view() : nullptr;
  if (view) {
    html::style_prop_list drop;
    // An undefined value is the removal request: store() then takes the property out of the
    // important part and hands the undefined value to the map's setter for the ordinary one.
    drop.set(id, tool::value(), false);
    edit_runtime_style(view, e, edit{&drop, false, false}, true);
  }
  return v.to_string();
}

tool::ustring style_get_css_text(xcontext&, style_ref self) {
  return self.e->runtime_style() ? self.e->runtime_style()->to_text() : tool::ustring();
}

// Replaces the run-time style and restyles the element: a pending "style"
// attribute is absorbed first, so it cannot come back over the new text.
void style_set_css_text(xcontext& c, style_ref self, tool::ustring text) {
  html::element* e = self.e;
  // Empty text means no run-time style at all, so it takes the removal path instead of leaving an
  // empty map on the element.
  if (!text.length()) {
    style_remove_properties(c, self);
    return;
  }
  html::style_prop_map parsed;
  // The text is parsed into a separate map, and its two parts are then copied over the element's,
  // so declarations marked important stay important.
  html::parse_inline_style(c.get_document(), &parsed, text.chars());
  edit_runtime_style(c.get_view(), e, edit{&parsed, false, true}, false);
}

// --- typed readers and variables ----------------------------------------------------------------

JSValue style_color_of(xcontext& c, style_ref self, tool::string name) {
  const int id = property_id(name);
  if (id < 0) return JS_UNDEFINED;
  const tool::value v = resolved_value(self.e, id);
  if (v.is_undefined() || !v.is_color()) return JS_UNDEFINED;
  const gool::color_v color = html::color_from_value(v);
  if (color.is_undefined()) return JS_UNDEFINED;
  return to_js<gool::argb>(c, color.to_argb());
}

// Answers a length in dips, or undefined without a view or for a value that is not a length. The
// length is measured along the horizontal axis in whole device pixels and then converted: where
// two device pixels make one dip, 30 pixels give 15.
JSValue style_pixels_of(xcontext& c, style_ref self, tool::string name) {
  const int id = property_id(name);
  html::view* v = c.get_view();
  if (id < 0 || !v) return JS_UNDEFINED;
  const tool::value value = resolved_value(self.e, id);
  if (value.is_undefined() || !value.is_length()) return JS_UNDEFINED;
  const html::length_v length(value);
  // Relative lengths are measured against the element's own laid-out size. Before the first layout
  // the base is 0 by 0, so a share of the box then comes to nothing.
  const gool::geom::size_t<int> base = self.e->ldata ? self.e->ldata->dim : gool::geom::size_t<int>(0, 0);
  html::pixels measure(v, self.e, length, base);
  const int px = measure.width();
  return JS_NewFloat64(c, double(v->to_dips(float(px), 0).x));
}

// A variable's value from script: a text that parses as a CSS value is
// stored parsed, anything else as it converts.
tool::value variable_value(xcontext& c, JSValueConst v) {
  if (JS_IsString(v)) {
    const tool::ustring text = from_js<tool::ustring>(c, v);
    tool::value parsed;
    // A string such as "10px" therefore becomes a length that styles can use, while one the CSS
    // parser refuses stays a plain string.
    if (parse_css_value_text(c.get_document(), text.chars(), parsed)) return parsed;
  }
  return from_js<tool::value>(c, v);
}

void set_variables(xcontext& c, html::element* e, const html::named_value_map& values) {
  e->set_style_variables(c.get_view(), values);
}

// With an object, sets all its entries in one call and returns undefined; with anything else,
// returns an object of the variables in effect. Variable names are used exactly as written,
// without the dash conversion that property names get.
JSValue style_variables(xcontext& c, style_ref self, hvalue values) {
  html::element* e = self.e;
  if (JS_IsObject(values.value())) {
    html::named_value_map map;
    JSPropertyEnum* props = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(c, &props, &count, values.value(),
                               JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) < 0)
      throw om::js_error(hvalue(JS_EXCEPTION));
    for (uint32_t i = 0; i < count; ++i) {
      const atom_name key(c, props[i].atom);
      hvalue v(JS_GetProperty(c, values.value(), props[i].atom));
      if (JS_IsException(v.value())) {
        JS_FreePropertyEnum(c, props, count);
        throw om::js_error(static_cast<hvalue&&>(v));
      }
      map.set(gool::symbol_of(key.text), variable_value(c, v.value()));
    }
    JS_FreePropertyEnum(c, props, count);
    set_variables(c, e, map);
    return JS_UNDEFINED;
  }
  // Created without a prototype, so names such as "toString" are found only if a variable is
  // really called that.
  hvalue out(JS_NewObjectProto(c, JS_NULL));
  if (JS_IsException(out.value())) throw om::js_error(static_cast<hvalue&&>(out));
  html::style* s = e->ensure_style();
  html::element_context ctx(c.get_view(), c.get_document(), e, nullptr);
  auto put = [&](const html::named_value_map& vars) {
    for (const html::named_value_map::entry& en : vars.entries) {
      // A variable's value may refer to other variables, so it is resolved in this element's
      // context before script sees it.
      const tool::value evaluated = html::resolve_vars(ctx, en.value);
      JS_SetPropertyStr(c, out.value(), gool::symbol_name(en.name).c_str(), to_js<tool::value>(c, evaluated));
    }
  };
  if (s) put(s->variables);
  // The element's own variables go in last, so they overwrite those of the same name taken from
  // the style.
  if (const html::named_value_map* own = html::own_style_vars(e, false)) put(*own);
  return out.detach();
}

JSValue style_variable(xcontext& c, style_ref self, tool::string name, hvalue value) {
  html::element* e = self.e;
  // Only undefined or a missing value reads the variable; null counts as a value and is stored.
  if (!JS_IsUndefined(value.value()) && !JS_IsUninitialized(value.value())) {
    html::named_value_map map;
    map.set(gool::symbol_of(name), variable_value(c, value.value()));
    set_variables(c, e, map);
    return JS_UNDEFINED;
  }
  html::element_context ctx(c.get_view(), c.get_document(), e, nullptr);
  tool::value raw;
  if (!e->get_var(ctx, gool::symbol_of(name), raw, nullptr)) return JS_UNDEFINED;
  return to_js<tool::value>(c, html::resolve_vars(ctx, raw));
}

// Answers for the background, list-style and foreground image properties alone. Any other
// property, and one of these three without an image, gives null.
JSValue style_image_of(xcontext& c, style_ref self, tool::string name) {
  html::style* s = self.e->get_style(c.get_view(), c.get_document());
  const int id = property_id(name);
  if (id < 0 || !s) return JS_NULL;
  gool::image* img = nullptr;
  if (id == html::CSS_BACKGROUND_IMAGE)
    img = s->background.image.image();
  else if (id == html::CSS_LIST_STYLE_IMAGE)
    img = s->list_style_image.image();
  else if (id == html::CSS_FOREGROUND_IMAGE)
    img = s->foreground.image.image();
  return img ? wrap_resource(c, class_ids::image, img) : JS_NULL;
}

// The run-time "cursor": a cursor made from a bitmap, or none.
bool style_set_cursor(xcontext& c, style_ref self, hvalue image, int x, int y) {
  html::element* e = self.e;
  // An argument that is not an image object gives a null pointer here, and that leads to the
  // removal of the cursor below.
  void* p = class_ids::image ? JS_GetOpaque(image.value(), class_ids::image) : nullptr;
  // The opaque pointer was stored as a tool::resource, so it has to be cast back to that base
  // first; going directly to gool::image could give a wrong address if the base is not at the
  // start of the object.
  gool::image* img = static_cast<gool::image*>(static_cast<tool::resource*>(p));
  html::style_prop_list list;
  tool::handle<gool::cursor> made;
  if (img && img->is_bitmap()) {
    char name[32];
    // The image's address serves as the cursor's name, so two bitmaps alive at the same time give
    // differently named cursors.
    snprintf(name, sizeof name, "%p", static_cast<void*>(img));
    made = gool::cursor::from_image(static_cast<gool::bitmap*>(img), tool::string(name), x, y);
  }
  if (made) {
    tool::value v;
    v.set_resource(made);
    list.set(html::CSS_CURSOR, v, false);
  } else {
    list.set(html::CSS_CURSOR, tool::value(), false);
  }
  html::view* v = c.get_view();
  // the element takes its new cursor now, and the view shows it at once
  if (edit_runtime_style(v, e, edit{&list, false, false}, !made) && v) e->restyle(v);
  if (v) v->refresh_cursor(true);
  return true;
}

// --- access by name ----------------------------------------------------------------------------

html::element* style_element(JSValueConst obj) {
  void* p = class_ids::style ? JS_GetOpaque(obj, class_ids::style) : nullptr;
  return static_cast<html::element*>(static_cast<tool::resource*>(p));
}

// Serves every CSS property by name: the property id was bound into the function as its magic
// number when the property was looked up.
JSValue named_getter(JSContext* ctx, JSValueConst self, int id) {
  html::element* e = style_element(self);
  if (!e) return JS_UNDEFINED;
  xcontext c(ctx);
  html::style* s = e->get_style(c.get_view(), c.get_document());
  tool::value out;
  return to_js<tool::value>(ctx, html::get_style_property(s, out, uint32_t(id)));
}

// Values are converted to text and parsed like a declaration, then merged as ordinary ones, which
// also replaces an important declaration of the same property.
JSValue named_setter(JSContext* ctx, JSValueConst self, JSValueConst value, int id) {
  html::element* e = style_element(self);
  if (!e) return JS_UNDEFINED;
  xcontext c(ctx);
  html::style_prop_list list;
  parse_value(c, id, from_js<tool::ustring>(ctx, value), list);
  apply_declarations(c, e, list, false);
  return JS_UNDEFINED;
}

// Makes each CSS property look like an own accessor of the Style object. Returning 0 for a name
// that is no property lets the lookup go on to the prototype, where the methods are found.
int style_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst, JSAtom key) {
  const atom_name name(ctx, key);
  const int id = property_id(dashed_name(name.text));
  if (id < 0) return 0;
  // Without a descriptor only the existence is asked for, so no functions are created.
  if (!desc) return 1;
  // The engine takes one generic function pointer; the union lets the getter and setter signatures
  // pass through it without a cast.
  JSCFunctionType get, set;
  get.getter_magic = named_getter;
  set.setter_magic = named_setter;
  desc->flags = JS_PROP_GETSET;
  desc->value = JS_UNDEFINED;
  desc->getter = JS_NewCFunction2(ctx, get.generic, "style::getter", 0, JS_CFUNC_getter_magic, id);
  desc->setter = JS_NewCFunction2(ctx, set.generic, "style::setter", 0, JS_CFUNC_setter_magic, id);
  return 1;
}

// Only the own-property lookup is special. CSS properties are not listed when the object's keys
// are enumerated.
const JSClassExoticMethods style_exotic = {style_own_property, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
const JSClassDef style_def = {"Style", resource_finalizer, nullptr, nullptr, &style_exotic};

const JSCFunctionListEntry style_proto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Element.Style", JS_PROP_CONFIGURABLE),
    JS_CFUNC_DEF("getPropertyValue", 1, js_method<&style_get_property_value>),
    JS_CFUNC_DEF("setProperty", 3, js_method<&style_set_property>),
    JS_CFUNC_DEF("set", 1, js_method<&style_set>),
    JS_CFUNC_DEF("removeProperties", 0, js_method<&style_remove_properties>),
    JS_CFUNC_DEF("removeProperty", 1, js_method<&style_remove_property>),
    JS_CFUNC_DEF("colorOf", 1, js_method<&style_color_of>),
    JS_CFUNC_DEF("pixelsOf", 1, js_method<&style_pixels_of>),
    JS_CFUNC_DEF("imageOf", 1, js_method<&style_image_of>),
    JS_CFUNC_DEF("variables", 1, js_method<&style_variables>),
    JS_CFUNC_DEF("variable", 2, js_method<&style_variable>),
    JS_CFUNC_DEF("setCursor", 3, js_method<&style_set_cursor>),
    DVJS_ACCESSOR("cssText", js_getter<&style_get_css_text>, js_setter<&style_set_css_text>),
};

}  // namespace

// A single value is returned as it is, several as one array value. Empty text or a parse error
// returns false and leaves `out` untouched. A document is optional; its address serves as the base
// for the text being parsed.
bool parse_css_value_text(html::document* d, tool::slice<char16_t> text, tool::value& out) {
  const tool::string url = d ? tool::string(d->get_url().src) : tool::string();
  html::selector_source src(text, url, 1);
  tool::array<tool::value> values;
  uint8_t important = 0;
  if (!html::parse_value_list(d, url, src, values, important, nullptr, 0) || !values.size()) return false;
  out = values.size() == 1 ? values[0] : tool::value::make_array(values);
  return true;
}

void init_style(JSContext* ctx) {
  class_spec spec{&class_ids::style, &style_def, style_proto, int(std::size(style_proto))};
  spec.ctor = js_constructor<&class_ids::style>;
  register_element_part(ctx, spec);
}

JSValue style_object_of(JSContext* ctx, html::element* e) { return wrap_resource(ctx, class_ids::style, e); }

// Lets native code apply a declarations object to an element with the same rules as the script
// method. The element must not be null.
void apply_style_object(xcontext& c, html::element* e, const hvalue& declarations) {
  style_set(c, style_target_ref{e}, declarations);
}

}  // namespace dvjs

// --- computed styles -------------------------------------------------------------------------------

namespace dvjs {

namespace {

// The class identifier the asset answers to.
constexpr const char* computed_style_interface = "org.dravin.computed-style";

// Converts a distance along one axis: the other coordinate is passed as 0, and only the wanted
// component of the result is used.
double dips_x(html::view* v, int px) { return double(v->to_dips(float(px), 0).x); }
double dips_y(html::view* v, int px) { return double(v->to_dips(0, float(px)).y); }
tool::value px_length(double dips) { return tool::value::make_length(dips, tool::value::px); }

// The sixteen properties measured on the layout: true for them, with the
// measured length in `out` (undefined when it cannot be measured).
bool measure_box(html::view* v, html::element* e, int id, tool::value& out) {
  using namespace html;
  switch (id) {
    case CSS_WIDTH:
    case CSS_HEIGHT:
    case CSS_MIN_WIDTH:
    case CSS_MIN_HEIGHT:
    case CSS_MARGIN_TOP:
    case CSS_MARGIN_RIGHT:
    case CSS_MARGIN_BOTTOM:
    case CSS_MARGIN_LEFT:
    case CSS_PADDING_TOP:
    case CSS_PADDING_RIGHT:
    case CSS_PADDING_BOTTOM:
    case CSS_PADDING_LEFT:
    case CSS_LEFT:
    case CSS_TOP:
    case CSS_RIGHT:
    case CSS_BOTTOM: break;
    default: return false;
  }
  // Cleared before the early return below, so a box property without a view or layout answers true
  // with an undefined value. The caller then does not fall back to the value written in the style.
  out.clear();
  const layout_data* ld = e ? e->ldata.ptr() : nullptr;
  if (!v || !ld) return true;
  switch (id) {
    case CSS_WIDTH: out = px_length(dips_x(v, ld->dim.x - ld->inner_width_extra())); break;
    case CSS_HEIGHT: out = px_length(dips_y(v, ld->dim.y - ld->inner_height())); break;
    case CSS_MIN_WIDTH:
      if (ld->dim_min.x.is_defined()) out = px_length(dips_x(v, ld->dim_min.x.val()));
      break;
    case CSS_MIN_HEIGHT:
      if (ld->dim_min.y.is_defined()) out = px_length(dips_y(v, ld->dim_min.y.val()));
      break;
    case CSS_MARGIN_TOP: out = px_length(dips_x(v, ld->margin.top)); break;
    case CSS_MARGIN_RIGHT: out = px_length(dips_x(v, ld->margin.right)); break;
    case CSS_MARGIN_BOTTOM: out = px_length(dips_x(v, ld->margin.bottom)); break;
    case CSS_MARGIN_LEFT: out = px_length(dips_x(v, ld->margin.left)); break;
    // Padding may be kept in the outer or the inner set; the larger one is reported, so 4 outside
    // and 10 inside give 10.
    case CSS_PADDING_TOP: out = px_length(dips_x(v, std::max(ld->outer_padding.top, ld->inner_padding.top))); break;
    case CSS_PADDING_RIGHT:
      out = px_length(dips_x(v, std::max(ld->outer_padding.right, ld->inner_padding.right)));
      break;
    case CSS_PADDING_BOTTOM:
      out = px_length(dips_x(v, std::max(ld->outer_padding.bottom, ld->inner_padding.bottom)));
      break;
    case CSS_PADDING_LEFT: out = px_length(dips_x(v, std::max(ld->outer_padding.left, ld->inner_padding.left))); break;
    default: {
      // the border box against the container's content box, both in the
      // container's coordinates
      element* container = e->get_position_container(v);
      const layout_data* cd = container ? container->ldata.ptr() : nullptr;
      if (!cd) break;
      const gool::geom::point_t<int> at = e->position_in(container);
      // The offsets and insets widen the element's position and size to its border box. The
      // distances below are positive inside the container's content box and negative beyond it:
      // with a container 300 wide, an inner right of 10 and a right edge at 250, "right" is 300 -
      // 10 - 250 = 40.
      const int left = at.x - ld->offset_x(), top = at.y - ld->offset_y();
      const int right = at.x + ld->dim.x + ld->outer_right_inset();
      const int bottom = at.y + ld->dim.y + ld->outer_bottom_inset();
      if (id == CSS_LEFT)
        out = px_length(dips_x(v, left - cd->inner_left()));
      else if (id == CSS_TOP)
        out = px_length(dips_x(v, top - cd->inner_top()));
      else if (id == CSS_RIGHT)
        out = px_length(dips_x(v, cd->dim.x - cd->inner_right() - right));
      else
        out = px_length(dips_x(v, cd->dim.y - cd->inner_bottom() - bottom));
    }
  }
  return true;
}

}  // namespace

// The element may be null, as for a pseudo-element that does not exist; every known property then
// reads as undefined.
computed_style::computed_style(html::view* v, html::element* e) {
  view = v;
  element = e;
}

computed_style::~computed_style() {
  view = nullptr;
  element = nullptr;
}

// False means the key is no string or names no property. A known property without a value still
// answers true, with `out` undefined.
bool computed_style::get_property(const tool::value& key, tool::value& out) {
  out.clear();
  if (!key.is_string()) return false;
  const tool::string text(key.get_string());
  bool dashed = false;
  for (char ch : text.chars())
    if (ch == '-') dashed = true;
  // A name containing a dash is taken as already in CSS spelling; only names without one are
  // converted. "backgroundColor" and "background-color" therefore find the same property.
  const int id = property_id(dashed ? text : dashed_name(text.chars()));
  if (id < 0) return false;
  html::view* v = view.ptr();
  html::element* e = element.ptr();
  if (measure_box(v, e, id, out)) return true;
  if (v && e) html::get_style_property(e->get_style(v, nullptr), out, uint32_t(id));
  return true;
}

tool::ustring computed_style::get_property_value(const tool::value& key) {
  tool::value v;
  return get_property(key, v) ? v.to_string() : tool::ustring();
}

// A caller may pass a null `out` just to ask whether the interface is supported; a reference is
// added only when a pointer is handed out.
bool computed_style::asset_get_interface(const char* name, void** out) {
  if (!name || strcmp(name, computed_style_interface) != 0) return false;
  if (out) {
    asset_add_ref();
    *out = as_asset();
  }
  return true;
}

namespace {

computed_style* computed_of(vom_asset_t* a) {
  return a ? static_cast<computed_style*>(computed_style::from_asset(a)) : nullptr;
}

// "getPropertyValue": a runtime error inside answers its text, so a script
// reading a style never sees the read fail.
int32_t computed_get_property_value(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  tool::value& out = *as_value(result);
  try {
    // Called without an argument, the key is undefined, which names no property, so the result is
    // the empty string.
    const tool::value key = argc > 0 ? *as_value(argv) : tool::value();
    out = tool::value(computed_of(a)->get_property_value(key));
  } catch (const std::runtime_error& e) {
    out = tool::value::make_string(e.what());
  }
  return 1;
}

int32_t computed_item_getter(vom_asset_t* a, const dv_value* key, dv_value* out) {
  return computed_of(a)->get_property(*as_value(key), *as_value(out)) ? 1 : 0;
}

}  // namespace

// Atoms belong to the runtime of the asking thread: the names are stored
// again at every request.
const dravin::om::passport* computed_style::asset_get_passport() {
  static vom_method_def_t methods[] = {{nullptr, 0, 1, &computed_get_property_value}};
  static dravin::om::passport p{};
  // Filled once: windows on several threads ask at once.
  static const bool built = [] {
    methods[0].name = dravin::om::atom_of("getPropertyValue");
    p.name = dravin::om::atom_of("computed_style");
    p.methods = methods;
    p.n_methods = uint32_t(std::size(methods));
    p.item_getter = &computed_item_getter;
    return true;
  }();
  (void)built;
  return &p;
}

// No element gives an undefined value instead of a record. An empty pseudo name, or one that is
// not a string, selects the element itself.
tool::value make_computed_style(xcontext& c, html::element* e, JSValueConst pseudo) {
  if (!e) return tool::value();
  html::element* target = e;
  if (JS_IsString(pseudo)) {
    const tool::string text = from_js<tool::string>(c, pseudo);
    if (text.length()) {
      // A pseudo-element the element does not have reads as a record
      // without values; any other name selects the element itself.
      const html::css_content* gc = e->generated_content();
      if (text == "before")
        target = gc ? gc->before : nullptr;
      else if (text == "after")
        target = gc ? gc->after : nullptr;
      else if (text == "marker")
        target = gc ? gc->marker : nullptr;
    }
  }
  return tool::value::make_asset(new computed_style(c.get_view(), target));
}

JSValue get_computed_style_function(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  xcontext c(ctx);
  try {
    const JSValueConst pseudo = argc > 1 ? argv[1] : JS_UNDEFINED;
    // Null, undefined or a missing first argument yields undefined without an error; any other
    // value must lead to an element, or the conversion throws.
    html::element* e = argc > 0 && !JS_IsNull(argv[0]) && !JS_IsUndefined(argv[0])
                           ? from_js<style_target_ref>(ctx, argv[0]).e
                           : nullptr;
    return to_js<tool::value>(ctx, make_computed_style(c, e, pseudo));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

}  // namespace dvjs
