/*
 * Wraps the filters of a playback graph in objects that create them, keep their private interfaces
 * and feed them clips. A wrapper is created in a graph first; its LoadClips then picks the movie's
 * clips that concern it, clones them into a new list, links that list and hands it to the filter.
 * Release takes back what the filter was given and drops the interfaces before the base class lets
 * the filter go. The end of the code keeps one shared video capture device, bound by the name in
 * the settings.
 */
#include "media/FilterWrappers.h"

#include "audio/VolumeFilter.h"
#include "audio/VolumeList.h"
#include "content/GraphicAsset.h"
#include "content/Transition.h"
#include "media/DibSource.h"
#include "media/Keyer.h"
#include "media/MediaTypes.h"
#include "media/Multiplexor.h"
#include "media/SequencerFilter.h"
#include "media/VideoMixer.h"
#include "media/WrapperUtil.h"
#include "model/Clip.h"
#include "model/ClipIterator.h"
#include "model/ClipList.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"
#include "capture/DeviceEnumerator.h"
#include "capture/HardwareManager.h"
#include "uuids.h"

namespace {

using wrapper_util::CreateOwn;
using wrapper_util::Drop;
using wrapper_util::QueryInto;
using wrapper_util::Share;

// Values that GetMode's answer is compared with; the numbers must stay equal to the ones it
// returns.
enum { modeTapeOutput = 4, modeVoiceOverStandby = 6, modeVoiceOverRecording = 7 };

}  // namespace

// ---- ESequencer ------------------------------------------------------------------------------

ESequencer::ESequencer() = default;

ESequencer::ESequencer(const ESequencer& other) = default;

ESequencer& ESequencer::operator=(const ESequencer& other) = default;

ESequencer::~ESequencer() = default;

int ESequencer::Create(EGraphBuilder& graph, int roll, int track, const char* fileName) {
    m_nRoll = roll;
    m_nTrack = track;
    // LoadClips compares clip file names with this, so a null name selects only clips whose
    // display name is empty.
    m_fileName = fileName ? fileName : "";
    if (!CreateOwn<SequencerFilter>(*this, graph, IID_ISequencer, m_pSequencer, "IZandorSequencer"))
        return 0;
    return 1;
}

void ESequencer::Release() {
    if (m_pSequencer) {
        // The graph may hold its own reference and keep the filter alive after this wrapper lets
        // go, so the clips are taken back first.
        m_pSequencer->SetClipList(nullptr);
        Drop(m_pSequencer);
    }
    EFilter::Release();
    m_bIsVideo = FALSE;
    m_bIsAudio = FALSE;
}

void ESequencer::SetSuggestedMediaType(const AM_MEDIA_TYPE* type) {
    // With no interface, E_POINTER stands in for the call's result, so using a wrapper that was
    // not created is reported through the same check as a failing call.
    HRESULT hr = m_pSequencer ? m_pSequencer->SetSuggestedMediaType(type) : E_POINTER;
    CheckHResult(hr, "IMixer::SetSuggestedMediaType", TRUE);
    m_description = type ? DescribeMediaType(type) : std::string();
    // These two flags steer LoadClips, so the type must be set before clips are loaded. A null
    // type clears both.
    m_bIsVideo = type && IsEqualGUID(type->majortype, MEDIATYPE_Video);
    m_bIsAudio = type && IsEqualGUID(type->majortype, MEDIATYPE_Audio);
}

void ESequencer::LoadClips(ClipList* movie) {
    // Made even when nothing will go in: handing over an empty list replaces the clips of an
    // earlier load.
    RefPtr<ClipList> list(new ClipList());
    const int mode = GetMode();
    // In these modes the sequencer stays in the graph but plays nothing: video is silenced for
    // tape output, and audio while a voice-over is on standby or recording.
    const bool skip = (m_bIsVideo && mode == modeTapeOutput) ||
                      (m_bIsAudio && (mode == modeVoiceOverStandby || mode == modeVoiceOverRecording));
    if (movie && !skip) {
        ClipIterator clips(*movie, m_nTrack);
        for (Clip* clip = clips.First(); clip; clip = clips.Next()) {
            // Roll 0 takes the clips of the main stream, roll 1 those of the alternate stream, and
            // a negative roll takes both.
            if (m_nRoll >= 0 && (clip->IsAlternateStream() ? 1 : 0) != m_nRoll)
                continue;
            if (clip->GetDisplayFileName() != m_fileName)
                continue;
            // A clone goes into the list, so the linking below works on the copies and leaves the
            // movie's own clips out of it.
            RefPtr<Clip> copy(clip->Clone());
            list->AddTail(copy);
        }
    }
    list->LinkClips();
    HRESULT hr = m_pSequencer ? m_pSequencer->SetClipList(list) : E_POINTER;
    CheckHResult(hr, "ESequencer::SetClipList", TRUE);
    if (m_bIsAudio) {
        RefPtr<VolumeList> envelope(new VolumeList());
        // Built from the whole movie's track, not from the list above, so the file name and roll
        // tests don't narrow the envelope.
        envelope->BuildFromClips(movie, m_nTrack);
        hr = m_pSequencer->SetVolumeList(envelope);
        CheckHResult(hr, "ESequencer::SetVolumeList", TRUE);
    }
}

