// The view's loading slot: built-in resources, data URLs, local files and
// zip documents, "home:" files, the refusals of documents from the network,
// unknown schemes, and remote URLs with no client to take them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_pump.h"
#include "engine/html/resources/html_trust.h"
#include "engine/tool/tl_sysinfo.h"
#include "tests/support/programs.h"
#include "tests/support/test_view.h"

namespace {

std::string text_of(const tool::array<unsigned char>& a) {
  return std::string(reinterpret_cast<const char*>(a.head()), size_t(a.size()));
}

// A view whose requests belong to, and are made by, a document the test
// chooses.
struct pump_view : dravin_test::test_view {
  tool::handle<html::document> owner;
  html::document* request_document(html::request*) override { return owner; }
};

struct loaded {
  bool finished = false;  // load_request's answer
  bool delivered = false;
  tool::handle<html::request> rq;
};

loaded load(pump_view* v, const std::string& url, int type = html::REQUEST_DATA) {
  loaded l;
  l.rq = new html::request(tool::string(url.c_str()), type);
  l.rq->doc = v->owner;
  l.rq->add_callback([&l](html::request*) { return l.delivered = true; });
  l.finished = v->load_request(l.rq);
  return l;
}

struct Pump : testing::Test {
  tool::handle<pump_view> view = new pump_view();
  void SetUp() override {
    html::builtin_resource_hook = [](const tool::string& name) {
      tool::array<unsigned char> out;
      if (name == "master.css") out.push(reinterpret_cast<const unsigned char*>("p{}"), 3);
      return out;
    };
  }
  void TearDown() override { html::builtin_resource_hook = nullptr; }
};

// Every local answer is delivered, failures included, so callbacks always run.
TEST_F(Pump, LocalSchemes) {
  struct row {
    const char* url;
    bool succeeded;
    int status;
    const char* data;
    const char* mime;
  } rows[] = {
      {"dravin:master.css", true, 200, "p{}", ""},
      {"dravin:absent.css", false, 404, "", ""},
      {"data:text/plain;base64,SGk=", true, 200, "Hi", "text/plain"},
      {"data:text/plain,a%20b", true, 200, "a b", "text/plain"},
      {"data:,A%20brief%20note", true, 200, "A brief note", ""},
      {"data:text/plain,", true, 200, "", "text/plain"},                   // empty is an empty success
      {"data:text/plain;base64,S@G", false, 400, "", ""},                  // undecodable
      {"data:text/plain;x=base64,SGk=", true, 200, "SGk=", "text/plain"},  // ";base64" only as the last token
      {"res:icon.png", false, 404, "", ""},
      {"gopher-like:thing", false, 404, "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.url);
    loaded l = load(view, r.url);
    EXPECT_TRUE(l.finished);
    EXPECT_TRUE(l.delivered);
    EXPECT_EQ(l.rq->succeeded, r.succeeded);
    EXPECT_EQ(l.rq->status, r.status);
    EXPECT_EQ(text_of(l.rq->data), r.data);
    if (r.succeeded) {
      EXPECT_STREQ(l.rq->mime_type.c_str(), r.mime);
    }
  }
}

struct temp_dir {
  std::string path;
  temp_dir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravin-pump-XXXXXX";
    path = mkdtemp(t.data()) ? t : std::string();
  }
  ~temp_dir() {
    std::string out;
    if (!path.empty()) dravin_test::program_output("rm -rf '" + path + "'", out);
  }
};

// Local files, a missing one, and zip archives opened as documents.
TEST_F(Pump, FilesAndZipDocuments) {
  temp_dir dir;
  ASSERT_FALSE(dir.path.empty());
  std::string out;
  ASSERT_EQ(dravin_test::program_output(
                "cd '" + dir.path +
                    "' && printf plain > a.txt && python3 -c \"import zipfile;"
                    "z=zipfile.ZipFile('app.zip','w');z.writestr('main.htm','main');z.writestr('index.htm','index');"
                    "z.writestr('page.htm','page');z.writestr('sub/','');z.close()\"",
                out),
            0);
  const std::string base = "file://" + dir.path;
  struct row {
    std::string url;
    int type;
    bool succeeded;
    int status;
    std::string data;
    std::string content_url;
  } rows[] = {
      {base + "/a.txt", html::REQUEST_DATA, true, 200, "plain", ""},
      {base + "/missing.txt", html::REQUEST_DATA, false, ENOENT, "", ""},
      {base + "/app.zip", html::REQUEST_DOCUMENT, true, 200, "index", base + "/app.zip/index.htm"},
      {base + "/app.zip#page.htm", html::REQUEST_DOCUMENT, true, 200, "page", base + "/app.zip/page.htm"},
      {base + "/app.zip#sub/", html::REQUEST_DOCUMENT, true, 200, "index", base + "/app.zip/index.htm"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.url);
    loaded l = load(view, r.url, r.type);
    EXPECT_TRUE(l.finished);
    EXPECT_TRUE(l.delivered);
    EXPECT_EQ(l.rq->succeeded, r.succeeded);
    EXPECT_EQ(l.rq->status, r.status);
    EXPECT_EQ(text_of(l.rq->data), r.data);
    EXPECT_EQ(std::string(l.rq->content_url.c_str()), r.content_url);
  }
  // The opened archive is mounted: its other items load from the view.
  loaded item = load(view, base + "/app.zip/main.htm");
  EXPECT_TRUE(item.rq->succeeded);
  EXPECT_EQ(text_of(item.rq->data), "main");
}

// What is not a regular file is refused without waiting: a FIFO no
// program writes to held the window's thread in its open until one came.
// A guard opens the FIFO's other end after 20 s, so that a load that
// waits ends, and fails the test, instead of hanging it.
TEST_F(Pump, NoWaitForWhatIsNoRegularFile) {
  temp_dir dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string fifo = dir.path + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct row {
    std::string url;
    int status;
  } rows[] = {
      {"file://" + fifo, EINVAL},
      {fifo, EINVAL},
      {"file://" + dir.path, EISDIR},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.url);
    std::mutex m;
    std::condition_variable cv;
    bool returned = false, guard_opened = false;
    std::thread guard([&] {
      std::unique_lock<std::mutex> lock(m);
      if (cv.wait_for(lock, std::chrono::seconds(20), [&] { return returned; })) return;
      guard_opened = true;
      lock.unlock();
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    });
    loaded l = load(view, r.url);
    {
      std::lock_guard<std::mutex> lock(m);
      returned = true;
    }
    cv.notify_all();
    guard.join();
    EXPECT_FALSE(guard_opened) << "the load waited for a writer";
    EXPECT_TRUE(l.finished);
    EXPECT_TRUE(l.delivered);
    EXPECT_FALSE(l.rq->succeeded);
    EXPECT_EQ(l.rq->status, r.status);
  }
}

