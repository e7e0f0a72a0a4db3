// Printers over a list of destinations put in CUPS's place: media names,
// the spooler's records in the caller's buffer, the default printer, the
// information context's page, and the setup choice (default, chooser,
// cancel, errors); and libcups itself answering no printers when no
// scheduler answers.
#include "platform/print/pl_print.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/pl_text.h"
#include "platform/kernel/pl_kernel.h"

namespace {

// Puts made-up print destinations behind the Win32 printing calls and checks what those calls
// report. dest fills in one destination with the same resolution on both axes;
// set_test_print_destinations installs a list of them, and enumeration, the default printer,
// device contexts and the print dialog then answer from that list. The installed list and the
// printer chooser are state shared by the whole process, so tests that set them also clear them.
// The tests that need libcups run with no list installed and CUPS_SERVER pointing at a socket that
// does not exist.
platform::print_destination dest(const char16_t* name, bool is_default, const char* media, int dpi) {
  platform::print_destination d;
  d.name = name;
  d.is_default = is_default;
  d.media = media;
  d.dpi_x = d.dpi_y = dpi;
  return d;
}

// The tests rely on the order of the list: office is entry 0, shared and not the default; lab is
// entry 1, the default and the one with margins.
class Printers : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::print_destination office = dest(u"office", false, "na_letter_8.5x11in", 600);
    office.shared = true;
    office.comment = u"Second floor";
    office.location = u"Room 2";
    platform::print_destination lab = dest(u"lab", true, "iso_a4_210x297mm", 300);
    // Margins are in hundredths of a millimetre: 25.4 mm / 6 = 4.233 mm, so 423.
    lab.margin_left = lab.margin_top = lab.margin_right = lab.margin_bottom = 423;  // 1/6 inch
    list = {office, lab};
    platform::set_test_print_destinations(&list);
  }
  void TearDown() override {
    // Both settings outlive the fixture, so they are cleared here; otherwise a later test meant
    // for libcups would see this list.
    platform::set_test_print_destinations(nullptr);
    platform::set_printer_chooser(nullptr);
  }
  std::vector<platform::print_destination> list;
};

// A null pointer becomes text that no test expects, so a missing string fails its comparison
// instead of crashing, and stays distinct from an empty one.
std::string u8(const WCHAR* s) { return s ? platform::to_utf8(s) : std::string("(null)"); }

TEST(PrintMedia, SizesOfMediaNames) {
  // Sizes are in hundredths of a millimetre: 210 mm gives 21000, and 8.5 inches gives 8.5 * 2540 =
  // 21590. The refused names lack a size, a unit or a width, or have a width of zero.
  const struct {
    const char* name;
    bool known;
    int width, length;
  } rows[] = {
      {"iso_a4_210x297mm", true, 21000, 29700}, {"na_letter_8.5x11in", true, 21590, 27940},
      {"iso_a5_148x210mm", true, 14800, 21000}, {"A4", true, 21000, 29700},
      {"letter", true, 21590, 27940},           {"custom_foo", false, 0, 0},
      {"iso_a4_210x297", false, 0, 0},          {"iso_bad_0x297mm", false, 0, 0},
      {"iso_bad_x297mm", false, 0, 0},          {"", false, 0, 0},
  };
  for (const auto& r : rows) {
    int w = 0, l = 0;
    EXPECT_EQ(platform::media_size(r.name, w, l), r.known) << r.name;
    // The outputs are compared only for a known name; for a refused one nothing is required of
    // them.
    if (r.known) {
      EXPECT_EQ(w, r.width) << r.name;
      EXPECT_EQ(l, r.length) << r.name;
    }
  }
}

