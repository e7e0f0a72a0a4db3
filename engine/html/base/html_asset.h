// dravin::om::asset<T>: the object-model asset part of an engine class (a
// behavior, a window, a style bag), through which scripts and extensions
// hold the object by its plain C record (vom_asset_t, sdk/include) and ask
// it for its interface and its script-visible class description.
//
// The C record's class table is one static table per T; each entry turns the
// record back into its owner and calls the owner's virtual operation of the
// same name. The template keeps its own atomic reference counter, used only
// by owners that keep the template's add-ref and release; owners whose life
// is their tool::resource count override both.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "engine/tool/tl_assert.h"
#include "sdk/include/dravin_om.h"

namespace dravin::om {

using passport = vom_passport_t;

// The C record with its class table; T derives from asset<T>.
template <class A> class iasset : public vom_asset_t {
 public:
  iasset() { isa = &A::asset_class; }
};

template <class T> class asset : public iasset<asset<T>> {
 public:
  asset() = default;
  asset(const asset&) : iasset<asset<T>>() {}
  asset& operator=(const asset&) { return *this; }
  virtual ~asset() { TOOL_ASSERT(_asset_refs.load() == 0); }

  virtual int32_t asset_add_ref() { return ++_asset_refs; }
  virtual int32_t asset_release() {
    if (!TOOL_ASSERT(_asset_refs.load() > 0)) return 0;
    const int32_t n = --_asset_refs;
    if (n == 0) asset_finalize();
    return n;
  }
  // True for the engine's one asset interface name; then, with `out`, one
  // more reference and the record stored there. Any other name leaves `out`
  // alone.
  virtual bool asset_get_interface(const char* name, void** out) {
    if (!name || std::strcmp(name, VOM_ASSET_INTERFACE) != 0) return false;
    if (out) {
      asset_add_ref();
      *out = static_cast<vom_asset_t*>(this);
    }
    return true;
  }
  virtual const passport* asset_get_passport() { return nullptr; }
  virtual void asset_finalize() { delete this; }

  vom_asset_t* as_asset() { return static_cast<vom_asset_t*>(this); }
  static asset* from_asset(vom_asset_t* a) { return static_cast<asset*>(static_cast<iasset<asset<T>>*>(a)); }
  int32_t asset_count() const { return _asset_refs.load(); }

  static const vom_asset_class_t asset_class;

 private:
  std::atomic<int32_t> _asset_refs{0};
};

// The atom of a name, as the script host interns it; the host installs the
// service when it starts (until then names have the atom 0).
using atom_service_func = uint64_t (*)(const char* name);
inline atom_service_func& atom_service() {
  static atom_service_func f = nullptr;
  return f;
}
inline uint64_t atom_of(const char* name) { return atom_service() ? atom_service()(name) : 0; }

template <class T> const vom_asset_class_t asset<T>::asset_class = {
    [](vom_asset_t* a) -> int32_t { return a ? from_asset(a)->asset_add_ref() : 0; },
    [](vom_asset_t* a) -> int32_t { return a ? from_asset(a)->asset_release() : 0; },
    [](vom_asset_t* a, const char* name, void** out) -> bool {
      return a && from_asset(a)->asset_get_interface(name, out);
    },
    [](vom_asset_t* a) -> const vom_passport_t* { return a ? from_asset(a)->asset_get_passport() : nullptr; },
};

}  // namespace dravin::om
