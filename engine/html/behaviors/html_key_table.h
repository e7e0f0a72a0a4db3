// html::key_table: the process-wide table that turns the platform's
// virtual-key codes into the engine's key codes (html_key_codes.h), and
// back.
//
// 512 entries of 16 bits indexed by the virtual key; virtual keys only use
// 0..255, so the upper half stays 0. An entry of 0 means the key has no
// engine code: the window layer makes no key event of it. Every non-zero
// code is in exactly one entry, so the reverse lookup is unambiguous (the
// generic Alt key 0x12 holds 348, which key messages never index, since the
// window layer resolves Shift, Control and Alt to their left or right keys
// first; 348 comes back to 0x12 only through the reverse lookup).
//
// The table is all zeros until init_key_table runs, which the start-up
// registration of the standard behaviors does once, before any window
// exists (its keyboard_table_init hook). The entries are the compile-time
// mapping of html_key_codes.h, which stays the one statement of which key
// has which code. UI thread: written once at start-up, read afterwards.
#pragma once

#include <cstdint>

#include "engine/html/events/html_key_codes.h"

namespace html {

extern uint16_t key_table[KEY_CODE_TABLE_SIZE];

// Sets all 1,024 bytes of the table to 0.
void clear_key_table();
// Clears the table, then writes the code of every virtual key that has one.
void init_key_table();

// The engine code of a virtual key: the entry, 0 beyond the table.
int16_t key_table_code(uint32_t vk);
// The first virtual key (0..511) whose entry is the code; 0 when no entry
// holds it (and for the code 0).
uint32_t key_table_virtual_key(int16_t code);

// The key-state query: whether the key of an engine code is down now (Caps
// Lock, Num Lock and Scroll Lock also while their lock is on). The code
// goes to its virtual key through the table, the virtual key to the
// platform's key state; a code without a virtual key is never down.
bool key_table_state(int16_t code);

}  // namespace html
