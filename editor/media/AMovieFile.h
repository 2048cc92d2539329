// The media file that reads the pictures of a video file through the platform's multimedia
// streams: the file's primary video is decoded into a 24-bit RGB drawing surface, and each
// requested frame is copied from there into one bitmap that is refilled for every frame. Pictures
// only, from the first video stream; the rate is always given as 30 and only the first nine
// tenths of the reported duration count as the file's length.
#pragma once
#include <afxwin.h>

#include "content/MediaFile.h"
#include "model/DibSection.h"

struct IDirectDraw;
struct IDirectDrawSurface;
struct IAMMultiMediaStream;
struct IMediaStream;
struct IDirectDrawMediaStream;
struct IDirectDrawStreamSample;

class AMovieFile : public MediaFile {
    DECLARE_SERIAL(AMovieFile)
public:
    AMovieFile();
    AMovieFile(const CString& name, UINT type, int index);
    ~AMovieFile() override;

    MediaFile* Clone() override;
    // Only kind 0, stream 0 of a named file is opened; 1 when open.
    int Open(const CString& name, UINT type, int index) override;
    void Close() override;
    RECT GetFrameRect() override;
    // Samples of the usable part of the file.
    int GetLength() override { return m_nLength; }
    double GetRate() const override { return m_dRate; }
    // The frame at a sample of the file, always 24-bit RGB (the wanted format is not used). The
    // same bitmap comes back for every frame, refilled.
    RefPtr<Dib> GetFrame(int sample, BITMAPINFOHEADER* wanted) override;
    // The frame at a movie position.
    RefPtr<Dib> GetFrameAtTime(Timecode position, BITMAPINFOHEADER* wanted) override;
    BOOL Draw(CDC* dc, const RECT& rect, Timecode position) override;

    // The next frame of the stream from where it stands; once at the end, the last picture again
    // without decoding. Null when the frame cannot be read back.
    RefPtr<Dib> GetSample();
    // Moves the stream to a time (100-ns units) and lets frames come again; 1 when the stream's
    // time could then be read.
    int Seek(LONGLONG time);

    // Sample of the frame last delivered, and the stream time it started at.
    int GetCurrent() const { return m_nCurrent; }
    LONGLONG GetTime() const { return m_nTime; }
    BOOL IsAtEnd() const { return m_bAtEnd; }
    LONGLONG GetDuration() const { return m_nDuration; }

private:
    void Clear();
    BOOL SetUpDisplay();
    BOOL SetUpStream();
    BOOL SetUpVideo();
    // Samples in a stream time, as the length is counted.
    static int TimeToSamples(LONGLONG time);

    int m_nWidth = 0, m_nHeight = 0;
    double m_dRate = 30.0;
    BOOL m_bAtEnd = FALSE;
    int m_nLength = 0;
    int m_nCurrent = 0;
    BOOL m_bComInitialised = FALSE;
    RefPtr<DibSection> m_pFrame;
    LONGLONG m_nDuration = 0;
    LONGLONG m_nTime = 0;
    IDirectDraw* m_pDirectDraw = nullptr;
    IAMMultiMediaStream* m_pMultiMediaStream = nullptr;
    IMediaStream* m_pVideoStream = nullptr;
    IDirectDrawMediaStream* m_pDirectDrawStream = nullptr;
    IDirectDrawStreamSample* m_pStreamSample = nullptr;
    IDirectDrawSurface* m_pSurface = nullptr;
};
