/*
 * Shows a file dialog by asking the desktop portal over the session bus, and turns the answer into
 * local paths. `ask_portal` drives it all: it finds the bus address, loads the bus library, opens
 * a private connection, subscribes to the Response signal, sends the request, then alternates
 * between the caller's `pump` and the bus until that signal comes. The subscription goes out
 * before the request, since the answer could otherwise arrive unheard. Small holder structs
 * release the connection, errors and messages on each of the many early returns. UNAVAILABLE is
 * returned only before the waiting starts, so a caller can still try another kind of dialog; after
 * that the result is CHOSEN or CANCELLED.
 */
#include "engine/win/win_desktop_portal.h"

#include <dbus/dbus.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/base/pl_system_library.h"

namespace mswin {

namespace {

// clang-format off
#define WIN_DBUS_FUNCTIONS(F)                                                                                \
  F(dbus_error_init) F(dbus_error_free) F(dbus_error_is_set) F(dbus_connection_open_private)              \
  F(dbus_bus_register) F(dbus_bus_get_unique_name) F(dbus_bus_name_has_owner) F(dbus_bus_add_match)       \
  F(dbus_connection_close) F(dbus_connection_unref) F(dbus_connection_send_with_reply_and_block)          \
  F(dbus_connection_send) F(dbus_connection_flush) F(dbus_connection_read_write)                           \
  F(dbus_connection_pop_message) F(dbus_message_new_method_call) F(dbus_message_unref)                     \
  F(dbus_message_is_signal) F(dbus_message_get_path) F(dbus_message_iter_init_append)                     \
  F(dbus_message_iter_append_basic) F(dbus_message_iter_open_container) F(dbus_message_iter_close_container) \
  F(dbus_message_iter_init) F(dbus_message_iter_get_arg_type) F(dbus_message_iter_get_basic)              \
  F(dbus_message_iter_recurse) F(dbus_message_iter_next)
// clang-format on
#define WIN_DBUS_SLOT(name) decltype(&::name) name = nullptr;
// `#name` makes the symbol's text from the same word that names the slot, so the two cannot drift
// apart.
#define WIN_DBUS_BIND(name) lib.bind(t.name, #name);

// The function list is expanded twice, here into one typed null pointer per name and in `dbus()`
// into the binding calls. A further bus function needs only its name in the list.
struct dbus_library {
  WIN_DBUS_FUNCTIONS(WIN_DBUS_SLOT)
};

// The bus library's functions, bound at the first call; null without it.
const dbus_library* dbus() {
  // A function-local static is initialised once, even with several threads calling. A failure is
  // remembered as well: without the library, later calls get null with no new attempt.
  static const dbus_library* bound = []() -> const dbus_library* {
    static dbus_library t;
    platform::system_library lib("libdbus-1.so.3");
    WIN_DBUS_FUNCTIONS(WIN_DBUS_BIND)
    return lib.ok() ? &t : nullptr;
  }();
  return bound;
}

constexpr char portal_name[] = "org.freedesktop.portal.Desktop";
constexpr char portal_path[] = "/org/freedesktop/portal/desktop";
constexpr char chooser_interface[] = "org.freedesktop.portal.FileChooser";
constexpr char request_interface[] = "org.freedesktop.portal.Request";
// Bounds the wait for the portal's reply to the call itself, not the time the user spends in the
// dialog.
constexpr int call_timeout_ms = 5000;

// The session bus's address; empty when there is none to reach.
std::string session_bus_address() {
  // The variable wins even when it is set but empty; the empty string then counts as no bus, and
  // the runtime folder is not tried.
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS")) return a;
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (!run || !*run) return std::string();
  const std::string socket = std::string(run) + "/bus";
  struct stat st {};
  // Only a real socket counts. A missing entry or an ordinary file named "bus" gives no address,
  // which spares a connection attempt.
  if (::stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return std::string();
  return "unix:path=" + socket;
}

// A private connection, closed and released with its holder.
struct connection {
  // Each holder keeps a reference to the function table, which is static and so outlives it.
  const dbus_library& f;
  DBusConnection* c = nullptr;
  explicit connection(const dbus_library& lib) : f(lib) {}
  ~connection() {
    // Null when opening failed. A private connection has to be closed before its last reference is
    // released; the library does not do that by itself.
    if (!c) return;
    f.dbus_connection_close(c);
    f.dbus_connection_unref(c);
  }
};

struct error_holder {
  const dbus_library& f;
  DBusError e;
  // The library requires an error to be initialised before use. Freeing one that was never set is
  // allowed, so the destructor needs no test.
  explicit error_holder(const dbus_library& lib) : f(lib) { f.dbus_error_init(&e); }
  ~error_holder() { f.dbus_error_free(&e); }
  bool set() { return f.dbus_error_is_set(&e); }
};

// Owns one reference to the message. A null message is accepted, so the result of a failed call
// can be put in directly and tested through `m`.
struct message_holder {
  const dbus_library& f;
  DBusMessage* m;
  message_holder(const dbus_library& lib, DBusMessage* msg) : f(lib), m(msg) {}
  ~message_holder() {
    if (m) f.dbus_message_unref(m);
  }
};

// Writes the request's arguments: (parent window, title, options a{sv}).
class request_writer {
 public:
  // `top` stays the append position for the whole message, so arguments must be written in the
  // order of the method's signature.
  request_writer(const dbus_library& f, DBusMessage* m) : f(f) { f.dbus_message_iter_init_append(m, &top); }

  void string(DBusMessageIter* at, const std::string& s) {
    // The library takes the address of the value. For a string the value is itself a pointer,
    // hence the address of `p`.
    const char* p = s.c_str();
    f.dbus_message_iter_append_basic(at, DBUS_TYPE_STRING, &p);
  }
  // One "{sv}" entry whose value `write` appends inside a variant of `sig`.
  template <class W> void entry(DBusMessageIter* dict, const char* key, const char* sig, W write) {
    // Containers nest as entry, then variant, and must be closed in the reverse order; the parent
    // iterator may not be used while its child is open.
    DBusMessageIter e, v;
    f.dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &e);
    string(&e, key);
    f.dbus_message_iter_open_container(&e, DBUS_TYPE_VARIANT, sig, &v);
    write(&v);
    f.dbus_message_iter_close_container(&e, &v);
    f.dbus_message_iter_close_container(dict, &e);
  }
  void string_entry(DBusMessageIter* dict, const char* key, const std::string& s) {
    entry(dict, key, "s", [&](DBusMessageIter* v) { string(v, s); });
  }
  void bool_entry(DBusMessageIter* dict, const char* key, bool b) {
    entry(dict, key, "b", [&](DBusMessageIter* v) {
      // The bus boolean is a 32-bit integer and the library reads that many bytes from the
      // address, so a C++ `bool` cannot be passed.
      const dbus_bool_t x = b ? TRUE : FALSE;
      f.dbus_message_iter_append_basic(v, DBUS_TYPE_BOOLEAN, &x);
    });
  }
  // A path as the portal takes it: bytes with a terminating zero.
  void path_entry(DBusMessageIter* dict, const char* key, const std::string& path) {
    entry(dict, key, "ay", [&](DBusMessageIter* v) {
      DBusMessageIter bytes;
      f.dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "y", &bytes);
      // The bound is inclusive so the last round adds the zero byte: "/tmp" goes out as five
      // bytes. Bytes are used because a path need not be valid UTF-8, which a bus string must be.
      for (size_t i = 0; i <= path.size(); ++i) {
        const unsigned char c = i < path.size() ? static_cast<unsigned char>(path[i]) : 0;
        f.dbus_message_iter_append_basic(&bytes, DBUS_TYPE_BYTE, &c);
      }
      f.dbus_message_iter_close_container(v, &bytes);
    });
  }
  // "filters" a(sa(us)): each pattern a glob (kind 0).
  void filters_entry(DBusMessageIter* dict, const file_request& r) {
    // Two patterns under one label give, for instance, ("Images", [(0, "*.png"), (0, "*.jpg")]).
    // The signature strings must match what is appended at each level.
    entry(dict, "filters", "a(sa(us))", [&](DBusMessageIter* v) {
      DBusMessageIter list;
      f.dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "(sa(us))", &list);
      for (const auto& [label, patterns] : r.filters) {
        DBusMessageIter one, globs;
        f.dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &one);
        string(&one, label);
        f.dbus_message_iter_open_container(&one, DBUS_TYPE_ARRAY, "(us)", &globs);
        for (const std::string& p : patterns) {
          DBusMessageIter g;
          f.dbus_message_iter_open_container(&globs, DBUS_TYPE_STRUCT, nullptr, &g);
          // Held in a variable of the exact bus type because the append call reads it through its
          // address.
          const dbus_uint32_t glob = 0;
          f.dbus_message_iter_append_basic(&g, DBUS_TYPE_UINT32, &glob);
          string(&g, p);
          f.dbus_message_iter_close_container(&globs, &g);
        }
        f.dbus_message_iter_close_container(&one, &globs);
        f.dbus_message_iter_close_container(&list, &one);
      }
      f.dbus_message_iter_close_container(v, &list);
    });
  }

  void write(const file_request& r, const std::string& token) {
    string(&top, "");  // no parent window identifier
    string(&top, r.title);
    DBusMessageIter dict;
    // An array of dictionary entries is opened even if few options follow; the method expects this
    // third argument in any case.
    f.dbus_message_iter_open_container(&top, DBUS_TYPE_ARRAY, "{sv}", &dict);
    // Must be the token that `request_path` was given, or the portal would answer on a path nobody
    // listens to.
    string_entry(&dict, "handle_token", token);
    bool_entry(&dict, "modal", true);
    if (r.kind == file_request::OPEN_MULTIPLE) bool_entry(&dict, "multiple", true);
    if (r.kind == file_request::FOLDER) bool_entry(&dict, "directory", true);
    if (!r.filters.empty()) filters_entry(&dict, r);
    if (!r.initial.empty()) {
      std::string folder = r.initial, name;
      if (r.kind != file_request::FOLDER) {
        // Splits the initial path: "/home/a/b.txt" gives the folder "/home/a" and the name
        // "b.txt".
        const size_t slash = r.initial.rfind('/');
        // With the slash at position 0, as in "/b.txt", one character is kept so the folder is "/"
        // and not empty. Without a slash there is no folder and the whole text is the name.
        folder = slash == std::string::npos ? std::string() : r.initial.substr(0, slash ? slash : 1);
        name = r.initial.substr(slash == std::string::npos ? 0 : slash + 1);
      }
      // A name is suggested only when saving. A path ending in a slash leaves it empty, and the
      // option is left out.
      if (r.kind == file_request::SAVE && !name.empty()) string_entry(&dict, "current_name", name);
      if (!folder.empty()) path_entry(&dict, "current_folder", folder);
    }
    f.dbus_message_iter_close_container(&top, &dict);
  }

 private:
  const dbus_library& f;
  DBusMessageIter top;
};

