// The X connections' faults, handled once for the whole program:
// platform::x_display() installs the handlers when it opens the process's
// connection, and every further connection of the engine's (a window
// thread's own, platform::open_x_connection) is registered with them.
//
// Errors. The server answers a request about a window or drawable that no
// longer exists with BadWindow or BadDrawable (and one about a render
// picture that went with its window with the render extension's
// BadPicture; a focus asked for a window that has just stopped being
// viewable with BadMatch): another program may destroy a window at any
// moment, and what this program asked of it before hearing so fails.
// Those errors are expected and print nothing; the id named by each
// BadWindow or BadDrawable is kept with its connection (at most
// gone_ids_kept at a time) for the window layer, which treats a window of
// its own that the server calls gone as destroyed from outside
// (take_gone_x_ids). Any other error is written to standard error once per
// kind (its error code, request code and minor code; the first 64 kinds),
// as one line, and the program goes on, where Xlib's own handler would end
// it. An error of another connection goes to the handler a host installed
// before, when there was one.
//
// Calls that may name another program's window that has just gone run in
// an x_error_trap: the errors the calling thread meets meanwhile are only
// noted. The trap never swaps the process's handler, so that traps on
// several threads at once never undo one another.
//
// The connection's loss (the server ended, the connection broke) ends the
// program at once with exit status 1, after one line on standard error
// naming the display: nothing is torn down, since no window, document or
// script can finish its work without the server, and a teardown would only
// report everything still alive as leaked. What was not committed to
// storage is lost as in a crash (the storage recovers its last commit). A
// host's own handler for another connection is called for that one.
//
// Thread safety: the handlers run on whichever thread's Xlib call met the
// fault (the thread that reads the connection's replies); they take only
// their own lock and make no X request.
#pragma once

#include <cstddef>
#include <vector>

struct _XDisplay;

namespace platform {

constexpr size_t gone_ids_kept = 256;

// The ids the server called gone on the connection since the last call,
// oldest first, each once; they leave the list (the other connections'
// stay). Cheap when there are none (an atomic read).
void take_gone_x_ids(_XDisplay* d, std::vector<unsigned long>& out);

// Notes, rather than handles, every X error the calling thread meets while
// it lives: what is asked meanwhile may name a window another program has
// just destroyed. The requests made before it are sent and answered first
// (XSync), and so are those made in it before it ends. A trap inside
// another notes for both.
class x_error_trap {
 public:
  explicit x_error_trap(_XDisplay* d);
  ~x_error_trap();
  x_error_trap(const x_error_trap&) = delete;
  x_error_trap& operator=(const x_error_trap&) = delete;
  // The requests made so far are answered; whether one of them failed.
  bool failed();
  // The error code of the first failure (0: none).
  int first_error() const { return _first; }

 private:
  friend struct x_trap_access;
  _XDisplay* _d;
  x_error_trap* _outer;
  bool _failed = false;
  int _first = 0;
};

namespace detail {
// Installs the handlers (once, by x_display) and takes the connection as
// one of the engine's; a further connection of the engine's is registered
// with the same call, and leaves with forget_x_connection before it closes.
void install_x_fault_handlers(_XDisplay* d);
void forget_x_connection(_XDisplay* d);
}  // namespace detail

}  // namespace platform
