#include "platform/dbus/pl_dbus.h"

#include <dbus/dbus.h>

#include "platform/base/pl_system_library.h"

namespace platform::dbus {

namespace {

// The library's functions this area calls, bound once.
struct library {
  void (*error_init)(DBusError*);
  void (*error_free)(DBusError*);
  dbus_bool_t (*error_is_set)(const DBusError*);
  DBusConnection* (*connection_open_private)(const char*, DBusError*);
  dbus_bool_t (*bus_register)(DBusConnection*, DBusError*);
  const char* (*bus_get_unique_name)(DBusConnection*);
  void (*connection_close)(DBusConnection*);
  void (*connection_unref)(DBusConnection*);
  void (*connection_set_exit_on_disconnect)(DBusConnection*, dbus_bool_t);
  dbus_bool_t (*connection_get_unix_fd)(DBusConnection*, int*);
  dbus_bool_t (*connection_get_is_connected)(DBusConnection*);
  dbus_bool_t (*connection_read_write)(DBusConnection*, int);
  DBusDispatchStatus (*connection_dispatch)(DBusConnection*);
  dbus_bool_t (*connection_has_messages_to_send)(DBusConnection*);
  void (*connection_flush)(DBusConnection*);
  dbus_bool_t (*connection_send)(DBusConnection*, DBusMessage*, dbus_uint32_t*);
  DBusMessage* (*connection_send_with_reply_and_block)(DBusConnection*, DBusMessage*, int, DBusError*);
  dbus_bool_t (*connection_add_filter)(DBusConnection*, DBusHandleMessageFunction, void*, DBusFreeFunction);
  DBusMessage* (*message_new_method_call)(const char*, const char*, const char*, const char*);
  DBusMessage* (*message_new_signal)(const char*, const char*, const char*);
  DBusMessage* (*message_new_method_return)(DBusMessage*);
  DBusMessage* (*message_new_error)(DBusMessage*, const char*, const char*);
  DBusMessage* (*message_ref)(DBusMessage*);
  void (*message_unref)(DBusMessage*);
  int (*message_get_type)(DBusMessage*);
  const char* (*message_get_path)(DBusMessage*);
  const char* (*message_get_interface)(DBusMessage*);
  const char* (*message_get_member)(DBusMessage*);
  const char* (*message_get_sender)(DBusMessage*);
  const char* (*message_get_error_name)(DBusMessage*);
  dbus_uint32_t (*message_get_reply_serial)(DBusMessage*);
  dbus_bool_t (*message_get_no_reply)(DBusMessage*);
  dbus_bool_t (*message_iter_init)(DBusMessage*, DBusMessageIter*);
  void (*message_iter_init_append)(DBusMessage*, DBusMessageIter*);
  int (*message_iter_get_arg_type)(DBusMessageIter*);
  void (*message_iter_get_basic)(DBusMessageIter*, void*);
  dbus_bool_t (*message_iter_next)(DBusMessageIter*);
  void (*message_iter_recurse)(DBusMessageIter*, DBusMessageIter*);
  dbus_bool_t (*message_iter_append_basic)(DBusMessageIter*, int, const void*);
  dbus_bool_t (*message_iter_open_container)(DBusMessageIter*, int, const char*, DBusMessageIter*);
  dbus_bool_t (*message_iter_close_container)(DBusMessageIter*, DBusMessageIter*);
};

const library* lib() {
  static const library* bound = []() -> const library* {
    platform::system_library l("libdbus-1.so.3");
    static library f;
    l.bind(f.error_init, "dbus_error_init");
    l.bind(f.error_free, "dbus_error_free");
    l.bind(f.error_is_set, "dbus_error_is_set");
    l.bind(f.connection_open_private, "dbus_connection_open_private");
    l.bind(f.bus_register, "dbus_bus_register");
    l.bind(f.bus_get_unique_name, "dbus_bus_get_unique_name");
    l.bind(f.connection_close, "dbus_connection_close");
    l.bind(f.connection_unref, "dbus_connection_unref");
    l.bind(f.connection_set_exit_on_disconnect, "dbus_connection_set_exit_on_disconnect");
    l.bind(f.connection_get_unix_fd, "dbus_connection_get_unix_fd");
    l.bind(f.connection_get_is_connected, "dbus_connection_get_is_connected");
    l.bind(f.connection_read_write, "dbus_connection_read_write");
    l.bind(f.connection_dispatch, "dbus_connection_dispatch");
    l.bind(f.connection_has_messages_to_send, "dbus_connection_has_messages_to_send");
    l.bind(f.connection_flush, "dbus_connection_flush");
    l.bind(f.connection_send, "dbus_connection_send");
    l.bind(f.connection_send_with_reply_and_block, "dbus_connection_send_with_reply_and_block");
    l.bind(f.connection_add_filter, "dbus_connection_add_filter");
    l.bind(f.message_new_method_call, "dbus_message_new_method_call");
    l.bind(f.message_new_signal, "dbus_message_new_signal");
    l.bind(f.message_new_method_return, "dbus_message_new_method_return");
    l.bind(f.message_new_error, "dbus_message_new_error");
    l.bind(f.message_ref, "dbus_message_ref");
    l.bind(f.message_unref, "dbus_message_unref");
    l.bind(f.message_get_type, "dbus_message_get_type");
    l.bind(f.message_get_path, "dbus_message_get_path");
    l.bind(f.message_get_interface, "dbus_message_get_interface");
    l.bind(f.message_get_member, "dbus_message_get_member");
    l.bind(f.message_get_sender, "dbus_message_get_sender");
    l.bind(f.message_get_error_name, "dbus_message_get_error_name");
    l.bind(f.message_get_reply_serial, "dbus_message_get_reply_serial");
    l.bind(f.message_get_no_reply, "dbus_message_get_no_reply");
    l.bind(f.message_iter_init, "dbus_message_iter_init");
    l.bind(f.message_iter_init_append, "dbus_message_iter_init_append");
    l.bind(f.message_iter_get_arg_type, "dbus_message_iter_get_arg_type");
    l.bind(f.message_iter_get_basic, "dbus_message_iter_get_basic");
    l.bind(f.message_iter_next, "dbus_message_iter_next");
    l.bind(f.message_iter_recurse, "dbus_message_iter_recurse");
    l.bind(f.message_iter_append_basic, "dbus_message_iter_append_basic");
    l.bind(f.message_iter_open_container, "dbus_message_iter_open_container");
    l.bind(f.message_iter_close_container, "dbus_message_iter_close_container");
    return l.ok() ? &f : nullptr;
  }();
  return bound;
}

// The text with every malformed UTF-8 sequence (overlong forms, surrogates
// and code points past U+10FFFF included) replaced by U+FFFD; a NUL ends it,
// as the library reads it.
std::string valid_utf8(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const size_t n = in.size();
  for (size_t k = 0; k < n;) {
    const unsigned c = p[k];
    if (c == 0) break;
    if (c < 0x80) {
      out.push_back(char(c));
      ++k;
      continue;
    }
    size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    uint32_t cp = len == 4 ? c & 0x07 : len == 3 ? c & 0x0F : c & 0x1F;
    bool good = len > 0 && k + len <= n;
    for (size_t j = 1; good && j < len; ++j) {
      if ((p[k + j] & 0xC0) != 0x80) good = false;
      cp = (cp << 6) | (p[k + j] & 0x3F);
    }
    if (good &&
        ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
      good = false;
    if (good) {
      out.append(in, k, len);
      k += len;
    } else {
      out += "\xEF\xBF\xBD";
      ++k;
    }
  }
  return out;
}

DBusHandlerResult filter(DBusConnection*, DBusMessage* m, void* data);

}  // namespace

bool available() { return lib() != nullptr; }

bool is_valid_path(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  if (path.size() == 1) return true;
  if (path.back() == '/') return false;
  for (size_t k = 1; k < path.size(); ++k) {
    const char c = path[k];
    if (c == '/') {
      if (path[k - 1] == '/') return false;
    } else if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
      return false;
    }
  }
  return true;
}

// --- messages ------------------------------------------------------------------------------------------

message_ref::message_ref(const message_ref& o) : m_(o.m_ ? lib()->message_ref(o.m_) : nullptr) {}

message_ref& message_ref::operator=(const message_ref& o) {
  if (this != &o) {
    DBusMessage* was = m_;
    m_ = o.m_ ? lib()->message_ref(o.m_) : nullptr;
    if (was) lib()->message_unref(was);
  }
  return *this;
}

message_ref::~message_ref() {
  if (m_) lib()->message_unref(m_);
}

message_ref message_ref::method_call(const char* destination, const char* path, const char* interface,
                                     const char* member) {
  return lib() ? message_ref(lib()->message_new_method_call(destination, path, interface, member)) : message_ref();
}

message_ref message_ref::signal(const char* path, const char* interface, const char* member) {
  return lib() && is_valid_path(path) ? message_ref(lib()->message_new_signal(path, interface, member)) : message_ref();
}

message_ref message_ref::reply_to(const message_ref& call) {
  return call ? message_ref(lib()->message_new_method_return(call.m_)) : message_ref();
}

message_ref message_ref::error_to(const message_ref& call, const char* name, const char* text) {
  return call ? message_ref(lib()->message_new_error(call.m_, name, valid_utf8(text ? text : "").c_str()))
              : message_ref();
}

int message_ref::type() const { return m_ ? lib()->message_get_type(m_) : MESSAGE_INVALID; }
const char* message_ref::path() const { return m_ ? lib()->message_get_path(m_) : nullptr; }
const char* message_ref::interface() const { return m_ ? lib()->message_get_interface(m_) : nullptr; }
const char* message_ref::member() const { return m_ ? lib()->message_get_member(m_) : nullptr; }
const char* message_ref::sender() const { return m_ ? lib()->message_get_sender(m_) : nullptr; }
const char* message_ref::error_name() const { return m_ ? lib()->message_get_error_name(m_) : nullptr; }
uint32_t message_ref::reply_serial() const { return m_ ? lib()->message_get_reply_serial(m_) : 0; }
bool message_ref::no_reply() const { return m_ && lib()->message_get_no_reply(m_); }

// --- writing ---------------------------------------------------------------------------------------------

struct writer::level {
  DBusMessageIter it;
};

writer::writer(const message_ref& m) {
  stack_.push_back(new level);
  if (m)
    lib()->message_iter_init_append(m.get(), &stack_.back()->it);
  else
    ok_ = false;
}

writer::~writer() {
  for (level* l : stack_) delete l;
}

namespace {

bool append(DBusMessageIter* it, int type, const void* value) {
  return lib()->message_iter_append_basic(it, type, value) != 0;
}

}  // namespace

writer& writer::s(const std::string& text) {
  if (!ok_) return *this;
  // Plain ASCII (most of what is written) is valid as it stands.
  bool ascii = true;
  for (const char c : text) ascii = ascii && c > 0 && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    const char* p = text.c_str();
    ok_ = append(&stack_.back()->it, DBUS_TYPE_STRING, &p);
    return *this;
  }
  const std::string v = valid_utf8(text);
  const char* p = v.c_str();
  ok_ = append(&stack_.back()->it, DBUS_TYPE_STRING, &p);
  return *this;
}

