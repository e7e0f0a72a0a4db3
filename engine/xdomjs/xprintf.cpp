// printf and scanf for scripts.
#include "engine/xdomjs/xprintf.h"

#include "engine/tool/tl_scanf.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xformat.h"

namespace dvjs {

namespace {

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Follows script conversion, so 4294967297 wraps to 1. On failure the engine's pending exception
// is cleared first, leaving the type error thrown here as the only one.
int32_t int_of(xcontext& c, JSValueConst v) {
  int32_t n = 0;
  if (JS_ToInt32(c.context, &n, v) < 0) {
    JS_FreeValue(c.context, JS_GetException(c.context));
    throw om::type_error("int expected");
  }
  return n;
}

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
  // Keeps a slice, not a copy: the text passed in must outlive the stream, as the parameter of
  // scan does.
  explicit text_input(const tool::ustring& t) : text(t.chars()) {}
  bool get(int& c) override {
    // A zero character ends the input just as the end of the slice does.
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

} // namespace

// Copies plain characters and gathers each conversion in conv until its letter arrives. With
// "%05.1f|%d%%" and the arguments 3.14159 and 7, conv grows to "%05.1", emit gets "%05.1f" with
// 3.14159, the bar is copied, emit gets "%d" with 7, and the last pair adds one percent sign.
// Surplus arguments are ignored.
tool::ustring printf(xcontext& c, tool::ustring format, tool::array<hvalue> args) {
  const tool::slice<char16_t> fmt = format.chars();
  tool::array<char16_t> result;
  int next = 0;
  // a missing argument is the empty held value
  auto take = [&]() -> JSValueConst { return next < args.size() ? JSValueConst(args[next++]) : JS_UNINITIALIZED; };
  // Each conversion passes through bounded_conversion before it is formatted. The value keeps its
  // C++ type, so a case must pass the type its letter reads: an integer for d, a double for f.
  auto emit = [&](const tool::ustring& conv, auto value) {
    result.push(tool::ustring::format(bounded_conversion(conv).c_str(), value).chars());
  };
  uint32_t i = 0;
  while (i < fmt.length && fmt.start[i]) {
    const char16_t ch = fmt.start[i++];
    if (ch != u'%') {
      result.push(ch);
      continue;
    }
    tool::ustring conv(u"%");
    bool first = true;
    while (i < fmt.length) {
      const char16_t l = fmt.start[i++];
      // Only a percent sign directly after the first prints one; in "%5%" the second just ends the
      // conversion and nothing is printed.
      if (l == u'%') {
        if (first) result.push(u'%');
        break;
      }
      first = false;
      if (l == 0) break;
      if (is_digit(l) || l == u'.') {
        conv = conv + tool::ustring(&l, 1);
        continue;
      }
      if (l == u'*') {
        // The star takes an argument and is replaced by its digits: "%*d" with 6 and 42 becomes
        // "%6d" applied to 42.
        conv = conv + tool::ustring::format(u"%d", int_of(c, take()));
        continue;
      }
      switch (l) {
        case u's':
        case u'S': {
          const tool::ustring text = from_js<tool::ustring>(c.context, take());
          tool::array<char16_t> escaped;
          if (l == u'S') html_escape(escaped, text.chars());
          // Escaping comes before formatting, so a width counts the escaped characters. The string
          // is a named local because emit receives a pointer into it.
          const tool::ustring shown = l == u'S' ? tool::ustring(escaped.head(), uint32_t(escaped.size())) : text;
          emit(conv + tool::ustring(u"s"), shown.c_str());
          break;
        }
        case u'c':
        case u'C':
          emit(conv + tool::ustring(u"c"), int_of(c, take()));
          break;
        case u'd':
        case u'i':
        case u'o':
        case u'x':
        case u'X':
        case u'b':
        case u'u':
          emit(conv + tool::ustring(&l, 1), int_of(c, take()));
          break;
        case u'f':
        case u'g':
        case u'G':
        case u'e':
        case u'E':
          emit(conv + tool::ustring(&l, 1), double_of(c, take()));
          break;
        case u'v':
        case u'V':
        case u'O': {
          tool::ustring json;
          // Width and precision gathered in conv are not applied to JSON; the text is added whole.
          c.to_json(json, take(), l == u'v' ? 0 : 2);
          result.push(json.chars());
          break;
        }
        default:
          // An unknown letter is printed with what was gathered before it, so "%5q" comes out
          // unchanged and takes no argument.
          conv = conv + tool::ustring(&l, 1);
          result.push(conv.chars());
          break;
      }
      // Leaves the inner loop once the conversion is finished; the breaks above leave only the
      // switch.
      break;
    }
  }
  return tool::ustring(result.head(), uint32_t(result.size()));
}

// The format and text are parameters held by value, so the pointers given to the scanner stay
// valid for the whole call. The collected values are moved out of the local stream.
tool::array<hvalue> scan(xcontext& c, tool::ustring format, tool::ustring text) {
  text_input in(text);
  value_output out(c);
  tool::scanf(in, out, format.c_str());
  return static_cast<tool::array<hvalue>&&>(out.out);
}

} // namespace dvjs
