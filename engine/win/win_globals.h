// Start-up globals of the windowing layer: the optional platform
// functions that the application, the windows, the tray icon, touch and
// device detection, desktop composition, accessibility, the Direct2D back
// end and print tickets bind at first use, and three globals of the window
// module.
//
// This platform implements GetDpiForMonitor (over the window area's
// monitors), the composition calls, the automation calls, the device
// setup calls, GetPointerType (over the touch area's pointers) and the
// Direct2D, Direct3D 11 and DirectComposition calls (platform/d2d); every
// other proxy answers missing and its caller takes its
// fall-back. An area of the platform layer
// that comes to implement one adds it to the module table of
// platform/kernel, and the proxy finds it.
#pragma once

#include "engine/gool/gool_types.h"
#include "engine/tool/tl_thread_slot.h"
#include "engine/tool/tl_tvalue.h"
#include "platform/base/pl_declared.h"
#include "platform/base/pl_types.h"
#include "platform/delayload/pl_delayload.h"

namespace mswin {

// --- window module globals ----------------------------------------------------------------
// The number of the registered "TaskbarCreated" message; null (-1) until
// the tray icon registers it.
using message_number_v = tool::t_value<int, 0, -1, -1>;
extern message_number_v taskbar_created_message;
// The window-accent colour read once from the desktop's settings; fully
// transparent means "not read yet".
extern gool::argb accent_colour;
// The calling thread's message hook, or null.
extern tool::thread_slot<HHOOK__> hook_slot;

namespace dl {

// --- application (win-application) -----------------------------------------------------
using EnableMouseInPointer_t = BOOL (*)(BOOL);
extern func_proxy<EnableMouseInPointer_t> EnableMouseInPointer;
using EnumPrintersW_t = BOOL (*)(DWORD, LPWSTR, DWORD, BYTE*, DWORD, DWORD*, DWORD*);
extern func_proxy<EnumPrintersW_t> EnumPrintersW;

// --- windows (win-view) ------------------------------------------------------------------
using AdjustWindowRectExForDpi_t = BOOL (*)(RECT*, DWORD, BOOL, DWORD, UINT);
extern func_proxy<AdjustWindowRectExForDpi_t> AdjustWindowRectExForDpi;
using GetCurrentInputMessageSource_t = BOOL (*)(INPUT_MESSAGE_SOURCE*);
extern func_proxy<GetCurrentInputMessageSource_t> GetCurrentInputMessageSource;
using GetDpiForMonitor_t = HRESULT (*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
extern func_proxy<GetDpiForMonitor_t> GetDpiForMonitor;
using GetSystemMetricsForDpi_t = int (*)(int, UINT);
extern func_proxy<GetSystemMetricsForDpi_t> GetSystemMetricsForDpi;
using IsCompositionActive_t = BOOL (*)();
extern func_proxy<IsCompositionActive_t> IsCompositionActive;
using Shell_NotifyIconGetRect_t = HRESULT (*)(const NOTIFYICONIDENTIFIER*, RECT*);
extern func_proxy<Shell_NotifyIconGetRect_t> Shell_NotifyIconGetRect;
using WTSRegisterSessionNotification_t = BOOL (*)(HWND, DWORD);
extern func_proxy<WTSRegisterSessionNotification_t> WTSRegisterSessionNotification;

// --- shell items (folder and file dialogs) ----------------------------------------------------
using SHCreateItemFromParsingName_t = HRESULT (*)(LPCWSTR, IBindCtx*, REFGUID, void**);
extern func_proxy<SHCreateItemFromParsingName_t> SHCreateItemFromParsingName;

// --- touch input (win-touch) ---------------------------------------------------------------
using GetPointerType_t = BOOL (*)(UINT, DWORD*);
extern func_proxy<GetPointerType_t> GetPointerType;

// --- device detection: keyboards on a machine with a digitizer ----------------------------------
using CM_Get_Device_IDW_t = DWORD (*)(DWORD, LPWSTR, ULONG, ULONG);
extern func_proxy<CM_Get_Device_IDW_t> CM_Get_Device_IDW;
using SetupDiEnumDeviceInfo_t = BOOL (*)(void*, DWORD, SP_DEVINFO_DATA*);
extern func_proxy<SetupDiEnumDeviceInfo_t> SetupDiEnumDeviceInfo;
using SetupDiGetClassDevsW_t = void* (*)(const GUID*, LPCWSTR, HWND, DWORD);
extern func_proxy<SetupDiGetClassDevsW_t> SetupDiGetClassDevsW;
using SetupDiDestroyDeviceInfoList_t = BOOL (*)(void*);
extern func_proxy<SetupDiDestroyDeviceInfoList_t> SetupDiDestroyDeviceInfoList;

// --- desktop composition ----------------------------------------------------------------------
using DwmExtendFrameIntoClientArea_t = HRESULT (*)(HWND, const MARGINS*);
extern func_proxy<DwmExtendFrameIntoClientArea_t> DwmExtendFrameIntoClientArea;
using DwmGetColorizationColor_t = HRESULT (*)(DWORD*, BOOL*);
extern func_proxy<DwmGetColorizationColor_t> DwmGetColorizationColor;
using DwmGetWindowAttribute_t = HRESULT (*)(HWND, DWORD, void*, DWORD);
extern func_proxy<DwmGetWindowAttribute_t> DwmGetWindowAttribute;
using DwmSetWindowAttribute_t = HRESULT (*)(HWND, DWORD, const void*, DWORD);
extern func_proxy<DwmSetWindowAttribute_t> DwmSetWindowAttribute;
using SetWindowCompositionAttribute_t = BOOL (*)(HWND, WINDOWCOMPOSITIONATTRIBDATA*);
extern func_proxy<SetWindowCompositionAttribute_t> SetWindowCompositionAttribute;

// --- accessibility (win-accessible) --------------------------------------------------------
using UiaClientsAreListening_t = BOOL (*)();
extern func_proxy<UiaClientsAreListening_t> UiaClientsAreListening;
using UiaHostProviderFromHwnd_t = HRESULT (*)(HWND, IRawElementProviderSimple**);
extern func_proxy<UiaHostProviderFromHwnd_t> UiaHostProviderFromHwnd;
using UiaRaiseAutomationEvent_t = HRESULT (*)(IRawElementProviderSimple*, int);
extern func_proxy<UiaRaiseAutomationEvent_t> UiaRaiseAutomationEvent;
using UiaReturnRawElementProvider_t = LRESULT (*)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*);
extern func_proxy<UiaReturnRawElementProvider_t> UiaReturnRawElementProvider;

// --- Direct2D graphics (d2d-graphics) ----------------------------------------------------------
using D2D1InvertMatrix_t = BOOL (*)(D2D_MATRIX_3X2_F*);
extern func_proxy<D2D1InvertMatrix_t> D2D1InvertMatrix;
using D2D1MakeRotateMatrix_t = void (*)(float, D2D_POINT_2F, D2D_MATRIX_3X2_F*);
extern func_proxy<D2D1MakeRotateMatrix_t> D2D1MakeRotateMatrix;
using D2D1MakeSkewMatrix_t = void (*)(float, float, D2D_POINT_2F, D2D_MATRIX_3X2_F*);
extern func_proxy<D2D1MakeSkewMatrix_t> D2D1MakeSkewMatrix;

// --- Direct2D application (d2d-application) ----------------------------------------------------
using D2D1CreateFactory_t = HRESULT (*)(D2D1_FACTORY_TYPE, REFGUID, const D2D1_FACTORY_OPTIONS*, void**);
extern func_proxy<D2D1CreateFactory_t> D2D1CreateFactory;
using D3D11CreateDevice_t = HRESULT (*)(IDXGIAdapter*, D3D_DRIVER_TYPE, HMODULE, UINT, const D3D_FEATURE_LEVEL*, UINT,
                                        UINT, ID3D11Device**, D3D_FEATURE_LEVEL*, ID3D11DeviceContext**);
extern func_proxy<D3D11CreateDevice_t> D3D11CreateDevice;
using DCompositionCreateDevice2_t = HRESULT (*)(IUnknown*, REFGUID, void**);
extern func_proxy<DCompositionCreateDevice2_t> DCompositionCreateDevice2;
using DWriteCreateFactory_t = HRESULT (*)(DWRITE_FACTORY_TYPE, REFGUID, IUnknown**);
extern func_proxy<DWriteCreateFactory_t> DWriteCreateFactory;
using GetUserDefaultLocaleName_t = int (*)(LPWSTR, int);
extern func_proxy<GetUserDefaultLocaleName_t> GetUserDefaultLocaleName;

// --- print tickets ------------------------------------------------------------------------
using PTCloseProvider_t = HRESULT (*)(HPTPROVIDER);
extern func_proxy<PTCloseProvider_t> PTCloseProvider;
using PTConvertDevModeToPrintTicket_t = HRESULT (*)(HPTPROVIDER, ULONG, DEVMODEW*, EPrintTicketScope, IStream*);
extern func_proxy<PTConvertDevModeToPrintTicket_t> PTConvertDevModeToPrintTicket;
using PTOpenProvider_t = HRESULT (*)(LPCWSTR, DWORD, HPTPROVIDER*);
extern func_proxy<PTOpenProvider_t> PTOpenProvider;

}  // namespace dl

}  // namespace mswin
