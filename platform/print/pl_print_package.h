// Print-document package targets: where a print job's document goes. The
// factory (CLSID_PrintDocumentPackageTargetFactory in the object table,
// added by platform::register_print_document_classes) makes a target for a
// job on a printer with the job's ticket; the target offers one package
// form, a finished PDF file (ID_DOCUMENTPACKAGETARGET_PDF, served as
// IPdfDocumentPackageTarget), which it hands to the printer
// (platform::print_pdf_file: a CUPS queue, or a test destination's file)
// or, when the job was given an output stream, writes into that stream.
//
// The ticket stream is read once, at the target's creation (at most 64 KB,
// platform/print/pl_print_ticket.h); its medium and resolution are the
// job's settings. Targets are used by one thread at a time.
#pragma once

#include <string>

#include "platform/com/pl_stream.h"
#include "platform/print/pl_print_ticket.h"

constexpr HRESULT E_ABORT = HRESULT(0x80004004u);

// {3f3396fc-acac-47cf-b88c-620f681df13f}
inline constexpr CLSID CLSID_PrintDocumentPackageTargetFactory = {
    0x3f3396fc, 0xacac, 0x47cf, {0xb8, 0x8c, 0x62, 0x0f, 0x68, 0x1d, 0xf1, 0x3f}};
// {baa504dc-f2ea-45fd-99f3-c16c56b969f8}
inline constexpr GUID ID_DOCUMENTPACKAGETARGET_PDF = {
    0xbaa504dc, 0xf2ea, 0x45fd, {0x99, 0xf3, 0xc1, 0x6c, 0x56, 0xb9, 0x69, 0xf8}};

struct IPrintDocumentPackageTarget : IUnknown {
  static constexpr GUID iid = {0x30c05235, 0xe94e, 0x4c2a, {0xa6, 0x08, 0x9e, 0x25, 0x65, 0xad, 0xc6, 0x6a}};
  // The package forms offered (ID_DOCUMENTPACKAGETARGET_PDF alone), in
  // task memory the caller frees (CoTaskMemFree).
  virtual HRESULT GetPackageTargetTypes(UINT* count, GUID** types) = 0;
  // The target of the form, asked for the interface: E_NOINTERFACE for a
  // form not offered or an interface the form has not.
  virtual HRESULT GetPackageTarget(REFGUID type, REFIID riid, void** out) = 0;
  // The job goes nowhere: a later submission answers E_ABORT.
  virtual HRESULT Cancel() = 0;
};

struct IPrintDocumentPackageTargetFactory : IUnknown {
  static constexpr GUID iid = {0x2ad32e81, 0x9788, 0x4501, {0x88, 0xa3, 0xbd, 0x43, 0x1a, 0x1d, 0x78, 0x3d}};
  // A target for the job `job` (null: an unnamed job) on `printer`.
  // E_POINTER without `out`; E_PRINTER_NAME for a name that is no printer
  // (any name, or none, will do for a job given an output stream);
  // E_INVALIDARG for a ticket stream that holds no ticket of this layer.
  virtual HRESULT CreateDocumentPackageTargetForPrintJob(const WCHAR* printer, const WCHAR* job, IStream* output,
                                                         IStream* ticket, IPrintDocumentPackageTarget** out) = 0;
};

// The PDF form of a job's target.
struct IPdfDocumentPackageTarget : IUnknown {
  static constexpr GUID iid = {0x6b0a2c4e, 0x51d3, 0x4c7e, {0x9a, 0x1f, 0x33, 0x0e, 0x8d, 0x52, 0x7b, 0x19}};
  // The job's name and the ticket it was given (empty fields without one).
  virtual const std::u16string& JobName() = 0;
  virtual const platform::print_ticket& Ticket() = 0;
  // Delivers the finished PDF file at `path` (UTF-8): S_OK when the
  // printer or the output stream took it; E_ABORT after Cancel; E_FAIL
  // when it was not taken (or the file cannot be read for a stream).
  virtual HRESULT SubmitPdf(const char* path) = 0;
};

namespace platform {

// Adds the factory class to the object table (in-process).
void register_print_document_classes();

}  // namespace platform
