/*
 * Rewrites style sheets, style attributes and page markup by a set of independent filters that
 * take a text and return a changed copy. Most cut the text into tokens, fill in a hooks object and
 * let the walker go over the tokens once: it finds rules, at-rules and declarations, asks the
 * hooks which to keep and how to spell a token, and copies the rest as written. important_joined
 * works on the flat token list, and the charset filters search the plain text. No state outlives a
 * call.
 */
#include "tools/reftest/rt_sheet_lifts.h"

#include "tools/reftest/rt_text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <vector>

#include "tools/reftest/rt_css_tokens.h"

namespace reftest {

namespace {

using tokens = std::vector<css_token>;
using kind = css_token_kind;

bool blank(const css_token& t) { return t.kind == kind::whitespace || t.kind == kind::comment; }

// Where a token stands.
enum class place { rules, prelude, at_prelude, declaration };

// What a filter changes. An empty function keeps everything: no rule or declaration is left out,
// and a token is copied as written. `rule` is not asked about at-rules; braces, the semicolons
// after declarations and the blanks between statements go out without a call to `text`.
struct hooks {
  // false leaves the rule out; [a, b) the tokens of its selector
  std::function<bool(const tokens&, size_t a, size_t b)> rule;
  // false leaves the declaration out; [a, b) its tokens, its ";" left out
  std::function<bool(const tokens&, size_t a, size_t b)> declaration;
  // the text of token k, standing at `where`; `first` is the first token of
  // its declaration (or prelude)
  std::function<std::string(const tokens&, size_t k, place where, size_t first)> text;
  // CSS's statements only: unknown at-rules and misplaced @import and
  // @charset left out, and what the end of the text leaves open closed
  bool css_statements = false;
};

bool rules_inside(const std::string& at_name) {
  return at_name == "media" || at_name == "supports" || at_name == "document" || at_name == "-moz-document";
}

bool known_at_rule(const std::string& at_name) {
  return rules_inside(at_name) || at_name == "import" || at_name == "charset" || at_name == "page" ||
         at_name == "font-face" || at_name == "namespace";
}

// Goes over the tokens once and builds the text anew. The methods that read statements take k by
// reference and move it forward past what they wrote or left out, so it is the whole reading
// position. One object serves one run, since `out` isn't emptied.
class walker {
 public:
  walker(const std::string& s, const tokens& t, const hooks& h) : s(s), t(t), h(h) {}

  std::string run(bool list) {
    if (list) {
      size_t k = 0;
      // With in_block false a "}" is a character like any other, since no brace opened the list.
      declarations(k, false);
    } else {
      size_t k = 0;
      rules(k, true);
    }
    return out;
  }

 private:
  std::string raw(size_t k) const { return s.substr(t[k].start, t[k].end - t[k].start); }
  std::string text(size_t k, place where, size_t first) const { return h.text ? h.text(t, k, where, first) : raw(k); }

  // The closer of the block that token k opens, or 0.
  char closer_of(size_t k) const {
    // A function token holds its own "(", so it opens a block without a "(" token after it.
    if (t[k].kind == kind::function || t[k].is('(')) return ')';
    if (t[k].is('[')) return ']';
    if (t[k].is('{')) return '}';
    return 0;
  }
  // The blocks open at k: their closers, the innermost last. A closer
  // that is not the innermost block's is a character like any other there.
  void track(size_t k, std::string& open_blocks) const {
    if (const char c = closer_of(k)) {
      open_blocks += c;
    } else if (!open_blocks.empty() && t[k].is(open_blocks.back())) {
      open_blocks.pop_back();
    }
  }

  // Past the block that opens at k, its blocks matched.
  size_t past_block(size_t k) const {
    std::string open_blocks;
    for (; k < t.size(); ++k) {
      // k has to stand on an opener: track pushes its closer on the first turn, and the string is
      // empty again at the matching one. For "{a{b}c}", tokens 0 to 6, the result is 7. From a
      // token that opens nothing it would be k + 1.
      track(k, open_blocks);
      if (open_blocks.empty()) return k + 1;
    }
    return t.size();
  }

  // The end of a prelude from k: the "{" or ";" outside blocks, or the end.
  size_t prelude_end(size_t k, bool semicolon_ends) const {
    std::string open_blocks;
    for (; k < t.size(); ++k) {
      // Tested before track, so the "{" that ends the prelude is returned and not opened as a
      // block. A "}" outside blocks ends it too, so a broken prelude can't run out of the block
      // around it.
      if (open_blocks.empty() && (t[k].is('{') || (semicolon_ends && t[k].is(';')) || t[k].is('}'))) return k;
      track(k, open_blocks);
    }
    return t.size();
  }

  // The hook gets `a` as `first` with each token, from which it can tell a property's name from
  // the words of its value.
  void emit(size_t a, size_t b, place where) {
    for (size_t k = a; k < b; ++k) out += text(k, where, a);
  }

