// Bytecode function creation: the verification of the operand-stack depth
// (on hand-built final code), the line-number table, stripped functions,
// the constant pool and the fields of the function record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/jsengine/bytecode_dump.h"
#include "tests/jsengine/function_dump.h"
#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

namespace {

using jstest::js_fixture;

// A definition holding the given final code.
JSFunctionDef* hand_built(JSContext* ctx, const std::vector<uint8_t>& code) {
  JSFunctionDef* fd = js_new_function_def(ctx, nullptr, true, false, "hand.js", 1);
  fd->use_short_opcodes = true;
  dbuf_put(&fd->byte_code, code.data(), code.size());
  return fd;
}

// The stack size of hand-built final code, or the InternalError it raises.
std::string stack_check(JSContext* ctx, const std::vector<uint8_t>& code) {
  JSFunctionDef* fd = hand_built(ctx, code);
  int size = -1;
  int ret = compute_stack_size(ctx, fd, &size);
  fd->byte_code.size = 0;  // holds no atoms (and perhaps no valid opcode)
  js_free_function_def(ctx, fd);
  if (ret < 0) {
    EXPECT_EQ(size, 0);
    return jstest::take_error(ctx);
  }
  return std::to_string(size);
}

TEST_F(js_fixture, stack_check_verifies_every_path) {
  struct row {
    std::vector<uint8_t> code;
    const char* result;
  } rows[] = {
      {{OP_push_1, OP_push_2, OP_add, OP_return}, "2"},
      // both ways of a conditional jump arrive with the same depth
      {{OP_push_1, OP_push_true, OP_if_false8, 3, OP_drop, OP_push_2, OP_return}, "2"},
      // a subroutine call: the subroutine sees its return address
      {{OP_undefined, OP_gosub, 6, 0, 0, 0, OP_drop, OP_return_undef, OP_ret}, "2"},
      // a call pops its arguments
      {{OP_undefined, OP_push_1, OP_push_2, OP_call2, OP_return}, "3"},
      {{OP_undefined, OP_push_1, OP_call, 1, 0, OP_return}, "2"},
      // the last instruction falls through past the end
      {{OP_push_1, OP_drop}, "InternalError: bytecode buffer overflow (op=14, pc=2)"},
      // a jump outside the code
      {{OP_goto8, 0x7F}, "InternalError: bytecode buffer overflow (op=239, pc=128)"},
      {{OP_goto8, 0xF0}, "InternalError: bytecode buffer overflow (op=239, pc=-15)"},
      // an instruction cut short by the end of the code
      {{OP_push_i32, 1, 2}, "InternalError: bytecode buffer overflow (op=1, pc=0)"},
      // two paths reaching one instruction with different depths: the first recorded, then the new one
      {{OP_push_true, OP_if_false8, 2, OP_push_1, OP_return_undef},
       "InternalError: inconsistent stack size: 0 1 (pc=4)"},
      {{OP_drop, OP_return_undef}, "InternalError: stack underflow (op=14, pc=0)"},
      {{OP_push_1, OP_call1, OP_return}, "InternalError: stack underflow (op=242, pc=1)"},
      {{OP_invalid}, "InternalError: invalid opcode (op=0, pc=0)"},
      // the paired read of two locals pushes two values and takes two operand bytes
      {{OP_get_loc_loc, 0, 0, OP_add, OP_return}, "2"},
      {{OP_push_1, OP_get_loc_loc, 0}, "InternalError: bytecode buffer overflow (op=255, pc=1)"},
      {{}, "InternalError: bytecode buffer overflow (op=0, pc=0)"},
      // a loop's body that only the jump back at its end reaches is counted
      {{OP_goto8, 7, OP_push_1, OP_push_2, OP_push_3, OP_drop, OP_drop, OP_drop, OP_push_true, OP_if_true8, 0xF8,
        OP_return_undef},
       "3"},
      // such a body arriving at its test with another depth
      {{OP_goto8, 2, OP_push_1, OP_push_true, OP_if_true8, 0xFD, OP_return_undef},
       "InternalError: inconsistent stack size: 0 1 (pc=3)"},
      // a jump back to a passed instruction, with its depth and with another
      {{OP_push_true, OP_if_true8, 0xFE, OP_return_undef}, "1"},
      {{OP_push_1, OP_goto8, 0xFE}, "InternalError: inconsistent stack size: 0 1 (pc=0)"},
      // code no path reaches is not counted
      {{OP_return_undef, OP_push_1, OP_push_2, OP_push_3, OP_return_undef}, "0"},
      // a jump into an instruction's operand runs its bytes as code
      {{OP_push_true, OP_if_true8, 2, OP_push_i32, OP_push_1, OP_push_2, OP_push_3, OP_return_undef, OP_return}, "3"},
      // a with test's target holds the object and the value found
      {{OP_undefined, OP_undefined, OP_with_get_var, 0, 0, 0, 0, 6, 0, 0, 0, 0, OP_return, OP_push_1, OP_drop, OP_drop,
        OP_drop, OP_return_undef},
       "3"},
  };
  for (const row& r : rows) EXPECT_EQ(stack_check(ctx, r.code), r.result) << "row " << (&r - rows);

  // many loop bodies that only their jumps back reach; the deepest is the last
  std::vector<uint8_t> loops;
  for (int i = 0; i < 40; i++) {
    bool last = i == 39;
    std::vector<uint8_t> body = {OP_push_1, OP_drop};
    if (last) body = {OP_push_1, OP_push_2, OP_push_3, OP_push_i32, 0, 0, 0, 0, OP_drop, OP_drop, OP_drop, OP_drop};
    loops.push_back(OP_goto8);
    loops.push_back(static_cast<uint8_t>(body.size() + 1));
    loops.insert(loops.end(), body.begin(), body.end());
    loops.push_back(OP_push_true);
    loops.push_back(OP_if_true8);
    loops.push_back(static_cast<uint8_t>(-static_cast<int>(body.size() + 2)));
  }
  loops.push_back(OP_return_undef);
  EXPECT_EQ(stack_check(ctx, loops), "4");

  // 65,534 values are the most a function may hold
  std::vector<uint8_t> code(65534, OP_push_0);
  code.push_back(OP_return_undef);
  EXPECT_EQ(stack_check(ctx, code), "65534");
  code.back() = OP_push_0;
  code.push_back(OP_return_undef);
  EXPECT_EQ(stack_check(ctx, code), "InternalError: stack overflow (op=184, pc=65534)");
}

TEST_F(js_fixture, compiled_code_records_its_stack_size) {
  struct row {
    const char* src;
    int stack_size;
  } rows[] = {
      {"function f() {}", 0},
      {"function f(a, b) { return a + b * 2; }", 3},
      {"function f(g) { return g(1, 2, [3, 4]); }", 5},
      // the with object is consumed by the test; the value found replaces it
      {"function f(o) { with (o) return x; }", 1},
      {"function f(a) { return [a, [a, [a]]]; }", 3},
  };
  for (const row& r : rows) {
    JSValue fun = jstest::compile_function(ctx, r.src);
    ASSERT_FALSE(JS_IsException(fun)) << r.src << ": " << jstest::take_error(ctx);
    EXPECT_EQ(jstest::function_named(ctx, fun, "f")->stack_size, r.stack_size) << r.src;
    JS_FreeValue(ctx, fun);
  }
}

// The compiler's code for every shape of statement and expression: the
// forward scan answers for each function, with the depth the search finds.
TEST_F(js_fixture, the_scan_and_the_search_agree_on_compiled_code) {
  const char* sources[] = {
      "function f(o) { var n = 0; for (var k in o) n += o[k]; return n; }",
      "function f(a) { let s = 0; for (const [i, v] of a.entries()) { if (i > 2) continue; s += v * i; } return s; }",
      "function f(n) { let i = 0; while (i < n) { i++; if (i == 5) break; } do { i--; } while (i > 0); return i; }",
      "function f(x) { switch (x) { case 1: return 'a'; case g(x): x++; default: x--; case 3: break; } return x; }",
      "function f(g) { try { return g(); } catch (e) { return e; } finally { g(1, 2, 3, 4, 5); } }",
      "function f(o) { out: for (var i in o) { for (var j of o[i]) { if (j) continue out; if (!j) break out; } } }",
      "function* f(a) { for (const x of a) { yield* [x, yield x]; } return yield; }",
      "async function f(p) { for await (const v of p) { await v; } try { await p; } finally { await 0; } }",
      "function f(o) { with (o) { x = y + z; delete w; return typeof v + u(); } }",
      "class A extends Object { #p = 1; static s = 2; constructor() { super(); this.q = this.#p ?? 3; } "
      "get g() { return super.g?.h?.(); } }",
      "function f(a, ...r) { const {x, y: [z, ...w] = [], ...o} = a; return [...r, ...w, x, z, o]; }",
      "function f(a, b) { return a?.b?.[b]?.(a, ...b) ?? (a && b || !a ? `${a}${b}` : a, b); }",
      "function f(n) { return n < 2 ? n : f(n - 1) + f(n - 2); }",
      "function f(o) { for (let i = 0, j = 10; i < j; i++, j--) { let k = () => i + j; o.push(k); } return o; }",
      "function f(a) { a.x ||= 1; a.y &&= 2; a.z ?\?= 3; a[0] **= 2; return a.w++ + --a.v; }",
  };
  for (const char* src : sources) {
    JSValue fun = jstest::compile_function(ctx, src);
    ASSERT_FALSE(JS_IsException(fun)) << src << ": " << jstest::take_error(ctx);
    for (int n = 0;; n++) {
      JSFunctionBytecode* b = jstest::nested_function(fun, n);
      if (!b) break;
      int len = b->byte_code_len;
      std::vector<uint16_t> levels(static_cast<size_t>(len), 0xFFFF);
      int scanned = stack_size_by_scan(b->byte_code_buf, len, levels.data());
      int searched = -1;
      ASSERT_EQ(stack_size_by_search(ctx, b->byte_code_buf, len, &searched), 0) << src;
      EXPECT_EQ(scanned, searched) << src << " (function " << n << ")";
      EXPECT_EQ(b->stack_size, searched) << src << " (function " << n << ")";
    }
    JS_FreeValue(ctx, fun);
  }
}

// Code lengths on both sides of the size whose levels table stays on the
// native stack: the depth found is the search's at every length (a table
// used past its end fails under the address checks; one not filled for the
// scan answers another depth). The deepest point is at the code's end.
TEST_F(js_fixture, the_stack_depth_holds_at_each_code_length_around_the_local_table) {
  std::vector<bool> seen(16, false);
  const int low = JS_STACK_SCAN_LOCAL_LEVELS - 8;
  int shortest = 1 << 30, longest = 0;
  for (int calls = 320; calls < 350; calls++) {
    for (int args = 0; args < 4; args++) {
      std::string src = "function f(g, a) { ";
      for (int i = 0; i < calls; i++) src += "g(); ";
      for (int i = 0; i < args; i++) src += "a = 1; ";
      src += "return g(a, [a, [a, [a, [a, a]]]], g(a, a, a)); }";
      JSValue fun = jstest::compile_function(ctx, src);
      ASSERT_FALSE(JS_IsException(fun)) << jstest::take_error(ctx);
      JSFunctionBytecode* b = jstest::function_named(ctx, fun, "f");
      ASSERT_NE(b, nullptr);
      int len = b->byte_code_len;
      int searched = -1;
      ASSERT_EQ(stack_size_by_search(ctx, b->byte_code_buf, len, &searched), 0);
      EXPECT_EQ(b->stack_size, searched) << "code of " << len << " bytes";
      EXPECT_EQ(searched, 7) << "code of " << len << " bytes";  // the return's, the same at every length
      if (len >= low && len < low + 16) seen[static_cast<size_t>(len - low)] = true;
      shortest = std::min(shortest, len), longest = std::max(longest, len);
      JS_FreeValue(ctx, fun);
    }
  }
  for (int i = 0; i < 16; i++)
    EXPECT_TRUE(seen[static_cast<size_t>(i)])
        << "no code of " << low + i << " bytes (" << shortest << " to " << longest << ")";
}

// ---- the line-number table ------------------------------------------------------------------

// The table encoded from (pc, line) slots of a function starting at line 10.
std::vector<uint8_t> encode_lines(JSContext* ctx, const std::vector<std::pair<uint32_t, int>>& slots) {
  JSFunctionDef* fd = js_new_function_def(ctx, nullptr, true, false, "t.js", 10);
  fd->line_number_size = static_cast<int>(slots.size());
  fd->line_number_slots = static_cast<LineNumberSlot*>(js_mallocz(ctx, sizeof(LineNumberSlot) * (slots.size() + 1)));
  for (const auto& s : slots) fd->line_number_slots[fd->line_number_count++] = {s.first, s.second};
  compute_pc2line_info(fd);
  std::vector<uint8_t> r(fd->pc2line.buf, fd->pc2line.buf + fd->pc2line.size);
  js_free_function_def(ctx, fd);
  return r;
}

TEST_F(js_fixture, line_table_uses_one_byte_for_small_steps) {
  using bytes = std::vector<uint8_t>;
  // (line change + 1) + position change * 5 + 1
  EXPECT_EQ(encode_lines(ctx, {{0, 11}, {5, 10}}), (bytes{3, 26}));
  EXPECT_EQ(encode_lines(ctx, {{50, 13}}), (bytes{255}));
  // four lines or 51 bytes: 0, the position change, the line change (zig-zag)
  EXPECT_EQ(encode_lines(ctx, {{50, 14}}), (bytes{0, 50, 8}));
  EXPECT_EQ(encode_lines(ctx, {{51, 13}}), (bytes{0, 51, 6}));
  EXPECT_EQ(encode_lines(ctx, {{200, 8}}), (bytes{0, 0xC8, 0x01, 3}));
  // slots without a line, without a change or going back are left out
  EXPECT_EQ(encode_lines(ctx, {{1, -1}, {2, 10}, {3, 11}, {2, 12}}), (bytes{3 * 5 + 2 + 1}));
  // a stripped function has no table
  JSFunctionDef* fd = js_new_function_def(ctx, nullptr, true, false, "t.js", 10);
  fd->js_mode = JS_MODE_STRIP;
  fd->line_number_size = 1;
  fd->line_number_slots = static_cast<LineNumberSlot*>(js_mallocz(ctx, sizeof(LineNumberSlot)));
  fd->line_number_slots[fd->line_number_count++] = {4, 20};
  compute_pc2line_info(fd);
  EXPECT_EQ(fd->pc2line.size, 0u);
  js_free_function_def(ctx, fd);
}

// The position of the first instruction with that opcode.
int position_of(JSFunctionBytecode* b, int op) {
  for (int pos = 0; pos < b->byte_code_len; pos += short_opcode_info(b->byte_code_buf[pos]).size) {
    if (b->byte_code_buf[pos] == op) return pos;
  }
  return -1;
}

TEST_F(js_fixture, line_table_maps_code_to_source_lines) {
  // the third line of a text whose first line is 40 is line 42
  JSValue fun = jstest::compile_function(ctx, "a();\nb();\nnull.x;\n", 0, 40);
  ASSERT_FALSE(JS_IsException(fun)) << jstest::take_error(ctx);
  JSFunctionBytecode* b = jstest::bytecode_of(fun);
  ASSERT_TRUE(b->has_debug);
  EXPECT_EQ(b->debug.line_num, 1);  // the script's own line; the markers carry the text's lines
  int pos = position_of(b, OP_get_field_site);
  ASSERT_GE(pos, 0);
  EXPECT_EQ(find_line_num(ctx, b, static_cast<uint32_t>(pos)), 42);
  EXPECT_EQ(find_line_num(ctx, b, 0), 40);
  JS_FreeValue(ctx, fun);

  // inside a function: from its own first line on
  fun = jstest::compile_function(ctx, "\n\nfunction f() {\n  g();\n\n  h.x.y;\n}");
  ASSERT_FALSE(JS_IsException(fun));
  b = jstest::function_named(ctx, fun, "f");
  EXPECT_EQ(b->debug.line_num, 3);
  // the return at the closing brace belongs to line 7
  EXPECT_EQ(jstest::line_table(b), (std::vector<std::pair<int, int>>{{0, 4}, {7, 6}, {26, 7}}));
  EXPECT_EQ(find_line_num(ctx, b, static_cast<uint32_t>(position_of(b, OP_get_field_site))), 6);
  JS_FreeValue(ctx, fun);
}

// ---- the function record -------------------------------------------------------------------------

TEST_F(js_fixture, stripped_functions_keep_no_debug_information) {
  JSValue fun =
      jstest::compile_function(ctx,
                               "function f(a) { 'use strip'; var x = a; return function i(b) { return x + b; }; }\n"
                               "function g(a) { 'use strip'; var y; return eval('a'); }\n"
                               "function h(a) { var z; return () => z; }");
  ASSERT_FALSE(JS_IsException(fun)) << jstest::take_error(ctx);
  JSFunctionBytecode* f = jstest::nested_function(fun, 1);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->has_debug);
  EXPECT_EQ(f->vardefs, nullptr);
  EXPECT_EQ(f->arg_count, 1);
  EXPECT_EQ(f->var_count, 1);
  // its closures are stripped too, with the names of their closure variables
  JSFunctionBytecode* inner = jstest::nested_function(fun, 2);
  EXPECT_FALSE(inner->has_debug);
  EXPECT_EQ(inner->vardefs, nullptr);
  ASSERT_EQ(inner->closure_var_count, 1);
  EXPECT_EQ(inner->closure_var[0].var_name, JS_ATOM_NULL);
  // a stripped function that calls eval keeps its variable definitions
  JSFunctionBytecode* g = jstest::function_named(ctx, fun, "g");
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->has_debug);
  ASSERT_NE(g->vardefs, nullptr);
  EXPECT_EQ(g->vardefs[0].var_name, JS_NewAtom(ctx, "a"));
  JS_FreeAtom(ctx, g->vardefs[0].var_name);
  // an ordinary function keeps everything
  JSFunctionBytecode* h = jstest::function_named(ctx, fun, "h");
  EXPECT_TRUE(h->has_debug);
  ASSERT_NE(h->vardefs, nullptr);
  EXPECT_NE(h->debug.source, nullptr);
  JS_FreeValue(ctx, fun);

  // the strip flag strips a whole compilation
  fun = jstest::compile_function(ctx, "function k(a) { return a; }", JS_EVAL_FLAG_STRIP);
  ASSERT_FALSE(JS_IsException(fun));
  EXPECT_FALSE(jstest::bytecode_of(fun)->has_debug);
  EXPECT_FALSE(jstest::nested_function(fun, 1)->has_debug);
  JS_FreeValue(ctx, fun);
}

