#include "engine/d2d/d2d_print_target.h"

#include <cstdio>
#include <string>

#include "engine/d2d/d2d_application.h"
#include "engine/d2d/d2d_bitmap_graphics.h"
#include "engine/tool/tl_assert.h"
#include "engine/win/win_globals.h"
#include "platform/d2d/pl_d2d_print.h"
#include "platform/print/pl_print_package.h"

namespace d2d {

print_ticket_functions system_print_ticket_functions() {
  print_ticket_functions f;
  if (mswin::dl::PTOpenProvider.is_available()) f.open = mswin::dl::PTOpenProvider.get();
  if (mswin::dl::PTCloseProvider.is_available()) f.close = mswin::dl::PTCloseProvider.get();
  if (mswin::dl::PTConvertDevModeToPrintTicket.is_available())
    f.convert = mswin::dl::PTConvertDevModeToPrintTicket.get();
  return f;
}

HRESULT make_print_ticket(const print_ticket_functions& fns, const tool::ustring& printer,
                          const tool::array<uint8_t>& devmode, com::asset<IStream>& out) {
  out.reset();
  if (!fns.open || !fns.close || !fns.convert) return E_FAIL;
  com::asset<IStream> stream;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return hr;
  HPTPROVIDER provider = nullptr;
  hr = fns.open(printer.c_str(), 1, &provider);
  if (SUCCEEDED(hr)) {
    // The record is handed over as bytes; the converter checks its sizes
    // against the count given.
    hr = fns.convert(provider, ULONG(devmode.size()), reinterpret_cast<DEVMODEW*>(devmode.head()), kPTJobScope,
                     stream.get());
  }
  if (provider) fns.close(provider);
  if (SUCCEEDED(hr)) out = stream;
  return hr;
}

namespace {

// The stream's bytes as the file at `path` (replacing it); false when the
// stream cannot be read or the file not written whole.
bool write_job_file(IStream* bytes, const tool::string& path) {
  std::string pdf;
  if (!platform::read_stream(bytes, pdf, pdf.max_size())) return false;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = fwrite(pdf.data(), 1, pdf.size(), f) == pdf.size();
  return fclose(f) == 0 && written;
}

}  // namespace

bool d2d_print_target::print(const tool::ustring& job_name, const gool::page_painter& painter) {
  return print_with(system_print_ticket_functions(), job_name, painter);
}

bool d2d_print_target::print_with(const print_ticket_functions& fns, const tool::ustring& job_name,
                                  const gool::page_painter& painter) {
  gool::application* process_app = gool::app();
  if (!painter || !tool::is_of_class<application>(process_app)) return false;
  auto* a = static_cast<application*>(process_app);
  if (!a->d2d_factory1) return false;

  // A job for a file goes into a memory stream first, and the file is
  // written once the job closed whole; without a printer's settings it
  // has no ticket (the page sizes say the paper).
  const bool to_file = output_file.length() > 0;
  com::asset<IStream> ticket, file_bytes;
  HRESULT hr = to_file && !devmode.size() ? S_OK : make_print_ticket(fns, printer_name, devmode, ticket);
  if (SUCCEEDED(hr) && to_file) hr = CreateStreamOnHGlobal(nullptr, TRUE, &file_bytes);
  com::asset<IPrintDocumentPackageTargetFactory> factory;
  com::asset<IPrintDocumentPackageTarget> target;
  if (SUCCEEDED(hr)) {
    hr = CoCreateInstance(CLSID_PrintDocumentPackageTargetFactory, nullptr, CLSCTX_INPROC_SERVER,
                          IPrintDocumentPackageTargetFactory::iid, factory.out());
    TOOL_ASSERT(hr != CO_E_NOTINITIALIZED);
    if (SUCCEEDED(hr))
      hr = factory->CreateDocumentPackageTargetForPrintJob(printer_name.c_str(), job_name.c_str(), file_bytes.get(),
                                                           ticket.get(), &target);
  }
  ID2D1Device* device = a->d2d_device();
  if (!device) return false;
  com::asset<ID2D1PrintControl> control;
  if (SUCCEEDED(hr)) hr = device->CreatePrintControl(nullptr, target.get(), nullptr, &control);
  com::asset<ID2D1DeviceContext> context;
  if (SUCCEEDED(hr)) hr = device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context);
  tool::handle<dx_surface_graphics> gfx;
  if (SUCCEEDED(hr)) {
    gfx = new dx_surface_graphics(true);
    gfx->set_target(context.get());
  }
  gool::geom::size_t<float> page, scale;
  if (FAILED(hr) || !page_geometry(page, scale)) return false;

  for (int n = 1;; ++n) {
    com::asset<ID2D1CommandList> list;
    hr = context->CreateCommandList(&list);
    if (FAILED(hr)) break;
    context->SetTarget(list.get());
    context->BeginDraw();
    gfx->reset_state();
    // Each page starts from the same transform: a scale left over from
    // the page before would compound.
    const gool::affine_mtx saved = gfx->get_transform();
    gfx->scale(scale.x, scale.y, 0, 0);
    const bool more = painter(gfx, n);
    gfx->unwind();
    gfx->set_transform(saved);
    context->EndDraw(nullptr, nullptr);
    list->Close();
    context->SetTarget(nullptr);
    hr = control->AddPage(list.get(), D2D1_SIZE_F{page.x, page.y}, nullptr, nullptr, nullptr);
    if (FAILED(hr) || !more) break;
  }
  const HRESULT closed = control->Close();
  gfx = nullptr;
  if (FAILED(hr) || FAILED(closed)) return false;
  return !to_file || write_job_file(file_bytes.get(), output_file);
}

}  // namespace d2d