writer& writer::s(const char* text) {
  if (!ok_) return *this;
  if (!text) text = "";
  const char* end = text;
  while (*end > 0) ++end;
  // Plain ASCII up to the end is valid as it stands; anything else is
  // mended on a copy.
  if (!*end) {
    ok_ = append(&stack_.back()->it, DBUS_TYPE_STRING, &text);
    return *this;
  }
  return s(std::string(text));
}

writer& writer::o(const std::string& path) {
  if (ok_) {
    const char* p = is_valid_path(path) ? path.c_str() : "/";
    ok_ = append(&stack_.back()->it, DBUS_TYPE_OBJECT_PATH, &p);
  }
  return *this;
}

writer& writer::i(int32_t v) {
  if (ok_) ok_ = append(&stack_.back()->it, DBUS_TYPE_INT32, &v);
  return *this;
}

writer& writer::u(uint32_t v) {
  if (ok_) ok_ = append(&stack_.back()->it, DBUS_TYPE_UINT32, &v);
  return *this;
}

writer& writer::n(int16_t v) {
  if (ok_) ok_ = append(&stack_.back()->it, DBUS_TYPE_INT16, &v);
  return *this;
}

writer& writer::b(bool on) {
  const dbus_bool_t v = on ? 1 : 0;
  if (ok_) ok_ = append(&stack_.back()->it, DBUS_TYPE_BOOLEAN, &v);
  return *this;
}

