// The driver as the media graph's video capture device: found and bound through the device
// enumerator with the editor's hand-over, streaming the box's pictures in the three formats into an
// AVI file through the capture graph builder, numbering every frame and counting the dropped ones.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "capdriver/FrameEncoder.h"
#include "devices/Box.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "kavlo/WaveFixture.h"
#include "plat/Clock.h"
#include "plat/MediaGraph.h"
#include "plat/PortIo.h"
#include "streams.h"
#include "vfw.h"

namespace {

const char kMixerKey[] = "Software\\Velmora Systems\\Kavlo 400\\Kavlo Mixer";
const char kDriverKey[] = "System\\CurrentControlSet\\Control\\MediaResources\\MSVIDEO\\msvideo.vmra";
const char16_t kDeviceName[] = u"Velmora Kavlo 400 mixer";
constexpr REFERENCE_TIME kPal = 800000;

void WriteDword(const char* keyName, const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

long ReadDword(const char* keyName, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    DWORD value = 0, size = sizeof value;
    const bool ok = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok ? long(value) : -1;
}

template <class T>
T* Query(IUnknown* u, REFIID iid) {
    T* p = nullptr;
    u->QueryInterface(iid, reinterpret_cast<void**>(&p));
    return p;
}

// The friendly names of the video input devices, with the one named `wanted` bound (null when it
// is not listed or does not bind).
std::vector<std::u16string> VideoInputs(const std::u16string& wanted, IBaseFilter** bound, HRESULT* bindResult = nullptr) {
    std::vector<std::u16string> names;
    *bound = nullptr;
    ICreateDevEnum* devices = nullptr;
    CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                     reinterpret_cast<void**>(&devices));
    IEnumMoniker* list = nullptr;
    if (devices && devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &list, 0) == S_OK) {
        IMoniker* m = nullptr;
        while (list->Next(1, &m, nullptr) == S_OK) {
            IPropertyBag* bag = nullptr;
            m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag));
            VARIANT v;
            VariantInit(&v);
            bag->Read(u"FriendlyName", &v, nullptr);
            names.emplace_back(v.bstrVal);
            VariantClear(&v);
            bag->Release();
            if (!*bound && names.back() == wanted) {
                HRESULT hr = m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(bound));
                if (bindResult)
                    *bindResult = hr;
            }
            m->Release();
        }
        list->Release();
    }
    if (devices)
        devices->Release();
    return names;
}

IBaseFilter* BoundCompressor(const std::u16string& prefix) {
    IBaseFilter* found = nullptr;
    ICreateDevEnum* devices = nullptr;
    CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                     reinterpret_cast<void**>(&devices));
    IEnumMoniker* list = nullptr;
    if (devices && devices->CreateClassEnumerator(CLSID_VideoCompressorCategory, &list, 0) == S_OK) {
        IMoniker* m = nullptr;
        while (!found && list->Next(1, &m, nullptr) == S_OK) {
            IPropertyBag* bag = nullptr;
            m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag));
            VARIANT v;
            VariantInit(&v);
            bag->Read(u"FriendlyName", &v, nullptr);
            if (std::u16string(v.bstrVal).rfind(prefix, 0) == 0)
                m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&found));
            VariantClear(&v);
            bag->Release();
            m->Release();
        }
        list->Release();
    }
    if (devices)
        devices->Release();
    return found;
}

GUID PinCategory(IPin* pin) {
    GUID g{};
    IKsPropertySet* props = Query<IKsPropertySet>(pin, IID_IKsPropertySet);
    DWORD returned = 0;
    if (props) {
        props->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &g, sizeof g, &returned);
        props->Release();
    }
    return g;
}

IPin* OutputPin(IBaseFilter* f, int index) {
    IEnumPins* e = nullptr;
    f->EnumPins(&e);
    IPin* pin = nullptr;
    int n = 0;
    while (e->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        if (d == PINDIR_OUTPUT && n++ == index)
            break;
        pin->Release();
        pin = nullptr;
    }
    e->Release();
    return pin;
}

// {5A0C7E21-3B4D-4F6A-8E2B-7D10C4A9F301}: never registered.
DEFINE_GUID(CLSID_SlowWriter, 0x5A0C7E21, 0x3B4D, 0x4F6A, 0x8E, 0x2B, 0x7D, 0x10, 0xC4, 0xA9, 0xF3, 0x01);

