// Numbers to text and text to numbers: the shortest decimal digits against
// Python's repr, the fixed, exponent and radix forms, the radix form read
// back exactly by Python, and the flags of the text-to-number reader with
// the host's suffix hook.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/core/js_number.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::js_fixture;
using jstest::take_error;
using jstest::utf8;

// Checks the engine's number conversions by calling them directly, in both directions. For
// printing, dtoa wraps js_dtoa1, and its text is compared with fixed tables or handed to a Python
// script that acts as an independent reference; without python3 those tests are skipped. For
// reading, read_number wraps js_atof and turns the result into a text that also shows its tag,
// together with the stopping position. The samples come from a fixed seed, so a failing value
// turns up again on the next run.
std::string dtoa(double d, int radix = 10, int n_digits = 0, int flags = JS_DTOA_VAR_FORMAT) {
  // One size serves every radix and format used here. The text is copied into the returned string
  // before the buffer goes away.
  char buf[JS_DTOA_RADIX_BUF_SIZE];
  js_dtoa1(buf, d, radix, n_digits, flags);
  return buf;
}

// A decimal text as (negative, significant digits, exponent): the value is
// 0.digits x 10^exponent; "0" gives empty digits.
struct decimal {
  bool neg = false;
  std::string digits;
  int exp = 0;
  bool operator==(const decimal& o) const { return neg == o.neg && digits == o.digits && exp == o.exp; }
};

// Brings differently written texts of one value to one form, so layout does not matter in a
// comparison. For 0.00012 the joined digits are 000012 with one integer digit; the first nonzero
// digit is at index 4, so exp is 1 - 4 = -3 and digits is 12. Both 100 and 1e2 give digits 1 and
// exp 3.
decimal parse_decimal(std::string s) {
  decimal r;
  if (!s.empty() && s[0] == '-') {
    r.neg = true;
    s.erase(0, 1);
  }
  int e = 0;
  size_t epos = s.find_first_of("eE");
  if (epos != std::string::npos) {
    // The exponent has to be read before the erase cuts it off; atoi accepts the plus sign of
    // 1e+21.
    e = atoi(s.c_str() + epos + 1);
    s.erase(epos);
  }
  size_t point = s.find('.');
  std::string mant = s;
  int int_len = static_cast<int>(s.size());
  if (point != std::string::npos) {
    mant = s.substr(0, point) + s.substr(point + 1);
    int_len = static_cast<int>(point);
  }
  size_t first = mant.find_first_not_of('0');
  // A zero keeps the sign already read, so -0.0 and 0 compare as different unless the caller
  // clears neg.
  if (first == std::string::npos) return r;  // zero
  r.exp = int_len - static_cast<int>(first) + e;
  mant = mant.substr(first);
  // A nonzero digit is known to exist at this point, so the search for the last one cannot fail.
  mant.erase(mant.find_last_not_of('0') + 1);
  r.digits = mant;
  return r;
}

bool python_available() { return system("python3 -c 1 >/dev/null 2>&1") == 0; }

// Runs a Python script over an input file and collects its output lines;
// false when the script failed.
bool run_python(const std::string& script, const std::string& input, std::vector<std::string>* lines) {
  const char* tmp = getenv("TMPDIR");
  // An unset and an empty TMPDIR both fall back to /tmp.
  std::string dir = tmp && *tmp ? tmp : "/tmp";
  std::string in_path = dir + "/dvjs_num_in_XXXXXX";
  // mkstemp creates the file and replaces the X characters in place, so in_path holds a unique
  // name from here on, and the script and output names built from it follow that name.
  int fd = mkstemp(in_path.data());
  if (fd < 0) return false;
  close(fd);
  std::string script_path = in_path + ".py", out_path = in_path + ".out";
  // Each stream is a temporary that is destroyed at the end of its statement, which flushes and
  // closes the file before the command below reads it.
  std::ofstream(in_path) << input;
  std::ofstream(script_path) << script;
  std::string cmd = "python3 " + script_path + " < " + in_path + " > " + out_path;
  // lines is filled only after a zero exit status; the three files are removed on either outcome.
  bool ok = system(cmd.c_str()) == 0;
  if (ok) {
    std::ifstream f(out_path);
    std::string line;
    while (std::getline(f, line)) lines->push_back(line);
  }
  unlink(in_path.c_str());
  unlink(script_path.c_str());
  unlink(out_path.c_str());
  return ok;
}

