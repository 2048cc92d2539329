/*
 * Manages AM_MEDIA_TYPE structures, both as the CMediaType class and through free functions for
 * plain ones. The format block is owned by each structure and lives in COM task memory, while pUnk
 * is shared by reference count. Construction and assignment go through Set, which frees the old
 * contents and relies on CopyMediaType for the deep copy. The bitmap helpers at the end turn a
 * bitmap header into a subtype or format size, and a subtype into its bit depth.
 */
#include "dshow/CMediaType.h"

#include <algorithm>
#include <cstring>

#include "amvideo.h"
#include "objbase.h"

CMediaType::CMediaType() { InitMediaType(); }

CMediaType::CMediaType(const GUID* type) {
    // The fields must be valid before Set runs, because Set begins by freeing whatever pbFormat
    // and pUnk hold.
    InitMediaType();
    majortype = *type;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& rt, HRESULT* phr) {
    InitMediaType();
    HRESULT hr = Set(rt);
    if (phr)
        *phr = hr;
}

CMediaType::CMediaType(const CMediaType& rt) : AM_MEDIA_TYPE() {
    InitMediaType();
    Set(rt);
}

CMediaType::~CMediaType() { FreeMediaType(*this); }

CMediaType& CMediaType::operator=(const CMediaType& rt) {
    Set(rt);
    return *this;
}
CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& rt) {
    Set(rt);
    return *this;
}

// Compares the three GUIDs and the format bytes only; sample size, the flags and pUnk do not
// count. The zero length test keeps memcmp away from null pointers.
BOOL CMediaType::operator==(const CMediaType& rt) const {
    return IsEqualGUID(majortype, rt.majortype) && IsEqualGUID(subtype, rt.subtype) &&
           IsEqualGUID(formattype, rt.formattype) && cbFormat == rt.cbFormat &&
           (cbFormat == 0 || std::memcmp(pbFormat, rt.pbFormat, cbFormat) == 0);
}

HRESULT CMediaType::Set(const CMediaType& rt) { return Set(static_cast<const AM_MEDIA_TYPE&>(rt)); }

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& rt) {
    // Freeing first would destroy the source when a type is assigned to itself.
    if (&rt == this)
        return S_OK;
    FreeMediaType(*this);
    HRESULT hr = CopyMediaType(this, &rt);
    // A failed copy leaves an empty default type rather than a half-filled one.
    if (FAILED(hr))
        InitMediaType();
    return hr;
}

void CMediaType::SetSampleSize(ULONG sz) {
    // Zero stands for samples of varying size.
    if (sz == 0) {
        SetVariableSize();
    } else {
        bFixedSizeSamples = TRUE;
        lSampleSize = sz;
    }
}

BOOL CMediaType::SetFormat(BYTE* pformat, ULONG cb) {
    if (cb && !pformat)
        return FALSE;
    // AllocFormatBuffer also returns null for length zero, where it has cleared the format as
    // wanted; only a null for a nonzero length is a failure.
    if (!AllocFormatBuffer(cb) && cb)
        return FALSE;
    if (cb)
        std::memcpy(pbFormat, pformat, cb);
    return TRUE;
}

void CMediaType::ResetFormatBuffer() {
    if (pbFormat)
        CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

// Contents are not kept: the block comes back zeroed even when it is reused at the same length.
// Use ReallocFormatBuffer to keep the old bytes.
BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
    if (length == 0) {
        ResetFormatBuffer();
        return nullptr;
    }
    if (cbFormat == length) {
        std::memset(pbFormat, 0, length);
        return pbFormat;
    }
    // The new block is obtained before the old one is freed, so a failure leaves the present
    // format usable.
    BYTE* p = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!p)
        return nullptr;
    std::memset(p, 0, length);
    ResetFormatBuffer();
    pbFormat = p;
    cbFormat = length;
    return p;
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
    if (length == 0) {
        ResetFormatBuffer();
        return nullptr;
    }
    BYTE* p = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!p)
        return nullptr;
    std::memset(p, 0, length);
    // Growing from 88 to 100 bytes keeps the 88 and leaves 12 zero bytes behind them; shrinking
    // cuts off the tail.
    if (pbFormat)
        std::memcpy(p, pbFormat, std::min(length, cbFormat));
    ResetFormatBuffer();
    pbFormat = p;
    cbFormat = length;
    return p;
}

void CMediaType::InitMediaType() {
    // Overwrites pointers without freeing them, so it is for new objects or ones whose contents
    // are already released.
    std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
    bFixedSizeSamples = TRUE;
    lSampleSize = 1;
}

// The argument is the pattern: a GUID_NULL in it matches anything. Format bytes are compared only
// when the pattern names a format type, and then length and contents must both agree.
BOOL CMediaType::MatchesPartial(const CMediaType* p) const {
    if (!IsEqualGUID(p->majortype, GUID_NULL) && !IsEqualGUID(majortype, p->majortype))
        return FALSE;
    if (!IsEqualGUID(p->subtype, GUID_NULL) && !IsEqualGUID(subtype, p->subtype))
        return FALSE;
    if (!IsEqualGUID(p->formattype, GUID_NULL)) {
        if (!IsEqualGUID(formattype, p->formattype) || cbFormat != p->cbFormat)
            return FALSE;
        if (cbFormat && std::memcmp(pbFormat, p->pbFormat, cbFormat) != 0)
            return FALSE;
    }
    return TRUE;
}

