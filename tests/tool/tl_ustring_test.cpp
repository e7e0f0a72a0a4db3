/*
 * Checks the conversions between UTF-8, UTF-16 and numbered code pages, and the lookup of HTML
 * character references, mostly with tables that pair an input with its expected output. The
 * helpers at the top turn byte and unit vectors into slices and turn results back into vectors and
 * hex, so that a mismatch prints as readable digits. Two tests take their expectations from
 * Python: input goes into a temporary file, a script runs over it, and its printed lines are
 * matched with the cases in the order they were written. Those two are skipped where no
 * interpreter is found. Where a call is expected to fail an internal assertion, a report recorder
 * in a small scope catches the text of the condition.
 */
#include "engine/tool/tl_ustring.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/report_recorder.h"

namespace {

using bytes_t = std::vector<uint8_t>;
using units_t = std::vector<uint16_t>;

// The slice is built on the vector's own pointer, so the vector has to stay alive and unresized
// while the slice is in use. A temporary vector passed straight into a call lasts until the full
// expression ends.
tool::slice<unsigned char> sl(const bytes_t& b) { return tool::slice<unsigned char>(b.data(), uint32_t(b.size())); }
// Units are kept as uint16_t so that the tables can hold lone surrogates as plain numbers. The
// cast relies on char16_t having the same size.
tool::slice<char16_t> sl(const units_t& u) {
  return tool::slice<char16_t>(reinterpret_cast<const char16_t*>(u.data()), uint32_t(u.size()));
}
bytes_t bytes_of(const tool::string& s) {
  return bytes_t(reinterpret_cast<const uint8_t*>(s.c_str()), reinterpret_cast<const uint8_t*>(s.end()));
}
// The range ends at end(), so the terminator is not part of the result.
units_t units_of(const tool::ustring& s) { return units_t(s.c_str(), s.end()); }
units_t units_of(const tool::array<char16_t>& a) { return units_t(a.begin(), a.end()); }

std::string hex(const uint8_t* p, size_t n) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    // High half first: 0xC3 gives "c" and then "3".
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}
std::string hex(const bytes_t& b) { return hex(b.data(), b.size()); }
// Bytes come out in memory order, so on a little-endian machine the unit 0x20AC prints as "ac20".
// The Python script below exchanges UTF-16 in just that order (utf-16-le), so the two sides can be
// compared as text.
std::string hex(const units_t& u) { return hex(reinterpret_cast<const uint8_t*>(u.data()), u.size() * 2); }

// ---- whole texts -------------------------------------------------------------------

TEST(Utf8, EncodesUnitsPairsAndLoneSurrogates) {
  struct row {
    units_t in;
    bytes_t out;
  };
  // The rows sit on both sides of each length boundary: 0x7F is the last one-byte value and 0x80
  // the first of two bytes (0xC0 | 0x80 >> 6 is C2, then 80); 0x7FF and 0x800 do the same for two
  // and three. A pair is joined first: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = U+1F600,
  // hence four bytes. A surrogate without its partner becomes U+FFFD, three bytes.
  const row rows[] = {
      {{}, {}},
      {{0x41}, {0x41}},
      {{0x7F, 0x80}, {0x7F, 0xC2, 0x80}},
      {{0xE9}, {0xC3, 0xA9}},
      {{0x7FF, 0x800}, {0xDF, 0xBF, 0xE0, 0xA0, 0x80}},
      {{0x20AC}, {0xE2, 0x82, 0xAC}},
      {{0xFFFF}, {0xEF, 0xBF, 0xBF}},
      {{0xD83D, 0xDE00}, {0xF0, 0x9F, 0x98, 0x80}},  // one four-byte sequence
      {{0xDBFF, 0xDFFF}, {0xF4, 0x8F, 0xBF, 0xBF}},
      {{0xD800}, {0xEF, 0xBF, 0xBD}},                            // lone high
      {{0xDC00, 0x41}, {0xEF, 0xBF, 0xBD, 0x41}},                // lone low
      {{0xD800, 0x41}, {0xEF, 0xBF, 0xBD, 0x41}},                // high without its partner
      {{0xDE00, 0xD83D}, {0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}},  // a pair the wrong way round
  };
  for (const row& r : rows) {
    EXPECT_EQ(hex(bytes_of(tool::to_utf8(sl(r.in)))), hex(r.out)) << hex(r.in);
    // The length function has to agree with what the encoder really writes, including four bytes
    // for a pair and three for a replaced surrogate.
    EXPECT_EQ(tool::detail::utf8_length(sl(r.in)), r.out.size());
  }
  EXPECT_TRUE(tool::to_utf8(tool::ustring()).is_empty());
  // With the second argument true the byte-order mark is written even for empty text, so the
  // result is three bytes and not empty.
  EXPECT_EQ(hex(bytes_of(tool::to_utf8(tool::ustring(), true))), "efbbbf");
  EXPECT_EQ(hex(bytes_of(tool::to_utf8(tool::ustring(u"A"), true))), "efbbbf41");
}