// Copies the bit pattern and does no numeric conversion, so 1 becomes the smallest subnormal,
// 5e-324, and not 1.0.
double from_bits(uint64_t b) {
  double d;
  memcpy(&d, &b, sizeof(d));
  return d;
}

uint64_t to_bits(double d) {
  uint64_t b;
  memcpy(&b, &d, sizeof(b));
  return b;
}

// Finite doubles from every binade, plus short decimal fractions.
std::vector<double> sample_doubles(size_t count, uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::vector<double> v;
  while (v.size() < count) {
    double d;
    // The kind of sample follows from the number accepted so far, so a rejected infinity or NaN is
    // drawn again in the same group. Half the values are random bit patterns.
    switch (v.size() % 4) {
      case 0:
      case 1: d = from_bits(gen()); break;
      // Thousandths from -1000.000 to 1000.000, the kind of short decimal where a surplus digit
      // would show.
      case 2: d = static_cast<double>(static_cast<int64_t>(gen() % 2000001) - 1000000) / 1000.0; break;
      // An integer of up to 53 bits scaled by a power of two from -150 to 49.
      default: d = std::ldexp(static_cast<double>(gen() >> 11), static_cast<int>(gen() % 200) - 150); break;
    }
    if (std::isfinite(d)) v.push_back(d);
  }
  return v;
}

TEST(NumberText, ShortestDigitsMatchPythonRepr) {
  std::vector<double> values = sample_doubles(100000, 20240601);
  std::ostringstream in;
  // The bits travel as hexadecimal, so the value reaches Python without passing through a decimal
  // conversion that could hide an error.
  for (double d : values) in << std::hex << to_bits(d) << "\n";
  std::vector<std::string> reprs;
  if (!python_available()) GTEST_SKIP() << "python3 is not available";
  ASSERT_TRUE(
      run_python("import sys, struct\n"
                 "out = []\n"
                 "for line in sys.stdin:\n"
                 "    out.append(repr(struct.unpack('<d', struct.pack('<Q', int(line, 16)))[0]))\n"
                 "sys.stdout.write('\\n'.join(out) + '\\n')\n",
                 in.str(), &reprs));
  // A lost or extra line would shift the pairs compared below, so the counts must agree first.
  ASSERT_EQ(reprs.size(), values.size());
  int failures = 0;
  // Stops after ten mismatches, since one fault could otherwise report thousands of samples.
  for (size_t i = 0; i < values.size() && failures < 10; i++) {
    std::string text = dtoa(values[i]);
    decimal mine = parse_decimal(text), ref = parse_decimal(reprs[i]);
    // repr writes -0.0 with its sign, so both signs are cleared for zeros only.
    if (values[i] == 0) mine.neg = ref.neg = false;  // -0 prints as 0
    if (!(mine == ref)) {
      ADD_FAILURE() << "bits " << std::hex << to_bits(values[i]) << ": " << text << " vs " << reprs[i];
      failures++;
    }
  }
}

