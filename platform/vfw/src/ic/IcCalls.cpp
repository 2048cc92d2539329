// The compressor calls built over the message door: information records, finding a compressor for
// a pair of formats, and the compress and decompress records.
#include <cstring>

#include "IcInternal.h"
#include "vfw.h"

using namespace vfw_ic;

namespace {

// Fills all `capacity` characters of `out`, so the call must pass the true size of the array. The
// conversion gets an explicit length and writes no terminator; the zero fill supplies it, which is
// why only `capacity - 1` characters are offered.
void PutWide(WCHAR* out, size_t capacity, const std::string& text) {
    std::memset(out, 0, capacity * sizeof(WCHAR));
    if (text.empty())
        return;
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out,
                                static_cast<int>(capacity - 1));
    // Text too long for the buffer makes the conversion return 0, possibly after writing part of
    // it; clearing the first character leaves an empty string instead of a fragment.
    if (n <= 0)
        out[0] = 0;
}

UINT QueryMessage(WORD wFlags) {
    switch (wFlags) {
    case ICMODE_COMPRESS:
    case ICMODE_FASTCOMPRESS:
        return ICM_COMPRESS_QUERY;
    case ICMODE_DECOMPRESS:
    case ICMODE_FASTDECOMPRESS:
        return ICM_DECOMPRESS_QUERY;
    case ICMODE_DRAW:
        return ICM_DRAW_QUERY;
    default:
        return 0;
    }
}

// Only ICERR_OK to the query keeps the instance, which the caller then has to close. A refusal
// closes it again, and that unloads the module if nothing else has it open.
HIC TryOpen(const Entry& e, DWORD fccType, DWORD fccHandler, UINT query, WORD wFlags,
            LPBITMAPINFOHEADER in, LPBITMAPINFOHEADER out) {
    HIC hic = Open(e, fccType, fccHandler, wFlags);
    if (!hic)
        return nullptr;
    if (ICSendMessage(hic, query, reinterpret_cast<DWORD_PTR>(in), reinterpret_cast<DWORD_PTR>(out)) == ICERR_OK)
        return hic;
    ICClose(hic);
    return nullptr;
}

}  // namespace

BOOL WINAPI ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* lpicinfo) {
    if (!lpicinfo)
        return FALSE;
    std::vector<Entry> list = InstalledOfType(fccType);
    const Entry* found = nullptr;
    // Values below 256 are positions in the list of this type, counted from 0: handler 2 asks for
    // the third entry. Larger values are compared as four-character codes, ignoring letter case.
    if (fccHandler < 256) {
        if (fccHandler < list.size())
            found = &list[fccHandler];
    } else {
        for (const Entry& e : list)
            if (SameCode(e.handler, fccHandler)) {
                found = &e;
                break;
            }
    }
    if (!found)
        return FALSE;
    // The answer comes from the list alone, without loading the driver, so fields such as the
    // description stay zero; ICGetInfo asks the driver for those.
    std::memset(lpicinfo, 0, sizeof *lpicinfo);
    lpicinfo->dwSize = sizeof *lpicinfo;
    lpicinfo->fccType = found->type;
    lpicinfo->fccHandler = found->handler;
    PutWide(lpicinfo->szDriver, 128, found->module);
    return TRUE;
}

LRESULT WINAPI ICGetInfo(HIC hic, ICINFO* picinfo, DWORD cb) {
    DWORD type = 0, handler = 0;
    std::string module;
    if (!picinfo || !Describe(hic, &type, &handler, &module))
        return 0;
    std::memset(picinfo, 0, cb);
    // The driver names itself; the layer knows where it was loaded from.
    if (cb >= sizeof(ICINFO))
        PutWide(picinfo->szDriver, 128, module);
    return ICSendMessage(hic, ICM_GETINFO, reinterpret_cast<DWORD_PTR>(picinfo), cb);
}

// Tries the handler asked for, then the input's own code, then the whole list, and returns the
// first instance that accepts the formats. With handler 0 and MJPG input in decompress mode, the
// first pass yields nothing and the second tries the MJPG entries.
HIC WINAPI ICLocate(DWORD fccType, DWORD fccHandler, LPBITMAPINFOHEADER lpbiIn, LPBITMAPINFOHEADER lpbiOut,
                    WORD wFlags) {
    UINT query = QueryMessage(wFlags);
    if (!query || !lpbiIn)
        return nullptr;
    std::vector<Entry> list = InstalledOfType(fccType);
    auto byHandler = [&](DWORD handler) -> HIC {
        if (!handler)
            return nullptr;
        for (const Entry& e : list)
            if (SameCode(e.handler, handler))
                if (HIC hic = TryOpen(e, fccType, e.handler, query, wFlags, lpbiIn, lpbiOut))
                    return hic;
        return nullptr;
    };
    if (HIC hic = byHandler(fccHandler))
        return hic;
    // A decompressor is usually registered under the code of the frames it reads.
    if (query != ICM_COMPRESS_QUERY && lpbiIn->biCompression != fccHandler)
        if (HIC hic = byHandler(lpbiIn->biCompression))
            return hic;
    for (const Entry& e : list)
        if (HIC hic = TryOpen(e, fccType, e.handler, query, wFlags, lpbiIn, lpbiOut))
            return hic;
    return nullptr;
}

DWORD WINAPI ICCompress(HIC hic, DWORD dwFlags, LPBITMAPINFOHEADER lpbiOutput, LPVOID lpData,
                        LPBITMAPINFOHEADER lpbiInput, LPVOID lpBits, LPDWORD lpckid, LPDWORD lpdwFlags,
                        LONG lFrameNum, DWORD dwFrameSize, DWORD dwQuality, LPBITMAPINFOHEADER lpbiPrev,
                        LPVOID lpPrev) {
    // The record can live on the stack because the message call returns only after the driver has
    // answered. It carries the caller's own pointers.
    ICCOMPRESS ic{};
    ic.dwFlags = dwFlags;
    ic.lpbiOutput = lpbiOutput;
    ic.lpOutput = lpData;
    ic.lpbiInput = lpbiInput;
    ic.lpInput = lpBits;
    ic.lpckid = lpckid;
    ic.lpdwFlags = lpdwFlags;
    ic.lFrameNum = lFrameNum;
    ic.dwFrameSize = dwFrameSize;
    ic.dwQuality = dwQuality;
    ic.lpbiPrev = lpbiPrev;
    ic.lpPrev = lpPrev;
    // Negative error codes come back as large unsigned values: ICERR_BADHANDLE, -8, becomes
    // 0xFFFFFFF8.
    return static_cast<DWORD>(ICSendMessage(hic, ICM_COMPRESS, reinterpret_cast<DWORD_PTR>(&ic), sizeof ic));
}

DWORD WINAPI ICDecompress(HIC hic, DWORD dwFlags, LPBITMAPINFOHEADER lpbiFormat, LPVOID lpData,
                          LPBITMAPINFOHEADER lpbi, LPVOID lpBits) {
    ICDECOMPRESS ic{};
    ic.dwFlags = dwFlags;
    // The first header and buffer are the compressed input, the second pair the picture to be
    // written.
    ic.lpbiInput = lpbiFormat;
    ic.lpInput = lpData;
    ic.lpbiOutput = lpbi;
    ic.lpOutput = lpBits;
    return static_cast<DWORD>(ICSendMessage(hic, ICM_DECOMPRESS, reinterpret_cast<DWORD_PTR>(&ic), sizeof ic));
}
