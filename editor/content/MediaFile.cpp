// The multimedia header first: its four-character macro is the one every picture header uses.
#include <mmsystem.h>
#include <msacm.h>

#include "content/MediaFile.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <climits>
#include <cstdint>
#include <cstring>

#include "audio/WaveFile.h"
#include "media/VfwFile.h"
#include "media/WaveFormat.h"
#include "model/DibScale.h"
#include "model/DibSection.h"
#include "model/DibSectionDC.h"
#include "shell/FileUtil.h"
#include "shell/MessageLog.h"
#include "shell/StringUtil.h"

IMPLEMENT_SERIAL(MediaFile, RefObject, VERSIONABLE_SCHEMA | 1)

MediaFile::~MediaFile() {
    m_bOpen = 0;
    delete[] m_pFormatBuffer;
    m_pFormatBuffer = nullptr;
    m_pSuggestedFormat = nullptr;
}

MediaFile* MediaFile::Clone() { return new MediaFile(m_name, m_nStreamType, m_nStreamIndex); }

// Opens nothing: it stores what Reopen passes back in, and the 0 tells callers such as OpenShared
// that there is no stream.
int MediaFile::Open(const CString& name, UINT type, int index) {
    m_name = name;
    m_nStreamType = type;
    m_nStreamIndex = index;
    return 0;
}

int MediaFile::Reopen() {
    if (IsOpen())
        return 1;
    return Open(m_name, m_nStreamType, m_nStreamIndex);
}

// The name, type and index stay, so Reopen can find the stream again; a format pointer taken from
// GetPcmWaveFormatEx may die with the buffer.
void MediaFile::Close() {
    m_bOpen = 0;
    FreeBuffer();
}

RECT MediaFile::GetFrameRect() {
    RECT rect = {0, 0, 0, 0};
    return rect;
}

RefPtr<Dib> MediaFile::GetFrame(int, BITMAPINFOHEADER*) { return RefPtr<Dib>(); }

RefPtr<Dib> MediaFile::GetFrameAtTime(Timecode position, BITMAPINFOHEADER* wanted) {
    return GetFrame(position.GetSamples(), wanted);
}

RefPtr<Dib> MediaFile::GetRawFrame(int) { return RefPtr<Dib>(); }

BITMAPINFO* MediaFile::ReadFormat(int) { return nullptr; }

BOOL MediaFile::Draw(CDC* dc, const RECT& rect, Timecode position) {
    RefPtr<Dib> frame = GetFrameAtTime(position, nullptr);
    if (!frame || frame->IsEmpty())
        return FALSE;
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    DibSection section;
    if (width <= 0 || height <= 0 || !section.CreateDIBSection(width, height, 24, FALSE, NULL))
        return FALSE;
    DibScale(&section, frame, 0);
    DibSectionDC source(section, NULL);
    if (!dc->BitBlt(rect.left, rect.top, width, height, &source, 0, 0, SRCCOPY)) {
        CString error;
        // Fetched before the log calls, which could replace the thread's last error.
        GetLastErrorText(error);
        LogMessage("MediaFile::Draw BitBlt failed\n");
        LogMessage("   LastError: %s\n", static_cast<const char*>(error));
        return FALSE;
    }
    return TRUE;
}

BOOL MediaFile::HasAudio() { return GetPcmWaveFormatEx() != nullptr; }

int MediaFile::Read(int, int, void*, int) { return 0; }

int MediaFile::ReadSource(int, void*, int) { return 0; }

// ---- audio -----------------------------------------------------------------------------------

