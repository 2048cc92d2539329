// The WAVE parser: the "fmt " and "data" chunks of a RIFF WAVE file as one audio stream.
#include <cstring>

#include "Parser.h"
#include "mmsystem.h"
#include "plat/Com.h"

namespace dshow_impl {
namespace {

// Put together byte by byte, so the pointer needs no alignment and the host's byte order does not
// matter.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
// Uses the same byte order as Le32, so a chunk id read from the file compares directly: "RIFF" is
// 0x46464952 both ways.
constexpr uint32_t Code(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
// Bounds the memory that a damaged "fmt " size can ask for.
constexpr uint32_t kMaxFormat = 1 << 16;

class WaveParser final : public ParserFilter {
public:
    explicit WaveParser(LPUNKNOWN pUnk) : ParserFilter("WAVE parser", pUnk, CLSID_WAVEParser) {}
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* f = new (std::nothrow) WaveParser(pUnk);
        if (!f && phr)
            *phr = E_OUTOFMEMORY;
        return f;
    }

    const GUID& FileSubtype() const override { return MEDIASUBTYPE_WAVE; }

    // Walks the chunks, keeping the first "fmt " and the first "data" in either order and passing
    // over others. The track is added only at the end, so a failure leaves the list untouched.
    HRESULT Parse(IAsyncReader* reader, uint64_t length, std::vector<Track>* tracks) override {
        uint8_t h[12];
        if (length < 12 || !ReadExactly(reader, 0, h, 12) || Le32(h) != Code('R', 'I', 'F', 'F') ||
            Le32(h + 8) != Code('W', 'A', 'V', 'E'))
            return VFW_E_INVALID_FILE_FORMAT;
        // The RIFF's own size, but never past the file.
        const uint64_t end = std::min<uint64_t>(length, uint64_t(Le32(h + 4)) + 8);
        std::vector<uint8_t> format;
        uint64_t dataAt = 0, dataSize = 0;
        bool haveData = false;
        // Room for a whole chunk header is required, which also keeps end - data below from going
        // under zero.
        for (uint64_t at = 12; at + 8 <= end;) {
            uint8_t c[8];
            if (!ReadExactly(reader, at, c, 8))
                return VFW_E_INVALID_FILE_FORMAT;
            const uint32_t id = Le32(c), size = Le32(c + 4);
            const uint64_t data = at + 8;
            // A data chunk that claims more than is there (a recording cut short) keeps what is.
            const uint64_t have = std::min<uint64_t>(size, end - data);
            if (id == Code('f', 'm', 't', ' ') && format.empty()) {
                if (have < sizeof(PCMWAVEFORMAT) || have > kMaxFormat)
                    return VFW_E_INVALID_FILE_FORMAT;
                format.resize(size_t(have));
                if (!ReadExactly(reader, data, format.data(), uint32_t(have)))
                    return VFW_E_INVALID_FILE_FORMAT;
            } else if (id == Code('d', 'a', 't', 'a') && !haveData) {
                dataAt = data, dataSize = have, haveData = true;
            }
            // Chunks are padded to an even length: one at 12 with size 5 has data at 20, and the
            // next starts at 26. The claimed size is used, so an overlong chunk ends the walk.
            at = data + size + (size & 1);
        }
        if (format.empty() || !haveData)
            return VFW_E_INVALID_FILE_FORMAT;
        WAVEFORMATEX wfx{};
        // A 16-byte PCM format has no cbSize; the zeroed struct then supplies 0.
        std::memcpy(&wfx, format.data(), std::min(format.size(), sizeof wfx));
        // Extra bytes are limited to those present: a 40-byte chunk claiming 65535 gives 40 - 18 =
        // 22, and cbSize is corrected to match.
        const size_t extra = format.size() > sizeof wfx ? std::min<size_t>(wfx.cbSize, format.size() - sizeof wfx) : 0;
        wfx.cbSize = WORD(extra);
        // A zero block size would divide by zero below.
        if (wfx.nBlockAlign == 0 || wfx.nChannels == 0 || wfx.nSamplesPerSec == 0)
            return VFW_E_INVALID_FILE_FORMAT;
        Track t;
        t.name = u"output";
        t.sampleSize = wfx.nBlockAlign;
        if (wfx.wFormatTag == WAVE_FORMAT_PCM) {
            // One sample is one block, and rate / scale is blocks per second: 44100 / 1 for PCM at
            // 44100 Hz, or 8000 / 256 = 31.25 for a compressed format of 8000 bytes per second in
            // 256-byte blocks.
            t.rate = wfx.nSamplesPerSec;
            t.scale = 1;
        } else {
            if (wfx.nAvgBytesPerSec == 0)
                return VFW_E_INVALID_FILE_FORMAT;
            t.rate = wfx.nAvgBytesPerSec;
            t.scale = wfx.nBlockAlign;
        }
        // In pieces a reader can take at once.
        for (uint64_t left = dataSize - dataSize % wfx.nBlockAlign, at = dataAt; left;) {
            const auto n = uint32_t(std::min<uint64_t>(left, 1u << 30));
            t.Add(at, n, true);
            at += n, left -= n;
        }
        t.type.SetType(&MEDIATYPE_Audio);
        const GUID sub = FourccSubtype(wfx.wFormatTag);
        t.type.SetSubtype(&sub);
        t.type.SetFormatType(&FORMAT_WaveFormatEx);
        BYTE* f = t.type.AllocFormatBuffer(ULONG(sizeof wfx + extra));
        if (!f)
            return E_OUTOFMEMORY;
        // The fixed part comes from wfx, for its corrected cbSize; the extra bytes come straight
        // from the file.
        std::memcpy(f, &wfx, sizeof wfx);
        std::memcpy(f + sizeof wfx, format.data() + sizeof wfx, extra);
        t.type.SetSampleSize(wfx.nBlockAlign);
        tracks->push_back(std::move(t));
        return S_OK;
    }
};

plat::com::ClassRegistration g_waveParserClass(CLSID_WAVEParser, &WaveParser::CreateInstance);

}  // namespace
}  // namespace dshow_impl
