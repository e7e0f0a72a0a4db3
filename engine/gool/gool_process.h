// Process accessors: the engine's own module, the application seen as a
// Direct2D application, and the process's command-line arguments.
#pragma once

#include "engine/gool/gool_application.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "platform/base/pl_types.h"

namespace gool {

// The base address of the module that holds the engine (the executable when
// the engine is linked into it), as a module instance handle.
HINSTANCE module_instance();

// The object as class T when it belongs to T's class family; null
// otherwise.
template <class T> T* resource_cast(tool::resource* r) {
  return r && r->is_of_type(T::class_id()) ? static_cast<T*>(r) : nullptr;
}

// The type identity of the Direct2D application class. No back end of this
// build is one; the identity exists so that the question can be asked.
tool::type_id_t d2d_application_id();

// The process-wide application when it is a Direct2D application; reports
// "pa" and answers null otherwise (always, with the back ends here).
application* d2d_app();

// The process's arguments, the program path first, read once (from
// /proc/self/cmdline) and kept; empty when they cannot be read, in which
// case the next call tries again.
const tool::array<tool::ustring>& process_argv();

}  // namespace gool
