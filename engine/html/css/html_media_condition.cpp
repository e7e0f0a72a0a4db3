// Compiling and evaluating media conditions.
#include "engine/html/css/html_media_condition.h"

#include "engine/html/dom/html_document.h"
#include "engine/tool/eval/tl_eval_parser.h"
#include "engine/tool/eval/tl_eval_vm.h"

namespace html {

namespace {

// The environment of a media condition: its names are the document's
// media variables; absolute lengths convert at 96 pixels per inch.
class media_environment : public tool::object {
 public:
  explicit media_environment(document* d) : doc(d) {}
  bool get_constant(tool::slice<char16_t> name, tool::value& out) override {
    return doc && doc->lookup_media_var(tool::string(name), out);
  }
  bool length_to_pixels(const tool::value& v, int& pixels) override {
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
      default: return false;
    }
    pixels = int(px);
    return true;
  }
  document* doc;
};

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

} // namespace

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

bool evaluate_media_condition(tool::eval::conduit* c, document* d) {
  if (!c) return true;
  const int generation = d ? d->media_generation_total() : 0;
  if (c->user_value.is_defined() && c->user_value._v == generation) return c->result;
  // The parent is always the enclosing condition (see compile_media_condition).
  bool result = evaluate_media_condition(static_cast<tool::eval::conduit*>(c->parent.ptr()), d);
  if (result) {
    tool::handle<media_environment> env = new media_environment(d);
    try {
      tool::eval::vm m(c, env, nullptr);
      result = m.run() && holds(m.acc);
    } catch (const tool::eval::eval_runtime_error&) {
      result = false;
    }
  }
  c->result = result;
  c->user_value = generation;
  return result;
}

} // namespace html
