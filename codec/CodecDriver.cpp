/*
 * Answers Video for Windows driver messages and turns frame requests into engine calls.
 * OnIcmMessage offers a message to DriverBase first, then picks the handler; the static format
 * checks serve both the query messages and the frame calls, which run them again rather than rely
 * on an earlier query. DecompressBegin builds the gamma table that the coded formats are decoded
 * through, so it belongs before the first ICM_DECOMPRESS. Compress, Decompress and the table build
 * share m_lock, because the engine keeps its planes and write position in members while it works
 * on a frame.
 */
#include "CodecDriver.h"

#include <cstring>

#include "CodecAboutDlg.h"
#include "CodecSettings.h"

namespace {

constexpr DWORD kVmra = mmioFOURCC('v', 'm', 'r', 'a');
constexpr DWORD kNbxl = mmioFOURCC('n', 'b', 'x', 'l');
constexpr DWORD kYvu9 = mmioFOURCC('Y', 'V', 'U', '9');
constexpr LRESULT kUnknownMessage = 17;
constexpr LRESULT kOpenWithoutRecord = 111;
constexpr LRESULT kOpened = 171;
constexpr LRESULT kHeaderSize = sizeof(BITMAPINFOHEADER);

const BITMAPINFOHEADER* Header(LPARAM p) { return reinterpret_cast<const BITMAPINFOHEADER*>(p); }

// The match is exact, sign included: a top-down bitmap with a height of -120 is refused, which
// lets the pixel code assume bottom-up rows.
bool IsFrameSize(const BITMAPINFOHEADER* h) { return h->biWidth == kFrameWidth && h->biHeight == kFrameHeight; }

bool IsRgb24Frame(const BITMAPINFOHEADER* h) {
    return h->biCompression == BI_RGB && h->biBitCount == 24 && IsFrameSize(h);
}

// Least number of input bytes for a frame of each coded format. The 0 for other formats would let
// any size pass in Decompress, which therefore checks the format first.
DWORD FrameBytes(DWORD compression) {
    switch (compression) {
    case kVmra:
        return kVmraFrameBytes;
    case kNbxl:
        return kNbxlFrameBytes;
    case kYvu9:
        return kYvu9FrameBytes;
    default:
        return 0;
    }
}

// The format of the other side of a conversion: the input header with the compression, bit count
// and image size of the output.
void OtherSideFormat(const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out, DWORD compression, DWORD bytes) {
    // Size, planes and the remaining fields come over from the input. The bit count has to be set,
    // since a YVU9 input carries 9.
    std::memcpy(out, in, sizeof *out);
    out->biCompression = compression;
    out->biBitCount = 24;
    out->biSizeImage = bytes;
}

// The driver's lock for the span of one frame call.
class FrameLock {
public:
    explicit FrameLock(CRITICAL_SECTION& lock) : m_lock(lock) { EnterCriticalSection(&m_lock); }
    ~FrameLock() { LeaveCriticalSection(&m_lock); }
    FrameLock(const FrameLock&) = delete;
    FrameLock& operator=(const FrameLock&) = delete;

private:
    CRITICAL_SECTION& m_lock;
};

// Copies up to and including the terminating zero with no bound, so the literal must fit the field
// it is written to.
void CopyWide(WCHAR* out, const char16_t* text) {
    while ((*out++ = *text++) != 0) {
    }
}

}  // namespace

CodecDriver::CodecDriver() { InitializeCriticalSection(&m_lock); }

CodecDriver::~CodecDriver() { DeleteCriticalSection(&m_lock); }

LRESULT CodecDriver::OnDriverMessage(UINT msg, LPARAM lParam1, LPARAM lParam2) {
    return OnIcmMessage(msg, lParam1, lParam2);
}

LRESULT CodecDriver::Open(LPARAM lParam2) {
    auto* open = reinterpret_cast<ICOPEN*>(lParam2);
    if (!open)
        return kOpenWithoutRecord;
    if (open->fccType != ICTYPE_VIDEO && open->fccType != streamtypeVIDEO)
        return 0;
    ++m_openCount;
    open->dwError = ICERR_OK;
    return kOpened;
}

