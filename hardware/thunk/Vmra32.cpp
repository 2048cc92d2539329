/*
 * Carries out a 16-bit driver's numbered commands on one box, one effect and one detector, all
 * held in globals. The two command functions turn a code and plain integers into calls of the flat
 * kr functions, and answer 0 for an unknown code or when the object needed does not exist. Command
 * 0 must come first, since the effect and the detector are made on the box. Scene detection is set
 * up by command 19, run by 20 and cleared by 21, with frames reported back through SceneCallback.
 * Bitmaps given by 16-bit addresses pass through Transfer16, which maps them for the length of one
 * call.
 */
#include "Vmra32.h"

#include <cstdint>
#include <cstring>

#include "KestorFunctions.h"
#include "ThunkSettings.h"
#include "wownt32.h"

namespace {

// One box, one effect and one detector for the whole process; the driver calls from one thread.
KestorStruct* g_box = nullptr;
KestorEffect* g_effect = nullptr;
KestorDetect* g_detect = nullptr;
DWORD g_callback = 0;  // the driver's 16-bit scene callback
int g_detecting = 0;   // refuses a run started from inside the driver's callback

// Passes each frame number on to the driver's 16-bit code and hands its answer back to the
// detector, where 0 stops the run. With no callback registered it answers 1, so the run goes on.
int SceneCallback(int frame) {
    if (!g_callback)
        return 1;
    unsigned char block[64] = {};
    const uint32_t value = static_cast<uint32_t>(frame);
    std::memcpy(block, &value, sizeof(value));
    DWORD result = 0;
    WOWCallback16Ex(g_callback, WCB16_PASCAL, 1, block, &result);
    // A 16-bit function returns its int in the low word, so the high word is dropped: 0x00050000
    // counts as 0 and stops the run.
    return static_cast<int>(result & 0xFFFF);
}

// Clearing g_callback is what lets SetupDetection accept a new callback; until then it refuses
// every set-up.
void EndDetection() {
    krDestroyDetect(g_detect);
    g_detect = nullptr;
    g_detecting = 0;
    g_callback = 0;
}

// The open sequence: ECP first, then the plain port, unless the editor or a debugging set-up
// decided already.
int OpenBox() {
    // Reading a missing value also creates it as 0. In this branch the stored "Using ECP" value
    // decides the mode, set after the open, and the stream values stay as they are.
    if (thunk::ReadMixerValue("Debug RBF") || thunk::ReadMixerValue("Open from Zandor")) {
        if (!thunk::ReadMixerValue("Debug RBF"))
            thunk::WriteMixerValue("Open from Zandor", 0);  // the editor's hand-over is used once
        const int r = krOpen(g_box);
        krSetEcpMode(g_box, static_cast<int>(thunk::ReadMixerValue("Using ECP")));
        return r;
    }
    thunk::WriteDword(HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\First-Time Setup", "Video stream", 0);
    krSetEcpMode(g_box, 1);
    if (krOpen(g_box)) {
        // Command 24 later takes its streaming mode from "Mixer out stream", so these values must
        // match the way the box was opened: 3 and 2 after an ECP open, 0 and 0 for the plain port.
        thunk::WriteMixerValue("Mixer out stream", 3);
        thunk::WriteMixerValue("Capture out stream", 2);
        return 1;
    }
    thunk::WriteMixerValue("Mixer out stream", 0);
    thunk::WriteMixerValue("Capture out stream", 0);
    krSetEcpMode(g_box, 0);
    return krOpen(g_box);
}

// Refused while a callback is registered. A detector set up without one is simply replaced by the
// next set-up.
int SetupDetection(DWORD callback, int threshold, int levels) {
    if (g_callback)
        return 0;
    krDestroyDetect(g_detect);
    g_detect = nullptr;
    g_detecting = 0;
    g_callback = callback;
    g_detect = krCreateDetect(g_box, callback ? SceneCallback : nullptr);
    if (!g_detect)
        return 0;  // the callback stays registered until command 21
    // levels packs two 16-bit values: 0x00FF0019 gives 25 from the low word and 255 from the high
    // one. The unsigned cast keeps a set top bit from being spread by the shift, so 0xFFFF0000
    // gives 65535 and not -1.
    krDetectSetSensitivity(g_detect, threshold, levels & 0xFFFF, static_cast<int>(static_cast<uint32_t>(levels) >> 16), 3);
    return 1;
}

// Returns the detector's result, a frame number or 0. A nested call also gets 0, and leaves
// g_detecting set for the outer run to clear.
int RunDetection() {
    if (g_detecting || !g_detect)
        return 0;
    g_detecting = 1;
    const int r = krDetectScene(g_detect);
    g_detecting = 0;
    return r;
}

// Commands that work on the box need one; the driver may ask before it made it.
bool NeedsBox(int code) { return code >= 2 && code <= 33 && code != 21 && code != 25 && code != 27 && code != 28; }

// Bytes of a header with its colour table, and of the pixels when the header leaves them at 0.
DWORD HeaderBytes(const BITMAPINFOHEADER& h) {
    // A zero biClrUsed means a full table for up to 8 bits a pixel: 8 bits give 256 entries, so 40
    // + 1024 = 1064 bytes. BI_BITFIELDS adds three DWORD masks. More than 256 colours returns 0,
    // which makes Transfer16 refuse the image.
    DWORD colours = h.biClrUsed;
    if (!colours && h.biBitCount <= 8)
        colours = 1u << h.biBitCount;
    if (colours > 256)
        return 0;
    return sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD) + (h.biCompression == BI_BITFIELDS ? 12 : 0);
}

DWORD ImageBytes(const BITMAPINFOHEADER& h) {
    if (h.biSizeImage)
        return h.biSizeImage;
    // Works in 64 bits so that large dimensions cannot overflow, and takes a negative height, a
    // top-down image, as positive. Rows are padded to 4 bytes: 101 pixels of 24 bits are 2424
    // bits, so 304 bytes. A size of 0 or beyond 0x7FFFFFFF gives 0.
    const int64_t width = h.biWidth, height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    const int64_t stride = ((width * h.biBitCount + 31) / 32) * 4;
    const int64_t size = stride * height;
    return width > 0 && size > 0 && size <= 0x7FFFFFFF ? static_cast<DWORD>(size) : 0;
}

enum class Transfer { Read, Write, Alpha };

// Maps the driver's header and bits, runs the transfer, and releases both (bits first).
int Transfer16(Transfer kind, DWORD header16, DWORD bits16, int scale, KR_COLOR_SPACE space) {
    if (!g_box)
        return 0;
    // Only the fixed part of the header is mapped at first, because its fields are needed to work
    // out the full length. Fixing keeps the 16-bit memory from moving while the flat pointer is in
    // use.
    auto* header = static_cast<BITMAPINFO*>(WOWGetVDMPointerFix(header16, sizeof(BITMAPINFOHEADER), TRUE));
    if (!header)
        return 0;
    int result = 0;
    const DWORD headerBytes = HeaderBytes(header->bmiHeader);
    const DWORD imageBytes = ImageBytes(header->bmiHeader);
    // The colour table is part of the header the library reads.
    if (headerBytes && imageBytes && WOWGetVDMPointer(header16, headerBytes, TRUE)) {
        auto* bits = static_cast<unsigned char*>(WOWGetVDMPointerFix(bits16, imageBytes, TRUE));
        if (bits) {
            switch (kind) {
            case Transfer::Read:
                result = krReadBitmap(g_box, header, bits, scale, space, nullptr);
                break;
            case Transfer::Write:
                result = krWriteBitmap(g_box, header, bits, scale, space, nullptr);
                break;
            case Transfer::Alpha:
                result = krWriteAlpha(g_box, header, bits, scale, nullptr);
                break;
            }
            WOWGetVDMPointerUnfix(bits16);
        }
    }
    WOWGetVDMPointerUnfix(header16);
    return result;
}

}  // namespace