TEST(NumberText, FormsOfTheNumberMethods) {
  // The meaning of n_digits depends on the flags: digits after the point with JS_DTOA_FRAC_FORMAT,
  // significant digits with JS_DTOA_FIXED_FORMAT. With the latter, 123.456 to 4 digits stays
  // 123.5, but 2 digits do not reach the units place, so it becomes 1.2e+2. In other radixes the
  // digits stop once they identify the double, so a third in radix 3 is just 0.1.
  const struct {
    double d;
    int radix, n_digits, flags;
    const char* text;
  } cases[] = {
      // shortest, radix 10
      {0.1, 10, 0, JS_DTOA_VAR_FORMAT, "0.1"},
      {1e21, 10, 0, JS_DTOA_VAR_FORMAT, "1e+21"},
      {1e20, 10, 0, JS_DTOA_VAR_FORMAT, "100000000000000000000"},
      {1e-7, 10, 0, JS_DTOA_VAR_FORMAT, "1e-7"},
      {0.000001, 10, 0, JS_DTOA_VAR_FORMAT, "0.000001"},
      {123.456, 10, 0, JS_DTOA_VAR_FORMAT, "123.456"},
      {9007199254740992.0, 10, 0, JS_DTOA_VAR_FORMAT, "9007199254740992"},
      {-0.0, 10, 0, JS_DTOA_VAR_FORMAT, "0"},
      {NAN, 10, 0, JS_DTOA_VAR_FORMAT, "NaN"},
      {-INFINITY, 10, 0, JS_DTOA_VAR_FORMAT, "-Infinity"},
      {1.7976931348623157e308, 10, 0, JS_DTOA_VAR_FORMAT, "1.7976931348623157e+308"},
      {5e-324, 10, 0, JS_DTOA_VAR_FORMAT, "5e-324"},
      {-1.5e-10, 10, 0, JS_DTOA_VAR_FORMAT, "-1.5e-10"},
      // fraction digits (toFixed)
      {1.005, 10, 2, JS_DTOA_FRAC_FORMAT, "1.00"},
      {-0.0, 10, 2, JS_DTOA_FRAC_FORMAT, "0.00"},
      // an exact tie goes to the larger magnitude
      {2.5, 10, 0, JS_DTOA_FRAC_FORMAT, "3"},
      {0.125, 10, 2, JS_DTOA_FRAC_FORMAT, "0.13"},
      {1234.5678, 10, 3, JS_DTOA_FRAC_FORMAT, "1234.568"},
      // significant digits (toPrecision)
      {123.456, 10, 4, JS_DTOA_FIXED_FORMAT, "123.5"},
      {123.456, 10, 2, JS_DTOA_FIXED_FORMAT, "1.2e+2"},
      {0.00001234, 10, 2, JS_DTOA_FIXED_FORMAT, "0.000012"},
      {1.0, 10, 1, JS_DTOA_FIXED_FORMAT, "1"},
      {-0.0, 10, 3, JS_DTOA_FIXED_FORMAT, "0.00"},
      // forced exponent (toExponential)
      {123.456, 10, 3, JS_DTOA_FIXED_FORMAT | JS_DTOA_FORCE_EXP, "1.23e+2"},
      {123.456, 10, 0, JS_DTOA_FORCE_EXP, "1.23456e+2"},
      {0.0, 10, 3, JS_DTOA_FIXED_FORMAT | JS_DTOA_FORCE_EXP, "0.00e+0"},
      {0.5, 10, 0, JS_DTOA_FORCE_EXP, "5e-1"},
      // radixes: integers exactly, other values with their fraction digits
      {255, 16, 0, JS_DTOA_VAR_FORMAT, "ff"},
      {-5, 2, 0, JS_DTOA_VAR_FORMAT, "-101"},
      {0.5, 16, 0, JS_DTOA_VAR_FORMAT, "0.8"},
      {0.5, 2, 0, JS_DTOA_VAR_FORMAT, "0.1"},
      {3.75, 2, 0, JS_DTOA_VAR_FORMAT, "11.11"},
      {-255.5, 16, 0, JS_DTOA_VAR_FORMAT, "-ff.8"},
      {1.0 / 3, 3, 0, JS_DTOA_VAR_FORMAT, "0.1"},
      {0.1, 2, 0, JS_DTOA_VAR_FORMAT, "0.0001100110011001100110011001100110011001100110011001101"},
      {1152921504606846976.0, 16, 0, JS_DTOA_VAR_FORMAT, "1000000000000000"},  // 2^60
      {35.5, 36, 0, JS_DTOA_VAR_FORMAT, "z.i"},
  };
  for (const auto& c : cases) EXPECT_EQ(dtoa(c.d, c.radix, c.n_digits, c.flags), c.text) << c.d << " radix " << c.radix;
}

