// The multimedia header first: its four-character macro is the one every picture header uses.
#include <mmsystem.h>

#include "media/VfwFile.h"


#include <algorithm>
#include <cstdint>
#include <cstring>

#include "model/DrawDib.h"
#include "shell/MessageLog.h"

IMPLEMENT_SERIAL(VfwFile, MediaFile, VERSIONABLE_SCHEMA | 1)

namespace {

// Picture rates a movie's frames can count: at the slowest one picture stands for 3000 frames
// (one every 100 seconds); a thousand a second is beyond any real file.
constexpr double kLowestRate = 0.01;
constexpr double kHighestRate = 1000.0;

// Room for a header with a full colour table or bit-field masks, so that a short format from a
// file never lets the colour table be read past its end.
constexpr size_t kLargestInfo = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) + 3 * sizeof(DWORD);

// An owned picture made of a header (with its colour table) and bits. The bits are cut or padded
// with zeros to what the header describes; a compressed picture's size is the bytes there are.
RefPtr<Dib> DibFromParts(const BYTE* info, size_t infoBytes, const BYTE* bits, size_t bitsBytes) {
    if (infoBytes < sizeof(BITMAPINFOHEADER))
        return RefPtr<Dib>();
    std::vector<BYTE> header(std::max(infoBytes, kLargestInfo), 0);
    std::memcpy(header.data(), info, infoBytes);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    if (h->biCompression != BI_RGB && h->biCompression != BI_BITFIELDS)
        h->biSizeImage = static_cast<DWORD>(bitsBytes);
    Dib probe(reinterpret_cast<BITMAPINFO*>(header.data()), header.data() + kLargestInfo);
    size_t infoSize = static_cast<size_t>(std::max(probe.InfoSize(), 0));
    size_t imageSize = probe.ImageSize();
    if (infoSize > header.size() || imageSize > (1u << 28))
        return RefPtr<Dib>();
    CMemFile memory;
    memory.Write(header.data(), static_cast<UINT>(infoSize));
    size_t copied = std::min(bitsBytes, imageSize);
    if (copied)
        memory.Write(bits, static_cast<UINT>(copied));
    if (imageSize > copied) {
        std::vector<BYTE> zeros(imageSize - copied, 0);
        memory.Write(zeros.data(), static_cast<UINT>(zeros.size()));
    }
    memory.SeekToBegin();
    RefPtr<Dib> dib(new Dib);
    try {
        CArchive archive(&memory, CArchive::load);
        dib->LoadFromArchive(archive);
        archive.Close();
    } catch (CException* e) {
        e->Delete();
        return RefPtr<Dib>();
    }
    return dib;
}

}  // namespace

VfwFile::VfwFile() = default;

VfwFile::VfwFile(const VfwFile& other) : MediaFile() {
    Open(other.m_name, other.m_nStreamType, other.m_nStreamIndex);
}

VfwFile::VfwFile(const CString& name, UINT type, int index) { Open(name, type, index); }

VfwFile::~VfwFile() { VfwFile::Close(); }

MediaFile* VfwFile::Clone() { return new VfwFile(m_name, m_nStreamType, m_nStreamIndex); }

int VfwFile::Open(const CString& name, UINT type, int index) {
    Close();
    m_name = name;
    m_nStreamType = type;
    m_nStreamIndex = index;
    if (name.IsEmpty())
        return 0;
    if (AVIFileOpenA(&m_pFile, name, OF_READ | OF_SHARE_DENY_WRITE, nullptr) != 0) {
        m_pFile = nullptr;
        LogMessage("VfwFile: can't open %s\n", static_cast<const char*>(name));
        return 0;
    }
    DWORD kind;
    if (type == 0)
        kind = streamtypeVIDEO;
    else if (type == 1)
        kind = streamtypeAUDIO;
    else
        return 0;
    if (AVIFileGetStream(m_pFile, &m_pStream, kind, index) != 0) {
        m_pStream = nullptr;
        LogMessage("VfwFile: can't open stream %s\n", static_cast<const char*>(name));
        return 0;
    }
    if (AVIStreamInfoA(m_pStream, &m_info, sizeof m_info) != 0) {
        std::memset(&m_info, 0, sizeof m_info);
        LogMessage("VfwFile: can't get stream info %s\n", static_cast<const char*>(name));
        return 0;
    }
    if (type == 0 && !PicturesReadable())
        return 0;
    m_bOpen = 1;
    return 1;
}

