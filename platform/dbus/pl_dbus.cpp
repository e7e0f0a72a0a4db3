/*
 * Talks to a message bus through libdbus-1, which is loaded at run time into a table of function
 * pointers that the rest of the code calls through. Outgoing messages are built value by value
 * with libdbus iterators (writer), or as raw little-endian bytes (body_writer) that get their
 * header last and are then parsed by libdbus. Incoming messages reach the handler through
 * connection::pump, which reads, dispatches to the filter and flushes; reader then takes their
 * arguments in order. Each message_ref holds one counted reference. Failures mostly show as an
 * empty message, a false result or zero.
 */
#include "platform/dbus/pl_dbus.h"

#include <dbus/dbus.h>

#include <climits>
#include <cstring>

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
  dbus_uint32_t (*message_get_serial)(DBusMessage*);
  DBusMessage* (*message_demarshal)(const char*, int, DBusError*);
  DBusMessage* (*message_copy)(const DBusMessage*);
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
  // The initialiser of a function's static runs once, even with several threads calling, and its
  // result is kept. A failed load is therefore remembered as null and not tried again.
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
    l.bind(f.message_get_serial, "dbus_message_get_serial");
    l.bind(f.message_demarshal, "dbus_message_demarshal");
    l.bind(f.message_copy, "dbus_message_copy");
    l.bind(f.message_iter_init, "dbus_message_iter_init");
    l.bind(f.message_iter_init_append, "dbus_message_iter_init_append");
    l.bind(f.message_iter_get_arg_type, "dbus_message_iter_get_arg_type");
    l.bind(f.message_iter_get_basic, "dbus_message_iter_get_basic");
    l.bind(f.message_iter_next, "dbus_message_iter_next");
    l.bind(f.message_iter_recurse, "dbus_message_iter_recurse");
    l.bind(f.message_iter_append_basic, "dbus_message_iter_append_basic");
    l.bind(f.message_iter_open_container, "dbus_message_iter_open_container");
    l.bind(f.message_iter_close_container, "dbus_message_iter_close_container");
    // Callers get the whole table or null, so one null test is enough before using any entry.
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
    // The length test comes first, so the loop below does not read past the end when the text
    // stops inside a sequence.
    bool good = len > 0 && k + len <= n;
    for (size_t j = 1; good && j < len; ++j) {
      if ((p[k + j] & 0xC0) != 0x80) good = false;
      cp = (cp << 6) | (p[k + j] & 0x3F);
    }
    // The value shows what the byte pattern alone cannot: E0 80 80 has the right shape but gives
    // 0, below 0x800, and ED A0 80 gives the surrogate D800.
    if (good &&
        ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
      good = false;
    if (good) {
      out.append(in, k, len);
      k += len;
    } else {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so good text right after a bad byte survives: C3 28 becomes
      // U+FFFD followed by "(". A sequence cut short at the end, E2 82, gives two replacements,
      // one for each byte.
      ++k;
    }
  }
  return out;
}

DBusHandlerResult filter(DBusConnection*, DBusMessage* m, void* data);

// Pairs the init that libdbus requires before an error is passed in with the free that releases
// its name and text. Make one only where lib() is known not to be null.
struct error_holder {
  DBusError e;
  error_holder() { lib()->error_init(&e); }
  ~error_holder() { lib()->error_free(&e); }
  bool set() const { return lib()->error_is_set(&e); }
};

}  // namespace

bool available() { return lib() != nullptr; }

bool is_valid_path(const std::string& path) { return is_valid_path(path.data(), path.size()); }

