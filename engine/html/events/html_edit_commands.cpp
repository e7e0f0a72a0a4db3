// The "edit:" command names, the key bindings that raise them and the
// ask-then-run command execution.
#include "engine/html/events/html_edit_commands.h"

#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_event_dispatch.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"

namespace html {

#define EDIT_COMMAND(fn, text)              \
  const tool::ustring& edit_command::fn() { \
    static const tool::ustring name(text);  \
    return name;                            \
  }

EDIT_COMMAND(copy, u"edit:copy")
EDIT_COMMAND(cut, u"edit:cut")
EDIT_COMMAND(paste, u"edit:paste")
EDIT_COMMAND(paste_text, u"edit:paste-text")
EDIT_COMMAND(undo, u"edit:undo")
EDIT_COMMAND(redo, u"edit:redo")
EDIT_COMMAND(select_all, u"edit:selectall")
EDIT_COMMAND(delete_prev, u"edit:delete-prev")
EDIT_COMMAND(delete_next, u"edit:delete-next")
EDIT_COMMAND(delete_word_prev, u"edit:delete-word-prev")
EDIT_COMMAND(delete_word_next, u"edit:delete-word-next")
EDIT_COMMAND(delete_line_start, u"edit:delete-line-start")
EDIT_COMMAND(delete_line_end, u"edit:delete-line-end")

#undef EDIT_COMMAND

bool exec_command(view* v, element* e, element* target, const tool::ustring& command, const tool::value& value) {
  if (!v || !e) return false;
  tool::handle<element> hold(e);
  element* from = target ? target : e;
  // One event for both passes: what a handler leaves in it during the
  // query (its value) is there when the command runs.
  event_command evt(from, e);
  evt.code_word = COMMAND_CHECK;
  evt.command = command;
  evt.value = value;
  event_dispatcher<event_command> d(v);
  if (!d.run(from, evt, true) || (evt.code_word & COMMAND_REFUSED)) return false;
  evt.code_word = COMMAND_EXEC;
  return d.run(from, evt, true);
}

bool query_command(view* v, element* e, element* target, const tool::ustring& command, const tool::value& value,
                   tool::value& result) {
  result = tool::value();
  if (!v || !e) return false;
  tool::handle<element> hold(e);
  element* from = target ? target : e;
  event_command evt(from, e);
  evt.code_word = COMMAND_CHECK;
  evt.command = command;
  evt.value = value;
  event_dispatcher<event_command> d(v);
  if (!d.run(from, evt, true)) return false;
  result = (evt.code_word & COMMAND_REFUSED) ? tool::value(2) : evt.value;
  return true;
}

namespace {

// One binding: the key, a test of the modifier word, the command.
struct key_binding {
  uint32_t key;
  bool (*mods)(uint32_t);
  const tool::ustring& (*command)();
};

bool ctrl_alone(uint32_t m) { return m == KEY_STATE_CONTROL; }
bool ctrl_and_shift(uint32_t m) { return (m & KEY_STATE_CONTROL) && (m & KEY_STATE_SHIFT); }
bool ctrl(uint32_t m) { return (m & KEY_STATE_CONTROL) != 0; }
bool shift(uint32_t m) { return (m & KEY_STATE_SHIFT) != 0; }
bool alt_alone(uint32_t m) { return m == KEY_STATE_ALT || m == (KEY_STATE_ALT | KEY_STATE_EXTENDED); }
bool meta(uint32_t m) { return (m & KEY_STATE_COMMAND) != 0; }
bool any(uint32_t) { return true; }

// Tried top to bottom within a key; the first that matches wins.
const key_binding bindings[] = {
    {'A', ctrl_alone, edit_command::select_all},
    {'C', ctrl_alone, edit_command::copy},
    {'V', ctrl_and_shift, edit_command::paste_text},
    {'V', ctrl_alone, edit_command::paste},
    {'X', ctrl_alone, edit_command::cut},
    {'Y', ctrl_alone, edit_command::redo},
    {'Z', ctrl_and_shift, edit_command::redo},
    {'Z', ctrl_alone, edit_command::undo},
    {KEY_BACKSPACE, ctrl, edit_command::delete_word_prev},
    {KEY_BACKSPACE, alt_alone, edit_command::delete_word_prev},
    {KEY_BACKSPACE, meta, edit_command::delete_line_start},
    {KEY_BACKSPACE, any, edit_command::delete_prev},
    {KEY_INSERT, shift, edit_command::paste},
    {KEY_INSERT, ctrl_alone, edit_command::copy},
    {KEY_DELETE, shift, edit_command::cut},
    {KEY_DELETE, ctrl_alone, edit_command::delete_word_next},
    {KEY_DELETE, alt_alone, edit_command::delete_word_next},
    {KEY_DELETE, meta, edit_command::delete_line_end},
    {KEY_DELETE, any, edit_command::delete_next},
};

}  // namespace

const tool::ustring* edit_command_of_key(uint32_t key, uint32_t key_state) {
  for (const key_binding& b : bindings)
    if (b.key == key && b.mods(key_state)) return &b.command();
  return nullptr;
}

}  // namespace html
