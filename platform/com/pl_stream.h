// Streams of bytes as the object model passes them between objects: the
// sequential reading and writing and the seek of IStream, and streams over
// memory of their own (CreateStreamOnHGlobal with no block given).
//
// A memory stream starts empty at position 0; writing past the end grows
// it (the gap, after a seek past the end, reads as zeros), reading stops
// at the end. Its bytes go with its last Release. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/com/pl_com.h"

struct ULARGE_INTEGER {
  ULONGLONG QuadPart;
};

constexpr DWORD STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2;
constexpr HRESULT STG_E_INVALIDFUNCTION = HRESULT(0x80030001u);
constexpr HRESULT STG_E_MEDIUMFULL = HRESULT(0x80030070u);

struct ISequentialStream : IUnknown {
  static constexpr GUID iid = {0x0c733a30, 0x2a1c, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};
  // Up to `size` bytes from the position on; *done (when given) gets how
  // many came (fewer at the end: still S_OK). E_POINTER without `data`.
  virtual HRESULT Read(void* data, ULONG size, ULONG* done) = 0;
  // `size` bytes at the position, which moves past them; *done gets how
  // many went. STG_E_MEDIUMFULL when the stream cannot hold them.
  virtual HRESULT Write(const void* data, ULONG size, ULONG* done) = 0;
};

struct IStream : ISequentialStream {
  static constexpr GUID iid = {0x0000000c, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  // Moves the position by `move` from the start, the position or the end;
  // *position (when given) gets the new one. STG_E_INVALIDFUNCTION for
  // another origin or a position before the start.
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
};

// A new memory stream. Only streams of their own memory are served:
// `block` must be null (E_INVALIDARG otherwise) and the memory always goes
// with the stream, whatever `delete_on_release` says. E_POINTER without
// `out`.
HRESULT CreateStreamOnHGlobal(HANDLE block, BOOL delete_on_release, IStream** out);

namespace platform {

// The whole content of a stream, read from its start (the position is
// left at its end); false when the stream refuses a seek or a read, or
// holds more than `limit` bytes.
bool read_stream(IStream* stream, std::string& out, size_t limit);

}  // namespace platform
