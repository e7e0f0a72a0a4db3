// Script transactions of the editors (element.richtext.update and
// element.plaintext.update) and the Transaction their callbacks receive:
// each method's result and error text with the markup it leaves, the step
// it makes on the history (undone to the bytes before, redone to those
// after), rollback with the selection of the start, transactions opened
// inside open steps, callbacks that throw, and a Transaction kept past its
// end.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/html/behaviors/editors/html_ctl_plaintext.h"
#include "engine/html/behaviors/editors/html_ctl_richtext.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/xdomjs/document/xtransaction.h"
#include "tests/support/script_page.h"
#include "tests/support/view_painting.h"

namespace {

using dravin_test::script_page;
using html::bookmark;
using html::behavior::richtext_ctl;

// The table gives two cells for ranges that cross a cell border, and #out lies outside both
// editors for nodes a transaction must refuse.
const char* const page_markup =
    "<html><head><style>#rt { behavior: richtext; } #pt { behavior: plaintext; }</style></head><body>"
    "<div id=rt><p id=a>hello</p><p id=b>world</p><table><tr><td id=c1>one</td><td id=c2>two</td></tr></table></div>"
    "<p id=out>far</p><div id=pt></div></body></html>";

// Results as text: nodes by their characters (texts) or tag names.
const char* const prelude =
    "globalThis.show = v => Array.isArray(v) ? '[' + v.map(show).join(',') + ']'"
    " : v && typeof v == 'object' && 'nodeType' in v ? (v.nodeType == 3 ? \"'\" + v.data + \"'\""
    " : '<' + v.tagName.toLowerCase() + '>') : String(v);"
    "globalThis.ta = a.firstChild; globalThis.tb = b.firstChild; globalThis.t1 = c1.firstChild;"
    "globalThis.t2 = c2.firstChild; globalThis.tout = out.firstChild; 0";

// A fresh page with the rich text editor attached. rt is null when the behavior found on #rt is
// not one, so tests assert it before they use it.
struct editor_page {
  editor_page() : p(page_markup) {
    p.v->set_app(xgl::app_instance());
    // The editor comes from the style sheet's behavior property, so the page is painted before the
    // behavior is looked up below.
    paint();
    p.bind("rt=#rt a=#a b=#b c1=#c1 c2=#c2 out=#out pt=#pt");
    // The prelude ends in 0, so an error in it shows here as another answer. Its globals hold the
    // text nodes of the start, and scripts go on using those same nodes after edits and rollbacks.
    EXPECT_EQ(p.eval(prelude), "0");
    rt = dynamic_cast<richtext_ctl*>(p.find("#rt")->behaviors.ptr());
  }
  void paint() { test::paint_view(p.v, surface, 600, 400); }
  // The script's result on the view as the user last saw it.
  std::string eval(const std::string& src) {
    paint();
    return p.eval(src);
  }
  std::string markup() { return p.eval("rt.innerHTML"); }
  int steps() { return rt ? rt->undo_count() : -1; }
  // The element's first child has to be its text node, as it is in #a and #b; pos counts
  // characters in it.
  bookmark caret_in(const char* id, int pos) { return bookmark(p.find(id)->children[0], pos, false); }
  script_page p;
  std::unique_ptr<test::xgl_surface> surface;
  richtext_ctl* rt = nullptr;
};

class Transaction : public testing::Test {
 protected:
  // The behaviors are registered before a test makes its page, whose style sheet asks for them by
  // name.
  void SetUp() override {
    html::behavior::init_richtext_behavior();
    html::behavior::init_plaintext_behavior();
  }
  void TearDown() override { html::ctl_factory::reset_registry(); }
};

const char* const before =
    "<p id=\"a\">hello</p><p id=\"b\">world</p><table><tr><td id=\"c1\">one</td><td "
    "id=\"c2\">two</td></tr></table>";

// The end of the markup above. Rows below give only what stands in front of the table, so a row
// that changes the table cannot be written this way.
const char* const table_tail = "<table><tr><td id=\"c1\">one</td><td id=\"c2\">two</td></tr></table>";

// Each row runs twice on one page, first taken back and then committed. The second run uses the
// same global nodes, so it can give the same answer only if the rollback left those nodes in the
// document.
TEST_F(Transaction, MethodResultsAndTheStepTheyMake) {
  // "" as markup: the document stays as it was and no step is made.
  const struct {
    // An expression run inside the callback. A refusal comes back as the value of the call and is
    // not thrown: the update still answers what the callback returns.
    const char* call;
    // The answer as show writes it. A position is a node and an offset: insertText(ta, 2, 'XY')
    // puts two characters at 2 and answers the place behind them, ['heXYllo',4]. A range, as wrap
    // answers, is two such pairs.
    const char* result;
    // An empty string does not always mean a refusal: deleteRange(ta, 2, ta, 2) answers a position
    // and removes nothing, so it makes no step either.
    const char* markup;
  } cases[] = {
      {"tx.insertText(ta, 2, 'XY')", "['heXYllo',4]", "<p id=\"a\">heXYllo</p><p id=\"b\">world</p>"},
      {"tx.insertText(ta, 5, '!')", "['hello!',6]", "<p id=\"a\">hello!</p><p id=\"b\">world</p>"},
      {"tx.insertText(ta, 6, '!')", "invalid insertion position", ""},
      {"tx.insertText(tout, 0, '!')", "invalid insertion position", ""},
      {"tx.insertText(ta, 'x', '!')", "invalid insertion position", ""},
      {"tx.setAttribute(a, 'class', 'k')", "true", "<p id=\"a\" class=\"k\">hello</p><p id=\"b\">world</p>"},
      {"tx.setAttribute(out, 'class', 'k')", "false", ""},
      {"tx.removeAttribute(b, 'id')", "true", "<p id=\"a\">hello</p><p>world</p>"},
      {"tx.setTag(a, 'h2')", "true", "<h2 id=\"a\">hello</h2><p id=\"b\">world</p>"},
      {"tx.setTag(rt, 'h2')", "false", ""},
      {"tx.setText(ta, 'bye')", "true", "<p id=\"a\">bye</p><p id=\"b\">world</p>"},
      // The new text begins the old one: only characters go.
      {"tx.setText(ta, 'hell')", "true", "<p id=\"a\">hell</p><p id=\"b\">world</p>"},
      {"tx.setText(a, '')", "true", "<p id=\"a\"></p><p id=\"b\">world</p>"},
      {"tx.setText(b, 'new')", "true", "<p id=\"a\">hello</p><p id=\"b\">new</p>"},
      {"tx.setText(null, 'x')", "invalid node", ""},
      {"tx.setText(out, 'x')", "invalid node", ""},
      {"tx.setInnerHTML(b, '<b>bold</b>')", "[<p>,1]", "<p id=\"a\">hello</p><p id=\"b\"><b>bold</b></p>"},
      {"tx.setInnerHTML(out, '<b>x</b>')", "invalid insertion position", ""},
      {"tx.insertHTML(ta, 2, '<i>it</i>')", "[<p>,2]", "<p id=\"a\">he<i>it</i>llo</p><p id=\"b\">world</p>"},
      {"tx.insertHTML(out, 0, '<i>it</i>')", "invalid insertion position", ""},
      {"tx.insertNode(rt, 1, document.createElement('hr'))", "[<div>,1]",
       "<p id=\"a\">hello</p><hr/><p id=\"b\">world</p>"},
      {"tx.insertNode(ta, 1, document.createElement('hr'))", "['hello',1]", ""},
      {"tx.insertNode(rt, 0, b)", "invalid insert position", ""},
      {"tx.insertNode(a, 0, a)", "invalid insert position", ""},
      {"tx.insertNode(a, 0, tout)", "invalid insert position", ""},
      {"tx.insertNode(a, 0, document.createDocumentFragment())", "invalid insert position", ""},
      {"tx.insertNode(rt, 9, document.createElement('hr'))", "invalid insert position", ""},
      {"tx.deleteRange(ta, 1, ta, 3)", "['hlo',1]", "<p id=\"a\">hlo</p><p id=\"b\">world</p>"},
      {"tx.deleteRange(ta, 3, ta, 1)", "['hlo',1]", "<p id=\"a\">hlo</p><p id=\"b\">world</p>"},
      {"tx.deleteRange(ta, 2, ta, 2)", "['hello',2]", ""},
      {"tx.deleteRange(t1, 1, t2, 1)", "invalid range", ""},
      {"tx.deleteRange(ta, 1, tout, 1)", "invalid range", ""},
      {"tx.deleteNode(b)", "true", "<p id=\"a\">hello</p>"},
      {"tx.deleteNode(tb)", "true", "<p id=\"a\">hello</p><p id=\"b\"></p>"},
      {"[tx.deleteNode(ta), tx.lastPosition]", "[true,[<p>,0]]", "<p id=\"a\"></p><p id=\"b\">world</p>"},
      {"tx.deleteNode(rt)", "invalid node", ""},
      {"tx.deleteNode(out)", "invalid node", ""},
      {"tx.split(ta, 2, rt)", "[<div>,1]", "<p id=\"a\">he</p><p>llo</p><p id=\"b\">world</p>"},
      {"tx.split(ta, 2, b)", "invalid split position", ""},
      {"tx.split(ta, 2, out)", "invalid split position", ""},
      {"tx.wrap(ta, 0, tb, 5, document.createElement('blockquote'))", "['hello',0,'world',5]",
       "<blockquote><p id=\"a\">hello</p><p id=\"b\">world</p></blockquote>"},
      {"tx.wrap(ta, 0, tb, 5, out)", "wrap failure", ""},
      {"tx.wrap(t1, 0, t2, 1, document.createElement('blockquote'))", "invalid range", ""},
      {"tx.wrap(ta, 0, tout, 1, document.createElement('blockquote'))", "invalid range", ""},
      {"tx.unwrap(a)", "['hello',0,'hello',5]", "hello<p id=\"b\">world</p>"},
      {"tx.unwrap(rt)", "invalid node", ""},
      {"tx.execCommand('no:such-command')", "false", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    editor_page e;
    ASSERT_NE(e.rt, nullptr);
    ASSERT_EQ(e.markup(), before);
    // Taken back: nothing stays, nothing goes on the history.
    EXPECT_EQ(
        e.eval(std::string("show(rt.richtext.update(tx => { globalThis.R = show(") + c.call + "); return false; }))"),
        "false");
    // R is a global, so it outlives the update. show ran inside the callback and caught the node's
    // text before the rollback changed it back.
    EXPECT_EQ(e.p.eval("R"), c.result);
    EXPECT_EQ(e.markup(), before);
    EXPECT_EQ(e.steps(), 0);
    // Committed.
    EXPECT_EQ(e.eval(std::string("show(rt.richtext.update(tx => { globalThis.R = show(") + c.call +
                     "); return true; }, 'step'))"),
              "true");
    EXPECT_EQ(e.p.eval("R"), c.result);
    const std::string after = *c.markup ? std::string(c.markup) + table_tail : before;
    EXPECT_EQ(e.markup(), after);
    EXPECT_EQ(e.steps(), *c.markup ? 1 : 0);
    if (!*c.markup) continue;
    ASSERT_TRUE(e.rt->history.undo(e.p.v.ptr()));
    EXPECT_EQ(e.markup(), before);
    ASSERT_TRUE(e.rt->history.redo(e.p.v.ptr()));
    EXPECT_EQ(e.markup(), after);
  }
}

TEST_F(Transaction, StepsSelectionsAndEnds) {
  const struct {
    // In the nested rows the parameter t2 is the inner transaction and hides the global text node
    // of that name.
    const char* callback;
    // What update answers: true for a truthy result such as 'yes', false for 0 or no result, the
    // exception if the callback throws, and undefined when the argument is no function.
    const char* answer;
    const char* markup;  // "" for the markup before
    int steps;
  } cases[] = {
      // Two insertions, one step.
      {"tx => { tx.insertText(ta, 0, 'A'); tx.insertText(tb, 0, 'B'); return true; }", "true",
       "<p id=\"a\">Ahello</p><p id=\"b\">Bworld</p>", 1},
      // Anything but true takes the changes back.
      {"tx => { tx.insertText(ta, 0, 'A'); }", "false", "", 0},
      {"tx => { tx.insertText(ta, 0, 'A'); return 0; }", "false", "", 0},
      {"tx => { tx.insertText(ta, 0, 'A'); return 'yes'; }", "true", "<p id=\"a\">Ahello</p><p id=\"b\">world</p>", 1},
      // Nothing changed: nothing goes on the history.
      {"tx => true", "true", "", 0},
      // A transaction inside another joins it; its rollback takes back its
      // own changes only, and the outer rollback takes back everything.
      {"tx => { tx.insertText(ta, 0, 'A');"
       " rt.richtext.update(t2 => { t2.insertText(tb, 0, 'B'); return false; }); return true; }",
       "true", "<p id=\"a\">Ahello</p><p id=\"b\">world</p>", 1},
      {"tx => { tx.insertText(ta, 0, 'A');"
       " rt.richtext.update(t2 => { t2.insertText(tb, 0, 'B'); return true; }); return true; }",
       "true", "<p id=\"a\">Ahello</p><p id=\"b\">Bworld</p>", 1},
      {"tx => { tx.insertText(ta, 0, 'A');"
       " rt.richtext.update(t2 => { t2.insertText(tb, 0, 'B'); return true; }); return false; }",
       "false", "", 0},
      // The callback's exception reaches the caller, after the changes
      // were taken back.
      {"tx => { tx.insertText(ta, 0, 'A'); throw new RangeError('boom'); }", "throw: RangeError: boom", "", 0},
      {"tx => { tx.insertText(ta, 0, 'A');"
       " try { rt.richtext.update(t2 => { t2.insertText(tb, 0, 'B'); throw 1; }); } catch (e) {} return true; }",
       "true", "<p id=\"a\">Ahello</p><p id=\"b\">world</p>", 1},
      // A Transaction kept past its end refuses everything.
      {"tx => { globalThis.T = tx; return true; }", "true", "", 0},
      {"tx => (globalThis.T = tx, false)", "false", "", 0},
      // Not a function: nothing runs.
      {"5", "undefined", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.callback);
    editor_page e;
    ASSERT_NE(e.rt, nullptr);
    EXPECT_EQ(e.eval(std::string("show(rt.richtext.update(") + c.callback + ", 'named'))"), c.answer);
    const std::string after = *c.markup ? std::string(c.markup) + table_tail : before;
    EXPECT_EQ(e.markup(), after);
    EXPECT_EQ(e.steps(), c.steps);
    html::element* rt_el = e.p.find("#rt");
    // The bit has to be clear after a commit, a rollback, an exception and a call that ran nothing
    // alike.
    EXPECT_FALSE(rt_el->flags.layout_bits & html::LF_CHANGE_NOTICES_SUPPRESSED) << "the running mark is cleared";
    // typeof does not throw for a name that was never set. The page is new for each row, so T is
    // there only for the rows that kept their transaction, one committed and one taken back.
    if (e.p.eval("typeof T") == "object") {
      EXPECT_EQ(e.p.eval("show([T.insertText(ta, 0, 'late'), T.deleteNode(b), T.lastPosition])"),
                "[undefined,undefined,undefined]");
      EXPECT_EQ(e.markup(), after);
    }
    if (c.steps) {
      ASSERT_TRUE(e.rt->history.undo(e.p.v.ptr()));
      EXPECT_EQ(e.markup(), before) << "one undo takes the whole transaction back";
    }
  }
}

TEST_F(Transaction, TheSelectionComesBackAndSelectionMethods) {
  editor_page e;
  ASSERT_NE(e.rt, nullptr);
  html::view* v = e.p.v.ptr();
  const bookmark anchor = e.caret_in("#a", 1), caret = e.caret_in("#b", 2);
  // select takes the caret first and the anchor second. The selection runs from behind the h of
  // hello to behind the wo of world.
  e.rt->select(v, caret, anchor);
  // collapseSelection leaves the range selected and answers its caret end.
  EXPECT_EQ(e.eval("show(rt.richtext.update(tx => { globalThis.R = tx.collapseSelection();"
                   " globalThis.L = tx.lastPosition; return true; }))"),
            "true");
  EXPECT_EQ(e.p.eval("show([R, L])"), "[['world',2],['world',2]]");
  EXPECT_TRUE(e.rt->anchor() == anchor && e.rt->caret() == caret);
  // Removed and taken back: the document and the selection of the start.
  EXPECT_EQ(e.eval("show(rt.richtext.update(tx => { globalThis.R = show(tx.deleteSelection()); return false; }))"),
            "false");
  // What is left of both paragraphs joins into one text, h and rld, with the position at the seam,
  // 1.
  EXPECT_EQ(e.p.eval("R"), "['hrld',1]");
  EXPECT_EQ(e.markup(), before);
  // The pointers are compared because the rollback has to put back the same text nodes; a copy
  // with equal text would leave the saved bookmarks pointing outside the document.
  EXPECT_EQ(e.rt->anchor().node.ptr(), anchor.node.ptr());
  EXPECT_EQ(e.rt->anchor().linear_pos(), 1);
  EXPECT_EQ(e.rt->caret().node.ptr(), caret.node.ptr());
  EXPECT_EQ(e.rt->caret().linear_pos(), 2);
  // Committed, then undone: the selection of the start again.
  EXPECT_EQ(e.eval("show(rt.richtext.update(tx => { tx.deleteSelection(); return true; }))"), "true");
  EXPECT_EQ(e.markup().substr(0, 18), "<p id=\"a\">hrld</p>");
  ASSERT_TRUE(e.rt->history.undo(v));
  EXPECT_EQ(e.markup(), before);
  EXPECT_EQ(e.rt->anchor().linear_pos(), 1);
  EXPECT_EQ(e.rt->caret().linear_pos(), 2);
}

// Markup inserted behind the user's selection goes where the script says;
// the selected text is no part of the insertion and stays.
TEST_F(Transaction, InsertedMarkupLeavesTheSelectedText) {
  editor_page e;
  ASSERT_NE(e.rt, nullptr);
  // The caret is at 5 and the anchor at 0, so all of hello is selected while the insertion goes to
  // offset 2 of world.
  e.rt->select(e.p.v.ptr(), e.caret_in("#a", 5), e.caret_in("#a", 0));
  EXPECT_EQ(e.eval("show(rt.richtext.update(tx => { tx.insertHTML(tb, 2, '<i>it</i>'); return true; }))"), "true");
  EXPECT_EQ(e.markup(), std::string("<p id=\"a\">hello</p><p id=\"b\">wo<i>it</i>rld</p>") + table_tail);
}

TEST_F(Transaction, CommandsJoinTheTransaction) {
  editor_page e;
  ASSERT_NE(e.rt, nullptr);
  html::view* v = e.p.v.ptr();
  e.rt->select(v, e.caret_in("#a", 2), bookmark());
  // The array runs the command first and the insertion second, and the callback commits if neither
  // answered false. An error text from insertText would pass that test too, so the markup is
  // searched below for both changes.
  EXPECT_EQ(e.eval("show(rt.richtext.update(tx => [tx.execCommand('format:toggle-list:ul'),"
                   " tx.insertText(tb, 0, 'B')].every(r => r !== false)))"),
            "true");
  const std::string after = e.markup();
  EXPECT_NE(after.find("<ul><li id=\"a\">hello</li></ul>"), std::string::npos) << after;
  EXPECT_NE(after.find("Bworld"), std::string::npos) << after;
  EXPECT_EQ(e.steps(), 1);
  ASSERT_TRUE(e.rt->history.undo(v));
  EXPECT_EQ(e.markup(), before);
  // Taken back: the command's changes go too.
  e.rt->select(v, e.caret_in("#a", 2), bookmark());
  EXPECT_EQ(e.eval("show(rt.richtext.update(tx => { tx.execCommand('format:toggle-list:ul'); return false; }))"),
            "false");
  EXPECT_EQ(e.markup(), before);
  EXPECT_EQ(e.steps(), 0);
}

TEST_F(Transaction, ThePlainTextEditorsUpdate) {
  editor_page e;
  html::element* pt_el = e.p.find("#pt");
  auto* pt = dynamic_cast<html::behavior::plaintext_ctl*>(pt_el->behaviors.ptr());
  ASSERT_NE(pt, nullptr);
  // The content is split at the line break into one child per line, so children[1] below is the
  // line two.
  EXPECT_EQ(e.p.eval("pt.plaintext.content = 'one\\r\\ntwo'; 0"), "0");
  // R keeps the live answer and not its text, so show reads the node after the commit. The
  // exclamation mark goes in at 3 and the position behind it is 4.
  EXPECT_EQ(e.p.eval("show(pt.plaintext.update(tx => { globalThis.R = tx.insertText(pt.children[1].firstChild, 3,"
                     " '!'); tx.insertText(pt.children[0].firstChild, 0, '>'); return true; }, 'mark'))"),
            "true");
  EXPECT_EQ(e.p.eval("show(R)"), "['two!',4]");
  EXPECT_EQ(e.p.eval("JSON.stringify(pt.plaintext.content)"), "\">one\\r\\ntwo!\"");
  // The one step is the update's; setting the content before it left none on the history.
  EXPECT_EQ(pt->undo_count(), 1);
  ASSERT_TRUE(pt->history.undo(e.p.v.ptr()));
  EXPECT_EQ(e.p.eval("JSON.stringify(pt.plaintext.content)"), "\"one\\r\\ntwo\"");
  EXPECT_EQ(e.p.eval("show(pt.plaintext.update(tx => { tx.insertText(pt.children[0].firstChild, 0, 'x'); }))"),
            "false");
  EXPECT_EQ(e.p.eval("JSON.stringify(pt.plaintext.content)"), "\"one\\r\\ntwo\"");
}

// A Transaction with no editor to edit refuses every method; the asset
// interface is answered for its exact name only.
TEST_F(Transaction, WithoutAnEditorAndTheAssetInterface) {
  // The object counts its own references and is made with new, so the test holds one from here and
  // gives it back at the end.
  auto* t = new html::behavior::transact_ctx(nullptr, tool::make_slice(u"none"));
  t->asset_add_ref();
  EXPECT_FALSE(t->is_open());
  EXPECT_TRUE(t->insert_text(tool::value(), tool::value(0), tool::value(tool::ustring(u"x"))).is_undefined());
  EXPECT_TRUE(t->delete_selection().is_undefined());
  EXPECT_TRUE(t->last_position_value().is_undefined());
  t->commit();
  t->rollback();
  const std::string name = VOM_ASSET_INTERFACE;
  std::string upper = name;
  // toupper is undefined for negative values, which a plain char can hold.
  for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  // If the name had no lower case letters, the first refusal below would be asking for the
  // accepted name.
  ASSERT_NE(upper, name);
  // The slot starts with the address of a local, so a write by a refused call would show.
  void* slot = &upper;
  EXPECT_FALSE(t->asset_get_interface(upper.c_str(), &slot));
  // The longer and the shorter name catch a comparison that stops at the end of either string.
  EXPECT_FALSE(t->asset_get_interface((name + "x").c_str(), &slot));
  EXPECT_FALSE(t->asset_get_interface(name.substr(0, name.size() - 1).c_str(), &slot));
  EXPECT_EQ(slot, &upper) << "a refused name leaves the slot";
  EXPECT_EQ(t->asset_count(), 1);
  EXPECT_TRUE(t->asset_get_interface(name.c_str(), nullptr));
  EXPECT_EQ(t->asset_count(), 1) << "no slot, no reference";
  EXPECT_TRUE(t->asset_get_interface(name.c_str(), &slot));
  // The slot holds the address of the vom_asset_t part, which may differ from that of the whole
  // object, hence the cast.
  EXPECT_EQ(slot, static_cast<vom_asset_t*>(t));
  EXPECT_EQ(t->asset_count(), 2);
  // One release answers asset_add_ref, the other the reference that came with the filled slot; the
  // count goes from 2 to 0.
  t->asset_release();
  t->asset_release();
}

// Random transactions of random edits, answered true or false at random:
// one taken back (false, or an exception) leaves the bytes and the history
// as they were; then undo walks back through every committed state to the
// start and redo forward again.
const char* const random_edits =
    "globalThis.rnd = (() => { let s = 4242; return n => { s = (s * 1103515245 + 12345) & 0x7fffffff;"
    " return n > 0 ? s % n : 0; }; })();"
    "globalThis.texts = () => { const out = []; const walk = n => { for (let c = n.firstChild; c;"
    " c = c.nextSibling) { if (c.nodeType == 3) out.push(c); else walk(c); } }; walk(rt); return out; };"
    "globalThis.edit = tx => { const ts = texts(); if (!ts.length) return tx.insertNode(rt, 0,"
    " document.createElement('p')); const t = ts[rnd(ts.length)], n = t.data.length, u = ts[rnd(ts.length)];"
    " switch (rnd(9)) {"
    " case 0: return tx.insertText(t, rnd(n + 1), 'x' + rnd(10));"
    " case 1: return tx.deleteRange(t, rnd(n + 1), u, rnd(u.data.length + 1));"
    " case 2: return tx.split(t, rnd(n + 1), t.parentNode);"
    " case 3: { const a = rnd(n + 1), b = rnd(n + 1); return tx.wrap(t, Math.min(a, b), t, Math.max(a, b),"
    " document.createElement('b')); }"
    " case 4: return tx.setAttribute(t.parentNode, 'class', 'c' + rnd(3));"
    " case 5: return tx.setText(t, 'y' + rnd(100));"
    " case 6: return tx.insertHTML(t, rnd(n + 1), '<i>q</i>');"
    " case 7: return tx.deleteNode(t);"
    " default: return tx.insertText(u, 0, ' ');"
    " } }; 0";

TEST_F(Transaction, RandomTransactionsUndoAndRedo) {
  editor_page e;
  ASSERT_NE(e.rt, nullptr);
  // The generator starts from a fixed seed, so a failing round can be found again by its number.
  // edit looks the text nodes up anew each time, since an earlier edit may have removed or split
  // them.
  ASSERT_EQ(e.p.eval(random_edits), "0");
  // states[i] is the markup with i steps done; states[0] is the start.
  std::vector<std::string> states = {e.markup()};
  int refused = 0;
  for (int round = 0; round < 150; ++round) {
    const std::string was = e.markup();
    const int steps = e.steps();
    // Rounds 1, 4, 7 and so on are taken back, 50 of the 150. The number of edits goes 1, 2, 3
    // over the same cycle, so the rounds taken back ask for two edits each.
    const bool answer = round % 3 != 1;
    const std::string edits = std::to_string(1 + round % 3);
    const std::string r = e.eval("show(rt.richtext.update(tx => { for (let i = 0; i < " + edits +
                                 "; ++i) edit(tx); return " + (answer ? "true" : "false") + "; }))");
    SCOPED_TRACE("round " + std::to_string(round) + ": " + r + " from " + was);
    // A round meant to commit can land here too, when an edit throws; it is held to the same rule
    // as a rollback.
    if (r != "true") {
      ++refused;
      EXPECT_TRUE(r == "false" || r.rfind("throw:", 0) == 0) << r;
      EXPECT_EQ(e.markup(), was);
      EXPECT_EQ(e.steps(), steps);
      continue;
    }
    // A step may leave the same bytes (a text split in two reads as one).
    const std::string now = e.markup();
    // Changed bytes need exactly one step more. With the same bytes either count is allowed, and
    // the next line keeps it to one step at most.
    EXPECT_EQ(e.steps(), now != was ? steps + 1 : e.steps());
    EXPECT_LE(e.steps() - steps, 1);
    // The step count decides and not the bytes: a step with unchanged markup needs its own entry,
    // or later undos would be compared with the wrong state.
    if (e.steps() > steps) states.push_back(now);
  }
  EXPECT_GE(refused, 50);
  // The walks below need one state per step plus the start; otherwise the index would not match
  // the step.
  ASSERT_EQ(int(states.size()), e.steps() + 1);
  // The last state is the present one, so the first undo has to reach the one before it.
  for (int i = int(states.size()) - 2; i >= 0; --i) {
    // The history is called directly here and not through eval, which would have painted first.
    e.paint();
    ASSERT_TRUE(e.rt->history.undo(e.p.v.ptr())) << i;
    ASSERT_EQ(e.markup(), states[i]) << "undone to state " << i;
  }
  for (size_t i = 1; i < states.size(); ++i) {
    e.paint();
    ASSERT_TRUE(e.rt->history.redo(e.p.v.ptr())) << i;
    ASSERT_EQ(e.markup(), states[i]) << "redone to state " << i;
  }
}

}  // namespace
