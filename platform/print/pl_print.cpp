/*
 * Turns the print queues known to CUPS into Win32-style printer records, device contexts and a
 * setup choice. EnumPrintersW, GetDefaultPrinterW, CreateDCW and PrintDlgW each work on their own
 * copy of the list from print_destinations, which copies the test list if one is set and otherwise
 * queries libcups. A destination then passes through devmode_of, which settles paper and
 * resolution, and make_info_dc, which turns those into dots. Two mutexes guard the shared state,
 * one for the test list and one for the live contexts; neither is held while the chooser runs or
 * CUPS is queried for destinations.
 */
#include "platform/print/pl_print.h"

#include <cups/cups.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>

#include "platform/base/pl_text.h"
#include "platform/kernel/pl_global_memory.h"
#include "platform/kernel/pl_kernel.h"

namespace {

// The system's error codes these calls leave (GetLastError).
constexpr DWORD error_file_not_found = 2, error_not_enough_memory = 8, error_invalid_parameter = 87,
                error_insufficient_buffer = 122, error_invalid_name = 123, error_invalid_level = 124;

// --- libcups, loaded at first use ------------------------------------------------------------
struct cups_library {
  // decltype only takes the function's type from the CUPS header and makes no link-time reference,
  // so the program starts on a system without libcups.
  decltype(&cupsGetDests2) get_dests = nullptr;
  decltype(&cupsFreeDests) free_dests = nullptr;
  decltype(&cupsGetOption) get_option = nullptr;
  // Optional: the media and resolution defaults of a destination.
  decltype(&cupsCopyDestInfo) copy_info = nullptr;
  decltype(&cupsFreeDestInfo) free_info = nullptr;
  decltype(&cupsGetDestMediaDefault) media_default = nullptr;
  decltype(&cupsFindDestDefault) find_default = nullptr;
  decltype(&ippGetResolution) get_resolution = nullptr;
  // Only these three are required. The other pointers may be null one by one, so each is tested
  // before it is used.
  bool usable() const { return get_dests && free_dests && get_option; }
};

// A symbol the library lacks leaves a null pointer, which is how the callers learn that a feature
// is absent.
template <class F> void bind(void* lib, const char* name, F& out) { out = reinterpret_cast<F>(dlsym(lib, name)); }

// The static initialiser runs once, even with several threads arriving together, and its result is
// kept: if the library fails to load, every later call gets the same empty table. The handle is
// not closed, so the pointers stay valid for the life of the process.
const cups_library& cups() {
  static const cups_library lib = [] {
    cups_library l;
    void* h = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!h) return l;
    bind(h, "cupsGetDests2", l.get_dests);
    bind(h, "cupsFreeDests", l.free_dests);
    bind(h, "cupsGetOption", l.get_option);
    bind(h, "cupsCopyDestInfo", l.copy_info);
    bind(h, "cupsFreeDestInfo", l.free_info);
    bind(h, "cupsGetDestMediaDefault", l.media_default);
    bind(h, "cupsFindDestDefault", l.find_default);
    bind(h, "ippGetResolution", l.get_resolution);
    return l;
  }();
  return lib;
}

// cupsGetOption returns null for an option that is not set; that becomes an empty string here.
std::u16string wide(const char* s) { return s ? platform::to_utf16(s) : std::u16string(); }

// What the destination's scheduler tells of its default medium and
// resolution, when this libcups can ask.
void read_defaults(const cups_library& c, cups_dest_t* d, platform::print_destination& out) {
  if (!c.copy_info || !c.free_info) return;
  cups_dinfo_t* info = c.copy_info(CUPS_HTTP_DEFAULT, d);
  if (!info) return;
  cups_size_t size{};
  // A medium already taken from the destination's "media" option wins. In that case the
  // scheduler's default is not read and the margins stay 0, because they describe that default
  // medium and no other.
  if (out.media.empty() && c.media_default && c.media_default(CUPS_HTTP_DEFAULT, d, info, 0, &size)) {
    out.media = size.media;
    out.margin_left = size.left;
    out.margin_top = size.top;
    out.margin_right = size.right;
    out.margin_bottom = size.bottom;
  }
  if (c.find_default && c.get_resolution)
    if (ipp_attribute_t* a = c.find_default(CUPS_HTTP_DEFAULT, d, info, "printer-resolution")) {
      int y = 0;
      ipp_res_t units = IPP_RES_PER_INCH;
      const int x = c.get_resolution(a, 0, &y, &units);
      if (units == IPP_RES_PER_CM) {
        // Dots per centimetre become dots per inch, rounded: 118 per cm gives 299.72, so 300.
        out.dpi_x = int(std::lround(x * 2.54));
        out.dpi_y = int(std::lround(y * 2.54));
      } else {
        out.dpi_x = x;
        out.dpi_y = y;
      }
    }
  // The attribute found above belongs to info, so its values have to be read before this call.
  c.free_info(info);
}