// "home:" files stay inside the executable's folder, and documents the
// engine does not trust load neither local nor "home:" files.
TEST_F(Pump, HomeAndRemoteDocuments) {
  const std::string home = tool::string(tool::get_home_dir(tool::ustring())).c_str();
  const std::string probe = home + "/pump_home_probe.txt";
  FILE* f = std::fopen(probe.c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs("home", f);
  std::fclose(f);
  struct row {
    const char* url;
    const char* document;
    bool succeeded;
    int status;
  } rows[] = {
      {"home://pump_home_probe.txt", "file:///app/main.htm", true, 200},
      {"home://x/../pump_home_probe.txt", "file:///app/main.htm", true, 200},
      {"home://..%2Fpump_home_probe.txt", "file:///app/main.htm", false, EACCES},
      {"home://x/..%2F..%2Fetc/passwd", "file:///app/main.htm", false, EACCES},
      {"home://pump_home_probe.txt", "http://example.com/page.htm", false, EACCES},
      {"file:///etc/hostname", "http://example.com/page.htm", false, EACCES},
      {"file:///etc/hostname", "https://example.com:8443/page.htm", false, EACCES},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.url) + " from " + r.document);
    view->owner = new html::document(tool::string(r.document), html::tag::T_HTML);
    loaded l = load(view, r.url);
    EXPECT_TRUE(l.delivered);
    EXPECT_EQ(l.rq->succeeded, r.succeeded);
    EXPECT_EQ(l.rq->status, r.status);
    if (r.succeeded) {
      EXPECT_EQ(text_of(l.rq->data), "home");
    }
  }
  std::remove(probe.c_str());
}

