// Compiling and evaluating media conditions.
#include "engine/html/css/html_media_condition.h"

#include "engine/html/base/html_debug.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_view_registry.h"
#include "engine/tool/eval/tl_eval_parser.h"
#include "engine/tool/eval/tl_eval_vm.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

// Decides the truth of a condition's final value: undefined, null, false and zero fail, and a type
// without a case of its own counts as true whatever it contains.
bool holds(const tool::value& v) {
  switch (v.type()) {
    case tool::value::t_undefined:
    case tool::value::t_null: return false;
    case tool::value::t_bool:
    case tool::value::t_int: return v._data != 0 && v._i() != 0;
    case tool::value::t_float: return v._d() != 0;
    default: return true;
  }
}

// The first `n` characters of a name (a surrogate pair counts as one).
tool::slice<char16_t> first_characters(tool::slice<char16_t> s, int n) {
  size_t i = 0;
  for (int count = 0; i < s.length && count < n; ++count) {
    // The bound is tested before the second unit is read; a surrogate without its partner counts
    // as one character, so a pair is never cut in half.
    const bool pair = i + 1 < s.length && (s[i] & 0xFC00) == 0xD800 && (s[i + 1] & 0xFC00) == 0xDC00;
    i += pair ? 2 : 1;
  }
  return s(0, int(i));
}

}  // namespace

bool media_eval_env::get_constant(tool::slice<char16_t> name, tool::value& out) {
  out.clear();
  if (name == tool::make_slice(u"all")) {
    out = tool::value(true);
    return true;
  }
  return doc && doc->lookup_media_var(tool::string(name), out);
}

bool media_eval_env::call(tool::slice<char16_t> name, int argc, const tool::value* argv, tool::value& out) {
  if (!pview) return false;
  // This string has to outlive the call below, because params.name is only a pointer into it.
  const tool::string text = tool::to_utf8(first_characters(name, max_call_name));
  method_params params;
  params.method = NAMED_METHOD_CALL;
  params.name = text.c_str();
  params.argv = argv;
  params.argc = argc;
  tool::value result;
  params.result = &result;
  // The answer is collected in a local value, so `out` stays as it was when no behavior takes the
  // call.
  if (!pview->handle_window_method_call(params)) return false;
  out = result;
  return true;
}

bool media_eval_env::length_to_pixels(const tool::value& v, int& pixels) {
  // Lengths arrive in thousandths of their unit: 1.5in is held as 1500, gives n = 1.5 and ends as
  // 144 pixels.
  const double n = v._i() / 1000.0;
  double px;
  switch (v.units()) {
    case tool::value::px:
    case tool::value::dip:
    case tool::value::ppx: px = n; break;
    case tool::value::in: px = n * 96; break;
    case tool::value::cm: px = n * 96 / 2.54; break;
    case tool::value::mm: px = n * 96 / 25.4; break;
    case tool::value::pt: px = n * 96 / 72; break;
    case tool::value::pc: px = n * 96 / 6; break;
    // Units with no fixed size, such as em, are refused and `pixels` is left alone.
    default: return false;
  }
  // The fraction is cut off, not rounded: 10pt is 13.33 and gives 13.
  pixels = int(px);
  return true;
}

tool::handle<tool::eval::conduit> compile_media_condition(tool::slice<char16_t> text, tool::eval::conduit* parent,
                                                          const tool::string& url, int line,
                                                          tool::eval::const_resolver* constants, bool& complete) {
  tool::handle<tool::eval::conduit> c = new tool::eval::conduit(parent);
  c->source_url = url;
  tool::eval::parser p(c, url, line, constants);
  p.compile_expression_list(text);
  // The list stops at the first token that is no ","; it must be the end.
  complete = p.next_token() == tool::eval::T_END;
  return c;
}

bool eval_media_query(view* v, document* d, tool::eval::conduit* c) {
  if (!d || !c) return false;
  const int generation = d->media_generation_total();
  if (c->user_value.is_defined() && c->user_value._v == generation) return false;
  // The generation is stored before the run, so a condition that fails with an error is not run
  // and reported again for each rule that shares it.
  c->user_value = generation;
  bool result;
  try {
    tool::handle<media_eval_env> env = new media_eval_env(v, d);
    tool::eval::vm m(c, env, nullptr);
    // When the run itself answers false, the accumulator is not looked at and the condition is
    // false.
    result = m.run() && holds(m.acc);
  } catch (const tool::eval::eval_runtime_error& e) {
    // The report belongs to this view's diagnostics.
    current_view_guard current(v);
    debug_printf(2, 2, "%s while media expression evaluation at (%s(%d))\n", tool::to_utf8(e.message).c_str(),
                 e.url.c_str(), e.line);
    return false;
  }
  // The enclosing condition is shared by every section inside it: once it
  // ran in this generation its stored result still decides.
  if (result) {
    // Enclosing conditions are consulted only when this one holds, and the recursion climbs to the
    // outermost one as long as each holds.
    if (auto* outer = static_cast<tool::eval::conduit*>(c->parent.ptr())) {
      // The answer is ignored because false can also mean "already evaluated"; the stored result
      // read next is what counts.
      eval_media_query(v, d, outer);
      if (!outer->result) result = false;
    }
  }
  // This is reached only after a run without an error; the early exits above leave the earlier
  // result in place.
  c->result = result;
  return true;
}

bool evaluate_media_condition(tool::eval::conduit* c, document* d) {
  if (!c) return true;
  // The return value tells whether a run took place, not whether the condition holds, so the
  // result is read from the conduit. Without a document nothing runs and the stored result
  // answers.
  eval_media_query(d ? d->get_view() : nullptr, d, c);
  return c->result;
}

}  // namespace html
