// Reading the metadata block of a conformance test. Only the subset of YAML
// that the suite uses is understood: top-level "key: value" lines, flow lists
// ("[a, b]", possibly over several lines), block lists ("- a" lines), one
// nested mapping ("negative:" with "phase:" and "type:" lines, or its flow
// form "{phase: parse, type: SyntaxError}") and block scalars ("|", ">"),
// which are skipped.
#include "tools/test262/t262_meta.h"

#include <map>

namespace t262 {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && is_blank(s[b])) b++;
  while (e > b && is_blank(s[e - 1])) e--;
  return s.substr(b, e - b);
}

// Drops a " #" comment that is not inside quotes.
std::string strip_comment(const std::string& s) {
  // Holds the quote character that is open, or zero outside quotes; the other kind of quote inside
  // is plain text.
  char quote = 0;
  for (size_t i = 0; i < s.size(); i++) {
    char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      // An opening quote hides any "#" up to its partner.
      quote = c;
    } else if (c == '#' && (i == 0 || is_blank(s[i - 1]))) {
      return s.substr(0, i);
    }
  }
  return s;
}

// Removes one matching pair of quotes and leaves escapes as written. The size check keeps a lone
// quote character from being taken as both ends of a pair.
std::string unquote(std::string s) {
  s = trim(s);
  if (s.size() >= 2 && (s[0] == '\'' || s[0] == '"') && s.back() == s[0]) s = s.substr(1, s.size() - 2);
  return s;
}

