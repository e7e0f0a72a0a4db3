#include "platform/shell/pl_shell_icons.h"

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/pl_text.h"
#include "platform/file/pl_file.h"
#include "platform/shell/pl_icon_theme.h"

const GUID IID_IImageList = {0x46EB5926, 0x582E, 0x4017, {0x9F, 0xDF, 0xE8, 0x99, 0x8D, 0xAA, 0x09, 0x50}};

namespace {

std::mutex lists_lock;

// The icon names the lists' indices stand for, shared by all lists.
std::vector<std::string>& icon_names() {
  static std::vector<std::string>* v = new std::vector<std::string>();
  return *v;
}

int index_of(const std::string& name) {
  std::vector<std::string>& names = icon_names();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return int(i);
  names.push_back(name);
  return int(names.size() - 1);
}

}  // namespace

struct HIMAGELIST__ : IImageList {
  explicit HIMAGELIST__(int size) : size(size) {}

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!(riid == IID_IImageList)) return E_NOINTERFACE;
    *out = static_cast<IImageList*>(this);
    return S_OK;
  }
  // The system lists live as long as the process.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetIconSize(int* cx, int* cy) override {
    if (!cx || !cy) return E_INVALIDARG;
    *cx = *cy = size;
    return S_OK;
  }

  // The picture of an index at this list's size, read on first use; empty
  // when it cannot be read. Called under lists_lock.
  const platform::icon_image& picture(int index) {
    const int generation = platform::theme_generation();
    if (generation != read_with) {  // another theme: what was read is stale
      pictures.clear();
      read_with = generation;
    }
    auto it = pictures.find(index);
    if (it != pictures.end()) return it->second;
    platform::icon_image img;
    const std::string file = platform::find_icon_file(icon_names()[size_t(index)], size);
    std::ifstream f(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!file.empty() && bytes.size() < (64u << 20) &&
        platform::decode_icon_image(bytes.data(), DWORD(bytes.size()), img))
      img = platform::scaled(img, size, size);
    return pictures.emplace(index, img).first->second;
  }

  const int size;
  std::map<int, platform::icon_image> pictures;
  int read_with = -1;
};

namespace {

HIMAGELIST__* system_list(int code) {
  static HIMAGELIST__* lists[5] = {new HIMAGELIST__(32), new HIMAGELIST__(16), new HIMAGELIST__(48),
                                   new HIMAGELIST__(16), new HIMAGELIST__(256)};
  return code >= 0 && code < 5 ? lists[code] : nullptr;
}

bool is_system_list(HIMAGELIST list) {
  for (int i = 0; i < 5; ++i)
    if (list == system_list(i)) return true;
  return false;
}

}  // namespace

HRESULT SHGetImageList(int image_list, REFIID riid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  HIMAGELIST__* list = system_list(image_list);
  if (!list) return E_INVALIDARG;
  return list->QueryInterface(riid, out);
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  if (!is_system_list(list)) return FALSE;
  return list->GetIconSize(cx, cy) == S_OK ? TRUE : FALSE;
}

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style) {
  if (!is_system_list(list) || (style != ILD_NORMAL && style != ILD_MASK)) return FALSE;
  if ((bk != CLR_NONE && bk != CLR_DEFAULT) || (fg != CLR_NONE && fg != CLR_DEFAULT)) return FALSE;
  std::lock_guard<std::mutex> g(lists_lock);
  if (index < 0 || size_t(index) >= icon_names().size()) return FALSE;
  const platform::icon_image& pic = list->picture(index);
  if (pic.pixels.empty()) return FALSE;
  // The icon drawn through a record of this layer, as an icon would be.
  HICON icon = platform::create_icon(pic.pixels.data(), pic.width, pic.height, 0, 0, true, 32);
  if (!icon) return FALSE;
  const BOOL ok = DrawIconEx(dc, x, y, icon, dx, dy, 0, nullptr, style == ILD_MASK ? DI_MASK : DI_NORMAL);
  DestroyIcon(icon);
  return ok;
}

DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT size, UINT flags) {
  constexpr UINT known_flags = SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON;
  if (!path || !info || size != sizeof(SHFILEINFOW) || !(flags & SHGFI_SYSICONINDEX) || (flags & ~known_flags))
    return 0;
  const std::string p = platform::to_utf8(path);
  if (!(flags & SHGFI_USEFILEATTRIBUTES)) {
    attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  }
  // The name is the last part of the path ("." and ".." stay themselves).
  size_t end = p.size();
  while (end > 1 && p[end - 1] == '/') --end;
  const size_t slash = p.rfind('/', end ? end - 1 : 0);
  const std::string name =
      p.substr(slash == std::string::npos ? 0 : slash + 1, end - (slash == std::string::npos ? 0 : slash + 1));

  for (const std::string& icon : platform::file_icon_names(name, attributes)) {
    if (platform::find_icon_file(icon, 32).empty()) continue;
    std::lock_guard<std::mutex> g(lists_lock);
    info->iIcon = index_of(icon);
    info->hIcon = nullptr;
    info->dwAttributes = 0;
    return reinterpret_cast<DWORD_PTR>(system_list(flags & SHGFI_SMALLICON ? SHIL_SMALL : SHIL_LARGE));
  }
  return 0;
}
