// The installed property setter.
#include "engine/html/style/html_style_setter.h"

#include <atomic>

#include "engine/html/style/html_style_property.h"

namespace html {

namespace {
// Null means that nothing is installed and the engine's setter serves. The pointer is not owned:
// nothing here deletes it.
std::atomic<property_setter*> installed{nullptr};

property_setter& current() {
  // One load serves both the test and the dereference, so an exchange on another thread cannot
  // slip a null in between.
  property_setter* p = installed.load();
  return p ? *p : engine_property_setter();
}
}  // namespace

property_setter* set_property_setter(property_setter* p) { return installed.exchange(p); }
property_setter* get_property_setter() { return installed.load(); }

bool set_style_property(element_context* ctx, style* s, int id, tool::slice<tool::value> values, style_bag* origin) {
  return current().set_property(ctx, s, id, values, origin);
}

void set_style_named_value(style* s, named_map map, gool::symbol name, const tool::value& v) {
  current().set_named_value(s, map, name, v);
}

}  // namespace html
