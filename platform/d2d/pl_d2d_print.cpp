#include "platform/d2d/pl_d2d_print.h"

#include <cairo-pdf.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// A link annotation of the PDF page over the link's area (dips scaled to
// points). The URL is quoted in cairo's attribute text with its quotes and
// backslashes escaped, so that no URL can add attributes.
void tag_link(cairo_t* cr, const command_list_impl::link& k) {
  std::string attrs = "uri='";
  for (char ch : k.url) {
    if (ch == '\'' || ch == '\\') attrs.push_back('\\');
    attrs.push_back(ch);
  }
  char rect[160];
  snprintf(rect, sizeof rect, "' rect=[%.3f %.3f %.3f %.3f]", k.area.left * points_per_dip, k.area.top * points_per_dip,
           (k.area.right - k.area.left) * points_per_dip, (k.area.bottom - k.area.top) * points_per_dip);
  attrs += rect;
  cairo_tag_begin(cr, CAIRO_TAG_LINK, attrs.c_str());
  cairo_tag_end(cr, CAIRO_TAG_LINK);
}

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
    // The page is the list itself, clipped to the page's bounds. A
    // subsurface of the list's bounds would be cheaper (cairo's PDF surface
    // frees it with the file, where a recorded source leaves it a copy of
    // the page's commands it never frees, about 9 KB a page of text), but
    // cairo 1.16 takes a subsurface of a recording for the recording itself
    // in one of its checks and reads past the subsurface's end, which
    // crashes when that object ends a mapped region. cairo replays its
    // sources only when the file is finished, so the lists are held until
    // then.
    cairo_t* cr = cairo_create(_surface);
    cairo_scale(cr, points_per_dip, points_per_dip);
    cairo_rectangle(cr, 0, 0, size.width, size.height);
    cairo_clip(cr);
    cairo_set_source_surface(cr, l->surface(), 0, 0);
    cairo_paint(cr);
    for (const command_list_impl::link& k : l->links) tag_link(cr, k);
    cairo_show_page(cr);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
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

namespace platform {

bool d2d_mark_link(ID2D1DeviceContext* context, const D2D1_RECT_F& area, const char* url) {
  if (!context || !url || !*url || !(area.right > area.left) || !(area.bottom > area.top)) return false;
  ID2D1Image* target = nullptr;
  context->GetTarget(&target);
  auto* list = target ? dynamic_cast<d2d::command_list_impl*>(target) : nullptr;
  const bool open = list && !list->closed();
  if (open) {
    D2D1_MATRIX_3X2_F m{1, 0, 0, 1, 0, 0};
    context->GetTransform(&m);
    float lo_x = 1e30f, lo_y = 1e30f, hi_x = -1e30f, hi_y = -1e30f;
    for (float x : {area.left, area.right})
      for (float y : {area.top, area.bottom}) {
        const float dx = x * m._11 + y * m._21 + m._31, dy = x * m._12 + y * m._22 + m._32;
        lo_x = std::min(lo_x, dx), hi_x = std::max(hi_x, dx);
        lo_y = std::min(lo_y, dy), hi_y = std::max(hi_y, dy);
      }
    list->links.push_back({D2D1_RECT_F{lo_x, lo_y, hi_x, hi_y}, url});
  }
  if (target) target->Release();
  return open;
}

}  // namespace platform