TEST_F(js_fixture, nested_functions_fill_the_slots_the_parser_reserved) {
  const char* src =
      "var s = 'text', d = 1.5;\n"
      "function a() { return () => 2.5; }\n"
      "var e = function b() {}, t = [3.5];\n"
      "class C { m() {} }\n";
  // the slots as the parser reserved them
  JSFunctionDef* fd = jstest::compile_source(ctx, src);
  ASSERT_NE(fd, nullptr);
  std::vector<std::pair<int, std::string>> slots;
  std::vector<double> numbers(fd->cpool_count, 0);
  for (int i = 0; i < fd->cpool_count; i++) {
    if (JS_VALUE_GET_TAG(fd->cpool[i]) == JS_TAG_FLOAT64) numbers[i] = JS_VALUE_GET_FLOAT64(fd->cpool[i]);
  }
  list_head* el;
  list_for_each(el, &fd->child_list) {
    JSFunctionDef* child = list_entry(el, JSFunctionDef, link);
    const char* name = child->func_name == JS_ATOM_NULL ? nullptr : JS_AtomToCString(ctx, child->func_name);
    slots.emplace_back(child->parent_cpool_idx, name ? name : "");
    JS_FreeCString(ctx, name);
  }
  int cpool_count = fd->cpool_count;
  js_free_function_def(ctx, fd);
  ASSERT_EQ(slots.size(), 4u);  // a, b, the method m and the class constructor

  JSValue fun = jstest::compile_function(ctx, src);
  ASSERT_FALSE(JS_IsException(fun)) << jstest::take_error(ctx);
  JSFunctionBytecode* b = jstest::bytecode_of(fun);
  EXPECT_EQ(b->cpool_count, cpool_count);
  for (const auto& slot : slots) {
    JSValueConst v = b->cpool[slot.first];
    ASSERT_EQ(JS_VALUE_GET_TAG(v), JS_TAG_FUNCTION_BYTECODE) << slot.second;
    JSAtom atom = jstest::bytecode_of(v)->func_name;
    const char* name = atom == JS_ATOM_NULL ? nullptr : JS_AtomToCString(ctx, atom);
    EXPECT_EQ(std::string(name ? name : ""), slot.second);
    JS_FreeCString(ctx, name);
  }
  // the other constants stay where they were
  for (int i = 0; i < b->cpool_count; i++) {
    if (JS_VALUE_GET_TAG(b->cpool[i]) == JS_TAG_FLOAT64) {
      EXPECT_EQ(JS_VALUE_GET_FLOAT64(b->cpool[i]), numbers[i]) << i;
    }
  }
  JS_FreeValue(ctx, fun);
}

