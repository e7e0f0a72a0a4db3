// File-system queries over POSIX and libuv.
#include "engine/tool/tl_filesystem.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <cstring>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_mime.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"

namespace tool::filesystem {

namespace {

// Name patterns of the listing and the file test: '*' any run, '?' any one
// character, everything else itself. "*.*" matches every name.
bool name_matches(const char* name, const char* pattern) {
  // Taken as an ordinary pattern this would demand a dot, and a name such as "Makefile" would
  // fail.
  if (std::strcmp(pattern, "*.*") == 0) return true;
  const char* resume_n = nullptr;
  const char* resume_p = nullptr;
  while (*name) {
    if (*pattern == '*') {
      // A star first matches nothing, and its place is kept for a retry. Only the latest star is
      // needed, since an earlier one has already matched as little as it could.
      resume_p = ++pattern;
      resume_n = name;
    } else if (*pattern && (*pattern == '?' || *pattern == *name)) {
      ++pattern;
      ++name;
    } else if (resume_p) {
      // Mismatch after a star: the star swallows one more character and matching restarts behind
      // it. For "a.b.txt" against "*.txt" it takes "a", then ".", then "b" before ".txt" fits.
      pattern = resume_p;
      name = ++resume_n;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return !*pattern;
}

inline bool has_wildcard(slice<char> s) { return s.contains('*') || s.contains('?'); }

struct found {
  string name;
  int flags;
};

int flags_of(const char* name, const struct stat& st) {
  int flags = 0;
  // Looks at the mode bits alone, not at what the calling user may do.
  if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) flags |= entry_read_only;
  if (S_ISDIR(st.st_mode))
    flags |= entry_folder;
  else if (!S_ISREG(st.st_mode))
    flags |= entry_system;
  if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) flags |= entry_hidden;
  return flags;
}

bool stat_entry(const string& full, struct stat& st) {
  // stat follows links, so the flags describe the target; the lstat fallback describes the link
  // itself, which flags_of marks entry_system.
  if (::stat(full.c_str(), &st) == 0) return true;
  return ::lstat(full.c_str(), &st) == 0;  // a link whose target is gone
}

// The entries a path or pattern matches, in name order: the path itself
// when its last part has no wildcard, else every entry of its folder that
// the last part matches. Empty when nothing matches.
array<found> find_all(slice<char> path) {
  array<found> out;
  if (!path.length) return out;
  const int slash = path.last_index_of('/');
  const slice<char> part = slash < 0 ? path : path(uint32_t(slash + 1));
  if (!part.length) return out;  // a folder path ending in "/" names no entry
  // The folder keeps its slash: "/a/b*" splits into "/a/" and "b*". Without a slash the current
  // folder is searched.
  string folder = slash < 0 ? string(".") : string(path.start, uint32_t(slash + 1));
  if (!folder.length()) folder = "/";

  if (!has_wildcard(part)) {
    const string full(path);
    struct stat st;
    if (stat_entry(full, st)) {
      const string name(part);
      out.push(found{name, flags_of(name.c_str(), st)});
    }
    return out;
  }

  const string pattern(part);
  DIR* d = ::opendir(folder.c_str());
  if (!d) return out;
  while (const dirent* e = ::readdir(d)) {
    if (!name_matches(e->d_name, pattern.c_str())) continue;
    string full = folder;
    if (folder[folder.length() - 1] != '/') full += '/';
    full += make_slice(e->d_name);
    struct stat st;
    if (!stat_entry(full, st)) continue;  // gone since it was read
    out.push(found{string(e->d_name), flags_of(e->d_name, st)});
  }
  ::closedir(d);
  // Name order, byte by byte ("." and ".." come first).
  for (int i = 1; i < out.size(); ++i) {
    // Insertion sort by neighbour swaps, quadratic in the number of matches, as each step moves an
    // entry back one place.
    for (int j = i; j > 0 && std::strcmp(out[j - 1].name.c_str(), out[j].name.c_str()) > 0; --j) {
      found t = out[j - 1];
      out[j - 1] = out[j];
      out[j] = t;
    }
  }
  return out;
}

// A mount table field with its octal escapes (\040 for a space) decoded.
string mount_field(const char* s, uint32_t n) {
  string out;
  for (uint32_t i = 0; i < n; ++i) {
    // The bound keeps all three digits inside the field, and a first digit of at most 3 keeps the
    // value within a byte. "\040" gives 4 << 3 = 32, a space.
    if (s[i] == '\\' && i + 3 < n && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' && s[i + 2] <= '7' &&
        s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += char(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

int list_mounts(const list_callback& callback) {
  std::FILE* f = std::fopen("/proc/self/mounts", "re");
  if (!f) return 0;
  int count = 0;
  char* line = nullptr;
  size_t cap = 0;
  ssize_t len;
  // getline reuses and grows one buffer, so the slices cut from it hold only until the next read;
  // mount_field copies the fields before that.
  while ((len = ::getline(&line, &cap, f)) > 0) {
    // device mount-point type options dump pass
    slice<char> rest(line, uint32_t(len));
    slice<char> device = rest.chop(' ');
    slice<char> where = rest.chop(' ');
    if (!device.length || !where.length) continue;
    const string mount_point = mount_field(where.start, where.length);
    struct statvfs vfs;
    if (::statvfs(mount_point.c_str(), &vfs) != 0) continue;  // cannot be queried
    ++count;
    const ustring name = utf8_to_ustring(mount_point.chars());
    const ustring label = utf8_to_ustring(mount_field(device.start, device.length).chars());
    const int flags = entry_folder | ((vfs.f_flag & ST_RDONLY) ? entry_read_only : 0);
    if (!callback(name.chars(), label.chars(), flags)) break;
  }
  // getline's buffer is the caller's to free, however the loop ended.
  std::free(line);
  std::fclose(f);
  return count;
}

}  // namespace

bool is_file(slice<char> path) {
  const array<found> all = find_all(path);
  // Only the folder flag is tested, so devices, pipes and sockets pass as files too.
  return all.size() > 0 && !(all[0].flags & entry_folder);
}

bool is_file(slice<char16_t> path) { return is_file(to_utf8(path).chars()); }

bool mime_type(slice<char16_t> name_or_extension, ustring& out) {
  if (!name_or_extension.length) return false;
  string name = to_utf8(name_or_extension);
  slice<char> ext;
  if (name[0] == '.') {
    ext = name.chars()(1u);
  } else {
    // The extension of the name's last part, as the path splitter gives it.
    const slice<char> last = name.chars().tail('/', true);
    const int dot = last.last_index_of('.');
    if (dot < 0) return false;
    // "a/b.tar.gz" gives "gz"; a name ending in a dot gives an empty extension, refused below.
    ext = last(uint32_t(dot + 1));
  }
  if (!ext.length) return false;
  slice<char> type = mime_type_of_extension(ext);
  if (!type.length) {
    string lower(ext);
    lower.to_lower();
    type = mime_type_of_extension(lower.chars());
  }
  if (!type.length) return false;
  out = utf8_to_ustring(type);
  return true;
}

int list(slice<char16_t> path_or_url, const list_callback& callback) {
  if (!path_or_url.length || !callback) return 0;
  const string path = to_utf8(url::file_url_to_path(path_or_url));
  if (path == "/*.*") return list_mounts(callback);
  // The matches are gathered before the first callback, so a callback that changes the folder does
  // not disturb the walk.
  const array<found> all = find_all(path.chars());
  int count = 0;
  for (const found& f : all) {
    ++count;
    const ustring name = utf8_to_ustring(f.name.chars());
    if (!callback(name.chars(), slice<char16_t>(), f.flags)) break;
  }
  return count;
}

int scan(slice<char16_t> path_or_url, const std::function<void(dir_entry&)>& callback, bool with_stat) {
  ustring folder = path_or_url;
  if (folder.chars().starts_with(make_slice(u"file://"))) folder = url::file_url_to_path(path_or_url);
  // The trailing slash lets entry names be appended directly when the stat path is built.
  if (!folder.chars().ends_with(u'/')) folder += u'/';
  async::dispatch* d = async::dispatch::current();
  // A thread without a dispatcher gets 0, the same answer as for an empty folder.
  if (!d) return 0;
  uv_loop_t* loop = d->loop();
  const string native = to_utf8(folder);

  uv_fs_t req;
  // A null callback makes libuv finish the request before returning. The request then owns the
  // entry names, so it is cleaned up only after the loop.
  const int r = uv_fs_scandir(loop, &req, native.c_str(), 0, nullptr);
  if (r < 0 || req.result < 0) {
    const int err = r < 0 ? r : int(req.result);
    uv_fs_req_cleanup(&req);
    return err;
  }
  int count = 0;
  uv_dirent_t ent;
  // Unlike list, this yields no "." or ".."; libuv leaves them out.
  while (uv_fs_scandir_next(&req, &ent) != UV_EOF) {
    dir_entry entry;
    entry.name = utf8_to_ustring(make_slice(ent.name));
    entry.type = ent.type;
    if (with_stat) {
      string full = native;
      full += make_slice(ent.name);
      uv_fs_t st;
      // This follows links, so a link whose target is gone is dropped here but delivered when
      // with_stat is false.
      const int sr = uv_fs_stat(loop, &st, full.c_str(), nullptr);
      if (sr < 0) {
        uv_fs_req_cleanup(&st);
        continue;
      }
      entry.stat = st.statbuf;
      uv_fs_req_cleanup(&st);
    }
    if (callback) callback(entry);
    ++count;
  }
  uv_fs_req_cleanup(&req);
  return count;
}

}  // namespace tool::filesystem
