#include "content/VmraCodec.h"

#include "shell/MessageLog.h"

namespace {

// Process-wide, used on the user-interface thread only.
int g_users = 0;
HIC g_decompressor = NULL;

// The decompressor's tables (its gamma table among them) are made when a decompression begins;
// frames decoded before that would come out black.
void BeginDecompression() {
    BITMAPINFOHEADER in{sizeof(BITMAPINFOHEADER), 160, 120, 1, 24, mmioFOURCC('v', 'm', 'r', 'a'), 12600, 0, 0, 0, 0};
    BITMAPINFOHEADER out{sizeof(BITMAPINFOHEADER), 160, 120, 1, 24, BI_RGB, 160 * 120 * 3, 0, 0, 0, 0};
    ICDecompressBegin(g_decompressor, &in, &out);
}

}  // namespace

VmraCodec::VmraCodec() {
    if (g_users == 0) {
        g_decompressor = ICOpen(mmioFOURCC('V', 'I', 'D', 'C'), mmioFOURCC('v', 'm', 'r', 'a'), ICMODE_DECOMPRESS);
        if (!g_decompressor)
            LogMessage("VmraCodec: Failed to open VMRA decompressor");
        else
            BeginDecompression();
    }
    // A failed opening still counts, so it is not tried again while this object lives.
    g_users++;
}

VmraCodec::~VmraCodec() {
    if (--g_users == 0 && g_decompressor) {
        ICClose(g_decompressor);
        g_decompressor = NULL;
    }
}

bool VmraCodec::Decompress(BITMAPINFOHEADER* inHeader, void* inBits, BITMAPINFOHEADER* outHeader, void* outBits) {
    if (!g_decompressor)
        return false;
    return ICDecompress(g_decompressor, 0, inHeader, inBits, outHeader, outBits) == ICERR_OK;
}

int VmraCodec::GetUserCount() { return g_users; }

bool VmraCodec::IsOpen() { return g_decompressor != NULL; }
