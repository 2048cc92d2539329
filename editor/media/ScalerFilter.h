// Resizes uncompressed 24-bit frames to the frame size the graph downstream asks for: the input
// takes any plain RGB24 size, the output's size is proposed by the downstream pin, and every
// frame is scaled nearest-neighbour into a separate output buffer.
#pragma once
#include "streams.h"

class ScalerFilter : public CTransformFilter {
public:
    // The object name is "Zandor Scaler" unless one is given.
    ScalerFilter(LPUNKNOWN outer, HRESULT* result, LPCTSTR name = "Zandor Scaler");
    ~ScalerFilter() override = default;
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    HRESULT Transform(IMediaSample* in, IMediaSample* out) override;
    HRESULT CheckInputType(const CMediaType* type) override;
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;

    // Uncompressed 24-bit video with a whole video-info header.
    static bool IsPlainRgb24(const AM_MEDIA_TYPE* type);
};