// Commas inside quotes do not separate: "'a,b', c" gives "a,b" and "c". The quotes stay in `cur`
// until unquote removes them, so blanks inside them survive the trimming.
std::vector<std::string> split_flow(const std::string& inner) {
  std::vector<std::string> items;
  std::string cur;
  char quote = 0;
  for (char c : inner) {
    if (quote) {
      if (c == quote) quote = 0;
      cur += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      cur += c;
    } else if (c == ',') {
      items.push_back(unquote(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!trim(cur).empty() || !items.empty()) items.push_back(unquote(cur));
  // Empty items are dropped, so a trailing comma as in "a, b," adds nothing.
  std::vector<std::string> out;
  for (auto& it : items)
    if (!it.empty()) out.push_back(it);
  return out;
}

// Accepts only an unindented line whose text before the first colon is made of letters, digits,
// "_" and "-". Indented lines and "- a" items are thus never mistaken for a new key.
bool is_top_key(const std::string& line, std::string* key, std::string* value) {
  if (line.empty() || is_blank(line[0]) || line[0] == '-' || line[0] == '#') return false;
  size_t colon = line.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; i++) {
    char c = line[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  *key = line.substr(0, colon);
  *value = trim(strip_comment(line.substr(colon + 1)));
  return true;
}

// One top-level entry: a scalar, a list or a small mapping.
struct entry {
  // The form of the value decides which member is filled; the others stay empty.
  std::string scalar;
  std::vector<std::string> list;
  std::map<std::string, std::string> map;
};

bool parse_entries(const std::string& block, std::map<std::string, entry>* out, std::string* error) {
  std::vector<std::string> lines;
  size_t pos = 0;
  // lines end at LF, CR LF or a lone CR (some tests are written with CR only)
  while (pos <= block.size()) {
    size_t nl = block.find_first_of("\r\n", pos);
    if (nl == std::string::npos) nl = block.size();
    lines.push_back(block.substr(pos, nl - pos));
    // Steps over CR LF as one line end: in "a\r\nb" the CR is at 1 and the next line starts at 3.
    // Otherwise one character is skipped, which also carries `pos` past the end after the last
    // line.
    pos = nl + (nl + 1 < block.size() && block[nl] == '\r' && block[nl + 1] == '\n' ? 2 : 1);
  }
  size_t i = 0;
  while (i < lines.size()) {
    std::string key, value;
    if (!is_top_key(lines[i], &key, &value)) {
      i++;
      continue;
    }
    // Moves past the key's line first, because the branches below consume following lines through
    // the same index.
    i++;
    entry e;
    if (!value.empty() && value[0] == '[') {
      // a flow list may go on over the next lines
      std::string text = value;
      while (text.find(']') == std::string::npos && i < lines.size()) text += " " + trim(strip_comment(lines[i++]));
      size_t close = text.find(']');
      if (close == std::string::npos) {
        *error = "unterminated list for \"" + key + "\"";
        return false;
      }
      // For "[a, b]" the bracket closes at 5, so four characters from 1 give "a, b". Text after
      // the bracket is ignored.
      e.list = split_flow(text.substr(1, close - 1));
    } else if (!value.empty() && value[0] == '{') {
      // Unlike a flow list, a flow mapping must close on the line of its key.
      size_t close = value.find('}');
      if (close == std::string::npos) {
        *error = "unterminated mapping for \"" + key + "\"";
        return false;
      }
      for (auto& item : split_flow(value.substr(1, close - 1))) {
        size_t colon = item.find(':');
        if (colon != std::string::npos) e.map[trim(item.substr(0, colon))] = unquote(item.substr(colon + 1));
      }
    } else if (value.empty() || value[0] == '|' || value[0] == '>') {
      bool scalar_block = !value.empty();
      // the indented (or blank) lines that follow belong to this key
      while (i < lines.size()) {
        const std::string& l = lines[i];
        std::string t = trim(l);
        // An unindented "-" line does not end the block, since lists may be written flush with
        // their key. Blank lines do not end it either; testing `t` first ensures that `l` has a
        // first character.
        if (!t.empty() && !is_blank(l[0]) && l[0] != '-') break;
        i++;
        // Text of a block scalar is consumed but never interpreted, so a description line such as
        // "phase: parse" cannot become a mapping item.
        if (scalar_block || t.empty()) continue;
        t = trim(strip_comment(t));
        if (t.empty()) continue;
        if (t[0] == '-') {
          e.list.push_back(unquote(t.substr(1)));
        } else {
          size_t colon = t.find(':');
          if (colon != std::string::npos) e.map[trim(t.substr(0, colon))] = unquote(t.substr(colon + 1));
        }
      }
    } else {
      e.scalar = unquote(value);
    }
    (*out)[key] = std::move(e);
  }
  return true;
}

}  // namespace

// On false `meta` may be partly filled, so it is to be used only after a true result.
bool parse_meta(const std::string& source, test_meta* meta, std::string* error) {
  *meta = test_meta();
  size_t open = source.find("/*---");
  if (open == std::string::npos) {
    *error = "no metadata block";
    return false;
  }
  size_t close = source.find("---*/", open + 5);
  if (close == std::string::npos) {
    *error = "unterminated metadata block";
    return false;
  }
  std::map<std::string, entry> entries;
  if (!parse_entries(source.substr(open + 5, close - open - 5), &entries, error)) return false;

  // A zero bit marks a flag that is accepted but leaves no trace in `meta`.
  static const struct {
    const char* name;
    unsigned bit;
  } known_flags[] = {
      {"onlyStrict", flag_only_strict},
      {"noStrict", flag_no_strict},
      {"raw", flag_raw},
      {"module", flag_module},
      {"async", flag_async},
      {"CanBlockIsFalse", flag_can_block_is_false},
      {"CanBlockIsTrue", flag_can_block_is_true},
      {"non-deterministic", flag_non_deterministic},
      {"generated", 0},
  };
  auto it = entries.find("flags");
  if (it != entries.end()) {
    for (const std::string& f : it->second.list) {
      bool found = false;
      for (auto& k : known_flags)
        if (f == k.name) {
          meta->flags |= k.bit;
          found = true;
        }
      // An unknown flag is an error and not ignored, because the flags decide how a test is run.
      if (!found) {
        *error = "unknown flag \"" + f + "\"";
        return false;
      }
    }
  }
  if ((it = entries.find("includes")) != entries.end()) meta->includes = it->second.list;
  if ((it = entries.find("features")) != entries.end()) meta->features = it->second.list;
  if ((it = entries.find("negative")) != entries.end()) {
    auto& m = it->second.map;
    auto phase = m.find("phase"), type = m.find("type");
    if (phase == m.end() || type == m.end() || type->second.empty()) {
      *error = "negative entry without phase and type";
      return false;
    }
    if (phase->second != "parse" && phase->second != "resolution" && phase->second != "runtime") {
      *error = "unknown negative phase \"" + phase->second + "\"";
      return false;
    }
    // Phase and type are set together, after both were checked; without a "negative" entry both
    // keep their defaults.
    meta->negative_phase = phase->second;
    meta->negative_type = type->second;
  }
  if (meta->has(flag_only_strict) && meta->has(flag_no_strict)) {
    *error = "both onlyStrict and noStrict";
    return false;
  }
  return true;
}

// The order is that of the list: the two basic files, the async helper, then the includes as
// written. A raw test gets no files at all, even if it names includes.
std::vector<std::string> harness_files(const test_meta& meta) {
  std::vector<std::string> files;
  if (meta.has(flag_raw)) return files;
  files = {"assert.js", "sta.js"};
  if (meta.has(flag_async)) files.push_back("doneprintHandle.js");
  for (const std::string& inc : meta.includes) {
    // A file already listed is not added again: includes "assert.js" and "x.js" give "assert.js",
    // "sta.js", "x.js".
    bool seen = false;
    for (auto& f : files) seen = seen || f == inc;
    if (!seen) files.push_back(inc);
  }
  return files;
}

}  // namespace t262