  // Statements from k up to the "}" that closes their block (left at k) or
  // the end.
  void rules(size_t& k, bool top) {
    // An @import may stand until the first kept rule or other at-rule, a @charset only as the
    // first statement; white space, comments and a stray "}" use up neither place. Inside a nested
    // block both start out refused.
    bool imports_allowed = top, charset_allowed = top;
    // a byte order mark is the encoding's, no token of the sheet: the
    // @charset after it still stands first
    if (top && k == 0 && !t.empty() && t[0].end == 3 && s.compare(0, 3, "\xEF\xBB\xBF") == 0) out += raw(k++);
    while (k < t.size()) {
      const css_token& tk = t[k];
      if (blank(tk) || tk.kind == kind::cdo || tk.kind == kind::cdc) {
        out += raw(k++);
        continue;
      }
      if (tk.is('}')) {
        if (top) {  // a stray "}" at the top: nothing CSS keeps
          if (!h.css_statements) out += raw(k);
          ++k;
          continue;
        }
        return;
      }
      const bool at_charset = charset_allowed;
      charset_allowed = false;
      if (tk.kind == kind::at_keyword) {
        at_rule(k, imports_allowed, at_charset);
        continue;
      }
      // A ";" doesn't end a rule's prelude: "a; b { }" is one rule with the prelude "a; b ".
      const size_t end = prelude_end(k, false);
      if (end >= t.size() || !t[end].is('{')) {
        // no block (the text or the block around it ends first): CSS keeps nothing of it
        if (!h.css_statements) emit(k, end, place::prelude);
        // Either the end of the text or the "}" of the block around, which the next turn reads.
        // The loop still moves on, because token k itself was no "}".
        k = end;
        continue;
      }
      if (h.rule && !h.rule(t, k, end)) {
        k = past_block(end);  // a rule left out counts for nothing after it
        continue;
      }
      imports_allowed = false;
      emit(k, end, place::prelude);
      out += raw(end);
      k = end + 1;
      declarations(k, true);
    }
  }

  void at_rule(size_t& k, bool& imports_allowed, bool charset_allowed) {
    const std::string name = lower_case(t[k].value);
    const size_t end = prelude_end(k + 1, true);
    const bool block = end < t.size() && t[end].is('{');
    bool keep = true;
    if (h.css_statements) {
      // The name is compared in lower case but @charset by its bytes, so "@CHARSET" goes. An
      // @import goes when a rule stands before it or when it has a block instead of a ";".
      keep = known_at_rule(name) && !(name == "import" && (!imports_allowed || block)) &&
             !(name == "charset" && (!charset_allowed || block || raw(k) != "@charset"));
    }
    if (name != "import" && name != "charset") imports_allowed = false;
    if (!keep) {
      // Leaves out the whole statement: its matched block, or its prelude with the ";". A "}" that
      // ended it belongs to the block around and is left for the caller.
      k = block ? past_block(end) : end < t.size() && t[end].is(';') ? end + 1 : end;
      return;
    }
    out += text(k, place::at_prelude, k);
    emit(k + 1, end, place::at_prelude);
    if (end >= t.size()) {
      if (h.css_statements) out += ";";
      k = end;
      return;
    }
    if (!block) {
      out += raw(end);  // ";" or the "}" of the block around it, which the caller reads
      k = t[end].is(';') ? end + 1 : end;
      return;
    }
    out += raw(end);
    k = end + 1;
    // These blocks hold statements, and rules stops before the "}", so close_block has to follow.
    // Other blocks, @page and @font-face among them, are read as declarations, and declarations
    // takes the "}" itself.
    if (rules_inside(name)) {
      rules(k, false);
      close_block(k);
    } else {
      declarations(k, true);
    }
  }

  // Runs once for each open block, so for "@media print { p { color: red" with css_statements it
  // adds two "}", the rule's and then the at-rule's.
  void close_block(size_t& k) {
    if (k < t.size()) {
      out += raw(k++);
    } else if (h.css_statements) {
      out += "}";
    }
  }

  // Declarations from k up to the "}" of their block (taken) or the end.
  void declarations(size_t& k, bool in_block) {
    while (k < t.size() && !(in_block && t[k].is('}'))) {
      size_t end = k;
      std::string open_blocks;
      for (; end < t.size(); ++end) {
        // A ";" or "}" inside brackets belongs to the declaration, so a "(" left open carries it
        // to the end of the text.
        if (open_blocks.empty() && (t[end].is(';') || (in_block && t[end].is('}')))) break;
        track(end, open_blocks);
      }
      bool empty = true;
      // A run of blanks is kept without asking the hook, so `declaration` is given at least one
      // token that is not blank.
      for (size_t j = k; j < end; ++j) empty = empty && blank(t[j]);
      if (empty) {
        emit(k, end, place::declaration);
      } else if (!h.declaration || h.declaration(t, k, end)) {
        emit(k, end, place::declaration);
        if (end >= t.size() && h.css_statements) {
          // the end of the text closes the brackets left open
          std::string closers;
          int round = 0, square = 0;
          for (size_t j = k; j < end; ++j) {
            round += t[j].is('(') || t[j].kind == kind::function ? 1 : t[j].is(')') ? -1 : 0;
            square += t[j].is('[') ? 1 : t[j].is(']') ? -1 : 0;
          }
          for (; round > 0; --round) closers += ")";
          for (; square > 0; --square) closers += "]";
          out += closers;
        }
      } else {
        // The ";" goes with its declaration: with "foo" left out, "top: 0; foo; left: 0" becomes
        // "top: 0; left: 0".
        k = end < t.size() && t[end].is(';') ? end + 1 : end;
        continue;
      }
      if (end < t.size() && t[end].is(';')) out += raw(end++);
      k = end;
    }
    if (in_block) close_block(k);
  }

