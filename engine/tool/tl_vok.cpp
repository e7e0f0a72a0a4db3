#include "engine/tool/tl_vok.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "engine/tool/tl_endian.h"
#include "engine/tool/tl_lzf.h"
#include "engine/tool/tl_mm_file.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_ustring.h"

namespace tool {

namespace {

typedef unsigned int uint;

const uint8_t vok_magic[4] = {'V', 'o', 'k', 0};

// The most bytes an LZF block of `stored` bytes can produce: a three-byte
// long reference yields at most 264 bytes, which no other token beats.
inline uint64_t max_lzf_output(uint32_t stored) { return uint64_t(stored) * 88; }

// The sub-slice [from, from + count) of the bytes, both bounds clamped.
slice<uint8_t> clamped(slice<uint8_t> bytes, uint32_t from, uint32_t count) {
  const uint64_t b = tool::min<uint64_t>(from, bytes.length);
  const uint64_t e = tool::min<uint64_t>(uint64_t(from) + count, bytes.length);
  return slice<uint8_t>(bytes.start + b, uint32_t(e - b));
}

// A node link is sound when it names no node (an index at or above the node
// count ends a walk) or a node created after the one holding it.
inline bool forward_link(uint32_t link, uint32_t holder, uint32_t n) { return link >= n || link > holder; }

}  // namespace

vok::vok(slice<uint8_t> bytes) : data(bytes) { open(bytes); }

bool vok::open(slice<uint8_t> bytes) {
  index.clear();
  cache.clear();
  data = bytes;

  const uint8_t* p = bytes.start;
  uint32_t left = bytes.length;
  if (left < 4 || std::memcmp(p, vok_magic, 4) != 0) return false;
  p += 4;
  left -= 4;

  auto refuse = [this]() {
    index.clear();
    cache.clear();
    return false;
  };

  if (left < 4) return refuse();
  const uint32_t n = get_le32(p);
  p += 4;
  left -= 4;
  if (n > left / 8) return refuse();  // more nodes than bytes
  index.nodes.size(int(n));
  if (uint32_t(index.nodes.size()) != n) return refuse();
  index_type::node* nd = index.nodes.head();
  for (uint32_t i = 0; i < n; ++i, p += 8) {
    nd[i].split = char16_t(get_le16(p));
    nd[i].lo = get_le16(p + 2);
    nd[i].eq = get_le16(p + 4);
    nd[i].hi = get_le16(p + 6);
    // Links point forward in an index made by the packer; one that points
    // back could make a lookup walk in a circle. A terminal node's eq is an
    // item number, not a link.
    if (!forward_link(nd[i].lo, i, n) || !forward_link(nd[i].hi, i, n) ||
        (nd[i].split != 0 && !forward_link(nd[i].eq, i, n)))
      return refuse();
  }
  left -= 8 * n;

  if (left < 4) return refuse();
  const uint32_t m = get_le32(p);
  p += 4;
  left -= 4;
  if (m > left / 12) return refuse();  // more item records than bytes
  index.items.size(int(m));
  cache.size(int(m));
  if (uint32_t(index.items.size()) != m || uint32_t(cache.size()) != m) return refuse();
  index_type::item* it = index.items.head();
  for (uint32_t i = 0; i < m; ++i, p += 12) {
    it[i].value.offset = get_le32(p);
    it[i].value.size = get_le32(p + 4);
    it[i].value.unpacked_size = get_le32(p + 8);
  }
  return true;
}

slice<uint8_t> vok::get(const char16_t* path) {
  if (!path) return slice<uint8_t>();
  if (path[0] == u'#') {
    // "#n": item n by its 0-based index, when the rest is optional white
    // space and decimal digits only.
    const char16_t* q = path + 1;
    while (is_space(*q)) ++q;
    uint64_t v = 0;
    const char16_t* digits = q;
    while (is_digit(*q)) {
      if (v <= 0xFFFFFFFFu) v = v * 10 + uint32_t(*q - u'0');
      ++q;
    }
    if (q > digits && *q == 0) return v < uint64_t(index.items.size()) ? get_item(int(v)) : slice<uint8_t>();
  }
  const uint32_t number = index.find(path);
  if (number == 0) return slice<uint8_t>();
  return get_item(int(number) - 1);
}

slice<uint8_t> vok::get_item(int i) {
  if (i < 0 || i >= index.items.size()) return slice<uint8_t>();
  const item_record rec = index.items[i].value;
  const slice<uint8_t> stored = clamped(data, rec.offset, rec.size);
  if (rec.unpacked_size == 0) return stored;

  array<uint8_t>& ud = cache[i];
  if (ud.size() == 0) {
    // A declared length that the stored block cannot produce marks a
    // damaged record; it gets no buffer of that size.
    if (!TOOL_ASSERT(rec.unpacked_size <= max_lzf_output(stored.length))) return slice<uint8_t>();
    ud.size(int(tool::min<uint32_t>(rec.unpacked_size, 0x7FFFFFFF)));
    if (uint32_t(ud.size()) != rec.unpacked_size) {
      ud.clear();
      return slice<uint8_t>();
    }
    const uint r = lzf_decompress(stored.start, stored.length, ud.head(), uint32_t(ud.size()));
    // A short result leaves zeros after what was decoded; the item is not
    // decoded again.
    TOOL_ASSERT(r == uint(ud.length()));
  }
  return ud;
}

bool vok::is_intact() const {
  if (!is_valid()) return false;
  for (const index_type::item& it : index.items) {
    const item_record& rec = it.value;
    if (uint64_t(rec.offset) + rec.size > data.length) return false;
    if (rec.unpacked_size == 0) continue;
    if (rec.unpacked_size > max_lzf_output(rec.size) || rec.unpacked_size > 0x7FFFFFFFu) return false;
    if (lzf_decoded_length(data.start + rec.offset, rec.size, rec.unpacked_size) != rec.unpacked_size) return false;
  }
  return true;
}

// --- folder walking ---------------------------------------------------------------------
namespace {

// Folder entries: names, sorted by their bytes, so that packing the same
// folder twice gives the same archive.
bool list_folder(const string& path, array<string>& names) {
  DIR* d = opendir(path.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) names.push(string(e->d_name));
  closedir(d);
  string* b = names.head();
  const int n = names.size();
  for (int i = 1; i < n; ++i) {  // insertion sort: folders are small
    string key = b[i];
    int j = i - 1;
    while (j >= 0 && std::strcmp(b[j].c_str(), key.c_str()) > 0) {
      b[j + 1] = b[j];
      --j;
    }
    b[j + 1] = key;
  }
  return true;
}

uint32_t scan(const ustring& folder, const std::function<void(slice<char16_t>)>& fn) {
  const string native = to_utf8(folder);
  array<string> names;
  if (!list_folder(native, names)) return 0;
  uint32_t count = 0;
  for (const string& name : names) {
    if (name.c_str()[0] == '.') continue;  // hidden entries, "." and ".."
    const string full_native = string::format("%s/%s", native.c_str(), name.c_str());
    struct stat st;
    if (lstat(full_native.c_str(), &st) != 0) continue;
    const bool is_link = S_ISLNK(st.st_mode);
    if (is_link && stat(full_native.c_str(), &st) != 0) continue;
    const ustring full = ustring::format(u"%s/%S", folder.c_str(), name.c_str());
    if (S_ISDIR(st.st_mode)) {
      // A link to a folder is not walked: it could lead back up the tree.
      if (!is_link) count += scan(full, fn);
    } else if (S_ISREG(st.st_mode)) {
      ++count;
      fn(full.chars());
    }
  }
  return count;
}

// The whole content of a file, through a read-only mapping; false when the
// file cannot be mapped (the mapping reports its own error; an empty file
// cannot be mapped).
bool read_file(slice<char16_t> path, array<uint8_t>& out) {
  mm_file f;
  if (!f.open(path, false) || f.length > 0x7FFFFFF0u) return false;
  out = slice<uint8_t>(static_cast<const uint8_t*>(f.data), uint32_t(f.length));
  return uint64_t(out.size()) == f.length;
}

void print_out(const ustring& line) {
  const string text = to_utf8(line);
  std::fwrite(text.c_str(), 1, size_t(text.length()), stdout);
}

}  // namespace

uint32_t scan_folder(slice<char16_t> folder, const std::function<void(slice<char16_t>)>& fn) {
  return scan(ustring(folder), fn);
}

// --- packing --------------------------------------------------------------------------------
class vok::packer {
 public:
  explicit packer(vok& v) : _vok(v) {
    _vok.index.clear();
    _vok.cache.clear();
    _vok.data = slice<uint8_t>();
  }