// Passes frames on; one of them takes a while, and meanwhile the driver cannot grab.
class SlowWriter final : public CTransInPlaceFilter {
public:
    SlowWriter(long slowFrame, uint64_t ms)
        : CTransInPlaceFilter("Slow writer", nullptr, CLSID_SlowWriter, nullptr, false), m_slowFrame(slowFrame), m_ms(ms) {}
    HRESULT CheckInputType(const CMediaType* mt) override { return *mt->Type() == MEDIATYPE_Video ? S_OK : S_FALSE; }
    HRESULT Transform(IMediaSample* sample) override {
        REFERENCE_TIME t0 = 0, t1 = 0;
        sample->GetTime(&t0, &t1);
        if (t0 / (t1 - t0) == m_slowFrame)
            plat::Clock::Advance(m_ms);
        return S_OK;
    }

private:
    const long m_slowFrame;
    const uint64_t m_ms;
};

class CaptureDevice : public kavlo::test::HeldClockTest {
protected:
    CaptureDevice() : box(std::make_shared<devices::Box>()) { plat::AttachPortIo(0x378, box); }
    ~CaptureDevice() override {
        if (control)
            control->Stop();
        Reset();
        CoUninitialize();
        plat::AttachPortIo(0x378, nullptr);
    }
    void SetUp() override {
        CoInitialize(nullptr);
        WriteDword(kMixerKey, "Video standard", 1);
        box->SetVideoInput([](uint64_t, int line, int width, uint8_t* y, uint8_t* c) {
            std::memset(y, 40 + (line * 2) % 180, size_t(width));
            std::memset(c, 128, size_t(width));
        });
    }
    void Bind() {
        VideoInputs(kDeviceName, &device);
        ASSERT_NE(device, nullptr);
    }
    // Lets go of the graph and the device, for another graph in the same test.
    void Reset() {
        for (IUnknown** p : {reinterpret_cast<IUnknown**>(&control), reinterpret_cast<IUnknown**>(&events),
                             reinterpret_cast<IUnknown**>(&builder), reinterpret_cast<IUnknown**>(&graph)}) {
            if (*p)
                (*p)->Release();
            *p = nullptr;
        }
        ReleaseDevice();
    }
    void ReleaseDevice() {
        if (device)
            device->Release();
        device = nullptr;
    }
    // A capture graph of the device's capture stream into C:\<name>.avi (through a compressor when
    // one is given), the stream format set first.
    void BuildCapture(const char16_t* file, DWORD fourcc, REFERENCE_TIME frameTime, IBaseFilter* compressor = nullptr) {
        ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder,
                                   reinterpret_cast<void**>(&builder)),
                  S_OK);
        ASSERT_EQ(builder->SetOutputFileName(&MEDIASUBTYPE_Avi, file, &mux, nullptr), S_OK);
        ASSERT_EQ(builder->GetFiltergraph(&graph), S_OK);
        control = Query<IMediaControl>(graph, IID_IMediaControl);
        events = Query<IMediaEvent>(graph, IID_IMediaEvent);
        Bind();
        ASSERT_EQ(graph->AddFilter(device, u"Kavlo 400 video capturer"), S_OK);
        IAMStreamConfig* config = nullptr;
        ASSERT_EQ(builder->FindInterface(&PIN_CATEGORY_CAPTURE, device, IID_IAMStreamConfig,
                                         reinterpret_cast<void**>(&config)),
                  S_OK);
        AM_MEDIA_TYPE* mt = nullptr;
        ASSERT_EQ(config->GetFormat(&mt), S_OK);
        auto* v = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
        v->bmiHeader.biCompression = fourcc;
        v->AvgTimePerFrame = frameTime;
        EXPECT_EQ(config->SetFormat(mt), S_OK);
        DeleteMediaType(mt);
        config->Release();
        if (compressor) {
            ASSERT_TRUE(SUCCEEDED(graph->AddFilter(compressor, u"Compressor")));
        }
        ASSERT_EQ(builder->RenderStream(&PIN_CATEGORY_CAPTURE, device, compressor, mux), S_OK);
        mux->Release();
        mux = nullptr;
    }
    // Runs until the capture stream has ended at `frames` frames, then stops.
    void Capture(int frames, REFERENCE_TIME frameTime) {
        REFERENCE_TIME stop = frames * frameTime;
        ASSERT_EQ(builder->ControlStream(&PIN_CATEGORY_CAPTURE, device, nullptr, &stop, 0, 0), S_OK);
        ASSERT_EQ(control->Run(), S_OK);
        long code = 0;
        LONG_PTR a, b;
        HRESULT hr;
        while ((hr = events->GetEvent(&code, &a, &b, 20000)) == S_OK && code != EC_COMPLETE)
            events->FreeEventParams(code, a, b);
        ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(control->Stop(), S_OK);
    }
    // The frames of the file's video stream (empty for a frame left out).
    std::vector<std::vector<BYTE>> Frames(const char* file) {
        std::vector<std::vector<BYTE>> frames;
        AVIFileInit();
        PAVIFILE f = nullptr;
        PAVISTREAM s = nullptr;
        if (AVIFileOpenA(&f, file, OF_READ, nullptr) == 0 && AVIFileGetStream(f, &s, streamtypeVIDEO, 0) == 0) {
            for (LONG i = 0; i < AVIStreamLength(s); ++i) {
                LONG bytes = 0;
                AVIStreamRead(s, i, 1, nullptr, 0, &bytes, nullptr);
                std::vector<BYTE> frame(size_t(bytes), 0);
                if (bytes)
                    AVIStreamRead(s, i, 1, frame.data(), bytes, &bytes, nullptr);
                frames.push_back(std::move(frame));
            }
            AVIStreamRelease(s);
        }
        if (f)
            AVIFileRelease(f);
        AVIFileExit();
        return frames;
    }
    static uint32_t Number(const std::vector<BYTE>& frame) {
        uint32_t n = 0;
        std::memcpy(&n, frame.data() + frame.size() - 4, 4);
        return n;
    }

    kavlo::test::TempRoot root;
    std::shared_ptr<devices::Box> box;
    IBaseFilter* device = nullptr;
    ICaptureGraphBuilder* builder = nullptr;
    IGraphBuilder* graph = nullptr;
    IBaseFilter* mux = nullptr;
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
};