namespace {

// A format the conversion can divide by: channels, bits, a rate, a block and bytes per second (a
// compressed block's samples may follow from it).
bool UsableFormat(const WAVEFORMATEX* f) {
    return f && f->nChannels != 0 && f->wBitsPerSample != 0 && f->nSamplesPerSec != 0 && f->nBlockAlign != 0 &&
           f->nAvgBytesPerSec != 0;
}

// The most a conversion call allocates for one working array: far more than any real file's
// piece needs, and a hostile format's rate or block cannot make it more.
constexpr int64_t kLargestWorkingArray = 16 << 20;

// Bytes of one sample frame of a PCM format, in 64 bits.
int64_t FrameBytes(const WAVEFORMATEX& f) { return int64_t(f.nChannels) * f.wBitsPerSample / 8; }

// Sample frames of one block of a compressed format. The ADPCM and GSM formats say it themselves;
// their bytes per second is often rounded, and a block count from it would land in the wrong
// block. Other formats give it through their bytes per second.
int64_t SamplesPerBlock(const WAVEFORMATEX& f) {
    // In these three formats the first word after WAVEFORMATEX holds the samples per block, so
    // cbSize must cover at least its two bytes.
    if ((f.wFormatTag == WAVE_FORMAT_IMA_ADPCM || f.wFormatTag == WAVE_FORMAT_ADPCM ||
         f.wFormatTag == WAVE_FORMAT_GSM610) &&
        f.cbSize >= 2) {
        WORD declared = 0;
        std::memcpy(&declared, reinterpret_cast<const BYTE*>(&f) + sizeof(WAVEFORMATEX), sizeof declared);
        if (declared > 0)
            return declared;
    }
    // Blocks of 512 bytes at 22050 Hz and 11025 bytes a second hold 1024 sample frames; the
    // divisor is nonzero because ConvertSamples has passed the format through UsableFormat.
    return int64_t(f.nSamplesPerSec) * f.nBlockAlign / f.nAvgBytesPerSec;
}

void TraceFailure(const char* call, MMRESULT result) {
    LogMessage("ConvertSamples: %s failed, %d\n", call, static_cast<int>(result));
}

}  // namespace

int DurationToBytes(int frames, const WAVEFORMATEX* format) {
    if (!format || format->nChannels == 0 || format->wBitsPerSample == 0)
        return 0;
    const double bytes = double(frames) * format->nChannels * format->wBitsPerSample / 8.0;
    return static_cast<int>(std::clamp(bytes, double(INT_MIN), double(INT_MAX)));
}

int BytesToDuration(int bytes, const WAVEFORMATEX* format) {
    if (!format || format->nChannels == 0 || format->wBitsPerSample == 0)
        return 0;
    // Cut toward zero, so an incomplete frame at the end is not counted: 1023 bytes of 16-bit
    // stereo are 255 frames.
    return static_cast<int>(double(bytes) * 8.0 / (double(format->nChannels) * format->wBitsPerSample));
}

// Gives the PCM format the file's sound can be read in: its own if that is PCM already, otherwise
// one the ACM suggests with the same rate and channels. A suggestion is kept until FreeBuffer, so
// the returned pointer is good no longer than that. Null means no usable sound, which is how
// HasAudio decides.
WAVEFORMATEX* MediaFile::GetPcmWaveFormatEx() {
    if (m_pSuggestedFormat)
        return m_pSuggestedFormat;
    WAVEFORMATEX* own = GetWaveFormat();
    if (!own)
        return nullptr;
    if (own->wFormatTag == WAVE_FORMAT_PCM) {
        // As it is; a PCM format that cannot be played is refused.
        if (!UsableFormat(own))
            return nullptr;
        return own;
    }
    if (int(own->wBitsPerSample) * own->nChannels == 0)
        return nullptr;
    DWORD largest = 0;
    if (::acmMetrics(NULL, ACM_METRIC_MAX_SIZE_FORMAT, &largest) != MMSYSERR_NOERROR) {
        LogMessage("MediaFile::GetPcmWaveFormatEx: could get MAX_SIZE_FORMAT\n");
        FreeBuffer();
        return nullptr;
    }
    FreeBuffer();
    m_nFormatBufferSize = std::max<DWORD>(std::min<DWORD>(largest, 0xFFFF), sizeof(WAVEFORMATEX));
    m_pFormatBuffer = new BYTE[m_nFormatBufferSize]();
    // The flags of acmFormatSuggest name members it takes as given, so the tag, channels and rate
    // must be in place before the call; the bits are its own choice.
    std::memcpy(m_pFormatBuffer, own, sizeof(WAVEFORMATEX));
    auto* suggested = reinterpret_cast<WAVEFORMATEX*>(m_pFormatBuffer);
    suggested->wFormatTag = WAVE_FORMAT_PCM;
    const MMRESULT result =
        ::acmFormatSuggest(NULL, own, suggested, m_nFormatBufferSize,
                           ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_NCHANNELS | ACM_FORMATSUGGESTF_NSAMPLESPERSEC);
    if (result != MMSYSERR_NOERROR || !UsableFormat(suggested)) {
        LogMessage("MediaFile::GetPcmWaveFormatEx: could not suggest format\n");
        FreeBuffer();
        return nullptr;
    }
    m_pSuggestedFormat = suggested;
    return m_pSuggestedFormat;
}

