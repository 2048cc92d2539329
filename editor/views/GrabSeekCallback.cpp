/*
 * Runs the deck's seek and lets another thread cancel it. The abort test receives no object, so
 * Run publishes itself in s_pRunning for the length of the seek; the flags are atomic because two
 * threads use them.
 */
#include "views/GrabSeekCallback.h"

#include "capture/HardwareManager.h"
#include "output/Deck.h"
#include "shell/ZandorApp.h"

std::atomic<GrabSeekCallback*> GrabSeekCallback::s_pRunning{nullptr};

GrabSeekCallback::GrabSeekCallback(Timecode target) : m_target(target) {}

GrabSeekCallback::~GrabSeekCallback() {
    // The pointer is cleared only if it still names this object, so destroying one callback cannot
    // unhook another that is running.
    GrabSeekCallback* self = this;
    s_pRunning.compare_exchange_strong(self, nullptr);
}

void GrabSeekCallback::Run(ProgressDlg* dialog) {
    HWND window = dialog ? dialog->m_hWnd : NULL;
    if (window)
        ::ShowWindow(::GetDlgItem(window, ProgressDlg::kProgressId), SW_HIDE);
    s_pRunning.store(this);
    HardwareManager* hardware = GetHardwareManager();
    if (Deck* deck = hardware ? hardware->GetSourceDeck(0, 0) : NULL)
        m_nSeekResult.store(deck->SeekTo(m_target.GetValue(), 1, GrabSeekAbortTest));
    // The pointer is cleared before the done message is posted, because the dialog may then close
    // and its owner destroy this object.
    s_pRunning.store(nullptr);
    if (window)
        ::PostMessageA(window, WM_PROGRESS_DONE, 0, 0);
}

void GrabSeekCallback::Cancel(ProgressDlg*) { m_nCancel.store(1); }

int GrabSeekAbortTest(int, int) {
    GrabSeekCallback* running = GrabSeekCallback::s_pRunning.load();
    return running ? running->IsCancelled() : 0;
}
