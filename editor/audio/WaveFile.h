// The media-file kind of RIFF WAVE sound files: the file is checked strictly (one format chunk,
// at most one data chunk and one fact chunk, every chunk inside the RIFF chunk), its format and
// the place of its samples kept, and byte ranges of the samples served to the players.
#pragma once
#include <mmsystem.h>

#include "content/MediaFile.h"

class WaveFile : public MediaFile {
    DECLARE_SERIAL(WaveFile)
public:
    // Closed, with an empty name.
    WaveFile();
    // Opened with the other's name and open arguments.
    WaveFile(const WaveFile& other);
    // Constructs and opens: mode 1 (sound) and reserved 0 only.
    WaveFile(const CString& name, UINT mode, int reserved);
    ~WaveFile() override;

    MediaFile* Clone() override;
    // 1 when the file opened and its chunks passed the checks.
    int Open(const CString& name, UINT mode, int reserved) override;
    void Close() override;
    // A count from a header may be beyond what an int holds: it is held at the largest.
    int GetLength() override { return m_length > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(m_length); }
    double GetRate() const override;
    WAVEFORMATEX* GetWaveFormat() override;
    // Sample bytes from an offset into the data, rounded down to a whole sample frame; the bytes read.
    int ReadSource(int offset, void* buffer, int count) override;

private:
    int Parse();

    // Room for the longest format chunk taken (100 bytes) behind a zeroed record.
    BYTE m_format[146] = {};
    int m_bFormatFound = 0;
    HMMIO m_hFile = nullptr;
    DWORD m_nDataSize = 0;
    DWORD m_nDataOffset = 0;
    DWORD m_length = 0;
};

