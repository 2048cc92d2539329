#include "output/TapeMaker.h"

#include "shell/MessageLog.h"

TapeMaker::TapeMaker(Conformer* panel, void* box) : m_pPanel(panel), m_pBox(box) {}

TapeMaker::~TapeMaker() {
    if (m_worker.joinable())
        m_worker.join();
}

BOOL TapeMaker::DoMakeTape(ClipList&, ClipList&, Timecode, Timecode, int) {
    if (m_busy.load())
        return FALSE;
    if (!m_pBox) {
        LogMessage("TapeMaker::DoMakeTape(): Kestor not initialized!\n");
        return FALSE;
    }
    if (m_worker.joinable())
        m_worker.join();
    m_busy = true;
    m_worker = std::thread([this] { m_busy = false; });
    return TRUE;
}
