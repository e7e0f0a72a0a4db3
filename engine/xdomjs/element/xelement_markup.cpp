// Element members that read and replace markup and text.
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/dom/html_fragment.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/markup/html_istream.h"
#include "engine/html/markup/html_ostream.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/document/xnode.h"
#include "engine/xdomjs/document/xnode_budget.h"
#include "engine/xdomjs/element/xelement_members.h"
#include "engine/xdomjs/reactor/xreactor.h"
#include "engine/xdomjs/xparty.h"

namespace dvjs {

namespace {

// The stream's bytes as a script string, read where they lie.
JSValue bytes_value(xcontext& c, const html::ostream_8& os) {
  const int n = os.bytes.size();
  return to_js(c.context, tool::slice<char>(n ? reinterpret_cast<const char*>(os.bytes.head()) : "", uint32_t(n)));
}

// The calling context's document address as the markup stream's base:
// the last one widened is kept, since a script inserting markup in a loop
// asks for the same one every time.
const tool::ustring& markup_base(xcontext& c) {
  thread_local tool::string narrow;
  thread_local tool::ustring wide;
  const tool::string url = c.document_url();
  if (!(url == narrow)) {
    narrow = url;
    wide = tool::utf8_to_ustring(url.chars());
  }
  return wide;
}

// The nodes an insertion of markup adds, found by where they stand: a run
// of the holder's children from `from`, as many as the holder gained (one
// more when the element itself was replaced; all of them when its content
// was).
struct inserted_run {
  inserted_run(html::element* e, int mode) : mode(mode) {
    const bool around = mode == html::insert_before || mode == html::insert_after || mode == html::replace_element;
    holder = around ? e->parent_element() : e;
    if (!holder) return;
    before = holder->children.size();
    if (mode == html::append)
      from = before;
    else if (around)
      from = e->index() + (mode == html::insert_after ? 1 : 0);
  }
  void charge(tool::memory_account* a) const {
    if (!holder) return;
    const int now = holder->children.size();
    const int count = mode == html::replace_content ? now : now - before + (mode == html::replace_element ? 1 : 0);
    for (int i = from; i < from + count && i < now; ++i) html::recharge_subtree(a, holder->children[i]);
    html::recharge(a, holder);
  }
  tool::handle<html::element> holder;
  int mode;
  int before = 0;
  int from = 0;
};

// Parses markup into or around the element as the insertion mode says,
// relative URLs resolving against the calling context's document. For a
// document with a budget, what the markup may parse into must fit before
// anything is parsed, and what it did is charged; no markup asks for no
// room, so a document at its budget can still clear what it made.
bool put_markup(xcontext& c, html::element* e, tool::slice<char> markup, int mode) {
  if (mode == html::insert_before || mode == html::insert_after || mode == html::replace_element)
    refuse_unreached_parent(c, e);
  tool::memory_account* budget = budget_of(c);
  if (budget && markup.length) require_room(c, markup_footprint_bound(markup));
  html::document* d = c.get_document();
  if (!d) d = e->get_document();
  const tool::ustring base = markup_base(c);
  const char* bytes = markup.length ? markup.start : "";
  html::istream in(tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(bytes), markup.length), base);
  tool::handle<html::element> target(e);
  if (!budget) return html::insert_markup(c.get_view(), in, d, target, mode);
  const inserted_run added(e, mode);
  const bool done = html::insert_markup(c.get_view(), in, d, target, mode);
  added.charge(budget);
  return done;
}

}  // namespace

JSValue element_get_inner_html(xcontext& c, element_ref self) {
  html::ostream_8 os;
  if (html::element* target = html::mutation_target(self)) target->emit_content(os, nullptr);
  return bytes_value(c, os);
}

void element_set_inner_html(xcontext& c, element_ref self, tool::string markup) {
  html::element* ce = editable_content(c, self);
  taken_out out(c);
  out.note_children(ce);
  html::view_stack_guard batch(c.get_view(), ce);
  put_markup(c, ce, markup.chars(), html::replace_content);
}

JSValue element_get_outer_html(xcontext& c, element_ref self) {
  html::ostream_8 os;
  self->emit(os, nullptr);
  return bytes_value(c, os);
}

void element_set_outer_html(xcontext& c, element_ref self, tool::string markup) {
  taken_out out(c);
  out.note(self);
  put_markup(c, self, markup.chars(), html::replace_element);
}

