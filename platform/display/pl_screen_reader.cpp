/*
 * Caches a single yes-or-no answer and keeps it current from bus messages. The first question runs
 * start(), which subscribes and then asks; replies and signals reach on_message() when the
 * connection is pumped, and it stores them through tell(). Readers see only the cached state in
 * watch(), which nothing here locks, so all calls belong on one thread.
 */
#include "platform/display/pl_screen_reader.h"

#include <poll.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/dbus/pl_dbus.h"

namespace platform {

namespace {

constexpr const char* BUS_NAME = "org.a11y.Bus";
constexpr const char* BUS_PATH = "/org/a11y/bus";
constexpr const char* STATUS = "org.a11y.Status";
constexpr const char* PROPERTY = "ScreenReaderEnabled";

struct reader_watch {
  bool started = false;
  std::unique_ptr<dbus::connection> bus;
  uint32_t asked = 0;    // the serial of the question, until its answer
  bool running = false;  // as last told
  bool changed = false;  // since take_screen_reader_change last answered
};

// Allocated once and never freed, so no destructor closes the connection while the process exits.
reader_watch& watch() {
  static reader_watch* w = new reader_watch();
  return *w;
}

// `changed` latches: going on and off again between two takes still reports a change, though the
// answer is the same as before.
void tell(bool on) {
  reader_watch& w = watch();
  if (on != w.running) w.changed = true;
  w.running = on;
}

// A variant holding a boolean.
bool boolean_of(dbus::reader& value, bool& out) {
  dbus::reader inner;
  return value.enter(inner) && inner.b(out);
}

void on_message(void*, const dbus::message_ref& m) {
  reader_watch& w = watch();
  // A serial of 0 means no question is open. An error reply closes the question too, but leaves
  // `running` as it was.
  if (w.asked && m.reply_serial() == w.asked) {
    w.asked = 0;
    dbus::reader in(m);
    bool on = false;
    if (m.type() == dbus::METHOD_RETURN && boolean_of(in, on)) tell(on);
    return;
  }
  // PropertiesChanged (s interface, a{sv} changed, as invalidated).
  if (m.type() != dbus::SIGNAL || !m.member() || strcmp(m.member(), "PropertiesChanged") || !m.path() ||
      strcmp(m.path(), BUS_PATH))
    return;
  dbus::reader in(m);
  std::string iface;
  dbus::reader changed;
  if (!in.s(iface) || iface != STATUS || !in.enter(changed)) return;
  while (changed.next_type()) {
    dbus::reader entry;
    std::string name;
    if (!changed.enter(entry) || !entry.s(name)) return;
    bool on = false;
    if (name == PROPERTY && boolean_of(entry, on)) tell(on);
  }
}

void start() {
  reader_watch& w = watch();
  // Set before anything can fail, so a missing bus is tried once and not again on every question.
  w.started = true;
  const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address || !dbus::available()) return;
  w.bus = dbus::connection::open(address);
  if (!w.bus) return;
  w.bus->set_handler(&on_message, nullptr);
  dbus::message_ref match = dbus::message_ref::method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                           "org.freedesktop.DBus", "AddMatch");
  dbus::writer(match).s(std::string("type='signal',interface='org.freedesktop.DBus.Properties',member='"
                                    "PropertiesChanged',path='") +
                        BUS_PATH + "',arg0='" + STATUS + "'");
  // The subscription goes out before the question: a change falling between the two is then
  // signalled instead of lost.
  w.bus->send(match);
  dbus::message_ref ask = dbus::message_ref::method_call(BUS_NAME, BUS_PATH, "org.freedesktop.DBus.Properties", "Get");
  dbus::writer(ask).s(STATUS).s(PROPERTY);
  w.asked = w.bus->send(ask);
  w.bus->pump();
}

}  // namespace

bool screen_reader_running() {
  if (!watch().started) start();
  return watch().running;
}

int screen_reader_watch_fd() { return watch().bus ? watch().bus->fd() : -1; }

bool take_screen_reader_change() {
  reader_watch& w = watch();
  if (w.bus) {
    pollfd p{w.bus->fd(), POLLIN, 0};
    // While the answer is outstanding the connection is pumped whatever the poll would say;
    // afterwards only when the socket has something to read.
    if (w.asked || (p.fd >= 0 && poll(&p, 1, 0) > 0)) w.bus->pump();
  }
  const bool changed = w.changed;
  w.changed = false;
  return changed;
}

}  // namespace platform