TEST(Utf8, DecodesWellFormedAndMalformedInput) {
  struct row {
    bytes_t in;
    // Expected both from utf8_to_utf16 with its last argument false and from from_utf8: malformed
    // bytes are left out and decoding goes on.
    units_t lenient;
    // The same flag is expected in both modes: lenient decoding still returns false when it had to
    // skip something.
    bool ok;
    units_t strict;  // what strict mode leaves
  };
  // Strict mode keeps what came before the first malformed sequence. For 41 80 42 lenient gives 41
  // 42 and strict gives 41, and both return false. A four-byte row worked out: F1 80 80 80 is
  // U+40000; less 0x10000 that is 0x30000, whose upper ten bits are 0xC0 and lower ten are 0,
  // giving D8C0 DC00. With two marks in front both go, because the output is still empty when the
  // second one is met.
  const row rows[] = {
      {{0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}, {0x41, 0xE9, 0x20AC}, true, {0x41, 0xE9, 0x20AC}},
      {{0xF0, 0x9F, 0x98, 0x80}, {0xD83D, 0xDE00}, true, {0xD83D, 0xDE00}},
      {{0xF1, 0x80, 0x80, 0x80}, {0xD8C0, 0xDC00}, true, {0xD8C0, 0xDC00}},
      {{0xF4, 0x8F, 0xBF, 0xBF}, {0xDBFF, 0xDFFF}, true, {0xDBFF, 0xDFFF}},
      // A byte-order mark is dropped only at the start of the output.
      {{0xEF, 0xBB, 0xBF, 0x41}, {0x41}, true, {0x41}},
      {{0x41, 0xEF, 0xBB, 0xBF}, {0x41, 0xFEFF}, true, {0x41, 0xFEFF}},
      {{0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF, 0x41}, {0x41}, true, {0x41}},
      // Stray continuation bytes and bytes that start nothing are skipped.
      {{0x41, 0x80, 0x42}, {0x41, 0x42}, false, {0x41}},
      {{0xF8, 0x41, 0xFF}, {0x41}, false, {}},
      // A sequence cut short: the byte that is not a continuation is kept.
      {{0xC3}, {}, false, {}},
      {{0xC3, 0x41}, {0x41}, false, {}},
      {{0xE2, 0x82, 0x41}, {0x41}, false, {}},
      {{0xF0, 0x9F, 0x98, 0x41, 0x42}, {0x41, 0x42}, false, {}},
      {{0xE2, 0x82, 0xE2, 0x82, 0xAC}, {0x20AC}, false, {}},
      // Overlong forms, encoded surrogates and values above U+10FFFF.
      {{0xC0, 0x80, 0x41}, {0x41}, false, {}},
      {{0xC1, 0xBF}, {}, false, {}},
      {{0xE0, 0x80, 0xAF}, {}, false, {}},
      {{0xF0, 0x8F, 0xBF, 0xBF}, {}, false, {}},
      {{0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}, {}, false, {}},
      {{0x41, 0xED, 0xBF, 0xBF, 0x42}, {0x41, 0x42}, false, {0x41}},
      {{0xF4, 0x90, 0x80, 0x80}, {}, false, {}},
      {{0xF7, 0xBF, 0xBF, 0xBF, 0x41}, {0x41}, false, {}},
  };
  for (const row& r : rows) {
    // The decoder appends to its output, so each call in the loop gets a fresh array.
    tool::array<char16_t> out;
    EXPECT_EQ(tool::utf8_to_utf16(sl(r.in), out, false), r.ok) << hex(r.in);
    EXPECT_EQ(hex(units_of(out)), hex(r.lenient)) << hex(r.in);
    tool::array<char16_t> strict;
    EXPECT_EQ(tool::utf8_to_utf16(sl(r.in), strict, true), r.ok) << hex(r.in);
    EXPECT_EQ(hex(units_of(strict)), hex(r.strict)) << hex(r.in);
    EXPECT_EQ(hex(units_of(tool::from_utf8(sl(r.in)))), hex(r.lenient)) << hex(r.in);
  }
  // Appending to a non-empty array: the mark is a character there.
  tool::array<char16_t> out;
  out.push(u'Z');
  const bytes_t bom = {0xEF, 0xBB, 0xBF};
  EXPECT_TRUE(tool::utf8_to_utf16(sl(bom), out));
  EXPECT_EQ(hex(units_of(out)), hex(units_t{0x5A, 0xFEFF}));
  // Empty input succeeds and leaves the two units already there, which shows that the output is
  // not cleared first.
  EXPECT_TRUE(tool::utf8_to_utf16(tool::slice<unsigned char>(), out));
  EXPECT_EQ(out.size(), 2);
}

