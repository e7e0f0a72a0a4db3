/*
 * Compiles a media condition into a conduit and evaluates it with the document's variables as
 * names. media_condition_holds fills the conduit, hands it to the view and reads the answer back
 * from the conduit's result. evaluate_media runs the compiled code in a vm that resolves names
 * through media_names, and stores that result.
 */
#include "engine/html/html_media.h"

#include "engine/html/html_debug.h"
#include "engine/html/html_document.h"
#include "engine/tool/eval/tl_eval_parser.h"
#include "engine/tool/eval/tl_eval_vm.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

// The names of a media expression: the media variables of the document.
class media_names : public tool::object {
 public:
  explicit media_names(document* d) : d(d) {}
  bool get_constant(tool::slice<char16_t> name, tool::value& out) override {
    return d->lookup_media_var(tool::to_utf8(name), out);
  }
  document* d;
};

} // namespace

bool evaluate_media(document* d, tool::eval::conduit* c) {
  // Cleared first, so that both failure exits, a false run() and a runtime error, leave a false
  // result.
  c->result = false;
  tool::handle<media_names> names = new media_names(d);
  try {
    tool::eval::vm machine(c, names, nullptr);
    if (!machine.run()) return false;
    c->result = tool::eval::truthy(machine.acc);
    return true;
  } catch (const tool::eval::eval_runtime_error&) {
    return false;
  }
}

bool media_condition_holds(document* d, tool::slice<char16_t> text, int32_t line) {
  if (!text.length) return true;
  const tool::string url = d->get_url().src;
  tool::handle<tool::eval::conduit> c = new tool::eval::conduit();
  tool::slice<char16_t> rest;
  try {
    tool::eval::parser p(c, url, line);
    rest = p.compile_expression_list(text);
  } catch (const tool::eval::parse_error&) {
    debug_printf(2, 1, "error parsing media section at (%s(%d))\n", url.c_str(), line);
    return false;
  }
  // Trailing blanks are no rest: only other leftover text skips the evaluation.
  if (tool::trim(rest).length) return true;
  html::view* v = d->get_view();
  if (!v) return true;
  v->evaluate_media(d, c);
  return c->result;
}

} // namespace html
