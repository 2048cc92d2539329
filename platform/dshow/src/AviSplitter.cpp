// The AVI splitter: the file's video and audio streams, one output pin each, read through the
// AVI reader's header and index parsing from the file source.
#include <cstring>

#include "Parser.h"
#include "amvideo.h"
#include "mmsystem.h"
#include "plat/AviIndex.h"
#include "plat/Com.h"

namespace dshow_impl {
namespace {

// Adapts the AVI parser's read callback to the source pin: the context is the IAsyncReader that
// Parse passes in beside this function.
bool ReadThroughSource(void* context, uint64_t offset, void* buffer, uint32_t bytes) {
    return ReadExactly(static_cast<IAsyncReader*>(context), offset, buffer, bytes);
}

std::u16string StreamName(int n) {
    std::u16string name = u"Stream 00";
    // Overwrites the two zeros at indexes 7 and 8 in place, so n = 7 gives "Stream 07" and n = 12
    // gives "Stream 12".
    name[7] = char16_t(u'0' + n / 10 % 10);
    name[8] = char16_t(u'0' + n % 10);
    return name;
}

// VIDEOINFO from the stream's bitmap header and colour table.
bool VideoTrack(const avi::Stream& s, Track* t) {
    if (s.format.size() < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER bih;
    std::memcpy(&bih, s.format.data(), sizeof bih);
    // A negative height means a top-down bitmap and is allowed, so height is bounded on both sides
    // while width must be positive.
    if (bih.biWidth <= 0 || bih.biHeight == 0 || bih.biWidth > 32768 || bih.biHeight > 32768 || bih.biHeight < -32768)
        return false;
    // No pin, and so no buffers the size of its pictures, for pictures no sample could hold.
    if (!avi::PicturesFit(bih, s.largest))
        return false;
    // Whatever follows the 40-byte header (palette or bit masks) is kept, capped at the room a
    // VIDEOINFO has for it. A 1064-byte format gives 1024 extra bytes, a full 256-colour palette.
    const size_t extra = std::min<size_t>(s.format.size() - sizeof bih, sizeof(VIDEOINFO) - sizeof(VIDEOINFOHEADER));
    CMediaType& mt = t->type;
    mt.SetType(&MEDIATYPE_Video);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(ULONG(sizeof(VIDEOINFOHEADER) + extra)));
    if (!vih)
        return false;
    std::memset(vih, 0, sizeof(VIDEOINFOHEADER));
    // Relies on Parse having set the track's rate and scale before calling here. The field counts
    // 100 ns units, in which 25 frames a second is 400000.
    vih->AvgTimePerFrame = t->TimeOf(1) - t->TimeOf(0);
    vih->bmiHeader = bih;
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    std::memcpy(reinterpret_cast<BYTE*>(vih) + sizeof(VIDEOINFOHEADER), s.format.data() + sizeof bih, extra);
    mt.SetFormatType(&FORMAT_VideoInfo);
    if (bih.biCompression == BI_RGB || bih.biCompression == BI_BITFIELDS) {
        const GUID sub = GetBitmapSubtype(&vih->bmiHeader);
        mt.SetSubtype(&sub);
        // Uncompressed headers may leave the image size zero, so it is worked out from the
        // dimensions. A top-down picture makes the product negative, hence the abs: 320 by -240 at
        // 24 bits is 960 * -240, stored as 230400.
        if (vih->bmiHeader.biSizeImage == 0)
            vih->bmiHeader.biSizeImage = DWORD(std::abs(LONG(DIBSIZE(vih->bmiHeader))));
        mt.SetSampleSize(vih->bmiHeader.biSizeImage);
        mt.SetTemporalCompression(FALSE);
    } else {
        // Compressed frames differ in length and may depend on earlier ones, so the type promises
        // neither a fixed size nor independent samples.
        const GUID sub = FourccSubtype(bih.biCompression);
        mt.SetSubtype(&sub);
        mt.SetVariableSize();
        mt.SetTemporalCompression(TRUE);
    }
    return true;
}

bool AudioTrack(const avi::Stream& s, Track* t) {
    if (s.format.size() < sizeof(PCMWAVEFORMAT))
        return false;
    WAVEFORMATEX wfx{};
    std::memcpy(&wfx, s.format.data(), std::min(s.format.size(), sizeof wfx));
    // A 16-byte PCMWAVEFORMAT has no cbSize, and a 17-byte format would have copied only half of
    // it, so the field counts only when wholly present.
    if (s.format.size() < sizeof wfx)
        wfx.cbSize = 0;
    // The extra bytes are limited both by what cbSize claims and by what the file holds: cbSize 22
    // in a 30-byte format leaves 12. The corrected count goes back into cbSize so the type agrees
    // with its own length.
    const size_t extra = s.format.size() > sizeof wfx ? std::min<size_t>(wfx.cbSize, s.format.size() - sizeof wfx) : 0;
    wfx.cbSize = WORD(extra);
    // Parse later divides by nBlockAlign, so a zero must be refused here.
    if (wfx.nBlockAlign == 0 || wfx.nChannels == 0 || wfx.nSamplesPerSec == 0)
        return false;
    CMediaType& mt = t->type;
    mt.SetType(&MEDIATYPE_Audio);
    const GUID sub = FourccSubtype(wfx.wFormatTag);
    mt.SetSubtype(&sub);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    BYTE* f = mt.AllocFormatBuffer(ULONG(sizeof wfx + extra));
    if (!f)
        return false;
    std::memcpy(f, &wfx, sizeof wfx);
    std::memcpy(f + sizeof wfx, s.format.data() + sizeof wfx, extra);
    mt.SetSampleSize(wfx.nBlockAlign);
    return true;
}

class AviSplitter final : public ParserFilter {
public:
    explicit AviSplitter(LPUNKNOWN pUnk) : ParserFilter("AVI splitter", pUnk, CLSID_AviSplitter) {}
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* f = new (std::nothrow) AviSplitter(pUnk);
        if (!f && phr)
            *phr = E_OUTOFMEMORY;
        return f;
    }