TEST(Utf8, LongAsciiRunsAroundMalformedBytes) {
  // The decoder takes ASCII sixteen bytes at a time: put every kind of
  // byte at every offset of such a stretch.
  for (uint8_t odd : {0x80, 0xC3, 0xE2, 0xF0, 0xFF}) {
    // Forty bytes make two full stretches of sixteen and a tail of eight, so the odd byte visits
    // both stretches, their borders and the tail.
    for (size_t at = 0; at < 40; ++at) {
      bytes_t in(40, 'a');
      // Each of the five values is malformed in front of an 'a' or at the end of the text, and
      // costs just itself: 40 bytes in, 39 units out.
      in[at] = odd;
      tool::array<char16_t> out;
      EXPECT_FALSE(tool::utf8_to_utf16(sl(in), out));
      EXPECT_EQ(out.size(), 39) << int(odd) << " at " << at;
      for (int i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], u'a');
    }
  }
  bytes_t in(100, 'x');
  // Here the two bytes at 50 and 51 are well formed and become one unit, so 100 bytes give 99
  // units and what follows moves down by one; the last index is 98.
  in[50] = 0xC3;
  in[51] = 0xA9;
  const tool::ustring s = tool::from_utf8(sl(in));
  EXPECT_EQ(s.length(), 99);
  EXPECT_EQ(s[50], u'\u00e9');
  EXPECT_EQ(s[98], u'x');
}

TEST(Utf8, EntryPointsForCharsAndBuffers) {
  EXPECT_EQ(units_of(tool::utf8_to_ustring(tool::make_slice("\xEF\xBB\xBFna\xC3\xAFve"))),
            units_t({'n', 'a', 0xEF, 'v', 'e'}));
  // Zeroed because the conversion writes no terminator: the zeros after the five units are what
  // ends the string built from buf below.
  char16_t buf[8] = {};
  // Six bytes in, five units out, since C3 A9 is one character. The return value counts units
  // written, not bytes read.
  EXPECT_EQ(tool::utf8_to_buffer("h\xC3\xA9llo", 6, buf, 8), 5u);
  EXPECT_EQ(std::u16string(buf), u"h\u00e9llo");
  // One element more than the capacity passed below; the third is there to show a write past the
  // end.
  char16_t small[3] = {u'#', u'#', u'#'};
  {
    dravin_test::report_recorder rec;
    EXPECT_EQ(tool::utf8_to_buffer("abcdef", 6, small, 2), 2u);
    EXPECT_TRUE(rec.only("n >= src.length"));
  }
  EXPECT_EQ(small[0], u'a');
  EXPECT_EQ(small[1], u'b');
  EXPECT_EQ(small[2], u'#');  // no terminator is written
  // A null source gives 0 even though the length says 5.
  EXPECT_EQ(tool::utf8_to_buffer(nullptr, 5, buf, 8), 0u);
}

// ---- against Python's codecs -----------------------------------------------------------

std::string find_python() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    std::string p = std::string(dir) + "/python3";
    // The first executable found wins. An empty result tells the calling tests to skip.
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

// Runs a Python script over an input file; returns stdout.
std::string run_python(const std::string& python, const std::string& script, const std::string& input, int& status) {
  const char* tmp = std::getenv("TMPDIR");
  // A TMPDIR that is set but empty is treated like one that is not set.
  std::string dir = tmp && *tmp ? tmp : "/tmp";
  std::string in_path = dir + "/dravin_utf_XXXXXX";
  // mkstemp replaces the six X characters in place, so it needs a writable buffer with a
  // terminating zero. The finished name is read back from it afterwards.
  std::vector<char> name(in_path.begin(), in_path.end());
  name.push_back(0);
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    status = -1;
    return "";
  }
  in_path = name.data();
  if (::write(fd, input.data(), input.size()) != ssize_t(input.size())) status = -1;
  ::close(fd);
  // Taking the unique input name as the base keeps the script names of parallel runs apart as
  // well.
  std::string script_path = in_path + ".py";
  // The stream is a temporary, destroyed at the end of this statement, so the script is flushed
  // and closed before Python opens it.
  std::ofstream(script_path) << script;
  std::string out;
  status = dravin_test::program_output(python + " " + script_path + " " + in_path, out);
  std::remove(in_path.c_str());
  std::remove(script_path.c_str());
  return out;
}

