// The start-up globals of the window layer, of the graphics abstraction and
// of the host, and the script bindings' constant tables: their initial
// states, and the optional platform functions of the windowing and graphics
// layers.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/gool/gool_globals.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_globals.h"
#include "engine/xdomjs/document/xnode_iterator.h"
#include "engine/xdomjs/window/xwindow.h"
#include "host/dvapp_arguments.h"

namespace {

std::string utf8(const char16_t* s) { return std::string(tool::to_utf8(tool::ustring(s)).c_str()); }

// --- optional platform functions ------------------------------------------------------------
struct proxy_row {
  const char16_t* dll;
  const char* func;
  const char16_t* expected_dll;
  const char* expected_func;
  bool (*available)();
  bool expected_available;
};

#define ROW(proxy, dll, func, avail)                                                                                  \
  proxy_row {                                                                                                         \
    mswin::dl::proxy.dll_name, mswin::dl::proxy.func_name, dll, func, [] { return mswin::dl::proxy.is_available(); }, \
        avail                                                                                                         \
  }

std::vector<proxy_row> all_proxies() {
  return {
      // the utility library's
      ROW(GetComputerNameExW, u"kernel32.dll", "GetComputerNameExW", true),
      ROW(SHGetKnownFolderPath, u"shell32.dll", "SHGetKnownFolderPath", true),
      ROW(GetFinalPathNameByHandleW, u"kernel32.dll", "GetFinalPathNameByHandleW", false),
      // the windowing and graphics layers'
      ROW(EnableMouseInPointer, u"user32.dll", "EnableMouseInPointer", false),
      ROW(EnumPrintersW, u"winspool.drv", "EnumPrintersW", true),
      ROW(AdjustWindowRectExForDpi, u"user32.dll", "AdjustWindowRectExForDpi", false),
      ROW(GetCurrentInputMessageSource, u"user32.dll", "GetCurrentInputMessageSource", false),
      ROW(GetDpiForMonitor, u"shcore.dll", "GetDpiForMonitor", true),
      ROW(GetSystemMetricsForDpi, u"user32.dll", "GetSystemMetricsForDpi", true),
      // served: the desktop tells whether a compositing manager runs
      ROW(IsCompositionActive, u"uxtheme.dll", "IsCompositionActive", true),
      ROW(Shell_NotifyIconGetRect, u"shell32.dll", "Shell_NotifyIconGetRect", false),
      ROW(WTSRegisterSessionNotification, u"wtsapi32.dll", "WTSRegisterSessionNotification", false),
      ROW(SHCreateItemFromParsingName, u"shell32.dll", "SHCreateItemFromParsingName", false),
      // served: the input type of the touch layer's pointers
      ROW(GetPointerType, u"user32.dll", "GetPointerType", true),
      // served: the keyboards of the kernel's input device list
      ROW(CM_Get_Device_IDW, u"SetupAPI.dll", "CM_Get_Device_IDW", true),
      ROW(SetupDiEnumDeviceInfo, u"SetupAPI.dll", "SetupDiEnumDeviceInfo", true),
      ROW(SetupDiGetClassDevsW, u"SetupAPI.dll", "SetupDiGetClassDevsW", true),
      ROW(SetupDiDestroyDeviceInfoList, u"SetupAPI.dll", "SetupDiDestroyDeviceInfoList", true),
      // served: the composition calls record per window, the automation
      // calls serve the clients of this process
      ROW(DwmExtendFrameIntoClientArea, u"dwmapi.dll", "DwmExtendFrameIntoClientArea", true),
      ROW(DwmGetColorizationColor, u"dwmapi.dll", "DwmGetColorizationColor", false),
      ROW(DwmGetWindowAttribute, u"dwmapi.dll", "DwmGetWindowAttribute", true),
      ROW(DwmSetWindowAttribute, u"dwmapi.dll", "DwmSetWindowAttribute", true),
      ROW(SetWindowCompositionAttribute, u"user32.dll", "SetWindowCompositionAttribute", true),
      ROW(UiaClientsAreListening, u"uiautomationcore.dll", "UiaClientsAreListening", true),
      ROW(UiaHostProviderFromHwnd, u"uiautomationcore.dll", "UiaHostProviderFromHwnd", true),
      ROW(UiaRaiseAutomationEvent, u"uiautomationcore.dll", "UiaRaiseAutomationEvent", true),
      ROW(UiaReturnRawElementProvider, u"uiautomationcore.dll", "UiaReturnRawElementProvider", true),
      // served: the Direct2D-shaped layer over cairo, and its DirectWrite
      // part over fontconfig
      ROW(D2D1InvertMatrix, u"d2d1.dll", "D2D1InvertMatrix", true),
      ROW(D2D1MakeRotateMatrix, u"d2d1.dll", "D2D1MakeRotateMatrix", true),
      ROW(D2D1MakeSkewMatrix, u"d2d1.dll", "D2D1MakeSkewMatrix", true),
      ROW(D2D1CreateFactory, u"d2d1.dll", "D2D1CreateFactory", true),
      ROW(D3D11CreateDevice, u"d3d11.dll", "D3D11CreateDevice", true),
      ROW(DCompositionCreateDevice2, u"dcomp.dll", "DCompositionCreateDevice2", true),
      ROW(DWriteCreateFactory, u"dwrite.dll", "DWriteCreateFactory", true),
      ROW(GetUserDefaultLocaleName, u"kernel32.dll", "GetUserDefaultLocaleName", false),
      // served: the print area's tickets
      ROW(PTCloseProvider, u"prntvpt.dll", "PTCloseProvider", true),
      ROW(PTConvertDevModeToPrintTicket, u"prntvpt.dll", "PTConvertDevModeToPrintTicket", true),
      ROW(PTOpenProvider, u"prntvpt.dll", "PTOpenProvider", true),
  };
}
#undef ROW

TEST(PlatformProxies, NamesAndAvailability) {
  for (const proxy_row& r : all_proxies()) {
    EXPECT_EQ(utf8(r.dll), utf8(r.expected_dll)) << r.expected_func;
    EXPECT_STREQ(r.func, r.expected_func);
    EXPECT_EQ(r.available(), r.expected_available) << r.expected_func;
    EXPECT_EQ(r.available(), r.expected_available) << r.expected_func;  // remembered
  }
  // Libraries this platform does not have are recorded once, as failures,
  // under their names exactly as spelled.
  mswin::module_table& table = mswin::loaded_modules();
  HINSTANCE__* h = reinterpret_cast<HINSTANCE__*>(&table);
  ASSERT_TRUE(table.find(u"wtsapi32.dll", h));
  EXPECT_EQ(h, nullptr);
  ASSERT_TRUE(table.find(u"prntvpt.dll", h));  // served: the print tickets
  EXPECT_NE(h, nullptr);
  ASSERT_TRUE(table.find(u"d2d1.dll", h));  // served: the Direct2D-shaped layer
  EXPECT_NE(h, nullptr);
  ASSERT_TRUE(table.find(u"dwmapi.dll", h));  // served: the composition calls record
  EXPECT_NE(h, nullptr);
  ASSERT_TRUE(table.find(u"shcore.dll", h));  // served: the monitors' resolution
  EXPECT_NE(h, nullptr);
  ASSERT_TRUE(table.find(u"SetupAPI.dll", h));  // served: the attached keyboards
  EXPECT_NE(h, nullptr);
  EXPECT_FALSE(table.find(u"setupapi.dll", h));
  ASSERT_TRUE(table.find(u"kernel32.dll", h));
  EXPECT_NE(h, nullptr);
  ASSERT_TRUE(table.find(u"uxtheme.dll", h));  // served: composition
  EXPECT_NE(h, nullptr);
  // Each proxy is its own global, even for one library.
  EXPECT_NE(static_cast<void*>(&mswin::dl::D2D1InvertMatrix), static_cast<void*>(&mswin::dl::D2D1MakeSkewMatrix));
}

// --- window module globals -------------------------------------------------------------------
TEST(WindowGlobals, InitialStates) {
  EXPECT_TRUE(mswin::taskbar_created_message.is_undefined());
  EXPECT_EQ(mswin::taskbar_created_message._v, -1);
  EXPECT_EQ(mswin::accent_colour, gool::argb::transparent());
  EXPECT_EQ(mswin::hook_slot.get(), nullptr);
  HHOOK__* theirs = reinterpret_cast<HHOOK__*>(&theirs);
  std::thread([&] {
    mswin::hook_slot.set(theirs);
    EXPECT_EQ(mswin::hook_slot.get(), theirs);
  }).join();
  EXPECT_EQ(mswin::hook_slot.get(), nullptr);
}

// --- script constants ------------------------------------------------------------------------
struct constant {
  const char* name;
  int32_t value;
};

void expect_constants(const JSCFunctionListEntry* table, int count, const std::vector<constant>& expected) {
  ASSERT_EQ(size_t(count), expected.size());
  for (int i = 0; i < count; ++i) {
    EXPECT_STREQ(table[i].name, expected[i].name) << i;
    EXPECT_EQ(table[i].u.i32, expected[i].value) << expected[i].name;
    EXPECT_EQ(table[i].prop_flags, 4) << expected[i].name;  // enumerable
    EXPECT_EQ(table[i].def_type, 4) << expected[i].name;    // 32-bit integer constant
    EXPECT_EQ(table[i].magic, 0) << expected[i].name;
  }
}

TEST(ScriptConstants, Window) {
  expect_constants(dvjs::window_constants, dvjs::window_constant_count,
                   {{"WINDOW_STATE_NA", 0},
                    {"WINDOW_SHOWN_NA", 0},
                    {"WINDOW_SHOWN", 1},
                    {"WINDOW_MINIMIZED", 2},
                    {"WINDOW_MAXIMIZED", 3},
                    {"WINDOW_HIDDEN", 4},
                    {"WINDOW_FULL_SCREEN", 5},
                    {"FRAME_WINDOW", 5},
                    {"DIALOG_WINDOW", 6},
                    {"POPUP_WINDOW", 2},
                    {"TOOL_WINDOW", 3}});
}

TEST(ScriptConstants, NodeFilter) {
  expect_constants(dvjs::node_filter_constants, dvjs::node_filter_constant_count,
                   {{"SHOW_ALL", -1},
                    {"SHOW_ATTRIBUTE", 2},
                    {"SHOW_TEXT", 4},
                    {"SHOW_ENTITY_REFERENCE", 16},
                    {"SHOW_ENTITY", 32},
                    {"SHOW_PROCESSING_INSTRUCTION", 64},
                    {"SHOW_ELEMENT", 1},
                    {"SHOW_COMMENT", 128},
                    {"SHOW_DOCUMENT", 256},
                    {"SHOW_DOCUMENT_TYPE", 512},
                    {"SHOW_DOCUMENT_FRAGMENT", 1024},
                    {"SHOW_NOTATION", 2048},
                    {"FILTER_ACCEPT", 1},
                    {"FILTER_REJECT", 2},
                    {"FILTER_SKIP", 3}});
  // Bit n - 1 of a mask selects node type n: elements (1), text (3),
  // comments (8); SHOW_ALL has all 32 bits, and no mask is 8 (type 4,
  // CDATA sections, has none).
  auto mask = [](const char* name) {
    for (const JSCFunctionListEntry& e : dvjs::node_filter_constants)
      if (std::string(e.name) == name) return uint32_t(e.u.i32);
    return uint32_t(0);
  };
  EXPECT_EQ(mask("SHOW_ELEMENT"), 1u << (1 - 1));
  EXPECT_EQ(mask("SHOW_TEXT"), 1u << (3 - 1));
  EXPECT_EQ(mask("SHOW_COMMENT"), 1u << (8 - 1));
  EXPECT_EQ(mask("SHOW_ALL"), 0xFFFFFFFFu);
  for (const JSCFunctionListEntry& e : dvjs::node_filter_constants) EXPECT_NE(e.u.i32, 8) << e.name;
}

// --- graphics abstraction and host ------------------------------------------------------------
TEST(GraphicsGlobals, InitialStates) {
  EXPECT_EQ(int32_t(gool::bitmap_id_counter), 0);
  EXPECT_EQ(int32_t(gool::graphics_id_counter), 0);
  EXPECT_EQ(gool::icon_names.items.size(), 0);
  EXPECT_EQ(gool::icon_names.find("anything"), 0u);
  tool::mutex_guard a(&gool::application_lock);
  tool::mutex_guard b(&gool::application_lock);  // re-enterable by its holder
}

TEST(HostGlobals, ArgumentsStartEmpty) { EXPECT_EQ(dravin::host_arguments.size(), 0); }

}  // namespace
