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
//
// Waiting: `Zip.openData` and `Zip.open` of an untrusted document in a
// window inflate on a worker thread while the calling thread runs its
// other windows (their timers, input and paints, as a synchronous request
// of such a document does, xrequest.h); nothing else of the calling view's
// documents runs until the open returns. A close request of the window, or
// the window going, stops the worker and the open throws a TypeError
// ("zip archive not opened: its window is closing"). At most
// max_nested_inflates such waits nest; a deeper one, a trusted document's
// and one without a window inflate on the calling thread.
#pragma once

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_memory_account.h"
#include "engine/tool/tl_zip.h"

namespace dvjs {

// How many inflating waits of untrusted documents may nest while the
// thread's windows keep running.
constexpr int max_nested_inflates = 4;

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
