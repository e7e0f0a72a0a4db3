// Printing through the Direct2D back end: the tickets made from printers'
// settings records, the print control that writes the pages of a job as a
// PDF, the print target that drives both (a three-page document on a test
// printer, read back with poppler's pdfinfo, pdftotext and pdftoppm), and
// the print view's text filter by line page and page range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "engine/d2d/d2d_application.h"
#include "engine/d2d/d2d_print_target.h"
#include "engine/d2d/d2d_print_view.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/view/html_headless_view.h"
#include "platform/base/pl_text.h"
#include "platform/d2d/pl_d2d_print.h"
#include "platform/print/pl_print_package.h"
#include "tests/d2d/d2d_canvas.h"
#include "tests/d2d/d2d_process_app.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/image_tools.h"
#include "tests/support/markup_support.h"
#include "tests/support/print_filter_rows.h"

namespace {

using dravin_test::have_tool;
using dravin_test::quote;
using dravin_test::squeezed_output;

const char16_t printer_name[] = u"Desk printer";

d2d::application* process_app() { return d2d_test::process_app(); }

// One test printer (A4 at 300 dpi) whose jobs are written to `output`.
struct test_printer {
  std::vector<platform::print_destination> list;
  explicit test_printer(const std::string& output) {
    platform::print_destination d;
    d.name = printer_name;
    d.is_default = true;
    d.media = "iso_a4_210x297mm";
    d.dpi_x = d.dpi_y = 300;
    d.output = output;
    list.push_back(d);
    platform::set_test_print_destinations(&list);
  }
  ~test_printer() { platform::set_test_print_destinations(nullptr); }
};

DEVMODEW a4_record() {
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PRINTQUALITY | DM_YRESOLUTION;
  dm.dmPaperWidth = 2100;
  dm.dmPaperLength = 2970;
  dm.dmPrintQuality = 300;
  dm.dmYResolution = 300;
  return dm;
}

std::string stream_text(IStream* s) {
  std::string out;
  EXPECT_TRUE(platform::read_stream(s, out, 1 << 24));
  return out;
}

// --- tickets ------------------------------------------------------------------------------------------------

// The ticket of a settings record tells its paper and resolution, and the
// record's own sizes are checked against the bytes handed over.
TEST(D2dPrintTicket, FromTheSettingsRecord) {
  test_printer printer("");
  HPTPROVIDER provider = nullptr;
  ASSERT_EQ(PTOpenProvider(printer_name, 1, &provider), S_OK);
  struct row {
    const char* why;
    DWORD fields;
    int16_t quality, y_resolution;
    WORD size, extra;
    ptrdiff_t given;  // bytes handed over beyond sizeof(DEVMODEW)
    HRESULT hr;
    int media_w, media_l, dpi_x, dpi_y;
  };
  const DWORD all = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PRINTQUALITY | DM_YRESOLUTION;
  const WORD full = sizeof(DEVMODEW);
  const row rows[] = {
      {"A4 at 300 dpi", all, 300, 300, full, 0, 0, S_OK, 210000, 297000, 300, 300},
      {"600 across, 300 down", all, 600, 300, full, 0, 0, S_OK, 210000, 297000, 600, 300},
      {"no vertical resolution: the quality both ways", all & ~DM_YRESOLUTION, 600, 300, full, 0, 0, S_OK, 210000,
       297000, 600, 600},
      {"a draft level is no resolution", all, -3, 0, full, 0, 0, S_OK, 210000, 297000, 0, 0},
      {"no paper fields", DM_PRINTQUALITY, 300, 0, full, 0, 0, S_OK, 0, 0, 300, 300},
      {"a driver tail inside the bytes", all, 300, 300, full, 16, 16, S_OK, 210000, 297000, 300, 300},
      {"a driver tail past the bytes", all, 300, 300, full, 16, 8, E_INVALIDARG, 0, 0, 0, 0},
      {"a record larger than the bytes", all, 300, 300, WORD(full + 4), 0, 0, E_INVALIDARG, 0, 0, 0, 0},
      {"a record too short for its resolution", all, 300, 300, 64, 0, 0, E_INVALIDARG, 0, 0, 0, 0},
      {"bytes too few for the fields read", all, 300, 300, full, 0, -ptrdiff_t(full - 40), E_INVALIDARG, 0, 0, 0, 0},
  };
  for (const row& r : rows) {
    std::vector<uint8_t> bytes(sizeof(DEVMODEW) + 16);
    DEVMODEW dm = a4_record();
    dm.dmFields = r.fields;
    dm.dmPrintQuality = r.quality;
    dm.dmYResolution = r.y_resolution;
    dm.dmSize = r.size;
    dm.dmDriverExtra = r.extra;
    std::memcpy(bytes.data(), &dm, sizeof dm);
    com::asset<IStream> s;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    const HRESULT hr = PTConvertDevModeToPrintTicket(provider, ULONG(ptrdiff_t(sizeof dm) + r.given),
                                                     reinterpret_cast<DEVMODEW*>(bytes.data()), kPTJobScope, s.get());
    EXPECT_EQ(hr, r.hr) << r.why;
    if (FAILED(hr)) continue;
    platform::print_ticket t;
    ASSERT_TRUE(platform::read_print_ticket(stream_text(s.get()), t)) << r.why;
    EXPECT_EQ(platform::to_utf8(t.printer), "Desk printer") << r.why;
    EXPECT_EQ(t.scope, kPTJobScope) << r.why;
    EXPECT_EQ(t.media_width, r.media_w) << r.why;
    EXPECT_EQ(t.media_length, r.media_l) << r.why;
    EXPECT_EQ(t.dpi_x, r.dpi_x) << r.why;
    EXPECT_EQ(t.dpi_y, r.dpi_y) << r.why;
  }
  DEVMODEW dm = a4_record();
  com::asset<IStream> s;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  EXPECT_EQ(PTConvertDevModeToPrintTicket(provider, sizeof dm, &dm, EPrintTicketScope(7), s.get()), E_INVALIDARG);
  EXPECT_EQ(PTConvertDevModeToPrintTicket(provider, sizeof dm, nullptr, kPTJobScope, s.get()), E_POINTER);
  EXPECT_EQ(PTCloseProvider(provider), S_OK);
  EXPECT_EQ(PTCloseProvider(provider), E_HANDLE) << "closed once";
  EXPECT_EQ(PTConvertDevModeToPrintTicket(provider, sizeof dm, &dm, kPTJobScope, s.get()), E_HANDLE);
  HPTPROVIDER other = nullptr;
  EXPECT_EQ(PTOpenProvider(u"No such printer", 1, &other), E_PRINTER_NAME);
  EXPECT_EQ(PTOpenProvider(printer_name, 2, &other), E_INVALIDARG) << "version 1 only";
  EXPECT_EQ(other, nullptr);
}

// A ticket reads back as it was written, names with markup characters
// included; texts that are not tickets are refused.
TEST(D2dPrintTicket, TextRoundTripAndRefusals) {
  platform::print_ticket t;
  t.printer = u"Lab <2> & \"north\"";
  t.scope = kPTDocumentScope;
  t.media_width = 215900;
  t.media_length = 279400;
  t.dpi_x = 1200;
  t.dpi_y = 600;
  platform::print_ticket back;
  ASSERT_TRUE(platform::read_print_ticket(platform::write_print_ticket(t), back));
  EXPECT_TRUE(back.printer == t.printer);
  EXPECT_EQ(back.scope, t.scope);
  EXPECT_EQ(back.media_width, t.media_width);
  EXPECT_EQ(back.media_length, t.media_length);
  EXPECT_EQ(back.dpi_x, t.dpi_x);
  EXPECT_EQ(back.dpi_y, t.dpi_y);
  const char* refused[] = {
      "",
      "<Ticket printer=\"a\" scope=\"job\"></Ticket>",
      "<PrintTicket printer=\"a\" scope=\"job\">",
      "<PrintTicket printer=\"a\" scope=\"week\"></PrintTicket>",
      "<PrintTicket printer=\"a scope=\"job\"></PrintTicket>",
      "<PrintTicket printer=\"a\" scope=\"job\"><PageResolution x=\"-3\" y=\"3\"/></PrintTicket>",
      "<PrintTicket printer=\"a\" scope=\"job\"><PageMediaSize width=\"99999999999\" height=\"1\"/></PrintTicket>",
      "<PrintTicket printer=\"a\" scope=\"job\" scope=\"page\"></PrintTicket>",
      "<PrintTicket printer=\"a\" scope=\"job\"><PageResolution x=\"3\" y=\"3\"/><PageResolution x=\"3\" "
      "y=\"3\"/></PrintTicket>",
      "<PrintTicket printer=\"a\" scope=\"job\"><Staple x=\"3\" y=\"3\"/></PrintTicket>",
      "<PrintTicket printer=\"a\" scope=\"job\"></PrintTicket> trailing",
  };
  for (const char* text : refused) EXPECT_FALSE(platform::read_print_ticket(text, back)) << text;
  EXPECT_FALSE(platform::read_print_ticket("<PrintTicket " + std::string(70000, ' ') + "</PrintTicket>", back))
      << "longer than 64 KB";
}

// The references an object has (besides the one this call takes).
ULONG references(IUnknown* o) {
  o->AddRef();
  return o->Release();
}

// The print control's job files in the temporary folder.
int job_files() {
  std::string out;
  dravin_test::run("ls " + quote(std::getenv("TMPDIR")) + " | grep -c '^dravin-job-'", &out);
  return std::atoi(out.c_str());
}

// --- the print control --------------------------------------------------------------------------------------

struct D2dPrintControl : ::testing::Test {
  test_printer printer{""};
  com::asset<ID2D1Factory1> factory = d2d_test::make_factory();
  com::asset<ID2D1Device> device;
  com::asset<ID2D1DeviceContext> dc;
  com::asset<IStream> output;
  com::asset<IPrintDocumentPackageTarget> target;

