// Window.mediaVar, mediaVars and update on a headless window: variables
// written and read back, a read that lists the name, merges that keep the
// other names, and a media query of the document following a variable.
#include <gtest/gtest.h>

#include <string>

#include "engine/win/win_window.h"
#include "tests/support/script_window.h"

namespace {

class ScriptMediaVars : public dravin_test::script_host_test {};

TEST_F(ScriptMediaVars, ReadWriteAndMerge) {
  open_host(
      "<html><head><style>p { color: red } @media dark-mode { p { color: blue } }</style></head>"
      "<body><p id=a>x</p></body></html>");
  const struct {
    const char* call;
    const char* result;
  } rows[] = {
      {"String(Window.this.mediaVar('zero', 0))", "undefined"},
      {"Window.this.mediaVar('zero')", "0"},
      {"Window.this.mediaVar('zero', undefined)", "0"},  // undefined reads
      {"String(Window.this.mediaVar('never-set'))", "undefined"},
      {"'never-set' in Window.this.mediaVars()", "true"},
      {"Window.this.mediaVars({zero: 5, extra: 'x'}); [Window.this.mediaVar('zero'), Window.this.mediaVar('extra'), "
       "'never-set' in Window.this.mediaVars()].join()",
       "5,x,true"},
      {"Window.this.mediaVars(42); Window.this.mediaVar('zero')", "5"},
      {"getComputedStyle(document.$('#a')).getPropertyValue('color')", "rgb(255,0,0)"},
      {"Window.this.mediaVar('dark-mode', true); getComputedStyle(document.$('#a')).getPropertyValue('color')",
       "rgb(0,0,255)"},
      {"Window.this.update()", "true"},
  };
  for (const auto& r : rows) EXPECT_EQ(dravin_test::eval_in(host, r.call), r.result) << r.call;
}

}  // namespace
