// The built-in functions and string members of the expression language
// (tl_eval_builtins.h).
#include "engine/tool/eval/tl_eval_builtins.h"

#include "engine/tool/eval/tl_eval_names.h"
#include "engine/tool/tl_locale.h"
#include "engine/tool/tl_unicode.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"

namespace tool::eval {

ustring text_of(const value& v) { return v.is_string() ? v.get_string() : v.to_string(); }

// The colour passes through uint32_t so that a set top bit gives a large positive number, not a
// negative one.
double double_view(const value& v) {
  return v.type() == value::t_color ? double(uint32_t(v.get_color())) : v.get_double();
}

// Because units are compared, not code points, a character stored as a surrogate pair (0xD800 to
// 0xDFFF) sorts before U+E000 to U+FFFF.
int compare_texts(slice<char16_t> a, slice<char16_t> b) {
  const uint32_t n = tool::min(a.length, b.length);
  for (uint32_t i = 0; i < n; ++i)
    if (a.start[i] != b.start[i]) return uint16_t(a.start[i]) < uint16_t(b.start[i]) ? -1 : 1;
  return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
}

value url_value(slice<char16_t> text) { return value(url::escape_path(text), value::string_url); }

namespace {

// The order of min, max and limit: numbers by value (floats as doubles,
// everything else that is no string as integers), strings by their units.
int order(const value& a, const value& b) {
  // One float operand is enough to compare both as doubles. A NaN fails both tests and counts as
  // equal, so min and max keep the earlier argument.
  if (a.is_float() || b.is_float()) {
    const double x = double_view(a), y = double_view(b);
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  // A string facing an int is read as an integer; two strings, or a string facing a value that is
  // neither int nor float, go on to the text comparison.
  if (a.is_int() || b.is_int() || (!a.is_string() && !b.is_string())) {
    const int x = a.get_int(), y = b.get_int();
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  return compare_texts(text_of(a), text_of(b));
}

// Maps one code point to one code point, so a letter whose full upper case is several letters is
// not expanded.
ustring map_case(const ustring& s, bool upper) {
  array<char16_t> out;
  slice<char16_t> rest = s.chars();
  while (rest.length) {
    // Decoding also advances rest past the one or two units read, which is what ends the loop.
    const uint32_t code = utf16_decode(rest);
    char16_t units[2];
    const uint32_t n = utf16_encode(upper ? unicode_to_upper(code) : unicode_to_lower(code), units);
    out.push(units, n);
  }
  return ustring(slice<char16_t>(out));
}

// The user's locale, "language-COUNTRY".
ustring user_locale() {
  ustring language, country;
  get_language(language, country, true);
  if (country.is_empty()) return language;
  return language + make_slice(u"-") + country.chars();
}

void wrong_arguments(vm& m) { m.raise(RE_WRONG_ARGUMENTS); }

}  // namespace

bool call_builtin(vm& m, int id, int argc, const value* argv, value& result) {
  int px = 0;
  switch (id) {
    // A length becomes pixels if the machine can convert it; otherwise its plain integer reading
    // is used.
    case ID_INT:
      if (!argc)
        result = value(0);
      else if (argv[0].type() == value::t_length && m.pixels_of(argv[0], px))
        result = value(px);
      else
        result = value(argv[0].get_int());
      return true;
    case ID_FLOAT: result = value(argc ? double_view(argv[0]) : 0.0); return true;
    case ID_MIN:
    case ID_MAX: {
      if (!argc) {
        result.clear();
        return true;
      }
      // Holds an index, and only a strictly better argument replaces it, so the first of equal
      // arguments is returned with its own type.
      int best = 0;
      for (int i = 1; i < argc; ++i) {
        const int o = order(argv[i], argv[best]);
        if (id == ID_MIN ? o < 0 : o > 0) best = i;
      }
      result = argv[best];
      return true;
    }
    case ID_LIMIT: {
      if (argc != 2 && argc != 3) wrong_arguments(m);
      const value* r = &argv[0];
      // The upper bound is applied first and the lower one last, so the lower wins when they
      // cross: limit(5, 10, 3) goes from 5 to 3 to 10. With two arguments there is only a lower
      // bound.
      if (argc == 3 && order(argv[2], *r) < 0) r = &argv[2];
      if (order(*r, argv[1]) < 0) r = &argv[1];
      result = *r;
      return true;
    }
    case ID_RGB:
    case ID_RGBA: {
      if (argc != (id == ID_RGB ? 3 : 4)) wrong_arguments(m);
      // Red sits in the lowest byte, so rgb(255, 128, 0) packs to 0x0080FF. Components wrap
      // instead of clamping: 256 becomes 0.
      uint32_t c = uint32_t(argv[0].get_int() & 0xFF) | uint32_t(argv[1].get_int() & 0xFF) << 8 |
                   uint32_t(argv[2].get_int() & 0xFF) << 16;
      if (id == ID_RGBA) {
        // An alpha outside 0..1 is taken as its nearest end.
        const int alpha = tool::limit(truncate_to_int32(double_view(argv[3]) * 255), 0, 255);
        // The top byte holds the inverse of alpha, so alpha 1 stores 0 and equals the rgb()
        // colour; alpha 0.5 truncates to 127 and stores 128.
        c |= uint32_t(255 - alpha) << 24;
      }
      result = value::make_color(c);
      return true;
    }
    case ID_PIXELS: result = value(argc && m.pixels_of(argv[0], px) ? px : 0); return true;
    // The three names share one lookup, and the kind of the value found is not checked against the
    // name used.
    case ID_VAR:
    case ID_LENGTH:
    case ID_COLOR: {
      if (argc != 1 && argc != 2) wrong_arguments(m);
      slice<char16_t> name;
      // This local must outlive the lookup, since name only points into its characters.
      const ustring text = text_of(argv[0]);
      name = text.chars();
      // The prefix is optional: "--accent" and "accent" look up the same variable.
      if (name.starts_with(make_slice(u"--"))) name = name(2u);
      value found;
      // The second argument stands in for a variable the environment does
      // not know.
      if (m.env() && m.env()->get_variable(name, found))
        result = found;
      else if (argc == 2)
        result = argv[1];
      return true;
    }
    default: return false;
  }
}

bool call_string_method(int id, const ustring& s, int argc, const value* argv, value& result) {
  switch (id) {
    case ID_TO_UPPER:
    case ID_TO_LOWER: result = value(map_case(s, id == ID_TO_UPPER)); return true;
    case ID_SUBSTR: {
      int start = argc > 0 ? argv[0].get_int() : 0;
      const int count = argc > 1 ? argv[1].get_int() : -1;
      const int length = s.length();
      // A negative start counts from the end: substr(-3, 2) on "hello" starts at 2 and gives "ll".
      if (start < 0) start += length;
      // A range that does not fit gives an empty string, not a clipped one: substr(3, 5) on
      // "hello" would end at 8, past 5. The 64-bit sum keeps a huge count from overflowing.
      if (start < 0 || start > length || (count >= 0 && int64_t(start) + count > length)) {
        result = value(ustring());
      } else {
        const int n = count < 0 ? length - start : count;
        result = value(s.chars()(start, start + n));
      }
      return true;
    }
    case ID_COMPARE: {
      if (argc < 1 || !argv[0].is_string()) return false;
      // Only a real boolean true ignores case; a number such as 1 leaves the comparison
      // case-sensitive.
      const bool ignore_case = argc > 1 && argv[1].is_bool() && argv[1].get_bool();
      const ustring t = argv[0].get_string();
      int c = compare_strings(s.c_str(), s.length(), t.c_str(), t.length(), ignore_case, user_locale().chars());
      if (c < -1) c = compare_texts(s, t);  // the collation failed: by units
      result = value(c < 0 ? -1 : (c > 0 ? 1 : 0));
      return true;
    }
    case ID_TO_URL: result = url_value(s); return true;
    default: return false;
  }
}

bool string_attribute(int id, const ustring& s, value& result) {
  if (id != ID_LENGTH) return false;
  // Counts UTF-16 units, so a character outside the basic plane counts as two.
  result = value(s.length());
  return true;
}

}  // namespace tool::eval