  // The job files go into a folder of the test's own.
  dravin_test::scratch_dir tmp;
  std::string saved_tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  void TearDown() override {
    if (saved_tmp.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", saved_tmp.c_str(), 1);
  }
  void SetUp() override {
    setenv("TMPDIR", tmp.root().c_str(), 1);
    platform::register_print_document_classes();
    ASSERT_TRUE(factory);
    device = d2d_test::warp_device(factory.get());
    ASSERT_TRUE(device);
    ASSERT_EQ(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &dc), S_OK);
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &output), S_OK);
    target = make_target(nullptr);
    ASSERT_TRUE(target);
  }

  com::asset<IPrintDocumentPackageTarget> make_target(IStream* ticket) {
    com::asset<IPrintDocumentPackageTargetFactory> f;
    EXPECT_EQ(CoCreateInstance(CLSID_PrintDocumentPackageTargetFactory, nullptr, CLSCTX_INPROC_SERVER,
                               IPrintDocumentPackageTargetFactory::iid, f.out()),
              S_OK);
    com::asset<IPrintDocumentPackageTarget> t;
    if (f) EXPECT_EQ(f->CreateDocumentPackageTargetForPrintJob(printer_name, u"Job", output.get(), ticket, &t), S_OK);
    return t;
  }

  // A closed list with a red square of `side` at (10, 10).
  com::asset<ID2D1CommandList> page_list(float side, bool close = true) {
    com::asset<ID2D1CommandList> list;
    EXPECT_EQ(dc->CreateCommandList(&list), S_OK);
    dc->SetTarget(list.get());
    dc->BeginDraw();
    com::asset<ID2D1SolidColorBrush> red;
    const D2D1_COLOR_F c{1, 0, 0, 1};
    dc->CreateSolidColorBrush(&c, nullptr, &red);
    const D2D1_RECT_F r{10, 10, 10 + side, 10 + side};
    dc->FillRectangle(&r, red.get());
    EXPECT_EQ(dc->EndDraw(nullptr, nullptr), S_OK);
    dc->SetTarget(nullptr);
    if (close) EXPECT_EQ(list->Close(), S_OK);
    return list;
  }
};

