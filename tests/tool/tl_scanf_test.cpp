#include "engine/tool/tl_scanf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const char16_t* s, uint32_t n) {
  std::string r;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t c = s[i];
    if (c < 0x80) {
      r += char(c);
    } else if (c < 0x800) {
      r += char(0xC0 | (c >> 6));
      r += char(0x80 | (c & 0x3F));
    } else {
      r += char(0xE0 | (c >> 12));
      r += char(0x80 | ((c >> 6) & 0x3F));
      r += char(0x80 | (c & 0x3F));
    }
  }
  return r;
}

template <class CT> class text_input : public tool::scanf_input_stream {
 public:
  explicit text_input(std::basic_string<CT> s) : s_(std::move(s)) {}
  bool get(int& c) override {
    if (at_ >= s_.size()) return false;
    c = int(std::make_unsigned_t<CT>(s_[at_++]));
    return true;
  }
  size_t at_ = 0;

 private:
  std::basic_string<CT> s_;
};

std::string num(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// Records which operation received what.
class recording_sink : public tool::scanf_output_stream {
 public:
  std::vector<std::string> log;
  bool put_str(const char* s, uint32_t n) override {
    log.push_back("str " + std::string(s, n) + (s[n] == 0 ? "" : " (no terminator)"));
    return true;
  }
  bool put_wstr(const char16_t* s, uint32_t n) override {
    log.push_back("wstr " + utf8(s, n) + (s[n] == 0 ? "" : " (no terminator)"));
    return true;
  }
  bool put_double(double v) override { return add("double " + num(v)); }
  bool put_float(float v) override { return add("float " + num(v)); }
  bool put_long(int32_t v) override { return add("long " + std::to_string(v)); }
  bool put_long_count(int32_t v) override { return add("lcount " + std::to_string(v)); }
  bool put_int(int32_t v) override { return add("int " + std::to_string(v)); }
  bool put_count(int32_t v) override { return add("count " + std::to_string(v)); }
  bool put_ushort(uint16_t v) override { return add("ushort " + std::to_string(v)); }
  bool put_short_count(int16_t v) override { return add("scount " + std::to_string(v)); }

 private:
  bool add(std::string s) {
    log.push_back(std::move(s));
    return true;
  }
};

// Implements only what a sink must; the rest forwards.
class minimal_sink : public tool::scanf_output_stream {
 public:
  std::vector<std::string> log;
  bool put_str(const char* s, uint32_t n) override { return add("str " + std::string(s, n)); }
  bool put_wstr(const char16_t* s, uint32_t n) override { return add("wstr " + utf8(s, n)); }
  bool put_double(double v) override { return add("double " + num(v)); }
  bool put_long_count(int32_t v) override { return add("lcount " + std::to_string(v)); }

 private:
  bool add(std::string s) {
    log.push_back(std::move(s));
    return true;
  }
};

struct row {
  const char16_t* format;
  const char16_t* input;
  int count;
  std::vector<std::string> log;
};

TEST(Scanf, Conversions) {
  const row rows[] = {
      {u"%d %s", u"12 abc", 2, {"int 12", "wstr abc"}},
      {u"%*d %d", u"1 2", 1, {"int 2"}},
      {u"%N %N", u"3 4.5", 2, {"count 3", "float 4.5"}},
      {u"%N %lN", u"12e2 -7", 2, {"float 1200", "count -7"}},
      {u"%i %i %i", u"0x1F 017 17", 3, {"int 31", "int 15", "int 17"}},
      {u"%i", u"08", 1, {"int 0"}},
      {u"%b %b", u"1011 12", 2, {"int 11", "int 1"}},
      {u"%hd", u"70000", 1, {"ushort 4464"}},
      {u"%ld %lu", u"-5 7", 2, {"long -5", "long 7"}},
      {u"%x %X %o %u", u"0x1f ff 777 -1", 4, {"int 31", "int 255", "int 511", "int -1"}},
      {u"%x", u"0xg", 1, {"int 0"}},
      {u"%d", u"+7", 1, {"int 7"}},
      {u"%d", u"-", 0, {}},
      {u"%d", u"   ", 0, {}},
      {u"%d", u"", 0, {}},
      {u"", u"12", 0, {}},
      {u"%lld", u"5", 0, {}},
      {u"%p", u"5", 0, {}},
      {u"%0d", u"5", 0, {}},
      {u"%2d%d", u"12345", 2, {"int 12", "int 345"}},
      {u"%d %d", u"1 x", 1, {"int 1"}},
      {u"%f %lf %Lf %e", u"1.5 -.25 5. 1e5", 4, {"float 1.5", "double -0.25", "double 5", "float 100000"}},
      {u"%5f%d", u"3.14159", 2, {"float 3.141", "int 59"}},
      {u"%f", u"1e", 0, {}},
      {u"%f", u"1e+x", 0, {}},
      {u"%f", u".", 0, {}},
      {u"%f %lf %lf", u"1e999 -1e999 1e-999", 3, {"float inf", "double -inf", "double 0"}},
      {u"%3s%s", u"abcdef", 2, {"wstr abc", "wstr def"}},
      {u"%*s %s", u"ab cd", 1, {"wstr cd"}},
      {u"%c%c", u" x", 2, {"wstr  ", "wstr x"}},
      {u"%3c", u"ab", 1, {"wstr ab"}},
      {u"%[a-c-]", u"ab-cd", 1, {"wstr ab-c"}},
      {u"%[^,],%d", u"abc,5", 2, {"wstr abc", "int 5"}},
      {u"%[]a]", u"]]ab", 1, {"wstr ]]a"}},
      {u"%[c-a]", u"c-ab", 1, {"wstr c-a"}},
      {u"%[a", u"a", 0, {}},
      {u"%[a-c]%s", u"xyz", 0, {}},
      {u"%2[a-z]", u"abc", 1, {"wstr ab"}},
      {u"%[α-ω] %s", u"αβγ! héllo", 2, {"wstr αβγ", "wstr !"}},
      {u"%s", u"héllo wörld", 1, {"wstr héllo"}},
      {u"%%%d", u"%5", 1, {"int 5"}},
      {u"%%", u"x", 0, {}},
      {u"a%d", u"b5", 0, {}},
      {u"a %d", u"a   5", 1, {"int 5"}},
      {u"%d%n %n", u"  12  x", 1, {"int 12", "count 4", "count 6"}},
      {u"%hn%ln%*n", u"", 0, {"scount 0", "lcount 0"}},
  };
  for (const row& r : rows) {
    text_input<char16_t> in(r.input);
    recording_sink out;
    EXPECT_EQ(tool::scanf(in, out, r.format), r.count) << utf8(r.format, std::char_traits<char16_t>::length(r.format));
    EXPECT_EQ(out.log, r.log) << utf8(r.format, std::char_traits<char16_t>::length(r.format));
  }
}

TEST(Scanf, ScanStopsWhereTheInputDiverges) {
  // %3s leaves the rest for the next conversion; a failed set pushes its
  // first character back, so the caller's stream still holds it.
  text_input<char16_t> in(u"xyz");
  recording_sink out;
  EXPECT_EQ(tool::scanf(in, out, u"%[a-c]"), 0);
  EXPECT_EQ(in.read_char(), 'x');
  // A literal mismatch consumes the mismatching character.
  text_input<char16_t> in2(u"ab");
  EXPECT_EQ(tool::scanf(in2, out, u"x"), 0);
  EXPECT_EQ(in2.read_char(), 'b');
}

TEST(Scanf, DefaultOperationsForward) {
  const row rows[] = {
      {u"%f", u"2.5", 1, {"double 2.5"}},                // put_float -> put_double
      {u"%d %ld", u"7 8", 2, {"lcount 7", "lcount 8"}},  // put_int -> put_long -> put_long_count
      {u"%N", u"9", 1, {"lcount 9"}},                    // put_count -> put_long_count
      {u"%hd", u"65535", 1, {"lcount 65535"}},           // put_ushort zero-extends
      {u"%*5c%hn", u"abcde", 0, {"lcount 5"}},           // put_short_count sign-extends
  };
  for (const row& r : rows) {
    text_input<char16_t> in(r.input);
    minimal_sink out;
    EXPECT_EQ(tool::scanf(in, out, r.format), r.count);
    EXPECT_EQ(out.log, r.log);
  }
}

TEST(Scanf, EightBitForm) {
  text_input<char> in("12 abc x\xC3\xA9z");
  recording_sink out;
  EXPECT_EQ(tool::scanf(in, out, "%d %s %[\x78\xC3\xA9]"), 3);
  EXPECT_EQ(out.log, (std::vector<std::string>{"int 12", "str abc", "str x\xC3\xA9"}));
}

}  // namespace