writer& writer::d(double x) {
  if (ok_) ok_ = append(&stack_.back()->it, DBUS_TYPE_DOUBLE, &x);
  return *this;
}

writer& writer::open(char kind, const char* signature) {
  if (!ok_) return *this;
  int type = DBUS_TYPE_INVALID;
  switch (kind) {
    case 'a': type = DBUS_TYPE_ARRAY; break;
    case 'v': type = DBUS_TYPE_VARIANT; break;
    case 'r':
      type = DBUS_TYPE_STRUCT;
      signature = nullptr;
      break;
    case 'e':
      type = DBUS_TYPE_DICT_ENTRY;
      signature = nullptr;
      break;
    default: ok_ = false; return *this;
  }
  auto* l = new level;
  ok_ = lib()->message_iter_open_container(&stack_.back()->it, type, signature, &l->it) != 0;
  if (!ok_) {
    delete l;
    return *this;
  }
  stack_.push_back(l);
  return *this;
}

writer& writer::close() {
  if (stack_.size() < 2) {
    ok_ = false;
    return *this;
  }
  level* inner = stack_.back();
  stack_.pop_back();
  if (ok_) ok_ = lib()->message_iter_close_container(&stack_.back()->it, &inner->it) != 0;
  delete inner;
  return *this;
}