TEST_F(CaptureDevice, IsFoundByItsNameAndBoundThroughTheEditorsHandOver) {
    // A disabled driver is not offered, and its filter cannot be made.
    WriteDword(kDriverKey, "Disabled", 1);
    IBaseFilter* f = nullptr;
    EXPECT_TRUE(VideoInputs(kDeviceName, &f).empty());
    EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_VfwCapture, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                        reinterpret_cast<void**>(&f))));
    EXPECT_EQ(f, nullptr);

    // The editor re-enables it and marks the hand-over; the driver's open takes the mark and keeps
    // the stream modes the editor chose.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDriverKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegDeleteValueA(key, "Disabled");
    RegCloseKey(key);
    WriteDword(kMixerKey, "Open from Zandor", 1);
    WriteDword(kMixerKey, "Mixer out stream", 5);
    EXPECT_EQ(VideoInputs(kDeviceName, &f), std::vector<std::u16string>{kDeviceName});
    ASSERT_NE(f, nullptr);
    device = f;
    EXPECT_EQ(ReadDword(kMixerKey, "Open from Zandor"), 0);
    EXPECT_EQ(ReadDword(kMixerKey, "Mixer out stream"), 5);
    EXPECT_TRUE(box->IsConfigured());
    // The driver holds the port: the editor cannot claim it meanwhile.
    EXPECT_EQ(CreateFileA("LPT1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);

    // The box has one holder: a second binding fails until the first device is gone.
    IBaseFilter* second = nullptr;
    HRESULT hr = S_OK;
    VideoInputs(kDeviceName, &second, &hr);
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(FAILED(hr));
    ReleaseDevice();
    EXPECT_FALSE(box->IsConfigured());
    HANDLE port = CreateFileA("LPT1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(port, INVALID_HANDLE_VALUE);
    if (port != INVALID_HANDLE_VALUE)
        CloseHandle(port);
    // Opened without the editor's mark, the driver sets up the streams itself.
    Bind();
    EXPECT_EQ(ReadDword(kMixerKey, "Mixer out stream"), 3);
    EXPECT_EQ(ReadDword(kMixerKey, "Capture out stream"), 2);
}

TEST_F(CaptureDevice, OffersCaptureAndPreviewPinsWithOneStreamFormat) {
    WriteDword(kMixerKey, "Open from Zandor", 1);
    WriteDword(kMixerKey, "Capture out stream", 4);
    Bind();
    IPin* capture = OutputPin(device, 0);
    IPin* preview = OutputPin(device, 1);
    ASSERT_NE(capture, nullptr);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(PinCategory(capture), PIN_CATEGORY_CAPTURE);
    EXPECT_EQ(PinCategory(preview), PIN_CATEGORY_PREVIEW);
    // Dropped frames are counted on the capture stream only; the dialogs are the device's.
    IAMDroppedFrames* dropped = Query<IAMDroppedFrames>(capture, IID_IAMDroppedFrames);
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(Query<IAMDroppedFrames>(preview, IID_IAMDroppedFrames), nullptr);
    long n = -1, list[4];
    EXPECT_EQ(dropped->GetNumDropped(&n), S_OK);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(dropped->GetDroppedInfo(0, list, &n), E_INVALIDARG);
    EXPECT_EQ(dropped->GetAverageFrameSize(&n), S_OK);
    EXPECT_EQ(n, 0);
    dropped->Release();
    IAMVfwCaptureDialogs* dialogs = Query<IAMVfwCaptureDialogs>(device, IID_IAMVfwCaptureDialogs);
    ASSERT_NE(dialogs, nullptr);
    EXPECT_EQ(dialogs->HasDialog(VfwCaptureDialog_Format), S_FALSE);
    EXPECT_EQ(dialogs->HasDialog(3), E_INVALIDARG);
    dialogs->Release();

    // The format the settings chose ("Capture out stream" 4: half height), PAL frame time; set on
    // one pin it is the other's too.
    IAMStreamConfig* captureConfig = Query<IAMStreamConfig>(capture, IID_IAMStreamConfig);
    IAMStreamConfig* previewConfig = Query<IAMStreamConfig>(preview, IID_IAMStreamConfig);
    AM_MEDIA_TYPE* mt = nullptr;
    ASSERT_EQ(captureConfig->GetFormat(&mt), S_OK);
    auto* v = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
    EXPECT_EQ(v->bmiHeader.biCompression, capdriver::kFourccNbxl);
    EXPECT_EQ(v->bmiHeader.biWidth, 160);
    EXPECT_EQ(v->bmiHeader.biHeight, 120);
    EXPECT_EQ(v->bmiHeader.biSizeImage, 6300u + 4);
    EXPECT_EQ(v->AvgTimePerFrame, kPal);
    v->bmiHeader.biCompression = capdriver::kFourccYvu9;
    v->AvgTimePerFrame = 2 * kPal;
    ASSERT_EQ(previewConfig->SetFormat(mt), S_OK);
    // Only the box's size and formats, at a sane rate.
    struct Bad {
        DWORD fourcc;
        LONG width;
        REFERENCE_TIME frameTime;
    };
    for (const Bad& b : {Bad{BI_RGB, 160, kPal}, Bad{capdriver::kFourccVmra, 320, kPal}, Bad{capdriver::kFourccVmra, 160, 0}}) {
        v->bmiHeader.biCompression = b.fourcc;
        v->bmiHeader.biWidth = b.width;
        v->AvgTimePerFrame = b.frameTime;
        EXPECT_EQ(captureConfig->SetFormat(mt), VFW_E_INVALIDMEDIATYPE) << b.fourcc << " " << b.width;
    }
    DeleteMediaType(mt);
    ASSERT_EQ(captureConfig->GetFormat(&mt), S_OK);
    v = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
    EXPECT_EQ(v->bmiHeader.biCompression, capdriver::kFourccYvu9);
    EXPECT_EQ(v->bmiHeader.biBitCount, 9);
    EXPECT_EQ(v->bmiHeader.biSizeImage, 21600u + 600 + 4);
    EXPECT_EQ(v->AvgTimePerFrame, 2 * kPal);
    DeleteMediaType(mt);
    captureConfig->Release();
    previewConfig->Release();
    capture->Release();
    preview->Release();
}

// The whole path: the device found by name, its capture stream through the capture graph builder
// into an AVI file; the file has the frame count, size and rate the graph was given, and the frames
// the driver had to drop are missing from the numbering and counted.
TEST_F(CaptureDevice, CapturesIntoAnAviWithDroppedFramesInTheNumberingAndTheCount) {
    WriteDword(kMixerKey, "Open from Zandor", 1);
    // Frame 3 is held up downstream for 250 ms: the moments of frames 4 and 5 pass meanwhile.
    auto* slow = new SlowWriter(3, 250);
    slow->AddRef();
    BuildCapture(u"C:\\tape.avi", capdriver::kFourccVmra, kPal, slow);
    slow->Release();
    IAMDroppedFrames* dropped = nullptr;
    ASSERT_EQ(builder->FindInterface(&PIN_CATEGORY_CAPTURE, device, IID_IAMDroppedFrames,
                                     reinterpret_cast<void**>(&dropped)),
              S_OK);
    // The driver's dialogs are looked for as the capture graph does, on the capture stream.
    IAMVfwCaptureDialogs* dialogs = nullptr;
    ASSERT_EQ(builder->FindInterface(&PIN_CATEGORY_CAPTURE, device, IID_IAMVfwCaptureDialogs,
                                     reinterpret_cast<void**>(&dialogs)),
              S_OK);
    EXPECT_EQ(dialogs->HasDialog(VfwCaptureDialog_Source), S_FALSE);
    dialogs->Release();
    Capture(12, kPal);

    auto v = kavlo::test::ProbeStream(root.Linux("drive_c/tape.avi"), "v:0");
    EXPECT_EQ(v["error"], "");
    EXPECT_EQ(v["codec_tag_string"], "vmra");
    EXPECT_EQ(v["width"], "160");
    EXPECT_EQ(v["height"], "120");
    EXPECT_EQ(v["r_frame_rate"], "25/2");
    EXPECT_EQ(v["duration_ts"], "12");

    auto frames = Frames("C:\\tape.avi");
    ASSERT_EQ(frames.size(), 12u);
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i == 4 || i == 5) {
            EXPECT_TRUE(frames[i].empty()) << i;
            continue;
        }
        ASSERT_EQ(frames[i].size(), 12600u + 4) << i;
        EXPECT_EQ(Number(frames[i]), i);
    }
    long lost = -1, kept = -1, numbers[8] = {}, copied = 0, average = 0;
    ASSERT_EQ(dropped->GetNumDropped(&lost), S_OK);
    ASSERT_EQ(dropped->GetNumNotDropped(&kept), S_OK);
    EXPECT_EQ(lost, 2);
    EXPECT_GE(kept, 10);  // the device went on grabbing for the preview until the graph stopped
    ASSERT_EQ(dropped->GetDroppedInfo(8, numbers, &copied), S_OK);
    ASSERT_EQ(copied, 2);
    EXPECT_EQ(numbers[0], 4);
    EXPECT_EQ(numbers[1], 5);
    EXPECT_EQ(dropped->GetAverageFrameSize(&average), S_OK);
    EXPECT_EQ(average, 12604);
    dropped->Release();
}

