// Helpers shared by the video transforms: the uncompressed formats they offer and VIDEOINFO types
// made from a bitmap header.
#pragma once
#include "streams.h"

namespace dshow_impl {

// A VIDEOINFO media type of the bitmap header (with masks for 16-bit 5-6-5), frame time kept.
CMediaType UncompressedType(LONG width, LONG height, WORD bits, bool rgb565, REFERENCE_TIME frameTime);
// The uncompressed formats offered, best first: RGB24, RGB32, RGB565, RGB555.
constexpr int kUncompressedFormats = 4;
CMediaType UncompressedFormat(int i, LONG width, LONG height, REFERENCE_TIME frameTime);

inline const VIDEOINFOHEADER* VideoInfo(const CMediaType& mt) {
    if (*mt.Type() != MEDIATYPE_Video || *mt.FormatType() != FORMAT_VideoInfo || mt.FormatLength() < sizeof(VIDEOINFOHEADER))
        return nullptr;
    return reinterpret_cast<const VIDEOINFOHEADER*>(mt.Format());
}

}  // namespace dshow_impl
