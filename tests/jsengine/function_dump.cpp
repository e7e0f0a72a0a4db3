// Compiling to bytecode functions and looking at them in the compiler tests.
#include "tests/jsengine/function_dump.h"

#include <sstream>

#include "tests/jsengine/bytecode_dump.h"
#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

namespace jstest {

namespace {

// A failed conversion gives "?", so a dump line still has something in the name's place.
std::string atom_name(JSContext* ctx, JSAtom atom) {
  if (atom == JS_ATOM_NULL) return "<null>";
  const char* s = JS_AtomToCString(ctx, atom);
  std::string r = s ? s : "?";
  JS_FreeCString(ctx, s);
  return r;
}

// Adds a function before those nested in it, in constant pool order: if f holds g and h, and g
// holds k, the result is f, g, k, h. nested_function's index and the first match in find_named
// depend on this order. The pointers are borrowed and last as long as fun does. fun must be a
// bytecode function value, since its tag isn't checked here.
void collect(JSValueConst fun, std::vector<JSFunctionBytecode*>& out) {
  JSFunctionBytecode* b = bytecode_of(fun);
  out.push_back(b);
  for (int i = 0; i < b->cpool_count; i++) {
    if (JS_VALUE_GET_TAG(b->cpool[i]) == JS_TAG_FUNCTION_BYTECODE) collect(b->cpool[i], out);
  }
}

}  // namespace

JSValue compile_function(JSContext* ctx, const std::string& src, int flags, int first_line, const char* filename) {
  JSFunctionDef* fd = js_compile_to_function_def(ctx, src.c_str(), src.size(), filename, flags, first_line);
  if (!fd) return JS_EXCEPTION;
  JSValue fun = js_create_function(ctx, fd);
  if (JS_IsException(fun)) return fun;
  // the dumps read final code: the nested functions' code is made now
  std::vector<JSFunctionBytecode*> all;
  collect(fun, all);
  for (JSFunctionBytecode* b : all) {
    // Nonzero means failure. The outer value is released then, and the nested functions it holds
    // go with it, so the caller gets just the exception.
    if (js_bytecode_make_code(ctx, b)) {
      JS_FreeValue(ctx, fun);
      return JS_EXCEPTION;
    }
  }
  return fun;
}

std::string final_code(JSContext* ctx, JSFunctionBytecode* b) {
  // The error is taken and put into the text, so a failed comparison shows the reason.
  if (js_bytecode_make_code(ctx, b)) return "<no code: " + jstest::take_error(ctx) + ">";
  std::istringstream lines(dump_final_code(ctx, b->byte_code_buf, b->byte_code_len));
  std::string line, out;
  while (std::getline(lines, line)) {
    if (!out.empty()) out += "; ";
    // Drops the leading position: "12 goto8 ->20" becomes "goto8 ->20". A line without a space is
    // kept whole, because npos + 1 wraps to 0.
    out += line.substr(line.find(' ') + 1);
  }
  return out;
}

// Reads the code buffers as they are and makes no code itself, so it relies on compile_function
// having done that for the nested functions too.
std::string dump_function(JSContext* ctx, JSValueConst fun) {
  std::vector<JSFunctionBytecode*> all;
  collect(fun, all);
  std::string out;
  for (JSFunctionBytecode* b : all) {
    out += "function " + atom_name(ctx, b->func_name) + " args=" + std::to_string(b->arg_count) +
           " vars=" + std::to_string(b->var_count) + " stack=" + std::to_string(b->stack_size) + "\n";
    for (int i = 0; i < b->closure_var_count; i++) {
      const JSClosureVar& cv = b->closure_var[i];
      // A captured local constant might print as "closure 0 n local idx=2 const lexical".
      out += "  closure " + std::to_string(i) + " " + atom_name(ctx, cv.var_name) + (cv.is_local ? " local" : " ref") +
             (cv.is_arg ? " arg" : "") + " idx=" + std::to_string(cv.var_idx) + (cv.is_const ? " const" : "") +
             (cv.is_lexical ? " lexical" : "") + "\n";
    }
    std::istringstream lines(dump_final_code(ctx, b->byte_code_buf, b->byte_code_len));
    std::string line;
    while (std::getline(lines, line)) out += "  " + line + "\n";
  }
  return out;
}

JSFunctionBytecode* nested_function(JSValueConst fun, int n) {
  std::vector<JSFunctionBytecode*> all;
  collect(fun, all);
  // An index past the end gives null; n must not be negative.
  return n < static_cast<int>(all.size()) ? all[n] : nullptr;
}

// Two full passes, so an exact name deeper in the tree wins over an outer function whose source
// merely starts with the text. The second pass needs debug information; rfind from position 0
// matches at the very start only.
static JSFunctionBytecode* find_named(JSContext* ctx, JSValueConst fun, const char* name) {
  std::vector<JSFunctionBytecode*> all;
  collect(fun, all);
  for (JSFunctionBytecode* b : all) {
    if (atom_name(ctx, b->func_name) == name) return b;
  }
  for (JSFunctionBytecode* b : all) {
    if (b->has_debug && b->debug.source && std::string(b->debug.source, b->debug.source_len).rfind(name, 0) == 0)
      return b;
  }
  return nullptr;
}

JSFunctionBytecode* function_named(JSContext* ctx, JSValueConst fun, const char* name) {
  JSFunctionBytecode* b = find_named(ctx, fun, name);
  // the callers read its code: a function not yet run has it made
  if (b && js_bytecode_make_code(ctx, b)) return nullptr;
  return b;
}

std::vector<int> field_site_positions(JSFunctionBytecode* b) {
  std::vector<int> r;
  // Steps by whole instructions, so an operand byte that happens to equal one of these opcodes
  // isn't taken for one.
  for (int pos = 0; pos < b->byte_code_len; pos += short_opcode_info(b->byte_code_buf[pos]).size) {
    int op = b->byte_code_buf[pos];
    if (op == OP_get_field_site || op == OP_get_field2_site || op == OP_put_field_site) r.push_back(pos);
  }
  return r;
}

// Skips the opcode byte and the four operand bytes after it to reach the 16-bit entry number. pos
// must be the start of a field instruction.
int field_site_of(JSFunctionBytecode* b, int pos) { return get_u16(b->byte_code_buf + pos + 5); }

// Positions and lines are stored as differences and summed up from position 0 and the function's
// first line; that starting pair isn't in the result. Without debug information the table is
// empty.
std::vector<std::pair<int, int>> line_table(JSFunctionBytecode* b) {
  std::vector<std::pair<int, int>> r;
  if (!b->has_debug) return r;
  const uint8_t* p = b->debug.pc2line_buf;
  const uint8_t* end = p + b->debug.pc2line_len;
  int pc = 0, line = b->debug.line_num;
  while (p < end) {
    int op = *p++;
    // Zero marks the long form: an unsigned position step, then a signed line step. If either is
    // cut short, the pairs decoded so far are returned.
    if (op == 0) {
      uint32_t dpc;
      int32_t dline;
      int n = get_leb128(&dpc, p, end);
      if (n < 0) break;
      p += n;
      n = get_sleb128(&dline, p, end);
      if (n < 0) break;
      p += n;
      pc += static_cast<int>(dpc);
      line += dline;
    } else {
      // One byte holds both steps, with line steps from -1 to 3. For op 13, 12 / 5 moves the
      // position by 2, and 12 % 5 - 1 moves the line by 1.
      pc += (op - 1) / 5;
      line += (op - 1) % 5 - 1;
    }
    r.emplace_back(pc, line);
  }
  return r;
}

}  // namespace jstest