void ESequencer::InitialSeek() {
    HRESULT hr = m_pSequencer ? m_pSequencer->InitialSeek() : E_POINTER;
    CheckHResult(hr, "IMixer::InitialSeek", TRUE);
}

// ---- EVolume ---------------------------------------------------------------------------------

EVolume::EVolume() = default;

EVolume::EVolume(const EVolume& other) = default;

EVolume& EVolume::operator=(const EVolume& other) = default;

EVolume::~EVolume() = default;

EVolume::EVolume(EGraphBuilder& graph, IBasicAudio* audio, EFilter* searchStart, int track) {
    Create(graph, audio, searchStart, track);
}

int EVolume::Create(EGraphBuilder& graph, IBasicAudio* audio, EFilter* searchStart, int track) {
    m_nTrack = track;
    if (!CreateOwn<VolumeFilter>(*this, graph, IID_IVolume, m_pVolume, "IVolume"))
        return 0;
    IBasicAudio* control = nullptr;
    if (audio) {
        Share(control, audio);
    } else if (searchStart && !searchStart->IsEmpty()) {
        // Walks downstream from the start filter, following the first output pin of each, until a
        // filter offers IBasicAudio. In a chain of source, converter and audio renderer, the first
        // two refuse and the third answers. The walk gives up at a filter without outputs or at an
        // unconnected pin, so the chain must be connected before Create is called.
        EFilter current(searchStart->Get());
        for (;;) {
            if (SUCCEEDED(current.Get()->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&control))))
                break;
            // Cleared after a failed query, because the test after the loop tells success from
            // failure by this pointer alone.
            control = nullptr;
            if (current.CountOutputPins() == 0)
                break;
            EPin out = current.GetOutputPin(0);
            if (!out.IsConnected())
                break;
            current = out.ConnectedTo().Filter();
            if (current.IsEmpty())
                break;
        }
        if (!control) {
            LogMessage("EVolume::Create: IBasicAudio not found\n");
            return 0;
        }
    } else {
        return 0;
    }
    HRESULT hr = m_pVolume->SetBasicAudio(control);
    // The wrapper's own reference is no longer needed once the volume filter has been given the
    // control. A failure of SetBasicAudio is reported, but Create still answers 1.
    control->Release();
    CheckHResult(hr, "SetBasicAudio", TRUE);
    return 1;
}

void EVolume::Release() {
    Drop(m_pVolume);
    EFilter::Release();
    m_bTapeOutput = FALSE;
}

void EVolume::LoadClips(ClipList* movie) {
    RefPtr<VolumeList> envelope(new VolumeList());
    const bool tape = GetMode() == modeTapeOutput;
    // Tracks other than 0 always get their envelope. On track 0 it is filled only when this
    // filter's tape flag agrees with the mode: with the flag set and another mode running, the
    // filter gets an empty envelope.
    if (m_nTrack != 0 || (m_bTapeOutput && tape) || (!m_bTapeOutput && !tape))
        envelope->BuildFromClips(movie, m_nTrack);
    SetVolumeList(envelope, m_nTrack);
}

void EVolume::SetVolumeList(VolumeList* list, int track) {
    // An envelope for another track is ignored, so a caller may offer one to several volume
    // wrappers without sorting them first.
    if (track != m_nTrack)
        return;
    HRESULT hr = m_pVolume ? m_pVolume->SetVolumeList(list) : E_POINTER;
    CheckHResult(hr, "EVolume::SetVolumeList", TRUE);
}

// ---- EDibSource ------------------------------------------------------------------------------

EDibSource::EDibSource() = default;

EDibSource::EDibSource(const EDibSource& other) = default;

