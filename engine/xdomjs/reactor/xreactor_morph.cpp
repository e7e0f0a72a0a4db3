// Element morphing: an existing element tree takes the shape of a virtual
// node, keeping every node that matches by kind, tag, identity key and
// component, moving nodes where the order changed and making, replacing
// or removing only what does not match.
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/document/xnode_budget.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/element/xelement_members.h"
#include "engine/xdomjs/reactor/xreactor.h"
#include "engine/xdomjs/reactor/xreactor_walk.h"

namespace dvjs {

namespace {

using node_handle = tool::handle<html::node>;

// The view that shows a node: a script may morph an element of another
// window's document, and that window's view is the one to hear of it.
html::view* view_showing(xcontext& c, html::node* n) {
  html::view* v = n ? n->get_view() : nullptr;
  return v ? v : c.get_view();
}

// An identity key: defined or not; two defined keys compare exactly.
struct key_text {
  bool defined = false;
  tool::ustring text;
  bool same_as(const key_text& o) const { return text == o.text; }
  bool empty() const { return !defined || !text.length(); }
};

bool is_defined(const hvalue& v) { return v.is_defined(); }

bool valued_by_value(html::tag_id t) { return t.val() == html::tag::T_BUTTON || t.val() == html::tag::T_OPTION; }

// The key of an attributes object for a tag: "id", "key", "value"
// (BUTTON and OPTION only), "name".
key_text key_of_attributes(xcontext& c, const hvalue& atts, html::tag_id tag) {
  key_text k;
  if (!JS_IsObject(atts)) return k;
  const binding_atoms& a = c.atoms();
  for (JSAtom name : {a.id, a.key, a.value, a.name}) {
    if (name == a.value && !valued_by_value(tag)) continue;
    hvalue v(JS_GetProperty(c, atts, name));
    if (JS_IsException(v)) throw exec_exception();
    if (!JS_IsUndefined(v)) {
      k.defined = true;
      k.text = from_js<tool::ustring>(c, v);
      return k;
    }
  }
  return k;
}

html::tag_id item_tag(xcontext& c, const hvalue& item) { return html::tag::symbol_of(vnode_tag_text(c, item), true); }

key_text item_key(xcontext& c, const hvalue& item) {
  if (!is_vnode(c, item)) return key_text();
  return key_of_attributes(c, vnode_atts(c, item), item_tag(c, item));
}

bool key_attribute(const html::element* e, tool::ustring& out) {
  for (int sym : {int(html::ATTR_ID), int(html::ATTR_KEY), int(html::ATTR_VALUE), int(html::ATTR_NAME)}) {
    if (sym == html::ATTR_VALUE && !valued_by_value(e->tag)) continue;
    const int i = e->attributes.find(html::symbol_v(sym));
    if (i >= 0) {
      out = e->attributes.items[i].value;
      return true;
    }
  }
  return false;
}

key_text element_key(const html::element* e) {
  key_text k;
  k.defined = key_attribute(e, k.text);
  return k;
}

// The element's script object when it has one (no new object is made).
hvalue existing_object(xcontext& c, const html::element* e) {
  const html::script_value& held = e->script_object;
  if (held.is_void() || held.is_undefined()) return hvalue();
  return hvalue(c, JSValue(held.word()));
}

key_text component_key(xcontext& c, const html::element* e) {
  const hvalue obj = existing_object(c, e);
  if (!JS_IsObject(obj)) return key_text();
  hvalue props(JS_GetProperty(c, obj, c.atoms().symbol_props));
  if (JS_IsException(props)) throw exec_exception();
  return key_of_attributes(c, props, e->tag);
}

hvalue factory_of(xcontext& c, const html::element* e) {
  const hvalue obj = existing_object(c, e);
  if (!JS_IsObject(obj)) return hvalue();
  hvalue f(JS_GetProperty(c, obj, c.atoms().symbol_factory));
  if (JS_IsException(f)) throw exec_exception();
  return f;
}

int kind_of(xcontext& c, const hvalue& item) { return is_vnode(c, item) ? 1 : 3; }
int kind_of(const html::node* n) { return n->is_element() ? 1 : 3; }

tool::ustring item_text(xcontext& c, const hvalue& item) {
  return JS_IsString(item) ? from_js<tool::ustring>(c, item) : tool::ustring();
}

// The type attribute: defined when present (an empty one too).
key_text item_type(xcontext& c, const hvalue& item) {
  key_text k;
  const hvalue atts = vnode_atts(c, item);
  if (!JS_IsObject(atts)) return k;
  hvalue v(JS_GetProperty(c, atts, c.atoms().type));
  if (JS_IsException(v)) throw exec_exception();
  if (JS_IsUndefined(v)) return k;
  k.defined = true;
  k.text = from_js<tool::ustring>(c, v);
  return k;
}

key_text element_type(const html::element* e) {
  key_text k;
  const int i = e->attributes.find(html::ATTR_TYPE);
  if (i < 0) return k;
  k.defined = true;
  k.text = e->attributes.items[i].value;
  return k;
}

html::element* child_element_parent(html::node* n) { return n ? n->parent_element() : nullptr; }

// The node is still the target's child at `i`: scripts the morph ran may
// have moved it.
bool in_place(const html::element* target, int i, const html::node* n) {
  return i >= 0 && i < target->children.size() && target->children[i].ptr() == n;
}

}  // namespace

class vnode_morpher {
 public:
  vnode_morpher(xcontext& ctx, html::morph_options& o) : c(ctx), options(&o) {}

