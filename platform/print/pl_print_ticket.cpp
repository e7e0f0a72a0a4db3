/*
 * Turns a printer's DEVMODEW record into a short XML ticket and parses such text back. Opening a
 * provider puts a record into a locked set of live pointers; conversion finds the handle there,
 * takes the printer's name from it, gathers medium and resolution into a print_ticket and writes
 * the text to the stream. Reading is strict: a tag scanner feeds a loop that refuses unknown,
 * repeated or malformed elements. A provider must stay open for the whole of a conversion, because
 * the lock is not held after the lookup.
 */
#include "platform/print/pl_print_ticket.h"

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "platform/base/pl_text.h"

namespace {

struct provider_rec {
  std::u16string printer;
};

// Guards the set below. A handle is the address of its record, and being in the set is what makes
// it valid.
std::mutex providers_lock;
std::set<provider_rec*>& providers() {
  static std::set<provider_rec*> open;
  return open;
}

// The provider's record while it is open, else null.
provider_rec* open_provider(HPTPROVIDER h) {
  std::lock_guard<std::mutex> g(providers_lock);
  auto* p = reinterpret_cast<provider_rec*>(h);
  // The handle is looked up by value and not dereferenced, so a closed or made-up one gives null.
  return providers().count(p) ? p : nullptr;
}

// One pass over the source, so the ampersand an entity brings in is not escaped again: A&B becomes
// A&amp;B. Bytes of multi-byte UTF-8 characters match no case and pass unchanged.
std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  return out;
}