// One rule for every requester and every kind of request: the machine's
// files are read for the application and for the documents the engine
// trusts, whatever their URL looks like, and for no other.
TEST_F(Pump, LocalFilesOnlyForTrustedRequesters) {
  temp_dir dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string file = dir.path + "/secret.txt";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs("secret", f);
  std::fclose(f);
  auto made = [](const char* url, html::trust t) {
    tool::handle<html::document> d = new html::document(tool::string(url), html::tag::T_HTML);
    d->trust_level = t;
    return d;
  };
  using html::trust;
  struct row {
    tool::handle<html::document> requester;
    trust limit;
    bool served;
    const char* why;
  } rows[] = {
      {nullptr, trust::trusted, true, "the application's own request"},
      {made("file:///app/main.htm", trust::trusted), trust::trusted, true, "a local document"},
      {made("", trust::trusted), trust::trusted, true, "text the host handed over"},
      {made("data:text/html,<p>", trust::untrusted), trust::untrusted, false, "a data: document"},
      {made("about:blank", trust::untrusted), trust::trusted, false, "an about: page a remote document made"},
      {made("", trust::untrusted), trust::trusted, false, "a window's text from a remote document"},
      {made("file:///app/x.htm", trust::untrusted), trust::trusted, false,
       "a local URL opened by a remote document keeps its opener's trust"},
      {made("http://127.0.0.1:8080/page.htm", trust::untrusted), trust::trusted, false, "a loopback server"},
      {nullptr, trust::untrusted, false, "a script whose remote document is gone"},
  };
  const int kinds[] = {html::REQUEST_DATA, html::REQUEST_DOCUMENT, html::REQUEST_IMAGE, html::REQUEST_STYLE,
                       html::REQUEST_SCRIPT};
  for (const row& r : rows) {
    for (const std::string& url : {"file://" + file, file}) {
      for (int kind : kinds) {
        SCOPED_TRACE(url + " as " + html::request_type_name(kind) + ": " + r.why);
        view->owner = nullptr;
        loaded l;
        l.rq = new html::request(tool::string(url.c_str()), kind);
        l.rq->doc = r.requester;
        l.rq->trust_limit = r.limit;
        l.rq->add_callback([&l](html::request*) { return l.delivered = true; });
        l.finished = view->load_request(l.rq);
        EXPECT_TRUE(l.delivered);
        EXPECT_EQ(l.rq->succeeded, r.served);
        EXPECT_EQ(l.rq->status, r.served ? 200 : EACCES);
        EXPECT_EQ(text_of(l.rq->data), r.served ? "secret" : "");
      }
    }
  }
}

// The application's own archive and resource table, like the machine's
// files, go to no requester the engine does not trust: the refusal comes
// before the view's archives or the host are asked, since either would
// answer anyone. Trusted requesters still get them.
TEST_F(Pump, TheApplicationsOwnResourcesOnlyForTrustedRequesters) {
  struct app_view : pump_view {
    int asked = 0;
    bool serve_from_view_archives(const tool::string& url, tool::array<unsigned char>& bytes) override {
      if (!url.chars().starts_with(tool::make_slice("this://app/"))) return false;
      ++asked;
      bytes.push(reinterpret_cast<const unsigned char*>("app"), 3);
      return true;
    }
    int host_load_data(html::request* rq) override {
      if (!rq->url.chars().starts_with(tool::make_slice("res:"))) return -1;
      ++asked;
      rq->data.push(reinterpret_cast<const unsigned char*>("app"), 3);
      rq->status = 200;
      return 1;
    }
  };
  struct row {
    const char* url;
    const char* document;
    bool served;
  } rows[] = {
      {"this://app/main.htm", "file:///app/main.htm", true},
      {"res:main.htm", "file:///app/main.htm", true},
      {"this://app/main.htm", "http://127.0.0.1:8080/page.htm", false},
      {"THIS://app/main.htm", "https://example.com/page.htm", false},
      {"res:main.htm", "http://example.com/page.htm", false},
      {"this://app/main.htm", "data:text/html,<p>", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.url) + " from " + r.document);
    tool::handle<app_view> v = new app_view();
    v->owner = new html::document(tool::string(r.document), html::tag::T_HTML);
    v->owner->trust_level = html::content_trust(tool::make_slice(r.document), html::trust::trusted);
    loaded l = load(v, r.url);
    EXPECT_TRUE(l.delivered);
    EXPECT_EQ(l.rq->succeeded, r.served);
    EXPECT_EQ(l.rq->status, r.served ? 200 : EACCES);
    EXPECT_EQ(text_of(l.rq->data), r.served ? "app" : "");
    EXPECT_EQ(v->asked, r.served ? 1 : 0) << "asked of the archives or the host";
  }
}

