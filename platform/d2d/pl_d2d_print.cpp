#include "platform/d2d/pl_d2d_print.h"

#include <cairo-pdf.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "platform/base/pl_text.h"
#include "platform/d2d/pl_d2d_private.h"
#include "platform/print/pl_print_package.h"

namespace platform::d2d {

namespace {

constexpr double points_per_dip = 72.0 / 96.0;
constexpr double default_raster_dpi = 150.0;

class print_control final : public counted, public ID2D1PrintControl {
 public:
  print_control(factory_impl* f, IPdfDocumentPackageTarget* target, double raster_dpi)
      : _factory(f), _target(target), _raster_dpi(raster_dpi) {}
  PL_D2D_UNKNOWN
  void* find(REFIID riid) {
    if (riid == IUnknown::iid || riid == ID2D1PrintControl::iid) return static_cast<ID2D1PrintControl*>(this);
    return nullptr;
  }

  HRESULT AddPage(ID2D1CommandList* list, D2D1_SIZE_F size, IStream*, D2D1_TAG* tag1, D2D1_TAG* tag2) override {
    if (tag1) *tag1 = 0;
    if (tag2) *tag2 = 0;
    if (_closed) return D2DERR_WRONG_STATE;
    auto* l = dynamic_cast<command_list_impl*>(list);
    if (!l) return E_INVALIDARG;
    if (l->owner() != _factory) return D2DERR_WRONG_FACTORY;
    if (!l->closed()) return D2DERR_WRONG_STATE;
    if (!(size.width > 0 && size.height > 0 && size.width <= d2d_print_max_page_side &&
          size.height <= d2d_print_max_page_side))
      return E_INVALIDARG;
    const double w = size.width * points_per_dip, h = size.height * points_per_dip;
    if (!_surface) {
      if (!open_file(w, h)) return E_FAIL;
    } else {
      cairo_pdf_surface_set_size(_surface, w, h);
    }
    // The page is the list's area of the page size, painted as a
    // subsurface: cairo's PDF surface emits it as a form of those bounds.
    // Painted any other way (the list itself, or a recording of the page
    // it was replayed into) it makes a copy of the page's commands that it
    // never frees, about 9 KB a page of text. It replays its sources only
    // when the file is finished, so the lists are held until then.
    cairo_surface_t* page = cairo_surface_create_for_rectangle(l->surface(), 0, 0, size.width, size.height);
    cairo_t* cr = cairo_create(_surface);
    cairo_scale(cr, points_per_dip, points_per_dip);
    cairo_set_source_surface(cr, page, 0, 0);
    cairo_paint(cr);
    cairo_show_page(cr);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(page);
    if (!ok || cairo_surface_status(_surface) != CAIRO_STATUS_SUCCESS) return E_FAIL;
    _lists.emplace_back(list);
    ++_pages;
    return S_OK;
  }

  HRESULT Close() override {
    if (_closed) return D2DERR_WRONG_STATE;
    _closed = true;
    if (!_surface) return S_OK;
    cairo_surface_finish(_surface);
    const bool ok = cairo_surface_status(_surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(_surface);
    _surface = nullptr;
    _lists.clear();
    const HRESULT hr = ok && _pages ? _target->SubmitPdf(_path.c_str()) : (ok ? S_OK : E_FAIL);
    remove_file();
    return hr;
  }

 private:
  ~print_control() override {
    if (_surface) cairo_surface_destroy(_surface);
    _lists.clear();
    remove_file();
  }

  // The job's file never has a name in a folder (a file of the temporary
  // folder opened without one, else one named and unlinked at once), so
  // that a job killed half way leaves nothing behind; cairo and the package
  // target reach it through "/proc/self/fd/<fd>" while it is open.
  bool open_file(double w, double h) {
    const char* tmp = getenv("TMPDIR");
    const std::string dir = tmp && tmp[0] == '/' ? tmp : "/tmp";
    _fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (_fd < 0) {
      std::string named = dir + "/dravin-job-XXXXXX.pdf";
      _fd = mkostemps(named.data(), 4, O_CLOEXEC);
      if (_fd < 0) return false;
      unlink(named.c_str());
    }
    _path = "/proc/self/fd/" + std::to_string(_fd);
    _surface = cairo_pdf_surface_create(_path.c_str(), w, h);
    if (cairo_surface_status(_surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(_surface);
      _surface = nullptr;
      remove_file();
      return false;
    }
    cairo_surface_set_fallback_resolution(_surface, _raster_dpi, _raster_dpi);
    const std::string title = to_utf8(_target->JobName());
    if (!title.empty()) cairo_pdf_surface_set_metadata(_surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    return true;
  }

  void remove_file() {
    if (_fd >= 0) close(_fd);
    _fd = -1;
    _path.clear();
  }

  factory_impl* _factory;
  ref<IPdfDocumentPackageTarget> _target;
  double _raster_dpi;
  cairo_surface_t* _surface = nullptr;
  int _fd = -1;
  std::string _path;
  std::vector<ref<ID2D1CommandList>> _lists;
  int _pages = 0;
  bool _closed = false;
};

}  // namespace

HRESULT device_impl::CreatePrintControl(IWICImagingFactory*, IPrintDocumentPackageTarget* target,
                                        const D2D1_PRINT_CONTROL_PROPERTIES* properties, ID2D1PrintControl** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!target) return E_INVALIDARG;
  IPdfDocumentPackageTarget* pdf = nullptr;
  const HRESULT hr = target->GetPackageTarget(ID_DOCUMENTPACKAGETARGET_PDF, IPdfDocumentPackageTarget::iid,
                                              reinterpret_cast<void**>(&pdf));
  if (FAILED(hr) || !pdf) return FAILED(hr) ? hr : E_NOINTERFACE;
  double dpi = default_raster_dpi;
  const platform::print_ticket& t = pdf->Ticket();
  if (properties && properties->rasterDPI > 0 && std::isfinite(properties->rasterDPI))
    dpi = properties->rasterDPI;
  else if (t.dpi_x > 0)
    dpi = t.dpi_x;
  auto* c = new (std::nothrow) print_control(owner(), pdf, dpi);
  pdf->Release();
  if (!c) return E_OUTOFMEMORY;
  *out = c;
  return S_OK;
}

}  // namespace platform::d2d