// Judges a range by its first 50 sample frames at most. All channels share one minimum and
// maximum, and both start at zero, so the minimum is never above it and the maximum never below.
BOOL MediaFile::GetPeaks(int from, int to, short* minimum, short* maximum) {
    *minimum = *maximum = 0;
    int count = std::min(to, GetLength()) - from;
    count = std::min(count, 50);
    if (count <= 0 || from < 0)
        return FALSE;
    const WAVEFORMATEX* pcm = GetPcmWaveFormatEx();
    if (!pcm)
        return FALSE;
    const int block = static_cast<int>(FrameBytes(*pcm));
    if (block <= 0 || (pcm->wBitsPerSample != 8 && pcm->wBitsPerSample != 16))
        return FALSE;
    std::vector<BYTE> buffer(static_cast<size_t>(count) * block + 1);
    count = std::min(count, ConvertSamples(pcm, count * block, buffer.data(), from, FALSE, 0));
    if (count <= 0)
        return FALSE;
    const int values = count * pcm->nChannels;
    int low = 0, high = 0;
    for (int i = 0; i < values; i++) {
        // 8-bit samples are unsigned around 128, so 0 becomes -32768 and 255 becomes 32512; 16-bit
        // ones are put together low byte first, and the cast to short brings back the sign.
        const int v = pcm->wBitsPerSample == 8 ? (buffer[i] - 128) * 256
                                               : static_cast<short>(buffer[2 * i] | (buffer[2 * i + 1] << 8));
        if (v > high)
            high = v;
        else if (v < low)
            low = v;
    }
    *minimum = static_cast<short>(low);
    *maximum = static_cast<short>(high);
    return TRUE;
}

void MediaFile::FreeBuffer() {
    delete[] m_pFormatBuffer;
    m_pFormatBuffer = nullptr;
    m_pSuggestedFormat = nullptr;
    m_nFormatBufferSize = 0;
}

// Counts all channels together and cuts to whole bytes: 16-bit stereo gives 4, while 4-bit mono
// gives 0.
int MediaFile::GetBytesPerSample() {
    const WAVEFORMATEX* format = GetWaveFormat();
    if (!format)
        return 0;
    // A sample frame larger than a block can be (16 bits) is in no real file.
    const int64_t bytes = static_cast<int64_t>(format->wBitsPerSample) * format->nChannels / 8;
    return bytes <= 0xFFFF ? static_cast<int>(bytes) : 0;
}

int MediaFile::ReadSamples(const WAVEFORMATEX* format, int bytes, void* buffer, LONGLONG time, BOOL allowDirect) {
    const WAVEFORMATEX* own = GetWaveFormat();
    if (!format || !own || !buffer || bytes <= 0)
        return 0;
    // The start is counted at the file's own rate, because ConvertSamples positions in the source;
    // the count it returns is in frames of the wanted format.
    WaveFormat wave;
    wave.nSamplesPerSec = own->nSamplesPerSec;
    const LONGLONG first = wave.TimeToSamples(time);
    if (first < 0 || first > INT_MAX)
        return 0;
    return ConvertSamples(format, bytes, buffer, static_cast<int>(first), allowDirect, 0);
}

int MediaFile::ReadPcmSamples(int first, int count, void* buffer, int size, BOOL allowDirect) {
    const WAVEFORMATEX* pcm = GetPcmWaveFormatEx();
    if (!pcm || count <= 0 || size <= 0)
        return 0;
    // Taken in 64 bits, so a large count cannot overflow. Asking for 1000 frames of 16-bit stereo
    // with room for 2048 bytes gives 2048, enough for 512 frames.
    const int64_t wanted = std::min<int64_t>(size, int64_t(count) * pcm->nBlockAlign);
    return std::min(ConvertSamples(pcm, static_cast<int>(wanted), buffer, first, allowDirect, 0), count);
}

