// An element's script object and its first style resolution: the
// resolution the object's making asks for may wait for the next restyle,
// and nothing a document or script sees may differ for it. Each case runs
// twice, with first resolutions allowed to wait and with every one made at
// once (the order the object's making has without the wait), and what the
// two runs saw must be the same: the script's own answers (computed
// styles, states, classes), the behaviors attached with their order and
// the style-change levels they heard, the URLs asked for, the animations
// started, and after a restyle of the whole document every element's
// state, current, previous and shown style and pseudo-elements. A second
// column says whether the case's first item is to wait right after it was
// touched, so that the comparison is not made between two eager runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_first_style_wait.h"
#include "engine/html/style/html_intrinsic_styles.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_animation.h"
#include "engine/html/view/html_update_queue.h"
#include "tests/support/css_fixture.h"
#include "tests/support/script_page.h"
#include "tests/support/test_behaviors.h"

namespace {

using dravin_test::script_page;

std::string id_of(const html::element* e) {
  const tool::ustring id = e->attributes.get(html::symbol_v(html::ATTR_ID));
  return id.length() ? dravin_test::u8(id) : std::string(html::tag::symbol_name(e->tag).c_str());
}

// The test view, also recording every animation that starts.
class animation_view : public dravin_test::test_view {
 public:
  bool start_animation(html::element* e, html::animation* a, const html::style* current,
                       const html::style* previous) override {
    started.push_back(id_of(e));
    return dravin_test::test_view::start_animation(e, a, current, previous);
  }
  std::vector<std::string> started;
};

// A behavior that logs its attach, detach and the style changes it hears.
class logging_behavior : public html::ctl {
 public:
  logging_behavior(const std::string& n, std::vector<std::string>* log)
      : ctl(html::EVENT_GROUP_STYLE_CHANGE), name(n), log(log) {}
  tool::string get_behavior_name() const override { return tool::string(name.c_str()); }
  bool attach(html::view&, html::element* e) override {
    log->push_back("+" + name + "@" + id_of(e));
    return true;
  }
  void detach(html::view&, html::element* e) override { log->push_back("-" + name + "@" + id_of(e)); }
  void on_style_change(html::view&, html::element* e, int level) override {
    log->push_back("level " + std::to_string(level) + "@" + id_of(e));
  }
  std::string name;
  std::vector<std::string>* log;
};

std::string style_text(html::style* s) {
  if (!s || s == html::null_style()) return "none";
  tool::value out;
  s->to_value(out);
  std::string text;
  for (char ch : dravin_test::u8(out.to_string()))
    if (ch != '\r' && ch != '\n' && ch != '\t') text += ch;
  return text;
}

void each_element(html::element* root, const std::function<void(html::element*)>& visit) {
  std::vector<html::element*> pending{root};
  while (!pending.empty()) {
    html::element* e = pending.back();
    pending.pop_back();
    visit(e);
    for (int i = e->children.size() - 1; i >= 0; --i)
      if (e->children[i]->is_element()) pending.push_back(static_cast<html::element*>(e->children[i].ptr()));
  }
}

bool unresolved(const html::element* e) {
  return e->c_style.ptr() == html::null_style() || e->cascaded_style.ptr() == html::null_style();
}

// A restyle of the subtree as the view's update queue makes it: every
// resolved element drops its style, children before their parents; a
// subtree never resolved is left to the next measure.
void restyle_subtree(html::element* root) {
  if (unresolved(root)) return;
  std::vector<tool::handle<html::element>> order;
  std::vector<html::element*> pending{root};
  while (!pending.empty()) {
    html::element* e = pending.back();
    pending.pop_back();
    if (unresolved(e)) continue;
    order.push_back(e);
    for (int i = e->children.size() - 1; i >= 0; --i)
      if (e->children[i]->is_element()) pending.push_back(static_cast<html::element*>(e->children[i].ptr()));
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) (*it)->reset_style();
}

// The view's queued updates, as its update pass takes them: a restyle
// drops the element's style, a relayout, a repaint and a restyle now
// restyle the subtree; moves and resizes only measure.
void run_updates(dravin_test::test_view* v) {
  for (int round = 0; round < 4; ++round) {
    std::vector<dravin_test::test_view::call> items = v->updates;
    for (const auto& r : v->refreshes) items.push_back(r);
    for (html::element* e : v->restyles) items.push_back({e, html::UPDATE_RELAYOUT});
    v->updates.clear();
    v->refreshes.clear();
    v->restyles.clear();
    if (items.empty()) return;
    for (const auto& c : items) {
      if (!c.e->is_connected()) continue;
      if (c.kind == html::UPDATE_RESTYLE)
        c.e->re_resolve_style(v);
      else if (c.kind != html::UPDATE_REPOSITION && c.kind != html::UPDATE_RESIZE)
        restyle_subtree(c.e);
    }
  }
}

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out(1);
  for (char ch : s) {
    if (ch == '\n')
      out.emplace_back();
    else
      out.back() += ch;
  }
  return out;
}

