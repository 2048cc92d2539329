// IMAGEGEAR_PICTURE: one picture read through the imaging library at a requested size and
// converted to 24-bit colour, handed out as a device-independent bitmap (header and bits, owned by
// the library) for the caller to copy. Failures become one of the messages 2427 to 2430 naming the
// file. IsImportablePictureExt: the extensions of the pictures read this way.
#pragma once
#include <afx.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// 1 for ".BMP", ".JPG", ".PCD", ".RLE", ".TGA", ".TIF" and ".WMF" in any case, else 0.
int IsImportablePictureExt(const CString& extension);

class IMAGEGEAR_PICTURE {
public:
    // The largest picture asked for, each way and in all.
    static constexpr int kMaxSide = 16384;
    static constexpr int64_t kMaxPixels = int64_t(1) << 26;

    IMAGEGEAR_PICTURE() = default;
    // Releases the picture held.
    ~IMAGEGEAR_PICTURE();
    IMAGEGEAR_PICTURE(const IMAGEGEAR_PICTURE&) = delete;
    IMAGEGEAR_PICTURE& operator=(const IMAGEGEAR_PICTURE&) = delete;

    // Loads the file at width x height (0 x 0: at the picture's own size, within the same limits),
    // in 24 bits; 1 on success, 0 with the error text set. The library's load size is put back
    // after a failed load or conversion.
    int Load(const CString& path, int width, int height);
    // Turns the library's error stack into the error text and code, and clears it.
    void ReportErrors();
    // Lets go of the picture without destroying the object.
    void Release();
    // The library's call 6000 with the path (at most 259 characters) and three values; 1 on
    // success, 0 when it fails (reported as a load failure is) or the library lacks it.
    int PathCall(const CString& path, int first, int second, int third);

    // The bitmap header as the library gives it, null before a successful load.
    const BITMAPINFO* GetHeader() const { return m_header; }
    const void* GetBits() const { return m_bits; }
    // The header with the bits right behind it, and its size in bytes.
    const BITMAPINFO* GetBitmap();
    size_t GetBitmapSize();
    const CString& GetErrorText() const { return m_errorText; }
    int GetErrorCode() const { return m_errorCode; }
    const CString& GetFileName() const { return m_fileName; }

private:
    void Pack();

    DWORD m_image = 0;
    BITMAPINFO* m_header = nullptr;
    void* m_bits = nullptr;
    CString m_errorText;
    int m_errorCode = 0;
    CString m_fileName;
    // The header and bits in one block, when the library keeps them apart.
    std::vector<uint8_t> m_packed;
    size_t m_packedSize = 0;
};