// Supplies the bytes for both the ACM path and the direct resampler, from the file or from the
// first pass, as m_nConversionPass says. A negative count from ReadSource becomes 0, so callers
// have a single failure case.
int MediaFile::ReadConversionSource(int offset, BYTE* buffer, int count) {
    if (m_nConversionPass == 0)
        return std::max(ReadSource(offset, buffer, count), 0);
    // The second pass reads the first pass's output from its start.
    if (!m_pIntermediateData)
        return 0;
    // m_nIntermediateCount is what the first pass really wrote; the rest of the array is
    // uninitialised.
    const int got = std::max(0, std::min({count, m_nIntermediateSize, m_nIntermediateCount}));
    std::memcpy(buffer, m_pIntermediateData, static_cast<size_t>(got));
    return got;
}

// Writes up to the given bytes of the file's sound in the wanted format, beginning at source
// sample frame first, and returns the frames made, or 0 on failure. The direct resampler goes
// first if allowed, then a single ACM conversion. If the ACM cannot do that in one step, pass 0
// converts to an intermediate PCM format and calls this method again with pass 1 for the rest. The
// pass number and the intermediate array are members, so calls on the same object must not
// overlap.
int MediaFile::ConvertSamples(const WAVEFORMATEX* format, int bytes, void* buffer, int first, BOOL allowDirect,
                              int pass) {
    if (bytes <= 0 || !format || !buffer || first < 0)
        return 0;
    m_nConversionPass = pass;
    WAVEFORMATEX* source;
    if (pass == 0) {
        m_nIntermediateCount = 0;
        source = GetWaveFormat();
    } else {
        source = m_intermediateFormat.Format();
    }
    // A format with a zero block or rate cannot be positioned in.
    if (!UsableFormat(source) || !UsableFormat(format))
        return 0;

    int made = 0;
    if (allowDirect && ResampleDirect(source, format, bytes, buffer, first, &made))
        return made;

    // The output goes into the caller's buffer, or in the first of two passes into the
    // intermediate array.
    WAVEFORMATEX* output = const_cast<WAVEFORMATEX*>(format);
    BYTE* working = static_cast<BYTE*>(buffer);
    int workingLength = bytes;
    std::unique_ptr<BYTE[]> intermediate;
    bool twoPass = false;
    HACMSTREAM stream = NULL;
    MMRESULT result = ::acmStreamOpen(&stream, NULL, source, output, NULL, 0, 0, ACM_STREAMOPENF_NONREALTIME);
    // Only pass 0 may split the work. In pass 1 the same error ends in the trace below, so the
    // recursion stops after one step.
    if (result == ACMERR_NOTPOSSIBLE && pass == 0) {
        // Through PCM at the source's rate and channels with the destination's bits.
        WAVEFORMATEX* between = m_intermediateFormat.Format();
        std::memset(m_intermediateFormat.m_format, 0, sizeof m_intermediateFormat.m_format);
        std::memcpy(between, format, sizeof(WAVEFORMATEX));
        between->wFormatTag = WAVE_FORMAT_PCM;
        between->nChannels = source->nChannels;
        between->nSamplesPerSec = source->nSamplesPerSec;
        between->wBitsPerSample = format->wBitsPerSample;
        between->nBlockAlign = static_cast<WORD>(FrameBytes(*between));
        between->nAvgBytesPerSec = between->nSamplesPerSec * between->nBlockAlign;
        between->cbSize = 0;
        const int64_t perSecond = FrameBytes(*format) * format->nSamplesPerSec;
        // The intermediate array covers the same playing time as the output: 17640 bytes of 44100
        // Hz 16-bit stereo last 0.1 seconds, which takes 4410 bytes at 22050 Hz mono.
        const int64_t length = perSecond > 0 ? int64_t(bytes) * between->nAvgBytesPerSec / perSecond : 0;
        if (between->nBlockAlign == 0 || length <= 0 || length > kLargestWorkingArray)
            return 0;
        intermediate.reset(new BYTE[static_cast<size_t>(length) + 1]);
        m_pIntermediateData = intermediate.get();
        m_nIntermediateSize = m_nIntermediateCount = static_cast<int>(length);
        working = intermediate.get();
        workingLength = static_cast<int>(length);
        output = between;
        twoPass = true;
        result = ::acmStreamOpen(&stream, NULL, source, output, NULL, 0, 0, ACM_STREAMOPENF_NONREALTIME);
    }
    // The intermediate array lives for this call only.
    struct Forget {
        MediaFile* file;
        // Being declared after the array's owner, this runs before the array is freed, so the
        // member is not left pointing at freed memory.
        ~Forget() { file->m_pIntermediateData = nullptr; }
    } forget{this};
    if (result != MMSYSERR_NOERROR) {
        TraceFailure("acmStreamOpen", result);
        return 0;
    }
    // Set up only once the stream is open, so each later return closes it. In a two-pass
    // conversion the first stream stays open until the second pass is done.
    struct Closer {
        HACMSTREAM stream;
        ~Closer() { ::acmStreamClose(stream, 0); }
    } closer{stream};

    DWORD wanted = 0;
    std::unique_ptr<BYTE[]> oneBlock;
    BYTE* target = working;
    int targetLength = workingLength;
    result = ::acmStreamSize(stream, static_cast<DWORD>(workingLength), &wanted, ACM_STREAMSIZEF_DESTINATION);
    if (result != MMSYSERR_NOERROR) {
        TraceFailure("acmStreamSize", result);
        return 0;
    }
    if (wanted == 0) {
        // Less than one block's output was asked for: one whole block is converted and cut.
        DWORD blockOut = 0;
        result = ::acmStreamSize(stream, source->nBlockAlign, &blockOut, ACM_STREAMSIZEF_SOURCE);
        if (result != MMSYSERR_NOERROR) {
            TraceFailure("acmStreamSize", result);
            return 0;
        }
        if (blockOut == 0 || blockOut > kLargestWorkingArray)
            return 0;
        oneBlock.reset(new BYTE[static_cast<size_t>(blockOut) + 1]);
        target = oneBlock.get();
        targetLength = static_cast<int>(blockOut);
        wanted = source->nBlockAlign;
    }
    if (wanted > kLargestWorkingArray)
        return 0;

    // Where the first sample lies: compressed sources are read from the start of its block.
    int64_t position;
    int skip = 0;
    if (source->wFormatTag == WAVE_FORMAT_PCM) {
        position = int64_t(first) * FrameBytes(*source);
    } else {
        const int64_t perBlock = SamplesPerBlock(*source);
        if (perBlock <= 0)
            return 0;
        // Dividing first finds the block. With 505 samples in blocks of 256 bytes, sample 1200 is
        // in block 2: reading starts at byte 512 and the first 190 decoded samples are dropped
        // further down.
        position = int64_t(first) / perBlock * source->nBlockAlign;
        skip = static_cast<int>(int64_t(first) % perBlock);
    }
    if (position > INT_MAX)
        return 0;
    std::unique_ptr<BYTE[]> read(new BYTE[static_cast<size_t>(wanted) + 1]);
    const int got = ReadConversionSource(static_cast<int>(position), read.get(), static_cast<int>(wanted));
    if (got < source->nBlockAlign)
        return 0;

    // Asked again from the bytes that really arrived, since the end of the file can give fewer
    // than wanted.
    DWORD outputSize = 0;
    result = ::acmStreamSize(stream, static_cast<DWORD>(got), &outputSize, ACM_STREAMSIZEF_SOURCE);
    if (result != MMSYSERR_NOERROR) {
        TraceFailure("acmStreamSize", result);
        return 0;
    }
    ACMSTREAMHEADER header;
    std::memset(&header, 0, sizeof header);
    header.cbStruct = sizeof header;
    header.pbSrc = read.get();
    header.cbSrcLength = static_cast<DWORD>(got);
    header.pbDst = target;
    // The manager's estimate never makes the destination longer than the buffer holds.
    header.cbDstLength = std::min<DWORD>(outputSize, static_cast<DWORD>(targetLength));
    result = ::acmStreamPrepareHeader(stream, &header, 0);
    if (result != MMSYSERR_NOERROR) {
        TraceFailure("acmStreamPrepareHeader", result);
        return 0;
    }
    // Only whole source blocks are converted; a partial one at the end of the read is left out.
    result = ::acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN);
    if (result != MMSYSERR_NOERROR) {
        TraceFailure("acmStreamConvert", result);
        ::acmStreamUnprepareHeader(stream, &header, 0);
        return 0;
    }
    int produced = static_cast<int>(std::min(header.cbDstLengthUsed, header.cbDstLength));
    if (produced == 0) {
        // A conversion that succeeds without output is answered with silence: unsigned 8-bit
        // samples rest at 0x80, signed wider ones at 0.
        std::memset(target, output->wBitsPerSample == 8 ? 0x80 : 0x00, header.cbDstLength);
        produced = static_cast<int>(header.cbDstLength);
    }
    result = ::acmStreamUnprepareHeader(stream, &header, 0);
    if (result != MMSYSERR_NOERROR) {
        TraceFailure("acmStreamUnprepareHeader", result);
        return 0;
    }

    // The samples in front of the one asked for.
    const int64_t dropped = std::min<int64_t>(int64_t(skip) * FrameBytes(*output), produced);
    if (dropped > 0) {
        std::memmove(target, target + dropped, static_cast<size_t>(produced - dropped));
        produced -= static_cast<int>(dropped);
    }
    // True only for the one-block case, where the output may be longer than the space asked for
    // and is cut to it.
    if (target != working) {
        produced = std::min(produced, workingLength);
        std::memcpy(working, target, static_cast<size_t>(produced));
    }
    if (twoPass) {
        m_nIntermediateCount = produced;
        // Writes into the caller's buffer now. The count above must be set first, as it limits
        // what the second pass may read; with allowDirect the direct resampler can do this pass,
        // since its source is PCM.
        return ConvertSamples(format, bytes, buffer, first, allowDirect, 1);
    }
    return BytesToDuration(produced, output);
}