// Accepts "/" alone, or parts of ASCII letters, digits and underscores, each led by one slash.
// "/a/b_1" passes; an empty path, "a/b", "/a/", "/a//b" and "/a-b" do not.
bool is_valid_path(const char* path, size_t n) {
  if (!n || path[0] != '/') return false;
  if (n == 1) return true;
  if (path[n - 1] == '/') return false;
  for (size_t k = 1; k < n; ++k) {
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

// The new reference is taken before the old one is dropped, and assigning an object to itself
// changes nothing.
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

// The message_new functions return a reference the caller owns; the message_ref takes it over and
// its destructor drops it. Without the library the result is an empty message_ref.
message_ref message_ref::method_call(const char* destination, const char* path, const char* interface,
                                     const char* member) {
  return lib() ? message_ref(lib()->message_new_method_call(destination, path, interface, member)) : message_ref();
}

message_ref message_ref::signal(const char* path, const char* interface, const char* member) {
  // libdbus treats a malformed path as a programming error, not an ordinary failure, so the path
  // is tested first and a bad one gives an empty message.
  return lib() && is_valid_path(path) ? message_ref(lib()->message_new_signal(path, interface, member)) : message_ref();
}

message_ref message_ref::reply_to(const message_ref& call) {
  return call ? message_ref(lib()->message_new_method_return(call.m_)) : message_ref();
}

message_ref message_ref::error_to(const message_ref& call, const char* name, const char* text) {
  return call ? message_ref(lib()->message_new_error(call.m_, name, valid_utf8(text ? text : "").c_str()))
              : message_ref();
}

// This and the getters below answer a neutral value for an empty message. The strings they return
// belong to the message and are good only while it lives.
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
  // Each level is allocated on its own, so the iterator of an open container keeps its address
  // when stack_ grows; libdbus needs the same one again to close the container.
  DBusMessageIter it;
};

writer::writer(const message_ref& m) {
  // The first level is pushed even for an empty message, so stack_.back() exists in every later
  // call; ok_ then turns those calls into no-ops.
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

// value points at the value itself. For strings and paths that means the address of a char
// pointer, not the characters.
bool append(DBusMessageIter* it, int type, const void* value) {
  return lib()->message_iter_append_basic(it, type, value) != 0;
}

}  // namespace

writer& writer::s(const std::string& text) {
  if (!ok_) return *this;
  // Plain ASCII (most of what is written) is valid as it stands.
  bool ascii = true;
  // A NUL also fails this test, so text with one inside takes the copying path and is cut there.
  // The cast covers platforms where char is unsigned.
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
    // A bad path is written as the root path "/", so the message keeps its argument count and
    // types.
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
  // The wire type is read through a 32-bit dbus_bool_t, so the address of a one-byte bool must not
  // be handed over.
  const dbus_bool_t v = on ? 1 : 0;
  if (ok_) ok_ = append(&stack_.back()->it, DBUS_TYPE_BOOLEAN, &v);
  return *this;
}

writer& writer::d(double x) {
  if (ok_) ok_ = append(&stack_.back()->it, DBUS_TYPE_DOUBLE, &x);
  return *this;
}

// Opens an array, variant, struct or dict entry that later values go into until close(). libdbus
// wants a null signature for structs and dict entries, so one given for them is dropped. A map
// with one entry is open('a', "{sv}"), open('e'), the key, open('v', "s"), the value, then three
// closes.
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
  // The level is pushed only once the container is open, so a failed open leaves the stack as it
  // was and the writer stops adding values.
  if (!ok_) {
    delete l;
    return *this;
  }
  stack_.push_back(l);
  return *this;
}

writer& writer::close() {
  // The first level is the message itself and is not closed here; a close without an open marks
  // the writer as failed.
  if (stack_.size() < 2) {
    ok_ = false;
    return *this;
  }
  level* inner = stack_.back();
  stack_.pop_back();
  // The inner level has been popped already, so back() is the parent that libdbus needs. After an
  // earlier failure the level is still freed, without calling the library.
  if (ok_) ok_ = lib()->message_iter_close_container(&stack_.back()->it, &inner->it) != 0;
  delete inner;
  return *this;
}

// --- writing bytes ---------------------------------------------------------------------------------------

