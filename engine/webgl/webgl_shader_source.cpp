/*
 * Turns a page's shader source into the text the GL context compiles, or into a log holding the
 * first refusal. translate_shader goes over one working copy twice: first to blank comments and
 * check characters, then line by line to settle the version and extension directives and gather
 * the remaining code. That code is cut into tokens, which check_tokens tests for length, reserved
 * names and nesting, and loop_check tests for the loop rules of GLSL ES 1.00. The checks share one
 * refusal object, and a later stage runs only while it is unset. Tokens are views, so the text
 * they were cut from must outlive them.
 */
#include "engine/webgl/webgl_shader_source.h"

#include <cstring>
#include <unordered_set>
#include <vector>

namespace webgl {

namespace {

// Ties the two names of an extension to its bit, as they can differ: a shader writes
// GL_EXT_draw_buffers where getExtension takes WEBGL_draw_buffers. translate_shader searches by
// the first name, shader_extension_of by the second.
struct extension_row {
  const char* directive;  // the name a shader's #extension line gives
  const char* webgl;      // the name getExtension takes
  uint32_t bit;
};
constexpr extension_row extension_rows[] = {
    {"GL_OES_standard_derivatives", "OES_standard_derivatives", SHADER_EXT_DERIVATIVES},
    {"GL_EXT_frag_depth", "EXT_frag_depth", SHADER_EXT_FRAG_DEPTH},
    {"GL_EXT_draw_buffers", "WEBGL_draw_buffers", SHADER_EXT_DRAW_BUFFERS},
    {"GL_EXT_shader_texture_lod", "EXT_shader_texture_lod", SHADER_EXT_TEXTURE_LOD},
};

bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }
// The line break is left out because the scans count lines on it; with '\r' as a blank, a CRLF
// line end counts once.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// GLSL ES's source characters (the backslash continues a line in 3.00).
bool in_source_set(char c) {
  if (is_name_char(c) || is_blank(c) || c == '\n') return true;
  // strchr also finds the terminating zero of its string, so without the first test a zero byte
  // would pass.
  return c != 0 && strchr(".+-/*%<>[](){}^|&~=!:;,?#\\", c) != nullptr;
}

struct token {
  std::string_view text;
  int line;
};

class refusal {
 public:
  bool set() const { return !_log.empty(); }
  void at(int line, std::string_view what, const std::string& why) {
    // The first refusal wins and later calls do nothing, so a check may report a general reason
    // after a more exact one.
    if (set()) return;
    _log = "ERROR: 0:" + std::to_string(line) + ": '" + std::string(what.substr(0, 64)) + "' : " + why + "\n";
  }
  const std::string& log() const { return _log; }

 private:
  std::string _log;
};

// The operators of two and three characters, longest first.
constexpr const char* operators[] = {"<<=", ">>=", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=",
                                     "^=",  "<=",  ">=", "==", "!=", "&&", "||", "^^", "<<", ">>"};

// The tokens of a text without comments, each with its line.
std::vector<token> tokens_of(std::string_view text, int first_line) {
  std::vector<token> out;
  int line = first_line;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
      continue;
    }
    // A continuing backslash separates tokens like a blank; the line break after it is still
    // counted on the next turn.
    if (is_blank(c) || c == '\\') {
      ++i;
      continue;
    }
    // A token has at least one character, which is_name relies on when it reads text[0].
    size_t end = i + 1;
    if (is_name_start(c)) {
      while (end < text.size() && is_name_char(text[end])) ++end;
    } else if (is_digit(c) || (c == '.' && end < text.size() && is_digit(text[end]))) {
      while (end < text.size() && (is_name_char(text[end]) || text[end] == '.')) ++end;
    } else {
      // The order of the table matters: "<<=" must be tried before "<<", or it would split into
      // "<<" and "=". When no operator matches, the token is the single character.
      for (const char* op : operators)
        if (text.substr(i, strlen(op)) == op) {
          end = i + strlen(op);
          break;
        }
    }
    out.push_back({text.substr(i, end - i), line});
    i = end;
  }
  return out;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The checks of every token: length, reserved names, nesting.
void check_tokens(const std::vector<token>& tokens, size_t max_length, int& depth, refusal& r) {
  for (const token& t : tokens) {
    if (t.text.size() > max_length)
      r.at(t.line, t.text, "token is longer than " + std::to_string(max_length) + " characters");
    else if (starts_with(t.text, "webgl_") || starts_with(t.text, "_webgl_"))
      r.at(t.line, t.text, "names beginning webgl_ or _webgl_ are reserved");
    // Longer tokens give 0, so only single brackets move the depth.
    const char c = t.text.size() == 1 ? t.text[0] : 0;
    if (c == '(' || c == '[' || c == '{') {
      // The three kinds of bracket share one counter, so with a limit of 256 the 257th one open at
      // once is refused, whatever the mix.
      if (++depth > max_shader_nesting)
        r.at(t.line, t.text, "nested deeper than " + std::to_string(max_shader_nesting) + " levels");
    } else if (c == ')' || c == ']' || c == '}') {
      --depth;
    }
    if (r.set()) return;
  }
}

