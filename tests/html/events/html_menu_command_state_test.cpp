// Menu command states: before a context menu shows, each item's "command"
// is asked of the owner and the answer disables or checks the item.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using html::event_command;

// Answers the query as told: whether it handles it, whether it refuses it
// and the result it leaves (undefined: none); records the command asked.
class answerer : public html::ctl {
 public:
  answerer() : ctl(html::EVENT_GROUP_COMMAND) {}
  bool on_command(html::view&, html::element*, event_command& evt) override {
    if (evt.is_sinking()) return false;
    asked = std::string(tool::string(evt.command).c_str());
    if (refuse) evt.code_word |= html::COMMAND_REFUSED;
    if (result.is_defined()) evt.value = result;
    return handles;
  }
  bool handles = true, refuse = false;
  tool::value result;
  std::string asked;
};

struct MenuCommandStates : ::testing::Test {
  MenuCommandStates() {
    html::names_and_styles_init(true);
    doc = dravin_test::parse("<div id=owner></div><menu><li id=item command='edit:paste'>Paste</li></menu>", v);
    doc->set_view(v);
    v->root_doc = doc;
    owner = doc->find_by_id(u"owner");
    item = doc->find_by_id(u"item");
    owner->append_behavior(v, h);
  }
  ~MenuCommandStates() override { doc->set_view(nullptr); }
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
  html::element* owner = nullptr;
  html::element* item = nullptr;
  tool::handle<answerer> h = new answerer;
};

TEST_F(MenuCommandStates, TheOwnersAnswerSetsTheItemsStates) {
  const struct {
    const char* what;
    bool handles, refuse;
    tool::value result;
    bool was_disabled, was_checked;
    bool disabled, checked;
  } rows[] = {
      {"3: disabled and checked", true, false, tool::value(3), false, false, true, true},
      {"1: checked only", true, false, tool::value(1), true, false, false, true},
      {"0 clears both", true, false, tool::value(0), true, true, false, false},
      {"refused, result 0: disabled, unchecked", true, true, tool::value(0), false, true, true, false},
      {"refused, no result: unchanged", true, true, tool::value(), false, true, false, true},
      {"nobody handles it: unchanged", false, false, tool::value(3), true, false, true, false},
  };
  for (const auto& r : rows) {
    h->handles = r.handles;
    h->refuse = r.refuse;
    h->result = r.result;
    item->state.set_disabled(r.was_disabled);
    item->state.set_checked(r.was_checked);
    EXPECT_FALSE(v->update_menu_command_state(item, owner)) << r.what;
    EXPECT_EQ(item->state.is_disabled(), r.disabled) << r.what;
    EXPECT_EQ(item->state.is_checked(), r.checked) << r.what;
  }
  EXPECT_EQ(h->asked, "edit:paste");
}

}  // namespace
