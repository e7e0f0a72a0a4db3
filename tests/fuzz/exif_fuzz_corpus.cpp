// A short, deterministic fuzzing run of the EXIF reader: JPEG framings with
// EXIF data of both byte orders, every value type, sub-directories and
// pointers back into themselves; then every cut, every byte at its
// extremes, and random mutations. Files or folders named on
// the command line are replayed instead.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tests/support/exif_builder.h"
#include "tests/support/fuzz_corpus.h"

namespace {

using bytes = std::vector<uint8_t>;
using dravin_test::exif_builder;

dravin_test::corpus_random rng(0xE81F0ull);

std::vector<bytes> seeds() {
  std::vector<bytes> s;
  for (bool little : {true, false}) {
    exif_builder e(little);
    // Every type once in IFD0 (Orientation last, so all are read), values
    // in the data area too, and the two sub-directories.
    for (uint16_t type = 0; type <= 13; ++type) e.entry(0, 0x112, type, type == 2 ? 9 : 1, bytes(type % 3 ? 8 : 2, 6));
    e.entry(0, 0x10F, 2, 12, bytes(12, 'a')).orientation(1, 5).orientation(2, 7);
    e.entry(1, 0x8769, 4, 1, e.u32(8));  // back to IFD0
    s.push_back(dravin_test::jpeg_frame({exif_builder::segment(0xE0, bytes(14, 1)), e.app1()}));
    s.push_back(dravin_test::jpeg_frame({exif_builder(little).orientation(0, 3).app1(), exif_builder(!little).app1()}));
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::printf("%d inputs replayed\n", dravin_test::replay_arguments(argc, argv));
    return 0;
  }
  // Every cut and every byte: the TIFF data lie past the usual header.
  const int count = dravin_test::run_byte_corpus(seeds(), rng, 20000, 1u << 20, 1u << 20);
  std::printf("%d inputs run\n", count);
  return 0;
}