namespace {

// Room before the body for the header, which is written last (its length
// depends on the body's): a header never needs more than its fixed part,
// the call's serial, a bus name of at most 255 characters and a signature
// of as many.
constexpr size_t HEADER_ROOM = 640;

}  // namespace

body_writer::body_writer() : bytes_(HEADER_ROOM, '\0') {}

size_t body_writer::at_body() const { return bytes_.size() - HEADER_ROOM; }

// Pads from the start of the body, not of the buffer: at body offset 5, align(4) adds 3 zero
// bytes, and at offset 8 it adds none.
void body_writer::align(size_t to) {
  const size_t pad = (to - at_body() % to) % to;
  if (pad) bytes_.append(pad, '\0');
}

void body_writer::u32(uint32_t v) {
  align(4);
  // Written low byte first whatever the host's order, to match the little-endian mark in the
  // header that reply_to writes.
  const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
  bytes_.append(b, 4);
}

body_writer& body_writer::s(const char* text, size_t n) {
  // Plain ASCII runs through without a copy. At the first other byte the whole text is mended
  // once: if nothing changed, the original is written, otherwise the call repeats with the mended
  // text, which mending leaves alone the second time. Text with a NUL inside ends there.
  for (size_t k = 0; k < n; ++k)
    if (text[k] <= 0) {
      // A NUL, or a byte past ASCII: mended on a copy.
      const std::string v = valid_utf8(std::string(text, n));
      if (v.size() == n && !memcmp(v.data(), text, n)) break;
      return s(v.data(), v.size());
    }
  // The length leaves out the closing NUL: "abc" at offset 0 takes 8 bytes, the length 3 in four
  // bytes, the letters and the NUL.
  u32(uint32_t(n));
  bytes_.append(text, n);
  bytes_.push_back('\0');
  return *this;
}

body_writer& body_writer::o(const char* path, size_t n) {
  if (is_valid_path(path, n)) return s(path, n);
  return s("/", 1);
}

body_writer& body_writer::i(int32_t n) {
  u32(uint32_t(n));
  return *this;
}

body_writer& body_writer::u(uint32_t n) {
  u32(n);
  return *this;
}

body_writer& body_writer::open_array(int alignment) {
  u32(0);
  // Two positions go on the stack for each open array: first its length word, then its first
  // element. The length word is found from the end because u32 may have padded before it. With an
  // alignment of 8 at offset 0, the length is at 0, padding at 4 and the first element at 8.
  arrays_.push_back(bytes_.size() - 4);
  // The padding to the first element stands even in an empty array, and
  // is not counted in its length.
  align(size_t(alignment));
  arrays_.push_back(bytes_.size());
  return *this;
}

body_writer& body_writer::close_array() {
  if (arrays_.size() < 2) {
    // Remembered so that reply_to refuses the body; a missing close is caught there by the
    // positions still on the stack.
    unbalanced_ = true;
    return *this;
  }
  const size_t first = arrays_.back();
  arrays_.pop_back();
  const size_t at = arrays_.back();
  arrays_.pop_back();
  // Counted from the first element, as the format asks: three 32-bit numbers give 12. The zero
  // written by open_array is overwritten with it.
  const uint32_t n = uint32_t(bytes_.size() - first);
  for (int k = 0; k < 4; ++k) bytes_[at + size_t(k)] = char((n >> (8 * k)) & 0xFF);
  return *this;
}

body_writer& body_writer::open_struct() {
  // A struct has no length or end mark on the wire, only this alignment, so there is nothing to
  // close.
  align(8);
  return *this;
}

