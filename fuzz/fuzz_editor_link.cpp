// The title designer's end of the editor link fed a hostile block: the running designer (started
// once, hidden) gets a mapping of the input's size holding the header, the title record with its
// data and the background picture as the input lays them out, and serves it as an edit (returned at
// once) and as a render (twice when it comes first). No crash, and nothing read or written outside
// the mapping: every offset, size and string the host gives is checked against the mapping's real
// size.
#include <afxwin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VexaLink.h"
#include "app/INSYNC.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_FRAME.h"
#include "fuzz_kit.h"
#include "lang/KStrings.h"

using namespace vexalink;

namespace {

int Quiet(LPCTSTR, UINT, UINT) { return IDOK; }

TARSO_APP* g_app = nullptr;

// The designer's end, as its program ends: the frame goes, then the exit processing.
void StopDesigner() {
    if (TARSO_FRAME* frame = GetMainFrame())
        frame->DestroyWindow();
    g_app->ExitInstance();
}

bool StartDesigner() {
    static TARSO_APP app;
    static std::string line;
    g_app = &app;
    AfxSetMessageBoxHandler(Quiet);
    set_debug_sink([](const char*) {});
    AfxWinInit(::GetModuleHandleA(NULL), NULL, &line[0], SW_HIDE);
    const bool started = app.InitInstance() && GetInsync();
    std::atexit(StopDesigner);
    return started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = StartDesigner();
    if (!ready || size < 2)
        return 0;
    // The first byte: bit 0 edit or render first, bit 1 a valid version, bit 2 the host's status
    // left as the input has it; the rest is the block, at least a header long.
    const uint8_t choice = data[0];
    data++;
    size--;
    const size_t blockSize = std::max(size, kHeaderSize);
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        static_cast<DWORD>(blockSize), kMappingName);
    // The host's mutex lives as long as the run: every named mutex opened stays mapped for the
    // process's life, and the designer opens it for each request already.
    static HANDLE mutex = CreateMutexA(nullptr, FALSE, kMutexName);
    auto* block = mapping ? static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
    if (block && mutex) {
        std::memset(block, 0, blockSize);
        std::memcpy(block, data, size);
        if (choice & 2)
            PutInt32(block, kVersionAt, kVersion);
        if (!(choice & 4))
            PutInt32(block, kStatus, kStatusReady);
        INSYNC* link = GetInsync();
        const WPARAM first = (choice & 1) ? kRequestRender : kRequestEdit;
        link->OnRequest(first, 0);
        if (link->IsEditLinked())
            link->OnRequest(kRequestContinue, 0);
        PutInt32(block, kStatus, kStatusReady);
        // The same render again, as the host asks frame after frame: the title the designer kept.
        if (first == kRequestRender) {
            link->OnRequest(kRequestRender, 0);
            PutInt32(block, kStatus, kStatusReady);
        }
        link->OnRequest(first == kRequestEdit ? kRequestRender : kRequestEdit, 0);
        if (link->IsEditLinked())
            link->OnRequest(kRequestContinue, -3);
        link->OnRequest(kRequestDisconnect, 0);
        // The ended requests minimised the frame under its invisible owner. The program ends by
        // closing its frame; this run ends by destroying the thread's windows in the order they
        // were made, owner before frame, which the frame does not expect: it is shown again.
        if (TARSO_FRAME* frame = GetMainFrame())
            frame->ForceDisable(FALSE);
    }
    if (block)
        UnmapViewOfFile(block);
    if (mapping)
        CloseHandle(mapping);
    return 0;
}
