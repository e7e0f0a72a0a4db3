// gool::print_target: one printer and the jobs printed on it. `print` hands
// a graphics to the page painter once per page, from page 1, until the
// painter answers that no page follows; the painter draws the page in the
// printer's pixels, which the target scales onto the page.
//
// The printer's description comes from the platform's printer selection:
// resolution, paper, the physical page in printer pixels and that page in
// the coordinates of the printable area, and the printer's own settings
// record. All are zero or empty in a new target.
//
// A job goes to the printer, or, while `output_file` names a file, into
// that file as a PDF of the job's pages (the printer is not asked; a
// target with no printer at all still writes it), replacing what is
// there. The caller checks that its user may write the file.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

namespace gool {

class graphics;

// Draws page `page` (from 1) into the graphics; true when more pages follow.
using page_painter = std::function<bool(graphics* gfx, int page)>;

class print_target : public tool::resource {
 public:
  tool::ustring printer_name;
  geom::size_t<int> dpi;         // dots per inch, across and down
  geom::size_t<int> paper_size;  // tenths of a millimetre
  geom::size_t<int> page_size;   // the physical page in printer pixels
  // The physical page in the coordinates of the printable area.
  geom::rect_t<int> page_rect;
  tool::array<uint8_t> devmode;  // the printer's settings record
  tool::string output_file;      // a path: jobs are written there (see above)

  // Prints one job; false when the job could not be set up or its pages
  // could not be delivered.
  virtual bool print(const tool::ustring& job_name, const page_painter& painter) = 0;

  // The page in device-independent pixels (96 to the inch) and the scale
  // that takes printer pixels onto it; false (both left alone) without a
  // resolution or a page size.
  bool page_geometry(geom::size_t<float>& page_dip, geom::size_t<float>& scale) const;
};

}  // namespace gool
