// Small helpers shared by the picture tests.
#pragma once
#include <afx.h>

#include <cstring>
#include <vector>

#include "model/Dib.h"

namespace dibtest {

// The stored record of a picture, written through an archive.
inline std::vector<BYTE> Store(Dib& dib) {
    // The archive sits in its own block so that it is gone before the file is measured; Close
    // flushes its buffer, without which the last bytes would be missing from the length and the
    // read.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        dib.Serialize(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes(file.GetLength());
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// Loads a record; answers the archive exception's cause, or -1 when nothing was raised.
inline int Load(Dib& dib, const std::vector<BYTE>& bytes) {
    // The file is laid over the vector's own memory and the archive just reads from it, so the
    // cast does not lead to a write into const data.
    CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    try {
        dib.Serialize(ar);
    } catch (CArchiveException* e) {
        int cause = e->m_cause;
        e->Delete();
        ar.Abort();
        return cause;
    } catch (CException* e) {
        e->Delete();
        ar.Abort();
        // 100 lies outside the causes a CArchiveException carries, so a test can tell another kind
        // of exception from an archive error.
        return 100;
    }
    return -1;
}

inline void FillPattern(Dib& dib, int seed = 1) {
    BYTE* p = dib.GetBits();
    // i * 7 alone repeats every 256 bytes; adding i >> 8 sets the blocks apart. With seed 1, byte
    // 0 is 13 and byte 256 is 14, so data moved by a whole block is noticed.
    for (DWORD i = 0; i < dib.ImageSize(); ++i)
        p[i] = static_cast<BYTE>(i * 7 + seed * 13 + (i >> 8));
}

inline BITMAPINFOHEADER Header(int w, int h, int bits, DWORD compression = BI_RGB, DWORD sizeImage = 0,
                               DWORD clrUsed = 0) {
    BITMAPINFOHEADER hd = {};
    hd.biSize = 40;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = static_cast<WORD>(bits);
    hd.biCompression = compression;
    hd.biSizeImage = sizeImage;
    hd.biClrUsed = clrUsed;
    return hd;
}

inline std::vector<BYTE> Bytes(const BITMAPINFOHEADER& h, size_t extra = 0) {
    std::vector<BYTE> v(40 + extra);
    std::memcpy(v.data(), &h, 40);
    return v;
}

}  // namespace dibtest
