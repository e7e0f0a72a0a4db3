// The element builder: how a virtual node's attributes and kids are sorted
// into the parts of an element, and the render step that makes the
// element from them.
#include "engine/html/css/html_style_bag.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/events/html_event_names.h"
#include "engine/html/events/html_subscription.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_unicode.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/document/xnode.h"
#include "engine/xdomjs/document/xnode_budget.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/element/xstyle.h"
#include "engine/xdomjs/events/xsignal.h"
#include "engine/xdomjs/reactor/xreactor.h"
#include "engine/xdomjs/reactor/xreactor_walk.h"
#include "engine/xdomjs/xasset.h"
#include "engine/xdomjs/xparty.h"

namespace html {

// A known symbol is overwritten in its place and a new one goes to the end. Setting checked, then
// expanded, then checked again to another value leaves two items with checked still first. An
// equal value leaves the bag unchanged.
bool state_bag::set(symbol_v name, const tool::value& v) {
  for (int i = 0; i < items.size(); ++i) {
    if (items[i].name._v != name._v) continue;
    if (items[i].value == v) return false;
    items[i].value = v;
    cached = -1;
    return true;
  }
  items.push(item{name, v});
  cached = -1;
  return true;
}

const tool::value* state_bag::get(symbol_v name) const {
  // The cached index is only a hint. Range and symbol are checked again because items is public
  // and may have changed since. The pointer answered goes into items, so it must not be kept
  // across a later set.
  if (cached >= 0 && cached < items.size() && items[cached].name._v == name._v) return &items[cached].value;
  for (int i = 0; i < items.size(); ++i)
    if (items[i].name._v == name._v) {
      cached = i;
      return &items[i].value;
    }
  return nullptr;
}

}  // namespace html

