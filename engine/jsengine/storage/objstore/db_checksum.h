// Checksums of the object database: the header's own, and the one over the
// pages a commit wrote, by which an open tells a commit that reached the disk
// whole from one whose pages did not all get there.
//
// Both are a 64-bit hash of 64-bit little-endian words (rotate-multiply
// rounds and a final avalanche): not a defence against a forger, only a
// detector of pages or sectors that hold something other than what was
// written; two different contents give the same value with a chance of about
// 2^-64. Costs: about one multiply per 8 bytes.
//
// A page is hashed through the bitmap bits of its 128 quanta as the commit's
// own state has them: only the quanta in use count (with the bits and the
// page's position). The transaction after a commit writes only quanta that
// commit left free, also into pages that commit wrote; so the value of a
// durable commit never changes under the next transaction's writes.
#pragma once

#include <cstdint>

#include "engine/jsengine/storage/objstore/db_format.h"

// The hash of the first dbHeaderSectorSize bytes of a header page, its own
// checksum field (dbHeaderChecksumOffset, 8 bytes) taken as zero.
uint64_t dbHeaderChecksum(const uint8_t* sector);

// Adds one page to a running hash: `pos` is the page's file position,
// `usedBits` the 16 bitmap bytes of its quanta (bit q of byte q / 8, lowest
// bit first, set when quantum q is in use).
uint64_t dbPageChecksum(uint64_t hash, offs_t pos, const uint8_t* page, const uint8_t* usedBits);

// The checksum of a record of format 3: its class word and size (the first
// 8 bytes) and its body (the bytes after its 16-byte header).
uint64_t dbRecordChecksum(const uint8_t* header, const uint8_t* body, uint32_t bodySize);

// The start value of a running page hash, and its final value.
constexpr uint64_t dbChecksumSeed = 0x27d4eb2f165667c5ull;
uint64_t dbChecksumFinish(uint64_t hash);
