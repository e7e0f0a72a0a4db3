// Small file-system queries: whether a path names a file, the MIME type of
// a file extension, a listing of a folder's entries (or of the mounted file
// systems), and a folder scan through libuv.
#pragma once

#include <uv.h>

#include <cstdint>
#include <functional>

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace tool::filesystem {

// Flags of a listed entry.
enum entry_flags : int {
  entry_read_only = 1,  // no write permission bit is set
  entry_folder = 2,
  entry_hidden = 4,  // a name starting with "." ("." and ".." aside)
  entry_system = 8,  // neither a file nor a folder: a device, a pipe, a socket
};

// True when the path names an existing file that is not a folder. A "*" or
// "?" in the path's last part makes it a pattern: true when the pattern's
// first match (in name order, "." and ".." first) is not a folder. The
// narrow form takes UTF-8.
bool is_file(slice<char16_t> path);
bool is_file(slice<char> path);

// The MIME type registered for a file extension, from the engine's own
// table: the argument is an extension with its dot (".png") or a name whose
// extension is taken ("a/b.png"). An exact match of the extension is tried
// first, then its lower-case form. False when there is none.
bool mime_type(slice<char16_t> name_or_extension, ustring& out);

// Receives (name, label, entry_flags); returns true to go on.
using list_callback = std::function<bool(slice<char16_t> name, slice<char16_t> label, int flags)>;

// Lists the entries that match a pattern ("/folder/*", "/folder/*.txt"; a
// path or a "file://" URL; "*.*" matches every name), "." and ".." included,
// in name order, with an empty label. "/*.*" lists the mounted file systems
// instead: the mount point as the name, the mounted device as the label,
// entry_folder plus entry_read_only for a read-only mount; a mount that
// cannot be queried is skipped. Returns the number of entries reported (the
// one whose callback stopped the walk included).
int list(slice<char16_t> path_or_url, const list_callback& callback);

// One entry of a folder scan.
struct dir_entry {
  ustring name;
  uv_dirent_type_t type = UV_DIRENT_UNKNOWN;
  uv_stat_t stat{};  // filled when the scan was asked for it
};

// Reads a folder synchronously on the calling thread's libuv loop and hands
// each entry to the callback (its result is not used). With `with_stat`
// each entry is stat-ed and one that cannot be is skipped. A "file://" URL
// is converted to its path. Returns the number of entries delivered, or
// libuv's negative error code.
int scan(slice<char16_t> path_or_url, const std::function<void(dir_entry&)>& callback, bool with_stat);

}  // namespace tool::filesystem
