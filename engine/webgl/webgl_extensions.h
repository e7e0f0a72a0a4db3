// The extensions of the WebGL canvas: the driver's extension names as
// getSupportedExtensions lists them, and the fixed table of 29 WebGL
// extension objects getExtension builds (constants, methods forwarding to
// the core members, and methods that do nothing).
//
// An extension object is built anew on every call: two calls give two
// objects. Its forwarding methods each hold a strong reference to the
// canvas, which therefore lives as long as a script keeps one; the no-op
// methods hold nothing and never reach the GL thread. Asking for an
// extension switches nothing on.
#pragma once

#include "engine/tool/tl_value.h"

namespace webgl {

class WebGL;

// The pieces of a blank-separated text, in order: each blank ends one
// piece, so two blanks give an empty piece between them and a leading
// blank an empty first piece; a trailing blank adds nothing.
tool::value split_extensions(const char* text);

// The object of the named extension (exact bytes, case counting), or
// undefined for a name outside the table.
tool::value extension_object(WebGL* g, const tool::string& name);

}  // namespace webgl