// The "uris" of a Response's results (a{sv}) as local paths.
void read_uris(const dbus_library& f, DBusMessageIter* results, std::vector<std::string>& paths) {
  // The shape of the results is checked at each level, because reading a value as the wrong type
  // is an error in the library. Anything unexpected is skipped and leaves `paths` as it was.
  if (f.dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY) return;
  DBusMessageIter dict;
  f.dbus_message_iter_recurse(results, &dict);
  for (; f.dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; f.dbus_message_iter_next(&dict)) {
    DBusMessageIter e, v, list;
    f.dbus_message_iter_recurse(&dict, &e);
    if (f.dbus_message_iter_get_arg_type(&e) != DBUS_TYPE_STRING) continue;
    const char* key = nullptr;
    f.dbus_message_iter_get_basic(&e, &key);
    // After the key matches, the step moves `e` from the key to its value; an entry without one is
    // skipped.
    if (!key || std::strcmp(key, "uris") != 0 || !f.dbus_message_iter_next(&e)) continue;
    if (f.dbus_message_iter_get_arg_type(&e) != DBUS_TYPE_VARIANT) continue;
    f.dbus_message_iter_recurse(&e, &v);
    if (f.dbus_message_iter_get_arg_type(&v) != DBUS_TYPE_ARRAY) continue;
    f.dbus_message_iter_recurse(&v, &list);
    for (; f.dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRING; f.dbus_message_iter_next(&list)) {
      const char* uri = nullptr;
      f.dbus_message_iter_get_basic(&list, &uri);
      // A URI that names no local file comes back empty and is dropped, while the others in the
      // list are kept.
      const std::string p = path_of_file_uri(uri ? uri : "");
      if (!p.empty()) paths.push_back(p);
    }
  }
}