// Pages are taken as closed lists of the device's factory at sizes a PDF
// can hold; the job goes to the output stream at Close, once.
TEST_F(D2dPrintControl, PagesAndTheirRefusals) {
  com::asset<ID2D1PrintControl> control;
  ASSERT_EQ(device->CreatePrintControl(nullptr, target.get(), nullptr, &control), S_OK);
  com::asset<ID2D1CommandList> good = page_list(100), open = page_list(100, false);
  com::asset<ID2D1Factory1> other_factory = d2d_test::make_factory();
  com::asset<ID2D1DeviceContext> other_dc;
  com::asset<ID2D1Device> other_device = d2d_test::warp_device(other_factory.get());
  ASSERT_TRUE(other_device);
  other_device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &other_dc);
  com::asset<ID2D1CommandList> foreign;
  other_dc->CreateCommandList(&foreign);
  foreign->Close();
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct row {
    const char* why;
    ID2D1CommandList* list;
    D2D1_SIZE_F size;
    HRESULT hr;
  } rows[] = {
      {"no list", nullptr, {400, 300}, E_INVALIDARG},
      {"a list still recording", open.get(), {400, 300}, D2DERR_WRONG_STATE},
      {"a list of another factory", foreign.get(), {400, 300}, D2DERR_WRONG_FACTORY},
      {"no width", good.get(), {0, 300}, E_INVALIDARG},
      {"a negative height", good.get(), {400, -1}, E_INVALIDARG},
      {"not a number", good.get(), {nan, 300}, E_INVALIDARG},
      {"infinite", good.get(), {400, inf}, E_INVALIDARG},
      {"past 200 inches", good.get(), {400, d2d_print_max_page_side + 1}, E_INVALIDARG},
      {"a page", good.get(), {400, 300}, S_OK},
      {"a second page of another size", good.get(), {800, 600}, S_OK},
  };
  for (const row& r : rows) {
    D2D1_TAG t1 = 7, t2 = 8;
    EXPECT_EQ(control->AddPage(r.list, r.size, nullptr, &t1, &t2), r.hr) << r.why;
    EXPECT_EQ(t1 + t2, 0u) << r.why;
  }
  EXPECT_EQ(stream_text(output.get()), "") << "nothing leaves before Close";
  EXPECT_EQ(references(good.get()), 3u) << "the control holds the list of each page until Close";
  ASSERT_EQ(control->Close(), S_OK);
  EXPECT_EQ(references(good.get()), 1u) << "and lets it go there";
  EXPECT_EQ(job_files(), 0) << "the job's file goes at Close";
  EXPECT_EQ(control->Close(), D2DERR_WRONG_STATE);
  EXPECT_EQ(control->AddPage(good.get(), {400, 300}, nullptr, nullptr, nullptr), D2DERR_WRONG_STATE);
  const std::string pdf = stream_text(output.get());
  ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
  if (!have_tool("pdfinfo")) return;
  dravin_test::scratch_dir dir;
  const std::string path = dir.path("job.pdf");
  dravin_test::write_file(path, std::vector<uint8_t>(pdf.begin(), pdf.end()));
  const std::string info = squeezed_output("pdfinfo -f 1 -l 2 " + quote(path));
  EXPECT_NE(info.find("Pages: 2"), std::string::npos) << info;
  EXPECT_NE(info.find("Title: Job"), std::string::npos) << info;
  // 96 device-independent pixels to 72 points.
  EXPECT_NE(info.find("Page 1 size: 300 x 225 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Page 2 size: 600 x 450 pts"), std::string::npos) << info;
}

