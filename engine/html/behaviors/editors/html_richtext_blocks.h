// The rich-text editor's block commands: the three breaks
// ("edit:insert-break" through the editor's insert_break, which the
// plain-text editor replaces), "format:toggle-pre", "format:toggle-block:*",
// "format:morph-block:*", "format:pull-element:*", "format:toggle-list:*",
// the table rows and columns ("edit:insert-table-row:*" and
// "edit:insert-table-column:*", after with the ending ":after", before
// otherwise; "edit:delete-table-rows", "edit:delete-table-columns",
// "edit:merge-table-cells", "edit:split-table-cells"),
// "format:indent" and "format:unindent", their states and their execution
// over the editor's selection (html_block_format.h, html_list_format.h,
// html_indent.h).
//
// States: toggle-pre 1 inside a PRE, 0 outside, plus 2 when the text
// blocks of the selection have different parents or the editor is
// read-only; toggle-block 1 inside an element of the tag, 0 outside, 2 over a
// cell selection; morph-block 0 when a text block would change, else 2;
// pull-element 0 when an element of the tag holds the caret, else 2;
// toggle-list 1 when the selection lies in items of that list, else 0;
// indent and unindent 0 when available, else 2; the breaks write no
// state and answer whether the editor is editable; the table commands 0
// with a cell to work on in an editable editor (merge: a block of several
// slots; split: a spanning cell in it), else 2. A tag name the tag table
// does not hold (morph-block) or a list kind other than "ul", "ol", "dl",
// "dir" and "menu" leaves the command unhandled, as does the plain-text
// editor. UI thread only.
#pragma once

namespace html {

class event_command;
class view;

namespace behavior {

class richtext_ctl;

// Whether the command is one of these; `handled` then receives the
// answer of the query or the execution.
bool richtext_block_command(view& v, richtext_ctl& rt, event_command& evt, bool exec, bool& handled);

}  // namespace behavior
}  // namespace html
