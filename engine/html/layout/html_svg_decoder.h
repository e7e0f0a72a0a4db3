// SVG files shown as images (an IMG's source, a background, a list
// marker...) read off the view's thread, so that a file however large never
// holds the window: the document image cache hands the data to this
// decoder (html_image_rec.h), the record stays busy, and the picture
// arrives with a later turn of the view's posted functions.
//
// One worker thread of the process reads the files in the order they come:
// it parses the markup into an SVG document that belongs to no view (so no
// style sheet, include or request is loaded there) and keeps at most
// svg_budget::max_image_elements elements of it. The document then goes to
// the requesting view's thread through its poster; there it is bound to the
// view with scripts off, its style elements are taken in document order,
// it is measured and becomes the record's html::svg_image, and the document
// announces the record. Data that are not SVG markup come back as no
// picture (a broken image, as the synchronous reader answers them).
//
// Taken: data whose first byte is no raster format's signature and that
// gool::svg_reader recognises as SVG; everything else is decoded at once as
// before. A view that is gone refuses the post (the worker drops what it
// made); a document that goes cancels its decodes, whose results are then
// dropped on the view's thread.
//
// Costs: the markup read and the tree cut on the worker; on the view's
// thread the style elements and one measure. Misuse: none; the functions
// below may be called from any thread.
#pragma once

namespace html {

// Installs the decoder behind the document image cache (once at start-up,
// beside install_svg_image_reader).
void install_svg_image_decoder();

// Blocks until every file handed to the worker so far has been read and
// its result posted (the posted functions still have to run on their
// views' threads).
void wait_for_svg_decodes();

}  // namespace html
