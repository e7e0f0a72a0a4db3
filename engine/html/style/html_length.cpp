/*
 * Implements length_v, a unit paired with an integer payload that for most units counts
 * thousandths, plus an optional lower and upper bound of the same form. Text comes in through
 * parse, parse_prefix and parse_keyword and script values through from_value; these lead to the
 * setters, which clear the old contents before writing. A calc() payload is a pointer to a counted
 * resource, so parts are copied and dropped through copy_part and clear_part, which keep the
 * count. Pixels are not computed here: the flow-layout queries call an evaluator that must be
 * installed beforehand, and leave the pixels unset without one.
 */
#include "engine/html/style/html_length.h"

#include <cmath>

#include "engine/tool/tl_value.h"

namespace html {

namespace {

// The nearest 32-bit integer, halves away from zero; beyond the range it
// saturates and NaN gives 0.
int32_t nearest_int(double x) { return tool::truncate_to_int32(std::round(x)); }

// Converts a number in units to the stored payload: 1.5 becomes 1500. The 32-bit payload therefore
// ends near 2147483 units, and larger numbers saturate there.
int32_t thousandths(double x) { return nearest_int(x * 1000.0); }

// n * 1000 without leaving the 32-bit range.
int32_t int_thousandths(int n) { return tool::truncate_to_int32(double(n) * 1000.0); }

// Units whose payload is a bare code or a signed step; set must not multiply these by 1000.
bool is_keyword_like(unit_type u) { return u == unit_type::keyword || u == unit_type::size_step; }

// Null until set_pixel_evaluator is called; px_or_share tests it before each call.
pixel_evaluator the_pixel_evaluator = nullptr;

// The printed text of each keyword code (empty where there is none).
const char16_t* const keyword_texts[] = {
    u"none",
    u"",
    u"xx-small",
    u"x-small",
    u"small",
    u"medium",
    u"large",
    u"x-large",
    u"xx-large",
    u"thin",
    u"thick",
    u"auto",
    u"inherit",
    u"min-content",
    u"max-content",
    u"ui-scale",
    u"cover",
    u"contain",
    u"system-scrollbar-height",
    u"system-scrollbar-width",
    u"system-small-icon-height",
    u"system-small-icon-width",
    u"system-border-width",
    u"system-3d-border-width",
    u"",
    u"",
    u"",
    u"",
};
// units_text indexes the table with codes up to LK_WINDOW_FRAME_WIDTH, so a code added after it
// needs a row here and a new bound in both places.
static_assert(sizeof keyword_texts / sizeof keyword_texts[0] == LK_WINDOW_FRAME_WIDTH + 1);

// The texts the keyword reader accepts, in the order it compares them.
// Units: keyword codes, size steps (-1, +1) and "*" as one share.
struct keyword_entry {
  const char16_t* text;
  unit_type unit;
  // A keyword code, a number of shares, or for a size step a value of which parse_keyword reads
  // the sign alone.
  int32_t code;
};
// Several spellings share a code, so the one that was read is not kept: "min-intrinsic" and
// "min-content" store the same length. Some printable keywords, "inherit" and "none" among them,
// have no row and are refused by parse_keyword.
const keyword_entry keyword_entries[] = {
    {u"*", unit_type::sp, 1},
    {u"xx-small", unit_type::keyword, LK_XX_SMALL},
    {u"x-small", unit_type::keyword, LK_X_SMALL},
    {u"small", unit_type::keyword, LK_SMALL},
    {u"medium", unit_type::keyword, LK_MEDIUM},
    {u"large", unit_type::keyword, LK_LARGE},
    {u"x-large", unit_type::keyword, LK_X_LARGE},
    {u"xx-large", unit_type::keyword, LK_XX_LARGE},
    {u"smaller", unit_type::size_step, -1},
    {u"larger", unit_type::size_step, 1},
    {u"thin", unit_type::keyword, LK_THIN},
    {u"thick", unit_type::keyword, LK_THICK},
    {u"auto", unit_type::keyword, LK_AUTO},
    {u"min-content", unit_type::keyword, LK_MIN_CONTENT},
    {u"min-intrinsic", unit_type::keyword, LK_MIN_CONTENT},
    {u"max-content", unit_type::keyword, LK_MAX_CONTENT},
    {u"max-intrinsic", unit_type::keyword, LK_MAX_CONTENT},
    {u"system-scrollbar-height", unit_type::keyword, LK_SYSTEM_SCROLLBAR_HEIGHT},
    {u"system-scrollbar-width", unit_type::keyword, LK_SYSTEM_SCROLLBAR_WIDTH},
    {u"system-border-width", unit_type::keyword, LK_SYSTEM_BORDER_WIDTH},
    {u"system-3d-border-width", unit_type::keyword, LK_SYSTEM_3D_BORDER_WIDTH},
    {u"system-small-icon-height", unit_type::keyword, LK_SYSTEM_SMALL_ICON_HEIGHT},
    {u"system-small-icon-width", unit_type::keyword, LK_SYSTEM_SMALL_ICON_WIDTH},
    {u"window-scrollbar-height", unit_type::keyword, LK_SYSTEM_SCROLLBAR_HEIGHT},
    {u"window-scrollbar-width", unit_type::keyword, LK_SYSTEM_SCROLLBAR_WIDTH},
    {u"window-border-width", unit_type::keyword, LK_SYSTEM_BORDER_WIDTH},
    {u"window-icon-height", unit_type::keyword, LK_SYSTEM_SMALL_ICON_HEIGHT},
    {u"window-icon-width", unit_type::keyword, LK_SYSTEM_SMALL_ICON_WIDTH},
    {u"window-caption-height", unit_type::keyword, LK_WINDOW_CAPTION_HEIGHT},
    {u"window-button-height", unit_type::keyword, LK_WINDOW_BUTTON_HEIGHT},
    {u"window-button-width", unit_type::keyword, LK_WINDOW_BUTTON_WIDTH},
    {u"window-frame-width", unit_type::keyword, LK_WINDOW_FRAME_WIDTH},
    {u"ui-scale", unit_type::keyword, LK_UI_SCALE},
};

// The suffixes of the whole-text reader, compared exactly with the rest of
// the text after the number.
struct suffix_entry {
  const char16_t* text;
  unit_type unit;
};
// The order is free here because the whole remainder must match, unlike the prefix table below,
// where an earlier entry can hide a later one.
const suffix_entry whole_suffixes[] = {
    {u"px", unit_type::px},
    {u"dip", unit_type::dip},
    {u"ppx", unit_type::ppx},
    {u"pt", unit_type::pt},
    {u"em", unit_type::em},
    {u"rem", unit_type::rem},
    {u"ex", unit_type::ex},
    {u"ch", unit_type::ch},
    {u"%", unit_type::pr},
    {u"%%", unit_type::sp},
    {u"in", unit_type::in},
    {u"cm", unit_type::cm},
    {u"mm", unit_type::mm},
    {u"pc", unit_type::pc},
    {u"vw", unit_type::pr_view_width},
    {u"vh", unit_type::pr_view_height},
    {u"vmin", unit_type::pr_view_min},
    {u"vmax", unit_type::pr_view_max},
    {u"*", unit_type::sp},
    {u"#", unit_type::number},
};

// The unit prefixes of the stream reader, in the order they are tried.
// "pct" comes before "pc" so that it is not read as picas followed by "t".
const suffix_entry prefix_suffixes[] = {
    {u"px", unit_type::px},
    {u"ppx", unit_type::ppx},
    {u"dip", unit_type::dip},
    {u"pt", unit_type::pt},
    {u"em", unit_type::em},
    {u"ch", unit_type::ch},
    {u"rem", unit_type::rem},
    {u"ex", unit_type::ex},
    {u"in", unit_type::in},
    {u"cm", unit_type::cm},
    {u"mm", unit_type::mm},
    {u"pct", unit_type::pr},
    {u"pc", unit_type::pc},
    {u"vw", unit_type::pr_view_width},
    {u"vh", unit_type::pr_view_height},
    {u"vmin", unit_type::pr_view_min},
    {u"vmax", unit_type::pr_view_max},
    {u"fx", unit_type::sp},
    {u"fr", unit_type::sp},
    {u"%", unit_type::pr},
};

// The suffix a unit prints with (empty for units that print otherwise).
const char16_t* unit_suffix(unit_type u) {
  // Percentages, keywords, calc() and size steps are handled by units_text before it asks here. A
  // unit that falls to the default makes to_string answer an empty text, number included.
  switch (u) {
    case unit_type::em: return u"em";
    case unit_type::ex: return u"ex";
    case unit_type::sp: return u"*";
    case unit_type::px: return u"px";
    case unit_type::in: return u"in";
    case unit_type::cm: return u"cm";
    case unit_type::mm: return u"mm";
    case unit_type::pt: return u"pt";
    case unit_type::pc: return u"pc";
    case unit_type::dip: return u"dip";
    case unit_type::number: return u"#";
    case unit_type::pr_view_width: return u"vw";
    case unit_type::pr_view_height: return u"vh";
    case unit_type::pr_view_min: return u"vmin";
    case unit_type::pr_view_max: return u"vmax";
    case unit_type::rem: return u"rem";
    case unit_type::ppx: return u"ppx";
    case unit_type::ch: return u"ch";
    default: return u"";
  }
}

// A range test: it holds as long as the enumeration keeps the viewport units together between
// pr_view_width and pr_view_max.
bool is_view_fraction(unit_type u) { return u >= unit_type::pr_view_width && u <= unit_type::pr_view_max; }

bool is_number_kind(const tool::value& v) { return v.is_number(); }

bool is_percent(const tool::value& v) {
  return v.type() == tool::value::t_length && v.units() == uint32_t(unit_type::pr);
}

// An expression hashes by the address of its object, at full width, so two separate objects with
// the same formula count as different. Other payloads fit 32 bits and serve as their own hash.
uint32_t payload_hash(unit_type u, intptr_t v) {
  if (u == unit_type::expression) return tool::key_traits<uint64_t>::hash(uint64_t(v));
  return uint32_t(int32_t(v));
}

}  // namespace

// Rounds away from zero to whole units, so that a fraction still takes a full one: 1001 gives 2,
// 2000 gives 2, -1500 gives -2. The remainder has the sign of the dividend, which picks the
// direction.
int32_t whole_units(int32_t v) {
  int32_t q = v / 1000;
  const int32_t r = v % 1000;
  if (r > 0)
    ++q;
  else if (r < 0)
    --q;
  return q;
}

// Replaces any earlier evaluator; null turns the pixel conversion of px_or_share off.
void set_pixel_evaluator(pixel_evaluator f) { the_pixel_evaluator = f; }
pixel_evaluator get_pixel_evaluator() { return the_pixel_evaluator; }

// --- lifetime -----------------------------------------------------------------------------
void length_v::copy_part(unit_type& du, intptr_t& dv, unit_type su, intptr_t sv) {
  // The destination is overwritten without a release, so it must hold no reference when this is
  // called.
  du = su;
  dv = sv;
  // An expression part may have a null payload; it is copied as such and counts nothing.
  if (su == unit_type::expression && sv) reinterpret_cast<tool::resource*>(sv)->add_ref();
}

// Leaves the part undefined with a zero payload, so clearing it again releases nothing.
void length_v::clear_part(unit_type& u, intptr_t& v) {
  if (u == unit_type::expression && v) reinterpret_cast<tool::resource*>(v)->release();
  u = unit_type::undefined;
  v = 0;
}

// Starts from the default constructor because copy_part expects empty destinations; a bound the
// source lacks simply stays unset.
length_v::length_v(const length_v& src) : length_v() {
  copy_part(unit, value, src.unit, src.value);
  if (src.min_unit != unit_type::undefined) copy_part(min_unit, min_value, src.min_unit, src.min_value);
  if (src.max_unit != unit_type::undefined) copy_part(max_unit, max_value, src.max_unit, src.max_value);
}

// The answer of from_value is dropped: a value refused outright leaves an undefined length. With
// mode 0 a plain number becomes a unitless one.
length_v::length_v(const tool::value& v) : length_v() { from_value(v, 0); }

length_v& length_v::assign_shared(const length_v& src) {
  if (&src == this) return *this;
  // The source may hold the only other reference to an expression that this
  // length holds too: copy first, then release what was held.
  length_v old;
  // The references move into `old` without being counted again; they are released when it goes out
  // of scope, after the copy below.
  old.unit = unit, old.value = value, old.min_unit = min_unit, old.min_value = min_value;
  old.max_unit = max_unit, old.max_value = max_value;
  // This length gives up what `old` now owns, and bounds missing in the source end up unset rather
  // than left over.
  unit = min_unit = max_unit = unit_type::undefined;
  value = min_value = max_value = 0;
  copy_part(unit, value, src.unit, src.value);
  if (src.min_unit != unit_type::undefined) copy_part(min_unit, min_value, src.min_unit, src.min_value);
  if (src.max_unit != unit_type::undefined) copy_part(max_unit, max_value, src.max_unit, src.max_value);
  return *this;
}

// The bounds go together with the main part. Since set_raw and set_expression start here, a bound
// has to be set after the main value, or it is lost.
void length_v::clear() {
  clear_part(unit, value);
  clear_part(min_unit, min_value);
  clear_part(max_unit, max_value);
}

// --- setters --------------------------------------------------------------------------------
void length_v::set(double number, unit_type u) {
  clear();
  // Setting the undefined unit is the same as clearing, whatever the number.
  if (u == unit_type::undefined) return;
  // A number cannot stand for an expression object.
  if (!TOOL_ASSERT(u != unit_type::expression)) return;
  // Keyword codes and steps are stored unscaled, other units in thousandths: 1.25 px is stored as
  // 1250.
  set_raw(u, is_keyword_like(u) ? tool::truncate_to_int32(number) : thousandths(number));
}

// Takes the payload as it stands, already in thousandths where the unit uses them. No reference is
// taken, so an expression has to go through set_expression.
void length_v::set_raw(unit_type u, int32_t v) {
  clear();
  unit = u;
  value = v;
}

// The product is formed in single precision, while set widens the number first. Near 16777.217 the
// float times 1000 gives 16777216 here and 16777217 through set.
void length_v::set_float(float p, unit_type u) { set_raw(u, tool::truncate_to_int32(double(std::round(p * 1000.0f)))); }

void length_v::set_number(int n) { set_raw(unit_type::number, int_thousandths(n)); }
void length_v::set_ppx(int n) { set_raw(unit_type::ppx, int_thousandths(n)); }
void length_v::set_dip(int n) { set_raw(unit_type::dip, int_thousandths(n)); }
// The code is not checked here; units_text tests its range before using it as an index.
void length_v::set_keyword(int code) { set_raw(unit_type::keyword, code); }
void length_v::set_step(bool larger) { set_raw(unit_type::size_step, larger ? 1 : -1); }

void length_v::set_expression(tool::resource* expr) {
  if (expr) expr->add_ref();  // before clear: it may hold the only reference
  clear();
  // A null expression is stored too: the unit says expression and the payload is 0, which copying
  // and clearing accept.
  unit = unit_type::expression;
  value = reinterpret_cast<intptr_t>(expr);
}

// --- bounds ---------------------------------------------------------------------------------
length_v length_v::bound(unit_type u, intptr_t v) {
  // The bound comes back as a length of its own with its own reference, so it may outlive this
  // one; it has no bounds itself.
  length_v r;
  if (u != unit_type::undefined) copy_part(r.unit, r.value, u, v);
  return r;
}

void length_v::set_bound(unit_type& u, intptr_t& v, const length_v& b) {
  // Only the main part of b is kept; bounds that b carries are ignored. An undefined b removes the
  // bound.
  unit_type nu = unit_type::undefined;
  intptr_t nv = 0;
  copy_part(nu, nv, b.unit, b.value);  // first: b may be this length
  clear_part(u, v);
  u = nu, v = nv;
}

// --- tests ----------------------------------------------------------------------------------
bool length_v::is_definite() const {
  // False for an unset length and for units that need a base or a share of free space. Keywords
  // such as "auto" and calc() fall to the default and count as definite, so true does not promise
  // a fixed pixel size.
  switch (unit) {
    case unit_type::undefined:
    case unit_type::pr:
    case unit_type::sp:
    case unit_type::pr_width:
    case unit_type::pr_height: return false;
    default: return true;
  }
}

int length_v::pt_tenths() const {
  TOOL_ASSERT(unit == unit_type::pt);
  // Thousandths to tenths, cut toward zero: 10.55pt is stored as 10550 and gives 105.
  return num() / 100;
}

namespace {

// The callers multiply in 64 bits, so an oversized length saturates here instead of wrapping.
int32_t clamp_pt(int64_t pt) { return int32_t(tool::limit<int64_t>(pt, INT32_MIN, INT32_MAX)); }

}  // namespace

// The answer is in thousandths of a point, like the payload. Pixels and dips are both taken as 96
// to the inch, without regard to the view's resolution: 96px is 96000 and gives 72000, or 72pt.
int32_t length_v::to_pt() const {
  switch (unit) {
    case unit_type::px:
    case unit_type::dip: {
      // The product by 72 can pass 32 bits before the division brings it back, hence the wider
      // type.
      const int64_t pt = int64_t(num()) * 72 / 96;
      return int32_t(pt);  // |num() * 3 / 4| always fits
    }
    case unit_type::pt: return num();
    // The absolute units: 72 points an inch, 2.54 centimetres an inch, 12
    // points a pica.
    case unit_type::in: return clamp_pt(int64_t(num()) * 72);
    // Both factors are scaled to stay in integers, 72 / 2.54 being 7200 / 254. 1cm gives 1000 *
    // 7200 / 254 = 28346, and so does 10mm in the next case.
    case unit_type::cm: return clamp_pt(int64_t(num()) * 7200 / 254);
    case unit_type::mm: return clamp_pt(int64_t(num()) * 720 / 254);
    case unit_type::pc: return clamp_pt(int64_t(num()) * 12);
    default: TOOL_ASSERT(unit == unit_type::pt); return num();
  }
}

uint32_t length_v::hash() const {
  uint32_t h = 61;
  h = tool::hash_combine(h, payload_hash(unit, value));
  h = tool::hash_combine(h, uint32_t(unit));
  // Unset bounds add nothing. The hash does not record which bound was mixed in, so a lone lower
  // bound and an equal lone upper bound collide, and a comparison has to tell them apart.
  if (min_unit != unit_type::undefined) {
    h = tool::hash_combine(h, payload_hash(min_unit, min_value));
    h = tool::hash_combine(h, uint32_t(min_unit));
  }
  if (max_unit != unit_type::undefined) {
    h = tool::hash_combine(h, payload_hash(max_unit, max_value));
    h = tool::hash_combine(h, uint32_t(max_unit));
  }
  return h;
}

// --- text -----------------------------------------------------------------------------------
void length_v::parse(tool::slice<char16_t> text, int default_units) {
  // Cleared first, so an empty text or an unknown word leaves the length undefined rather than
  // unchanged.
  clear();
  if (!text.length) return;
  if (text == tool::make_slice(u"*")) {
    set_share(1);
    return;
  }
  tool::slice<char16_t> rest = text;
  // read_float moves the start of `rest` past the number; a start that has not moved means there
  // was no number, and the text is tried as a keyword.
  const float n = tool::read_float(rest, 0);
  if (rest.start == text.start) {
    parse_keyword(text);
    return;
  }
  if (!rest.length) {
    // A bare number takes the unit the caller asked for. Mode 3 reads it as a fraction, so 0.5
    // becomes 50%; a mode outside 0 to 3 leaves the length undefined.
    switch (default_units) {
      case 0: set_number(double(n)); return;
      case 1: set(n, unit_type::ppx); return;
      case 2: set(n, unit_type::dip); return;
      case 3: set_percent(n * 100); return;
      default: return;
    }
  }
  // When no suffix matches, the loop runs out and the number is taken as pixels.
  for (const suffix_entry& s : whole_suffixes) {
    if (!(rest == tool::make_slice(s.text))) continue;
    // Shares have two spellings, told apart by the length of the suffix: "150%%" is 1.5 shares, as
    // a hundred percent make one share, while "2*" is 2 shares. A number marked "#" loses its
    // fraction.
    if (s.unit == unit_type::pr)
      set_percent(n);
    else if (rest.length == 2 && s.unit == unit_type::sp)
      set_share(double(n) / 100);
    else if (is_view_fraction(s.unit))
      set_float(n, s.unit);
    else if (s.unit == unit_type::number)
      set_number(tool::truncate_to_int32(n));
    else
      set(n, s.unit);
    return;
  }
  set(n, unit_type::px);
}

void length_v::parse_prefix(tool::slice<char16_t>& stream) {
  clear();
  if (!stream.length) return;
  // The work is done on a copy, and the stream moves only at the end. If it does not start with a
  // number, it stays where it was and the length is undefined.
  tool::slice<char16_t> rest = stream;
  const float n = tool::read_float(rest, 0);
  if (rest.start == stream.start) return;
  const suffix_entry* found = nullptr;
  // The first prefix that fits wins and what follows it is not examined: in "10px/2" the unit is
  // px and "/2" stays in the stream.
  for (const suffix_entry& s : prefix_suffixes) {
    if (rest.starts_with(tool::make_slice(s.text))) {
      found = &s;
      break;
    }
  }
  // Without a known unit the number stands alone, and the stream is left right behind it.
  if (!found) {
    set_number(double(n));
  } else {
    if (found->unit == unit_type::pr || is_view_fraction(found->unit))
      set_float(n, found->unit);
    else if (found->unit == unit_type::sp)
      set_share(n);
    else
      set(n, found->unit);
    // The unit is consumed together with the number.
    const uint32_t used = tool::make_slice(found->text).length;
    rest = tool::slice<char16_t>(rest.start + used, rest.length - used);
  }
  stream = rest;
}

bool length_v::parse_keyword(tool::slice<char16_t> text) {
  // The old value is lost even when the word is unknown, so a caller that must keep it parses into
  // a temporary, as from_value does.
  clear();
  for (const keyword_entry& k : keyword_entries) {
    if (!(text == tool::make_slice(k.text))) continue;
    if (k.unit == unit_type::sp)
      set_share(k.code);
    else if (k.unit == unit_type::size_step)
      set_step(k.code > 0);
    else
      set_keyword(k.code);
    return true;
  }
  return false;
}

tool::ustring length_v::units_text() const {
  switch (unit) {
    case unit_type::undefined: return tool::ustring();
    // For percentages and keywords this is the complete text, number included, and to_string
    // returns it unchanged. The fraction is dropped: a payload of 33300 prints as "33%".
    case unit_type::pr: return tool::ustring::format(u"%d%%", num() / 1000);
    case unit_type::pr_width: return tool::ustring::format(u"width(%d%%)", num() / 1000);
    case unit_type::pr_height: return tool::ustring::format(u"height(%d%%)", num() / 1000);
    case unit_type::keyword:
      // set_keyword stores any code, so the range is tested before the table is indexed.
      if (num() < 0 || num() > LK_WINDOW_FRAME_WIDTH) return tool::ustring();
      return tool::ustring(keyword_texts[num()]);
    case unit_type::expression: return tool::ustring(u"calc()");
    case unit_type::size_step: TOOL_REPORT("false"); return tool::ustring();
    default: return tool::ustring(unit_suffix(unit));
  }
}

tool::ustring length_v::to_string() const {
  switch (unit) {
    case unit_type::undefined: return tool::ustring();
    case unit_type::pr:
    case unit_type::pr_width:
    case unit_type::pr_height:
    case unit_type::keyword:
    case unit_type::expression: return units_text();
    default: break;
  }
  const tool::ustring suffix = units_text();
  // A unit without a suffix has no printed form, so no number is printed either.
  if (suffix.is_empty()) return suffix;
  // Whole amounts print as integers, 12000 px as "12px"; others go through %g, which drops
  // trailing zeros and keeps six significant digits, so 12500 prints as "12.5px". Bounds are not
  // printed.
  if (num() % 1000 == 0) return tool::ustring::format(u"%d%s", num() / 1000, suffix.c_str());
  return tool::ustring::format(u"%g%s", num() / 1000.0, suffix.c_str());
}

// --- values ---------------------------------------------------------------------------------
tool::value length_v::to_value() const {
  if (unit == unit_type::undefined) return tool::value();
  // Only a placeholder text leaves for an expression; from_value would look it up as a keyword and
  // refuse it.
  if (is_expression()) return tool::value(tool::ustring(u"calc(...)"));
  // Percentages of a named axis travel as a function with one unnamed percent argument, the form
  // from_value reads back.
  if (unit == unit_type::pr_width || unit == unit_type::pr_height) {
    tool::value f = tool::value::make_function(tool::ustring(unit == unit_type::pr_width ? u"width" : u"height"));
    f.set_item(tool::value(),
               tool::value::make_raw(tool::value::t_length, uint32_t(unit_type::pr), uint64_t(int64_t(num()))));
    return f;
  }
  // The payload goes out unscaled with its unit, and from_value takes it back the same way, so no
  // rounding occurs. The bounds are not carried over.
  return tool::value::make_raw(tool::value::t_length, uint32_t(unit), uint64_t(int64_t(num())));
}

bool length_v::from_value(const tool::value& v, int number_unit) {
  if (v.is_null()) {
    // Special nulls are told apart by their units field; an ordinary null is refused and leaves
    // the length as it was.
    switch (v.units()) {
      case 0xAFEE: clear(); return true;  // none
      case tool::value::null_inherit: set_keyword(LK_INHERIT); return true;
      case 0xAFEF: set_keyword(LK_AUTO); return true;
      default: return false;
    }
  }
  if (v.is_function()) {
    tool::function_value* f = v.get_function();
    const int count = f->params.size();
    if (!count) return false;
    const tool::value p = f->params.value(0);
    const tool::slice<char16_t> name = f->name.chars();
    if (name == tool::make_slice(u"width") || name == tool::make_slice(u"height")) {
      // Just one argument is accepted, and it must be a percentage; its payload is taken over
      // without scaling.
      if (count != 1 || !is_percent(p)) return false;
      set_raw(name == tool::make_slice(u"width") ? unit_type::pr_width : unit_type::pr_height, p._i());
      return true;
    }
    if (!(name == tool::make_slice(u"fx"))) return false;
    if (!is_number_kind(p)) return false;
    // The share is set before the bounds are read, so a bad bound below answers false with the
    // share already in place.
    set_share(p.get_double());
    if (count == 1) return true;
    // The key of the second argument chooses the form: named bounds, min and max in either order,
    // or positional ones. After a named one, an unnamed argument is refused.
    if (f->params.key(1).is_string()) {
      for (int i = 1; i < count; ++i) {
        const tool::value& key = f->params.key(i);
        const tool::value& item = f->params.value(i);
        if (!key.is_string() || item.type() != tool::value::t_length) return false;
        const tool::ustring k = key.get_string();
        if (k == u"min")
          set_min_bound(length_v(item));
        else if (k == u"max")
          set_max_bound(length_v(item));
        else
          return false;
      }
      return true;
    }
    // In the positional form the second argument is the lower bound and the third the upper;
    // further arguments are not looked at.
    if (f->params.value(1).type() != tool::value::t_length) return false;
    set_min_bound(length_v(f->params.value(1)));
    if (count > 2) {
      if (f->params.value(2).type() != tool::value::t_length) return false;
      set_max_bound(length_v(f->params.value(2)));
    }
    return true;
  }
  if (v.is_object()) {
    if (!v.get_object()) return false;
    // The object is kept as the expression without a check of its kind; set_expression takes a
    // reference to it.
    set_expression(v.get_object());
    return true;
  }
  if (v.is_string()) {
    const tool::ustring s = v.get_string();
    const tool::slice<char16_t> t = s.chars();
    // Position words become percentages of their axis: the start is 0, the centre 50, the end 100.
    // They are tried first because parse_keyword does not know them.
    if (t == tool::make_slice(u"left") || t == tool::make_slice(u"top"))
      set_percent(0);
    else if (t == tool::make_slice(u"center"))
      set_percent(50);
    else if (t == tool::make_slice(u"right") || t == tool::make_slice(u"bottom"))
      set_percent(100);
    else {
      // Parsed aside, so that an unknown word leaves this length untouched.
      length_v k;
      if (!k.parse_keyword(t)) return false;
      *this = k;
    }
    return true;
  }
  // An integer tagged with a unit already holds the payload. It must be caught before the plain
  // numbers below, which would scale it again.
  if (v.is_int() && v.units() >= 1 && v.units() <= 14) {
    set_raw(unit_type(v.units()), v._i());
    return true;
  }
  if (v.is_number()) {
    const double d = v.get_double();
    // The modes resemble those of parse, but mode 1 means px here and ppx there.
    switch (number_unit) {
      case 0:
        if (v.is_int())
          set_number(v._i());
        else
          set_number(d);
        return true;
      case 1: set(d, unit_type::px); return true;
      case 2:
        // Fractions are rounded to whole dips here: 2.6 plus 0.5 is cut to 3.
        if (v.is_int())
          set_dip(v._i());
        else
          set_dip(tool::truncate_to_int32(d + 0.5));
        return true;
      case 3: set_percent(float(d * 100)); return true;
      default: return true;
    }
  }
  if (v.type() == tool::value::t_length) {
    // A length value's number is its payload as it stands; a unit that
    // cannot come with a plain number (an expression) is refused.
    if (v.units() == uint32_t(unit_type::expression) || v.units() > uint32_t(unit_type::ch)) return false;
    set_raw(unit_type(v.units()), v._i());
    return true;
  }
  return false;
}

// --- sizes for flow layout --------------------------------------------------------------------
namespace {
// Fills one of the two results: a share unit gives its payload, in thousandths, and other units
// give whole pixels. An undefined length leaves both at their defaults.
pixel_or_share px_or_share(const length_v& l, view* v, element* e, int base, bool horizontal) {
  pixel_or_share r;
  if (l.is_undefined()) return r;
  if (l.unit == unit_type::sp) {
    r.share = l.num();
    return r;
  }
  // The evaluator answers a fractional pixel count, rounded here to the nearest integer with
  // halves away from zero. `horizontal` tells it which axis is measured.
  if (pixel_evaluator f = get_pixel_evaluator()) r.px = nearest_int(f(v, e, l, base, horizontal));
  return r;
}
}  // namespace

pixel_or_share length_v::px_or_share_x(view* v, element* e, int base) const {
  return px_or_share(*this, v, e, base, true);
}

pixel_or_share length_v::px_or_share_y(view* v, element* e, int base) const {
  return px_or_share(*this, v, e, base, false);
}

}  // namespace html
