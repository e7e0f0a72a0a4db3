/*
 * Passes the query straight to the key table's own lookup.
 */
#include "engine/win/win_key_state.h"

#include "engine/html/behaviors/html_key_table.h"

namespace mswin {

bool key_state(int16_t key_code) { return html::key_table_state(key_code); }

}  // namespace mswin
