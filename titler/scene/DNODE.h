// DNODE: a node of a title's scene tree; ROOT: the top of a graphic document's tree. So far the
// least form that undo needs: the selected bit, one setting, the node number and relation letter
// that a document's numbering gives every node (stored with the node), and the tree operations
// that record undo steps (attach, detach, change).
#pragma once
#include "lang/KNODE.h"

class KGEN_DOC;

class DNODE : public KNODE {
    DECLARE_SERIAL(DNODE)
    DECLARE_KCLASS(DNODE)
public:
    DNODE();
    explicit DNODE(const KCLASS_REC* record);

    // Schema 1, the children (KNODE), then number, relation letter, selected bit and setting.
    void Serialize(CArchive& ar) override;
    // A bare node with the same settings, without links or children.
    KOBJ* Dup() const override;

    // The document whose ROOT the node hangs under; null when it hangs under none.
    KGEN_DOC* GetDoc() const;
    // The position in the depth-first walk from the ROOT (0); -1 when not under a ROOT.
    int GetTreeIndex() const;
    BOOL IsSelected() const { return m_selected; }
    // Records the selection for undo first.
    void SetSelected(BOOL selected);
    int GetSetting() const { return m_setting; }
    // Records the node for undo first, then changes it.
    void SetSetting(int setting);
    // Takes the other node's settings (undo of a changed node).
    void CopySettings(const DNODE& other);
    // Records the node's state before it changes (the undoer's pending changed nodes).
    void Checkpoint();
    // Marks the node changed (counted, for redraws).
    void Changed() { m_changes++; }
    int GetChanges() const { return m_changes; }

    // Attaches the node with a KNODE code relative to this node; the undoer's pending records
    // are flushed first, and the attach is recorded.
    KNODE* AttachChild(DNODE* node, int code);
    // Records the node with its subtree (option for the memory file while it is stored), then
    // detaches it.
    void DetachFromDoc(int option);

    uint32_t m_number;   // given by KGEN_DOC::NumberNodes; 32 bits, so large trees number right
    char m_relation;     // 'h' ROOT, 'd' after its parent, 'r' after its previous sibling, 't' else
    BOOL m_selected;
    int32_t m_setting;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;

private:
    int m_changes = 0;
};

class ROOT : public DNODE {
    DECLARE_SERIAL(ROOT)
    DECLARE_KCLASS(ROOT)
public:
    ROOT();
    KOBJ* Dup() const override;
    KGEN_DOC* m_doc = nullptr;  // the document the tree belongs to (not counted)
};

void register_scene_kclasses();
