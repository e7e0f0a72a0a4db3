// Media conditions: the compiled condition of a style-sheet section
// (@media, a sheet loaded with a media text) and its evaluation against a
// document's media variables.
//
// A condition is a tool::eval::conduit compiled from the media text as a
// list of alternatives (the first true one decides); its parent is the
// condition of the enclosing section, so a nested condition holds only when
// every enclosing one does. The result is cached in the conduit together
// with the document's media generation: a condition runs at most once per
// generation, however many rules share it.
#pragma once

#include "engine/tool/eval/tl_conduit.h"
#include "engine/tool/eval/tl_eval_errors.h"
#include "engine/tool/eval/tl_eval_names.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace html {

class document;
class view;

// The environment a condition runs in. Names: "all" is always true; every
// other name is the document's media variable (its host's provider first,
// then the view's table). Calls: offered to the view's window-level
// behaviors as a named method call, the name kept as text (UTF-8, its first
// 63 characters); without a view, or when no behavior takes it, the call
// fails. Absolute lengths convert at 96 pixels per inch.
class media_eval_env : public tool::object {
 public:
  media_eval_env(view* v, document* d) : pview(v), doc(d) {}
  bool get_constant(tool::slice<char16_t> name, tool::value& out) override;
  bool call(tool::slice<char16_t> name, int argc, const tool::value* argv, tool::value& out) override;
  bool length_to_pixels(const tool::value& v, int& pixels) override;
  // The longest name a call passes on, in characters.
  static constexpr int max_call_name = 63;

 private:
  view* pview;
  document* doc;
};

// Compiles a media text under `parent` (or none). Throws
// tool::eval::parse_error on a syntax error; `complete` tells whether the
// whole text was read.
tool::handle<tool::eval::conduit> compile_media_condition(tool::slice<char16_t> text, tool::eval::conduit* parent,
                                                          const tool::string& url, int line,
                                                          tool::eval::const_resolver* constants, bool& complete);

// Evaluates the condition for the document's present media generation.
// Answers false and leaves the stored result alone when there is no
// document or the condition was already evaluated in this generation;
// otherwise stores the generation and the result (false when an enclosing
// condition does not hold) and answers true. An evaluation error is
// written to the diagnostics ("<message> while media expression evaluation
// at (<url>(<line>))", style sheets, error) and answers false: the
// condition keeps its previous result until the generation changes.
bool eval_media_query(view* v, document* d, tool::eval::conduit* c);

// Whether the condition (and every enclosing one) holds for the document's
// media variables, evaluated through the document's view when it is not
// evaluated in this generation yet; a null condition always holds.
bool evaluate_media_condition(tool::eval::conduit* c, document* d);

}  // namespace html
