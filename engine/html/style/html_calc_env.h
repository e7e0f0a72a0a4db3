// The evaluation of calc() expressions for one element: html::eval_expression
// runs the expression's program on the expression machine with an
// html::cssx::calc_env as its scope, which answers the names the program
// uses - the element's metrics and image sizes ("width(50%)",
// "min-content-width()", "foreground-image-width()" ...), its attributes
// (typed: "12px" a length, "12" an integer, "true" a boolean), its states
// (":hover", "index", "value"), style variables, the style sheets'
// constants and the media variables - and calls that the element's
// behaviors or the view answer. The result is a number of pixels.
//
// The element's metrics, value and method calls come through the installed
// html::cssx::element_services (layout, the behaviors and the view install
// theirs); lengths inside an expression convert through the pixel
// evaluator (html_length.h) along the axis asked for.
//
// An expression that depends on itself (the same element and expression
// already under evaluation further up) gives undefined; a runtime error is
// reported on channel 1 ("%s at (%s(%d))") and gives 0.
//
// Threads: the UI thread only.
#pragma once

#include "engine/tool/eval/tl_conduit.h"
#include "engine/tool/tl_value.h"

namespace html {

class element;
class view;

namespace cssx {

// What an expression may ask of an element beyond its attributes and state.
class element_services {
 public:
  virtual ~element_services() = default;
  // The declared width or height in pixels; false when it has none.
  virtual bool declared_size(view* v, element* e, bool horizontal, int& out) { return false; }
  // The min-content or max-content width or height in pixels.
  virtual bool content_size(view* v, element* e, bool horizontal, bool max, int& out) { return false; }
  // The size of the current frame of the foreground (or background) image.
  virtual bool image_size(view* v, element* e, bool foreground, bool horizontal, int& out) { return false; }
  // The element's value.
  virtual bool value_of(view* v, element* e, tool::value& out) { return false; }
  // A method call offered to the element's behaviors, then to the view.
  virtual bool call_method(view* v, element* e, const char* name, int argc, const tool::value* argv, tool::value& out) {
    return false;
  }
};
// Installs the services (null: none); answers the ones replaced.
element_services* set_element_services(element_services* s);

// The scope of one evaluation; made on the stack by eval_expression.
class calc_env : public tool::object {
 public:
  calc_env(view* v, element* e, bool horizontal, int base);
  ~calc_env() override;

  bool get_constant(tool::slice<char16_t> name, tool::value& out) override;
  bool get_variable(tool::slice<char16_t> name, tool::value& out) override;
  bool get_attribute(tool::slice<char16_t> name, tool::value& out) override;
  bool set_attribute(tool::slice<char16_t> name, const tool::value& v) override { return false; }
  bool get_property(tool::slice<char16_t> name, tool::value& out) override { return false; }
  bool set_property(tool::slice<char16_t> name, const tool::value& v) override { return false; }
  bool get_state(tool::slice<char16_t> name, tool::value& out) override;
  bool set_state(tool::slice<char16_t> name, const tool::value& v) override { return false; }
  bool call(tool::slice<char16_t> name, int argc, const tool::value* argv, tool::value& out) override;
  bool length_to_pixels(const tool::value& length, int& pixels) override;
  bool is_true() override { return element_ != nullptr; }

 private:
  void finalize() override {}  // lives on the stack

  view* view_;
  tool::handle<element> element_;
  bool horizontal_;
  int base_;
};

}  // namespace cssx

// Runs a compiled calc() expression for the element: the result in pixels
// (a length in ppx, or an integer), undefined without a document or view
// and for an expression that depends on itself, 0 after a runtime error.
// `base` is the size percentages inside it are taken of.
tool::value eval_expression(element* e, view* v, tool::eval::conduit* expression, bool horizontal, int base);

}  // namespace html
