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

// The C++ forms of the records: the same bytes as the C records the engine
// reads (a `tool::value` is laid out as a `dv_value`), built from names and
// functions over the engine's values.
struct method_def : vom_method_def_t {
  using function = int32_t (*)(vom_asset_t* thing, uint32_t argc, const dv_value* argv, dv_value* result);
  method_def(const char* n, uint32_t p, function f) : vom_method_def_t{nullptr, atom_value(n), p, f} {}
};

struct property_def : vom_property_def_t {
  using getter_fn = int32_t (*)(vom_asset_t* thing, dv_value* out);
  using setter_fn = int32_t (*)(vom_asset_t* thing, dv_value* value);
  property_def(const char* n, getter_fn g, setter_fn s) : vom_property_def_t{} {
    kind = VOM_PROP_ACCESSOR;
    name = atom_value(n);
    u.accessor.getter = g;
    u.accessor.setter = s;
  }
};

// The description of a script-visible class: the flat record the engine
// reads (hooks null where a class has none).
struct passport : vom_passport_t {};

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

// The asset's count after the operation; 0 and nothing called for a null
// asset or one without the operation.
inline int32_t add_ref(vom_asset_t* ptr) {
  if (!ptr || !ptr->isa || !ptr->isa->asset_add_ref) return 0;
  return ptr->isa->asset_add_ref(ptr);
}

inline int32_t release(vom_asset_t* ptr) {
  if (!ptr || !ptr->isa || !ptr->isa->asset_release) return 0;
  return ptr->isa->asset_release(ptr);
}

}  // namespace dravin::om