// One flat picture in each format: "nbxl" is every other coded row of "vmra", and the 600 samples
// after the "YVU9" planes are the bytes the scene detector reads from the coded rows.
TEST_F(CaptureDevice, TheThreeFormatsCarryTheSamePicture) {
    box->SetVideoInput([](uint64_t, int, int width, uint8_t* y, uint8_t* c) {
        std::memset(y, 150, size_t(width));
        std::memset(c, 100, size_t(width));
    });
    struct Case {
        const char16_t* wide;
        const char* file;
        DWORD fourcc;
        size_t bytes;
    };
    const Case cases[] = {{u"C:\\vmra.avi", "C:\\vmra.avi", capdriver::kFourccVmra, 12600},
                          {u"C:\\nbxl.avi", "C:\\nbxl.avi", capdriver::kFourccNbxl, 6300},
                          {u"C:\\yvu9.avi", "C:\\yvu9.avi", capdriver::kFourccYvu9, 22200}};
    std::vector<std::vector<BYTE>> first;
    for (const Case& c : cases) {
        WriteDword(kMixerKey, "Open from Zandor", 1);
        BuildCapture(c.wide, c.fourcc, kPal);
        Capture(3, kPal);
        auto frames = Frames(c.file);
        ASSERT_EQ(frames.size(), 3u) << c.file;
        for (size_t i = 0; i < frames.size(); ++i) {
            ASSERT_EQ(frames[i].size(), c.bytes + 4) << c.file;
            EXPECT_EQ(Number(frames[i]), i) << c.file;
        }
        first.push_back(frames[0]);
        Reset();
    }
    const auto& vmra = first[0];
    const auto& nbxl = first[1];
    const auto& yvu9 = first[2];
    for (int r = 0; r < 60; ++r)
        ASSERT_EQ(0, std::memcmp(nbxl.data() + r * 105, vmra.data() + 2 * r * 105, 105)) << r;
    const int offsets[5] = {25, 36, 57, 78, 99};
    for (int r = 0; r < 120; ++r)
        for (int k = 0; k < 5; ++k)
            ASSERT_EQ(yvu9[21600 + 5 * r + k], vmra[size_t(r) * 105 + offsets[k]]) << r << " " << k;
    // A flat picture (inside the box's black edges): one luminance level, one chroma pair.
    for (int row = 8; row < 112; ++row)
        for (int x = 8; x < 152; ++x)
            ASSERT_EQ(yvu9[size_t(row) * 160 + x], yvu9[8 * 160 + 8]) << row << " " << x;
    for (int plane = 0; plane < 2; ++plane)
        for (int by = 2; by < 28; ++by)
            for (int bx = 2; bx < 38; ++bx)
                ASSERT_NEAR(yvu9[19200 + plane * 1200 + by * 40 + bx], yvu9[19200 + plane * 1200 + 2 * 40 + 2], 1);
}

