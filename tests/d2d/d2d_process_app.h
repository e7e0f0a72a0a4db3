// The Direct2D application as the process's, made through the platform's
// slot as at start-up ("dravin-gfx=d2d"); made once, null when the layer
// cannot make it.
#pragma once

#include "engine/d2d/d2d_application.h"
#include "platform/kernel/pl_command_line.h"

namespace d2d_test {

inline d2d::application* process_app() {
  static d2d::application* a = [] {
    mswin::set_application_factories(&d2d::application_factory, nullptr);
    platform::set_command_line(u"prog dravin-gfx=d2d");
    mswin::app();
    platform::set_command_line(nullptr);
    return d2d::app();
  }();
  return a;
}

}  // namespace d2d_test
