// The C++ side of object-model assets (dravin_om.h): the class templates in
// which a native class implements the asset operations, and the passport
// records that describe its script-visible class.
//
// iasset<T> installs the static operation table of its class (one per
// instantiation; each entry turns the flat vom_asset_t pointer back into
// the object and calls the virtual operation of the same name).
// asset<T> keeps the atomic reference counter: a new asset counts 0, every
// holder adds one, and the release that reaches 0 deletes the object
// through asset_finalize. asset_get_interface answers the one interface
// name VOM_ASSET_INTERFACE, exactly, adding a reference only when it hands
// the object out.
#pragma once

#include <atomic>
#include <cassert>
#include <cstring>

#include "dravin_om.h"
#include "dravin_x_api.h"

namespace tool {
class value;
}

namespace dravin::om {

struct method_def {
  uint32_t reserved = 0;
  uint64_t name = 0;
  uint32_t params = 0;
  bool (*func)(vom_asset_t* thing, uint32_t argc, const tool::value* argv, tool::value* result) = nullptr;
  method_def(const char* n, uint32_t p, decltype(func) f) : name(atom_value(n)), params(p), func(f) {}
};

struct property_def {
  uint32_t kind = 0;
  uint64_t name = 0;
  bool (*getter)(vom_asset_t* thing, tool::value* result) = nullptr;
  bool (*setter)(vom_asset_t* thing, const tool::value* v) = nullptr;
  property_def(const char* n, decltype(getter) g, decltype(setter) s) : name(atom_value(n)), getter(g), setter(s) {}
};

// The description of a script-visible class: the flat record the engine
// reads, followed by the optional hooks (null where a class has none).
struct passport : vom_passport_t {
  void* item_getter = nullptr;
  void* item_setter = nullptr;
  void* item_next = nullptr;
  void* reserved1 = nullptr;
  void* reserved2 = nullptr;
  void* member_lookup = nullptr;
};

template <class T> class iasset : public vom_asset_t {
 public:
  iasset() { isa = &table; }
  virtual int32_t asset_add_ref() = 0;
  virtual int32_t asset_release() = 0;
  virtual bool asset_get_interface(const char* name, void** out) {
    if (!name || std::strcmp(name, VOM_ASSET_INTERFACE) != 0) return false;
    if (out) {
      asset_add_ref();
      *out = static_cast<vom_asset_t*>(this);  // the flat view, as every table passes it
    }
    return true;
  }
  virtual const passport* asset_get_passport() { return nullptr; }

 protected:
  virtual ~iasset() = default;

 private:
  static iasset* self(vom_asset_t* p) { return static_cast<iasset*>(p); }
  static int32_t add_ref_entry(vom_asset_t* p) { return self(p)->asset_add_ref(); }
  static int32_t release_entry(vom_asset_t* p) { return self(p)->asset_release(); }
  static bool interface_entry(vom_asset_t* p, const char* name, void** out) {
    return self(p)->asset_get_interface(name, out);
  }
  static const vom_passport_t* passport_entry(vom_asset_t* p) { return self(p)->asset_get_passport(); }
  static inline const vom_asset_class_t table = {&add_ref_entry, &release_entry, &interface_entry, &passport_entry};
};

template <class T> class asset : public iasset<asset<T>> {
 public:
  asset() = default;
  asset(const asset&) = delete;
  asset& operator=(const asset&) = delete;
  ~asset() override { assert(_ref_cntr.load() == 0 && "_ref_cntr == 0"); }

  int32_t asset_add_ref() override { return ++_ref_cntr; }
  int32_t asset_release() override {
    assert(_ref_cntr.load() > 0 && "_ref_cntr > 0");
    const int32_t n = --_ref_cntr;
    if (n == 0) asset_finalize();
    return n;
  }
  virtual void asset_finalize() { delete static_cast<T*>(this); }
  int32_t ref_count() const { return _ref_cntr.load(); }

 private:
  std::atomic<int32_t> _ref_cntr{0};
};

inline int32_t add_ref(vom_asset_t* ptr) {
  assert(ptr && "ptr");
  assert(ptr->isa && "ptr->isa");
  assert(ptr->isa->asset_add_ref && "ptr->isa->asset_add_ref");
  return ptr->isa->asset_add_ref(ptr);
}

inline int32_t release(vom_asset_t* ptr) {
  assert(ptr && "ptr");
  assert(ptr->isa && "ptr->isa");
  assert(ptr->isa->asset_release && "ptr->isa->asset_release");
  return ptr->isa->asset_release(ptr);
}

} // namespace dravin::om
