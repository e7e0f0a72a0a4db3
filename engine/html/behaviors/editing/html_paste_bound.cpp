#include "engine/html/behaviors/editing/html_paste_bound.h"

#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"

namespace html {
namespace behavior {

bool paste_fits(view& v, element* editor, size_t size) {
  if (size <= max_paste_units) return true;
  if (!editor) return false;
  event_behavior refused(editor, editor, EVENT_PASTE_REFUSED, 0);
  refused.data = tool::value::make_map();
  refused.data.set_item(tool::value(tool::ustring(u"size")), tool::value(double(size)));
  refused.data.set_item(tool::value(tool::ustring(u"limit")), tool::value(double(max_paste_units)));
  v.post_event(refused, false);
  return false;
}

}  // namespace behavior
}  // namespace html
