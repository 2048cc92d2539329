/*
 * Reads picture files through an imaging DLL bound by ordinal on first need. Load releases the
 * previous picture, sets the library's load size, reads the file, brings it to 24 bits and takes
 * the header and bits pointers; GetBitmap and GetBitmapSize then have Pack join the two if they
 * lie apart. The pointers handed out last only until the next Load or Release. Failed library
 * calls go to ReportErrors, which keeps a text and code for the caller.
 */
#include "render/IMAGEGEAR_PICTURE.h"

#include <cstring>

#include "lang/KStrings.h"

namespace {

// The imaging library's calls, by ordinal.
using GetLoadSizeProc = int (*)(int*, int*);
using SetLoadSizeProc = int (*)(int, int);
using LoadProc = int (*)(const char*, DWORD*);
using DimensionsProc = int (*)(DWORD, int*, int*, int*);
using ConvertDepthProc = int (*)(DWORD, int);
using HeaderProc = int (*)(DWORD, BITMAPINFO**);
using BitsProc = int (*)(DWORD, void**);
using ReleaseProc = int (*)(DWORD);
using ErrorCountProc = int (*)();
using ErrorEntryProc = int (*)(int, char*, int, int*, int*, void*, void*);
using ClearErrorsProc = int (*)();
using PathProc = int (*)(char*, int, int, int);

struct ImageLibrary {
    HMODULE module = nullptr;
    GetLoadSizeProc getLoadSize = nullptr;
    SetLoadSizeProc setLoadSize = nullptr;
    LoadProc load = nullptr;
    DimensionsProc dimensions = nullptr;
    ConvertDepthProc convertDepth = nullptr;
    HeaderProc header = nullptr;
    BitsProc bits = nullptr;
    ReleaseProc release = nullptr;
    ErrorCountProc errorCount = nullptr;
    ErrorEntryProc errorEntry = nullptr;
    ClearErrorsProc clearErrors = nullptr;
};

// MAKEINTRESOURCE passes the ordinal in place of a name. T is taken from the pointer being filled,
// so that pointer's type must match the library's signature for the ordinal.
template <class T>
bool Import(HMODULE module, T& proc, int ordinal) {
    proc = reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(module, MAKEINTRESOURCE(ordinal))));
    return proc != nullptr;
}

// Loaded on first use and kept for the life of the process, as an import would be; a library that
// is missing is looked for again next time.
const ImageLibrary* PictureLibrary() {
    static ImageLibrary lib;
    if (lib.module)
        return &lib;
    HMODULE module = ::LoadLibraryA("GEAR32SD.dll");
    if (!module)
        return nullptr;
    // Filled apart from lib, so a library lacking one of these calls never leaves a half-filled
    // table behind; a non-null result means every pointer in it is set.
    ImageLibrary found;
    found.module = module;
    const bool all = Import(module, found.getLoadSize, 7130) && Import(module, found.setLoadSize, 7120) &&
                     Import(module, found.load, 7010) && Import(module, found.dimensions, 5070) &&
                     Import(module, found.convertDepth, 16050) && Import(module, found.header, 5150) &&
                     Import(module, found.bits, 5170) && Import(module, found.release, 5010) &&
                     Import(module, found.errorCount, 14030) && Import(module, found.errorEntry, 14010) &&
                     Import(module, found.clearErrors, 14020);
    if (!all) {
        ::FreeLibrary(module);
        return nullptr;
    }
    lib = found;
    return &lib;
}

// The colour table's entries and the masks behind a header.
size_t InfoSize(const BITMAPINFOHEADER& h) {
    // With biClrUsed 0, a depth of up to 8 bits means a full table: 8 bits and a 40-byte header
    // give 40 + 4 * 256 = 1064 bytes. The cap keeps a damaged count from inflating the size.
    size_t colours = h.biClrUsed ? h.biClrUsed : h.biBitCount <= 8 ? size_t(1) << h.biBitCount : 0;
    if (colours > 256)
        colours = 256;
    return h.biSize + 4 * colours + (h.biCompression == BI_BITFIELDS ? 12 : 0);
}

}  // namespace

int IsImportablePictureExt(const CString& extension) {
    CString ext = extension;
    ext.MakeUpper();
    for (const char* known : {".BMP", ".JPG", ".PCD", ".RLE", ".TGA", ".TIF", ".WMF"})
        if (ext == known)
            return 1;
    return 0;
}

IMAGEGEAR_PICTURE::~IMAGEGEAR_PICTURE() { Release(); }

// Header and bits belong to the library's picture, so they are dropped before it is released.
// Clearing m_image makes a second call do nothing.
void IMAGEGEAR_PICTURE::Release() {
    m_header = nullptr;
    m_bits = nullptr;
    m_packed.clear();
    m_packedSize = 0;
    if (!m_image)
        return;
    const DWORD image = m_image;
    m_image = 0;
    const ImageLibrary* lib = PictureLibrary();
    if (lib && lib->release(image) != 0)
        ReportErrors();
}

int IMAGEGEAR_PICTURE::PathCall(const CString& path, int first, int second, int third) {
    const ImageLibrary* lib = PictureLibrary();
    if (!lib)
        return 0;
    // Not among the calls every load needs: a library without it only fails this call.
    PathProc proc = nullptr;
    if (!Import(lib->module, proc, 6000))
        return 0;
    char buffer[260] = {};
    // The zeroed buffer and the byte held back keep the text terminated when a long path is cut.
    std::strncpy(buffer, path, sizeof buffer - 1);
    if (proc(buffer, first, second, third) != 0) {
        ReportErrors();
        return 0;
    }
    return 1;
}

