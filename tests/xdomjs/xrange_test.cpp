// The Range class: boundaries and their reported offsets, the nodes a range
// touches, and the character marks between its ends.
#include "engine/xdomjs/document/xrange.h"

#include <gtest/gtest.h>

#include "engine/html/dom/html_element.h"
#include "tests/support/script_page.h"

namespace {

using dravin_test::page_case;
using dravin_test::run_page_cases;
using dravin_test::script_page;

// P holds T, the text 'abc', and E, an element without children.
const char* range_fixture = "<html><body><p id=p>abc<b id=e></b></p><div id=far>zz</div></body></html>";
// The rows' scripts reach the two elements by these names; a row that needs the text node takes it
// as p.firstChild.
const char* bindings = "p=#p e=#e";

// Pins the offsets as this class reports them. For 'abc' the highest offset seen is 2, the index
// of the last character: setEnd(T, 3) and setEnd(T, 10) both read back as 2. Equal offsets do not
// mean a collapsed range: selectNode(e) reports 1 and 1, and the contents of the childless e
// report -1 and -1, yet collapsed is false for both.
TEST(RangeBoundaries, Rows) {
  // An end set before the start is kept as given, neither swapped nor pulled along: end 0, then
  // start 2, reads back "2 0". A missing argument matters too: setStartBefore() fails and leaves
  // the range on the document, while setStart() succeeds and empties the start container.
  const page_case cases[] = {
      {"var r = new Range(); (r.startContainer === document) + ' ' + r.startOffset + ' ' + r.collapsed",
       "true 0 false"},
      {"var T = p.firstChild, r = new Range(); r.setStart(T, 1); r.setEnd(T, 3);"
       " r.startOffset + ' ' + r.endOffset + ' ' + (r.end[0] === T) + r.end[1]",
       "1 2 true2"},
      {"var T = p.firstChild, r = new Range(); r.setEnd(T, 10); r.endOffset", "2"},
      {"var T = p.firstChild, r = new Range(); r.selectNodeContents(T); r.startOffset + ' ' + r.endOffset + ' ' +"
       " r.collapsed",
       "0 2 false"},
      {"var r = new Range(); r.selectNodeContents(e); r.startOffset + ' ' + r.endOffset + ' ' + r.collapsed",
       "-1 -1 false"},
      {"var r = new Range(); r.selectNode(e); (r.startContainer === p) + ' ' + (r.endContainer === p) + ' ' +"
       " r.startOffset + ' ' + r.endOffset + ' ' + r.collapsed",
       "true true 1 1 false"},
      {"var r = new Range(); r.setStartBefore() + ' ' + (r.startContainer === document)", "false true"},
      {"var r = new Range(); r.setStart() + ' ' + r.startContainer + ' ' + r.startOffset", "true null 0"},
      // collapse(true) goes to the end, anything else to the start
      {"var T = p.firstChild, r = new Range([T, 0], [T, 2]); r.collapse(true) + ' ' + r.collapsed + ' ' +"
       " r.startOffset",
       "true true 2"},
      {"var T = p.firstChild, r = new Range([T, 0], [T, 2]); r.collapse(); r.collapsed + ' ' + r.endOffset", "true 0"},
      {"var T = p.firstChild, r = new Range([T, 1], [T, 2]), c = r.cloneRange(); c.setStart(T, 0);"
       " (c !== r) + ' ' + r.startOffset + ' ' + c.startOffset",
       "true 1 0"},
      {"var T = p.firstChild, r = new Range(); r.setEnd(T, 0); r.setStart(T, 2); r.startOffset + ' ' + r.endOffset",
       "2 0"},
      {"var T = p.firstChild, r = new Range([T, 1], [T, 2]); (r.startContainer === T) + ' ' + r.startOffset +"
       " r.endOffset",
       "true 12"},
      {"try { new Range([{}, 1]) } catch (x) { x.message }", "Node was deleted"},
      {"var r = new Range(5); r.startContainer === document", "true"},
      {"var T = p.firstChild, r = new Range([T, 0], [e, 0]); r.commonAncestorContainer === p", "true"},
      {"var T = p.firstChild, r = new Range([T, 0], [e, 0]); r.nodes().map(n => n.nodeName).join()", "#text,b"},
      {"var r = new Range(); r.setEnd(); r.nodes().length + ' ' + Range.prototype.nodes().length", "0 0"},
      {"try { Range.prototype.startOffset } catch (x) { x.message }", "Range expected"},
      {"Object.prototype.toString.call(new Range())", "[object Range]"},
  };
  // Rows that expect an error catch it in the script, so they compare the bare message.
  run_page_cases(range_fixture, bindings, cases);
}

// Marks follow the real boundaries, not the reported offsets. A range from 1 to 2 marks only b,
// one from 1 to 3 marks b and c, though both report endOffset 2.
TEST(RangeMarks, Rows) {
  // setToMark looks at the range's start and grows to the whole marked run: from 2 it finds "bc"
  // and moves to 1. With no such mark there it returns an empty string and leaves the start alone.
  const page_case cases[] = {
      {"var T = p.firstChild, r = new Range([T, 0], [T, 2]); r.selectNodeContents(T); r.applyMark('x') + ' ' +"
       " r.marks().join() + ' ' + r.applyMark('x')",
       "true x true"},
      {"var T = p.firstChild, r = new Range(); r.selectNodeContents(T); r.applyMark(['x', 'y']);"
       " r.clearMark() + ' ' + r.marks().length",
       "true 0"},
      {"var T = p.firstChild, r = new Range(); r.selectNodeContents(T); try { r.applyMark(5) } catch (x) { x.message }",
       "Array expected"},
      {"var T = p.firstChild, r = new Range(); r.selectNodeContents(T); r.applyMark('x'); r.clearMark(5) + ' ' +"
       " r.marks().length",
       "true 0"},
      // the newest mark of a character comes first
      {"var T = p.firstChild, r = new Range([T, 1], [T, 2]); r.applyMark('a'); r.applyMark('c'); r.collapse();"
       " r.marks().join()",
       "c,a"},
      {"var T = p.firstChild, r = new Range([T, 1], [T, 2]); r.applyMark('y'); r.setStart(T, 0);"
       " r.setToMark('y') + '|' + r.startOffset",
       "|0"},
      {"var T = p.firstChild, r = new Range([T, 1], [T, 3]); r.applyMark('w'); var s = new Range([T, 2], [T, 2]);"
       " s.setToMark('w') + ' ' + s.startOffset + ' ' + s.endOffset",
       "bc 1 2"},
      {"Range.prototype.applyMark('x') + ' ' + Range.prototype.marks().length + '|' + Range.prototype.setToMark('x')",
       "false 0|"},
  };
  // The last row has no range behind it: these methods answer false, 0 and an empty string, where
  // reading startOffset throws.
  run_page_cases(range_fixture, bindings, cases);
}

TEST(RangeMarks, CharactersCarryTheMarks) {
  script_page p(range_fixture);
  // The script's p is the paragraph, while the C++ p is the page.
  p.bind(bindings);
  EXPECT_EQ(p.eval("var T = p.firstChild, r = new Range([T, 1], [T, 2]); r.applyMark('hot')"), "true");
  // The text is the first child because the fixture has no space before it.
  html::node* t = p.find("#p")->children[0];
  EXPECT_FALSE(t->char_has_mark(0, tool::make_slice("hot")));
  EXPECT_TRUE(t->char_has_mark(1, tool::make_slice("hot")));
  // The end is exclusive: offset 2 stops before c.
  EXPECT_FALSE(t->char_has_mark(2, tool::make_slice("hot")));
}

}  // namespace
