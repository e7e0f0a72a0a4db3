/*
 * Gives a document's @font-face families private names by putting a per-document tag before them,
 * and removes the tag again for display. Declaring a family makes the tag when there is none yet
 * and records the plain name; rewriting a list looks its names up in that record, so a family has
 * to be declared before a list naming it is rewritten. Both tag and record are kept in the
 * document.
 */
#include "engine/html/css/html_font_scope.h"

#include "engine/html/dom/html_document.h"
#include "engine/tool/tl_counters.h"

namespace html {

namespace {

// The scope tag's ends: noncharacters, which no family name holds.
constexpr char16_t scope_open = u'\uFDD0';
constexpr char16_t scope_close = u'\uFDD1';

bool is_space(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// Narrows the view without copying any text; an all-blank item comes back with length 0.
tool::slice<char16_t> trimmed(tool::slice<char16_t> s) {
  while (s.length && is_space(s.start[0])) ++s.start, --s.length;
  while (s.length && is_space(s.start[s.length - 1])) --s.length;
  return s;
}

bool declared(const document* d, tool::slice<char16_t> family) {
  for (const tool::ustring& f : d->font_face_families)
    if (f.chars() == family) return true;
  return false;
}

}  // namespace

tool::ustring declare_font_family(document* d, const tool::ustring& family) {
  if (!d) return family;
  // The scope is made once and then kept, because names already handed out contain it and a new
  // one would no longer match them.
  if (!d->font_scope.length()) {
    tool::ustring scope;
    scope += scope_open;
    scope += tool::ustring(tool::unique_id()).chars();
    scope += scope_close;
    d->font_scope = scope;
  }
  // A repeated family is recorded once but still gets its scoped name, so several faces of one
  // family share that name.
  if (!declared(d, family.chars())) d->font_face_families.push(family);
  tool::ustring scoped(d->font_scope);
  scoped += family.chars();
  return scoped;
}

tool::ustring document_font_families(const document* d, const tool::ustring& list) {
  if (!d || !d->font_face_families.size()) return list;
  tool::ustring out;
  bool changed = false;
  tool::slice<char16_t> rest = list.chars();
  for (;;) {
    uint32_t n = 0;
    while (n < rest.length && rest.start[n] != u',' && rest.start[n] != u';') ++n;
    const tool::slice<char16_t> item(rest.start, n);
    const tool::slice<char16_t> name = trimmed(item);
    // With Foo declared, "Foo , Arial" becomes the scope followed by "Foo,Arial": blanks around
    // names go, separators stay.
    if (name.length && declared(d, name)) {
      out += d->font_scope.chars();
      changed = true;
    }
    out += (name.length ? name : item);
    if (n == rest.length) break;
    out += rest.start[n];
    rest = tool::slice<char16_t>(rest.start + n + 1, rest.length - n - 1);
  }
  // An untouched list is returned as given, with its original spacing.
  return changed ? out : list;
}

tool::ustring shown_font_families(tool::slice<char16_t> list) {
  tool::ustring out;
  for (uint32_t i = 0; i < list.length; ++i) {
    if (list.start[i] == scope_open) {
      // the tag ends at its closing mark
      while (i < list.length && list.start[i] != scope_close) ++i;
      // The index rests on the closing mark here and the loop's own step passes it. A tag without
      // a closing mark drops the rest of the list.
      continue;
    }
    out += list.start[i];
  }
  return out;
}

}  // namespace html
