#include "xgl/xgl_bidi_levels.h"

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_unicode.h"
#include "engine/tool/tl_ustring.h"

namespace xgl {

namespace {

// Directional classes, as far as the resolution tells them apart.
enum dir : uint8_t { L, R, AL, EN, ES, ET, AN, CS, NSM, B, S, WS, ON };

dir class_of(uint32_t cp) {
  uint32_t a = 0, b = 0;
  // Mn and Me; bidi L, R, EN, ES; then ET, AN, CS, B, S, WS, ON and AL.
  if (!unicode_classes_of(cp, 0xF0000005u, 0x2007Fu, &a, &b)) return L;
  if (a & 0x5u) return NSM;
  if (a & (1u << 28)) return L;
  if (a & (1u << 29)) return R;
  if (b & (1u << 17)) return AL;
  if (a & (1u << 30)) return EN;
  if (a & (1u << 31)) return ES;
  if (b & 0x01u) return ET;
  if (b & 0x02u) return AN;
  if (b & 0x04u) return CS;
  if (b & 0x08u) return B;
  if (b & 0x10u) return S;
  if (b & 0x20u) return WS;
  return ON;
}

bool neutral(dir d) { return d == B || d == S || d == WS || d == ON; }

// The strong direction a neighbour of neutrals shows: numbers read as
// right to left.
dir strong_of(dir d) { return d == L ? L : R; }

// Resolves the classes t[a, b) of one stretch at embedding level `level`,
// with `sos` and `eos` the directions at its ends.
void resolve_stretch(dir* t, uint32_t a, uint32_t b, dir sos, dir eos) {
  // Marks take the class before them.
  dir prev = sos;
  for (uint32_t i = a; i < b; ++i) {
    if (t[i] == NSM) t[i] = prev;
    prev = t[i];
  }
  // Digits after Arabic letters are Arabic numbers; Arabic letters are
  // right to left from here on.
  dir strong = sos;
  for (uint32_t i = a; i < b; ++i) {
    if (t[i] == L || t[i] == R || t[i] == AL) strong = t[i];
    else if (t[i] == EN && strong == AL) t[i] = AN;
  }
  for (uint32_t i = a; i < b; ++i)
    if (t[i] == AL) t[i] = R;
  // One separator between two numbers of a kind joins them.
  for (uint32_t i = a + 1; i + 1 < b; ++i) {
    const dir before = t[i - 1], after = t[i + 1];
    if (t[i] == ES && before == EN && after == EN) t[i] = EN;
    else if (t[i] == CS && before == after && (before == EN || before == AN)) t[i] = before;
  }
  // Terminators next to European digits join them.
  for (uint32_t i = a; i < b;) {
    if (t[i] != ET) {
      ++i;
      continue;
    }
    uint32_t j = i;
    while (j < b && t[j] == ET) ++j;
    if ((i > a && t[i - 1] == EN) || (j < b && t[j] == EN))
      for (uint32_t k = i; k < j; ++k) t[k] = EN;
    i = j;
  }
  for (uint32_t i = a; i < b; ++i)
    if (t[i] == ES || t[i] == ET || t[i] == CS) t[i] = ON;
  // European digits in left-to-right text are left to right.
  strong = sos;
  for (uint32_t i = a; i < b; ++i) {
    if (t[i] == L || t[i] == R) strong = t[i];
    else if (t[i] == EN && strong == L) t[i] = L;
  }
  // Neutrals between two sides of one direction take it; the others are
  // left to the stretch's level (marked ON here).
  for (uint32_t i = a; i < b;) {
    if (!neutral(t[i])) {
      ++i;
      continue;
    }
    uint32_t j = i;
    while (j < b && neutral(t[j])) ++j;
    const dir left = i > a ? strong_of(t[i - 1]) : sos;
    const dir right = j < b ? strong_of(t[j]) : eos;
    for (uint32_t k = i; k < j; ++k) t[k] = left == right ? left : ON;
    i = j;
  }
}

} // namespace

void resolve_bidi_levels(tool::slice<char16_t> text, tool::slice<uint8_t> embedding, uint8_t paragraph,
                         tool::writable_slice<uint8_t> out) {
  const uint32_t n = text.length;
  TOOL_ASSERT(embedding.length >= n && out.length >= n);
  if (embedding.length < n || out.length < n || !n) return;
  tool::array<dir> kept, work;  // the classes before and during resolution
  kept.size(int(n));
  work.size(int(n));
  if (kept.size() != int(n) || work.size() != int(n)) return;
  dir* t = work.head();
  for (tool::slice<char16_t> rest = text; rest.length;) {
    const uint32_t at = n - rest.length;
    const dir d = class_of(tool::utf16_decode(rest));
    for (uint32_t i = at; i < n - rest.length; ++i) t[i] = d;
  }
  for (uint32_t i = 0; i < n; ++i) kept[int(i)] = t[i];

  for (uint32_t a = 0; a < n;) {
    const uint8_t level = embedding[a];
    uint32_t b = a;
    while (b < n && embedding[b] == level) ++b;
    const uint8_t before = a ? embedding[a - 1] : paragraph;
    const uint8_t after = b < n ? embedding[b] : paragraph;
    const dir sos = ((before > level ? before : level) & 1) ? R : L;
    const dir eos = ((after > level ? after : level) & 1) ? R : L;
    resolve_stretch(t, a, b, sos, eos);
    const bool odd = (level & 1) != 0;
    for (uint32_t i = a; i < b; ++i) {
      uint8_t l = level;
      if (t[i] == ON) t[i] = odd ? R : L;
      if (!odd && t[i] == R) l += 1;
      else if (!odd && (t[i] == AN || t[i] == EN)) l += 2;
      else if (odd && (t[i] == L || t[i] == EN || t[i] == AN)) l += 1;
      out[i] = l;
    }
    a = b;
  }

  // Separators, and the white space before them or at the end, sit at
  // the paragraph's level.
  bool trailing = true;
  for (uint32_t i = n; i-- > 0;) {
    const dir d = kept[int(i)];
    if (d == B || d == S) {
      out[i] = paragraph;
      trailing = true;
    } else if (d == WS && trailing) {
      out[i] = paragraph;
    } else {
      trailing = false;
    }
  }
}

} // namespace xgl
