// Text that a script sets is laid out and drawn: at start-up, after the
// page's layout was read (a field beside it), and later, after the first
// paint; by every way a script sets text; in a plain block, deep inside
// inline elements and in a horizontal flow. The oracle is a span that held
// the same text from the start, laid out once: the changed span's box must
// match it, and its background must be drawn over the new box and nowhere
// past it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/queued_page.h"

namespace {

// The ways of setting the text of #t, each a statement on `t` and `s`.
const struct way {
  const char* name;
  const char* statement;
} ways[] = {
    {"innerText", "t.innerText = s"},
    {"textContent", "t.textContent = s"},
    {"innerHTML", "t.innerHTML = s"},
    {"text data", "t.firstChild ? (t.firstChild.data = s) : t.append(s)"},
};

// Where #t stands, and the text it holds before the change.
const struct place {
  const char* name;
  const char* markup;
  const char* old_text;
} places[] = {
    {"block", "<div id=box><span id=t>{}</span></div>", ""},
    {"deep inline",
     "<div id=box><span class=o>a <span class=o><span class=o><span id=t>{}</span></span></span> b</span></div>", "x"},
    {"row", "<div id=box style='flow: horizontal'><span id=t>{}</span><span id=next>next</span></div>",
     "a long old text here"},
    {"row with a field",
     "<div id=box style='flow: horizontal'><span id=t>{}</span><span id=next>next</span><input style='width: "
     "1*'></div>",
     "x"},
    {"row, nested",
     "<div id=box style='flow: horizontal'><span class=o><span id=t>{}</span></span><span id=next>next</span></div>",
     "x"},
    {"row of blocks", "<div id=box style='flow: horizontal'><div id=t>{}</div><div id=next>next</div></div>", "x"},
};

const char* const new_text = "status text";

std::string page_of(const place& at, const char* script) {
  std::string body = at.markup;
  body.replace(body.find("{}"), 2, at.old_text);
  return std::string(
             "<html><head><style>body { margin: 0; font: 13px 'DejaVu Sans' } span, #t { background: #0000ff }"
             " .o { background: none } #ref { background: #00ff00 }</style></head><body><input>") +
         body + "<div><span id=ref>" + new_text + "</span></div>" + script + "</body></html>";
}

TEST(TextRelayout, SetTextTakesItsBoxAndPixels) {
  for (const bool at_start : {true, false}) {
    for (const place& at : places) {
      for (const way& w : ways) {
        const std::string change =
            std::string("{ const t = document.$('#t'), s = '") + new_text + "'; " + w.statement + "; }";
        // at start-up the script reads the layout first, as a status bar
        // that measures itself does
        const std::string script =
            at_start ? "<script type=module>document.$('#box').offsetHeight; " + change + "</script>" : "";
        dravin_test::queued_page<400, 200> pg(page_of(at, script.c_str()));
        if (!at_start) {
          pg.eval(change);
          pg.paint();
        }
        const std::string where = std::string(at_start ? "start-up, " : "later, ") + at.name + ", " + w.name;
        EXPECT_EQ(pg.eval("document.$('#t').innerText"), new_text) << where;
        const int tw = std::stoi(pg.eval("document.$('#t').offsetWidth"));
        const int th = std::stoi(pg.eval("document.$('#t').offsetHeight"));
        const int rw = std::stoi(pg.eval("document.$('#ref').offsetWidth"));
        const int rh = std::stoi(pg.eval("document.$('#ref').offsetHeight"));
        EXPECT_EQ(tw, rw) << where;
        // a row's items are as high as its field
        if (!std::strstr(at.markup, "input")) EXPECT_EQ(th, rh) << where;
        EXPECT_GE(std::stoi(pg.eval("document.$('#box').offsetHeight")), rh) << where;
        const int x = std::stoi(pg.eval("document.$('#t').getBoundingClientRect().left"));
        const int y = std::stoi(pg.eval("document.$('#t').getBoundingClientRect().top")) + th / 2;
        EXPECT_EQ(pg.rgb(x + 2, y), 0x0000ffu) << where << ": the start of the new box";
        EXPECT_EQ(pg.rgb(x + tw - 2, y), 0x0000ffu) << where << ": the end of the new box";
        if (std::string(at.name).find("row") == std::string::npos) {
          EXPECT_NE(pg.rgb(x + tw + 2, y), 0x0000ffu) << where << ": past the new box";
        } else {
          // the next span follows the new box
          EXPECT_EQ(std::stoi(pg.eval("document.$('#next').getBoundingClientRect().left")), x + tw) << where;
        }
      }
    }
  }
}

}  // namespace
