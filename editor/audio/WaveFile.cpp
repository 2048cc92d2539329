/*
 * Opens RIFF waveform files through the platform's multimedia I/O and hands out their sample
 * bytes. Open resets the object, gets a handle and lets Parse walk the chunks; Parse fills in the
 * format record, the place and size of the sample data, and the length in sample frames.
 * ReadSource depends on those fields and seeks before it reads, so callers may ask for offsets in
 * any order. A failed Parse leads back to Close, which releases the handle and zeroes the offset,
 * size and length.
 */
#include "audio/WaveFile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "shell/MessageLog.h"

IMPLEMENT_SERIAL(WaveFile, MediaFile, VERSIONABLE_SCHEMA | 1)

namespace {

constexpr DWORD kSmallestFormat = 14;
constexpr DWORD kLargestFormat = 100;
constexpr LONG kLargeBuffer = 65536;

}  // namespace

WaveFile::WaveFile() { Open(CString(), 0, 0); }

// The copy opens the file again by name, so each object owns its own handle and read position.
WaveFile::WaveFile(const WaveFile& other) : MediaFile() {
    Open(other.m_name, other.m_nStreamType, other.m_nStreamIndex);
}

WaveFile::WaveFile(const CString& name, UINT mode, int reserved) { Open(name, mode, reserved); }

WaveFile::~WaveFile() { WaveFile::Close(); }

MediaFile* WaveFile::Clone() { return new WaveFile(*this); }

double WaveFile::GetRate() const {
    return static_cast<double>(reinterpret_cast<const WAVEFORMATEX*>(m_format)->nSamplesPerSec);
}

WAVEFORMATEX* WaveFile::GetWaveFormat() { return reinterpret_cast<WAVEFORMATEX*>(m_format); }

void WaveFile::Close() {
    if (m_hFile)
        ::mmioClose(m_hFile, 0);
    m_hFile = nullptr;
    m_nDataOffset = 0;
    m_nDataSize = 0;
    m_length = 0;
    m_bFormatFound = 0;
    MediaFile::Close();
}

int WaveFile::Open(const CString& name, UINT mode, int reserved) {
    // Besides releasing an earlier handle, this zeroes the format flag, data size and length,
    // which Parse's checks for repeated chunks need to start from.
    Close();
    m_name = name;
    m_nStreamType = mode;
    m_nStreamIndex = reserved;
    if (name.IsEmpty() || mode != 1 || reserved != 0)
        return 0;
    CString path = name;
    m_hFile = ::mmioOpenA(path.GetBuffer(path.GetLength()), nullptr, MMIO_READ | MMIO_ALLOCBUF);
    path.ReleaseBuffer();
    if (!m_hFile) {
        LogMessage("WaveFile::Open %s mmioOpen failed\n", static_cast<const char*>(name));
        return 0;
    }
    if (!Parse()) {
        Close();
        LogMessage("WaveFile::Open %s Parse failed\n", static_cast<const char*>(name));
        return 0;
    }
    // Only files with more than 65536 bytes of sample data get the larger buffer. A failure here
    // is logged and the open still succeeds.
    if (m_nDataSize > static_cast<DWORD>(kLargeBuffer) &&
        ::mmioSetBuffer(m_hFile, nullptr, kLargeBuffer, 0) != MMSYSERR_NOERROR)
        LogMessage("WaveFile::Open %s mmioSetBuffer failed\n", static_cast<const char*>(name));
    m_bOpen = 1;
    return 1;
}

