#include "engine/xgl/xgl_print_target.h"

#include <fcntl.h>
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
  const tool::string& path = output_file.length() ? output_file : _path;
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), page.x * points, page.y * points);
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

namespace {

// A spool file that never has a name in a folder (a file of the temporary
// folder opened without one, else one named and unlinked at once), so that
// a job killed half way leaves nothing behind; -1 when none can be made.
// Its bytes are reached through "/proc/self/fd/<fd>" while it is open.
int open_nameless_spool() {
  const char* dir = getenv("TMPDIR");
  if (!dir || !*dir) dir = "/tmp";
  const int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = std::string(dir) + "/dravin-print-XXXXXX.pdf";
  const int named = mkostemps(name.data(), 4, O_CLOEXEC);
  if (named >= 0) unlink(name.c_str());
  return named;
}

}  // namespace

bool printer_print_target::print(const tool::ustring& job_name, const gool::page_painter& painter) {
  if (output_file.length()) {
    pdf_print_target file{output_file};
    file.dpi = dpi;
    file.paper_size = paper_size;
    file.page_size = page_size;
    file.page_rect = page_rect;
    return file.print(job_name, painter);
  }
  const int fd = open_nameless_spool();
  if (fd < 0) return false;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  pdf_print_target pdf{tool::string(path.c_str())};
  pdf.printer_name = printer_name;
  pdf.dpi = dpi;
  pdf.paper_size = paper_size;
  pdf.page_size = page_size;
  pdf.page_rect = page_rect;
  const bool made = pdf.print(job_name, painter);
  const bool taken = made && platform::print_pdf_file(std::u16string(printer_name.c_str(), printer_name.length()),
                                                      std::string(tool::to_utf8(job_name).c_str()), path);
  close(fd);
  return taken;
}

}  // namespace xgl
