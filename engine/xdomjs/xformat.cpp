// The console formatter and its JSON and HTML helpers.
#include "engine/xdomjs/xformat.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xcontext.h"

namespace dvjs {

namespace {

// The optional integer's no-number marker.
constexpr int32_t no_int = std::numeric_limits<int32_t>::min();

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The values taken from the front; missing ones are undefined.
struct value_feed {
  int argc;
  JSValueConst* argv;
  int next = 0;
  // The value stays owned by the caller's argument array, so nothing taken here is freed. Past the
  // end `next` stops moving, which lets the leftover loop in `xcontext::format` compare it with
  // `argc`.
  JSValueConst take() { return next < argc ? argv[next++] : JS_UNDEFINED; }
};

}  // namespace

// Copies everything except digit runs unchanged. Traced on "%05000d": "%" is copied, the "0" is
// kept as the flag, the run "5000" exceeds 4096 and is replaced, giving "%04096d".
tool::ustring bounded_conversion(const tool::ustring& conv) {
  tool::array<char16_t> out;
  const tool::slice<char16_t> c = conv.chars();
  for (uint32_t i = 0; i < c.length;) {
    if (!is_digit(c.start[i])) {
      out.push(c.start[i++]);
      continue;
    }
    if (c.start[i] == u'0') out.push(c.start[i++]);  // the zero-fill flag, or a lone 0
    uint32_t end = i;
    int64_t value = 0;
    while (end < c.length && is_digit(c.start[end])) {
      // Accumulation stops once the limit is passed, so `value` never exceeds 4096 * 10 + 9 =
      // 40969 however long the run is. `end` still moves on, so the whole run is skipped.
      if (value <= format_field_limit) value = value * 10 + (c.start[end] - u'0');
      ++end;
    }
    if (value > format_field_limit) {
      const tool::ustring limit = tool::ustring::format(u"%d", format_field_limit);
      out.push(limit.chars());
    } else {
      // A run within the limit is copied as written. It is empty when the "0" above had no digit
      // after it.
      out.push(tool::slice<char16_t>(c.start + i, end - i));
    }
    i = end;
  }
  return tool::ustring(out.head(), uint32_t(out.size()));
}

void html_escape(tool::array<char16_t>& out, tool::slice<char16_t> text) {
  for (char16_t c : text) {
    const char16_t* entity = nullptr;
    switch (c) {
      case u'"': entity = u"&quot;"; break;
      case u'&': entity = u"&amp;"; break;
      case u'\'': entity = u"&apos;"; break;
      case u'<': entity = u"&lt;"; break;
      case u'>': entity = u"&gt;"; break;
      default: break;
    }
    if (entity) {
      for (; *entity; ++entity) out.push(*entity);
    } else if (c < 32) {
      // A line feed, for example, comes out as "&#10;".
      const tool::ustring ref = tool::ustring::format(u"&#%d;", int(c));
      out.push(ref.chars());
    } else {
      out.push(c);
    }
  }
}

// A failure in the conversion, such as a cyclic object, does not reach the caller: the pending
// exception is taken and freed, and the text becomes "[object]". Values without a JSON form, such
// as functions, give "undefined". An indent of 0 leaves the spacing argument undefined, which
// makes the text compact.
void xcontext::to_json(tool::ustring& out, JSValueConst v, int indent) const {
  TOOL_ASSERT(context);
  hvalue space(indent > 0 ? JS_NewInt32(context, indent) : JS_UNDEFINED);
  hvalue json(JS_JSONStringify(context, v, JS_UNDEFINED, space));
  if (JS_IsException(json)) {
    JS_FreeValue(context, JS_GetException(context));
    out = tool::ustring(u"[object]");
  } else if (JS_IsUndefined(json)) {
    out = tool::ustring(u"undefined");
  } else {
    out = from_js<tool::ustring>(json);
  }
}

// Each directive is gathered into `conv` piece by piece until a letter ends it; the values come
// from `d` alone, so different formatters can share this syntax.
void scan_format(tool::array<char16_t>& out, tool::slice<char16_t> fmt, format_directives& d) {
  uint32_t i = 0;
  while (i < fmt.length && fmt.start[i]) {
    const char16_t ch = fmt.start[i++];
    if (ch != u'%') {
      out.push(ch);
      continue;
    }
    tool::ustring conv(u"%");
    bool first = true;
    while (i < fmt.length) {
      const char16_t c = fmt.start[i++];
      if (c == u'%') {
        if (first) out.push(u'%');
        break;
      }
      first = false;
      if (c == 0) break;
      if (is_digit(c) || c == u'.') {
        conv = conv + tool::ustring(&c, 1);
        continue;
      }
      if (c == u'*') {
        // The number is written in place of the "*", so "%*d" with the value 7 reaches `convert`
        // as "%7d" and the final formatting call needs no extra argument.
        conv = conv + tool::ustring::format(u"%d", d.star());
        continue;
      }
      // A refused letter puts the directive back into the output: "%5q" prints as "%5q", with any
      // "*" already shown as its number.
      if (!d.convert(out, conv, c)) out.push((conv + tool::ustring(&c, 1)).chars());
      break;
    }
  }
}

void json_directive(const xcontext& c, tool::array<char16_t>& out, char16_t letter, JSValueConst v) {
  tool::ustring json;
  c.to_json(json, v, letter == u'v' ? 0 : 2);
  out.push(json.chars());
}

namespace {

// The console's directives: "*" at least 1, no width for texts, "<NaN>"
// for what does not convert.
class console_directives : public format_directives {
 public:
  console_directives(const xcontext& x, int argc, JSValueConst* argv) : c(x), values{argc, argv} {}
  int32_t star() override {
    int32_t n = 0;
    // A missing value arrives as undefined, which converts to 0 and is raised to 1 below. When the
    // conversion fails, the engine's pending exception is freed before the C++ one is thrown, so
    // only the latter is reported.
    if (JS_ToInt32(c.context, &n, values.take()) < 0) {
      JS_FreeValue(c.context, JS_GetException(c.context));
      throw om::type_error("int expected");
    }
    return n < 1 ? 1 : n;
  }
  bool convert(tool::array<char16_t>& out, const tool::ustring& conv, char16_t letter) override {
    const tool::ustring full = conv + tool::ustring(&letter, 1);
    switch (letter) {
      case u's':
      case u'S': {
        const tool::ustring s = c.from_js<tool::ustring>(values.take());
        if (letter == u'S')
          html_escape(out, s.chars());
        else
          out.push(s.chars());
        return true;
      }
      case u'd':
      case u'i':
      case u'o':
      case u'x':
      case u'X':
      case u'b':
      case u'u':
      case u'c':
      case u'C': {
        const JSValueConst v = values.take();
        int32_t n = no_int;
        // Undefined is tested before the conversion because `JS_ToInt32` would turn it into 0;
        // this way "%d" without a value prints "<NaN>" and not "0".
        if (!JS_IsUndefined(v) && JS_VALUE_GET_TAG(v) != JS_TAG_UNINITIALIZED && JS_ToInt32(c.context, &n, v) < 0) {
          JS_FreeValue(c.context, JS_GetException(c.context));
          n = no_int;
        }
        if (n == no_int)
          out.push(tool::ustring(u"<NaN>").chars());
        else
          out.push(tool::ustring::format(bounded_conversion(full).c_str(), n).chars());
        return true;
      }
      case u'f':
      case u'g':
      case u'G':
      case u'e':
      case u'E': {
        double d = 0;
        if (JS_ToFloat64(c.context, &d, values.take()) < 0) {
          JS_FreeValue(c.context, JS_GetException(c.context));
          // Positive infinity marks the failed conversion, so it shares the "<NaN>" branch below.
          // Negative infinity is formatted normally.
          d = std::numeric_limits<double>::infinity();
        }
        if (std::isinf(d) && d > 0)
          out.push(tool::ustring(u"<NaN>").chars());
        else
          out.push(tool::ustring::format(bounded_conversion(full).c_str(), d).chars());
        return true;
      }
      case u'v':
      case u'V':
      case u'O': json_directive(c, out, letter, values.take()); return true;
      // No value is taken for an unknown letter, so the next directive still gets it.
      default: return false;
    }
  }

  const xcontext& c;
  value_feed values;
};

}  // namespace

// Directives consume values from the front and the loop appends the rest: "a%d" with 1 and 2 gives
// "a1 2". `out` is assigned last, so an error thrown from `star` leaves it unchanged.
void xcontext::format(tool::ustring& out, tool::slice<char16_t> fmt, int argc, JSValueConst* argv) const {
  console_directives d(*this, argc, argv);
  tool::array<char16_t> result;
  result.reserve(int(fmt.length));
  scan_format(result, fmt, d);
  while (d.values.next < d.values.argc) {
    // No space is added while the result is empty, so an empty format with 1 and 2 gives "1 2".
    if (result.size()) result.push(u' ');
    result.push(from_js<tool::ustring>(d.values.take()).chars());
  }
  out = tool::ustring(result.head(), uint32_t(result.size()));
}

}  // namespace dvjs
