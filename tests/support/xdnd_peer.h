// Test support: another program's drag over a window, as the X
// drag-and-drop protocol carries it. The peer runs on its own thread with
// its own connection (the engine's thread keeps pumping meanwhile): it
// enters the target window with its types, reports one position, answers
// every request for its selection with the bytes given, drops when the
// target accepted (else leaves), and records the target's answers. It
// waits up to 6 s for each answer: a sanitized engine on a busy machine
// can take more than a second to answer a position.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace dravin_test {

struct xdnd_peer_result {
  bool got_status = false, accepted = false, got_finished = false, finished_accepted = false;
};

class xdnd_peer {
 public:
  // `types`: the MIME types offered, each answered with `bytes`; with
  // `broken_type_list` the list is announced but stored as 8-bit text
  // instead of atoms.
  xdnd_peer(const std::string& display, unsigned long target, int x, int y, std::vector<std::string> types,
            std::string bytes, bool broken_type_list = false)
      : _thread([=, this] { run(display, target, x, y, types, bytes, broken_type_list); }) {}
  ~xdnd_peer() {
    if (_thread.joinable()) _thread.join();
  }
  bool done() const { return _done; }
  xdnd_peer_result result;

 private:
  static void send(Display* d, Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = to;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    long l[5] = {l0, l1, l2, l3, l4};
    for (int i = 0; i < 5; ++i) e.xclient.data.l[i] = l[i];
    XSendEvent(d, to, False, NoEventMask, &e);
    XFlush(d);
  }
  // Takes events for a while: answers selection requests, notes the
  // target's answers; stops at the message of type `until`.
  void serve(Display* d, Window src, Atom until, const std::string& bytes, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (!XPending(d)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == SelectionRequest) {
        XSelectionRequestEvent& r = e.xselectionrequest;
        XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
        XEvent n{};
        n.xselection.type = SelectionNotify;
        n.xselection.requestor = r.requestor;
        n.xselection.selection = r.selection;
        n.xselection.target = r.target;
        n.xselection.property = r.property;
        n.xselection.time = r.time;
        XSendEvent(d, r.requestor, False, NoEventMask, &n);
        XFlush(d);
      } else if (e.type == ClientMessage && e.xclient.window == src && Atom(e.xclient.message_type) == until) {
        if (until == XInternAtom(d, "XdndStatus", False)) {
          result.got_status = true;
          result.accepted = e.xclient.data.l[1] & 1;
        } else {
          result.got_finished = true;
          result.finished_accepted = e.xclient.data.l[1] & 1;
        }
        return;
      }
    }
  }
  void run(const std::string& display, unsigned long target, int x, int y, const std::vector<std::string>& types,
           const std::string& bytes, bool broken_type_list) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) {
      _done = true;
      return;
    }
    const Window src = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, XInternAtom(d, "XdndSelection", False), src, CurrentTime);
    std::vector<long> atoms;
    for (auto& t : types) atoms.push_back(long(XInternAtom(d, t.c_str(), False)));
    long flags = 5L << 24;
    if (broken_type_list) {
      flags |= 1;
      XChangeProperty(d, src, XInternAtom(d, "XdndTypeList", False), XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>("text/plain"), 10);
    }
    send(d, target, XInternAtom(d, "XdndEnter", False), long(src), flags, atoms.size() > 0 ? atoms[0] : 0,
         atoms.size() > 1 ? atoms[1] : 0, atoms.size() > 2 ? atoms[2] : 0);
    send(d, target, XInternAtom(d, "XdndPosition", False), long(src), 0, (long(x) << 16) | y, CurrentTime,
         long(XInternAtom(d, "XdndActionCopy", False)));
    serve(d, src, XInternAtom(d, "XdndStatus", False), bytes, 6000);
    if (result.accepted) {
      send(d, target, XInternAtom(d, "XdndDrop", False), long(src), 0, CurrentTime, 0, 0);
      serve(d, src, XInternAtom(d, "XdndFinished", False), bytes, 6000);
    } else {
      send(d, target, XInternAtom(d, "XdndLeave", False), long(src), 0, 0, 0, 0);
    }
    XDestroyWindow(d, src);
    XCloseDisplay(d);
    _done = true;
  }

  std::atomic<bool> _done{false};
  std::thread _thread;
};

}  // namespace dravin_test
