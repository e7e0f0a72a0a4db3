// Active Accessibility's types and calls for clients and servers in this
// process: VARIANT and BSTR, IDispatch and IAccessible, the window's
// answer to WM_GETOBJECT as a cookie (LresultFromObject, redeemed by
// ObjectFromLresult), AccessibleObjectFromWindow, and the role and state
// constants.
//
// Cookies. LresultFromObject keeps a reference to the object under a new
// positive cookie and answers it; ObjectFromLresult takes the object out
// (once: a cookie redeemed or unknown answers E_INVALIDARG) and asks it for
// the interface. At most 256 cookies wait; a further one lets the oldest
// go. Either call may come from any thread (one lock guards the table).
//
// AccessibleObjectFromWindow sends WM_GETOBJECT (wParam 0, the object id)
// to the window, waiting as SendMessageW does (also from another thread),
// and redeems a positive answer. A window that answers nothing (and the
// desktop, the null window) gets the standard object of a window here: its
// role CLIENT (10) for OBJID_CLIENT, WINDOW (9) for OBJID_WINDOW, its name
// the window text (the desktop's "Desktop"), no children, its location the
// window rectangle; every other call on it answers S_FALSE or
// DISP_E_MEMBERNOTFOUND. A window IsWindow does not know answers E_FAIL.
//
// BSTR: the characters follow a 32-bit byte length and end with a zero;
// SysFreeString and VariantClear free them. VariantClear releases a
// VT_DISPATCH and frees a VT_BSTR, leaving VT_EMPTY.
#pragma once

#include <cstdint>

#include "platform/base/pl_types.h"
#include "platform/com/pl_com.h"

typedef WCHAR* BSTR;
typedef uint16_t VARTYPE;
typedef int16_t VARIANT_BOOL;
typedef LONG DISPID;
constexpr VARIANT_BOOL VARIANT_TRUE = -1, VARIANT_FALSE = 0;
enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_BOOL = 11,
  VT_UNKNOWN = 13
};

struct IDispatch;
struct ITypeInfo;
struct DISPPARAMS;
struct EXCEPINFO;

struct VARIANT {
  VARTYPE vt;
  WORD reserved1, reserved2, reserved3;
  union {
    LONG lVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IDispatch* pdispVal;
    IUnknown* punkVal;
  };
};
void VariantInit(VARIANT* v);
HRESULT VariantClear(VARIANT* v);

BSTR SysAllocString(const WCHAR* text);
BSTR SysAllocStringLen(const WCHAR* text, UINT length);
void SysFreeString(BSTR s);
UINT SysStringLen(BSTR s);

constexpr HRESULT S_FALSE = 1;
constexpr HRESULT DISP_E_MEMBERNOTFOUND = HRESULT(0x80020003u), DISP_E_UNKNOWNNAME = HRESULT(0x80020006u),
                  TYPE_E_ELEMENTNOTFOUND = HRESULT(0x8002802Bu);

struct IDispatch : IUnknown {
  // {00020400-0000-0000-C000-000000000046}
  static constexpr GUID iid = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** out) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* info, UINT* arg_error) = 0;

 protected:
  ~IDispatch() = default;
};
inline constexpr GUID IID_IDispatch = IDispatch::iid;

struct IAccessible : IDispatch {
  // {618736E0-3C3D-11CF-810C-00AA00389B71}
  static constexpr GUID iid = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
  virtual HRESULT get_accParent(IDispatch** parent) = 0;
  virtual HRESULT get_accChildCount(LONG* count) = 0;
  virtual HRESULT get_accChild(VARIANT child, IDispatch** out) = 0;
  virtual HRESULT get_accName(VARIANT child, BSTR* name) = 0;
  virtual HRESULT get_accValue(VARIANT child, BSTR* value) = 0;
  virtual HRESULT get_accDescription(VARIANT child, BSTR* description) = 0;
  virtual HRESULT get_accRole(VARIANT child, VARIANT* role) = 0;
  virtual HRESULT get_accState(VARIANT child, VARIANT* state) = 0;
  virtual HRESULT get_accHelp(VARIANT child, BSTR* help) = 0;
  virtual HRESULT get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) = 0;
  virtual HRESULT get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) = 0;
  virtual HRESULT get_accFocus(VARIANT* child) = 0;
  virtual HRESULT get_accSelection(VARIANT* children) = 0;
  virtual HRESULT get_accDefaultAction(VARIANT child, BSTR* action) = 0;
  virtual HRESULT accSelect(LONG flags, VARIANT child) = 0;
  virtual HRESULT accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) = 0;
  virtual HRESULT accNavigate(LONG direction, VARIANT start, VARIANT* end) = 0;
  virtual HRESULT accHitTest(LONG x, LONG y, VARIANT* child) = 0;
  virtual HRESULT accDoDefaultAction(VARIANT child) = 0;
  virtual HRESULT put_accName(VARIANT child, BSTR name) = 0;
  virtual HRESULT put_accValue(VARIANT child, BSTR value) = 0;

 protected:
  ~IAccessible() = default;
};
inline constexpr GUID IID_IAccessible = IAccessible::iid;

