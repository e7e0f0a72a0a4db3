// The script class Asset: script objects standing for object-model assets
// (sdk/include/dravin_om.h), and the loader of native libraries.
//
// An Asset object holds one reference on its asset and answers every
// membership test, read and write through the asset's passport at the
// moment it happens: methods (a new function per read, called with at most
// `params` arguments), properties by kind (accessor, 32- and 64-bit
// integers, double, text), items through the item getter and setter, and
// iteration (Symbol.iterator and "next") through `item_next`. A read never
// falls back to the prototype chain; text conversion gives "[asset NAME]"
// ("[asset]" without a passport). The static helpers `Asset.typeOf` and
// `Asset.instanceOf` read the class name. Scripts cannot make Assets.
//
// `load_library` loads a native library (a ".so"): a relative name is
// taken from the program's folder, a name not ending in ".dll" gets ".dll",
// and the ".dll" ending then stands for ".so". Its `DravinLibraryInit` gets
// the engine's API table and a value; a library that leaves the value
// undefined (or has no entry point) is unloaded and the answer is null, one
// that cannot be loaded gives undefined. Native libraries load only for a
// trusted document; elsewhere the load fails with a script error.
#pragma once

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_value.h"
#include "engine/xdomjs/xjs_handles.h"
#include "sdk/include/dravin_om.h"

namespace dvjs {

class xcontext;

// The value records of the object model are the engine's values, byte for
// byte: these view one as the other.
inline dv_value* as_dv(tool::value* v) { return reinterpret_cast<dv_value*>(v); }
inline const dv_value* as_dv(const tool::value* v) { return reinterpret_cast<const dv_value*>(v); }
inline tool::value* as_value(dv_value* v) { return reinterpret_cast<tool::value*>(v); }
inline const tool::value* as_value(const dv_value* v) { return reinterpret_cast<const tool::value*>(v); }

// Registers Asset in the context (global constructor, writable and
// configurable).
void init_asset_class(JSContext* ctx);

// A new Asset object over the asset (one reference added); null for a null
// asset, the exception marker when the class is not registered.
JSValue asset_to_js(JSContext* ctx, vom_asset_t* a);
// The asset of an Asset object, or null.
vom_asset_t* asset_of(JSValueConst v);
// The asset's passport through its class table; a missing asset, table or
// passport entry is reported and answers null.
const vom_passport_t* passport_of(vom_asset_t* a);

// The API table a native library's entry point receives; the engine's C
// interface installs it (until then libraries get null).
const void*& native_api_table();

// The library file a name stands for (see above); `program_folder` is the
// folder of the running program, with a trailing "/".
tool::ustring library_file(const tool::ustring& name, const tool::ustring& program_folder);

// Loads the library and answers its value (see above). Throws om::error
// when the calling context's document is not trusted.
hvalue load_library(xcontext& c, tool::ustring name);

// The "loadLibrary" member of "@dravin" (xdravin_module.h): the name's text,
// the library's value (load_library), a script error when refused.
JSValue js_load_library(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv);

}  // namespace dvjs
