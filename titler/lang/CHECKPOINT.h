// CHECKPOINT: one undo step, the undo records a command left behind while it ran; and
// CHECKPOINT_ITEM, the base of the records. Each record kind captures one part of the state just
// before a command changes it and puts that part back in its Undo. The undo manager opens a step
// when a command starts, writes it to its undo file when the command ends and reads it back to
// undo it.
#pragma once
#include <set>

#include "lang/KOBJ.h"
#include "lang/KOBLIST.h"

class CHECKPOINT_ITEM : public KOBJ {
    DECLARE_SERIAL(CHECKPOINT_ITEM)
    DECLARE_KCLASS(CHECKPOINT_ITEM)
public:
    CHECKPOINT_ITEM();
    explicit CHECKPOINT_ITEM(const KCLASS_REC* record);

    // The base stores nothing.
    void Serialize(CArchive& ar) override;
    // Puts the captured state back.
    virtual void Undo();
    // Called once just before the record joins its step: records that gather their data over a
    // command finish it here.
    virtual void Capture();
    // Capture, then the open step takes the record (not kept when undo does not record now).
    void Record();
};

class CHECKPOINT : public KOBJ {
    DECLARE_SERIAL(CHECKPOINT)
    DECLARE_KCLASS(CHECKPOINT)
public:
    CHECKPOINT();
    explicit CHECKPOINT(const KCLASS_REC* record);

    // Name, label, group code, second code, then the records (newest first). A loaded member that
    // is no undo record is bad input.
    void Serialize(CArchive& ar) override;
    // At the head, with a new reference.
    void AddItem(CHECKPOINT_ITEM* item);
    // Undoes the records newest first; an exception of one leaves the older ones as they are.
    void Undo();
    void SetName(const char* text) { m_name = text ? text : ""; }
    const CString& GetName() const { return m_name; }
    const CString& GetLabel() const { return m_label; }
    int GetItemCount() const { return static_cast<int>(m_items.GetCount()); }
    // Marks the document in the set; 0 when it was not marked before.
    int MarkModifiedRecorded(const void* document);
    int MarkDocSaved(const void* document);
    BOOL IsDocSaved(const void* document) const { return m_docsSaved.count(document) != 0; }

    CString m_name;    // the K text of the command (what redo runs again)
    KOBLIST m_items;   // the undo records, newest at the head
    CString m_label;   // the undo label current when the step was finished
    int32_t m_group;   // non-zero: continues the step before it (one running program)
    int32_t m_second;  // 0: undo echoes "undo" to the channel

private:
    // Never stored: they live while the step is open.
    std::set<const void*> m_modifiedRecorded;
    std::set<const void*> m_docsSaved;
};

// Undo records right now: an undo manager exists, undo is on, the main frame is not closing and
// a step is open.
bool checkpoint_recording();
// Marks the document in the open step; 0 when the caller must record (it was not marked before),
// 1 when it must record nothing.
int checkpoint_mark_modified_recorded(const void* document);
int checkpoint_mark_doc_saved(const void* document);