std::vector<platform::print_destination> cups_destinations() {
  std::vector<platform::print_destination> out;
  const cups_library& c = cups();
  if (!c.usable()) return out;
  cups_dest_t* dests = nullptr;
  const int n = c.get_dests(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < n; ++i) {
    // Strings reached through d, including those cupsGetOption returns, belong to the dests array.
    // They are copied into p here, before the array is freed after the loop.
    cups_dest_t* d = &dests[i];
    platform::print_destination p;
    std::string name = d->name ? d->name : "";
    // A queue "office" with the instance "draft" is listed as "office/draft", which keeps it apart
    // from the plain queue.
    if (d->instance) name += std::string("/") + d->instance;
    p.name = platform::to_utf16(name);
    p.is_default = d->is_default != 0;
    const char* shared = c.get_option("printer-is-shared", d->num_options, d->options);
    p.shared = shared && std::strcmp(shared, "true") == 0;
    p.comment = wide(c.get_option("printer-info", d->num_options, d->options));
    p.location = wide(c.get_option("printer-location", d->num_options, d->options));
    if (const char* m = c.get_option("media", d->num_options, d->options)) p.media = m;
    // Comes after the "media" option has been stored, since read_defaults fills the medium only
    // when it is still empty.
    read_defaults(c, d, p);
    if (!p.name.empty()) out.push_back(p);
  }
  if (dests) c.free_dests(n, dests);
  return out;
}

std::mutex test_lock;
// An owned heap copy. Null means CUPS is asked; a list that is set but empty means there are no
// printers.
std::vector<platform::print_destination>* test_list = nullptr;  // guarded by test_lock

// --- records ---------------------------------------------------------------------------------
constexpr int default_dpi = 300;

// Cuts the text to room - 1 units and terminates it, so room must be at least 1. With room 32, a
// name of 40 units keeps its first 31.
void copy_name(WCHAR* to, size_t room, const std::u16string& from) {
  const size_t n = std::min(from.size(), room - 1);
  std::memcpy(to, from.data(), n * sizeof(WCHAR));
  to[n] = 0;
}

// Sizes go from hundredths to tenths of a millimetre and are capped to fit the signed 16-bit
// fields: A4 is 21000 by 29700 and is stored as 2100 by 2970. An unknown vertical resolution takes
// the horizontal one, which itself falls back to default_dpi. The form name is the medium actually
// used, so after the fallback it names A4 and not the unknown medium.
DEVMODEW devmode_of(const platform::print_destination& d) {
  DEVMODEW dm{};
  copy_name(dm.dmDeviceName, CCHDEVICENAME, d.name);
  dm.dmSize = WORD(sizeof(DEVMODEW));
  int width = 0, length = 0;
  std::string media = d.media;
  if (!platform::media_size(media, width, length)) {
    media = "iso_a4_210x297mm";
    platform::media_size(media, width, length);
  }
  dm.dmPaperWidth = int16_t(std::min(width / 10, 32767));
  dm.dmPaperLength = int16_t(std::min(length / 10, 32767));
  dm.dmPrintQuality = int16_t(d.dpi_x > 0 ? std::min(d.dpi_x, 32767) : default_dpi);
  dm.dmYResolution = int16_t(d.dpi_y > 0 ? std::min(d.dpi_y, 32767) : dm.dmPrintQuality);
  copy_name(dm.dmFormName, CCHFORMNAME, platform::to_utf16(media));
  dm.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PRINTQUALITY | DM_YRESOLUTION | DM_FORMNAME;
  return dm;
}