// Random UTF-8-like byte strings: valid characters of every length, marks,
// ASCII runs, and every kind of malformed sequence.
bytes_t random_bytes(std::mt19937& rng) {
  bytes_t b;
  // Both ends are included: pick(0, 1) is a coin toss and pick(0, 11) has twelve outcomes.
  auto pick = [&](uint32_t lo, uint32_t hi) { return uint32_t(std::uniform_int_distribution<uint32_t>(lo, hi)(rng)); };
  // Builds the bit pattern without checking the value, which is what lets the cases below make
  // malformed input. For 0x110000 it gives F4 90 80 80, which is past the last code point, and for
  // 0xD800 it gives ED A0 80, an encoded surrogate.
  auto encode = [](uint32_t c) {
    if (c < 0x80) return bytes_t{uint8_t(c)};
    if (c < 0x800) return bytes_t{uint8_t(0xC0 | (c >> 6)), uint8_t(0x80 | (c & 0x3F))};
    if (c < 0x10000)
      return bytes_t{uint8_t(0xE0 | (c >> 12)), uint8_t(0x80 | ((c >> 6) & 0x3F)), uint8_t(0x80 | (c & 0x3F))};
    return bytes_t{uint8_t(0xF0 | (c >> 18)), uint8_t(0x80 | ((c >> 12) & 0x3F)), uint8_t(0x80 | ((c >> 6) & 0x3F)),
                   uint8_t(0x80 | (c & 0x3F))};
  };
  auto put_utf8 = [&](uint32_t c) {
    const bytes_t e = encode(c);
    b.insert(b.end(), e.begin(), e.end());
  };
  // Zero pieces are possible, so the corpus also holds empty strings. Their line in the input file
  // has no hex field, which the script replaces by ''.
  const uint32_t pieces = pick(0, 24);
  for (uint32_t i = 0; i < pieces; ++i) {
    switch (pick(0, 11)) {
      case 0:
        for (uint32_t k = pick(1, 40); k; --k) b.push_back(uint8_t(pick(0x20, 0x7E)));
        break;
      case 1: put_utf8(pick(0x80, 0x7FF)); break;
      case 2: put_utf8(pick(0x800, 0xFFFF)); break;  // surrogates included: malformed
      case 3: put_utf8(pick(0x10000, 0x10FFFF)); break;
      case 4: put_utf8(0xFEFF); break;
      case 5: b.push_back(uint8_t(pick(0x80, 0xFF))); break;
      case 6: {  // a valid sequence cut short
        const bytes_t e = encode(pick(0x80, 0x10FFFF));
        // Keeps at least one byte and drops at least one. The value starts at 0x80, so the
        // sequence has two bytes or more and the range passed to pick is not empty.
        b.insert(b.end(), e.begin(), e.begin() + pick(1, uint32_t(e.size()) - 1));
        break;
      }
      case 7: {  // overlong forms
        // Too small for three bytes, and the two-byte form below keeps one bit of the upper part,
        // so its lead is C0 or C1 and both are overlong. In the other form the second byte stays
        // within 80 to 9F, where a proper sequence after E0 needs A0 or more: 0x2F becomes E0 80
        // AF.
        const uint32_t c = pick(0, 0x7FF);
        if (pick(0, 1))
          b.insert(b.end(), {uint8_t(0xC0 | (c >> 6 & 1)), uint8_t(0x80 | (c & 0x3F))});
        else
          b.insert(b.end(), {0xE0, uint8_t(0x80 | ((c >> 6) & 0x1F)), uint8_t(0x80 | (c & 0x3F))});
        break;
      }
      case 8: put_utf8(pick(0x110000, 0x1FFFFF)); break;
      case 9: b.push_back(uint8_t(pick(0, 0xFF))); break;
      case 10: put_utf8(pick(0xD800, 0xDFFF)); break;
      default:
        // Sixteen letters or more, long enough to reach the decoder's stretch-wise path for ASCII.
        for (uint32_t k = pick(16, 70); k; --k) b.push_back('a' + uint8_t(k % 26));
        break;
    }
  }
  return b;
}

units_t random_units(std::mt19937& rng) {
  units_t u;
  auto pick = [&](uint32_t lo, uint32_t hi) { return uint32_t(std::uniform_int_distribution<uint32_t>(lo, hi)(rng)); };
  for (uint32_t i = pick(0, 30); i; --i) {
    switch (pick(0, 6)) {
      case 0: u.push_back(uint16_t(pick(0, 0x7F))); break;
      case 1: u.push_back(uint16_t(pick(0x80, 0x7FF))); break;
      case 2: u.push_back(uint16_t(pick(0x800, 0xFFFF))); break;  // lone surrogates too
      case 3: {
        // Splits a value into a pair: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give
        // D83D and whose lower ten bits 0x200 give DE00.
        const uint32_t c = pick(0x10000, 0x10FFFF) - 0x10000;
        u.push_back(uint16_t(0xD800 + (c >> 10)));
        u.push_back(uint16_t(0xDC00 + (c & 0x3FF)));
        break;
      }
      // When this case is followed by the next one the two form a real pair by chance, and both
      // codecs then have to join them.
      case 4: u.push_back(uint16_t(pick(0xD800, 0xDBFF))); break;
      case 5: u.push_back(uint16_t(pick(0xDC00, 0xDFFF))); break;
      default: u.push_back(0xFEFF); break;
    }
  }
  return u;
}

