#include "engine/win/win_shell_image.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/gool/gool_image.h"
#include "engine/tool/tl_async_task.h"
#include "engine/tool/tl_digest.h"
#include "engine/tool/tl_ustring.h"
#include "platform/display/pl_display.h"
#include "platform/shell/pl_shell_icons.h"

namespace mswin {

namespace {

// The file's URI as the desktop's thumbnailers write it: unreserved
// characters and "!$&'()*+,;=:@/" stay, every other byte is escaped.
std::string file_uri(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || strchr("-._~!$&'()*+,;=:@/", c)) {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::string cache_root() {
  if (const char* x = getenv("XDG_CACHE_HOME"); x && *x == '/') return std::string(x) + "/thumbnails/";
  const char* home = getenv("HOME");
  return std::string(home ? home : "") + "/.cache/thumbnails/";
}

const char* size_folder(int size) {
  if (size <= 128) return "normal";
  if (size <= 256) return "large";
  if (size <= 512) return "x-large";
  return "xx-large";
}

bool read_file(const std::string& path, tool::array<uint8_t>& out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  bool ok = true;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
    if (uint64_t(out.length()) + n > max_shell_image_bytes) {
      ok = false;
      break;
    }
    out.push(buf, uint32_t(n));
  }
  fclose(f);
  return ok;
}

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The "Thumb::MTime" text of a PNG's tEXt chunks; empty when it has none.
std::string thumb_mtime(const tool::array<uint8_t>& png) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const size_t n = size_t(png.length());
  if (n < 8 || memcmp(png.head(), signature, 8) != 0) return std::string();
  size_t at = 8;
  while (at + 12 <= n) {
    const uint32_t length = be32(png.head() + at);
    if (length > n - at - 12) break;
    const uint8_t* type = png.head() + at + 4;
    const char* data = reinterpret_cast<const char*>(png.head() + at + 8);
    if (memcmp(type, "tEXt", 4) == 0) {
      const std::string chunk(data, length);
      const size_t zero = chunk.find('\0');
      if (zero != std::string::npos && chunk.compare(0, zero, "Thumb::MTime") == 0) return chunk.substr(zero + 1);
    }
    if (memcmp(type, "IEND", 4) == 0) break;
    at += 12 + size_t(length);
  }
  return std::string();
}

tool::handle<gool::bitmap> decoded(const tool::array<uint8_t>& bytes) {
  if (!bytes.length()) return nullptr;
  tool::handle<gool::image> img = gool::image::load(bytes, tool::string(), nullptr);
  if (!img) return nullptr;
  if (img->is_bitmap()) return static_cast<gool::bitmap*>(img.ptr());
  return img->render_bitmap(nullptr, img->dimension(), 0);
}

// Scaled down to fit size x size, proportions kept (nearest pixels).
tool::handle<gool::bitmap> fitted(gool::bitmap* b, int size) {
  if (!b) return nullptr;
  const gool::sizei d = b->dimension();
  if (d.x <= 0 || d.y <= 0) return nullptr;
  if (d.x <= size && d.y <= size) return b;
  const double scale = double(size) / (d.x > d.y ? d.x : d.y);
  const int w = d.x * scale < 1 ? 1 : int(d.x * scale), h = d.y * scale < 1 ? 1 : int(d.y * scale);
  const auto src = b->pixels();
  if (!src.ptr) return nullptr;
  tool::array<gool::argb> px(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * w + x] = src.ptr[size_t(y * d.y / h) * size_t(d.x) + size_t(x * d.x / w)];
  tool::handle<gool::bitmap> out = new gool::bitmap(gool::sizei(w, h), b->has_alpha(), false);
  if (!out->set_pixels(px)) return nullptr;
  return out;
}

// The icon theme's icon of the file at the size.
tool::handle<gool::bitmap> theme_icon(const tool::ustring& path, int size) {
  SHFILEINFOW info{};
  const UINT small = size <= 16 ? SHGFI_SMALLICON : SHGFI_LARGEICON;
  if (!SHGetFileInfoW(reinterpret_cast<LPCWSTR>(path.c_str()), 0, &info, sizeof info, SHGFI_SYSICONINDEX | small))
    return nullptr;
  const int code = size <= 16 ? SHIL_SMALL : size <= 32 ? SHIL_LARGE : size <= 48 ? SHIL_EXTRALARGE : SHIL_JUMBO;
  IImageList* list = nullptr;
  if (SHGetImageList(code, IID_IImageList, reinterpret_cast<void**>(&list)) != S_OK || !list) return nullptr;
  gool::dib32 dib(size, size);
  const bool drawn = dib.pixels() && ImageList_DrawEx(reinterpret_cast<HIMAGELIST>(list), info.iIcon, dib.dc(), 0, 0,
                                                      size, size, CLR_NONE, CLR_NONE, ILD_NORMAL);
  list->Release();
  if (!drawn) return nullptr;
  return new gool::bitmap(dib, true);
}

class shell_image_task : public tool::async::task {
 public:
  shell_image_task(const tool::ustring& p, int s, load_file_thumbnail_callback* cb)
      : tool::async::task(tool::async::dispatch::current()), callback(cb), path(p), size(s) {}
  void run() override {
    tool::handle<gool::bitmap> b;
    get_shell_image(path, size, b);
    callback->on_image(b.ptr());
  }

  tool::handle<load_file_thumbnail_callback> callback;
  tool::ustring path;
  int size;
};

}  // namespace

tool::ustring thumbnail_cache_path(const tool::ustring& path, int size) {
  const std::string uri = file_uri(std::string(tool::to_utf8(path.chars()).c_str()));
  tool::md5 h;
  h.update(uri.data(), uri.size());
  const tool::md5_digest d = h.final();
  static const char hex[] = "0123456789abcdef";
  std::string name;
  for (uint8_t b : d.bytes) {
    name.push_back(hex[b >> 4]);
    name.push_back(hex[b & 15]);
  }
  return tool::ustring(tool::string((cache_root() + size_folder(size) + "/" + name + ".png").c_str()));
}

bool get_shell_image(const tool::ustring& path, int size, tool::handle<gool::bitmap>& out) {
  out = nullptr;
  const bool icon_only = size <= 0;
  if (icon_only) size = GetSystemMetrics(SM_CXSMICON);
  const std::string file(tool::to_utf8(path.chars()).c_str());
  if (!icon_only) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      tool::array<uint8_t> thumb;
      const std::string cached(tool::to_utf8(thumbnail_cache_path(path, size).chars()).c_str());
      if (read_file(cached, thumb) && thumb_mtime(thumb) == std::to_string(static_cast<long long>(st.st_mtime)))
        out = fitted(decoded(thumb), size);
      tool::array<uint8_t> bytes;
      if (!out && read_file(file, bytes)) out = fitted(decoded(bytes), size);
    }
  }
  if (!out) out = theme_icon(path, size);
  return true;
}

bool request_shell_image(const tool::ustring& path, int size, load_file_thumbnail_callback* callback) {
  if (!callback) return false;
  tool::handle<shell_image_task> t = new (std::nothrow) shell_image_task(path, size, callback);
  if (t) t->queue();
  return false;
}

}  // namespace mswin
