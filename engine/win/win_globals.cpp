/*
 * Defines the window module's shared globals and one proxy object per optional platform function.
 * DL_PROXY makes each proxy from a library name and a function name, and its type comes from the
 * header's alias of that name plus _t. Because the proxies are constinit, they are set up before
 * any dynamic initializer runs, so start-up code in other files can use them whatever the link
 * order.
 */
#include "engine/win/win_globals.h"

namespace mswin {

// Starts as null, which this type stores as -1.
message_number_v taskbar_created_message;
gool::argb accent_colour = gool::argb::transparent();
// One slot per thread, so a thread finds its own hook and not another's.
tool::thread_slot<HHOOK__> hook_slot;

namespace dl {

// Each proxy names its library and function exactly as the original
// platform spells them ("SetupAPI.dll" keeps its capitals); the variable
// carries the function's name.
#define DL_PROXY(dll, name) constinit func_proxy<name##_t> name(dll, #name);

// This line expands to constinit func_proxy<EnableMouseInPointer_t>
// EnableMouseInPointer(u"user32.dll", "EnableMouseInPointer"). A new entry needs its alias and
// extern declaration in the header first, and a misspelt name fails to compile for want of the
// alias.
DL_PROXY(u"user32.dll", EnableMouseInPointer)
DL_PROXY(u"winspool.drv", EnumPrintersW)
DL_PROXY(u"user32.dll", AdjustWindowRectExForDpi)
DL_PROXY(u"user32.dll", GetCurrentInputMessageSource)
DL_PROXY(u"shcore.dll", GetDpiForMonitor)
DL_PROXY(u"user32.dll", GetSystemMetricsForDpi)
DL_PROXY(u"uxtheme.dll", IsCompositionActive)
DL_PROXY(u"shell32.dll", Shell_NotifyIconGetRect)
DL_PROXY(u"wtsapi32.dll", WTSRegisterSessionNotification)
DL_PROXY(u"shell32.dll", SHCreateItemFromParsingName)
DL_PROXY(u"user32.dll", GetPointerType)
DL_PROXY(u"SetupAPI.dll", CM_Get_Device_IDW)
DL_PROXY(u"SetupAPI.dll", SetupDiEnumDeviceInfo)
DL_PROXY(u"SetupAPI.dll", SetupDiGetClassDevsW)
DL_PROXY(u"SetupAPI.dll", SetupDiDestroyDeviceInfoList)
DL_PROXY(u"dwmapi.dll", DwmExtendFrameIntoClientArea)
DL_PROXY(u"dwmapi.dll", DwmGetColorizationColor)
DL_PROXY(u"dwmapi.dll", DwmGetWindowAttribute)
DL_PROXY(u"dwmapi.dll", DwmSetWindowAttribute)
DL_PROXY(u"user32.dll", SetWindowCompositionAttribute)
DL_PROXY(u"uiautomationcore.dll", UiaClientsAreListening)
DL_PROXY(u"uiautomationcore.dll", UiaHostProviderFromHwnd)
DL_PROXY(u"uiautomationcore.dll", UiaRaiseAutomationEvent)
DL_PROXY(u"uiautomationcore.dll", UiaReturnRawElementProvider)
DL_PROXY(u"d2d1.dll", D2D1InvertMatrix)
DL_PROXY(u"d2d1.dll", D2D1MakeRotateMatrix)
DL_PROXY(u"d2d1.dll", D2D1MakeSkewMatrix)
DL_PROXY(u"d2d1.dll", D2D1CreateFactory)
DL_PROXY(u"d3d11.dll", D3D11CreateDevice)
DL_PROXY(u"dcomp.dll", DCompositionCreateDevice2)
DL_PROXY(u"dwrite.dll", DWriteCreateFactory)
DL_PROXY(u"kernel32.dll", GetUserDefaultLocaleName)
DL_PROXY(u"prntvpt.dll", PTCloseProvider)
DL_PROXY(u"prntvpt.dll", PTConvertDevModeToPrintTicket)
DL_PROXY(u"prntvpt.dll", PTOpenProvider)

#undef DL_PROXY

}  // namespace dl

}  // namespace mswin
