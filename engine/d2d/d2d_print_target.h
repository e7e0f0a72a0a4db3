// d2d::d2d_print_target: prints a job through the Direct2D device. The
// printer's settings record becomes the job's print ticket (the ticket
// functions of "prntvpt.dll", bound at first use), a print-document
// package target is made for the job on the printer, and a print control
// over it takes the pages: each page is recorded into a command list of
// one device context, through one d2d::dx_surface_graphics, and added at
// the page size in device-independent pixels (page_geometry). The painter
// draws in printer pixels: the graphics is scaled onto the page for each
// page and its transform put back after it, so every page is drawn at the
// same scale. Closing the control hands the job to the printer (a PDF for
// a CUPS queue or a test destination's file, platform/d2d/pl_d2d_print.h),
// or, while `output_file` is set, writes it to that file: such a job
// needs no printer, and without a settings record it has no ticket.
//
// False without a Direct2D application with the 1.1 factory or its
// device, when the ticket, package target, print control or device
// context cannot be had (no job is started then), without a resolution
// or page size, when the last page's list or submission failed, when
// the control does not close, or when the output file is not written. A list that cannot be made ends the job:
// the pages added before are still handed over.
//
// UI thread; the painter runs inside print.
#pragma once

#include "engine/gool/gool_print_target.h"
#include "engine/tool/tl_com.h"
#include "platform/com/pl_stream.h"
#include "platform/print/pl_print_ticket.h"

namespace d2d {

// The three ticket functions a job needs.
struct print_ticket_functions {
  HRESULT (*open)(const WCHAR*, DWORD, HPTPROVIDER*) = nullptr;
  HRESULT (*close)(HPTPROVIDER) = nullptr;
  HRESULT (*convert)(HPTPROVIDER, ULONG, DEVMODEW*, EPrintTicketScope, IStream*) = nullptr;
};

// The system's (delay-bound; a function the system lacks stays null).
print_ticket_functions system_print_ticket_functions();

// The job-scope ticket of the printer's settings record in a new memory
// stream: E_FAIL when a function is missing, else the first failing
// step's answer (the stream released, the provider closed).
HRESULT make_print_ticket(const print_ticket_functions& fns, const tool::ustring& printer,
                          const tool::array<uint8_t>& devmode, com::asset<IStream>& out);

class d2d_print_target : public gool::print_target {
 public:
  bool print(const tool::ustring& job_name, const gool::page_painter& painter) override;
  // print with the given ticket functions.
  bool print_with(const print_ticket_functions& fns, const tool::ustring& job_name, const gool::page_painter& painter);
};

}  // namespace d2d
