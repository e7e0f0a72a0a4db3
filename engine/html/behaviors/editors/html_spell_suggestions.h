// The rich-text editor's spelling suggestions in its context menu: on the
// menu's setup ("contextmenusetup") the misspelled word at the caret is
// selected and the checker's suggestions become "replacement" items of the
// menu's ".suggestions" container (made as the menu's first child when it
// has none), the menu carrying "has-misspells"; "li.table-operations" is
// enabled only with the selection in a table of an editable editor. A
// clicked "replacement" replaces the selected word as one "insert text"
// step, whatever the clipboard holds; it needs a caret and an editable
// editor.
//
// Costs: the word's run is found by walking its marks in one text node;
// the suggestions are one checker call. UI thread only.
#pragma once

#include "engine/html/dom/html_bookmark.h"
#include "engine/tool/tl_ustring.h"

namespace html {

class element;
class event_behavior;
class text;
class view;

namespace behavior {

class richtext_ctl;

// The run of characters marked "misspell" that the position touches (the
// character after it, else the one before): its ends and its text. False
// when the position stands in no such run.
bool misspelled_run_at(const bookmark& at, bookmark& start, bookmark& end, tool::ustring& word);
// The menu's setup; answers false so that the event goes on.
bool prepare_context_menu(view& v, richtext_ctl& rt, event_behavior& evt);
// True when the element was a suggestion and replaced the selection.
bool apply_suggestion(view& v, richtext_ctl& rt, element* clicked);

}  // namespace behavior
}  // namespace html
