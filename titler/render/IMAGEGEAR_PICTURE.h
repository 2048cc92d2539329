// IMAGEGEAR_PICTURE: one picture read through the imaging library and resampled to the size asked
// for, kept as a packed 24-bit device-independent bitmap; IsImportablePictureExt: the extensions
// of the pictures the title designer imports.
#pragma once
#include <afx.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// 1 for ".bmp", ".jpg", ".pcd", ".rle", ".tga", ".tif" and ".wmf" in any case, else 0.
int IsImportablePictureExt(const CString& extension);

class IMAGEGEAR_PICTURE {
public:
    // The largest picture asked for, each way and in all.
    static constexpr int kMaxSide = 16384;
    static constexpr int64_t kMaxPixels = int64_t(1) << 26;

    // Reads the file and resamples it to width x height; non-zero on success. On failure the
    // bitmap is empty and the error text says why.
    BOOL Load(const CString& file, int width, int height);
    // The packed bitmap (header, then rows bottom-up), null before a successful load.
    const BITMAPINFO* GetBitmap() const {
        return m_dib.empty() ? nullptr : reinterpret_cast<const BITMAPINFO*>(m_dib.data());
    }
    size_t GetBitmapSize() const { return m_dib.size(); }
    const CString& GetErrorText() const { return m_error; }

private:
    std::vector<uint8_t> m_dib;
    CString m_error;
};
