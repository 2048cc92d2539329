// A reference-counted handle on one stream of one media file: the frames of a video stream or
// the samples of an audio stream. The base keeps the stream's identity and open state, picks the
// kind that reads a file, caches one video and one audio file for the whole process, and draws a
// frame into a device context. The kinds read the files.
#pragma once
#include <afxwin.h>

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
    // ending before to or the file's end; both stay 0 when nothing can be read.
    virtual BOOL GetPeaks(int from, int to, short* minimum, short* maximum);
    // The PCM format to play the file's audio in; null when there is none.
    virtual WAVEFORMATEX* GetPcmWaveFormatEx();
    virtual void FreeBuffer();
    // Bytes of one sample frame of the audio format; 0 without one.
    virtual int GetBytesPerSample();
    // Audio from a time (100-ns units) in the destination format; the number of sample frames
    // written. Only the file's own PCM format is read so far; converting other formats joins with
    // the audio conversion, until then they give 0.
    int ReadSamples(const WAVEFORMATEX* format, int bytes, void* buffer, LONGLONG time, BOOL allowDirect = TRUE);

    // A referenced file of the kind that opened it, or an unopened base object.
    static RefPtr<MediaFile> Create(const CString& name, UINT type, int index);
    // The process-wide cached file of the stream type, opened; null when it cannot be. Borrowed:
    // a caller that keeps it takes its own reference.
    static MediaFile* OpenShared(const CString& name, UINT type, int index);
    // Closes and releases both cached files.
    static void CloseShared();

protected:
    CString m_name;
    UINT m_nStreamType = 0;
    int m_nStreamIndex = 0;
    int m_bOpen = 0;
    WAVEFORMATEX* m_pSuggestedFormat = nullptr;
    DWORD m_nFormatBufferSize = 0;
    BYTE* m_pFormatBuffer = nullptr;
};

// The extension test of AVI files (string 50204, ignoring case).
BOOL IsAviFileName(const CString& name);
BOOL IsMpegFile(const CString& name);
// The lower-case extension of the path against the lower-case text of the string.
BOOL HasExtensionOfString(const CString& path, UINT stringId);