// The first line where two observations part, with the lines before it.
std::string first_difference(const std::string& a, const std::string& b) {
  const std::vector<std::string> x = lines_of(a), y = lines_of(b);
  size_t k = 0;
  while (k < x.size() && k < y.size() && x[k] == y[k]) ++k;
  if (k == x.size() && k == y.size()) return "";
  std::string out = "line " + std::to_string(k);
  for (size_t i = k >= 2 ? k - 2 : 0; i <= k; ++i) {
    out += "\n  waiting: " + (i < x.size() ? x[i] : std::string("(end)"));
    out += "\n  at once: " + (i < y.size() ? y[i] : std::string("(end)"));
  }
  return out;
}

struct style_case {
  const char* sheet;
  const char* script;  // answers a text; `holder` and `target` are bound
  bool first_waits;    // holder's first item waits after `first.id` is read
};

const char* const kItems =
    "<div class='item c0' id=e0><span>0</span></div><div class='item c1' id=e1><span>1</span></div>"
    "<div class='item c2' id=e2><span>2</span></div>";

std::string observe(const style_case& c, bool allow_waiting, bool* first_waited) {
  html::let_first_styles_wait(allow_waiting);
  std::vector<std::string> log;
  dravin_test::test_behaviors names{
      {"logged", "other"}, [&log](const std::string& n) -> html::ctl* { return new logging_behavior(n, &log); }};
  animation_view* view = new animation_view;
  const std::string markup = std::string("<html><head><style>") + c.sheet + "</style></head><body><div id=holder>" +
                             kItems + "</div><div id=target></div><div id=other></div></body></html>";
  std::string seen;
  {
    script_page p(view, markup);
    p.d->transitions_enabled = true;
    p.bind("holder=#holder target=#target other=#other");
    p.eval("var first = holder.firstElementChild; first.id");
    *first_waited = html::first_style_waits(p.find("#e0"));
    seen = "script: " + p.eval(c.script);
    seen += "\nbehaviors: ";
    for (const std::string& l : log) seen += l + " ";
    seen += "\nloads: ";
    for (const std::string& l : view->loads) seen += l + " ";
    seen += "\nstarted: ";
    for (const std::string& s : view->started) seen += s + " ";
    // what the view's next update makes of the whole document, and what
    // each element keeps for the change after it
    run_updates(view);
    each_element(p.d, [&](html::element* e) { e->ensure_style_for(view, nullptr); });
    seen += "\nafter restyle: ";
    for (const std::string& l : log) seen += l + " ";
    for (const std::string& s : view->started) seen += s + " ";
    for (const std::string& l : view->loads) seen += l + " ";
    each_element(p.d, [&](html::element* e) {
      if (e->is_document()) return;
      html::css_content* gc = e->generated_content();
      seen += "\n" + id_of(e) + " state " + std::to_string(uint64_t(e->state)) + " anim " +
              std::to_string(e->animations() != nullptr) + " before " + std::to_string(gc && gc->before) +
              "\n  current " + style_text(e->c_style) + "\n  previous " + style_text(e->prev_style) + "\n  shown " +
              style_text(e->shown_style);
    });
  }
  html::let_first_styles_wait(true);
  return seen;
}

