// A table of script cases for the built-in objects: each case runs in the
// fixture's context and its completion value (as text) or its error
// ("!Name: message") is compared with the expected text.
#pragma once

#include <string>

#include "tests/jsengine/script_support.h"

namespace jstest {

struct script_case {
  const char* src;
  const char* expected;
};

class builtin_fixture : public script_fixture {
 protected:
  // Runs every case; failures name the case's source.
  template <size_t N> void run_cases(const script_case (&cases)[N]) {
    for (const script_case& c : cases) EXPECT_EQ(value(c.src), c.expected) << c.src;
  }
};

}  // namespace jstest
