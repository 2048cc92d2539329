/*
 * Loads and saves still pictures through an image library bound at run time, and supplies the
 * title operations of Dib. Loading tries the titler first, then the .ttr reader, and the image
 * library last. A picture from the library stays in the library's memory: m_hImage keeps it alive
 * while m_pInfo and m_pBits point into it. Library failures are collected from its error stack by
 * ReportErrors.
 */
#include "model/FileDib.h"

#include <cstdlib>
#include <cstring>

#include "content/Titler.h"
#include "model/DibTrace.h"

inline namespace KAVLO_DIB_NS {

IMPLEMENT_SERIAL(FileDib, Dib, 2)

namespace {

// The still-image library, imported by ordinal. Every call answers 0 on success; otherwise the
// reasons are on its error stack.
typedef int (*ReadFileProc)(const char* path, DWORD* handle);
typedef int (*GetInfoProc)(DWORD handle, BITMAPINFO** info);
typedef int (*GetBitsProc)(DWORD handle, void** bits);
typedef int (*FromDibProc)(const BITMAPINFO* dib, DWORD* handle);
typedef int (*WriteProc)(DWORD handle, const char* path, int format);
typedef int (*ReleaseProc)(DWORD handle);
typedef int (*ErrorCountProc)();
typedef int (*ErrorEntryProc)(int index, char* text, int size, int* first, int* second, void*, void*);
typedef int (*ClearErrorsProc)();

struct ImageLibrary {
    HMODULE module = NULL;
    ReadFileProc readFile = NULL;
    GetInfoProc getInfo = NULL;
    GetBitsProc getBits = NULL;
    FromDibProc fromDib = NULL;
    WriteProc write = NULL;
    ReleaseProc release = NULL;
    ErrorCountProc errorCount = NULL;
    ErrorEntryProc errorEntry = NULL;
    ClearErrorsProc clearErrors = NULL;
};

template <class T>
void Import(HMODULE module, T& proc, int ordinal) {
    // An ordinal the module lacks gives NULL, which Library checks after all the imports.
    proc = reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(module, MAKEINTRESOURCE(ordinal))));
}

// Loaded on first use and kept for the life of the process, as an import would be; a library that
// is missing is looked for again next time.
const ImageLibrary* Library() {
    static ImageLibrary lib;
    if (lib.module)
        return &lib;
    HMODULE module = ::LoadLibraryA("GEAR32SD.dll");
    if (!module) {
        DIB_TRACE("FileDib: can't load GEAR32SD.dll\n");
        return NULL;
    }
    // Filled separately and copied to the static only when complete. Otherwise a module lacking
    // one entry would look loaded on the next call, and a NULL pointer would be called.
    ImageLibrary found;
    found.module = module;
    Import(module, found.readFile, 7010);
    Import(module, found.getInfo, 5150);
    Import(module, found.getBits, 5170);
    Import(module, found.fromDib, 5030);
    Import(module, found.write, 9010);
    Import(module, found.release, 5010);
    Import(module, found.errorCount, 14030);
    Import(module, found.errorEntry, 14010);
    Import(module, found.clearErrors, 14020);
    if (!found.readFile || !found.getInfo || !found.getBits || !found.fromDib || !found.write ||
        !found.release || !found.errorCount || !found.errorEntry || !found.clearErrors) {
        DIB_TRACE("FileDib: can't load GEAR32SD.dll\n");
        ::FreeLibrary(module);
        return NULL;
    }
    lib = found;
    return &lib;
}

// The answer includes the dot: "C:\a.b\Pic.BMP" gives ".bmp". In "C:\a.b\pic" the last dot, at 4,
// lies before the last slash, at 6, so it belongs to a folder and the answer is empty. A null path
// is taken as empty.
CString LowerExtension(LPCTSTR path) {
    CString p(path ? path : "");
    int slash = p.ReverseFind('\\');
    int other = p.ReverseFind('/');
    if (other > slash)
        slash = other;
    int dot = p.ReverseFind('.');
    if (dot <= slash)
        return CString();
    CString ext = p.Mid(dot);
    ext.MakeLower();
    return ext;
}

}  // namespace

