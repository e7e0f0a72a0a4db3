// Print tickets: the settings of a print job as a stream of text, made
// from a printer's DEVMODEW record (PTOpenProvider, PTConvertDevModeToPrintTicket,
// PTCloseProvider; the module table serves them as "prntvpt.dll").
//
// A ticket of this layer is a short XML text of its own:
//   <PrintTicket printer="NAME" scope="job">
//     <PageMediaSize width="210000" height="297000"/>   (micrometres)
//     <PageResolution x="300" y="300"/>                 (dots per inch)
//   </PrintTicket>
// with the medium only when the record tells its width and length, and the
// resolution only when it tells a positive print quality (the vertical
// resolution defaults to it). The printer's name is escaped as XML text.
//
// Providers are handles of this layer, checked on every call (E_HANDLE for
// one that is not open). Any thread; a provider is used by one at a time.
#pragma once

#include <string>

#include "platform/com/pl_stream.h"
#include "platform/print/pl_print.h"

struct HPTPROVIDER__;
typedef HPTPROVIDER__* HPTPROVIDER;

enum EPrintTicketScope : int32_t {
  kPTPageScope = 0,
  kPTDocumentScope = 1,
  kPTJobScope = 2,
};

constexpr HRESULT E_HANDLE = HRESULT(0x80070006u);
// HRESULT_FROM_WIN32(ERROR_INVALID_PRINTER_NAME)
constexpr HRESULT E_PRINTER_NAME = HRESULT(0x80070709u);

// A provider for the printer (one of platform::print_destinations) in
// ticket version 1: S_OK with *provider set; E_POINTER without `provider`,
// E_INVALIDARG for another version, E_PRINTER_NAME for a name that is no
// printer.
HRESULT PTOpenProvider(const WCHAR* printer, DWORD version, HPTPROVIDER* provider);
// Ends the provider: S_OK, or E_HANDLE.
HRESULT PTCloseProvider(HPTPROVIDER provider);
// Writes the ticket of the record in the scope to the stream at its
// position. E_HANDLE for a closed provider; E_POINTER without a record or
// stream; E_INVALIDARG for an unknown scope, a record whose dmSize is
// shorter than its resolution fields, or whose dmSize and dmDriverExtra
// are more than the `size` bytes given; else the stream's failure.
HRESULT PTConvertDevModeToPrintTicket(HPTPROVIDER provider, ULONG size, DEVMODEW* devmode, EPrintTicketScope scope,
                                      IStream* ticket);

namespace platform {

// Whether a printer of the name is among platform::print_destinations.
bool is_print_destination(const std::u16string& name);

// What a ticket says; zero for what it does not tell.
struct print_ticket {
  std::u16string printer;
  EPrintTicketScope scope = kPTJobScope;
  int media_width = 0, media_length = 0;  // micrometres
  int dpi_x = 0, dpi_y = 0;
};

std::string write_print_ticket(const print_ticket& t);
// False for text that is not a ticket of this layer (its root element, an
// attribute without its closing quote, a number out of range), and for
// more than 64 KB.
bool read_print_ticket(const std::string& text, print_ticket& out);

}  // namespace platform
