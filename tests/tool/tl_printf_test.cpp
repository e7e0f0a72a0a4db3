#include "engine/tool/tl_printf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/report_recorder.h"

namespace {

template <class... A> std::string fmt(const char* f, A... a) {
  char buf[512];
  const uint32_t n = tool::snprintf(buf, sizeof buf, f, a...);
  EXPECT_EQ(n, std::char_traits<char>::length(buf)) << f;
  return std::string(buf);
}

template <class... A> std::u16string wfmt(const char16_t* f, A... a) {
  char16_t buf[512];
  const uint32_t n = tool::snwprintf(buf, 512, f, a...);
  const std::u16string s(buf);
  EXPECT_EQ(n, s.size());
  return s;
}

// glibc's printf, the independent peer where the two dialects agree.
template <class A> std::string peer(const char* f, A a) {
  char buf[512];
  std::snprintf(buf, sizeof buf, f, a);
  return buf;
}

TEST(Printf, IntegerCases) {
  EXPECT_EQ(fmt("%5d", 42), "   42");
  EXPECT_EQ(fmt("%-5d|", 42), "42   |");
  EXPECT_EQ(fmt("%05d", 42), "00042");
  EXPECT_EQ(fmt("%05d", -42), "-0042");
  EXPECT_EQ(fmt("%+d", 5), "+5");
  EXPECT_EQ(fmt("% d", 5), " 5");
  EXPECT_EQ(fmt("%.3d", 7), "007");
  EXPECT_EQ(fmt("%x", 255), "ff");
  EXPECT_EQ(fmt("%X", 255), "FF");
  EXPECT_EQ(fmt("%o", 8), "10");
  EXPECT_EQ(fmt("%u", -1), "4294967295");
  EXPECT_EQ(fmt("%+u", 3u), "3");
  EXPECT_EQ(fmt("%lld", -9000000000LL), "-9000000000");
  EXPECT_EQ(fmt("%llx", 0x123456789abcULL), "123456789abc");
  EXPECT_EQ(fmt("%hu", 65537), "1");
  EXPECT_EQ(fmt("%hx", 0x12345), "2345");
  EXPECT_EQ(fmt("%ld", 1L << 40), "1099511627776");
  EXPECT_EQ(fmt("%lu", ~0UL), "18446744073709551615");
  EXPECT_EQ(fmt("%i", -7), "-7");
  // Zero-fill wins over left alignment; "#" has no effect.
  EXPECT_EQ(fmt("%-05d", 42), "00042");
  EXPECT_EQ(fmt("%#x %#o", 255, 8), "ff 10");
  // A zero value keeps one digit even with precision 0.
  EXPECT_EQ(fmt("%.0d", 0), "0");
  // Width and precision from arguments; a negative width is no alignment.
  EXPECT_EQ(fmt("%*d|", 4, 1), "   1|");
  EXPECT_EQ(fmt("%*d|", -4, 1), "1|");
  EXPECT_EQ(fmt("%.*d", 3, 1), "001");
  EXPECT_EQ(fmt("%.*d", -3, 1), "1");
  // Every digit of the widest values.
  EXPECT_EQ(fmt("%llu", std::numeric_limits<unsigned long long>::max()), "18446744073709551615");
  EXPECT_EQ(fmt("%llo", std::numeric_limits<unsigned long long>::max()), "1777777777777777777777");
  EXPECT_EQ(fmt("%lld", std::numeric_limits<long long>::min()), "-9223372036854775808");
  EXPECT_EQ(fmt("%d", std::numeric_limits<int>::min()), "-2147483648");
}

TEST(Printf, PointersHaveNoPrefixAndNoSign) {
  EXPECT_EQ(fmt("%p", reinterpret_cast<void*>(uintptr_t(0x80000000u))), "80000000");
  EXPECT_EQ(fmt("%p", reinterpret_cast<void*>(uintptr_t(0xFFFFFFFFFFFFFFF0ull))), "fffffffffffffff0");
  EXPECT_EQ(fmt("%p", static_cast<void*>(nullptr)), "0");
  EXPECT_EQ(fmt("%+10p", reinterpret_cast<void*>(uintptr_t(0xabc))), "       abc");
}

TEST(Printf, FloatingCases) {
  EXPECT_EQ(fmt("%f", 1.5), "1.500000");
  EXPECT_EQ(fmt("%.2f", 2.375), "2.38");  // half up on the scaled fraction
  EXPECT_EQ(fmt("%.0f", 2.5), "3");
  EXPECT_EQ(fmt("%.1f", 0.25), "0.3");
  EXPECT_EQ(fmt("%g", 2.5), "2.5");
  EXPECT_EQ(fmt("%g", 2.0), "2");
  EXPECT_EQ(fmt("%G", 0.125), "0.125");
  EXPECT_EQ(fmt("%e", 1234.5), "1234.500000");
  EXPECT_EQ(fmt("%E", -0.5), "-0.500000");
  EXPECT_EQ(fmt("%Lf", 1.25), "1.250000");             // "L" has no effect: still a double
  EXPECT_EQ(fmt("%.20f", 0.5), "0.5000000000000000");  // at most 16 decimals
  EXPECT_EQ(fmt("%8.2f", 3.14159), "    3.14");
  EXPECT_EQ(fmt("%08.2f", -3.14159), "-0003.14");
  EXPECT_EQ(fmt("%-8.2f|", 3.14159), "3.14    |");
  EXPECT_EQ(fmt("%+.1f", 2.0), "+2.0");
  EXPECT_EQ(fmt("% .1f", 2.0), " 2.0");
  EXPECT_EQ(fmt("%5.0f|", 3.0), "   3|");   // the point counts in the padding
  EXPECT_EQ(fmt("%8g|", 2.5), "2.5|");      // padding taken before trimming
  EXPECT_EQ(fmt("%.3f", 0.9996), "1.000");  // the carry into the integer part
  EXPECT_EQ(fmt("%.2f", -0.0), "0.00");
  EXPECT_EQ(fmt("%.0f", 1e20), "100000000000000000000");
  EXPECT_EQ(fmt("%.0f", 4294967296.0 * 4294967296.0), "18446744073709551616");
  const std::string huge = fmt("%.0f", std::numeric_limits<double>::max());
  EXPECT_EQ(huge.size(), 309u);
  EXPECT_EQ(huge.substr(0, 6), "179769");
  EXPECT_EQ(fmt("%f", std::nan("")), "#NAN");
  EXPECT_EQ(fmt("%10.2f|", -std::nan("")), "#NAN|");
  EXPECT_EQ(fmt("%g", std::numeric_limits<double>::infinity()), "#INF");
  EXPECT_EQ(fmt("%08f", -std::numeric_limits<double>::infinity()), "-#INF");
}

TEST(Printf, StringAndCharacterCases) {
  EXPECT_EQ(fmt("%s", static_cast<const char*>(nullptr)), "<NULL>");
  EXPECT_EQ(fmt("%.3s", "abcdef"), "abc");
  EXPECT_EQ(fmt("%10.3s|", "abcdef"), "    abcdef|");  // the width raises the limit
  EXPECT_EQ(fmt("%5s", "ab"), "   ab");
  EXPECT_EQ(fmt("%-5s|", "ab"), "ab   |");
  EXPECT_EQ(fmt("%5.4s|", "ab"), "   ab|");
  EXPECT_EQ(fmt("%c%c", 'a', 0x141), "aA");
  EXPECT_EQ(fmt("%C%C", int(u'x'), 0xE9), "x\xC3\xA9");
  EXPECT_EQ(fmt("%C", 0x20AC), "\xE2\x82\xAC");
  EXPECT_EQ(fmt("%S", u"na\u00efve"), "na\xC3\xAFve");
  EXPECT_EQ(fmt("%S", static_cast<const char16_t*>(nullptr)), "<NULL>");
  EXPECT_EQ(fmt("%6S|", u"\u00e9"), "    \xC3\xA9|");  // padded by the converted length
  // A UTF-8 sequence is never split by the limit.
  EXPECT_EQ(fmt("%.2S|", u"\u00e9\u20ac"), "\xC3\xA9|");
  EXPECT_EQ(fmt("%.4S|", u"\u00e9\u20ac"), "\xC3\xA9|");
  EXPECT_EQ(fmt("%.5S|", u"\u00e9\u20ac"), "\xC3\xA9\xE2\x82\xAC|");
  EXPECT_EQ(fmt("%.4S|", u"\U0001F600"), "\xF0\x9F\x98\x80|");
  EXPECT_EQ(fmt("%.3S|", u"\U0001F600"), "|");
}

TEST(Printf, OtherConversionsAndEndings) {
  EXPECT_EQ(fmt("a%ws|b", 123), "a|b");  // "%ws" takes no argument
  EXPECT_EQ(fmt("%wd%d", 5), "5");
  EXPECT_EQ(fmt("x%qy"), "xy");
  EXPECT_EQ(fmt("100%%"), "100%");
  EXPECT_EQ(fmt("50%"), "50");
  EXPECT_EQ(fmt("50%-0"), "50");
  EXPECT_EQ(fmt("%5%|"), "%|");
  int n32 = -1;
  short n16 = -1;
  long long n64 = -1;
  EXPECT_EQ(fmt("abc%n%hn%llnde", &n32, &n16, &n64), "abcde");
  EXPECT_EQ(n32, 3);
  EXPECT_EQ(n16, 3);
  EXPECT_EQ(n64, 3);
  EXPECT_EQ(fmt("%n", static_cast<int*>(nullptr)), "");
}

TEST(Printf, AgreesWithGlibcWhereTheDialectsMeet) {
  const std::vector<std::string> int_flags = {"", "-", "+", " ", "0", "+0", " 0", "-+", "- "};
  const std::vector<std::string> widths = {"", "1", "5", "12"};
  const std::vector<std::string> precisions = {"", ".0", ".1", ".3", ".8"};
  const std::vector<int> ints = {0, 1, -1, 7, 42, -42, 255, 100000, 2147483647, -2147483647 - 1};
  const std::vector<long long> longs = {
      0, -1, 1LL << 40, -(1LL << 52), 9223372036854775807LL, -9223372036854775807LL - 1};
  int compared = 0;
  for (const auto& f : int_flags) {
    for (const auto& w : widths) {
      for (const auto& p : precisions) {
        // glibc ignores "0" when a precision is given; here it fills.
        if (f.find('0') != std::string::npos && !p.empty()) continue;
        for (const char* conv : {"d", "i", "u", "o", "x", "X"}) {
          const std::string spec = "%" + f + w + p + conv;
          for (int v : ints) {
            if (v == 0 && p == ".0") continue;  // glibc prints no digit there
            ASSERT_EQ(fmt(spec.c_str(), v), peer(spec.c_str(), v)) << spec << " " << v;
            ++compared;
          }
          const std::string spec_ll = "%" + f + w + p + "ll" + conv;
          for (long long v : longs) {
            if (v == 0 && p == ".0") continue;
            ASSERT_EQ(fmt(spec_ll.c_str(), v), peer(spec_ll.c_str(), v)) << spec_ll << " " << v;
            ++compared;
          }
        }
      }
    }
  }
  // Fixed-point output away from rounding ties (glibc rounds those to even).
  const std::vector<std::string> float_flags = {"", "-", "+", " ", "0", "+0"};
  const std::vector<std::string> float_precisions = {"", ".0", ".1", ".2", ".3", ".6", ".10", ".16"};
  const std::vector<double> doubles = {0.0,          1.0,  3.14159, -2.71828, 1234.5678, 0.001234,   -0.0612, 100.0,
                                       123456789.37, 1e15, -7.7e-5, 0.1,      2.0 / 3.,  4294967296, 1e22,    -1.5e300};
  for (const auto& f : float_flags) {
    for (const auto& w : {"", "1", "8", "24"}) {
      for (const auto& p : float_precisions) {
        // Precision 0: the padding here counts a point that is not written.
        if (*w && p == ".0") continue;
        const std::string spec = "%" + f + w + p + "f";
        for (double v : doubles) {
          ASSERT_EQ(fmt(spec.c_str(), v), peer(spec.c_str(), v)) << spec << " " << v;
          ++compared;
        }
      }
    }
  }
  // Strings, as long as a width does not exceed a given precision.
  for (const auto& f : {"", "-"}) {
    for (const auto& w : {"", "2", "6", "9"}) {
      for (const auto& p : {"", ".0", ".2", ".6", ".9"}) {
        if (*w && *p && std::atoi(w) > std::atoi(p + 1)) continue;
        const std::string spec = std::string("[%") + f + w + p + "s]";
        for (const char* s : {"", "ab", "abcdef"}) {
          ASSERT_EQ(fmt(spec.c_str(), s), peer(spec.c_str(), s)) << spec << " " << s;
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 5000);
}

TEST(Printf, BufferFormsStayInsideTheirSize) {
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(tool::snprintf(buf, 4, "abcdef"), 6u);
  EXPECT_EQ(std::string(buf, 5), std::string("abc\0#", 5));
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(tool::snprintf(buf, 0, "abcdef"), 6u);
  EXPECT_EQ(buf[0], '#');
  EXPECT_EQ(tool::snprintf(nullptr, 0, "%d", 12345), 5u);
  EXPECT_EQ(tool::snprintf(buf, 3, "ab"), 2u);
  EXPECT_EQ(std::string(buf), "ab");
  EXPECT_EQ(tool::snprintf(buf, 1, "ab"), 2u);
  EXPECT_EQ(buf[0], 0);
  char big[64];
  EXPECT_EQ(tool::sprintf(big, "%s-%d", "x", 9), 3u);
  EXPECT_EQ(std::string(big), "x-9");
  EXPECT_EQ(tool::snprintf(buf, sizeof buf, static_cast<const char*>(nullptr)), 0u);
  EXPECT_EQ(buf[0], 0);

  char16_t wbuf[4];
  std::fill(std::begin(wbuf), std::end(wbuf), u'#');
  EXPECT_EQ(tool::snwprintf(wbuf, 3, u"%d", 1234), 4u);
  EXPECT_EQ(std::u16string(wbuf), u"12");
  char16_t wbig[32];
  EXPECT_EQ(tool::swprintf(wbig, u"%s%c", u"ab", 0x4E2D), 3u);
  EXPECT_EQ(std::u16string(wbig), u"ab\u4e2d");
}

TEST(Printf, AllocatingForms) {
  char* p = nullptr;
  EXPECT_EQ(tool::asprintf(&p, "%s=%05.1f", "pi", 3.14159), 8);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p), "pi=003.1");
  std::free(p);
  char* untouched = reinterpret_cast<char*>(uintptr_t(1));
  EXPECT_EQ(tool::asprintf(&untouched, "%s", ""), 0);
  EXPECT_EQ(untouched, reinterpret_cast<char*>(uintptr_t(1)));
  char16_t* w = nullptr;
  EXPECT_EQ(tool::aswprintf(&w, u"%S|%5S", "\xC3\xA9", "ab"), 7);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(std::u16string(w), u"\u00e9|   ab");
  std::free(w);
}

class recording_stream : public tool::printf_output_stream {
 public:
  explicit recording_stream(int refuse_every) : _refuse(refuse_every) {}
  bool put(int32_t c) override {
    ++offered;
    if (_refuse && offered % _refuse == 0) return false;
    got.push_back(c);
    return true;
  }
  std::vector<int32_t> got;
  int offered = 0;

 private:
  int _refuse;
};

uint32_t to_stream(tool::printf_output_stream& s, const char* f, ...) {
  va_list a;
  va_start(a, f);
  const uint32_t n = tool::vprintf_stream(s, f, a);
  va_end(a);
  return n;
}
uint32_t to_wstream(tool::printf_output_stream& s, const char16_t* f, ...) {
  va_list a;
  va_start(a, f);
  const uint32_t n = tool::vwprintf_stream(s, f, a);
  va_end(a);
  return n;
}

TEST(Printf, StreamFormsCountAcceptedCharacters) {
  recording_stream all(0);
  EXPECT_EQ(to_stream(all, "%s\xC3\xA9", "ab"), 4u);
  EXPECT_EQ(all.got, (std::vector<int32_t>{'a', 'b', 0xC3, 0xA9}));  // byte values, never negative
  recording_stream some(2);
  int n = -1;
  EXPECT_EQ(to_stream(some, "abcd%n", &n), 2u);
  EXPECT_EQ(some.offered, 4);
  EXPECT_EQ(n, 2);  // the count holds the accepted characters only
  recording_stream wide(0);
  EXPECT_EQ(to_wstream(wide, u"%c%C", 0x1234, 0xE9), 2u);
  EXPECT_EQ(wide.got, (std::vector<int32_t>{0x1234, '?'}));
}

TEST(Printf, WideFormats) {
  EXPECT_EQ(wfmt(u"%5S|", "ab"), u"   ab|");
  EXPECT_EQ(wfmt(u"%5S|", "\xC3\xA9t\xC3\xA9"), u"  \u00e9t\u00e9|");  // padded by the wide length
  EXPECT_EQ(wfmt(u"%.2S|", "\xC3\xA9t\xC3\xA9"), u"\u00e9t|");
  EXPECT_EQ(wfmt(u"%S", static_cast<const char*>(nullptr)), u"<NULL>");
  EXPECT_EQ(wfmt(u"%s", static_cast<const char16_t*>(nullptr)), u"<NULL>");
  EXPECT_EQ(wfmt(u"%-4s|%ls", u"\u4e2d", u"x"), u"\u4e2d   |x");
  EXPECT_EQ(wfmt(u"%C%C", int('a'), 0xE9), u"a?");
  EXPECT_EQ(wfmt(u"%c", 0x1F600), u"\xF600");
  EXPECT_EQ(wfmt(u"%08.3f|%x|%g", -1.5, 0xBEEF, 0.5), u"-001.500|beef|0.5");
  EXPECT_EQ(wfmt(u"%ws\u00e9%"), u"\u00e9");
}

}  // namespace
