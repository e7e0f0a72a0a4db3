#include "engine/html/behaviors/media/html_video_renderer.h"

#include <cstring>

#include "engine/html/behaviors/media/html_ctl_ds_video.h"

namespace html::behavior {

gool::color_space color_space_of(MEDIASUBTYPE subtype) {
  switch (subtype) {
    case MEDIASUBTYPE::YV12: return gool::color_space::yv12;
    case MEDIASUBTYPE::IYUV:
    case MEDIASUBTYPE::I420: return gool::color_space::iyuv;
    case MEDIASUBTYPE::NV12: return gool::color_space::nv12;
    case MEDIASUBTYPE::YUY2: return gool::color_space::yuy2;
    case MEDIASUBTYPE::RGB24: return gool::color_space::rgb24;
    case MEDIASUBTYPE::RGB555: return gool::color_space::rgb555;
    case MEDIASUBTYPE::RGB565: return gool::color_space::rgb565;
    case MEDIASUBTYPE::RGB32: return gool::color_space::rgb32;
    default: return gool::color_space::none;
  }
}

HRESULT VideoRenderer::CheckMediaType(const CMediaType* mt) {
  if (!mt) return E_POINTER;
  if (mt->majortype != MEDIATYPE::Video && mt->majortype != MEDIATYPE::Stream) return E_FAIL;
  if (color_space_of(mt->subtype) == gool::color_space::none) return E_FAIL;
  if (mt->formattype != FORMAT_TYPE::VideoInfo && mt->formattype != FORMAT_TYPE::VideoInfo2) return E_FAIL;
  return S_OK;
}

HRESULT VideoRenderer::SetMediaType(const CMediaType* mt) {
  if (!mt) return E_POINTER;
  media_type = *mt;
  size_t at = 0;
  if (mt->formattype == FORMAT_TYPE::VideoInfo)
    at = offsetof(VIDEOINFOHEADER, bmiHeader);
  else if (mt->formattype == FORMAT_TYPE::VideoInfo2)
    at = offsetof(VIDEOINFOHEADER2, bmiHeader);
  else
    return E_INVALIDARG;
  if (!mt->pbFormat() || mt->cbFormat() < at + sizeof(BITMAPINFOHEADER)) return E_INVALIDARG;
  BITMAPINFOHEADER h;
  std::memcpy(&h, mt->pbFormat() + at, sizeof h);
  if (h.biSize != sizeof(BITMAPINFOHEADER)) return E_INVALIDARG;
  header = h;
  const bool is_rgb = mt->subtype == MEDIASUBTYPE::RGB24 || mt->subtype == MEDIASUBTYPE::RGB32 ||
                      mt->subtype == MEDIASUBTYPE::RGB555 || mt->subtype == MEDIASUBTYPE::RGB565;
  if (!owner) return S_OK;
  return owner->set_media_format(color_space_of(mt->subtype), header, is_rgb) ? S_FALSE : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT VideoRenderer::DoRenderSample(IMediaSample* sample) {
  BYTE* data = nullptr;
  const HRESULT hr = sample->GetPointer(&data);
  if (FAILED(hr)) return hr;
  if (!owner) return E_FAIL;
  // Only the valid bytes: the buffer may be larger than the frame.
  const LONG n = sample->GetActualDataLength();
  return owner->render_frame(tool::slice<uint8_t>(data, n > 0 ? uint32_t(n) : 0u)) ? S_FALSE : S_OK;
}

HRESULT VideoRenderer::OnStartStreaming() {
  if (owner) owner->on_started();
  return CBaseVideoRenderer::OnStartStreaming();
}

HRESULT VideoRenderer::OnStopStreaming() {
  if (owner) owner->on_stopped(IsEndOfStream());
  return CBaseVideoRenderer::OnStopStreaming();
}

}  // namespace html::behavior
