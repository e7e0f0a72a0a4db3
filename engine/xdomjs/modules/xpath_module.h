// The built-in module "@path": text operations on POSIX file paths (taking
// a path apart, putting one together, joining, normalising, testing for an
// absolute path, writing one path relative to another). Nothing here reads
// the file system; a backslash is an ordinary character of a file name.
//
// Exports, in order: "delimeter" (":"), "sep" ("/"), basename(path, ext),
// dirname, extname, format, isAbsolute, join, normalize, parse and
// relative(from, to), plus "default", an object carrying all of them.
// Missing arguments read as empty text, other values as their text.
//
// Failure: format of a non-object raises TypeError "path object expected";
// nothing else throws. parse gives empty parts when the folder, the name or
// the extension would exceed 255 characters. Importing the module where
// the document has no script features raises a TypeError (xmodule_gate.h).
#pragma once

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_string_t.h"

namespace dvjs::path_module {

// The segment rule: "." segments drop out, ".." removes the kept segment
// before it (a name; never the empty first segment of an absolute path)
// or stays when nothing is kept, every other segment (the empty one too)
// stays; a final "/" stays. Linear in the length.
tool::ustring normalize_segments(tool::slice<char16_t> path);

tool::ustring basename(tool::slice<char16_t> path, tool::slice<char16_t> ext, bool has_ext);
tool::ustring dirname(tool::slice<char16_t> path);
tool::ustring extname(tool::slice<char16_t> path);
tool::ustring join(const tool::array<tool::ustring>& parts);
bool is_absolute(tool::slice<char16_t> path);
// `from` is the starting point, `to` the target; compared as written
// (case matters on POSIX file systems). Shares nothing past the leading
// "/": `to` unchanged; the same path: ".".
tool::string relative(tool::slice<char> from, tool::slice<char> to);

// The function list (built once) and its length.
const JSCFunctionListEntry* functions(int& count);
// Registers "@path" in the context; its registration slot routine.
JSModuleDef* register_module(JSContext* ctx);
void register_slot(JSContext* ctx);

}  // namespace dvjs::path_module