// The object path the portal gives a request made with the token.
std::string request_path(const char* unique_name, const std::string& token) {
  // The portal derives the path from the caller's bus name without its colon and with dots
  // replaced: ":1.42" and token "t_1" give "/org/freedesktop/portal/desktop/request/1_42/t_1".
  std::string sender = unique_name ? unique_name : "";
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(portal_path) + "/request/" + sender + "/" + token;
}

void add_response_match(const dbus_library& f, DBusConnection* c, const std::string& path) {
  const std::string rule =
      "type='signal',interface='" + std::string(request_interface) + "',member='Response',path='" + path + "'";
  // With a null error the library sends the rule without waiting for the bus to confirm it.
  // Messages leave in order, so the rule still reaches the bus ahead of a call sent later.
  f.dbus_bus_add_match(c, rule.c_str(), nullptr);
}

// Asks the portal to close a request still open.
void close_request(const dbus_library& f, DBusConnection* c, const std::string& path) {
  message_holder m(f, f.dbus_message_new_method_call(portal_name, path.c_str(), request_interface, "Close"));
  if (!m.m) return;
  // No reply is asked for. The flush matters because the caller closes the connection right
  // afterwards, and a message still queued would be lost.
  f.dbus_connection_send(c, m.m, nullptr);
  f.dbus_connection_flush(c);
}

}  // namespace