// URL aliases: the most recently added prefix that matches wins; the
// document's archives answer before anything else local.
TEST_F(Pump, AliasesAndDocumentArchives) {
  struct row {
    const char* first;
    const char* second;
    const char* want;
  } rows[] = {
      {"app:", "app:img/", "mem://img/a.png"},
      {"app:img/", "app:", "mem://root/img/a.png"},
  };
  for (const row& r : rows) {
    tool::handle<html::document> d = new html::document(tool::string("file:///a.htm"), html::tag::T_HTML);
    auto target = [](const char* prefix) {
      return tool::string(std::string(prefix) == "app:" ? "mem://root/" : "mem://img/");
    };
    d->url_aliases[tool::string(r.first)] = target(r.first);
    d->url_aliases[tool::string(r.second)] = target(r.second);
    EXPECT_STREQ(d->map_url_alias(tool::string("app:img/a.png")).c_str(), r.want);
    EXPECT_STREQ(d->map_url_alias(tool::string("other:x")).c_str(), "other:x");
  }
}

// A remote URL with no HTTP client to take it fails with -1, delivered.
TEST_F(Pump, NoClientGivesMinusOne) {
  html::net_settings& s = html::network_settings();
  const bool was = s.use_internal_http;
  s.use_internal_http = true;
  html::client_installer before = html::set_internal_client_installer(nullptr);
  tool::handle<html::request> rq = new html::request(tool::string("http://127.0.0.1:9/"), html::REQUEST_DATA);
  bool delivered = false;
  rq->add_callback([&](html::request*) { return delivered = true; });
  EXPECT_FALSE(view->load_request(rq));
  EXPECT_EQ(rq->status, -1);
  EXPECT_FALSE(rq->succeeded);
  tool::async::dispatch* d = tool::async::dispatch::current();
  for (int i = 0; i < 50 && !delivered; ++i) d->drain();
  EXPECT_TRUE(delivered);
  html::set_internal_client_installer(before);
  s.use_internal_http = was;
}

// A request that completes later marks its element busy and incomplete and
// counts in its document until it is delivered, a failure included.
TEST_F(Pump, PendingBookkeeping) {
  html::net_settings& s = html::network_settings();
  const bool was = s.use_internal_http;
  s.use_internal_http = true;
  html::client_installer before = html::set_internal_client_installer(nullptr);
  tool::handle<html::document> d = new html::document(tool::string("file:///a.htm"), html::tag::T_HTML);
  tool::handle<html::request> rq = new html::request(tool::string("http://127.0.0.1:9/c.cur"), html::REQUEST_CURSOR);
  rq->dst = d.ptr();
  EXPECT_FALSE(view->load_request(rq));
  EXPECT_TRUE(d->has_state(html::ui_state(html::STATE_BUSY)));
  EXPECT_TRUE(d->has_state(html::ui_state(html::STATE_INCOMPLETE)));
  EXPECT_EQ(d->pending_requests.val(), 1);
  tool::async::dispatch* q = tool::async::dispatch::current();
  for (int i = 0; i < 50 && !rq->consumed; ++i) q->drain();
  EXPECT_TRUE(rq->consumed);  // the document took it
  EXPECT_FALSE(d->has_state(html::ui_state(html::STATE_BUSY)));
  EXPECT_EQ(d->pending_requests.val(), 0);
  html::set_internal_client_installer(before);
  s.use_internal_http = was;
}

TEST(UserAgent, DefaultAndReplacement) {
  html::set_user_agent(tool::string());
  const std::string ua = html::user_agent().c_str();
  EXPECT_EQ(ua.rfind("Dravin.JS/1.0.0.1 (Linux;Linux;", 0), 0u) << ua;
  EXPECT_EQ(ua.back(), ')');
  html::set_user_agent(tool::string("Custom/1"));
  EXPECT_STREQ(html::user_agent().c_str(), "Custom/1");
  html::set_user_agent(tool::string());
  EXPECT_EQ(std::string(html::user_agent().c_str()), ua);
}

}  // namespace
