/*
 * Marks, for each UTF-16 code unit of a text, whether a line may, must or must not break before
 * it. The work has two stages: a character is first given a class from its code point alone, then
 * the class may be changed by the strictness asked for and the language. One forward pass then
 * compares each class with a few remembered facts about what came before, and the first rule that
 * matches settles the break. No state outlives a call. Both the class lookup and the pair rules
 * depend on their order, since earlier tests take cases that later, broader ones would also match.
 */
#include "engine/tool/tl_line_break.h"

#include "engine/tool/tl_unicode.h"

namespace tool {

namespace {

using L = line_break_class;

bool in(uint32_t c, uint32_t first, uint32_t last) { return c >= first && c <= last; }

// Category bits of tl_unicode's first mask.
constexpr uint32_t Mn = 1u << 0, Mc = 1u << 1, Me = 1u << 2, Nd = 1u << 3, Zs = 1u << 6, Cc = 1u << 9, Cf = 1u << 10,
                   Ps = 1u << 21, Pe = 1u << 22, Sc = 1u << 25;
// And of the second (classes 47 and 48).
constexpr uint32_t Pi = 1u << 15, Pf = 1u << 16;

// The conditional Japanese starters: the small kana and the prolonged
// sound marks.
bool small_kana(uint32_t c) {
  switch (c) {
    case 0x3041:
    case 0x3043:
    case 0x3045:
    case 0x3047:
    case 0x3049:
    case 0x3063:
    case 0x3083:
    case 0x3085:
    case 0x3087:
    case 0x308E:
    case 0x3095:
    case 0x3096:
    case 0x30A1:
    case 0x30A3:
    case 0x30A5:
    case 0x30A7:
    case 0x30A9:
    case 0x30C3:
    case 0x30E3:
    case 0x30E5:
    case 0x30E7:
    case 0x30EE:
    case 0x30F5:
    case 0x30F6:
    case 0x30FC:
    case 0x1B132:
    case 0x1B155: return true;
    default:
      return in(c, 0x31F0, 0x31FF) || in(c, 0xFF67, 0xFF70) || in(c, 0x1B150, 0x1B152) || in(c, 0x1B164, 0x1B167);
  }
}

// Emoji that skin-tone modifiers may follow (Emoji_Modifier_Base).
bool emoji_base(uint32_t c) {
  // A listed character gets class EB, which rule LB30b keeps together with a following skin tone.
  // An emoji absent from this list falls to ID, and then a break before the tone is allowed.
  return c == 0x261D || c == 0x26F9 || in(c, 0x270A, 0x270D) || c == 0x1F385 || in(c, 0x1F3C2, 0x1F3C4) ||
         c == 0x1F3C7 || in(c, 0x1F3CA, 0x1F3CC) || in(c, 0x1F442, 0x1F443) || in(c, 0x1F446, 0x1F450) ||
         in(c, 0x1F466, 0x1F478) || c == 0x1F47C || in(c, 0x1F481, 0x1F483) || in(c, 0x1F485, 0x1F487) ||
         c == 0x1F48F || c == 0x1F491 || c == 0x1F4AA || in(c, 0x1F574, 0x1F575) || c == 0x1F57A || c == 0x1F590 ||
         in(c, 0x1F595, 0x1F596) || in(c, 0x1F645, 0x1F647) || in(c, 0x1F64B, 0x1F64F) || c == 0x1F6A3 ||
         in(c, 0x1F6B4, 0x1F6B6) || c == 0x1F6C0 || c == 0x1F6CC || c == 0x1F90C || c == 0x1F90F ||
         in(c, 0x1F918, 0x1F91F) || c == 0x1F926 || in(c, 0x1F930, 0x1F939) || in(c, 0x1F93C, 0x1F93E) ||
         c == 0x1F977 || in(c, 0x1F9B5, 0x1F9B6) || in(c, 0x1F9B8, 0x1F9B9) || c == 0x1F9BB ||
         in(c, 0x1F9CD, 0x1F9CF) || in(c, 0x1F9D1, 0x1F9DD) || in(c, 0x1FAC3, 0x1FAC5) || in(c, 0x1FAF0, 0x1FAF8);
}

// Deliberately broad blocks, usable only after the narrower tests have run. They also cover
// regional indicators, skin tones, emoji bases and the small kana, which line_break_class_of has
// to pick out first. U+302A to U+302F and U+3099 to U+309A are left out, so those combining marks
// go on to the category test and become CM.
bool ideographic(uint32_t c) {
  return in(c, 0x2E80, 0x2FFF) || c == 0x3003 || c == 0x3004 || c == 0x3006 || c == 0x3007 || c == 0x3012 ||
         c == 0x3013 || in(c, 0x3020, 0x3029) || in(c, 0x3030, 0x303A) || in(c, 0x303D, 0x303F) ||
         in(c, 0x3041, 0x3096) || in(c, 0x309F, 0x309F) || in(c, 0x30A1, 0x30FA) || c == 0x30FF ||
         in(c, 0x3105, 0x31EF) || in(c, 0x3200, 0x4DBF) || in(c, 0x4E00, 0x9FFF) || in(c, 0xA000, 0xA48F) ||
         in(c, 0xF900, 0xFAFF) || in(c, 0xFF10, 0xFF19) || in(c, 0x1F000, 0x1FAFF) || in(c, 0x20000, 0x3FFFD);
}

}  // namespace

// Goes from the particular to the general: single code points, then ranges, then general
// categories, with AL for whatever is left. A character whose category would give the wrong class
// therefore has to be named in the switch or in a range above the category tests. CJ is returned
// as it is; resolve turns it into NS or ID.
line_break_class line_break_class_of(uint32_t c) {
  switch (c) {
    case 0x0A: return L::LF;
    case 0x0D: return L::CR;
    case 0x0B:
    case 0x0C:
    case 0x2028:
    case 0x2029: return L::BK;
    case 0x85: return L::NL;
    case 0x20: return L::SP;
    case 0x200B: return L::ZW;
    case 0x2060:
    case 0xFEFF: return L::WJ;
    // U+00A0, U+202F and U+2007 are space separators, so without these cases the later tests would
    // class them BA and permit a break after them.
    case 0xA0:
    case 0x202F:
    case 0x2007:
    case 0x2011:
    case 0x034F:
    case 0x180E:
    case 0x0F08:
    case 0x0F0C:
    case 0x0F12: return L::GL;
    case 0x200D: return L::ZWJ;
    case 0x2D: return L::HY;
    case 0x2014: return L::B2;
    case 0xFFFC: return L::CB;
    case 0x21:
    case 0x3F:
    case 0x05C6:
    case 0x061B:
    case 0x061E:
    case 0x061F:
    case 0x06D4:
    case 0x07F9:
    case 0xFE15:
    case 0xFE16:
    case 0xFE56:
    case 0xFE57:
    case 0xFF01:
    case 0xFF1F: return L::EX;
    case 0x2C:
    case 0x2E:
    case 0x3A:
    case 0x3B:
    case 0x037E:
    case 0x0589:
    case 0x060C:
    case 0x060D:
    case 0x07F8:
    case 0x2044:
    case 0xFE10:
    case 0xFE13:
    case 0xFE14: return L::IS;
    case 0x2F: return L::SY;
    // Only these two closers are CP; others, such as "}", get CL from their category. The
    // difference shows in LB30: "(s)he" has no break after ")", while "{s}he" may break after "}".
    case 0x29:
    case 0x5D: return L::CP;
    case 0x3001:
    case 0x3002:
    case 0xFE11:
    case 0xFE12:
    case 0xFE50:
    case 0xFE52:
    case 0xFF0C:
    case 0xFF0E:
    case 0xFF61:
    case 0xFF64: return L::CL;
    case 0x22:
    case 0x27: return L::QU;
    case 0x24:
    case 0x2B:
    case 0x5C:
    case 0xA3:
    case 0xA4:
    case 0xA5:
    case 0xB1:
    case 0x2116:
    case 0x2212:
    case 0x2213:
    case 0xFE69:
    case 0xFF04:
    case 0xFFE1:
    case 0xFFE5:
    case 0xFFE6: return L::PR;
    case 0x25:
    case 0xA2:
    case 0xB0:
    case 0x060B:
    case 0x066A:
    case 0x2103:
    case 0x2109:
    case 0x20A7:
    case 0x20B6:
    case 0x20BB:
    case 0x20BE:
    case 0xFE6A:
    case 0xFF05:
    case 0xFFE0: return L::PO;
    case 0x2024:
    case 0x2025:
    case 0x2026:
    case 0xFE19: return L::IN;
    case 0xB4:
    case 0x02C8:
    case 0x02CC:
    case 0x02DF:
    case 0x1FFD:
    case 0xA874:
    case 0xA875:
    case 0x1806: return L::BB;
    // The tab and the soft hyphen U+00AD are control and format characters, which the category
    // test would turn into CM and glue to the character before as marks. As BA they still refuse a
    // break before them but permit one after.
    case 0x09:
    case 0x7C:
    case 0xAD:
    case 0x058A:
    case 0x05BE:
    case 0x1361:
    case 0x1680:
    case 0x1804:
    case 0x1805:
    case 0x2010:
    case 0x2012:
    case 0x2013:
    case 0x2027:
    case 0x205F:
    case 0x3000: return L::BA;
    case 0x17D6:
    case 0x203C:
    case 0x203D:
    case 0x3005:
    case 0x301C:
    case 0x303B:
    case 0x303C:
    case 0x30A0:
    case 0xA015:
    case 0xFE54:
    case 0xFE55:
    case 0xFF1A:
    case 0xFF1B:
    case 0xFF65:
    case 0xFF9E:
    case 0xFF9F: return L::NS;
    default: break;
  }
  if (in(c, 0x2030, 0x2037)) return L::PO;
  if (in(c, 0x2000, 0x200A)) return L::BA;  // the spaces of fixed widths (U+2007 is GL, above)
  // Has to precede the ideographic test, whose kana ranges include most of these characters; as
  // plain ID they would no longer react to strict.
  if (small_kana(c)) return L::CJ;
  if (in(c, 0x2047, 0x2049) || in(c, 0x309B, 0x309E) || in(c, 0x30FB, 0x30FE)) return L::NS;
  if (in(c, 0x1F1E6, 0x1F1FF)) return L::RI;
  if (in(c, 0x1F3FB, 0x1F3FF)) return L::EM;
  if (emoji_base(c)) return L::EB;
  // Precomposed syllables come in runs of 28, the first of each run having no final consonant.
  // U+AC00 gives remainder 0 and is H2, U+AC01 gives 1 and is H3, and U+AC1C (offset 28) is H2
  // again.
  if (in(c, 0xAC00, 0xD7A3)) return (c - 0xAC00) % 28 == 0 ? L::H2 : L::H3;
  if (in(c, 0x1100, 0x115F) || in(c, 0xA960, 0xA97C)) return L::JL;
  if (in(c, 0x1160, 0x11A7) || in(c, 0xD7B0, 0xD7C6)) return L::JV;
  if (in(c, 0x11A8, 0x11FF) || in(c, 0xD7CB, 0xD7FB)) return L::JT;
  if (in(c, 0x05D0, 0x05EA) || in(c, 0x05EF, 0x05F2) || c == 0xFB1D || in(c, 0xFB1F, 0xFB28) || in(c, 0xFB2A, 0xFB4F))
    return L::HL;
  // Runs before the category tests, so the fullwidth digits U+FF10 to U+FF19 become ID here and
  // never reach NU.
  if (ideographic(c)) return L::ID;
  // Control and format characters with no case of their own count as marks, so they cling to the
  // character before them.
  if (unicode_is(c, Mn | Mc | Me | Cc | Cf, 0)) return L::CM;
  if (unicode_is(c, Nd, 0)) return L::NU;
  if (unicode_is(c, Ps, 0)) return L::OP;
  if (unicode_is(c, Pe, 0)) return L::CL;
  if (unicode_is(c, 0, Pi | Pf)) return L::QU;
  if (unicode_is(c, Zs, 0)) return L::BA;
  // Catches the currency signs not named above, such as U+20AC. Those that follow their number,
  // such as U+20A7, were already returned as PO.
  if (unicode_is(c, Sc, 0)) return L::PR;
  return L::AL;
}

namespace {

bool any(L c, std::initializer_list<L> of) {
  for (L x : of)
    if (c == x) return true;
  return false;
}

bool letter(L c) { return c == L::AL || c == L::HL; }
bool hard(L c) { return any(c, {L::BK, L::CR, L::LF, L::NL}); }

using S = line_break_strictness;

// Anywhere includes all that loose changes, so tests for loose must go through this function and
// not compare with S::loose alone.
bool loose(S s) { return s == S::loose || s == S::anywhere; }

bool iteration_mark(uint32_t c) {
  return c == 0x3005 || c == 0x303B || c == 0x309D || c == 0x309E || c == 0x30FD || c == 0x30FE;
}

// These are normally NS or EX, which refuse a break before them; for EX that holds even after a
// space, by LB13. Being resolved to ID lifts this.
bool centred_punctuation(uint32_t c) {
  return c == 0x30FB || c == 0xFF1A || c == 0xFF1B || c == 0xFF65 || c == 0x203C || in(c, 0x2047, 0x2049) ||
         c == 0xFF01 || c == 0xFF1F;
}

// The postfixes and prefixes of east Asian width ambiguous, fullwidth or
// wide.
bool wide_postfix(uint32_t c) {
  return c == 0xB0 || c == 0x2030 || c == 0x2032 || c == 0x2033 || c == 0x2035 || c == 0x2103 || c == 0x2109 ||
         c == 0xFE6A || c == 0xFF05 || c == 0xFFE0;
}
bool wide_prefix(uint32_t c) {
  return c == 0xA4 || c == 0xB1 || c == 0x20AC || c == 0x2116 || c == 0xFE69 || c == 0xFF04 || c == 0xFFE1 ||
         c == 0xFFE5 || c == 0xFFE6;
}

// The class a character takes at a strictness: the characters before
// which (or after which) a line may break there are ideographs.
L resolve(L cls, uint32_t c, S s, bool chinese_or_japanese) {
  // CJ is settled first, so it never reaches the pair rules, which have no case for it. Each later
  // test adds to what the stricter level permits. U+3005, for example, stays NS at normal, so LB21
  // refuses a break before it; at loose it becomes ID, and a break between it and a preceding
  // ideograph is allowed.
  if (cls == L::CJ) return s == S::strict ? L::NS : L::ID;
  if (s == S::strict) return cls;
  if (chinese_or_japanese && (c == 0x301C || c == 0x30A0)) return L::ID;
  if (!loose(s)) return cls;
  if (iteration_mark(c)) return L::ID;
  if (chinese_or_japanese && (centred_punctuation(c) || wide_postfix(c) || wide_prefix(c))) return L::ID;
  return cls;
}

}  // namespace

void line_breaks(slice<char16_t> text, line_break* out, slice<line_break_strictness> strictness,
                 bool chinese_or_japanese) {
  const uint32_t n = text.length;
  if (!n) return;
  // The pass writes only at the first unit of a character and skips index 0, so the first entry
  // and the second unit of each surrogate pair keep this value.
  for (uint32_t i = 0; i < n; ++i) out[i] = line_break::none;
  // The pair's first character as the rules see it (a mark takes its
  // base's class), the one before it, the last one that is no space, the
  // regional indicators in a row so far and whether a joiner came last.
  L a = L::AL, before_a = L::AL, last_unspaced = L::AL;
  int indicators = 0;
  bool after_joiner = false;
  for (uint32_t i = 0; i < n;) {
    // Remembers the first unit's index, because decoding may move i on by two. The pair D83D DE00
    // gives 0x10000 + 0xF400 + 0x200 = U+1F600. A surrogate without its partner is kept as it
    // stands and advances by one.
    const uint32_t at = i;
    uint32_t cp = text[i++];
    if (cp >= 0xD800 && cp < 0xDC00 && i < n && text[i] >= 0xDC00 && text[i] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i++] - 0xDC00);
    // A slice shorter than the text leaves the remaining characters at normal. For a surrogate
    // pair, the value at its first unit counts.
    const S st = at < strictness.length ? strictness[at] : S::normal;
    const L own = line_break_class_of(cp);
    L b = resolve(own, cp, st, chinese_or_japanese);
    if (at == 0) {
      // LB10: a mark with no base is a letter.
      if (b == L::CM || b == L::ZWJ) b = L::AL;
      // The first character stands in for its own predecessors. In "-5" before_a is thus HY and
      // not NU, so LB25 holds the hyphen to the 5.
      a = before_a = last_unspaced = b;
      indicators = b == L::RI ? 1 : 0;
      after_joiner = cp == 0x200D;
      continue;
    }
    // Loose: a hyphen or en dash may start a line after an ideograph.
    if (loose(st) && a == L::ID && (cp == 0x2010 || cp == 0x2013)) b = L::ID;
    // Anywhere breaks everywhere but inside one character as it is read:
    // a character and its marks, a joined emoji sequence, a flag, an emoji
    // and its skin tone, a syllable's jamo, a carriage return and its line
    // feed (or before any hard break).
    const bool inside_unit =
        own == L::CM || own == L::ZWJ || (after_joiner && any(b, {L::ID, L::EB, L::EM})) ||
        (a == L::CR && b == L::LF) || hard(b) || (a == L::RI && b == L::RI && indicators % 2 == 1) ||
        (a == L::EB && b == L::EM) || (a == L::JL && any(b, {L::JL, L::JV, L::H2, L::H3})) ||
        (any(a, {L::JV, L::H2}) && any(b, {L::JV, L::JT})) || (any(a, {L::JT, L::H3}) && b == L::JT);
    // The result when no rule below applies, as between two ideographs.
    line_break r = line_break::allowed;
    bool attached = false;
    if (a == L::BK || a == L::LF || a == L::NL || (a == L::CR && b != L::LF))
      r = line_break::mandatory;  // LB4, 5
    else if (a == L::CR || hard(b) || b == L::SP || b == L::ZW)
      r = line_break::none;  // LB5, 6, 7
    else if (last_unspaced == L::ZW)
      r = line_break::allowed;  // LB8
    else if (after_joiner)
      r = line_break::none;                                              // LB8a
    else if ((b == L::CM || b == L::ZWJ) && a != L::SP && a != L::ZW) {  // LB9
      // The mark leaves no trace in a, before_a, last_unspaced or indicators: in "e", U+0301, "x"
      // the x is compared with the "e".
      r = line_break::none;
      attached = true;
    } else {
      // Only a mark after a space gets this far, as there is no base for it to join. From here on
      // it acts as a letter, also for the characters that follow.
      if (b == L::CM || b == L::ZWJ) b = L::AL;  // LB10
      // The order around LB18 decides what holds across spaces. Rules before it that look at b
      // alone or at last_unspaced still apply after a space, so "a )" has no break before ")" and
      // "( a" none before "a". Rules after LB18 see only characters that touch.
      if (a == L::WJ || b == L::WJ || a == L::GL)
        r = line_break::none;  // LB11, 12
      else if (b == L::GL && a != L::SP && a != L::BA && a != L::HY)
        r = line_break::none;  // LB12a
      else if (any(b, {L::CL, L::CP, L::EX, L::IS, L::SY}))
        r = line_break::none;  // LB13
      else if (last_unspaced == L::OP)
        r = line_break::none;  // LB14
      else if (last_unspaced == L::QU && b == L::OP)
        r = line_break::none;  // LB15
      else if ((last_unspaced == L::CL || last_unspaced == L::CP) && b == L::NS)
        r = line_break::none;  // LB16
      else if (last_unspaced == L::B2 && b == L::B2)
        r = line_break::none;  // LB17
      else if (a == L::SP)
        r = line_break::allowed;  // LB18
      else if (a == L::QU || b == L::QU)
        r = line_break::none;  // LB19
      else if (a == L::CB || b == L::CB)
        r = line_break::allowed;  // LB20
      else if (any(b, {L::BA, L::HY, L::NS}) || a == L::BB)
        r = line_break::none;  // LB21
      else if (before_a == L::HL && (a == L::HY || a == L::BA))
        r = line_break::none;  // LB21a
      else if (a == L::SY && b == L::HL)
        r = line_break::none;  // LB21b
      else if (b == L::IN && !(loose(st) && a == L::IN))
        r = line_break::none;  // LB22 (loose: between two inseparables)
      else if ((letter(a) && b == L::NU) || (a == L::NU && letter(b)))
        r = line_break::none;  // LB23
      else if ((a == L::PR && any(b, {L::ID, L::EB, L::EM})) || (any(a, {L::ID, L::EB, L::EM}) && b == L::PO))
        r = line_break::none;  // LB23a
      else if ((any(a, {L::PR, L::PO}) && letter(b)) || (letter(a) && any(b, {L::PR, L::PO})))
        r = line_break::none;  // LB24
      else if ((any(a, {L::CL, L::CP, L::NU}) && any(b, {L::PO, L::PR})) ||
               (any(a, {L::PO, L::PR}) && any(b, {L::OP, L::NU})) || (any(a, {L::IS, L::NU, L::SY}) && b == L::NU) ||
               (a == L::HY && b == L::NU && before_a != L::NU))
        r = line_break::none;  // LB25: a hyphen holds to the number it signs, not to one it follows ("4-|5")
      else if ((a == L::JL && any(b, {L::JL, L::JV, L::H2, L::H3})) ||
               (any(a, {L::JV, L::H2}) && any(b, {L::JV, L::JT})) || (any(a, {L::JT, L::H3}) && b == L::JT))
        r = line_break::none;  // LB26
      else if ((any(a, {L::JL, L::JV, L::JT, L::H2, L::H3}) && b == L::PO) ||
               (a == L::PR && any(b, {L::JL, L::JV, L::JT, L::H2, L::H3})))
        r = line_break::none;  // LB27
      else if (letter(a) && letter(b))
        r = line_break::none;  // LB28
      else if (a == L::IS && letter(b))
        r = line_break::none;  // LB29
      else if ((any(a, {L::AL, L::HL, L::NU}) && b == L::OP && cp < 0x2E80) ||
               (a == L::CP && any(b, {L::AL, L::HL, L::NU})))
        r = line_break::none;  // LB30
      else if (a == L::RI && b == L::RI && indicators % 2 == 1)
        r = line_break::none;  // LB30a
      else if (a == L::EB && b == L::EM)
        r = line_break::none;  // LB30b
    }
    // Only a refusal is overturned, so mandatory breaks stay. In "ab" LB28 refuses and this allows
    // the break, while a letter and its accent still hold together.
    if (st == S::anywhere && r == line_break::none && !inside_unit) r = line_break::allowed;
    out[at] = r;
    // Must be set before the jump for attached marks, because a joiner is normally attached itself
    // and LB8a needs to know about it at the next character.
    after_joiner = cp == 0x200D;
    if (attached) continue;
    // Takes the old a before the next line replaces it. Spaces count here, unlike in
    // last_unspaced: in "4 -5" before_a is SP at the 5, so the hyphen holds to it, while in "4-5"
    // it is NU and the break is allowed.
    before_a = a;
    a = b;
    if (b != L::SP) last_unspaced = b;
    // An odd count means a flag is half complete. Among four indicators in a row the counts seen
    // are 1, 2 and 3, giving none, allowed, none: two flags with a break between them. Any other
    // unattached character starts the count again.
    indicators = b == L::RI ? indicators + 1 : 0;
  }
}

}  // namespace tool
