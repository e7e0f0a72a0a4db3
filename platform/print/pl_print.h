// Printers: the spooler's list, the default printer, the print setup
// choice and information contexts of a printer, over CUPS.
//
// The destinations come from libcups (loaded at first use; without it, or
// without a scheduler to answer, there are no printers), or from the list
// a test puts in their place (platform::set_test_print_destinations). Each
// destination is a printer: its name (with "/instance" for an instance),
// whether it is the default and shared, its "printer-info" as the comment
// and "printer-location", and its default medium and resolution. A
// medium is a self-describing PWG name ("iso_a4_210x297mm",
// "na_letter_8.5x11in") or one of a few legacy names (A3, A4, A5, B5,
// Letter, Legal, Tabloid, Executive); an unknown one is A4. A resolution
// the printer does not tell is 300 dots per inch.
//
// DEVMODEW records carry this build's size in dmSize and no driver bytes;
// they hold the printer's name, the paper's width and length in tenths of
// a millimetre, the resolution (dmPrintQuality across, dmYResolution down)
// and the medium's name (dmFormName), with dmFields saying so. Names longer
// than the record's 31 units are cut there.
//
// An information context (CreateDCW, or PrintDlgW with PD_RETURNIC or
// PD_RETURNDC) answers GetDeviceCaps (platform/display) for a printer:
// the resolution, the physical page in dots, the printable area's offset
// from the page's corner (the medium's margins, none when not told), the
// printable area in dots and millimetres. DeleteDC (platform/gdi) ends it.
// Nothing here prints.
//
// PrintDlgW shows no dialog of its own: with PD_RETURNDEFAULT it takes the
// default printer (the first when none is marked); with PD_PRINTSETUP it
// asks the chooser the engine installs (platform::set_printer_chooser: a
// list of the printers, the default first); without a chooser the dialog
// counts as cancelled.
//
// Any thread; the destinations are read afresh by every call.
#pragma once

#include <string>
#include <vector>

#include "platform/base/pl_types.h"
#include "platform/display/pl_display.h"
#include "platform/gdi/pl_gdi.h"
#include "platform/kernel/pl_global_memory.h"
#include "platform/window/pl_window.h"

constexpr int CCHDEVICENAME = 32, CCHFORMNAME = 32;

constexpr DWORD DM_PAPERLENGTH = 0x4, DM_PAPERWIDTH = 0x8, DM_PRINTQUALITY = 0x400, DM_YRESOLUTION = 0x2000,
                DM_FORMNAME = 0x10000;

struct DEVMODEW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  int16_t dmOrientation;
  int16_t dmPaperSize;
  int16_t dmPaperLength;
  int16_t dmPaperWidth;
  int16_t dmScale;
  int16_t dmCopies;
  int16_t dmDefaultSource;
  int16_t dmPrintQuality;
  int16_t dmColor;
  int16_t dmDuplex;
  int16_t dmYResolution;
  int16_t dmTTOption;
  int16_t dmCollate;
  WCHAR dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmNup;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};

constexpr DWORD PRINTER_ENUM_LOCAL = 0x2, PRINTER_ENUM_CONNECTIONS = 0x4;
constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x4, PRINTER_ATTRIBUTE_SHARED = 0x8, PRINTER_ATTRIBUTE_LOCAL = 0x40;

struct PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  DEVMODEW* pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  void* pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD PrinterStatus;  // Status (Xlib takes that name for a macro)
  DWORD cJobs;
  DWORD AveragePPM;
};

// Level 2 only (else ERROR_INVALID_LEVEL, 124), any flags, no server
// name (else ERROR_INVALID_NAME, 123): the printers as PRINTER_INFO_2W records
// followed by their strings and DEVMODEW records, all in the caller's
// buffer. *needed gets the bytes wanted; a buffer short of them fails with
// ERROR_INSUFFICIENT_BUFFER (122) and *returned 0. The port is the destination's
// name, the driver "CUPS"; only the share name of a shared printer is set.
BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned);
// The default printer's name, zero-terminated: *size in characters holds
// the room given and gets what is needed; ERROR_INSUFFICIENT_BUFFER when
// that is more (122), ERROR_FILE_NOT_FOUND (2) when there is no default
// printer.
BOOL GetDefaultPrinterW(LPWSTR buffer, DWORD* size);

// An information context of the printer named `device` (its DEVMODEW when
// given, else its defaults; the driver and port are not read); null for a
// name that is no printer.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* devmode);

constexpr int PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113;

struct DEVNAMES {
  WORD wDriverOffset;  // offsets in characters from the record's start
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};
constexpr WORD DN_DEFAULTPRN = 0x1;

struct PRINTDLGW {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  void* lpfnPrintHook;
  void* lpfnSetupHook;
  LPCWSTR lpPrintTemplateName;
  LPCWSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
};

constexpr DWORD PD_PRINTSETUP = 0x40, PD_RETURNDC = 0x100, PD_RETURNIC = 0x200, PD_RETURNDEFAULT = 0x400;
constexpr DWORD CDERR_STRUCTSIZE = 0x1, CDERR_INITIALIZATION = 0x2, PDERR_NODEVICES = 0x1007,
                PDERR_NODEFAULTPRN = 0x1008;

// The print setup choice (see above): TRUE with hDevMode (a DEVMODEW),
// hDevNames (a DEVNAMES record followed by the driver, device and port
// names) as new global memory blocks and, when asked for, hDC as an
// information context. FALSE when cancelled (CommDlgExtendedError 0), for
// a record of another size (CDERR_STRUCTSIZE), without printers
// (PDERR_NODEVICES) or without a default for PD_RETURNDEFAULT
// (PDERR_NODEFAULTPRN, only when the list is empty).
BOOL PrintDlgW(PRINTDLGW* pd);
// The reason of the calling thread's last PrintDlgW failure; 0 after a
// success or a cancel.
DWORD CommDlgExtendedError();

namespace platform {

struct print_destination {
  std::u16string name;
  bool is_default = false;
  bool shared = false;
  std::u16string comment;
  std::u16string location;
  std::string media;         // a PWG or legacy name, empty: not told
  int dpi_x = 0, dpi_y = 0;  // 0: not told
  // The printable area's margins in hundredths of a millimetre.
  int margin_left = 0, margin_top = 0, margin_right = 0, margin_bottom = 0;
  // A test destination's jobs: the file each job's PDF replaces (empty:
  // the destination takes no job).
  std::string output;
};

// The printers in the order the source lists them.
std::vector<print_destination> print_destinations();
// With a list, the printers are those of the list alone (CUPS is not
// asked); null goes back to CUPS.
void set_test_print_destinations(const std::vector<print_destination>* list);

// Hands a finished PDF to the printer named `printer` as a job of that
// title: a test destination writes it to its output file, any other
// printer gets it through the scheduler (cupsPrintFile). True when the job
// was taken; false for an unknown printer, without a scheduler, or when
// the file cannot be read or written.
bool print_pdf_file(const std::u16string& printer, const std::string& title, const std::string& pdf_path);

// A medium's size in hundredths of a millimetre; false for a name that is
// neither self-describing nor a known legacy name.
bool media_size(const std::string& media, int& width, int& length);

// Asks the user for one of the printers (names in the order given, the
// default first) while `owner` waits: true with the chosen index, false
// when cancelled.
using printer_chooser = bool (*)(HWND owner, const std::vector<std::u16string>& names, int& chosen);
void set_printer_chooser(printer_chooser chooser);

}  // namespace platform
