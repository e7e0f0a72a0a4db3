// A short, deterministic run of the expression-language fuzz target over a
// generated corpus: random expressions from the language's grammar, the same
// texts cut short and with characters dropped or inserted, and hostile
// nesting. Files or folders named on the command line are run as well (to
// replay what a fuzzing run found).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/fuzz_corpus.h"

namespace {

// Builds random expression texts and feeds them, together with fixed hostile ones, to the fuzz
// target's entry point. All random choices draw from one generator with a fixed seed, so adding,
// removing or reordering a draw changes every text produced after it. The main function first
// replays the command-line arguments, then runs the hostile texts, then the random ones, and keeps
// one running count of inputs. No result is compared here: a run that reaches the final line has
// passed.
dravin_test::corpus_random rng(0x9E3779B97F4A7C15ull);
uint32_t next(uint32_t below) { return rng.next(below); }
// Takes N from the array itself, so entries can be added to or removed from a table without
// touching a count elsewhere.
template <size_t N> const char* pick(const char* const (&list)[N]) { return list[next(N)]; }

const char* const atoms[] = {"0",
                             "1",
                             "7",
                             "2147483647",
                             "1.5",
                             "10px",
                             "2em",
                             "50%",
                             "5*",
                             "1cm",
                             "2s",
                             "10ms",
                             "\"ab\"",
                             "\"\"",
                             "'a'",
                             "'^A'",
                             "one",
                             "text",
                             "me",
                             "x",
                             "y",
                             "-z",
                             "null",
                             "true",
                             "false",
                             "cancel",
                             "self",
                             "url(a b)",
                             "var(--g)",
                             "var(--g, 1)",
                             "$t(a<1>b)",
                             "first(1)",
                             "int(2.5)",
                             "min(1, 2)",
                             "limit(1)",
                             "rgb(1, 2, 3)",
                             "rgba(1, 2, 3, 0.5)",
                             "\"ab\".toUpper()",
                             "\"abc\".substr(1)",
                             "\"a\"::length",
                             "me.p",
                             "me::a",
                             "me:s",
                             "pixels(3px)",
                             "@gap",
                             "@(i) i",
                             "@() 1"};
const char* const binaries[] = {" + ",  " - ",    " * ",  " / ",  " % ",   " ^ ",  " < ", " <= ", " > ", " >= ", " == ",
                                " != ", " like ", " && ", " || ", " and ", " or ", " | ", " & ",  "..",  ", "};
const char* const unaries[] = {"!", "-", "+"};

// Each call recurses with a smaller depth and depth 0 yields an atom, so generation always ends.
// Compound parts are joined without added parentheses, so the parser may group the text
// differently from the way it was built. The widest form has three parts, which limits depth 4 to
// 3 * 3 * 3 * 3 = 81 atoms.
std::string expression(int depth) {
  if (depth <= 0) return pick(atoms);
  // Draws 7 and 8 both reach the default, so binary operators get two chances in nine and every
  // other form one.
  switch (next(9)) {
    case 0: return std::string("(") + expression(depth - 1) + ")";
    case 1: return expression(depth - 1) + " ? " + expression(depth - 1) + " # " + expression(depth - 1);
    case 2: return expression(depth - 1) + " -> @(i) " + expression(depth - 1);
    case 3: return std::string(pick(unaries)) + expression(depth - 1);
    case 4: return std::string("x = ") + expression(depth - 1);
    case 5: return std::string("return ") + expression(depth - 1);
    case 6: return "me.p = " + expression(depth - 1);
    default: return expression(depth - 1) + pick(binaries) + expression(depth - 1);
  }
}

int run(const std::string& s) { return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

}  // namespace

int main(int argc, char** argv) {
  int count = dravin_test::replay_arguments(argc, argv);
  // Hostile shapes: deep nesting of every recursive form, a function that
  // calls itself, a walk to the largest integer, overflowing arithmetic.
  const char* const hostile[] = {"(", "@() (", "f(", "1 ^ ", "1 / ", "c ? 1 # ", "-"};
  for (const char* h : hostile) {
    std::string s;
    // Brackets stay unclosed on purpose: the parser has to descend 5000 levels before it can meet
    // the error. The 1 added afterwards gives the prefix operators a final operand.
    for (int i = 0; i < 5000; ++i) s += h;
    run(s + "1");
    ++count;
  }
  // The smallest 32-bit integer is written as -2147483647 - 1 because 2147483648 does not fit in
  // the positive range. Dividing it by -1 overflows for the same reason.
  for (const char* s : {"f = 0, f = @(n) f(n + 1), f(0)", "(-2147483647 - 1) / -1", "(-2147483647 - 1) % -1",
                        "2147483646..2147483647 -> @(i) i", "2 ^ 99", "-2 ^ 99", "\xff\xfe(\0001\0)\0"}) {
    run(s);
    ++count;
  }
  for (int i = 0; i < 1500; ++i) {
    // The depth is 1 to 4, so a bare atom is never the whole starting text.
    count += dravin_test::run_variants(rng, expression(1 + int(next(4))), "()\"'@#.:-=<>;,\\$");
  }
  std::printf("eval fuzz corpus: %d inputs\n", count);
  return 0;
}