// A picture stream is refused when it opens, with the reason, rather than at every frame asked
// of it: a rate the editor's times cannot count in, or pictures no decompressor reads or larger
// than the stream's data can hold.
BOOL VfwFile::PicturesReadable() {
    const char* name = m_name;
    const double rate = GetRate();
    if (!(rate >= kLowestRate && rate <= kHighestRate)) {
        LogMessage("VfwFile: %s shows %g pictures a second; only %g to %g can be played\n", name, rate, kLowestRate,
                   kHighestRate);
        return FALSE;
    }
    // A stream cut short before its first picture holds none to read: it opens, empty, and its
    // users see its length.
    if (AVIStreamLength(m_pStream) <= 0)
        return TRUE;
    PGETFRAME probe = AVIStreamGetFrameOpen(m_pStream, nullptr);
    if (!probe) {
        BITMAPINFOHEADER header = {};
        LONG size = sizeof header;
        AVIStreamReadFormat(m_pStream, At(0), &header, &size);
        const DWORD code = header.biCompression;
        const CString kind = code == BI_RGB ? CString("RGB")
                                            : CString(static_cast<char>(code)) + static_cast<char>(code >> 8) +
                                                  static_cast<char>(code >> 16) + static_cast<char>(code >> 24);
        LogMessage("VfwFile: the %ldx%ld %s pictures of %s cannot be read\n", static_cast<long>(header.biWidth),
                   static_cast<long>(header.biHeight), static_cast<const char*>(kind), name);
        return FALSE;
    }
    AVIStreamGetFrameClose(probe);
    return TRUE;
}

void VfwFile::Close() {
    if (m_pFrameReader)
        AVIStreamGetFrameClose(m_pFrameReader);
    m_pFrameReader = nullptr;
    m_bNoFrameReader = FALSE;
    if (m_pStream)
        AVIStreamRelease(m_pStream);
    m_pStream = nullptr;
    if (m_pFile)
        AVIFileRelease(m_pFile);
    m_pFile = nullptr;
    std::memset(&m_info, 0, sizeof m_info);
    m_pDrawer.reset();
    m_waveFormat.clear();
    m_sampleBuffer.clear();
    m_formatBuffer.clear();
    MediaFile::Close();
}

LONG VfwFile::At(int sample) const {
    // In 64 bits: a position past the last the platform counts is refused by it, not wrapped.
    const int64_t at = static_cast<int64_t>(m_info.dwStart) + sample;
    return static_cast<LONG>(std::clamp<int64_t>(at, INT32_MIN, INT32_MAX));
}

double VfwFile::GetRate() const {
    return m_info.dwScale ? static_cast<double>(m_info.dwRate) / static_cast<double>(m_info.dwScale) : 0.0;
}

RefPtr<Dib> VfwFile::GetFrame(int frame, BITMAPINFOHEADER* wanted) {
    if (!m_pStream)
        return RefPtr<Dib>();
    if (!m_pFrameReader) {
        // A reader that could not be opened is not asked for again until the file is: each try
        // may size a picture.
        if (m_bNoFrameReader)
            return RefPtr<Dib>();
        m_pFrameReader = AVIStreamGetFrameOpen(m_pStream, wanted);
        if (!m_pFrameReader) {
            m_bNoFrameReader = TRUE;
            LogMessage("VfwFile::AVIStreamGetFrameOpen failed\n");
            return RefPtr<Dib>();
        }
    }
    auto* packed = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(m_pFrameReader, At(frame)));
    if (!packed) {
        LogMessage("VfwFile::GetFrame failed\n");
        return RefPtr<Dib>();
    }
    // The reader's own picture: its header tells where the bits start and how many there are.
    Dib view(reinterpret_cast<BITMAPINFO*>(packed), nullptr);
    size_t infoSize = static_cast<size_t>(std::max(view.InfoSize(), 0));
    return DibFromParts(reinterpret_cast<const BYTE*>(packed), infoSize,
                        reinterpret_cast<const BYTE*>(packed) + infoSize, view.ImageSize());
}

BITMAPINFO* VfwFile::ReadFormat(int frame) {
    LONG size = 0;
    if (!m_pStream || AVIStreamReadFormat(m_pStream, At(frame), nullptr, &size) != 0 || size <= 0) {
        LogMessage("VfwFile::AVIStreamReadFormat failed\n");
        return nullptr;
    }
    std::vector<BYTE> format(static_cast<size_t>(size));
    if (AVIStreamReadFormat(m_pStream, At(frame), format.data(), &size) != 0) {
        LogMessage("VfwFile::AVIStreamReadFormat failed\n");
        return nullptr;
    }
    format.resize(static_cast<size_t>(std::max<LONG>(size, 0)));
    // Only grows; the zeros after a short format keep any colour-table read inside the buffer.
    if (m_formatBuffer.size() < std::max(format.size(), kLargestInfo))
        m_formatBuffer.resize(std::max(format.size(), kLargestInfo));
    std::fill(m_formatBuffer.begin(), m_formatBuffer.end(), 0);
    std::copy(format.begin(), format.end(), m_formatBuffer.begin());
    m_formatBytes = format.size();
    return reinterpret_cast<BITMAPINFO*>(m_formatBuffer.data());
}

