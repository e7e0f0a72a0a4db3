/*
 * Implements an IStream over bytes held in memory, and a helper that drains a stream into a
 * string. CreateStreamOnHGlobal hands the caller the one reference the object starts with. Read,
 * Write and Seek share one position, which may lie past the end; the next write then grows the
 * vector, which zero-fills the gap. read_stream goes through the interface alone, so it does not
 * depend on this class.
 */
#include "platform/com/pl_stream.h"

#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "platform/com/pl_com_object.h"

namespace {

class memory_stream final : public platform::com_object<IStream> {
 public:
  void* find(REFIID riid) override {
    if (riid == IUnknown::iid || riid == ISequentialStream::iid || riid == IStream::iid)
      return static_cast<IStream*>(this);
    return nullptr;
  }

  HRESULT Read(void* data, ULONG size, ULONG* done) override {
    if (done) *done = 0;
    if (!data) return E_POINTER;
    // A position past the end leaves 0 bytes; the bare subtraction would wrap to a huge count.
    const size_t left = _position < _bytes.size() ? _bytes.size() - _position : 0;
    const size_t n = size < left ? size : left;
    if (n) std::memcpy(data, _bytes.data() + _position, n);
    _position += n;
    if (done) *done = ULONG(n);
    return S_OK;
  }

  HRESULT Write(const void* data, ULONG size, ULONG* done) override {
    if (done) *done = 0;
    if (!data && size) return E_POINTER;
    // The stream's size and position stay within what a seek can name.
    const size_t limit = size_t(std::numeric_limits<LONGLONG>::max() / 2);
    // The position is tested first so that limit - _position cannot wrap; passing both tests also
    // keeps the sum below from overflowing.
    if (_position > limit || size > limit - _position) return STG_E_MEDIUMFULL;
    const size_t end = _position + size;
    try {
      if (end > _bytes.size()) _bytes.resize(end);
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    if (size) std::memcpy(_bytes.data() + _position, data, size);
    _position = end;
    if (done) *done = size;
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    LONGLONG base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = LONGLONG(_position); break;
      case STREAM_SEEK_END: base = LONGLONG(_bytes.size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    LONGLONG to = 0;
    // With 10 bytes held, -4 from the end gives 6 and -11 fails; a failed seek leaves the position
    // as it was.
    if (__builtin_add_overflow(base, move.QuadPart, &to) || to < 0) return STG_E_INVALIDFUNCTION;
    _position = size_t(to);
    if (position) position->QuadPart = ULONGLONG(to);
    return S_OK;
  }

 private:
  ~memory_stream() override = default;
  std::vector<unsigned char> _bytes;
  size_t _position = 0;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HANDLE block, BOOL, IStream** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (block) return E_INVALIDARG;
  *out = new (std::nothrow) memory_stream;
  return *out ? S_OK : E_OUTOFMEMORY;
}

namespace platform {

bool read_stream(IStream* stream, std::string& out, size_t limit) {
  out.clear();
  if (!stream) return false;
  LARGE_INTEGER start{0};
  if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return false;
  char chunk[4096];
  for (;;) {
    ULONG got = 0;
    if (FAILED(stream->Read(chunk, sizeof chunk, &got))) return false;
    if (!got) return true;
    // The stored size never exceeds the limit, so the subtraction cannot wrap. With a limit of
    // 5000, a first chunk of 4096 leaves room for 904; a next read of 905 fails, and out keeps the
    // 4096.
    if (got > limit - out.size()) return false;
    out.append(chunk, got);
  }
}

}  // namespace platform
