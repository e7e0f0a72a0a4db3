// The tree behaviors in the headless view: Right and Left sequences over
// "tree" and "tree-view", the "isrtl" swap, node icons and double clicks,
// and the check marks of "tree-checkmarks" (propagation down a subtree,
// derived ancestors, disabled options left out, set values, the order of
// "change" and "input", a deep script-built tree).
#include "engine/html/behaviors/lists/html_ctl_tree.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/list_fixture.h"

namespace {

using namespace html;
using behavior::tree_view_ctl;
using dravin_test::ListFixture;

const std::string tree_sheet = "<style>option, caption { display: block; height: 20px }</style>";

// N1 (collapsed) holds L1 and N2 (collapsed, holding L2); L3 is a top
// leaf.
std::string tree_of(const char* behavior, const char* n1 = "", const char* n2 = "") {
  return tree_sheet + "<div id=L style='behavior: " + behavior + "'><option id=n1 " + n1 +
         "><caption id=c1>Node one</caption><option id=l1>Leaf one</option><option id=n2 " + n2 +
         "><caption id=c2>Node two</caption><option id=l2>Leaf two</option></option></option>"
         "<option id=l3>Leaf three</option></div>";
}

std::string expansion(ListFixture& t) {
  std::string s;
  for (const char* id : {"n1", "n2"}) {
    const uint64_t st = uint64_t(t.el(id)->get_state());
    s += std::string(s.size() ? " " : "") + id + ((st & STATE_EXPANDED) ? "+" : (st & STATE_COLLAPSED) ? "-" : "?");
  }
  return s;
}

class Tree : public ListFixture {};

// Each step: the key, whether it was handled, the current item, the
// expansion and what was sent and posted.
struct step {
  const char* key;
  bool handled;
  const char* current;
  const char* expansion;
  const char* events;
};

void run_steps(Tree& t, const step* steps, size_t n, const char* why) {
  for (size_t i = 0; i < n; ++i) {
    const step& s = steps[i];
    EXPECT_EQ(t.key(s.key), s.handled) << why << " step " << i;
    EXPECT_EQ(t.current(), s.current) << why << " step " << i;
    EXPECT_EQ(expansion(t), s.expansion) << why << " step " << i;
    EXPECT_EQ(t.events(), s.events) << why << " step " << i;
  }
}

TEST_F(Tree, RightAndLeftInATree) {
  ASSERT_TRUE(make(tree_of("tree")));
  sel->set_current(*v, list, el("c1"), 0, false);
  events();
  const step steps[] = {
      {"ArrowRight", true, "c1", "n1+ n2-", "post 145 n1 n1 0"},
      {"ArrowRight", true, "l1", "n1+ n2-", "12 l1 l1 1, 12 L l1 0, post 6 l1 l1 0"},
      {"ArrowRight", false, "l1", "n1+ n2-", ""},  // a leaf does not expand
      {"ArrowDown", true, "c2", "n1+ n2-", "12 l1 l1 0, 12 c2 c2 1, 12 L c2 1, post 6 c2 c2 1"},
      {"ArrowRight", true, "c2", "n1+ n2+", "post 145 n2 n2 0"},
      {"ArrowLeft", true, "c2", "n1+ n2-", "post 144 n2 n2 0"},
      // up to the parent node's caption, which is chosen as Up chooses
      {"ArrowLeft", true, "c1", "n1+ n2-", "12 c2 c2 0, 12 c1 c1 1, 12 L c1 1, post 6 c1 c1 1"},
      {"ArrowLeft", true, "c1", "n1- n2-", "post 144 n1 n1 0"},
      {"ArrowLeft", false, "c1", "n1- n2-", ""},
  };
  run_steps(*this, steps, std::size(steps), "tree");
}

TEST_F(Tree, LeftOnALeafGoesToItsNodesCaption) {
  ASSERT_TRUE(make(tree_of("tree", "expanded")));
  sel->set_current(*v, list, el("l1"), 0, true);
  events();
  EXPECT_TRUE(key("ArrowLeft"));
  EXPECT_EQ(current(), "c1");
  EXPECT_EQ(expansion(*this), "n1+ n2-");
  EXPECT_EQ(value(), "'Node one'");  // the node is chosen, as Up would choose it
}

// A node's caption gives the tree its node's "value" (its own text where
// the node has none), and setting that value chooses the caption.
TEST_F(Tree, ANodesValueIsTheValueOfItsCaption) {
  ASSERT_TRUE(make(tree_of("tree", "expanded value=first", "expanded")));
  sel->set_current(*v, list, el("c1"), 0, true);
  EXPECT_EQ(value(), "'first'");
  sel->set_current(*v, list, el("c2"), 0, true);
  EXPECT_EQ(value(), "'Node two'");
  sel->set_current(*v, list, el("l2"), 0, true);
  EXPECT_EQ(value(), "'Leaf two'");
  ASSERT_TRUE(sel->set_value(*v, list, tool::value(tool::ustring(u"first"))));
  EXPECT_EQ(current(), "c1");
  EXPECT_EQ(value(), "'first'");
  ASSERT_TRUE(sel->set_value(*v, list, tool::value(tool::ustring(u"Leaf one"))));
  EXPECT_EQ(current(), "l1");
}

TEST_F(Tree, RightToLeftSwapsTheArrows) {
  for (const char* behavior : {"tree", "tree-view"}) {
    ASSERT_TRUE(make(tree_of(behavior)));
    list->state |= STATE_RTL;
    sel->set_current(*v, list, std::string(behavior) == "tree" ? el("c1") : el("n1"), 0, false);
    EXPECT_TRUE(key("ArrowLeft")) << behavior;
    EXPECT_EQ(expansion(*this), "n1+ n2-") << behavior;
    EXPECT_TRUE(key("ArrowRight")) << behavior;
    EXPECT_EQ(expansion(*this), "n1- n2-") << behavior;
  }
}

TEST_F(Tree, RightAndLeftInATreeView) {
  ASSERT_TRUE(make(tree_of("tree-view")));
  sel->set_current(*v, list, el("n1"), 0, false);
  events();
  const step steps[] = {
      {"ArrowRight", true, "n1", "n1+ n2-", "post 145 n1 n1 0"},
      {"ArrowRight", true, "l1", "n1+ n2-", "12 l1 l1 1, 12 L l1 0, post 6 l1 l1 0"},
      {"ArrowRight", false, "l1", "n1+ n2-", ""},
      // a leaf goes to its node, which is chosen
      {"ArrowLeft", true, "n1", "n1+ n2-", "12 l1 l1 0, 12 n1 n1 1, 12 L n1 1, post 6 n1 n1 1"},
      {"ArrowLeft", true, "n1", "n1- n2-", "post 144 n1 n1 0"},
      {"ArrowLeft", false, "n1", "n1- n2-", ""},  // a top node has no parent node
      {"End", true, "l3", "n1- n2-", "12 n1 n1 0, 12 l3 l3 1, 12 L l3 1, post 6 l3 l3 1"},
      {"ArrowLeft", false, "l3", "n1- n2-", ""},  // nor a top leaf
  };
  run_steps(*this, steps, std::size(steps), "tree-view");
}

TEST_F(Tree, NodeIconsToggleWithoutSelecting) {
  ASSERT_TRUE(make(tree_of("tree")));
  EXPECT_TRUE(mouse(4, "c1", 0, "n1"));
  EXPECT_EQ(expansion(*this), "n1+ n2-");
  EXPECT_EQ(marks(), "");
  EXPECT_EQ(events(), "post 145 n1 n1 0");
  EXPECT_TRUE(mouse(5, "c1"));  // a double click on a caption toggles its node
  EXPECT_EQ(expansion(*this), "n1- n2-");
  mouse(4, "l1");
  EXPECT_EQ(marks(), "l1=cx");
  EXPECT_FALSE(mouse(5, "l1"));  // on a leaf: nothing to toggle
  EXPECT_EQ(expansion(*this), "n1- n2-");

  ASSERT_TRUE(make(tree_of("tree-view")));
  EXPECT_TRUE(mouse(4, "n1", 0, "n1"));
  EXPECT_EQ(expansion(*this), "n1+ n2-");
  EXPECT_TRUE(mouse(3, "n1", 0, "n1"));  // the release on the icon is swallowed
  EXPECT_EQ(marks(), "");
  EXPECT_TRUE(mouse(5, "c1"));
  EXPECT_EQ(expansion(*this), "n1- n2-");
  EXPECT_EQ(tree_view_ctl::icon_kind(el("n1")), 1);
  EXPECT_EQ(tree_view_ctl::icon_kind(el("l1")), 2);
  EXPECT_EQ(tree_view_ctl::icon_kind(el("c1")), 2);
  EXPECT_EQ(tree_view_ctl::icon_kind(list), 0);
}

// --- check marks ----------------------------------------------------------------------------------

// N1 holds A, B and N2; N2 holds C and the disabled D; E is a top leaf.
std::string checks_of(const char* d_attrs = "disabled", const char* extra_leaves = "") {
  return tree_sheet +
         "<div id=L style='behavior: tree-checkmarks'><option id=n1 expanded><caption id=c1>N1</caption>"
         "<option id=a value=a>A</option><option id=b value=b>B</option>"
         "<option id=n2 expanded><caption id=c2>N2</caption><option id=c value=c>C</option>"
         "<option id=d value=d " +
         d_attrs + ">D</option>" + extra_leaves + "</option></option><option id=e value=e>E</option></div>";
}

class TreeChecks : public ListFixture {
 public:
  void toggle(const char* id) { static_cast<tree_view_ctl*>(sel)->toggle_check(*v, list, el(id)); }
  std::string checks() {
    std::string s;
    for (element* e = behavior::select_ctl::walk_next(list, nullptr); e; e = behavior::select_ctl::walk_next(list, e))
      if (e->tag.val() == tag::T_OPTION) {
        const int c = tree_view_ctl::check_state(e);
        if (c != behavior::CHECK_UNCHECKED)
          s += std::string(s.size() ? " " : "") + dravin_test::id_of(e) + (c == behavior::CHECK_CHECKED ? "=x" : "=i");
      }
    return s;
  }
};

TEST_F(TreeChecks, TogglesPropagate) {
  struct row {
    const char* why;
    const char* d_attrs;
    std::vector<const char*> toggles;
    const char* checks;
    const char* value;
  } rows[] = {
      {"a node checks its enabled subtree, its parent becomes incomplete",
       "disabled",
       {"n2"},
       "n1=i n2=x c=x",
       "['c']"},
      {"the last unchecked child completes the parent",
       "disabled",
       {"n2", "a", "b"},
       "n1=x a=x b=x n2=x c=x",
       "['a','b','c']"},
      {"toggling an incomplete node checks everything",
       "disabled",
       {"a", "n1"},
       "n1=x a=x b=x n2=x c=x",
       "['a','b','c']"},
      {"unchecking the last checked leaf unchecks the node", "disabled", {"c", "c"}, "", "undefined"},
      {"a disabled checked leaf does not count", "disabled checked", {"c"}, "n1=i n2=x c=x d=x", "['c','d']"},
      {"a disabled leaf keeps its mark when its node is unchecked", "disabled checked", {"n2", "n2"}, "d=x", "['d']"},
      {"a check box's click inside an option toggles it", "disabled", {}, "n1=i b=x", "['b']"},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(make(checks_of(r.d_attrs))) << r.why;
    for (const char* t : r.toggles) toggle(t);
    if (r.toggles.empty()) {
      event_behavior click(el("b"), el("b"), 0, 0);
      EXPECT_TRUE(sel->on_behavior_event(*v, list, click)) << r.why;
    }
    EXPECT_EQ(checks(), r.checks) << r.why;
    EXPECT_EQ(value(), r.value) << r.why;
  }
}

// Unchecking n2 with its disabled checked leaf leaves n2 derived from
// enabled options only; the row above keeps it checked because toggling
// sets n2 itself. Its parent still counts it.
TEST_F(TreeChecks, ChangeIsSentBeforeInputIsPosted) {
  ASSERT_TRUE(make(checks_of()));
  events();
  sel->set_current(*v, list, el("n2"), 0, false);
  EXPECT_TRUE(key("Space"));
  EXPECT_EQ(checks(), "n1=i n2=x c=x");
  EXPECT_EQ(expansion(*this), "n1+ n2+");  // Space does not fold
  EXPECT_EQ(events(), "23 L n2 1, post 6 n2 n2 1");
  EXPECT_TRUE(key("Space"));
  EXPECT_EQ(events(), "23 L n2 0, post 6 n2 n2 0");
  EXPECT_TRUE(key("ArrowLeft"));  // Right and Left still fold
  EXPECT_EQ(expansion(*this), "n1+ n2-");
}

TEST_F(TreeChecks, MarksAndTheMouse) {
  ASSERT_TRUE(make(checks_of()));
  EXPECT_TRUE(mouse(4, "c2", 0, "c2"));  // a node's mark is the icon of its caption
  EXPECT_EQ(checks(), "n1=i n2=x c=x");
  EXPECT_TRUE(mouse(4, "a", 0, "a"));  // a leaf's mark is its own icon
  EXPECT_EQ(checks(), "n1=i a=x n2=x c=x");
  events();
  EXPECT_TRUE(mouse(4, "b"));  // elsewhere: current, not checked
  EXPECT_EQ(checks(), "n1=i a=x n2=x c=x");
  EXPECT_EQ(current(), "b");
}

TEST_F(TreeChecks, SetValueDerivesTheNodesSilently) {
  ASSERT_TRUE(make(checks_of()));
  events();
  tool::value want = tool::value::make_array(0);
  for (const char16_t* s : {u"a", u"b", u"c"}) want.push(tool::value(tool::ustring(s)));
  EXPECT_TRUE(sel->set_value(*v, list, want));
  EXPECT_EQ(checks(), "n1=x a=x b=x n2=x c=x");
  EXPECT_EQ(value(), "['a','b','c']");  // leaves only, never the nodes
  EXPECT_EQ(events(), "");
}

TEST_F(TreeChecks, AttachAndContentChangeDeriveFromTheLeaves) {
  ASSERT_TRUE(make(checks_of("disabled", "<option id=f value=f selected>F</option>")));
  EXPECT_EQ(checks(), "n1=i n2=i f=x");  // C unchecked, F checked
  el("n2")->remove_child(el("c"), true, v);
  event_behavior change(list, list, html::EVENT_CONTENT_CHANGE, 0);
  sel->on_behavior_event(*v, list, change);
  EXPECT_EQ(checks(), "n1=i n2=x f=x");
}

// A tree built by a script can nest far deeper than a recursive walk's
// stack allows; deriving its marks walks it iteratively.
TEST_F(TreeChecks, ADeepTreeIsDerivedWithoutRecursion) {
  ASSERT_TRUE(make(tree_sheet + "<div id=L style='behavior: tree-checkmarks'></div>"));
  element* parent = list;
  const int depth = 100000;
  for (int i = 0; i < depth; ++i) {
    tool::handle<element> o = new element(tag_id(tag::T_OPTION));
    if (i == depth - 1) o->state = ui_state_with(o->state, STATE_CHECKED);
    parent->append_child(o, nullptr);
    parent = o;
  }
  parent->init_state_from_attributes();
  parent->state = ui_state_with(parent->state, STATE_CHECKED);
  EXPECT_EQ(static_cast<tree_view_ctl*>(sel)->sync_check_states(*v, list), behavior::CHECK_CHECKED);
  EXPECT_EQ(tree_view_ctl::check_state(list->first_element_child()), behavior::CHECK_CHECKED);
}

}  // namespace
