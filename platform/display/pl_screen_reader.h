// Whether a screen reader runs, as the desktop tells it: the accessibility
// bus's "ScreenReaderEnabled" (the property of org.a11y.Status on the
// session bus's org.a11y.Bus), which a screen reader sets while it runs.
//
// The first question connects to the session bus (the one
// DBUS_SESSION_BUS_ADDRESS names), asks for the property without waiting
// and subscribes to its changes; until the answer comes, and without a
// session bus (or headless, or without the message bus library), the
// answer is false. The answer is then what the bus last said: the owner of
// the thread's loop watches screen_reader_watch_fd() and calls
// take_screen_reader_change(), which reads what came. UI thread.
#pragma once

namespace platform {

// Whether a screen reader runs, as last told.
bool screen_reader_running();
// The connection's socket, for the loop to wake on; -1 before the first
// question or without a bus.
int screen_reader_watch_fd();
// Reads what the bus sent (without waiting): true when the answer changed
// since the last call. Nothing to read costs a poll of the socket.
bool take_screen_reader_change();

}  // namespace platform
