#include "engine/html/behaviors/editing/html_paste_bound.h"

#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"

namespace html {
namespace behavior {

namespace {

// Answers whether `size` is within `limit`, posting the refusal when not.
bool fits(view& v, element* editor, uint64_t size, uint64_t limit) {
  if (size <= limit) return true;
  if (!editor) return false;
  event_behavior refused(editor, editor, EVENT_PASTE_REFUSED, 0);
  refused.data = tool::value::make_map();
  refused.data.set_item(tool::value(tool::ustring(u"size")), tool::value(double(size)));
  refused.data.set_item(tool::value(tool::ustring(u"limit")), tool::value(double(limit)));
  v.post_event(refused, false);
  return false;
}

}  // namespace

bool paste_fits(view& v, element* editor, size_t size) { return fits(v, editor, size, max_paste_units); }

bool picture_fits(view& v, element* editor, uint64_t pixels) { return fits(v, editor, pixels, max_paste_pixels); }

}  // namespace behavior
}  // namespace html
