/*
 * Runs a file graph in a player window it owns, fed by a copied clip list that the position and
 * size estimates are later measured against. Start comes first: until there is a window, Pause,
 * Resume and Stop return 0 and the position is -1.
 */
#include "output/FileMaker.h"

#include "media/PlayerWnd.h"
#include "model/Asset.h"
#include "model/Clip.h"
#include "shell/MessageLog.h"

AviFileMaker::~AviFileMaker() {
    delete m_pPlayerWnd;
    m_pPlayerWnd = NULL;
}

int AviFileMaker::Start(const MovieFormat* format, ClipList* clipList) {
    RefPtr<ClipList> copy(new ClipList);
    if (clipList)
        copy->CopyFrom(*clipList, FALSE, FALSE);
    m_clipList = copy;
    // The file graph works on its own copies of stills and titles.
    for (POSITION pos = copy->GetClips().GetHeadPosition(); pos;) {
        Clip* clip = copy->GetClips().GetNext(pos);
        if (clip->GetAssetType() == Asset::typeGraphic && clip->GetAsset())
            clip->SetAsset(static_cast<Asset*>(clip->GetAsset()->Clone()));
    }
    // A second Start replaces the window of the run before it, which ends that run.
    delete m_pPlayerWnd;
    m_pPlayerWnd = new PlayerWnd(0, 0, CRect(0, 0, 16, 16), NULL);
    m_pPlayerWnd->SetMode(5);
    if (!format || !m_pPlayerWnd->MakeFile(*format, copy)) {
        LogMessage("AviFileMaker::Start: could not create file graph\n");
        return 0;
    }
    m_pPlayerWnd->StartFileGraph();
    return 1;
}

int AviFileMaker::Pause() {
    if (!m_pPlayerWnd)
        return 0;
    m_pPlayerWnd->QuartzWnd::Pause();
    return 1;
}

int AviFileMaker::Resume() {
    if (!m_pPlayerWnd)
        return 0;
    m_pPlayerWnd->Play();
    return 1;
}

int AviFileMaker::Stop() {
    if (!m_pPlayerWnd)
        return 0;
    delete m_pPlayerWnd;
    m_pPlayerWnd = NULL;
    m_clipList = NULL;
    return 1;
}

int AviFileMaker::GetPosition(Timecode* position) {
    int frames = -1;
    if (m_pPlayerWnd && m_pPlayerWnd->IsRunning()) {
        frames = m_pPlayerWnd->GetFileGraphPosition().GetValue();
        const int last = m_clipList ? m_clipList->GetLength().GetValue() - 1 : 0;
        if (frames > last)
            frames = last;
        // This bound comes second on purpose: an empty list makes `last` -1, and the position must
        // then read 0, as -1 means that nothing runs.
        if (frames < 0)
            frames = 0;
    }
    if (position)
        *position = frames;
    return frames;
}

BOOL AviFileMaker::HasFailed() { return m_pPlayerWnd && m_pPlayerWnd->HasAborted(); }

double AviFileMaker::EstimateSize() {
    const int position = GetPosition(NULL);
    const int length = m_clipList ? m_clipList->GetLength().GetValue() : 0;
    if (length == 0 || position <= Timecode(10, 0).GetValue() || !m_pPlayerWnd)
        return 0;
    const double bytes = static_cast<double>(m_pPlayerWnd->GetFileGraphBytePosition());
    const double ratio = static_cast<double>(length) / position;
    // The share done in whole percent. With length 3000, position 600 gives ratio 5 and 20, so no
    // estimate yet; position 750 gives ratio 4 and 25, so four times the bytes written.
    if (static_cast<int>(100 / ratio) >= 25)
        return bytes * ratio;
    return 0;
}
