// Watches the video of a capture as it passes and reports scene changes while detection is on:
// frames go on unchanged; each one feeds the scene detector, and at every cut the frame number
// is recorded and a copy of the frame kept as the new scene's picture until it is collected.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "model/Dib.h"
#include "model/RefPtr.h"
#include "streams.h"

class SceneDetect;
class TapeSync;

DEFINE_GUID(IID_ISceneDetect, 0x2EC8FF42, 0xA1C8, 0x11D0, 0xB3, 0x3D, 0x00, 0xA0, 0x24, 0x9C, 0x56, 0x44);

struct ISceneDetect : public IUnknown {
    STDMETHOD(ClearSceneArray)() = 0;
    // Receives a copy of the scene array: element 0 is 0, elements 1 to the scene count hold
    // the scenes' frame numbers.
    STDMETHOD(GetSceneArray)(std::vector<DWORD>* scenes) = 0;
    STDMETHOD(Start)() = 0;
    STDMETHOD(Stop)() = 0;
    STDMETHOD(GetNewSceneDib)(Dib* picture, int* frame) = 0;
    STDMETHOD(SetTapeSync)(TapeSync* sync) = 0;
};

// The picture of a detected scene: a private copy of its frame and the scene's frame number.
class RealtimeScene : public Dib {
public:
    RealtimeScene() = default;
    int m_nFrame = 0;
};

// ISceneDetect's Stop has the name and arguments of the filter's own Stop: one override would
// answer both, and stopping the graph would then only switch detection off, leaving the filter
// running and its pins unable to disconnect. The interface's Stop comes here and goes on as
// StopDetecting.
class SceneDetectControl : public ISceneDetect {
public:
    STDMETHODIMP Stop() final { return StopDetecting(); }

protected:
    virtual HRESULT StopDetecting() = 0;
};

class SceneDetectFilter : public CTransInPlaceFilter, public SceneDetectControl {
public:
    SceneDetectFilter(LPUNKNOWN outer, HRESULT* result);
    ~SceneDetectFilter() override;
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP ClearSceneArray() override;
    STDMETHODIMP GetSceneArray(std::vector<DWORD>* scenes) override;
    STDMETHODIMP Start() override;
    // ISceneDetect::Stop; the filter's Stop is CTransformFilter's.
    HRESULT StopDetecting() override;
    STDMETHODIMP GetNewSceneDib(Dib* picture, int* frame) override;
    STDMETHODIMP SetTapeSync(TapeSync* sync) override;

    HRESULT CheckInputType(const CMediaType* type) override;
    HRESULT CheckTransform(const CMediaType*, const CMediaType*) override { return S_OK; }
    HRESULT GetMediaType(int, CMediaType*) override { return E_UNEXPECTED; }
    HRESULT Transform(IMediaSample* sample) override;

    const std::string& GetName() const { return m_name; }
    // The frame processing of Transform, for a frame already wrapped in a picture; the capture
    // time goes to the tape sync with the frame's samples.
    void ProcessFrame(Dib& frame, DWORD captureTime);

private:
    void DeletePending();
    DWORD CaptureTime(IMediaSample* sample) const;

    int m_nInstance;
    std::string m_name;
    SceneDetect* m_pDetector;
    int m_nScenes = 0;
    std::vector<DWORD> m_scenes;  // index 0 stays 0
    BITMAPINFOHEADER m_header{};
    CCritSec m_sceneLock;
    // Shared pictures: each is freed when the last holder lets it go, never deleted while counted.
    std::deque<RefPtr<RealtimeScene>> m_pending;
    int m_bDetecting = 0;
    int m_bFirstFrame = 1;
    int m_bConfigured = 0;
};
