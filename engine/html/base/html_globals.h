// Start-up globals of the document engine's modules: registries, locks,
// per-thread slots, counters, name tables and texts that the resource pump,
// the DOM, the view, the names module, the style module, the scroll
// indicator and the CSS property values own and fill. Each is made before
// the entry function, in its initial state, and destroyed at exit.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_ternary_tree.h"
#include "engine/tool/tl_thread_slot.h"
#include "engine/tool/tl_util.h"

namespace html {

class view;

// --- resource pump ----------------------------------------------------------------------
// The user-agent text: empty until the pump fills in its default on first
// use; a setter replaces it. The HTTP pump opens its session with it.
extern tool::string user_agent_text;
// The host's loader of built-in resources (resource address -> data), set
// through the engine interface; empty until then. The view uses a
// non-empty answer as the resource.
using builtin_resource_loader = std::function<tool::array<unsigned char>(const tool::string& address)>;
extern builtin_resource_loader builtin_resource_hook;

// --- DOM --------------------------------------------------------------------------------
// The source of node ids, 0 at start.
extern tool::atomic_counter node_id_counter;
// The id of a new node: the counter is first set to 1000 when it is 0 or
// negative; the id is the negative of the counter after an atomic
// increment, so the first ids of a process are -1001, -1002, ...
int32_t new_node_id();

// --- view -------------------------------------------------------------------------------
// Guards the registry of views by native window.
extern tool::mutex view_registry_lock;
// The view the calling thread is serving, or null.
extern tool::thread_slot<view> current_view_slot;

// --- names and styles ---------------------------------------------------------------------
// The CSS property registry (html_names.h): exact-case property names with
// their change levels; a property's id is its item number - 1. Used under
// tool::global_mutex.
extern tool::ternary_tree<char, int, false> name_symbols;
// The style module's vocabulary of span classes.
extern tool::ternary_tree<char, int> span_class_vocabulary;

// --- scroll indicator -------------------------------------------------------------------------
extern const gool::geom::size_t<int> scroll_indicator_size;  // (7, 7)

// --- CSS property values -------------------------------------------------------------------
// "none": the wide text prints the value 0 of enumerated properties and is
// compared with when values are read; the narrow one is stored into a text
// field of the style record when a declared value is none.
extern const tool::string none_name;
extern const tool::ustring none_uname;

} // namespace html