message_ref body_writer::reply_to(const message_ref& call, const char* signature) {
  if (!call || !lib() || !arrays_.empty() || unbalanced_ || !signature) return message_ref();
  const char* to = call.sender();
  const size_t to_len = to ? strlen(to) : 0;
  const size_t sig_len = strlen(signature);
  // 255 is the longest bus name and the longest signature the format allows. The last test keeps
  // header and body together within the int length passed to message_demarshal.
  if (to_len > 255 || sig_len > 255 || at_body() > size_t(INT32_MAX) - HEADER_ROOM) return message_ref();
  // The header: little-endian, a method return, no reply expected,
  // version 1; its fields the call's serial, its sender and the body's
  // signature, each field at 8.
  std::string h("l\2\1\1", 4);
  auto put32 = [&](uint32_t v) {
    while (h.size() % 4) h.push_back('\0');
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    h.append(b, 4);
  };
  put32(uint32_t(at_body()));
  // A serial of its own for the library to check; the copy below drops it
  // and the connection numbers the message as it sends it.
  put32(1);
  // Holds the place of the field array's length, filled in once the fields are written.
  put32(0);
  // Always 16 here: four single bytes and three 32-bit words. It is a multiple of 8, so the first
  // field needs no padding.
  const size_t fields_at = h.size();
  // Begins a header field: its code, then its value's type as a one-letter signature (length 1,
  // the letter, a NUL). The caller appends the value. For the reply serial that is 5, 1, 'u', 0
  // and then the number.
  auto field = [&](char code, char type) {
    while (h.size() % 8) h.push_back('\0');
    h.push_back(code);
    h.push_back('\1');
    h.push_back(type);
    h.push_back('\0');
  };
  field(5, 'u');
  put32(lib()->message_get_serial(call.get()));
  if (to) {
    field(6, 's');
    put32(uint32_t(to_len));
    h.append(to, to_len);
    h.push_back('\0');
  }
  field(8, 'g');
  // A signature's length is a single byte, unlike the 32-bit length of a string.
  h.push_back(char(sig_len));
  h.append(signature, sig_len);
  h.push_back('\0');
  // Taken before the final padding, which the format does not count as part of the fields.
  const uint32_t fields_len = uint32_t(h.size() - fields_at);
  for (int k = 0; k < 4; ++k) h[fields_at - 4 + size_t(k)] = char((fields_len >> (8 * k)) & 0xFF);
  while (h.size() % 8) h.push_back('\0');
  if (h.size() > HEADER_ROOM) return message_ref();
  // The header goes just before the body, in the room left for it (both
  // lengths are multiples of 8, so the body stays at its alignment).
  char* start = &bytes_[HEADER_ROOM - h.size()];
  memcpy(start, h.data(), h.size());
  error_holder err;
  // The library parses the bytes as it would a received message, so a body that does not fit its
  // signature gives null here and an empty reply.
  DBusMessage* taken = lib()->message_demarshal(start, int(h.size() + at_body()), &err.e);
  if (!taken) return message_ref();
  message_ref copy(lib()->message_copy(taken));
  lib()->message_unref(taken);
  return copy;
}

// --- reading ---------------------------------------------------------------------------------------------

struct reader::state {
  DBusMessageIter it;
  // False until the iterator stands on an argument list; the read methods test it before they
  // touch the iterator.
  bool valid = false;
};

reader::reader() : st_(new state) {}

// message_iter_init answers false for a message without arguments, so such a reader simply reports
// no next type. The iterator points into the message and no reference is taken, so the message has
// to outlive the reader.
reader::reader(const message_ref& m) : st_(new state) { st_->valid = m && lib()->message_iter_init(m.get(), &st_->it); }

reader::~reader() = default;

int reader::next_type() const { return st_->valid ? lib()->message_iter_get_arg_type(&st_->it) : DBUS_TYPE_INVALID; }

namespace {

// Reads one value only if its type is exactly the one asked for. On a mismatch neither the
// position nor out changes, so the caller can try another type. T must have the size libdbus
// writes for that type.
template <class T> bool take(DBusMessageIter* it, bool valid, int type, T& out) {
  if (!valid || lib()->message_iter_get_arg_type(it) != type) return false;
  lib()->message_iter_get_basic(it, &out);
  lib()->message_iter_next(it);
  return true;
}

}  // namespace