TEST(NumberText, RadixFormsReadBackExactly) {
  std::vector<double> values = sample_doubles(20000, 77);
  // The smallest subnormal and the largest finite double are added by hand, because random
  // sampling is unlikely to hit these ends of the range.
  values.push_back(5e-324);
  values.push_back(1.7976931348623157e308);
  std::ostringstream in;
  std::vector<std::string> texts;
  for (size_t i = 0; i < values.size(); i++) {
    // Cycles through 2 to 36 by index, so neighbouring samples use different radixes.
    int radix = 2 + static_cast<int>(i % 35);
    // The decimal form may carry an exponent, as in 1e+21, which the script's digit parsing cannot
    // read; 36 takes its place.
    if (radix == 10) radix = 36;
    std::string t = dtoa(values[i], radix);
    texts.push_back(t);
    in << std::hex << to_bits(values[i]) << " " << std::dec << radix << " " << t << "\n";
  }
  std::vector<std::string> verdicts;
  if (!python_available()) GTEST_SKIP() << "python3 is not available";
  // each text read exactly in its radix, then rounded once to a double
  ASSERT_TRUE(
      run_python("import sys, struct\n"
                 "from fractions import Fraction\n"
                 "digits = '0123456789abcdefghijklmnopqrstuvwxyz'\n"
                 "for line in sys.stdin:\n"
                 "    bits, radix, text = line.split()\n"
                 "    radix = int(radix)\n"
                 "    neg = text.startswith('-')\n"
                 "    if neg: text = text[1:]\n"
                 "    ip, _, fp = text.partition('.')\n"
                 "    v = Fraction(int(ip, radix))\n"
                 "    if fp: v += Fraction(int(fp, radix), radix ** len(fp))\n"
                 "    try:\n"
                 "        d = float(v)\n"
                 "    except OverflowError:\n"
                 "        d = float('inf')\n"
                 "    if neg: d = -d\n"
                 "    ok = struct.pack('<d', d) == struct.pack('<Q', int(bits, 16)) or (d == 0 and int(bits, 16) & ~(1 "
                 "<< 63) == 0)\n"
                 "    print('ok' if ok else 'bad ' + line.strip())\n",
                 in.str(), &verdicts));
  ASSERT_EQ(verdicts.size(), values.size());
  int failures = 0;
  for (size_t i = 0; i < verdicts.size() && failures < 10; i++) {
    // A bad verdict repeats the input line, so the message shows the bits, the radix and the text.
    if (verdicts[i] != "ok") {
      ADD_FAILURE() << verdicts[i];
      failures++;
    }
  }
}

// ---- text to numbers ---------------------------------------------------------------------------------

using TextToNumber = js_fixture;

// The value of a reader result as text ("NaN", "31", "0.5", "-0"), and
// where reading stopped.
std::string read_number(JSContext* ctx, const char* text, int radix, int flags, size_t* end = nullptr) {
  // An integer result gets a trailing i, so the tables can tell the integer 5 from a double 5. The
  // end offset is stored before the result is examined and is therefore set for NaN results too.
  const char* p;
  JSValue v = js_atof(ctx, text, &p, radix, flags);
  if (end) *end = p - text;
  std::string r;
  if (JS_IsException(v)) return "<exception>";
  if (JS_VALUE_GET_TAG(v) == JS_TAG_INT) return std::to_string(JS_VALUE_GET_INT(v)) + "i";
  if (JS_VALUE_GET_TAG(v) == JS_TAG_FLOAT64) {
    double d = JS_VALUE_GET_FLOAT64(v);
    // dtoa prints negative zero as 0, so the sign has to be tested here to remain visible.
    if (d == 0 && signbit(d)) return "-0";
    return dtoa(d);
  }
  // Reached only by values that are neither integers nor doubles, such as a string from the suffix
  // hook; these may own memory and are freed.
  r = "<tag " + std::to_string(JS_VALUE_GET_TAG(v)) + ">";
  JS_FreeValue(ctx, v);
  return r;
}