// ---- the direct resampler ----------------------------------------------------------------------

namespace {

// One channel's value of source frame k, made 16-bit.
template <int Bits, int Channels>
inline int SourceValue(const BYTE* in, int k, int channel) {
    if constexpr (Bits == 8) {
        return (in[k * Channels + channel] - 128) * 256;
    } else {
        const BYTE* p = in + (k * Channels + channel) * 2;
        return static_cast<short>(p[0] | (p[1] << 8));
    }
}

// The value of frame i: s[k] x (1 - f) + s[k + 1] x f at x = ratio x i, truncated.
template <int Bits, int Channels>
inline void ResampleFrame(const BYTE* in, int k, double f, int last, short* out) {
    const double g = 1.0 - f;
    // The last frame has no follower and is blended with itself, so the sound holds its value
    // there.
    const int next = k < last ? k + 1 : last;
    if constexpr (Channels == 1) {
        // One value for both sides.
        const double v = SourceValue<Bits, 1>(in, k, 0) * g + SourceValue<Bits, 1>(in, next, 0) * f;
        out[0] = out[1] = static_cast<short>(static_cast<int>(v));
    } else {
        for (int c = 0; c < 2; c++) {
            const double v = SourceValue<Bits, 2>(in, k, c) * g + SourceValue<Bits, 2>(in, next, c) * f;
            out[c] = static_cast<short>(static_cast<int>(v));
        }
    }
}

// Each source frame gives 2^Shift output frames; the sum is what the general path computes
// exactly in doubles, and it is cut toward zero the same way.
template <int Bits, int Channels, int Shift>
int ResampleSteps(const BYTE* in, int frames, short* out) {
    constexpr int kSteps = 1 << Shift;
    for (int k = 0; k < frames; k++) {
        const int next = k + 1 < frames ? k + 1 : k;
        short* frame = out + 2 * k * kSteps;
        for (int c = 0; c < Channels; c++) {
            const int from = SourceValue<Bits, Channels>(in, k, c);
            const int to = SourceValue<Bits, Channels>(in, next, c);
            for (int j = 0; j < kSteps; j++) {
                // From 100 to 103 in two steps the sums are 200 and 203, which give 100 and 101.
                const int sum = from * (kSteps - j) + to * j;
                // A right shift rounds down, so negative sums are raised first: -3 in two steps
                // becomes -2 and then -1, just as -1.5 is cut to -1.
                const short v = static_cast<short>((sum + (sum < 0 ? kSteps - 1 : 0)) >> Shift);
                frame[2 * j + c] = v;
                if constexpr (Channels == 1)
                    frame[2 * j + 1] = v;
            }
        }
    }
    return frames * kSteps;
}

template <int Bits, int Channels>
int Resample(const BYTE* in, int frames, double ratio, short* out) {
    if (frames <= 0)
        return 0;
    const int count = static_cast<int>(frames / ratio);
    const int last = frames - 1;
    // A ratio of one over a power of two (the usual halves and quarters) puts each output frame a
    // whole number of steps between two source frames.
    if (ratio == 1.0)
        return ResampleSteps<Bits, Channels, 0>(in, frames, out);
    if (ratio == 0.5)
        return ResampleSteps<Bits, Channels, 1>(in, frames, out);
    if (ratio == 0.25)
        return ResampleSteps<Bits, Channels, 2>(in, frames, out);
    if (ratio == 0.125)
        return ResampleSteps<Bits, Channels, 3>(in, frames, out);
    if (ratio == 0.0625)
        return ResampleSteps<Bits, Channels, 4>(in, frames, out);
    for (int i = 0; i < count; i++) {
        // Multiplied anew for each frame, so rounding errors do not add up. At ratio 1.5, frame 3
        // lies at 4.5, halfway between source frames 4 and 5.
        const double x = ratio * i;
        const int k = static_cast<int>(x);
        ResampleFrame<Bits, Channels>(in, k, x - k, last, out + 2 * i);
    }
    return count;
}

}  // namespace

