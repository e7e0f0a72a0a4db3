// Code-page conversion over iconv. The UTF-8 pages are converted here; the
// single-byte pages through a 256-entry table built once per page from
// iconv; the multi-byte pages through iconv descriptors kept per thread
// (a descriptor carries shift state and must not be shared).
#include "platform/nls/nls_codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct page_row {
  unsigned number;
  const char* name;
  uint8_t max_char_size;  // 0: no byte page (UTF-16, UTF-32)
  uint8_t lead[6];        // lead-byte ranges of a double-byte page, pairs
};

// Sorted by number.
const page_row pages[] = {
    {37, "IBM037", 1, {}},
    {437, "IBM437", 1, {}},
    {500, "IBM500", 1, {}},
    {737, "CP737", 1, {}},
    {775, "IBM775", 1, {}},
    {850, "IBM850", 1, {}},
    {852, "IBM852", 1, {}},
    {855, "IBM855", 1, {}},
    {857, "IBM857", 1, {}},
    {858, "IBM858", 1, {}},
    {860, "IBM860", 1, {}},
    {861, "IBM861", 1, {}},
    {862, "IBM862", 1, {}},
    {863, "IBM863", 1, {}},
    {864, "IBM864", 1, {}},
    {865, "IBM865", 1, {}},
    {866, "IBM866", 1, {}},
    {869, "IBM869", 1, {}},
    {870, "IBM870", 1, {}},
    {874, "WINDOWS-874", 1, {}},
    {875, "IBM875", 1, {}},
    {932, "WINDOWS-31J", 2, {0x81, 0x9F, 0xE0, 0xFC}},
    {936, "CP936", 2, {0x81, 0xFE}},
    {949, "CP949", 2, {0x81, 0xFE}},
    {950, "CP950", 2, {0x81, 0xFE}},
    {1026, "IBM1026", 1, {}},
    {1047, "IBM1047", 1, {}},
    {1140, "IBM1140", 1, {}},
    {1141, "IBM1141", 1, {}},
    {1142, "IBM1142", 1, {}},
    {1143, "IBM1143", 1, {}},
    {1144, "IBM1144", 1, {}},
    {1145, "IBM1145", 1, {}},
    {1146, "IBM1146", 1, {}},
    {1147, "IBM1147", 1, {}},
    {1148, "IBM1148", 1, {}},
    {1149, "IBM1149", 1, {}},
    {1200, "UTF-16LE", 0, {}},
    {1201, "UTF-16BE", 0, {}},
    {1250, "WINDOWS-1250", 1, {}},
    {1251, "WINDOWS-1251", 1, {}},
    {1252, "WINDOWS-1252", 1, {}},
    {1253, "WINDOWS-1253", 1, {}},
    {1254, "WINDOWS-1254", 1, {}},
    {1255, "WINDOWS-1255", 1, {}},
    {1256, "WINDOWS-1256", 1, {}},
    {1257, "WINDOWS-1257", 1, {}},
    {1258, "WINDOWS-1258", 1, {}},
    {1361, "CP1361", 2, {0x84, 0xD3, 0xD8, 0xDE, 0xE0, 0xF9}},
    {10000, "MACINTOSH", 1, {}},
    {10007, "MAC-CYRILLIC", 1, {}},
    {10029, "MAC-CENTRALEUROPE", 1, {}},
    {12000, "UTF-32LE", 0, {}},
    {12001, "UTF-32BE", 0, {}},
    {20127, "US-ASCII", 1, {}},
    {20866, "KOI8-R", 1, {}},
    {20932, "EUC-JP", 3, {}},
    {21866, "KOI8-U", 1, {}},
    {28591, "ISO-8859-1", 1, {}},
    {28592, "ISO-8859-2", 1, {}},
    {28593, "ISO-8859-3", 1, {}},
    {28594, "ISO-8859-4", 1, {}},
    {28595, "ISO-8859-5", 1, {}},
    {28596, "ISO-8859-6", 1, {}},
    {28597, "ISO-8859-7", 1, {}},
    {28598, "ISO-8859-8", 1, {}},
    {28599, "ISO-8859-9", 1, {}},
    {28600, "ISO-8859-10", 1, {}},
    {28601, "ISO-8859-11", 1, {}},
    {28603, "ISO-8859-13", 1, {}},
    {28604, "ISO-8859-14", 1, {}},
    {28605, "ISO-8859-15", 1, {}},
    {28606, "ISO-8859-16", 1, {}},
    {38598, "ISO-8859-8", 1, {}},
    {50220, "ISO-2022-JP", 5, {}},
    {50221, "ISO-2022-JP", 5, {}},
    {50222, "ISO-2022-JP", 5, {}},
    {50225, "ISO-2022-KR", 5, {}},
    {50227, "ISO-2022-CN", 5, {}},
    {51932, "EUC-JP", 3, {}},
    {51936, "EUC-CN", 2, {0x81, 0xFE}},
    {51949, "EUC-KR", 2, {0x81, 0xFE}},
    {54936, "GB18030", 4, {}},
    {65000, "UTF-7", 5, {}},
    {65001, "UTF-8", 4, {}},
};