  // Compresses an item's bytes when the LZF block is smaller than 80 % of
  // them, except for images that are compressed already. Returns the block
  // length, or 0 when the bytes stay as they are.
  static uint32_t compress(item_def& it) {
    const slice<char16_t> name = it.name.chars();
    const slice<char16_t> ext = name.tail(u'.', false);
    if (name.contains(u'.') && (ext == make_slice(u"jpeg") || ext == make_slice(u"jpg") || ext == make_slice(u"png") ||
                                ext == make_slice(u"gif")))
      return 0;
    const uint32_t n = uint32_t(it.data.size());
    const uint64_t cap = uint64_t(n) + n / 2;
    if (n == 0 || cap > 0x7FFFFFFF) return 0;
    array<uint8_t> buf{int(cap)};
    if (uint64_t(buf.size()) != cap) return 0;
    const uint32_t r = lzf_compress(it.data.head(), n, buf.head(), uint32_t(cap));
    if (r == 0 || uint64_t(r) >= uint64_t(n) * 8 / 10) return 0;
    buf.size(int(r));
    it.unpacked_size = n;
    it.data = std::move(buf);
    return r;
  }

  void add(item_def* it) { _items.push(handle<item_def>(it)); }

  // Builds the index in collection order, then writes the archive. Returns
  // the total the writer reported.
  uint64_t finish(const writer_fn& writer) {
    // Item offsets are 32-bit and counted from the archive's start, which
    // the largest possible index precedes.
    const uint64_t max_header = 12 + 8ull * ternary_tree<char16_t, item_record>::max_nodes + 12ull * 0xFFFF;
    array<bool> written{_items.size()};
    uint64_t running = 0;
    for (int i = 0; i < _items.size(); ++i) {
      item_def& it = *_items[i];
      const uint32_t size = uint32_t(it.data.size());
      if (!TOOL_ASSERT(running + size + max_header <= 0xFFFFFFFFu)) continue;
      const uint32_t number = _vok.index.insert(it.name.c_str());
      if (number == 0) {
        // 16-bit node links: the index holds at most 65,535 nodes.
        TOOL_REPORT("archive index full: item left out");
        continue;
      }
      item_record& rec = _vok.index.get_item(number).value;
      if (_vok.index.get_item(number).name.is_empty()) _vok.index.get_item(number).name = it.name;
      rec.offset = uint32_t(running);
      rec.size = size;
      rec.unpacked_size = it.unpacked_size;
      running += size;
      written[i] = true;
    }

    uint64_t total = 0;
    auto put = [&](const uint8_t* p, uint32_t n) { total += writer(slice<uint8_t>(p, n)); };
    uint8_t word[4];
    put(vok_magic, 4);
    const uint32_t n = uint32_t(_vok.index.nodes.size());
    put_le32(word, n);
    put(word, 4);
    array<uint8_t> block;
    for (const index_type::node& x : _vok.index.nodes) {
      push_le16(block, uint16_t(x.split));
      push_le16(block, x.lo);
      push_le16(block, x.eq);
      push_le16(block, x.hi);
    }
    if (block.size()) put(block.head(), uint32_t(block.size()));
    const uint32_t m = uint32_t(_vok.index.items.size());
    put_le32(word, m);
    put(word, 4);
    // Where the data area starts, as far as the writer has taken the bytes.
    const uint64_t h = total + 12ull * m;
    block.clear();
    for (const index_type::item& x : _vok.index.items) {
      push_le32(block, uint32_t(x.value.offset + h));
      push_le32(block, x.value.size);
      push_le32(block, x.value.unpacked_size);
    }
    if (block.size()) put(block.head(), uint32_t(block.size()));
    for (int i = 0; i < _items.size(); ++i)
      if (written[i] && _items[i]->data.size()) put(_items[i]->data.head(), uint32_t(_items[i]->data.size()));
    return total;
  }