// The result points into list, so the caller must keep the vector alive and unchanged while using
// it. The comparison is exact, including case.
const platform::print_destination* find_destination(const std::vector<platform::print_destination>& list,
                                                    LPCWSTR name) {
  if (!name) return nullptr;
  const std::u16string n(name);
  for (const platform::print_destination& d : list)
    if (d.name == n) return &d;
  return nullptr;
}

// --- information contexts --------------------------------------------------------------------
struct info_dc {
  int dpi_x, dpi_y;
  int physical_width, physical_height, offset_x, offset_y, printable_width, printable_height;
};

std::mutex dc_lock;
// The set is allocated once and not destroyed, so it still exists for a context that is queried or
// ended during static destruction at exit.
std::set<info_dc*>& info_dcs() {
  static std::set<info_dc*>* s = new std::set<info_dc*>();
  return *s;
}

// The handle is only compared with the set's entries before it is dereferenced, so a foreign or
// already ended one yields false. The lock is held throughout so that info_destroy cannot delete
// the record while it is being read. An index not handled here succeeds with 0.
bool info_caps(HDC dc, int index, int* out) {
  std::lock_guard<std::mutex> g(dc_lock);
  auto* rec = reinterpret_cast<info_dc*>(dc);
  if (!info_dcs().count(rec)) return false;
  switch (index) {
    case LOGPIXELSX: *out = rec->dpi_x; break;
    case LOGPIXELSY: *out = rec->dpi_y; break;
    case PHYSICALWIDTH: *out = rec->physical_width; break;
    case PHYSICALHEIGHT: *out = rec->physical_height; break;
    case PHYSICALOFFSETX: *out = rec->offset_x; break;
    case PHYSICALOFFSETY: *out = rec->offset_y; break;
    case HORZRES: *out = rec->printable_width; break;
    case VERTRES: *out = rec->printable_height; break;
    // Dots back to millimetres: 2380 dots at 300 per inch are 201.5 mm, reported as 202. The
    // divisor is above zero because make_info_dc replaces any resolution that is not.
    case HORZSIZE: *out = int(std::lround(rec->printable_width * 25.4 / rec->dpi_x)); break;
    case VERTSIZE: *out = int(std::lround(rec->printable_height * 25.4 / rec->dpi_y)); break;
    default: *out = 0; break;
  }
  return true;
}

bool info_destroy(HDC dc) {
  std::lock_guard<std::mutex> g(dc_lock);
  auto* rec = reinterpret_cast<info_dc*>(dc);
  // Erasing first makes the handle unknown, so ending the same context twice returns false the
  // second time and deletes nothing.
  if (!info_dcs().erase(rec)) return false;
  delete rec;
  return true;
}

const platform::dc_owner info_dc_owner{&info_caps, &info_destroy};

// Hundredths of a millimetre in dots.
int dots(int mm100, int dpi) { return int(std::lround(double(mm100) * dpi / 2540.0)); }

// Paper and resolution come from dm, the margins from d. A4 at 300 dots per inch is 21000 * 300 /
// 2540 = 2480 dots wide; margins of 423 on both sides take 50 dots each and leave 2380. Negative
// margins count as 0, and margins wider than the page give a printable size of 0.
HDC make_info_dc(const platform::print_destination& d, const DEVMODEW& dm) {
  const int dpi_x = dm.dmPrintQuality > 0 ? dm.dmPrintQuality : default_dpi;
  const int dpi_y = dm.dmYResolution > 0 ? dm.dmYResolution : dpi_x;
  auto* rec = new info_dc();
  rec->dpi_x = dpi_x;
  rec->dpi_y = dpi_y;
  rec->physical_width = dots(dm.dmPaperWidth * 10, dpi_x);
  rec->physical_height = dots(dm.dmPaperLength * 10, dpi_y);
  rec->offset_x = dots(std::max(d.margin_left, 0), dpi_x);
  rec->offset_y = dots(std::max(d.margin_top, 0), dpi_y);
  rec->printable_width = std::max(rec->physical_width - rec->offset_x - dots(std::max(d.margin_right, 0), dpi_x), 0);
  rec->printable_height = std::max(rec->physical_height - rec->offset_y - dots(std::max(d.margin_bottom, 0), dpi_y), 0);
  platform::set_dc_owner(&info_dc_owner);
  std::lock_guard<std::mutex> g(dc_lock);
  info_dcs().insert(rec);
  return reinterpret_cast<HDC>(rec);
}