// A job of no pages hands nothing over; a cancelled job's Close says so;
// a control released unclosed lets its pages and file go; a control needs
// a package target.
TEST_F(D2dPrintControl, EmptyCancelledAndMissingTargets) {
  {
    com::asset<ID2D1PrintControl> dropped;
    ASSERT_EQ(device->CreatePrintControl(nullptr, target.get(), nullptr, &dropped), S_OK);
    com::asset<ID2D1CommandList> list = page_list(30);
    EXPECT_EQ(dropped->AddPage(list.get(), {200, 200}, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(job_files(), 0) << "the running job's file has no name there: a job killed now leaves none";
    dropped.reset();
    EXPECT_EQ(references(list.get()), 1u);
    EXPECT_EQ(job_files(), 0);
    EXPECT_EQ(stream_text(output.get()), "") << "an unclosed job goes nowhere";
  }

  com::asset<ID2D1PrintControl> control;
  ASSERT_EQ(device->CreatePrintControl(nullptr, target.get(), nullptr, &control), S_OK);
  EXPECT_EQ(control->Close(), S_OK);
  EXPECT_EQ(stream_text(output.get()), "");

  com::asset<ID2D1PrintControl> cancelled;
  ASSERT_EQ(device->CreatePrintControl(nullptr, target.get(), nullptr, &cancelled), S_OK);
  EXPECT_EQ(cancelled->AddPage(page_list(50).get(), {200, 200}, nullptr, nullptr, nullptr), S_OK);
  target->Cancel();
  EXPECT_EQ(cancelled->Close(), E_ABORT);
  EXPECT_EQ(stream_text(output.get()), "");

  com::asset<ID2D1PrintControl> none;
  EXPECT_EQ(device->CreatePrintControl(nullptr, nullptr, nullptr, &none), E_INVALIDARG);
  EXPECT_FALSE(none);

  // A ticket stream that holds no ticket makes no target.
  com::asset<IPrintDocumentPackageTargetFactory> f;
  ASSERT_EQ(CoCreateInstance(CLSID_PrintDocumentPackageTargetFactory, nullptr, CLSCTX_INPROC_SERVER,
                             IPrintDocumentPackageTargetFactory::iid, f.out()),
            S_OK);
  com::asset<IStream> junk;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &junk), S_OK);
  junk->Write("not a ticket", 12, nullptr);
  com::asset<IPrintDocumentPackageTarget> t;
  EXPECT_EQ(f->CreateDocumentPackageTargetForPrintJob(printer_name, u"x", nullptr, junk.get(), &t), E_INVALIDARG);
  EXPECT_EQ(f->CreateDocumentPackageTargetForPrintJob(u"Elsewhere", u"x", nullptr, nullptr, &t), E_PRINTER_NAME);
  EXPECT_FALSE(t);
}

