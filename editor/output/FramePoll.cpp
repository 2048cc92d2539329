#include "output/FramePoll.h"

#include "model/Timecode.h"

void FramePoll::Pace(int position, DWORD now, DWORD lookedAt) {
    if (m_looked && position != m_position) {
        m_moved = TRUE;
        m_movedAt = lookedAt;
        m_rounds = 0;
    }
    m_looked = TRUE;
    m_position = position;
    if (m_moved && m_rounds < m_roundsAfterMove) {
        ++m_rounds;
        return;
    }
    DWORD wait = 1;
    if (m_moved) {
        // The frame period rounded down: a frame is never due later than this says.
        const int period = 1000 / Timecode::GetFramesPerSecond();
        const int left = static_cast<int>(m_movedAt + static_cast<DWORD>(period - kLead) - now);
        if (left > 1)
            wait = static_cast<DWORD>(left);
    }
    ::Sleep(wait);
}
