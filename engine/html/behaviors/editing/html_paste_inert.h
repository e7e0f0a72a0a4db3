// What pasted markup may not bring: the fragment of a paste or a drop is
// made inert before anything of it moves into an editor's document. The
// markup comes from outside the document (another program's clipboard or
// drop, a copy from another page), so nothing of it may run code, load a
// document or attach a behavior, whatever the trust of the editor's page:
//
//   - elements dropped with their content: scripts (of any namespace),
//     style sheets and sheet links, inline frames, includes (the
//     fragment's parser reads none), and the script components that mount
//     a module
//     ("reactor", "component");
//   - elements dropped with their content left in their place: frames,
//     frame sets, objects (their fallback) with their parameters, embeds
//     and applets;
//   - attributes dropped: event handlers ("on..." in any case);
//   - declarations taken out of each "style" attribute: the properties that
//     attach code or behaviors (pasted_style_attaches_code), whatever their
//     spelling in the text (case, escapes, "!important"), and those whose
//     value names a resource the paste may not load (below). The attribute
//     is written again from what remains, only when something was taken
//     out;
//   - resources: an attribute that names what an element loads ("src",
//     "srcset", "poster", "data", "background", "lowsrc", "dynsrc",
//     "content-style", "href" and "xlink:href" of anything but a link) goes
//     unless each of its URLs, read against the base the editor's document
//     reads it against, is a network ("http", "https") or "data:" URL
//     (pasted_resource_allowed), tabs and line breaks skipped as URL
//     readers skip them; so does one holding another control character.
//     A paste never reads a local file, a path beside the page, the
//     application's archive or its resources, in a trusted page either.
//
// Pasted sheets never reach the document (they are dropped whole), so
// their rules attach nothing either. Links and forms stay: the rich-text
// editor follows and submits nothing of its content (html_ctl_richtext.h).
// The fragment document itself runs no scripts, binds no script classes,
// reads no includes and is untrusted (html_trust.h).
//
// Costs: one walk of the fragment; a "style" attribute is parsed only when
// its text holds a backslash, the name of one of the properties or "url".
// UI thread (the fragment is a document of the view).
#pragma once

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class element;

namespace behavior {

// Whether a property of the engine's dialect attaches code or behaviors to
// the element that declares it: "behavior", "prototype" and "aspect"
// (script classes, aspects and modules), "style-set" and "style-set-base"
// (named sets whose rules attach behaviors) and "context-menu" (a menu
// loaded from a URL).
bool pasted_style_attaches_code(int property_id);

// Whether a paste may keep a resource reference: empty, an anchor of the
// document ("#..."), or resolved against `base` an "http", "https" or
// "data:" URL.
bool pasted_resource_allowed(tool::slice<char> reference, tool::slice<char> base);

// Makes the subtree below the root inert as the header says; the root
// itself (the fragment document) stays. `base`: the URL the editor's
// document resolves references against.
void make_paste_inert(element* root, const tool::string& base);

}  // namespace behavior
}  // namespace html
