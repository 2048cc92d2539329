// Changes the movie selection by a key of the movie view.
#pragma once
#include "model/ClipListCommand.h"

class MovieSelectViaKeyboardCommand : public ClipListCommand {
    DECLARE_SERIAL(MovieSelectViaKeyboardCommand)
public:
    MovieSelectViaKeyboardCommand() : m_nKey(4), m_nFlags(0) {}
    MovieSelectViaKeyboardCommand(int key, int flags) : m_nKey(key), m_nFlags(flags) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50320; }
    void Do(CArchive& ar) override;

    int m_nKey;
    int m_nFlags;
};
