// A disassembler of first-phase bytecode for the compiler tests: the tree
// of function definitions with their variables, constants and code as
// text, one instruction a line.
#pragma once

#include <string>

#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_runtime.h"

namespace jstest {

// The text of a definition and all its children.
std::string dump_function_def(JSContext* ctx, JSFunctionDef* fd);

// Only the instructions of one definition, without positions and line
// markers ("push_i32 1", "scope_get_var x,0", ...).
std::string dump_code(JSContext* ctx, JSFunctionDef* fd);

// The name of an opcode of code under compilation.
const char* compile_opcode_name(int op);

// Final code (short opcodes, jump offsets): one "position name operands"
// line per instruction; a jump shows its target position.
std::string dump_final_code(JSContext* ctx, const uint8_t* buf, int len);

// Compiles a script (or, with the module type in the flags, a module body)
// to its definition tree; null with the error pending on failure.
JSFunctionDef* compile_source(JSContext* ctx, const std::string& src, int flags = 0, const char* filename = "test.js",
                              int first_line = 1);

// The failure of a compilation as "Name: message @line" (the error's
// lineNumber, -1 when it has none), or "ok" when it compiled.
std::string compile_error(JSContext* ctx, const std::string& src, int flags = 0, int first_line = 1);

// dump_code of the top-level definition of a successful compilation, or
// the compile_error text.
std::string compile_code(JSContext* ctx, const std::string& src, int flags = 0);

}  // namespace jstest