LRESULT CodecDriver::Close() {
    --m_openCount;
    return 1;
}

LRESULT CodecDriver::OnIcmMessage(UINT msg, LPARAM lParam1, LPARAM lParam2) {
    LRESULT answer = DriverBase::OnDriverMessage(msg, lParam1, lParam2);
    if (Handled())
        return answer;
    // Set before the switch so that each case can simply return; the default case takes it back
    // for messages below ICM_USER, while unlisted ones from ICM_USER up stay handled and answer
    // 17.
    SetHandled(true);
    switch (msg) {
    case ICM_COMPRESS_QUERY:
    case ICM_COMPRESS_BEGIN:
        return IsBadCompressFormat(Header(lParam1), Header(lParam2));
    case ICM_COMPRESS_GET_FORMAT:
        return CompressGetFormat(Header(lParam1), reinterpret_cast<BITMAPINFOHEADER*>(lParam2));
    case ICM_COMPRESS_GET_SIZE:
        if (LRESULT error = IsBadCompressFormat(Header(lParam1), Header(lParam2)))
            return error;
        // Coded frames have one fixed length, 120 rows of 105 bytes, so the largest size is also
        // the exact one.
        return kVmraFrameBytes;
    case ICM_COMPRESS:
        return Compress(reinterpret_cast<ICCOMPRESS*>(lParam1));
    case ICM_COMPRESS_END:
    case ICM_DECOMPRESS_END:
        return ICERR_OK;
    case ICM_DECOMPRESS_QUERY:
        return DecompressQuery(Header(lParam1), Header(lParam2));
    case ICM_DECOMPRESS_GET_FORMAT:
        return DecompressGetFormat(Header(lParam1), reinterpret_cast<BITMAPINFOHEADER*>(lParam2));
    case ICM_DECOMPRESS_BEGIN:
        return DecompressBegin(Header(lParam1), Header(lParam2));
    case ICM_DECOMPRESS:
        return Decompress(reinterpret_cast<ICDECOMPRESS*>(lParam1));
    case ICM_DECOMPRESS_GET_PALETTE:
    case ICM_GETDEFAULTKEYFRAMERATE:
        return ICERR_UNSUPPORTED;
    case ICM_DECOMPRESSEX_QUERY:
        return ICERR_BADFORMAT;
    case ICM_SET_STATUS_PROC:
        return SetStatusProc(reinterpret_cast<const ICSETSTATUSPROC*>(lParam1));
    case ICM_GETSTATE:
        return GetState(reinterpret_cast<void*>(lParam1), lParam2);
    case ICM_SETSTATE:
        return SetState(reinterpret_cast<const void*>(lParam1), lParam2);
    case ICM_GETINFO:
        return GetInfo(reinterpret_cast<ICINFO*>(lParam1), lParam2);
    case ICM_CONFIGURE:
        if (lParam1 == -1)
            return ICERR_OK;  // yes, there is a box
        ShowAbout(reinterpret_cast<HWND>(lParam1));
        return ICERR_OK;
    case ICM_ABOUT:
        if (lParam1 == -1)
            return ICERR_UNSUPPORTED;
        ShowAbout(NULL);
        return ICERR_OK;
    case ICM_GETDEFAULTQUALITY:
    case ICM_GETQUALITY:
    case ICM_SETQUALITY:
        return ICERR_UNSUPPORTED;
    default:
        if (msg >= ICM_USER)
            return kUnknownMessage;
        SetHandled(false);
        return 0;
    }
}

// A null out means that the input is tested alone. The input's dimensions are left open here, so
// Compress has to test them itself before it reads pixels.
LRESULT CodecDriver::IsBadCompressFormat(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
    if (!in || in->biCompression != BI_RGB || in->biBitCount != 24)
        return ICERR_BADFORMAT;
    if (out && (out->biCompression != kVmra || out->biBitCount != 24 || !IsFrameSize(out)))
        return ICERR_BADFORMAT;
    return ICERR_OK;
}

