// The wrappers the capture graph uses: the names they give their filters in the graph, the optional
// codec, and the one video-capture wrapper shared by every capture graph.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "capture/HardwareManager.h"
#include "media/FilterWrappers.h"
#include "media_kit.h"
#include "plat/User.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

using mediatest::MediaTest;
using mediatest::PinRowFilter;

namespace {

const char kInstallKey[] = "Software\\Velmora Systems\\Kavlo 400\\Install";
const char kMixerKey[] = "Software\\Velmora Systems\\Kavlo 400\\Kavlo Mixer";
const char kDriverKey[] = "System\\CurrentControlSet\\Control\\MediaResources\\MSVIDEO\\msvideo.vmra";

// Answers -1 for a missing key, a missing value and a value longer than four bytes alike, so the
// tests read -1 as absent and 0 as a value that was really written.
long ReadDword(const char* keyName, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    DWORD value = 0, size = sizeof value;
    const bool ok = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok ? long(value) : -1;
}

// Creates the key if it does not exist yet. A failed ASSERT leaves only this helper, so the
// calling test would go on without the value. For strings the size must count the closing NUL.
void WriteValue(const char* keyName, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

class CaptureWrappers : public MediaTest {
protected:
    // The base set-up comes first because the builder wraps the base fixture's graph. Forgetting
    // the warning lets each test count its own box: two tests here each expect exactly one, though
    // the warning is given once per run.
    void SetUp() override {
        MediaTest::SetUp();
        ForgetCaptureWarning();
        builder = EGraphBuilder(graph);
        settings = std::make_unique<Settings>();
        app.m_pSettings = settings.get();
        app.m_pHardwareManager = &hardware;
        plat::user::SetMessageBoxAnswerer([this](HWND, const std::string& text, const std::string&, UINT type) {
            boxes.push_back(text);
            EXPECT_TRUE(type & MB_ICONWARNING);
            return IDOK;
        });
    }
    // The shared capturer goes first, since a test can bind it without a holder and it would
    // otherwise pass into the next test. The answerer captures this fixture and the app only
    // borrows the settings, so both are unhooked before the settings are deleted.
    void TearDown() override {
        ReleaseVideoCapturer();
        plat::user::SetMessageBoxAnswerer(nullptr);
        app.m_pHardwareManager = nullptr;
        app.m_pSettings = nullptr;
        settings.reset();
        MediaTest::TearDown();
    }
    void DriverName(const char* name) {
        WriteValue(kInstallKey, "Capture Driver", REG_SZ, name, DWORD(strlen(name) + 1));
    }
    // The name the graph gives the filter when the wrapper attaches it.
    std::string NameInGraph(EFilter& wrapper) {
        // The local reference spans the attach. The name is read after it is released, so the
        // filter must by then be kept by the wrapper or the graph.
        auto* filter = new PinRowFilter("o");
        filter->AddRef();
        wrapper.Attach(filter, builder);
        filter->Release();
        return wrapper.QueryName();
    }

    ZandorApp app;
    HardwareManager hardware;
    std::unique_ptr<Settings> settings;
    std::vector<std::string> boxes;
    EGraphBuilder builder;
};

TEST_F(CaptureWrappers, FiltersAreNamedInTheGraph) {
    EColorSpaceConverter converter;
    EVideoRenderer renderer;
    EAviDecompressor decompressor;
    EIndeoCodec codec("Capture codec");
    EVelmoraVideoCapturer capturer;
    EXPECT_EQ(NameInGraph(converter), "Color space converter");
    EXPECT_EQ(NameInGraph(renderer), "Video renderer");
    EXPECT_EQ(NameInGraph(decompressor), "AVI Decompressor");
    EXPECT_EQ(NameInGraph(codec), "Capture codec");
    EXPECT_EQ(NameInGraph(capturer), "Kavlo 400 video capturer");
    // The codec's name comes from its constructor; without one FilterName is null, not an empty
    // string.
    EIndeoCodec unnamed;
    EXPECT_EQ(unnamed.FilterName(), nullptr);
}

TEST_F(CaptureWrappers, CodecIsMadeOnlyWithItsSetting) {
    settings->SetUseIndeo(FALSE);
    EIndeoCodec codec("Capture codec");
    EXPECT_EQ(codec.Create(builder), 0);
    EXPECT_TRUE(codec.IsEmpty());
}

TEST_F(CaptureWrappers, SharedCapturerIsMadeOnceAndBindsTheBoxDevice) {
    // The driver starts disabled and the box is asked for first, so that the checks after the bind
    // show both states being changed.
    DWORD disabled = 1;
    WriteValue(kDriverKey, "Disabled", REG_DWORD, &disabled, sizeof disabled);
    hardware.GetKestor();
    ASSERT_EQ(GetVideoCapturer(), nullptr);
    {
        VideoCapturerHolder first;
        VideoCapturerHolder second;
        ASSERT_NE(first.Get(), nullptr);
        EXPECT_EQ(second.Get(), first.Get());
        EXPECT_EQ(GetVideoCapturer(), first.Get());

        // Binding fills the wrapper the holders already share instead of replacing it.
        ASSERT_EQ(BindVideoCapturer(), 1);
        EXPECT_EQ(GetVideoCapturer(), first.Get());
        EXPECT_FALSE(first.Get()->IsEmpty());
        // The box was closed for the driver, which was re-enabled (a disabled driver is not
        // listed) and took the one-shot hand-over when it opened.
        EXPECT_FALSE(hardware.m_bKestorOpen);
        // -1 here means that the Disabled value was removed, not set to 0.
        EXPECT_EQ(ReadDword(kDriverKey, "Disabled"), -1);
        // 0 shows that the hand-over value was written and then used up; had it never been
        // written, this would read -1.
        EXPECT_EQ(ReadDword(kMixerKey, "Open from Zandor"), 0);
        IBaseFilter* bound = first.Get()->Get();
        // Bound once: a capture graph takes the same device.
        ASSERT_EQ(first.Get()->Create(builder), 1);
        EXPECT_EQ(first.Get()->Get(), bound);
        EXPECT_EQ(first.Get()->QueryName(), "Kavlo 400 video capturer");
        IBaseFilter* found = nullptr;
        ASSERT_EQ(graph->FindFilterByName(u"Kavlo 400 video capturer", &found), S_OK);
        EXPECT_EQ(found, bound);
        found->Release();
        // The graph keeps its own reference to a filter added to it, so the device is taken out
        // before the holders end.
        graph->RemoveFilter(bound);
    }
    // The holders' end deleted it; binding again makes a new one.
    EXPECT_EQ(GetVideoCapturer(), nullptr);
    // A bind without a holder makes the wrapper too, and it then lasts until ReleaseVideoCapturer.
    EXPECT_EQ(BindVideoCapturer(), 1);
    ASSERT_NE(GetVideoCapturer(), nullptr);
    EXPECT_FALSE(GetVideoCapturer()->IsEmpty());
    ReleaseVideoCapturer();
    EXPECT_EQ(GetVideoCapturer(), nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CaptureWrappers, MissingDeviceWarnsOncePerRun) {
    DriverName("No such capture device");
    VideoCapturerHolder holder;
    size_t mark = Mark();
    EXPECT_EQ(holder.Get()->Bind(), 0);
    EXPECT_EQ(BindVideoCapturer(), 0);
    EXPECT_TRUE(holder.Get()->IsEmpty());
    // Both attempts are traced, but only the first one shows a box.
    EXPECT_EQ(LogSince(mark), "Can't find No such capture device\nCan't find No such capture device\n");
    EXPECT_EQ(boxes.size(), 1u);
    // The device was not found, so the hand-over value was not even written.
    EXPECT_EQ(ReadDword(kMixerKey, "Open from Zandor"), -1);
    EXPECT_EQ(holder.Get()->Create(builder), 0);
    EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace

TEST_F(CaptureWrappers, DeviceThatWillNotBindTouchesTheBoxAndWarnsOnce) {
    const char broken[] = "System\\CurrentControlSet\\Control\\MediaResources\\MSVIDEO\\msvideo.gone";
    // A device that is listed but cannot be bound, unlike the missing one above. The sizes include
    // the NUL: 12 characters and 1 make 13, and 8 and 1 make 9 for the driver.
    WriteValue(broken, "FriendlyName", REG_SZ, "Gone capture", 13);
    WriteValue(broken, "Driver", REG_SZ, "gone.drv", 9);
    DriverName("Gone capture");
    size_t mark = Mark();
    EXPECT_EQ(BindVideoCapturer(), 0);
    EXPECT_EQ(BindVideoCapturer(), 0);
    const std::string failed = "FAILED 800401e5: Bind IBaseFilter\n  Unknown error 0x800401E5.\n";
    EXPECT_EQ(LogSince(mark), failed + "Can't bind 'Gone capture'\n" + failed + "Can't bind 'Gone capture'\n");
    // The box is touched at each of the two attempts, while the warning comes once.
    EXPECT_EQ(hardware.m_nKestorTouches, 2);
    EXPECT_EQ(boxes.size(), 1u);
    // The failed bind leaves an empty wrapper behind rather than none; TearDown releases it.
    EXPECT_TRUE(GetVideoCapturer()->IsEmpty());
}
