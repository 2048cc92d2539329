#include "Catalogue.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>

#include "plat/CodePage.h"
#include "plat/Com.h"
#include "uuids.h"
#include "windows.h"

namespace {
std::mutex g_lock;
std::vector<plat::dshow::CatalogueEntry>& Entries() {
    static auto* e = new std::vector<plat::dshow::CatalogueEntry>{
        {CLSID_VideoRenderer, u"Video Renderer", plat::dshow::FilterRole::Renderer, 0x00800001, {}},
        {CLSID_AudioRender, u"Audio Renderer", plat::dshow::FilterRole::Renderer, 0x00800000, {}},
        {CLSID_AVIMIDIRender, u"MIDI Renderer", plat::dshow::FilterRole::Renderer, 0x00800000, {}},
        // A file is a byte stream; what it holds decides the parser that takes it.
        {CLSID_AsyncReader, u"File Source (Async.)", plat::dshow::FilterRole::Source, 0x00400000,
         {".avi", ".wav", ".mid", ".rmi"}},
        {CLSID_AviSplitter, u"AVI Splitter", plat::dshow::FilterRole::Converter, 0x00600000, {}},
        {CLSID_WAVEParser, u"Wave Parser", plat::dshow::FilterRole::Converter, 0x00400000, {}},
        {CLSID_MIDIParser, u"MIDI Parser", plat::dshow::FilterRole::Converter, 0x00400000, {}},
        {CLSID_AVIDec, u"AVI Decompressor", plat::dshow::FilterRole::Converter, 0x00600000, {}},
        {CLSID_Colour, u"Color Space Converter", plat::dshow::FilterRole::Converter, 0x00400001, {}},
    };
    return *e;
}
std::vector<plat::dshow::Device>& DeviceList() {
    static auto* d = new std::vector<plat::dshow::Device>;
    return *d;
}
}  // namespace

namespace plat::dshow {

void RegisterFilter(const CatalogueEntry& entry) {
    std::lock_guard g(g_lock);
    auto& e = Entries();
    e.erase(std::remove_if(e.begin(), e.end(), [&](const CatalogueEntry& x) { return x.clsid == entry.clsid; }), e.end());
    e.push_back(entry);
}

void UnregisterFilter(REFCLSID clsid) {
    std::lock_guard g(g_lock);
    auto& e = Entries();
    e.erase(std::remove_if(e.begin(), e.end(), [&](const CatalogueEntry& x) { return x.clsid == clsid; }), e.end());
}

std::vector<CatalogueEntry> Catalogue() {
    std::lock_guard g(g_lock);
    auto e = Entries();
    std::stable_sort(e.begin(), e.end(), [](const CatalogueEntry& a, const CatalogueEntry& b) { return a.merit > b.merit; });
    return e;
}

static void EraseDevice(REFGUID category, const std::u16string& friendlyName) {
    auto& d = DeviceList();
    d.erase(std::remove_if(d.begin(), d.end(),
                           [&](const Device& x) { return x.category == category && x.friendlyName == friendlyName; }),
            d.end());
}

void RegisterDevice(const Device& device) {
    std::lock_guard g(g_lock);
    EraseDevice(device.category, device.friendlyName);
    DeviceList().push_back(device);
}

void UnregisterDevice(REFGUID category, const std::u16string& friendlyName) {
    std::lock_guard g(g_lock);
    EraseDevice(category, friendlyName);
}

// Renderers hash every sample they take, so the bytes go eight at a time in four independent
// lanes. Each step is one-to-one in the lane's state, so two inputs that differ in one word never
// meet.
uint64_t HashBytes(const BYTE* data, size_t length) {
    constexpr uint64_t kOdd1 = 0x9E3779B185EBCA87ull, kOdd2 = 0xC2B2AE3D27D4EB4Full;
    const auto step = [](uint64_t lane, uint64_t word) { return std::rotl(lane + word * kOdd2, 31) * kOdd1; };
    const auto word = [](const BYTE* p) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    uint64_t lanes[4] = {kOdd1 + kOdd2, kOdd2, 0, 0 - kOdd1};
    size_t i = 0;
    for (; i + 32 <= length; i += 32)
        for (int k = 0; k < 4; ++k)
            lanes[k] = step(lanes[k], word(data + i + 8 * k));
    uint64_t h = std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) + std::rotl(lanes[3], 18);
    h = step(h, length);
    for (; i + 8 <= length; i += 8)
        h = step(h, word(data + i));
    for (; i < length; ++i)
        h = step(h, uint64_t(data[i]) + 1);
    // Every bit of the end result depends on every bit of the state.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

}  // namespace plat::dshow

namespace dshow_impl {
namespace {

const char kCaptureDrivers[] = "System\\CurrentControlSet\\Control\\MediaResources\\MSVIDEO";

std::string ReadText(HKEY key, const char* name) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ || size == 0 ||
        size > 1024)
        return {};
    std::string text(size, '\0');
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
        return {};
    text.resize(std::min<size_t>(size, text.size()));
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

bool IsDisabled(HKEY key) {
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueExA(key, "Disabled", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
        return false;
    return type != REG_DWORD || value != 0;
}

// The machine's video capture drivers, in the order of their keys.
std::vector<plat::dshow::Device> CaptureDrivers() {
    std::vector<plat::dshow::Device> out;
    HKEY drivers = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCaptureDrivers, 0, KEY_READ, &drivers) != ERROR_SUCCESS)
        return out;
    char name[256];
    for (DWORD i = 0; RegEnumKeyA(drivers, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(drivers, name, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        const std::string friendly = ReadText(key, "FriendlyName"), module = ReadText(key, "Driver");
        if (!friendly.empty() && !module.empty() && !IsDisabled(key))
            out.push_back({CLSID_VideoInputDeviceCategory, plat::AnsiToWide(friendly), CLSID_VfwCapture, module});
        RegCloseKey(key);
    }
    RegCloseKey(drivers);
    return out;
}

}  // namespace

std::vector<plat::dshow::Device> DevicesOf(REFGUID category) {
    std::vector<plat::dshow::Device> out;
    if (category == CLSID_VideoCompressorCategory)
        out = InstalledVideoCompressors();
    {
        std::lock_guard g(g_lock);
        for (const auto& d : DeviceList())
            if (d.category == category)
                out.push_back(d);
    }
    if (category == CLSID_VideoInputDeviceCategory)
        for (auto& d : CaptureDrivers())
            out.push_back(std::move(d));
    if (category == CLSID_AudioInputDeviceCategory)
        for (auto& d : AudioInputDevices())
            out.push_back(std::move(d));
    return out;
}
}  // namespace dshow_impl
