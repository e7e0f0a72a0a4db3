// Test support of the expression language: a fake host and helpers that
// compile and run a text and describe the outcome.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/tool/eval/tl_eval_bytecode.h"
#include "engine/tool/eval/tl_eval_parser.h"
#include "engine/tool/eval/tl_eval_vm.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_value.h"

namespace eval_test {

using tool::value;

// Copies by length, so the text needs no terminating zero and may contain zeros.
inline std::u16string s16(tool::slice<char16_t> s) { return std::u16string(s.start, s.length); }
// The slice is built from the string's own pointer and length. Keep s alive and unchanged while
// the slice is in use.
inline tool::slice<char16_t> sl(const std::u16string& s) { return tool::slice<char16_t>(s.data(), uint32_t(s.size())); }

// A host with named values, a log of calls and a few functions:
//   add(a, b)   int sum;   log(x...)   records its arguments' texts, gives 0;
//   $t(text)    gives "[" text "]";   nothing(...) is unknown (not handled).
// Lengths convert at 16 pixels per em; px and ppx are pixels.
struct fake_host : tool::object {
  // One table for each kind of name, so a test can give the same name different values as a
  // variable and as an attribute and see which one the code reads. Tests fill the tables directly.
  std::map<std::u16string, value> globals, variables, attributes, properties, states;
  // Members that may be set (others refuse a store).
  bool writable = true;
  std::vector<value> items;  // what enumerate offers
  int offered = 0;           // how many items the last walk offered
  std::vector<std::u16string> log;
  bool truth = true;

