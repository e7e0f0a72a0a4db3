// The editing commands: the thirteen "edit:" names that keystrokes become,
// that editing behaviors answer and that scripts subscribe to ("exec:"
// and "check:" followed by the name), and the command execution that asks
// before it acts.
//
// Each name is one shared string made on first use (safe against
// concurrent first use); a command event's name compares with it as an
// ordinary, case-sensitive string.
#pragma once

#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace html {

class element;
class view;

namespace edit_command {
const tool::ustring& copy();               // "edit:copy"
const tool::ustring& cut();                // "edit:cut"
const tool::ustring& paste();              // "edit:paste"
const tool::ustring& paste_text();         // "edit:paste-text"
const tool::ustring& undo();               // "edit:undo"
const tool::ustring& redo();               // "edit:redo"
const tool::ustring& select_all();         // "edit:selectall"
const tool::ustring& delete_prev();        // "edit:delete-prev"
const tool::ustring& delete_next();        // "edit:delete-next"
const tool::ustring& delete_word_prev();   // "edit:delete-word-prev"
const tool::ustring& delete_word_next();   // "edit:delete-word-next"
const tool::ustring& delete_line_start();  // "edit:delete-line-start"
const tool::ustring& delete_line_end();    // "edit:delete-line-end"
} // namespace edit_command

// Runs a command on an element: offered first as a query (code 0) from
// `target` through the tree, and only when a handler accepts it offered
// again for execution (code 1). True when the execution was handled.
bool exec_command(view* v, element* e, element* target, const tool::ustring& command, const tool::value& value);

// The editing command a key-down of the element stands for (the engine's
// key code and modifier bits); null when none.
const tool::ustring* edit_command_of_key(uint32_t key, uint32_t key_state);

} // namespace html
