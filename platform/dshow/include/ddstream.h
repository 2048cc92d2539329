// A video stream of a multimedia stream that decodes frames into drawing surfaces.
#pragma once
#include "ddraw.h"
#include "mmstream.h"

DEFINE_GUID(IID_IDirectDrawMediaStream, 0xF4104FCE, 0x9A70, 0x11D0, 0x8F, 0xDE, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D);
DEFINE_GUID(IID_IDirectDrawStreamSample, 0xF4104FCF, 0x9A70, 0x11D0, 0x8F, 0xDE, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D);

#define DDSFF_PROGRESSIVERENDER 0x1

struct IDirectDrawStreamSample;

struct IDirectDrawMediaStream : public IMediaStream {
    // The frames' size and the pixel format they are decoded to (no palettes).
    STDMETHOD(GetFormat)(DDSURFACEDESC* pDDSDCurrent, IDirectDrawPalette** ppDirectDrawPalette,
                         DDSURFACEDESC* pDDSDDesired, DWORD* pdwFlags) = 0;
    // Another RGB pixel format (16, 24 or 32 bits) for the frames; the size is the file's. Only
    // while no sample exists and the stream is stopped.
    STDMETHOD(SetFormat)(const DDSURFACEDESC* pDDSurfaceDesc, IDirectDrawPalette* pDirectDrawPalette) = 0;
    STDMETHOD(GetDirectDraw)(IDirectDraw** ppDirectDraw) = 0;
    STDMETHOD(SetDirectDraw)(IDirectDraw* pDirectDraw) = 0;
    // A sample that decodes into the rectangle of a surface of the stream's format (NULL: a new
    // surface; rectangle NULL: its top-left corner at the frame's size).
    STDMETHOD(CreateSample)(IDirectDrawSurface* pSurface, const RECT* pRect, DWORD dwFlags,
                            IDirectDrawStreamSample** ppSample) = 0;
    STDMETHOD(GetTimePerFrame)(STREAM_TIME* pFrameTime) = 0;
};

struct IDirectDrawStreamSample : public IStreamSample {
    STDMETHOD(GetSurface)(IDirectDrawSurface** ppDirectDrawSurface, RECT* pRect) = 0;
    STDMETHOD(SetRect)(const RECT* pRect) = 0;
};
