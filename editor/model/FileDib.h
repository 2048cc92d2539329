// A picture read from a still-image file: title picture files (".ttr") directly, titles through the
// titler, every other format through the outside still-image library, which can also write the
// picture back. While a picture read by the library is held, header and bits point into it.
#pragma once
#include "model/Dib.h"

inline namespace KAVLO_DIB_NS {

class FileDib : public Dib {
    DECLARE_SERIAL(FileDib)
public:
    // Over the given memory (not owned); with a header the library makes its own picture of it, so
    // that it can be saved.
    FileDib(BITMAPINFO* header = NULL, void* bits = NULL);
    ~FileDib() override;

    using Dib::LoadFromFile;
    using Dib::Save;
    BOOL LoadFromFile(LPCTSTR path) override;
    BOOL Save(LPCTSTR path) override;
    void Free() override;
    // Writes the library's picture in a format of the library (0: by the file name).
    BOOL SaveAs(LPCTSTR path, int format);

    // Traces every entry of the library's error stack, then clears it.
    static void ReportErrors();
    // Whether the editor offers files of this extension (dot included, any case) as pictures.
    static BOOL IsImageFile(LPCTSTR extension);
    // For a ".ttr" path that opens: 1 for a picture with its key, 2 for a picture only, else 0.
    // The file is left open after the tag.
    static int OpenTtr(CFile& file, LPCTSTR path);
    // IsTitleFile, IsTtrFile and the title loaders are Dib's: every picture has them.

    // The key of a title picture file, into any picture: the second bitmap, or an opaque 8-bit key
    // for a file without one.
    BOOL LoadTtrAlpha(LPCTSTR path) { return LoadTtrAlpha(*this, path); }
    static BOOL LoadTtrAlpha(Dib& picture, LPCTSTR path);

    DWORD GetImageHandle() const { return m_hImage; }

private:
    void ReleaseImage();

    DWORD m_hImage;  // the library's picture, 0 when none
};

}  // inline namespace KAVLO_DIB_NS
