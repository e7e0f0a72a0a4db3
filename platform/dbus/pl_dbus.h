// platform::dbus: the message bus of the desktop (D-Bus) over libdbus,
// loaded at first use (libdbus-1.so.3), so that a program that never asks
// for a bus links nothing of it and runs where it is missing.
//
// A connection is private to its owner: opened to an address, registered
// with the bus (its unique name known from then on), never shared and never
// a reason for the process to exit. Nothing blocks but open() (the bus's
// greeting), call() and wait(): pump() reads what is waiting, hands every
// message to the handler in order and writes what is queued; a caller
// watches fd() for readability in its own loop.
//
// Messages are counted references (message_ref); writer appends arguments
// and reader takes them apart by type. Strings are UTF-8 and object paths
// valid paths: the library ends the process on anything else, so writer
// checks both first and writes U+FFFD for a malformed byte, "/" for a bad
// path. A reader answers false where the next argument is not of the type
// asked, and never reads past the end. Any thread, one thread per
// connection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct DBusConnection;
struct DBusMessage;

namespace platform::dbus {

// Message types as the protocol numbers them.
enum message_type : int { MESSAGE_INVALID = 0, METHOD_CALL = 1, METHOD_RETURN = 2, ERROR = 3, SIGNAL = 4 };

// Whether the library is there (bound on the first call); any thread.
bool available();

// A counted message; empty when it could not be made.
class message_ref {
 public:
  message_ref() = default;
  explicit message_ref(DBusMessage* adopted) : m_(adopted) {}
  message_ref(const message_ref& o);
  message_ref& operator=(const message_ref& o);
  ~message_ref();
  DBusMessage* get() const { return m_; }
  explicit operator bool() const { return m_ != nullptr; }

  static message_ref method_call(const char* destination, const char* path, const char* interface, const char* member);
  static message_ref signal(const char* path, const char* interface, const char* member);
  // The reply and the error reply to a method call.
  static message_ref reply_to(const message_ref& call);
  static message_ref error_to(const message_ref& call, const char* name, const char* text);

  int type() const;
  // Null when the message has none.
  const char* path() const;
  const char* interface() const;
  const char* member() const;
  const char* sender() const;
  const char* error_name() const;
  uint32_t reply_serial() const;
  bool no_reply() const;

 private:
  DBusMessage* m_ = nullptr;
};

// Appends arguments; containers open and close in pairs.
class writer {
 public:
  explicit writer(const message_ref& m);
  ~writer();
  writer(const writer&) = delete;
  writer& operator=(const writer&) = delete;

  writer& s(const std::string& text);
  writer& s(const char* text);
  writer& o(const std::string& path);
  writer& i(int32_t n);
  writer& u(uint32_t n);
  writer& n(int16_t n);
  writer& b(bool on);
  writer& d(double x);
  // 'a' (with the element signature), 'v' (with the content signature),
  // 'r' (a struct) or 'e' (a dictionary entry).
  writer& open(char kind, const char* signature = nullptr);
  writer& close();
  // A reference (so): a bus name and an object path.
  writer& ref(const std::string& bus_name, const std::string& path) { return open('r').s(bus_name).o(path).close(); }
  // False once an append failed (memory).
  bool ok() const { return ok_; }

 private:
  struct level;
  std::vector<level*> stack_;
  bool ok_ = true;
};

// A method return laid out in the protocol's bytes, for an answer of many
// thousands of arguments (a tree's every object): writer's appends cost a
// library call, its checks and a container's bookkeeping per argument,
// more than the answer itself. Values are placed here (little-endian, each
// at its alignment) and the library takes the message whole, checking it
// once; strings are mended and paths checked as writer does. Structs and
// arrays only, opened and closed in pairs (no variants). reply_to() is
// empty when the message is refused: a signature that is not the one
// written, a container left open, or memory.
class body_writer {
 public:
  body_writer();
  body_writer& s(const char* text, size_t n);
  body_writer& s(const std::string& text) { return s(text.data(), text.size()); }
  body_writer& o(const char* path, size_t n);
  body_writer& o(const std::string& path) { return o(path.data(), path.size()); }
  body_writer& i(int32_t n);
  body_writer& u(uint32_t n);
  // An array of elements aligned to `alignment` (8 for structs, 4 for
  // strings and 32-bit numbers).
  body_writer& open_array(int alignment);
  body_writer& close_array();
  body_writer& open_struct();
  body_writer& close_struct() { return *this; }
  // A reference (so).
  body_writer& ref(const std::string& bus_name, const std::string& path) {
    return open_struct().s(bus_name).o(path).close_struct();
  }
  // The reply to the call, made of what was written (once: the header is
  // written in front of the body).
  message_ref reply_to(const message_ref& call, const char* signature);

 private:
  size_t at_body() const;
  void align(size_t to);
  void u32(uint32_t v);
  std::string bytes_;           // room for the header, then the body
  std::vector<size_t> arrays_;  // where each open array's length stands
  bool unbalanced_ = false;
};

// Takes arguments in order.
class reader {
 public:
  explicit reader(const message_ref& m);
  reader(const reader&) = delete;
  reader& operator=(const reader&) = delete;
  ~reader();

  // The type code of the next argument ('s', 'i', 'a', ...), 0 at the end.
  int next_type() const;
  bool s(std::string& out);
  bool i(int32_t& out);
  bool u(uint32_t& out);
  bool b(bool& out);
  bool d(double& out);
  // Any number (byte, 16, 32 or 64 bits, double) as a double.
  bool number(double& out);
  // Enters the next argument when it is a container (variant, array,
  // struct, entry): `inner` reads its content and this reader moves past it.
  bool enter(reader& inner);
  // A reader of nothing, for enter() to fill.
  reader();

 private:
  struct state;
  std::unique_ptr<state> st_;
};

class connection {
 public:
  using handler = void (*)(void* data, const message_ref& m);

  // Opens and registers a connection; null when the library is missing or
  // the bus refuses.
  static std::unique_ptr<connection> open(const std::string& address);
  ~connection();
  connection(const connection&) = delete;
  connection& operator=(const connection&) = delete;

  const std::string& unique_name() const { return name_; }
  // The socket to watch for readability; -1 when there is none.
  int fd() const;
  bool is_connected() const;
  // Every message read from now on goes to the handler.
  void set_handler(handler h, void* data);
  // Reads without waiting, hands each complete message to the handler,
  // writes what is queued (waiting for the socket only while some is).
  void pump();
  // Writes what is queued and waits at most `ms` for something to read,
  // which the next pump() hands on: a caller awaiting a reply answers the
  // calls that come meanwhile by pumping between waits.
  void wait(int ms);
  // Queues the message; its serial, 0 when it could not be queued.
  uint32_t send(const message_ref& m);
  // Sends a call and waits at most `ms` for its reply (messages read
  // meanwhile wait for the next pump); empty on a time-out or an error
  // reply, whose name goes to `error` when asked.
  message_ref call(const message_ref& m, int ms, std::string* error = nullptr);
  // Where the library hands each message it reads (the handler's entry).
  void deliver(DBusMessage* m);

 private:
  explicit connection(DBusConnection* c) : c_(c) {}
  DBusConnection* c_;
  std::string name_;
  handler handler_ = nullptr;
  void* data_ = nullptr;
};

// Whether the text is a valid object path.
bool is_valid_path(const std::string& path);
bool is_valid_path(const char* path, size_t n);

}  // namespace platform::dbus