TEST(ElementFirstStyle, WaitingChangesNothingAnyoneSees) {
  const style_case cases[] = {
      // the move of the benchmark: every item waits and keeps waiting in a
      // parent of the same record
      {"", "while (holder.firstElementChild) target.appendChild(holder.firstElementChild); target.childElementCount",
       true},
      // a getComputedStyle read resolves as before, here and after a move
      {"#target { color: rgb(255, 0, 0) }",
       "const a = getComputedStyle(first).color; target.appendChild(first); a + ' ' + getComputedStyle(first).color",
       true},
      // a parent of another record: the item is resolved where it was before it
      // goes, and a transition a later sheet brings starts from that style
      {"#target { color: rgb(255, 0, 0) }",
       "target.appendChild(first); document.head.insertAdjacentHTML('beforeend', "
       "'<style>div { transition: color 1s }</style>'); ''",
       true},
      // a parent of the same record, then a sheet that styles the new place
      // and brings a transition
      {"",
       "target.appendChild(first); document.head.insertAdjacentHTML('beforeend', "
       "'<style>#target > div { color: rgb(0, 0, 255) } div { transition: color 1s }</style>'); ''",
       true},
      // a class of its own that a transition rule names
      {".on { color: rgb(0, 128, 0); transition: color 1s }", "first.classList.add('on'); first.className", true},
      // an attribute of the parent that its children inherit through
      {"#holder[lit] { color: rgb(0, 0, 255) } .item { transition: color 1s }",
       "holder.setAttribute('lit', ''); holder.firstElementChild.id", false},
      {"[lit] { color: rgb(0, 0, 255) }",
       "holder.setAttribute('lit', ''); document.head.insertAdjacentHTML('beforeend', "
       "'<style>div { transition: color 1s }</style>'); getComputedStyle(first).color",
       true},
      // behaviors named by the style attach in the same order, then hear the same
      {".item { behavior: logged } #target .item { color: rgb(1, 2, 3) }",
       "target.appendChild(first); target.appendChild(holder.firstElementChild); ''", false},
      {".c1 { behavior: other }", "target.appendChild(holder.children[1]); target.appendChild(first); ''", true},
      // images the style names are asked for as before
      {".c0 { background-image: url(a.png) } .c2 { list-style-image: url(b.png) }", "target.appendChild(first); ''",
       false},
      {"#holder { list-style-image: url(c.png) }", "target.appendChild(first); ''", false},
      // pseudo-elements and animations
      {".c0::before { content: 'x' }", "target.appendChild(first); ''", false},
      {"@keyframes k { from { opacity: 0 } to { opacity: 1 } } .c0 { animation: k 1s }",
       "target.appendChild(first); ''", false},
      {"div { transition: color 1s } #target div { color: rgb(9, 9, 9) }", "target.appendChild(first); ''", false},
      // states the element takes, its own and its parent's
      {":checked { color: rgb(7, 7, 7); transition: color 1s }", "first.state.checked = true; first.state.checked",
       true},
      {":disabled { color: rgb(7, 7, 7) } .item { transition: color 1s }",
       "other.state.disabled = true; target.appendChild(first); other.appendChild(holder.firstElementChild); ''",
       false},
      {":disabled { color: rgb(7, 7, 7) }",
       "other.state.disabled = true; other.appendChild(first); document.head.insertAdjacentHTML('beforeend', "
       "'<style>div { transition: color 1s }</style>'); ''",
       true},
      // a run-time style, a removal and an insertion elsewhere, a parent's
      // content replaced
      {"",
       "first.style.color = 'rgb(1, 1, 1)'; document.head.insertAdjacentHTML('beforeend', "
       "'<style>div { transition: color 1s }</style>'); ''",
       true},
      {"#other { color: rgb(3, 3, 3) }",
       "holder.removeChild(first); document.head.insertAdjacentHTML('beforeend', "
       "'<style>div { transition: color 1s }</style>'); other.appendChild(first); ''",
       true},
      {"",
       "target.appendChild(first); target.innerHTML = '<p>new</p>'; document.head.insertAdjacentHTML("
       "'beforeend', '<style>div { transition: color 1s; color: rgb(4, 4, 4) }</style>'); holder.appendChild(first); "
       "''",
       true},
      // inline and presentational styles, style sets and languages are resolved at once
      {"", "first.innerHTML = '<b style=\"color: red\">b</b>'; first.firstElementChild.id", true},
      {"div:first-child { color: rgb(5, 5, 5) }", "target.appendChild(first); ''", false},
      {".item:lang(en) { color: rgb(5, 5, 5) }", "target.appendChild(first); ''", false},
      // rules that would act beyond the record, filed under each kind of
      // key: a state the element lacks keeps it waiting until it takes it;
      // a rule that needs no state, or an unknown one, resolves at once
      {".c0:checked { behavior: logged }", "first.state.checked = true; first.state.checked", true},
      {"[id]:checked { background-image: url(a.png) }", "first.state.checked = true; target.appendChild(first); ''",
       true},
      {"div:checked { transition: color 1s; color: rgb(6, 6, 6) }", "first.state.checked = true; ''", true},
      {"div.c0 { behavior: logged }", "target.appendChild(first); ''", false},
      {"[class] { background-image: url(a.png) }", "target.appendChild(first); ''", false},
      {":checked { behavior: other }", "target.appendChild(first); first.state.checked = true; ''", true},
      // the document's root and windows' roots alone take these
      {":root { behavior: other } html { background-image: url(r.png) }", "target.appendChild(first); ''", true},
      // a moved item caught up by a sheet stands unresolved again, as the
      // move left it: the read after the sheet starts its transition
      {"",
       "target.appendChild(first); document.head.insertAdjacentHTML('beforeend', "
       "'<style>#target > div { color: rgb(2, 2, 2) } div { transition: color 1s }</style>'); "
       "getComputedStyle(first).color",
       true},
      {"",
       "target.appendChild(holder.lastElementChild); target.appendChild(first); "
       "document.head.insertAdjacentHTML('beforeend', "
       "'<style>#target > div { color: rgb(2, 2, 2) } div { transition: color 1s }</style>'); "
       "getComputedStyle(holder.firstElementChild).color + getComputedStyle(first).color",
       true},
      // a parent's attribute change catches the item up where it stands,
      // before a sheet
      {"",
       "holder.setAttribute('data-x', '1'); first.state.checked = false; "
       "document.head.insertAdjacentHTML('beforeend', '<style>div { transition: color 1s } .c0 { color: "
       "rgb(3, 3, 3) }</style>'); getComputedStyle(first).color",
       true},
      // insertions before a child: between parents of one record the item
      // keeps waiting over its removal; elsewhere it is resolved where it was
      {"",
       "target.appendChild(holder.lastElementChild); target.insertBefore(first, target.firstElementChild); "
       "holder.insertBefore(holder.lastElementChild, holder.firstElementChild); target.firstElementChild.id",
       true},
      {"",
       "target.appendChild(holder.lastElementChild); target.insertAfter(first, target.firstElementChild); "
       "document.head.insertAdjacentHTML('beforeend', "
       "'<style>#target > div { color: rgb(2, 2, 2) } div { transition: color 1s }</style>'); "
       "getComputedStyle(first).color",
       true},
  };
  for (const style_case& c : cases) {
    bool waited = false, eager_waited = true;
    const std::string waiting = observe(c, true, &waited);
    const std::string eager = observe(c, false, &eager_waited);
    EXPECT_EQ(first_difference(waiting, eager), "") << c.sheet << " | " << c.script;
    EXPECT_EQ(waited, c.first_waits) << c.sheet << " | " << c.script;
    EXPECT_FALSE(eager_waited);
  }
}

