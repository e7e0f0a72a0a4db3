// The file-system monitor in a temporary folder.
#include "engine/tool/tl_fs_monitor.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/run_until.h"

using dravin_test::run_for;
using dravin_test::run_until;
using tool::async::dispatch;

namespace {

struct event {
  std::u16string name;
  bool change, rename;
};

// Records what the monitor reports. The alive counter belongs to the test and has to outlive the
// watcher, whose destructor still writes to it.
struct watcher : tool::filesystem::monitor {
  std::vector<event> events;
  std::vector<int> errors;
  int* alive = nullptr;
  explicit watcher(dispatch* d, int* a = nullptr) : monitor(d), alive(a) {
    if (alive) ++*alive;
  }
  ~watcher() override {
    if (alive) --*alive;
  }
  void stop() override { monitor::stop(); }
  void on_change(const tool::ustring& name, bool change, bool rename) override {
    events.push_back({std::u16string(name.c_str(), size_t(name.length())), change, rename});
  }
  void on_error(int32_t code) override { errors.push_back(code); }
  // A false argument means that the flag does not matter, not that it must be unset: saw(name,
  // false, false) accepts any event with that name.
  bool saw(const std::u16string& name, bool change, bool rename) const {
    for (const event& e : events)
      if (e.name == name && (!change || e.change) && (!rename || e.rename)) return true;
    return false;
  }
};

struct temp_folder {
  std::string path;
  temp_folder() {
    const char* tmp = getenv("TMPDIR");
    std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravin-monitor-XXXXXX";
    // The path is empty if the folder could not be created.
    path = mkdtemp(t.data()) ? t : std::string();
  }
  ~temp_folder() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string at(const char* name) const { return path + "/" + name; }
  tool::ustring wide() const { return tool::ustring(tool::string(path.c_str())); }
};

void write_file(const std::string& path, const char* text, const char* mode = "w") {
  FILE* f = std::fopen(path.c_str(), mode);
  // A failed assertion here returns from this helper only; the calling test goes on.
  ASSERT_TRUE(f);
  std::fputs(text, f);
  std::fclose(f);
}

}  // namespace

TEST(FsMonitor, ReportsEditsAndRenamesButNotSubfolders) {
  temp_folder dir;
  ASSERT_FALSE(dir.path.empty());
  write_file(dir.at("a.txt"), "one");
  ASSERT_EQ(::mkdir(dir.at("sub").c_str(), 0700), 0);
  write_file(dir.at("sub/c.txt"), "one");
  dispatch* d = dispatch::current();
  tool::handle<watcher> w(new watcher(d));
  ASSERT_EQ(w->start(dir.wide()), 0);
  EXPECT_TRUE(w->is_active());

  // Appends, so the file stays the same one and the event is a change, not a rename.
  write_file(dir.at("a.txt"), "two", "a");
  ASSERT_TRUE(run_until(
      d, [&] { return w->saw(u"a.txt", true, false); }, 5000));
  ASSERT_EQ(std::rename(dir.at("a.txt").c_str(), dir.at("b.txt").c_str()), 0);
  // A rename is reported under both names, the old and the new, possibly in separate events.
  ASSERT_TRUE(run_until(
      d, [&] { return w->saw(u"a.txt", false, true) && w->saw(u"b.txt", false, true); }, 5000));

  // Drops the earlier events, so what is checked below can come only from the write in the
  // subfolder.
  w->events.clear();
  write_file(dir.at("sub/c.txt"), "two", "a");
  // There is no event to wait for, so the loop runs for a fixed time to let an unwanted one
  // arrive.
  run_for(d, 200);
  EXPECT_FALSE(w->saw(u"c.txt", false, false));
  EXPECT_TRUE(w->errors.empty());

  w->stop();
  EXPECT_FALSE(w->is_active());
  // Stopping ends the watch at once, but the handle closes through the loop, so the monitor is
  // dead only after the loop has run.
  ASSERT_TRUE(run_until(
      d, [&] { return w->is_dead(); }, 5000));
}

TEST(FsMonitor, StartsAgainWithAFreshHandleAndRefusesMissingPaths) {
  temp_folder one, two;
  dispatch* d = dispatch::current();
  tool::handle<watcher> w(new watcher(d));
  EXPECT_TRUE(w->is_dead());  // nothing opened before the first start
  // The failed start returns the libuv code and leaves the monitor able to start again.
  EXPECT_EQ(w->start(tool::ustring(tool::string((one.path + "/missing").c_str()))), UV_ENOENT);
  ASSERT_EQ(w->start(one.wide()), 0);
  ASSERT_EQ(w->start(two.wide()), 0);  // the first watch ends
  write_file(one.at("x"), "1");
  write_file(two.at("y"), "1");
  // x was written before y, so once y has been reported, an event for x would be due as well; the
  // short extra run gives it more time.
  ASSERT_TRUE(run_until(
      d, [&] { return w->saw(u"y", false, false); }, 5000));
  run_for(d, 100);
  EXPECT_FALSE(w->saw(u"x", false, false));
  w->stop();
  ASSERT_TRUE(run_until(
      d, [&] { return w->is_dead(); }, 5000));
}

TEST(FsMonitor, ReleasingTheLastReferenceStopsTheWatch) {
  temp_folder dir;
  dispatch* d = dispatch::current();
  int alive = 0;
  {
    tool::handle<watcher> w(new watcher(d, &alive));
    // The handle's scope ends with the watch still active and no call to stop. The object cannot
    // go at that point, since its open handle must first close on the loop; alive falls to 0 after
    // that.
    ASSERT_EQ(w->start(dir.wide()), 0);
  }
  ASSERT_TRUE(run_until(
      d, [&] { return alive == 0; }, 5000));
  // A monitor that never watched is dead at once.
  { tool::handle<watcher> idle(new watcher(d, &alive)); }
  ASSERT_TRUE(run_until(
      d, [&] { return alive == 0; }, 5000));
}
