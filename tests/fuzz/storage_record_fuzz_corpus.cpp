// A short, deterministic run of the stored-record fuzz target: records
// packed by the database interface from varied values (strings of both
// length forms and with marker bytes, arrays and maps nested as records
// hold them, references to handles that exist and that do not), each cut
// at every length, with bytes replaced, inserted and removed, and random
// bodies. Files or folders named on the command line are run as well.
// The storage reports every damaged record on the standard error stream,
// which this run silences.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "tests/support/fuzz_corpus.h"

namespace {

dravin_test::corpus_random rng(0xC0FFEE1234ull);
uint32_t next(uint32_t below) { return rng.next(below); }

using bytes = std::vector<uint8_t>;
int count = 0;

void run(const bytes& v) {
  LLVMFuzzerTestOneInput(v.data(), v.size());
  ++count;
}

void le32(bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void text(bytes& b, const char* s, bool longForm = false) {
  const uint32_t n = uint32_t(std::strlen(s));
  if (!longForm && n >= 1 && n <= 15) {
    b.push_back(uint8_t(n * 16 + 7));
  } else {
    b.push_back(7);
    le32(b, n);
  }
  b.insert(b.end(), s, s + n);
}

// Record bodies as the storage writes them: a class byte, then one field.
std::vector<bytes> seeds() {
  std::vector<bytes> out;
  {  // an array of every scalar
    bytes b = {0, 0x88};
    b.insert(b.end(), {4, 1, 0, 0, 0, 3, 1, 6, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 10, 1, 2, 3, 4, 5, 6, 7, 8});
    b.insert(b.end(), {5, 0, 0x40, 0x7A, 0x10, 0xF3, 0x5A, 0x00, 0x01});
    text(b, "plain");
    text(b, "\x01marked");
    b.push_back(0x3B);
    b.insert(b.end(), {1, 2, 3});
    out.push_back(b);
  }
  {  // an object: keys and references, one to the record itself
    bytes b = {1, 0x49};
    text(b, "a");
    b.insert(b.end(), {0, 0x03, 0x10, 0, 0});  // handle 4099
    text(b, "");
    text(b, "empty key");
    text(b, "\x01", true);
    b.insert(b.end(), {1, 0xFF, 0xFF, 0, 0});  // an array handle that does not exist
    text(b, "\x02\x41\x00\x42\x00");
    b.insert(b.end(), {2, 0, 0, 0, 0});  // index handle 0
    out.push_back(b);
  }
  {  // a registered class, and a record with more values than names
    bytes b = {2, 0x19};
    text(b, "x");
    b.insert(b.end(), {4, 7, 0, 0, 0});
    out.push_back(b);
    bytes c = {3, 0x19};
    text(c, "k");
    c.insert(c.end(), {4, 7, 0, 0, 0, 4, 8, 0, 0, 0});
    out.push_back(c);
  }
  {  // the head of an array in pieces: its own record as a piece, a piece
     // that does not exist, and a piece read as an array
    bytes b = {4, 4, 2, 0, 0, 0, 10, 5, 0, 0, 0, 0, 0, 0, 0, 0x48};
    b.insert(b.end(), {1, 0x03, 0x10, 0, 0, 4, 3, 0, 0, 0});  // handle 4099, 3 elements
    b.insert(b.end(), {1, 0x04, 0x10, 0, 0, 4, 2, 0, 0, 0});  // handle 4100, 2 elements
    out.push_back(b);
    bytes p = {5, 0x38, 4, 1, 0, 0, 0, 4, 2, 0, 0, 0, 4, 3, 0, 0, 0};
    out.push_back(p);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::freopen("/dev/null", "w", stderr)) return 1;
  count += dravin_test::replay_arguments(argc, argv);
  for (const bytes& b : seeds()) {
    run(b);
    for (size_t len = 1; len < b.size(); ++len) run(bytes(b.begin(), b.begin() + long(len)));
    for (size_t i = 1; i < b.size(); ++i) {
      for (uint8_t x : {uint8_t(0x01), uint8_t(0x10), uint8_t(0x80), uint8_t(0xFF), uint8_t(1 + next(255))}) {
        bytes changed = b;
        changed[i] ^= x;
        run(changed);
      }
    }
    for (int k = 0; k < 150; ++k) {
      bytes m = b;
      switch (next(3)) {
        case 0: m.insert(m.begin() + 1 + long(next(uint32_t(m.size()))), uint8_t(next(256))); break;
        case 1:
          if (m.size() > 2) m.erase(m.begin() + 1 + long(next(uint32_t(m.size() - 1))));
          break;
        default:
          for (int j = 0; j < 3; ++j) m[1 + next(uint32_t(m.size() - 1))] = uint8_t(next(16) | next(4) << 4);
          break;
      }
      run(m);
    }
  }
  for (int k = 0; k < 1500; ++k) {
    bytes m = {uint8_t(next(6))};
    const uint32_t n = next(k < 1200 ? 24 : 200);
    for (uint32_t i = 0; i < n; ++i) m.push_back(uint8_t(next(3) ? next(16) | (next(3) << 4) : next(256)));
    run(m);
  }
  std::printf("stored record fuzz corpus: %d inputs\n", count);
  return 0;
}
