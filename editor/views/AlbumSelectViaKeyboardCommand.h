// Selects in the current album by a key: 0 first, 1 last, 2 a row back, 3 a row forward, 4 a step
// back, 5 a step forward, 6 all; extend keeps the anchor and widens the selection.
#pragma once
#include "views/AlbumSelectCommand.h"

class AlbumSelectViaKeyboardCommand : public AlbumSelectCommand {
    DECLARE_SERIAL(AlbumSelectViaKeyboardCommand)
public:
    AlbumSelectViaKeyboardCommand(int type = 4, int extend = 0) : m_nType(type), m_bExtend(extend) {}

    void Serialize(CArchive& ar) override;
    Timecode SelectIn(Album* album) override;

    int m_nType;
    int m_bExtend;
};
