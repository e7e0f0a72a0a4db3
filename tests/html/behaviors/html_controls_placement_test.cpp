// Every control of the master sheet as an author writes it, in every kind
// of container an author puts it in, driven as a user drives it: focus by
// Tab, keys, clicks, its popup opened, an item chosen and the popup
// closed. The view is headless but its updates go through a real update
// queue and its popups are real records, so relayouts happen where a
// window's do; the sanitizers watch every step. Each case is one row of
// the control table crossed with one row of the container table, and ends
// with what the steps must leave: the control's value and what they did
// besides (control_effects.h: the clicks, the menu item chosen, the
// request sent, the records shown, the text on a terminal's screen). What
// a row expects must differ from what the control shows before its steps,
// so that a control that does nothing fails its row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_element.h"
#include "tests/support/control_page.h"

namespace {

using html::element;

// A control as markup (the control's element has the id "c"), the steps
// that drive it (ControlPage::run_steps') and what they leave
// (ControlPage::effects').
struct control_row {
  const char* name;
  const char* markup;
  const char* steps;
  const char* result;
};

// A container: the markup around the control ("%" stands for it).
struct container_row {
  const char* name;
  const char* markup;
};

void PrintTo(const control_row& c, std::ostream* out) { *out << c.name; }
void PrintTo(const container_row& c, std::ostream* out) { *out << c.name; }

const control_row controls[] = {
    {"edit", "<input type=text id=c>", "tab type:ab key:Left type:x click type:y", "'axby'"},
    {"password", "<input type=password id=c>", "click type:pw key:Left type:x", "'pxw'"},
    {"number", "<input type=number id=c value=5 step=1>", "tab key:Up key:Up click:button.minus", "6"},
    {"textarea", "<textarea id=c></textarea>", "click type:ab key:Enter type:c", "'ab\nc'"},
    {"button", "<button id=c>Go</button>", "tab key:Space click", "false clicks=2"},
    {"checkbox", "<input type=checkbox id=c>", "click tab key:Space key:Space", "true"},
    {"radio", "<input type=radio name=r id=c value=a><input type=radio name=r id=d value=b>", "click", "'a'"},
    {"select-list",
     "<select size=4 id=c><option>a</option><option>b</option><option>c</option><option>d</option>"
     "<option>e</option></select>",
     "click:option:nth-child(2) key:Down", "'c'"},
    {"dropdown", "<select id=c><option>Apple</option><option>Banana</option><option>Cherry</option></select>",
     "click wait click:option:nth-child(3) wait", "'Cherry'"},
    {"dropdown-keys", "<select id=c><option>Apple</option><option>Banana</option><option>Cherry</option></select>",
     "tab key:Down click wait key:Down key:Enter wait", "'Cherry'"},
    {"dropdown-multiple",
     "<select id=c multiple><option selected>red</option><option>green</option><option>blue</option></select>",
     "click wait click:option:nth-child(3) click:option:nth-child(1) key:Escape wait", "['blue']"},
    {"select-multiple",
     "<select id=c multiple size=4><option>a</option><option>b</option><option>c</option><option>d</option></select>",
     "click:option:nth-child(2) key:Down", "['c']"},
    {"richtext", "<richtext id=c></richtext>", "click type:ab key:Backspace type:c key:Enter type:d", "'ac<p>d</p>'"},
    {"richtext-keys", "<richtext id=c></richtext>", "tab key:Backspace type:x", "'x'"},
    {"richtext-content", "<richtext id=c><p>hello</p></richtext>", "click key:End type:ab", "'<p>helloab</p>'"},
    {"htmlarea", "<htmlarea id=c>Some text</htmlarea>", "click focused key:Home key:Shift+End",
     "'Some text' selected='Some text'"},
    {"email", "<input type=email id=c>", "tab type:a@b", "'a@b'"},
    {"search", "<input type=search id=c>", "click type:x", "'x'"},
    {"url", "<input type=url id=c>", "click type:x", "'x'"},
    {"tel", "<input type=tel id=c>", "click type:1", "'1'"},
    {"submit", "<form action='http://forms.test/send'><input name=q value=x> <input type=submit id=c></form>",
     "tab key:Space", "false clicks=1 submit sent='GET http://forms.test/send q=x'"},
    {"reset", "<form id=c><input name=q value=start> <input type=reset></form>", "click:input type:x key:Tab key:Space",
     "{q:'start'} reset"},
    {"range", "<input type=range id=c value=30>", "tab key:Right key:Right", "32"},
    {"vslider", "<input type=vslider id=c value=30>", "tab key:Up", "31"},
    {"time", "<input type=time id=c value=10:30>", "tab key:Up", "11:30:00+00:00"},
    {"date", "<input type=date id=c value=2020-05-16>", "tab key:Up", "2020-06-16+00:00"},
    {"date-popup", "<input type=date id=c value=2020-05-16>", "click:button wait key:Right key:Enter wait",
     "2020-05-17+00:00"},
    {"calendar", "<input type=calendar id=c value=2020-05-16>", "tab key:Right", "2020-05-17+00:00"},
    {"masked", "<input type=masked id=c mask='##/##'>", "click type:1234", "'12/34'"},
    {"decimal", "<input type=decimal id=c value=1.5 step=0.5>", "tab key:Up", "2"},
    {"toggle", "<toggle id=c></toggle>", "click", "true"},
    {"switch", "<select type=switch id=c><option>A</option><option>B</option></select>", "click:option:nth-child(2)",
     "'B'"},
    {"tree",
     "<select type=tree id=c><option expanded><caption>Node</caption><option>Leaf</option><option>Other</option>"
     "</option></select>",
     "click:option>option key:Down", "'Other'"},
    {"tree-checkmarks",
     "<select type=tree multiple=checkmarks id=c><option expanded><caption>Node</caption><option value=a>A</option>"
     "</option></select>",
     "tab key:Down key:Space", "['a']"},
    {"select-checkmarks",
     "<select id=c multiple=checkmarks size=3><option>a</option><option>b</option><option>c</option></select>",
     "tab key:Down key:Space", "['a']"},
    {"plaintext", "<plaintext id=c></plaintext>", "click type:ab key:Enter type:c", "'ab\r\nc'"},
    {"progress", "<progress id=c value=3 max=4></progress>", "click value:1", "1.0f filled=25%"},
    {"meter", "<meter id=c value=0.5></meter>", "click value:0.25", "0.25f filled=25%"},
    {"menu-button", "<button id=c type=menu>Actions<menu><li>Copy</li><li>Paste</li></menu></button>",
     "click wait key:Down key:Enter wait", "false clicks=1 chose='Paste'"},
    {"terminal", "<terminal id=c tabindex=0 rows=4 columns=20></terminal>", "click key:Down type:x",
     "undefined screen='|x'"},
    {"virtual-list", "<div id=c style='behavior:virtual-list; height:60px; overflow:scroll'></div>",
     "click key:Down key:End", "'Record 996Record 997Record 998Record 999' shows='..Record 999'"},
    {"details", "<details id=c><summary>More</summary>hidden text</details>", "click:summary click:summary",
     "'Morehidden text' expand collapse open=collapsed"},
};

const container_row containers[] = {
    {"body", "%"},
    {"after-p", "<p>Some text before the control.</p>%"},
    {"after-text", "Text before %"},
    {"div", "<div>%</div>"},
    {"fieldset", "<fieldset><legend>Group</legend><label>Field</label> %</fieldset>"},
    {"table-cell", "<table><tr><td>First</td><td>row</td></tr><tr><td>Label</td><td>%</td></tr></table>"},
    {"flex", "<div style='display:flex'><span>Label</span>%</div>"},
    {"grid", "<div style='display:grid; grid-template-columns: 80px auto'><span>Label</span>%</div>"},
    {"scrolled",
     "<div id=scroller style='height:120px; overflow:auto'><div style='height:40px'></div>%"
     "<div style='height:400px'></div></div>"},
    // the user clicks into the popup first (a key elsewhere closes it)
    {"popup", "<button id=anchor>Open</button><popup id=box><button id=into>Fields</button> %</popup>"},
    {"toolbar", "<toolbar><button>Bold</button>%</toolbar>"},
    {"frame", "<frame id=frame src=inner.htm style='width:400px; height:300px'></frame>"},
};

class ControlPlacement : public dravin_test::ControlPage,
                         public ::testing::WithParamInterface<std::tuple<control_row, container_row>> {
 public:
  void SetUp() override {
    ControlPage::SetUp();
    witnessed = true;
  }
  // Shows the control in the container; false when the page has no
  // control to drive.
  bool open(const control_row& c, const container_row& k) {
    std::string body = k.markup;
    const std::string markup = c.markup;
    if (std::string(k.name) == "frame") {
      v->framed = page_of(markup);
    } else {
      body.replace(body.find('%'), 1, markup);
    }
    show(page_of(body));
    if (std::string(k.name) == "popup") {
      element* box = find(doc, "#box");
      element* anchor = find(doc, "#anchor");
      if (!box || !anchor) return false;
      v->show_popup(box, anchor, html::popup_request());
      settle();
      click_at(find(doc, "#into"));
    }
    if (std::string(k.name) == "scrolled") {
      element* scroller = find(doc, "#scroller");
      if (!scroller) return false;
      scroller->set_scroll_y(v, 20, false);
      settle();
    }
    control_element = control();
    if (witness) witness->reset();
    v->sent.clear();
    return control_element != nullptr;
  }
  element* control_element = nullptr;
};

TEST_P(ControlPlacement, StepsLeaveTheirEffect) {
  const control_row& c = std::get<0>(GetParam());
  const container_row& k = std::get<1>(GetParam());
  ASSERT_TRUE(open(c, k));
  const std::string before = effects(control_element);
  EXPECT_NE(before, c.result) << "the row expects what the control shows before its steps";
  run_steps(control_element, c.steps);
  EXPECT_EQ(effects(control_element), c.result);
}

std::string case_name(const ::testing::TestParamInfo<ControlPlacement::ParamType>& info) {
  std::string s = std::string(std::get<0>(info.param).name) + "_in_" + std::get<1>(info.param).name;
  for (char& ch : s)
    if (!isalnum(uint8_t(ch))) ch = '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(Matrix, ControlPlacement,
                         ::testing::Combine(::testing::ValuesIn(controls), ::testing::ValuesIn(containers)), case_name);

}  // namespace