  // A missing name answers false and leaves out as it was. Being static, it also serves
  // fake_resolver, which has no host.
  static bool find(const std::map<std::u16string, value>& m, tool::slice<char16_t> name, value& out) {
    auto it = m.find(s16(name));
    if (it == m.end()) return false;
    out = it->second;
    return true;
  }
  // Refuses before touching the map, so a failed store leaves the old value in place. When
  // writable, an unknown name is added rather than refused, which lets a test look in the map for
  // what was stored.
  bool store(std::map<std::u16string, value>& m, tool::slice<char16_t> name, const value& v) {
    if (!writable) return false;
    m[s16(name)] = v;
    return true;
  }
  bool get_constant(tool::slice<char16_t> n, value& out) override { return find(globals, n, out); }
  bool get_variable(tool::slice<char16_t> n, value& out) override { return find(variables, n, out); }
  bool get_attribute(tool::slice<char16_t> n, value& out) override { return find(attributes, n, out); }
  bool set_attribute(tool::slice<char16_t> n, const value& v) override { return store(attributes, n, v); }
  bool get_property(tool::slice<char16_t> n, value& out) override { return find(properties, n, out); }
  bool set_property(tool::slice<char16_t> n, const value& v) override { return store(properties, n, v); }
  bool get_state(tool::slice<char16_t> n, value& out) override { return find(states, n, out); }
  bool set_state(tool::slice<char16_t> n, const value& v) override { return store(states, n, v); }
  // Both the name and the argument count have to match, except for log, which takes any number. So
  // add with three arguments falls through to the final false, just as an unknown function does.
  bool call(tool::slice<char16_t> n, int argc, const value* argv, value& out) override {
    const std::u16string name = s16(n);
    if (name == u"add" && argc == 2) {
      out = value(argv[0].get_int() + argv[1].get_int());
      return true;
    }
    if (name == u"log") {
      // Goes through to_string so that arguments of other types can be logged too; $t below reads
      // its argument with get_string instead.
      for (int i = 0; i < argc; ++i) log.push_back(s16(argv[i].to_string()));
      out = value(0);
      return true;
    }
    if (name == u"$t" && argc == 1) {
      out = value(tool::ustring(u"[") + argv[0].get_string() + tool::ustring(u"]"));
      return true;
    }
    return false;
  }
  // Writes px only when it answers true. The cast drops the fraction: 1.3em is 20.8 and gives 20.
  // Values that are not lengths, and lengths in other units, are refused.
  bool length_to_pixels(const value& v, int& px) override {
    if (v.type() != value::t_length) return false;
    const double n = v.get_double();
    switch (v.units()) {
      case value::px:
      case value::ppx: px = int(n); return true;
      case value::em: px = int(n * 16); return true;
      default: return false;
    }
  }
  void enumerate(tool::enumerator& e) override {
    offered = 0;
    for (const value& v : items) {
      // Counted before the item is handed over, so the one at which the walk stops is included: if
      // the second of five items ends it, offered is 2. The reset above keeps walks from adding
      // up.
      ++offered;
      if (!e.item(v)) break;
    }
  }
  bool is_true() override { return truth; }
};

// Resolves "@name" constants from a map.
struct fake_resolver : tool::eval::const_resolver {
  std::map<std::u16string, value> constants;
  bool resolve(tool::slice<char16_t> name, value& out) override { return fake_host::find(constants, name, out); }
};

// The outcome of compiling and running a text.
struct outcome {
  // Tells the two kinds of error apart: a nonzero code with compiled false comes from the parser,
  // and with compiled true from the run.
  bool compiled = false;
  bool ran = false;  // run() answered true
  value acc;
  int code = 0;  // the error's code, 0 without an error
  std::u16string message;
  int line = 0;
  // Set from runtime errors alone; after a parse error it stays empty.
  std::string url;
};

// The parser writes its code into the conduit c, which is then returned. A parse_error is not
// caught here: evaluate turns it into an outcome, and a test that calls this directly has to
// expect the exception itself.
inline tool::handle<tool::eval::conduit> compile(const std::u16string& text, bool list = false,
                                                 tool::eval::const_resolver* resolver = nullptr,
                                                 const char* url = "test.css") {
  tool::handle<tool::eval::conduit> c(new tool::eval::conduit());
  tool::eval::parser p(c, tool::string(url), 0, resolver);
  if (list)
    p.compile_expression_list(sl(text));
  else
    p.compile_program(sl(text));
  return c;
}

// Compiles `text` as a program (or an expression list) and runs it against
// `host` (as environment and self).
inline outcome evaluate(const std::u16string& text, fake_host* host = nullptr, bool list = false,
                        tool::eval::const_resolver* resolver = nullptr) {
  outcome o;
  tool::handle<tool::eval::conduit> c;
  // Compiling has a try of its own because its failure must return early: c would still be unset,
  // and no vm may be made from it.
  try {
    c = compile(text, list, resolver);
  } catch (const tool::eval::parse_error& e) {
    o.code = e.code;
    o.message = s16(e.message);
    o.line = e.line;
    return o;
  }
  o.compiled = true;
  tool::eval::vm m(c, host, host);
  try {
    // A run that answers false without throwing still hands over acc and leaves code at 0. When it
    // throws, both assignments are skipped, so ran stays false and acc keeps its default.
    o.ran = m.run();
    o.acc = m.acc;
  } catch (const tool::eval::eval_runtime_error& e) {
    o.code = e.code;
    o.message = s16(e.message);
    o.line = e.line;
    o.url = e.url.c_str();
  }
  return o;
}

// A short description of a value: "int:3", "float:2.5", "string:a1",
// "length:10px", "bool:true", "undefined", "color:0x000000ff", "range:1..3",
// "duration:2.0", "function", "cancel", "null".
inline std::string describe(const value& v) {
  // The result is copied into a std::string before the local narrow string s goes away.
  auto text = [](const value& x) {
    const tool::string s(x.to_string().chars());
    return std::string(s.c_str());
  };
  switch (v.type()) {
    case value::t_undefined: return "undefined";
    // A cancel value has the null type as well, so it has to be tested for here or it would read
    // as plain null.
    case value::t_null: return tool::eval::is_cancel(v) ? "cancel" : "null";
    case value::t_bool: return std::string("bool:") + (v.get_bool() ? "true" : "false");
    case value::t_int: return "int:" + std::to_string(v.get_int());
    case value::t_float: return "float:" + text(v);
    case value::t_string:
      // The units of a string tell a url from ordinary text, and it then gets the prefix "url:".
      return (v.units() == value::string_url ? "url:" : "string:") +
             std::string(tool::string(v.get_string().chars()).c_str());
    case value::t_length: return "length:" + text(v);
    // std::to_string writes six decimals, so a value of 2 reads "duration:2.000000".
    case value::t_duration: return "duration:" + std::to_string(v.get_double());
    case value::t_color: {
      char buf[32];
      // Padded to eight hex digits, so the value 255 reads "color:0x000000ff".
      std::snprintf(buf, sizeof buf, "color:0x%08x", unsigned(v.get_color()));
      return buf;
    }
    case value::t_range:
      // Both ends are packed in one number, the first in the upper 32 bits and the second in the
      // lower. With 1 above and 3 below this gives "range:1..3". The casts to int32_t cut off the
      // other half and bring back the sign of a negative end.
      return "range:" + std::to_string(int32_t(v._data >> 32)) + ".." + std::to_string(int32_t(v._data));
    // Function references are recognised by is_func_ref and not by a case of their own. Other
    // types show their number, so an unexpected value is still visible in a failed comparison.
    default: return tool::eval::is_func_ref(v) ? "function" : "kind:" + std::to_string(v.type());
  }
}

// The code of a conduit as text, one instruction a line: "GET_NAME a",
// "CONST 1", "CALL var 2", "JUMP_IF_TRUE 17". Name operands print as the
// name, constants as their description.
inline std::string disassemble(tool::eval::conduit* c) {
  // Indexed by the opcode's value, so the order has to match the BC_ constants. A new opcode needs
  // its name at the same position: the check below goes by BC_LAST, not by the length of this
  // table, and a missing name would be read past the end.
  static const char* const names[] = {"LINE",
                                      "PUSH",
                                      "POP",
                                      "ADD",
                                      "SUB",
                                      "MUL",
                                      "DIV",
                                      "MOD",
                                      "POW",
                                      "NEG",
                                      "NOT",
                                      "CONST",
                                      "TRUE",
                                      "FALSE",
                                      "UNDEFINED",
                                      "CANCEL",
                                      "ENV",
                                      "SELF",
                                      "GET_CONST",
                                      "GET_ATTR",
                                      "SET_ATTR",
                                      "GET_STATE",
                                      "SET_STATE",
                                      "GET_VAR",
                                      "SET_VAR",
                                      "CALL",
                                      "RETURN",
                                      "ENUM",
                                      "JUMP_IF_FALSE",
                                      "JUMP_IF_TRUE",
                                      "JUMP",
                                      "LT",
                                      "LE",
                                      "GT",
                                      "GE",
                                      "EQ",
                                      "NE",
                                      "BIT_OR",
                                      "BIT_AND",
                                      "ENTER",
                                      "CLOSURE",
                                      "GET_PROP",
                                      "SET_PROP",
                                      "RANGE",
                                      "GET_NAME",
                                      "LIKE"};
  using namespace tool::eval;
  std::string out;
  const uint8_t* code = c->code.head();
  const int n = c->code.size();
  // The loop header does not advance pc; the body does, by one byte for the opcode and four for
  // each operand read.
  for (int pc = 0; pc < n;) {
    const uint8_t op = code[pc++];
    out += op <= BC_LAST ? names[op] : "?";
    const int k = operand_count(op);
    // An operand is read only if its four bytes are there: at pc 8 of 10 bytes the loop stops
    // rather than read beyond the code. The bytes left over are then taken as opcodes by the outer
    // loop.
    for (int i = 0; i < k && pc + 4 <= n; ++i, pc += 4) {
      const int a = read_operand(code + pc);
      out += ' ';
      // Just the first operand of these instructions is a name. The second one of CALL in "CALL
      // var 2" is a plain number and takes the last branch.
      const bool is_name = i == 0 && (op == BC_GET_NAME || op == BC_GET_CONST || op == BC_CALL || op == BC_GET_ATTR ||
                                      op == BC_SET_ATTR || op == BC_GET_STATE || op == BC_SET_STATE ||
                                      op == BC_GET_PROP || op == BC_SET_PROP);
      if (is_name)
        out += tool::string(name_of(a).chars()).c_str();
      else if (op == BC_CONST)
        out += describe(c->constants.get(a));
      else if (op == BC_GET_VAR || op == BC_SET_VAR)
        out += std::to_string(a >> 16) + ":" + std::to_string(a & 0xFFFF);
      else
        out += std::to_string(a);
    }
    out += '\n';
  }
  return out;
}

}  // namespace eval_test
