// Built-in modules that hand out what the machine knows about itself
// ("@env", "@path", "@url", "@process"): every context resolves them, so a
// page sees one clear error instead of missing names, but where the engine
// grants the context's document no script features at all
// (html::script_features_of answers 0, a document from the network) their
// evaluation refuses with a TypeError that names the module, as "@sys" does.
//
// The module declares one export per entry of `list` and, with
// `with_default`, an export "default" carrying the whole list. `init` fills
// the exports when the module is first imported by a document that may have
// it; the list and the name are static storage.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

// Whether the calling context's document may import the machine modules.
bool machine_modules_allowed(JSContext* ctx);

// The standard initialiser: the named exports from the list and, when the
// module declared one, "default" as a new object carrying the list.
int init_listed_exports(JSContext* ctx, JSModuleDef* m, const JSCFunctionListEntry* list, int count, bool with_default);

JSModuleDef* register_gated_module(JSContext* ctx, const char* name, const JSCFunctionListEntry* list, int count,
                                   bool with_default, JSModuleInitFunc* init);

}  // namespace dvjs
