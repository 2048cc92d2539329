// Every user action that changes a movie is a command. Executing it archives the command and the
// state its undo needs into a checkpoint that the undoer keeps; undo and redo re-create the
// command from its checkpoint by class name.
#pragma once
#include <afx.h>

class Command : public CObject {
    DECLARE_SERIAL(Command)
public:
    Command() = default;
    ~Command() override = default;

    void Serialize(CArchive& ar) override;

    // Runs the command into a new checkpoint; with record the undoer keeps it. Non-zero when the
    // checkpoint was recorded. A command whose Do archived nothing changed nothing and is not
    // recorded, so its undo never reads past the end of its checkpoint.
    virtual BOOL Execute(BOOL record);
    // The text of the name id, else a name made from the class name.
    virtual CString GetName();
    virtual UINT GetNameId() { return 0; }
    virtual BOOL CanMerge() { return FALSE; }
    // Asked of a command that can merge, with the older command of the same class it would fold
    // into.
    virtual BOOL CanMergeWith(Command* /*older*/) { return TRUE; }
    virtual BOOL CanDo() { return TRUE; }
    virtual void Do(CArchive& ar);
    virtual void Undo(CArchive& ar);
    virtual void Redo(CArchive& ar) { Do(ar); }

    // "SetAlbumTypeCommand" gives "Set Album Type".
    static CString MakeDefaultName(const char* className);
};

// Stores or loads a whole number of a command as one DWORD of the archive.
void SerializeDword(CArchive& ar, int& value);