  // References, not copies: text, tokens and hooks must outlive the walker, as they do in walked.
  const std::string& s;
  const tokens& t;
  const hooks& h;
  std::string out;
};

std::string walked(const std::string& css, bool list, const hooks& h) {
  const tokens t = css_tokens(css);
  return walker(css, t, h).run(list);
}

// The string written again from its characters, between double quotes.
std::string string_text(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      // A backslash, six digits and the closing zero byte fill the eight bytes. All six digits are
      // written because a CSS escape takes up to six: a newline before "b" gives "\00000Ab", where
      // "\Ab" would read as one character.
      char code[8];
      std::snprintf(code, sizeof code, "\\%06X", unsigned(u));
      out += code;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

bool numeric(const css_token& t) {
  return t.kind == kind::number || t.kind == kind::percentage || t.kind == kind::dimension;
}

bool known_unit(const std::string& unit) {
  static const char* const units[] = {"em",   "ex", "px",  "cm",   "mm",   "in",   "pt", "pc", "deg", "rad",
                                      "grad", "ms", "s",   "hz",   "khz",  "rem",  "ch", "vw", "vh",  "vmin",
                                      "vmax", "q",  "dpi", "dpcm", "dppx", "turn", "fr", "dip"};
  const std::string u = lower_case(unit);
  for (const char* k : units)
    if (u == k) return true;
  return false;
}

// ---- selectors as CSS reads them ---------------------------------------------------------------

bool known_pseudo(const std::string& name, bool function, bool element) {
  // Names written after one colon; first-line, first-letter, before and after stand here as well
  // as in `elements`, so ":before" and "::before" both pass.
  static const char* const classes[] = {"first-child",   "link",          "visited",       "hover",
                                        "active",        "focus",         "last-child",    "only-child",
                                        "first-of-type", "last-of-type",  "only-of-type",  "empty",
                                        "root",          "target",        "enabled",       "disabled",
                                        "checked",       "indeterminate", "default",       "valid",
                                        "invalid",       "required",      "optional",      "read-only",
                                        "read-write",    "focus-within",  "focus-visible", "placeholder-shown",
                                        "first-line",    "first-letter",  "before",        "after"};
  static const char* const functions[] = {"lang",           "not",         "nth-child",
                                          "nth-last-child", "nth-of-type", "nth-last-of-type"};
  static const char* const elements[] = {"first-line", "first-letter", "before",     "after",
                                         "selection",  "marker",       "placeholder"};
  const std::string n = lower_case(name);
  // `function` is tested first, so a name with arguments is looked up in `functions` alone:
  // ":not(" passes, ":not" and ":hover(" do not.
  if (function) {
    for (const char* f : functions)
      if (n == f) return true;
    return false;
  }
  if (element) {
    for (const char* e : elements)
      if (n == e) return true;
    return false;
  }
  for (const char* c : classes)
    if (n == c) return true;
  return false;
}

// Whether [a, b) is a selector group that CSS reads: compound selectors of
// a type or "*", ids, classes, attribute tests and known pseudo-classes
// and pseudo-elements, joined by white space, ">", "+" or "~".
bool css_selector(const tokens& t, size_t a, size_t b) {
  // k only moves forward, and every way out but the one at the end of the group is a refusal. One
  // bad selector therefore refuses the group, and with it the whole rule. An empty range is
  // refused too, as it has no compound selector.
  size_t k = a;
  auto skip_blank = [&]() {
    while (k < b && blank(t[k])) ++k;
  };
  for (;;) {  // one selector of the group
    skip_blank();
    bool compound_seen = false;
    for (;;) {
      // a compound selector
      bool any = false;
      // A type or "*" can only open a compound: in ".a*" the "*" is met after the other parts,
      // with no blank before it, and refused.
      if (k < b && (t[k].kind == kind::ident || t[k].is('*'))) {
        ++k;
        any = true;
      }
      for (;;) {
        if (k < b && t[k].kind == kind::hash) {
          if (!t[k].ident_name) return false;
          ++k;
        } else if (k + 1 < b && t[k].is('.') && t[k + 1].kind == kind::ident) {
          k += 2;
        } else if (k < b && t[k].is('[')) {
          ++k;
          skip_blank();
          if (k >= b || t[k].kind != kind::ident) return false;
          ++k;
          skip_blank();
          if (k < b && !t[k].is(']')) {
            // The two-character operators come as two tokens, so an optional first character is
            // taken here and the "=" after it is required: "[a~=b]" and "[a=b]" pass, "[a~b]"
            // doesn't.
            if (k < b && (t[k].is('~') || t[k].is('|') || t[k].is('^') || t[k].is('$') || t[k].is('*'))) ++k;
            if (k >= b || !t[k].is('=')) return false;
            ++k;
            skip_blank();
            if (k >= b || (t[k].kind != kind::ident && t[k].kind != kind::string)) return false;
            ++k;
            skip_blank();
          }
          if (k >= b || !t[k].is(']')) return false;
          ++k;
        } else if (k < b && t[k].is(':')) {
          ++k;
          const bool element = k < b && t[k].is(':');
          if (element) ++k;
          if (k >= b) return false;
          if (t[k].kind == kind::ident) {
            if (!known_pseudo(t[k].value, false, element)) return false;
            ++k;
          } else if (t[k].kind == kind::function && !element) {
            if (!known_pseudo(t[k].value, true, false)) return false;
            // The function token has opened the first bracket, hence 1. The arguments are only
            // matched, not checked; k ends one past the closing ")".
            int depth = 1;
            for (++k; k < b && depth > 0; ++k) {
              if (t[k].is('(') || t[k].kind == kind::function) ++depth;
              if (t[k].is(')')) --depth;
            }
            if (depth > 0) return false;
          } else {
            return false;
          }
        } else {
          break;
        }
        any = true;
      }
      if (!any) return false;  // a combinator with nothing after it, or nothing a selector holds
      compound_seen = true;
      // a combinator, or the end of this selector
      const size_t before = k;
      skip_blank();
      // White space that ends the group or stands before a "," joins nothing. In "a b" it is the
      // combinator itself: k has moved past `before`, and the next turn reads "b".
      if (k >= b || t[k].is(',')) break;
      if (t[k].is('>') || t[k].is('+') || t[k].is('~')) {
        ++k;
        skip_blank();
      } else if (k == before) {
        return false;  // something that is no part of a selector
      }
    }
    if (k >= b) return compound_seen;
    // The next turn wants a compound selector, so "a," is refused.
    ++k;  // the ","
  }
}

}  // namespace

// Spells again, from its value, a token that was written with an escape; the others keep their
// bytes.
std::string escapes_as_engine_reads(const std::string& css, bool list) {
  hooks h;
  h.text = [&css](const tokens& t, size_t k, place, size_t) {
    const css_token& tk = t[k];
    const std::string raw = css.substr(tk.start, tk.end - tk.start);
    if (!tk.escaped) return raw;
    // The value leaves out the "@", the "#" and the "(", so each case puts back its own; a
    // dimension has its number in value and its name part in unit.
    switch (tk.kind) {
      case kind::ident: return css_ident_text(tk.value);
      case kind::function: return css_ident_text(tk.value) + "(";
      case kind::at_keyword: return "@" + css_ident_text(tk.value);
      case kind::hash: return "#" + css_ident_text(tk.value);
      case kind::dimension: return tk.value + css_ident_text(tk.unit);
      case kind::string: return string_text(tk.value);
      case kind::url: return "url(" + string_text(tk.value) + ")";
      default: return raw;
    }
  };
  return walked(css, list, h);
}

// `rule` and `declaration` leave out what holds a token CSS can't take there, and `text` writes
// keywords in lower case and respells some strings and addresses. A rule goes as a whole, even
// when only one selector of its group is refused.
std::string tokens_as_css_reads(const std::string& css, bool list) {
  hooks h;
  h.rule = [](const tokens& t, size_t a, size_t b) {
    int depth = 0;  // inside a function's arguments (nth-child(2n+1)) numbers are at home
    for (size_t k = a; k < b; ++k) {
      if (t[k].kind == kind::bad_string || t[k].kind == kind::bad_url) return false;
      if (t[k].kind == kind::function) ++depth;
      if (t[k].is(')') && depth > 0) --depth;
      // an id that is no identifier; a class or attribute name that starts with a digit reads as a number
      if (t[k].kind == kind::hash && !t[k].ident_name) return false;
      // Outside arguments a number refuses the rule: ".1a" reads as the number .1 with the unit a,
      // and "[width=5]" holds a number too.
      if (depth == 0 && numeric(t[k])) return false;
    }
    return true;
  };
  h.declaration = [](const tokens& t, size_t a, size_t b) {
    for (size_t k = a; k < b; ++k) {
      const css_token& tk = t[k];
      if (tk.kind == kind::bad_string || tk.kind == kind::bad_url) return false;
      if (tk.kind == kind::dimension && !known_unit(tk.unit)) return false;
      // Two numbers with nothing between them: "1.5.2px" reads as 1.5 and .2px. In "1px 2px" a
      // white space token stands between, so it passes.
      if (numeric(tk) && k + 1 < b && numeric(t[k + 1])) return false;
    }
    return true;
  };
  h.text = [&css](const tokens& t, size_t k, place where, size_t first) {
    const css_token& tk = t[k];
    const std::string raw = css.substr(tk.start, tk.end - tk.start);
    switch (tk.kind) {
      case kind::at_keyword:
        // CSS knows @charset only as those bytes: "@CHARSET" is an unknown rule
        if (lower_case(tk.value) == "charset") return raw;
        return "@" + lower_case(raw.substr(1));
      case kind::function: return lower_case(raw.substr(0, raw.size() - 1)) + "(";
      case kind::url:  // quoted where its raw text says more than its address
        // "url( a.png )" becomes "url("a.png")", as does "URL(a.png)"; "url(a.png)" matches byte
        // for byte and stays.
        return raw == "url(" + tk.value + ")" ? raw : "url(" + string_text(tk.value) + ")";
      case kind::string: {
        // a newline its backslash continues is no part of it
        if (raw.find("\\\n") == std::string::npos && raw.find("\\\r") == std::string::npos &&
            raw.find("\\\f") == std::string::npos)
          return raw;
        // Written from the value, which has no such newline: "ab", backslash, newline, "cd" comes
        // out as "abcd" in double quotes.
        return string_text(tk.value);
      }
      case kind::ident: {
        if (where == place::at_prelude) return lower_case(raw);  // media types and features
        if (where == place::declaration) {
          // The first token from `first` on that is not blank is the name, so "COLOR: Red" becomes
          // "color: Red"; words of the value may be names where case counts.
          size_t j = first;
          while (j < k && blank(t[j])) ++j;
          if (j == k) return lower_case(raw);  // the property's name
        }
        return raw;
      }
      default: return raw;
    }
  };
  return walked(css, list, h);
}

// Takes out what CSS's error recovery would skip and closes what the end of the text leaves open.
// css_statements deals with at-rules and braces, css_selector with rules, and the two lambdas with
// declarations and with strings and addresses.
std::string recovered_as_css_does(const std::string& css, bool list) {
  hooks h;
  h.css_statements = true;
  h.rule = css_selector;
  h.declaration = [](const tokens& t, size_t a, size_t b) {
    size_t k = a;
    while (k < b && blank(t[k])) ++k;
    if (k >= b || t[k].kind != kind::ident) return false;
    ++k;
    while (k < b && blank(t[k])) ++k;
    if (k >= b || !t[k].is(':')) return false;
    int depth = 0;
    for (++k; k < b; ++k) {
      const css_token& tk = t[k];
      // A ";" can still turn up here: inside brackets it ends no declaration for the walker, so
      // "a: f(1;2)" arrives whole and is refused.
      if (tk.is('{') || tk.is('}') || tk.is('[') || tk.is(']') || tk.is(';') || tk.kind == kind::bad_string ||
          tk.kind == kind::bad_url)
        return false;
      if (tk.is('(') || tk.kind == kind::function) ++depth;
      // Only a ")" too many refuses. A "(" left open passes, because such a declaration runs to
      // the end of the text, where the walker writes the missing ")".
      if (tk.is(')') && --depth < 0) return false;
    }
    return true;
  };
  h.text = [&css](const tokens& t, size_t k, place, size_t) {
    const css_token& tk = t[k];
    std::string raw = css.substr(tk.start, tk.end - tk.start);
    // a string or address the end of the text leaves open is closed
    if (tk.kind == kind::string && tk.end == css.size() &&
        (raw.size() < 2 || raw.back() != raw.front() || (raw.size() >= 2 && raw[raw.size() - 2] == '\\')))
      return string_text(tk.value);
    // An address cut off by the end of the text, "url(a.png", becomes "url("a.png")".
    if (tk.kind == kind::url && raw.back() != ')') return "url(" + string_text(tk.value) + ")";
    return raw;
  };
  return walked(css, list, h);
}

// Needs no walker: a "!" is looked at wherever it stands. For "red ! important;" the tokens are
// red, blank, "!", blank, important and ";", so k is 2, j 4 and after 5, and the output is "red
// !important;". Comments between the two parts go with the white space.
std::string important_joined(const std::string& css, bool list) {
  const tokens t = css_tokens(css);
  std::string out;
  for (size_t k = 0; k < t.size(); ++k) {
    if (t[k].is('!')) {
      size_t j = k + 1;
      while (j < t.size() && blank(t[j])) ++j;
      // only where the declaration ends after it: "! important fail" is an
      // error in CSS as in the engine, and joined the engine would take it
      size_t after = j + 1;
      while (after < t.size() && blank(t[after])) ++after;
      const bool ends = after >= t.size() || t[after].is(';') || t[after].is('}') || t[after].is('"');
      // j > k + 1 means that something stood between the parts; a "!important" already joined is
      // copied token by token below.
      if (j > k + 1 && j < t.size() && t[j].kind == kind::ident && lower_case(t[j].value) == "important" && ends) {
        out += "!important";
        k = j;
        continue;
      }
    }
    out += css.substr(t[k].start, t[k].end - t[k].start);
  }
  return out;
}

// Only names directly after a ":" in a rule's prelude change: "A:HOVER" becomes "A:hover", and
// type, class and id names keep their case.
std::string pseudo_classes_lowered(const std::string& css, bool list) {
  hooks h;
  h.text = [&css](const tokens& t, size_t k, place where, size_t) {
    const css_token& tk = t[k];
    const std::string raw = css.substr(tk.start, tk.end - tk.start);
    if (where == place::prelude && k > 0 && t[k - 1].is(':') && (tk.kind == kind::ident || tk.kind == kind::function))
      return lower_case(raw);
    return raw;
  };
  return walked(css, list, h);
}

std::string empty_ids_dropped(const std::string& css, bool list) {
  hooks h;
  h.rule = [](const tokens& t, size_t a, size_t b) {
    // A "#" with a name after it is a hash token, so a "#" character of its own is an id without a
    // name. The whole rule goes, its other selectors too.
    for (size_t k = a; k < b; ++k)
      if (t[k].is('#')) return false;
    return true;
  };
  return walked(css, list, h);
}

}  // namespace reftest

namespace reftest {

namespace {

// The items of a declaration's value: its tokens other than white space
// and comments, a function with its arguments as one item.
std::vector<const css_token*> items_of(const tokens& t, size_t a, size_t b) {
  // Points into `t`, which must stay alive and unchanged while the items are used. A comma or
  // other character is an item of its own.
  std::vector<const css_token*> out;
  for (size_t k = a; k < b; ++k) {
    if (blank(t[k])) continue;
    out.push_back(&t[k]);
    if (t[k].kind == kind::function) {
      int depth = 1;
      for (++k; k < b && depth > 0; ++k) {
        if (t[k].is('(') || t[k].kind == kind::function) ++depth;
        if (t[k].is(')')) --depth;
      }
      // The inner loop ends one past the ")", and the outer ++k would skip a token without this
      // step back.
      --k;
    }
  }
  return out;
}

bool one_of(const std::string& v, std::initializer_list<const char*> words) {
  const std::string l = lower_case(v);
  for (const char* w : words)
    if (l == w) return true;
  return false;
}

bool colour_name(const std::string& v) {
  static const char* const names[] = {
      "aliceblue", "antiquewhite", "aqua", "aquamarine", "azure", "beige", "bisque", "black", "blanchedalmond", "blue",
      "blueviolet", "brown", "burlywood", "cadetblue", "chartreuse", "chocolate", "coral", "cornflowerblue", "cornsilk",
      "crimson", "cyan", "darkblue", "darkcyan", "darkgoldenrod", "darkgray", "darkgreen", "darkgrey", "darkkhaki",
      "darkmagenta", "darkolivegreen", "darkorange", "darkorchid", "darkred", "darksalmon", "darkseagreen",
      "darkslateblue", "darkslategray", "darkslategrey", "darkturquoise", "darkviolet", "deeppink", "deepskyblue",
      "dimgray", "dimgrey", "dodgerblue", "firebrick", "floralwhite", "forestgreen", "fuchsia", "gainsboro",
      "ghostwhite", "gold", "goldenrod", "gray", "green", "greenyellow", "grey", "honeydew", "hotpink", "indianred",
      "indigo", "ivory", "khaki", "lavender", "lavenderblush", "lawngreen", "lemonchiffon", "lightblue", "lightcoral",
      "lightcyan", "lightgoldenrodyellow", "lightgray", "lightgreen", "lightgrey", "lightpink", "lightsalmon",
      "lightseagreen", "lightskyblue", "lightslategray", "lightslategrey", "lightsteelblue", "lightyellow", "lime",
      "limegreen", "linen", "magenta", "maroon", "mediumaquamarine", "mediumblue", "mediumorchid", "mediumpurple",
      "mediumseagreen", "mediumslateblue", "mediumspringgreen", "mediumturquoise", "mediumvioletred", "midnightblue",
      "mintcream", "mistyrose", "moccasin", "navajowhite", "navy", "oldlace", "olive", "olivedrab", "orange",
      "orangered", "orchid", "palegoldenrod", "palegreen", "paleturquoise", "palevioletred", "papayawhip", "peachpuff",
      "peru", "pink", "plum", "powderblue", "purple", "rebeccapurple", "red", "rosybrown", "royalblue", "saddlebrown",
      "salmon", "sandybrown", "seagreen", "seashell", "sienna", "silver", "skyblue", "slateblue", "slategray",
      "slategrey", "snow", "springgreen", "steelblue", "tan", "teal", "thistle", "tomato", "turquoise", "violet",
      "wheat", "white", "whitesmoke", "yellow", "yellowgreen", "transparent", "currentcolor",
      // the system colours of CSS 2.1
      "activeborder", "activecaption", "appworkspace", "background", "buttonface", "buttonhighlight", "buttonshadow",
      "buttontext", "captiontext", "graytext", "highlight", "highlighttext", "inactiveborder", "inactivecaption",
      "inactivecaptiontext", "infobackground", "infotext", "menu", "menutext", "scrollbar", "threeddarkshadow",
      "threedface", "threedhighlight", "threedlightshadow", "threedshadow", "window", "windowframe", "windowtext"};
  const std::string l = lower_case(v);
  for (const char* n : names)
    if (l == n) return true;
  return false;
}

bool colour(const css_token& t) {
  if (t.kind == kind::ident) return colour_name(t.value);
  if (t.kind == kind::hash) {
    // The value holds the digits without the "#": "abc" and "aabbcc" pass, four or eight digits
    // don't.
    if (t.value.size() != 3 && t.value.size() != 6) return false;
    for (char c : t.value)
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
  }
  return t.kind == kind::function && one_of(t.value, {"rgb", "rgba", "hsl", "hsla"});
}

// True for "0", "-0" and "+0.00", which CSS takes as lengths without a unit; a digit other than 0
// fails it.
bool zero(const css_token& t) {
  if (t.kind != kind::number) return false;
  for (char c : t.value)
    if (c != '0' && c != '.' && c != '+' && c != '-') return false;
  return true;
}

// The number a numeric token holds ("-0px" holds 0, which no sign makes negative).
double number_of(const css_token& t) { return std::strtod(t.value.c_str(), nullptr); }

bool length(const css_token& t, bool non_negative) {
  // Ahead of the other tests, as a zero needs neither a unit nor a sign check: "0" and "-0" pass,
  // "5" fails for want of a unit, and "-5px" passes unless non_negative is set.
  if (zero(t)) return true;
  if (t.kind != kind::dimension) return false;
  if (non_negative && number_of(t) < 0) return false;
  return one_of(t.unit, {"em", "ex", "px", "cm", "mm", "in", "pt", "pc", "rem", "ch", "vw", "vh", "vmin", "vmax", "q"});
}

bool percentage(const css_token& t, bool non_negative) {
  return t.kind == kind::percentage && !(non_negative && number_of(t) < 0);
}

bool border_width(const css_token& t) {
  return length(t, true) || (t.kind == kind::ident && one_of(t.value, {"thin", "medium", "thick"}));
}

bool border_style(const css_token& t) {
  return t.kind == kind::ident && one_of(t.value, {"none", "hidden", "dotted", "dashed", "solid", "double", "groove",
                                                   "ridge", "inset", "outset"});
}

bool inherit(const std::vector<const css_token*>& v) {
  return v.size() == 1 && v[0]->kind == kind::ident && one_of(v[0]->value, {"inherit", "initial", "unset"});
}

// One to four items, each one the test passes.
bool sides(const std::vector<const css_token*>& v, const std::function<bool(const css_token&)>& each) {
  if (v.empty() || v.size() > 4) return false;
  for (const css_token* t : v)
    if (!each(*t)) return false;
  return true;
}

bool background_item(const css_token& t) {
  if (colour(t) || length(t, false) || percentage(t, false) || t.kind == kind::url) return true;
  if (t.kind == kind::function) return one_of(t.value, {"url", "linear-gradient", "radial-gradient"});
  return t.kind == kind::ident && one_of(t.value, {"none", "repeat", "repeat-x", "repeat-y", "no-repeat", "scroll",
                                                   "fixed", "left", "right", "center", "top", "bottom"});
}

// Whether CSS 2.1 can use the value for the property; true for a property
// this lift does not know.
bool usable(const std::string& name, const std::vector<const css_token*>& v) {
  // Comes before the property is looked at: an empty value is refused even for an unknown one.
  if (v.empty()) return false;
  if (inherit(v)) return true;
  const std::string side_colour = "-color", side_width = "-width", side_style = "-style";
  auto ends = [&](const std::string& tail) {
    return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  const bool border_side =
      name == "border-top" || name == "border-right" || name == "border-bottom" || name == "border-left";
  // The suffix test also fits "border-color" itself, which is excluded here so that it reaches the
  // test for one to four items; the width and style tests below do the same.
  if (name == "color" || name == "background-color" || name == "outline-color" ||
      (name.compare(0, 7, "border-") == 0 && ends(side_colour) && name != "border-color"))
    return v.size() == 1 && colour(*v[0]);
  if (name == "border-color") return sides(v, colour);
  if ((name.compare(0, 7, "border-") == 0 && ends(side_width) && name != "border-width") || name == "outline-width")
    return v.size() == 1 && border_width(*v[0]);
  if (name == "border-width") return sides(v, border_width);
  if (name.compare(0, 7, "border-") == 0 && ends(side_style) && name != "border-style")
    return v.size() == 1 && border_style(*v[0]);
  if (name == "border-style") return sides(v, border_style);
  if (name == "border" || border_side || name == "outline") {
    // The items may come in any order, but at most one of each sort: "solid 1px red" counts 1, 1,
    // 1 and passes, "1px 2px solid" has two widths and doesn't.
    if (v.size() > 3) return false;
    int widths = 0, styles = 0, colours = 0;
    for (const css_token* t : v) {
      if (border_width(*t))
        ++widths;
      else if (border_style(*t))
        ++styles;
      else if (colour(*t) || (name == "outline" && t->kind == kind::ident && one_of(t->value, {"invert"})))
        ++colours;
      else
        return false;
    }
    return widths <= 1 && styles <= 1 && colours <= 1;
  }
  const auto length_or_percent = [](bool non_negative) {
    // Captured by value, as the test is used after the call that made it has returned.
    return [non_negative](const css_token& t) { return length(t, non_negative) || percentage(t, non_negative); };
  };
  if (name == "padding-top" || name == "padding-right" || name == "padding-bottom" || name == "padding-left")
    return v.size() == 1 && length_or_percent(true)(*v[0]);
  if (name == "padding") return sides(v, length_or_percent(true));
  const auto margin_item = [](const css_token& t) {
    return length(t, false) || percentage(t, false) || (t.kind == kind::ident && one_of(t.value, {"auto"}));
  };
  if (name == "margin-top" || name == "margin-right" || name == "margin-bottom" || name == "margin-left")
    return v.size() == 1 && margin_item(*v[0]);
  if (name == "margin") return sides(v, margin_item);
  if (name == "width" || name == "height")
    return v.size() == 1 &&
           (length_or_percent(true)(*v[0]) || (v[0]->kind == kind::ident && one_of(v[0]->value, {"auto"})));
  if (name == "min-width" || name == "min-height") return v.size() == 1 && length_or_percent(true)(*v[0]);
  if (name == "max-width" || name == "max-height")
    return v.size() == 1 &&
           (length_or_percent(true)(*v[0]) || (v[0]->kind == kind::ident && one_of(v[0]->value, {"none"})));
  if (name == "font-size")
    return v.size() == 1 &&
           (length_or_percent(true)(*v[0]) ||
            (v[0]->kind == kind::ident && one_of(v[0]->value, {"xx-small", "x-small", "small", "medium", "large",
                                                               "x-large", "xx-large", "larger", "smaller"})));
  // A bare number is a multiplier here, so "1.5" passes without a unit; "-1" is stopped by its
  // first character.
  if (name == "line-height")
    return v.size() == 1 && (length_or_percent(true)(*v[0]) || (v[0]->kind == kind::number && v[0]->value[0] != '-') ||
                             (v[0]->kind == kind::ident && one_of(v[0]->value, {"normal"})));
  if (name == "background-image")
    return v.size() == 1 &&
           (v[0]->kind == kind::url || (v[0]->kind == kind::ident && one_of(v[0]->value, {"none"})) ||
            (v[0]->kind == kind::function && one_of(v[0]->value, {"url", "linear-gradient", "radial-gradient"})));
  if (name == "background") {
    int colours = 0;
    for (const css_token* t : v) {
      if (!background_item(*t)) return false;
      colours += colour(*t) && !(t->kind == kind::ident && one_of(t->value, {"none"}));
    }
    return colours <= 1;
  }
  return true;
}

struct charset_alias {
  const char* label;
  const char* name;  // the engine's table's
};

// Labels of the encoding registry and the name the engine's table gives
// the encoding.
const charset_alias charset_aliases[] = {
    {"shift-jis", "shift_jis"},
    {"sjis", "shift_jis"},
    {"ms932", "shift_jis"},
    {"ms_kanji", "shift_jis"},
    {"csshiftjis", "shift_jis"},
    {"windows-31j", "shift_jis"},
    {"x-sjis", "shift_jis"},
    {"latin1", "iso-8859-1"},
    {"l1", "iso-8859-1"},
    {"iso_8859-1", "iso-8859-1"},
    {"iso8859-1", "iso-8859-1"},
    {"cp1252", "windows-1252"},
    {"x-cp1252", "windows-1252"},
    {"utf8", "utf-8"},
    {"unicode-1-1-utf-8", "utf-8"},
    {"x-euc-jp", "euc-jp"},
    {"cseucpkdfmtjapanese", "euc-jp"},
};

// Null for a label that isn't in the first column, which goes for the names of the second too:
// "utf-8" needs no change, and relabelled leaves it.
const char* table_name(const std::string& label) {
  const std::string l = lower_case(label);
  for (const charset_alias& a : charset_aliases)
    if (l == a.label) return a.name;
  return nullptr;
}

// Every label the pattern finds after `prefix` (up to a quote, space, ";"
// or ">") written as the table's name.
std::string relabelled(const std::string& text, const std::string& prefix) {
  std::string out;
  // The prefix is looked for in a lowered copy and the text cut from the original, so `prefix`
  // must be in lower case and lowering must keep every offset.
  const std::string low = lower_case(text);
  size_t from = 0;
  for (size_t at = low.find(prefix); at != std::string::npos; at = low.find(prefix, at + 1)) {
    size_t start = at + prefix.size();
    while (start < text.size() && (text[start] == '"' || text[start] == '\'' || text[start] == ' ')) ++start;
    size_t end = start;
    while (end < text.size() && text[end] != '"' && text[end] != '\'' && text[end] != ' ' && text[end] != ';' &&
           text[end] != '>' && text[end] != '?')
      ++end;
    // In "@charset "sjis";" at is 0, start 10 and end 14, so "sjis" is looked up and shift_jis
    // written; the quotes stay, as they are outside the range.
    const char* name = table_name(text.substr(start, end - start));
    // `from` isn't moved, so the passage is copied with the next piece or at the end.
    if (!name) continue;
    out += text.substr(from, start - from) + name;
    from = end;
  }
  return out + text.substr(from);
}

}  // namespace

std::string usable_values_only(const std::string& css, bool list) {
  hooks h;
  h.declaration = [](const tokens& t, size_t a, size_t b) {
    size_t k = a;
    while (k < b && blank(t[k])) ++k;
    // Text that is no "name: value" isn't this filter's to judge, so it is kept; only usable can
    // refuse.
    if (k >= b || t[k].kind != kind::ident) return true;
    const std::string name = lower_case(t[k].value);
    for (++k; k < b && blank(t[k]); ++k) {
    }
    if (k >= b || !t[k].is(':')) return true;
    // the value, "!important" left out
    size_t end = b;
    for (size_t j = b; j > k + 1; --j)
      if (t[j - 1].kind == kind::ident && lower_case(t[j - 1].value) == "important") {
        // The value ends before the "!", so "red !important" is judged as "red". Without a "!" the
        // word stays an item of the value.
        size_t bang = j - 1;
        while (bang > k + 1 && blank(t[bang - 1])) --bang;
        if (bang > k + 1 && t[bang - 1].is('!')) end = bang - 1;
        break;
      }
    return usable(name, items_of(t, k + 1, end));
  };
  return walked(css, list, h);
}

// The name and value tokens of a declaration [a, b): false when it is no
// "name: value" one. The value ends before its "!important".
bool declaration_parts(const tokens& t, size_t a, size_t b, std::string* name, size_t* value_start, size_t* value_end) {
  size_t k = a;
  while (k < b && blank(t[k])) ++k;
  if (k >= b || t[k].kind != kind::ident) return false;
  *name = lower_case(t[k].value);
  for (++k; k < b && blank(t[k]); ++k) {
  }
  if (k >= b || !t[k].is(':')) return false;
  *value_start = k + 1;
  *value_end = b;
  for (size_t j = b; j > k + 1; --j) {
    // Only the last token that isn't blank can be the "important". For "a:b !important", tokens 0
    // to 5, j starts at 6, bang is 5, the "!" is token 4, and the value is [2, 4), its blank
    // included.
    if (blank(t[j - 1])) continue;
    if (t[j - 1].kind == kind::ident && lower_case(t[j - 1].value) == "important") {
      size_t bang = j - 1;
      while (bang > k + 1 && blank(t[bang - 1])) --bang;
      if (bang > k + 1 && t[bang - 1].is('!')) *value_end = bang - 1;
    }
    break;
  }
  return true;
}

// A font-family value CSS reads: items separated by commas, each one string
// or one or more identifiers.
bool family_list(const tokens& t, size_t a, size_t b) {
  int strings = 0, names = 0;
  // Judges one item and clears both counts for the next. "Times New Roman" without quotes counts
  // three names and passes; a string beside a name fails, and so does an empty item, as after a
  // comma at the end.
  auto item_ends = [&]() {
    const bool ok = (strings == 1 && names == 0) || (strings == 0 && names > 0);
    strings = names = 0;
    return ok;
  };
  for (size_t k = a; k < b; ++k) {
    if (blank(t[k])) continue;
    if (t[k].is(',')) {
      if (!item_ends()) return false;
    } else if (t[k].kind == kind::string) {
      ++strings;
    } else if (t[k].kind == kind::ident) {
      ++names;
    } else {
      return false;  // a number, a function, a bracket or another character
    }
  }
  return item_ends();
}

std::string charsets_named_as_table(const std::string& css, bool list) {
  // An @charset belongs to a sheet, so an attribute's text goes back as it came.
  if (list) return css;
  return relabelled(css, "@charset ");
}

// Works on a page's markup in two passes: "charset=" as in a meta element, then "encoding=" as in
// an XML declaration, the second on the first one's result.
std::string page_charsets_named_as_table(const std::string& markup) {
  return relabelled(relabelled(markup, "charset="), "encoding=");
}

std::string families_as_css_reads(const std::string& css, bool list) {
  hooks h;
  h.declaration = [](const tokens& t, size_t a, size_t b) {
    std::string name;
    size_t from = 0, to = 0;
    // Declarations of other properties, `font` among them, are kept unread.
    if (!declaration_parts(t, a, b, &name, &from, &to) || name != "font-family") return true;
    return family_list(t, from, to);
  };
  return walked(css, list, h);
}

std::string fractional_z_index_dropped(const std::string& css, bool list) {
  hooks h;
  h.declaration = [](const tokens& t, size_t a, size_t b) {
    std::string name;
    size_t from = 0, to = 0;
    if (!declaration_parts(t, a, b, &name, &from, &to) || name != "z-index") return true;
    // The spelling decides, not the value: "1.0" is dropped like "1.5".
    for (size_t k = from; k < to; ++k)
      if (t[k].kind == kind::number && t[k].value.find('.') != std::string::npos) return false;
    return true;
  };
  return walked(css, list, h);
}

std::string ex_as_suite_face(const std::string& css, bool list) {
  hooks h;
  h.text = [&css](const tokens& t, size_t k, place where, size_t) {
    const css_token& tk = t[k];
    const std::string raw = css.substr(tk.start, tk.end - tk.start);
    // Lengths in an at-rule's prelude keep their unit, since only declarations are converted.
    if (where != place::declaration || tk.kind != kind::dimension || lower_case(tk.unit) != "ex") return raw;
    char em[40];
    // suite_x_height is the factor from ex to em, so "2ex" comes out as twice that number with the
    // unit em, to at most six significant digits.
    std::snprintf(em, sizeof em, "%.6gem", std::strtod(tk.value.c_str(), nullptr) * suite_x_height);
    return std::string(em);
  };
  return walked(css, list, h);
}

}  // namespace reftest
