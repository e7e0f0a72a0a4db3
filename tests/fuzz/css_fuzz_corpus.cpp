// A short, deterministic run of the CSS reader's fuzz target over a
// generated corpus: random sheets from the dialect's pieces, the same texts
// cut short and with characters dropped or inserted, and hostile nesting.
// Files or folders named on the command line are run as well (to replay
// what a fuzzing run found).
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/support/fuzz_corpus.h"

namespace {

// Builds random style sheets from fixed tables of text pieces and feeds them to the fuzz target in
// this same process. Sheets are put together from rules, at-rules and noise, and rules from
// selectors and declarations. Every choice draws on this one generator with its fixed seed, so a
// run repeats the one before; adding a piece or a draw changes all the texts that follow. The main
// function replays the command line's inputs first, then the deeply nested shapes, then the random
// sheets with their variants.
dravin_test::corpus_random rng(0xC55F00D5EEDull);
uint32_t next(uint32_t below) { return rng.next(below); }
// The array's length is deduced, so a table can grow without a count to update. The index relies
// on next(N) staying below N.
template <size_t N> const char* pick(const char* const (&list)[N]) { return list[next(N)]; }

const char* const compounds[] = {"div",
                                 "*",
                                 "#id",
                                 ".cls",
                                 "[a]",
                                 "[b='x']",
                                 "[c~=y]",
                                 "[d|=e]",
                                 "[f^=g]",
                                 "[h$=i]",
                                 "[j*=k]",
                                 "[l%=m]",
                                 "[n==o]",
                                 "(name)",
                                 "|en",
                                 ":hover",
                                 ":checked",
                                 ":not(.x)",
                                 ":not(:not(b))",
                                 ":nth-child(2n+1)",
                                 ":nth-child(-n+3)",
                                 ":nth-last-child(odd)",
                                 ":first-child",
                                 ":has(img)",
                                 ":has-child-of-type(p)",
                                 ":lang(en)",
                                 ":theme(dark)",
                                 "::before",
                                 ":after",
                                 "::mark(a b)",
                                 "::highlight(c)",
                                 ":root",
                                 ":link",
                                 ":only-of-type"};
// The comma starts another selector of the list, so one rule can carry several; '>' comes with and
// without spaces.
const char* const combinators[] = {" ", " > ", " + ", " ~ ", ", ", ">"};
const char* const names[] = {"color", "width",  "margin",  "font",       "border",  "background",
                             "--v",   "var(w)", "attr(t)", "transition", "display", "x-unknown"};
// Some pieces are broken on purpose, such as "calc(1 +)" with its missing operand, and others,
// such as "!important", can land in the middle of a list.
const char* const values[] = {"red",
                              "#abc",
                              "#11223344",
                              "1px",
                              "2em",
                              "50%",
                              "1.5",
                              "-3",
                              "+4",
                              "2*",
                              "*",
                              "10s",
                              "250ms",
                              "45deg",
                              "300dpi",
                              "none",
                              "auto",
                              "inherit",
                              "currentColor",
                              "thin",
                              "'text'",
                              "\"q\"",
                              "url(a.png)",
                              "url('b c')",
                              "path(M 0 0)",
                              "icon(x)",
                              "calc(100% - 10px)",
                              "calc(1 +)",
                              "library( l )",
                              "selector(li)",
                              "rgb(1,2,3)",
                              "f(a b, c / d, k: 1)",
                              "@const",
                              "a, b",
                              "12px/1.5",
                              "!important",
                              "a.b",
                              "~",
                              "1e+5",
                              ".5"};
// These land anywhere in a sheet, so "@charset" or "@import" may well follow ordinary rules.
const char* const at_rules[] = {"@charset \"utf-8\";",  "@media width > 10 { a {} }", "@import url(x.css);",
                                "@const c: 1;",         "@mixin m(a) { color: a }",   "@keyframes k { from {} }",
                                "@set s { a {} }",      "@page { margin: 1in }",      "@supports (x) { }",
                                "@if (1) { } @else { }"};
// Unbalanced braces and the unclosed quote change how the text after them is read, so a sheet's
// later rules can end up inside a block or a string.
const char* const noise[] = {"/* c */", "<!--", "-->", "// line\n", "}", "{", ";", "\\41 ", "\\1F600", "'open"};

std::string value_list() {
  std::string out;
  // n is drawn once, in the initializer: next(4) giving 2 makes three pieces, such as "red 1px
  // auto".
  for (int i = 0, n = 1 + int(next(4)); i < n; ++i) out += std::string(i ? " " : "") + pick(values);
  return out;
}

std::string rule() {
  std::string sel;
  for (int i = 0, n = 1 + int(next(3)); i < n; ++i) {
    if (i) sel += pick(combinators);
    // Compounds are joined with nothing between them, so ".cls" followed by "div" reads as the
    // single class ".clsdiv", while "div" followed by "#id" gives "div#id".
    for (int k = 0, m = 1 + int(next(3)); k < m; ++k) sel += pick(compounds);
  }
  std::string body;
  for (int i = 0, n = int(next(4)); i < n; ++i) {
    // About one declaration in six is a call of the mixin m, whether or not the sheet holds the
    // "@mixin m(a)" piece; the call passes two arguments to its one parameter.
    if (next(6) == 0)
      body += "@m(1px; red); ";
    else
      body += std::string(pick(names)) + ": " + value_list() + "; ";
  }
  return sel + " { " + body + "}";
}

std::string sheet() {
  std::string out;
  for (int i = 0, n = 1 + int(next(5)); i < n; ++i) {
    // Four of the six outcomes fall to the default, so about two thirds of the items are rules.
    switch (next(6)) {
      case 0: out += pick(at_rules); break;
      case 1: out += pick(noise); break;
      default: out += rule(); break;
    }
    // The newline does more than separate: the target parses a text a second time, with its first
    // line as the media text, only when a newline comes after the first character.
    out += next(2) ? "\n" : " ";
  }
  return out;
}

int run(const std::string& s) { return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

}  // namespace

int main(int argc, char** argv) {
  // Replaying does not replace the generated corpus, which still runs afterwards.
  int count = dravin_test::replay_arguments(argc, argv);
  // Hostile shapes: every recursive form nested deep, unterminated strings,
  // comments and blocks.
  const char* const hostile[] = {"a{", "}", "@media 1 {", ":not(", "a { x: f(", "a { x: f(a/",
                                 "(",  "[", "url(",       "/*",    "'",         "a { --v: g("};
  for (const char* h : hostile) {
    std::string s;
    // Nothing closes what is opened, so "a{" asks for 20,000 nested blocks; a reader that recursed
    // without a bound would run out of stack.
    for (int i = 0; i < 20000; ++i) s += h;
    run(s);
    ++count;
  }
  for (int i = 0; i < 1200; ++i) {
    // The variants take the same generator, so their draws also shape the next sheet. The
    // characters are the punctuation that opens, closes or separates CSS constructs.
    count += dravin_test::run_variants(rng, sheet(), "(){}[]\"'@#.:-=<>;,\\/!*");
  }
  // Getting this far is the success: the target's return value is not looked at, and a crash or an
  // abort ends the process before the total is printed.
  std::printf("css fuzz corpus: %d inputs\n", count);
  return 0;
}
