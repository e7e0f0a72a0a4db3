// The object database's small hash table from byte keys to pointers: the
// store finds its class descriptors through it (by handle and by body), and
// the script side the live object of a handle.
//
// 1013 chains. The hash of a key starts at 0 and, for each byte, shifts left
// by 2 and exclusive-ors the byte (32-bit arithmetic); the chain is the hash
// modulo 1013. Two keys are equal when hash, size and bytes are equal. The
// table keeps the caller's key pointer: the key bytes must stay valid and
// unchanged while the entry exists.
#pragma once

#include <cstddef>
#include <cstdint>

class dbHashTable {
 public:
  static constexpr uint32_t chainCount = 1013;

  struct entry {
    entry* next;
    void* value;
    const void* key;
    size_t keySize;
    uint32_t hash;
  };

  dbHashTable();
  ~dbHashTable();
  dbHashTable(const dbHashTable&) = delete;
  dbHashTable& operator=(const dbHashTable&) = delete;

  static uint32_t hashKey(const void* key, size_t keySize);

  // Replaces the value of an equal key, else adds an entry at the head of
  // its chain.
  void put(const void* key, size_t keySize, void* value);
  // The value of an equal key, or null.
  void* get(const void* key, size_t keySize) const;
  // Unlinks the entry of an equal key; answers its value, or null.
  void* remove(const void* key, size_t keySize);
  // Calls f(key, keySize, value, arg) for every entry, chain 1012 down to 0,
  // each chain from its head. The next entry is taken before the call, so f
  // may add entries.
  void visit(void (*f)(const void* key, size_t keySize, void* value, void* arg), void* arg) const;
  // For chain 1012 down to 0: while the chain has an entry, unlinks its
  // head, calls f with it and frees the entry.
  void drain(void (*f)(const void* key, size_t keySize, void* value, void* arg), void* arg);
  // Frees every entry.
  void clear();

 private:
  entry* chains[chainCount];
};
