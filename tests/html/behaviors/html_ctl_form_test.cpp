// The "form" behavior on the headless view: the value map of its named
// controls, applying and resetting values, the requests a submission makes
// (held by the view's loader for the test to read), the targets, and the
// default and cancel buttons.
#include "engine/html/behaviors/forms/html_ctl_form.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/html/behaviors/forms/html_ctl_button.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/http/http_connection.h"
#include "engine/tool/tl_async_io.h"
#include "tests/html/behaviors/frame_fixture.h"
#include "tests/support/files.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_until.h"

namespace {

using namespace html;
using behavior::form_ctl;
using dravin_test::frames::FrameTest;

// A value printed compactly: maps as {name:value,...} in their order.
std::string show(const tool::value& v) {
  if (v.is_undefined()) return "undefined";
  if (v.is_map()) {
    std::string out = "{";
    tool::function_value* f = v.get_map();
    for (int i = 0; f && i < f->params.size(); ++i)
      out += (i ? "," : "") + std::string(tool::to_utf8(f->params.key(i).to_string()).c_str()) + ":" +
             show(f->params.value(i));
    return out + "}";
  }
  return tool::to_utf8(v.to_string()).c_str();
}

// A control of the given type whose own value is the given one.
class fixed_control : public ctl {
 public:
  fixed_control(int type, tool::value val) : type(type), val(val) {}
  int get_ctl_type() const override { return type; }
  bool get_value(view&, element*, tool::value& out) override {
    out = val;
    return true;
  }
  int type;
  tool::value val;
};

class FormTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    behavior::init_button_behaviors();
    behavior::init_frame_behaviors();
  }
  form_ctl* form(element* e) { return static_cast<form_ctl*>(e->find_behavior(tool::make_slice("form"))); }
  // Gives an element of the document (or a sub-document) a behavior by name.
  void give(element* e, const char* name) {
    ASSERT_TRUE(e);
    e->attributes.set(symbol_v(ATTR_STYLE), tool::ustring(u"behavior: ") + tool::ustring(tool::string(name)));
    e->reset_style();
    e->used_style(v);
    ASSERT_TRUE(e->find_behavior(tool::make_slice(name))) << name;
  }
  void give_all(element* root, const char* selector, const char* name) {
    tool::array<tool::handle<element>> found;
    find_all(v, found, root, tool::ustring(tool::string(selector)).chars(), false);
    for (const tool::handle<element>& e : found) give(e, name);
  }
  // The page's form "form" with buttons and radios given their behaviors.
  element* form_page(const std::string& markup, const std::string& url = "http://peer/page.htm") {
    page(markup, url);
    element* root = doc;
    give_all(root, "[type=radio]", "radio");
    give_all(root, "[type=checkbox]", "check");
    give_all(root, "button", "button");
    give(el("form"), "form");
    return el("form");
  }
  // The last document request the form made: "METHOD url [dst] a=1&b=2".
  std::string last_request() {
    if (v->queued.empty()) return "none";
    const tool::handle<request>& rq = v->queued.back();
    std::string out = std::string(rq->method.c_str()) + " " + rq->url.c_str();
    out += " [" + (rq->dst ? dravin_test::frames::frame_id_of(rq->dst) : std::string("window")) + "]";
    std::string params;
    for (const auto& p : rq->params)
      params += (params.empty() ? "" : "&") + std::string(tool::to_utf8(p.first).c_str()) + "=" +
                tool::to_utf8(p.second).c_str();
    if (!params.empty()) out += " " + params;
    return out;
  }
  void click(element* e) {
    event_behavior evt(e, e, 0, 0);
    v->send_event(evt);
  }
};

