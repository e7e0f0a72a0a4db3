// A short run of the masked-edit and date-text fuzz target over a
// generated corpus (the same inputs in the same order on every machine;
// the generated part stops after a fixed time, dravin_test::fuzz_seconds): text templates and
// array masks (group kinds, widths, limits and items, sane and hostile),
// followed by lines of values, pastes, typing, keys, new masks and date,
// time and ISO texts from the readers' own syntax and past their ranges;
// the same inputs cut short and with characters dropped or inserted. Files
// or folders named on the command line are run as well (to replay what a
// fuzzing run found).
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/support/fuzz_corpus.h"

namespace {

dravin_test::corpus_random rng(0xDA7E5EEDF00Dull);
uint32_t next(uint32_t below) { return rng.next(below); }
template <size_t N> const char* pick(const char* const (&list)[N]) { return list[next(N)]; }

const char* const templates[] = {
    "##/##/####",           "00:00:00", "@@@-___", "(###) ###-####", "0#@_", "", "#", "\xc3\xa9##\xe2\x82\xac",
    "____________________", "00/00 __"};
const char* const groups[] = {
    R"({"type":"integer","width":2,"min":1,"max":12,"leading-zero":true})",
    R"({"type":"integer","width":4})",
    R"({"type":"text","width":3,"class":"c"})",
    R"({"type":"enum","items":["Jan","Feb","March"]})",
    R"({"type":"enum"})",
    R"({"type":"letters","width":1000000000})",
    R"({"type":"integer","width":-7,"min":50,"max":-50})",
    R"({"type":"integer","width":19,"min":-9223372036854775808,"max":9223372036854775807})",
    R"({"type":"integer","width":3,"min":1e300,"max":-1e300})",
    R"({"type":"date","width":2})",
    R"(["AM","PM"])",
    R"("/")",
    R"(":")",
    R"(5)",
    R"(null)",
};
const char* const dates[] = {"2024-02-29",
                             "2024-02-30",
                             "99999999-01-01",
                             "2020-13-01",
                             "-29001-1-1",
                             "29000-12-31",
                             "0-0-0",
                             "today",
                             "now",
                             "2147483647-2147483647-2147483647",
                             "-2147483648-1-1",
                             "2024-5",
                             "  2024 - 05 - 16 ",
                             "+1-+1-+1"};
const char* const times[] = {"13:05:09", "24:60:60", "-1:-1", "now", "99999999999:0", "7", "12:30", ""};
const char* const isos[] = {"2024-05-16T12:00:00.123+14:00",
                            "T25:61",
                            "2024-05-16 23:59:59.999999999Z",
                            "99999999-99-99T99:99:99",
                            "2024-05-16T00:00-99:99",
                            "-0001-01-01",
                            "1e300",
                            "2024-05-16T12:00:00.5e9999",
                            "12:00:60",
                            "+99:99"};
const char* const actions[] = {"v", "p", "t", "k", "m", "d", "h", "i", ""};
const char* const keys[] = {"UUUU", "DDD", "HEHE", "LRLR", "BBBBBB", "XXXX", "UDLRHEBX"};

std::string array_mask() {
  std::string s = "[";
  for (uint32_t i = 0, n = 1 + next(6); i < n; ++i) s += std::string(i ? "," : "") + pick(groups);
  return s + "]";
}

std::string argument(const std::string& action) {
  if (action == "k") return pick(keys);
  if (action == "d") return pick(dates);
  if (action == "h") return pick(times);
  if (action == "i") return pick(isos);
  if (action == "m") return next(2) ? pick(templates) : array_mask();
  switch (next(4)) {
    case 0: return pick(dates);
    case 1: return "0123456789";
    case 2: return std::to_string(next(100000));
    default: return "abc\xc3\xa9 -/";
  }
}

std::string input() {
  std::string s = next(3) ? array_mask() : pick(templates);
  for (uint32_t i = 0, n = next(10); i < n; ++i) {
    const std::string a = pick(actions);
    s += "\n" + a + argument(a);
  }
  return s;
}

int run(const std::string& s) { return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

}  // namespace

int main(int argc, char** argv) {
  int count = dravin_test::replay_arguments(argc, argv);
  // Hostile shapes: a template of every kind at length, a deep array, a
  // value far longer than any group, typing past the last group.
  const std::string hostile[] = {
      std::string(5000, '#') + "\nv" + std::string(6000, '7') + "\nk" + std::string(300, 'U'),
      std::string(3000, '[') + std::string(3000, ']'),
      "##\nt" + std::string(3000, '9'),
      "[" + std::string(R"({"type":"enum","items":[)") + std::string(2000, '"') + "]}]",
  };
  for (const std::string& h : hostile) {
    run(h);
    ++count;
  }
  // each input makes a document and its view: the generated ones run for
  // a fixed time
  const dravin_test::time_bound limit(dravin_test::fuzz_seconds(3));
  for (int i = 0; i < 5000 && !limit.over(); ++i)
    count += dravin_test::run_variants(rng, input(), "#0@_[]{}\":,-\n9UvdT+");
  std::printf("masked fuzz corpus: %d inputs\n", count);
  return 0;
}
