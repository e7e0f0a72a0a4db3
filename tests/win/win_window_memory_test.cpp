// What a closed window leaves behind: a window of many styled elements,
// text, an image and scripts opened with `new Window` and closed; once it
// has gone, the process holds the nodes, documents, style records and
// images it held before (none of the window's), however often the window
// opened. Windows closed together in one loop of a script: what the
// collector does for them grows with their number (200 cost about four
// times what 50 cost, where a collection per close over what the others
// still hold would cost sixteen), the host's timer fires while they close,
// and once they have gone nothing of theirs is left. Runs in the
// no-display process of the window tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/gool/gool_image.h"
#include "engine/html/dom/html_live_nodes.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_view.h"
#include "engine/jsengine/dvjs_collector.h"
#include "engine/win/win_close_turns.h"
#include "engine/xdomjs/xjs_handles.h"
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

// A small styled window whose script leaves a cycle for the collector.
const char* const small_page =
    "`<html><head><style>p { color: blue } .c { padding: 2px }</style></head><body><p>window</p>"
    "<div class=c><b>ok</b><i>x</i></div>"
    "<script>globalThis.mine = {list: [1, 2, 3]}; mine.self = mine;</script></body></html>`";

// What closing n windows together took: the collector's collections and
// the blocks they visited from the close loop until the windows had gone
// and the sweep after them had run, and the ticks of the host's timer that
// saw some of them closed and others still there.
struct together {
  uint64_t collections = 0, visited = 0;
  int ticks_under_way = 0;
  bool gone = false;
};

class ClosedTogether : public ClosedWindow {
 protected:
  void SetUp() override {
    open_host(
        "<html><body>host<script>globalThis.seen = []; setInterval(() => seen.push(Window.all.length), 5);"
        "</script></body></html>");
  }
  together close_together(int n) {
    together t;
    const std::string count = std::to_string(n);
    EXPECT_EQ(eval_in(host, "globalThis.ws = []; for (let i = 0; i < " + count + "; ++i) ws.push(new Window({html: " +
                                small_page + ", width: 200, height: 150})); ws.length"),
              count);
    dravin_test::drain_messages(std::chrono::milliseconds(50));
    eval_in(host, "seen = []; 0");
    JSRuntime* rt = dvjs::current_rt();
    uint64_t collections = 0, visited = 0;
    JS_GetCollectorWork(rt, &collections, &visited);
    const uint64_t sweeps = mswin::closes_so_far().sweeps;
    eval_in(host, "for (const w of ws) w.close(); ws = null; 0");
    for (int i = 0; i < 6000 && !t.gone; ++i) {
      dravin_test::drain_messages(std::chrono::milliseconds(5));
      t.gone = eval_in(host, "Window.all.length") == "1" && mswin::closes_so_far().sweeps > sweeps;
    }
    uint64_t collections_after = 0, visited_after = 0;
    JS_GetCollectorWork(rt, &collections_after, &visited_after);
    t.collections = collections_after - collections;
    t.visited = visited_after - visited;
    t.ticks_under_way = std::atoi(eval_in(host, "seen.filter((k) => k > 1 && k < " + count + " + 1).length").c_str());
    return t;
  }
};

TEST_F(ClosedTogether, CostWhatTheyHoldAndLetTheTimersRun) {
  const held before = now();
  const together fifty = close_together(50);
  ASSERT_TRUE(fifty.gone) << "50 windows did not go";
  EXPECT_EQ(now(), before) << "after 50 windows closed together";
  const together many = close_together(200);
  ASSERT_TRUE(many.gone) << "200 windows did not go";
  EXPECT_EQ(now(), before) << "after 200 windows closed together";
  EXPECT_LT(many.visited, 8 * fifty.visited)
      << "blocks the collector visited: " << fifty.visited << " in " << fifty.collections << " collections for 50, "
      << many.visited << " in " << many.collections << " for 200";
  EXPECT_GE(many.ticks_under_way, 1) << "the host's timer while 200 windows closed";
}

}  // namespace
