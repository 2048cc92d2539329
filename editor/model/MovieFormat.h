// The output format of a movie made into a file: file name, video compressor, frame size, rate and
// quality, audio compressor, rate, bits and channels. It comes from and goes back to the "Make
// movie" settings, builds the PCM wave format, and gives the make-movie page its texts and lists.
#pragma once
#include <afxwin.h>

#include "media/WaveFormat.h"

class MovieFormat : public CObject {
    DECLARE_SERIAL(MovieFormat)
public:
    MovieFormat();
    MovieFormat(const MovieFormat& other);
    MovieFormat& operator=(const MovieFormat& other);
    bool operator==(const MovieFormat& other) const;

    // The thirteen stored fields in order.
    void Serialize(CArchive& ar) override;

    void SetDefaults();
    // The player window's format: the defaults at 22050 Hz, 16 bits, stereo.
    void SetDefaults22kStereo();
    const WaveFormat& GetWaveFormat();
    void LoadFromSettings();
    void SaveToSettings();

    // "5" ... "30" for the listed whole-number quotients, else the exact quotient with three
    // decimals.
    static CString RateText(int rate, int scale);
    static int ParseRate(const char* text);
    static int ParseRateScale(const char* text);
    static CString AudioFormatText(int channels, int bits);
    static int ParseAudioChannels(const char* text);
    static int ParseAudioBits(const char* text);
    static CString AudioRateText(int rate);
    static int ParseAudioRate(const char* text);

    // Each empties the combo box and adds its entries in order.
    static void FillRateList(CWnd* combo);
    static void FillAudioFormatList(CWnd* combo);
    static void FillAudioRateList(CWnd* combo);
    static void FillVideoCompressorList(CWnd* combo);
    static void FillAudioCompressorList(CWnd* combo);

    CString m_outputFile;
    BOOL m_bEnableVideo;
    CString m_videoCompressor;
    int m_nVideoWidth;
    int m_nVideoHeight;
    int m_nVideoRate;
    int m_nVideoScale;
    int m_nVideoQuality;
    BOOL m_bEnableAudio;
    CString m_audioCompressor;
    int m_nAudioRate;
    int m_nAudioBits;
    int m_nAudioChannels;

private:
    WaveFormat m_waveFormat;
};

// The make-movie window's bar of controls, made on request.
CWnd* GetConformerWindow();
