// The `Selection` script class: a live handle on the selection of a
// selectable area or an editor (html::selection_ctx). The object holds one
// reference on the selection and nothing of its own: every getter reads
// the selection at the moment of the call, every method changes it
// through the selection's own operations, so the behavior shows and
// announces the change as it does for the user's.
//
// Kinds as `type` names them: a caret "Caret", a text range "Range", one
// element "Element", a block of table cells "TableCells". Offsets are
// linear positions (the position plus one after an item).
//
// Receivers: an object that carries no selection (the prototype, another
// object, null) is refused with the TypeError "Selection expected".
// Selection objects are made only by the engine: `new Selection` fails.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

namespace html {
class element;
class selection_ctx;
}  // namespace html

namespace dvjs {

// The one table cell that holds the whole selection, or null: the single
// cell of a one-by-one cell block, else the cell of the caret when the
// anchor lies in the same cell.
html::element* selection_table_cell(html::selection_ctx* s);

// Registers `Selection` on the global object and on `Element`; Element
// and Range must be registered first.
void init_selection(JSContext* ctx);

}  // namespace dvjs
