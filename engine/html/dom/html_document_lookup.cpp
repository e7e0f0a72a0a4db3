// The smaller services of a document that other parts of the engine call by
// name: its language and theme, element lookup by id with its cache, BODY
// and HEAD made on demand, the entities of its markup, the guard against
// recursive style expressions, its focus rule and attribute descriptions.
#include "engine/gool/gool_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"

namespace html {

tool::ustring document::get_lang() {
  tool::ustring lang = element::get_lang();
  if (lang.length()) return lang;
  html::view* v = get_view();
  return v ? v->get_lang() : tool::ustring();
}

tool::ustring document::get_theme() {
  tool::ustring theme = element::get_theme();
  if (theme.length()) return theme;
  html::view* v = get_view();
  return v ? v->get_theme() : tool::ustring();
}

element* document::find_by_id(const tool::ustring& id) {
  tool::weak_handle<element> cached;
  if (ids.find(id, cached) && cached.ptr()) return cached.ptr();
  each_filtered_element walk(
      nullptr, this, [](void*, element*) { return true; }, [](void*, element* e) { return e->is_document(); }, false);
  element* e;
  element* found = nullptr;
  while (walk(e)) {
    const tool::ustring own = e->get_id_attr();
    if (!own.length()) continue;
    ids[own] = e;
    if (own == id) {
      found = e;
      break;
    }
  }
  return found;
}

void document::index_ids() {
  tool::array<element*> found;
  each_filtered_element walk(
      nullptr, this, [](void*, element*) { return true; }, [](void*, element* e) { return e->is_document(); }, false);
  for (element* e; walk(e);)
    if (e->attributes.exists(ATTR_ID)) found.push(e);
  tool::hash_table<tool::ustring, tool::weak_handle<element>> fresh(uint32_t(tool::max(32, found.size() * 2)));
  for (element* e : found) {
    bool created = false;
    tool::weak_handle<element>& slot = fresh.get_or_create(e->get_id_attr(), created);
    if (created) slot = e;
  }
  ids.swap(fresh);
}

element* document::indexed_id(const tool::ustring& id) const {
  tool::weak_handle<element> held;
  return ids.find(id, held) ? held.ptr() : nullptr;
}

void document::forget_id(element* e, const tool::ustring& id) {
  // Emptied, not removed: a removal renumbers every entry after it, a walk
  // of the whole index each time an id goes.
  if (find_by_id(id) == e) ids[id] = tool::weak_handle<element>();
}

namespace {

element* child_or_new(document* d, tool::weak_handle<element>& cache, int t) {
  if (element* e = cache.ptr()) return e;
  for (const tool::handle<node>& c : d->children) {
    if (c->is_element() && static_cast<element*>(c.ptr())->tag.val() == t) {
      cache = static_cast<element*>(c.ptr());
      return cache.ptr();
    }
  }
  // A document still being read in slices gets the one its markup makes,
  // if it has one (html_sliced_load.h).
  if (d->held_in_slices) return nullptr;
  tool::handle<element> e = new element(tag_id(t));
  d->append_child(e, nullptr);
  cache = e.ptr();
  return e;
}

}  // namespace

element* document::get_body() { return child_or_new(this, body, tag::T_BODY); }

element* document::get_head() { return child_or_new(this, head, tag::T_HEAD); }

void document::define_entity(const tool::string& name, const tool::ustring& value) {
  bool created;
  tool::ustring& slot = entities.get_or_create(name, created);
  if (created) slot = value;
}

bool document::resolve_entity(const tool::string& name, tool::ustring& value) {
  if (entities.find(name, value)) return true;
  if (const element* frame = parent_element()) {
    if (document* outer = frame->get_document()) return outer->resolve_entity(name, value);
  }
  static const tool::ustring cmd_mod(u"Ctrl");
  static const tool::ustring shift_mod(u"Shift");
  if (name == "platform-cmd-mod") {
    value = cmd_mod;
    return true;
  }
  if (name == "platform-shift-mod") {
    value = shift_mod;
    return true;
  }
  return false;
}

bool document::enter_evaluation(element* e, const void* expression) {
  for (int i = evaluation_stack.size() - 1; i >= 0; --i)
    if (evaluation_stack[i].first == e && evaluation_stack[i].second == expression) return false;
  evaluation_stack.push(tool::pair<element*, const void*>(e, expression));
  return true;
}

void document::leave_evaluation(element* e, const void* expression) {
  for (int i = evaluation_stack.size() - 1; i >= 0; --i) {
    if (evaluation_stack[i].first == e && evaluation_stack[i].second == expression) {
      evaluation_stack.remove(i);
      return;
    }
  }
  TOOL_ASSERT(false);  // a leave without its enter
}

bool document::is_focusable(html::view* v, element* ancestor) {
  if (has_state(STATE_DISABLED)) return false;
  // Visible up to the ancestor: every element on the way, the popups and
  // the ancestor itself ending the walk.
  for (element* e = this; e && e != ancestor; e = e->parent_element()) {
    if (e->has_state(STATE_POPUP)) break;
    if (!e->is_visible()) return false;
  }
  return true;
}

namespace {

void set_named(attribute_bag& bag, const tool::value& key, const tool::value& v) {
  const tool::string name = tool::to_utf8(key.to_string());
  bag.set(gool::symbol_of(name), v.to_string());
}

}  // namespace

bool document::apply_attributes(const tool::value& description, attribute_bag& bag) {
  if (description.is_string()) {
    set_named(bag, description, tool::value(tool::ustring()));
    return true;
  }
  if (description.is_array()) {
    const tool::array_value* a = description.get_array();
    if (!a || a->elements.size() != 2) return false;
    set_named(bag, a->elements[0], a->elements[1]);
    return true;
  }
  if (description.is_map()) {
    const tool::function_value* m = description.get_map();
    for (int i = 0; m && i < m->params.size(); ++i) set_named(bag, m->params.key(i), m->params.value(i));
    return true;
  }
  if (description.is_object_proxy()) {
    struct target {
      attribute_bag* bag;
    } t{&bag};
    description.get_object_proxy()->visit(
        [](void* ctx, const tool::value& key, const tool::value& item) {
          set_named(*static_cast<target*>(ctx)->bag, key, item);
          return true;
        },
        &t);
    return true;
  }
  if (tool::object* o = description.get_object()) {
    // An object lists its keys; each key's item is its value.
    struct keys : tool::enumerator {
      tool::array<tool::value> list;
      bool item(const tool::value& v) override {
        list.push(v);
        return true;
      }
    } k;
    o->enumerate(k);
    for (const tool::value& key : k.list) {
      tool::value item;
      if (o->get_item(key, item)) set_named(bag, key, item);
    }
    return true;
  }
  return false;
}

}  // namespace html