// The subtype is left out, so a type lacking only that still counts as fully specified.
BOOL CMediaType::IsPartiallySpecified() const {
    return IsEqualGUID(majortype, GUID_NULL) || IsEqualGUID(formattype, GUID_NULL);
}

// Leaves the structure itself allocated, with its pointers cleared, so a second call does nothing.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt) {
    if (mt.cbFormat && mt.pbFormat)
        CoTaskMemFree(mt.pbFormat);
    mt.cbFormat = 0;
    mt.pbFormat = nullptr;
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

// For structures that are themselves in task memory, such as those from CreateMediaType; null is
// accepted.
void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt)
        return;
    FreeMediaType(*pmt);
    CoTaskMemFree(pmt);
}

AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* pSrc) {
    auto* pmt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!pmt)
        return nullptr;
    if (FAILED(CopyMediaType(pmt, pSrc))) {
        // A failed copy leaves no format block or reference behind, so the bare structure is all
        // there is to free.
        CoTaskMemFree(pmt);
        return nullptr;
    }
    return pmt;
}

// The target's old contents are overwritten, not freed, since CreateMediaType passes raw memory.
// Callers reusing a structure must free it first, as Set does.
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource) {
    if (!pmtTarget || !pmtSource)
        return E_POINTER;
    *pmtTarget = *pmtSource;
    if (pmtSource->cbFormat && pmtSource->pbFormat) {
        pmtTarget->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(pmtSource->cbFormat));
        if (!pmtTarget->pbFormat) {
            pmtTarget->cbFormat = 0;
            // The struct assignment copied this pointer without taking a reference, so it is
            // dropped to keep a later free from releasing the source's.
            pmtTarget->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(pmtTarget->pbFormat, pmtSource->pbFormat, pmtSource->cbFormat);
    } else {
        pmtTarget->cbFormat = 0;
        pmtTarget->pbFormat = nullptr;
    }
    if (pmtTarget->pUnk)
        pmtTarget->pUnk->AddRef();
    return S_OK;
}

const GUID WINAPI GetBitmapSubtype(const BITMAPINFOHEADER* pHeader) {
    if (!pHeader)
        return GUID_NULL;
    if (pHeader->biCompression != BI_RGB && pHeader->biCompression != BI_BITFIELDS) {
        // A compressed bitmap: the subtype is its four-character code.
        GUID g = MEDIATYPE_Video;
        // Such subtypes differ from MEDIATYPE_Video only in Data1; a YUY2 header yields
        // MEDIASUBTYPE_YUY2.
        g.Data1 = pHeader->biCompression;
        return g;
    }
    switch (pHeader->biBitCount) {
    case 1: return MEDIASUBTYPE_RGB1;
    case 4: return MEDIASUBTYPE_RGB4;
    case 8: return MEDIASUBTYPE_RGB8;
    case 16:
        if (pHeader->biCompression == BI_BITFIELDS) {
            // The masks follow a plain header and sit at the same place in the larger ones.
            const DWORD* masks =
                reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(pHeader) + sizeof(BITMAPINFOHEADER));
            // A green mask of 0x07E0 is six bits wide, which means 5-6-5. Other masks, and 16-bit
            // headers without masks, are taken as 5-5-5.
            if (masks[1] == 0x07E0)
                return MEDIASUBTYPE_RGB565;
        }
        return MEDIASUBTYPE_RGB555;
    case 24: return MEDIASUBTYPE_RGB24;
    case 32: return MEDIASUBTYPE_RGB32;
    default: return GUID_NULL;
    }
}

// Counts the video info fields ahead of the bitmap header, the header, and then masks or a
// palette. With 48 and 40 bytes for the first two, 8 bits with biClrUsed 0 gives 88 + 256 * 4 =
// 1112, and a bitfields header gives 88 + 12 = 100.
LONG WINAPI GetBitmapFormatSize(const BITMAPINFOHEADER* pHeader) {
    LONG size = SIZE_PREHEADER + sizeof(BITMAPINFOHEADER);
    if (pHeader->biCompression == BI_BITFIELDS)
        return size + iMASK_COLORS * sizeof(DWORD);
    if (pHeader->biBitCount <= 8) {
        DWORD colours = pHeader->biClrUsed ? pHeader->biClrUsed : (1u << pHeader->biBitCount);
        if (colours > iPALETTE_COLORS)
            colours = iPALETTE_COLORS;
        size += LONG(colours * sizeof(RGBQUAD));
    }
    return size;
}

// An unlisted or null subtype gives 65535, the value of WORD(-1), so callers must test for that
// and not for zero.
WORD WINAPI GetBitCount(const GUID* pSubtype) {
    if (!pSubtype)
        return WORD(-1);
    const GUID* table[] = {&MEDIASUBTYPE_RGB1, &MEDIASUBTYPE_RGB4, &MEDIASUBTYPE_RGB8, &MEDIASUBTYPE_RGB565,
                           &MEDIASUBTYPE_RGB555, &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB32};
    const WORD bits[] = {1, 4, 8, 16, 16, 24, 32};
    for (int i = 0; i < 7; ++i)
        if (IsEqualGUID(*pSubtype, *table[i]))
            return bits[i];
    return WORD(-1);
}
