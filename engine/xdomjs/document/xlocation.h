// The global `location` of a document context: a URL object (xurl.h) over
// the document's URL as it was when the context was made, whose "hash"
// follows the document's fragment.
//
// The document navigates within itself through a link to "#name" and
// through this object's hash setter, both by html::document::go_to_fragment:
// the element of that id or name comes to the top of its scrolling boxes
// (an empty hash or "#top" without such an element: the document's top)
// and the name becomes the document's fragment, which `location.hash`
// reads as "#" and the name from then on. Assigning the hash in force
// navigates nowhere; assigning one that no element has still changes the
// hash. The other parts stay the URL object's own: "href" is the text the
// document's URL was parsed from, and the pathname, protocol and search
// setters change the copy only.
//
// The object holds the document weakly: once it is gone the hash setter
// changes the copy only. UI thread only.
#pragma once

#include <cstdint>

#include "engine/tool/tl_handle.h"
#include "engine/xdomjs/modules/xurl.h"

namespace html {
class document;
}

namespace dvjs {

class xlocation : public xurl {
 public:
  explicit xlocation(html::document* d);
  // The anchor becomes the document's fragment when it navigated since
  // the last look.
  void refresh() override;
  // Navigates the document to the new anchor, unless it is the fragment
  // in force; always true.
  bool hash_changed(JSContext* ctx) override;

 private:
  tool::weak_handle<html::document> doc;
  uint32_t seen_changes = 0;
};

}  // namespace dvjs