// Like the three below, this fixes the source layout for the template; the output is 16-bit stereo
// in each. The caller must provide four bytes for each of the frames / ratio output frames.
int MediaFile::ResampleMono16(const BYTE* in, int frames, double ratio, short* out) {
    return Resample<16, 1>(in, frames, ratio, out);
}
int MediaFile::ResampleMono8(const BYTE* in, int frames, double ratio, short* out) {
    return Resample<8, 1>(in, frames, ratio, out);
}
int MediaFile::ResampleStereo8(const BYTE* in, int frames, double ratio, short* out) {
    return Resample<8, 2>(in, frames, ratio, out);
}
int MediaFile::ResampleStereo16(const BYTE* in, int frames, double ratio, short* out) {
    return Resample<16, 2>(in, frames, ratio, out);
}

// The return value says whether the formats suit this path, not whether sound was made: FALSE
// sends ConvertSamples on to the ACM, TRUE ends it with the count in made, which may be 0. It
// takes 8-bit or 16-bit PCM, mono or stereo, and writes only 16-bit stereo.
BOOL MediaFile::ResampleDirect(const WAVEFORMATEX* source, const WAVEFORMATEX* format, int bytes, void* buffer,
                               int first, int* made) {
    if (source->wFormatTag != WAVE_FORMAT_PCM || format->wFormatTag != WAVE_FORMAT_PCM || format->nChannels != 2 ||
        format->wBitsPerSample != 16 || (source->nChannels != 1 && source->nChannels != 2) ||
        (source->wBitsPerSample != 8 && source->wBitsPerSample != 16))
        return FALSE;
    *made = 0;
    const double ratio = double(source->nSamplesPerSec) / double(format->nSamplesPerSec);
    const int frameBytes = static_cast<int>(FrameBytes(*source));
    const int64_t n = bytes / 4;
    // Source frames are rounded down, as one more could yield output beyond the buffer. 1000 bytes
    // are 250 output frames; at ratio 0.5 they need 125 source frames.
    const int64_t wanted = static_cast<int64_t>(n * ratio) * frameBytes;
    const int64_t position = int64_t(first) * frameBytes;
    if (wanted <= 0 || wanted > kLargestWorkingArray || position > INT_MAX)
        return TRUE;
    std::unique_ptr<BYTE[]> array(new BYTE[static_cast<size_t>(wanted) + 1]);
    const BYTE* read = array.get();
    const int got = ReadConversionSource(static_cast<int>(position), array.get(), static_cast<int>(wanted));
    const int frames = BytesToDuration(got, source);
    short* out = static_cast<short*>(buffer);
    if (source->nChannels == 1)
        *made = source->wBitsPerSample == 8 ? ResampleMono8(read, frames, ratio, out) : ResampleMono16(read, frames, ratio, out);
    else
        *made = source->wBitsPerSample == 8 ? ResampleStereo8(read, frames, ratio, out)
                                            : ResampleStereo16(read, frames, ratio, out);
    return TRUE;
}