// As a movie file is made of a capture: a compressor chosen by the beginning of its name takes the
// decoded frames at the quality and frame time set through the two interfaces.
TEST_F(CaptureDevice, CapturesThroughACompressorChosenByName) {
    WriteDword(kMixerKey, "Open from Zandor", 1);
    IBaseFilter* compressor = BoundCompressor(u"RGB555");
    ASSERT_NE(compressor, nullptr);
    BuildCapture(u"C:\\small.avi", capdriver::kFourccVmra, 2 * kPal, compressor);
    IAMVideoCompression* quality = nullptr;
    ASSERT_EQ(builder->FindInterface(&PIN_CATEGORY_CAPTURE, device, IID_IAMVideoCompression,
                                     reinterpret_cast<void**>(&quality)),
              S_OK);
    EXPECT_EQ(quality->put_Quality(0.6), S_OK);
    double q = 0;
    IAMVideoCompression* own = Query<IAMVideoCompression>(compressor, IID_IAMVideoCompression);
    own->get_Quality(&q);
    EXPECT_EQ(q, 0.6);
    own->Release();
    quality->Release();
    compressor->Release();
    Capture(5, 2 * kPal);

    auto v = kavlo::test::ProbeStream(root.Linux("drive_c/small.avi"), "v:0");
    EXPECT_EQ(v["error"], "");
    EXPECT_EQ(v["pix_fmt"], "rgb555le");
    EXPECT_EQ(v["width"], "160");
    EXPECT_EQ(v["height"], "120");
    EXPECT_EQ(v["r_frame_rate"], "25/4");
    EXPECT_EQ(v["duration_ts"], "5");
}