 private:
  vok& _vok;
  array<handle<item_def>> _items;
};

namespace {

// The non-empty entries of a ';'-separated list.
array<ustring> split_list(slice<char16_t> list) {
  array<ustring> out;
  tokenizer<char16_t> t(list, make_slice(u";"));
  slice<char16_t> piece;
  while (t.next(piece))
    if (piece.length) out.push(ustring(piece));
  return out;
}

bool contains_any(slice<char16_t> text, const array<ustring>& entries) {
  for (const ustring& e : entries)
    if (text.index_of(e.chars()) >= 0) return true;
  return false;
}

}  // namespace

void vok::pack_folder(slice<char16_t> folder, slice<char16_t> include, slice<char16_t> exclude,
                      const writer_fn& writer) {
  packer pk(*this);
  const array<ustring> includes = split_list(include);
  const array<ustring> excludes = split_list(exclude);

  scan_folder(folder, [&](slice<char16_t> path) {
    ustring rel(path(int(folder.length) + 1, int(path.length)));
    rel.replace(u'\\', u'/');
    if (includes.size() && !contains_any(rel.chars(), includes)) return;
    if (contains_any(rel.chars(), excludes)) return;
    handle<item_def> it = new item_def();
    if (!read_file(path, it->data)) return;
    it->name = rel;
    pk.add(it);
    const uint32_t n = uint32_t(it->data.size());
    const uint32_t r = packer::compress(*it);
    if (r)
      print_out(
          ustring::format(u"%s %d compressed to %d (%d%%)\n", rel.c_str(), int(n), int(r), int(uint64_t(r) * 100 / n)));
    else
      print_out(ustring::format(u"%s %d\n", rel.c_str(), int(n)));
  });

  const uint64_t total = pk.finish(writer);
  const string line = string::format("-----------------------------\ncompressed size %d bytes\n", int(total));
  std::fwrite(line.c_str(), 1, size_t(line.length()), stdout);
  std::fflush(stdout);
}

void vok::pack_items(const source_fn& source, const writer_fn& writer) {
  packer pk(*this);
  for (;;) {
    ustring name;
    array<uint8_t> bytes;
    if (!source(name, bytes) || name.is_empty()) break;
    name.replace(u'\\', u'/');
    handle<item_def> it = new item_def();
    it->name = name;
    it->data = std::move(bytes);
    pk.add(it);
    packer::compress(*it);
  }
  pk.finish(writer);
}

}  // namespace tool
