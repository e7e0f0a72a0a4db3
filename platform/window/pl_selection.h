// The X selection side shared by drag and drop and the clipboard: asking a
// selection's owner for one target and reading the answer, whole or in the
// incremental (INCR) pieces of a large transfer, and the X calls that may
// name another program's window that has just gone.
//
// Everything here is bounded: an answer is waited for at most the time
// given, a transfer is refused whole once it would pass the byte limit, and
// a property of another format than the one asked for is refused. Calls run
// on the thread that uses the connection; nothing is locked.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform::selection {

// Runs X calls that may name a window another program destroyed; true when
// none failed (the default handler would end the process).
bool trapped(Display* d, const std::function<void()>& calls);

// The most bytes one property change may carry on this server.
size_t max_property_bytes(Display* d);

// Handles a selection request that arrives while waiting (this program's
// own windows may ask it for its data); may be empty.
using serve_fn = std::function<void(const XSelectionRequestEvent&)>;

// Waits for an event that `want` picks (taken from the queue into `out`),
// handing selection requests to `serve` meanwhile; false when the time
// passed.
bool wait_for_event(Display* d, int ms, const std::function<bool(XEvent&)>& want, XEvent& out, const serve_fn& serve);

// Reads a property of 8-bit items, all of it (in pieces), deleting it;
// false when it is missing (`type` None, and nothing is deleted), of
// another format, or longer than `limit`. An INCR announcement reads as
// true with `type` INCR and no bytes.
bool read_bytes_property(Display* d, Window w, Atom prop, size_t limit, std::vector<uint8_t>& out, Atom& type);

// Tells the requestor of a selection request that its answer is in
// `property`, or (None) that the request is refused.
void answer(Display* d, const XSelectionRequestEvent& r, Atom property);

// Asks the owner of `selection` to convert it to `target` into `property`
// of `requestor` and waits for its answer; true when it stored something
// (the property is then the caller's to read).
bool request(Display* d, Atom selection, Window requestor, Atom target, Atom property, Time time, int wait_ms,
             const serve_fn& serve);

// The bytes of one target of the selection, incremental transfers included
// (each piece waited for at most `wait_ms`; a change notice that comes
// after its piece was read is passed over); false when the owner refused,
// did not answer in time, answered in another format or sent more than
// `limit` bytes. The requestor must select PropertyChangeMask for INCR.
bool convert(Display* d, Atom selection, Window requestor, Atom target, Atom property, Time time, int wait_ms,
             size_t limit, std::vector<uint8_t>& out, const serve_fn& serve);

}  // namespace platform::selection
