// The shell's file icons: the system image lists and SHGetFileInfoW, over
// the freedesktop icon theme (pl_icon_theme.h).
//
// Five system image lists, one a size code: 0 large (32 pixels), 1 small
// (16), 2 extra large (48), 3 system small (16), 4 jumbo (256). They share
// their indices: an index names an icon of the theme ("folder",
// "text-x-generic", ...), given out by SHGetFileInfoW the first time a file
// needs that icon. A list reads the icon's PNG picture at its own size
// (through the decoder the engine installs, platform/gdi/pl_gdi.h), scaled
// when the theme has no picture of that size, on the first drawing.
//
// Paths are POSIX paths, used as they are.
#pragma once

#include "platform/base/pl_types.h"
#include "platform/gdi/pl_gdi.h"

struct HIMAGELIST__;
typedef HIMAGELIST__* HIMAGELIST;
typedef uintptr_t DWORD_PTR;

// {46EB5926-582E-4017-9FDF-E8998DAA0950}
extern const GUID IID_IImageList;

// The image list interface; HIMAGELIST and IImageList* name the same
// object, as they do there.
struct IImageList {
  virtual HRESULT QueryInterface(REFIID riid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT GetIconSize(int* cx, int* cy) = 0;

 protected:
  ~IImageList() = default;
};

constexpr int SHIL_LARGE = 0;
constexpr int SHIL_SMALL = 1;
constexpr int SHIL_EXTRALARGE = 2;
constexpr int SHIL_SYSSMALL = 3;
constexpr int SHIL_JUMBO = 4;

// The system image list of the size code, added a reference; E_INVALIDARG
// for another code, E_NOINTERFACE for another interface.
HRESULT SHGetImageList(int image_list, REFIID riid, void** out);

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);

constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_MASK = 0x0010;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// Draws icon `index` of the list at (x, y) into the 32-bit bitmap selected
// in the device context, at the list's size (dx, dy of 0) or scaled to
// dx x dy. ILD_NORMAL composes the picture over what is there; ILD_MASK
// writes its mask (black where opaque, white where transparent). The
// colours must be CLR_NONE or CLR_DEFAULT. FALSE for an unknown index, a
// picture that cannot be read, or a device context without such a bitmap.
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style);

struct SHFILEINFOW {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;
  WCHAR szDisplayName[MAX_PATH];
  WCHAR szTypeName[80];
};

constexpr UINT SHGFI_LARGEICON = 0x000000000;
constexpr UINT SHGFI_SMALLICON = 0x000000001;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x000000010;
constexpr UINT SHGFI_SYSICONINDEX = 0x000004000;

// With SHGFI_SYSICONINDEX: the system image list's index of the file's
// icon in info->iIcon, and the (small or large) system image list as the
// result. The icon is chosen by the path's last part and, with
// SHGFI_USEFILEATTRIBUTES, by `attributes` alone; without it the path must
// exist and its own attributes count. 0 when the record size is not
// sizeof(SHFILEINFOW), for other flags, for a path that does not exist (not
// asked to use the attributes), or when the theme has none of the icons
// tried.
DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT size, UINT flags);
