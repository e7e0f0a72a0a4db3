// Markup into elements: setting an element's content (or its neighbours)
// from markup text, and parsing markup into one detached element.
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/markup/html_istream.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// The document markup for `target` is parsed for: its own, else the
// view's (a detached target is filled against the view's document).
document* markup_document(view* v, element* target) {
  document* d = target ? target->get_document() : nullptr;
  return d ? d : v->doc();
}

tool::ustring markup_base(document* d, const tool::string& base_url) {
  return tool::ustring(base_url.length() ? base_url : d->get_url().src);
}

bool insert_into(view* v, document* d, tool::handle<element> target, istream& in, int where) {
  const tool::handle<view> hold(v);
  tool::handle<element> at(target);
  return insert_markup(v, in, d, at, where);
}

}  // namespace

bool view::set_element_html(tool::handle<element> target, tool::slice<unsigned char> markup, int where,
                            const tool::string& base_url) {
  document* d = markup_document(this, target);
  if (!d) return false;
  istream in(markup, markup_base(d, base_url));
  // Markup without a mark is never read in a narrow code page: UTF-16BE
  // by the stream's own rule, anything else UTF-8.
  if (markup.length && !in.had_mark) {
    if (istream::leads_big_endian_utf16(markup))
      in.set_utf16be();
    else
      in.set_utf8();
  }
  return insert_into(this, d, target, in, where);
}

bool view::set_element_html(element* target, tool::slice<char16_t> markup, int where, const tool::string& base_url) {
  document* d = markup_document(this, target);
  if (!d) return false;
  const tool::string bytes(markup);
  istream in(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(bytes.c_str()), uint32_t(bytes.length())),
      markup_base(d, base_url));
  in.set_utf8();
  return insert_into(this, d, target, in, where);
}

bool view::parse_fragment(tool::slice<unsigned char> markup, tool::handle<element>& e) {
  document* d = markup_document(this, e);
  if (!d) return false;
  const tool::handle<view> hold(this);
  const tool::handle<document> hold_doc(d);
  istream in(markup, tool::ustring(d->get_url().src));
  in.set_utf8();
  tool::handle<element> container = new element(tag_id(tag::T_DIV));
  tool::handle<element> at = container;
  if (!insert_markup(this, in, d, at, append)) return false;
  element* first = container->first_element_child();
  if (first && first == container->last_element_child()) {
    tool::handle<element> only(first);
    only->detach(true, nullptr);
    e = only;
  } else {
    e = container;
  }
  return true;
}

}  // namespace html