LRESULT CodecDriver::CompressGetFormat(const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out) {
    // The size question is answered before the input is looked at, so it works without a valid
    // input header.
    if (!out)
        return kHeaderSize;
    if (!in || in->biCompression != BI_RGB || in->biBitCount != 24)
        return ICERR_BADFORMAT;
    OtherSideFormat(in, out, kVmra, kVmraFrameBytes);
    // The input may have other dimensions, and OtherSideFormat has just copied them, so the frame
    // size must be written afterwards.
    out->biWidth = kFrameWidth;
    out->biHeight = kFrameHeight;
    return ICERR_OK;
}

LRESULT CodecDriver::DecompressQuery(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
    if (!in || !IsFrameSize(in))
        return ICERR_BADFORMAT;
    bool coded = (in->biCompression == kVmra || in->biCompression == kNbxl) && in->biBitCount == 24;
    bool planar = in->biCompression == kYvu9 && in->biBitCount == 9;
    if (!coded && !planar)
        return ICERR_BADFORMAT;
    if (out && !IsRgb24Frame(out))
        return ICERR_BADFORMAT;
    return ICERR_OK;
}

LRESULT CodecDriver::DecompressGetFormat(const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out) {
    if (!out)
        return kHeaderSize;
    // "nbxl" is decoded but not offered as a format of its own.
    if (!in || !IsFrameSize(in) ||
        !((in->biCompression == kVmra && in->biBitCount == 24) || (in->biCompression == kYvu9 && in->biBitCount == 9)))
        return ICERR_BADFORMAT;
    OtherSideFormat(in, out, BI_RGB, kRgbFrameBytes);
    return ICERR_OK;
}

LRESULT CodecDriver::DecompressBegin(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
    LRESULT answer = DecompressQuery(in, out);
    if (answer == ICERR_OK) {
        // Read before the lock is taken, so that frame calls wait for the table build alone and
        // not for the settings.
        double gamma = ReadGammaSetting();
        // Under the lock: a frame being decoded on another thread never sees a half-built table.
        FrameLock lock(m_lock);
        BuildGammaTable(gamma);
    }
    return answer;
}

LRESULT CodecDriver::Compress(ICCOMPRESS* ic) {
    if (!ic)
        return ICERR_BADFORMAT;
    if (LRESULT error = IsBadCompressFormat(ic->lpbiInput, ic->lpbiOutput))
        return error;
    const BITMAPINFOHEADER* in = ic->lpbiInput;
    if (!IsFrameSize(in))
        return ICERR_BADFORMAT;
    // A stated input size must hold the whole picture; there must be somewhere to write.
    if ((in->biSizeImage != 0 && in->biSizeImage < kRgbFrameBytes) || !ic->lpInput || !ic->lpOutput ||
        !ic->lpbiOutput)
        return ICERR_BADFORMAT;
    // Both status calls stay outside the lock, so the host's callback does not run while it is
    // held.
    Status(ICSTATUS_START);
    {
        FrameLock lock(m_lock);
        m_engine.CompressFrame(static_cast<const BYTE*>(ic->lpInput), static_cast<BYTE*>(ic->lpOutput));
    }
    ic->lpbiOutput->biSizeImage = kVmraFrameBytes;
    Status(ICSTATUS_END);
    // Each coded row starts from fixed values and nothing carries over from an earlier frame, so
    // every frame is a key frame.
    if (ic->lpdwFlags)
        *ic->lpdwFlags = AVIIF_KEYFRAME;
    return ICERR_OK;
}

