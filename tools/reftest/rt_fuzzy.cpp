/*
 * Reads the fuzzy declarations in a test's markup and judges picture differences by them.
 * fuzzy_allowances walks the tags and hands each declaration to parse_fuzzy, which resolves its
 * reference address against the test's path and reads its two ranges. For a given reference,
 * allowance_for picks one of the parsed entries, and same_picture applies it, or asks for no
 * differing pixel when there is none. Nothing is shared between calls except what the caller
 * passes along.
 */
#include "tools/reftest/rt_fuzzy.h"

#include "tools/reftest/rt_text.h"

#include "tools/reftest/rt_markup.h"

#include <cctype>
#include <cstdlib>

namespace reftest {

namespace {

bool read_number(const std::string& text, long* out) {
  const std::string t = trimmed(text);
  // Only digits are accepted, so an empty text or a sign fails. A number too large for long is
  // clamped by strtol to the largest long.
  if (t.empty()) return false;
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  *out = std::strtol(t.c_str(), nullptr, 10);
  return true;
}

// "N" or "LOW-HIGH".
bool read_range(const std::string& text, fuzzy_range* out) {
  // A single number is an exact demand, not an upper limit: "300" reads as 300 to 300. In "-5" the
  // text before the dash is empty, so the range is refused, as is "5-3".
  const size_t dash = text.find('-');
  if (dash == std::string::npos) {
    if (!read_number(text, &out->low)) return false;
    out->high = out->low;
    return true;
  }
  return read_number(text.substr(0, dash), &out->low) && read_number(text.substr(dash + 1), &out->high) &&
         out->low <= out->high;
}

bool within(const fuzzy_range& r, long v) { return r.low <= v && v <= r.high; }

}  // namespace

// For example, "../ref/b.htm" from "css/a/test.htm" gives "css/ref/b.htm". A ".." above the root
// is dropped, and the result never begins with a slash.
std::string resolved_path(const std::string& from, const std::string& address) {
  std::vector<std::string> parts;
  std::string rest = address;
  if (!rest.empty() && rest[0] == '/') {
    rest.erase(0, 1);
  } else {
    const size_t slash = from.rfind('/');
    if (slash != std::string::npos) rest = from.substr(0, slash + 1) + rest;
  }
  size_t start = 0;
  for (;;) {
    const size_t end = rest.find('/', start);
    const std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

bool parse_fuzzy(const std::string& content, const std::string& test_path, fuzzy_allowance* out, std::string* error) {
  *out = fuzzy_allowance();
  std::string value = content;
  // The last colon separates the address, so an address may hold colons itself.
  const size_t colon = content.rfind(':');
  if (colon != std::string::npos) {
    const std::string address = trimmed(content.substr(0, colon));
    if (address.empty()) {
      *error = "fuzzy \"" + content + "\": an empty reference address";
      return false;
    }
    out->reference = resolved_path(test_path, address);
    value = content.substr(colon + 1);
  }
  const size_t semicolon = value.find(';');
  if (semicolon == std::string::npos || value.find(';', semicolon + 1) != std::string::npos) {
    *error = "fuzzy \"" + content + "\": two parts are needed, separated by \";\"";
    return false;
  }
  // named marks parts given by name, placed marks all that were filled. Place 0 is the difference
  // and place 1 the pixels.
  bool named[2] = {false, false}, placed[2] = {false, false};
  fuzzy_range ranges[2];
  int next = 0;  // the place of the next part without a name
  for (const std::string& part : {value.substr(0, semicolon), value.substr(semicolon + 1)}) {
    std::string text = part;
    int place = -1;
    const size_t eq = part.find('=');
    if (eq != std::string::npos) {
      const std::string name = trimmed(part.substr(0, eq));
      place = name == "maxDifference" ? 0 : name == "totalPixels" ? 1 : -1;
      if (place < 0 || named[place]) {
        *error = "fuzzy \"" + content + "\": " + (place < 0 ? "an unknown part " : "a second part ") + name;
        return false;
      }
      named[place] = true;
      text = part.substr(eq + 1);
    } else {
      if (named[0] || named[1]) {
        *error = "fuzzy \"" + content + "\": a part without a name after a named one";
        return false;
      }
      place = next++;
    }
    if (!read_range(text, &ranges[place])) {
      *error = "fuzzy \"" + content + "\": \"" + trimmed(text) + "\" is no number or range";
      return false;
    }
    placed[place] = true;
  }
  // This catches "2;maxDifference=3": the first part takes place 0 by position, the second takes
  // it again by name, and place 1 stays empty.
  if (!placed[0] || !placed[1]) {
    *error = "fuzzy \"" + content + "\": a part is given twice";
    return false;
  }
  // The ranges are stored only on success, but the reference may already be set in *out when false
  // is returned.
  out->difference = ranges[0];
  out->pixels = ranges[1];
  return true;
}

bool fuzzy_allowances(const std::string& markup, const std::string& test_path, std::vector<fuzzy_allowance>* out,
                      std::string* error) {
  // Old entries are dropped first. On failure, the allowances read before the bad one remain in
  // *out.
  out->clear();
  bool ok = true;
  each_tag(markup, [&](const markup_tag& t) {
    if (t.closing || t.name != "meta") return true;
    const markup_attribute* name = t.attribute("name");
    if (!name || lower_case(trimmed(name->value)) != "fuzzy") return true;
    const markup_attribute* content = t.attribute("content");
    fuzzy_allowance f;
    if (!content) {
      *error = "a fuzzy meta element without content";
      ok = false;
    } else if (!parse_fuzzy(content->value, test_path, &f, error)) {
      ok = false;
    }
    if (ok) out->push_back(f);
    return ok;
  });
  return ok;
}

const fuzzy_allowance* allowance_for(const std::vector<fuzzy_allowance>& all, const std::string& reference) {
  // Two passes let a reference's own entry win even when a general one stands earlier; among
  // equals the first wins. The pointer goes into the vector, so it lasts only while the vector is
  // unchanged.
  for (const fuzzy_allowance& a : all)
    if (!a.reference.empty() && a.reference == reference) return &a;
  for (const fuzzy_allowance& a : all)
    if (a.reference.empty()) return &a;
  return nullptr;
}

bool allows(const fuzzy_allowance& a, const picture_difference& d) {
  // One measure at zero is enough if its low bound is 0: with pixels 0-300 and difference 1-2, an
  // equal picture passes here although its difference is below 1.
  if (d.touched == 0 && a.pixels.low == 0) return true;
  if (d.largest == 0 && a.difference.low == 0) return true;
  return within(a.pixels, d.touched) && within(a.difference, long(d.largest));
}

bool same_picture(const fuzzy_allowance* a, const picture_difference& d) {
  if (!a) return d.differing == 0;
  // The second test accepts a picture with no differing pixel even when touched pixels exceed the
  // allowance, but only if both low bounds are 0, so a demanded difference is still enforced.
  return allows(*a, d) || (d.differing == 0 && a->difference.low == 0 && a->pixels.low == 0);
}

}  // namespace reftest
