// What a closed window leaves behind: a window of many styled elements,
// text, an image and scripts opened with `new Window` and closed; once it
// has gone, the process holds the nodes, documents, style records and
// images it held before (none of the window's), however often the window
// opened. Runs in the no-display process of the window tests.
#include <gtest/gtest.h>

#include <string>

#include "engine/gool/gool_image.h"
#include "engine/html/dom/html_live_nodes.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_view.h"
#include "tests/support/script_window.h"

namespace {

using dravin_test::eval_in;

struct held {
  int32_t nodes, documents, styles, images, views;
  bool operator==(const held& o) const {
    return nodes == o.nodes && documents == o.documents && styles == o.styles && images == o.images && views == o.views;
  }
};

std::ostream& operator<<(std::ostream& os, const held& h) {
  return os << "{nodes " << h.nodes << ", documents " << h.documents << ", styles " << h.styles << ", images "
            << h.images << ", views " << h.views << "}";
}

held now() {
  return held{html::live_nodes(), html::live_documents(), html::style::live_count(), gool::image::live_count(),
              int32_t(html::view::live_views().size())};
}

// A page of rows, each styled by class, with text and a script object
// of its own; the page keeps a script closure over its body.
const char* const page =
    "`<html><head><style>.r { padding: 1px; border: 1px solid #ccc } .r:nth-child(odd) { color: blue }"
    " b { font-weight: bold }</style></head><body><img src='data:image/png;base64,"
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='>"
    "<script>const rows = []; for (let i = 0; i < 2000; ++i) rows.push('<div class=r>' + i + ' <b>row</b> ' + "
    "'x'.repeat(100) + '</div>');"
    " document.body.insertAdjacentHTML('beforeend', rows.join(''));"
    " for (const d of document.$$('.r')) d.tag = {d}; globalThis.keep = () => document.body;</script>"
    "</body></html>`";

class ClosedWindow : public dravin_test::script_host_test {
 protected:
  void SetUp() override { open_host("<html><body>host</body></html>"); }
  // Opens the page in a window, lays it out, closes it and waits for it to go.
  void open_and_close() {
    ASSERT_EQ(eval_in(host, std::string("globalThis.w = new Window({html: ") + page +
                                "});"
                                " w.document.$$('.r').length"),
              "2000");
    for (auto& v : html::view::live_views())
      if (v.ptr() != host.ptr() && v->doc()) v->doc()->set_height(v, v->doc()->set_width(v, 400));
    eval_in(host, "w.close(); w = null; 0");
    for (int i = 0; i < 400 && eval_in(host, "Window.all.length") != "1"; ++i)
      dravin_test::drain_messages(std::chrono::milliseconds(5));
    dravin_test::drain_messages(std::chrono::milliseconds(5));
  }
};

TEST_F(ClosedWindow, KeepsNothingOfItsDocument) {
  const held before = now();
  open_and_close();
  EXPECT_EQ(now(), before) << "after the first close";
  for (int i = 0; i < 3; ++i) open_and_close();
  EXPECT_EQ(now(), before) << "after four closes";
}

}  // namespace
