#include "platform/window/pl_selection.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

namespace platform::selection {

namespace {

Atom incr_atom(Display* d) { return XInternAtom(d, "INCR", False); }

// The handler's note of a failed call (one connection's calls at a time).
thread_local bool x_error_seen = false;
int note_x_error(Display*, XErrorEvent*) {
  x_error_seen = true;
  return 0;
}

}  // namespace

bool trapped(Display* d, const std::function<void()>& calls) {
  XSync(d, False);
  x_error_seen = false;
  auto old = XSetErrorHandler(note_x_error);
  calls();
  XSync(d, False);
  XSetErrorHandler(old);
  return !x_error_seen;
}

size_t max_property_bytes(Display* d) {
  long units = XExtendedMaxRequestSize(d);
  if (!units) units = XMaxRequestSize(d);
  return size_t(units) * 4 > 4096 ? size_t(units) * 4 - 4096 : 0;
}

bool wait_for_event(Display* d, int ms, const std::function<bool(XEvent&)>& want, XEvent& out, const serve_fn& serve) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  struct pick {
    const std::function<bool(XEvent&)>* want;
    static Bool test(Display*, XEvent* e, XPointer arg) {
      auto* p = reinterpret_cast<pick*>(arg);
      return e->type == SelectionRequest || (*p->want)(*e) ? True : False;
    }
  } p{&want};
  for (;;) {
    while (XCheckIfEvent(d, &out, &pick::test, reinterpret_cast<XPointer>(&p))) {
      if (out.type == SelectionRequest && !want(out)) {
        if (serve) serve(out.xselectionrequest);
        continue;
      }
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd f{ConnectionNumber(d), POLLIN, 0};
    poll(&f, 1, int(std::min<long>(left.count(), 50)));
  }
}

bool read_bytes_property(Display* d, Window w, Atom prop, size_t limit, std::vector<uint8_t>& out, Atom& type) {
  long offset = 0;
  bool ok = true;
  out.clear();
  type = None;
  const bool alive = trapped(d, [&] {
    for (;;) {
      Atom t = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* bytes = nullptr;
      if (XGetWindowProperty(d, w, prop, offset, 1 << 16, False, AnyPropertyType, &t, &format, &count, &after,
                             &bytes) != Success) {
        ok = false;
        return;
      }
      type = t;
      if (t == None) {
        ok = false;
        return;
      }
      if (t == incr_atom(d)) {
        if (bytes) XFree(bytes);
        return;  // the size announcement of an incremental transfer
      }
      if (format != 8 || out.size() + count > limit) {
        if (bytes) XFree(bytes);
        ok = false;
        return;
      }
      out.insert(out.end(), bytes, bytes + count);
      if (bytes) XFree(bytes);
      offset += long((count + 3) / 4);
      if (!after) return;
      if (count == 0 || count % 4) {  // more left after a piece that is not whole units: malformed
        ok = false;
        return;
      }
    }
  });
  // A property that is not there is not deleted: in an incremental
  // transfer the owner may store the next piece at any moment, and deleting
  // it unread would lose it (the owner takes the deletion as read).
  if (type != None) trapped(d, [&] { XDeleteProperty(d, w, prop); });
  return alive && ok;
}

void answer(Display* d, const XSelectionRequestEvent& r, Atom property) {
  XEvent e{};
  XSelectionEvent& n = e.xselection;
  n.type = SelectionNotify;
  n.requestor = r.requestor;
  n.selection = r.selection;
  n.target = r.target;
  n.time = r.time;
  n.property = property;
  trapped(d, [&] { XSendEvent(d, r.requestor, False, NoEventMask, &e); });
}

bool request(Display* d, Atom selection, Window requestor, Atom target, Atom property, Time time, int wait_ms,
             const serve_fn& serve) {
  trapped(d, [&] { XDeleteProperty(d, requestor, property); });
  XConvertSelection(d, selection, target, property, requestor, time);
  XFlush(d);
  XEvent e;
  if (!wait_for_event(
          d, wait_ms,
          [&](XEvent& x) {
            return x.type == SelectionNotify && x.xselection.requestor == requestor &&
                   x.xselection.selection == selection;
          },
          e, serve))
    return false;
  return e.xselection.property != None;
}

bool convert(Display* d, Atom selection, Window requestor, Atom target, Atom property, Time time, int wait_ms,
             size_t limit, std::vector<uint8_t>& out, const serve_fn& serve) {
  out.clear();
  if (!request(d, selection, requestor, target, property, time, wait_ms, serve)) return false;
  Atom got = None;
  if (!read_bytes_property(d, requestor, property, limit, out, got)) return false;
  if (got != incr_atom(d)) return true;
  // Incremental: each new value of the property is the next piece, an
  // empty one ends it. The notice of the announcement itself may still be
  // queued, and each later notice then comes one piece late: a notice that
  // finds the property gone (its piece read already) is skipped.
  out.clear();
  XEvent e;
  for (;;) {
    if (!wait_for_event(
            d, wait_ms,
            [&](XEvent& x) {
              return x.type == PropertyNotify && x.xproperty.window == requestor && x.xproperty.atom == property &&
                     x.xproperty.state == PropertyNewValue;
            },
            e, serve))
      return false;
    std::vector<uint8_t> piece;
    if (!read_bytes_property(d, requestor, property, limit - out.size(), piece, got)) {
      if (got == None) continue;
      return false;
    }
    if (piece.empty()) return true;
    out.insert(out.end(), piece.begin(), piece.end());
  }
}

}  // namespace platform::selection
