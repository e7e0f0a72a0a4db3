// What pasted markup may not bring: the fragment of a paste or a drop is
// made inert before anything of it moves into an editor's document. The
// markup comes from outside the document (another program's clipboard or
// drop, a copy from another page), so nothing of it may run code, load a
// document or attach a behavior, whatever the trust of the editor's page:
//
//   - elements dropped with their content: scripts (of any namespace),
//     style sheets and sheet links, inline frames, includes the parser did
//     not resolve, and the script components that mount a module
//     ("reactor", "component");
//   - elements dropped with their content left in their place: frames,
//     frame sets, objects (their fallback) with their parameters, embeds
//     and applets;
//   - attributes dropped: event handlers ("on..." in any case);
//   - declarations taken out of each "style" attribute: the properties that
//     attach code or behaviors (pasted_style_attaches_code), whatever their
//     spelling in the text (case, escapes, "!important"). The attribute is
//     written again from what remains, only when something was taken out.
//
// Pasted sheets never reach the document (they are dropped whole), so
// their rules attach nothing either. The fragment document itself runs no
// scripts, binds no script classes and is untrusted, so that its includes
// read no local file (html_trust.h).
//
// Costs: one walk of the fragment; a "style" attribute is parsed only when
// its text holds a backslash or the name of one of the properties.
// UI thread (the fragment is a document of the view).
#pragma once

namespace html {

class element;

namespace behavior {

// Whether a property of the engine's dialect attaches code or behaviors to
// the element that declares it: "behavior", "prototype" and "aspect"
// (script classes, aspects and modules), "style-set" and "style-set-base"
// (named sets whose rules attach behaviors) and "context-menu" (a menu
// loaded from a URL).
bool pasted_style_attaches_code(int property_id);

// Makes the subtree below the root inert as the header says; the root
// itself (the fragment document) stays.
void make_paste_inert(element* root);

}  // namespace behavior
}  // namespace html