// Walks the whole stack. The last code with a message of its own wins; another code is kept only
// while none is set. Entries -5 and -2030 thus give code -2030 and message 2428 in either order.
void IMAGEGEAR_PICTURE::ReportErrors() {
    const ImageLibrary* lib = PictureLibrary();
    if (!lib)
        return;
    const int count = lib->errorCount();
    for (int i = 0; i < count; i++) {
        char text[129] = {0};
        int value = 0, code = 0;
        lib->errorEntry(i, text, 128, &value, &code, nullptr, nullptr);
        text[128] = 0;
        debug_printf("ImageGear error %d (%s/%d)\n", code, text, value);
        const UINT message = code == -2100 ? 2427 : code == -2030 ? 2428 : code == -2480 ? 2429 : 0;
        if (message) {
            format_string_id(m_errorText, message, static_cast<const char*>(m_fileName));
            m_errorCode = code;
        } else if (!m_errorCode) {
            m_errorCode = code;
        }
    }
    lib->clearErrors();
    if (m_errorCode && m_errorText.IsEmpty())
        format_string_id(m_errorText, 2430, static_cast<const char*>(m_fileName));
}

int IMAGEGEAR_PICTURE::Load(const CString& path, int width, int height) {
    // Comes before the error fields are emptied, so trouble with the old picture is not reported
    // as this load's.
    Release();
    m_fileName = path;
    m_errorText.Empty();
    m_errorCode = 0;
    const ImageLibrary* lib = PictureLibrary();
    // A picture of no fixed resolution (a texture's source) is read at its own size.
    const bool ownSize = width == 0 && height == 0;
    // Only 0 x 0 means own size, so 0 x 480 is refused. The product is taken in 64 bits: 8192 x
    // 8192 is exactly the limit and passes, 16384 x 8192 does not.
    if (!lib || (!ownSize && (width <= 0 || height <= 0)) || width > kMaxSide || height > kMaxSide ||
        int64_t(width) * height > kMaxPixels) {
        format_string_id(m_errorText, 2430, static_cast<const char*>(m_fileName));
        return 0;
    }
    // The load size is a setting inside the library that outlives this call, so the old one is
    // kept to be put back.
    int oldWidth = 0, oldHeight = 0;
    if (lib->getLoadSize(&oldWidth, &oldHeight) != 0) {
        ReportErrors();
        return 0;
    }
    const bool changed = oldWidth != width || oldHeight != height;
    if (changed && lib->setLoadSize(width, height) != 0) {
        ReportErrors();
        return 0;
    }
    // Reports before restoring, so the errors read are those of the failed call.
    auto fail = [&] {
        ReportErrors();
        if (changed)
            lib->setLoadSize(oldWidth, oldHeight);
        return 0;
    };
    if (lib->load(path, &m_image) != 0) {
        m_image = 0;
        return fail();
    }
    int w = 0, h = 0, depth = 0;
    if (lib->dimensions(m_image, &w, &h, &depth) != 0) {
        ReportErrors();
        return 0;
    }
    // The file's own size is known only after reading it. A refused picture stays in m_image until
    // Release, but m_header is still null, so GetBitmap returns null.
    if (ownSize && (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || int64_t(w) * h > kMaxPixels)) {
        if (changed)
            lib->setLoadSize(oldWidth, oldHeight);
        format_string_id(m_errorText, 2430, static_cast<const char*>(m_fileName));
        return 0;
    }
    if (depth != 24 && lib->convertDepth(m_image, 3) != 0)
        return fail();
    if (changed)
        lib->setLoadSize(oldWidth, oldHeight);
    // Taken after the conversion, so they describe the 24-bit picture. Either both pointers are
    // kept or neither.
    if (lib->header(m_image, &m_header) != 0 || lib->bits(m_image, &m_bits) != 0 || !m_header || !m_bits) {
        m_header = nullptr;
        m_bits = nullptr;
        ReportErrors();
        return 0;
    }
    return 1;
}

void IMAGEGEAR_PICTURE::Pack() {
    if (m_packedSize || !m_header || !m_bits)
        return;
    const BITMAPINFOHEADER& h = m_header->bmiHeader;
    const size_t info = InfoSize(h);
    const int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, 16
    // bytes. A top-down bitmap has a negative height, hence the absolute value above.
    const size_t image = static_cast<size_t>((int64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4 * rows);
    // Bits already right behind the header need no copy; m_packed stays empty, which tells
    // GetBitmap to return the library's own block.
    if (reinterpret_cast<const uint8_t*>(m_bits) == reinterpret_cast<const uint8_t*>(m_header) + info) {
        m_packedSize = info + image;
        return;
    }
    m_packed.resize(info + image);
    std::memcpy(m_packed.data(), m_header, info);
    std::memcpy(m_packed.data() + info, m_bits, image);
    m_packedSize = m_packed.size();
}

const BITMAPINFO* IMAGEGEAR_PICTURE::GetBitmap() {
    Pack();
    if (!m_packedSize)
        return nullptr;
    return m_packed.empty() ? m_header : reinterpret_cast<const BITMAPINFO*>(m_packed.data());
}

size_t IMAGEGEAR_PICTURE::GetBitmapSize() {
    Pack();
    return m_packedSize;
}
