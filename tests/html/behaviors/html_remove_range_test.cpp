// Range removal: what is left, where the caret goes, and that one undo
// brings the document back byte for byte.
#include "engine/html/behaviors/editing/html_remove_range.h"

#include <functional>

#include "tests/html/behaviors/editing_fixture.h"

namespace {

using namespace html;
using namespace html::behavior;

// Each row of the main table loads markup, builds two bookmarks in the loaded tree and hands them
// to remove_range together with a range_action that records the change. The content and the
// returned caret are compared first, then the same action is undone and redone directly, without
// the fixture's undo stack. Two further tests pin the inputs for which nothing may be recorded,
// and a last one asks can_merge about neighbouring nodes.
class RemoveRange : public dravin_test::editing_fixture {
 public:
  // The child index counts text nodes as well and is not checked, so it must name an existing
  // child. With "abc" as child 0, position 1 lies between "a" and "b".
  bookmark in(const char* id, int child, int pos) { return bookmark(el(id)->children[child], pos, false); }
};

TEST_F(RemoveRange, RemovesAndJoins) {
  struct row {
    const char* what;
    const char* markup;
    // A function and not a ready pair, because the bookmarks point at nodes that exist only once
    // the row's markup is loaded.
    std::function<std::pair<bookmark, bookmark>(RemoveRange&)> range;
    // Matters where the two sides cannot be joined: false leaves the caret behind "a" in the left
    // run, true puts it before "f" in the right one.
    bool prefer_forward;
    const char* after;
    // The caret: the child path below the root and the offset.
    std::vector<int> caret_path;
    // An index of a character, with caret_after choosing its side: 0 and true is the place right
    // behind the first character.
    int caret_pos;
    bool caret_after;
  };
  const row rows[] = {
      {"the middle of one paragraph to the middle of the next",
       "<div id=r><p id=a>abc</p><p id=b>def</p></div>",
       [](RemoveRange& f) { return std::make_pair(f.in("a", 0, 1), f.in("b", 0, 2)); },
       false,
       "<p id=\"a\">af</p>",
       {0, 0},
       0,
       true},
      {"across two bold runs of equal attributes",
       "<div id=r><p id=p><b class=m>abc</b> <b class=m>def</b></p></div>",
       [](RemoveRange& f) {
         // The space between the two bold runs is a text node, children[1], so the second run is
         // children[2].
         element* p = f.el("p");
         return std::make_pair(bookmark(p->children[0]->first_child(), 1, false),
                               bookmark(p->children[2]->first_child(), 2, false));
       },
       false,
       "<p id=\"p\"><b class=\"m\">af</b></p>",
       {0, 0, 0},
       0,
       true},
      {"across two bold runs of unequal attributes, caret left",
       "<div id=r><p id=p><b class=m>abc</b> <b class=n>def</b></p></div>",
       [](RemoveRange& f) {
         // Classes m and n differ, so both runs stay, holding "a" and "f", and only the space
         // between them goes.
         element* p = f.el("p");
         return std::make_pair(bookmark(p->children[0]->first_child(), 1, false),
                               bookmark(p->children[2]->first_child(), 2, false));
       },
       false,
       "<p id=\"p\"><b class=\"m\">a</b><b class=\"n\">f</b></p>",
       {0, 0, 0},
       0,
       true},
      {"the same, caret right",
       "<div id=r><p id=p><b class=m>abc</b> <b class=n>def</b></p></div>",
       [](RemoveRange& f) {
         element* p = f.el("p");
         return std::make_pair(bookmark(p->children[0]->first_child(), 1, false),
                               bookmark(p->children[2]->first_child(), 2, false));
       },
       true,
       "<p id=\"p\"><b class=\"m\">a</b><b class=\"n\">f</b></p>",
       {0, 1, 0},
       0,
       false},
      {"all of the only text of a paragraph",
       "<div id=r><p id=a>abc</p><p>x</p></div>",
       [](RemoveRange& f) { return std::make_pair(f.in("a", 0, 0), f.in("a", 0, 3)); },
       false,
       "<p id=\"a\"></p><p>x</p>",
       {0, 0},
       0,
       false},
      {"the only content of an inline element",
       "<div id=r><p id=a>x<i id=i>abc</i>y</p></div>",
       [](RemoveRange& f) { return std::make_pair(f.in("i", 0, 0), f.in("i", 0, 3)); },
       false,
       "<p id=\"a\">xy</p>",
       {0, 0},
       1,
       false},
      {"everything: an empty line of the engine's, which the markup does not show",
       "<div id=r><p id=a>abc</p><p id=b>def</p></div>",
       [](RemoveRange& f) { return std::make_pair(bookmark(f.el("r"), 0, false), bookmark(f.el("r"), 2, false)); },
       false,
       "",
       {0, 0},
       0,
       false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    load(r.markup);
    const std::string before = content();
    // Has to follow load, which makes the nodes the row looks up.
    auto [s, e] = r.range(*this);
    tool::handle<action> a = new range_action(ctx, tool::make_slice(u"delete range"));
    const bookmark caret = remove_range(v, ctx, *a, s, e, r.prefer_forward);
    EXPECT_EQ(content(), r.after);
    // Walked before the undo changes the tree again. The cast is unchecked, so every index but the
    // last must lead to an element. Where the expected markup is empty or shows an empty
    // paragraph, the path {0, 0} must still resolve, to a node the markup does not show.
    node* at = ctx.root();
    for (int i : r.caret_path) at = static_cast<element*>(at)->children[i];
    EXPECT_EQ(caret, bookmark(at, r.caret_pos, r.caret_after));
    // Taken from the actual result, so the redo is measured against what the first run made even
    // when that differs from the row's expectation.
    const std::string after = content();
    a->undo(v, ctx);
    EXPECT_EQ(content(), before);
    a->redo(v, ctx);
    EXPECT_EQ(content(), after);
  }
}

TEST_F(RemoveRange, EqualEndsRecordNothing) {
  load("<div id=r><p id=a>abc</p></div>");
  tool::handle<action> a = new range_action(ctx, tool::make_slice(u"delete range"));
  const bookmark at = in("a", 0, 1);
  EXPECT_EQ(remove_range(v, ctx, *a, at, at, false), at);
  EXPECT_TRUE(a->is_empty());
}

// Paragraph "o" stands beside the div and not in it. One end outside is enough to get an invalid
// bookmark back and an empty action.
TEST_F(RemoveRange, EndsOutsideTheRootChangeNothing) {
  load("<div id=r><p id=a>abc</p></div><p id=o>out</p>");
  tool::handle<action> a = new range_action(ctx, tool::make_slice(u"delete range"));
  EXPECT_FALSE(remove_range(v, ctx, *a, in("a", 0, 1), in("o", 0, 1), false).valid());
  EXPECT_TRUE(a->is_empty());
}

TEST_F(RemoveRange, LikeNeighboursMerge) {
  struct row {
    const char* left;
    const char* right;
    bool merge;
  } rows[] = {
      {"<b class=a>x</b>", "<b class=a>y</b>", true},
      {"<b class=a>x</b>", "<b class=b>y</b>", false},
      {"<b>x</b>", "<i>y</i>", false},
      {"<img>", "<img>", false},
  };
  for (const row& r : rows) {
    // No white space between the two pieces, otherwise children[1] would be a text node.
    load(std::string("<p id=p>") + r.left + r.right + "</p>");
    EXPECT_EQ(can_merge(el("p")->children[0], el("p")->children[1]), r.merge) << r.left << r.right;
  }
}

}  // namespace
