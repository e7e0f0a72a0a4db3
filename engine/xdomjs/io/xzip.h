// Zip archives for scripts: the classes "Zip" and "ZipItem" (the property
// "Item" of "Zip") over tool::cabinet and its items.
//
// Archives come from others, so they open strictly: an archive with a
// damaged, unreadable or wrongly encrypted entry, without a readable
// central directory, or whose entries declare more than
// tool::zip_max_inflated_total bytes in all fails to open with a TypeError
// naming the entry and the cause, before anything large is allocated.
// Opening files and mounting for the whole window are refused to documents
// the engine does not trust (html_trust.h). An untrusted document's
// archives are charged to its memory budget (html_node_budget.h): the
// entries may declare no more than the budget has left, and what they
// inflate to stays charged until the Zip object is gone.
#pragma once

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_memory_account.h"
#include "engine/tool/tl_zip.h"

namespace dvjs {

// The archive behind a "Zip" object.
class xzip : public tool::cabinet {
 public:
  ~xzip() override {
    if (account) account->give_back(charged);
  }
  // The budget charged for the items' bytes, and how much; null for none.
  tool::handle<tool::memory_account> account;
  size_t charged = 0;
};

// Registers "Zip" (with "Item") on the context's global object.
void register_zip_classes(JSContext* ctx);

}  // namespace dvjs