TEST_F(Printers, SpoolerRecordsInTheCallersBuffer) {
  DWORD needed = 0, count = 7;
  // Cleared so that the 122 read below can only come from this call.
  SetLastError(0);
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), 122u);
  EXPECT_EQ(count, 0u);
  // The buffer holds more than the two records: their strings and DEVMODEWs are stored in it as
  // well.
  ASSERT_GT(needed, 2 * sizeof(PRINTER_INFO_2W));
  std::vector<BYTE> buf(needed);
  // The refused call writes the full size back into needed, which the next call then passes as the
  // buffer's length.
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed - 1, &needed, &count))
      << "one byte short";
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed, &needed, &count));
  ASSERT_EQ(count, 2u);
  // The records form an array at the start of buf and point further into it, so they are valid
  // only while buf is neither resized nor destroyed.
  const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  EXPECT_EQ(u8(p[0].pPrinterName), "office");
  EXPECT_EQ(u8(p[0].pShareName), "office");
  EXPECT_EQ(u8(p[0].pComment), "Second floor");
  EXPECT_EQ(u8(p[0].pLocation), "Room 2");
  EXPECT_TRUE(p[0].Attributes & PRINTER_ATTRIBUTE_SHARED);
  // A printer that is not shared has an empty share name, not a null one.
  EXPECT_EQ(u8(p[1].pShareName), "") << "not shared";
  EXPECT_TRUE(p[1].Attributes & PRINTER_ATTRIBUTE_DEFAULT);
  for (DWORD i = 0; i < count; ++i) {
    // Every pointer lies inside the buffer.
    const BYTE* dm = reinterpret_cast<const BYTE*>(p[i].pDevMode);
    // The whole DEVMODEW has to fit before the end of the buffer, not just its first byte.
    EXPECT_TRUE(dm >= buf.data() && dm + sizeof(DEVMODEW) <= buf.data() + needed);
    const BYTE* name = reinterpret_cast<const BYTE*>(p[i].pLocation);
    EXPECT_TRUE(name >= buf.data() && name < buf.data() + needed);
  }
  const DEVMODEW& dm = *p[0].pDevMode;
  EXPECT_EQ(u8(dm.dmDeviceName), "office");
  EXPECT_EQ(dm.dmSize, sizeof(DEVMODEW));
  EXPECT_EQ(dm.dmDriverExtra, 0);
  // DEVMODEW counts paper in tenths of a millimetre, so the 21590 hundredths of a letter sheet
  // become 2159.
  EXPECT_EQ(dm.dmPaperWidth, 2159);
  EXPECT_EQ(dm.dmPaperLength, 2794);
  EXPECT_EQ(dm.dmPrintQuality, 600);
  EXPECT_EQ(dm.dmYResolution, 600);
  EXPECT_EQ(u8(dm.dmFormName), "na_letter_8.5x11in");
  // dmFields tells a reader which members are filled in; without these bits the paper size would
  // count as not given.
  EXPECT_EQ(dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DM_PAPERWIDTH | DM_PAPERLENGTH);

  // From here the buffer is large enough, so the refusals come from the arguments: level 1 first,
  // then a server name.
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 1, buf.data(), needed, &needed, &count));
  EXPECT_EQ(GetLastError(), 124u);
  WCHAR server[] = u"\\\\host";
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, server, 2, buf.data(), needed, &needed, &count));
  EXPECT_EQ(GetLastError(), 123u);
}

TEST_F(Printers, DefaultPrinter) {
  WCHAR name[8] = {};
  // "lab" needs four characters with its zero, so three are too few. The failed call writes 4 into
  // room, and the second call passes exactly that.
  DWORD room = 3;
  EXPECT_FALSE(GetDefaultPrinterW(name, &room));
  EXPECT_EQ(GetLastError(), 122u);
  EXPECT_EQ(room, 4u) << "\"lab\" and its zero";
  EXPECT_TRUE(GetDefaultPrinterW(name, &room));
  EXPECT_EQ(u8(name), "lab");
  // Entry 1 is lab. With no destination marked, the call fails rather than falling back to the
  // first in the list, and room is set to 8 so that lack of space cannot be the cause.
  list[1].is_default = false;
  platform::set_test_print_destinations(&list);
  room = 8;
  EXPECT_FALSE(GetDefaultPrinterW(name, &room));
  EXPECT_EQ(GetLastError(), 2u);
}

