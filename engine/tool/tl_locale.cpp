// Locale formatting and comparison over the platform's national-language
// functions.
#include "engine/tool/tl_locale.h"

#include <cstring>

#include "engine/tool/tl_json.h"
#include "engine/tool/tl_util.h"
#include "engine/tool/tl_value.h"
#include "platform/delayload/pl_delayload.h"
#include "platform/nls/nls.h"

namespace tool {

namespace {

// LocaleNameToLCID is bound at first use: systems without it take the
// multi-language service's lookup instead.
mswin::func_proxy<LCID (*)(LPCWSTR, DWORD)> locale_name_to_lcid_proxy(u"kernel32.dll", "LocaleNameToLCID");

// The language cache of get_language / set_language.
ustring cached_language;
// Changes together with cached_language, under the global mutex. get_language tests only the
// language, so a country stored beside an empty language is overwritten by the next call.
ustring cached_country;

// Counted in characters, the terminating zero included. A longer result makes the platform
// formatters return 0, which format_number and format_currency answer with their unformatted
// input.
constexpr int buffer_size = 256;

// A zero-terminated copy of a slice (the platform takes C texts).
ustring c_text(slice<char16_t> s) { return ustring(s); }

// The result of a platform formatter: n - 1 characters on success.
ustring result_of(const char16_t* buffer, int n) { return ustring(buffer, uint32_t(n - 1)); }

}  // namespace

uint32_t locale_name_to_lcid(slice<char16_t> name) {
  const ustring n = c_text(name);
  if (locale_name_to_lcid_proxy.is_available()) return uint32_t(locale_name_to_lcid_proxy.get()(n.c_str(), 0));
  // The multi-language service keeps the user's locale when it does not
  // know the name.
  uint32_t lcid = LOCALE_USER_DEFAULT;
  GetLcidFromRfc1766(&lcid, n.c_str());
  return lcid;
}

ustring get_locale_info_s::operator()(uint32_t item) const {
  char16_t buffer[buffer_size] = {};
  const int n = GetLocaleInfoW(lcid, item, buffer, buffer_size);
  if (n <= 0) return ustring();
  return ustring(make_slice(buffer));
}

uint32_t get_locale_info_i::operator()(uint32_t item) const {
  // With LOCALE_RETURN_NUMBER the platform writes a 32-bit number instead of digits but still
  // takes the buffer size in characters, so two 16-bit units hold it exactly.
  char16_t word[2] = {};
  if (GetLocaleInfoW(lcid, item | LOCALE_RETURN_NUMBER, word, 2) <= 0) return 0;
  uint32_t v;
  static_assert(sizeof v == sizeof word);
  std::memcpy(&v, word, sizeof v);
  return v;
}

// Packs the group sizes into decimal digits for the Grouping field of the platform's format
// records. The two notations treat repetition in opposite ways: in the locale's text a final 0
// means that the last group repeats, while in the record repetition is the default and a final 0
// switches it off.
unsigned get_locale_info_g::operator()() const {
  const ustring text = get_locale_info_s(lcid)(LOCALE_SGROUPING);
  tokenizer<char16_t> pieces(text.chars(), make_slice(u";"));
  slice<char16_t> piece;
  unsigned g = 0;
  int last = 0;
  while (pieces.next(piece)) {
    int v = 0;
    // A piece that is not a number counts as a group of three.
    if (!parse_int(piece, v, 10)) v = 3;
    if (v != 0) g = g * 10 + unsigned(v);
    last = v;
  }
  // "3;2;0" builds 3, then 32, and ends with last = 0, so 32 stays and the 2 repeats. "3" ends
  // with last = 3 and becomes 30: one group of three and no more.
  if (last != 0) g *= 10;
  return g;
}

ustring format_number(slice<char16_t> locale, slice<char16_t> number, const number_format* options) {
  const uint32_t lcid = locale_name_to_lcid(locale);
  // Stands in for missing options: with every field unset, each choice below falls through to the
  // locale.
  const number_format unset;
  const number_format& o = options ? *options : unset;
  const get_locale_info_s text_item(lcid);
  const get_locale_info_i number_item(lcid);

  NUMBERFMTW nf;
  clear(&nf);
  nf.Grouping = o.grouping.is_defined() ? o.grouping._v : get_locale_info_g(lcid)();
  // Without a precision, the input decides whether there is a fraction at all: "1234" gets no
  // decimals, while "1234.5" gets the locale's digit count, so two digits turn it into "1,234.50"
  // under US English rules.
  if (o.precision.is_defined())
    nf.NumDigits = o.precision._v;
  else
    nf.NumDigits = number.contains(u'.') ? number_item(LOCALE_IDIGITS) : 0;
  nf.LeadingZero = o.leading_zero.is_defined() ? o.leading_zero._v : number_item(LOCALE_ILZERO);
  // Both separators stay alive until the platform call returns.
  ustring decimal_sep = o.decimal_sep.is_defined() ? o.decimal_sep : text_item(LOCALE_SDECIMAL);
  ustring thousand_sep = o.grouping_sep.is_defined() ? o.grouping_sep : text_item(LOCALE_STHOUSAND);
  nf.lpDecimalSep = decimal_sep.buffer();
  nf.lpThousandSep = thousand_sep.buffer();
  nf.NegativeOrder = o.negative_order.is_defined() ? o.negative_order._v : number_item(LOCALE_INEGNUMBER);

  const ustring value = c_text(number);
  char16_t buffer[buffer_size] = {};
  // The flags must be 0 when a format record is passed; the user's overrides can come in only
  // through the items read above.
  const int n = GetNumberFormatW(lcid, 0, value.c_str(), &nf, buffer, buffer_size);
  return n > 0 ? result_of(buffer, n) : ustring(number);
}

ustring format_currency(slice<char16_t> locale, slice<char16_t> number, const number_format* options) {
  const uint32_t lcid = locale_name_to_lcid(locale);
  const ustring value = c_text(number);
  char16_t buffer[buffer_size] = {};
  int n;
  // A null record lets the platform take everything from the locale. An options object, even one
  // with no field set, switches to the other branch.
  if (!options) {
    n = GetCurrencyFormatW(lcid, LOCALE_NOUSEROVERRIDE, value.c_str(), nullptr, buffer, buffer_size);
  } else {
    const number_format& o = *options;
    // Unlike format_number, this does not ask the locale for separators: a German locale with
    // unset options still gets "." for decimals and "," between groups.
    ustring decimal_sep = o.decimal_sep.is_defined() ? o.decimal_sep : ustring(u".");
    ustring thousand_sep = o.grouping_sep.is_defined() ? o.grouping_sep : ustring(u",");
    ustring symbol = o.currency;
    // An unset currency prints the amount without a symbol. The "$" default exists only in
    // parse_number_format.
    char16_t no_symbol[1] = {0};
    CURRENCYFMTW cf;
    clear(&cf);
    cf.Grouping = o.grouping.is_defined() ? o.grouping._v : get_locale_info_g(lcid)();
    cf.NumDigits = o.precision.is_defined() ? o.precision._v : 2;
    cf.LeadingZero = o.leading_zero.is_defined() ? o.leading_zero._v : 1;
    cf.lpDecimalSep = decimal_sep.buffer();
    cf.lpThousandSep = thousand_sep.buffer();
    cf.NegativeOrder = o.negative_order.is_defined() ? o.negative_order._v : 0;
    cf.PositiveOrder = o.positive_order.is_defined() ? o.positive_order._v : 0;
    cf.lpCurrencySymbol = symbol.is_empty() ? no_symbol : symbol.buffer();
    n = GetCurrencyFormatW(lcid, 0, value.c_str(), &cf, buffer, buffer_size);
  }
  return n > 0 ? result_of(buffer, n) : ustring(number);
}

SYSTEMTIME to_systemtime(date_time dt) {
  date_time::fields f;
  dt.to_fields(f);
  SYSTEMTIME st;
  clear(&st);
  // Years outside the record's range wrap, and the formatters refuse them.
  st.wYear = uint16_t(f.year);
  st.wMonth = uint16_t(f.month);
  // The source counts from Monday as 0, so its 6 (Sunday) gives 7 % 7 = 0 and its 0 gives 1.
  st.wDayOfWeek = uint16_t((f.day_of_week + 1) % 7);  // Sunday is 0 here
  st.wDay = uint16_t(f.day);
  st.wHour = uint16_t(f.hours);
  st.wMinute = uint16_t(f.minutes);
  st.wSecond = uint16_t(f.seconds);
  st.wMilliseconds = uint16_t(f.millis);
  return st;
}

// Named styles select a platform flag and leave the picture null; any other text is passed as the
// picture with flags 0, because the platform does not accept a style flag and a picture together.
// "medium" is the same as "short", and "full" the same as "long".
ustring format_date(slice<char16_t> locale, date_time dt, slice<char16_t> format) {
  uint32_t flags = 0;
  const ustring picture = c_text(format);
  const char16_t* pic = nullptr;
  if (format.length == 0 || format == make_slice(u"short") || format == make_slice(u"medium"))
    flags = DATE_SHORTDATE;
  else if (format == make_slice(u"long") || format == make_slice(u"full"))
    flags = DATE_LONGDATE;
  else
    pic = picture.c_str();
  const SYSTEMTIME st = to_systemtime(dt);
  const uint32_t lcid = locale_name_to_lcid(locale);
  char16_t buffer[buffer_size] = {};
  const int n = GetDateFormatW(lcid, flags, &st, pic, buffer, buffer_size);
  // There is no input text to fall back on, so a failure returns what the buffer holds, and that
  // starts out zeroed.
  return n > 0 ? result_of(buffer, n) : ustring(make_slice(buffer));
}

ustring format_time(slice<char16_t> locale, date_time dt, slice<char16_t> format) {
  uint32_t flags = 0;
  const ustring picture = c_text(format);
  const char16_t* pic = nullptr;
  if (format.length == 0 || format == make_slice(u"short"))
    flags = TIME_NOSECONDS;
  else if (format == make_slice(u"long"))
    flags = 0;
  else
    pic = picture.c_str();  // "medium" and "full" too
  const SYSTEMTIME st = to_systemtime(dt);
  const uint32_t lcid = locale_name_to_lcid(locale);
  char16_t buffer[buffer_size] = {};
  const int n = GetTimeFormatW(lcid, flags, &st, pic, buffer, buffer_size);
  return n > 0 ? result_of(buffer, n) : ustring(make_slice(buffer));
}

bool parse_number_format(slice<char16_t> text, number_format& nf) {
  const value map = xjson::parse(text, true);
  // Checked before the first assignment, so a failed parse leaves the caller's options as they
  // were.
  if (!map.is_map()) return false;
  nf.precision = unsigned(map["precision"].get_int(2));
  nf.leading_zero = map["leading-zero"].get_bool(false) ? 1u : 0u;
  // A missing key still makes its field defined, so format_number no longer asks the locale for
  // it: after parsing "precision: 3", a locale that groups as 32 is formatted with plain groups of
  // three.
  nf.grouping = unsigned(map["grouping"].get_int(3));
  nf.decimal_sep = map["decimal-sep"].to_string(u".");
  nf.grouping_sep = map["grouping-sep"].to_string(u",");
  nf.negative_order = unsigned(map["negative-order"].get_int(0));
  nf.positive_order = unsigned(map["positive-order"].get_int(0));
  nf.currency = map["currency"].to_string(u"$");
  return true;
}

int compare_strings(const char* a, int a_count, const char* b, int b_count, bool ignore_case, slice<char> locale) {
  // The temporary wide copy of the name lives until the end of this statement, which covers the
  // lookup that reads it.
  const uint32_t lcid = locale_name_to_lcid(ustring(locale).chars());
  const char* empty = "";
  // The platform answers 1, 2 or 3, and 0 on failure, so subtracting 2 gives -1, 0, 1 or -2. It
  // rejects null pointers, hence the empty text in place of a null start.
  return CompareStringA(lcid, ignore_case ? NORM_IGNORECASE : 0, a ? a : empty, a_count, b ? b : empty, b_count) - 2;
}

int compare_strings(const char16_t* a, int a_count, const char16_t* b, int b_count, bool ignore_case,
                    slice<char16_t> locale) {
  const uint32_t lcid = locale_name_to_lcid(locale);
  const char16_t* empty = u"";
  return CompareStringW(lcid, ignore_case ? NORM_IGNORECASE : 0, a ? a : empty, a_count, b ? b : empty, b_count) - 2;
}

int collate(slice<char16_t> locale, int mode, slice<char16_t> a, slice<char16_t> b) {
  static const uint32_t flags_of_mode[] = {0x8030021, 0x8030001, 0x30020, 0x30000};
  const uint32_t lcid = locale_name_to_lcid(locale);
  // The table has one entry for each of the modes 0 to 3; this range check has to change along
  // with it.
  const uint32_t flags = (mode >= 0 && mode <= 3) ? flags_of_mode[mode] : 0;
  const char16_t* empty = u"";
  return CompareStringW(lcid, flags, a.start ? a.start : empty, int(a.length), b.start ? b.start : empty,
                        int(b.length)) -
         2;
}

// A failed comparison gives -2, which a caller testing only the sign takes for "sorts before".
int icmp(const char* a, const char* b) {
  const slice<char> sa = make_slice(a), sb = make_slice(b);
  return compare_strings(sa.start, int(sa.length), sb.start, int(sb.length), true, slice<char>());
}

bool get_system_language(ustring& language, ustring& country, bool user) {
  // Keeps the language identifier in the low 16 bits and drops the sort order stored above it.
  const uint32_t lcid = (user ? GetUserDefaultLCID() : GetSystemDefaultLCID()) & 0xFFFF;
  char16_t buffer[buffer_size] = {};
  GetLocaleInfoW(lcid, LOCALE_SISO639LANGNAME, buffer, buffer_size);
  language = make_slice(buffer);
  // A separate zeroed buffer, so that a failed country lookup cannot return the language text left
  // by the first call.
  char16_t buffer2[buffer_size] = {};
  GetLocaleInfoW(lcid, LOCALE_SISO3166CTRYNAME, buffer2, buffer_size);
  country = make_slice(buffer2);
  return true;
}

bool get_language(ustring& language, ustring& country, bool user) {
  mutex_guard guard(&global_mutex());
  // `user` matters only while the cache is empty; later calls get the stored pair whichever value
  // they pass. The fill happens under the lock, so two first callers cannot mix their results.
  if (cached_language.is_empty()) get_system_language(cached_language, cached_country, user);
  language = cached_language;
  country = cached_country;
  return !language.is_empty();
}

bool set_language(const ustring& language, const ustring& country) {
  // Taken although writers are rare: a reader may be filling the cache.
  mutex_guard guard(&global_mutex());
  // Storing an empty language empties the cache in effect: the next get_language fills both texts
  // from the system again.
  cached_language = language;
  cached_country = country;
  return true;
}

}  // namespace tool