// Takes object paths as well as strings. The pointer from libdbus leads into the message, so the
// text is copied out.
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

// Widens whichever numeric type comes next, for senders that differ in the one they use. 64-bit
// values above 2^53 may be rounded: 9007199254740993 reads as 9007199254740992.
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
  // Recursing has to come before the step, since it opens the element the iterator stands on.
  // Afterwards inner walks the contents while this reader already stands behind the container. An
  // empty array gives an inner reader with no next type.
  lib()->message_iter_recurse(&st_->it, &inner.st_->it);
  inner.st_->valid = true;
  lib()->message_iter_next(&st_->it);
  return true;
}

// --- connections -----------------------------------------------------------------------------------------

namespace {

// HANDLED ends libdbus's own processing, including the error it would send for an unknown method
// call, so answering calls is left to the handler.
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
  // Losing the bus must not end the process; is_connected() reports it instead.
  f->connection_set_exit_on_disconnect(c, 0);
  // From here the object owns the connection, so the early return below closes and releases it.
  std::unique_ptr<connection> out(new connection(c));
  error_holder reg;
  if (!f->bus_register(c, &reg.e)) return nullptr;
  const char* name = f->bus_get_unique_name(c);
  out->name_ = name ? name : "";
  // The filter keeps this bare pointer, which stays right when the unique_ptr is moved because the
  // object itself does not move. It is added after registering, so the name is known before any
  // message is delivered.
  f->connection_add_filter(c, &filter, out.get(), nullptr);
  return out;
}

connection::~connection() {
  // A private connection has to be closed by its owner before the last reference is dropped.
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
  // The library's reference lasts only for the filter call. Holding one more lets the handler copy
  // the message_ref and keep the message.
  const message_ref held(lib()->message_ref(m));
  handler_(data_, held);
}

void connection::pump() {
  const library* f = lib();
  // A timeout of 0 reads and writes only what can be done at once. Each dispatch handles one
  // message, and the loop goes on while more are queued, so handlers run inside pump.
  f->connection_read_write(c_, 0);
  while (f->connection_dispatch(c_) == DBUS_DISPATCH_DATA_REMAINS) {
  }
  // Replies that handlers queued during the loop go out now rather than at the next pump.
  if (f->connection_has_messages_to_send(c_)) f->connection_flush(c_);
}

void connection::wait(int ms) {
  const library* f = lib();
  // Requests are sent before sleeping, or the wait could be for an answer to something still in
  // the queue. Nothing is dispatched here; pump() does that afterwards.
  if (f->connection_has_messages_to_send(c_)) f->connection_flush(c_);
  // A negative time becomes 0, since libdbus takes -1 as waiting without limit.
  f->connection_read_write(c_, ms > 0 ? ms : 0);
}

uint32_t connection::send(const message_ref& m) {
  dbus_uint32_t serial = 0;
  // 0 can stand for failure because a sent message's serial is not zero. The message is only
  // queued here; pump() or wait() pushes out what is left.
  if (!m || !lib()->connection_send(c_, m.get(), &serial)) return 0;
  return serial;
}

message_ref connection::call(const message_ref& m, int ms, std::string* error) {
  if (!m) return message_ref();
  error_holder err;
  // Blocks until the reply, an error or the timeout. An error reply comes back as null with its
  // name in err; other messages that arrive meanwhile stay queued for pump().
  DBusMessage* reply = lib()->connection_send_with_reply_and_block(c_, m.get(), ms, &err.e);
  // error is written only on failure, so a caller that reuses the string should test the returned
  // message, not the text.
  if (!reply && error) *error = err.set() && err.e.name ? err.e.name : "";
  return message_ref(reply);
}

}  // namespace platform::dbus
