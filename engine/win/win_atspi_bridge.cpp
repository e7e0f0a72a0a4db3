// The bridge's connection and dispatch: finding and joining the
// accessibility bus, embedding the application in the registry, the paths
// of objects and the routing of every call to the part that answers its
// interface.
#include "engine/win/win_atspi_bridge.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_sort.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_accessible.h"
#include "engine/win/win_atspi.h"
#include "engine/win/win_window.h"
#include "platform/kernel/pl_command_line.h"
#include "platform/window/pl_window.h"

namespace mswin::atspi {

using platform::dbus::message_ref;
using platform::dbus::reader;
using platform::dbus::writer;

const char* const ROOT_PATH = "/org/a11y/atspi/accessible/root";
const char* const NULL_PATH = "/org/a11y/atspi/null";

// The event part's work at each step (win_atspi_events.cpp), and the
// actions clients asked for (win_atspi_controls.cpp).
void flush_events();
void forget_watches();
void run_pending_actions();

namespace {

// Three forms of path follow this prefix: "w" and an X window number for a window, "h" and digits
// for a hyperlink, plain digits for an element or a text. write_path makes them and resolve takes
// them apart, so the two must change together.
constexpr const char* OBJECT_PREFIX = "/org/a11y/atspi/accessible/";
constexpr const char* CACHE_PATH = "/org/a11y/atspi/cache";
constexpr const char* REGISTRY_NAME = "org.a11y.atspi.Registry";
constexpr const char* PROPERTIES = "org.freedesktop.DBus.Properties";
constexpr const char* UNKNOWN_OBJECT = "org.freedesktop.DBus.Error.UnknownObject";
constexpr const char* UNKNOWN_METHOD = "org.freedesktop.DBus.Error.UnknownMethod";
constexpr const char* INVALID_ARGS = "org.freedesktop.DBus.Error.InvalidArgs";

// A step moves waiting to asking_address when the session bus must be asked for the address, or
// straight to connected when AT_SPI_BUS_ADDRESS gives it. Every failure ends in off, which no code
// here leaves again.
enum class phase { waiting, asking_address, connected, off };

// The nodes handed out by path, weakly: a path resolves while its node lives.
using node_table = tool::hash_table<int32_t, node_ref>;

// Belongs to the thread recorded in bridge_owner and carries no lock of its own. A serial of 0
// means that no reply of that kind is awaited.
struct bridge_state {
  phase at = phase::waiting;
  std::unique_ptr<platform::dbus::connection> session;
  std::unique_ptr<platform::dbus::connection> bus;
  uint32_t address_serial = 0;
  uint32_t embed_serial = 0;
  std::string desktop_name;
  std::string desktop_path = NULL_PATH;
  // Keyed by uid. An entry for a dead node stays until remember rebuilds the table, so finding an
  // entry does not mean the node still lives.
  std::unique_ptr<node_table> nodes{new node_table(4096)};
  int prune_at = 16384;
  tool::string app_name;
  int32_t app_id = 0;
  // The call awaited by call_answering and its reply once it came.
  uint32_t awaited_serial = 0;
  message_ref awaited_reply;
  // Inside the bus's dispatch (a pump of the step or of call_answering).
  bool pumping = false;
};

// Allocated once and not deleted, so no destructor closes connections or drops node handles while
// the process exits.
bridge_state& st() {
  static bridge_state* s = new bridge_state();
  return *s;
}

// Makes the node's path resolvable. write_path calls it each time it writes the path of an
// element, text or hyperlink, so a client can call back on what it was handed.
void remember(html::node* n) {
  bridge_state& s = st();
  node_ref& slot = (*s.nodes)[n->uid];
  // A text moved to another parent keeps its uid but no longer matches the stored element, so the
  // slot is written anew; otherwise node_ref::get would search the old parent's children and find
  // nothing.
  if (!slot.is(n)) slot = node_ref(n);
  if (s.nodes->size() < s.prune_at) return;
  // Paths of nodes that are gone are dropped by building the table again,
  // with buckets for twice the nodes that live: a lookup stays a short scan
  // however many paths were handed out.
  int live_count = 0;
  const auto& values = s.nodes->values();
  for (int i = 0; i < values.size(); ++i) live_count += values[i].get() ? 1 : 0;
  // With 16384 entries of which 5000 live, the new table gets 10000 buckets and the next rebuild
  // is due at 16384 entries again. With all 16384 alive it gets 32768 buckets and the limit rises
  // to 32768, so a large living tree does not cause a rebuild at every call.
  std::unique_ptr<node_table> fresh(new node_table(uint32_t(tool::max(4096, live_count * 2))));
  for (int i = 0; i < values.size(); ++i)
    if (html::node* live = values[i].get()) (*fresh)[live->uid] = values[i];
  // The slot reference taken above dies with the old table here and must not be used past this
  // point.
  s.nodes = std::move(fresh);
  s.prune_at = tool::max(16384, s.nodes->size() * 2);
}

mswin::window* window_of_view(html::view* v) { return v ? dynamic_cast<mswin::window*>(v) : nullptr; }

// The number after the prefix: decimal digits only.
bool parse_number(const char* p, uint64_t& out) {
  if (!*p) return false;
  out = 0;
  for (; *p; ++p) {
    // The limit is tested before the multiplication: out is at most 2^40 there, so ten times that
    // plus a digit stays below 2^44 and cannot wrap. An empty string, a sign or a space is refused
    // as well.
    if (*p < '0' || *p > '9' || out > (uint64_t(1) << 40)) return false;
    out = out * 10 + uint64_t(*p - '0');
  }
  return true;
}

// The descriptors leave the loop's wait set first, since they can be asked for only while the
// connections exist. It destroys the bus connection, so it must not run from a handler that
// connection is dispatching; step calls it before pumping.
void close_bus(bridge_state& s) {
  if (s.bus && s.bus->fd() >= 0) platform::remove_wait_fd(s.bus->fd());
  if (s.session && s.session->fd() >= 0) platform::remove_wait_fd(s.session->fd());
  s.bus.reset();
  s.session.reset();
  s.at = phase::off;
  forget_watches();
}

// Callers can report a failure without checking first: a caller that asked for no reply gets no
// error either.
void reply_error(platform::dbus::connection& c, const message_ref& call, const char* name, const char* text) {
  if (!call.no_reply()) c.send(message_ref::error_to(call, name, text));
}

// --- the calls ---------------------------------------------------------------------------------------

void write_introspection(writer& w, const object& o) {
  // Names the interfaces only, without their methods or the object's children. The first two are
  // served for every object by answer_call itself, the rest come from interfaces_of.
  std::string xml("<node>");
  auto add = [&](const char* iface) { xml.append("<interface name=\"").append(iface).append("\"/>"); };
  add("org.freedesktop.DBus.Introspectable");
  add(PROPERTIES);
  for (const char* iface : interfaces_of(o)) add(iface);
  xml += "</node>";
  w.s(xml);
}

// Properties need the variant's signature before its content: the parts
// write each property as (signature, content) through property_of into a
// variant they open themselves.
void answer_get(const object& o, const message_ref& call, platform::dbus::connection& c) {
  reader r(call);
  std::string iface, name;
  if (!r.s(iface) || !r.s(name)) return reply_error(c, call, INVALID_ARGS, "Get takes two strings");
  message_ref reply = message_ref::reply_to(call);
  writer w(reply);
  // The reply is begun before the property is known to exist; on failure it is dropped unsent and
  // an error is made from the call instead.
  if (!property_of(o, iface.c_str(), name.c_str(), w)) return reply_error(c, call, INVALID_ARGS, "no such property");
  if (!call.no_reply()) c.send(reply);
}

void answer_get_all(const object& o, const message_ref& call, platform::dbus::connection& c) {
  reader r(call);
  std::string iface;
  if (!r.s(iface)) return reply_error(c, call, INVALID_ARGS, "GetAll takes a string");
  message_ref reply = message_ref::reply_to(call);
  writer w(reply);
  // Each pass opens one dictionary entry, writes the name as its key, lets property_of add the
  // variant, and closes it. The opens and closes must stay paired for the body to match a{sv}.
  w.open('a', "{sv}");
  for (const char* name : property_names(iface.c_str())) {
    w.open('e').s(name);
    property_of(o, iface.c_str(), name, w);
    w.close();
  }
  w.close();
  if (!call.no_reply()) c.send(reply);
}

void answer_set(const object& o, const message_ref& call, platform::dbus::connection& c) {
  reader r(call);
  std::string iface, name;
  reader value;
  // The third argument is a variant, so the reader steps into it and set_property reads the bare
  // value from there.
  if (!r.s(iface) || !r.s(name) || !r.enter(value)) return reply_error(c, call, INVALID_ARGS, "Set takes (ssv)");
  if (!set_property(o, iface.c_str(), name.c_str(), value))
    return reply_error(c, call, "org.freedesktop.DBus.Error.PropertyReadOnly", "the property cannot be set");
  if (!call.no_reply()) c.send(message_ref::reply_to(call));
}

// Follows the contract of the routed functions: false means the member is not known here and the
// search goes on, true means it was handled. True with an empty reply makes answer_call send
// INVALID_ARGS.
bool answer_application(const object& o, const char* member, const message_ref& call, message_ref& reply) {
  if (o.k != kind::application) return false;
  if (!strcmp(member, "GetLocale")) {
    reply = message_ref::reply_to(call);
    const char* lang = getenv("LANG");
    writer(reply).s(lang && *lang ? lang : "C");
    return true;
  }
  // Acknowledged with an empty reply; the call's arguments are not read and nothing is stored.
  if (!strcmp(member, "RegisterEventListener") || !strcmp(member, "DeregisterEventListener")) {
    reply = message_ref::reply_to(call);
    return true;
  }
  if (!strcmp(member, "GetApplicationBusAddress")) {
    // No direct connection is offered: everything goes through the bus.
    reply = message_ref::reply_to(call);
    writer(reply).s("");
    return true;
  }
  return false;
}

struct route {
  const char* interface;
  reply_fn fn;
};

// The order matters for calls that name no interface: the first entry which the object offers and
// whose function knows the member gives the answer.
const route routes[] = {
    {"org.a11y.atspi.Accessible", &answer_accessible},
    {"org.a11y.atspi.Application", &answer_application},
    {"org.a11y.atspi.Component", &answer_component},
    {"org.a11y.atspi.Action", &answer_action},
    {"org.a11y.atspi.Value", &answer_value},
    {"org.a11y.atspi.Selection", &answer_selection},
    {"org.a11y.atspi.Table", &answer_table},
    {"org.a11y.atspi.TableCell", &answer_table_cell},
    {"org.a11y.atspi.Hypertext", &answer_hypertext},
    {"org.a11y.atspi.Hyperlink", &answer_hyperlink},
    {"org.a11y.atspi.Text", &answer_text},
    {"org.a11y.atspi.EditableText", &answer_editable_text},
    {"org.a11y.atspi.Document", &answer_document},
    {"org.a11y.atspi.Collection", &answer_collection},
};

// Keeps calls in line with introspection: an interface that interfaces_of does not list for the
// object is not answered, even though a function for it stands in the table.
bool offers(const object& o, const char* iface) {
  for (const char* i : interfaces_of(o))
    if (!strcmp(i, iface)) return true;
  return false;
}

void answer_call(platform::dbus::connection& c, const message_ref& call) {
  const char* path = call.path();
  const char* iface = call.interface();
  const char* member = call.member();
  if (!path || !member) return;
  // The cache is no object of the tree and its path lacks OBJECT_PREFIX, so it must be handled
  // before resolve, which would turn it into UNKNOWN_OBJECT.
  if (!strcmp(path, CACHE_PATH)) {
    if (iface && !strcmp(iface, "org.a11y.atspi.Cache") && !strcmp(member, "GetItems")) {
      // What a client keeps of every object, in one answer: a reader's
      // walk of the whole tree then asks nothing more.
      platform::dbus::body_writer w;
      write_items(w);
      const message_ref reply = w.reply_to(call, ITEMS_SIGNATURE);
      if (!reply) return reply_error(c, call, "org.freedesktop.DBus.Error.NoMemory", "the answer could not be made");
      if (!call.no_reply()) c.send(reply);
      return;
    }
    return reply_error(c, call, UNKNOWN_METHOD, member);
  }
  // Resolved afresh for every call. A path whose node or window has gone gives an empty object,
  // and the client hears UNKNOWN_OBJECT.
  const object o = resolve(path);
  if (!o) return reply_error(c, call, UNKNOWN_OBJECT, path);
  // Held until the function returns, so the object's view stays locked while the parts read or
  // change its tree and the reply is built.
  html::view_lock guard(o.v);
  if (iface && !strcmp(iface, PROPERTIES)) {
    if (!strcmp(member, "Get")) return answer_get(o, call, c);
    if (!strcmp(member, "GetAll")) return answer_get_all(o, call, c);
    if (!strcmp(member, "Set")) {
      answer_set(o, call, c);
      // Runs whether or not the property was accepted; a refusal merely costs lists being made
      // again.
      return note_tree_changed();
    }
    return reply_error(c, call, UNKNOWN_METHOD, member);
  }
  if (iface && !strcmp(iface, "org.freedesktop.DBus.Introspectable") && !strcmp(member, "Introspect")) {
    message_ref reply = message_ref::reply_to(call);
    writer w(reply);
    write_introspection(w, o);
    if (!call.no_reply()) c.send(reply);
    return;
  }
  for (const route& r : routes) {
    // D-Bus lets a method call leave out its interface. Such a call tries every route, while a
    // named interface must match exactly.
    if (iface && strcmp(iface, r.interface)) continue;
    if (!offers(o, r.interface)) continue;
    message_ref reply;
    if (!r.fn(o, member, call, reply)) continue;
    if (!reply) reply = message_ref::error_to(call, INVALID_ARGS, member);
    if (!call.no_reply()) c.send(reply);
    // A call that acts (an action, an edit, a choice, a focus) may change
    // the tree; one that reads leaves it.
    if (strncmp(member, "Get", 3) && strncmp(member, "Is", 2) && strcmp(member, "Contains")) note_tree_changed();
    return;
  }
  reply_error(c, call, UNKNOWN_METHOD, member);
}

// Reached from the bus's pump, be it in step or in call_answering. Calls are answered at once;
// other messages are matched by serial to the awaited call or to Embed, and the rest are ignored.
void on_bus_message(void*, const message_ref& m) {
  bridge_state& s = st();
  if (!s.bus) return;
  if (m.type() == platform::dbus::METHOD_CALL) return answer_call(*s.bus, m);
  // The test for non-zero comes first because a message that answers nothing has a reply serial of
  // 0, which would match the idle state. An error reply is accepted too and handed to the waiting
  // caller as it is.
  if (s.awaited_serial && m.reply_serial() == s.awaited_serial) {
    s.awaited_serial = 0;
    s.awaited_reply = m;
    return;
  }
  if (s.embed_serial && m.reply_serial() == s.embed_serial) {
    s.embed_serial = 0;
    // When the registry refuses, the desktop keeps its initial empty name and NULL_PATH.
    if (m.type() != platform::dbus::METHOD_RETURN) return;
    reader r(m);
    reader ref;
    std::string name, path;
    if (r.enter(ref) && ref.s(name) && ref.s(path)) {
      s.desktop_name = name;
      // The path comes from another process and is later written into replies as an object path,
      // so a malformed one is replaced by NULL_PATH.
      s.desktop_path = platform::dbus::is_valid_path(path) ? path : NULL_PATH;
    }
  }
}

void join_bus(bridge_state& s, const std::string& address) {
  s.bus = platform::dbus::connection::open(address);
  if (!s.bus) {
    // The bus refused: the bridge stays off. The session's connection,
    // whose handler may be the caller, is dropped by the step after its
    // pump, never here.
    s.at = phase::off;
    return;
  }
  // The handler is set before anything is sent, so the reply to Embed cannot be pumped without
  // one.
  s.bus->set_handler(&on_bus_message, nullptr);
  if (s.bus->fd() >= 0) platform::add_wait_fd(s.bus->fd());
  s.at = phase::connected;
  message_ref embed = message_ref::method_call(REGISTRY_NAME, ROOT_PATH, "org.a11y.atspi.Socket", "Embed");
  writer(embed).ref(s.bus->unique_name(), ROOT_PATH);
  // The reply is not waited for: on_bus_message recognises it by this serial in a later pump, and
  // calls can be answered before it comes.
  s.embed_serial = s.bus->send(embed);
}

void on_session_message(void*, const message_ref& m) {
  bridge_state& s = st();
  // Only the reply to GetAddress matters on the session bus. Clearing the serial below makes the
  // handler take it once.
  if (!s.address_serial || m.reply_serial() != s.address_serial) return;
  s.address_serial = 0;
  std::string address;
  reader r(m);
  // An error reply, a body that is no string and an empty address all end in phase off.
  const bool ok = m.type() == platform::dbus::METHOD_RETURN && r.s(address) && !address.empty();
  if (s.session && s.session->fd() >= 0) platform::remove_wait_fd(s.session->fd());
  // Dropped after this step: the handler runs inside its connection.
  if (!ok) {
    s.at = phase::off;
    return;
  }
  join_bus(s, address);
}

void start(bridge_state& s) {
  const char* direct = getenv("AT_SPI_BUS_ADDRESS");
  const char* session = getenv("DBUS_SESSION_BUS_ADDRESS");
  // Checked before available(), so that without either variable the message bus library is not
  // even looked for.
  if ((!direct || !*direct) && (!session || !*session)) {
    s.at = phase::off;
    return;
  }
  if (!platform::dbus::available()) {
    s.at = phase::off;
    return;
  }
  // The application is named by its program file.
  int argc = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (args && argc > 0) {
    const tool::slice<char16_t> first(args[0], uint32_t(std::char_traits<char16_t>::length(args[0])));
    // For "/usr/bin/editor" the last slash is at 8, so the slice runs from 9 to 15 and the name is
    // "editor".
    const int slash = first.last_index_of(u'/');
    s.app_name = tool::to_utf8(first(slash + 1, int(first.length)));
  }
  if (args) LocalFree(args);
  if (!s.app_name.length()) s.app_name = "dvapp";
  // A direct address wins even when a session bus is named too, and no session connection is
  // opened then.
  if (direct && *direct) return join_bus(s, direct);
  s.session = platform::dbus::connection::open(session);
  if (!s.session) {
    s.at = phase::off;
    return;
  }
  s.session->set_handler(&on_session_message, nullptr);
  if (s.session->fd() >= 0) platform::add_wait_fd(s.session->fd());
  s.address_serial =
      s.session->send(message_ref::method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
  // A serial of 0 means the request was not sent, so no reply could ever move the phase on.
  s.at = s.address_serial ? phase::asking_address : phase::off;
}

}  // namespace

// --- objects and paths -------------------------------------------------------------------------------

node_ref::node_ref(html::node* n) : uid(n ? n->uid : 0) {
  if (!n) return;
  // An element is held by itself, any other node through its parent element, with the uid telling
  // which child is meant. A node without a parent element leaves el empty and cannot be found
  // again.
  el = n->is_element() ? static_cast<html::element*>(n) : n->parent_element();
}

// An element is found at once, a text by a scan of the parent's children. Null comes back when the
// element is gone or the child has left it.
html::node* node_ref::get() const {
  html::element* e = el.ptr();
  if (!e) return nullptr;
  if (e->uid == uid) return e;
  for (const tool::handle<html::node>& c : e->children)
    if (c->uid == uid) return c.ptr();
  return nullptr;
}

bool node_ref::is(const html::node* n) const {
  if (!n || n->uid != uid) return false;
  const html::element* e = el.ptr();
  // The uid alone is not enough: the parent must be the present one too, which is how remember
  // notices a moved text.
  return e && e == (n->is_element() ? static_cast<const html::element*>(n) : n->parent_element());
}

html::node* object::node() const {
  if (k == kind::text) return tx.ptr();
  if (k == kind::element) return el.ptr();
  return nullptr;
}

bool object::operator==(const object& o) const {
  return k == o.k && win.ptr() == o.win.ptr() && el.ptr() == o.el.ptr() && tx.ptr() == o.tx.ptr();
}

// The buffer must hold PATH_CHARS characters. The result is the length without the closing zero.
// For a node kind the node must still be alive, as it is used unchecked; an object of no kind gets
// NULL_PATH.
size_t write_path(const object& o, char* out) {
  const char* fixed = NULL_PATH;
  switch (o.k) {
    case kind::application: fixed = ROOT_PATH; break;
    case kind::window:
      return size_t(snprintf(out, PATH_CHARS, "%sw%lu", OBJECT_PREFIX, platform::x_window(o.win->handle())));
    case kind::element:
    case kind::text:
    case kind::hyperlink: {
      html::node* n = o.k == kind::hyperlink ? o.el.ptr() : o.node();
      remember(n);
      // The prefix and the id's digits, without a format to parse.
      size_t prefix = strlen(OBJECT_PREFIX);
      memcpy(out, OBJECT_PREFIX, prefix);
      if (o.k == kind::hyperlink) out[prefix++] = 'h';
      char digits[24];
      int count = 0;
      // Node uids are negative, so the path carries them negated. For uid -305 the loop stores
      // "5", "0", "3" and the next one writes them backwards as "305", after an "h" for a
      // hyperlink. The test on count makes even 0 yield a digit.
      for (uint64_t v = uint64_t(-int64_t(n->uid)); count == 0 || v; v /= 10) digits[count++] = char('0' + v % 10);
      for (int k = 0; k < count; ++k) out[prefix + size_t(k)] = digits[count - 1 - k];
      out[prefix + size_t(count)] = '\0';
      return prefix + size_t(count);
    }
    default: break;
  }
  const size_t n = strlen(fixed);
  memcpy(out, fixed, n + 1);
  return n;
}

std::string path_of(const object& o) {
  char path[PATH_CHARS];
  const size_t n = write_path(o, path);
  return std::string(path, n);
}

tool::array<tool::handle<mswin::window>> top_windows() {
  tool::array<tool::handle<mswin::window>> out;
  for (const tool::handle<html::view>& v : html::view::live_views()) {
    // Another thread's windows are that thread's to read.
    if (!v->is_ui_thread()) continue;
    mswin::window* w = window_of_view(v.ptr());
    if (!w || !w->handle() || w->is_child || w->is_popup_type() || !w->doc()) continue;
    out.push(w);
  }
  // The order the windows were made in: their documents' ids only fall.
  tool::quick_sort(out.head(), out.size(),
                   [](const tool::handle<mswin::window>& a, const tool::handle<mswin::window>& b) {
                     // Ids are negative and fall, so the greater one is older: a document with -3
                     // sorts ahead of one with -90.
                     return a->doc()->uid > b->doc()->uid;
                   });
  return out;
}

object application_object() {
  object o;
  o.k = kind::application;
  return o;
}

object window_object(mswin::window* w) {
  object o;
  if (!w || !w->handle()) return o;
  o.k = kind::window;
  o.win = w;
  o.v = w;
  return o;
}

// Gives an empty object for null, for a node whose view is not an engine window, for a text
// outside any element and for node kinds other than element and text. Callers test the result
// before using it.
object object_of(html::node* n) {
  object o;
  if (!n) return o;
  if (n->is_element()) {
    html::element* e = static_cast<html::element*>(n);
    mswin::window* w = window_of_view(e->get_view());
    if (!w) return o;
    o.k = kind::element;
    o.el = e;
    o.win = w;
    o.v = w;
    return o;
  }
  if (n->is_text()) {
    html::element* p = n->parent_element();
    mswin::window* w = p ? window_of_view(p->get_view()) : nullptr;
    if (!w) return o;
    o.k = kind::text;
    o.tx = static_cast<html::text*>(n);
    // A text also carries its parent in el, so code must go by k and not by which handle is set.
    o.el = p;
    o.win = w;
    o.v = w;
  }
  return o;
}

object resolve(const std::string& path) {
  // The root path begins with OBJECT_PREFIX as well, so it must be compared first; below, "root"
  // would fail as a number.
  if (path == ROOT_PATH) return application_object();
  const size_t prefix = strlen(OBJECT_PREFIX);
  if (path.compare(0, prefix, OBJECT_PREFIX) != 0) return object();
  const char* rest = path.c_str() + prefix;
  uint64_t number = 0;
  if (*rest == 'w') {
    if (!parse_number(rest + 1, number)) return object();
    // Windows are not in the node table. Searching the present top windows means a closed one
    // stops resolving, and so does a number that is not one of this thread's.
    for (const tool::handle<mswin::window>& w : top_windows())
      if (platform::x_window(w->handle()) == number) return window_object(w);
    return object();
  }
  const bool hyperlink = *rest == 'h';
  // The bound lets the number be negated as an int32_t: "305" looks up uid -305, while 2147483648
  // is refused before the cast.
  if (!parse_number(rest + (hyperlink ? 1 : 0), number) || number > uint64_t(INT32_MAX)) return object();
  node_ref found;
  if (!st().nodes->find(-int32_t(number), found)) return object();
  const object o = object_of(found.get());
  // With the "h" form hyperlink_of accepts elements only, so "h" before a text's number gives an
  // empty object.
  return hyperlink ? hyperlink_of(o) : o;
}

object hyperlink_of(const object& o) {
  object h;
  if (o.k != kind::element) return h;
  h = o;
  h.k = kind::hyperlink;
  return h;
}

// Undoes hyperlink_of by setting the kind back, as both kinds hold the same element. An element
// passes unchanged, and anything else gives an empty object.
object anchor_of(const object& hyperlink) {
  if (hyperlink.k == kind::element) return hyperlink;
  if (hyperlink.k != kind::hyperlink) return object();
  object o = hyperlink;
  o.k = kind::element;
  return o;
}

const std::string& own_name() {
  // Gives the returned reference something lasting to name while there is no bus.
  static const std::string none;
  return st().bus ? st().bus->unique_name() : none;
}

// Works from the uid alone and does not put the node in the table as path_of does, so the path
// resolves only if write_path has recorded that node.
void write_node_ref(writer& w, int32_t uid) {
  w.ref(own_name(), std::string(OBJECT_PREFIX) + std::to_string(-int64_t(uid)));
}

void write_ref(writer& w, const object& o) {
  if (!o) {
    w.ref(own_name(), NULL_PATH);
    return;
  }
  w.ref(own_name(), path_of(o));
}

namespace {
// 0 means unowned. It is set once, by the exchange in step, and not given back, so the bridge does
// not pass to another thread even when the owner's windows close.
std::atomic<DWORD> bridge_owner{0};
}  // namespace

bool on_owner() {
  const DWORD owner = bridge_owner.load(std::memory_order_acquire);
  return owner && owner == platform::current_thread_id();
}

// The owner test stands first so that another thread stops there and does not read the phase or
// the bus, which are unguarded.
bool connected() { return on_owner() && st().at == phase::connected && st().bus; }

// Writes the body every AT-SPI event has: a string, two integers, a variant and a dictionary, the
// last left empty here. A `value` function must write the whole variant itself, opening and
// closing included.
void emit(const object& source, const char* interface, const char* member, const char* detail, int32_t d1, int32_t d2,
          void (*value)(writer&, const void*), const void* data) {
  bridge_state& s = st();
  if (!connected() || !source) return;
  message_ref m = message_ref::signal(path_of(source).c_str(), interface, member);
  writer w(m);
  w.s(detail).i(d1).i(d2);
  if (value) {
    value(w, data);
  } else {
    // The variant may not be left out, so an event without a value carries an empty string.
    w.open('v', "s").s("").close();
  }
  w.open('a', "{sv}").close();
  if (w.ok()) s.bus->send(m);
}

// Sends the call and pumps the bus until on_bus_message stores the reply or the time is up.
// Clients' calls that arrive meanwhile are answered too, so the tree may change before this
// returns. An empty message means no answer; an error reply is returned as a message, so callers
// must check its type.
message_ref call_answering(const message_ref& call, int ms) {
  bridge_state& s = st();
  // One call is awaited at a time: a call made while answering another's
  // wait goes without its answer.
  if (!connected() || s.awaited_serial || s.pumping) return message_ref();
  s.awaited_reply = message_ref();
  s.awaited_serial = s.bus->send(call);
  if (!s.awaited_serial) return message_ref();
  using clock = std::chrono::steady_clock;
  const clock::time_point end = clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
  for (;;) {
    // While this is set, a step run from a handler leaves the bus alone and a further
    // call_answering returns empty at once, so the dispatch is not entered twice.
    s.pumping = true;
    s.bus->pump();
    s.pumping = false;
    if (!s.awaited_serial || !s.bus || !s.bus->is_connected()) break;
    const clock::time_point now = clock::now();
    // Tested after the pump, so even a time of 0 picks up a reply that is already there.
    if (now >= end) break;
    // The cast cuts fractions off: with 0.4 ms left it gives 0, and the added 1 makes the wait
    // real instead of spinning until the end.
    s.bus->wait(int(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) + 1);
  }
  // After a timeout this makes a late reply match nothing, so it cannot be taken for the answer to
  // a later call.
  s.awaited_serial = 0;
  message_ref reply = s.awaited_reply;
  s.awaited_reply = message_ref();
  return reply;
}

// --- the application's own properties --------------------------------------------------------------

const tool::string& application_name() { return st().app_name; }
// A reference, so the same function serves to read the id and to store a new one.
int32_t& application_id() { return st().app_id; }
void write_desktop_ref(writer& w) { w.ref(st().desktop_name, st().desktop_path); }
void write_desktop_ref(platform::dbus::body_writer& w) { w.ref(st().desktop_name, st().desktop_path); }

// --- the step ----------------------------------------------------------------------------------------

void step() {
  // The first thread with a window of its own takes the bridge; the state
  // is that thread's alone from then on.
  DWORD owner = bridge_owner.load(std::memory_order_acquire);
  if (owner && owner != platform::current_thread_id()) return;
  if (!owner) {
    if (top_windows().size() == 0) return;
    // Two threads may both have seen 0; the exchange lets one win and the other returns without
    // touching the state.
    if (!bridge_owner.compare_exchange_strong(owner, platform::current_thread_id(), std::memory_order_acq_rel)) return;
  }
  bridge_state& s = st();
  switch (s.at) {
    case phase::off: return;
    case phase::waiting:
      if (top_windows().size() == 0) return;
      start(s);
      break;
    default: break;
  }
  if (s.session) {
    s.session->pump();
    // The session's handler has returned by now, so its connection can be destroyed. It is kept
    // only while the address is still awaited.
    if (s.at != phase::asking_address) s.session.reset();
  }
  if (s.bus) {
    // A loop nested inside the answer to a call (a script's dialog run
    // from a handler a call reached) finds the bus's dispatch taken: the
    // bus waits for that answer to end.
    if (s.pumping) return;
    if (!s.bus->is_connected()) return close_bus(s);
    // Events left by earlier notes are sent before this step answers new calls.
    flush_events();
    s.pumping = true;
    s.bus->pump();
    s.pumping = false;
    // The actions clients asked for run now, outside the bus's dispatch:
    // what they start (a dialog's own loop, say) answers the bus itself.
    run_pending_actions();
  }
}

bool is_connected() { return connected(); }

}  // namespace mswin::atspi