TEST_F(js_fixture, function_records_carry_the_definition) {
  JSValue fun =
      jstest::compile_function(ctx,
                               "function f(a, b = 1, c) {}\nfunction* g() {}\nasync function h() {}\n"
                               "class D extends Object { constructor() { super(); } m() { return super.m; } }",
                               JS_EVAL_FLAG_BACKTRACE_BARRIER | JS_EVAL_FLAG_STRICT, 1, "rec.js");
  ASSERT_FALSE(JS_IsException(fun)) << jstest::take_error(ctx);
  JSFunctionBytecode* script = jstest::bytecode_of(fun);
  EXPECT_EQ(script->header.ref_count, 1);
  EXPECT_EQ(script->realm, ctx);
  EXPECT_TRUE(script->backtrace_barrier);
  EXPECT_TRUE(script->arguments_allowed);
  EXPECT_FALSE(script->new_target_allowed);
  const char* file = JS_AtomToCString(ctx, script->debug.filename);
  EXPECT_STREQ(file, "rec.js");
  JS_FreeCString(ctx, file);

  JSFunctionBytecode* f = jstest::function_named(ctx, fun, "f");
  EXPECT_EQ(f->arg_count, 3);
  EXPECT_EQ(f->defined_arg_count, 1);
  EXPECT_EQ(f->js_mode & JS_MODE_STRICT, JS_MODE_STRICT);
  EXPECT_TRUE(f->has_prototype);
  EXPECT_FALSE(f->has_simple_parameter_list);
  EXPECT_EQ(f->func_kind, JS_FUNC_NORMAL);
  EXPECT_EQ(jstest::function_named(ctx, fun, "g")->func_kind, JS_FUNC_GENERATOR);
  EXPECT_EQ(jstest::function_named(ctx, fun, "h")->func_kind, JS_FUNC_ASYNC);
  // the constructor's source is the class's; super() needs no home object
  JSFunctionBytecode* ctor = jstest::function_named(ctx, fun, "class D");
  EXPECT_TRUE(ctor && ctor->is_derived_class_constructor && ctor->super_call_allowed && !ctor->need_home_object);
  JSFunctionBytecode* m = jstest::function_named(ctx, fun, "m()");
  EXPECT_TRUE(m && m->need_home_object && m->super_allowed && !m->super_call_allowed);
  JS_FreeValue(ctx, fun);
}

