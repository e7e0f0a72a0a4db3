// A short run of the terminal interpreter's fuzz target over a generated
// corpus (the same inputs in the same order on every machine; the
// generated part stops after a fixed time, dravin_test::fuzz_seconds): program output made of the
// interpreter's controls (cursor moves, erases, scrolls, tabs, repeats,
// modes, colours, reports, the character sets) with parameters from 0 to
// past 2^32, text in valid and broken UTF-8, resizes and cursor moves
// between the pieces; then the same streams mutated, and the hostile
// shapes: thousands of parameters, counts beyond the screen, long
// unterminated sequences and bare noise. Files or folders named on the
// command line are run as well (to replay what a fuzzing run found).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/fuzz_corpus.h"

namespace {

dravin_test::corpus_random rng(0x7E57C0DE5EEDull);
uint32_t next(uint32_t below) { return rng.next(below); }
template <size_t N> const char* pick(const char* const (&list)[N]) { return list[next(N)]; }

const char* const finals[] = {"A", "B", "C", "D", "E", "F", "G", "d", "H", "f", "I", "J", "K", "L", "M", "P", "S",
                              "T", "X", "Z", "b", "c", "g", "m", "n", "h", "l", "s", "u", "@", "x", "~", "q"};
const char* const escapes[] = {
    "\x1b"
    "7",
    "\x1b"
    "8",
    "\x1b"
    "H",
    "\x1b"
    "c",
    "\x1b"
    "D",
    "\x1b"
    "M",
    "\x1b"
    "E",
    "\x1b(0",
    "\x1b(B",
    "\x1b)0",
    "\x1b=",
    "\x1b>",
    "\x1b"
    "Z",
    "\x1b]0;t\x07"};
const char* const texts[] = {"hello",
                             " ",
                             "\t",
                             "\r\n",
                             "\n",
                             "\b",
                             "\x07",
                             "\x0e",
                             "\x0f",
                             "lqkx",
                             "\xc3\xa9",
                             "\xe2\x94\x80",
                             "\xf0\x9f\x98\x80",
                             "\xc3",
                             "\xe2\x94",
                             "\xff\xfe\xfd",
                             "\xed\xa0\x80",
                             "\xf4\x90\x80\x80",
                             "\xc0\xaf",
                             "0123456789"};

std::string number() {
  switch (next(6)) {
    case 0: return "";
    case 1: return std::to_string(next(10));
    case 2: return std::to_string(next(200));
    case 3: return "4294967295";
    case 4: return "4294967296";
    default: return std::to_string(next(100000));
  }
}

std::string control_sequence() {
  std::string s = "\x1b[";
  if (next(5) == 0) s += next(2) ? "?" : ">";
  for (uint32_t i = 0, n = next(12); i < n; ++i) s += (i ? ";" : "") + number();
  return s + pick(finals);
}

std::string stream() {
  std::string out;
  for (uint32_t i = 0, n = 1 + next(40); i < n; ++i) {
    switch (next(8)) {
      case 0:
      case 1:
      case 2: out += control_sequence(); break;
      case 3: out += pick(escapes); break;
      case 4:
        // a cut: a resize or (a size below 2) a cursor move
        out += '\xfe';
        out += char(next(256));
        out += char(next(256));
        break;
      default: out += pick(texts); break;
    }
  }
  return out;
}

int run(const std::string& s) { return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

// The two size bytes, then the stream.
std::string sized(uint8_t rows, uint8_t columns, const std::string& s) {
  return std::string(1, char(rows)) + std::string(1, char(columns)) + s;
}

}  // namespace

int main(int argc, char** argv) {
  int count = dravin_test::replay_arguments(argc, argv);
  const std::string hostile[] = {
      // many parameters, and one of many digits
      "\x1b[" + std::string(20000, ';') + "m",
      "\x1b[" + std::string(20000, '9') + "b",
      // counts far beyond the screen
      "x\x1b[4294967295b\x1b[99999L\x1b[99999M\x1b[99999@\x1b[99999P\x1b[99999X",
      "\x1b[4294967295;4294967295H\x1b[4294967295A\x1b[4294967295D",
      // sequences left open at the end, and an OSC that never ends
      std::string("\x1b[12;") + std::string(10000, '3'),
      "\x1b]0;" + std::string(50000, 't'),
      // noise: every byte value, and a long run of invalid UTF-8
      std::string(3000, '\x80') + std::string(3000, '\xff'),
  };
  for (const std::string& h : hostile) {
    run(sized(0, 0, h));
    run(sized(79, 159, h));
    count += 2;
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  run(sized(24, 80, all + all));
  ++count;
  // the generated streams for a fixed time
  const dravin_test::time_bound limit(dravin_test::fuzz_seconds(3));
  for (int i = 0; i < 20000 && !limit.over(); ++i) {
    const std::string s = sized(uint8_t(next(256)), uint8_t(next(256)), stream());
    count += dravin_test::run_variants(rng, s, "\x1b[;?0129\xfe\x80\xc3\n");
  }
  std::printf("vt fuzz corpus: %d inputs\n", count);
  return 0;
}