// The form's value: named controls in document order, radios and check
// boxes by their state, named containers as nested maps.
TEST_F(FormTest, ValueMap) {
  struct row {
    const char* why;
    const char* markup;
    const char* value;
  } rows[] = {
      {"no named controls", "<input value=1>", "undefined"},
      {"one name twice: the later", "<input name=a value=1><input name=a value=2>", "{a:2}"},
      {"radios: the checked one",
       "<input type=radio name=r value=a><input type=radio name=r value=b checked>"
       "<input type=radio name=r value=c>",
       "{r:b}"},
      {"radios, none checked", "<input type=radio name=r value=a><input type=radio name=r value=b>", "{}"},
      {"a check box with a value", "<input type=checkbox name=c value=yes checked><input name=t value=x>",
       "{c:yes,t:x}"},
      {"a named div holds a map",
       "<input name=a value=1><div name=d><input name=x value=2><p><input name=y value=3>"
       "</p></div>",
       "{a:1,d:{x:2,y:3}}"},
      {"buttons only when they submit", "<button name=go type=submit>g</button><input name=a value=1>", "{a:1}"},
  };
  for (const row& r : rows) {
    element* f = form_page(std::string("<div id=form>") + r.markup + "</div>");
    tool::value val;
    ASSERT_TRUE(form(f)->get_value(*v, f, val)) << r.why;
    EXPECT_EQ(show(val), r.value) << r.why;
    EXPECT_EQ(show(form(f)->initial()), r.value) << r.why;
    TearDown();
    SetUp();
    frames.clear();
  }
}

// Values applied by name (through named containers), then reset to the
// values taken at attach; null resets too, a number is refused.
TEST_F(FormTest, ApplyAndReset) {
  element* f = form_page(
      "<div id=form><input id=a name=a value=1><div name=d><input id=x name=x value=2></div>"
      "<input type=radio id=r1 name=r value=p checked><input type=radio id=r2 name=r value=q>"
      "<input id=q name=\"it's\" value=0></div>");
  tool::value map = tool::value::make_map();
  tool::value inner = tool::value::make_map();
  inner.set_item(tool::value(tool::ustring(u"x")), tool::value(tool::ustring(u"20")));
  map.set_item(tool::value(tool::ustring(u"a")), tool::value(tool::ustring(u"10")));
  map.set_item(tool::value(tool::ustring(u"d")), inner);
  map.set_item(tool::value(tool::ustring(u"x")), tool::value(tool::ustring(u"outer")));
  map.set_item(tool::value(tool::ustring(u"r")), tool::value(tool::ustring(u"q")));
  map.set_item(tool::value(tool::ustring(u"it's")), tool::value(tool::ustring(u"7")));
  auto value = [&] {
    tool::value out;
    form(f)->get_value(*v, f, out);
    return show(out);
  };
  const std::string start = "{a:1,d:{x:2},r:p,it's:0}";
  EXPECT_EQ(value(), start);
  el("a")->set_value(v, tool::value(tool::ustring(u"5")), false);
  ASSERT_TRUE(form(f)->request_reset(*v, f, f));
  EXPECT_EQ(value(), start) << "reset goes back to the values at attach";
  ASSERT_TRUE(form(f)->set_value(*v, f, map));
  const std::string set = "{a:10,d:{x:20},r:q,it's:7}";
  EXPECT_EQ(value(), set) << "a name inside a named container is skipped outside it";
  el("a")->set_value(v, tool::value(tool::ustring(u"99")), false);
  ASSERT_TRUE(form(f)->set_value(*v, f, tool::value::make_null()));
  EXPECT_EQ(value(), set) << "null goes back to the last map set";
  EXPECT_FALSE(form(f)->set_value(*v, f, tool::value(3)));
  EXPECT_EQ(value(), set);
}

