// The box's 160 by 120 frame formats and the engine that turns them into 24-bit pictures and back.
//
// "vmra" (120 coded rows) and "nbxl" (60 coded rows, each shown twice): rows of 105 bytes, five
// marker slots and ten blocks of ten data bytes (eight bytes of 4-bit luminance steps, two chroma
// bytes). "YVU9": planar luminance and two 40 by 30 chroma planes. Decoded pictures are bottom-up,
// 480 bytes a row.
#pragma once
#include "windows.h"

constexpr int kFrameWidth = 160;
constexpr int kFrameHeight = 120;
constexpr int kBlockWidth = 16;
constexpr int kCodedRowBytes = 105;
constexpr DWORD kVmraFrameBytes = 12600;
constexpr DWORD kNbxlFrameBytes = 6300;
constexpr DWORD kYvu9FrameBytes = 21600;
constexpr DWORD kRgbFrameBytes = 57600;

class CodecEngine {
public:
    // Reads the burn-in switch ("Timecode") once.
    CodecEngine();

    // 57,600 bytes of bottom-up 24-bit picture in, 12,600 bytes of "vmra" out. Byte 0 of each input
    // pixel is taken as red, so that the decoder gives the picture back byte for byte in place.
    void CompressFrame(const BYTE* rgb, BYTE* out);
    void DecompressFull(const BYTE* in, BYTE* rgb);
    void DecompressHalf(const BYTE* in, BYTE* rgb);
    // Row by row straight into the picture; the planes are left to the compressor.
    void Decompress(const BYTE* in, BYTE* rgb, BOOL half);
    // Four digits of value (negative counts as 0) into the luminance plane, top left.
    void BurnTimecode(int value);
    // The four digits of a timecode value.
    static void TimecodeDigits(int value, int digits[4]);
    // Row cellRow (0..8) of the four digit cells into a row of luminance.
    void DrawDigitsRow(const int digits[4], int cellRow, BYTE* lumaRow) const;

    BOOL BurnIn() const { return m_burnIn; }
    const BYTE* LumaPlane() const { return m_luma; }
    const BYTE* ChromaAPlane() const { return m_chromaA; }
    const BYTE* ChromaBPlane() const { return m_chromaB; }

private:
    void WriteByte(BYTE* out, BYTE value);
    BYTE QuantiseLuma(BYTE luma);

    BYTE m_luma[kFrameWidth * kFrameHeight];
    BYTE m_chromaA[kFrameWidth * kFrameHeight];
    BYTE m_chromaB[kFrameWidth * kFrameHeight];
    BYTE m_font[10][7];  // per digit and row, five bits, the leftmost pixel highest
    int m_width;
    int m_height;
    int m_blockWidth;
    // encoder
    int m_prevSample = 0;
    int m_remainder = 0;
    int m_writePos = 0;
    int m_writeRowPos = 0;
    BOOL m_burnIn;
};

// "YVU9" to the decoded picture; neither gamma nor burn-in applies.
void DecodeYvu9(const BYTE* in, BYTE* rgb);

// Rebuilds the gamma table shared by every engine for gamma (0 means 1.3). Entries above 255 are
// held at 255. Until the first build the table is all zeros.
void BuildGammaTable(double gamma);
const BYTE* GammaTable();