LRESULT CodecDriver::Decompress(ICDECOMPRESS* ic) {
    if (!ic)
        return ICERR_BADFORMAT;
    // A late frame may be dropped with success and the output left as it was: no frame depends on
    // the one before, so the next decodes correctly all the same.
    if (ic->dwFlags & ICDECOMPRESS_HURRYUP)
        return ICERR_OK;
    // A null output header passes this check, as a query may leave it out, and is refused further
    // down.
    if (LRESULT error = DecompressQuery(ic->lpbiInput, ic->lpbiOutput))
        return error;
    const BITMAPINFOHEADER* in = ic->lpbiInput;
    const BITMAPINFOHEADER* out = ic->lpbiOutput;
    // A stated size must hold the whole frame, and the output room for the whole picture, before
    // anything is touched; a size of 0 stands for a whole frame, as callers often leave it.
    if (!out || !ic->lpInput || !ic->lpOutput ||
        (in->biSizeImage != 0 && in->biSizeImage < FrameBytes(in->biCompression)) ||
        (out->biSizeImage != 0 && out->biSizeImage < kRgbFrameBytes))
        return ICERR_BADFORMAT;
    const BYTE* src = static_cast<const BYTE*>(ic->lpInput);
    BYTE* dst = static_cast<BYTE*>(ic->lpOutput);
    FrameLock lock(m_lock);
    switch (in->biCompression) {
    case kVmra:
        m_engine.DecompressFull(src, dst);
        break;
    case kNbxl:
        m_engine.DecompressHalf(src, dst);
        break;
    // DecompressQuery has let just three formats through, so this branch is YVU9.
    default:
        DecodeYvu9(src, dst);
        break;
    }
    return ICERR_OK;
}

LRESULT CodecDriver::GetState(void* buffer, LPARAM size) {
    if (!buffer)
        return sizeof m_state;
    // The cast keeps the comparison signed: a negative size is refused instead of turning into a
    // huge unsigned one. A larger buffer is fine and gets the four bytes of m_state.
    if (size < static_cast<LPARAM>(sizeof m_state))
        return 0;
    std::memcpy(buffer, &m_state, sizeof m_state);
    return sizeof m_state;
}

LRESULT CodecDriver::SetState(const void* buffer, LPARAM size) {
    if (!buffer)
        return sizeof m_state;
    if (size < static_cast<LPARAM>(sizeof m_state))
        return 0;
    std::memcpy(&m_state, buffer, sizeof m_state);
    return sizeof m_state;
}

LRESULT CodecDriver::GetInfo(ICINFO* info, LPARAM size) {
    if (!info || size < static_cast<LPARAM>(sizeof(ICINFO)))
        return 0;
    info->dwSize = sizeof(ICINFO);
    info->fccType = ICTYPE_VIDEO;
    info->fccHandler = kVmra;
    info->dwFlags = VIDCF_CRUNCH;
    info->dwVersion = 1;
    info->dwVersionICM = ICVERSION;
    // With its zero this name takes 16 characters, exactly what szName holds; a longer one would
    // run on into szDescription.
    CopyWide(info->szName, u"Kavlo 400 codec");
    CopyWide(info->szDescription, u"Velmora Kavlo 400 video codec");
    return sizeof(ICINFO);
}

LRESULT CodecDriver::SetStatusProc(const ICSETSTATUSPROC* proc) {
    if (!proc)
        return ICERR_BADPARAM;
    m_statusFlags = proc->dwFlags;
    m_statusParam = proc->lParam;
    m_statusProc = proc->Status;
    return ICERR_OK;
}

void CodecDriver::Status(UINT message) {
    if (m_statusProc)
        m_statusProc(m_statusParam, message, 0);
}

LRESULT CodecDriver::ShowAbout(HWND parent) {
    // The box's template lives in this module, whoever calls.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CodecAboutDlg dlg(parent ? CWnd::FromHandle(parent) : NULL);
    // Blocks until the box is closed; m_lock is not held, so frames can go on meanwhile.
    dlg.DoModal();
    return ICERR_OK;
}

// The setting counts in tenths: 13 gives 1.3. A 0 stays 0, which BuildGammaTable takes as 1.3.
double CodecDriver::ReadGammaSetting() { return ReadMixerValue("Gamma correction") * 0.1; }