TEST_F(TextToNumber, FlagTable) {
  const int BO = ATOD_ACCEPT_BIN_OCT, LO = ATOD_ACCEPT_LEGACY_OCTAL, US = ATOD_ACCEPT_UNDERSCORES;
  const int IO = ATOD_INT_ONLY, PS = ATOD_ACCEPT_PREFIX_AFTER_SIGN;
  // The end column counts the characters consumed. Radix 0 lets a prefix choose the base and
  // otherwise reads decimal. An incomplete exponent is given back, so 1e+ yields 1 and stops after
  // one character, while a prefix without digits, as in 0x, is NaN with the prefix consumed. 2e1_0
  // is 2 x 10^10, too large for the 32-bit integer tag, hence no trailing i.
  const struct {
    const char* text;
    int radix, flags;
    const char* value;
    size_t end;
  } cases[] = {
      {"0x1F", 0, 0, "31i", 4},
      {"0X1f", 16, 0, "31i", 4},
      {"0x1F", 10, 0, "0i", 1},  // radix 10 has no prefix
      {"0b101", 0, BO, "5i", 5},
      {"0b101", 0, 0, "0i", 1},
      {"0o17", 0, BO, "15i", 4},
      {"0O17", 0, BO, "15i", 4},
      {"017", 0, LO, "15i", 3},
      {"019", 0, LO, "19i", 3},
      {"017", 0, 0, "17i", 3},
      {"0x", 0, 0, "NaN", 2},
      {"0b2", 0, BO, "NaN", 2},
      {"1_000", 0, US, "1000i", 5},
      {"1_000", 0, 0, "1i", 1},
      {"1__0", 0, US, "1i", 1},
      {"0_1", 0, US, "0i", 1},  // not after a single leading 0
      {"0x1_f", 0, US, "31i", 5},
      {"1._5", 0, US, "NaN", 2},
      {".5", 0, 0, "0.5", 2},
      {"5.", 0, 0, "5i", 2},
      {".", 0, 0, "NaN", 0},
      {"1e", 0, 0, "1i", 1},
      {"1e+", 0, 0, "1i", 1},
      {"1.5e3", 0, 0, "1500i", 5},
      {"1E-2", 0, 0, "0.01", 4},
      {"2e1_0", 0, US, "20000000000", 5},
      {"-12", 0, 0, "-12i", 3},
      {"+12", 0, 0, "12i", 3},
      {"-0", 0, 0, "-0", 2},
      {"Infinity", 0, 0, "Infinity", 8},
      {"-Infinity", 0, 0, "-Infinity", 9},
      {"Infinity", 0, IO, "NaN", 0},
      {"-0x10", 0, 0, "-0", 2},  // no prefix after a sign
      {"-0x10", 0, PS, "-16i", 5},
      {"12", 0, IO, "12i", 2},
      {"1.5", 0, IO, "1i", 1},
      {"ff", 16, 0, "255i", 2},
      {"zz", 36, 0, "1295i", 2},
      {"1.8", 16, 0, "NaN", 3},                                  // a float in another radix
      {"10000000000000000", 16, 0, "18446744073709552000", 17},  // 2^64: 16 digits, then a scale
      {"1e400", 0, 0, "Infinity", 5},
      {"-1e-400", 0, 0, "-0", 7},
      {"", 0, 0, "NaN", 0},
      {"x", 0, 0, "NaN", 0},
  };
  for (const auto& c : cases) {
    // Set by read_number on each pass, before the second comparison reads it.
    size_t end;
    EXPECT_EQ(read_number(ctx, c.text, c.radix, c.flags, &end), c.value) << c.text;
    EXPECT_EQ(end, c.end) << c.text;
  }
}

TEST_F(TextToNumber, LongDigitStringsAreRoundedOnce) {
  // 100 digits: read with a heap work buffer, nearest double
  std::string text = "1" + std::string(99, '0');
  EXPECT_EQ(read_number(ctx, text.c_str(), 0, 0), "1e+99");
  std::string frac = "0." + std::string(80, '3');
  EXPECT_EQ(read_number(ctx, frac.c_str(), 0, 0), "0.3333333333333333");
  // halfway between two doubles, decided by a digit far away
  EXPECT_EQ(read_number(ctx, "9007199254740993", 0, 0), "9007199254740992");
  // 9007199254740993 is 2^53 + 1, midway between two doubles, and the tie above goes to the even
  // one, ending in 992. The distant 1 lifts the value over the midpoint, so a reader that dropped
  // late digits or rounded twice would still give 992.
  EXPECT_EQ(read_number(ctx, "9007199254740993.000000000000000000000000001", 0, 0), "9007199254740994");
}

