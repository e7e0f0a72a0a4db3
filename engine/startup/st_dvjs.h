// Start-up globals of the script bindings (kept here until the bindings have
// a library of their own): the constants that the script "NodeFilter"
// object receives, and the host's script that every new document's script
// context runs first. The "Window" constants live with the class
// (engine/xdomjs/xwindow.h).
#pragma once

#include <cstdint>

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_string_t.h"

namespace dvjs {

// The "SHOW_" masks (bit n - 1 selects nodes of node type n) and the filter
// answers of "NodeFilter"; enumerable 32-bit integer constants.
inline constexpr int node_filter_constant_count = 15;
extern const JSCFunctionListEntry node_filter_constants[node_filter_constant_count];

// Set through the engine interface (option 13); a new document's script
// context evaluates it under the name "dravin:init" when it is not empty.
extern tool::string host_init_script;

} // namespace dvjs