TEST(Utf8, AgreesWithPythonCodecsOnARandomCorpus) {
  const std::string python = find_python();
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  // A D line answers with lenient text, strict text and the flag, where "-" stands for an empty
  // text so that a word-wise reader still finds three fields. Strict text is whatever lies before
  // the first error Python reports. An E line joins pairs, turns what is still a surrogate into
  // U+FFFD and prints UTF-8; an empty case prints an empty line. lstrip removes the leading marks,
  // as the decoder under test does.
  const char* script = R"(import sys
def is_sur(c): return 0xD800 <= ord(c) <= 0xDFFF
for line in open(sys.argv[1]):
    kind, h = line.split()[0], (line.split() + [''])[1]
    data = bytes.fromhex(h)
    if kind == 'D':
        lenient = data.decode('utf-8', 'ignore').lstrip('\ufeff')
        try:
            data.decode('utf-8'); ok = 1; prefix = data
        except UnicodeDecodeError as e:
            ok = 0; prefix = data[:e.start]
        strict = prefix.decode('utf-8').lstrip('\ufeff')
        print(lenient.encode('utf-16-le').hex() or '-', strict.encode('utf-16-le').hex() or '-', ok)
    else:
        s = data.decode('utf-16-le', 'surrogatepass')
        s = ''.join('\ufffd' if is_sur(c) else c for c in s)
        print(s.encode('utf-8').hex())
)";
  // A fixed seed, so that a failing case comes up again on the next run with the same standard
  // library.
  std::mt19937 rng(20240611);
  std::vector<bytes_t> decode_cases;
  std::vector<units_t> encode_cases;
  std::string input;
  // Decode cases go in first and encode cases after them; the two reading loops below depend on
  // that order.
  for (int i = 0; i < 3000; ++i) {
    decode_cases.push_back(random_bytes(rng));
    input += "D " + hex(decode_cases.back()) + "\n";
  }
  for (int i = 0; i < 1500; ++i) {
    encode_cases.push_back(random_units(rng));
    input += "E " + hex(encode_cases.back()) + "\n";
  }
  int status = 0;
  std::istringstream out(run_python(python, script, input, status));
  ASSERT_EQ(status, 0);
  for (const bytes_t& b : decode_cases) {
    std::string lenient, strict;
    int ok = -1;
    ASSERT_TRUE(out >> lenient >> strict >> ok);
    if (lenient == "-") lenient.clear();
    if (strict == "-") strict.clear();
    tool::array<char16_t> a, s;
    const bool got_ok = tool::utf8_to_utf16(sl(b), a, false);
    // The strict call is judged by its output; the flag compared below comes from the lenient
    // call.
    tool::utf8_to_utf16(sl(b), s, true);
    ASSERT_EQ(hex(units_of(a)), lenient) << hex(b);
    ASSERT_EQ(hex(units_of(s)), strict) << hex(b);
    ASSERT_EQ(got_ok, ok == 1) << hex(b);
  }
  std::string line;
  // The last >> stopped in front of its newline. Taking the rest of that line here keeps the first
  // encode case from being compared with an empty string.
  std::getline(out, line);
  for (const units_t& u : encode_cases) {
    // Read by lines and not with >>, which would skip the empty line of an empty case and shift
    // the ones after it.
    ASSERT_TRUE(std::getline(out, line));
    ASSERT_EQ(hex(bytes_of(tool::to_utf8(sl(u)))), line) << hex(u);
  }
}

// ---- single code points ------------------------------------------------------------------

TEST(Utf8, SingleCodePointFromAConsumedSlice) {
  struct row {
    bytes_t in;
    uint32_t code;
    size_t left;  // bytes left in the slice
  };
  // Empty input and a zero byte both give 0; the count of bytes left tells them apart from a
  // caller's view. A byte that cannot continue the sequence is not consumed (C3 41 leaves one),
  // while a complete but forbidden sequence such as ED A0 80 is consumed whole and gives a single
  // U+FFFD.
  const row rows[] = {
      {{}, 0, 0},
      {{0x00, 0x41}, 0, 1},
      {{0x41, 0x42}, 0x41, 1},
      {{0xC3, 0xA9}, 0xE9, 0},
      {{0xE2, 0x82, 0xAC, 0x41}, 0x20AC, 1},
      {{0xF0, 0x9F, 0x98, 0x80}, 0x1F600, 0},
      {{0xC3, 0x41}, 0xFFFD, 1},  // the 'A' stays
      {{0xE2, 0x82}, 0xFFFD, 0},
      {{0x80, 0x41}, 0xFFFD, 1},
      {{0xFF}, 0xFFFD, 0},
      {{0xC0, 0x80}, 0xFFFD, 0},
      {{0xE0, 0x9F, 0xBF}, 0xFFFD, 0},
      {{0xED, 0xA0, 0x80}, 0xFFFD, 0},
      {{0xF0, 0x8F, 0xBF, 0xBF}, 0xFFFD, 0},
      {{0xF4, 0x90, 0x80, 0x80}, 0xFFFD, 0},
  };
  for (const row& r : rows) {
    // A named slice is needed because the call shortens it; the vector in the row stays as it is.
    tool::slice<unsigned char> s = sl(r.in);
    EXPECT_EQ(tool::utf8_decode(s), r.code) << hex(r.in);
    EXPECT_EQ(s.length, r.left) << hex(r.in);
  }
}

