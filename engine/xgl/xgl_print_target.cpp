#include "engine/xgl/xgl_print_target.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "engine/tool/tl_ustring.h"
#include "platform/print/pl_print.h"

#include <cairo-pdf.h>

#include "engine/tool/tl_ustring.h"
#include "engine/xgl/xgl_canvas.h"
#include "engine/xgl/xgl_graphics.h"

namespace xgl {

bool pdf_print_target::print(const tool::ustring& job_name, const gool::page_painter& painter) {
  gool::geom::size_t<float> page, scale;
  if (!painter || !page_geometry(page, scale)) return false;
  // PDF pages are measured in points: 72 to the inch against 96 pixels.
  const double points = 72.0 / 96.0;
  cairo_surface_t* surface = cairo_pdf_surface_create(_path.c_str(), page.x * points, page.y * points);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  const tool::string title = tool::to_utf8(job_name);
  if (title.length()) cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  {
    canvas c(surface);
    tool::handle<graphics> gfx = new graphics(true, &c);
    gfx->set_box(gool::recti(0, 0, int(page.x + 0.5f), int(page.y + 0.5f)));
    c.scale(float(points), float(points));
    for (int n = 1;; ++n) {
      // Each page starts from the same transform: a scale left over from
      // the page before would compound.
      const gool::affine_mtx saved = gfx->get_transform();
      gfx->scale(scale.x, scale.y, 0, 0);
      const bool more = painter(gfx, n);
      gfx->unwind();
      gfx->set_transform(saved);
      cairo_show_page(c.context());
      if (!more) break;
    }
    gfx = nullptr;
  }
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

bool printer_print_target::print(const tool::ustring& job_name, const gool::page_painter& painter) {
  char path[] = "/tmp/dravin-print-XXXXXX.pdf";
  const int fd = mkstemps(path, 4);
  if (fd < 0) return false;
  close(fd);
  pdf_print_target pdf{tool::string(path)};
  pdf.printer_name = printer_name;
  pdf.dpi = dpi;
  pdf.paper_size = paper_size;
  pdf.page_size = page_size;
  pdf.page_rect = page_rect;
  const bool made = pdf.print(job_name, painter);
  const bool taken = made && platform::print_pdf_file(std::u16string(printer_name.c_str(), printer_name.length()),
                                                      std::string(tool::to_utf8(job_name).c_str()), path);
  unlink(path);
  return taken;
}

}  // namespace xgl