FileDib::FileDib(BITMAPINFO* header, void* bits) : Dib(header, bits), m_hImage(0) {
    if (!header)
        return;
    const ImageLibrary* lib = Library();
    if (!lib)
        return;
    // The library takes a packed picture: bits kept elsewhere are packed behind the header first.
    BYTE* packed = NULL;
    const BITMAPINFO* dib = header;
    size_t info = static_cast<size_t>(InfoSize()), image = ImageSize();
    // Packed means that the pixels start directly after the header and colour table, at header +
    // info.
    if (GetBits() != reinterpret_cast<BYTE*>(header) + info) {
        packed = static_cast<BYTE*>(std::malloc(info + image));
        if (!packed)
            return;
        std::memcpy(packed, header, info);
        if (GetBits())
            std::memcpy(packed + info, GetBits(), image);
        dib = reinterpret_cast<const BITMAPINFO*>(packed);
    }
    if (lib->fromDib(dib, &m_hImage) != 0) {
        m_hImage = 0;
        ReportErrors();
    }
    // The packed copy serves only for the call above; free accepts the NULL left when none was
    // needed.
    std::free(packed);
}

FileDib::~FileDib() { ReleaseImage(); }

void FileDib::ReleaseImage() {
    if (!m_hImage)
        return;
    DWORD handle = m_hImage;
    // Cleared before the release, so the handle is given back once, however often this runs.
    m_hImage = 0;
    const ImageLibrary* lib = Library();
    if (lib && lib->release(handle) != 0)
        ReportErrors();
}

void FileDib::Free() {
    // header and bits may point into the library's picture: forget them before it goes
    ReleaseImage();
    Dib::Free();
}

// Traces each entry of the library's error stack and then empties it, so that the next failure
// does not report old entries again.
void FileDib::ReportErrors() {
    const ImageLibrary* lib = Library();
    if (!lib)
        return;
    int n = lib->errorCount();
    for (int i = 0; i < n; ++i) {
        char text[128] = {};
        int first = 0, second = 0;
        lib->errorEntry(i, text, 128, &first, &second, NULL, NULL);
        text[127] = '\0';
        DIB_TRACE("ImageGear error %d (%s/%d)\n", second, text, first);
    }
    lib->clearErrors();
}

BOOL FileDib::LoadFromFile(LPCTSTR path) {
    if (!path)
        return FALSE;
    // A missing file or a folder is turned away before the picture is changed.
    DWORD attributes = ::GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    // The titler gets the first try, at 24 bits; if it declines the file, loading goes on with the
    // other readers.
    if (Titler* titler = GetTitler()) {
        if (titler->RenderToDib(*this, path, 0, 0, 24))
            return TRUE;
    }
    {
        // OpenTtr leaves the file just behind its tag, where the bitmap is read. The block closes
        // the file again before the image library opens the same path.
        CFile file;
        if (OpenTtr(file, path) && Dib::LoadFromFile(file))
            return TRUE;
    }
    // Drops whatever the failed attempts above may have left, before the members are set to the
    // library's picture.
    Free();
    const ImageLibrary* lib = Library();
    if (!lib)
        return FALSE;
    DWORD handle = 0;
    BITMAPINFO* info = NULL;
    void* bits = NULL;
    BOOL ok = lib->readFile(path, &handle) == 0 && lib->getInfo(handle, &info) == 0 &&
              lib->getBits(handle, &bits) == 0 && info && bits;
    if (!ok) {
        ReportErrors();
        // The handle may be valid even though a later step failed, so it still has to be released.
        // The first errors are reported beforehand, as a failing release is reported on its own.
        if (handle && lib->release(handle) != 0)
            ReportErrors();
        return FALSE;
    }
    m_hImage = handle;
    m_pInfo = info;
    m_pBits = bits;
    // Header and bits are the library's memory, so neither may be freed as this object's own;
    // releasing m_hImage gives them back.
    m_bOwnsHeader = FALSE;
    m_bOwnsBits = FALSE;
    m_nColorUse = DIB_RGB_COLORS;
    return TRUE;
}

BOOL FileDib::Save(LPCTSTR path) { return SaveAs(path, 0); }

BOOL FileDib::SaveAs(LPCTSTR path, int format) {
    if (!path)
        return FALSE;
    const ImageLibrary* lib = Library();
    if (!lib)
        return FALSE;
    // Written beside the target under a name of the same extension (the library may choose the
    // format by it) and moved over the target only when complete.
    CString target(path);
    CString extension = LowerExtension(path);
    // "Pic.BMP" becomes "Pic.~sav.BMP", and "Pic" without an extension "Pic.~sav". The ending is
    // cut from target, not from the lowered copy, so its case survives.
    CString temporary = target.Left(target.GetLength() - extension.GetLength()) + ".~sav" +
                        target.Mid(target.GetLength() - extension.GetLength());
    ::DeleteFileA(temporary);
    if (lib->write(m_hImage, temporary, format) != 0) {
        ::DeleteFileA(temporary);
        ReportErrors();
        return FALSE;
    }
    // Both names are in the same folder, so this is a rename. If it fails, the temporary is
    // removed and FALSE tells the caller that the target was not replaced.
    if (!::MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING)) {
        ::DeleteFileA(temporary);
        return FALSE;
    }
    return TRUE;
}