// Undoes escaped from left to right, moving past each entity it replaces, so &amp;lt; gives &lt;
// and is not decoded twice. An ampersand that begins none of the four entities is kept as it
// stands.
std::string unescaped(const std::string& s) {
  static const struct {
    const char* entity;
    char c;
  } entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    bool replaced = false;
    for (const auto& e : entities) {
      const std::string name = e.entity;
      if (s.compare(i, name.size(), name) == 0) {
        out += e.c;
        i += name.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += s[i++];
  }
  return out;
}

// Null for a value outside the three. PTConvertDevModeToPrintTicket rejects a scope by that, while
// write_print_ticket falls back to "job".
const char* scope_name(EPrintTicketScope s) {
  switch (s) {
    case kPTPageScope: return "page";
    case kPTDocumentScope: return "document";
    case kPTJobScope: return "job";
  }
  return nullptr;
}

// One tag at `at` (after blanks): `<name a="v" ...>` or `<name .../>`,
// each attribute once; the position past its '>', or npos for anything
// else.
using attributes = std::map<std::string, std::string>;
// The results are filled in as the scan goes on, so after npos their contents mean nothing.
size_t read_tag(const std::string& s, size_t at, std::string& name, attributes& attrs, bool& closed) {
  auto blank = [&](size_t i) { return i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\t' || s[i] == '\r'); };
  auto name_char = [&](size_t i) {
    // The cast is needed because isalnum is undefined for negative values, which UTF-8 bytes above
    // 0x7F can be.
    return i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_');
  };
  while (blank(at)) ++at;
  if (at >= s.size() || s[at] != '<') return std::string::npos;
  size_t i = at + 1;
  const size_t name_start = i;
  while (name_char(i)) ++i;
  // An end tag fails here too, as its slash is no name character; read_print_ticket therefore
  // looks for the end tag itself.
  if (i == name_start) return std::string::npos;
  name = s.substr(name_start, i - name_start);
  attrs.clear();
  for (;;) {
    const size_t before = i;
    while (blank(i)) ++i;
    if (i >= s.size()) return std::string::npos;
    if (s[i] == '>' || (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '>')) {
      closed = s[i] == '/';
      return i + (closed ? 2 : 1);
    }
    if (i == before) return std::string::npos;  // attributes are set apart by blanks
    const size_t key_start = i;
    while (name_char(i)) ++i;
    // The equals sign and the quote must follow the key directly; blanks around the sign are
    // refused.
    if (i == key_start || s.compare(i, 2, "=\"") != 0) return std::string::npos;
    const std::string key = s.substr(key_start, i - key_start);
    const size_t from = i + 2, close = s.find('"', from);
    if (close == std::string::npos) return std::string::npos;
    const std::string value = s.substr(from, close - from);
    // Tested before unescaping, so raw angle brackets are refused while escaped ones, as in a
    // printer's name, pass.
    if (value.find('<') != std::string::npos || value.find('>') != std::string::npos) return std::string::npos;
    // emplace does not replace an existing key, and its false result catches a repeated attribute.
    if (!attrs.emplace(key, unescaped(value)).second) return std::string::npos;
    i = close + 1;
  }
}

// A number of 1 to 9 digits.
bool number(const std::string& s, int& out) {
  // Nine digits give at most 999999999, which fits a 32-bit int, so atoi cannot overflow. Signs
  // fail the digit test below.
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  out = std::atoi(s.c_str());
  return true;
}

}  // namespace

HRESULT PTOpenProvider(const WCHAR* printer, DWORD version, HPTPROVIDER* provider) {
  if (!provider) return E_POINTER;
  *provider = nullptr;
  if (version != 1) return E_INVALIDARG;
  if (!printer) return E_PRINTER_NAME;
  const std::u16string name(printer);
  if (!platform::is_print_destination(name)) return E_PRINTER_NAME;
  auto* p = new provider_rec{name};
  {
    // The record is in the set before the caller sees its address, so the handle works at once on
    // any thread.
    std::lock_guard<std::mutex> g(providers_lock);
    providers().insert(p);
  }
  *provider = reinterpret_cast<HPTPROVIDER>(p);
  return S_OK;
}

HRESULT PTCloseProvider(HPTPROVIDER provider) {
  std::lock_guard<std::mutex> g(providers_lock);
  auto* p = reinterpret_cast<provider_rec*>(provider);
  // Erasing is the check and the removal in one step under the lock, so two racing closes of a
  // handle cannot both delete the record.
  if (!providers().erase(p)) return E_HANDLE;
  delete p;
  return S_OK;
}

HRESULT PTConvertDevModeToPrintTicket(HPTPROVIDER provider, ULONG size, DEVMODEW* devmode, EPrintTicketScope scope,
                                      IStream* ticket) {
  provider_rec* p = open_provider(provider);
  if (!p) return E_HANDLE;
  if (!devmode || !ticket) return E_POINTER;
  if (!scope_name(scope)) return E_INVALIDARG;
  // The record's own size must cover what is read, and the bytes given
  // must cover the record with its driver's tail.
  if (size < offsetof(DEVMODEW, dmTTOption)) return E_INVALIDARG;
  // The line above has to come first: it makes sure these two fields lie inside the buffer before
  // they are read.
  if (devmode->dmSize < offsetof(DEVMODEW, dmTTOption) || ULONG(devmode->dmSize) + ULONG(devmode->dmDriverExtra) > size)
    return E_INVALIDARG;
  platform::print_ticket t;
  t.printer = p->printer;
  t.scope = scope;
  const DWORD fields = devmode->dmFields;
  // Both flags and two positive lengths are needed, else both stay zero and the ticket has no
  // medium. A sheet of 2100 by 2970 tenths is written as 210000 by 297000.
  if ((fields & DM_PAPERWIDTH) && (fields & DM_PAPERLENGTH) && devmode->dmPaperWidth > 0 &&
      devmode->dmPaperLength > 0) {
    // Tenths of a millimetre to micrometres.
    t.media_width = devmode->dmPaperWidth * 100;
    t.media_length = devmode->dmPaperLength * 100;
  }
  // A negative print quality is a named draft level, not a resolution.
  if ((fields & DM_PRINTQUALITY) && devmode->dmPrintQuality > 0) {
    // One figure serves both axes unless a positive vertical one follows: quality 600 with
    // dmYResolution 300 gives 600 by 300, quality 600 alone gives 600 by 600.
    t.dpi_x = t.dpi_y = devmode->dmPrintQuality;
    if ((fields & DM_YRESOLUTION) && devmode->dmYResolution > 0) t.dpi_y = devmode->dmYResolution;
  }
  const std::string text = platform::write_print_ticket(t);
  ULONG written = 0;
  const HRESULT hr = ticket->Write(text.data(), ULONG(text.size()), &written);
  if (FAILED(hr)) return hr;
  // A stream can succeed and still take fewer bytes; a ticket cut short must not pass for a whole
  // one.
  return written == text.size() ? S_OK : STG_E_MEDIUMFULL;
}

namespace platform {

bool is_print_destination(const std::u16string& name) {
  for (const print_destination& d : print_destinations())
    if (d.name == name) return true;
  return false;
}

std::string write_print_ticket(const print_ticket& t) {
  std::string s = "<PrintTicket printer=\"" + escaped(to_utf8(t.printer)) + "\" scope=\"" +
                  (scope_name(t.scope) ? scope_name(t.scope) : "job") + "\">\n";
  // One missing figure drops the whole element, and the reader then leaves both at zero.
  if (t.media_width > 0 && t.media_length > 0)
    s += "  <PageMediaSize width=\"" + std::to_string(t.media_width) + "\" height=\"" + std::to_string(t.media_length) +
         "\"/>\n";
  if (t.dpi_x > 0 && t.dpi_y > 0)
    s += "  <PageResolution x=\"" + std::to_string(t.dpi_x) + "\" y=\"" + std::to_string(t.dpi_y) + "\"/>\n";
  s += "</PrintTicket>\n";
  return s;
}

bool read_print_ticket(const std::string& text, print_ticket& out) {
  // Reset first and assigned again only after the end tag is accepted, so a false return leaves
  // the defaults and no half-read ticket.
  out = print_ticket();
  if (text.size() > 64 * 1024) return false;
  std::string name;
  attributes attrs;
  bool closed = false;
  size_t at = read_tag(text, 0, name, attrs, closed);
  if (at == std::string::npos || name != "PrintTicket" || closed || attrs.size() != 2 || !attrs.count("printer") ||
      !attrs.count("scope"))
    return false;
  print_ticket t;
  t.printer = to_utf16(attrs["printer"]);
  const std::string scope = attrs["scope"];
  if (scope == "page")
    t.scope = kPTPageScope;
  else if (scope == "document")
    t.scope = kPTDocumentScope;
  else if (scope == "job")
    t.scope = kPTJobScope;
  else
    return false;
  bool media = false, resolution = false;
  for (;;) {
    size_t i = at;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\t' || text[i] == '\r')) ++i;
    // At the end of the text this compares nothing and fails, then read_tag answers npos, so a
    // ticket without its end tag is refused and the loop ends.
    if (text.compare(i, 14, "</PrintTicket>") == 0) {
      for (i += 14; i < text.size(); ++i)
        if (!(text[i] == ' ' || text[i] == '\n' || text[i] == '\t' || text[i] == '\r')) return false;
      break;
    }
    at = read_tag(text, i, name, attrs, closed);
    if (at == std::string::npos || !closed || attrs.size() != 2) return false;
    if (name == "PageMediaSize" && !media) {
      media = true;
      // A missing attribute is inserted here as empty text, which number refuses. With the count
      // of two checked above, only the exact pair of names passes.
      if (!number(attrs["width"], t.media_width) || !number(attrs["height"], t.media_length)) return false;
    } else if (name == "PageResolution" && !resolution) {
      resolution = true;
      if (!number(attrs["x"], t.dpi_x) || !number(attrs["y"], t.dpi_y)) return false;
    } else {
      // Reached by an unknown element and by a second one of a kind already seen.
      return false;
    }
  }
  out = t;
  return true;
}

}  // namespace platform