// --- the print target ---------------------------------------------------------------------------------------

struct D2dPrintTarget : ::testing::Test {
  dravin_test::scratch_dir dir;
  std::string pdf = dir.path("printed.pdf");
  test_printer printer{pdf};
  d2d::application* app = process_app();
  void SetUp() override { ASSERT_TRUE(app) << "the Direct2D application is the process's"; }

  // The printer as the application's selection describes it: its settings
  // record, A4 at 300 dpi.
  tool::handle<d2d::d2d_print_target> selected() {
    tool::handle<gool::print_target> t = app->select_printer(nullptr, tool::ustring(printer_name));
    EXPECT_TRUE(t);
    auto* d = t ? dynamic_cast<d2d::d2d_print_target*>(t.ptr()) : nullptr;
    EXPECT_TRUE(d) << "the application's target is the Direct2D one";
    return tool::handle<d2d::d2d_print_target>(d);
  }
};

// Three blocks, each with a word, cut into three pages and printed on the
// test printer: a three-page PDF of the A4 page, each page showing its own
// block at the top and its own word, none of the others, all at one scale.
TEST_F(D2dPrintTarget, AThreePageDocumentIsAThreePagePdfAtOneScale) {
  if (!have_tool("pdfinfo") || !have_tool("pdftoppm") || !have_tool("pdftotext"))
    GTEST_SKIP() << "poppler-utils is not installed";
  tool::handle<d2d::d2d_print_target> t = selected();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->dpi.x, 300);
  EXPECT_EQ(t->dpi.y, 300);
  ASSERT_GT(t->devmode.size(), 0);

  dravin_test::dom_fixture names;
  tool::handle<html::headless_view> parent = new html::headless_view(html::sizei(640, 480));
  tool::handle<html::view> made = app->create_print_view(parent);
  auto* pv = dynamic_cast<d2d::print_view*>(made.ptr());
  ASSERT_TRUE(pv);
  tool::handle<html::document> doc = dravin_test::parse(
      "<html><body style='margin:0; font: 40px \"DejaVu Sans\"'>"
      "<div style='height:300px; background-color: rgb(255,0,0)'>alpha</div>"
      "<div style='height:300px; background-color: rgb(0,255,0)'>bravo</div>"
      "<div style='height:300px; background-color: rgb(0,0,255)'>charlie</div>"
      "</body></html>",
      pv);
  pv->set_doc(doc);
  // The view is laid out and painted in printer pixels, as the pager
  // paints it: each block is an inch high.
  pv->host = names.el("host");
  pv->host->ldata = new html::layout_data;
  pv->host->ldata->dim = html::sizei(t->page_size.x, 900);
  pv->layout_document();
  ASSERT_EQ(pv->cut_into_pages(300), 3);
  std::vector<int> painted;
  ASSERT_TRUE(t->print(tool::ustring(u"Three blocks"), [&](gool::graphics* g, int n) {
    painted.push_back(n);
    pv->page_graphics = g;
    EXPECT_TRUE(pv->select_page(n));
    // As the pager does: the page's box in printer pixels, the page's
    // range at its top.
    g->set_box(gool::recti(0, 0, t->page_size.x, t->page_size.y));
    g->translate(0, float(-pv->page.range_top));
    pv->paint(nullptr, false);
    pv->page_graphics = nullptr;
    return n < 3;
  }));
  EXPECT_EQ(painted, (std::vector<int>{1, 2, 3}));
  const std::string info = squeezed_output("pdfinfo -f 1 -l 3 " + quote(pdf));
  EXPECT_NE(info.find("Pages: 3"), std::string::npos) << info;
  EXPECT_NE(info.find("Title: Three blocks"), std::string::npos) << info;
  for (int p = 1; p <= 3; ++p)
    EXPECT_NE(info.find("Page " + std::to_string(p) + " size: 595.2 x 841.92 pts"), std::string::npos) << info;

  const char* words[] = {"alpha", "bravo", "charlie"};
  for (int p = 1; p <= 3; ++p) {
    std::string text;
    dravin_test::run("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " " + quote(pdf) + " -", &text);
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(text.find(words[k - 1]) != std::string::npos, k == p) << "page " << p << ": " << text;
  }
  // At 24 dpi the page is 198 x 281 and each block 24 high: the block of
  // the page at the top of every page, white below it. A compounded scale
  // would shrink the block on each further page.
  ASSERT_EQ(dravin_test::run("pdftoppm -r 24 " + quote(pdf) + " " + quote(dir.path("page"))), 0);
  const int want[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (int p = 1; p <= 3; ++p) {
    const dravin_test::rgba_image img =
        dravin_test::read_netpbm(dravin_test::read_file(dir.path("page-" + std::to_string(p) + ".ppm")));
    ASSERT_TRUE(img.ok()) << p;
    const uint8_t* inside = img.at(img.width - 10, 20);
    const uint8_t* below = img.at(img.width - 10, 30);
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_EQ(inside[ch], want[p - 1][ch]) << "page " << p << " channel " << ch;
      EXPECT_EQ(below[ch], 255) << "page " << p << " channel " << ch;
    }
  }
  dravin_test::run("pdftoppm -png -r 30 -f 2 -l 2 -singlefile " + quote(pdf) + " " +
                   quote(d2d_test::png_dir() + "/d2d_print_page2"));
  parent->destroy_window();
}