// Preview and capture as the capture engine switches them, in each format: the preview stream is
// decoded and shown while the capture stream is off (it never starts, and its stop is now) and the
// file gets nothing; switched on while the preview runs, the capture stream fills the file from the
// next frame until its stop time.
TEST_F(CaptureDevice, PreviewsWithTheCaptureStreamOffThenCaptures) {
    for (DWORD fourcc : {capdriver::kFourccVmra, capdriver::kFourccNbxl, capdriver::kFourccYvu9}) {
        SCOPED_TRACE(fourcc);
        WriteDword(kMixerKey, "Open from Zandor", 1);
        BuildCapture(u"C:\\take.avi", fourcc, kPal);
        ASSERT_EQ(builder->RenderStream(&PIN_CATEGORY_PREVIEW, device, nullptr, nullptr), S_OK);
        REFERENCE_TIME never = MAXLONGLONG;
        ASSERT_EQ(builder->ControlStream(&PIN_CATEGORY_PREVIEW, device, nullptr, &never, 0, 0), S_OK);
        ASSERT_EQ(builder->ControlStream(&PIN_CATEGORY_CAPTURE, device, &never, nullptr, 0, 0), S_OK);
        IBaseFilter* renderer = nullptr;
        ASSERT_EQ(graph->FindFilterByName(u"Video Renderer", &renderer), S_OK);
        // The preview window is found along the preview stream.
        IUnknown* window = nullptr;
        ASSERT_EQ(builder->FindInterface(&PIN_CATEGORY_PREVIEW, device, IID_IVideoWindow,
                                         reinterpret_cast<void**>(&window)),
                  S_OK);
        window->Release();
        IAMDroppedFrames* counts = nullptr;
        ASSERT_EQ(builder->FindInterface(&PIN_CATEGORY_CAPTURE, device, IID_IAMDroppedFrames,
                                         reinterpret_cast<void**>(&counts)),
                  S_OK);

        ASSERT_EQ(control->Run(), S_OK);
        for (int i = 0; i < 4000 && plat::dshow::RenderedSamples(renderer).size() < 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto shown = plat::dshow::RenderedSamples(renderer);
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.back().length, 160 * 120 * 3);  // decoded for the window

        long switched = 0, grabbed = 0;
        counts->GetNumNotDropped(&switched);
        REFERENCE_TIME stop = (switched + 5) * kPal;
        ASSERT_EQ(builder->ControlStream(&PIN_CATEGORY_CAPTURE, device, nullptr, &stop, 0, 0), S_OK);
        for (int i = 0; i < 4000 && grabbed < switched + 7; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            counts->GetNumNotDropped(&grabbed);
        }
        ASSERT_EQ(control->Stop(), S_OK);
        long lost = -1;
        counts->GetNumDropped(&lost);
        EXPECT_EQ(lost, 0);
        std::vector<uint32_t> written;
        auto frames = Frames("C:\\take.avi");
        for (size_t i = 0; i < frames.size(); ++i) {
            if (frames[i].empty())
                continue;
            ASSERT_EQ(frames[i].size(), capdriver::FrameBytes(fourcc) + 4);
            EXPECT_EQ(Number(frames[i]), i);
            written.push_back(Number(frames[i]));
        }
        ASSERT_FALSE(written.empty());
        // The frame counted last before the switch may still have been on its way to the pin.
        EXPECT_GE(written.front() + 1, uint32_t(switched));
        EXPECT_EQ(written.back(), uint32_t(switched + 4));
        EXPECT_EQ(written.size(), size_t(written.back() - written.front() + 1));
        counts->Release();
        renderer->Release();
        Reset();
    }
}

}  // namespace

