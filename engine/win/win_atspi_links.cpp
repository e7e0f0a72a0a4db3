// The bridge's Hypertext and Hyperlink: the objects inside a text object,
// each an object of its own that tells where it stands in the text around
// it, its address (a link's), and that takes its own actions.
//
// Every object with text offers Hypertext (as browsers do); its links are
// found when a client asks, by walking the text the Text interface reads
// (win_atspi_text.cpp), so nothing is kept. In a document's text
// (is_document_text) the links are its child objects, one embedded object
// character each, as a reader of web pages walks them; inside a text
// control (a rich text) they are the link elements among its characters,
// each spanning its own text. A link is an element with "href" or the
// hyperlink behavior; its text object is the nearest ancestor that shows
// text as one whole (a rich text, a paragraph, a cell), whose offsets its
// start and end are.
#include <cstring>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/view/html_view.h"
#include "engine/win/win_atspi.h"
#include "engine/win/win_window.h"

namespace mswin::atspi {

using platform::dbus::message_ref;
using platform::dbus::reader;
using platform::dbus::writer;

namespace {

bool is_link_element(html::view* v, html::element* e) {
  return e->attributes.exists(name_symbol("href")) || e->get_control_type_for(v) == html::CTL_HYPERLINK;
}

// The text object a link's text belongs to: an editor or field around it
// (whose parts are its own text), else its nearest ancestor with text.
object text_owner(const object& link) {
  object found;
  for (html::element* a = link.el->parent_element(); a && !a->is_document(); a = a->parent_element()) {
    const object ao = object_of(a);
    if (is_editable_text(ao)) return ao;
    if (!found && has_text(ao)) found = ao;
  }
  return found;
}

}  // namespace

bool is_link(const object& o) {
  if (o.k != kind::element) return false;
  if (is_link_element(o.v, o.el)) return true;
  // A child object of a document's text stands in it as a link does.
  const object p = parent_of(o);
  return p.k == kind::element && is_document_text(p) && has_text(p) && !stands_as_text(o);
}

bool has_hypertext(const object& o) { return o.k == kind::element && has_text(o); }

tool::array<link_span> links_of(const object& o) {
  tool::array<link_span> out;
  if (o.k != kind::element) return out;
  if (is_document_text(o)) {
    for (const embedded_object& e : embedded_objects(o)) out.push(link_span{e.child, e.at, e.at + 1});
    return out;
  }
  for (const text_piece& p : text_pieces(o)) {
    html::element* link = nullptr;
    for (html::element* a = p.node->parent_element(); a && a != o.el.ptr(); a = a->parent_element())
      if (is_link_element(o.v, a)) link = a;
    if (!link) continue;
    if (out.size() && out.last().link.ptr() == link) {
      out.last().end = p.end;
      continue;
    }
    out.push(link_span{link, p.start, p.end});
  }
  return out;
}

bool answer_hypertext(const object& o, const char* member, const message_ref& call, message_ref& reply) {
  if (!has_hypertext(o)) return false;
  reader in(call);
  const tool::array<link_span> links = links_of(o);
  int32_t i = 0;
  if (strcmp(member, "GetNLinks") && !in.i(i)) {
    reply = message_ref();
    return true;
  }
  reply = message_ref::reply_to(call);
  writer w(reply);
  if (!strcmp(member, "GetNLinks")) {
    w.i(links.size());
  } else if (!strcmp(member, "GetLink")) {
    write_ref(w, i >= 0 && i < links.size() ? hyperlink_of(object_of(links[i].link)) : object());
  } else if (!strcmp(member, "GetLinkIndex")) {
    int index = -1;
    for (int k = 0; k < links.size() && index < 0; ++k)
      if (i >= links[k].start && i < links[k].end) index = k;
    w.i(index);
  } else {
    reply = message_ref();
    return false;
  }
  return true;
}

namespace {

// The link's span in its text object (0, 0 when it shows no text there):
// in a document's text, its parent's, the one character that stands for
// it.
link_span span_of(const object& link) {
  const object owner = text_owner(link);
  // Inside a text control (a rich text) a link spans its own characters
  // of the control's text; anywhere else it is one character of its
  // parent's.
  const object parent = parent_of(link);
  if (!(owner && is_editable_text(owner)) && parent.k == kind::element && is_document_text(parent)) {
    for (const link_span& s : links_of(parent))
      if (s.link.ptr() == link.el.ptr()) return s;
    return link_span{link.el, 0, 0};
  }
  if (owner)
    for (const link_span& s : links_of(owner))
      if (s.link.ptr() == link.el.ptr()) return s;
  return link_span{link.el, 0, 0};
}

}  // namespace

bool answer_hyperlink(const object& h, const char* member, const message_ref& call, message_ref& reply) {
  const object o = anchor_of(h);
  if (!is_link(o)) return false;
  reader in(call);
  int32_t i = 0;
  if (strcmp(member, "IsValid") && !in.i(i)) {
    reply = message_ref();
    return true;
  }
  reply = message_ref::reply_to(call);
  writer w(reply);
  if (!strcmp(member, "GetObject")) {
    write_ref(w, i == 0 ? o : object());
  } else if (!strcmp(member, "GetURI")) {
    w.s(i == 0 ? utf8(o.el->attributes.get(name_symbol("href"))).c_str() : "");
  } else if (!strcmp(member, "IsValid")) {
    w.b(true);
  } else {
    reply = message_ref();
    return false;
  }
  return true;
}

bool property_of_hyperlink(const object& h, const char* name, writer& w) {
  const object o = anchor_of(h);
  if (!is_link(o)) return false;
  if (!strcmp(name, "NAnchors")) {
    w.open('v', "i").i(1).close();
    return true;
  }
  if (!strcmp(name, "StartIndex") || !strcmp(name, "EndIndex")) {
    const link_span s = span_of(o);
    w.open('v', "i").i(name[0] == 'S' ? s.start : s.end).close();
    return true;
  }
  return false;
}

}  // namespace mswin::atspi