// GLSL ES 1.00's loops: only `for` loops whose index the header declares,
// compares and steps, with bounds that name no uniform, attribute or
// varying.
class loop_check {
 public:
  loop_check(const std::vector<token>& t, refusal& r) : _t(t), _r(r) {}

  void run() {
    collect_inputs();
    for (size_t i = 0; i < _t.size() && !_r.set(); ++i) {
      const std::string_view w = _t[i].text;
      if (w == "while" || w == "do")
        _r.at(_t[i].line, w, "GLSL ES 1.00 shaders in WebGL take only for loops");
      else if (w == "for")
        check_for(i);
    }
  }

 private:
  bool is(size_t i, std::string_view w) const { return i < _t.size() && _t[i].text == w; }
  bool is_name(size_t i) const { return i < _t.size() && is_name_start(_t[i].text[0]); }

  // The names declared uniform, attribute or varying.
  void collect_inputs() {
    for (size_t i = 0; i < _t.size(); ++i) {
      if (!is(i, "uniform") && !is(i, "attribute") && !is(i, "varying")) continue;
      // A declared name is one followed by a comma, semicolon, bracket or equals sign. In "uniform
      // vec4 a[2], b;" that picks a and b but not vec4, which is followed by a name.
      for (size_t j = i + 1; j < _t.size() && !is(j, ";"); ++j)
        if (is_name(j) && (is(j + 1, ",") || is(j + 1, ";") || is(j + 1, "[") || is(j + 1, "=")))
          _inputs.insert(_t[j].text);
    }
  }

  // The tokens from `i` to the first `stop` at nesting 0; false at the end.
  bool bound(size_t& i, std::string_view stop) {
    // On success `i` is left on the stop token itself. The stop is tested before the depth
    // changes, so a search for ")" ends at the parenthesis closing the for header, while those of
    // "(n + 1)" are passed over.
    int depth = 0;
    for (; i < _t.size(); ++i) {
      const std::string_view w = _t[i].text;
      if (depth == 0 && w == stop) return true;
      if (w == "(") ++depth;
      if (w == ")") --depth;
      // A parenthesis closed here but opened before the bound means the header ended early.
      if (depth < 0) return false;
      if (_inputs.count(w)) {
        _r.at(_t[i].line, w, "a loop bound may not name a uniform, attribute or varying (GLSL ES 1.00 loops)");
        return false;
      }
    }
    return false;
  }

  void check_for(size_t at) {
    const int line = _t[at].line;
    const std::string why =
        "the loop's index must be declared, compared and stepped in the for statement "
        "(GLSL ES 1.00 loops)";
    // `i` walks the header token by token. Once `ok` is false, the short-circuited steps no longer
    // advance it, but `ok` cannot become true again, and is() and is_name() answer false past the
    // end.
    size_t i = at + 1;
    bool ok = is(i++, "(");
    if (ok && (is(i, "highp") || is(i, "mediump") || is(i, "lowp"))) ++i;
    ok = ok && (is(i, "int") || is(i, "float"));
    ++i;
    const std::string_view index = is_name(i) ? _t[i].text : std::string_view();
    ok = ok && !index.empty() && is(++i, "=");
    ++i;
    ok = ok && bound(i, ";") && is(++i, index);
    ++i;
    static constexpr const char* relations[] = {"<", ">", "<=", ">=", "==", "!="};
    bool relation = false;
    for (const char* op : relations) relation = relation || is(i, op);
    ok = ok && relation;
    ++i;
    ok = ok && bound(i, ";");
    ++i;
    // With "for (int i = 0; i < 4; i += 2)", `i` now stands on the third part. The forms i++ and
    // ++i take two tokens; += and -= are followed by an expression, which obeys the same rule as
    // the bounds.
    if (ok) {
      if ((is(i, "++") || is(i, "--")) && is(i + 1, index))
        i += 2;
      else if (is(i, index) && (is(i + 1, "++") || is(i + 1, "--")))
        i += 2;
      else if (is(i, index) && (is(i + 1, "+=") || is(i + 1, "-=")))
        ok = bound(i += 2, ")");
      else
        ok = false;
      ok = ok && is(i, ")");
    }
    // If bound() already refused an input's name, that message stays and this one is dropped.
    if (!ok) _r.at(line, "for", why);
  }

  const std::vector<token>& _t;
  refusal& _r;
  std::unordered_set<std::string_view> _inputs;
};

}  // namespace

uint32_t shader_extension_of(std::string_view webgl_name) {
  for (const extension_row& e : extension_rows)
    if (webgl_name == e.webgl) return e.bit;
  return 0;
}

