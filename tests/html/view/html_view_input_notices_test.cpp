// The input method's compositions and the input-language switch as the
// platform window reports them to the view: their target, their records
// and the posting of the language notice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/input_fixture.h"

namespace {

using namespace html;
using dravin_test::InputFixture;

class InputNotices : public InputFixture {
 public:
  void SetUp() override {
    show("<div id=p><input id=a></div>");
    log_on({"", "a"}, EVENT_GROUP_KEY | EVENT_GROUP_BEHAVIOR);
  }
  // The entries of the bubbling phase at their targets, in order.
  std::vector<std::string> at_targets() {
    std::vector<std::string> out;
    for (const std::string& s : log)
      if (s.find('+') == std::string::npos) out.push_back(s);
    log.clear();
    return out;
  }
};

TEST_F(InputNotices, CompositionsGoToTheFocusElseTheDocument) {
  std::u16string seen_text;
  int range[2] = {-1, -1};
  int cursor = -1;
  loggers.back()->answer = [&](event& e) {
    if (auto* k = dynamic_cast<event_key*>(&e)) {
      seen_text = std::u16string(k->composition.chars.start, k->composition.chars.length);
      range[0] = k->composition.range[0];
      range[1] = k->composition.range[1];
      cursor = k->composition.cursor.is_defined() ? int(k->composition.cursor.val()) : -1;
    }
    return false;
  };
  const struct {
    bool focus;
    std::vector<std::string> want;
  } rows[] = {
      {false, {"compositionstart@", "compositionupdate@", "compositionend@"}},
      {true,
       {"compositionstart@a", "compositionstart@", "compositionupdate@a", "compositionupdate@", "compositionend@a",
        "compositionend@"}},
  };
  for (const auto& r : rows) {
    v->focus_element = r.focus ? el("a") : nullptr;
    EXPECT_FALSE(v->on_composition_start());
    EXPECT_FALSE(v->on_composition(0, tool::make_slice(u"ka"), 0, 2, tool::int_v(1)));
    if (r.focus) {
      EXPECT_EQ(seen_text, u"ka");
      EXPECT_EQ(range[0], 0);
      EXPECT_EQ(range[1], 2);
      EXPECT_EQ(cursor, 1);
    }
    EXPECT_FALSE(v->on_composition(1, tool::make_slice(u"\u304b"), 0, 0, tool::int_v()));
    EXPECT_EQ(at_targets(), r.want) << (r.focus ? "focus" : "no focus");
  }
  // A handled composition answers true.
  loggers.back()->answer = [](event&) { return true; };
  v->focus_element = el("a");
  EXPECT_TRUE(v->on_composition_start());
  // A view without a document sends nothing.
  tool::handle<dravin_test::input_view> bare = new dravin_test::input_view;
  EXPECT_FALSE(bare->on_composition_start());
  EXPECT_FALSE(bare->on_composition(1, tool::make_slice(u"x"), 0, 0, tool::int_v()));
}

TEST_F(InputNotices, LanguageSwitchesArePostedAndEqualOnesFold) {
  std::vector<std::string> names;
  loggers.front()->answer = [&](event& e) {
    if (auto* b = dynamic_cast<event_behavior*>(&e); b && !b->is_sinking() && b->event_code() == 25)
      names.push_back(tool::to_utf8(b->data.get_string()).c_str());
    return false;
  };
  const struct {
    bool focus;
    std::vector<const char16_t*> switches;
    std::vector<std::string> want_log;
    std::vector<std::string> want_names;
  } rows[] = {
      {false, {u"fr-FR", u"fr-FR"}, {"inputlangchange@"}, {"fr-FR"}},
      {false, {u"fr-FR", u"de-DE"}, {"inputlangchange@", "inputlangchange@"}, {"fr-FR", "de-DE"}},
      {true, {u"ja-JP"}, {"inputlangchange@a", "inputlangchange@"}, {"ja-JP"}},
  };
  for (const auto& r : rows) {
    v->focus_element = r.focus ? el("a") : nullptr;
    for (const char16_t* s : r.switches) v->on_input_language_change(tool::ustring(s));
    // Nothing is sent before the view turns idle.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(v->input_language, tool::ustring(r.switches.back()));
    v->process_idle();
    EXPECT_EQ(at_targets(), r.want_log);
    EXPECT_EQ(names, r.want_names);
    names.clear();
  }
  // Without a target the name is still kept.
  tool::handle<dravin_test::input_view> bare = new dravin_test::input_view;
  bare->on_input_language_change(tool::ustring(u"it-IT"));
  EXPECT_EQ(bare->input_language, tool::ustring(u"it-IT"));
  EXPECT_EQ(bare->pending_idle_count(), 0u);
}

}  // namespace
