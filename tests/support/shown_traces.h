// Test support: the engine's traces shown on standard error while a guard
// lives, for the tests that read them there (the default debug output hides
// them otherwise).
#pragma once

#include "engine/tool/tl_debug_output.h"

namespace dravin_test {

class shown_traces {
 public:
  shown_traces() : was_(tool::traces_shown()) { tool::show_traces(true); }
  ~shown_traces() { tool::show_traces(was_); }
  shown_traces(const shown_traces&) = delete;
  shown_traces& operator=(const shown_traces&) = delete;

 private:
  bool was_;
};

}  // namespace dravin_test
