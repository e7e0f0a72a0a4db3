// The master style sheet: the engine's default styles for elements,
// controls and the light and dark themes, kept in a private document (the
// stock styles document) whose bag every document's cascade consults after
// its own rules, and where style sets find their base sets.
//
// The built-in sheet is the resource "styles/master.css" (it imports
// "styles/master-base.css" and "dravin:styles/color-selector.css"), read
// under the URL "dravin:styles/master.css"; a sheet given through the
// engine interface replaces it under "dravin:master.css" or is appended to
// it. Media conditions in the sheets see the default media variables
// (default_media_vars), since the stock document has no view.
//
// Threads: each thread that styles documents has a master bag of its own
// (a stock document made on its first request, released when the thread
// ends), since styling writes to the bag (its rule index, pools and
// caches). What the sheets are made of is the process's, under the
// engine-wide lock: a sheet replaced or appended through the engine
// interface reaches every thread, each building its bag afresh at its next
// request.
#pragma once

#include "engine/html/css/html_style_bag.h"
#include "engine/html/view/html_view_types.h"
#include "engine/tool/tl_slice.h"

namespace html {

// The name of the built-in master sheet among the built-in resources.
extern const char16_t* const master_sheet_resource;

// The calling thread's master bag, its stock document made from the
// built-in sheet (then the sheets given since) on first use, and again
// after a change; with an empty built-in sheet an empty bag. Registered as
// the thread's master style bag (master_style_bag). A first request costs
// the sheets' parse; later ones a look at the sheets' generation.
style_bag* stock_style_bag();
// Replaces the master sheet with the text (UTF-8), or appends it to the
// current one (the built-in sheet, when none replaced it); every thread's
// bag follows at its next request.
void set_master_css(tool::slice<uint8_t> utf8, bool append);
// Lets go of the calling thread's stock document and of the sheets given
// through set_master_css: the next request of any thread builds its bag
// again from the built-in sheet.
void release_stock_styles();
// Drops the records of the thread's master bag's pool and of its sets'
// pools (the styles of built-in parts, such as scrollbars, shared by every
// document of the thread) that no element or part holds any more: what
// the documents of a closed window were the last to use. Costs a walk of
// the pooled records.
void purge_stock_style_pools();

// The media variables a document without a view sees: the features the
// master sheet tests ("tooltip-animation-supported",
// "dropdown-animation-supported", "menu-animation-supported" and
// "window-shape").
media_var_provider* default_media_vars();

}  // namespace html