bool is_utf8_page(unsigned cp) { return cp == CP_ACP || cp == CP_OEMCP || cp == CP_THREAD_ACP || cp == CP_UTF8; }

const page_row* find_page(unsigned cp) {
  size_t lo = 0, hi = sizeof(pages) / sizeof(pages[0]);
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (pages[mid].number == cp) return &pages[mid];
    if (pages[mid].number < cp)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

// --- UTF-8 -------------------------------------------------------------------------------

// Decodes UTF-8; a malformed sequence (its valid prefix) becomes one
// U+FFFD. False at the first malformed sequence when `strict`.
bool utf8_to_units(const unsigned char* p, const unsigned char* end, std::u16string& out, bool strict) {
  while (p < end) {
    const unsigned b = *p;
    if (b < 0x80) {
      out.push_back(char16_t(b));
      ++p;
      continue;
    }
    int n;
    uint32_t c, lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF)
      n = 1, c = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) {
      n = 2, c = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3, c = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      if (strict) return false;
      out.push_back(0xFFFD);
      ++p;
      continue;
    }
    ++p;
    int k = 0;
    for (; k < n && p < end; ++k, ++p) {
      const unsigned t = *p;
      if (t < lo || t > hi) break;
      c = (c << 6) | (t & 0x3F);
      lo = 0x80, hi = 0xBF;
    }
    if (k < n) {
      if (strict) return false;
      out.push_back(0xFFFD);
      continue;
    }
    if (c >= 0x10000) {
      out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(char16_t(c));
    }
  }
  return true;
}

