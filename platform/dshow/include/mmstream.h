// Multimedia streams: a file's media read sample by sample into the application's own buffers
// (surfaces for video), with the media graph doing the reading and decoding behind them.
#pragma once
#include "objbase.h"

typedef LONGLONG STREAM_TIME;  // 100-ns units
typedef GUID MSPID;            // what a stream is for
typedef REFGUID REFMSPID;
typedef void(WINAPI* PAPCFUNC)(ULONG_PTR dwParam);

typedef enum { STREAMTYPE_READ = 0, STREAMTYPE_WRITE = 1, STREAMTYPE_TRANSFORM = 2 } STREAM_TYPE;
typedef enum { STREAMSTATE_STOP = 0, STREAMSTATE_RUN = 1 } STREAM_STATE;
typedef enum { COMPSTAT_NOUPDATEOK = 0x1, COMPSTAT_WAIT = 0x2, COMPSTAT_ABORT = 0x4 } COMPLETION_STATUS_FLAGS;

// GetInformation
#define MMSSF_HASCLOCK 0x1
#define MMSSF_SUPPORTSEEK 0x2
#define MMSSF_ASYNCHRONOUS 0x4
// IStreamSample::Update
#define SSUPDATE_ASYNC 0x1
#define SSUPDATE_CONTINUOUS 0x2

#define MS_S_PENDING MAKE_HRESULT(0, FACILITY_ITF, 1)
#define MS_S_NOUPDATE MAKE_HRESULT(0, FACILITY_ITF, 2)
#define MS_S_ENDOFSTREAM MAKE_HRESULT(0, FACILITY_ITF, 3)
#define MS_E_SAMPLEALLOC MAKE_HRESULT(1, FACILITY_ITF, 1)
#define MS_E_PURPOSEID MAKE_HRESULT(1, FACILITY_ITF, 2)
#define MS_E_NOSTREAM MAKE_HRESULT(1, FACILITY_ITF, 3)
#define MS_E_NOSEEKING MAKE_HRESULT(1, FACILITY_ITF, 4)
#define MS_E_INCOMPATIBLE MAKE_HRESULT(1, FACILITY_ITF, 5)
#define MS_E_BUSY MAKE_HRESULT(1, FACILITY_ITF, 6)
#define MS_E_NOTINIT MAKE_HRESULT(1, FACILITY_ITF, 7)
#define MS_E_SOURCEALREADYDEFINED MAKE_HRESULT(1, FACILITY_ITF, 8)
#define MS_E_INVALIDSTREAMTYPE MAKE_HRESULT(1, FACILITY_ITF, 9)
#define MS_E_NOTRUNNING MAKE_HRESULT(1, FACILITY_ITF, 10)

DEFINE_GUID(MSPID_PrimaryVideo, 0xA35FF56A, 0x9FDA, 0x11D0, 0x8F, 0xDF, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D);
DEFINE_GUID(MSPID_PrimaryAudio, 0xA35FF56B, 0x9FDA, 0x11D0, 0x8F, 0xDF, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D);
DEFINE_GUID(IID_IMultiMediaStream, 0xB502D1BC, 0x9A57, 0x11D0, 0x8F, 0xDE, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D);
DEFINE_GUID(IID_IMediaStream, 0xB502D1BD, 0x9A57, 0x11D0, 0x8F, 0xDE, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D);
DEFINE_GUID(IID_IStreamSample, 0xB502D1BE, 0x9A57, 0x11D0, 0x8F, 0xDE, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D);

struct IMediaStream;
struct IStreamSample;

struct IMultiMediaStream : public IUnknown {
    STDMETHOD(GetInformation)(DWORD* pdwFlags, STREAM_TYPE* pStreamType) = 0;
    // S_OK, or MS_E_NOSTREAM when no stream has that purpose.
    STDMETHOD(GetMediaStream)(REFMSPID idPurpose, IMediaStream** ppMediaStream) = 0;
    // S_FALSE past the last stream.
    STDMETHOD(EnumMediaStreams)(long Index, IMediaStream** ppMediaStream) = 0;
    STDMETHOD(GetState)(STREAM_STATE* pCurrentState) = 0;
    STDMETHOD(SetState)(STREAM_STATE NewState) = 0;
    // Where the streams are: the start of the frame last taken, or the position sought.
    STDMETHOD(GetTime)(STREAM_TIME* pCurrentTime) = 0;
    STDMETHOD(GetDuration)(STREAM_TIME* pDuration) = 0;
    STDMETHOD(Seek)(STREAM_TIME SeekTime) = 0;
    STDMETHOD(GetEndOfStreamEventHandle)(HANDLE* phEOS) = 0;
};

struct IMediaStream : public IUnknown {
    STDMETHOD(GetMultiMediaStream)(IMultiMediaStream** ppMultiMediaStream) = 0;
    STDMETHOD(GetInformation)(MSPID* pPurposeId, STREAM_TYPE* pType) = 0;
    STDMETHOD(SetSameFormat)(IMediaStream* pStreamThatHasDesiredFormat, DWORD dwFlags) = 0;
    STDMETHOD(AllocateSample)(DWORD dwFlags, IStreamSample** ppSample) = 0;
    STDMETHOD(CreateSharedSample)(IStreamSample* pExistingSample, DWORD dwFlags, IStreamSample** ppNewSample) = 0;
    STDMETHOD(SendEndOfStream)(DWORD dwFlags) = 0;
};

struct IStreamSample : public IUnknown {
    STDMETHOD(GetMediaStream)(IMediaStream** ppMediaStream) = 0;
    STDMETHOD(GetSampleTimes)(STREAM_TIME* pStartTime, STREAM_TIME* pEndTime, STREAM_TIME* pCurrentTime) = 0;
    STDMETHOD(SetSampleTimes)(const STREAM_TIME* pStartTime, const STREAM_TIME* pEndTime) = 0;
    // Synchronous only (no flags, event or callback): fills the sample with the stream's next
    // frame. MS_S_ENDOFSTREAM once the stream has ended, MS_E_NOTRUNNING unless it runs.
    STDMETHOD(Update)(DWORD dwFlags, HANDLE hEvent, PAPCFUNC pfnAPC, DWORD_PTR dwAPCData) = 0;
    STDMETHOD(CompletionStatus)(DWORD dwFlags, DWORD dwMilliseconds) = 0;
};