// --- the setup choice ------------------------------------------------------------------------
thread_local DWORD last_dialog_error = 0;
// Atomic because the chooser may be installed on one thread while PrintDlgW runs on another.
std::atomic<platform::printer_chooser> chooser{nullptr};

// The caller owns the returned block; null means the allocation failed.
HGLOBAL global_copy(const void* bytes, size_t n) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  if (!h) return nullptr;
  std::memcpy(GlobalLock(h), bytes, n);
  GlobalUnlock(h);
  return h;
}

HGLOBAL devnames_of(const platform::print_destination& d) {
  // The record, then "CUPS", the device and the port (the device again),
  // each zero-terminated.
  const std::u16string driver = u"CUPS";
  // Reserves the record's place as 4 zero units, since offsets count from its start. For a device
  // "Lab" the driver is at 4, the device at 9 and the port at 13, 17 units in all.
  std::u16string chars(sizeof(DEVNAMES) / sizeof(WCHAR), u'\0');
  DEVNAMES dn{};
  dn.wDriverOffset = WORD(chars.size());
  chars += driver + u'\0';
  dn.wDeviceOffset = WORD(chars.size());
  chars += d.name + u'\0';
  dn.wOutputOffset = WORD(chars.size());
  chars += d.name + u'\0';
  dn.wDefault = d.is_default ? DN_DEFAULTPRN : 0;
  // The record is written last, once all offsets are known and no further append can move the
  // string's storage.
  std::memcpy(chars.data(), &dn, sizeof dn);
  return global_copy(chars.data(), chars.size() * sizeof(WCHAR));
}

BOOL dialog_failure(DWORD code) {
  last_dialog_error = code;
  return FALSE;
}

}  // namespace

// --- the spooler's calls -------------------------------------------------------------------------
BOOL EnumPrintersW(DWORD, LPWSTR name, DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
  // Both counts are cleared before any check, so a failing call does not leave old values behind.
  if (needed) *needed = 0;
  if (returned) *returned = 0;
  if (!needed || !returned) {
    SetLastError(error_invalid_parameter);
    return FALSE;
  }
  if (level != 2) {
    SetLastError(error_invalid_level);
    return FALSE;
  }
  if (name && name[0]) {
    SetLastError(error_invalid_name);
    return FALSE;
  }
  const std::vector<platform::print_destination> list = platform::print_destinations();
  // The records, then each printer's DEVMODEW (aligned as the record
  // needs), then the strings.
  const size_t records = list.size() * sizeof(PRINTER_INFO_2W);
  const size_t modes = list.size() * sizeof(DEVMODEW);
  // An upper bound, not the exact length: the name is counted three times, although an unshared
  // printer gets an empty share name, and one unit is spare. An unshared "Lab" without comment or
  // location counts 20 units and uses 16. Any string added to the fill loop below must be counted
  // here too.
  size_t text = 0;
  for (const platform::print_destination& d : list)
    text += (d.name.size() * 3 + 3 + 5 + d.comment.size() + 1 + d.location.size() + 1 + 1) * sizeof(WCHAR);
  const size_t total = records + modes + text;
  if (total > 0xFFFFFFFFu) {
    SetLastError(error_not_enough_memory);
    return FALSE;
  }
  *needed = DWORD(total);
  // Without printers the call succeeds even with a null buffer.
  if (!total) return TRUE;
  if (!buffer || size < total) {
    // The list is read again on each call, so a buffer sized by an earlier call can be too small
    // if printers were added in between.
    SetLastError(error_insufficient_buffer);
    return FALSE;
  }
  // Fields not set below, such as pServerName and pSepFile, stay null or 0 through this.
  std::memset(buffer, 0, total);
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer);
  auto* mode = reinterpret_cast<DEVMODEW*>(buffer + records);
  auto* chars = reinterpret_cast<WCHAR*>(buffer + records + modes);
  // Copies one string with its terminator to the cursor, moves the cursor on and returns where the
  // string starts. The cursor is shared by all printers, so the strings lie back to back.
  auto put = [&chars](const std::u16string& s) {
    WCHAR* at = chars;
    std::memcpy(chars, s.data(), s.size() * sizeof(WCHAR));
    chars += s.size();
    *chars++ = 0;
    return at;
  };
  for (size_t i = 0; i < list.size(); ++i) {
    const platform::print_destination& d = list[i];
    PRINTER_INFO_2W& r = info[i];
    r.pPrinterName = put(d.name);
    r.pShareName = put(d.shared ? d.name : std::u16string());
    r.pPortName = put(d.name);
    r.pDriverName = put(u"CUPS");
    r.pComment = put(d.comment);
    r.pLocation = put(d.location);
    mode[i] = devmode_of(d);
    r.pDevMode = &mode[i];
    r.Attributes = PRINTER_ATTRIBUTE_LOCAL | (d.shared ? PRINTER_ATTRIBUTE_SHARED : 0) |
                   (d.is_default ? PRINTER_ATTRIBUTE_DEFAULT : 0);
  }
  *returned = DWORD(list.size());
  return TRUE;
}