TEST(Utf8, SingleCodePointAtAnIndex) {
  struct row {
    bytes_t in;
    uint32_t code;
    uint32_t index;  // after the call from 0
  };
  // This overload reports bad input as '?' and moves an index instead of the slice. C1 81 carries
  // the value 0x41 in two bytes, which is overlong, so the answer is '?' but both bytes are
  // passed. After the lead F0 the index moves by one.
  const row rows[] = {
      {{}, 0, 0},
      {{0x00}, 0, 1},
      {{0x41}, 0x41, 1},
      {{0xC3, 0xA9}, 0xE9, 2},
      {{0xE2, 0x82, 0xAC}, 0x20AC, 3},
      {{0xF0, 0x9F, 0x98, 0x80}, '?', 1},  // four-byte leads are not read
      {{0xE2, 0x82}, '?', 2},
      {{0xC3, 0x41}, '?', 1},
      {{0xBF}, '?', 1},
      {{0xC1, 0x81}, '?', 2},
      {{0xED, 0xB0, 0x80}, '?', 3},
  };
  for (const row& r : rows) {
    uint32_t index = 0;
    EXPECT_EQ(tool::utf8_decode(sl(r.in), index), r.code) << hex(r.in);
    EXPECT_EQ(index, r.index) << hex(r.in);
  }
  const bytes_t text = {0x61, 0xC3, 0xA9};
  // An index equal to the length reads nothing and gives 0.
  uint32_t index = 3;
  EXPECT_EQ(tool::utf8_decode(sl(text), index), 0u);
}

// The least the stream decoder needs: read() gives a byte as 0 to 255 and -1 at the end, and goes
// on giving -1. The bytes are unsigned, so 0xFF cannot be taken for the end.
struct byte_stream {
  bytes_t data;
  size_t at = 0;
  int read() { return at < data.size() ? data[at++] : -1; }
};

TEST(Utf8, SingleCodePointFromAStream) {
  // A stream cannot give a byte back, so C3 41 costs both bytes and the 'A' does not appear in the
  // result. The four '?' stand for F0, for C3 41, for E0 80 80 and for the E2 cut off by the end;
  // after that each call gives -1.
  byte_stream s{{0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0x00, 0xF0, 0xC3, 0x41, 0xE0, 0x80, 0x80, 0xE2}};
  const std::vector<int> expected = {0x41, 0xE9, 0x20AC, 0, '?', '?', '?', '?', -1, -1};
  std::vector<int> got;
  for (size_t i = 0; i < expected.size(); ++i) got.push_back(tool::utf8_decode(s));
  EXPECT_EQ(got, expected);
}

TEST(Utf16, DecodesAndEncodesOneCodePoint) {
  char16_t pair[2];
  // The return value counts the units written: two for a pair, one below 0x10000, and 0 for
  // 0x110000, which UTF-16 cannot express.
  EXPECT_EQ(tool::utf16_encode(0x10FFFF, pair), 2u);
  EXPECT_EQ(pair[0], 0xDBFF);
  EXPECT_EQ(pair[1], 0xDFFF);
  EXPECT_EQ(tool::utf16_encode(0x1F600, pair), 2u);
  EXPECT_EQ(pair[0], 0xD83D);
  EXPECT_EQ(pair[1], 0xDE00);
  EXPECT_EQ(tool::utf16_encode(0x41, pair), 1u);
  EXPECT_EQ(pair[0], 0x41);
  EXPECT_EQ(tool::utf16_encode(0x110000, pair), 0u);

  // Each decode below takes its units off the front of s, so the order of the checks follows this
  // text. The final D800 has nothing after it: that call fails an assertion, returns 0 and still
  // consumes the unit.
  const units_t text = {0xD83D, 0xDE00, 0xDC00, 0x41, 0xD800, 0x42, 0xD800};
  tool::slice<char16_t> s = sl(text);
  EXPECT_EQ(tool::utf16_decode(s), 0x1F600u);
  EXPECT_EQ(tool::utf16_decode(s), 0xDC00u);  // a lone low surrogate comes back as it is
  EXPECT_EQ(tool::utf16_decode(s), 0x41u);
  EXPECT_EQ(tool::utf16_decode(s), 0xD800u);  // no partner: the next unit stays
  EXPECT_EQ(tool::utf16_decode(s), 0x42u);
  {
    dravin_test::report_recorder rec;
    EXPECT_EQ(tool::utf16_decode(s), 0u);
    EXPECT_TRUE(rec.only("false"));
    EXPECT_EQ(rec.reports()[0].file, "engine/tool/tl_ustring");
  }
  EXPECT_EQ(s.length, 0u);
  EXPECT_EQ(tool::utf16_decode(s), 0u);
  EXPECT_TRUE(tool::is_high_surrogate(0xDBFF));
  EXPECT_FALSE(tool::is_high_surrogate(0xDC00));
  EXPECT_TRUE(tool::is_low_surrogate(0xDFFF));
  EXPECT_FALSE(tool::is_low_surrogate(0xE000));
}

