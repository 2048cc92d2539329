// The media file that reads one stream of an AVI file through the AVI file library: decoded
// frames for pictures, raw samples and their formats, and the sound data of audio streams. Every
// position is counted from the stream's first sample.
#pragma once
#include <afxwin.h>

#include <memory>
#include <vector>

#include "content/MediaFile.h"
#include "vfw.h"

class DrawDib;

class VfwFile : public MediaFile {
    DECLARE_SERIAL(VfwFile)
public:
    VfwFile();
    VfwFile(const VfwFile& other);
    VfwFile(const CString& name, UINT type, int index);
    ~VfwFile() override;

    MediaFile* Clone() override;
    // Kind 0 opens the numbered video stream, kind 1 the numbered audio stream; 1 when open.
    int Open(const CString& name, UINT type, int index) override;
    void Close() override;
    DWORD GetHandler() override { return m_info.fccHandler; }
    RECT GetFrameRect() override { return m_info.rcFrame; }
    int GetLength() override { return static_cast<int>(m_info.dwLength); }
    double GetRate() const override;
    int GetStreamStart() override { return static_cast<int>(m_info.dwStart); }
    // Decoded through the frame reader, which is opened once per open file with the first
    // request's format.
    RefPtr<Dib> GetFrame(int frame, BITMAPINFOHEADER* wanted) override;
    RefPtr<Dib> GetRawFrame(int frame) override;
    BITMAPINFO* ReadFormat(int frame) override;
    BOOL Draw(CDC* dc, const RECT& rect, Timecode position) override;
    WAVEFORMATEX* GetWaveFormat() override;
    int Read(int position, int count, void* buffer, int size) override;
    int ReadSource(int offset, void* buffer, int count) override;

private:
    // For picture streams: a playable rate and pictures the frame reader can give, or the reason
    // traced.
    BOOL PicturesReadable();
    // The platform's position of a sample counted from the stream's first.
    LONG At(int sample) const;

    PAVIFILE m_pFile = nullptr;
    PAVISTREAM m_pStream = nullptr;
    AVISTREAMINFOA m_info = {};
    PGETFRAME m_pFrameReader = nullptr;
    BOOL m_bNoFrameReader = FALSE;  // opening the reader failed; not tried again until reopened
    std::unique_ptr<DrawDib> m_pDrawer;
    std::vector<BYTE> m_waveFormat;  // empty until first asked
    std::vector<BYTE> m_sampleBuffer;
    std::vector<BYTE> m_formatBuffer;
    size_t m_formatBytes = 0;  // of the last format read
};