translated_shader translate_shader(std::string_view source, uint32_t enabled) {
  translated_shader out;
  refusal r;
  // comments to blanks, line breaks kept; characters outside them checked
  std::string clean(source);
  int line = 1;
  for (size_t i = 0; i < clean.size() && !r.set(); ++i) {
    const char c = clean[i];
    if (c == '/' && i + 1 < clean.size() && clean[i + 1] == '/') {
      for (; i < clean.size() && clean[i] != '\n'; ++i) clean[i] = ' ';
      // The loop above stops on the line break and the outer loop then steps past it, so it is
      // counted here.
      if (i < clean.size()) ++line;
    } else if (c == '/' && i + 1 < clean.size() && clean[i + 1] == '*') {
      const int opened = line;
      size_t j = i + 2;
      while (j + 1 < clean.size() && !(clean[j] == '*' && clean[j + 1] == '/')) ++j;
      if (j + 1 >= clean.size()) {
        r.at(opened, "/*", "comment is not closed");
        break;
      }
      for (size_t k = i; k <= j + 1; ++k)
        if (clean[k] == '\n')
          ++line;
        else
          clean[k] = ' ';
      i = j + 1;
    } else if (c == '\n') {
      ++line;
    } else if (!in_source_set(c)) {
      // Unsigned, so that a byte such as 0xC3 is shown as \xc3 and not as a sign-extended number.
      const unsigned char u = static_cast<unsigned char>(c);
      char shown[8];
      snprintf(shown, sizeof shown, u < 0x20 || u >= 0x7f ? "\\x%02x" : "%c", u);
      r.at(line, shown, "character outside GLSL ES's source set");
    }
  }

  // the version: the first directive, if anything before it is blank
  bool es300 = false, has_version = false;
  // Comments are blanks by now, so one before the version line does not stop it from being first.
  size_t first = 0;
  while (first < clean.size() && (is_blank(clean[first]) || clean[first] == '\n')) ++first;
  // directives, line by line: the version, the extensions, the rest checked
  // with the code
  std::string code;  // the text outside directives, lines kept
  code.reserve(clean.size());
  int depth = 0;
  line = 1;
  // The `<=` lets the last line through when no line break ends it; `start` then becomes size + 1
  // and the loop ends.
  for (size_t start = 0; start <= clean.size() && !r.set();) {
    size_t end = clean.find('\n', start);
    if (end == std::string::npos) end = clean.size();
    std::string_view text(clean.data() + start, end - start);
    size_t k = 0;
    while (k < text.size() && is_blank(text[k])) ++k;
    if (k < text.size() && text[k] == '#') {
      const std::vector<token> words = tokens_of(text.substr(k + 1), line);
      const std::string_view directive = words.empty() ? std::string_view() : words[0].text;
      if (directive == "version") {
        const bool is_first = start + k == first;
        if (is_first && words.size() == 2 && words[1].text == "100") {
          has_version = true;
        } else if (is_first && words.size() == 3 && words[1].text == "300" && words[2].text == "es") {
          // The version has to come first, so es300 is settled before any extension line or code
          // is judged.
          has_version = es300 = true;
        } else if (is_first) {
          r.at(line, "version", "WebGL shaders are GLSL ES 1.00 or 3.00 (#version 100 or #version 300 es)");
        }
      } else if (directive == "extension" && !es300 && words.size() >= 4) {
        // The words are "extension", the name, ":" and the behaviour, hence the four tokens and
        // the behaviour at index 3.
        for (const extension_row& e : extension_rows) {
          // A directive for an enabled extension stays in the text for the driver.
          if (words[1].text != e.directive || (enabled & e.bit)) continue;
          if (words[3].text == "require")
            r.at(line, e.directive,
                 std::string("extension is not enabled (getExtension(\"") + e.webgl + "\") comes first)");
          // any other behaviour: the directive is dropped, the extension stays off
          for (size_t b = start; b < end; ++b) clean[b] = ' ';
        }
      } else if (directive != "error" && directive != "pragma" && directive != "line") {
        check_tokens(words, max_token_length_es100, depth, r);
        // Brackets left open in a directive, as a macro may do, must not count towards the code
        // around it.
        depth = 0;
      }
      // A directive leaves blanks of its own length, so the tokens of the code keep the page's
      // line numbers.
      code.append(end - start, ' ');
    } else {
      code.append(text);
    }
    if (end < clean.size()) code.push_back('\n');
    start = end + 1;
    ++line;
  }
  if (!r.set()) {
    // The tokens point into `code`, which must not change from here on.
    const std::vector<token> tokens = tokens_of(code, 1);
    check_tokens(tokens, es300 ? max_token_length_es300 : max_token_length_es100, depth, r);
    if (!es300 && !r.set()) loop_check(tokens, r).run();
  }
  if (r.set()) {
    out.log = r.log();
    return out;
  }
  out.ok = true;
  // without a version line the source is GLSL ES 1.00; the line directive
  // numbers the page's first line 1 again
  out.text = has_version ? std::move(clean) : "#version 100\n#line 1\n" + clean;
  return out;
}

}  // namespace webgl
