// Compiling to bytecode functions and looking at them: the final code of a
// function and of the functions in its constant pool as text, and the
// decoded line-number table.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

namespace jstest {

// Compiles a script through the compiler's driver (no interpreter needed):
// a bytecode function value, or the exception value with the error pending.
JSValue compile_function(JSContext* ctx, const std::string& src, int flags = 0, int first_line = 1,
                         const char* filename = "test.js");

// The record of a bytecode function value.
inline JSFunctionBytecode* bytecode_of(JSValueConst v) { return static_cast<JSFunctionBytecode*>(JS_VALUE_GET_PTR(v)); }

// A function and, after it, every function of its constant pool (depth
// first): a header line "function NAME args=A vars=V stack=S", its closure
// variables, then one "position name operands" line per instruction.
std::string dump_function(JSContext* ctx, JSValueConst fun);

// The instructions of one function without positions, "; "-separated;
// jumps show their target position ("goto8 ->12").
std::string final_code(JSContext* ctx, JSFunctionBytecode* b);

// The n-th function of the constant pool (depth first, the function itself
// is 0).
JSFunctionBytecode* nested_function(JSValueConst fun, int n);

// The first function (depth first) with that name, or whose source text
// starts with it (methods get their names at run time), its code made;
// null when none (or its code could not be made).
JSFunctionBytecode* function_named(JSContext* ctx, JSValueConst fun, const char* name);

// The positions of the field instructions (get_field_site, get_field2_site,
// put_field_site) in the final code, in order.
std::vector<int> field_site_positions(JSFunctionBytecode* b);
// The table entry the field instruction at pos names.
int field_site_of(JSFunctionBytecode* b, int pos);

// The entries of the line-number table: (position, line) pairs.
std::vector<std::pair<int, int>> line_table(JSFunctionBytecode* b);

}  // namespace jstest
