// Input injection through the display's input sink, and running a thread's messages until it is
// idle: what tests drive the desktop with.
#include "UserInternal.h"
#include "plat/Display.h"
#include "w32kernel.h"

namespace plat::user {
namespace {

// May give null, in which case the injecting functions do nothing.
display::InputSink* Sink() {
    Lock();  // the first use installs the window manager's sink
    return display::GetInputSink();
}

}  // namespace

void InjectMouseMove(int x, int y) {
    if (auto* s = Sink())
        s->MouseMove(x, y);
}

void InjectMouseButton(int button, bool down, int x, int y) {
    if (auto* s = Sink())
        s->MouseButton(button, down, x, y);
}

void InjectClick(int x, int y, int button) {
    InjectMouseMove(x, y);
    InjectMouseButton(button, true, x, y);
    InjectMouseButton(button, false, x, y);
}

// Both clicks come at one point with no clock advance between them.
void InjectDoubleClick(int x, int y) {
    InjectClick(x, y, 0);
    InjectClick(x, y, 0);
}

void InjectWheel(int delta, int x, int y) {
    if (auto* s = Sink())
        s->MouseWheel(delta, x, y);
}

void InjectKey(UINT virtualKey, bool down) {
    if (auto* s = Sink())
        s->Key(virtualKey, ScanCodeOf(virtualKey), down);
}

void InjectKeyPress(UINT virtualKey) {
    InjectKey(virtualKey, true);
    InjectKey(virtualKey, false);
}

void InjectChar(unsigned ansiCode) {
    if (auto* s = Sink())
        s->Character(ansiCode & 0xFF);
}

// Types each byte as a keyboard would: modifiers down, key down, character, key up, modifiers up
// in reverse order.
void InjectText(const std::string& text) {
    for (unsigned char c : text) {
        SHORT scan = VkKeyScanA(static_cast<CHAR>(c));
        // No key of the layout makes this character, so it arrives without key events.
        if (scan == -1) {
            InjectChar(c);
            continue;
        }
        // The low byte is the key, the high byte the modifiers: 1 Shift, 2 Control, 4 Alt. On a US
        // layout 'A' gives 0x0141, Shift with key 0x41.
        UINT vk = LOBYTE(scan);
        BYTE mods = HIBYTE(scan);
        if (mods & 1)
            InjectKey(VK_SHIFT, true);
        if (mods & 2)
            InjectKey(VK_CONTROL, true);
        if (mods & 4)
            InjectKey(VK_MENU, true);
        InjectKey(vk, true);
        InjectChar(c);
        InjectKey(vk, false);
        if (mods & 4)
            InjectKey(VK_MENU, false);
        if (mods & 2)
            InjectKey(VK_CONTROL, false);
        if (mods & 1)
            InjectKey(VK_SHIFT, false);
    }
}

// Answers how many messages were dispatched. At the limit the rest stay queued; a WM_QUIT is
// posted again for the caller and not counted.
int PumpUntilIdle(int maxMessages) {
    int count = 0;
    MSG m;
    while (count < maxMessages && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
        ++count;
    }
    return count;
}

void PumpFor(uint32_t milliseconds) {
    auto q = CurrentQueue();
    uint64_t end = plat::Clock::PeekMs() + milliseconds;
    for (;;) {
        // Comes before the time check, so even 0 milliseconds handles what is already queued.
        PumpUntilIdle();
        uint64_t now = plat::Clock::PeekMs();
        if (now >= end)
            break;
        uint64_t next = std::min<uint64_t>(q->nextTimer.load(), end);
        // Moves at least 1 ms so that a timer already due cannot stall the loop. At 100 with a
        // timer at 120 and the end at 150, the clock advances by 20, and then by 30 if no other
        // timer is set.
        if (plat::Clock::IsVirtual()) {
            // Straight to the next timer (or the end), so that timers fire in their order.
            plat::Clock::Advance(next > now ? next - now : 1);
        } else {
            // Input can end the wait early; the loop then pumps and works out the remaining time
            // again.
            MsgWaitForMultipleObjects(0, nullptr, FALSE,
                                      static_cast<DWORD>(next > now ? next - now : 1), QS_ALLINPUT);
        }
    }
}

}  // namespace plat::user