// In a document the form attaches before the controls inside it, which
// give their values only once attached: the value to reset to is taken
// again after the loop has run, and a box without a state in it is
// unchecked. A reset then clears a box checked since and checks the one
// the page checked (through the box's state: its "value" attribute stays);
// a map set before the loop ran is kept.
TEST_F(FormTest, TheResetValueWaitsForTheControlsInside) {
  struct row {
    const char* why;
    bool set_before_the_loop;
    const char* after_reset;
  } rows[] = {
      // an unchecked box with a "value" gives no value
      {"taken once the boxes attached", false, "{a:true,b:false,t:x}"},
      // the map does not name c: it stays as it was left
      {"a map set from outside wins", true, "{a:false,b:true,c:yes,t:y}"},
  };
  for (const row& r : rows) {
    page(
        "<div id=form><input type=checkbox id=a name=a checked><input type=checkbox id=b name=b>"
        "<input type=checkbox id=c name=c value=yes><input id=t name=t value=x></div>");
    give(el("form"), "form");
    element* f = el("form");
    give_all(doc, "[type=checkbox]", "check");
    if (r.set_before_the_loop) {
      tool::value map = tool::value::make_map();
      map.set_item(tool::value(tool::ustring(u"a")), tool::value(false));
      map.set_item(tool::value(tool::ustring(u"b")), tool::value(true));
      map.set_item(tool::value(tool::ustring(u"t")), tool::value(tool::ustring(u"y")));
      ASSERT_TRUE(form(f)->set_value(*v, f, map));
    }
    v->run_posted_functors();
    // what a person then does: each box turned over, the text changed
    for (const char* id : {"a", "b", "c"}) {
      tool::value now;
      v->get_element_value(el(id), now, 1);
      ASSERT_TRUE(v->set_element_value(el(id), tool::value(!now.get_bool(false)), 1));
    }
    el("t")->set_value(v, tool::value(tool::ustring(u"typed")), false);
    ASSERT_TRUE(form(f)->request_reset(*v, f, f));
    tool::value out;
    form(f)->get_value(*v, f, out);
    EXPECT_EQ(show(out), r.after_reset) << r.why;
    EXPECT_FALSE(el("a")->attributes.exists(symbol_v(ATTR_VALUE))) << r.why;
    EXPECT_EQ(el("c")->attributes.get(symbol_v(ATTR_VALUE)), u"yes") << r.why;
  }
}

// What a submission sends: the method (compared without regard to case),
// the URL and its parameters, the target; nothing for a URL that is not
// http(s) with a host. The button that submits is among the values.
TEST_F(FormTest, Submissions) {
  struct row {
    const char* why;
    const char* form_attrs;
    const char* request;
  } rows[] = {
      {"GET by default", "action=/x", "GET http://peer/x [window] a=1&go=true"},
      {"post", "action=/x method=post", "POST http://peer/x [window] a=1&go=true"},
      {"POST in upper case posts", "action=/x method=POST", "POST http://peer/x [window] a=1&go=true"},
      {"no action: the document's URL", "", "GET http://peer/page.htm [window] a=1&go=true"},
      {"not http", "action=\"file:///tmp/x\"", "none"},
      {"https", "action=\"https://peer/x\"", "GET https://peer/x [window] a=1&go=true"},
      {"a named frame", "action=/x target=f1", "GET http://peer/x [g] a=1&go=true"},
      {"a target naming no frame", "action=/x target=\"f1']\"", "GET http://peer/x [window] a=1&go=true"},
      {"_top", "action=/x target=_top", "GET http://peer/x [window] a=1&go=true"},
  };
  for (const row& r : rows) {
    v->answer_at_once = false;
    element* f = form_page(std::string("<div id=form ") + r.form_attrs +
                           "><input name=a value=1><button id=go name=go type=submit>g</button></div>"
                           "<frame id=g name=f1></frame>");
    v->queued.clear();
    click(el("go"));
    EXPECT_EQ(last_request(), r.request) << r.why;
    // The script method submits without a button.
    v->queued.clear();
    tool::value result;
    ASSERT_TRUE(form(f)->call_method(*v, f, "submit", nullptr, 0, result)) << r.why;
    std::string by_script = r.request;
    const size_t go = by_script.find("&go=true");
    if (go != std::string::npos) by_script.erase(go);
    EXPECT_EQ(last_request(), by_script) << r.why;
    TearDown();
    SetUp();
    frames.clear();
  }
}

