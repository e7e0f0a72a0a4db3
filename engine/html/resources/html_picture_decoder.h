// html::decode_picture_off_thread: the raster pictures of a view's
// documents (JPEG, PNG, GIF, WebP, BMP, ICO) decoded off the view's thread,
// so that no picture - a progressive JPEG of thousands of scans, a large
// PNG - holds the window while it decodes: the record stays pending (busy
// to its users, no picture yet), the picture arrives with a later turn of
// the view's posted functions, and the document announces it (its elements
// are painted, and laid out again where the picture sizes them).
//
// Two worker threads of the process (html_decode_worker.h) decode in the
// order the pictures come, each within the limits of one image and the
// document's pixel account (gool::decode_options; the account is safe to
// charge from any thread), to the record's drawn size when it has one.
// What the view's thread does with the result is decode_into's: the
// picture, its own size when it came out smaller (and then the bytes, to
// decode it whole from), the diagnostic of a picture refused for the
// account or for its scans.
//
// A picture kept smaller that must now be whole (`whole`) is decoded again
// the same way, and so is one asked for whole while its smaller decode ran;
// the smaller one stays until the whole one comes, and stays for good if
// the whole one cannot be decoded.
//
// A view that is gone refuses the post (the worker drops what it made); a
// document that goes cancels its decodes, whose results are then dropped on
// the view's thread.
//
// Threads: the calls below, the view's thread; wait_for_picture_decodes,
// any.
#pragma once

#include "engine/tool/tl_slice.h"

namespace html {

class document;
class view;
class image_rec;

// Hands the data to the workers for the record of the document; true when
// it took them (the record is then pending, unless `whole`).
bool decode_picture_off_thread(document* d, view* v, image_rec* rec, tool::slice<uint8_t> data, bool whole);

// Blocks until every picture handed to the workers so far has been decoded
// and its result posted (the posted functions still have to run on their
// views' threads).
void wait_for_picture_decodes();

}  // namespace html
