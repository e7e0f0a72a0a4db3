// Printing through a Direct2D device: a print control (made by
// ID2D1Device::CreatePrintControl over a print-document package target,
// platform/print/pl_print_package.h) takes the job's pages as closed
// command lists and writes them as one PDF through cairo, each page of
// the size it is added with (device-independent pixels, 96 to the inch;
// 72 points in the PDF), the list replayed onto it as drawing, so text and
// shapes stay vectors. What PDF cannot hold as vectors is rendered at the
// control's raster resolution: the properties' rasterDPI, else the ticket's
// resolution, else 150 dots per inch. Close finishes the file and hands it
// to the package target's PDF form (the printer, or the job's output
// stream); a job of no pages hands nothing.
//
// Links: this layer's own addition, platform::d2d_mark_link, marks an
// area of an open command list as a link to a URL; the page the list
// becomes holds a link annotation over each such area.
//
// The imaging factory is not read (pictures are drawn by the layer
// itself). Page tickets are not read. The PDF is written into a private
// temporary file ("dravin-job-*.pdf" in $TMPDIR, else /tmp) removed by
// Close or by the last Release.
#pragma once

#include "platform/com/pl_stream.h"
#include "platform/d2d/pl_d2d.h"

enum D2D1_PRINT_FONT_SUBSET_MODE : int32_t {
  D2D1_PRINT_FONT_SUBSET_MODE_DEFAULT = 0,
  D2D1_PRINT_FONT_SUBSET_MODE_EACHPAGE = 1,
  D2D1_PRINT_FONT_SUBSET_MODE_NONE = 2,
};

enum D2D1_COLOR_SPACE : int32_t {
  D2D1_COLOR_SPACE_CUSTOM = 0,
  D2D1_COLOR_SPACE_SRGB = 1,
  D2D1_COLOR_SPACE_SCRGB = 2,
};

struct D2D1_PRINT_CONTROL_PROPERTIES {
  D2D1_PRINT_FONT_SUBSET_MODE fontSubset;
  FLOAT rasterDPI;
  D2D1_COLOR_SPACE colorSpace;
};

// The largest page side, in device-independent pixels: 200 inches, the
// most a PDF page can measure.
inline constexpr FLOAT d2d_print_max_page_side = 200.0f * 96.0f;

struct ID2D1PrintControl : IUnknown {
  static constexpr GUID iid = {0x2c1d867d, 0xc290, 0x41c8, {0xae, 0x7e, 0x34, 0xa9, 0x87, 0x02, 0xe9, 0xa5}};
  // Adds a page of the size showing the closed list. Tags (when given) are
  // set to 0. D2DERR_WRONG_STATE after Close or for a list still open;
  // E_INVALIDARG without a list, for a list of another layer or a size
  // that is not positive, finite and at most d2d_print_max_page_side;
  // D2DERR_WRONG_FACTORY for a list of another factory than the device's;
  // E_FAIL when the PDF cannot be written.
  virtual HRESULT AddPage(ID2D1CommandList* list, D2D1_SIZE_F page_size, IStream* page_ticket, D2D1_TAG* tag1,
                          D2D1_TAG* tag2) = 0;
  // Finishes the job and hands it over: the package target's answer, S_OK
  // for a job of no pages, E_FAIL when the PDF cannot be finished;
  // D2DERR_WRONG_STATE when closed already.
  virtual HRESULT Close() = 0;
};

namespace platform {

// Marks `area` (in the context's user space, under its transform: the
// bounds of its corners) as a link to `url` on the open command list the
// context draws into. False, nothing marked, for a context whose target is
// no open command list of this layer, an empty area or an empty URL.
bool d2d_mark_link(ID2D1DeviceContext* context, const D2D1_RECT_F& area, const char* url);

}  // namespace platform