// Whether the item still waits after the script moved it: an insertion
// before or after a child keeps it waiting exactly where an append would.
TEST(ElementFirstStyle, InsertionsBeforeAChildKeepWaitingWhereAnAppendWould) {
  struct move_case {
    const char* sheet;
    const char* script;
    bool still_waits;
    const char* order;  // the ids of the item's new parent's children
  };
  const char* const append = "target.appendChild(first)";
  const char* const before =
      "target.appendChild(holder.lastElementChild); target.insertBefore(first, target.firstElementChild)";
  const move_case cases[] = {
      {"", append, true, "e0"},
      {"", before, true, "e0 e2"},
      {"", "target.appendChild(holder.lastElementChild); target.insertAfter(first, target.firstElementChild)", true,
       "e2 e0"},
      // within its own parent: before a later child, at the end
      {"", "holder.insertBefore(first, holder.lastElementChild)", true, "e1 e0 e2"},
      {"", "holder.insertBefore(first, null)", true, "e1 e2 e0"},
      // a parent of another record or another state resolves it
      {"#target { color: rgb(255, 0, 0) }", append, false, "e0"},
      {"#target { color: rgb(255, 0, 0) }", before, false, "e0 e2"},
      {"",
       "other.state.disabled = true; other.appendChild(holder.lastElementChild); "
       "other.insertBefore(first, other.firstElementChild)",
       false, "e0 e2"},
  };
  for (const move_case& c : cases) {
    const std::string markup = std::string("<html><head><style>") + c.sheet + "</style></head><body><div id=holder>" +
                               kItems + "</div><div id=target></div><div id=other></div></body></html>";
    script_page p(new animation_view, markup);
    p.bind("holder=#holder target=#target other=#other");
    p.eval("var first = holder.firstElementChild; first.id");
    ASSERT_TRUE(html::first_style_waits(p.find("#e0"))) << c.script;
    p.eval(c.script);
    EXPECT_EQ(html::first_style_waits(p.find("#e0")), c.still_waits) << c.sheet << " | " << c.script;
    EXPECT_EQ(p.eval("(function () { var o = []; for (var k = first.parentElement.firstElementChild; k; "
                     "k = k.nextElementSibling) o.push(k.id); return o.join(' '); })()"),
              c.order)
        << c.script;
  }
}