  node_handle morph_node(html::node* dst, const hvalue& item, bool root);
  void morph_children(const hvalue& item, html::element* e);
  void morph_content(const hvalue& item, html::node* n);
  bool is_same_node(html::node* n, const hvalue& item);
  bool is_same_component(html::node* n, const hvalue& item);

  xcontext& c;
  html::morph_options* options;
};

node_handle vnode_morpher::morph_node(html::node* dst, const hvalue& item, bool root) {
  (void)root;
  if (!dst) return is_defined(item) ? create_morph_node(c, item, nullptr) : node_handle();
  if (!is_defined(item)) return node_handle();
  const node_handle keep(dst);
  hvalue resolved = item;
  if (kind_of(c, item) == 1 && dst->is_element()) {
    tool::handle<html::element> host(static_cast<html::element*>(dst));
    render_scope scope(c);
    resolved = render_component(c, item, host, dst->parent_element());
    if (!is_defined(resolved)) return node_handle();
    // a component rendered in place is a host like one the render step makes
    if (!JS_IsString(vnode_tag(c, item)) && is_vnode(c, resolved) && host.ptr() == dst)
      note_component_host(c, host, item, scope.frame);
  }
  html::view* v = view_showing(c, dst);
  if (kind_of(c, resolved) == 1 && dst->is_element()) {
    html::element* e = static_cast<html::element*>(dst);
    html::view_stack_guard batch(v, e);
    morph_children(resolved, e);
    morph_content(resolved, e);
    return keep;
  }
  html::view_stack_guard batch(v, child_element_parent(dst));
  morph_content(resolved, dst);
  return keep;
}

void vnode_morpher::morph_content(const hvalue& item, html::node* n) {
  if (n->is_element()) {
    if (is_vnode(c, item)) reapply_attributes(c, static_cast<html::element*>(n), item);
    return;
  }
  const tool::ustring now = item_text(c, item);
  if (now == n->get_text()) return;
  if (!options->can_set_text(n, now.chars())) return;
  if (n->is_text()) require_room(c, n, html::text_footprint(static_cast<html::text*>(n), size_t(now.length())));
  n->set_text(now.chars(), view_showing(c, n));
  charge_node(c, n);
}

bool vnode_morpher::is_same_node(html::node* n, const hvalue& item) {
  if (kind_of(n) != kind_of(c, item)) return false;
  if (kind_of(n) == 3) return item_text(c, item) == n->get_text();
  const html::element* e = static_cast<const html::element*>(n);
  const hvalue tag = vnode_tag(c, item);
  if (JS_IsString(tag)) {
    if (item_tag(c, item).val() != e->tag.val()) return false;
    const key_text ik = item_key(c, item), ek = element_key(e);
    if (ik.defined && ek.defined) return ik.same_as(ek);
    const key_text it = item_type(c, item), et = element_type(e);
    if (it.defined && et.defined) return it.same_as(et);
    return true;
  }
  const hvalue factory = factory_of(c, e);
  if (!JS_IsFunction(c, factory) || !JS_IsFunction(c, tag) || !JS_IsSameFunction(c, factory, tag)) return false;
  const key_text ik = item_key(c, item), ck = component_key(c, e);
  if ((ik.defined || ck.defined) && !(ik.defined && ck.defined && ik.same_as(ck))) return false;
  return true;
}

bool vnode_morpher::is_same_component(html::node* n, const hvalue& item) {
  if (!n->is_element() || !is_vnode(c, item)) return false;
  const html::element* e = static_cast<const html::element*>(n);
  if (!item_key(c, item).empty() || !element_key(e).empty()) return false;
  const hvalue factory = factory_of(c, e);
  return JS_IsObject(factory) && factory == vnode_tag(c, item);
}

void vnode_morpher::morph_children(const hvalue& item, html::element* element) {
  html::element* target = morph_target(c, element);
  if (!is_defined(item) || !target) return;
  const tool::handle<html::element> hold(target);
  html::view* v = view_showing(c, target);
  tool::array<hvalue> list = morph_kids(c, item, target);
  int count = 0;
  // What leaves the tree goes to the context's sweep when the level is
  // done, after the view has been told (its records may still hold them).
  taken_out out(c);
  // Removed children tell the view once, when the level is done, not after
  // each. Every child left is restyled then: those before the first removal
  // count from a new end (:last-child, :nth-last-child).
  struct removals {
    html::view* v;
    html::element* target;
    taken_out& out;
    bool any = false;
    void remove(html::node* n) {
      const tool::handle<html::node> keep(n);
      out.note(n);
      n->detach(true, nullptr);
      any = true;
      if (v && n->is_element()) v->notify_element_detached(static_cast<html::element*>(n));
    }
    ~removals() {
      if (any) html::note_children_removed(target, v);
    }
  } removed{v, target, out};
  auto replace = [&](html::node* old, html::node* n) {
    out.note(old);
    html::replace_child(target, old, n, v);
  };
  auto child_at = [&](int i) -> html::node* {
    return i < target->children.size() ? target->children[i].ptr() : nullptr;
  };
  for (int i = 0;; ++i) {
    const node_handle dst(child_at(i));
    const int j = i - count;
    const hvalue cur = j < list.size() ? list[j] : hvalue();
    if (!dst && cur.is_void()) break;
    if (cur.is_void()) {  // a surplus child
      removed.remove(dst);
      --i;
      continue;
    }
    if (dst && is_same_node(dst, cur)) {
      if (kind_of(c, cur) != 1) continue;
      const node_handle n = morph_node(dst, cur, false);
      if (!in_place(target, i, dst)) return;
      // a component that resolved to nothing keeps its child
      if (n && n.ptr() != dst.ptr()) replace(dst, n);
      continue;
    }
    if (dst) {
      // the next child is the item's: this one is out of place, not every
      // child after it. Wanted later, it goes to the end, where the items
      // still to come reach it; else it goes. (One row moved or removed
      // then costs one edit instead of moving each row behind it.)
      if (i + 1 < target->children.size() && is_same_node(target->children[i + 1], cur)) {
        bool wanted = false;
        for (int k = j + 1; k < list.size() && !wanted; ++k) wanted = is_same_node(dst, list[k]);
        if (!in_place(target, i, dst)) return;
        if (wanted)
          target->insert_child(target->children.size(), dst, v);
        else
          removed.remove(dst);
        --i;
        continue;
      }
      html::node* q = nullptr;
      for (int k = i + 1; k < target->children.size() && !q; ++k)
        if (is_same_node(target->children[k], cur)) q = target->children[k];
      if (q) {
        const node_handle keep_q(q);
        const node_handle n = morph_node(q, cur, false);
        if (!in_place(target, i, dst) || !n) {
          if (!in_place(target, i, dst)) return;
          list.remove(j);  // nothing to move: the same child meets the next item
          --i;
          continue;
        }
        target->insert_child(i, n, v);
        continue;
      }
      bool wanted_later = false;
      for (int k = j + 1; k < list.size() && !wanted_later; ++k) wanted_later = is_same_node(dst, list[k]);
      if (wanted_later) {
        const node_handle n = create_morph_node(c, cur, target);
        if (!in_place(target, i, dst)) return;
        list.remove(j);
        if (n) {
          target->insert_child(i, n, v);
          ++count;
        } else {
          --i;  // an item that makes no node is dropped; the child meets the next one
        }
        continue;
      }
      if (is_same_component(dst, cur)) {
        const node_handle n = morph_node(dst, cur, false);
        if (!in_place(target, i, dst)) return;
        if (n && n.ptr() != dst.ptr()) replace(dst, n);
        continue;
      }
      if (kind_of(dst) == 3 && kind_of(c, cur) == 3) {
        // a text meets a string: its characters change in place
        morph_content(cur, dst);
        continue;
      }
      const node_handle n = create_morph_node(c, cur, target);
      if (!in_place(target, i, dst)) return;
      if (n) {
        replace(dst, n);
      } else {
        list.remove(j);  // dropped, so the following children are kept
        --i;
      }
      continue;
    }
    const node_handle n = create_morph_node(c, cur, target);
    if (n) {
      list.remove(j);
      target->insert_child(target->children.size(), n, v);
      ++count;
    }
  }
}

}  // namespace dvjs

