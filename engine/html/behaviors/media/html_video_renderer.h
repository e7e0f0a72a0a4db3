// html::behavior::VideoRenderer: the renderer filter through which the
// played video receives its decoded frames. It accepts the YUV and RGB
// types the frame converters take, reads the frame header from the
// connected type's format block, hands each sample's valid bytes to its
// owner and reports the start and end of streaming to it.
//
// Contract: CheckMediaType answers S_OK for video or stream types of the
// subtypes YV12, I420, IYUV, NV12, YUY2, RGB555, RGB565, RGB24, RGB32 with
// a VideoInfo or VideoInfo2 format, E_FAIL otherwise (E_POINTER for null).
// SetMediaType answers E_INVALIDARG for a missing or short format block or
// a header whose biSize is not 40, else the owner's answer (S_FALSE when
// it took the format, VFW_E_TYPE_NOT_ACCEPTED when it refused it, as for
// frames past its budget; S_OK without an owner). DoRenderSample answers
// E_FAIL once the owner detached. The owner pointer is cleared by the UI thread after the graph
// stopped, so the streaming thread never sees it change mid-call.
#pragma once

#include "engine/gool/gool_video_convertor.h"
#include "platform/dshow/pl_dshow.h"

namespace html::behavior {

class ds_video_ctl;

// The frame converters' code of a subtype (none for others).
gool::color_space color_space_of(MEDIASUBTYPE subtype);

class VideoRenderer : public CBaseVideoRenderer {
 public:
  explicit VideoRenderer(ds_video_ctl* owner) : owner(owner) {}

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT SetMediaType(const CMediaType* mt) override;
  HRESULT DoRenderSample(IMediaSample* sample) override;
  HRESULT OnStartStreaming() override;
  HRESULT OnStopStreaming() override;

  void detach_owner() { owner = nullptr; }

  ds_video_ctl* owner;
  BITMAPINFOHEADER header{};
  CMediaType media_type;
};

}  // namespace html::behavior