// A painter that answers false at once makes a one-page job; without the
// ticket functions, for a printer that is not there or without a
// resolution no job starts and the painter is never called.
TEST_F(D2dPrintTarget, JobsThatEndEarlyOrCannotStart) {
  if (!have_tool("pdfinfo")) GTEST_SKIP() << "poppler-utils is not installed";
  tool::handle<d2d::d2d_print_target> t = selected();
  ASSERT_TRUE(t);
  int calls = 0;
  auto painter = [&](gool::graphics* g, int) {
    ++calls;
    g->fill_rect(gool::argb(0, 0, 255, 255), gool::recti(0, 0, 100, 100));
    return false;
  };
  ASSERT_TRUE(t->print(tool::ustring(u"one"), painter));
  EXPECT_EQ(calls, 1);
  EXPECT_NE(squeezed_output("pdfinfo " + quote(pdf)).find("Pages: 1"), std::string::npos);
  std::remove(pdf.c_str());

  d2d::print_ticket_functions missing = d2d::system_print_ticket_functions();
  ASSERT_TRUE(missing.open && missing.close && missing.convert) << "the module table serves them";
  missing.convert = nullptr;
  tool::handle<d2d::d2d_print_target> other = new d2d::d2d_print_target;
  other->printer_name = tool::ustring(u"Not here");
  other->devmode = t->devmode;
  other->dpi = t->dpi;
  other->page_size = t->page_size;
  other->page_rect = t->page_rect;
  tool::handle<d2d::d2d_print_target> no_dpi = new d2d::d2d_print_target;
  no_dpi->printer_name = t->printer_name;
  no_dpi->devmode = t->devmode;
  struct row {
    const char* why;
    d2d::d2d_print_target* target;
    d2d::print_ticket_functions fns;
  } rows[] = {
      {"a ticket function missing", t.ptr(), missing},
      {"no such printer", other.ptr(), d2d::system_print_ticket_functions()},
      {"no resolution or page", no_dpi.ptr(), d2d::system_print_ticket_functions()},
  };
  for (const row& r : rows) {
    calls = 0;
    EXPECT_FALSE(r.target->print_with(r.fns, tool::ustring(u"none"), painter)) << r.why;
    EXPECT_EQ(calls, 0) << r.why;
    EXPECT_FALSE(std::ifstream(pdf).good()) << r.why << ": no job";
  }
}