TEST(Utf16, MovesByCodePoints) {
  struct row {
    units_t text;
    int from, count, to;
    bool all;
  };
  // A negative count walks back. The flag is false when the text ran out before the count did, and
  // the index then rests at that end: from 2 by 2 in a three-unit text stops at 3. Starting in the
  // middle of a pair is allowed.
  const row rows[] = {
      {{0xD83D, 0xDE00, 0x41}, 0, 1, 2, true},
      {{0xD83D, 0xDE00, 0x41}, 2, -1, 0, true},
      {{0xD83D, 0xDE00, 0x41}, 2, 2, 3, false},
      {{0xD83D, 0xDE00, 0x41}, 0, 2, 3, true},
      {{0xD83D, 0xDE00, 0x41}, 3, -2, 0, true},
      {{0xD83D, 0xDE00, 0x41}, 1, -3, 0, false},
      {{0xD83D, 0xDE00}, 0, 0, 0, true},
      {{0x41, 0x42}, 0, -1, 0, false},
      // Surrogates without their partner are steps of their own.
      {{0xD800, 0x41}, 0, 1, 1, true},
      {{0x41, 0xDC00, 0x42}, 2, -1, 1, true},
      {{0xD800}, 0, 1, 1, true},
  };
  for (const row& r : rows) {
    int index = r.from;
    EXPECT_EQ(tool::utf16_advance(sl(r.text), r.count, index), r.all) << hex(r.text) << " " << r.from;
    EXPECT_EQ(index, r.to) << hex(r.text) << " " << r.from << " by " << r.count;
  }
}

// ---- code pages ------------------------------------------------------------------------------

TEST(CodePage, ConvertsThroughKnownPages) {
  struct row {
    unsigned page;
    std::u16string text;
    bytes_t bytes;
  };
  // The same Russian word under 1251 and 20866 has quite different bytes, so a mix-up of pages
  // shows. 1200 and 1201 differ in byte order alone, and 65001 is UTF-8. Each row is checked in
  // both directions.
  const row rows[] = {
      {1251, u"\u041f\u0440\u0438\u0432\u0435\u0442", {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}},
      {20866, u"\u041f\u0440\u0438\u0432\u0435\u0442", {0xF0, 0xD2, 0xC9, 0xD7, 0xC5, 0xD4}},
      {1252, u"caf\u00e9 \u20ac", {'c', 'a', 'f', 0xE9, ' ', 0x80}},
      {28591, u"\u00ff", {0xFF}},
      {28605, u"\u20ac", {0xA4}},
      {932, u"\u65e5\u672c", {0x93, 0xFA, 0x96, 0x7B}},
      {936, u"\u4e2d", {0xD6, 0xD0}},
      {949, u"\ud55c", {0xC7, 0xD1}},
      {950, u"\u4e2d", {0xA4, 0xA4}},
      {1200, u"A\u00e9", {0x41, 0x00, 0xE9, 0x00}},
      {1201, u"A\u00e9", {0x00, 0x41, 0x00, 0xE9}},
      {65001, u"\u00e9\U0001F600", {0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}},
      {874, u"\u0e01", {0xA1}},
      {21866, u"\u0456", {0xA6}},
  };
  for (const row& r : rows) {
    const tool::slice<char16_t> text(r.text.data(), uint32_t(r.text.size()));
    EXPECT_EQ(hex(bytes_of(tool::to_code_page(r.page, text))), hex(r.bytes)) << r.page;
    EXPECT_EQ(tool::from_code_page(r.page, sl(r.bytes)) == text, true) << r.page;
  }
  // What a page cannot hold: "?" one way, U+FFFD the other.
  const std::u16string mixed = u"a\u4e2d\U0001F600b";
  // The emoji is two units but one character, so it gives one '?' and the result has four bytes.
  EXPECT_EQ(hex(bytes_of(tool::to_code_page(1252, tool::slice<char16_t>(mixed.data(), uint32_t(mixed.size()))))),
            hex(bytes_t{'a', '?', '?', 'b'}));
  const bytes_t undefined = {'a', 0x81, 'b'};
  EXPECT_EQ(hex(units_of(tool::from_code_page(1252, sl(undefined)))), hex(units_t{'a', 0xFFFD, 'b'}));
  const bytes_t cut = {'a', 0x93};  // a Shift-JIS lead byte at the end
  EXPECT_EQ(hex(units_of(tool::from_code_page(932, sl(cut)))), hex(units_t{'a', 0xFFFD}));
  // Unknown pages and empty input give empty results.
  EXPECT_TRUE(tool::to_code_page(12345, tool::make_slice(u"abc")).is_empty());
  EXPECT_TRUE(tool::from_code_page(12345, sl(bytes_t{'a'})).is_empty());
  EXPECT_TRUE(tool::to_code_page(1251, tool::slice<char16_t>()).is_empty());
  EXPECT_EQ(tool::detail::code_page_name(28602), nullptr);
}

