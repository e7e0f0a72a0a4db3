#include "engine/html/behaviors/html_windowed.h"

#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html::behavior {

windowed::windowed(view* v, uintptr_t native, element* e) : ctl(ALL_GROUPS), host(e) {
  hwnd = native;
  set_window_type(WINDOW_CHILD);
  if (v) v->add_embedded_window(this);
}

windowed::~windowed() = default;

bool windowed::attach(view&, element*) {
  TOOL_ASSERT(hwnd && "hwnd");
  return true;
}

void windowed::detach(view& v, element*) {
  set_host_element(nullptr);
  v.remove_embedded_window(this);
}

bool windowed::get_window_part(void*& out) {
  out = static_cast<iwindow*>(this);
  return true;
}

windowed* find_windowed_behavior(element* e) {
  for (ctl* b = e ? e->behaviors.ptr() : nullptr; b; b = b->next.ptr())
    if (windowed* w = dynamic_cast<windowed*>(b)) return w;
  return nullptr;
}

}  // namespace html::behavior