// The extension is expected with its dot, in either case: ".BMP" matches, "bmp" does not.
BOOL FileDib::IsImageFile(LPCTSTR extension) {
    CString ext(extension ? extension : "");
    ext.MakeLower();
    static const char* const kKnown[] = {".bmp", ".ttr", ".jpg", ".pcd", ".pct",
                                         ".rle", ".tga", ".tif", ".wmf"};
    for (const char* known : kKnown)
        if (ext == known)
            return TRUE;
    // ".xxxxx" without a titler matches no real file
    CString title = GetTitler() ? Titler::GetDefaultTitleName() : CString(".xxxxx");
    title.MakeLower();
    // The test for an empty title keeps a file without an extension from passing as a title.
    return !title.IsEmpty() && ext == title;
}

// Answers 0 for no .ttr file, or 1 or 2 for the two known tags. On 1 and 2 the file is open and
// stands behind the 8-byte tag, ready for the bitmap. On 0 it may be open as well; the caller's
// CFile closes it.
int FileDib::OpenTtr(CFile& file, LPCTSTR path) {
    if (LowerExtension(path) != ".ttr")
        return 0;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return 0;
    char tag[8] = {};
    UINT got = 0;
    try {
        got = file.Read(tag, sizeof tag);
    } catch (CException* e) {
        // MFC throws its exceptions as pointers, and the handler has to delete them.
        e->Delete();
        return 0;
    }
    if (got != sizeof tag)
        return 0;
    if (std::memcmp(tag, "Tit30.00", 8) == 0)
        return 1;
    if (std::memcmp(tag, "Tit30.01", 8) == 0)
        return 2;
    return 0;
}

// ---- the title operations of every picture --------------------------------------------------------

BOOL Dib::IsTitleFile(LPCTSTR path) {
    Titler* titler = GetTitler();
    return titler && titler->IsTitleFile(path);
}

BOOL Dib::IsTtrFile(LPCTSTR path) {
    CFile file;
    return FileDib::OpenTtr(file, path) != 0;
}

BOOL Dib::LoadTtrImage(LPCTSTR path) {
    CFile file;
    if (!FileDib::OpenTtr(file, path))
        return FALSE;
    return Dib::LoadFromFile(file);
}

BOOL Dib::IsTitleOrTtrFile(LPCTSTR path) { return IsTitleFile(path) || IsTtrFile(path); }

BOOL Dib::LoadTitle(LPCTSTR path, int width, int height, int bitCount) {
    Titler* titler = GetTitler();
    return titler && titler->RenderToDib(*this, path, width, height, bitCount);
}

// Without a bit count this overload renders the title's alpha, where the one above renders its
// picture.
BOOL Dib::LoadTitle(LPCTSTR path, int width, int height) {
    Titler* titler = GetTitler();
    return titler && titler->RenderAlphaToDib(*this, path, width, height);
}

// A title is rendered by the titler, with 0 passed for both sizes; any other path is tried as a
// .ttr file.
BOOL Dib::LoadTitleAlpha(LPCTSTR path) {
    if (IsTitleFile(path))
        return LoadTitle(path, 0, 0);
    return FileDib::LoadTtrAlpha(*this, path);
}

BOOL FileDib::LoadTtrAlpha(Dib& picture, LPCTSTR path) {
    CFile file;
    int kind = OpenTtr(file, path);
    if (kind == 1) {
        // In this kind the key is a second bitmap behind the image, so the first must be skipped
        // to reach it.
        if (!picture.SkipBitmap(file)) {
            DIB_TRACE("FileDib::LoadTtrAlpha: Can't skip image DIB\n");
            return FALSE;
        }
        return picture.LoadFromFile(file);
    }
    if (kind == 2) {
        // Loaded for its dimensions only; they are kept in locals because Create then replaces the
        // picture with an 8-bit one.
        if (!picture.LoadFromFile(file))
            return FALSE;
        // a picture without a key is opaque everywhere
        int width = picture.Width(), height = picture.Height();
        if (!picture.Create(width, height, 8, FALSE))
            return FALSE;
        picture.SetColorRamp(256, RGB(0, 0, 0), RGB(255, 255, 255));
        // Index 255 is the white end of the ramp, which stands for opaque.
        picture.Set(255);
        return TRUE;
    }
    return FALSE;
}

}  // inline namespace KAVLO_DIB_NS
