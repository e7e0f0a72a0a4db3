// The document's location: its hash read from and written to the
// document's fragment.
#include "engine/xdomjs/document/xlocation.h"

#include "engine/html/dom/html_document.h"
#include "engine/tool/tl_ustring.h"

namespace dvjs {

namespace {

// The fragment in force: the last one navigated to, else the URL's anchor.
tool::ustring fragment_of(const html::document& d) {
  if (d.fragment_changes) return d.fragment;
  return tool::url::unescape(d.get_url().anchor.chars());
}

}  // namespace

xlocation::xlocation(html::document* d) : xurl(d->get_url()), doc(d), seen_changes(d->fragment_changes) {}

void xlocation::refresh() {
  const html::document* d = doc.ptr();
  if (!d || d->fragment_changes == seen_changes) return;
  seen_changes = d->fragment_changes;
  value.anchor = tool::to_utf8(d->fragment);
}

bool xlocation::hash_changed(JSContext*) {
  html::document* d = doc.ptr();
  if (!d) return true;
  const tool::ustring name = tool::url::unescape(value.anchor.chars());
  if (name == fragment_of(*d)) return true;
  d->go_to_fragment(d->get_view(), name.chars());
  seen_changes = d->fragment_changes;
  return true;
}

}  // namespace dvjs
