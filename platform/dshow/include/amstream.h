// The multimedia stream object over a media graph: streams are added by purpose, then a file is
// opened and its media connected to them through the graph's file source, parsers and decoders.
#pragma once
#include "mmstream.h"
#include "strmif.h"

DEFINE_GUID(CLSID_AMMultiMediaStream, 0x49C47CE5, 0x9BA4, 0x11D0, 0x82, 0x12, 0x00, 0xC0, 0x4F, 0xC3, 0x2C, 0x45);
DEFINE_GUID(IID_IAMMultiMediaStream, 0xBEBE595C, 0x9A6F, 0x11D0, 0x8F, 0xDE, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D);

// AddMediaStream
#define AMMSF_ADDDEFAULTRENDERER 0x1
#define AMMSF_CREATEPEER 0x2
#define AMMSF_STOPIFNOSAMPLES 0x4
#define AMMSF_NOSTALL 0x8
// OpenFile: how much of the file is connected (the low two bits), and how it plays
#define AMMSF_RENDERTYPEMASK 0x3
#define AMMSF_RENDERTOEXISTING 0x0
#define AMMSF_RENDERALLSTREAMS 0x1
#define AMMSF_NORENDER 0x2
#define AMMSF_NOCLOCK 0x4
#define AMMSF_RUN 0x8

struct IAMMultiMediaStream : public IMultiMediaStream {
    // Reading only. pFilterGraph NULL: the stream makes its own graph.
    STDMETHOD(Initialize)(STREAM_TYPE StreamType, DWORD dwFlags, IGraphBuilder* pFilterGraph) = 0;
    STDMETHOD(GetFilterGraph)(IGraphBuilder** ppGraphBuilder) = 0;
    // The primary video stream: pStreamObject is the display object to decode for (IDirectDraw),
    // or NULL for one of the stream's own.
    STDMETHOD(AddMediaStream)(IUnknown* pStreamObject, const MSPID* PurposeId, DWORD dwFlags,
                              IMediaStream** ppNewStream) = 0;
    STDMETHOD(OpenFile)(LPCWSTR pszFileName, DWORD dwFlags) = 0;
};
