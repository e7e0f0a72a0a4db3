// The image loader hooks of the "lottie" player: raster images a Lottie
// document embeds are decoded by the engine's own image readers, so an
// animation may embed every raster format the engine reads.
//
// The animation library decodes images itself and takes no hooks, so the
// hooks run over the document before the library parses it
// (lottie_embed_images): each image asset embedded as a base64 data URL
// that the hooks turn into a pixel block is embedded again as a lossless
// PNG, which the library reads; every other image asset (vector images,
// bytes no reader accepts, and assets naming a file, which the hooks never
// load) is given an empty embedded picture, so the library opens no file
// and draws the layer without its picture.
//
// Pixel blocks come from the general-purpose heap (malloc): width x height
// pixels of the engine's 32-bit bitmap layout, width * 4 bytes per row,
// rows top first; whoever receives one releases it with lottie_hook_free.
// The hooks keep no state; they run on the thread that loads the document.
#pragma once

#include <string>

namespace html::behavior {

// Always null: images a document names by path are never loaded.
unsigned char* lottie_hook_load_file(const char* file_name, int* width, int* height, int* channels, int requested);
// The pixel block of the bytes decoded by the engine's readers (channels
// 0, the requested count not consulted); null, the outputs untouched, for
// bytes no reader takes and for vector images. An exhausted heap gives null
// with the sizes filled in.
unsigned char* lottie_hook_load_data(const char* bytes, int length, int* width, int* height, int* channels,
                                     int requested);
// Releases a block the load hooks made; null is ignored.
void lottie_hook_free(unsigned char* block);

// The document with its image assets rewritten as above; any other byte
// is kept. A text that is no JSON object comes back unchanged.
std::string lottie_embed_images(const std::string& json);

}  // namespace html::behavior