BOOL GetDefaultPrinterW(LPWSTR buffer, DWORD* size) {
  if (!size) {
    SetLastError(error_invalid_parameter);
    return FALSE;
  }
  for (const platform::print_destination& d : platform::print_destinations()) {
    if (!d.is_default) continue;
    const DWORD want = DWORD(d.name.size() + 1);
    // The room has to be saved first, because *size is overwritten with the needed length on
    // success and failure alike. "Lab" needs 4, terminator included.
    const DWORD room = *size;
    *size = want;
    if (!buffer || room < want) {
      SetLastError(error_insufficient_buffer);
      return FALSE;
    }
    std::memcpy(buffer, d.name.c_str(), want * sizeof(WCHAR));
    return TRUE;
  }
  SetLastError(error_file_not_found);
  return FALSE;
}

HDC CreateDCW(LPCWSTR, LPCWSTR device, LPCWSTR, const DEVMODEW* devmode) {
  const std::vector<platform::print_destination> list = platform::print_destinations();
  const platform::print_destination* d = find_destination(list, device);
  if (!d) return nullptr;
  // A record whose dmSize is not this build's is ignored in favour of the printer's defaults; the
  // call does not fail.
  return make_info_dc(*d, devmode && devmode->dmSize == sizeof(DEVMODEW) ? *devmode : devmode_of(*d));
}

BOOL PrintDlgW(PRINTDLGW* pd) {
  last_dialog_error = 0;
  if (!pd || pd->lStructSize != sizeof(PRINTDLGW)) return dialog_failure(CDERR_STRUCTSIZE);
  std::vector<platform::print_destination> list = platform::print_destinations();
  if (list.empty()) return dialog_failure(PDERR_NODEVICES);
  // The default first, the others in the order listed.
  std::stable_partition(list.begin(), list.end(), [](const platform::print_destination& d) { return d.is_default; });
  int chosen = 0;
  if (!(pd->Flags & PD_RETURNDEFAULT)) {
    // Loaded once, so the null test and the call see the same pointer even if the chooser is
    // replaced meanwhile.
    const platform::printer_chooser ask = chooser.load();
    std::vector<std::u16string> names;
    for (const platform::print_destination& d : list) names.push_back(d.name);
    // A cancel leaves last_dialog_error at the 0 set on entry, which is how a caller tells it from
    // a failure. An index out of range is treated the same way.
    if (!ask || !ask(pd->hwndOwner, names, chosen)) return FALSE;
    if (chosen < 0 || size_t(chosen) >= list.size()) return FALSE;
  }
  const platform::print_destination& d = list[size_t(chosen)];
  const DEVMODEW dm = devmode_of(d);
  HGLOBAL mode = global_copy(&dm, sizeof dm);
  HGLOBAL names = devnames_of(d);
  if (!mode || !names) {
    if (mode) GlobalFree(mode);
    if (names) GlobalFree(names);
    return dialog_failure(CDERR_INITIALIZATION);
  }
  // The caller's old blocks are freed only after both new ones exist, so every failure above
  // leaves its handles valid and unchanged.
  if (pd->hDevMode) GlobalFree(pd->hDevMode);
  if (pd->hDevNames) GlobalFree(pd->hDevNames);
  pd->hDevMode = mode;
  pd->hDevNames = names;
  pd->hDC = (pd->Flags & (PD_RETURNIC | PD_RETURNDC)) ? make_info_dc(d, dm) : nullptr;
  return TRUE;
}

DWORD CommDlgExtendedError() { return last_dialog_error; }

