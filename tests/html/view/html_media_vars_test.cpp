// Media variables: the process-wide dictionary, the view's own entries and
// updates, process-wide updates with the locale, and evaluating media
// conditions once per generation.
#include "engine/html/view/html_media_vars.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html/css/html_media_condition.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/tool/tl_locale.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"

namespace {

using html::headless_view;

// The answer of find is dropped, so an absent key is not told apart here from an undefined value;
// checks for absence go through has.
tool::value var(html::media_var_table& t, const char16_t* key) {
  tool::value v;
  t.find(tool::ustring(key), v);
  return v;
}
// Lets booleans and numbers be compared as text: false reads "false" and 7 reads "7". The bytes
// are copied into the std::string before the UTF-8 temporary is destroyed at the end of the
// return.
std::string text_of(const tool::value& v) { return tool::to_utf8(v.to_string()).c_str(); }
bool has(html::media_var_table& t, const char16_t* key) {
  tool::value v;
  return t.find(tool::ustring(key), v);
}

// Keys become string values and keep their case, which the update that sets both "lang" and "Lang"
// relies on.
tool::value map_of(std::initializer_list<std::pair<const char16_t*, tool::value>> pairs) {
  tool::value m = tool::value::make_map();
  for (const auto& p : pairs) m.set_item(tool::value(tool::ustring(p.first)), p.second);
  return m;
}

// --- the process-wide dictionary and the view's copy ------------------------------------------

TEST(MediaVars, AViewStartsWithTheProcessEntries) {
  tool::handle<headless_view> v = new headless_view();
  // Read before any evaluate_media, so the rows show what was copied from the process-wide
  // dictionary. The "dravin" entry reads "1" at this point; once evaluate_media has run on a
  // headless view it reads "5".
  html::media_var_table& t = v->get_media_vars();
  struct row {
    const char16_t* key;
    const char* text;
  } rows[] = {
      {u"engine", "dravin"},
      {u"engine-version-major", "1"},
      {u"engine-version-minor", "1"},
      {u"dravin", "1"},
      {u"os", "Linux"},
      {u"os-vendor", "Linux"},
      {u"platform", "Linux"},
      {u"Windows", "false"},
      {u"window-shape", "round"},
      {u"uses-platform-themes", "true"},
  };
  for (const row& r : rows) EXPECT_EQ(text_of(var(t, r.key)), r.text) << tool::to_utf8(r.key).c_str();
  EXPECT_EQ(html::engine_version(4), 100u);
  EXPECT_EQ(html::engine_version(5), 0u);
}

// Each row makes a new view, so no entry is left over from the window type and blur kind of the
// row before. A dash means that "blur-behind" is absent, which differs from the row where it is
// present and reads "false".
TEST(MediaVars, TheViewWritesItsOwnEntriesByWindowKind) {
  struct row {
    uint16_t type;
    uint32_t blur;
    const char* screen;       // "print", "screen"
    const char* blur_behind;  // "-" absent
    bool glass_entry;
  } rows[] = {
      {html::WINDOW_PRINT, 0, "print", "-", false},
      {html::WINDOW_CHILD, 0, "screen", "-", false},
      {html::WINDOW_NONE, 0, "screen", "false", true},
      {html::WINDOW_NONE, 1, "screen", "light", true},
      {html::WINDOW_NONE, 18, "screen", "ultra-dark", true},
      // A frame stores kind 1 as 0x201: no value names it.
      {html::WINDOW_FRAME, 1, "screen", "-", true},
  };
  for (const row& r : rows) {
    tool::handle<headless_view> v = new headless_view();
    // Type and blur kind are set ahead of evaluate_media so that the evaluation works from them.
    // The reference t is taken earlier too, but it names the view's table itself and so sees what
    // is written later.
    v->set_window_type(r.type);
    v->set_blur_behind(r.blur);
    html::media_var_table& t = v->get_media_vars();
    v->evaluate_media();
    const bool print = std::string(r.screen) == "print";
    EXPECT_EQ(has(t, u"print"), print) << r.type;
    EXPECT_EQ(has(t, u"screen"), !print) << r.type;
    EXPECT_EQ(text_of(var(t, u"dravin")), "5");
    EXPECT_EQ(text_of(var(t, u"device")), "desktop");
    if (std::string(r.blur_behind) == "-")
      EXPECT_FALSE(has(t, u"blur-behind")) << r.type << " " << r.blur;
    else
      EXPECT_EQ(text_of(var(t, u"blur-behind")), r.blur_behind) << r.type << " " << r.blur;
    EXPECT_EQ(has(t, u"on-glass"), r.glass_entry) << r.type;
  }
}

TEST(MediaVars, NameListsAndMapsWriteTheViewsTable) {
  tool::handle<headless_view> v = new headless_view();
  html::media_var_table& t = v->get_media_vars();
  // Each name in the comma-separated list becomes an entry that reads true, with the blank after
  // the comma trimmed. With false as the second argument the entries are added to the table; with
  // true, as in the next call, it is emptied first.
  v->set_media_var_list(tool::make_slice(u"a, b"), false, false);
  EXPECT_EQ(text_of(var(t, u"a")), "true");
  EXPECT_EQ(text_of(var(t, u"b")), "true");
  EXPECT_TRUE(has(t, u"os-vendor"));  // kept
  v->set_media_var_list(tool::make_slice(u"print, screen"), true, false);
  EXPECT_EQ(t.size(), 2);
  // An empty list adds no entry, not even one with an empty name, so together with the reset it
  // leaves size 0.
  v->set_media_var_list(tool::make_slice(u""), true, false);
  EXPECT_EQ(t.size(), 0);

  // A view's "lang" is an ordinary variable: the locale stays.
  tool::ustring lang0, country0;
  tool::get_language(lang0, country0, true);
  v->set_media_vars(
      map_of({{u"lang", tool::value(tool::ustring(u"xx"))}, {u"country", tool::value(tool::ustring(u"YY"))}}), true,
      false);
  EXPECT_EQ(t.size(), 2);
  tool::ustring lang, country;
  tool::get_language(lang, country, true);
  EXPECT_EQ(std::string(tool::to_utf8(lang).c_str()), std::string(tool::to_utf8(lang0).c_str()));

  dravin_test::report_recorder reports;
  // A number is no map: the call is reported by its failed condition and changes nothing, so the
  // two entries set before remain.
  v->set_media_vars(tool::value(3), false, false);
  EXPECT_TRUE(reports.saw("map.is_map() || map.is_proxy_of_object()"));
  EXPECT_EQ(t.size(), 2);
}

TEST(MediaVars, ProcessWideUpdatesSetTheLocaleOnlyWithBothNames) {
  // The locale belongs to the process and not to a view, so it is read first, both to compare with
  // and to put back at the end.
  tool::ustring lang0, country0;
  tool::get_language(lang0, country0, true);
  html::set_global_media_vars(map_of({{u"lang", tool::value(tool::ustring(u"de"))}}), false);
  tool::ustring lang, country;
  tool::get_language(lang, country, true);
  EXPECT_EQ(std::string(tool::to_utf8(lang).c_str()),
            std::string(tool::to_utf8(lang0).c_str()));  // "lang" alone changes no locale

  // "lang" and "country" together switch the locale. "Lang" differs only in case and stays an
  // entry of its own with the value 7; it does not disturb the pair.
  html::set_global_media_vars(map_of({{u"lang", tool::value(tool::ustring(u"de"))},
                                      {u"country", tool::value(tool::ustring(u"AT"))},
                                      {u"Lang", tool::value(7)}}),
                              false);
  tool::get_language(lang, country, true);
  EXPECT_EQ(std::string(tool::to_utf8(lang).c_str()), std::string("de"));
  EXPECT_EQ(std::string(tool::to_utf8(country).c_str()), std::string("AT"));
  // Taken by value, and so fetched again after the reset below to see the rebuilt entries.
  html::media_var_table copy = html::process_media_vars_copy();
  EXPECT_EQ(text_of(var(copy, u"country")), "AT");
  EXPECT_EQ(text_of(var(copy, u"Lang")), "7");
  // A view made now copies the entries; one made before does not see later ones.
  tool::handle<headless_view> v = new headless_view();
  EXPECT_EQ(text_of(var(v->get_media_vars(), u"lang")), "de");
  html::set_global_media_vars(map_of({{u"late", tool::value(true)}}), false);
  EXPECT_FALSE(has(v->get_media_vars(), u"late"));

  // A reset forgets what was set and builds the built-in entries again.
  html::set_global_media_vars(map_of({}), true);
  copy = html::process_media_vars_copy();
  EXPECT_FALSE(has(copy, u"lang"));
  EXPECT_EQ(text_of(var(copy, u"os")), "Linux");
  // The locale is put back by hand, apart from the reset of the dictionary. The checks above are
  // EXPECTs, which do not leave the test when they fail, so this line is still reached then.
  tool::set_language(lang0, country0);
}

// --- conditions -------------------------------------------------------------------------------

// A window behavior that answers named calls "is-wide" and "größe".
class call_answerer : public html::ctl {
 public:
  call_answerer() : html::ctl(html::EVENT_GROUP_METHOD_CALL) {}
  // The result is set only for the two known names. Answering false leaves the call unhandled, and
  // the environment's call then answers false as well.
  bool handle_method_call(html::view&, html::element*, html::method_params& p) override {
    if (p.method != html::NAMED_METHOD_CALL) return false;
    // Recorded before the name is judged, so names also lists the calls that were refused.
    names.push_back(p.name);
    const std::string n = p.name;
    if (n != "is-wide" && n != "größe") return false;
    *p.result = tool::value(true);
    return true;
  }
  std::vector<std::string> names;
};

// View and document are new for each test, so no entry or generation carries over. Teardown takes
// the document off the view before the two handles are released.
class MediaConditions : public ::testing::Test {
 protected:
  void SetUp() override {
    v = new headless_view();
    d = dravin_test::new_document();
    v->set_doc(d);
  }
  void TearDown() override { v->set_doc(nullptr); }
  // With a parent, the new condition holds only if that one does too. The file name passed here is
  // the one the error tests look for in the debug output. The complete flag is not looked at.
  tool::handle<tool::eval::conduit> compile(const char16_t* text, tool::eval::conduit* parent = nullptr) {
    bool complete = false;
    return html::compile_media_condition(tool::make_slice(text), parent, tool::string("file:///m.css"), 4, nullptr,
                                         complete);
  }
  tool::handle<headless_view> v;
  tool::handle<html::document> d;
};

// eval_media_query answers whether it evaluated the condition just now, while the outcome is kept
// in result. A false return is therefore not a false condition: the second call on "all" returns
// false with result still true.
TEST_F(MediaConditions, EvaluatedOncePerGeneration) {
  tool::handle<tool::eval::conduit> c = compile(u"all");
  EXPECT_TRUE(html::eval_media_query(v, d, c));
  EXPECT_TRUE(c->result);  // "all" needs no entry
  EXPECT_FALSE(html::eval_media_query(v, d, c));
  EXPECT_TRUE(c->result);

  tool::handle<tool::eval::conduit> wide = compile(u"flag");
  EXPECT_TRUE(html::eval_media_query(v, d, wide));
  EXPECT_FALSE(wide->result);
  // Writing through the table reference starts no new generation, so the stored outcome stays out
  // of date until refresh_media starts one.
  v->get_media_vars()[tool::ustring(u"flag")] = tool::value(true);
  EXPECT_FALSE(html::eval_media_query(v, d, wide));  // same generation: the stored result
  EXPECT_FALSE(wide->result);
  v->refresh_media(false);
  EXPECT_TRUE(html::eval_media_query(v, d, wide));
  EXPECT_TRUE(wide->result);
  EXPECT_FALSE(html::eval_media_query(v, nullptr, wide));  // no document
}

TEST_F(MediaConditions, AnInnerConditionFollowsItsEnclosingOneEveryTime) {
  // There is no "flag" entry, so the outer condition is false and both inner ones must be false,
  // although "all" alone is true.
  tool::handle<tool::eval::conduit> outer = compile(u"flag");
  tool::handle<tool::eval::conduit> a = compile(u"all", outer), b = compile(u"all", outer);
  // The order matters: evaluating a uses up the one run that outer has in this generation, so b
  // can learn of it only from outer's stored result. If b took outer's false return for "nothing
  // to check", it would end up true.
  html::eval_media_query(v, d, a);
  html::eval_media_query(v, d, b);  // the shared outer one already ran
  EXPECT_FALSE(a->result);
  EXPECT_FALSE(b->result);
}

TEST_F(MediaConditions, CallsReachTheWindowBehaviorsWithTheirWholeName) {
  tool::handle<call_answerer> b = new call_answerer();
  // Attached before the evaluation, because a call that nobody answers is not tried again within
  // the same generation.
  v->attach_window_behavior(b);
  tool::handle<tool::eval::conduit> c = compile(u"is-wide()");
  EXPECT_TRUE(html::eval_media_query(v, d, c));
  EXPECT_TRUE(c->result);
  // The environment keeps a name as text, whatever its characters; long
  // names pass their first 63 characters.
  tool::handle<html::media_eval_env> env = new html::media_eval_env(v, d);
  tool::value out;
  EXPECT_TRUE(env->call(tool::make_slice(u"größe"), 0, nullptr, out));
  EXPECT_TRUE(out.get<bool>());
  const std::u16string long_name(70, u'x');
  // The behavior records the name cut from 70 to 63 characters but does not know it, so the call
  // is refused.
  EXPECT_FALSE(env->call(tool::slice<char16_t>(long_name.data(), uint32_t(long_name.size())), 0, nullptr, out));
  ASSERT_EQ(b->names.size(), 3u);
  EXPECT_EQ(b->names[1], "größe");
  EXPECT_EQ(b->names[2], std::string(63, 'x'));
  tool::handle<html::media_eval_env> no_view = new html::media_eval_env(nullptr, d);
  EXPECT_FALSE(no_view->call(tool::make_slice(u"is-wide"), 0, nullptr, out));
  v->detach_window_behaviors();
}

TEST_F(MediaConditions, AnErrorIsReportedAndKeepsThePreviousResult) {
  tool::handle<tool::eval::conduit> c = compile(u"all");
  html::eval_media_query(v, d, c);
  ASSERT_TRUE(c->result);
  tool::handle<tool::eval::conduit> bad = compile(u"nothing-answers()");
  // Set to true by hand, so that a kept result can be told from one that the failure turned to
  // false.
  bad->result = true;
  // Emptied so that the text searched below comes from this evaluation alone.
  v->debug_lines->lines.clear();
  EXPECT_FALSE(html::eval_media_query(v, d, bad));
  EXPECT_TRUE(bad->result);
  const std::string out = v->debug_lines->text().c_str();
  EXPECT_NE(out.find("'nothing-answers' not found while media expression evaluation at (file:///m.css("),
            std::string::npos)
      << out;
  EXPECT_FALSE(html::eval_media_query(v, d, bad));  // the generation was taken
}

// A media list whose program runs too long ends at the machine's
// step budget: reported as any run-time error, the condition false, and a
// cheap condition after it evaluates as before.
TEST_F(MediaConditions, AnExponentialProgramEndsWithItsOwnError) {
  // Maps a range of two thousand million numbers through a function, so the budget ends the run
  // long before the range does.
  tool::handle<tool::eval::conduit> heavy = compile(u"(1..2000000000 -> @(i) i) > 0");
  v->debug_lines->lines.clear();
  EXPECT_FALSE(html::eval_media_query(v, d, heavy));
  const std::string out = v->debug_lines->text().c_str();
  EXPECT_NE(out.find("evaluation ran too long while media expression evaluation at (file:///m.css("), std::string::npos)
      << out;
  tool::handle<tool::eval::conduit> after = compile(u"all");
  EXPECT_TRUE(html::eval_media_query(v, d, after));
  EXPECT_TRUE(after->result);
}

TEST_F(MediaConditions, UpdateMediaPostsTheChangeAndChecksTheCopy) {
  dravin_test::report_recorder reports;
  EXPECT_TRUE(v->update_media());
  EXPECT_FALSE(reports.saw("mv.is_defined()"));
  EXPECT_TRUE(has(v->get_media_vars(), u"screen"));
  // The first update passed its check silently; with the table emptied, the next one has to report
  // it.
  v->get_media_vars().clear();
  v->update_media();
  EXPECT_TRUE(reports.saw("mv.is_defined()"));
}

}  // namespace

