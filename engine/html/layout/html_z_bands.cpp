// The bands of a stacking context's items (html_z_bands.h).
#include "engine/html/layout/html_z_bands.h"

#include <algorithm>

#include "engine/tool/tl_assert.h"

namespace html {

namespace {

// Puts the slot into the sorted list; a slot past the last is appended.
void z_band_list_insert(std::vector<int>& list, int slot) {
  if (list.empty() || list.back() < slot) {
    list.push_back(slot);
    return;
  }
  const auto at = std::lower_bound(list.begin(), list.end(), slot);
  if (at == list.end() || *at != slot) list.insert(at, slot);
}

// Takes the slot out of the sorted list; false when it was not there.
bool z_band_list_erase(std::vector<int>& list, int slot) {
  const auto at = std::lower_bound(list.begin(), list.end(), slot);
  if (at == list.end() || *at != slot) return false;
  list.erase(at);
  return true;
}

}  // namespace

int z_bands::band_of(int y) {
  // Rounds down for negative coordinates too.
  return y >= 0 ? y / band_height : -((-y + band_height - 1) / band_height);
}

void z_bands::insert(int slot, bool banded, int top, int bottom, int32_t& first, int32_t& last) {
  const int from = band_of(top);
  const int to = std::max(from, band_of(bottom - 1));
  if (!banded || to - from >= max_item_bands) {
    z_band_list_insert(unbanded_, slot);
    first = 0;
    last = -1;
    return;
  }
  for (int b = from; b <= to; ++b) z_band_list_insert(bands_[b], slot);
  first = from;
  last = to;
}

void z_bands::erase(int slot, int32_t first, int32_t last) {
  bool found = true;
  if (last < first) {
    found = z_band_list_erase(unbanded_, slot);
  } else {
    for (int b = first; b <= last; ++b) {
      const auto at = bands_.find(b);
      if (at == bands_.end() || !z_band_list_erase(at->second, slot)) {
        found = false;
        continue;
      }
      if (at->second.empty()) bands_.erase(at);
    }
  }
  TOOL_ASSERT(found);
}

void z_bands::gather(int top, int bottom, std::vector<int>& out) const {
  out.assign(unbanded_.begin(), unbanded_.end());
  if (bottom <= top) return;
  const int from = band_of(top), to = band_of(bottom - 1);
  size_t lists = 0;
  // A tall range reads the bands there are rather than every band number
  // it spans.
  if (size_t(to - from) + 1 > bands_.size()) {
    for (const auto& [b, list] : bands_)
      if (b >= from && b <= to) {
        out.insert(out.end(), list.begin(), list.end());
        ++lists;
      }
  } else {
    for (int b = from; b <= to; ++b) {
      const auto at = bands_.find(b);
      if (at == bands_.end()) continue;
      out.insert(out.end(), at->second.begin(), at->second.end());
      ++lists;
    }
  }
  if (lists == 0 || (lists == 1 && unbanded_.empty())) return;
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

void z_bands::clear() {
  bands_.clear();
  unbanded_.clear();
}

}  // namespace html
