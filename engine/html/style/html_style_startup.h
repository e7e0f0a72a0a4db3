// The start-up and shutdown of the document engine's names and styles, in
// the order they depend on each other. Start-up fills the name registries
// (base/html_names.h: names_init), then builds the intrinsic style list of
// every tag registered by then (html_intrinsic_styles.h) and installs the
// engine's at-rule reader for every style parser of the process
// (css/html_at_rules.h). Shutdown, once the registries are started, marks
// them as not started (names_init(false)), then lets go of the stock styles
// of the master sheet (html_master_styles.h), whose document holds styles
// and names, and of every tag's list. The tables stay filled, so a later
// start-up finds every name again under its number and builds the lists
// anew.
//
// Each half runs once: a second start-up (a second shutdown) does nothing
// until the other half ran. A start-up after the registries alone were
// started still builds the lists and installs the reader. Both hold the
// utility library's global lock throughout, so that no thread sees the
// names without their lists.
#pragma once

namespace html {

void names_and_styles_init(bool startup);

}  // namespace html