namespace {

// A name list matches when one trimmed name is a variable of the view that
// reads true.
TEST(ViewMediaNames, ANameListMatchesByAnyTrueVariable) {
  tool::handle<headless_view> v = new headless_view;
  html::media_var_table& t = v->get_media_vars();
  // One entry reads true and two exist without doing so: " off ,  zero" finds both names after
  // trimming and still does not match, since false and 0 count alike. An empty list matches
  // nothing.
  t[tool::ustring(u"tablet")] = tool::value(true);
  t[tool::ustring(u"off")] = tool::value(false);
  t[tool::ustring(u"zero")] = tool::value(0);
  const struct {
    const char16_t* names;
    bool want;
  } rows[] = {
      {u"tablet", true},        {u"off, tablet", true}, {u" off ,  zero", false},
      {u"nothing-here", false}, {u"", false},           {u"off,nothing-here", false},
  };
  for (const auto& r : rows)
    EXPECT_EQ(v->matches_media_names(tool::ustring(r.names).chars()), r.want)
        << tool::to_utf8(tool::ustring(r.names)).c_str();
}

// A view's own resolution, else the process-wide one; a reset has the
// document updated in full.
TEST(ViewResolution, OwnThenProcessWide) {
  tool::handle<headless_view> v = new headless_view;
  tool::handle<html::document> d = dravin_test::parse("<html><body><div>x</div></body></html>", v);
  v->set_doc(d);
  v->layout_document();
  EXPECT_EQ(v->get_ppi(), gool::geom::size_t<int>(96, 96)) << "the headless window's own";
  v->set_ppi(gool::geom::size_t<int>(144, 120));
  EXPECT_EQ(v->get_ppi(), gool::geom::size_t<int>(144, 120));
  // Drops whatever layout and set_ppi may have queued, so that the single update found next comes
  // from reset_ppi.
  v->take_updates();
  v->reset_ppi();
  const auto updates = v->take_updates();
  ASSERT_EQ(updates.size(), 1);
  EXPECT_EQ(updates[0].e.ptr(), d.ptr());
  EXPECT_EQ(updates[0].kind, html::UPDATE_RELAYOUT) << "the document in full";
  EXPECT_EQ(v->get_ppi(), gool::default_resolution_provider().get_ppi());
  // Lengths in px are DIPs as the process says, unless the view says.
  const bool process = gool::resolution_provider::px_in_dips_default;
  EXPECT_EQ(v->px_in_dips(), process);
  // Chosen as the opposite of the process default, so the answer can come only from the view: with
  // a default of true, 0 gives false; with a default of false, 1 gives true.
  v->dpi_scaled = process ? 0 : 1;
  EXPECT_EQ(v->px_in_dips(), !process);
  v->set_doc(nullptr);
}

}  // namespace