namespace {

// The preview shows the very frames the capture stream writes: each frame the renderer was given
// is the file's frame of the same number, decoded. The box's picture changes from frame to frame,
// so a frame shown under another's number, or a buffer reused too early, shows.
TEST_F(CaptureDevice, ThePreviewShowsTheFramesTheFileGets) {
    box->SetVideoInput([](uint64_t frame, int line, int width, uint8_t* y, uint8_t* c) {
        std::memset(y, 30 + int((frame * 37 + uint64_t(line)) % 190), size_t(width));
        std::memset(c, 96 + int(frame % 64), size_t(width));
    });
    for (DWORD fourcc : {capdriver::kFourccVmra, capdriver::kFourccYvu9}) {
        SCOPED_TRACE(fourcc);
        WriteDword(kMixerKey, "Open from Zandor", 1);
        BuildCapture(u"C:\\shown.avi", fourcc, kPal);
        ASSERT_EQ(builder->RenderStream(&PIN_CATEGORY_PREVIEW, device, nullptr, nullptr), S_OK);
        IBaseFilter* renderer = nullptr;
        ASSERT_EQ(graph->FindFilterByName(u"Video Renderer", &renderer), S_OK);
        IAMDroppedFrames* counts = nullptr;
        ASSERT_EQ(builder->FindInterface(&PIN_CATEGORY_CAPTURE, device, IID_IAMDroppedFrames,
                                         reinterpret_cast<void**>(&counts)),
                  S_OK);
        // Runs until the preview has shown a few frames; the capture stream then stops two frames
        // on, and the preview goes on until the graph stops.
        ASSERT_EQ(control->Run(), S_OK);
        for (int i = 0; i < 4000 && plat::dshow::RenderedSamples(renderer).size() < 4; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        long grabbed = 0;
        counts->GetNumNotDropped(&grabbed);
        REFERENCE_TIME stop = (grabbed + 2) * kPal;
        ASSERT_EQ(builder->ControlStream(&PIN_CATEGORY_CAPTURE, device, nullptr, &stop, 0, 0), S_OK);
        const long last = grabbed + 2;
        for (int i = 0; i < 4000 && grabbed < last + 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            counts->GetNumNotDropped(&grabbed);
        }
        ASSERT_EQ(control->Stop(), S_OK);
        counts->Release();

        const auto frames = Frames("C:\\shown.avi");
        ASSERT_GE(frames.size(), 4u);
        BITMAPINFOHEADER coded = capdriver::SampleHeader(fourcc);
        BITMAPINFOHEADER rgb = coded;
        rgb.biBitCount = 24;
        rgb.biCompression = BI_RGB;
        rgb.biSizeImage = 160 * 120 * 3;
        HIC decoder = ICLocate(ICTYPE_VIDEO, fourcc, &coded, &rgb, ICMODE_DECOMPRESS);
        ASSERT_NE(decoder, nullptr);
        ASSERT_EQ(ICDecompressBegin(decoder, &coded, &rgb), ICERR_OK);
        std::vector<uint64_t> decoded;
        std::vector<BYTE> picture(rgb.biSizeImage);
        for (const auto& frame : frames) {
            decoded.push_back(0);  // a frame left out (dropped) has nothing to compare
            if (frame.empty())
                continue;
            ASSERT_EQ(frame.size(), coded.biSizeImage);
            ASSERT_GE(LONG(ICDecompress(decoder, 0, &coded, const_cast<BYTE*>(frame.data()), &rgb, picture.data())), 0);
            decoded.back() = plat::dshow::HashBytes(picture.data(), picture.size());
        }
        ICDecompressEnd(decoder);
        ICClose(decoder);
        // Neighbouring frames differ, so that a mix-up cannot pass.
        for (size_t i = 1; i < decoded.size(); ++i)
            if (decoded[i] && decoded[i - 1])
                ASSERT_NE(decoded[i], decoded[i - 1]) << i;

        int compared = 0;
        REFERENCE_TIME before = -1;
        for (const auto& shown : plat::dshow::RenderedSamples(renderer)) {
            ASSERT_TRUE(shown.hasTime);
            ASSERT_EQ(shown.start % kPal, 0);
            EXPECT_GT(shown.start, before) << "each frame is shown once, in order";
            before = shown.start;
            const size_t n = size_t(shown.start / kPal);
            if (n >= decoded.size() || !decoded[n])
                continue;  // the preview went on after the capture stream's stop
            EXPECT_EQ(shown.hash, decoded[n]) << "frame " << n;
            ++compared;
        }
        EXPECT_GE(compared, 3);
        renderer->Release();
        Reset();
    }
}

// The preview of a graph started again shows the new run's frames only: none kept from the run
// before (each run has its own picture), and none of them twice.
TEST_F(CaptureDevice, APreviewStartedAgainShowsTheNewRunsFramesOnly) {
    WriteDword(kMixerKey, "Open from Zandor", 1);
    BuildCapture(u"C:\\again.avi", capdriver::kFourccYvu9, kPal);
    ASSERT_EQ(builder->RenderStream(&PIN_CATEGORY_PREVIEW, device, nullptr, nullptr), S_OK);
    IBaseFilter* renderer = nullptr;
    ASSERT_EQ(graph->FindFilterByName(u"Video Renderer", &renderer), S_OK);
    size_t firstRun = 0;
    for (int run = 0; run < 2; ++run) {
        const int luma = run ? 180 : 60;
        box->SetVideoInput([luma](uint64_t, int, int width, uint8_t* y, uint8_t* c) {
            std::memset(y, luma, size_t(width));
            std::memset(c, 128, size_t(width));
        });
        const size_t until = firstRun + 12;
        ASSERT_EQ(control->Run(), S_OK);
        for (int i = 0; i < 4000 && plat::dshow::RenderedSamples(renderer).size() < until; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(control->Stop(), S_OK);
        if (run == 0)
            firstRun = plat::dshow::RenderedSamples(renderer).size();
    }
    const auto shown = plat::dshow::RenderedSamples(renderer);
    ASSERT_GE(firstRun, 12u);
    ASSERT_GE(shown.size(), firstRun + 12);
    EXPECT_NE(shown[0].hash, shown[firstRun].hash);
    for (size_t i = 0; i < shown.size(); ++i) {
        const bool second = i >= firstRun;
        EXPECT_EQ(shown[i].hash, shown[second ? firstRun : 0].hash) << i;
        if (i > 0 && i != firstRun)
            EXPECT_GT(shown[i].start, shown[i - 1].start) << i;
    }
    renderer->Release();
}

}  // namespace
