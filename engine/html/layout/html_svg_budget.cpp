#include "engine/html/layout/html_svg_budget.h"

#include "engine/html/base/html_debug.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_svg_root.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_ustring.h"

namespace html {

bool svg_budget::take(uint32_t n) {
  if (n > available()) {
    report_left_out();
    return false;
  }
  _used += n;
  return true;
}

void svg_budget::give_back(uint32_t n) {
  if (!TOOL_ASSERT(n <= _used)) n = _used;
  _used -= n;
}

void svg_budget::report_left_out() {
  if (_reported) return;
  _reported = true;
  debug_printf(DEBUG_MARKUP, 1,
               "%s asks for more than %u elements, path commands, points and gradient stops: what lies past them is "
               "not drawn\n",
               _name.c_str(), unsigned(max_units));
}

void svg_budget::report_stops_cut(tool::slice<char16_t> gradient) {
  if (_stops_reported) return;
  _stops_reported = true;
  debug_printf(DEBUG_MARKUP, 1, "%s: gradient \"%S\" has more than %u stops; the stops past them are left out\n",
               _name.c_str(), tool::ustring(gradient).c_str(), unsigned(max_stops));
}

svg_budget* svg_budget_of(element* root, svg_root_data& record) {
  if (!record.budget) {
    document* d = root->get_document();
    const tool::string url = d ? d->get_url().src : tool::string();
    record.budget = root->is_document() ? new svg_budget(tool::string::format("svg file <%s>", url.c_str()))
                                        : new svg_budget(root->layout_line("svg") + tool::make_slice(" in ") + url);
  }
  return record.budget;
}

}  // namespace html
