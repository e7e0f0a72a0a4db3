// printf and scanf for scripts.
#include "engine/xdomjs/globals/xprintf.h"

#include "engine/tool/tl_scanf.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xformat.h"

namespace dvjs {

namespace {

// Converts by the engine's ToInt32 rules: fractions are cut and large numbers wrap, so 42.9 gives
// 42 and 4294967297 gives 1. When the conversion throws, the pending script exception is taken off
// the context and freed first, so only the type error thrown here reaches the caller.
int32_t int_of(xcontext& c, JSValueConst v) {
  int32_t n = 0;
  if (JS_ToInt32(c.context, &n, v) < 0) {
    JS_FreeValue(c.context, JS_GetException(c.context));
    throw om::type_error("int expected");
  }
  return n;
}

// The floating-point twin of int_of, with the same handling of a pending exception. Text that is
// no number converts to NaN without an error.
double double_of(xcontext& c, JSValueConst v) {
  double d = 0;
  if (JS_ToFloat64(c.context, &d, v) < 0) {
    JS_FreeValue(c.context, JS_GetException(c.context));
    throw om::type_error("number expected");
  }
  return d;
}

// The characters of a text, one by one, then the end.
class text_input : public tool::scanf_input_stream {
 public:
  // Borrows the characters without copying them, so the text must outlive the stream; scan keeps
  // it as its own parameter.
  explicit text_input(const tool::ustring& t) : text(t.chars()) {}
  bool get(int& c) override {
    // A zero character ends the input just as the real end does, and c is left untouched in both
    // cases.
    if (at >= text.length || !text.start[at]) return false;
    c = text.start[at++];
    return true;
  }
  tool::slice<char16_t> text;
  uint32_t at = 0;
};

// Every item as a held script value: strings, numbers, 32-bit integers.
class value_output : public tool::scanf_output_stream {
 public:
  explicit value_output(xcontext& c) : ctx(c.context) {}
  bool put_str(const char* s, uint32_t length) override {
    out.push(hvalue(JS_NewStringLen(ctx, s, length)));
    return true;
  }
  bool put_wstr(const char16_t* s, uint32_t length) override {
    out.push(hvalue(to_js<tool::ustring>(ctx, tool::ustring(s, length))));
    return true;
  }
  bool put_double(double v) override {
    out.push(hvalue(JS_NewFloat64(ctx, v)));
    return true;
  }
  bool put_long_count(int32_t v) override {
    out.push(hvalue(JS_NewInt32(ctx, v)));
    return true;
  }
  JSContext* ctx;
  tool::array<hvalue> out;
};

}  // namespace

namespace {

// printf's directives: values by index (a missing one is the empty held
// value), "*" as given, widths for texts, strict conversions.
class printf_directives : public format_directives {
 public:
  printf_directives(xcontext& x, tool::array<hvalue>& a) : c(x), args(a) {}
  // The cursor moves only when a value is there, so running out is harmless however many
  // directives follow. The result is borrowed from args.
  JSValueConst take() { return next < args.size() ? JSValueConst(args[next++]) : JS_UNINITIALIZED; }
  // A star draws from the same cursor as the values: for "%*d" with 5 and 42 the width is 5 and 42
  // is printed.
  int32_t star() override { return int_of(c, take()); }
  bool convert(tool::array<char16_t>& out, const tool::ustring& conv, char16_t letter) override {
    // The value's C++ type must fit the letter that ends the directive: a wide text pointer for s,
    // int32_t for the integer letters, double for the floating ones.
    auto emit = [&](const tool::ustring& directive, auto value) {
      out.push(tool::ustring::format(bounded_conversion(directive).c_str(), value).chars());
    };
    switch (letter) {
      case u's':
      case u'S': {
        const tool::ustring text = from_js<tool::ustring>(c.context, take());
        tool::array<char16_t> escaped;
        if (letter == u'S') html_escape(escaped, text.chars());
        // Named locals keep the characters alive while the formatter reads them through c_str().
        // Escaping comes before formatting, so a width counts the escaped characters.
        const tool::ustring shown = letter == u'S' ? tool::ustring(escaped.head(), uint32_t(escaped.size())) : text;
        emit(conv + tool::ustring(u"s"), shown.c_str());
        return true;
      }
      case u'c':
      case u'C': emit(conv + tool::ustring(u"c"), int_of(c, take())); return true;
      case u'd':
      case u'i':
      case u'o':
      case u'x':
      case u'X':
      case u'b':
      case u'u': emit(conv + tool::ustring(&letter, 1), int_of(c, take())); return true;
      case u'f':
      case u'g':
      case u'G':
      case u'e':
      case u'E': emit(conv + tool::ustring(&letter, 1), double_of(c, take())); return true;
      case u'v':
      case u'V':
      // Writes to out directly; conv is not handed on, so flags, width and precision have no
      // effect here.
      case u'O': json_directive(c, out, letter, take()); return true;
      // An unknown letter takes no value, which leaves the next directive its own.
      default: return false;
    }
  }

  xcontext& c;
  tool::array<hvalue>& args;
  int next = 0;
};

}  // namespace

tool::ustring printf(xcontext& c, tool::ustring format, tool::array<hvalue> args) {
  printf_directives d(c, args);
  tool::array<char16_t> result;
  scan_format(result, format.chars(), d);
  return tool::ustring(result.head(), uint32_t(result.size()));
}

tool::array<hvalue> scan(xcontext& c, tool::ustring format, tool::ustring text) {
  text_input in(text);
  value_output out(c);
  // Items are pushed as they are read, so those found before a mismatch are still answered: "12
  // abc" against "%d %d" gives just 12.
  tool::scanf(in, out, format.c_str());
  return static_cast<tool::array<hvalue>&&>(out.out);
}

}  // namespace dvjs
