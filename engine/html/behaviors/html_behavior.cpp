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

bool ctl::invoke_drawing_callback(view& v, element* e, uint64_t function_word, int layer) {
  script_value consumed;
  consumed.set(function_word);
  return false;
}

} // namespace html