std::string path_of_file_uri(const std::string& uri) {
  constexpr char scheme[] = "file://";
  // The comparison leaves out the array's terminating zero, hence the size minus one. Any other
  // scheme gives an empty string.
  if (uri.compare(0, sizeof(scheme) - 1, scheme) != 0) return std::string();
  std::string rest = uri.substr(sizeof(scheme) - 1);
  // "file://localhost/x" and "file:///x" name a local file; another host does not.
  if (rest.compare(0, 9, "localhost") == 0) rest.erase(0, 9);
  if (rest.empty() || rest[0] != '/') return std::string();
  std::string out;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      out += rest[i];
      continue;
    }
    const auto hex = [](char c) {
      return c >= '0' && c <= '9'   ? c - '0'
             : c >= 'a' && c <= 'f' ? c - 'a' + 10
             : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                    : -1;
    };
    // Both digits must lie inside the string, so a trailing "%4" is refused. "%20" gives 2 and 0,
    // thus 2 * 16 + 0 = 32, a space.
    const int hi = i + 2 < rest.size() ? hex(rest[i + 1]) : -1, lo = i + 2 < rest.size() ? hex(rest[i + 2]) : -1;
    // A zero byte would end the path early: such a URI names no file here.
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return std::string();
    out += char(hi * 16 + lo);
    // Skips the two digits; the loop's own step then passes the percent sign.
    i += 2;
  }
  return out;
}

