// The icon behaviors "file-icon", "shell-icon" and "file-thumbnail" over
// the installed icon theme, with a thumbnail task of the test's own (an
// application object that keeps the requests and delivers from another
// thread when the test says); a delivery as a window runs it, through a
// real update queue to the window's invalidated area.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/behaviors/html_ctl_fileicon.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_ui_state.h"
#include "tests/support/control_page.h"
#include "tests/support/files.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using html::behavior::fileicon_ctl;

// The thumbnail task: requests are kept until the test delivers them.
class fake_task_app : public gool::application {
 public:
  struct request {
    std::string path;
    int size;
    tool::handle<gool::load_file_thumbnail_callback> callback;
  };
  bool request_shell_image(const tool::ustring& path, int size, gool::load_file_thumbnail_callback* cb) override {
    requests.push_back(request{std::string(tool::string(path).c_str()), size, cb});
    return true;
  }
  // Delivers the oldest request from a thread of its own.
  void deliver(gool::bitmap* b) {
    request r = requests.front();
    requests.erase(requests.begin());
    std::thread([&r, b] { r.callback->on_image(b); }).join();
  }
  std::vector<request> requests;
};

struct icon_page {
  explicit icon_page(const std::string& body, const std::string& url = "file:///app/index.htm") {
    if (!html::ctl_factory::find(tool::make_slice("file-icon"))) html::behavior::init_file_icon_behaviors();
    v = new dravin_test::test_view();
    v->set_app(app);
    d = dravin_test::parse("<html><body>" + body + "</body></html>", v, url);
    v->set_doc(d);
  }
  ~icon_page() {
    v->set_doc(nullptr);
    v->set_app(nullptr);
  }
  html::element* el(const char* id) { return d->find_by_id(tool::ustring(tool::string(id))); }
  // Attaches the behavior to the element and answers it.
  fileicon_ctl* attach(const char* id, const char* behavior) {
    html::element* e = el(id);
    EXPECT_TRUE(e->attach_behavior(v, tool::make_slice(behavior)));
    for (html::ctl* b = e->behaviors; b; b = b->next)
      if (auto* f = dynamic_cast<fileicon_ctl*>(b)) return f;
    return nullptr;
  }
  bool has_state(const char* id, uint64_t bit) { return (uint64_t(el(id)->get_state()) & bit) != 0; }

  tool::handle<fake_task_app> app = new fake_task_app();
  tool::handle<dravin_test::test_view> v;
  tool::handle<html::document> d;
};

gool::geom::size_t<int> size_of(gool::image* i) { return i ? i->dimension() : gool::geom::size_t<int>(); }

TEST(FileIcons, WhatTheElementNames) {
  struct row {
    const char* why;
    const char* markup;
    const char* behavior;
    bool image;
    const char* file_name;  // what the image was made for
    int side;               // of the image
  } rows[] = {
      {"one space names nothing, no text fallback", "<p id=x filename=' '>notes.txt</p>", "file-icon", false, " ", 0},
      {"no attribute: the text", "<p id=x>notes.txt</p>", "shell-icon", true, "notes.txt", 16},
      {"an empty text: nothing", "<p id=x></p>", "shell-icon", false, "", 0},
      {"sys-default: the system small list", "<p id=x filename=a.txt icon-size=sys-default></p>", "shell-icon", true,
       "a.txt", 16},
      {"small", "<p id=x filename=a.txt icon-size=small></p>", "shell-icon", true, "a.txt", 16},
      {"large", "<p id=x filename=a.txt icon-size=large></p>", "shell-icon", true, "a.txt", 32},
      {"x-large", "<p id=x filename=a.txt icon-size=x-large></p>", "shell-icon", true, "a.txt", 48},
      {"xx-large", "<p id=x filename=a.txt icon-size=xx-large></p>", "shell-icon", true, "a.txt", 256},
      {"an unknown size is the default", "<p id=x filename=a.txt icon-size=huge></p>", "shell-icon", true, "a.txt", 16},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    icon_page p(r.markup);
    fileicon_ctl* b = p.attach("x", r.behavior);
    ASSERT_TRUE(b);
    gool::image* i = b->get_content_image(*p.v, p.el("x"));
    EXPECT_EQ(i != nullptr, r.image);
    EXPECT_EQ(std::string(tool::string(b->file_name).c_str()), r.file_name);
    EXPECT_EQ(size_of(i), gool::geom::size_t<int>(r.side, r.side));
    EXPECT_EQ(b->get_behavior_name(), tool::string(r.behavior));
    EXPECT_EQ(b->get_ctl_type(), 1);
  }
}

