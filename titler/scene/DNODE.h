// DNODE: a node of a title's scene tree; ROOT: the top of a graphic document's tree. A node has a
// box and a transform (both copy-on-write, shared defaults when it has none), a show flag, the
// selected bit, the node number and relation letter that a document's numbering gives every node,
// the tree operations that record undo steps, and the edits that move, scale and size it.
#pragma once
#include "imaging/D4MATRIX.h"
#include "imaging/DQUAD.h"
#include "imaging/FBOX.h"
#include "imaging/TFORM.h"
#include "lang/KNODE.h"
#include "lang/KPTR.h"

class KGEN_DOC;

class DNODE : public KNODE {
    DECLARE_SERIAL(DNODE)
    DECLARE_KCLASS(DNODE)
public:
    DNODE();
    explicit DNODE(const KCLASS_REC* record);

    DNODE(const KCLASS_REC* record, FBOX* box, TFORM* tform, BYTE show);

    // Schema 1, the children (KNODE), box, transform, show; memory copies add the selected bit,
    // number, relation letter and setting. A file save writes the defaults for a missing box or
    // transform and leaves the node without them.
    void Serialize(CArchive& ar) override;
    // A bare node with duplicates of the box and transform, without links or children.
    KOBJ* Dup() const override;

    // The box; with create, a node without one first takes the shared default box.
    FBOX* GetBox(BOOL create);
    void SetBox(FBOX* box) { m_box = box; }
    // The box's edges, the default box's when the node has none.
    WRECT GetBoxRect() const;
    // The transform; with create, a node without one first takes the shared identity.
    TFORM* GetTform(BOOL create);
    void SetTform(TFORM* tform) { m_tform = tform; }
    BYTE GetShow() const { return m_show; }
    void SetShow(BYTE show) { m_show = show; }
    // The transform's matrix; the identity without one.
    D4MATRIX GetMatrix() const;
    // The box's corners sw, se, ne, nw mapped by the transform.
    DQUAD GetCorners() const;

    // ---- edits: each records the node for undo first; relative adds (multiplies the scales) ----
    virtual void SetOrigin(double x, double y, double z, int relative);
    virtual void Translate(double x, double y, double z, int relative);
    // Translates and moves the origin alike, so the pivot travels with the node.
    virtual void Move(double x, double y, double z, int relative);
    virtual void Scale(double s, double sx, double sy, double sz, int relative);
    virtual void Rotate(double rx, double ry, double rz, int relative);
    virtual void SkewTform(double kxy, double kxz, double kyx, double kyz, double kzx, double kzy,
                           int relative);
    // Skew that keeps corner pin (0 sw .. 3 nw; -1 none) in place.
    virtual void Skew(double kxy, double kxz, double kyx, double kyz, double kzx, double kzy, int pin,
                      int relative);
    virtual void SetPosition(double x, double y, double z, int relative);
    // Width and height are clamped to 0.002 to 2 canvas heights; the origin keeps its proportion.
    virtual void SetWidth(double width);
    virtual void SetHeight(double height);
    virtual void SetSize(double s, double sx, double sy, double sz, int relative);
    // Scale or size that keeps one box corner in its place in the parent's space.
    void ScalePinned(int corner, double s, double sx, double sy, double sz, int relative);
    void SizePinned(int corner, double s, double sx, double sy, double sz, int relative);
    void ScaleSW(double s, double sx, double sy, double sz, int r) { ScalePinned(0, s, sx, sy, sz, r); }
    void ScaleSE(double s, double sx, double sy, double sz, int r) { ScalePinned(1, s, sx, sy, sz, r); }
    void ScaleNE(double s, double sx, double sy, double sz, int r) { ScalePinned(2, s, sx, sy, sz, r); }
    void ScaleNW(double s, double sx, double sy, double sz, int r) { ScalePinned(3, s, sx, sy, sz, r); }
    void SizeSW(double s, double sx, double sy, double sz, int r) { SizePinned(0, s, sx, sy, sz, r); }
    void SizeSE(double s, double sx, double sy, double sz, int r) { SizePinned(1, s, sx, sy, sz, r); }
    void SizeNE(double s, double sx, double sy, double sz, int r) { SizePinned(2, s, sx, sy, sz, r); }
    void SizeNW(double s, double sx, double sy, double sz, int r) { SizePinned(3, s, sx, sy, sz, r); }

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
    KPTR<FBOX> m_box;
    KPTR<TFORM> m_tform;
    BYTE m_show = 0;

protected:
    // Same box and transform by value (null equals only null), show and settings.
    BOOL IsEqualData(const KOBJ& other) const override;

private:
    // Records the node, then a private box (a copy of the default one when it has none) and a
    // private transform.
    void PrepareBoxEdit();
    void PrepareTformEdit();
    int m_changes = 0;
};

// The box a node without one reads: the canvas box, shared and never edited in place.
FBOX* DefaultNodeBox();
// The node command: a shown node with the transform, attached to the current document's current
// object when attach is set (with insert it takes that object's place and holds it; else it becomes
// its last child).
DNODE* cmd_node(TFORM* xform, int insert, int attach);

class ROOT : public DNODE {
    DECLARE_SERIAL(ROOT)
    DECLARE_KCLASS(ROOT)
public:
    ROOT();
    // A shown root with the transform and no box.
    explicit ROOT(TFORM* tform);
    // A copy belongs to no document.
    KOBJ* Dup() const override;
    KGEN_DOC* m_doc = nullptr;  // the document the tree belongs to (not counted)
};

void register_scene_kclasses();
// The root command: a root with the transform, not installed in any document.
ROOT* cmd_root(TFORM* xform);
// Plugs the node and root commands and @root.
void register_scene_commands();