// ---- kinds and the shared cache --------------------------------------------------------------

BOOL HasExtensionOfString(const CString& path, UINT stringId) {
    int dot = path.ReverseFind('.');
    // A dot before the last slash belongs to a folder, as in C:\a.b\clip, and starts no extension.
    int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    if (dot < 0 || dot < slash)
        return FALSE;
    CString extension = path.Mid(dot);
    CString wanted = LoadResString(stringId);
    extension.MakeLower();
    wanted.MakeLower();
    return !wanted.IsEmpty() && extension == wanted;
}

BOOL IsAviFileName(const CString& name) { return HasExtensionOfString(name, 50204); }

BOOL IsMpegFile(const CString& name) {
    int dot = name.ReverseFind('.');
    if (dot < 0)
        return FALSE;
    CString extension = name.Mid(dot);
    extension.MakeLower();
    return extension == ".mpg" || extension == ".mpv" || extension == ".m1v";
}

// Tries the readers in turn and returns the first that opens. When none does, the caller still
// gets an object, a plain MediaFile without frames or sound, so a non-null result does not prove
// that the file was opened. With type 1, an AVI name goes to VfwFile before WaveFile, and other
// names the other way round.
RefPtr<MediaFile> MediaFile::Create(const CString& name, UINT type, int index) {
    if (name.IsEmpty())
        return RefPtr<MediaFile>(new MediaFile(name, type, index));
    BOOL avi = IsAviFileName(name);
    if (avi) {
        RefPtr<MediaFile> file(new VfwFile(name, type, index));
        if (file->IsOpen())
            return file;
    }
    if (type == 1) {
        RefPtr<MediaFile> file(new WaveFile(name, 1, index));
        if (file->IsOpen())
            return file;
    }
    // Movies are AVI files, whatever their names: no other reader is tried.
    if (!avi) {
        RefPtr<MediaFile> file(new VfwFile(name, type, index));
        if (file->IsOpen())
            return file;
    }
    LogMessage("MediaFile: can't open %s\n", static_cast<const char*>(name));
    return RefPtr<MediaFile>(new MediaFile(name, type, index));
}

