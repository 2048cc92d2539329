// Stream formats the capture graph reads from pins: a video or wave format block of any length
// and content, as a pin's media type. The type is described for the traces and sized for buffers;
// an audio capture pin offering it gets the settings' sound format asked of it (and its old format
// back when it refuses); the scene-detect filter is offered it as its input and, when it takes it,
// detects on a sample of the remaining bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <afx.h>

#include "capture/CaptureGraph.h"
#include "fuzz_kit.h"
#include "media/MediaTypes.h"
#include "media/SceneDetectFilter.h"
#include "model/Dib.h"
#include "plat/Trace.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "streams.h"
#include "uuids.h"

namespace {

// An audio capture pin's stream configuration offering the type; it refuses the settings' format
// when told to, and checks that what it is handed keeps the block it gave.
class Config : public IAMStreamConfig {
public:
    Config(const AM_MEDIA_TYPE& offered, bool refuse) : m_offered(offered), m_refuse(refuse) {}
    STDMETHODIMP QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** type) override {
        *type = CreateMediaType(&m_offered);
        return *type ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* type) override {
        if (!type || type->cbFormat != m_offered.cbFormat)
            __builtin_trap();  // the block's length never changes
        return m_refuse ? E_FAIL : S_OK;
    }

private:
    const AM_MEDIA_TYPE& m_offered;
    bool m_refuse;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz_kit::MakeRoot();
        plat::SetTraceSink([](std::string_view) {});
        static ZandorApp* app = new ZandorApp;
        app->m_pSettings = new Settings;
        CoInitialize(nullptr);
        return true;
    }();
    (void)ready;
    if (size < 4)
        return 0;
    // Byte 0: the format type and whether the pin refuses; bytes 1-2: the block's length; then the
    // block, and what is left is the sample.
    const uint8_t choice = data[0];
    const size_t length = std::min<size_t>(size_t(data[1]) | size_t(data[2]) << 8, size - 3);
    const uint8_t* block = data + 3;
    const uint8_t* sample = block + length;
    const size_t sampleBytes = size - 3 - length;

    CMediaType type;
    type.SetType((choice & 1) ? &MEDIATYPE_Audio : &MEDIATYPE_Video);
    const GUID* formats[] = {&FORMAT_VideoInfo, &FORMAT_WaveFormatEx, &GUID_NULL, &FORMAT_VideoInfo};
    type.SetFormatType(formats[(choice >> 1) & 3]);
    if (length && !type.SetFormat(const_cast<BYTE*>(block), ULONG(length)))
        return 0;
    type.SetSampleSize(ULONG(sampleBytes));

    (void)DescribeMediaType(&type);
    (void)GetMediaBufferSize(&type);

    Config config(type, choice & 8);
    CaptureGraph::SetAudioFormat(&config);

    HRESULT hr = S_OK;
    auto* filter = new SceneDetectFilter(nullptr, &hr);
    filter->NonDelegatingAddRef();
    if (filter->CheckInputType(&type) == S_OK && filter->GetPin(0)) {
        filter->InputPin()->SetMediaType(&type);
        std::vector<BYTE> bytes(sample, sample + sampleBytes);
        CMediaSample media(nullptr, bytes.empty() ? nullptr : bytes.data(), LONG(bytes.size()));
        media.SetActualDataLength(LONG(bytes.size()));
        filter->Transform(&media);
    }
    filter->NonDelegatingRelease();
    return 0;
}
