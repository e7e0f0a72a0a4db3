// The editing commands: the thirteen "edit:" names that keystrokes become,
// that editing behaviors answer and that scripts subscribe to ("exec:"
// and "check:" followed by the name), and the command execution that asks
// before it acts.
//
// Each name is one shared string made on first use (safe against
// concurrent first use); a command event's name compares with it as an
// ordinary, case-sensitive string.
#pragma once

#include <cstdint>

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
}  // namespace edit_command

// The bit a handler sets in the command word during the query to refuse the
// command (the phases, COMMAND_CHECK and COMMAND_EXEC, are the command
// event's codes: html_events.h).
enum command_result : uint32_t { COMMAND_REFUSED = 0x20000 };

// Runs a command on an element: one command event (source e) is offered
// first as a query (COMMAND_CHECK) from `target` (e when null) through the
// tree, and only when a handler took the query without setting
// COMMAND_REFUSED is the same event offered again for execution
// (COMMAND_EXEC). True when the execution was handled.
bool exec_command(view* v, element* e, element* target, const tool::ustring& command, const tool::value& value);

// Asks the state of a command: the command event (source e) offered once as
// a query (COMMAND_CHECK) from `target` (e when null). False, with the
// result undefined, when no handler took it; true with the integer 2 when
// a handler took it and refused the command; else true with the value the
// handler left in the event.
bool query_command(view* v, element* e, element* target, const tool::ustring& command, const tool::value& value,
                   tool::value& result);

// The editing command a key-down of the element stands for (the engine's
// key code and modifier bits); null when none.
const tool::ustring* edit_command_of_key(uint32_t key, uint32_t key_state);

}  // namespace html