EDibSource& EDibSource::operator=(const EDibSource& other) = default;

EDibSource::~EDibSource() = default;

int EDibSource::Create(EGraphBuilder& graph, int track, int roll, int width, int height, int bits) {
    m_nTrack = track;
    m_nRoll = roll;
    // Kept because LoadClips asks for each picture at exactly the size and depth the source is set
    // to here.
    m_nWidth = width;
    m_nHeight = height;
    m_nBits = bits;
    if (!CreateOwn<DibSource>(*this, graph, IID_IDibSource, m_pDibSource, "IDibSource"))
        return 0;
    // CheckHResult is nonzero on failure, so a source that refuses the size makes Create answer 0.
    return CheckHResult(m_pDibSource->SetSize(width, height, bits), "EDibSource::SetSize", FALSE) ? 0 : 1;
}

void EDibSource::Release() {
    if (m_pDibSource) {
        m_pDibSource->SetClipList(nullptr);
        Drop(m_pDibSource);
    }
    EFilter::Release();
}

void EDibSource::LoadClips(ClipList* movie) {
    RefPtr<ClipList> list(new ClipList());
    // For tape output the list stays empty, and handing it over clears the pictures loaded before.
    if (movie && GetMode() != modeTapeOutput) {
        ClipIterator clips(*movie, m_nTrack);
        for (Clip* clip = clips.First(); clip; clip = clips.Next()) {
            if (clip->GetAssetType() == 1)
                continue;
            if (m_nRoll >= 0 && (clip->IsAlternateStream() ? 1 : 0) != m_nRoll)
                continue;
            GraphicAsset* asset = clip->GetGraphicAsset();
            if (!asset)
                continue;
            // Asked of the movie's clip before it is cloned: a clip whose picture can't be had at
            // this size is logged and left out, and the rest still load.
            if (!asset->GetThumbnail(m_nWidth, m_nHeight, m_nBits)) {
                LogMessage("EDibSource::LoadClips: missing preview dib\n");
                continue;
            }
            RefPtr<Clip> copy(clip->Clone());
            list->AddTail(copy);
        }
    }
    list->LinkClips();
    HRESULT hr = m_pDibSource ? m_pDibSource->SetClipList(list) : E_POINTER;
    CheckHResult(hr, "EDibSource::EndLoadClips", TRUE);
}

void EDibSource::SetSampleDuration(LONGLONG duration) {
    HRESULT hr = m_pDibSource ? m_pDibSource->SetSampleDuration(duration) : E_POINTER;
    CheckHResult(hr, "EDibSource::SetSampleDuration", FALSE);
}

// ---- EMixer ----------------------------------------------------------------------------------

EMixer::EMixer() = default;

EMixer::EMixer(const EMixer& other) = default;

EMixer& EMixer::operator=(const EMixer& other) = default;

EMixer::~EMixer() = default;

int EMixer::Attach(IBaseFilter* filter, EGraphBuilder& graph) {
    // The interface belongs to the filter attached before, so it goes first; otherwise a failed
    // attach would leave it pointing at the old filter.
    Drop(m_pMixer);
    if (!EFilter::Attach(filter, graph))
        return 0;
    // The answer is not tested: Attach succeeds even without IMixer, and the later calls check the
    // pointer themselves.
    QueryInto(*this, IID_IMixer, m_pMixer, "IMixer", TRUE);
    return 1;
}

void EMixer::Release() {
    if (m_pMixer) {
        m_pMixer->SetClipList(nullptr);
        Drop(m_pMixer);
    }
    EFilter::Release();
}

void EMixer::SetSuggestedMediaType(const AM_MEDIA_TYPE* type) {
    HRESULT hr = m_pMixer ? m_pMixer->SetSuggestedMediaType(type) : E_POINTER;
    CheckHResult(hr, "IMixer::SetSuggestedMediaType", TRUE);
}

// ---- EMultiplexor ----------------------------------------------------------------------------

EMultiplexor::EMultiplexor() = default;

EMultiplexor::EMultiplexor(const EMultiplexor& other) = default;

EMultiplexor& EMultiplexor::operator=(const EMultiplexor& other) = default;

EMultiplexor::~EMultiplexor() = default;

EMultiplexor::EMultiplexor(EGraphBuilder& graph) { Create(graph); }

int EMultiplexor::Create(EGraphBuilder& graph) {
    if (!CreateOwn<MultiplexorFilter>(*this, graph, IID_IMultiplexor, m_pMultiplexor, "IZandorMultiplexor"))
        return 0;
    return 1;
}