extern "C" {

int Vmra32KestorCommand(int code, int a, int b, int c) {
    // Without a box these commands answer 0, the same value many of them give for a failure.
    if (NeedsBox(code) && !g_box)
        return 0;
    switch (code) {
    case 0:
        if (g_box) {
            // A second create replaces the box: the old one goes first, with what was made on it,
            // so that its port is free again.
            EndDetection();
            krDestroyEffect(g_effect);
            g_effect = nullptr;
            krDestroy(g_box);
        }
        // a is the video standard and b the format. If creation fails g_box is null, and the
        // commands that need a box answer 0 until a later create succeeds.
        g_box = krCreate(static_cast<KR_VIDEO_STANDARD>(a), static_cast<KR_VIDEO_FORMAT>(b));
        return g_box ? 1 : 0;
    case 1:
        krDestroy(g_box);
        g_box = nullptr;
        return 1;
    case 2:
        return OpenBox();
    case 3:
        return krClose(g_box);
    case 4:
        return krSetVideoMode(g_box, static_cast<KR_VIDEO_MODE>(a));
    case 5:
        return krSetVideoSync(g_box, static_cast<KR_VIDEO_SYNC>(a));
    case 6:
        return krSetVideoFormat(g_box, static_cast<KR_VIDEO_FORMAT>(a));
    case 7:
        return krSetVideoStandard(g_box, static_cast<KR_VIDEO_STANDARD>(a));
    case 8:
        return krGetWidth(g_box);
    case 9:
        return krGetHeight(g_box);
    case 10:
        return krGetPiconWidth(g_box);
    case 11:
        return krGetPiconHeight(g_box);
    case 12:
        return krGetErrorCode(g_box);
    case 13:
        return krGrabFrame(g_box, a, b);
    case 14:
        return krGrabPicon(g_box, a);
    case 15:
        return krSetAlpha(g_box, a);
    case 16:
        return krSetGraphicFade(g_box, a);
    case 17:
        return krSetImageFade(g_box, a);
    case 18:
        return krSetPosition(g_box, a, b);
    case 19:
        return SetupDetection(static_cast<DWORD>(a), b, c);
    case 20:
        return RunDetection();
    case 21:
        EndDetection();
        // Answers 0 although the work was done, so the driver cannot read success from it.
        return 0;
    case 22: {
        char name[] = "LPT1";
        // b counts ports from zero: 0 gives LPT1, 1 gives LPT2.
        name[3] = static_cast<char>('1' + b);
        return krSetParallelPort(g_box, static_cast<unsigned short>(a), name);
    }
    case 23:
        return krRestartStreaming(g_box);
    case 24:
        return krSetStreamingMode(g_box, static_cast<int>(thunk::ReadSetting(4)));
    case 26:
        return krIsEcp(g_box);
    case 27:
        return static_cast<int>(thunk::ReadSetting(a));
    case 28:
        return thunk::WriteSetting(a, static_cast<DWORD>(b));
    case 29:
        return krSetNibbleStreaming(g_box);
    case 30:
        return krSetChewStreaming(g_box);
    case 31:
        return krCloseLptFile(g_box);
    case 32:
        return krOpenLptFile(g_box);
    case 33:
        return krOpenWithoutLptOpen(g_box);
    default:
        return 0;
    }
}

// Code 0 makes the effect and 1 destroys it; the others need it to exist. The set, show and run
// codes answer 1 once the call was made, whatever came of it, while code 6 passes on the result of
// krLoad.
int Vmra32KestorEffect(int code, int a, int b, int c, int d) {
    if (code == 0) {
        if (!g_box)
            return 0;
        g_effect = krCreateEffect(g_box);
        return g_effect ? 1 : 0;
    }
    if (code == 1) {
        krDestroyEffect(g_effect);
        g_effect = nullptr;
        return 1;
    }
    if (!g_effect)
        return 0;
    switch (code) {
    case 2:
        krSetInEffect(g_effect, a, static_cast<KR_WIPE_TYPE>(b), static_cast<KR_SLIDE_TYPE>(c),
                      static_cast<KR_FADE_TYPE>(d), 0);
        return 1;
    case 3:
        krSetOutEffect(g_effect, a, static_cast<KR_WIPE_TYPE>(b), static_cast<KR_SLIDE_TYPE>(c),
                       static_cast<KR_FADE_TYPE>(d), 0);
        return 1;
    case 4:
        krShowInStep(g_effect, a);
        return 1;
    case 5:
        krShowOutStep(g_effect, a);
        return 1;
    case 6:
        return krLoad(g_effect);
    case 7:
        krRunInEffect(g_effect);
        return 1;
    case 8:
        krRunOutEffect(g_effect);
        return 1;
    default:
        return 0;
    }
}

// Takes flat 32-bit pointers, so nothing is mapped here. A non-zero flag reads luminance instead
// of RGB.
int Vmra32ReadBitmap(BITMAPINFO* info, unsigned char* bits, int scale, int flag) {
    if (!g_box)
        return 0;
    return krReadBitmap(g_box, info, bits, scale, flag ? KR_LUMINANCE : KR_RGB, nullptr);
}

int Vmra32ReadBitmap16(DWORD header16, DWORD bits16, int scale, int flag) {
    return Transfer16(Transfer::Read, header16, bits16, scale, flag ? KR_LUMINANCE : KR_RGB);
}

int Vmra32WriteBitmap16(DWORD header16, DWORD bits16, int scale) {
    return Transfer16(Transfer::Write, header16, bits16, scale, KR_RGB);
}

// The colour space is only there to fill the parameter; the alpha branch of Transfer16 does not
// use it.
int Vmra32WriteAlpha16(DWORD header16, DWORD bits16, int scale) {
    return Transfer16(Transfer::Alpha, header16, bits16, scale, KR_RGB);
}

}  // extern "C"