// A form in a frame's document: no target sends the answer to that frame,
// "_parent" to the document holding it.
TEST_F(FormTest, TargetsFromAFrame) {
  page("<frame id=f></frame>", "file:///site/page.htm");
  ASSERT_TRUE(frame()->load_html(*v,
                                 tool::value(tool::ustring(u"<div id=form action=/x><input name=a value=1></div>"
                                                           "<div id=up action=/y target=_parent></div>")),
                                 u"http://peer/in.htm"));
  v->answer_at_once = false;
  for (const char* id : {"form", "up"}) {
    element* f = sub()->find_by_id(tool::ustring(tool::string(id)));
    give(f, "form");
    v->queued.clear();
    tool::value result;
    ASSERT_TRUE(form(f)->call_method(*v, f, "submit", nullptr, 0, result));
    ASSERT_EQ(v->queued.size(), 1u) << id;
    element* dst = v->queued.back()->dst.ptr();
    EXPECT_EQ(dst, std::string(id) == "form" ? el("f") : static_cast<element*>(doc.ptr())) << id;
  }
}

// A multipart body: text parts, and a file part only for a file input's own
// path in a trusted document; any other path-like value goes as text.
TEST_F(FormTest, MultipartAndFilePaths) {
  const std::string folder = dravin_test::temp_dir("form_files");
  const std::string file = folder + "/up.txt";
  std::ofstream(file) << "FILE-BYTES";
  struct row {
    const char* why;
    const char* page_url;
    int type;
    bool file_part;
  } rows[] = {
      {"a file input of a trusted page", "file:///site/page.htm", html::CTL_FILE_INPUT, true},
      {"a script value claiming a path", "file:///site/page.htm", CTL_NO_TYPE, false},
      {"a file input of a network page", "http://peer/page.htm", html::CTL_FILE_INPUT, false},
  };
  for (const row& r : rows) {
    v->answer_at_once = false;
    element* f = form_page(
        "<div id=form action=\"http://peer/form\" enctype=\"multipart/form-data\">"
        "<input name=t value=\"h\u00e9\"><span id=up name=up></span></div>",
        r.page_url);
    tool::handle<ctl> control =
        new fixed_control(r.type, tool::value(tool::ustring(tool::string(file.c_str())), behavior::FILE_PATH_UNITS));
    el("up")->behaviors = control;
    v->queued.clear();
    tool::value result;
    ASSERT_TRUE(form(f)->call_method(*v, f, "submit", nullptr, 0, result)) << r.why;
    ASSERT_EQ(v->queued.size(), 1u) << r.why;
    const tool::handle<request>& rq = v->queued.back();
    EXPECT_EQ(std::string(rq->method.c_str()), "POST") << r.why;
    EXPECT_EQ(std::string(rq->mime_type.c_str()).rfind("multipart/form-data; boundary=", 0), 0u) << r.why;
    const std::string body(reinterpret_cast<const char*>(rq->data.head()), size_t(rq->data.size()));
    EXPECT_NE(body.find("name=\"t\"\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nh\xc3\xa9\r\n"),
              std::string::npos)
        << r.why << "\n"
        << body;
    EXPECT_EQ(body.find("FILE-BYTES") != std::string::npos, r.file_part) << r.why << "\n" << body;
    EXPECT_EQ(body.find("filename=\"up.txt\"") != std::string::npos, r.file_part) << r.why;
    TearDown();
    SetUp();
    frames.clear();
  }
}

// Enter clicks the default button, Escape the cancel button; a key some
// control took (the handled flag) or a sinking one does nothing.
TEST_F(FormTest, DefaultAndCancelButtons) {
  v->answer_at_once = false;
  element* f = form_page(
      "<div id=form action=/x><input id=a name=a value=1>"
      "<button id=ok role=default-button type=submit>ok</button>"
      "<button id=no role=cancel-button type=reset>no</button></div>");
  struct row {
    uint32_t word;
    uint32_t key;
    bool handled;
    const char* request;
    const char* value;
  } rows[] = {
      {0, 257, true, "GET http://peer/x [window] a=1", "{a:1}"},
      {0, 335, true, "GET http://peer/x [window] a=1", "{a:1}"},
      {0x8000, 257, false, "none", "{a:1}"},
      {0x10000, 257, false, "none", "{a:1}"},
      {0, 256, true, "none", "{a:1}"},
      {0, 65, false, "none", "{a:5}"},
  };
  for (const row& r : rows) {
    v->queued.clear();
    el("a")->set_value(v, tool::value(tool::ustring(u"5")), false);
    if (r.key != 256 && std::string(r.value) == "{a:1}") el("a")->set_value(v, tool::value(tool::ustring(u"1")), false);
    event_key key(el("a"), r.word, r.key, 0);
    EXPECT_EQ(form(f)->on_key(*v, f, key), r.handled) << r.key;
    deliver_posted();
    EXPECT_EQ(last_request(), r.request) << r.key;
    tool::value val;
    form(f)->get_value(*v, f, val);
    EXPECT_EQ(show(val), r.value) << r.key;
  }
}

