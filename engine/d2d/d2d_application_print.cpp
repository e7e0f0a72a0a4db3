/*
 * Makes the objects printing needs: a view tied to its host and this application, and a new target
 * per call.
 */
#include "engine/d2d/d2d_application.h"
#include "engine/d2d/d2d_print_target.h"
#include "engine/d2d/d2d_print_view.h"

namespace d2d {

tool::handle<html::view> application::create_print_view(html::view* host) {
  return tool::handle<html::view>(new print_view(host, this));
}

void application::create_print_target(tool::handle<gool::print_target>& out) { out = new d2d_print_target; }

}  // namespace d2d
