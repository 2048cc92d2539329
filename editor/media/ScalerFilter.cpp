/*
 * Scales each plain RGB24 frame into the output sample after copying the input's times and flags
 * to it. CheckInputType and CheckTransform settle the formats while pins connect, and Transform
 * tests them again because it takes both picture sizes from the pins' current types. The output
 * size comes from the connected output pin, so DecideBufferSize can only work once that pin is
 * connected.
 */
#include "media/ScalerFilter.h"

#include <cstdlib>

#include "media/FilterCatalogue.h"
#include "media/MediaTypes.h"
#include "model/Dib.h"
#include "model/DibScale.h"
#include "uuids.h"

namespace {

// Bytes of a bottom-up or top-down 24-bit picture with rows padded to 4 bytes.
int64_t ImageBytes(const BITMAPINFOHEADER* header) {
    // Rows round up to whole 32-bit units: a width of 5 gives 120 bits, (120 + 31) / 32 = 4 units,
    // so 16 bytes for 15 bytes of pixels. The 64-bit arithmetic keeps a large width from
    // overflowing.
    int64_t stride = ((static_cast<int64_t>(header->biWidth) * 24 + 31) / 32) * 4;
    // A negative height marks a top-down picture, which takes as many bytes as a bottom-up one.
    return stride * std::llabs(static_cast<long long>(header->biHeight));
}

// S_OK for yes, S_FALSE for no; anything else is not an answer.
bool IsYesOrNo(HRESULT hr) { return hr == S_OK || hr == S_FALSE; }

}  // namespace

ScalerFilter::ScalerFilter(LPUNKNOWN outer, HRESULT* result, LPCTSTR name)
    : CTransformFilter(name, outer, CLSID_Scaler) {
    if (result)
        *result = S_OK;
}

CUnknown* WINAPI ScalerFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* filter = new (std::nothrow) ScalerFilter(outer, result);
    if (!filter && result)
        *result = E_OUTOFMEMORY;
    return filter;
}

bool ScalerFilter::IsPlainRgb24(const AM_MEDIA_TYPE* type) {
    if (!type || !IsEqualGUID(type->subtype, MEDIASUBTYPE_RGB24) || !IsEqualGUID(type->formattype, FORMAT_VideoInfo))
        return false;
    const BITMAPINFOHEADER* header = GetVideoInfoHeader(type);
    // Zero or negative widths and a zero height are refused here, so the size computation and the
    // scaling get a real picture; a negative height passes.
    return header && header->biBitCount == 24 && header->biCompression == BI_RGB && header->biWidth > 0 &&
           header->biHeight != 0;
}

HRESULT ScalerFilter::CheckInputType(const CMediaType* type) { return IsPlainRgb24(type) ? S_OK : E_FAIL; }

HRESULT ScalerFilter::CheckTransform(const CMediaType* in, const CMediaType* out) {
    return IsPlainRgb24(in) && IsPlainRgb24(out) ? S_OK : E_FAIL;
}

HRESULT ScalerFilter::GetMediaType(int position, CMediaType* type) {
    if (position != 0)
        return VFW_S_NO_MORE_ITEMS;
    // Video of any kind: the downstream pin proposes the concrete size.
    type->InitMediaType();
    type->SetType(&MEDIATYPE_Video);
    return S_OK;
}

HRESULT ScalerFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) {
    // The buffer is sized from the type agreed on the output pin, which does not exist before the
    // connection.
    if (!m_pOutput || !m_pOutput->IsConnected())
        return E_UNEXPECTED;
    ALLOCATOR_PROPERTIES want = *properties, actual{};
    want.cBuffers = 1;
    want.cbBuffer = GetMediaBufferSize(&m_pOutput->CurrentMediaType());
    if (want.cbAlign < 1)
        want.cbAlign = 1;
    HRESULT hr = allocator->SetProperties(&want, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator may succeed and still grant less than was asked; a smaller buffer could not
    // hold a whole frame.
    return actual.cbBuffer < want.cbBuffer ? E_FAIL : S_OK;
}

HRESULT ScalerFilter::Transform(IMediaSample* in, IMediaSample* out) {
    REFERENCE_TIME start = 0, stop = 0;
    // An input without a time stamp is no failure: the frame is still scaled and no time is set on
    // the output.
    if (SUCCEEDED(in->GetTime(&start, &stop)))
        out->SetTime(&start, &stop);
    LONGLONG mediaStart = 0, mediaStop = 0;
    if (SUCCEEDED(in->GetMediaTime(&mediaStart, &mediaStop)))
        out->SetMediaTime(&mediaStart, &mediaStop);
    HRESULT sync = in->IsSyncPoint(), preroll = in->IsPreroll(), discontinuity = in->IsDiscontinuity();
    // An error code from any of the three queries ends the frame here, before it could be taken
    // for a "no" in the flags below.
    if (!IsYesOrNo(sync) || !IsYesOrNo(preroll) || !IsYesOrNo(discontinuity))
        return E_UNEXPECTED;
    out->SetSyncPoint(sync == S_OK);
    out->SetPreroll(preroll == S_OK);
    out->SetDiscontinuity(discontinuity == S_OK);

    const AM_MEDIA_TYPE* inType = &m_pInput->CurrentMediaType();
    const AM_MEDIA_TYPE* outType = &m_pOutput->CurrentMediaType();
    BITMAPINFOHEADER* inHeader = GetVideoInfoHeader(inType);
    BITMAPINFOHEADER* outHeader = GetVideoInfoHeader(outType);
    // This test must stay ahead of ImageBytes, which reads the headers without a null check.
    if (!IsPlainRgb24(inType) || !IsPlainRgb24(outType))
        return E_UNEXPECTED;
    // Pictures are read and written only where the buffers hold them whole.
    if (in->GetActualDataLength() < ImageBytes(inHeader) || out->GetSize() < ImageBytes(outHeader))
        return E_FAIL;
    BYTE* inBits = nullptr;
    BYTE* outBits = nullptr;
    in->GetPointer(&inBits);
    out->GetPointer(&outBits);
    Dib source(reinterpret_cast<BITMAPINFO*>(inHeader), inBits);
    Dib destination(reinterpret_cast<BITMAPINFO*>(outHeader), outBits);
    DibScale(&destination, &source, 0);
    // The length is that of the picture, not of the buffer, which may be larger.
    out->SetActualDataLength(static_cast<long>(ImageBytes(outHeader)));
    return S_OK;
}
