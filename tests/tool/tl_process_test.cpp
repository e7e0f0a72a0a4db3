// Child processes over the dispatcher: pipes, UTF-8 across reads, exit and
// kill.
#include "engine/tool/tl_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/tool/tl_ustring.h"
#include "tests/support/default_sigpipe.h"
#include "tests/support/run_until.h"

using dravin_test::run_until;
using tool::async::dispatch;

namespace {

// A process that records what it is told.
struct child : tool::process {
  std::u16string out, err;
  std::vector<int32_t> written;
  bool terminated = false;
  int32_t end_status = 0;
  size_t out_at_end = 0, err_at_end = 0;
  explicit child(dispatch* d) : process(d) {}
  void on_stdout(tool::slice<char16_t> t) override { out.append(t.start, t.length); }
  void on_stderr(tool::slice<char16_t> t) override { err.append(t.start, t.length); }
  void on_stdin_written(int32_t s) override { written.push_back(s); }
  void on_terminated(int32_t s) override {
    terminated = true;
    end_status = s;
    out_at_end = out.size();
    err_at_end = err.size();
  }
};

tool::array<tool::ustring> args(std::initializer_list<const char16_t*> list) {
  tool::array<tool::ustring> a;
  for (const char16_t* s : list) a.push(tool::ustring(s));
  return a;
}

// Starts a child and waits for its end.
tool::handle<child> run(const char16_t* program, std::initializer_list<const char16_t*> arguments) {
  dispatch* d = dispatch::current();
  tool::handle<child> c(new child(d));
  EXPECT_TRUE(c->start(tool::ustring(program), args(arguments), false));
  EXPECT_TRUE(run_until(d, [&] { return c->terminated && c->is_dead(); }));
  return c;
}

}  // namespace

TEST(Process, CatEchoesMultiByteTextAcrossWrites) {
  dispatch* d = dispatch::current();
  tool::handle<child> c(new child(d));
  ASSERT_TRUE(c->start(tool::ustring(u"cat"), tool::slice<tool::ustring>(), false));
  const std::u16string pieces[] = {u"h\u00e9", u"\u20ac\U0001F600", u"\u00fcber\n"};
  std::u16string all;
  for (const std::u16string& p : pieces) {
    ASSERT_TRUE(c->send(tool::slice<char16_t>(p.data(), uint32_t(p.size()))));
    // One write at a time: a second one before the first completed is refused.
    EXPECT_FALSE(c->send(tool::make_slice(u"x")));
    ASSERT_TRUE(run_until(d, [&] { return c->written.size() == size_t(&p - pieces + 1); }));
    all += p;
  }
  EXPECT_EQ(c->written, (std::vector<int32_t>{0, 0, 0}));
  ASSERT_TRUE(run_until(d, [&] { return c->out == all; }));
  // cat waits for the end of its input: stop kills it.
  EXPECT_TRUE(c->is_active());
  c->stop();
  ASSERT_TRUE(run_until(d, [&] { return c->terminated && c->is_dead(); }));
  EXPECT_FALSE(c->kill());  // nothing left to kill
}

// The child writes the bytes of one character in two writes, apart in time,
// so they arrive in two reads; a byte-order mark counts only first.
TEST(Process, CharactersSplitBetweenReadsArriveWhole) {
  tool::handle<child> c =
      run(u"python3", {u"-c",
                       u"import sys, time\n"
                       u"o = sys.stdout.buffer\n"
                       u"for part in [b'\\xef\\xbb\\xbfa\\xc3', b'\\xa9\\xf0\\x9f', b'\\x98\\x80\\xef\\xbb\\xbf.']:\n"
                       u"    o.write(part); o.flush(); time.sleep(0.05)\n"});
  EXPECT_EQ(c->out, u"a\u00e9\U0001F600\uFEFF.");
  EXPECT_EQ(c->end_status, 0);
}

TEST(Process, OutputWrittenJustBeforeTheExitArrivesFirst) {
  tool::handle<child> c =
      run(u"python3", {u"-c",
                       u"import sys, os\nsys.stdout.write('x' * 300000)\nsys.stderr.write('done')\nsys.stdout.flush()\n"
                       u"sys.stderr.flush()\nos._exit(3)\n"});
  EXPECT_EQ(c->out.size(), 300000u);
  EXPECT_EQ(c->out_at_end, 300000u);  // all of it before on_terminated
  EXPECT_EQ(c->err_at_end, 4u);
  EXPECT_EQ(c->err, u"done");
  EXPECT_EQ(c->end_status, 3);
  EXPECT_EQ(c->status(), 3);
}

TEST(Process, ArgumentsReachTheProgramAsTheyAre) {
  // No shell: spaces, quotes and "$" are plain characters.
  tool::handle<child> c = run(u"printf", {u"%s|", u"a b", u"$HOME", u"'q'", u"\u00e9"});
  EXPECT_EQ(c->out, u"a b|$HOME|'q'|\u00e9|");
}

TEST(Process, AMissingProgramFailsWithANegativeStatus) {
  dispatch* d = dispatch::current();
  tool::handle<child> c(new child(d));
  EXPECT_FALSE(c->start(tool::ustring(u"no-such-program-dravin"), tool::slice<tool::ustring>(), false));
  EXPECT_TRUE(c->terminated);
  EXPECT_LT(c->end_status, 0);
  EXPECT_EQ(c->end_status, UV_ENOENT);
  EXPECT_FALSE(c->send(tool::make_slice(u"x")));
  ASSERT_TRUE(run_until(d, [&] { return c->is_dead(); }));
}

TEST(Process, ReleasingARunningProcessKillsIt) {
  dispatch* d = dispatch::current();
  const auto begin = std::chrono::steady_clock::now();
  int alive = 0;
  struct counted : child {
    int* alive;
    counted(dispatch* d, int* a) : child(d), alive(a) { ++*alive; }
    ~counted() override { --*alive; }
  };
  {
    tool::handle<counted> c(new counted(d, &alive));
    ASSERT_TRUE(c->start(tool::ustring(u"sleep"), args({u"30"}), false));
  }
  // The last release stopped it; the purge deletes it once its handles closed.
  ASSERT_TRUE(run_until(d, [&] { return alive == 0; }));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
}

// A child that has closed its standard input: a write to it fails with
// UV_EPIPE at on_stdin_written, and the host goes on (SIGPIPE is left at
// its default here, as a host may leave it).
TEST(Process, AWriteToAChildThatClosedItsInputIsAnError) {
  const dravin_test::default_sigpipe dfl;
  dispatch* d = dispatch::current();
  tool::handle<child> c(new child(d));
  ASSERT_TRUE(c->start(tool::ustring(u"sh"), args({u"-c", u"exec 0<&-; echo closed; exec sleep 30"}), false));
  ASSERT_TRUE(run_until(d, [&] { return c->out == u"closed\n"; }));
  ASSERT_TRUE(c->send(tool::slice<char16_t>(u"nobody reads this", 17)));
  ASSERT_TRUE(run_until(d, [&] { return !c->written.empty(); }));
  EXPECT_EQ(c->written, (std::vector<int32_t>{UV_EPIPE}));
  EXPECT_TRUE(c->kill());
  EXPECT_TRUE(run_until(d, [&] { return c->terminated && c->is_dead(); }));
}
