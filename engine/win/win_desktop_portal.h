// The desktop portal's file chooser: the desktop's own file dialog, asked
// for over the session's message bus (the org.freedesktop.portal.FileChooser
// interface of org.freedesktop.portal.Desktop), the first of the ways the
// window's file dialogs try (win_window_dialogs.cpp).
//
// The bus library (libdbus-1) is loaded at the first request, not linked, so
// a program that opens no dialog pays nothing for it. Only a portal already
// running is asked: the bus is found from DBUS_SESSION_BUS_ADDRESS, else the
// socket "$XDG_RUNTIME_DIR/bus", and nothing is started to provide either.
// The request carries a handle token of its own, so the answer is listened
// for before the request is made; the wait runs `pump` (the caller's
// message queue) between reads of at most 16 ms, and when `pump` answers
// false (the program is quitting) the request is closed and counts as
// cancelled. Answers are "file://" URIs, turned into local paths (other
// URIs are dropped); a portal that answers no request within five seconds,
// or that has no file chooser, counts as not there.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mswin {

// One file dialog's request.
struct file_request {
  enum kind_type { OPEN, OPEN_MULTIPLE, SAVE, FOLDER };
  kind_type kind = OPEN;
  std::string title;
  std::string initial;  // a file (or for FOLDER a folder) to start at; may be empty
  // (label, patterns) pairs, in order.
  std::vector<std::pair<std::string, std::vector<std::string>>> filters;
};

enum class portal_answer { UNAVAILABLE, CHOSEN, CANCELLED };

// Asks the portal; the chosen paths in `paths` when CHOSEN.
portal_answer ask_portal(const file_request& r, std::vector<std::string>& paths, const std::function<bool()>& pump);

// A "file://" URI as a local path (percent escapes decoded); empty for any
// other URI or a malformed one.
std::string path_of_file_uri(const std::string& uri);

}  // namespace mswin