// Found paths are appended to `paths`, and emptiness is tested on the whole vector at the end, so
// it should be empty on entry. `pump` is called repeatedly while the dialog is open; answering
// false gives the dialog up.
portal_answer ask_portal(const file_request& r, std::vector<std::string>& paths, const std::function<bool()>& pump) {
  const std::string address = session_bus_address();
  if (address.empty()) return portal_answer::UNAVAILABLE;
  const dbus_library* lib = dbus();
  if (!lib) return portal_answer::UNAVAILABLE;
  const dbus_library& f = *lib;
  // Declared before the message holders, so it is destroyed after them and the connection outlasts
  // their use.
  connection bus(f);
  {
    error_holder err(f);
    bus.c = f.dbus_connection_open_private(address.c_str(), &err.e);
    if (!bus.c || err.set()) return portal_answer::UNAVAILABLE;
  }
  {
    error_holder err(f);
    // A private connection must register with the bus before it can talk to other clients. This
    // also gives it the unique name from which the request path is built.
    if (!f.dbus_bus_register(bus.c, &err.e) || err.set()) return portal_answer::UNAVAILABLE;
    // Only a portal that runs is asked: none is started for the dialog.
    if (!f.dbus_bus_name_has_owner(bus.c, portal_name, &err.e) || err.set()) return portal_answer::UNAVAILABLE;
  }
  // The process id and a counter make each token distinct, across processes and for calls from
  // several threads.
  static std::atomic<unsigned> serial{0};
  const std::string token = "dravin" + std::to_string(unsigned(::getpid())) + "_" + std::to_string(++serial);
  std::string handle = request_path(f.dbus_bus_get_unique_name(bus.c), token);
  // Must come before the request is sent: a quick Response would otherwise pass before the
  // subscription exists.
  add_response_match(f, bus.c, handle);

  // Opening one file, several files or a folder share a method and differ only in the options
  // written.
  const char* method = r.kind == file_request::SAVE ? "SaveFile" : "OpenFile";
  message_holder call(f, f.dbus_message_new_method_call(portal_name, portal_path, chooser_interface, method));
  if (!call.m) return portal_answer::UNAVAILABLE;
  request_writer(f, call.m).write(r, token);
  {
    error_holder err(f);
    // Blocks for the reply, which carries the request's path and not the user's choice; `pump` is
    // not run meanwhile. Signals that arrive during the wait stay queued for the loop below.
    message_holder reply(f, f.dbus_connection_send_with_reply_and_block(bus.c, call.m, call_timeout_ms, &err.e));
    // No file chooser, or no answer: the next way is tried.
    if (!reply.m || err.set()) return portal_answer::UNAVAILABLE;
    DBusMessageIter it;
    if (f.dbus_message_iter_init(reply.m, &it) && f.dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_OBJECT_PATH) {
      const char* given = nullptr;
      f.dbus_message_iter_get_basic(&it, &given);
      // An older portal makes up its own path: listen there as well.
      if (given && handle != given) {
        handle = given;
        add_response_match(f, bus.c, handle);
      }
    }
  }

  for (;;) {
    // Called first in each round, so the caller can stop the wait before any answer is read. The
    // request is then closed so its dialog does not stay open.
    if (!pump()) {
      close_request(f, bus.c, handle);
      return portal_answer::CANCELLED;
    }
    // Waits up to 16 milliseconds for traffic, which paces the loop while keeping `pump` running
    // often.
    if (!f.dbus_connection_read_write(bus.c, 16)) return portal_answer::CANCELLED;  // the bus went away
    // Empties the queue before the next wait, since messages already read would not wake it.
    while (DBusMessage* raw = f.dbus_connection_pop_message(bus.c)) {
      message_holder m(f, raw);
      // The bus sends other messages too, such as notices about names; the holder releases each
      // one that is passed over.
      if (!f.dbus_message_is_signal(m.m, request_interface, "Response")) continue;
      const char* at = f.dbus_message_get_path(m.m);
      // Only the signal for this request's path counts.
      if (!at || handle != at) continue;
      DBusMessageIter it;
      if (!f.dbus_message_iter_init(m.m, &it) || f.dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_UINT32)
        return portal_answer::CANCELLED;
      dbus_uint32_t response = 2;
      f.dbus_message_iter_get_basic(&it, &response);
      // Zero is the one code taken as success; the rest end as a cancel.
      if (response != 0) return portal_answer::CANCELLED;
      if (f.dbus_message_iter_next(&it)) read_uris(f, &it, paths);
      // A success without a usable local path, such as one holding only remote URIs, is reported
      // as a cancel, so CHOSEN comes with at least one path.
      return paths.empty() ? portal_answer::CANCELLED : portal_answer::CHOSEN;
    }
  }
}

}  // namespace mswin
