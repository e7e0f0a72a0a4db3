// The printers and the print target of one of them (mswin::application's
// printer operations), over the spooler's calls of the platform layer.
#include "engine/win/win_printers.h"

#include <algorithm>
#include <cstring>

#include "engine/win/win_application.h"
#include "engine/win/win_globals.h"
#include "engine/win/win_window.h"
#include "platform/print/pl_print.h"

namespace mswin {

namespace {

tool::ustring text_of(const WCHAR* s, size_t room = size_t(-1)) {
  if (!s) return tool::ustring();
  size_t n = 0;
  while (n < room && s[n]) ++n;
  return tool::ustring(s, uint32_t(n));
}

void copy_bytes(tool::array<uint8_t>& to, const void* from, size_t n) {
  to.clear();
  const auto* b = static_cast<const uint8_t*>(from);
  for (size_t i = 0; i < n; ++i) to.push(b[i]);
}

// The target's page from the context's device facts.
void fill_from_context(gool::print_target* t, HDC dc) {
  const int width = GetDeviceCaps(dc, PHYSICALWIDTH), height = GetDeviceCaps(dc, PHYSICALHEIGHT);
  const int off_x = GetDeviceCaps(dc, PHYSICALOFFSETX), off_y = GetDeviceCaps(dc, PHYSICALOFFSETY);
  t->page_size = gool::geom::size_t<int>(width, height);
  t->page_rect = gool::geom::rect_t<int>(-off_x, -off_y, width - off_x, height - off_y);
  t->dpi = gool::geom::size_t<int>(GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY));
}

}  // namespace

tool::array<printer_info> application::printers() {
  tool::array<printer_info> out;
  if (!dl::EnumPrintersW.is_available()) return out;
  WCHAR default_name[1024] = {};
  DWORD room = 1024;
  if (!GetDefaultPrinterW(default_name, &room)) default_name[0] = 0;
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0, count = 0;
  dl::EnumPrintersW.get()(flags, nullptr, 2, nullptr, 0, &needed, &count);
  if (!needed) return out;
  tool::array<uint8_t> block;
  block.size(int(needed));
  std::memset(block.head(), 0, needed);
  if (!dl::EnumPrintersW.get()(flags, nullptr, 2, block.head(), needed, &needed, &count)) return out;
  const auto* list = reinterpret_cast<const PRINTER_INFO_2W*>(block.head());
  const tool::ustring default_printer = text_of(default_name, 1024);
  for (DWORD i = 0; i < count; ++i) {
    const PRINTER_INFO_2W& p = list[i];
    printer_info r;
    if (p.pDevMode) {
      r.id = text_of(p.pDevMode->dmDeviceName, CCHDEVICENAME);
      copy_bytes(r.devmode, p.pDevMode, size_t(p.pDevMode->dmSize) + p.pDevMode->dmDriverExtra);
    }
    r.name = text_of(p.pPrinterName);
    if (p.Attributes & PRINTER_ATTRIBUTE_SHARED) r.share_name = text_of(p.pShareName);
    r.comment = text_of(p.pComment);
    r.location = text_of(p.pLocation);
    const bool is_default = r.name == default_printer;
    r.is_default = is_default ? 1u : 0u;
    if (is_default)
      out.insert(0, r);
    else
      out.push(r);
  }
  return out;
}

tool::handle<gool::print_target> application::select_printer(window* w, const tool::ustring& name) {
  tool::handle<gool::print_target> t;
  create_print_target(t);
  if (!t) return tool::handle<gool::print_target>();
  HDC dc = nullptr;
  if (!name.length()) {
    PRINTDLGW pd{};
    pd.lStructSize = sizeof pd;
    pd.nFromPage = pd.nToPage = pd.nMinPage = pd.nMaxPage = 1;
    if (w && w->handle()) {
      pd.hwndOwner = w->handle();
      pd.Flags = PD_RETURNIC | PD_PRINTSETUP;
    } else {
      pd.Flags = PD_RETURNDEFAULT | PD_RETURNIC;
    }
    if (!PrintDlgW(&pd)) {
      CommDlgExtendedError();
      return tool::handle<gool::print_target>();
    }
    if (pd.hDevMode) {
      copy_bytes(t->devmode, GlobalLock(pd.hDevMode), GlobalSize(pd.hDevMode));
      GlobalUnlock(pd.hDevMode);
    }
    dc = pd.hDC;
    if (pd.hDevNames) {
      const auto* names = static_cast<const WCHAR*>(GlobalLock(pd.hDevNames));
      const size_t units = GlobalSize(pd.hDevNames) / sizeof(WCHAR);
      const WORD at = reinterpret_cast<const DEVNAMES*>(names)->wDeviceOffset;
      if (at < units) t->printer_name = text_of(names + at, units - at);
      GlobalUnlock(pd.hDevNames);
    }
    // The dialog's blocks are the caller's to free.
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
  } else {
    for (const printer_info& p : printers())
      if (p.id == name) {
        t->devmode = p.devmode;
        t->printer_name = p.name;
        DEVMODEW dm{};
        std::memcpy(&dm, p.devmode.head(), std::min(sizeof dm, size_t(p.devmode.length())));
        dc = CreateDCW(nullptr, p.name.c_str(), nullptr, &dm);
        break;
      }
  }
  // A target is answered only with its settings and a context to measure
  // its page by.
  if (t->devmode.size() < int(sizeof(DEVMODEW)) || !dc) {
    if (dc) DeleteDC(dc);
    return tool::handle<gool::print_target>();
  }
  DEVMODEW dm;
  std::memcpy(&dm, t->devmode.head(), sizeof dm);
  t->paper_size = gool::geom::size_t<int>(dm.dmPaperWidth, dm.dmPaperLength);
  fill_from_context(t, dc);
  DeleteDC(dc);
  return t;
}

tool::handle<gool::print_target> application::select_print_target(html::view* owner, const tool::ustring& id) {
  window* w = nullptr;
  for (html::view* v = owner; v && !w; v = v->get_parent()) w = dynamic_cast<window*>(v);
  return select_printer(w, id);
}

tool::array<html::printer_record> application::list_printers() {
  tool::array<html::printer_record> out;
  for (const printer_info& p : printers()) {
    html::printer_record r;
    r.id = p.id;
    r.name = p.name;
    r.share_name = p.share_name;
    r.comment = p.comment;
    r.location = p.location;
    r.is_default = p.is_default.val(0) != 0;
    out.push(r);
  }
  return out;
}

}  // namespace mswin