// A4 at 300 dpi with margins of 4.23 mm: 2480 x 3508 dots, the printable
// area 50 dots in from each side.
TEST_F(Printers, InformationContextOfAPrinter) {
  HDC dc = CreateDCW(nullptr, u"lab", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // Dots are hundredths of a millimetre * dpi / 2540, rounded: 21000 * 300 / 2540 = 2480.3, so
  // 2480, and a margin of 423 gives 49.96, so 50. The printable width is 2480 - 2 * 50 = 2380
  // dots, about 201.5 mm, which HORZSIZE reports as 202.
  const struct {
    int index, value;
  } rows[] = {
      {LOGPIXELSX, 300},     {LOGPIXELSY, 300},     {PHYSICALWIDTH, 2480}, {PHYSICALHEIGHT, 3508},
      {PHYSICALOFFSETX, 50}, {PHYSICALOFFSETY, 50}, {HORZRES, 2380},       {VERTRES, 3408},
      {HORZSIZE, 202},       {VERTSIZE, 289},       {BITSPIXEL, 0},
  };
  for (const auto& r : rows) EXPECT_EQ(GetDeviceCaps(dc, r.index), r.value) << r.index;
  EXPECT_TRUE(DeleteDC(dc));
  // A deleted handle has to be recognised as such: queries answer 0 and a second DeleteDC fails.
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 0) << "gone";
  EXPECT_FALSE(DeleteDC(dc));
  // The settings given win over the printer's own.
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  // 1000 tenths of a millimetre are 100 mm, and 254 dpi is ten dots per millimetre, hence 1000
  // dots. The printer's own letter sheet at 600 dpi would give 5100.
  dm.dmPaperWidth = 1000;
  dm.dmPaperLength = 2000;
  dm.dmPrintQuality = dm.dmYResolution = 254;
  dc = CreateDCW(nullptr, u"office", nullptr, &dm);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 1000);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 2000);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 0) << "no margins told";
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(CreateDCW(nullptr, u"nobody", nullptr, nullptr), nullptr);
}

// What the chooser was shown, and what it is to answer: fake_chooser has no state of its own, so
// the test talks to it through these two variables.
std::vector<std::u16string> offered;
// An index into the names offered; a negative value makes the chooser cancel.
int pick = -1;
// Stands in for the user. Returning false means cancelled and leaves chosen untouched.
bool fake_chooser(HWND, const std::vector<std::u16string>& names, int& chosen) {
  offered = names;
  if (pick < 0) return false;
  chosen = pick;
  return true;
}

// The offsets in DEVNAMES count characters from the start of the block, not bytes, which is why
// the block is indexed as WCHARs. The name is copied into a string before the unlock, as the
// pointer must not be used afterwards.
std::string device_of(const PRINTDLGW& pd) {
  const auto* names = static_cast<const WCHAR*>(GlobalLock(pd.hDevNames));
  const std::string s = u8(names + reinterpret_cast<const DEVNAMES*>(names)->wDeviceOffset);
  GlobalUnlock(pd.hDevNames);
  return s;
}

TEST_F(Printers, SetupChoice) {
  PRINTDLGW pd{};
  pd.lStructSize = sizeof pd - 1;
  EXPECT_FALSE(PrintDlgW(&pd));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
  pd.lStructSize = sizeof pd;
  // PD_RETURNDEFAULT answers with the default printer without showing a dialog, and PD_RETURNIC
  // adds an information context in hDC, which the caller has to delete.
  pd.Flags = PD_RETURNDEFAULT | PD_RETURNIC;
  ASSERT_TRUE(PrintDlgW(&pd));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(device_of(pd), "lab");
  // The block is exactly one DEVMODEW, in keeping with a dmDriverExtra of zero.
  EXPECT_EQ(GlobalSize(pd.hDevMode), sizeof(DEVMODEW));
  ASSERT_NE(pd.hDC, nullptr);
  EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSX), 300);
  EXPECT_TRUE(DeleteDC(pd.hDC));

  // Without a chooser the dialog cannot be shown: cancelled.
  pd.Flags = PD_PRINTSETUP | PD_RETURNIC;
  EXPECT_FALSE(PrintDlgW(&pd));
  // PrintDlgW returns false for a cancel and for an error alike; only an extended error of 0 marks
  // the cancel.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  platform::set_printer_chooser(&fake_chooser);
  // The index follows the order offered, not that of the list: the default is moved to the front,
  // so 1 means office here although entry 1 of the list is lab.
  pick = 1;
  ASSERT_TRUE(PrintDlgW(&pd));
  EXPECT_EQ(offered, (std::vector<std::u16string>{u"lab", u"office"})) << "the default first";
  EXPECT_EQ(device_of(pd), "office");
  EXPECT_TRUE(DeleteDC(pd.hDC));
  pick = -1;
  EXPECT_FALSE(PrintDlgW(&pd));
  EXPECT_EQ(CommDlgExtendedError(), 0u) << "cancelled";
  // pd carries these two handles from one call to the next, and they are the caller's to free once
  // the last call is done.
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);

  const std::vector<platform::print_destination> none;
  platform::set_test_print_destinations(&none);
  // A fresh structure, because the handles in pd have just been freed.
  PRINTDLGW empty{};
  empty.lStructSize = sizeof empty;
  empty.Flags = PD_RETURNDEFAULT;
  EXPECT_FALSE(PrintDlgW(&empty));
  EXPECT_EQ(CommDlgExtendedError(), PDERR_NODEVICES);
}

