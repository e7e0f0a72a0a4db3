// A real writer killed at random moments: a child process commits numbered
// transactions on a real file (unbuffered where the file system allows it)
// and reports each commit that returned on a pipe; the parent kills it with
// SIGKILL, reopens the file and requires the last reported commit or the
// one after it, and a file that passes fsck. The next child goes on from
// there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "engine/jsengine/storage/objstore/db_store.h"
#include "tests/support/objstore_fsck.h"
#include "tests/support/objstore_helpers.h"

namespace {

using namespace objstore_test;

int32_t counterOf(dbStore& s) {
  const oid_t root = s.getRootObject();
  if (root == 0) return 0;
  const std::vector<uint8_t> body = load_body(s, root);
  return int32_t(uint32_t(body[1]) | uint32_t(body[2]) << 8 | uint32_t(body[3]) << 16 | uint32_t(body[4]) << 24);
}

// The child: numbered transactions until it is killed.
[[noreturn]] void writer(const std::string& path, int report, unsigned seed) {
  dbStore s(1, nullptr, 256, 524288, 10240);
  if (!s.open(path.c_str(), dbFile::no_buffering)) _exit(2);
  std::mt19937 rng(seed);
  oid_t previous = 0;
  for (int32_t n = counterOf(s) + 1;; ++n) {
    // A payload of varying size, the state record pointing at it, and the
    // payload of the transaction before freed.
    const oid_t payload = s.allocateHandle();
    record_builder("payload")
        .integer("n", n)
        .text("bytes", std::string(100 + rng() % 9000, char('a' + n % 26)))
        .store(s, payload);
    const oid_t root = s.getRootObject() ? s.getRootObject() : s.allocateHandle();
    if (previous) s.freeObject(previous);
    record_builder("state").integer("n", n).ref("payload", payload).store(s, root);
    s.setRootObject(root);
    s.commit();
    previous = payload;
    if (write(report, &n, sizeof n) != sizeof n) _exit(3);
  }
}

TEST(DbStoreKill, AKilledWriterLeavesTheLastReportedCommitOrTheNext) {
  temp_dir dir;
  const std::string path = dir.file("killed.db");
  std::mt19937 rng(7);
  int32_t last = 0;
  int reportsSeen = 0;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      writer(path, fds[1], unsigned(round));
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    // The kill lands at a random moment after the writer's first commit:
    // on a slow or busy disk a fixed delay alone can end every writer
    // before it commits anything.
    pollfd first{fds[0], POLLIN, 0};
    poll(&first, 1, 20000);
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 120));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself: " << status;
    int32_t n;
    while (read(fds[0], &n, sizeof n) == sizeof n) {
      ++reportsSeen;
      ASSERT_EQ(n, last + 1);
      last = n;
    }
    close(fds[0]);

    errors().clear();
    {
      auto s = make_store();
      ASSERT_TRUE(s->open(path.c_str(), dbFile::no_buffering)) << error_text();
      const int32_t found = counterOf(*s);
      ASSERT_TRUE(found == last || found == last + 1) << "found " << found << " after " << last;
      last = found;
      s->close();
    }
    const auto problems = fsck_file(path, {.all_reachable = false, .copies_equal = true});
    ASSERT_TRUE(problems.empty()) << describe(problems);
  }
  // The writers did get work done between the kills.
  EXPECT_GT(reportsSeen, 0);
  EXPECT_GT(last, 0);
}

}  // namespace
