// LZF block compression: a byte-oriented LZ77 format of literal runs and back
// references into the last 8 KiB of output, with no header, no length field
// and no checksum. The caller keeps the decompressed length beside the block.
//
// Token layout (ctl = the token's first byte):
//   0x00-0x1F  literal run: the next ctl + 1 bytes are copied;
//   0x20-0xDF  short reference: one byte b follows; copies (ctl >> 5) + 2 bytes
//              from D bytes back;
//   0xE0-0xFF  long reference: bytes e and b follow; copies 7 + e + 2 bytes
//              from D bytes back;
// where D = ((ctl & 0x1F) << 8) + b + 1. A reference is copied byte by byte
// from its front, so it may overlap the bytes it produces.
//
// The compressor's hash, table size and limits are fixed: they decide the
// exact bytes of every packed archive.
#pragma once

#include <cstdint>

namespace tool {

// Compresses in_length bytes at `in` into `out`. Returns the number of bytes
// written, or 0 for an empty input or when the result would not fit: a
// result never fills out_capacity exactly (one byte of slack is kept).
// Nothing is written beyond out_capacity.
uint32_t lzf_compress(const void* in, uint32_t in_length, void* out, uint32_t out_capacity);

// Decodes a block into `out` until the output is full or the input is used
// up; returns the number of bytes produced. 0 on failure, with errno E2BIG
// when a token does not fit into the rest of the output and EINVAL when a
// reference points before the start of the output or a token is cut off by
// the end of the input. Bytes written before a failure stay in `out`.
// Callers compare the result with the length they expect.
uint32_t lzf_decompress(const void* in, uint32_t in_length, void* out, uint32_t out_capacity);

// What lzf_decompress would answer for an output of out_capacity bytes,
// found by walking the tokens without writing any byte: the same length,
// or 0 (with the same errno) on the same failures. Costs one pass over the
// input and no memory, so a block's declared length can be checked without
// decoding it.
uint32_t lzf_decoded_length(const void* in, uint32_t in_length, uint32_t out_capacity);

}  // namespace tool
