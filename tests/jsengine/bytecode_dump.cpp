// The disassembler of first-phase bytecode used by the compiler tests.
#include "tests/jsengine/bytecode_dump.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

namespace jstest {

namespace {

// entry i names the opcode whose table entry is i (compile-time numbering)
const char* const opcode_names[] = {
#define FMT(f)
#define DEF(id, size, n_pop, n_push, f) #id,
#include "engine/jsengine/compiler/js_opcode.h"
};

// A tagged integer atom prints as a bare number and a string atom in quotes, so in a dump 0 and
// "0" stand for different kinds of atom. The text between the quotes is not escaped here, unlike
// in quoted(), and "?" stands in when the conversion gives no string.
std::string atom_text(JSContext* ctx, JSAtom atom) {
  if (atom == JS_ATOM_NULL) return "<null>";
  if (__JS_AtomIsTaggedInt(atom)) return std::to_string(__JS_AtomToUInt32(atom));
  const char* text = JS_AtomToCString(ctx, atom);
  std::string r = std::string("\"") + (text ? text : "?") + "\"";
  JS_FreeCString(ctx, text);
  return r;
}

// Escapes newline, double quote and backslash, which keeps a multi-line function source on one
// line of the dump. Other bytes pass through unchanged, so UTF-8 text stays readable.
std::string quoted(const std::string& s) {
  std::string r = "\"";
  for (unsigned char c : s) {
    if (c == '\n')
      r += "\\n";
    else if (c == '"' || c == '\\')
      r += std::string("\\") + static_cast<char>(c);
    else
      r += static_cast<char>(c);
  }
  return r + "\"";
}

// Arrays are written by recursion, so nested arrays come out as nested brackets. The value is
// borrowed: the caller keeps its reference.
std::string value_text(JSContext* ctx, JSValueConst v) {
  char buf[64];
  switch (JS_VALUE_GET_TAG(v)) {
    case JS_TAG_NULL: return "null";
    case JS_TAG_UNDEFINED: return "undefined";
    case JS_TAG_INT: return std::to_string(JS_VALUE_GET_INT(v));
    case JS_TAG_BOOL: return JS_VALUE_GET_BOOL(v) ? "true" : "false";
    // Seventeen significant digits tell any two doubles apart, at the price of a long form: 0.1
    // prints as 0.10000000000000001.
    case JS_TAG_FLOAT64: snprintf(buf, sizeof(buf), "%.17g", JS_VALUE_GET_FLOAT64(v)); return buf;
    case JS_TAG_STRING: {
      const char* s = JS_ToCString(ctx, v);
      std::string r = quoted(s ? s : "?");
      JS_FreeCString(ctx, s);
      return r;
    }
    case JS_TAG_OBJECT: {
      if (JS_IsArray(ctx, v) != 1) return "<object>";
      // template arrays: the cooked parts
      std::string r = "[";
      int64_t len = 0;
      JS_GetLength(ctx, &len, v);
      for (int64_t i = 0; i < len; i++) {
        JSValue e = JS_GetPropertyInt64(ctx, v, i);
        if (i) r += ", ";
        // The element read above is an owned reference, so its text is taken before the reference
        // is dropped.
        r += value_text(ctx, e);
        JS_FreeValue(ctx, e);
      }
      return r + "]";
    }
    default: snprintf(buf, sizeof(buf), "<tag %d>", JS_VALUE_GET_TAG(v)); return buf;
  }
}

// p points at the opcode byte and the operands follow at p + 1. final_code selects both the opcode
// table and the way labels are shown; pos matters only for turning jump offsets into targets. The
// caller must have checked that the whole instruction lies inside the buffer.
std::string instruction_text(JSContext* ctx, const uint8_t* p, bool final_code = false, int pos = 0) {
  int op = p[0];
  const JSOpCode& oi = final_code ? short_opcode_info(op) : compile_opcode_info(op);
  // In final code the numbers from OP_TEMP_START on belong to other opcodes than during
  // compilation, while the name table keeps the compile-time numbering. The temporary range is
  // therefore skipped: op == OP_TEMP_START reads the name at OP_TEMP_END.
  std::string r = opcode_names[final_code && op >= OP_TEMP_START ? op + (OP_TEMP_END - OP_TEMP_START) : op];
  const uint8_t* a = p + 1;
  auto L = [](uint32_t l) { return "L" + std::to_string(l); };
  switch (oi.fmt) {
    case OP_FMT_u8: r += " " + std::to_string(get_u8(a)); break;
    case OP_FMT_i8: r += " " + std::to_string(get_i8(a)); break;
    case OP_FMT_u16:
    case OP_FMT_npop:
    case OP_FMT_loc:
    case OP_FMT_arg:
    case OP_FMT_var_ref: r += " " + std::to_string(get_u16(a)); break;
    case OP_FMT_i16: r += " " + std::to_string(get_i16(a)); break;
    case OP_FMT_npop_u16: r += " " + std::to_string(get_u16(a)) + "," + std::to_string(get_u16(a + 2)); break;
    case OP_FMT_u32: r += " " + std::to_string(get_u32(a)); break;
    case OP_FMT_i32: r += " " + std::to_string(get_i32(a)); break;
    case OP_FMT_const: r += " #" + std::to_string(get_u32(a)); break;
    // During compilation the operand is a label number and prints as L3. In final code it is a
    // signed offset counted from the operand itself, one byte after the opcode: offset 5 in an
    // instruction at position 10 prints as ->16.
    case OP_FMT_label:
      if (final_code)
        r += " ->" + std::to_string(pos + 1 + get_i32(a));
      else
        r += " " + L(get_u32(a));
      break;
    case OP_FMT_label8: r += " ->" + std::to_string(pos + 1 + get_i8(a)); break;
    case OP_FMT_label16: r += " ->" + std::to_string(pos + 1 + get_i16(a)); break;
    case OP_FMT_const8: r += " #" + std::to_string(get_u8(a)); break;
    case OP_FMT_loc8: r += " " + std::to_string(get_u8(a)); break;
    case OP_FMT_loc8_loc8: r += " " + std::to_string(get_u8(a)) + "," + std::to_string(get_u8(a + 1)); break;
    case OP_FMT_atom: r += " " + atom_text(ctx, get_u32(a)); break;
    // The atom takes four bytes, so the operand behind it starts at a + 4.
    case OP_FMT_atom_u8: r += " " + atom_text(ctx, get_u32(a)) + "," + std::to_string(get_u8(a + 4)); break;
    case OP_FMT_atom_u16: r += " " + atom_text(ctx, get_u32(a)) + "," + std::to_string(get_u16(a + 4)); break;
    // Here the label lies behind the opcode byte and the four-byte atom, hence pos + 5: offset 9
    // in an instruction at position 20 gives ->34.
    case OP_FMT_atom_label_u8:
      // in final code the label is an offset from its own operand
      r += " " + atom_text(ctx, get_u32(a)) + "," +
           (final_code ? "->" + std::to_string(pos + 5 + get_i32(a + 4)) : L(get_u32(a + 4))) + "," +
           std::to_string(get_u8(a + 8));
      break;
    case OP_FMT_atom_label_u16:
      r += " " + atom_text(ctx, get_u32(a)) + "," + L(get_u32(a + 4)) + "," + std::to_string(get_u16(a + 8));
      break;
    case OP_FMT_label_u16: r += " " + L(get_u32(a)) + "," + std::to_string(get_u16(a + 4)); break;
    // A format without a case above adds nothing, so the bare name is printed.
    default: break;
  }
  return r;
}

// Flags are written only when set, so a missing word in the line means the flag is clear.
void dump_vardef(JSContext* ctx, std::string& out, const char* kind, int i, const JSVarDef& vd) {
  out += std::string("  ") + kind + " " + std::to_string(i) + " " + atom_text(ctx, vd.var_name);
  out += " scope=" + std::to_string(vd.scope_level) + " next=" + std::to_string(vd.scope_next);
  if (vd.is_const) out += " const";
  if (vd.is_lexical) out += " lexical";
  if (vd.is_static_private) out += " static";
  if (vd.var_kind) out += " kind=" + std::to_string(vd.var_kind);
  // Pool index 0 is a valid slot and a negative index means none, hence the test against zero
  // instead of for truth.
  if (vd.func_pool_idx >= 0) out += " func=#" + std::to_string(vd.func_pool_idx);
  out += "\n";
}

// Writes a definition before its children, so the text is in parent-first order. Within one
// definition come the header, source, arguments, variables, globals, constants and code; expected
// texts in tests depend on this order.
void dump_tree(JSContext* ctx, JSFunctionDef* fd, std::string& out) {
  out += "function " + atom_text(ctx, fd->func_name) + " line=" + std::to_string(fd->line_num);
  out += " kind=" + std::to_string(fd->func_kind) + " type=" + std::to_string(fd->func_type);
  out += " mode=" + std::to_string(fd->js_mode);
  if (fd->parent_cpool_idx >= 0) out += " slot=#" + std::to_string(fd->parent_cpool_idx);
  out += " args=" + std::to_string(fd->arg_count) + " length=" + std::to_string(fd->defined_arg_count);
  if (fd->has_eval_call) out += " eval";
  if (fd->need_home_object) out += " home";
  out += "\n";
  // The source is taken by pointer and length, so it need not end in a zero byte.
  if (fd->source) out += "  source " + quoted(std::string(fd->source, fd->source_len)) + "\n";
  for (int i = 0; i < fd->arg_count; i++) dump_vardef(ctx, out, "arg", i, fd->args[i]);
  for (int i = 0; i < fd->var_count; i++) dump_vardef(ctx, out, "var", i, fd->vars[i]);
  for (int i = 0; i < fd->global_var_count; i++) {
    const JSGlobalVar& g = fd->global_vars[i];
    out += "  global " + atom_text(ctx, g.var_name) + " scope=" + std::to_string(g.scope_level);
    if (g.is_lexical) out += " lexical";
    if (g.is_const) out += " const";
    if (g.force_init) out += " init";
    if (g.cpool_idx >= 0) out += " func=#" + std::to_string(g.cpool_idx);
    out += "\n";
  }
  for (int i = 0; i < fd->cpool_count; i++)
    out += "  const #" + std::to_string(i) + " " + value_text(ctx, fd->cpool[i]) + "\n";
  const uint8_t* buf = fd->byte_code.buf;
  size_t len = fd->byte_code.size;
  for (size_t pos = 0; pos < len;) {
    int op = buf[pos];
    const JSOpCode& oi = compile_opcode_info(op);
    // A size of 0 would keep the loop at the same position for ever, and an instruction reaching
    // past the end would read foreign bytes. With 10 bytes of code, a 5-byte instruction at 8 ends
    // at 13 and stops the walk.
    if (oi.size == 0 || pos + oi.size > len) {
      out += "  <truncated>\n";
      break;
    }
    char head[32];
    snprintf(head, sizeof(head), "%5zu  ", pos);
    out += head;
    out += instruction_text(ctx, buf + pos) + "\n";
    pos += oi.size;
  }
  list_head* el;
  list_for_each(el, &fd->child_list) { dump_tree(ctx, list_entry(el, JSFunctionDef, link), out); }
}

}  // namespace

// The index is not checked, so op must be a number that has an entry in the table.
const char* compile_opcode_name(int op) { return opcode_names[op]; }

// Walks with the sizes of the short opcode table; the compile-time sizes would lose the
// instruction boundaries. The position is passed on so that jumps can print absolute targets.
std::string dump_final_code(JSContext* ctx, const uint8_t* buf, int len) {
  std::string out;
  for (int pos = 0; pos < len;) {
    const JSOpCode& oi = short_opcode_info(buf[pos]);
    if (oi.size == 0 || pos + oi.size > len) {
      out += "<truncated>\n";
      break;
    }
    out += std::to_string(pos) + " " + instruction_text(ctx, buf + pos, true, pos) + "\n";
    pos += oi.size;
  }
  return out;
}

std::string dump_function_def(JSContext* ctx, JSFunctionDef* fd) {
  std::string out;
  dump_tree(ctx, fd, out);
  return out;
}

// Covers one definition without its children, and ends quietly at an incomplete instruction where
// dump_tree writes a marker.
std::string dump_code(JSContext* ctx, JSFunctionDef* fd) {
  std::string out;
  const uint8_t* buf = fd->byte_code.buf;
  size_t len = fd->byte_code.size;
  for (size_t pos = 0; pos < len;) {
    int op = buf[pos];
    const JSOpCode& oi = compile_opcode_info(op);
    if (oi.size == 0 || pos + oi.size > len) break;
    // A line marker is left out of the text but still stepped over below. The separator depends on
    // the text so far, not on the position, so a leading marker does not cause a leading "; ".
    if (op != OP_line_num) {
      if (!out.empty()) out += "; ";
      out += instruction_text(ctx, buf + pos);
    }
    pos += oi.size;
  }
  return out;
}

// The caller owns the returned tree and releases it with js_free_function_def.
JSFunctionDef* compile_source(JSContext* ctx, const std::string& src, int flags, const char* filename, int first_line) {
  return js_compile_to_function_def(ctx, src.c_str(), src.size(), filename, flags, first_line);
}

// The pending error as "Name: message @line".
static std::string take_compile_error(JSContext* ctx) {
  // Fetching the exception also clears it from the context, so the next compilation starts without
  // a pending error.
  JSValue e = JS_GetException(ctx);
  std::string r;
  if (JS_IsObject(e)) {
    JSValue name = JS_GetPropertyStr(ctx, e, "name");
    JSValue msg = JS_GetPropertyStr(ctx, e, "message");
    JSValue line = JS_GetPropertyStr(ctx, e, "lineNumber");
    const char* n = JS_ToCString(ctx, name);
    const char* m = JS_ToCString(ctx, msg);
    int32_t l = -1;
    // The line stays -1 unless lineNumber is a number, which separates a missing line from a real
    // one.
    if (JS_IsNumber(line)) JS_ToInt32(ctx, &l, line);
    r = std::string(n ? n : "?") + ": " + (m ? m : "?") + " @" + std::to_string(l);
    JS_FreeCString(ctx, n);
    JS_FreeCString(ctx, m);
    JS_FreeValue(ctx, name);
    JS_FreeValue(ctx, msg);
    JS_FreeValue(ctx, line);
  } else {
    r = "<no error object>";
  }
  JS_FreeValue(ctx, e);
  return r;
}

std::string compile_error(JSContext* ctx, const std::string& src, int flags, int first_line) {
  JSFunctionDef* fd = compile_source(ctx, src, flags, "test.js", first_line);
  // Only success or failure matters here, so the tree is released at once.
  if (fd) {
    js_free_function_def(ctx, fd);
    return "ok";
  }
  return take_compile_error(ctx);
}

std::string compile_code(JSContext* ctx, const std::string& src, int flags) {
  JSFunctionDef* fd = compile_source(ctx, src, flags);
  if (!fd) return take_compile_error(ctx);
  std::string r = dump_code(ctx, fd);
  js_free_function_def(ctx, fd);
  return r;
}

}  // namespace jstest
