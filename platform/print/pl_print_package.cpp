/*
 * Makes one object per print job and delivers a finished PDF through it. The factory checks the
 * printer name and parses the ticket before it builds a target, so bad input fails at creation and
 * not at submission. The caller asks the target for its PDF interface and submits a file path; the
 * file goes to the named printer, or is copied into the stream given at creation. Cancelling sets
 * a flag on the target which a submission tests first and which nothing here clears.
 */
#include "platform/print/pl_print_package.h"

#include <fstream>
#include <new>
#include <vector>

#include "platform/base/pl_memory.h"
#include "platform/base/pl_text.h"
#include "platform/com/pl_com_object.h"

namespace {

// Equal to the bound read_print_ticket puts on its text, 65536 bytes, so both steps agree on the
// largest ticket.
constexpr size_t ticket_limit = 64 * 1024;

class package_target final : public platform::com_object<IPrintDocumentPackageTarget, IPdfDocumentPackageTarget> {
 public:
  package_target(std::u16string printer, std::u16string job, IStream* output, const platform::print_ticket& t)
      : _printer(std::move(printer)), _job(std::move(job)), _output(output), _ticket(t) {
    // The target keeps its own reference until its destructor, since the caller may release the
    // stream right after creation.
    if (_output) _output->AddRef();
  }

  void* find(REFIID riid) override {
    // Both bases derive from IUnknown, so a direct conversion would be ambiguous; one fixed base
    // answers for it.
    if (riid == IUnknown::iid || riid == IPrintDocumentPackageTarget::iid)
      return static_cast<IPrintDocumentPackageTarget*>(this);
    if (riid == IPdfDocumentPackageTarget::iid) return static_cast<IPdfDocumentPackageTarget*>(this);
    return nullptr;
  }

  HRESULT GetPackageTargetTypes(UINT* count, GUID** types) override {
    if (!count || !types) return E_POINTER;
    *count = 0;
    *types = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!*types) return E_OUTOFMEMORY;
    (*types)[0] = ID_DOCUMENTPACKAGETARGET_PDF;
    *count = 1;
    return S_OK;
  }
  HRESULT GetPackageTarget(REFGUID type, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!(type == ID_DOCUMENTPACKAGETARGET_PDF)) return E_NOINTERFACE;
    if (!(riid == IPdfDocumentPackageTarget::iid || riid == IUnknown::iid)) return E_NOINTERFACE;
    *out = static_cast<IPdfDocumentPackageTarget*>(this);
    // The pointer handed out is this same object, so the caller gets a reference to release.
    AddRef();
    return S_OK;
  }
  HRESULT Cancel() override {
    _cancelled = true;
    return S_OK;
  }

  const std::u16string& JobName() override { return _job; }
  const platform::print_ticket& Ticket() override { return _ticket; }
  HRESULT SubmitPdf(const char* path) override {
    if (_cancelled) return E_ABORT;
    if (!path) return E_POINTER;
    if (!_output) return platform::print_pdf_file(_printer, platform::to_utf8(_job), path) ? S_OK : E_FAIL;
    std::ifstream in(path, std::ios::binary);
    if (!in) return E_FAIL;
    std::vector<char> chunk(64 * 1024);
    // A short last read ends the loop but still leaves its bytes in gcount, so they are written
    // first: 100000 bytes come as 65536 and then 34464. An empty file, or one that fills its last
    // chunk exactly, ends with a read of nothing.
    while (in) {
      in.read(chunk.data(), std::streamsize(chunk.size()));
      const ULONG got = ULONG(in.gcount());
      if (!got) break;
      ULONG done = 0;
      if (FAILED(_output->Write(chunk.data(), got, &done)) || done != got) return E_FAIL;
    }
    // Reaching the end sets failbit as well, so badbit alone tells a read error.
    return in.bad() ? E_FAIL : S_OK;
  }

 private:
  ~package_target() override {
    if (_output) _output->Release();
  }
  std::u16string _printer, _job;
  IStream* _output;
  platform::print_ticket _ticket;
  bool _cancelled = false;
};

class package_target_factory final : public platform::com_object<IPrintDocumentPackageTargetFactory> {
 public:
  void* find(REFIID riid) override {
    if (riid == IUnknown::iid || riid == IPrintDocumentPackageTargetFactory::iid)
      return static_cast<IPrintDocumentPackageTargetFactory*>(this);
    return nullptr;
  }

  HRESULT CreateDocumentPackageTargetForPrintJob(const WCHAR* printer, const WCHAR* job, IStream* output,
                                                 IStream* ticket, IPrintDocumentPackageTarget** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // A job written into the caller's stream reaches no printer, so it
    // needs none.
    if (!printer && !output) return E_PRINTER_NAME;
    const std::u16string name(printer ? printer : u"");
    // The name is looked up only when a printer will be used; with a stream an unknown name is
    // accepted.
    if (!output && !platform::is_print_destination(name)) return E_PRINTER_NAME;
    platform::print_ticket t;
    if (ticket) {
      std::string text;
      if (!platform::read_stream(ticket, text, ticket_limit) || !platform::read_print_ticket(text, t))
        return E_INVALIDARG;
    }
    *out = new (std::nothrow) package_target(name, job ? std::u16string(job) : std::u16string(), output, t);
    // No AddRef here: the reference the object starts with becomes the caller's.
    return *out ? S_OK : E_OUTOFMEMORY;
  }

 private:
  ~package_target_factory() override = default;
};

HRESULT make_factory(REFIID riid, void** out) {
  auto* f = new (std::nothrow) package_target_factory;
  if (!f) return E_OUTOFMEMORY;
  const HRESULT hr = f->QueryInterface(riid, out);
  // Drops the creating reference. After a successful query the caller's own keeps the factory
  // alive; after a failed one the factory ends here.
  f->Release();
  return hr;
}

}  // namespace

namespace platform {

void register_print_document_classes() {
  register_com_class(CLSID_PrintDocumentPackageTargetFactory, CLSCTX_INPROC_SERVER, &make_factory);
}

}  // namespace platform