namespace platform {

std::vector<print_destination> print_destinations() {
  {
    std::lock_guard<std::mutex> g(test_lock);
    // Returns a copy made under the lock, so another thread may replace the list while the caller
    // still uses its own. The lock is released before CUPS is queried.
    if (test_list) return *test_list;
  }
  return cups_destinations();
}

bool print_pdf_file(const std::u16string& printer, const std::string& title, const std::string& pdf_path) {
  {
    std::lock_guard<std::mutex> g(test_lock);
    if (test_list) {
      for (const print_destination& d : *test_list) {
        if (d.name != printer) continue;
        if (d.output.empty()) return false;
        std::ifstream in(pdf_path, std::ios::binary);
        if (!in) return false;
        std::ofstream out(d.output, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        // Inserting a stream buffer that yields no characters sets the fail bit, so an empty PDF
        // reports false, with the output file already truncated.
        out << in.rdbuf();
        // Closing flushes what is still buffered, so a late write error shows in the result.
        out.close();
        return bool(out);
      }
      return false;
    }
  }
  static const auto print_file = [] {
    void* h = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    return h ? reinterpret_cast<decltype(&cupsPrintFile)>(dlsym(h, "cupsPrintFile")) : nullptr;
  }();
  if (!print_file) return false;
  // cupsPrintFile returns the job's number, or 0 on failure.
  return print_file(to_utf8(printer).c_str(), pdf_path.c_str(), title.c_str(), 0, nullptr) > 0;
}

void set_test_print_destinations(const std::vector<print_destination>* list) {
  std::lock_guard<std::mutex> g(test_lock);
  delete test_list;
  // The list is copied, so the caller may discard its own right after the call.
  test_list = list ? new std::vector<print_destination>(*list) : nullptr;
}

bool media_size(const std::string& media, int& width, int& length) {
  // Self-describing: "class_name_WxHunit", the unit "mm" or "in".
  const size_t last = media.rfind('_');
  if (last != std::string::npos) {
    const std::string dims = media.substr(last + 1);
    const bool mm = dims.size() > 2 && dims.compare(dims.size() - 2, 2, "mm") == 0;
    const bool in = dims.size() > 2 && dims.compare(dims.size() - 2, 2, "in") == 0;
    const size_t x = dims.find('x');
    if ((mm || in) && x != std::string::npos && x > 0) {
      // The unit contains no x, so the length cannot underflow. "210x297mm" has 9 characters with
      // the x at 3: the width is "210" and the length the 3 characters "297".
      const std::string w = dims.substr(0, x), l = dims.substr(x + 1, dims.size() - x - 3);
      char* end_w = nullptr;
      char* end_l = nullptr;
      const double wv = std::strtod(w.c_str(), &end_w), lv = std::strtod(l.c_str(), &end_l);
      // Both numbers must be used up entirely. An empty one parses as 0 and fails the test above
      // zero; the upper limit keeps the scaled value, at most 254 million, within an int.
      if (end_w && !*end_w && end_l && !*end_l && wv > 0 && lv > 0 && wv < 100000 && lv < 100000) {
        // Inches are scaled by 2540, so "na_letter_8.5x11in" gives 21590 by 27940, the same as the
        // legacy "Letter".
        const double scale = mm ? 100.0 : 2540.0;
        width = int(std::lround(wv * scale));
        length = int(std::lround(lv * scale));
        return true;
      }
    }
  }
  static const struct {
    const char* name;
    int width, length;
  } legacy[] = {
      {"A3", 29700, 42000},     {"A4", 21000, 29700},    {"A5", 14800, 21000},      {"B5", 17600, 25000},
      {"Letter", 21590, 27940}, {"Legal", 21590, 35560}, {"Tabloid", 27940, 43180}, {"Executive", 18415, 26670},
  };
  // Also reached by names whose size part did not parse. Case is ignored, and without a match
  // width and length are left untouched.
  for (const auto& m : legacy)
    if (strcasecmp(media.c_str(), m.name) == 0) {
      width = m.width;
      length = m.length;
      return true;
    }
  return false;
}

// Null removes the chooser; PrintDlgW then acts as cancelled unless PD_RETURNDEFAULT is set.
void set_printer_chooser(printer_chooser c) { chooser = c; }

}  // namespace platform
