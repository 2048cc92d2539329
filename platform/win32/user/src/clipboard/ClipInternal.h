// The clipboard's inside: the store it shares with the other processes of the machine root, and
// what the OLE clipboard hangs on it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "windows.h"

namespace plat::clip {

// A format as the shared store keeps it: bytes of a global block, or a bitmap as a packed DIB.
// A delayed format has no bytes: the process that promised it renders it only for itself.
enum class Kind : uint32_t { Global = 0, Bitmap = 1 };
struct StoredFormat {
    UINT format = 0;
    bool delayed = false;
    Kind kind = Kind::Global;
    std::vector<uint8_t> bytes;
};
struct StoredClipboard {
    uint64_t sequence = 0;
    uint32_t ownerPid = 0;
    HWND owner = nullptr;
    std::vector<StoredFormat> formats;
};

// The root's clipboard: a small shared segment (sequence, owner, who has it open) and a file in
// the root's system folder with the contents of the last change. A new segment (no process of the
// root alive) starts empty.
namespace store {
// The sequence of the last change (0: never changed).
uint64_t Sequence();
// Claims the clipboard for this process; false while a live process of the root holds it open.
bool ClaimOpen(HWND window);
void ReleaseOpen();
// The window of another process that has the clipboard open, or nullptr.
HWND OpenElsewhere();
// Writes the contents and answers the new sequence.
uint64_t Publish(HWND owner, const std::vector<StoredFormat>& formats);
// Reads the contents of the current sequence; false when there is none (or it is damaged).
bool Load(StoredClipboard* out);
}  // namespace store

// The OLE clipboard's data object: release is called (once, without the clipboard's lock) when
// the clipboard is emptied or changed by another process.
void SetOleRelease(std::function<void()> release);
// True while the data object set with the release function is still what the clipboard holds.
bool OleHolderCurrent();

uint32_t CurrentPid();

}  // namespace plat::clip