// Encodes UTF-16 as UTF-8; a lone surrogate becomes U+FFFD, or fails the
// conversion when `strict`.
bool units_to_utf8(const char16_t* p, const char16_t* end, std::string& out, bool strict) {
  while (p < end) {
    uint32_t c = *p++;
    if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      if (strict) return false;
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

// --- iconv -------------------------------------------------------------------------------

// The descriptors of one thread, one per page and direction, opened on
// first use and closed when the thread ends.
class descriptor_cache {
 public:
  ~descriptor_cache() {
    for (auto& e : entries_) iconv_close(e.cd);
  }
  // The descriptor in its initial shift state, or null when iconv cannot
  // convert the page.
  iconv_t get(const page_row* page, bool to_unicode) {
    for (auto& e : entries_) {
      if (e.page == page && e.to_unicode == to_unicode) {
        iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
        return e.cd;
      }
    }
    iconv_t cd = to_unicode ? iconv_open("UTF-16LE", page->name) : iconv_open(page->name, "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    entries_.push_back(entry{page, to_unicode, cd});
    return cd;
  }

 private:
  struct entry {
    const page_row* page;
    bool to_unicode;
    iconv_t cd;
  };
  std::vector<entry> entries_;
};

descriptor_cache& descriptors() {
  thread_local descriptor_cache cache;
  return cache;
}

// Runs a descriptor over the input to its end, the closing shift sequence
// included. `output` takes each converted piece; `on_error` handles a
// sequence the descriptor rejects (EILSEQ, or EINVAL for one cut off at the
// end): it passes over what it skips by moving `src` and `left`, and false
// from it fails the conversion.
template <class Output, class OnError>
bool run_iconv(iconv_t cd, char* src, size_t left, Output output, OnError on_error) {
  char buffer[1024];
  for (;;) {
    const bool flushing = left == 0;
    char* dst = buffer;
    size_t room = sizeof buffer;
    const size_t r = flushing ? iconv(cd, nullptr, nullptr, &dst, &room) : iconv(cd, &src, &left, &dst, &room);
    const int err = r == size_t(-1) ? errno : 0;
    output(buffer, size_t(dst - buffer));
    if (r != size_t(-1)) {
      if (flushing) return true;
      continue;
    }
    if (err == E2BIG) continue;
    if (flushing || (err != EILSEQ && err != EINVAL)) return false;
    if (!on_error(err, src, left)) return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
}

// Decodes bytes of a page; a byte sequence the page does not define
// becomes U+FFFD and one byte is passed over (strict: failure). An
// incomplete sequence at the end becomes one U+FFFD.
bool iconv_to_units(const page_row* page, const char* in, size_t len, std::u16string& out, bool strict) {
  iconv_t cd = descriptors().get(page, true);
  if (!cd) return false;
  return run_iconv(
      cd, const_cast<char*>(in), len,
      [&](const char* p, size_t n) { out.append(reinterpret_cast<const char16_t*>(p), n / 2); },
      [&](int err, char*& src, size_t& left) {
        if (strict) return false;
        out.push_back(0xFFFD);
        if (err == EINVAL)
          left = 0;  // an incomplete sequence ends the input
        else
          ++src, --left;
        return true;
      });
}

// Encodes UTF-16 in a page; a character it cannot hold becomes the default
// bytes and sets `used`.
bool iconv_from_units(const page_row* page, const char16_t* in, size_t count, std::string& out,
                      const std::string& default_bytes, bool& used) {
  iconv_t cd = descriptors().get(page, false);
  if (!cd) return false;
  return run_iconv(
      cd, reinterpret_cast<char*>(const_cast<char16_t*>(in)), count * 2,
      [&](const char* p, size_t n) { out.append(p, n); },
      [&](int, char*& src, size_t& left) {
        out += default_bytes;
        used = true;
        // A pair the page cannot hold is one character.
        size_t skip = 2;
        if (left >= 4) {
          char16_t u[2];
          std::memcpy(u, src, 4);
          if (u[0] >= 0xD800 && u[0] <= 0xDBFF && u[1] >= 0xDC00 && u[1] <= 0xDFFF) skip = 4;
        }
        if (skip > left) skip = left;
        src += skip;
        left -= skip;
        return true;
      });
}

// --- single-byte tables --------------------------------------------------------------------

struct byte_table {
  char16_t unit[256];
  bool defined[256];
};

// The table of a single-byte page, built once; null when iconv cannot
// convert the page.
const byte_table* table_of(const page_row* page) {
  static std::mutex lock;
  static std::vector<std::pair<const page_row*, std::unique_ptr<byte_table>>> tables;
  thread_local std::pair<const page_row*, const byte_table*> last{nullptr, nullptr};
  if (last.first == page) return last.second;
  std::lock_guard<std::mutex> guard(lock);
  for (auto& t : tables) {
    if (t.first == page) {
      last = {page, t.second.get()};
      return t.second.get();
    }
  }
  auto table = std::make_unique<byte_table>();
  for (int b = 0; b < 256; ++b) {
    const char c = char(b);
    std::u16string u;
    if (!iconv_to_units(page, &c, 1, u, true) || u.size() != 1) {
      table->unit[b] = 0xFFFD;
      table->defined[b] = false;
    } else {
      table->unit[b] = u[0];
      table->defined[b] = true;
    }
  }
  if (!table->defined['A'] && !table->defined[0xC1]) return nullptr;  // no converter at all
  tables.emplace_back(page, std::move(table));
  last = {page, tables.back().second.get()};
  return last.second;
}

// Hands a result out through a caller's buffer: the count, the count needed
// for a size of 0, or 0 when the buffer is too small.
template <class C> int hand_out(const std::basic_string<C>& text, C* buffer, int size) {
  if (text.size() > size_t(0x7FFFFFFF)) return 0;
  if (size == 0) return int(text.size());
  if (!buffer || size_t(size) < text.size()) return 0;
  std::memcpy(buffer, text.data(), text.size() * sizeof(C));
  return int(text.size());
}

}  // namespace

namespace platform {

const char* code_page_converter_name(unsigned code_page) {
  if (is_utf8_page(code_page)) return "UTF-8";
  const page_row* page = find_page(code_page);
  return page ? page->name : nullptr;
}

}  // namespace platform

BOOL GetCPInfo(UINT CodePage, LPCPINFO info) {
  if (!info) return FALSE;
  const page_row* page = find_page(is_utf8_page(CodePage) ? CP_UTF8 : CodePage);
  if (!page || !page->max_char_size) return FALSE;
  std::memset(info, 0, sizeof *info);
  info->MaxCharSize = page->max_char_size;
  info->DefaultChar[0] = '?';
  std::memcpy(info->LeadByte, page->lead, sizeof page->lead);
  return TRUE;
}

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar) {
  if (!lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 || (dwFlags & ~MB_ERR_INVALID_CHARS)) return 0;
  const size_t len = cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : size_t(cbMultiByte);
  const bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
  std::u16string out;
  const auto* bytes = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
  if (is_utf8_page(CodePage)) {
    if (!utf8_to_units(bytes, bytes + len, out, strict)) return 0;
    return hand_out(out, lpWideCharStr, cchWideChar);
  }
  const page_row* page = find_page(CodePage);
  if (!page || !page->max_char_size) return 0;
  if (page->max_char_size == 1) {
    const byte_table* table = table_of(page);
    if (!table) return 0;
    // The common case of the markup decoder: one byte into a buffer.
    if (len == 1 && cchWideChar >= 1 && lpWideCharStr) {
      if (strict && !table->defined[bytes[0]]) return 0;
      lpWideCharStr[0] = table->unit[bytes[0]];
      return 1;
    }
    out.reserve(len);
    for (size_t i = 0; i < len; ++i) {
      if (strict && !table->defined[bytes[i]]) return 0;
      out.push_back(table->unit[bytes[i]]);
    }
    return hand_out(out, lpWideCharStr, cchWideChar);
  }
  if (!iconv_to_units(page, lpMultiByteStr, len, out, strict)) return 0;
  return hand_out(out, lpWideCharStr, cchWideChar);
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCCH lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  if (!lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0) return 0;
  size_t count = size_t(cchWideChar);
  if (cchWideChar < 0) {
    count = 0;
    while (lpWideCharStr[count]) ++count;
    ++count;
  }
  std::string out;
  if (is_utf8_page(CodePage)) {
    if (lpDefaultChar || lpUsedDefaultChar || (dwFlags & ~WC_ERR_INVALID_CHARS)) return 0;
    if (!units_to_utf8(lpWideCharStr, lpWideCharStr + count, out, (dwFlags & WC_ERR_INVALID_CHARS) != 0)) return 0;
    return hand_out(out, lpMultiByteStr, cbMultiByte);
  }
  const page_row* page = find_page(CodePage);
  if (!page || !page->max_char_size || dwFlags) return 0;
  bool used = false;
  const std::string fallback = lpDefaultChar ? std::string(lpDefaultChar) : std::string("?");
  if (!iconv_from_units(page, lpWideCharStr, count, out, fallback, used)) return 0;
  if (lpUsedDefaultChar) *lpUsedDefaultChar = used ? TRUE : FALSE;
  return hand_out(out, lpMultiByteStr, cbMultiByte);
}