namespace {

// One slot serves type 0 and the other all remaining types. The reference lets the caller replace
// the file in place, so SharingLock must be held while it is used.
RefPtr<MediaFile>& SharedSlot(UINT type) {
    static RefPtr<MediaFile> video, audio;
    return type == 0 ? video : audio;
}

}  // namespace

// Recursive, so a thread that holds it can call OpenShared or CloseShared, which lock it again.
std::recursive_mutex& MediaFile::SharingLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Each slot keeps one file, and repeated requests for the same name and index reuse it. The slot
// owns the returned object: a later OpenShared for another file or a CloseShared drops it, so a
// caller that keeps it longer needs a reference of its own.
MediaFile* MediaFile::OpenShared(const CString& name, UINT type, int index) {
    if (name.IsEmpty() || !GetFileStatus(name))
        return nullptr;
    std::lock_guard<std::recursive_mutex> sharing(SharingLock());
    RefPtr<MediaFile>& slot = SharedSlot(type);
    if (!slot || slot->GetFileName() != name || slot->GetStreamIndex() != index)
        slot = Create(name, type == 0 ? 0 : type, index);
    // A cached file may have been closed in the meantime. If it cannot be opened again, the slot
    // is emptied so that the next request starts from Create.
    if (!slot->Reopen()) {
        slot = nullptr;
        return nullptr;
    }
    return slot;
}

void MediaFile::CloseShared() {
    std::lock_guard<std::recursive_mutex> sharing(SharingLock());
    for (UINT type : {0u, 1u}) {
        RefPtr<MediaFile>& slot = SharedSlot(type);
        // Dropping the reference alone would not close a file that someone else still refers to.
        if (slot)
            slot->Close();
        slot = nullptr;
    }
}
