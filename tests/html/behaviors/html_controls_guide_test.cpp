// The author's guide to the controls (docs/CONTROLS.md) tests itself:
// every ```html snippet in it begins with a line
//   <!-- steps: STEPS => VALUE -->
// and is shown as a page, its control (the element "#c") driven by the
// steps (ControlPage::run_steps) and its value compared with VALUE as
// list_fixture's `printed` writes it ("\n" and "\r" in VALUE stand for
// the control characters). A snippet without that line fails,
// so the guide holds no markup that no test has run.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/control_page.h"
#include "tests/support/list_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

struct snippet {
  int line = 0;  // of the guide, where the snippet starts
  std::string steps;
  std::string value;
  std::string markup;
};

std::vector<snippet> guide_snippets(std::string& error) {
  std::ifstream in(dravin_test::source_dir() + "/docs/CONTROLS.md");
  if (!in) {
    error = "docs/CONTROLS.md cannot be read";
    return {};
  }
  std::vector<snippet> out;
  std::string text;
  int n = 0;
  bool inside = false;
  while (std::getline(in, text)) {
    ++n;
    if (!inside && text == "```html") {
      inside = true;
      out.push_back(snippet());
      out.back().line = n;
      continue;
    }
    if (!inside) continue;
    if (text == "```") {
      inside = false;
      continue;
    }
    snippet& s = out.back();
    const std::string head = "<!-- steps:", arrow = " => ", tail = " -->";
    if (s.markup.empty() && s.value.empty() && text.rfind(head, 0) == 0) {
      const size_t a = text.find(arrow), e = text.rfind(tail);
      if (a != std::string::npos && e != std::string::npos && e > a) {
        s.steps = text.substr(head.size(), a - head.size());
        const std::string value = text.substr(a + arrow.size(), e - a - arrow.size());
        for (size_t i = 0; i < value.size(); ++i) {
          if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == 'n' || value[i + 1] == 'r')) {
            s.value += value[++i] == 'n' ? '\n' : '\r';
          } else {
            s.value += value[i];
          }
        }
        continue;
      }
    }
    s.markup += text + "\n";
  }
  return out;
}

class ControlsGuide : public dravin_test::ControlPage {};

TEST_F(ControlsGuide, EverySnippetRunsAsItSays) {
  std::string error;
  const std::vector<snippet> snippets = guide_snippets(error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_GE(snippets.size(), 20u) << "the guide's snippets were not found";
  for (const snippet& s : snippets) {
    SCOPED_TRACE("docs/CONTROLS.md:" + std::to_string(s.line));
    ASSERT_FALSE(s.value.empty()) << "a snippet without its <!-- steps: ... => ... --> line";
    show(page_of(s.markup));
    html::element* c = el("#c");
    ASSERT_TRUE(c) << "a snippet without its control #c";
    run_steps(c, s.steps);
    tool::value out;
    c->get_value_through_view(v, out, 0);
    EXPECT_EQ(dravin_test::printed(out), s.value);
    if (v->popups.size()) key("Escape");  // a popup left open closes with its page
  }
}

}  // namespace
