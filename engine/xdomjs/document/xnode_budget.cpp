#include "engine/xdomjs/document/xnode_budget.h"

#include <cstring>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_text.h"
#include "engine/xdomjs/xjs_errors.h"

namespace dvjs {

tool::memory_account* budget_of(xcontext& c) {
  html::document* d = c.get_document();
  return d ? d->memory_budget.ptr() : nullptr;
}

void require_room(xcontext& c, size_t bytes) {
  if (!html::fits(budget_of(c), bytes)) throw om::out_of_memory();
}

void require_room(xcontext& c, const html::node* n, size_t footprint) {
  if (!html::fits(budget_of(c), n, footprint)) throw om::out_of_memory();
}

void charge_node(xcontext& c, html::node* n) {
  if (tool::memory_account* a = budget_of(c)) html::recharge(a, n);
}

void charge_subtree(xcontext& c, html::node* n) {
  if (tool::memory_account* a = budget_of(c)) html::recharge_subtree(a, n);
}

void require_attr_room(xcontext& c, const html::element* e, html::symbol_v name, size_t units) {
  if (!budget_of(c)) return;
  const tool::ustring* old = e->attributes.value_of(name);
  require_room(c, e,
               html::own_footprint(e) + html::attribute_footprint(units) -
                   (old ? html::attribute_footprint(size_t(old->length())) : 0));
}

void require_attrs_room(xcontext& c, const html::element* e, const html::attribute_bag& list) {
  if (!budget_of(c)) return;
  // the element's own footprint holds its present pairs: theirs go, the
  // list's come
  size_t footprint = html::own_footprint(e);
  for (const html::attribute_bag::item& it : e->attributes.items)
    footprint -= html::attribute_footprint(size_t(it.value.length()));
  for (const html::attribute_bag::item& it : list.items)
    footprint += html::attribute_footprint(size_t(it.value.length()));
  require_room(c, e, footprint);
}

bool set_attr_within_budget(xcontext& c, html::element* e, html::symbol_v name, const tool::ustring& value,
                            html::view* v) {
  require_attr_room(c, e, name, size_t(value.length()));
  const bool changed = html::set_attr(e, name, value, v);
  charge_node(c, e);
  return changed;
}

size_t markup_footprint_bound(tool::slice<char> markup) {
  // an element the markup opens may bring the few the tree builder implies
  // around it (a table's body and row, say); an end tag opens none, and a
  // comment or declaration makes one node at most
  constexpr size_t elements_per_tag = 3;
  size_t tags = 0;
  for (const char *p = markup.start, *end = markup.start + markup.length; p < end;) {
    const char* at = static_cast<const char*>(memchr(p, '<', size_t(end - p)));
    if (!at) break;
    if (at + 1 < end && at[1] != '/') ++tags;
    p = at + 1;
  }
  // an attribute takes two bytes at least (a space and a letter)
  const size_t units = markup.length;
  return (tags * elements_per_tag + 1) * (sizeof(html::element) + sizeof(tool::handle<html::node>)) +
         (tags + 1) * html::text_footprint(nullptr, 0) + (units / 2 + 1) * html::attribute_footprint(0) +
         units * (sizeof(char16_t) + html::text_layout_bytes_per_unit);
}

}  // namespace dvjs
