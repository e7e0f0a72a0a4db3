// The member `update` (callback, name) of the editors' script classes
// ("richtext", "plaintext"): a script changes the editor's content through
// a Transaction handed to its callback, and the changes become one step of
// the editor's history when the callback answers true, or are taken back
// otherwise.
//
// Only the script host can call a script function and make the object it
// receives, so `update` goes through a runner the host installs in
// transaction_slot when it starts. Without a runner, without a view, or
// with a first argument that is no function, `update` answers undefined
// and changes nothing. The name is the second argument when it is a text,
// else empty. An exception of the callback reaches the caller after the
// changes were taken back. UI thread only.
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_value.h"
#include "sdk/include/dravin_om.h"

namespace html {

class view;

namespace behavior {

class richtext_ctl;

// Runs one transaction of the editor: the callback's answer as a bool, or
// undefined when the callback is no script function.
using transaction_runner = tool::value (*)(view& v, richtext_ctl& editor, const tool::value& callback,
                                           tool::slice<char16_t> name);
transaction_runner& transaction_slot();

// A script function as the engine's values carry one.
bool is_script_function(const tool::value& v);

// The passport entry of `update` over the asset's editor.
int32_t passport_update(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result);

}  // namespace behavior
}  // namespace html
