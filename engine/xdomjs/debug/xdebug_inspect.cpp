// "@debug": element inspection - UIDs that name an element by its path and
// read back as selectors, child lists and parents, the view's highlight, the
// style rules and computed style of an element, and the container id.
#include "engine/xdomjs/debug/xdebug_members.h"

#include "engine/gool/gool_types.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_style_getter.h"
#include "engine/html/view/html_view.h"
#include "engine/xdomjs/debug/xdebug.h"
#include "engine/xdomjs/element/xelement_list.h"
#include "engine/xdomjs/xcontext.h"

namespace dvjs {

namespace {

bool is_ascii_name_char(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
}

// Six hex digits end the escape by themselves: no space to swallow.
void append_hex_escape(tool::ustring& out, char16_t c) { out = out + tool::ustring::format(u"\\%06x", unsigned(c)); }

// An id as a CSS identifier: characters that a selector reads as syntax
// ("'", "]", ".", a space ...) and a leading digit (or a digit after a
// leading "-") are escaped, so that the step names the element it came from.
tool::ustring css_identifier(tool::slice<char16_t> id) {
  tool::ustring out;
  for (uint32_t i = 0; i < id.length; ++i) {
    const char16_t c = id.start[i];
    const bool digit = c >= u'0' && c <= u'9';
    const bool leading = i == 0 || (i == 1 && id.start[0] == u'-');
    if (c < 0x20 || c == 0x7F || (digit && leading))
      append_hex_escape(out, c);
    else if (c >= 0x80 || (is_ascii_name_char(c) && !(c == u'-' && id.length == 1)))
      out = out + tool::ustring(&c, 1);
    else {
      const char16_t esc[2] = {u'\\', c};
      out = out + tool::ustring(esc, 2);
    }
  }
  return out;
}

// A key as the text of a CSS string between apostrophes.
tool::ustring css_string(tool::slice<char16_t> s) {
  tool::ustring out;
  for (uint32_t i = 0; i < s.length; ++i) {
    const char16_t c = s.start[i];
    if (c < 0x20 || c == 0x7F)
      append_hex_escape(out, c);
    else if (c == u'\'' || c == u'\\') {
      const char16_t esc[2] = {u'\\', c};
      out = out + tool::ustring(esc, 2);
    } else {
      out = out + tool::ustring(&c, 1);
    }
  }
  return out;
}

tool::ustring uid_step(html::element* e) {
  tool::ustring step(e->node_name().chars());
  const tool::ustring id = e->get_id_attr();
  if (id.length()) step = step + tool::ustring(u"#") + css_identifier(id.chars());
  const tool::ustring key = e->attributes.get(html::ATTR_KEY);
  if (key.length())
    step = step + tool::ustring(u"[key='") + css_string(key.chars()) + tool::ustring(u"']");
  else if (!e->is_document())
    step = step + tool::ustring::format(u":nth-child(%d)", e->element_index() + 1);
  return step;
}

// A copy of the value in which every leaf that `text` takes (it answers
// true and fills the replacement) is replaced; arrays, maps and the
// parameters of function values are walked, nothing of the original
// changes.
template <class F> tool::value leaves_replaced(const tool::value& v, F& text) {
  if (v.is_array()) {
    tool::array<tool::value> items;
    const tool::array_value* a = v.get_array();
    for (int i = 0; a && i < a->elements.size(); ++i) items.push(leaves_replaced(a->elements[i], text));
    return tool::value::make_array(tool::slice<tool::value>(items.head(), uint32_t(items.size())));
  }
  if (v.is_map() || (v.is_function() && !v.is_variable_color() && !v.is_length())) {
    const tool::function_value* f = v.is_map() ? v.get_map() : v.get_function();
    tool::value r = v.is_map() ? tool::value::make_map() : tool::value::make_function(f ? f->name : tool::ustring());
    for (int i = 0; f && i < f->params.size(); ++i)
      r.set_item(f->params.key(i), leaves_replaced(f->params.value(i), text));
    return r;
  }
  tool::value out;
  if (text(v, out)) return out;
  return v;
}

tool::ustring color_text(gool::argb c) {
  if (c.a == 255) return tool::ustring::format(u"rgb(%d,%d,%d)", c.r, c.g, c.b);
  return tool::ustring::format(u"rgba(%d,%d,%d,%d%%)", c.r, c.g, c.b, int(c.a) * 100 / 255);
}

}  // namespace

namespace debug_module {

tool::ustring element_uid(html::element* e) {
  if (!e) return tool::ustring();
  html::element* parent = e->parent_element();
  const tool::ustring step = uid_step(e);
  if (!parent) return step;
  return element_uid(parent) + tool::ustring(u">") + step;
}

tool::ustring get_uid_of_element(xcontext&, html::element* e) { return element_uid(e); }

html::element* get_element_by_uid(xcontext& c, tool::ustring uid) {
  const tool::slice<char16_t> sel = uid.chars();
  // a text that begins with "<" is no selector the search takes
  if (!sel.length || sel.start[0] == u'<') return nullptr;
  html::view* v = c.get_view();
  if (!v || !v->doc()) return nullptr;
  return html::find_first(v, nullptr, sel, false, true);
}

JSValue element_nodes(xcontext& c, html::element* e) {
  if (!e) return JS_NULL;
  return element_list_object(c, e);
}

tool::handle<html::node> node_parent(xcontext&, html::node* n) {
  return n ? tool::handle<html::node>(n->parent_element()) : tool::handle<html::node>();
}

bool highlight_element(xcontext& c, html::element* e) {
  html::view* v = c.get_view();
  return v ? v->highlight_element(e) : false;
}

html::element* highlighted_element(xcontext& c) {
  html::view* v = c.get_view();
  return v ? v->highlighted_element() : nullptr;
}

tool::value get_style_rules_of_element(xcontext& c, html::element* e) {
  tool::value record = tool::value::make_map();
  html::view* v = c.get_view();
  if (!e || !v) return record;
  tool::value applied, used;
  e->applied_style_rules(v, applied);
  e->used_style_properties(v, used);
  // the rules show colours and lengths as written
  auto as_written = [](const tool::value& leaf, tool::value& out) {
    if (!leaf.is_color() && !leaf.is_length()) return false;
    out = tool::value(leaf.to_string());
    return true;
  };
  // the computed style shows colours resolved for the element
  gool::argb current = gool::argb();
  {
    tool::value cv;
    html::get_style_property_by_name(e->ensure_style_for(v, e->get_document()), cv, tool::string("color"));
    if (cv.is_color()) current = gool::color_v(cv).to_argb();
  }
  auto resolved = [&current](const tool::value& leaf, tool::value& out) {
    if (leaf.is_color()) {
      const gool::color_v col(leaf);
      out = tool::value(color_text(col.is_current() ? current : col.to_argb()));
      return true;
    }
    if (leaf.is_length()) {
      out = tool::value(leaf.to_string());
      return true;
    }
    return false;
  };
  record.set_item(tool::value(tool::ustring(u"appliedStyleRules")), leaves_replaced(applied, as_written));
  record.set_item(tool::value(tool::ustring(u"usedStyleProperties")), leaves_replaced(used, resolved));
  return record;
}

JSValue container_id(xcontext& c) {
  // the frame element hosting the document, else the view: all 64 bits of
  // its address, so that no two live containers share a number
  const void* container = c.get_view();
  if (html::document* d = c.get_document())
    if (html::element* frame = d->parent_element()) container = frame;
  return JS_NewBigInt64(c, int64_t(reinterpret_cast<uintptr_t>(container)));
}

}  // namespace debug_module
}  // namespace dvjs