namespace html {

namespace {
element* as_element(node* n) { return n && n->is_element() ? static_cast<element*>(n) : nullptr; }
}  // namespace

node* dom_morph_source::child_at(dvjs::xcontext&, node* n, int index) {
  element* e = as_element(n);
  return e && index >= 0 && index < e->children.size() ? e->children[index].ptr() : nullptr;
}

int dom_morph_source::child_count(dvjs::xcontext&, node* n) {
  element* e = as_element(n);
  return e ? e->children.size() : 0;
}

int dom_morph_source::node_type(dvjs::xcontext&, node* n) { return as_element(n) ? 1 : 3; }

symbol_v dom_morph_source::tag(dvjs::xcontext&, node* n) {
  element* e = as_element(n);
  return e ? symbol_v(e->tag.val()) : symbol_v(0);
}

tool::ustring dom_morph_source::text(dvjs::xcontext&, node* n) {
  return n && !n->is_element() ? tool::ustring(n->get_text()) : tool::ustring();
}

bool dom_morph_source::key(dvjs::xcontext&, node* n, tool::ustring& out) {
  element* e = as_element(n);
  return e && dvjs::key_attribute(e, out);
}

void dom_morph_source::remove_child(dvjs::xcontext&, node* source, int index) {
  element* e = as_element(source);
  if (!e || index < 0 || index >= e->children.size()) return;
  const tool::handle<node> keep(e->children[index]);
  keep->detach(false, nullptr);
}

bool dom_morph_source::copy_attributes(dvjs::xcontext& c, node* source, element* target, bool keep_id) {
  static const attribute_bag none;
  element* from = as_element(source);
  const attribute_bag& list = from ? from->attributes : none;
  if (!target || list == target->attributes) return false;
  return morph_attributes(target, list, !keep_id, dvjs::view_showing(c, target));
}

}  // namespace html