TEST_F(TextToNumber, TypeSuffixesAndTheHostHook) {
  const int SF = ATOD_ACCEPT_SUFFIX;
  // without big-number support the big-integer table refuses: NaN
  EXPECT_EQ(read_number(ctx, "1.5n", 0, SF), "NaN");
  // The suffix also applies to a legacy octal literal and meets the same refusal.
  EXPECT_EQ(read_number(ctx, "017n", 0, SF | ATOD_ACCEPT_LEGACY_OCTAL), "NaN");
  EXPECT_EQ(read_number(ctx, "0x1.8", 0, SF), "NaN");
  size_t end;
  EXPECT_EQ(read_number(ctx, "10px", 0, SF, &end), "10i");
  EXPECT_EQ(end, 2u);  // no hook: the suffix stays

  // The hook is passed as a plain function, so its lambda cannot capture; a static variable can be
  // used inside it without capture.
  static double seen = 0;
  // The hook returns 0 to decline, leaving the position alone. To accept, it moves the position
  // past the suffix, stores the replacement value and returns 1.
  JS_SetNumberSuffixHook(rt, [](JSContext* c, double num, const char** pp, JSValue* pval) -> int {
    seen = num;
    if (strncmp(*pp, "px", 2) != 0) return 0;
    *pp += 2;
    *pval = JS_NewString(c, "length");
    return 1;
  });
  const char* p;
  // js_atof is called directly because read_number would reduce a string result to its tag. The
  // string is owned here and freed below.
  JSValue v = js_atof(ctx, "10px;", &p, 0, SF);
  EXPECT_EQ(utf8(ctx, v), "length");
  EXPECT_STREQ(p, ";");
  // The hook receives the number as a double, even though 10 reads as an integer without it.
  EXPECT_EQ(seen, 10);
  JS_FreeValue(ctx, v);
  // a suffix the host does not know is left, and only with the suffix flag
  // is the hook asked at all
  seen = 0;
  // The e of em has no digits after it, so it is not taken as an exponent: reading stops at offset
  // 3 and the hook is offered em.
  EXPECT_EQ(read_number(ctx, "2.5em", 0, SF, &end), "2.5");
  EXPECT_EQ(end, 3u);
  EXPECT_EQ(seen, 2.5);
  seen = 0;
  EXPECT_EQ(read_number(ctx, "3px", 0, 0, &end), "3i");
  // seen was reset just before, so a 0 here proves that the hook did not run.
  EXPECT_EQ(seen, 0);
  // The hook belongs to the runtime, so it is taken out again before the test ends.
  JS_SetNumberSuffixHook(rt, nullptr);
}

TEST_F(TextToNumber, RadixArgument) {
  // The fraction is cut off before the range check, so 36.9 counts as 36 and passes.
  EXPECT_EQ(js_get_radix(ctx, JS_NewFloat64(ctx, 36.9)), 36);
  EXPECT_EQ(js_get_radix(ctx, JS_NewInt32(ctx, 2)), 2);
  // Values just outside each end of the range, and NaN, must return -1 and leave a pending error,
  // which take_error collects on each pass.
  for (double bad : {1.0, 37.0, static_cast<double>(NAN)}) {
    EXPECT_EQ(js_get_radix(ctx, JS_NewFloat64(ctx, bad)), -1);
    EXPECT_EQ(take_error(ctx), "RangeError: radix must be between 2 and 36");
  }
  // js_dtoa returns the text as a script string that the caller has to free, unlike js_dtoa1,
  // which writes into a caller's buffer.
  JSValue s = js_dtoa(ctx, 255.5, 16, 0, JS_DTOA_VAR_FORMAT);
  EXPECT_EQ(utf8(ctx, s), "ff.8");
  JS_FreeValue(ctx, s);
}

}  // namespace
