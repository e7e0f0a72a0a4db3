// The "content-style" sheet of an element that hosts a document of its own
// (a frame, the rich-text editor): the URL the element names and its
// addition to the hosted document.
//
// A sheet that is the application's own or carried in its URL (a local
// file, an archived or built-in resource, a data: URL) is read at once and
// added before the document is laid out or reported ready; a sheet from
// the network never holds the UI thread: it is requested without waiting
// and added, restyling the document, when it arrives. A sheet that cannot
// be read is skipped. UI thread only.
#pragma once

#include "engine/tool/tl_string_t.h"

namespace html {
class document;
class element;
class view;
}  // namespace html

namespace html::behavior {

// The element's "content-style" attribute, else the value its style gives
// under that name, resolved against the element's document; empty when
// there is none.
tool::string content_style_url(element* e);
// Whether a sheet of the URL is read at once (see above).
bool content_style_read_at_once(tool::slice<char> url);
// Adds the sheet of the URL to the document (see above); nothing for an
// empty URL.
void add_content_style(view& v, document* d, const tool::string& url);

}  // namespace html::behavior