namespace dvjs {

tool::handle<html::node> morph_element(xcontext& c, html::element* e, const hvalue& node,
                                       html::morph_options& options) {
  vnode_morpher m(c, options);
  const tool::handle<html::element> hold(e);
  html::view_stack_guard batch(view_showing(c, e), e);
  if (options.children_only & 0xFF) {
    m.morph_children(node, e);
    return node_handle(e);
  }
  return m.morph_node(e, node, true);
}

namespace {

void flatten_into(xcontext& c, const hvalue& kids, html::element* parent, tool::array<hvalue>& out, int depth) {
  if (depth > max_kid_depth) throw om::type_error("JSX: kids nested too deep");
  each_element(c, kids, [&](uint32_t, const hvalue& k) {
    hvalue kid = k;
    if (is_vnode(c, kid)) expand_function_component(c, kid, parent);
    if (is_vnode(c, kid)) {
      if (is_fragment(c, kid))
        flatten_into(c, vnode_kids(c, kid), parent, out, depth + 1);
      else
        out.push(kid);
      return;
    }
    if (JS_IsArray(c, kid) > 0) {
      flatten_into(c, kid, parent, out, depth + 1);
      return;
    }
    if (JS_IsString(kid)) {
      out.push(kid);
      return;
    }
    if (kid.is_void() || JS_IsUndefined(kid) || JS_IsNull(kid) || (JS_IsBool(kid) && !JS_ToBool(c, kid))) return;
    hvalue text(JS_ToString(c, kid));
    if (JS_IsException(text)) throw exec_exception();
    out.push(text);
  });
}

}  // namespace

tool::array<hvalue> flatten_kids(xcontext& c, const hvalue& kids, html::element* parent) {
  tool::array<hvalue> out;
  flatten_into(c, kids, parent, out, 0);
  return out;
}

tool::array<hvalue> morph_kids(xcontext& c, const hvalue& node, html::element* parent) {
  if (!is_vnode(c, node)) return tool::array<hvalue>();
  const hvalue kids = vnode_kids(c, node);
  if (kids.is_void()) return tool::array<hvalue>();
  return flatten_kids(c, kids, parent);
}

tool::handle<html::node> create_morph_node(xcontext& c, const hvalue& item, html::element* parent) {
  if (!is_vnode(c, item)) {
    const tool::ustring t = item_text(c, item);
    require_room(c, html::text_footprint(nullptr, size_t(t.length())));
    node_handle made(new html::text(t.chars()));
    charge_node(c, made);
    return made;
  }
  vnode_builder b(c, item, parent);
  return node_handle(b.render(false).ptr());
}

html::element* morph_target(xcontext& c, html::element* e) {
  html::view* v = view_showing(c, e);
  // The style names the behaviors that may hold the content. An element
  // whose style was only reset (a sibling went, its place changed) keeps
  // the behaviors its last style attached, so it is resolved again only
  // when it never was; the view resolves the others when it lays them out.
  if (v && e->c_style.ptr() == html::null_style() && (!e->prev_style || e->prev_style.ptr() == html::null_style()))
    e->ensure_style_for(v, nullptr);
  const uint32_t mode = (e->flags.layout_bits & html::LF_CONTENT_MODE_MASK) >> html::LF_CONTENT_MODE_SHIFT;
  if (mode == 1) return nullptr;
  if (mode == 2) return e;
  // A behavior that names no content root keeps its content as its own (a
  // text input's text node): nothing below it is morphed.
  if (e->behaviors) return e->behaviors->get_content_root(e);
  return e;
}

}  // namespace dvjs
