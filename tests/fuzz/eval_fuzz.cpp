// Fuzz target of the expression language: the input, read as UTF-8 (or
// UTF-16 when it starts with a byte-order mark), is compiled as a program
// and as an expression list, and what compiles is run against a small host.
// Every outcome must be a value or one of the language's own errors.
//
// The language has no step limit of its own: a program that stores a
// function and calls it twice from itself runs for 2^depth calls, and nested
// walks over long ranges multiply. Such inputs are compiled but not run, so
// a fuzzing run measures crashes, not patience.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/tool/eval/tl_eval_parser.h"
#include "engine/tool/eval/tl_eval_vm.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/fuzz_text.h"

namespace {

// A host with a few names, a function, lengths and an enumeration.
struct host : tool::object {
  bool get_constant(tool::slice<char16_t> name, tool::value& out) override {
    if (name == tool::make_slice(u"one"))
      out = tool::value(1);
    else if (name == tool::make_slice(u"text"))
      out = tool::value(u"text");
    else if (name == tool::make_slice(u"me"))
      out = tool::value::make_object(this);
    else
      return false;
    return true;
  }
  bool get_variable(tool::slice<char16_t> name, tool::value& out) override {
    out = tool::value::make_length(4, tool::value::px);
    return name.length > 0;
  }
  bool get_attribute(tool::slice<char16_t>, tool::value& out) override {
    out = tool::value(2.5);
    return true;
  }
  bool set_attribute(tool::slice<char16_t>, const tool::value&) override { return true; }
  bool call(tool::slice<char16_t> name, int argc, const tool::value* argv, tool::value& out) override {
    if (name != tool::make_slice(u"first")) return false;
    out = argc ? argv[0] : tool::value();
    return true;
  }
  bool length_to_pixels(const tool::value& v, int& px) override {
    if (v.units() != tool::value::px && v.units() != tool::value::ppx) return false;
    px = v.get_int();
    return true;
  }
  void enumerate(tool::enumerator& e) override {
    for (int i = 0; i < 3 && e.item(tool::value(i)); ++i) {
    }
  }
};

bool contains(const std::u16string_view& s, const char16_t* what) { return s.find(what) != s.npos; }

// Whether running the text is sure to end soon (see the header comment).
bool safe_to_run(std::u16string_view s) {
  if (s.size() > 512) return false;
  bool assigns = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u'=') continue;
    const bool compound = (i > 0 && (s[i - 1] == u'=' || s[i - 1] == u'!' || s[i - 1] == u'<' || s[i - 1] == u'>')) ||
                          (i + 1 < s.size() && s[i + 1] == u'=');
    if (!compound) assigns = true;
  }
  if (assigns && contains(s, u"@(")) return false;
  size_t walks = 0;
  for (size_t at = s.find(u"->"); at != s.npos; at = s.find(u"->", at + 2)) ++walks;
  if (walks > 2) return false;
  if (walks) {
    int run = 0;
    for (char16_t c : s) {
      run = (c >= u'0' && c <= u'9') ? run + 1 : 0;
      if (run > 2) return false;
    }
  }
  return true;
}

void compile_and_run(tool::slice<char16_t> text, bool list, host* env) {
  tool::handle<tool::eval::conduit> c(new tool::eval::conduit());
  try {
    tool::eval::parser p(c, tool::string("fuzz"), 1);
    const tool::slice<char16_t> rest = list ? p.compile_expression_list(text) : p.compile_program(text);
    if (rest.start < text.start || rest.start + rest.length > text.start + text.length) std::abort();
  } catch (const tool::eval::parse_error& e) {
    if (e.code < 1 || e.code > 8 || e.message.length() > 1023) std::abort();
    return;
  }
  if (!safe_to_run(std::u16string_view(text.start, text.length))) return;
  tool::eval::vm m(c, env, env);
  try {
    m.run();
  } catch (const tool::eval::eval_runtime_error& e) {
    if (e.code < 1 || e.code > 16 || e.message.length() > 1023) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A check report is a finding: compiled code never trips a check.
  static const bool hooked = (tool::set_assert_hook([](const char* expr, const char* file, unsigned line) {
                                std::fprintf(stderr, "check failed: %s (%s:%u)\n", expr, file, line);
                                std::abort();
                              }),
                              true);
  (void)hooked;
  const tool::ustring text = dravin_test::fuzz_text(data, size);
  tool::handle<host> env(new host());
  compile_and_run(text.chars(), false, env);
  compile_and_run(text.chars(), true, env);
  return 0;
}
