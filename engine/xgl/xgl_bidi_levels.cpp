#include "engine/xgl/xgl_bidi_levels.h"

#include <utility>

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

// The class of a code point, ASCII from a table made once.
dir class_at(uint32_t cp) {
  static const struct ascii_classes {
    dir of[128];
    ascii_classes() {
      for (uint32_t c = 0; c < 128; ++c) of[c] = class_of(c);
    }
  } ascii;
  return cp < 128 ? ascii.of[cp] : class_of(cp);
}

// Below the Hebrew block no character is right to left or an Arabic
// number: left-to-right text of such characters resolves to level 0 as
// it stands.
constexpr char16_t first_right_to_left = 0x0590;

bool neutral(dir d) { return d == B || d == S || d == WS || d == ON; }

// Paired brackets: opening, closing.
constexpr char16_t bracket_pairs[][2] = {
    {u'(', u')'},     {u'[', u']'},     {u'{', u'}'},     {0x2045, 0x2046}, {0x207D, 0x207E},
    {0x208D, 0x208E}, {0x2329, 0x232A}, {0x2768, 0x2769}, {0x276A, 0x276B}, {0x27E6, 0x27E7},
    {0x27E8, 0x27E9}, {0x2983, 0x2984}, {0x3008, 0x3009}, {0x300A, 0x300B}, {0x300C, 0x300D},
    {0x300E, 0x300F}, {0x3010, 0x3011}, {0xFF08, 0xFF09}, {0xFF3B, 0xFF3D}, {0xFF5B, 0xFF5D},
};

// The pair's index with `c` opening (`opening` true) or closing it; -1
// for any other character.
int bracket_of(char16_t c, bool& opening) {
  for (int i = 0; i < int(sizeof bracket_pairs / sizeof bracket_pairs[0]); ++i) {
    if (bracket_pairs[i][0] == c || bracket_pairs[i][1] == c) {
      opening = bracket_pairs[i][0] == c;
      return i;
    }
  }
  return -1;
}

// The strong direction a resolved class counts as inside and around
// brackets (numbers as right to left); ON for the others.
dir bracket_strong(dir d) { return d == L ? L : (d == R || d == EN || d == AN) ? R : ON; }

// The strong direction a neighbour of neutrals shows: numbers read as
// right to left.
dir strong_of(dir d) { return d == L ? L : R; }

// Brackets of the stretch t[a, b) that pair up (at most 63 open at
// once), as a pair of a whole paragraph would: both take the stretch's
// direction `e` when text of it stands inside; when only text of the
// other direction does, they take that one if it also comes before the
// opening bracket. Marks after a bracket so changed follow it.
void resolve_brackets(const char16_t* text, const dir* kept, dir* t, uint32_t a, uint32_t b, dir sos, dir e) {
  struct open_bracket {
    int pair;
    uint32_t at;
  };
  open_bracket stack[63];
  int depth = 0;
  tool::array<uint32_t> pairs;  // opening and closing positions, in turn
  for (uint32_t i = a; i < b; ++i) {
    bool opening = false;
    const int k = t[i] == ON ? bracket_of(text[i], opening) : -1;
    if (k < 0) continue;
    if (opening) {
      if (depth == 63) break;
      stack[depth++] = open_bracket{k, i};
      continue;
    }
    for (int d = depth - 1; d >= 0; --d) {
      if (stack[d].pair != k) continue;
      pairs.push(stack[d].at);
      pairs.push(i);
      depth = d;
      break;
    }
  }
  // By the opening bracket's place.
  const int n = pairs.size() / 2;
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0 && pairs[2 * j] < pairs[2 * (j - 1)]; --j) {
      std::swap(pairs[2 * j], pairs[2 * (j - 1)]);
      std::swap(pairs[2 * j + 1], pairs[2 * (j - 1) + 1]);
    }
  for (int i = 0; i < n; ++i) {
    const uint32_t open = pairs[2 * i], close = pairs[2 * i + 1];
    bool same = false, other = false;
    for (uint32_t k = open + 1; k < close; ++k) {
      const dir d = bracket_strong(t[k]);
      same = same || d == e;
      other = other || (d != ON && d != e);
    }
    if (!same && !other) continue;
    dir to = e;
    if (!same) {
      dir before = sos;
      for (uint32_t k = open; k-- > a;)
        if (bracket_strong(t[k]) != ON) {
          before = bracket_strong(t[k]);
          break;
        }
      if (before != e) to = before;
    }
    for (const uint32_t at : {open, close}) {
      t[at] = to;
      for (uint32_t k = at + 1; k < b && kept[k] == NSM; ++k) t[k] = to;
    }
  }
}

// Resolves the classes t[a, b) of one stretch at embedding level `level`,
// with `sos` and `eos` the directions at its ends; `kept` holds the
// classes before resolution.
void resolve_stretch(const char16_t* text, const dir* kept, dir* t, uint32_t a, uint32_t b, dir sos, dir eos, dir e) {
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
    if (t[i] == L || t[i] == R || t[i] == AL)
      strong = t[i];
    else if (t[i] == EN && strong == AL)
      t[i] = AN;
  }
  for (uint32_t i = a; i < b; ++i)
    if (t[i] == AL) t[i] = R;
  // One separator between two numbers of a kind joins them.
  for (uint32_t i = a + 1; i + 1 < b; ++i) {
    const dir before = t[i - 1], after = t[i + 1];
    if (t[i] == ES && before == EN && after == EN)
      t[i] = EN;
    else if (t[i] == CS && before == after && (before == EN || before == AN))
      t[i] = before;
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
    if (t[i] == L || t[i] == R)
      strong = t[i];
    else if (t[i] == EN && strong == L)
      t[i] = L;
  }
  resolve_brackets(text, kept, t, a, b, sos, e);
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