// A job for a file, by case, is written there as a PDF of its pages and
// the printer gets none: a printer's target with its settings (its ticket
// made as for the printer), and a target with no printer at all (no
// printers listed, no settings, no ticket); a file that cannot be written
// fails the job.
TEST_F(D2dPrintTarget, AJobForAFileIsWrittenThere) {
  if (!have_tool("pdfinfo")) GTEST_SKIP() << "poppler-utils is not installed";
  auto painter = [&](gool::graphics* g, int n) {
    g->fill_rect(gool::argb(0, 0, 255, 255), gool::recti(0, 0, 100, 100));
    return n < 2;
  };
  tool::handle<d2d::d2d_print_target> chosen = selected();
  ASSERT_TRUE(chosen);
  tool::handle<d2d::d2d_print_target> bare = new d2d::d2d_print_target;
  bare->dpi = chosen->dpi;
  bare->page_size = chosen->page_size;
  bare->page_rect = chosen->page_rect;
  struct row {
    const char* what;
    d2d::d2d_print_target* target;
    bool printers;
    std::string file;
    bool written;
  } rows[] = {
      {"a printer's", chosen.ptr(), true, dir.path("mine.pdf"), true},
      {"no printer at all", bare.ptr(), false, dir.path("alone.pdf"), true},
      {"a folder not there", bare.ptr(), false, dir.path("none/x.pdf"), false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::vector<platform::print_destination> none;
    if (!r.printers) platform::set_test_print_destinations(&none);
    r.target->output_file = tool::string(r.file.c_str());
    EXPECT_EQ(r.target->print(tool::ustring(u"to a file"), painter), r.written);
    r.target->output_file = tool::string();
    if (!r.printers) platform::set_test_print_destinations(&printer.list);
    EXPECT_FALSE(std::ifstream(pdf).good()) << "the printer got no job";
    if (!r.written) continue;
    const std::string info = squeezed_output("pdfinfo " + quote(r.file));
    EXPECT_NE(info.find("Pages: 2"), std::string::npos) << info;
    EXPECT_NE(info.find("595.2 x 841.92 pts"), std::string::npos) << info;
  }
}

// Links marked while a page is drawn are link annotations of that page of
// the PDF, by case: over the area's bounds under the page's scale (300 dpi
// printer pixels onto points), with the URL's quote escaped; a page with
// none has none.
TEST_F(D2dPrintTarget, LinksMarkedOnAPageAreItsLinkAnnotations) {
  tool::handle<d2d::d2d_print_target> t = selected();
  ASSERT_TRUE(t);
  struct row {
    int page;
    gool::geom::rect_t<float> area;  // printer pixels
    const char* url;
    const char* written;         // as the PDF's /URI holds it
    double x1, x2, top, bottom;  // points, from the page's top
  } rows[] = {
      {1, gool::geom::rect_t<float>(300, 300, 600, 400), "https://example.test/a", "https://example.test/a", 72, 144,
       72, 96},
      {3, gool::geom::rect_t<float>(0, 3000, 1250, 3100), "mailto:it's@example.test", "mailto:it's@example.test", 0,
       300, 720, 744},
  };
  ASSERT_TRUE(t->print(tool::ustring(u"links"), [&](gool::graphics* g, int n) {
    g->fill_rect(gool::argb(0, 0, 255, 255), gool::recti(0, 0, 100, 100));
    for (const row& r : rows)
      if (r.page == n) g->mark_link(r.area, tool::make_slice(r.url));
    return n < 3;
  }));
  std::ifstream in(pdf, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> uris;
  std::vector<std::vector<double>> rects;
  for (size_t at = bytes.find("/Subtype /Link"); at != std::string::npos; at = bytes.find("/Subtype /Link", at + 1)) {
    const size_t begin = bytes.rfind(" obj", at), end = bytes.find("endobj", at);
    ASSERT_TRUE(begin != std::string::npos && end != std::string::npos);
    const std::string object = bytes.substr(begin, end - begin);
    std::smatch uri, rect;
    static const std::regex uri_re(R"(/URI \(([^)]*)\))"),
        rect_re(R"(/Rect \[\s*([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\s*\])");
    ASSERT_TRUE(std::regex_search(object, uri, uri_re)) << object;
    ASSERT_TRUE(std::regex_search(object, rect, rect_re)) << object;
    std::string u = uri[1];
    for (size_t b; (b = u.find('\\')) != std::string::npos;) u.erase(b, 1);
    uris.push_back(u);
    rects.push_back({std::stod(rect[1]), std::stod(rect[2]), std::stod(rect[3]), std::stod(rect[4])});
  }
  ASSERT_EQ(uris.size(), 2u) << "one annotation a link";
  const double high = 841.92;
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(rows[i].url);
    EXPECT_EQ(uris[i], rows[i].written);
    EXPECT_NEAR(rects[i][0], rows[i].x1, 0.6);
    EXPECT_NEAR(rects[i][2], rows[i].x2, 0.6);
    EXPECT_NEAR(rects[i][1], high - rows[i].bottom, 0.6);
    EXPECT_NEAR(rects[i][3], high - rows[i].top, 0.6);
  }
}

// --- the print view -----------------------------------------------------------------------------------------

struct print_setup {
  tool::handle<html::headless_view> parent = new html::headless_view(html::sizei(640, 480));
  tool::handle<d2d::print_view> pv = new d2d::print_view(parent, process_app());
  ~print_setup() { parent->destroy_window(); }
};

int inked(d2d_test::pixels_canvas& c, int w, int h) {
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) n += c.pixel(x, y).a != 0;
  return n;
}