    const GUID& FileSubtype() const override { return MEDIASUBTYPE_Avi; }

    HRESULT Parse(IAsyncReader* reader, uint64_t length, std::vector<Track>* tracks) override {
        avi::Parsed parsed;
        if (FAILED(avi::Parse(&ReadThroughSource, reader, length, &parsed)))
            return VFW_E_INVALID_FILE_FORMAT;
        int n = 0;
        for (const avi::Stream& s : parsed.streams) {
            Track t;
            // The number is taken before any stream is skipped, so a name reflects the stream's
            // position in the file, not among the output pins.
            t.name = StreamName(n++);
            t.rate = s.info.dwRate;
            t.scale = s.info.dwScale ? s.info.dwScale : 1;
            t.sampleSize = s.info.dwSampleSize;
            t.first = s.info.dwStart;
            if (t.rate == 0)
                continue;
            // The chunks go in before the type is built, and a stream whose type is then refused
            // is dropped along with them.
            for (const avi::Chunk& c : s.chunks)
                t.Add(c.offset, c.size, (c.flags & AVIIF_KEYFRAME) != 0);
            bool ok = false;
            if (s.info.fccType == streamtypeVIDEO) {
                t.sampleSize = 0;  // a frame a chunk
                ok = VideoTrack(s, &t);
            } else if (s.info.fccType == streamtypeAUDIO) {
                ok = AudioTrack(s, &t);
                // Fixed-size audio goes in whole blocks.
                if (ok && t.sampleSize) {
                    // AudioTrack has just stored a WAVEFORMATEX as the format block, which makes
                    // the cast valid. With a block of 4, a sample size of 8 passes and 6 drops the
                    // stream.
                    const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(t.type.Format());
                    if (t.sampleSize % wfx->nBlockAlign)
                        ok = false;
                }
            }
            if (ok)
                tracks->push_back(std::move(t));
        }
        // Unusable streams are left out without failing the file, so success can come with no
        // tracks added.
        return S_OK;
    }
};

plat::com::ClassRegistration g_aviSplitterClass(CLSID_AviSplitter, &AviSplitter::CreateInstance);

}  // namespace
}  // namespace dshow_impl