namespace dvjs {

namespace {

html::symbol_v attribute_symbol(tool::slice<char> name) {
  return html::symbol_v(gool::symbol_of(tool::string(name)).id());
}

[[noreturn]] void invalid_value(xcontext& c, const hvalue& value, tool::slice<char> name, const hvalue& node) {
  const tool::string type = type_name(c, value);
  const tool::string tag = vnode_tag_text(c, node);
  // The name is a slice with its own length, so it is copied into a string that ends in zero for
  // the format; the temporary lives until the call has returned.
  const tool::string text =
      tool::string::format("JSX:invalid property value of type %s for attribute %s of %s element\n", type.c_str(),
                           tool::string(name).c_str(), tag.c_str());
  throw om::type_error(text.c_str());
}

tool::ustring text_of(xcontext& c, const hvalue& v) { return from_js<tool::ustring>(c, v); }

// Handlers are keyed in lower case, so "onClick" and "onclick" fall on one entry and the later
// attribute wins. The lowering works on UTF-16 units, hence the way from UTF-8 and back.
tool::string lower_handler_name(tool::slice<char> name) {
  tool::ustring wide = tool::utf8_to_ustring(name);
  tool::array<char16_t> low;
  for (char16_t ch : wide.chars()) low.push(char16_t(unicode_to_lower(ch)));
  return tool::to_utf8(tool::slice<char16_t>(low));
}

bool is_plain_value(JSValueConst v) {
  return JS_IsString(v) || JS_IsNumber(v) || JS_IsBool(v) || JS_VALUE_GET_TAG(v) == JS_TAG_BIG_INT;
}

bool is_state_attribute(tool::slice<char> name) {
  for (const char* s : {"disabled", "checked", "expanded", "collapsed", "readonly"})
    if (name == tool::make_slice(s)) return true;
  return false;
}

html::style_bag* style_bag_of(JSValueConst v) {
  vom_asset_t* a = asset_of(v);
  // The asset's class is compared before the cast, because a script value may carry an asset of
  // another type and the cast itself checks nothing.
  if (!a || a->isa != &dravin::om::asset<html::style_bag>::asset_class) return nullptr;
  return static_cast<html::style_bag*>(dravin::om::asset<html::style_bag>::from_asset(a));
}

bool is_node_object(JSContext* ctx, JSValueConst v) {
  if (!JS_IsObject(v)) return false;
  if (is_element_object(ctx, v)) return true;
  const JSClassID id = JS_GetClassID(v, nullptr);
  // Zero is ruled out first, so a value without a class cannot match a class id that is itself
  // still zero.
  return id && (id == class_ids::node || id == class_ids::text || id == class_ids::comment);
}

bool starts_with(tool::slice<char> s, const char* prefix, size_t n) {
  return s.length >= n && tool::slice<char>(s.start, uint32_t(n)) == tool::slice<char>(prefix, uint32_t(n));
}

}  // namespace

vnode_builder::vnode_builder(xcontext& c, const hvalue& n, html::node* p) : context(&c), node(n) {
  // For a text or other non-element node the parent is the element around it. With no parent at
  // all, a fragment's kids stay in the builder for the caller to collect.
  if (p) parent = p->is_element() ? static_cast<html::element*>(p) : p->parent_element();
}

void vnode_builder::apply_property(tool::slice<char> name, hvalue value) {
  xcontext& c = *context;
  // Functions are taken out before any name is looked at, so even "value" or "style" may be given
  // as a function. apply_to_element calls it later and sorts the result through here again.
  if (JS_IsFunction(c, value)) {
    handlers[lower_handler_name(name)] = value;
    return;
  }
  if (name == tool::make_slice("value")) {
    const tool::value v = from_js<tool::value>(c, value);
    states.set(html::ATTR_VALUE, v);
    // The state keeps the typed value and the attribute gets its text: the number 5 gives state 5
    // and attribute "5". Null or an object sets the state only.
    if (v.is_string() || v.is_number() || v.is_bool()) attributes.set(html::ATTR_VALUE, text_of(c, value));
    return;
  }
  if (starts_with(name, "state-", 6)) {
    const tool::slice<char> rest(name.start + 6, name.length - 6);
    // The prefix is cut before the symbol is made, so "state-checked" and "checked" address the
    // same state, but only the second also sets an attribute.
    states.set(attribute_symbol(rest), from_js<tool::value>(c, value));
    return;
  }
  if (name == tool::make_slice("style")) {
    if (JS_IsObject(value))
      style = value;
    else if (!JS_IsNull(value) && !JS_IsUndefined(value))
      attributes.set(html::ATTR_STYLE, text_of(c, value));
    return;
  }
  if (name == tool::make_slice("styleset")) {
    // This is decided before the null test further down, so a null styleset is an error while a
    // null style is ignored.
    if (html::style_bag* bag = style_bag_of(value))
      style_set = bag;
    else if (JS_IsString(value))
      attributes.set(html::ATTR_STYLESET, text_of(c, value));
    else
      invalid_value(c, value, name, node);
    return;
  }
  // The name stays out of the collected list, and that is what makes apply_to_element remove the
  // attribute from an element that has it.
  if (JS_IsNull(value) || JS_IsUndefined(value)) return;
  if (!is_plain_value(value)) invalid_value(c, value, name, node);
  const html::symbol_v sym = attribute_symbol(name);
  if (is_state_attribute(name)) {
    if (JS_IsString(value)) {
      const tool::string t = from_js<tool::string>(c, value);
      // Just these three spellings switch the state off; any other string, "" and "0" included,
      // switches it on. The attribute is set as well: checked="no" gives state false and attribute
      // "no".
      const bool off = t.chars() == tool::make_slice("false") || t.chars() == tool::make_slice("no") ||
                       t.chars() == tool::make_slice("off");
      states.set(sym, tool::value(!off));
    } else {
      states.set(sym, from_js<tool::value>(c, value));
    }
  }
  attributes.set(sym, text_of(c, value));
}

void vnode_builder::add_kid(const hvalue& value) {
  xcontext& c = *context;
  // This test must precede the array test, since a virtual node is itself an array and would
  // otherwise be expanded into its tag, attributes and kids.
  if (is_vnode(c, value)) {
    if (is_fragment(c, value)) {
      const hvalue k = vnode_kids(c, value);
      // depth starts at 0, so 64 levels pass and the 65th throws. A nested builder starts at depth
      // + 1, so the limit counts across builders.
      if (depth >= max_kid_depth) throw om::type_error("JSX: kids nested too deep");
      ++depth;
      each_element(c, k, [&](uint32_t, const hvalue& item) { add_kid(item); });
      --depth;
      return;
    }
    vnode_builder nested(c, value, element.ptr());
    nested.depth = depth + 1;
    if (nested.depth > max_kid_depth) throw om::type_error("JSX: kids nested too deep");
    // Null comes back both for a fragment and for a node that resolved to nothing. Kids still held
    // by the nested builder are those a fragment had no parent to insert into, and this builder
    // takes them over.
    tool::handle<html::element> made = nested.render(false);
    if (made)
      kids.push(made.ptr());
    else
      for (const tool::handle<html::node>& k : nested.kids) kids.push(k);
    return;
  }
  if (JS_IsArray(c, value) > 0) {
    if (depth >= max_kid_depth) throw om::type_error("JSX: kids nested too deep");
    ++depth;
    each_element(c, value, [&](uint32_t, const hvalue& item) { add_kid(item); });
    --depth;
    return;
  }
  if (is_node_object(c, value)) {
    html::node* n = node_to_move(c, value);
    if (!n) throw om::type_error("Node was deleted");
    kids.push(n);
    return;
  }
  // Only false is dropped among the booleans; true, 0 and "" go on and become text nodes.
  if (value.is_void() || JS_IsNull(value) || JS_IsUndefined(value) || (JS_IsBool(value) && !JS_ToBool(c, value)))
    return;
  const tool::ustring t = text_of(c, value);
  // Room is asked for before the node is allocated, and the charge follows once kids holds the
  // node, so an error at either step leaves no unowned node.
  require_room(c, html::text_footprint(nullptr, size_t(t.length())));
  html::node* made = new html::text(t.chars());
  kids.push(made);
  charge_node(c, made);
}

// The result tells whether an array or fragment had items, not whether any reached the list:
// [null, false] adds nothing and answers true, while [] answers false.
bool append_kid_items(xcontext& c, const hvalue& kid, tool::array<hvalue>& list, int depth) {
  if (depth > max_kid_depth) throw om::type_error("JSX: kids nested too deep");
  bool counted = false;
  auto each = [&](const hvalue& arr) {
    each_element(c, arr, [&](uint32_t, const hvalue& item) {
      counted = true;
      append_kid_items(c, item, list, depth + 1);
    });
  };
  if (is_vnode(c, kid)) {
    if (!is_fragment(c, kid)) {
      list.push(kid);
      return false;
    }
    each(vnode_kids(c, kid));
    return counted;
  }
  if (JS_IsArray(c, kid) > 0) {
    each(kid);
    return counted;
  }
  if (kid.is_void() || JS_IsNull(kid) || JS_IsUndefined(kid) || (JS_IsBool(kid) && !JS_ToBool(c, kid))) return false;
  list.push(kid);
  return false;
}

tool::handle<html::element> vnode_builder::render(bool prepend) {
  xcontext& c = *context;
  html::view* v = c.get_view();
  const hvalue call_site = node;
  // Signals read while this node renders are recorded in this scope's frame. A nested builder's
  // render installs its own, so each component host observes what its own render read.
  render_scope scope(c);
  // node is replaced by what the component renders, and element may be set to the component's
  // host. call_site keeps the original node for note_component_host.
  node = render_component(c, node, element, parent);
  if (!is_vnode(c, node)) return nullptr;
  bool fragment_mode = false;
  if (!element) {
    if (is_fragment(c, node)) {
      fragment_mode = true;
      element = parent;
    } else {
      require_room(c, sizeof(html::element));
      element = new html::element(html::tag::symbol_of(vnode_tag_text(c, node), true));
    }
  }
  // the parent's content changes once, however many kids go in
  html::view_stack_guard batch(fragment_mode ? v : nullptr, element.ptr());
  // A node with a string tag resolves to itself and compares equal to call_site, so only a
  // component's element gets the host notes.
  const bool rendering = !(node == call_site) && element.ptr() != parent.ptr();
  if (!fragment_mode) {
    // Null selects the element already chosen above. Its attributes are in place before its kids
    // are built.
    apply_to_element(nullptr);
    // The script's set becomes the element's own, unless the element
    // already has a set of its own; one it only took from its parent gives
    // way.
    if (style_set && (!element->style_set || element->style_set->element != element.ptr()))
      html::assign_style_bag(element, style_set);
  }
  const tool::array<hvalue> items = morph_kids(c, node, element.ptr());
  for (const hvalue& item : items) add_kid(item);
  if (element && kids.size()) {
    if (prepend)
      element->insert_children(0, kids, v);
    else
      element->append_children(kids, v);
    // Once inserted, the kids must leave the list: for a fragment this function answers null, and
    // add_kid would otherwise collect them from the nested builder a second time.
    kids.clear();
  }
  if (!fragment_mode) charge_node(c, element);
  if (rendering && !fragment_mode) note_component_host(c, element, call_site, scope.frame);
  scope.frame.signals.clear();
  if (fragment_mode) return nullptr;
  return element;
}

void vnode_builder::apply_to_element(html::element* e) {
  xcontext& c = *context;
  if (e) {
    element = e;
    if (!is_vnode(c, node)) return;
  }
  if (!element) return;
  html::view* v = c.get_view();
  const hvalue atts = vnode_atts(c, node);
  // This pass only sorts the attributes into the builder's parts; the element is changed further
  // down, after function attributes have added their results.
  each_own_property(c, atts, [&](JSAtom key, const hvalue& value) {
    const atom_name name(c, key);
    apply_property(name.text, value);
  });
  hvalue self;
  auto object = [&]() -> JSValueConst {
    if (self.is_void()) self = hvalue(element_object(c, element));
    return self;
  };
  // handlers may add handlers (a function's result is sorted again): walk a copy
  const tool::dictionary<tool::string, hvalue> taken = handlers;
  for (int i = 0; i < taken.size(); ++i) {
    // The name and function come from the copy, so they stay valid while apply_property writes
    // into handlers.
    const tool::slice<char> name = taken.key(i).chars();
    const hvalue& fn = taken.value(i);
    const bool window_level = starts_with(name, "window-on", 9);
    if (window_level || starts_with(name, "on", 2)) {
      // "window-onresize" loses 9 characters and "onclick" loses 2, leaving "resize" and "click".
      const tool::ustring event = tool::utf8_to_ustring(
          tool::slice<char>(name.start + (window_level ? 9 : 2), name.length - (window_level ? 9 : 2)));
      if (window_level && !v) continue;
      tool::handle<html::event_handler_list>& owner_list = window_level ? v->global_handlers : element->handlers;
      if (!owner_list) owner_list = new html::event_handler_list();
      tool::array<tool::handle<html::subscription>>& list = owner_list->subscriptions;
      // Built with handler 0 just to have the event text split into group, code and name for the
      // comparison below.
      const html::subscription pattern(0, event.chars(), tool::slice<char16_t>());
      html::subscription* found = nullptr;
      // A handler with a selector is never matched. The view's list is shared by all elements, so
      // a window-level match must also have this element as its owner, or one element would
      // replace another's handler.
      for (const tool::handle<html::subscription>& s : list)
        if (s->event_group._v == pattern.event_group._v && s->event_code._v == pattern.event_code._v &&
            s->event_name == pattern.event_name && !s->selector.length() &&
            (!window_level || s->owner.ptr() == element.ptr()))
          found = s.ptr();
      if (!found) {
        tool::handle<html::subscription> s(
            new html::subscription(uint64_t(JS_DupValue(c, fn)), event.chars(), tool::slice<char16_t>()));
        s->owner = element.ptr();
        list.push(s);
        if (!window_level) element->note_subscription(s->event_group.val(), s->event_code.val());
      } else {
        // Swapping the function in the existing subscription lets an element be rendered again
        // without the event firing twice. The subscription gets its own reference to the function.
        found->handler.set(uint64_t(JS_DupValue(c, fn)));
      }
      continue;
    }
    if (name == tool::make_slice("var")) {
      // A "var" function gets the element's script object as its argument with null as `this`, and
      // its result is not used.
      JSValueConst arg = object();
      hvalue r(JS_Call(c, fn, JS_NULL, 1, &arg));
      c.schedule_pending_jobs();
      if (JS_IsException(r)) throw exec_exception();
      continue;
    }
    // Other functions are called with the element as `this` and compute the attribute's value.
    // Jobs are scheduled before the exception test, so those queued by a throwing function are not
    // left waiting.
    hvalue r(JS_Call(c, fn, object(), 0, nullptr));
    c.schedule_pending_jobs();
    if (JS_IsException(r)) throw exec_exception();
    if (!JS_IsFunction(c, r)) apply_property(name, r);
  }
  // The user's edit of a focused field wins over the rendered value.
  element->apply_state_object(v, tool::slice<html::state_entry>(states.items), true,
                              [&c](html::element* e, const tool::value& data) {
                                hvalue obj(element_object(c, e));
                                // JS_SetPropertyStr takes over the value made by to_js, so there
                                // is nothing to free here.
                                if (JS_IsObject(obj)) JS_SetPropertyStr(c, obj, "data", c.to_js(data));
                              });
  // the collected list replaces the element's: what it lacks goes; the
  // budget is asked for the list before any of it is set
  require_attrs_room(c, element, attributes);
  // The walk goes backwards because remove_attr shortens the list; going forwards would skip the
  // item after each removal.
  for (int i = element->attributes.size() - 1; i >= 0; --i) {
    const html::symbol_v sym = element->attributes.items[i].name;
    if (!attributes.exists(sym)) html::remove_attr(element, sym, v);
  }
  for (const html::attribute_bag::item& it : attributes.items) html::set_attr(element, it.name, it.value, v);
  charge_node(c, element);
  // A style object comes last, after the loops above have settled the "style" attribute.
  if (JS_IsObject(style)) apply_style_object(c, element, style);
}

void note_component_host(xcontext& c, html::element* e, const hvalue& call_site, render_frame& frame) {
  hvalue obj(element_object(c, e));
  if (JS_IsObject(obj)) {
    const binding_atoms& a = c.atoms();
    JS_SetProperty(c, obj, a.symbol_factory, vnode_tag(c, call_site).detach());
    const hvalue props = vnode_atts(c, call_site);
    // JS_SetProperty consumes the value it is given while props gives back its own reference, so a
    // duplicate is passed.
    JS_SetProperty(c, obj, a.symbol_props, props.is_void() ? JS_UNDEFINED : JS_DupValue(c, props));
    if (frame.signals.size()) {
      const hvalue k = vnode_kids(c, call_site);
      JS_SetProperty(c, obj, a.symbol_kids, k.is_void() ? JS_UNDEFINED : JS_DupValue(c, k));
      // Observing ties the element to every signal its render read; the stored kids are needed
      // only for such hosts, to render them again with the same input.
      for (const tool::handle<signal>& s : frame.signals) s->add_observing_element(e);
    }
  }
  frame.signals.clear();
}

// The builder starts with empty collections, so attributes the node no longer names are removed
// from the element. Kids are not touched, as render is not called.
void reapply_attributes(xcontext& c, html::element* e, const hvalue& node) {
  vnode_builder b(c, node, e->parent_element());
  b.apply_to_element(e);
}

}  // namespace dvjs