tool::ustring element_get_inner_text(xcontext&, element_ref self) {
  html::element* e = self;
  if (e->children.size() == 1 && e->children[0]->is_text()) return e->children[0]->get_text();
  tool::array<char16_t> out;
  if (e->children.size()) e->append_text(out, true);
  return tool::ustring(tool::slice<char16_t>(out));
}

void element_set_inner_text(xcontext& c, element_ref self, tool::ustring text) {
  // an empty text only takes the children away: it asks for no room
  if (text.length()) require_room(c, html::text_footprint(nullptr, text.length()));
  html::element* ce = editable_content(c, self);
  html::view* v = c.get_view();
  if (v) v->refresh(ce, false);
  taken_out out(c);
  html::view_stack_guard batch(v, ce);
  if (v)
    for (html::ctl* b = ce->behaviors.ptr(); b; b = b->next.ptr())
      if (b->set_text(*v, self, text.chars())) return;
  out.note_children(ce);
  const tool::array<tool::handle<html::node>> old = ce->children.copy();
  for (const tool::handle<html::node>& n : old) n->unlink();
  ce->children.clear();
  ce->append_child(new html::text(text.chars()), v);
  charge_subtree(c, ce);
}

bool element_insert_adjacent_html(xcontext& c, element_ref self, const script_text& where, const script_text& markup) {
  if (!markup.chars().length) return false;
  html::element* ce = editable_content(c, self);
  int mode = html::append;
  const tool::slice<char> w = where.chars();
  if (w == tool::make_slice("beforebegin"))
    mode = html::insert_before;
  else if (w == tool::make_slice("afterbegin"))
    mode = html::insert_at;
  else if (w == tool::make_slice("afterend"))
    mode = html::insert_after;
  put_markup(c, ce, markup.chars(), mode);
  return true;
}

namespace {

// The element child at `index`, before which insertions go; null (the
// end) when the index is absent or names no element child.
html::element* insertion_child(html::element* content, const optional_int& index) {
  if (index.is_undefined() || index.val() < 0 || index.val() >= content->element_count()) return nullptr;
  return content->child_element(index.val());
}

}  // namespace

bool element_append(xcontext& c, element_ref self, hvalue content, optional_int index) {
  html::element* ce = editable_content(c, self);
  const JSValueConst v = content.value();
  html::view* view = c.get_view();
  if (is_vnode(c, v)) {
    html::view_stack_guard batch(view, ce);
    const tool::handle<html::element> made = build_vnode(c, content, ce, false);
    if (!made) return true;
    const tool::handle<html::element> before(insertion_child(ce, index));
    if (before)
      ce->insert_child(before->index(), made, view);
    else
      ce->append_child(made, view);
    return true;
  }
  if (JS_IsArray(c, v) > 0) {
    html::view_stack_guard batch(view, ce);
    tool::array<tool::handle<html::node>> nodes = content_items(c, v, ce);
    const tool::handle<html::element> before(insertion_child(ce, index));
    for (const tool::handle<html::node>& n : nodes)
      if (ce->is_descendant_of(n, true)) throw om::type_error("node is the element or one of its ancestors");
    bool before_moves = false;
    for (const tool::handle<html::node>& n : nodes) before_moves = before_moves || n.ptr() == before.ptr();
    for (const tool::handle<html::node>& n : nodes) html::take_out_for_move(n, view);
    if (!before || before_moves)
      ce->append_children(nodes, view);
    else
      ce->insert_children(before->index(), nodes, view);
    return true;
  }
  const tool::handle<html::element> before(insertion_child(ce, index));
  if (html::node* n = node_to_move(c, v)) {
    if (before && before.ptr() != n)
      element_insert_before(c, element_ref{ce}, n, before);
    else
      element_append_child(c, element_ref{ce}, n);
    return true;
  }
  return put_markup(c, ce, script_text(c, v).chars(), html::append);
}

JSValue fragment_no_markup(xcontext&, element_ref) { return JS_UNDEFINED; }

html::element* template_content(xcontext&, element_ref self) { return html::fragment_of(self); }

html::element* svg_create_rect(xcontext& c, element_ref) {
  tool::handle<html::element> rect = new html::detached_element(html::tag_id(html::tag::T_RECT));
  c.hold_detached(rect.ptr());
  return rect;
}

}  // namespace dvjs