// The explicit embedding and override controls.
constexpr char16_t LRE = 0x202A, RLE = 0x202B, PDF = 0x202C, LRO = 0x202D, RLO = 0x202E;
// The deepest explicit level: pushes past it are counted, not opened.
constexpr uint8_t deepest_level = 125;

// The levels the explicit controls give over the styles' embedding, into
// `levels`, and the class an override forces on each code unit into
// `forced` (ON where none does). Each push opens the next level of its
// direction above the one in force (an override also forces its
// direction on the text it holds), a PDF closes the innermost one still
// open; where the styles' embedding changes, what the controls opened is
// closed. A control stands at the level outside what it opens or closes.
void explicit_levels(tool::slice<char16_t> text, tool::slice<uint8_t> embedding, uint8_t* levels, dir* forced) {
  struct entry {
    uint8_t level;
    dir forced;
  };
  entry stack[deepest_level + 1];
  int depth = 0, overflow = 0;
  const uint32_t n = text.length;
  for (uint32_t i = 0; i < n; ++i) {
    if (i > 0 && embedding[i] != embedding[i - 1]) depth = overflow = 0;
    const uint8_t in_force = depth ? stack[depth - 1].level : embedding[i];
    const char16_t c = text[i];
    forced[i] = ON;
    if (c == LRE || c == RLE || c == LRO || c == RLO) {
      const bool odd = c == RLE || c == RLO;
      const uint8_t next = odd ? uint8_t((in_force + 1) | 1) : uint8_t((in_force + 2) & ~1);
      if (next <= deepest_level && overflow == 0)
        stack[depth++] = entry{next, c == LRO ? L : c == RLO ? R : ON};
      else
        ++overflow;
      levels[i] = in_force;
    } else if (c == PDF) {
      if (overflow)
        --overflow;
      else if (depth)
        --depth;
      levels[i] = depth ? stack[depth - 1].level : embedding[i];
    } else {
      levels[i] = in_force;
      if (depth) forced[i] = stack[depth - 1].forced;
    }
  }
}

bool is_explicit_control(char16_t c) { return c >= LRE && c <= RLO; }

}  // namespace

void resolve_bidi_levels(tool::slice<char16_t> text, tool::slice<uint8_t> embedding, uint8_t paragraph,
                         tool::writable_slice<uint8_t> out) {
  const uint32_t n = text.length;
  TOOL_ASSERT(embedding.length >= n && out.length >= n);
  if (embedding.length < n || out.length < n || !n) return;
  bool plain = paragraph == 0;
  for (uint32_t i = 0; plain && i < n; ++i) plain = embedding[i] == 0 && text[i] < first_right_to_left;
  if (plain) {
    for (uint32_t i = 0; i < n; ++i) out[i] = 0;
    return;
  }
  tool::array<dir> kept, work;  // the classes before and during resolution
  kept.size(int(n));
  work.size(int(n));
  if (kept.size() != int(n) || work.size() != int(n)) return;
  dir* t = work.head();
  for (tool::slice<char16_t> rest = text; rest.length;) {
    const uint32_t at = n - rest.length;
    const dir d = class_at(tool::utf16_take(rest));
    for (uint32_t i = at; i < n - rest.length; ++i) t[i] = d;
  }
  tool::array<uint8_t> explicit_level;
  tool::array<dir> forced;
  explicit_level.size(int(n));
  forced.size(int(n));
  if (explicit_level.size() != int(n) || forced.size() != int(n)) return;
  explicit_levels(text, embedding, explicit_level.head(), forced.head());
  const uint8_t* level_of = explicit_level.head();
  for (uint32_t i = 0; i < n; ++i) {
    if (forced[int(i)] != ON && !is_explicit_control(text[i])) t[i] = forced[int(i)];
    kept[int(i)] = t[i];
  }

  for (uint32_t a = 0; a < n;) {
    const uint8_t level = level_of[a];
    uint32_t b = a;
    while (b < n && level_of[b] == level) ++b;
    const uint8_t before = a ? level_of[a - 1] : paragraph;
    const uint8_t after = b < n ? level_of[b] : paragraph;
    const dir sos = ((before > level ? before : level) & 1) ? R : L;
    const dir eos = ((after > level ? after : level) & 1) ? R : L;
    const bool odd = (level & 1) != 0;
    resolve_stretch(text.start, kept.head(), t, a, b, sos, eos, odd ? R : L);
    for (uint32_t i = a; i < b; ++i) {
      uint8_t l = level;
      if (t[i] == ON) t[i] = odd ? R : L;
      if (!odd && t[i] == R)
        l += 1;
      else if (!odd && (t[i] == AN || t[i] == EN))
        l += 2;
      else if (odd && (t[i] == L || t[i] == EN || t[i] == AN))
        l += 1;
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

}  // namespace xgl
