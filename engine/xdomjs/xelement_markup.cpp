// Element members that read and replace markup and text.
#include "engine/html/html_behavior.h"
#include "engine/html/html_document.h"
#include "engine/html/html_element_edits.h"
#include "engine/html/html_fragment.h"
#include "engine/html/html_istream.h"
#include "engine/html/html_ostream.h"
#include "engine/html/html_text.h"
#include "engine/html/html_tree_builder.h"
#include "engine/html/html_update_queue.h"
#include "engine/html/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/html/html_element_extras.h"
#include "engine/xdomjs/xelement_members.h"

namespace dvjs {

namespace {

// Serializes an element's content to markup or text and replaces it from a string. The markup
// getters write into a byte stream that becomes the answer; the markup setters and the adjacent
// insert share one parsing helper and differ in the mode and the element they hand it. The inner
// setters and the adjacent insert work on what editable_content answers, the outer pair on the
// element itself. Plain text is not parsed here: it becomes a single text node unless a behavior
// takes it.
tool::string bytes_text(const html::ostream_8& os) {
  return tool::string(reinterpret_cast<const char*>(os.bytes.head()), uint32_t(os.bytes.size()));
}

// Parses markup into or around the element as the insertion mode says,
// relative URLs resolving against the calling context's document.
void put_markup(xcontext& c, html::element* e, const tool::string& markup, int mode) {
  html::document* d = c.get_document();
  // A context whose document is gone borrows the element's; the base URL below still comes from
  // the context.
  if (!d) d = e->get_document();
  const tool::ustring base = tool::utf8_to_ustring(c.document_url().chars());
  html::istream in(tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.c_str()),
                                              uint32_t(markup.length())),
                   base);
  // Holds a reference through the insertion, since replace_element takes this very element out of
  // its parent.
  tool::handle<html::element> target(e);
  html::insert_markup(c.get_view(), in, d, target, mode);
}

} // namespace

tool::string element_get_inner_html(xcontext&, element_ref self) {
  html::element* target = html::mutation_target(self);
  if (!target) return tool::string();
  html::ostream_8 os;
  target->emit_content(os, nullptr);
  return bytes_text(os);
}

void element_set_inner_html(xcontext& c, element_ref self, tool::string markup) {
  html::element* ce = editable_content(c, self);
  html::view_stack_guard batch(c.get_view(), ce);
  put_markup(c, ce, markup, html::replace_content);
}

tool::string element_get_outer_html(xcontext&, element_ref self) {
  html::ostream_8 os;
  self->emit(os, nullptr);
  return bytes_text(os);
}

void element_set_outer_html(xcontext& c, element_ref self, tool::string markup) {
  put_markup(c, self, markup, html::replace_element);
}

tool::ustring element_get_inner_text(xcontext&, element_ref self) {
  html::element* e = self;
  // A lone text child answers its text directly; without children the array stays empty and so
  // does the answer.
  if (e->children.size() == 1 && e->children[0]->is_text()) return e->children[0]->get_text();
  tool::array<char16_t> out;
  if (e->children.size()) e->append_text(out, true);
  return tool::ustring(tool::slice<char16_t>(out));
}

void element_set_inner_text(xcontext& c, element_ref self, tool::ustring text) {
  html::element* ce = editable_content(c, self);
  html::view* v = c.get_view();
  if (v) v->refresh(ce, false);
  html::view_stack_guard batch(v, ce);
  // The first behavior that answers true has taken the text, and the children stay as it left
  // them. Without a view none is asked.
  if (v)
    for (html::ctl* b = ce->behaviors.ptr(); b; b = b->next.ptr())
      if (b->set_text(*v, self, text.chars())) return;
  // The copy holds a reference to each child, so unlinking can neither free a node in mid-loop nor
  // disturb the iteration.
  const tool::array<tool::handle<html::node>> old = ce->children;
  for (const tool::handle<html::node>& n : old) n->unlink();
  ce->children.clear();
  ce->append_child(new html::text(text.chars()), v);
}

bool element_insert_adjacent_html(xcontext& c, element_ref self, tool::string where, tool::string markup) {
  if (!markup.length()) return false;
  html::element* ce = editable_content(c, self);
  // Append is also the fallback: "beforeend" and any unrecognized word, such as "BeforeBegin", end
  // up here.
  int mode = html::append;
  const tool::slice<char> w = where.chars();
  if (w == tool::make_slice("beforebegin")) mode = html::insert_before;
  else if (w == tool::make_slice("afterbegin")) mode = html::insert_at;
  else if (w == tool::make_slice("afterend")) mode = html::insert_after;
  put_markup(c, ce, markup, mode);
  return true;
}

JSValue fragment_no_markup(xcontext&, element_ref) { return JS_UNDEFINED; }

html::element* template_content(xcontext&, element_ref self) { return html::fragment_of(self); }

html::element* svg_create_rect(xcontext& c, element_ref) {
  tool::handle<html::element> rect = new html::detached_element(html::tag_id(html::tag::T_RECT));
  // The local handle drops its reference on return, so the context has to hold the parentless node
  // for the raw pointer to stay valid.
  c.hold_node(rect.ptr());
  return rect;
}

} // namespace dvjs