// Appending to a long list, alone or with an attribute set on each new
// item, costs no walk of the list or of the document per item: inside a
// batch of edits (a script run while its document loads), where every
// append refreshes the list, the catch-ups look at a bounded number of
// elements per append. (Before, each append walked every child of the
// list, each attribute the whole document.)
TEST(ElementFirstStyle, AppendingToALongListWalksNoListPerItem) {
  // a view with an update queue, as a window has
  class queued_view : public animation_view {
   public:
    html::update_queue* get_update_queue() override { return &q; }
    void add_to_update(html::element* e, html::update_kind kind) override { q.add_to_update(this, e, kind); }
    void request_update(html::element* e, html::update_kind kind) override { q.enqueue(this, e, kind); }
    bool absorb_change(html::element* e, uint32_t mask) override { return q.absorb_change(e, mask); }
    html::update_queue q;
  };
  const char* const scripts[] = {
      "for (var i = 0; i < 3000; ++i) list.appendChild(document.createElement('div')); list.childElementCount",
      "for (var i = 0; i < 3000; ++i) list.appendChild(document.createElement('div')).setAttribute('data-n', i); "
      "list.childElementCount",
  };
  for (const char* script : scripts) {
    script_page p(new queued_view, "<html><body><div id=list><p>first</p></div></body></html>");
    p.bind("list=#list");
    const uint64_t before = html::waiting_looks;
    {
      const html::view_stack_guard batch(p.v, p.d);
      EXPECT_EQ(p.eval(script), "3001") << script;
    }
    EXPECT_LT(html::waiting_looks - before, 3000u * 8) << script;
    EXPECT_EQ(p.eval("getComputedStyle(list.lastElementChild).display"), "block") << script;
  }
}

// The waiting test keeps its answer about a tag's intrinsic list while the
// lists stay as they are: a list defined again is read again.
TEST(ElementFirstStyle, ATagsIntrinsicListDefinedAgainIsReadAgain) {
  tool::handle<html::style_prop_list> plain = new html::style_prop_list;
  plain->set(html::CSS_COLOR, tool::value(tool::ustring(u"red")), false);
  tool::handle<html::style_prop_list> acting = new html::style_prop_list;
  acting->set(html::CSS_BEHAVIOR, tool::value(tool::ustring(u"logged")), false);
  html::tag::define("probe-item", html::tag::TYPE_BLOCK, html::tag::PARSE_ORDINARY, html::tag::CONTENT_ANY, plain);
  {
    script_page p(new animation_view,
                  "<html><body><div id=holder><probe-item id=p1></probe-item>"
                  "<probe-item id=p2></probe-item><probe-item id=p3></probe-item></div>"
                  "</body></html>");
    p.bind("holder=#holder");
    p.eval("holder.children[0].id");
    EXPECT_TRUE(html::first_style_waits(p.find("#p1")));
    html::tag::define("probe-item", html::tag::TYPE_BLOCK, html::tag::PARSE_ORDINARY, html::tag::CONTENT_ANY, acting);
    p.eval("holder.children[1].id");
    EXPECT_FALSE(html::first_style_waits(p.find("#p2")));
    html::tag::define("probe-item", html::tag::TYPE_BLOCK, html::tag::PARSE_ORDINARY, html::tag::CONTENT_ANY, plain);
    p.eval("holder.children[2].id");
    EXPECT_TRUE(html::first_style_waits(p.find("#p3")));
  }
  html::tag::define("probe-item", html::tag::TYPE_BLOCK, html::tag::PARSE_ORDINARY, html::tag::CONTENT_ANY, nullptr);
}

}  // namespace