// What a call reads of the record (the method-read answer, the code, the
// waiting code, the frame's counts, the realm, the field entries) lies
// together after the header, within 48 bytes: in one or two cache lines
// wherever the record starts, for records made by compilation and by a
// first run alike.
TEST_F(js_fixture, a_call_reads_one_span_of_its_record) {
  JSValue fun =
      jstest::compile_function(ctx,
                               "function f(o, k) { var s = o.a; o.b = k; return s + o.b; }\n"
                               "function g() { return this.a; } var o = { a: 1, g: g }; f(o, 2); o.g() + f(o, 3)",
                               0, 1, "span.js");
  ASSERT_FALSE(JS_IsException(fun)) << jstest::take_error(ctx);
  JSValue done = JS_EvalFunction(ctx, JS_DupValue(ctx, fun));
  ASSERT_FALSE(JS_IsException(done)) << jstest::take_error(ctx);
  EXPECT_EQ(JS_VALUE_GET_INT(done), 5);
  JS_FreeValue(ctx, done);
  for (const char* name : {"f", "g"}) {
    JSFunctionBytecode* b = jstest::function_named(ctx, fun, name);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_NE(b->byte_code_buf, nullptr) << name;
    EXPECT_EQ(b->waiting_code, nullptr) << name;
    EXPECT_EQ(b->realm, ctx) << name;
    EXPECT_NE(b->field_sites, nullptr) << name;
    struct field {
      const char* what;
      const void* at;
      size_t size;
    };
    const field read_by_call[] = {
        {"js_mode", &b->js_mode, sizeof(b->js_mode)},
        {"method_reads", &b->method_reads, sizeof(b->method_reads)},
        {"byte_code_buf", &b->byte_code_buf, sizeof(b->byte_code_buf)},
        {"waiting_code", &b->waiting_code, sizeof(b->waiting_code)},
        {"arg_count", &b->arg_count, sizeof(b->arg_count)},
        {"var_count", &b->var_count, sizeof(b->var_count)},
        {"stack_size", &b->stack_size, sizeof(b->stack_size)},
        {"realm", &b->realm, sizeof(b->realm)},
        {"field_sites", &b->field_sites, sizeof(b->field_sites)},
    };
    const auto* first = reinterpret_cast<const char*>(&b->js_mode);
    for (const field& fl : read_by_call) {
      const auto* at = static_cast<const char*>(fl.at);
      EXPECT_GE(at, first) << name << ": " << fl.what;
      EXPECT_LE(at + fl.size, first + 48) << name << ": " << fl.what;
    }
  }
  JS_FreeValue(ctx, fun);
}

}  // namespace