RefPtr<Dib> VfwFile::GetRawFrame(int frame) {
    BITMAPINFO* format = ReadFormat(frame);
    if (!format)
        return RefPtr<Dib>();
    LONG size = 0;
    if (AVIStreamSampleSize(m_pStream, At(frame), &size) != 0 || size < 0) {
        LogMessage("VfwFile::AVIStreamSampleSize failed\n");
        return RefPtr<Dib>();
    }
    if (m_sampleBuffer.size() < static_cast<size_t>(size))
        m_sampleBuffer.resize(static_cast<size_t>(size));
    int read = size ? Read(frame, 1, m_sampleBuffer.data(), size) : 0;
    if (size && read != 1)
        return RefPtr<Dib>();
    return DibFromParts(m_formatBuffer.data(), std::max(m_formatBytes, sizeof(BITMAPINFOHEADER)),
                        m_sampleBuffer.data(), static_cast<size_t>(size));
}

BOOL VfwFile::Draw(CDC* dc, const RECT& rect, Timecode position) {
    RefPtr<Dib> frame = GetFrameAtTime(position, nullptr);
    if (!frame || frame->IsEmpty())
        return FALSE;
    if (!m_pDrawer)
        m_pDrawer = std::make_unique<DrawDib>();
    RECT source = {0, 0, frame->Width(), frame->Height()};
    return m_pDrawer->Draw(dc, rect, frame->GetHeader(), frame->GetBits(), source, DDF_BACKGROUNDPAL);
}

WAVEFORMATEX* VfwFile::GetWaveFormat() {
    if (m_nStreamType != 1 || !m_pStream)
        return nullptr;
    if (m_waveFormat.empty()) {
        LONG size = 0;
        if (AVIStreamReadFormat(m_pStream, At(0), nullptr, &size) != 0 || size <= 0) {
            LogMessage("VfwFile::GetWaveFormatEx() couldn't get size of WAVEFORMATEX?\n");
            return nullptr;
        }
        // At least a whole record, so that every field may be read.
        std::vector<BYTE> format(std::max<size_t>(static_cast<size_t>(size), sizeof(WAVEFORMATEX)), 0);
        if (AVIStreamReadFormat(m_pStream, At(0), format.data(), &size) != 0) {
            LogMessage("VfwFile::GetWaveFormatEx() couldn't read WAVEFORMATEX?\n");
            return nullptr;
        }
        // The extra bytes a record claims are only those the stream's format holds: readers of the
        // record copy and read as many as it says.
        auto* record = reinterpret_cast<WAVEFORMATEX*>(format.data());
        record->cbSize = static_cast<WORD>(std::min<size_t>(record->cbSize, format.size() - sizeof(WAVEFORMATEX)));
        m_waveFormat = std::move(format);
    }
    return reinterpret_cast<WAVEFORMATEX*>(m_waveFormat.data());
}

int VfwFile::Read(int position, int count, void* buffer, int size) {
    LONG bytes = 0, samples = 0;
    if (!m_pStream || AVIStreamRead(m_pStream, At(position), count, buffer, size, &bytes, &samples) != 0) {
        LogMessage("VfwFile::Read failed, pos: %d, count: %d\n", position, count);
        return 0;
    }
    return static_cast<int>(samples);
}

int VfwFile::ReadSource(int offset, void* buffer, int count) {
    const WAVEFORMATEX* format = GetWaveFormat();
    int align = format ? format->nBlockAlign : 0;
    if (align <= 0 || offset < 0 || count < 0)
        return 0;
    int position = offset / align, samples = count / align;
    // A file's sound may end a little before its pictures (a capture stops its sound first): a
    // clip played to its last picture then asks past the sound's end, where there is nothing to
    // read and nothing has failed.
    if (m_pStream && position >= AVIStreamLength(m_pStream))
        return 0;
    LONG bytes = 0, read = 0;
    if (AVIStreamRead(m_pStream, At(position), samples, buffer, count, &bytes, &read) != 0) {
        LogMessage("VfwFile::Read failed, pos: %d, count: %d\n", position, samples);
        return 0;
    }
    return static_cast<int>(bytes);
}
