// The defaults of behaviors that reach into the element.
#include "engine/html/behaviors/html_behavior.h"

#include "engine/html/dom/html_element.h"

namespace html {

bool ctl::on_set_state(view& v, element* self, element* target, ui_state bits) {
  return target && target->set_state(&v, bits);
}

bool ctl::on_clear_state(view& v, element* self, element* target, ui_state bits) {
  return target && target->clear_state(&v, bits);
}

bool ctl::handle_method_call(view& v, element* e, method_params& params) {
  if (params.method == NAMED_METHOD_CALL && params.name) {
    tool::value scratch;
    if (call_method(v, e, params.name, params.argv, params.argc, params.result ? *params.result : scratch))
      return true;
  }
  return on_method_call(v, e, params);
}

bool ctl::get_value_text(view& v, element* e, tool::ustring& out) {
  tool::value value;
  if (!get_value(v, e, value) || value.is_undefined()) return false;
  out = value.to_string();
  return true;
}

bool ctl::invoke_drawing_callback(view& v, element* e, uint64_t function_word, int layer) {
  script_value consumed;
  consumed.set(function_word);
  return false;
}

} // namespace html
