// Behavior libraries: native shared objects that serve behaviors by name.
// A behavior name "name:library" asks the library "library" (everything
// after the first ":", further colons included) for the behavior "name".
//
// A library is a shared object in the running program's folder, its file
// the library name followed by ".so" (no second suffix when the name ends
// in ".so", compared case-sensitively). It exports
// DV_BEHAVIOR_LIBRARY_INIT, which stores its factory in the slot; the
// factory answers non-zero, an element procedure and a tag for each
// behavior name it serves (sdk/include/dravin_behavior_library.h).
//
// Native code runs with the program's rights, so a library is only loaded
// for a trusted document (html_trust.h: local files, the application's own
// archive, built-in resources) and only by a bare file name: a name with a
// "/" or "\", ".." anywhere, or that is "." or empty, is refused. A refusal
// writes one diagnostic line and gives no behavior; it opens no file and
// records nothing, so a trusted document may still load that library.
//
// The process-wide table maps each library name to its factory, or to none
// when the library was tried and gave none (file missing, export missing -
// the module is released at once -, or no factory stored). A name is opened
// at most once per process and never tried again; a library that gave its
// factory stays loaded until the process ends. The table is guarded by one
// process-wide lock, held while a library loads (its init may ask the
// table again from the same thread).
#pragma once

#include <cstdint>

#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "sdk/include/dravin_behavior_library.h"

namespace html {

class ctl;
class element;

// The factory a library hands out (sdk/include/dravin_behavior_library.h).
using ext_behavior_factory = dv_behavior_factory;

// The engine's C function table handed to each library's init (the engine
// interface sets it when it starts; null until then).
void set_behavior_library_api(const void* table);

// Whether a library name may be loaded at all (a bare file name, see
// above).
bool is_bare_library_name(tool::slice<char> name);

// The behavior "name:library" for the element, or null: no ":" in the
// name, a refused document or name, a library without a factory, a factory
// that declines the name or gives no procedure. The behavior is an ext_ctl
// subscribed to every group.
tool::handle<ctl> create_library_behavior(element* e, tool::slice<char> name);

// How many library files the table has opened in this process.
int behavior_library_opens();

}  // namespace html
