// Switches the library to another album kind: 0 scenes, 1 transitions, 2 titles, 3 sound effects,
// 4 still images. Undo brings the old kind back before its page and selection.
#pragma once
#include "model/ClipListCommand.h"

class SetAlbumTypeCommand : public ClipListCommand {
    DECLARE_SERIAL(SetAlbumTypeCommand)
public:
    explicit SetAlbumTypeCommand(int type = 0) : m_nType(type) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override;
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;

    int m_nType;
};
