/*
 * Runs the transport steps as recorded commands. A Do saves the player state, acts on the player
 * and then serializes the state; the saving also stops a running player. Play and the two fast
 * steps start playback through one helper, while their Redo just records. Seek may first switch
 * the player to another playee.
 */
#include "media/PlayerCommands.h"

#include "content/Library.h"
#include "media/Playee.h"
#include "media/Player.h"
#include "model/Movie.h"
#include "views/Album.h"
#include "views/Timeline.h"

IMPLEMENT_SERIAL(PlayCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(StopCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(SeekCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(FastPlayCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(FastReverseCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(NextFrameCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(PrevFrameCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

namespace {

// Starts the player at the rate from where it stands. The recorded generation is lowered so that
// the recorded state always differs from the one at storing time and the step always restores it.
void StartPlaying(ClipListCommand& command, Player* player, Timecode position, double rate) {
    // Position and rate are set before Play, which starts from where the player stands at the rate
    // it was given.
    command.SelectClipAtTime(position);
    player->SetRate(rate);
    player->Play();
    command.m_playerState.m_nGeneration--;
}

// The start of a fast play or reverse.
void DoFast(ClipListCommand& command, CArchive& ar, bool reverse) {
    command.SaveState();
    if (Player* player = GetPlayer())
        StartPlaying(command, player, player->GetPosition(), reverse ? -player->GetRate() : player->GetRate());
    command.SerializeState(ar);
}

void RecordOnly(ClipListCommand& command, CArchive& ar) {
    command.SaveState();
    command.SerializeState(ar);
}

}  // namespace

void PlayCommand::Do(CArchive& ar) {
    SaveState();
    if (Player* player = GetPlayer()) {
        // The position is full-list time, the end test play-list time. With 100 frames GetDuration
        // gives 99, so from 98 or 99 playing restarts at play-list 0, while 97 plays on.
        Timecode position = player->GetPosition();
        // From the last position of the play list or one frame before it, playing starts over.
        if (player->GetSelectedPosition(position) >= player->GetDuration() - 1)
            position = player->GetUnselectedPosition(0);
        StartPlaying(*this, player, position, 1.0);
    }
    SerializeState(ar);
}

void PlayCommand::Redo(CArchive& ar) { RecordOnly(*this, ar); }

void StopCommand::Do(CArchive& ar) {
    // Saving the state has stopped the player already.
    SaveState();
    // PlayerState compares the generation too, so lowering it makes the recorded state unequal
    // even when nothing else changed.
    m_playerState.m_nGeneration--;
    SerializeState(ar);
}

void FastPlayCommand::Do(CArchive& ar) { DoFast(*this, ar, false); }
void FastPlayCommand::Redo(CArchive& ar) { RecordOnly(*this, ar); }
void FastReverseCommand::Do(CArchive& ar) { DoFast(*this, ar, true); }
void FastReverseCommand::Redo(CArchive& ar) { RecordOnly(*this, ar); }

void NextFrameCommand::Do(CArchive& ar) {
    SaveState();
    if (Player* player = GetPlayer()) {
        Timecode position = player->GetPosition();
        position.SetSamples(position.GetSamples() + 1);
        SelectClipAtTime(position);
    }
    SerializeState(ar);
}

void PrevFrameCommand::Do(CArchive& ar) {
    SaveState();
    if (Player* player = GetPlayer()) {
        // The step is taken in play-list time and converted back, so with play-selection on it
        // stays within the selection. At sample 0 the result of -1 is raised to 0.
        Timecode selected = player->GetSelectedPosition(player->GetPosition());
        int samples = selected.GetSamples() - 1;
        Timecode back = 0;
        back.SetSamples(samples < 0 ? 0 : samples);
        SelectClipAtTime(player->GetUnselectedPosition(back));
    }
    SerializeState(ar);
}

void SeekCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_position;
        // Written after the base data and the position; the loading branch must read in the same
        // order.
        ar << static_cast<DWORD>(m_nKind);
    } else {
        DWORD kind = 0;
        ar >> m_position;
        ar >> kind;
        m_nKind = static_cast<int>(kind);
    }
}

void SeekCommand::Do(CArchive& ar) {
    SaveState();
    Player* player = GetPlayer();
    Playee* current = player ? player->GetPlayee() : NULL;
    // The target stays the current playee when it is already the wanted one or when there is no
    // current album.
    Playee* target = current;
    Movie* movie = Movie::GetCurrent();
    Playee* moviePlayee = movie ? movie->GetPlayee() : NULL;
    if (m_nKind == kindMovie && current != moviePlayee) {
        target = moviePlayee;
    } else if (m_nKind == kindAlbum) {
        Album* album = GetCurrentAlbum();
        if (album && current != album->GetPlayee())
            target = album->GetPlayee();
    }
    if (target && target == moviePlayee) {
        if (Timeline* timeline = GetTimeline()) {
            timeline->SetScrubberPosition(m_position);
            timeline->UpdateTracks();
        }
    }
    // Suspended, the player ignores position changes during the switch. Invalidate ends that and
    // marks the lists for rebuilding, so the move below reaches the new playee.
    if (player && target && target != current) {
        player->Suspend();
        player->SetPlayee(target);
        player->Invalidate();
    }
    SelectClipAtTime(m_position);
    SerializeState(ar);
}
