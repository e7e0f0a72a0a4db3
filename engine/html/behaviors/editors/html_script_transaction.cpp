#include "engine/html/behaviors/editors/html_script_transaction.h"

#include "engine/html/behaviors/editors/html_ctl_richtext.h"
#include "engine/html/dom/html_element.h"

namespace html::behavior {

transaction_runner& transaction_slot() {
  static transaction_runner runner = nullptr;
  return runner;
}

// Script functions arrive as object proxies of units 4.
bool is_script_function(const tool::value& v) { return v.is_object_proxy() && v.units() == 4; }

int32_t passport_update(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  richtext_ctl* editor = behavior_of_asset<richtext_ctl>(a);
  if (!editor) return 0;
  const tool::handle<ctl> hold(editor);
  const tool::value callback = passport_argument(argc, argv, 0);
  const tool::value name = passport_argument(argc, argv, 1);
  tool::value& out = passport_value(result);
  out = tool::value();
  element* e = editor->element_.ptr();
  view* v = e ? e->get_view() : nullptr;
  transaction_runner run = transaction_slot();
  if (!v || !run || !is_script_function(callback)) return 1;
  const tool::ustring step = name.is_string() ? name.get_string() : tool::ustring();
  out = run(*v, *editor, callback, step.chars());
  return 1;
}

}  // namespace html::behavior