// A glyph run is drawn while not paginating, else only when its line is on
// this page (or on none) and the whole line lies in the page's range.
TEST(D2dPrintView, GlyphRunsByLinePageAndRange) {
  d2d::application* app = process_app();
  ASSERT_TRUE(app);
  tool::handle<d2d::font> f = app->make_font(tool::ustring(u"DejaVu Sans"), 40, 400, false, 1);
  ASSERT_TRUE(f && f->font_face());
  tool::handle<html::tflow::text_flow> flow = dravin_test::glyph_filter_flow(f->glyph_index('H'));
  gool::tflow::glyph_run run;
  run.font = f.ptr();
  run.glyph_count = 1;
  com::asset<ID2D1Factory1> factory = d2d_test::make_factory();
  for (const dravin_test::glyph_filter_row& r : dravin_test::glyph_filter_rows()) {
    print_setup s;
    d2d_test::pixels_canvas c(factory.get(), 80, 80, gool::argb(0, 0, 0, 0));
    flow->lines[0].page = r.line_page;
    run.line = r.line;
    s.pv->page.paginating = r.paginating;
    s.pv->page.page_no = r.page;
    s.pv->page.range_top = r.top;
    s.pv->page.range_bottom = r.bottom;
    s.pv->draw_glyph_run(c.g(), *flow, run, gool::geom::point_t<float>(10, 60), gool::argb(0, 0, 0, 255), nullptr);
    EXPECT_EQ(inked(c, 80, 80) > 0, r.drawn) << r.why;
  }
}

// A text background is filled unless, while paginating, the line at its
// position is on another page or the rectangle leaves the page's range.
TEST(D2dPrintView, TextBackgroundsByLinePageAndRange) {
  dravin_test::dom_fixture names;
  html::element* p = names.el("p");
  tool::handle<html::tflow::text_flow> flow = dravin_test::background_filter_flow();
  p->ldata = flow.ptr();
  com::asset<ID2D1Factory1> factory = d2d_test::make_factory();
  for (const dravin_test::background_filter_row& r : dravin_test::background_filter_rows()) {
    print_setup s;
    d2d_test::pixels_canvas c(factory.get(), 60, 60, gool::argb(0, 0, 0, 0));
    s.pv->page.paginating = r.paginating;
    s.pv->page.page_no = 2;
    s.pv->page.range_top = 6;
    s.pv->page.range_bottom = 39;
    s.pv->fill_text_background(c.g(), p, r.pos, gool::geom::rect_t<float>(10, r.top, 50, r.bottom),
                               gool::argb(0, 0, 255, 255));
    EXPECT_EQ(inked(c, 60, 60) > 0, r.filled) << r.why;
  }
  p->ldata = nullptr;
}

}  // namespace
