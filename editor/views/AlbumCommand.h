// The scene edits of the tape album, each an undoable command: Do records the album's page and
// its whole clip list before the edit; undo puts both back and rewrites the tape's scene file.
#pragma once
#include "model/Command.h"
#include "model/Timecode.h"

class TapeAlbum;

class AlbumCommand : public Command {
    DECLARE_SERIAL(AlbumCommand)
public:
    AlbumCommand() = default;

    // Records the page and the list, then runs the edit.
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;

protected:
    // The edit on the tape album.
    virtual void Edit(TapeAlbum&) {}
};

// Cuts each selected scene into scenes of the length (frames); a rest shorter than twice the
// length stays whole.
class SubdivideScenesCommand : public AlbumCommand {
    DECLARE_SERIAL(SubdivideScenesCommand)
public:
    explicit SubdivideScenesCommand(Timecode length = 0) : m_length(length) {}
    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50404; }

    Timecode m_length;

protected:
    void Edit(TapeAlbum& album) override;
};

class CombineScenesCommand : public AlbumCommand {
    DECLARE_SERIAL(CombineScenesCommand)
public:
    UINT GetNameId() override { return 50403; }

protected:
    void Edit(TapeAlbum& album) override;
};

class SplitSceneCommand : public AlbumCommand {
    DECLARE_SERIAL(SplitSceneCommand)
public:
    UINT GetNameId() override { return 50401; }

protected:
    void Edit(TapeAlbum& album) override;
};

class DetectScenesCommand : public AlbumCommand {
    DECLARE_SERIAL(DetectScenesCommand)
public:
    UINT GetNameId() override { return 50410; }

protected:
    void Edit(TapeAlbum& album) override;
};

class SetAlbumThumbnailCommand : public AlbumCommand {
    DECLARE_SERIAL(SetAlbumThumbnailCommand)
public:
    UINT GetNameId() override { return 50506; }

protected:
    void Edit(TapeAlbum& album) override;
};
