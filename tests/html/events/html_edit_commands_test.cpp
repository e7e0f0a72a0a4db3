// Command execution: one command event offered as a query and, when a
// handler took it without refusing, again for execution.
#include "engine/html/events/html_edit_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using html::event_command;

// A command handler: answers in the phases it is told to, refusing the
// command during the query when asked; logs every bubbling delivery.
class handler : public html::ctl {
 public:
  handler() : ctl(html::EVENT_GROUP_COMMAND) {}
  bool on_command(html::view&, html::element*, event_command& evt) override {
    if (evt.is_sinking()) return false;
    const uint32_t phase = evt.event_code();
    seen.push_back(phase);
    events.push_back(&evt);
    values.push_back(std::string(tool::string(evt.value.to_string()).c_str()));
    if (phase == html::COMMAND_CHECK && refuse) evt.code_word |= html::COMMAND_REFUSED;
    if (phase == html::COMMAND_CHECK) evt.value = tool::value(tool::ustring(u"checked"));
    return phase == html::COMMAND_CHECK ? answer_check : answer_exec;
  }
  bool answer_check = true, answer_exec = true, refuse = false;
  std::vector<uint32_t> seen;
  std::vector<const event_command*> events;
  std::vector<std::string> values;
};

struct CommandExecution : ::testing::Test {
  CommandExecution() {
    html::names_and_styles_init(true);
    doc = dravin_test::parse("<div id=t></div>", v);
    doc->set_view(v);
    v->root_doc = doc;
    target = doc->find_by_id(u"t");
    target->append_behavior(v, h);
  }
  ~CommandExecution() override { doc->set_view(nullptr); }
  bool run() {
    return html::exec_command(v, target, target, tool::ustring(u"edit:frob"), tool::value(tool::ustring(u"given")));
  }
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
  html::element* target = nullptr;
  tool::handle<handler> h = new handler;
};

TEST_F(CommandExecution, OneEventQueriedThenRun) {
  EXPECT_TRUE(run());
  ASSERT_EQ(h->seen, (std::vector<uint32_t>{html::COMMAND_CHECK, html::COMMAND_EXEC}));
  // The same event both times, with what the query left in it.
  EXPECT_EQ(h->events[0], h->events[1]);
  EXPECT_EQ(h->values, (std::vector<std::string>{"given", "checked"}));
}

// A handler of the execution alone never sees its command run: nobody
// answered the query.
TEST_F(CommandExecution, AnUnansweredQueryRunsNothing) {
  h->answer_check = false;
  EXPECT_FALSE(run());
  EXPECT_EQ(h->seen, (std::vector<uint32_t>{html::COMMAND_CHECK}));
}

TEST_F(CommandExecution, ARefusalStopsTheCommand) {
  h->refuse = true;
  EXPECT_FALSE(run());
  EXPECT_EQ(h->seen, (std::vector<uint32_t>{html::COMMAND_CHECK}));
}

TEST_F(CommandExecution, AnUnhandledExecutionAnswersFalse) {
  h->answer_exec = false;
  EXPECT_FALSE(run());
  EXPECT_EQ(h->seen.size(), 2u);
}

}  // namespace