TEST(FileIcons, AskedAgainOnlyWhenTheNameOrSizeChange) {
  icon_page p("<p id=x filename=a.txt icon-size=small></p>");
  fileicon_ctl* b = p.attach("x", "shell-icon");
  html::element* e = p.el("x");
  gool::image* first = b->get_content_image(*p.v, e);
  ASSERT_TRUE(first);
  EXPECT_FALSE(p.has_state("x", html::STATE_INVALID));
  EXPECT_EQ(b->get_content_image(*p.v, e), first);  // unchanged: the held image
  html::set_attr(e, html::symbol_v(gool::symbol_of("icon-size").val()), tool::ustring(u"large"), p.v);
  gool::image* larger = b->get_content_image(*p.v, e);
  EXPECT_EQ(size_of(larger), gool::geom::size_t<int>(32, 32));
  // The element's value is the file name; setting it writes the attribute
  // and repaints the element.
  p.v->refreshes.clear();
  EXPECT_TRUE(b->set_value(*p.v, e, tool::value(tool::ustring(u"b.png"))));
  EXPECT_EQ(e->attributes.get(html::symbol_v(gool::symbol_of("filename").val())), u"b.png");
  ASSERT_FALSE(p.v->refreshes.empty());
  EXPECT_EQ(p.v->refreshes.back().e, e);
  tool::value got;
  EXPECT_TRUE(b->get_value(*p.v, e, got));
  EXPECT_EQ(got.get_string(), u"b.png");
  b->get_content_image(*p.v, e);
  EXPECT_EQ(std::string(tool::string(b->file_name).c_str()), "b.png");
}

TEST(FileIcons, ThumbnailsArriveLater) {
  icon_page p("<p id=x filename='/pictures/a.png' icon-size=x-large></p><p id=y filename='/pictures/none.png'></p>");
  fileicon_ctl* b = p.attach("x", "file-thumbnail");
  html::element* e = p.el("x");
  // The first request shows nothing yet: busy and invalid.
  EXPECT_EQ(b->get_content_image(*p.v, e), nullptr);
  ASSERT_EQ(p.app->requests.size(), 1u);
  EXPECT_EQ(p.app->requests[0].path, "/pictures/a.png");
  EXPECT_EQ(p.app->requests[0].size, 48);
  EXPECT_TRUE(p.has_state("x", html::STATE_BUSY));
  EXPECT_TRUE(p.has_state("x", html::STATE_INVALID));
  // Asked again while pending: no second task.
  EXPECT_EQ(b->get_content_image(*p.v, e), nullptr);
  EXPECT_EQ(p.app->requests.size(), 1u);
  tool::handle<gool::bitmap> picture(new gool::bitmap(gool::geom::size_t<int>(48, 36), true, true));
  p.app->deliver(picture);
  // Posted: nothing changes until the UI thread runs it.
  EXPECT_TRUE(p.has_state("x", html::STATE_BUSY));
  p.v->refreshes.clear();
  p.v->run_tasks();
  EXPECT_FALSE(p.has_state("x", html::STATE_BUSY));
  EXPECT_FALSE(p.has_state("x", html::STATE_INVALID));
  ASSERT_FALSE(p.v->refreshes.empty());
  EXPECT_EQ(b->get_content_image(*p.v, e), picture.ptr());

  // The shell makes no picture: not busy, still invalid.
  fileicon_ctl* none = p.attach("y", "file-thumbnail");
  EXPECT_EQ(none->get_content_image(*p.v, p.el("y")), nullptr);
  ASSERT_EQ(p.app->requests.size(), 1u);
  EXPECT_EQ(p.app->requests[0].size, 0);  // sys-default asks for the small icon
  p.app->deliver(nullptr);
  p.v->run_tasks();
  EXPECT_FALSE(p.has_state("y", html::STATE_BUSY));
  EXPECT_TRUE(p.has_state("y", html::STATE_INVALID));

  // A delivery that finds the behavior detached only keeps the picture.
  html::element* x = p.el("x");
  html::set_attr(x, html::symbol_v(gool::symbol_of("icon-size").val()), tool::ustring(u"small"), p.v);
  b->get_content_image(*p.v, x);
  ASSERT_EQ(p.app->requests.size(), 1u);
  tool::handle<fileicon_ctl> kept(b);
  x->detach_behavior(p.v, b);
  p.app->deliver(picture);
  p.v->run_tasks();
  EXPECT_TRUE(p.has_state("x", html::STATE_BUSY));
  EXPECT_EQ(kept->image.ptr(), picture.ptr());
}

