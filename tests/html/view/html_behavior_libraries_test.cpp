// Behavior libraries: names of the form behavior:library load a shared
// object of the program's folder once per process, for trusted documents
// and bare file names only.
#include "engine/html/view/html_behavior_libraries.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/markup_support.h"

namespace {

// A library beside the test program, opened by the test itself to read
// what the library recorded (the same file gives the same module).
std::string beside_program(const char* file) {
  return std::string(tool::to_utf8(tool::get_home_dir(tool::ustring(tool::string(file)))).c_str());
}
int init_calls(const char* file) {
  void* h = dlopen(beside_program(file).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!h) return -1;
  auto f = reinterpret_cast<int (*)()>(dlsym(h, "testlib_init_calls"));
  const int n = f ? f() : -1;
  dlclose(h);
  return n;
}
std::string last_name(const char* file) {
  void* h = dlopen(beside_program(file).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!h) return "(not loaded)";
  auto f = reinterpret_cast<const char* (*)()>(dlsym(h, "testlib_last_name"));
  std::string s = f ? f() : "?";
  dlclose(h);
  return s;
}

class BehaviorLibraries : public ::testing::Test {
 protected:
  tool::handle<html::element> element_of(const std::string& url) {
    tool::handle<html::document> d = dravin_test::parse("<p id=x>p</p>", nullptr, url);
    docs.push_back(d);
    return tool::handle<html::element>(d->find_by_id(tool::ustring(u"x")));
  }
  tool::handle<html::ctl> make(const char* name, const std::string& url = "file:///page.htm") {
    return html::create_library_behavior(element_of(url), tool::make_slice(name));
  }
  std::vector<tool::handle<html::document>> docs;
};

TEST_F(BehaviorLibraries, ALibraryIsOpenedOncePerProcess) {
  const int opens = html::behavior_library_opens();
  tool::handle<html::ctl> clock = make("clock:testlib");
  ASSERT_TRUE(clock);
  EXPECT_EQ(std::string(clock->get_behavior_name().c_str()), "clock");
  EXPECT_TRUE(clock->is_subscribed(0x8000));  // every group of 0xFFFF
  EXPECT_EQ(html::behavior_library_opens(), opens + 1);
  tool::handle<html::ctl> dial = make("dial:testlib");
  EXPECT_TRUE(dial);
  EXPECT_TRUE(make(":testlib"));  // the empty behavior name is asked for
  EXPECT_EQ(last_name("testlib.so"), "");
  EXPECT_FALSE(make("noproc:testlib"));  // a yes without a procedure
  EXPECT_FALSE(make("gauge:testlib"));
  EXPECT_EQ(html::behavior_library_opens(), opens + 1);
  EXPECT_EQ(init_calls("testlib.so"), 1);
  // A name ending in the suffix gets no second one: another table entry,
  // the same file (its init runs again for the new name).
  EXPECT_TRUE(make("clock:testlib.so"));
  EXPECT_EQ(html::behavior_library_opens(), opens + 2);
  EXPECT_EQ(init_calls("testlib.so"), 2);
}

TEST_F(BehaviorLibraries, TheLibraryIsEverythingAfterTheFirstColon) {
  EXPECT_TRUE(make("dial:testlib:two"));
  EXPECT_EQ(last_name("testlib:two.so"), "dial");
  EXPECT_FALSE(make("noname"));  // no colon: not a library name
}

TEST_F(BehaviorLibraries, FailedLibrariesAreNeverTriedAgain) {
  const int opens = html::behavior_library_opens();
  EXPECT_FALSE(make("x:testlib_noinit"));
  EXPECT_FALSE(make("y:testlib_noinit"));
  EXPECT_FALSE(make("x:no_such_library"));
  EXPECT_FALSE(make("x:no_such_library"));
  EXPECT_EQ(html::behavior_library_opens(), opens + 2);
  // The module without the export was released again.
  EXPECT_EQ(dlopen(beside_program("testlib_noinit.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(BehaviorLibraries, PathsAndUntrustedDocumentsAreRefused) {
  const std::string abs = "clock:" + beside_program("testlib");
  struct row {
    std::string name;
    std::string url;
  } rows[] = {
      {abs, "file:///page.htm"},
      {"clock:../html/testlib", "file:///page.htm"},
      {"clock:sub\\testlib", "file:///page.htm"},
      {"clock:.", "file:///page.htm"},
      {"clock:", "file:///page.htm"},
      {"clock:testlib", "http://127.0.0.1:8080/page.htm"},
      {"clock:testlib", "data:text/html,<p>"},
  };
  const int opens = html::behavior_library_opens();
  for (const row& r : rows) {
    dravin_test::diagnostics diag;
    EXPECT_FALSE(make(r.name.c_str(), r.url)) << r.name << " " << r.url;
    ASSERT_EQ(diag.lines.size(), 1u) << r.name << " " << r.url;
    EXPECT_NE(diag.lines[0].find("refused"), std::string::npos) << diag.lines[0];
  }
  EXPECT_EQ(html::behavior_library_opens(), opens);
}

TEST_F(BehaviorLibraries, TheViewAsksTheLibraryAfterTheRegistry) {
  tool::handle<html::headless_view> v = new html::headless_view();
  tool::handle<html::element> p = element_of("file:///page.htm");
  tool::handle<html::ctl> b = v->create_behavior(p, tool::make_slice("clock:testlib"));
  ASSERT_TRUE(b);
  EXPECT_EQ(std::string(b->get_behavior_name().c_str()), "clock");
  EXPECT_FALSE(v->create_behavior(p, tool::make_slice("no-callback")));
}

}  // namespace