// Returns 1 only when a format chunk was found and the length comes out between 1 and INT_MAX
// sample frames. Chunks of other kinds are stepped over.
int WaveFile::Parse() {
    const char* name = m_name;
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    if (::mmioDescend(m_hFile, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) {
        LogMessage("WaveFile::Parse %s is not a waveform-audio file\n", name);
        return 0;
    }
    m_length = 0;
    for (;;) {
        // Remembered so that the chunk header can be read again by hand if the descend refuses it.
        const LONG at = ::mmioSeek(m_hFile, 0, SEEK_CUR);
        MMCKINFO chunk{};
        MMRESULT found = ::mmioDescend(m_hFile, &chunk, &riff, 0);
        if (found == MMIOERR_INVALIDFILE && at >= 0 && ::mmioSeek(m_hFile, at, SEEK_SET) == at) {
            // The platform refuses a chunk that claims more than its parent holds; say which.
            DWORD head[2] = {};
            if (::mmioRead(m_hFile, reinterpret_cast<HPSTR>(head), sizeof head) == sizeof head) {
                chunk.ckid = head[0];
                chunk.cksize = head[1];
                // The chunk's data follows its 8-byte header of ID and size: a header at 36 puts
                // the data at 44.
                chunk.dwDataOffset = static_cast<DWORD>(at) + 8;
                found = MMSYSERR_NOERROR;
            }
        }
        // Running out of chunks also ends here and is no error in itself; the checks after the
        // loop decide.
        if (found != MMSYSERR_NOERROR)
            break;
        // Added in 64 bits, because a size of 0xFFFFFFFF at offset 44 would wrap to 43 in 32 bits
        // and pass. A chunk may end exactly where its parent ends.
        if (static_cast<ULONGLONG>(chunk.dwDataOffset) + chunk.cksize >
            static_cast<ULONGLONG>(riff.dwDataOffset) + riff.cksize) {
            LogMessage("File: %s might be corrupt!\n", name);
            LogMessage("The RIFF chunk ID '%.081x' specifies a size greater than RIFF header allows\n",
                       static_cast<unsigned>(chunk.ckid));
            LogMessage("    parent.dwDataOffset: %d\n", static_cast<int>(riff.dwDataOffset));
            LogMessage("          parent.cksize: %d\n", static_cast<int>(riff.cksize));
            LogMessage("  subchunk.dwDataOffset: %d\n", static_cast<int>(chunk.dwDataOffset));
            LogMessage("        subchunk.cksize: %d\n", static_cast<int>(chunk.cksize));
            return 0;
        }
        if (chunk.ckid == mmioFOURCC('f', 'm', 't', ' ')) {
            if (m_bFormatFound) {
                LogMessage("WaveFile: %s has multiple format chunks?\n", name);
                return 0;
            }
            m_bFormatFound = 1;
            if (chunk.cksize < kSmallestFormat) {
                LogMessage("WaveFile: %s has format chunk of incorrect size\n", name);
                return 0;
            }
            // This limit also keeps the read below inside the 100-byte array.
            if (chunk.cksize > kLargestFormat) {
                LogMessage("WaveFile: %s has format chunk larger than expected\n", name);
                return 0;
            }
            BYTE bytes[kLargestFormat];
            if (::mmioRead(m_hFile, reinterpret_cast<HPSTR>(bytes), static_cast<LONG>(chunk.cksize)) !=
                static_cast<LONG>(chunk.cksize)) {
                LogMessage("WaveFile: could not read format chunk for file %s \n", name);
                return 0;
            }
            // Cleared first because a chunk may hold as few as 14 bytes, which end before
            // wBitsPerSample; the fields it lacks then read as zero.
            std::memset(m_format, 0, sizeof m_format);
            std::memcpy(m_format, bytes, chunk.cksize);
            // The extra bytes the record claims are only those the chunk holds: readers of the
            // record copy and read as many as it says.
            auto* record = reinterpret_cast<WAVEFORMATEX*>(m_format);
            if (chunk.cksize >= sizeof(WAVEFORMATEX))
                record->cbSize = static_cast<WORD>(std::min<DWORD>(record->cbSize, chunk.cksize - sizeof(WAVEFORMATEX)));
        } else if (chunk.ckid == mmioFOURCC('d', 'a', 't', 'a')) {
            // The size doubles as the mark that a data chunk was seen, so an empty one does not
            // count as the first.
            if (m_nDataSize != 0) {
                LogMessage("WaveFile: %s has multiple data chunks?\n", name);
                return 0;
            }
            // The samples are not read here; ReadSource seeks to them later.
            m_nDataSize = chunk.cksize;
            m_nDataOffset = chunk.dwDataOffset;
        } else if (chunk.ckid == mmioFOURCC('f', 'a', 'c', 't')) {
            if (m_length != 0) {
                LogMessage("WaveFile: %s has multiple fact chunks?\n", name);
                return 0;
            }
            // A fact chunk that is too short or cannot be read leaves the length at 0, and the
            // data size then decides it.
            DWORD count = 0;
            if (chunk.cksize >= sizeof count &&
                ::mmioRead(m_hFile, reinterpret_cast<HPSTR>(&count), sizeof count) == sizeof count)
                m_length = count;
        }
        // Moves to the end of this chunk, however much of it was read, so the next descend starts
        // at a chunk header.
        if (::mmioAscend(m_hFile, &chunk, 0) != MMSYSERR_NOERROR)
            break;
    }
    if (!m_bFormatFound) {
        LogMessage("WaveFile: %s has no format chunk?\n", name);
        return 0;
    }
    const WAVEFORMATEX* format = reinterpret_cast<const WAVEFORMATEX*>(m_format);
    const ULONGLONG bits = static_cast<ULONGLONG>(format->wBitsPerSample) * format->nChannels;
    if (bits / 8 > 0xFFFF) {
        // A sample frame larger than a block can be (16 bits) is in no real file.
        LogMessage("WaveFile: %s has sample frames of %u channels of %u bits\n", name,
                   static_cast<unsigned>(format->nChannels), static_cast<unsigned>(format->wBitsPerSample));
        return 0;
    }
    if (m_nDataSize != 0) {
        // Whole sample frames in the data: 176400 bytes of 16-bit stereo give 176400 * 8 / 32 =
        // 44100. A fact count stands only if it is no larger. With zero bits the result is 0, and
        // the file is refused below.
        const ULONGLONG computed = bits ? static_cast<ULONGLONG>(m_nDataSize) * 8 / bits : 0;
        if (m_length == 0 || m_length > computed)
            m_length = static_cast<DWORD>(computed);
    }
    if (m_length == 0) {
        LogMessage("WaveFile: %s could not determine size\n", name);
        return 0;
    }
    // Lengths are counted in an int: a count beyond it (a fact chunk's, with no data to check it
    // against) would come out negative.
    if (m_length > static_cast<DWORD>(INT_MAX)) {
        LogMessage("WaveFile: %s claims %lu sample frames\n", name, static_cast<unsigned long>(m_length));
        return 0;
    }
    return 1;
}

// Offset and count are in bytes from the start of the sample data. The result is the number of
// bytes read, and 0 for unusable arguments, an offset at or past the end, or a failed read.
int WaveFile::ReadSource(int offset, void* buffer, int count) {
    if (!m_bFormatFound || !m_hFile || !buffer || offset < 0 || count <= 0)
        return 0;
    const WAVEFORMATEX* format = reinterpret_cast<const WAVEFORMATEX*>(m_format);
    // At least 1, since the offset is divided by it next.
    const int frame = static_cast<int>(
        std::clamp<int64_t>(static_cast<int64_t>(format->nChannels) * format->wBitsPerSample / 8, 1, 0xFFFF));
    // Rounds down to the start of a sample frame: with 4-byte frames, offset 10 seeks to byte 8 of
    // the data.
    const LONG start = static_cast<LONG>(m_nDataOffset + static_cast<DWORD>(frame * (offset / frame)));
    if (::mmioSeek(m_hFile, start, SEEK_SET) != start)
        LogMessage("WaveFile::ReadSource %s: couldn't seek %d\n", static_cast<const char*>(m_name), offset);
    // Has to come before the count is cut, because the unsigned subtraction there would wrap for
    // an offset past the end.
    if (static_cast<DWORD>(offset) >= m_nDataSize)
        return 0;
    // Keeps the read out of chunks behind the data: with 100 bytes of data, offset 90 and count
    // 20, the count becomes 10.
    if (static_cast<ULONGLONG>(offset) + static_cast<ULONGLONG>(count) > m_nDataSize)
        count = static_cast<int>(m_nDataSize - static_cast<DWORD>(offset));
    const LONG read = ::mmioRead(m_hFile, static_cast<HPSTR>(buffer), count);
    return read < 0 ? 0 : static_cast<int>(read);
}
