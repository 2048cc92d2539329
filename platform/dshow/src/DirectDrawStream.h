// The primary video stream of a multimedia stream: a sink in the graph whose input takes RGB frames
// of the stream's pixel format, and samples that each wait for the next frame and copy it into
// their surface. Frames wait in the sink until a sample asks for one, so the graph runs no further
// ahead than the application reads.
#pragma once
#include <condition_variable>
#include <mutex>

#include "amstream.h"
#include "ddstream.h"
#include "streams.h"

namespace dshow_impl {

class StreamSink;
class DirectDrawStreamSample;

class DirectDrawStream final : public CUnknown, public IDirectDrawMediaStream {
public:
    DECLARE_IUNKNOWN
    // owner: the multimedia stream (not counted; it calls Detach before it goes). dd: the display
    // object the surfaces come from.
    DirectDrawStream(IMultiMediaStream* owner, IDirectDraw* dd, HRESULT* phr);
    ~DirectDrawStream() override;
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMediaStream
    STDMETHODIMP GetMultiMediaStream(IMultiMediaStream** ppMultiMediaStream) override;
    STDMETHODIMP GetInformation(MSPID* pPurposeId, STREAM_TYPE* pType) override;
    STDMETHODIMP SetSameFormat(IMediaStream*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP AllocateSample(DWORD dwFlags, IStreamSample** ppSample) override;
    STDMETHODIMP CreateSharedSample(IStreamSample*, DWORD, IStreamSample**) override { return E_NOTIMPL; }
    STDMETHODIMP SendEndOfStream(DWORD) override { return MS_E_INVALIDSTREAMTYPE; }  // reading streams
    // IDirectDrawMediaStream
    STDMETHODIMP GetFormat(DDSURFACEDESC* current, IDirectDrawPalette** palette, DDSURFACEDESC* desired,
                           DWORD* flags) override;
    STDMETHODIMP SetFormat(const DDSURFACEDESC* desc, IDirectDrawPalette* palette) override;
    STDMETHODIMP GetDirectDraw(IDirectDraw** dd) override;
    STDMETHODIMP SetDirectDraw(IDirectDraw* dd) override;
    STDMETHODIMP CreateSample(IDirectDrawSurface* surface, const RECT* rect, DWORD flags,
                              IDirectDrawStreamSample** sample) override;
    STDMETHODIMP GetTimePerFrame(STREAM_TIME* frameTime) override;

    // For the multimedia stream.
    IBaseFilter* Filter();  // not counted
    IPin* Input();          // not counted
    void Detach();
    // The graph and the parser's output the stream's chain starts from (so that a new format can
    // connect it again).
    void Opened(IGraphBuilder* graph, IPin* origin);
    void SetRunning(bool running);
    // A seek: no end of stream any more, and the position is t until the next frame.
    void Sought(STREAM_TIME t);
    STREAM_TIME Position();

    // For the sink, on the streaming thread.
    HRESULT CheckMediaType(const CMediaType* mt);
    void Connected(const CMediaType& mt);
    HRESULT Receive(IMediaSample* sample);
    void EndOfStream();
    void Flushing(bool begin);
    void NewSegment(REFERENCE_TIME start);
    void Active(bool active);

    // For a sample.
    HRESULT Fill(DirectDrawStreamSample* sample);
    void SampleGone();
    HRESULT CheckRect(IDirectDrawSurface* surface, const RECT* rect, RECT* out);

private:
    HRESULT CopyFrame(IMediaSample* in, DirectDrawStreamSample* to);
    HRESULT Reconnect();
    void Describe(DDSURFACEDESC* desc);  // under m_lock

    IMultiMediaStream* m_owner;
    IDirectDraw* m_dd = nullptr;  // counted
    StreamSink* m_sink = nullptr;  // counted
    IGraphBuilder* m_graph = nullptr;  // not counted: the multimedia stream holds it
    IPin* m_origin = nullptr;          // counted

    std::mutex m_lock;
    std::condition_variable m_changed;
    DDPIXELFORMAT m_format{};
    DWORD m_width = 0, m_height = 0;  // 0 until a file or a format gives them
    long m_samples = 0;
    bool m_running = false;  // the multimedia stream runs
    bool m_active = false;   // the sink is paused or running
    bool m_flushing = false;
    bool m_eos = false;
    DirectDrawStreamSample* m_waiting = nullptr;  // a sample waiting in Update
    bool m_filled = false;
    HRESULT m_fillResult = S_OK;
    REFERENCE_TIME m_segmentStart = 0;
    STREAM_TIME m_position = 0;
};

}  // namespace dshow_impl
