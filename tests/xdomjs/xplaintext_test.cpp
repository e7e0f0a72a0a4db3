// The "plaintext" editor's class as scripts reach it (element.plaintext):
// its properties, its lines by number and in a walk, line writes, and a
// save that a document not trusted with files may not make.
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/html/behaviors/editors/html_ctl_plaintext.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "tests/support/files.h"
#include "tests/support/script_page.h"

namespace {

using dravin_test::script_page;

TEST(PlainTextScript, ThePassportReachesTheLines) {
  html::behavior::init_plaintext_behavior();
  {
    script_page p(
        "<html><head><style>#pt { behavior: plaintext; }</style></head><body><div id=pt></div></body></html>");
    p.bind("pt=#pt");
    const struct {
      const char* src;
      const char* expected;
    } cases[] = {
        {"pt.plaintext.lines", "1"},
        {"pt.plaintext.content = 'a\\r\\nb'; pt.plaintext.lines", "2"},
        {"pt.plaintext[1]", "b"},
        {"String(pt.plaintext[2])", "undefined"},
        {"[...pt.plaintext].join(',') + ' ' + [...pt.plaintext].join(',')", "a,b a,b"},
        {"pt.plaintext[1] = 'B'; JSON.stringify(pt.plaintext.content)", "\"a\\r\\nB\""},
        {"pt.plaintext.insertLine(0, ['x', 'y']) + ' ' + pt.plaintext.lines", "true 4"},
        {"pt.plaintext.removeLine(1) + ' ' + [...pt.plaintext].join(',')", "true x,a,B"},
        {"pt.plaintext.selectRange(0, 0, 2, 1) + ' ' + JSON.stringify(pt.plaintext.selectionText)",
         "true \"x\\r\\na\\r\\nB\""},
        {"JSON.stringify([pt.plaintext.selectionStart, pt.plaintext.selectionEnd])", "[[0,0],[2,1]]"},
        {"pt.plaintext.isModified", "false"},
        {"pt.plaintext.insertLine(0, 7)", "false"},
    };
    for (const auto& c : cases) EXPECT_EQ(p.eval(c.src), c.expected) << c.src;
    p.find("#pt")->get_document()->trust_level = html::trust::untrusted;
    // The error value reaches the script as a thrown error.
    const std::string path = dravin_test::temp_dir("plaintext_script") + "/never.txt";
    EXPECT_EQ(p.eval("String(pt.plaintext.save('" + path + "'))"), "throw: TypeError: file I/O is disabled");
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "nothing was written";
  }
  html::ctl_factory::reset_registry();
}

}  // namespace
