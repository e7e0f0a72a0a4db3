#include "engine/html/behaviors/editing/html_normalize_document.h"

#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/dom/html_wrap_text_runs.h"

namespace html {
namespace behavior {

namespace {

bool is_white_space_text(const node* n) {
  if (!n->is_text()) return false;
  for (char16_t c : static_cast<const text*>(n)->chars)
    if (!tool::is_space(c)) return false;
  return true;
}

// Joins every text with the texts that follow it directly, in document
// order, without recursion.
void merge_adjacent_texts(element* root) {
  tool::array<element*> pending;
  pending.push(root);
  while (pending.size()) {
    element* e = pending.pop();
    for (int i = 0; i < e->children.size(); ++i) {
      node* c = e->children[i];
      if (c->is_element()) {
        pending.push(static_cast<element*>(c));
        continue;
      }
      if (!c->is_text()) continue;
      text* t = static_cast<text*>(c);
      while (i + 1 < e->children.size() && e->children[i + 1]->is_text()) {
        const tool::handle<node> next = e->children[i + 1];
        t->chars.push(static_cast<text*>(next.ptr())->chars);
        next->detach(true, nullptr);
      }
    }
  }
}

}  // namespace

bool normalize_document(view* v, element* e) {
  element* d = e ? e->first_element_child() : nullptr;
  if (!d || !d->is_document()) return false;
  tool::handle<element> head = find_first(v, d, tool::make_slice(u"head"), false, false);
  tool::handle<element> body = find_first(v, d, tool::make_slice(u"body"), false, false);
  tool::array<tool::handle<element>> matches;
  find_all(v, matches, d, tool::make_slice(u"style,link,meta,title,base"), false);
  tool::array<tool::handle<node>> strays;
  for (const tool::handle<element>& m : matches) {
    if (head && m->is_descendant_of(head, false)) continue;
    strays.push(m.ptr());
    node* next = m->next_sibling();
    if (next && is_white_space_text(next)) strays.push(next);
  }
  bool broken = false;
  for (const tool::handle<node>& c : d->children) {
    if (c->is_comment() || is_white_space_text(c)) continue;
    if (c.ptr() != head.ptr() && c.ptr() != body.ptr()) {
      broken = true;
      break;
    }
  }
  if (!broken && !strays.size() && body) {
    wrap_text_runs(body);
    return false;
  }
  for (const tool::handle<node>& s : strays) s->detach(true, nullptr);
  if (head) head->detach(true, nullptr);
  if (body) body->detach(true, nullptr);
  const tool::array<tool::handle<node>> rest = d->children.copy();
  for (int i = rest.size() - 1; i >= 0; --i) rest[i]->detach(true, nullptr);
  if (strays.size() && !head) head = new element(tag::T_HEAD);
  if (head) {
    d->append_child(head, nullptr);
    for (const tool::handle<node>& s : strays) head->append_child(s, nullptr);
  }
  if (!body) body = new element(tag::T_BODY);
  d->append_child(body, nullptr);
  for (const tool::handle<node>& n : rest) body->append_child(n, nullptr);
  merge_adjacent_texts(d);
  wrap_text_runs(body);
  return true;
}

}  // namespace behavior
}  // namespace html