constexpr LONG CHILDID_SELF = 0;
constexpr LONG OBJID_WINDOW = 0, OBJID_CLIENT = -4;

// Roles (ROLE_SYSTEM_*).
enum : LONG {
  ROLE_SYSTEM_TITLEBAR = 1,
  ROLE_SYSTEM_MENUBAR = 2,
  ROLE_SYSTEM_SCROLLBAR = 3,
  ROLE_SYSTEM_WINDOW = 9,
  ROLE_SYSTEM_CLIENT = 10,
  ROLE_SYSTEM_MENUPOPUP = 11,
  ROLE_SYSTEM_MENUITEM = 12,
  ROLE_SYSTEM_TOOLTIP = 13,
  ROLE_SYSTEM_PANE = 16,
  ROLE_SYSTEM_DIALOG = 18,
  ROLE_SYSTEM_GROUPING = 20,
  ROLE_SYSTEM_TOOLBAR = 22,
  ROLE_SYSTEM_STATUSBAR = 23,
  ROLE_SYSTEM_TABLE = 24,
  ROLE_SYSTEM_ROW = 28,
  ROLE_SYSTEM_CELL = 29,
  ROLE_SYSTEM_LINK = 30,
  ROLE_SYSTEM_LIST = 33,
  ROLE_SYSTEM_LISTITEM = 34,
  ROLE_SYSTEM_OUTLINE = 35,
  ROLE_SYSTEM_OUTLINEITEM = 36,
  ROLE_SYSTEM_PAGETAB = 37,
  ROLE_SYSTEM_GRAPHIC = 40,
  ROLE_SYSTEM_STATICTEXT = 41,
  ROLE_SYSTEM_TEXT = 42,
  ROLE_SYSTEM_PUSHBUTTON = 43,
  ROLE_SYSTEM_CHECKBUTTON = 44,
  ROLE_SYSTEM_RADIOBUTTON = 45,
  ROLE_SYSTEM_COMBOBOX = 46,
  ROLE_SYSTEM_PROGRESSBAR = 48,
  ROLE_SYSTEM_SLIDER = 51,
  ROLE_SYSTEM_BUTTONDROPDOWN = 56,
  ROLE_SYSTEM_PAGETABLIST = 60,
};
// States (STATE_SYSTEM_*).
enum : LONG {
  STATE_SYSTEM_UNAVAILABLE = 0x1,
  STATE_SYSTEM_SELECTED = 0x2,
  STATE_SYSTEM_FOCUSED = 0x4,
  STATE_SYSTEM_PRESSED = 0x8,
  STATE_SYSTEM_CHECKED = 0x10,
  STATE_SYSTEM_READONLY = 0x40,
  STATE_SYSTEM_EXPANDED = 0x200,
  STATE_SYSTEM_COLLAPSED = 0x400,
  STATE_SYSTEM_HASPOPUP = 0x40000000,
  STATE_SYSTEM_INVISIBLE = 0x8000,
  STATE_SYSTEM_OFFSCREEN = 0x10000,
  STATE_SYSTEM_FOCUSABLE = 0x100000,
  STATE_SYSTEM_LINKED = 0x400000,
  STATE_SYSTEM_TRAVERSED = 0x800000,
  STATE_SYSTEM_ALERT_MEDIUM = 0x8000000,
  STATE_SYSTEM_ALERT_HIGH = 0x10000000,
};
// accNavigate's directions.
enum : LONG {
  NAVDIR_UP = 1,
  NAVDIR_DOWN = 2,
  NAVDIR_LEFT = 3,
  NAVDIR_RIGHT = 4,
  NAVDIR_NEXT = 5,
  NAVDIR_PREVIOUS = 6,
  NAVDIR_FIRSTCHILD = 7,
  NAVDIR_LASTCHILD = 8,
};

LRESULT LresultFromObject(REFIID riid, WPARAM wp, IUnknown* object);
HRESULT ObjectFromLresult(LRESULT cookie, REFIID riid, WPARAM wp, void** out);
HRESULT AccessibleObjectFromWindow(HWND window, DWORD object_id, REFIID riid, void** out);

// The object model of the calling thread: S_OK the first time on a thread,
// S_FALSE after. Nothing here needs it; it is answered for callers that
// initialise before they hand out objects.
HRESULT OleInitialize(void* reserved);
void OleUninitialize();

namespace platform {

// The cookie table behind LresultFromObject (and the automation calls'
// answers): keeps a reference under a new positive cookie (0 for null);
// take_cookie hands the object and that reference back once, null for an
// unknown or redeemed cookie.
LRESULT keep_for_cookie(IUnknown* object);
IUnknown* take_cookie(LRESULT cookie);

}  // namespace platform