void EMultiplexor::Release() {
    // The derived interface goes first; EMixer::Release then takes back the clip list, drops
    // IMixer and lets the filter go.
    Drop(m_pMultiplexor);
    EMixer::Release();
}

void EMultiplexor::AddPin() {
    HRESULT hr = m_pMultiplexor ? m_pMultiplexor->AddPin() : E_POINTER;
    CheckHResult(hr, "IMultiplexor::AddPin", TRUE);
}

// ---- EVideoMixer -----------------------------------------------------------------------------

EVideoMixer::EVideoMixer() = default;

EVideoMixer::EVideoMixer(const EVideoMixer& other) = default;

EVideoMixer& EVideoMixer::operator=(const EVideoMixer& other) = default;

EVideoMixer::~EVideoMixer() = default;

int EVideoMixer::Create(EGraphBuilder& graph, int track, int width, int height, int bits) {
    m_nTrack = track;
    m_nWidth = width;
    m_nHeight = height;
    m_nBits = bits;
    if (!CreateOwn<VideoMixerFilter>(*this, graph, IID_IZandorVideoMixer, m_pVideoMixer, "IZandorVideoMixer"))
        return 0;
    return 1;
}

void EVideoMixer::Release() {
    Drop(m_pVideoMixer);
    EMixer::Release();
}

void EVideoMixer::LoadClips(ClipList* movie) {
    RefPtr<ClipList> list(new ClipList());
    if (movie) {
        ClipIterator clips(*movie, m_nTrack);
        for (Clip* clip = clips.First(); clip; clip = clips.Next()) {
            // Only clips with a transition concern the mixer. EKeyer::LoadClips makes the opposite
            // choice, so on track 1 a clip goes to one of the two and not to both.
            Transition* transition = clip->GetTransition();
            if (!transition)
                continue;
            // Made now, on the player's thread, so that the streaming threads find it ready.
            transition->GetCachedPicture(m_nWidth, m_nHeight, 1.0);
            RefPtr<Clip> copy(clip->Clone());
            list->AddTail(copy);
        }
    }
    list->LinkClips();
    // Sent through the IMixer pointer of the base class, which EMixer::Attach obtains, and not
    // through m_pVideoMixer.
    HRESULT hr = m_pMixer ? m_pMixer->SetClipList(list) : E_POINTER;
    CheckHResult(hr, "IMixer::SetClipList", TRUE);
}

// ---- EKeyer ----------------------------------------------------------------------------------

EKeyer::EKeyer() = default;

EKeyer::EKeyer(EGraphBuilder& graph) { Create(graph); }

EKeyer::EKeyer(const EKeyer& other) = default;

EKeyer& EKeyer::operator=(const EKeyer& other) = default;

EKeyer::~EKeyer() = default;

int EKeyer::Create(EGraphBuilder& graph) {
    if (!CreateOwn<KeyerFilter>(*this, graph, IID_IKeyer, m_pKeyer, "IZandorKeyer"))
        return 0;
    return 1;
}

void EKeyer::Release() {
    if (m_pKeyer) {
        m_pKeyer->SetClipList(nullptr);
        Drop(m_pKeyer);
    }
    EMixer::Release();
}

void EKeyer::LoadClips(ClipList* movie) {
    RefPtr<ClipList> list(new ClipList());
    if (movie) {
        // The keyer has no track member to consult here: it always reads track 1.
        ClipIterator clips(*movie, 1);
        for (Clip* clip = clips.First(); clip; clip = clips.Next()) {
            if (clip->GetTransition())
                continue;
            RefPtr<Clip> copy(clip->Clone());
            list->AddTail(copy);
        }
    }
    list->LinkClips();
    HRESULT hr = m_pKeyer ? m_pKeyer->SetClipList(list) : E_POINTER;
    CheckHResult(hr, "EKeyer::SetClipList", TRUE);
}

// ---- EIndeoCodec -----------------------------------------------------------------------------

namespace {
// {A2551F60-705F-11CF-A424-00AA003735BE}
const CLSID kIndeoCodec = {0xA2551F60, 0x705F, 0x11CF, {0xA4, 0x24, 0x00, 0xAA, 0x00, 0x37, 0x35, 0xBE}};
}  // namespace