// As a window runs it, with a real update queue: the delivery's refresh is
// carried out by the idle turn it asks for, though nothing else is left to
// do (the shell's last task is over), and the element's box reaches the
// window as an invalidated area.
TEST(FileIcons, ADeliveredThumbnailReachesTheWindow) {
  if (!html::ctl_factory::find(tool::make_slice("file-icon"))) html::behavior::init_file_icon_behaviors();
  tool::handle<dravin_test::control_view> v = new dravin_test::control_view;
  tool::handle<fake_task_app> app = new fake_task_app();
  v->set_app(app);
  tool::handle<html::document> d = dravin_test::parse(
      "<html><body><p id=x filename='/pictures/a.png' icon-size=x-large"
      " style='behavior:file-thumbnail; display:block; width:48px; height:48px'></p>"
      "</body></html>",
      v);
  v->set_doc(d);
  html::element* e = d->find_by_id(tool::ustring(u"x"));
  ASSERT_TRUE(e);
  v->commit_updates(false);
  html::behavior::fileicon_ctl* b = nullptr;
  for (html::ctl* c = e->behaviors; c; c = c->next)
    if (auto* f = dynamic_cast<html::behavior::fileicon_ctl*>(c)) b = f;
  ASSERT_TRUE(b);
  EXPECT_EQ(b->get_content_image(*v, e), nullptr);  // the paint's request
  ASSERT_EQ(app->requests.size(), 1u);
  for (int i = 0; i < 3; ++i) {
    v->clock->advance(20);
    v->pump();
  }
  ASSERT_TRUE(v->q.is_idle());
  v->invalidations.clear();
  tool::handle<gool::bitmap> picture(new gool::bitmap(gool::geom::size_t<int>(48, 36), true, true));
  app->deliver(picture);
  v->pump();  // the posted delivery
  v->clock->advance(20);
  v->pump();  // the idle turn it asked for
  EXPECT_TRUE(v->q.is_idle());
  const html::recti box = e->box_pos_in(v, html::SPACE_VIEW);
  bool covered = false;
  for (const html::recti& r : v->invalidations)
    covered = covered || (r.left() <= box.left() && r.top() <= box.top() && r.right() >= box.right() &&
                          r.bottom() >= box.bottom());
  EXPECT_TRUE(covered) << v->invalidations.size() << " areas invalidated";
  EXPECT_EQ(b->get_content_image(*v, e), picture.ptr());
  v->q.clear();
  v->set_doc(nullptr);
  v->set_app(nullptr);
}

TEST(FileIcons, AnUntrustedDocumentGetsTypeIcons) {
  const std::string dir = dravin_test::temp_dir("icons");
  const std::string markup = "<p id=f filename='" + dir + "'></p><p id=t filename='" + dir + "/a.png'></p>";
  struct row {
    const char* url;
    const char* behavior;
    std::string asked;  // the name the icon list was asked for
    size_t tasks;
  } rows[] = {
      {"file:///app/index.htm", "file-icon", dir, 0},
      {"http://example.test/page.htm", "file-icon", dir.substr(dir.rfind('/') + 1), 0},
      {"http://example.test/page.htm", "shell-icon", dir.substr(dir.rfind('/') + 1), 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.url) + " " + r.behavior);
    icon_page p(markup, r.url);
    fileicon_ctl* b = p.attach("f", r.behavior);
    gool::image* i = b->get_content_image(*p.v, p.el("f"));
    ASSERT_TRUE(i);
    EXPECT_EQ(std::string(static_cast<gool::bitmap*>(i)->name.c_str()), r.asked);
  }
  // The thumbnail of an untrusted document is the type icon; no task runs.
  icon_page p(markup, "http://example.test/page.htm");
  fileicon_ctl* b = p.attach("t", "file-thumbnail");
  gool::image* i = b->get_content_image(*p.v, p.el("t"));
  ASSERT_TRUE(i);
  EXPECT_EQ(std::string(static_cast<gool::bitmap*>(i)->name.c_str()), "a.png");
  EXPECT_TRUE(p.app->requests.empty());
  EXPECT_FALSE(p.has_state("t", html::STATE_BUSY));
}

}  // namespace
