// The memory pair under a TLS session: ring buffers of two connected ends.
#include "engine/tool/tl_mem_bio.h"

#include <gtest/gtest.h>
#include <mbedtls/ssl.h>

#include <cstring>
#include <string>
#include <vector>

using tool::mem_bio;
using tool::mem_bio_type;

namespace {

struct pair_fixture : ::testing::Test {
  mem_bio* tls = tool::mem_bio_new(mem_bio_type::pair_end);
  mem_bio* net = tool::mem_bio_new(mem_bio_type::pair_end);
  void SetUp() override { ASSERT_EQ(tool::mem_bio_make_pair(tls, net), 0); }
  void TearDown() override {
    tool::mem_bio_free(tls);
    tool::mem_bio_free(net);
  }
  // Writes all of s into `into`, looping over contiguous runs.
  size_t write_all(mem_bio* into, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
      const int n = tool::mem_bio_write(into, s.data() + done, s.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    return done;
  }
  std::string read_all(mem_bio* from) {
    std::string out;
    char buf[4096];
    for (int n; (n = tool::mem_bio_read(from, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    return out;
  }
};

}  // namespace

TEST_F(pair_fixture, five_bytes_in_a_read_of_ten_gives_five_and_resets) {
  EXPECT_EQ(tool::mem_bio_pending(tls), 0u);
  EXPECT_EQ(tool::mem_bio_pending(net), 0u);
  EXPECT_EQ(tool::mem_bio_write(tls, "hello", 5), 5);
  EXPECT_EQ(tool::mem_bio_pending(net), 5u);
  EXPECT_EQ(tool::mem_bio_pending(tls), 0u);  // nothing came the other way
  char buf[10];
  EXPECT_EQ(tool::mem_bio_read(net, buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(tls->wpos, 0u);
  EXPECT_EQ(tls->rpos, 0u);
  EXPECT_EQ(tool::mem_bio_pending(net), 0u);
}

TEST_F(pair_fixture, a_full_end_refuses_until_its_peer_reads) {
  EXPECT_EQ(tls->size, tool::mem_bio_default_size);
  const std::string mib(tool::mem_bio_default_size, 'x');
  EXPECT_EQ(write_all(tls, mib), mib.size());
  EXPECT_EQ(tool::mem_bio_write(tls, "y", 1), -1);
  const unsigned char b = 'y';
  EXPECT_EQ(tool::mem_bio_tls_send(tls, &b, 1), MBEDTLS_ERR_SSL_WANT_WRITE);
  EXPECT_EQ(tool::mem_bio_pending(net), tool::mem_bio_default_size);
  char buf[100];
  EXPECT_EQ(tool::mem_bio_read(net, buf, sizeof buf), 100);
  EXPECT_EQ(tool::mem_bio_tls_send(tls, &b, 1), 1);  // room again, at the front
}

TEST_F(pair_fixture, an_empty_pair_answers_want_read) {
  unsigned char buf[8];
  EXPECT_EQ(tool::mem_bio_read(net, buf, sizeof buf), -1);
  EXPECT_EQ(tool::mem_bio_tls_recv(tls, buf, sizeof buf), MBEDTLS_ERR_SSL_WANT_READ);
  EXPECT_EQ(tool::mem_bio_write(net, "ab", 2), 2);
  EXPECT_EQ(tool::mem_bio_tls_recv(tls, buf, sizeof buf), 2);
}

// Small rings, driven against a plain queue: whatever the interleaving,
// what comes out is what went in, in order, and pending counts both parts
// of a wrapped run.
TEST(mem_bio_ring, wrapped_runs_match_a_queue) {
  struct step {
    int write, read;
  };
  const std::vector<std::vector<step>> cases = {
      {{6, 0}, {0, 4}, {4, 0}, {0, 10}},         // wraps, drains to empty
      {{8, 0}, {0, 3}, {3, 0}, {0, 8}},          // fills to the end, then wraps exactly
      {{8, 0}, {0, 8}, {5, 0}, {0, 2}, {5, 5}},  // reset after a full drain
      {{6, 0}, {0, 2}, {2, 0}, {0, 8}},          // the writer wraps to 0 at the very end: still readable
      {{7, 3}, {4, 6}, {7, 2}, {3, 9}, {8, 8}},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    mem_bio* a = tool::mem_bio_new(mem_bio_type::pair_end);
    mem_bio* b = tool::mem_bio_new(mem_bio_type::pair_end);
    ASSERT_EQ(tool::mem_bio_set_size(a, 8), 0);
    ASSERT_EQ(tool::mem_bio_make_pair(a, b), 0);
    std::string queue;
    char next = 'a';
    for (const step& s : cases[c]) {
      for (int i = 0; i < s.write; ++i) {
        const char ch = next;
        if (tool::mem_bio_write(a, &ch, 1) == 1) {
          queue += ch;
          next = char(next == 'z' ? 'a' : next + 1);
        } else {
          EXPECT_EQ(queue.size(), 8u) << "case " << c << ": refused with room left";
        }
      }
      ASSERT_EQ(tool::mem_bio_pending(b), queue.size()) << "case " << c;
      std::string got;
      char buf[16];
      while (int(got.size()) < s.read) {
        const int n = tool::mem_bio_read(b, buf, size_t(s.read) - got.size());
        if (n <= 0) break;
        got.append(buf, size_t(n));
      }
      const std::string expected = queue.substr(0, tool::min<size_t>(queue.size(), size_t(s.read)));
      EXPECT_EQ(got, expected) << "case " << c;
      queue.erase(0, got.size());
      if (queue.empty()) EXPECT_TRUE(a->rpos == 0 && a->wpos == 0) << "case " << c;
    }
    tool::mem_bio_free(a);
    tool::mem_bio_free(b);
  }
}

TEST(mem_bio_ring, pairing_and_sizing_refusals) {
  mem_bio* a = tool::mem_bio_new(mem_bio_type::pair_end);
  mem_bio* b = tool::mem_bio_new(mem_bio_type::pair_end);
  mem_bio* c = tool::mem_bio_new(mem_bio_type::pair_end);
  mem_bio* other = tool::mem_bio_new(mem_bio_type::none);
  EXPECT_EQ(tool::mem_bio_make_pair(a, other), -1);  // not a pair end
  EXPECT_EQ(tool::mem_bio_make_pair(a, a), -1);
  EXPECT_EQ(tool::mem_bio_make_pair(a, nullptr), -1);
  EXPECT_EQ(tool::mem_bio_set_size(a, -1), -1);
  EXPECT_EQ(tool::mem_bio_make_pair(a, b), 0);
  EXPECT_EQ(tool::mem_bio_make_pair(a, c), -1);  // already paired
  EXPECT_EQ(tool::mem_bio_make_pair(c, b), -1);
  EXPECT_EQ(tool::mem_bio_set_size(a, 16), -1);  // a paired end keeps its buffer

  // Unpaired and null ends: nothing pending, nothing moves.
  unsigned char* p = nullptr;
  char buf[4];
  EXPECT_EQ(tool::mem_bio_pending(c), 0u);
  EXPECT_EQ(tool::mem_bio_pending(nullptr), 0u);
  EXPECT_EQ(tool::mem_bio_nread(c, &p, 4), -2);
  EXPECT_EQ(tool::mem_bio_nwrite(c, &p, 4), -2);
  EXPECT_EQ(tool::mem_bio_nread(nullptr, &p, 4), -1);
  EXPECT_EQ(tool::mem_bio_nwrite(nullptr, &p, 4), 0);
  EXPECT_EQ(tool::mem_bio_read(c, buf, 4), -2);

  // Freeing one end leaves the other unpaired, free to pair again.
  tool::mem_bio_free(b);
  EXPECT_EQ(a->peer, nullptr);
  EXPECT_EQ(tool::mem_bio_make_pair(a, c), 0);
  a->next = other;  // a chain goes as a whole
  tool::mem_bio_free(c);
  tool::mem_bio_free_all(a);
}
