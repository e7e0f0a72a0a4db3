// The X connection's faults, handled once for the whole program:
// platform::x_display() installs the handlers when it opens the connection.
//
// Errors. The server answers a request about a window or drawable that no
// longer exists with BadWindow or BadDrawable (and one about a render
// picture that went with its window with the render extension's
// BadPicture; a focus asked for a window that has just stopped being
// viewable with BadMatch): another program may destroy a window at any
// moment, and what this program asked of it before hearing so fails.
// Those errors are expected and print nothing; the id named by each
// BadWindow or BadDrawable is kept (at most gone_ids_kept at a time) for
// the window layer, which treats a window of its own that the server calls
// gone as destroyed from outside (take_gone_x_ids). Any other error is
// written to standard error once per kind (its error code, request code
// and minor code; the first 64 kinds), as one line, and the program goes on, where Xlib's own
// handler would end it. An error of another connection goes to the handler
// a host installed before, when there was one.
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
// fault; they take only their own lock and make no X request.
#pragma once

#include <cstddef>
#include <vector>

struct _XDisplay;

namespace platform {

constexpr size_t gone_ids_kept = 256;

// The ids the server called gone since the last call, oldest first, each
// once; the list is emptied. Cheap when there are none (an atomic read).
void take_gone_x_ids(std::vector<unsigned long>& out);

namespace detail {
// Installs the handlers for the connection (once, by x_display).
void install_x_fault_handlers(_XDisplay* d);
}  // namespace detail

}  // namespace platform