// --- reading ---------------------------------------------------------------------------------------------

struct reader::state {
  DBusMessageIter it;
  bool valid = false;
};

reader::reader() : st_(new state) {}

reader::reader(const message_ref& m) : st_(new state) { st_->valid = m && lib()->message_iter_init(m.get(), &st_->it); }

reader::~reader() = default;

int reader::next_type() const { return st_->valid ? lib()->message_iter_get_arg_type(&st_->it) : DBUS_TYPE_INVALID; }

namespace {

template <class T> bool take(DBusMessageIter* it, bool valid, int type, T& out) {
  if (!valid || lib()->message_iter_get_arg_type(it) != type) return false;
  lib()->message_iter_get_basic(it, &out);
  lib()->message_iter_next(it);
  return true;
}

}  // namespace

bool reader::s(std::string& out) {
  const int t = next_type();
  if (t != DBUS_TYPE_STRING && t != DBUS_TYPE_OBJECT_PATH) return false;
  const char* p = nullptr;
  lib()->message_iter_get_basic(&st_->it, &p);
  lib()->message_iter_next(&st_->it);
  out = p ? p : "";
  return true;
}

bool reader::i(int32_t& out) {
  dbus_int32_t v = 0;
  if (!take(&st_->it, st_->valid, DBUS_TYPE_INT32, v)) return false;
  out = v;
  return true;
}

bool reader::u(uint32_t& out) {
  dbus_uint32_t v = 0;
  if (!take(&st_->it, st_->valid, DBUS_TYPE_UINT32, v)) return false;
  out = v;
  return true;
}

bool reader::b(bool& out) {
  dbus_bool_t v = 0;
  if (!take(&st_->it, st_->valid, DBUS_TYPE_BOOLEAN, v)) return false;
  out = v != 0;
  return true;
}

bool reader::d(double& out) { return take(&st_->it, st_->valid, DBUS_TYPE_DOUBLE, out); }

