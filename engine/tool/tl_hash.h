// The associative containers of the utility library.
//
// tool::hash_table<K,V>: a bucket count fixed by the owner at construction,
// each bucket an array of (hash, key, index) entries; the values live in one
// array in insertion order and keep their index until a remove.
//
// tool::dictionary<K,V,N>: an ordered list of (key, value) items, searched
// linearly while small and through an index of N buckets once it holds six
// or more; items may also be positional (pushed without a key). It never
// removes a single key; clear() drops everything.
//
// Keys are hashed and compared through tool::key_traits<K> (tl_basic.h):
// integers, enumerations, pointers and text slices have instances; a key type
// of its own (the variant value, the strings) plugs in by specialising
// tool::key_traits<K> with hash, equal and is_positional, or a table may be
// given another traits class as its last template argument. Neither
// container locks; owners guard shared tables.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_basic.h"

namespace tool {

namespace detail {
// h % n for a fixed n through a reciprocal computed once (no division per
// lookup); exact for every 32-bit h and every n >= 1.
inline uint64_t reciprocal(uint32_t n) { return ~uint64_t(0) / n + 1; }
inline uint32_t mod_by(uint32_t h, uint64_t reciprocal, uint32_t n) {
  return uint32_t((static_cast<unsigned __int128>(reciprocal * h) * n) >> 64);
}
}  // namespace detail

template <class K, class V, class KT = key_traits<K>> class hash_table {
 public:
  struct entry {
    uint32_t hash;
    K key;
    int index;
  };

  explicit hash_table(uint32_t buckets)
      : _n(buckets ? buckets : 1), _buckets(new array<entry>[_n]), _mod(detail::reciprocal(_n)) {}
  virtual ~hash_table() {
    clear();
    delete[] _buckets;
  }
  // A copy has the same bucket count and every entry of the source, at the
  // same indexes.
  hash_table(const hash_table& h) : _n(h._n), _buckets(new array<entry>[_n]), _values(h._values), _mod(h._mod) {
    for (uint32_t i = 0; i < _n; ++i) _buckets[i] = h._buckets[i];
  }
  hash_table& operator=(const hash_table&) = delete;

  // Index of the key's value; -1 when absent and create is false, otherwise
  // a new default value at the next index.
  int get_index(const K& key, bool create) {
    const uint32_t h = KT::hash(key);
    array<entry>& b = _buckets[bucket_of(h)];
    const int i = scan(b, h, key);
    if (i >= 0 || !create) return i;
    const int index = _values.size();
    if (_values.push(V()) < 0) return -1;
    b.push(entry{h, key, index});
    return index;
  }
  V* get(const K& key, bool create) {
    const int i = get_index(key, create);
    return i < 0 ? nullptr : &_values[i];
  }
  V& operator[](const K& key) {
    const int i = get_index(key, true);
    return i < 0 ? spare_element<V>() : _values[i];
  }
  bool find(const K& key, V& out) const {
    const uint32_t h = KT::hash(key);
    const int i = scan(_buckets[bucket_of(h)], h, key);
    if (i < 0) return false;
    out = _values[i];
    return true;
  }
  V& get_or_create(const K& key, bool& created) {
    const int before = _values.size();
    V& v = (*this)[key];
    created = _values.size() != before;
    return v;
  }
  // Empties every bucket and the values (the arrays keep their blocks).
  void clear() {
    if (!_values.size()) return;
    for (uint32_t i = 0; i < _n; ++i) _buckets[i].clear();
    _values.clear();
  }
  // Removes the key and its value; later values move down one place, and
  // the stored indexes above the removed one follow them.
  void remove(const K& key) {
    const uint32_t h = KT::hash(key);
    array<entry>& b = _buckets[bucket_of(h)];
    const entry* e = b.head();
    const int n = b.size();
    int at = -1;
    for (int j = 0; j < n; ++j) {
      if (e[j].hash == h && KT::equal(e[j].key, key)) {
        at = j;
        break;
      }
    }
    if (at < 0) return;
    const int index = e[at].index;
    _values.remove(index);
    b.remove(at);
    for (uint32_t i = 0; i < _n; ++i) {
      entry* p = _buckets[i].head();
      const int m = _buckets[i].size();
      for (int j = 0; j < m; ++j)
        if (p[j].index > index) --p[j].index;
    }
  }

  // Exchanges the whole contents (buckets, values and bucket count) with
  // another table, so that an owner rebuilds its table with more buckets
  // and puts the new one in place.
  void swap(hash_table& h) {
    std::swap(_n, h._n);
    std::swap(_buckets, h._buckets);
    _values.swap(h._values);
    std::swap(_mod, h._mod);
  }

  // The values in insertion order.
  const array<V>& values() const { return _values; }
  int size() const { return _values.size(); }
  // The key stored at an index (a scan of the buckets); false when no entry
  // has the index.
  bool key_at(int index, K& out) const {
    for (uint32_t i = 0; i < _n; ++i)
      for (const entry& e : _buckets[i])
        if (e.index == index) {
          out = e.key;
          return true;
        }
    return false;
  }

 private:
  // The bucket of a hash: h % n.
  uint32_t bucket_of(uint32_t h) const { return detail::mod_by(h, _mod, _n); }

  static int scan(const array<entry>& b, uint32_t h, const K& key) {
    const entry* e = b.head();
    const int n = b.size();
    for (int j = 0; j < n; ++j)
      if (e[j].hash == h && KT::equal(e[j].key, key)) return e[j].index;
    return -1;
  }

  uint32_t _n;
  array<entry>* _buckets;
  array<V> _values;
  uint64_t _mod;  // reciprocal of _n for bucket_of
};

template <class K, class V, int N = 11, class KT = key_traits<K>> class dictionary {
 public:
  using item = pair<K, V>;  // first: the key, second: the value

  explicit dictionary(int capacity = 0) { reserve_for(capacity); }
  dictionary(const dictionary& d) {
    reserve_for(d.size());
    merge(d);
  }
  dictionary& operator=(const dictionary& d) {
    if (&d == this) return *this;  // clearing first would lose the items
    clear();
    reserve_for(d.size());
    merge(d);
    return *this;
  }
  virtual ~dictionary() { clear(); }

  // Index of the item with an equal key; -1 when absent and create is false,
  // otherwise a new item with a default value appended.
  int get_index(const K& key, bool create) {
    const int i = lookup(key);
    if (i >= 0 || !create) return i;
    K copy(key);  // the key may lie in the items, which may move
    const int index = append();
    if (index < 0) return -1;
    _items[index].first = static_cast<K&&>(copy);
    entered(index);
    return index;
  }
  V& operator[](const K& key) {
    const int i = get_index(key, true);
    return i < 0 ? spare_element<V>() : _items[i].second;
  }
  // As above; a new item takes the key over instead of copying it.
  V& operator[](K&& key) {
    int i = lookup(key);
    if (i < 0) {
      K taken(static_cast<K&&>(key));
      i = append();
      if (i < 0) return spare_element<V>();
      _items[i].first = static_cast<K&&>(taken);
      entered(i);
    }
    return _items[i].second;
  }
  bool find(const K& key, V& out) const {
    const int i = lookup(key);
    if (i < 0) return false;
    out = _items[i].second;
    return true;
  }
  // Appends a positional item: a default key, not entered into the index.
  void push(const V& value) { _items.push(item(K(), value)); }

  int size() const { return _items.size(); }
  const K& key(int i) const { return _items[i].first; }
  V& value(int i) { return _items[i].second; }
  const V& value(int i) const { return _items[i].second; }

  void clear() {
    _chains = array<int>();  // the index goes with its block
    _items.clear();
  }

  // Adds the other's items in order: positional ones are pushed, keyed ones
  // stored by key (replacing an existing value).
  void merge(const dictionary& d) {
    for (int i = 0; i < d.size(); ++i) {
      if (KT::is_positional(d.key(i)))
        push(d.value(i));
      else
        (*this)[d.key(i)] = d.value(i);
    }
  }

  // Named items may stand in any order; positional items must stand at the
  // same positions.
  bool operator==(const dictionary& d) const {
    if (size() != d.size()) return false;
    for (int i = 0; i < size(); ++i) {
      if (KT::is_positional(key(i))) {
        if (!KT::equal(d.key(i), key(i)) || !(d.value(i) == value(i))) return false;
      } else {
        const int j = d.lookup(key(i));
        if (j < 0 || !(d.value(j) == value(i))) return false;
      }
    }
    return true;
  }
  bool operator!=(const dictionary& d) const { return !(*this == d); }

  uint32_t hash() const {
    uint32_t seed = uint32_t(size());
    for (int i = 0; i < size(); ++i) {
      uint32_t h = hash_combine(33, KT::hash(key(i)));
      h = hash_combine(h, key_traits<V>::hash(value(i)));
      seed = hash_combine(seed, h);
    }
    return seed;
  }

  // Whether the bucket index exists (six or more items, or a reserved
  // capacity of six or more).
  bool is_indexed() const { return _chains.size() != 0; }

 private:
  // The index lives in one block of ints: the N bucket heads first, then
  // for item i, at N + i, the next item of its chain; -1 ends a chain (and
  // marks an empty bucket). A chain runs from the most recently linked item
  // to the oldest, as if each link pushed a node at the head of its bucket.
  // Positional items pushed while indexed are in no chain.
  array<int> _chains;
  array<item> _items;

  // Creates the empty index with room for the links of `capacity` items;
  // false when the block cannot be had.
  bool start_index(int capacity) {
    _chains.reserve(N + capacity);
    _chains.size(N, -1);
    return _chains.size() == N;
  }
  void reserve_for(int capacity) {
    if (capacity >= 6) start_index(capacity);
    if (capacity > 0) _items.reserve(capacity);
  }
  // Appends an item with a default key and value; its index, or -1 when
  // the items cannot grow.
  int append() {
    const int index = _items.size();
    _items.size(index + 1);
    return _items.size() == index + 1 ? index : -1;
  }
  // Links a new keyed item into the index, or builds the index once there
  // are six items. An index that cannot grow is dropped: lookups go back to
  // the linear search, which finds the same items.
  void entered(int index) {
    if (is_indexed()) {
      if (!link(index)) _chains = array<int>();
    } else if (_items.size() >= 6 && start_index(_items.size())) {
      for (int j = 0; j < _items.size(); ++j)
        if (!link(j)) {
          _chains = array<int>();
          return;
        }
    }
  }
  bool link(int index) {
    const int need = N + index + 1;
    if (_chains.size() < need) {
      _chains.size(need, -1);
      if (_chains.size() != need) return false;
    }
    int* c = _chains.head();
    int& head = c[KT::hash(_items[index].first) % uint32_t(N)];
    c[N + index] = head;
    head = index;
    return true;
  }
  int lookup(const K& key) const {
    if (is_indexed()) {
      const int* c = _chains.head();
      for (int i = c[KT::hash(key) % uint32_t(N)]; i >= 0; i = c[N + i])
        if (KT::equal(_items[i].first, key)) return i;
      return -1;
    }
    const item* it = _items.head();
    const int count = _items.size();
    for (int i = 0; i < count; ++i)
      if (KT::equal(it[i].first, key)) return i;
    return -1;
  }
};

}  // namespace tool
