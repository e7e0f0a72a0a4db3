// The bridge's Document and Collection: what a reader of web pages asks of
// a window's document, its address, type, title and language, and the
// objects of a kind inside it (its headings, links, landmarks: a reader's
// keys that jump to the next heading, and the summary it gives of a page
// it meets), in document order.
//
// A collection's search walks the tree below the document as the tree
// calls give it, each object asked only what the rule names (its role,
// and its states, interfaces and attributes when the rule asks for
// them), so a search for headings asks a cell of a large grid its role
// and nothing more. Nothing is kept: a reader keeps what it found until
// the document changes.
#include <cstring>
#include <string>
#include <utility>

#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_view.h"
#include "engine/win/win_atspi.h"
#include "engine/win/win_window.h"

namespace mswin::atspi {

using platform::dbus::message_ref;
using platform::dbus::reader;
using platform::dbus::writer;

namespace {

// How a rule's criterion of a kind matches (the protocol's numbers).
enum match_type : int32_t {
  MATCH_INVALID = 0,  // the criterion is not looked at
  MATCH_ALL = 1,      // the object has every one
  MATCH_ANY = 2,      // the object has one at least (an empty criterion: any object)
  MATCH_NONE = 3,     // the object has none
  MATCH_EMPTY = 4,    // the criterion is empty, or the object has none of the kind
};

// The orders a collection's answer comes in (the protocol's numbers); the
// flow and tab orders are the document's here.
enum sort_order : uint32_t {
  SORT_CANONICAL = 1,
  SORT_REVERSE_CANONICAL = 4,
  SORT_REVERSE_FLOW = 5,
  SORT_REVERSE_TAB = 6,
};

// A search's rule as a client sends it: (aiia{ss}iaiiasib).
struct match_rule {
  uint64_t states = 0;
  int32_t state_match = MATCH_INVALID;
  tool::array<tool::string> attribute_names, attribute_values;
  int32_t attribute_match = MATCH_INVALID;
  uint32_t roles[4] = {};  // one bit per role number
  bool has_roles = false;
  int32_t role_match = MATCH_INVALID;
  tool::array<tool::string> interfaces;  // full names ("org.a11y.atspi.Text")
  int32_t interface_match = MATCH_INVALID;
  bool invert = false;
};

bool read_ints(reader& in, tool::array<int32_t>& out) {
  reader list;
  if (!in.enter(list)) return false;
  for (int32_t v = 0; list.next_type();) {
    if (!list.i(v)) return false;
    out.push(v);
  }
  return true;
}

bool read_rule(reader& in, match_rule& rule) {
  reader r;
  if (!in.enter(r)) return false;
  tool::array<int32_t> states, roles;
  if (!read_ints(r, states) || !r.i(rule.state_match)) return false;
  for (int i = 0; i < states.size() && i < 2; ++i) rule.states |= uint64_t(uint32_t(states[i])) << (32 * i);
  reader attributes;
  if (!r.enter(attributes)) return false;
  while (attributes.next_type()) {
    reader entry;
    std::string name, value;
    if (!attributes.enter(entry) || !entry.s(name) || !entry.s(value)) return false;
    rule.attribute_names.push(tool::string(name.c_str()));
    rule.attribute_values.push(tool::string(value.c_str()));
  }
  if (!r.i(rule.attribute_match) || !read_ints(r, roles) || !r.i(rule.role_match)) return false;
  for (int i = 0; i < roles.size() && i < 4; ++i) {
    rule.roles[i] = uint32_t(roles[i]);
    rule.has_roles = rule.has_roles || roles[i] != 0;
  }
  reader names;
  if (!r.enter(names)) return false;
  while (names.next_type()) {
    std::string name;
    if (!names.s(name)) return false;
    // Clients name an interface by its short name ("Text") or its full one.
    rule.interfaces.push(tool::string((name.find('.') == std::string::npos ? "org.a11y.atspi." + name : name).c_str()));
  }
  return r.i(rule.interface_match) && r.b(rule.invert);
}

bool has_role(const match_rule& rule, uint32_t role) {
  return role < 128 && (rule.roles[role / 32] >> (role % 32)) & 1;
}

bool roles_match(const match_rule& rule, uint32_t role) {
  switch (rule.role_match) {
    case MATCH_ALL: {
      // An object has one role: all of several never match.
      int count = 0;
      for (uint32_t r = 0; r < 128; ++r) count += has_role(rule, r) ? 1 : 0;
      return count == 0 || (count == 1 && has_role(rule, role));
    }
    case MATCH_ANY: return !rule.has_roles || has_role(rule, role);
    case MATCH_NONE: return !has_role(rule, role);
    case MATCH_EMPTY: return !rule.has_roles;
    default: return true;
  }
}

bool states_match(const match_rule& rule, uint64_t states) {
  switch (rule.state_match) {
    case MATCH_ALL: return (states & rule.states) == rule.states;
    case MATCH_ANY: return !rule.states || (states & rule.states);
    case MATCH_NONE: return !(states & rule.states);
    case MATCH_EMPTY: return !rule.states || !states;
    default: return true;
  }
}

bool interfaces_match(const match_rule& rule, const object& o) {
  if (rule.interface_match < MATCH_ALL || rule.interface_match > MATCH_EMPTY) return true;
  const tool::array<const char*> own = interfaces_of(o);
  int found = 0;
  for (const tool::string& i : rule.interfaces)
    for (const char* k : own)
      if (i == tool::string(k)) {
        ++found;
        break;
      }
  switch (rule.interface_match) {
    case MATCH_ALL: return found == rule.interfaces.size();
    case MATCH_ANY: return !rule.interfaces.size() || found > 0;
    case MATCH_NONE: return found == 0;
    default: return !rule.interfaces.size();
  }
}

bool attributes_match(const match_rule& rule, const object& o) {
  if (rule.attribute_match < MATCH_ALL || rule.attribute_match > MATCH_EMPTY) return true;
  tool::array<tool::string> names, values;
  attributes_of(o, names, values);
  int found = 0;
  for (int i = 0; i < rule.attribute_names.size(); ++i)
    for (int k = 0; k < names.size(); ++k)
      if (names[k] == rule.attribute_names[i] && values[k] == rule.attribute_values[i]) {
        ++found;
        break;
      }
  switch (rule.attribute_match) {
    case MATCH_ALL: return found == rule.attribute_names.size();
    case MATCH_ANY: return !rule.attribute_names.size() || found > 0;
    case MATCH_NONE: return found == 0;
    default: return !rule.attribute_names.size() || !names.size();
  }
}

// Whether the object matches: the cheap criteria first, each asked only
// when the rule names it.
bool matches(const match_rule& rule, const object& o) {
  bool yes = roles_match(rule, role_of(o));
  if (yes && rule.state_match >= MATCH_ALL && rule.state_match <= MATCH_EMPTY) yes = states_match(rule, states_of(o));
  if (yes) yes = interfaces_match(rule, o);
  if (yes) yes = attributes_match(rule, o);
  return rule.invert ? !yes : yes;
}

// The objects below `root` the rule matches, in document order, at most
// `count` of them (0: all); with `traverse` false the children of an
// object that matched are not searched.
tool::array<object> find_matches(const object& root, const match_rule& rule, int count, bool traverse) {
  tool::array<object> out;
  tool::array<object> stack;
  {
    const tool::handle<children_list> top = shared_children_of(root);
    for (int i = top->list.size(); i-- > 0;) stack.push(top->list[i]);
  }
  while (stack.size() && (count <= 0 || out.size() < count)) {
    const object o = stack.pop();
    const bool matched = matches(rule, o);
    if (matched) out.push(o);
    if (matched && !traverse) continue;
    const tool::handle<children_list> below = shared_children_of(o);
    for (int i = below->list.size(); i-- > 0;) stack.push(below->list[i]);
  }
  return out;
}

// The document's attributes, as a reader of web pages asks them.
void document_attributes(const object& o, tool::array<tool::string>& names, tool::array<tool::string>& values) {
  html::document* d = static_cast<html::document*>(o.el.ptr());
  const tool::string address = d->get_url().src;
  names.push(tool::string("DocURL"));
  values.push(address);
  names.push(tool::string("URI"));
  values.push(address);
  names.push(tool::string("MimeType"));
  values.push(tool::string("text/html"));
  names.push(tool::string("Title"));
  values.push(utf8(name_of(o)));
}

}  // namespace

bool answer_document(const object& o, const char* member, const message_ref& call, message_ref& reply) {
  if (o.k != kind::element || !o.el->is_document()) return false;
  reader in(call);
  tool::array<tool::string> names, values;
  document_attributes(o, names, values);
  reply = message_ref::reply_to(call);
  writer w(reply);
  if (!strcmp(member, "GetLocale")) {
    const tool::ustring lang = o.el->get_lang();
    w.s(lang.length() ? utf8(lang).c_str() : "en");
  } else if (!strcmp(member, "GetAttributeValue")) {
    std::string name;
    if (!in.s(name)) {
      reply = message_ref();
      return true;
    }
    tool::string value;
    for (int i = 0; i < names.size(); ++i)
      if (names[i] == tool::string(name.c_str())) value = values[i];
    w.s(value.c_str());
  } else if (!strcmp(member, "GetAttributes")) {
    w.open('a', "{ss}");
    for (int i = 0; i < names.size(); ++i) w.open('e').s(names[i].c_str()).s(values[i].c_str()).close();
    w.close();
  } else {
    reply = message_ref();
    return false;
  }
  return true;
}

bool answer_collection(const object& o, const char* member, const message_ref& call, message_ref& reply) {
  if (o.k != kind::element || !o.el->is_document() || strcmp(member, "GetMatches")) return false;
  reader in(call);
  match_rule rule;
  uint32_t order = SORT_CANONICAL;
  int32_t count = 0;
  bool traverse = true;
  if (!read_rule(in, rule) || !in.u(order) || !in.i(count) || !in.b(traverse)) {
    reply = message_ref();
    return true;
  }
  tool::array<object> found = find_matches(o, rule, order == SORT_CANONICAL ? count : 0, traverse);
  if (order == SORT_REVERSE_CANONICAL || order == SORT_REVERSE_FLOW || order == SORT_REVERSE_TAB) {
    for (int a = 0, b = found.size() - 1; a < b; ++a, --b) std::swap(found[a], found[b]);
    if (count > 0 && found.size() > count) found.size(count);
  }
  reply = message_ref::reply_to(call);
  writer w(reply);
  w.open('a', "(so)");
  for (const object& f : found) write_ref(w, f);
  w.close();
  return true;
}

}  // namespace mswin::atspi
