// The box's display memory as three byte planes (luminance, chroma as Cb/Cr pairs, alpha), laid
// out byte for byte as the box stores them, and the conversions between them and pictures.
#pragma once
#include <cstdint>

#include "Kestor.h"
#include "model/Dib.h"

class FramePlanes {
public:
    static constexpr int kHeadBytes = 1536;
    static constexpr uint8_t kBlankY = 16, kBlankChroma = 128, kBlankAlpha = 0;

    // written: the planes (8 luminance, 16 chroma, 32 alpha) whose every byte the caller is about
    // to write, left unset; the others start blank.
    FramePlanes(int width, int height, int layout = 0, int singleField = 0, int written = 0);
    ~FramePlanes();
    FramePlanes(const FramePlanes&) = delete;
    FramePlanes& operator=(const FramePlanes&) = delete;

    void Allocate(int width, int height, int layout, int singleField, int written = 0);
    void Free();

    uint8_t* LumaLine(int frameLine) const { return m_luma + LineOffset(frameLine); }
    uint8_t* ChromaLine(int frameLine) const { return m_chroma + LineOffset(frameLine); }
    uint8_t* AlphaLine(int frameLine) const { return m_alpha + LineOffset(frameLine); }

    BOOL FromDib(const Dib& picture, KR_COLOR_SPACE space);
    BOOL AlphaFromDib(const Dib& picture);
    BOOL ToDib(Dib& picture, KR_COLOR_SPACE space, int x0 = 0) const;
    // The same bytes as ToDib into a 24-bit picture of width x height from column x0, scaled into
    // `picture` by DibScale's nearest mode; only the pixels the scaling takes are converted. FALSE
    // (nothing done) for what ToDib would not fill whole: then take the long way.
    BOOL ToDibNearest(Dib& picture, int x0, int width, int height) const;

    // Y, Cb, Cr [, A] pixels of one line to and from planar luma, pair chroma and alpha. An alpha
    // pointer means four-byte pixels. A last odd pixel counts as half a pair.
    static void UnpackLine(uint8_t* lumaOut, uint8_t* chromaOut, uint8_t* alphaOut, const uint8_t* pixels, int count);
    static void PackLine(uint8_t* pixelsOut, const uint8_t* luma, const uint8_t* chroma, const uint8_t* alpha, int count);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetPlaneSize() const { return m_planeSize; }
    int GetLayout() const { return m_layout; }
    int GetSingleField() const { return m_singleField; }
    uint8_t* GetLuma() const { return m_luma; }
    uint8_t* GetChroma() const { return m_chroma; }
    uint8_t* GetAlpha() const { return m_alpha; }
    int StoredLines() const { return m_singleField ? m_height / 2 : m_height; }

private:
    int LineOffset(int frameLine) const { return StoredLineOffset(m_singleField ? frameLine / 2 : frameLine); }
    int StoredLineOffset(int line) const;
    int LineBytes() const;
    // The pixel before which a stored line holds its extra byte (none for the packed layout).
    int InsertionPoint(int storedLine) const;
    void FillFrom(int storedLine, bool colour, bool alpha);

    int m_width = 0;
    int m_height = 0;
    int m_planeSize = 0;
    uint8_t* m_luma = nullptr;
    uint8_t* m_chroma = nullptr;
    uint8_t* m_alpha = nullptr;
    int m_layout = 0;
    int m_singleField = 0;
};