// The loopback peer receives what the form sends: the query of a GET, the
// urlencoded body of a POST, the parts of a multipart body (a file's bytes
// arrive whole).
TEST_F(FormTest, ThePeerGetsTheSubmission) {
  static dravin_test::child peer;
  static const int port =
      dravin_test::start_port_peer(peer, {"/usr/bin/python3", dravin_test::support_file("fetch_peer.py")});
  ASSERT_GT(port, 0) << "python3 could not start the peer";
  http::set_use_internal_client(true);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  const std::string folder = dravin_test::temp_dir("form_peer");
  std::ofstream(folder + "/up.bin", std::ios::binary) << std::string(70000, 'x');
  struct row {
    const char* why;
    const char* attrs;  // of the form; the action's path follows the base
    const char* answer_has;
  } rows[] = {
      {"GET carries the values in the query", "action=\"/echo\" method=get", "/echo?a=1&b=x%20y\", \"headers\""},
      {"POST in upper case sends a body", "action=\"/echo\" method=POST", "\"method\": \"POST\""},
      {"multipart parts and a file", "action=\"/form\" enctype=\"multipart/form-data\"",
       "{\"name\": \"f\", \"filename\": \"up.bin\", \"type\": \"application/octet-stream\", \"md5\": \""},
  };
  for (const row& r : rows) {
    v->answer_at_once = false;
    element* f = form_page(std::string("<div id=form ") + r.attrs +
                               "><input name=a value=1><input name=b value=\"x y\"><span id=up name=f></span></div>",
                           "file:///site/page.htm");
    f->attributes.set(
        symbol_v(gool::symbol_of(tool::make_slice("action")).val()),
        tool::ustring(tool::string(
            (base +
             tool::string(f->attributes.get(symbol_v(gool::symbol_of(tool::make_slice("action")).val()))).c_str())
                .c_str())));
    if (std::string(r.why).find("file") != std::string::npos)
      el("up")->behaviors = new fixed_control(
          html::CTL_FILE_INPUT,
          tool::value(tool::ustring(tool::string((folder + "/up.bin").c_str())), behavior::FILE_PATH_UNITS));
    v->queued.clear();
    tool::value result;
    ASSERT_TRUE(form(f)->call_method(*v, f, "submit", nullptr, 0, result)) << r.why;
    ASSERT_EQ(v->queued.size(), 1u) << r.why;
    const tool::handle<request> rq = v->queued.back();
    v->queued.clear();
    v->load_request(rq);
    ASSERT_TRUE(dravin_test::run_until(tool::async::dispatch::current(), [&] { return rq->done.load() != 0; }))
        << r.why;
    // The answer becomes the view's document, whose load stops the view's
    // pending requests: it is in before the next row asks.
    ASSERT_TRUE(dravin_test::run_until(tool::async::dispatch::current(), [&] { return rq->consumed; })) << r.why;
    const std::string answer(reinterpret_cast<const char*>(rq->data.head()), size_t(rq->data.size()));
    EXPECT_NE(answer.find(r.answer_has), std::string::npos) << r.why << "\n" << answer;
    if (std::string(r.why).find("file") != std::string::npos) {
      EXPECT_NE(answer.find("\"size\": 70000"), std::string::npos) << answer;
    }
    if (std::string(r.why).find("POST") != std::string::npos) {
      EXPECT_NE(answer.find("\"body\": \"a=1&b=x%20y\""), std::string::npos) << answer;
    }
    TearDown();
    SetUp();
    frames.clear();
  }
}

}  // namespace
