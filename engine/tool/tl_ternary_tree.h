// tool::ternary_tree: a ternary search tree from zero-terminated keys to
// 1-based item numbers, compared case-insensitively; its FoldCase = false
// form compares keys exactly.
//
// Each node holds a split character and three 16-bit links: lo (continue
// with the same key character when it is smaller than split), hi (when it
// is larger) and eq (the node for the key's next character). 0xFFFF means
// "no node", so a tree holds at most 65,535 nodes (0 to 65,534). The node
// reached after a key's terminating zero is its terminal node (split 0); its
// eq link holds the key's item number instead of a node index.
//
// Nodes are appended in the order they are created, so every link points
// to a node created after the node holding it. The archive format stores
// the node array of the UTF-16 instance as it stands.
//
// Key characters are lowered before they are compared (unless FoldCase is
// false): UTF-16 units through the engine's case tables, bytes as ASCII
// letters.
//
// A full tree refuses a key (insert answers 0) and never stores a link it
// cannot represent.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_unicode.h"

namespace tool {

template <class CT, class V, bool FoldCase = true> class ternary_tree {
  static_assert(std::is_same_v<CT, char> || std::is_same_v<CT, char16_t>);

 public:
  static constexpr uint16_t no_node = 0xFFFF;
  static constexpr uint32_t max_nodes = 0xFFFF;  // indexes 0 to 65,534

  struct node {
    CT split = 0;
    uint16_t lo = no_node;
    uint16_t eq = no_node;
    uint16_t hi = no_node;
  };
  using name_type = std::conditional_t<std::is_same_v<CT, char>, string, ustring>;
  struct item {
    name_type name;
    V value{};
  };

  static CT lower(CT c) {
    if constexpr (FoldCase)
      return tool::to_lower_char(c);
    else
      return c;
  }

  // The item number of the key, or 0. A link to a node index at or above
  // the node count ends the walk like "no node".
  uint32_t find(const CT* key) const {
    const uint32_t n = uint32_t(nodes.size());
    const node* nd = nodes.head();
    uint32_t i = 0;
    // Every step follows a link to a later node or moves on in the key, so
    // the walk ends in a tree whose links point forward (the loader of a
    // stored tree makes sure of that).
    while (i < n) {
      const CT c = lower(*key);
      const node& x = nd[i];
      if (c < x.split) {
        i = x.lo;
      } else if (c > x.split) {
        i = x.hi;
      } else {
        if (c == 0) return x.eq;
        i = x.eq;
        ++key;
      }
    }
    return 0;
  }

  // Adds the key unless it is present; returns its item number (an
  // existing one for a key present before), or 0 when the tree has no room
  // for the nodes the key needs (nothing is added then).
  uint32_t insert(const CT* key) {
    // The link field the walk followed last: node index and field (0 lo,
    // 1 eq, 2 hi); none for an empty tree, whose first node is the root.
    int link_node = -1, link_field = 0;
    uint32_t i = 0;
    while (i < uint32_t(nodes.size())) {
      const CT c = lower(*key);
      const node& x = nodes.head()[i];
      link_node = int(i);
      if (c < x.split) {
        link_field = 0;
      } else if (c > x.split) {
        link_field = 2;
      } else {
        if (c == 0) return x.eq;
        link_field = 1;
        ++key;
      }
      i = field(nodes.head()[i], link_field);
    }
    // The walk ran off the tree: one node per remaining unit, terminator
    // included, each further one hanging on the previous one's eq link.
    const uint32_t first = uint32_t(nodes.size());
    const uint32_t needed = text_length(key) + 1;
    if (first + needed > max_nodes) return 0;
    nodes.size(int(first + needed));
    if (uint32_t(nodes.size()) != first + needed) return 0;
    node* nd = nodes.head();
    for (uint32_t k = 0; k < needed; ++k) {
      node& x = nd[first + k];
      x = node();
      x.split = lower(key[k]);
      if (k + 1 < needed) x.eq = uint16_t(first + k + 1);
    }
    if (link_node >= 0) field(nd[link_node], link_field) = uint16_t(first);
    items.push(item());
    const uint32_t number = uint32_t(items.size());
    nd[first + needed - 1].eq = uint16_t(number);
    return number;
  }

  // The item of a 1-based number; a number outside the items reports "0"
  // and yields a shared empty item.
  item& get_item(uint32_t number) {
    if (number == 0 || number > uint32_t(items.size())) {
      TOOL_REPORT("0");
      return spare_element<item>();
    }
    return items[int(number - 1)];
  }

  void clear() {
    nodes.clear();
    items.clear();
  }

  static uint16_t& field(node& x, int f) { return f == 0 ? x.lo : f == 1 ? x.eq : x.hi; }

  array<node> nodes;
  array<item> items;
};

}  // namespace tool
