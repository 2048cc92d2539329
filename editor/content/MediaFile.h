// A reference-counted handle on one stream of one media file: the frames of a video stream or
// the samples of an audio stream. The base keeps the stream's identity and open state, picks the
// kind that reads a file, caches one video and one audio file for the whole process, and draws a
// frame into a device context. The kinds read the files.
#pragma once
#include <afxwin.h>

#include <mutex>
#include <vector>

#include "media/WaveFormat.h"
#include "model/Dib.h"
#include "model/RefObject.h"
#include "model/RefPtr.h"
#include "model/Timecode.h"

struct tWAVEFORMATEX;
typedef struct tWAVEFORMATEX WAVEFORMATEX;

class MediaFile : public RefObject {
    DECLARE_SERIAL(MediaFile)
public:
    enum { streamVideo = 0, streamAudio = 1 };

    MediaFile() = default;
    MediaFile(const CString& name, UINT type, int index) : m_name(name), m_nStreamType(type), m_nStreamIndex(index) {}
    ~MediaFile() override;

    // A new file of the same kind on the same stream (the base: unopened).
    virtual MediaFile* Clone();
    // Stores the stream's identity and opens it; non-zero when open. The base opens nothing.
    virtual int Open(const CString& name, UINT type, int index);
    // Opens again with the stored identity unless already open.
    virtual int Reopen();
    virtual void Close();
    virtual CString GetFileName() const { return m_name; }
    virtual int GetStreamType() const { return static_cast<int>(m_nStreamType); }
    virtual int GetStreamIndex() const { return m_nStreamIndex; }
    virtual int IsOpen() const { return m_bOpen; }
    // The stream's compressor code.
    virtual DWORD GetHandler() { return 0; }
    virtual RECT GetFrameRect();
    // Length in frames or sample frames.
    virtual int GetLength() { return 0; }
    // Frames or sample frames per second.
    virtual double GetRate() const { return 0.0; }
    // Number of the stream's first frame or sample; the kinds add it to every position.
    virtual int GetStreamStart() { return 0; }
    // The decoded frame; wanted null takes the stream's own choice of format.
    virtual RefPtr<Dib> GetFrame(int frame, BITMAPINFOHEADER* wanted);
    // The frame at the timecode's sample.
    virtual RefPtr<Dib> GetFrameAtTime(Timecode position, BITMAPINFOHEADER* wanted);
    // The stored (undecoded) bytes of a frame with the stream's own format.
    virtual RefPtr<Dib> GetRawFrame(int frame);
    // The stream format at a frame, owned by the file.
    virtual BITMAPINFO* ReadFormat(int frame);
    // Scales the frame at the position into the rectangle; non-zero when drawn.
    virtual BOOL Draw(CDC* dc, const RECT& rect, Timecode position);
    // The audio stream's own format, owned by the file; null for video.
    virtual WAVEFORMATEX* GetWaveFormat() { return nullptr; }
    virtual BOOL HasAudio();
    // Reads count frames or samples from the position; the number read.
    virtual int Read(int position, int count, void* buffer, int size);
    // Reads audio bytes in the file's own format from a byte offset; the bytes read.
    virtual int ReadSource(int offset, void* buffer, int count);
    // The smallest and largest sample (16-bit scale) of at most 50 sample frames from sample from,
    // ending before to or the file's end. Both start at 0, so the minimum is never above 0 and the
    // maximum never below; FALSE when nothing was measured.
    virtual BOOL GetPeaks(int from, int to, short* minimum, short* maximum);
    // The PCM format to play the file's audio in: the file's own when it is PCM, else the one the
    // compression manager suggests (kept until FreeBuffer); null when there is none.
    virtual WAVEFORMATEX* GetPcmWaveFormatEx();
    virtual void FreeBuffer();
    // Bytes of one sample frame of the audio format; 0 without one.
    virtual int GetBytesPerSample();

    // Audio from a time (100-ns units) in the destination format; the number of sample frames
    // written, 0 on any failure.
    int ReadSamples(const WAVEFORMATEX* format, int bytes, void* buffer, LONGLONG time, BOOL allowDirect = TRUE);
    // The file's audio from sample frame first converted into the destination format: straight by
    // the direct resampler when allowed, else through the compression manager, through a PCM
    // intermediate at the file's rate when the manager cannot convert in one step. The number of
    // destination sample frames written; 0 on any failure. Callers pass pass 0.
    int ConvertSamples(const WAVEFORMATEX* format, int bytes, void* buffer, int first, BOOL allowDirect, int pass = 0);
    // At most count sample frames in the suggested PCM format, as many as the buffer holds; the
    // number converted.
    int ReadPcmSamples(int first, int count, void* buffer, int size, BOOL allowDirect);

    // A referenced file of the kind that opened it, or an unopened base object.
    static RefPtr<MediaFile> Create(const CString& name, UINT type, int index);
    // The process-wide cached file of the stream type, opened; null when it cannot be. Borrowed:
    // a caller that keeps it takes its own reference.
    static MediaFile* OpenShared(const CString& name, UINT type, int index);
    // Closes and releases both cached files.
    static void CloseShared();
    // The lock of media files that are shared: the cached files, an asset's or a clip's media,
    // and the references that hold them. Whoever opens, reopens, closes, reads or lets go of such
    // a file holds it for as long as the file must stay as it found it, so that the user interface
    // thread, the audio stream and the waveform worker never use one file at the same time (a
    // reader finds the file open where it left it, and alive). Recursive: the operations that take
    // it call one another.
    static std::recursive_mutex& SharingLock();

protected:
    // PCM of 1 or 2 channels of 8 or 16 bits into 16-bit stereo by linear interpolation. FALSE
    // when it does not handle the formats; else the frames made are in *made.
    BOOL ResampleDirect(const WAVEFORMATEX* source, const WAVEFORMATEX* format, int bytes, void* buffer, int first,
                        int* made);
    static int ResampleMono16(const BYTE* in, int frames, double ratio, short* out);
    static int ResampleMono8(const BYTE* in, int frames, double ratio, short* out);
    static int ResampleStereo8(const BYTE* in, int frames, double ratio, short* out);
    static int ResampleStereo16(const BYTE* in, int frames, double ratio, short* out);
    // Audio bytes of the conversion's source: the file's in the first pass, the first pass's
    // output in the second.
    int ReadConversionSource(int offset, BYTE* buffer, int count);

    CString m_name;
    UINT m_nStreamType = 0;
    int m_nStreamIndex = 0;
    int m_bOpen = 0;
    WAVEFORMATEX* m_pSuggestedFormat = nullptr;
    DWORD m_nFormatBufferSize = 0;
    BYTE* m_pFormatBuffer = nullptr;
    // Working state of one conversion call.
    int m_nConversionPass = 0;
    BYTE* m_pIntermediateData = nullptr;
    int m_nIntermediateSize = 0;
    int m_nIntermediateCount = 0;
    WaveFormatBuffer m_intermediateFormat;
};

// Sample frames to bytes and back in a format; 0 for a format without channels or bits.
int DurationToBytes(int frames, const WAVEFORMATEX* format);
int BytesToDuration(int bytes, const WAVEFORMATEX* format);

// The extension test of AVI files (string 50204, ignoring case).
BOOL IsAviFileName(const CString& name);
BOOL IsMpegFile(const CString& name);
// The lower-case extension of the path against the lower-case text of the string.
BOOL HasExtensionOfString(const CString& path, UINT stringId);