bool reader::number(double& out) {
  DBusBasicValue v{};
  const int t = next_type();
  switch (t) {
    case DBUS_TYPE_BYTE:
    case DBUS_TYPE_INT16:
    case DBUS_TYPE_UINT16:
    case DBUS_TYPE_INT32:
    case DBUS_TYPE_UINT32:
    case DBUS_TYPE_INT64:
    case DBUS_TYPE_UINT64:
    case DBUS_TYPE_DOUBLE: break;
    default: return false;
  }
  lib()->message_iter_get_basic(&st_->it, &v);
  lib()->message_iter_next(&st_->it);
  switch (t) {
    case DBUS_TYPE_BYTE: out = v.byt; break;
    case DBUS_TYPE_INT16: out = v.i16; break;
    case DBUS_TYPE_UINT16: out = v.u16; break;
    case DBUS_TYPE_INT32: out = v.i32; break;
    case DBUS_TYPE_UINT32: out = v.u32; break;
    case DBUS_TYPE_INT64: out = double(v.i64); break;
    case DBUS_TYPE_UINT64: out = double(v.u64); break;
    default: out = v.dbl; break;
  }
  return true;
}

bool reader::enter(reader& inner) {
  const int t = next_type();
  if (t != DBUS_TYPE_VARIANT && t != DBUS_TYPE_ARRAY && t != DBUS_TYPE_STRUCT && t != DBUS_TYPE_DICT_ENTRY)
    return false;
  lib()->message_iter_recurse(&st_->it, &inner.st_->it);
  inner.st_->valid = true;
  lib()->message_iter_next(&st_->it);
  return true;
}

// --- connections -----------------------------------------------------------------------------------------

namespace {

struct error_holder {
  DBusError e;
  error_holder() { lib()->error_init(&e); }
  ~error_holder() { lib()->error_free(&e); }
  bool set() const { return lib()->error_is_set(&e); }
};

DBusHandlerResult filter(DBusConnection*, DBusMessage* m, void* data) {
  auto* c = static_cast<connection*>(data);
  c->deliver(m);
  return DBUS_HANDLER_RESULT_HANDLED;
}

}  // namespace

std::unique_ptr<connection> connection::open(const std::string& address) {
  const library* f = lib();
  if (!f || address.empty()) return nullptr;
  error_holder err;
  DBusConnection* c = f->connection_open_private(address.c_str(), &err.e);
  if (!c) return nullptr;
  f->connection_set_exit_on_disconnect(c, 0);
  std::unique_ptr<connection> out(new connection(c));
  error_holder reg;
  if (!f->bus_register(c, &reg.e)) return nullptr;
  const char* name = f->bus_get_unique_name(c);
  out->name_ = name ? name : "";
  f->connection_add_filter(c, &filter, out.get(), nullptr);
  return out;
}

connection::~connection() {
  lib()->connection_close(c_);
  lib()->connection_unref(c_);
}

int connection::fd() const {
  int fd = -1;
  return lib()->connection_get_unix_fd(c_, &fd) ? fd : -1;
}

bool connection::is_connected() const { return lib()->connection_get_is_connected(c_) != 0; }

void connection::set_handler(handler h, void* data) {
  handler_ = h;
  data_ = data;
}

void connection::deliver(DBusMessage* m) {
  if (!handler_) return;
  const message_ref held(lib()->message_ref(m));
  handler_(data_, held);
}

void connection::pump() {
  const library* f = lib();
  f->connection_read_write(c_, 0);
  while (f->connection_dispatch(c_) == DBUS_DISPATCH_DATA_REMAINS) {
  }
  if (f->connection_has_messages_to_send(c_)) f->connection_flush(c_);
}

void connection::wait(int ms) {
  const library* f = lib();
  if (f->connection_has_messages_to_send(c_)) f->connection_flush(c_);
  f->connection_read_write(c_, ms > 0 ? ms : 0);
}

uint32_t connection::send(const message_ref& m) {
  dbus_uint32_t serial = 0;
  if (!m || !lib()->connection_send(c_, m.get(), &serial)) return 0;
  return serial;
}

message_ref connection::call(const message_ref& m, int ms, std::string* error) {
  if (!m) return message_ref();
  error_holder err;
  DBusMessage* reply = lib()->connection_send_with_reply_and_block(c_, m.get(), ms, &err.e);
  if (!reply && error) *error = err.set() && err.e.name ? err.e.name : "";
  return message_ref(reply);
}

}  // namespace platform::dbus
