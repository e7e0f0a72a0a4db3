// The start-file search: what dvapp opens and how it starts it.
//
// In order, the first that works wins:
//   A. an archive attached to the executable: its "run.js" runs as the
//      start script, else "this://app/main.htm" or "this://app/index.htm"
//      loads into the main window. A damaged one (not intact, or bytes
//      left of one whose trailer is gone: packed_view::damaged) starts
//      nothing at all: one line on standard error and exit status 1, so
//      that no file lying next to the program runs in its place;
//   B. without arguments, the first of run.js, dvapp.zip, dvapp.html,
//      dvapp.htm, main.htm, main.html, index.htm, index.html that is a file
//      in the executable's folder;
//   C. with arguments, the first argument whose full path (against the
//      current folder) matches "*.htm", "*.html" or "*.js", case-sensitively,
//      and is a file;
//   D. otherwise the built-in about application ("this://app/about.htm").
// A start script (".js") runs windowless through the engine's application
// command 4 (the script road); anything else loads into the one main
// window (the window road). A file found goes to the engine by its full
// path, and the engine makes its URL (one conversion for both roads). An
// attached archive stays the application archive unless the about image
// replaces it.
#pragma once

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_ustring.h"
#include "host/dvapp_window.h"

namespace dravin {

struct search_input {
  int argc = 0;
  char** argv = nullptr;
  bool debug = false;
  tool::ustring home;             // the executable's folder, ending in '/'
  byte_view attached;             // the attached archive's bytes (kept for the run), or empty
  bool attached_damaged = false;  // the program carries what is left of an archive
  byte_view about_image;          // the built-in about archive
};

struct search_result {
  bool script_road = false;
  bool refused = false;      // a damaged archive: nothing started, exit_code says so
  int exit_code = 0;         // the script road's exit code, or 1 when refused
  dvapp* window = nullptr;   // the window road's main window
  tool::ustring start_file;  // what was started: a full path, or a URL of an archive
};

search_result run_start_search(const search_input& in);

// Whether the path names an existing entry that is not a folder.
bool is_existing_file(const tool::ustring& path);

}  // namespace dravin