int EIndeoCodec::Create(EGraphBuilder& graph) {
    Settings* settings = GetSettings();
    // Without settings, or with the option off, the codec is not created and 0 is returned, the
    // same answer as for a failure.
    if (!settings || !settings->GetUseIndeo())
        return 0;
    // The wrapper's own three-argument function, not the COM call of the same name.
    return CoCreateInstance(graph, kIndeoCodec, FALSE);
}

// ---- EVelmoraVideoCapturer -------------------------------------------------------------------

namespace {

const char kCaptureDriverKey[] = "System\\CurrentControlSet\\Control\\MediaResources\\MSVIDEO\\msvideo.vmra";

// One flag for both warnings: a run shows at most one of them.
bool g_captureWarningShown = false;

void WarnOnce(UINT message) {
    if (g_captureWarningShown)
        return;
    // Set before the message box opens, because the box runs a message loop: a second failure
    // handled meanwhile would otherwise put up another warning.
    g_captureWarningShown = true;
    AfxMessageBox(LoadResString(message), MB_OK | MB_ICONWARNING);
}

// The one capturer shared by VideoCapturerHolder and the free functions below; null until the
// first of them makes it, and again after ReleaseVideoCapturer.
EVelmoraVideoCapturer* g_pVideoCapturer = nullptr;

}  // namespace

// Lets the next failure show its warning again.
void ForgetCaptureWarning() { g_captureWarningShown = false; }

int EVelmoraVideoCapturer::Bind() {
    // A filter already bound is kept, so Bind may be called ahead of Create and repeated at no
    // cost.
    if (m_pFilter)
        return 1;
    if (HardwareManager* hardware = GetHardwareManager())
        hardware->CloseKestor();
    HKEY key = nullptr;
    // Removes the driver's "Disabled" value before devices are looked up. Opening this key with
    // full access normally needs administrator rights; when it fails, the step is skipped and
    // binding is still tried.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCaptureDriverKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "Disabled");
        RegCloseKey(key);
    }
    Settings* settings = GetSettings();
    CString name = settings ? settings->GetCaptureDriverName() : CString();
    DeviceEnumerator devices(CLSID_VideoInputDeviceCategory);
    // Missing settings give an empty name and so end here as well, which is why settings can be
    // used below without a test.
    if (name.IsEmpty() || !devices.FindFriendlyName(name)) {
        LogMessage("Can't find %s\n", static_cast<LPCTSTR>(name));
        WarnOnce(50713);
        return 0;
    }
    settings->SetOpenFromZandor();
    IBaseFilter* filter = nullptr;
    if (devices.BindFilter(&filter)) {
        // The reference BindFilter gave passes to the wrapper, so it is not released here.
        m_pFilter = filter;
        return 1;
    }
    LogMessage("Can't bind '%s'\n", static_cast<LPCTSTR>(name));
    if (HardwareManager* hardware = GetHardwareManager())
        hardware->TouchKestor();
    WarnOnce(50373);
    return 0;
}

int EVelmoraVideoCapturer::Create(EGraphBuilder& graph) {
    // Binding needs no graph. When BindVideoCapturer has already done it, only adding the filter
    // to this graph remains.
    if (!Bind())
        return 0;
    graph.AddFilter(*this, FilterName());
    return 1;
}

VideoCapturerHolder::VideoCapturerHolder() {
    // A capturer made earlier, perhaps by BindVideoCapturer, is taken over with whatever it has
    // bound.
    if (!g_pVideoCapturer)
        g_pVideoCapturer = new EVelmoraVideoCapturer();
}

// The shared capturer ends with the holder, so pointers got from Get or GetVideoCapturer must not
// be used afterwards.
VideoCapturerHolder::~VideoCapturerHolder() { ReleaseVideoCapturer(); }

EVelmoraVideoCapturer* VideoCapturerHolder::Get() const { return g_pVideoCapturer; }

EVelmoraVideoCapturer* GetVideoCapturer() { return g_pVideoCapturer; }

void ReleaseVideoCapturer() {
    EVelmoraVideoCapturer* capturer = g_pVideoCapturer;
    // Cleared before the delete, so code reached from the destructor that calls GetVideoCapturer
    // gets null and not an object half destroyed. Deleting null is harmless, so a repeated call
    // does nothing.
    g_pVideoCapturer = nullptr;
    delete capturer;
}

int BindVideoCapturer() {
    // Works without a holder: the capturer is made on demand and stays until ReleaseVideoCapturer
    // or a holder's destructor.
    if (!g_pVideoCapturer)
        g_pVideoCapturer = new EVelmoraVideoCapturer();
    return g_pVideoCapturer->Bind();
}
