// The process-wide media variables: the dictionary every new view copies
// into its own table (html::view::get_media_vars), built on the first read
// that finds it empty and changed afterwards only by set_global_media_vars.
//
// Built entries, in this order (a later write of a key replaces it):
// "engine" "dravin", "engine-version-minor" (entry 3 of the engine version
// table), "engine-version-major" (entry 0), "dravin" 1, "os" (the name of
// the OS version code, tool::os_version_name), the three engine entries
// again, "os-vendor", "platform" (the platform's name, "Linux"), "Windows"
// false, "window-shape" "round" from version code 339 on, and
// "uses-platform-themes" (the process's theming flag).
//
// Reads and writes take the process-wide lock; an entry set here reaches
// the views created afterwards, never a view that already copied the table.
#pragma once

#include <cstdint>

#include "engine/html/view/html_view_types.h"
#include "engine/tool/tl_value.h"

namespace html {

// The engine version table: 1, 0, 0, 1, 100 (major, minor, patch, build
// and revision as the version resource holds them); 0 for other indexes.
uint32_t engine_version(int index);

// Whether the desktop's themes are used; cleared by the "ux-theming" switch
// and the engine's theming option. Read when the dictionary is built.
extern bool uses_platform_themes;

// The provider of the process-wide dictionary. Its table is built when it is
// read empty, under the process-wide lock (tool::global_mutex, which is not
// recursive: never call it with the lock held); the reference it answers is
// for the UI thread; other threads take a copy with process_media_vars_copy.
media_var_provider& process_media_vars();
// A copy of the process-wide dictionary, built first when empty.
media_var_table process_media_vars_copy();

// Writes a map's pairs into the process-wide dictionary (emptied first with
// `reset`, so it is built again before the pairs go in). When the map names
// both a non-empty "lang" and a non-empty "country" (exact keys), they
// become the process's language and country (tool::set_language, under the
// lock its readers take); one of the two alone changes no locale. A value
// that is neither a map nor a proxy of a script object is reported and
// writes nothing.
void set_global_media_vars(const tool::value& map, bool reset);

// Writes a map's pairs into a table (the shared walk of the process-wide
// and the view's updates); false, with a report, when the value is neither
// a map nor an object proxy.
bool write_media_map(media_var_table& vars, const tool::value& map);

}  // namespace html