TEST(CodePage, EveryRepresentableByteRoundTrips) {
  // Single-byte pages, which is why one byte has to give one unit below.
  for (unsigned page : {1250u, 1251u, 1252u, 1253u, 1254u, 1257u, 20866u, 21866u, 28592u, 28595u, 28597u}) {
    for (unsigned b = 0x20; b < 0x100; ++b) {
      const bytes_t one = {uint8_t(b)};
      const tool::ustring w = tool::from_code_page(page, sl(one));
      ASSERT_EQ(w.length(), 1) << page << " " << b;
      // A byte the page leaves undefined decodes to U+FFFD, which has no way back to that byte.
      if (w[0] == 0xFFFD) continue;
      EXPECT_EQ(hex(bytes_of(tool::to_code_page(page, w))), hex(one)) << page << " " << b;
    }
  }
  // Stateful pages close their shift state.
  const std::u16string jp = u"a\u65e5b";
  const tool::string iso = tool::to_code_page(50220, tool::slice<char16_t>(jp.data(), uint32_t(jp.size())));
  // 61 is 'a', 1B 24 42 switches to the two-byte set, 46 7C is the character, 1B 28 42 switches
  // back to ASCII, and 62 is 'b'.
  EXPECT_EQ(hex(bytes_of(iso)), "611b2442467c1b284262");
  EXPECT_EQ(tool::from_code_page(50220, iso) == tool::slice<char16_t>(jp.data(), uint32_t(jp.size())), true);
}

// ---- character references ---------------------------------------------------------------------

TEST(Entity, ValuesOfReferenceBodies) {
  struct row {
    const char* body;
    uint32_t value;
  };
  // The body is what stands between '&' and ';'. Fewer than two characters give '?', and an
  // unknown name or a number with something left over gives 0. Numbers from 128 to 159 go through
  // a replacement table: 150 gives U+2013, and 0x9F is 159 and so gives 0x178 in either notation.
  // Names are case-sensitive, and so is the 'x' of a hex number. A number too large stops at
  // 0x7FFFFFFF.
  const row rows[] = {
      {"amp", 38},         {"#65", 65},
      {"#x41", 65},        {"#X41", 0},
      {"#150", 0x2013},    {"#128", 0},
      {"#141", 0},         {"#159", 0x178},
      {"#130", 0x201A},    {"#", '?'},
      {"", '?'},           {"a", '?'},
      {"nosuch", 0},       {"AMP", 0},
      {"Alpha", 913},      {"alpha", 945},
      {"apos", 39},        {"epsi", 949},
      {"phiv", 981},       {"hyphen", 173},
      {"thetasym", 977},   {"#x", 0},
      {"#65;", 0},         {"#6 5", 0},
      {"# 65", 65},        {"#+65", 65},
      {"#-1", 0xFFFFFFFF}, {"#x110000", 0x110000},
      {"#x0x41", 65},      {"#99999999999", 0x7FFFFFFF},
      {"#x9f", 0x178},     {"#xA0", 0xA0},
      {"#0", 0},
  };
  for (const row& r : rows) EXPECT_EQ(tool::entity_value(r.body, uint32_t(strlen(r.body))), r.value) << r.body;
  // The body ends at its length.
  EXPECT_EQ(tool::entity_value("ampersand", 3), 38u);
  EXPECT_EQ(tool::entity_value("#655", 3), 65u);
  EXPECT_EQ(tool::entity_value(nullptr, 4), uint32_t('?'));
}

TEST(Entity, TableIsSortedAndEveryRowIsFound) {
  const tool::slice<tool::entity> table = tool::entity_table();
  // Four more than the 252 names Python lists below; apos, for one, is not an HTML 4 name.
  ASSERT_EQ(table.length, 256u);
  for (uint32_t i = 0; i < table.length; ++i) {
    const tool::entity& e = table[i];
    const size_t n = strlen(e.name);
    EXPECT_GE(n, 2u);
    EXPECT_LE(n, 8u);
    if (i) {
      // Strictly ascending by strcmp, so duplicates are ruled out too, and capitals come before
      // small letters.
      EXPECT_LT(strcmp(table[i - 1].name, e.name), 0) << e.name;
    }
    // Compares addresses: the lookup has to return this very row.
    EXPECT_EQ(tool::find_entity(e.name, uint32_t(n)), &e) << e.name;
  }
  // A shortened name, a lengthened one, and one longer than the longest entry must not match.
  EXPECT_EQ(tool::find_entity("am", 2), nullptr);
  EXPECT_EQ(tool::find_entity("ampx", 4), nullptr);
  EXPECT_EQ(tool::find_entity("thetasymx", 9), nullptr);
  EXPECT_EQ(tool::find_entity("l", 1), nullptr);
  EXPECT_EQ(tool::find_entity("ltgt", 2)->code, '<');
  EXPECT_EQ(tool::find_entity(nullptr, 2), nullptr);
}

TEST(Entity, TableHoldsTheHtml4ReferencesAsPythonKnowsThem) {
  const std::string python = find_python();
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  int status = 0;
  const std::string out = run_python(
      python, "import html.entities as h\nfor k, v in sorted(h.name2codepoint.items()): print(k, v)\n", "", status);
  ASSERT_EQ(status, 0);
  std::istringstream in(out);
  std::string name;
  uint32_t code;
  int rows = 0;
  while (in >> name >> code) {
    ++rows;
    const tool::entity* e = tool::find_entity(name.c_str(), uint32_t(name.size()));
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->code, code) << name;
  }
  // Without the count, a script that printed nothing would pass the loop above.
  EXPECT_EQ(rows, 252);
}

}  // namespace
