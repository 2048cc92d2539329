// The transport steps of the player as undoable commands: each records what the player showed
// (playee, selection flag, position) so that undo brings it back.
#pragma once
#include "model/ClipListCommand.h"

class PlayCommand : public ClipListCommand {
    DECLARE_SERIAL(PlayCommand)
public:
    UINT GetNameId() override { return 50329; }
    void Do(CArchive& ar) override;
    // Redo never starts playback again: it stops a playing player and records the state.
    void Redo(CArchive& ar) override;
};

class StopCommand : public ClipListCommand {
    DECLARE_SERIAL(StopCommand)
public:
    UINT GetNameId() override { return 50330; }
    void Do(CArchive& ar) override;
};

class SeekCommand : public ClipListCommand {
    DECLARE_SERIAL(SeekCommand)
public:
    // What the seek moves: the playee being played, the movie's or the current album's.
    enum { kindPlaying = 0, kindMovie = 1, kindAlbum = 2 };

    SeekCommand() = default;
    SeekCommand(Timecode position, int kind) : m_position(position), m_nKind(kind) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50331; }
    BOOL CanMerge() override { return TRUE; }
    void Do(CArchive& ar) override;

    Timecode m_position = 0;
    int m_nKind = kindPlaying;
};

class FastPlayCommand : public ClipListCommand {
    DECLARE_SERIAL(FastPlayCommand)
public:
    UINT GetNameId() override { return 50332; }
    void Do(CArchive& ar) override;
    void Redo(CArchive& ar) override;
};

class FastReverseCommand : public ClipListCommand {
    DECLARE_SERIAL(FastReverseCommand)
public:
    UINT GetNameId() override { return 50333; }
    void Do(CArchive& ar) override;
    void Redo(CArchive& ar) override;
};

class NextFrameCommand : public ClipListCommand {
    DECLARE_SERIAL(NextFrameCommand)
public:
    UINT GetNameId() override { return 50334; }
    void Do(CArchive& ar) override;
};

class PrevFrameCommand : public ClipListCommand {
    DECLARE_SERIAL(PrevFrameCommand)
public:
    UINT GetNameId() override { return 50335; }
    void Do(CArchive& ar) override;
};