// A finished PDF handed to a printer: a test destination with an output
// file takes it (the file holds the same bytes), one without takes none,
// and a name that is no printer none either; without a scheduler a CUPS
// printer takes nothing.
TEST(PrintJobs, TestDestinationsWriteTheirJobs) {
  const std::string dir = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
  // The process id keeps test runs going on at the same time from writing each other's files.
  const std::string job = dir + "/pl_print_job_" + std::to_string(getpid()) + ".pdf";
  const std::string out = job + ".out";
  const std::string bytes = "%PDF-1.5\n% a job of two lines\n";
  {
    FILE* f = fopen(job.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  // Only writing gets an output path; silent keeps its default, and that difference decides which
  // one takes a job.
  platform::print_destination writing, silent;
  writing.name = u"writer";
  writing.output = out;
  silent.name = u"silent";
  const std::vector<platform::print_destination> list = {writing, silent};
  platform::set_test_print_destinations(&list);
  struct row {
    const char16_t* printer;
    bool taken;
  } rows[] = {{u"writer", true}, {u"silent", false}, {u"nobody", false}};
  for (const row& r : rows) {
    // Removed before each row, so that bytes found afterwards were written by this row's call. A
    // missing file leaves got empty, which is what a refused job must show.
    remove(out.c_str());
    EXPECT_EQ(platform::print_pdf_file(r.printer, "job", job), r.taken);
    std::string got;
    if (FILE* f = fopen(out.c_str(), "rb")) {
      char buf[256];
      got.assign(buf, fread(buf, 1, sizeof buf, f));
      fclose(f);
    }
    EXPECT_EQ(got, r.taken ? bytes : std::string());
  }
  // The printer is the one that takes jobs, so the missing source file is what makes this fail.
  EXPECT_FALSE(platform::print_pdf_file(u"writer", "job", dir + "/no-such-file.pdf"));
  // With the test list gone, the same name "writer" goes to CUPS below.
  platform::set_test_print_destinations(nullptr);
  const char* was = getenv("CUPS_SERVER");
  // Copied before setenv, which may invalidate the pointer getenv returned. After that, was only
  // tells whether the variable existed, so that it is unset again instead of being left empty.
  const std::string saved = was ? was : "";
  setenv("CUPS_SERVER", "/nonexistent/dravin-test/cups.sock", 1);
  EXPECT_FALSE(platform::print_pdf_file(u"writer", "job", job));
  if (was)
    setenv("CUPS_SERVER", saved.c_str(), 1);
  else
    unsetenv("CUPS_SERVER");
  remove(job.c_str());
  remove(out.c_str());
}

// libcups itself: a scheduler that cannot be reached means no printers.
TEST(PrintersOverCups, NoSchedulerNoPrinters) {
  const char* was = getenv("CUPS_SERVER");
  const std::string saved = was ? was : "";
  // A socket path that does not exist, so the result does not depend on a scheduler running on the
  // test machine.
  setenv("CUPS_SERVER", "/nonexistent/dravin-test/cups.sock", 1);
  EXPECT_TRUE(platform::print_destinations().empty());
  DWORD needed = 1, count = 1;
  // An empty list is a success even without a buffer, unlike the short buffer above. Both outputs
  // start at 1, so the zero count has to have been written.
  EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count));
  EXPECT_EQ(count, 0u);
  if (was)
    setenv("CUPS_SERVER", saved.c_str(), 1);
  else
    unsetenv("CUPS_SERVER");
}

}  // namespace
