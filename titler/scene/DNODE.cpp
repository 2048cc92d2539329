/*
 * Implements the nodes of a title's tree: their box, transform, look and glyph, their storing,
 * editing and drawing. Edits follow one path: Checkpoint records the old state, MakeUnique gives
 * the node its own copy of a shared part, the value changes, and Changed marks the document.
 * Geometry is cached with stamps that are compared with object serials, and UpdateGeometry
 * refreshes it in the order bounds, local matrix, world matrix, screen rectangle. Render asks for
 * the glyph, and AddStrips hands its pixel arrays to the renderer. The end registers the scene's
 * classes, commands and the root variable.
 */
#include "scene/DNODE.h"

#include "render/RAMP.h"
#include "scene/Selection.h"
#include "scene/TextFind.h"
#include "scene/Justify.h"

#include "app/DEBUG_OPTIONS.h"
#include "app/PREFERENCE.h"

#include <afxdc.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/TarsoSerializeSchema.h"
#include "app/TarsoStatus.h"
#include "imaging/D2POINT.h"
#include "imaging/RGBA.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KUtil.h"
#include "lang/ARCHIVE.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "lang/KBindings.h"
#include "lang/KRegistry.h"
#include "lang/KSysvars.h"
#include "lang/KValues.h"
#include "lang/KClass.h"
#include "lang/KVAL.h"
#include "lang/UNDOER.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/GLYPH_MGR.h"
#include "render/KGEN_RENDERER.h"
#include "app/STYLE_DOC.h"
#include "render/SHADER.h"
#include "scene/DETAIL.h"
#include "scene/DNODE_GLYPH_DESC.h"
#include "scene/FIELD.h"
#include "scene/SHAPE.h"
#include "scene/LETTER.h"
#include "scene/LAYER.h"
#include "scene/MARKER_SET.h"
#include "scene/MA_HANDLE.h"
#include "scene/MA_MARKED.h"
#include "scene/MA_SAFE.h"
#include "scene/NODE_BOUNDS.h"
#include "scene/SAVED_LAYERS_CHECKPOINT_ITEM.h"

#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

IMPLEMENT_SERIAL(DNODE, KNODE, 1)
IMPLEMENT_KCLASS(DNODE, "dnod")

DNODE::DNODE() : KNODE(KCLASS_RECORD(DNODE)), m_number(0), m_relation('h'), m_selected(FALSE) {
    InitLook();
}

// Unlike the other constructors this one does not call InitLook, so the node starts without a
// look.
DNODE::DNODE(const KCLASS_REC* record)
    : KNODE(record), m_number(0), m_relation('h'), m_selected(FALSE) {}

DNODE::DNODE(const KCLASS_REC* record, FBOX* box, TFORM* tform, BYTE show)
    : KNODE(record), m_number(0), m_relation('h'), m_selected(FALSE), m_box(box),
      m_tform(tform), m_show(show) {
    InitLook();
}

DNODE::DNODE(const KCLASS_REC* record, FBOX* box, LOOK* look, TFORM* tform, BYTE show)
    : KNODE(record), m_number(0), m_relation('h'), m_selected(FALSE), m_box(box),
      m_tform(tform), m_show(show), m_look(look) {
    InitLook();
}

// The constructor that is given a look comes here too, so a null look there falls back on the
// current style's. The style's look is shared, not copied; SetLookDetail makes it unique before
// changing it.
void DNODE::InitLook() {
    // Objects their makers did not announce (static ones) keep what they have.
    if (IsStatic() || m_look)
        return;
    if (STYLE_DOC* style = GetStyleDoc(0))
        m_look = style->GetLook();
}

void DNODE::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    KNODE::Serialize(ar);
    // A save that is not full also carries the selection, number and relation. The reading side
    // must get the same answer from IsFullSave, or it would read past or short of these fields.
    const BOOL fullSave = ARCHIVE::IsFullSave(ar);
    if (ar.IsStoring()) {
        // A file carries the defaults, so that it reads the same under other defaults.
        KPTR<FBOX> box = m_box ? m_box.Get() : (fullSave ? DefaultNodeBox() : nullptr);
        KPTR<TFORM> tform = m_tform ? m_tform.Get() : (fullSave ? NewIdentityTform() : nullptr);
        box.Serialize(ar);
        m_look.Serialize(ar);
        tform.Serialize(ar);
        // A glyph that is not to be saved is stored as null, so the reader finds an entry in this
        // place either way.
        KPTR<GLYPH_DESC> glyph = m_glyph && SavesGlyph() ? m_glyph.Get() : nullptr;
        glyph.Serialize(ar);
        ar << m_show;
        if (!fullSave) {
            ar << static_cast<BYTE>(m_selected ? 1 : 0) << static_cast<int32_t>(m_number)
               << static_cast<int32_t>(m_relation);
        }
    } else {
        m_box.Serialize(ar);
        // Anything but a look is refused before anything holds it (a tree node read as a look
        // would hold its own tree).
        m_look.Serialize(ar);
        m_tform.Serialize(ar);
        m_glyph.Serialize(ar);
        // Wherever the glyph pointer is set in this code, RestampGlyph follows at once; keep the
        // two together.
        RestampGlyph();
        ar >> m_show;
        if (!fullSave) {
            BYTE flags = 0;
            int32_t number = 0, relation = 0;
            ar >> flags >> number >> relation;
            m_selected = flags & 1;
            m_number = static_cast<uint32_t>(number);
            m_relation = static_cast<char>(relation);
        }
    }
}

BOOL DNODE::SavesGlyph() const {
    KGEN_DOC* doc = GetDoc();
    if (!doc)
        return FALSE;
    if (doc->m_backgroundMode == 0)
        return TRUE;
    // In mode 2 a glyph that came from the style file is left out, and other glyphs are saved.
    // Modes other than 0 and 2 save none, nor does a node outside a document.
    if (doc->m_backgroundMode == 2)
        return !m_glyph || !m_glyph->IsFromStyleFile();
    return FALSE;
}

// Takes only the transform of the source; box, look and children stay as they are. A source that
// is no node is ignored. Checkpoint comes before the assignment so that undo gets the old
// transform.
void DNODE::TakeContents(KOBJ* source) {
    auto* o = dynamic_cast<DNODE*>(source);
    if (!o)
        return;
    Checkpoint();
    m_tform = o->m_tform;
    KOBJ::AssignId(this);
    Invalidate();
}

// Creates the copy through the runtime class, so a derived node yields its own type. Box,
// transform and look are duplicated instead of shared. The children, the glyph and the selection
// are not carried over.
KOBJ* DNODE::Dup() const {
    auto* copy = static_cast<DNODE*>(GetRuntimeClass()->CreateObject());
    copy->m_number = m_number;
    copy->m_relation = m_relation;
    copy->m_show = m_show;
    if (m_box)
        copy->m_box = static_cast<FBOX*>(m_box->Dup());
    if (m_tform)
        copy->m_tform = TFORM::Clone(m_tform);
    if (m_look)
        copy->m_look = LOOK::Clone(m_look);
    return copy;
}

ACTION* DNODE::MakeAction() {
    // Outside learn mode the node first gets its own box, look and transform, so the action's
    // transform argument is not one that other nodes share.
    if (!kframe_learn_mode())
        Unshare();
    KVAL args[3];
    // A node without a transform reads the identity, which the command takes by default.
    kval_set_object(m_tform ? m_tform.Get() : NewIdentityTform(), &args[0]);
    kval_set_int(0, &args[1]);
    // Made again by edit, the node is attached nowhere (as shapes and fields are).
    kval_set_int(GetParent() && !(kframe_current()->m_flags & KF_MAKING_ACTION) ? 1 : 0, &args[2]);
    return make_action(ROUTINE(cmd_node), args, 3);
}

// MakeUnique receives the slot, not the object, because it may have to put another pointer there.
// Pointers or references to these parts taken earlier must not be used afterwards.
void DNODE::Unshare() {
    KOBJ::MakeUnique(m_box.Slot());
    KOBJ::MakeUnique(m_look.Slot());
    KOBJ::MakeUnique(m_tform.Slot());
}

namespace {
// Two nulls are equal, one null is not.
BOOL SameObject(const KOBJ* a, const KOBJ* b) {
    if (!a || !b)
        return a == b;
    return a->IsEqual(b);
}
}  // namespace


// The cast expects the other object to be a node already.
BOOL DNODE::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const DNODE&>(other);
    // The selection is not part of what a node is.
    return SameObject(m_box, o.m_box) && SameObject(m_look, o.m_look) &&
           SameObject(m_tform, o.m_tform) && m_show == o.m_show;
}

// The class record answers what a cast would, without the cast's walk through the C++ classes:
// every call while a title loads or changes asks it.
ROOT* DNODE::GetRoot() const {
    const KNODE* top = this;
    while (top->GetParent())
        top = top->GetParent();
    return top->IsKindOf(RUNTIME_CLASS(ROOT)) ? const_cast<ROOT*>(static_cast<const ROOT*>(top)) : nullptr;
}

KGEN_DOC* DNODE::GetDoc() const {
    ROOT* root = GetRoot();
    return root ? root->m_doc : nullptr;
}

int DNODE::GetTreeIndex() const {
    const KNODE* top = this;
    while (top->GetParent())
        top = top->GetParent();
    // A loose subtree has no index: the count runs from a root, and -1 says there is none.
    if (!top->IsKindOf(RUNTIME_CLASS(ROOT)))
        return -1;
    return top->IndexOf(this);
}

void DNODE::SetSelected(BOOL selected) {
    // The root is the whole title, never one of its selected parts.
    selected = selected ? TRUE : FALSE;
    // An unchanged bit must return here. The document's count is adjusted by one below, so
    // counting the same selection twice would make it drift from the bits.
    if (dynamic_cast<ROOT*>(this) || m_selected == selected)
        return;
    KGEN_DOC* doc = GetDoc();
    // Recorded before the bit changes, while the document is still in its old state.
    if (doc)
        record_doc_modified(doc);
    m_selected = selected;
    // The document's count follows the bits.
    if (doc)
        doc->SetSelectedCount(doc->m_selectedCount + (selected ? 1 : -1));
}

// Box, transform and look are shared with the other node from here on. The edit methods call
// MakeUnique first, so a later change to one node does not show in the other.
void DNODE::CopySettings(const DNODE& other) {
    m_selected = other.m_selected;
    m_box = other.m_box;
    m_tform = other.m_tform;
    m_look = other.m_look;
    m_show = other.m_show;
    KOBJ::AssignId(this);
}

// The closing half of an edit: Checkpoint goes before the change and this after it. A node outside
// a document only counts the change.
void DNODE::Changed() {
    m_changes++;
    if (KGEN_DOC* doc = GetDoc())
        KGEN_DOC::SetModified(doc, TRUE);
}

// Must run before the edit touches the node, since the undoer saves the node as it stands now.
void DNODE::Checkpoint() {
    // The edit marks the document modified; undo puts the flag back.
    if (KGEN_DOC* doc = GetDoc())
        record_doc_modified(doc);
    if (UNDOER* undoer = get_undoer())
        undoer->SaveNode(this);
}

KNODE* DNODE::AttachChild(DNODE* node, int code) {
    if (UNDOER* undoer = get_undoer()) {
        undoer->FlushPendingItem2();
        undoer->FlushPendingItem();
    }
    // The document is looked up from this node, as the new child has no way to it before Attach.
    if (KGEN_DOC* doc = GetDoc())
        record_doc_modified(doc);
    KNODE* attached = Attach(node, code);
    record_deleted_nodes(node);
    // Changed finds the document by walking up from the node, so it has to come after Attach.
    node->Changed();
    return attached;
}

// Everything that needs the document happens before LeaveTree, because the document is found
// through the parents. Undo saves the nodes first, then the old screen area is marked, glyphs are
// dropped, and the selection and current object are corrected. A node outside a document only
// leaves its parent.
void DNODE::DetachFromDoc(int option) {
    if (KGEN_DOC* doc = GetDoc()) {
        if (UNDOER* undoer = get_undoer()) {
            undoer->FlushPendingItem();
            undoer->SaveNodes(this, option);
        }
        KGEN_DOC::AddChangedBox(doc, m_screenRect);
        m_glyph = nullptr;
        RestampGlyph();
        for (KNODE* child = GetFirstChild(); child; child = child->GetNext())
            if (auto* node = dynamic_cast<DNODE*>(child))
                node->ResetSubtree();
        // The bit is cleared together with the count, so that the document does not go on counting
        // a node that has left.
        if (m_selected && !dynamic_cast<ROOT*>(this)) {
            m_selected = FALSE;
            doc->SetSelectedCount(doc->m_selectedCount - 1);
        }
        // The current object moves off the part that leaves: to a sibling, else the parent.
        KNODE* current = doc->GetCurrentObject();
        // Contains covers a current object deeper in the leaving part as well. The next sibling is
        // preferred, then the previous one, then the parent, and a choice outside the document's
        // root becomes null.
        if (current && Contains(current)) {
            KNODE* next = GetNext() ? GetNext() : GetPrev() ? GetPrev() : GetParent();
            doc->SetCurrentObject(next && doc->GetRoot()->Contains(next) ? next : nullptr);
        }
    }
    LeaveTree();
}

void DNODE::Detach() { DetachFromDoc(1); }

// Goes straight to the base class. DetachFromDoc must use this and not Detach, which would lead
// back into DetachFromDoc.
void DNODE::LeaveTree() { KNODE::Detach(); }

// The box of a node without one: the preference's safe-title box, so that a new title's first
// field starts inside the safe-title area; the whole canvas only before there is one.
FBOX* DefaultNodeBox() {
    if (FBOX* safe = FindSafeTitleBox())
        return safe;
    // Made once, from the canvas current at the first call that finds no safe-title box, and
    // shared by later callers.
    static KPTR<FBOX> box = [] {
        const CANVAS& canvas = CANVAS::Current();
        return new FBOX(canvas.left, canvas.top, canvas.right, canvas.bottom);
    }();
    return box;
}

// With create set, the default box is stored in the node but stays shared; call MakeUnique before
// writing to it.
FBOX* DNODE::GetBox(BOOL create) {
    if (!m_box && create)
        m_box = DefaultNodeBox();
    return m_box;
}

WRECT DNODE::GetBoxRect() const { return m_box ? m_box->m_box : DefaultNodeBox()->m_box; }

void DNODE::SetBoxRect(const WRECT& rect) {
    GetBox(TRUE);
    // GetBox may just have put the shared default box here. Without its own copy, this node would
    // change the box of others that use the default.
    KOBJ::MakeUnique(m_box.Slot());
    m_box->m_box = rect;
    KOBJ::AssignId(m_box);
    KOBJ::AssignId(this);
}

TFORM* DNODE::GetTform(BOOL create) {
    if (!m_tform && create)
        m_tform = NewIdentityTform();
    return m_tform;
}

D4MATRIX DNODE::GetTformMatrix() const {
    if (m_tform)
        return m_tform->matrix;
    D4MATRIX identity;
    identity.SetIdentity();
    return identity;
}

DQUAD DNODE::GetCorners() const {
    DQUAD q;
    q.FromRectTransformed(GetBoxRect(), GetTformMatrix());
    return q;
}

// The order matters: undo must see the node before a missing transform is created and before a
// shared one is replaced by the node's own copy.
void DNODE::PrepareTformEdit() {
    Checkpoint();
    GetTform(TRUE);
    KOBJ::MakeUnique(m_tform.Slot());
}

// A box edit prepares the transform too, because the box methods also move the origin or clear the
// translation.
void DNODE::PrepareBoxEdit() {
    PrepareTformEdit();
    GetBox(TRUE);
    KOBJ::MakeUnique(m_box.Slot());
}

namespace {
// Only a relative call can be without effect; an absolute move to 0, 0, 0 is a real change.
// Skipping it early also keeps an undo step from being recorded.
bool IsZeroMove(double x, double y, double z, int relative) {
    return relative && x == 0.0 && y == 0.0 && z == 0.0;
}
bool IsUnitScale(double s, double sx, double sy, double sz, int relative) {
    return relative && s == 1.0 && sx == 1.0 && sy == 1.0 && sz == 1.0;
}
// The canvas height in world units: the scale of the size limits.
double NodeCanvasHeight() {
    const CANVAS& canvas = CANVAS::Current();
    return canvas.top - canvas.bottom;
}
// Sizes are held between 0.002 and 2 canvas heights: with a canvas 2 units high, a side stays
// within 0.004 and 4.
double ClampSize(double size) {
    const double r = NodeCanvasHeight();
    return std::clamp(size, 0.002 * r, 2.0 * r);
}
}  // namespace

void DNODE::SetOrigin(double x, double y, double z, int relative) {
    if (IsZeroMove(x, y, z, relative))
        return;
    PrepareTformEdit();
    m_tform->SetOrigin(x, y, z, relative);
    Changed();
}

void DNODE::Translate(double x, double y, double z, int relative) {
    if (IsZeroMove(x, y, z, relative))
        return;
    PrepareTformEdit();
    m_tform->SetTranslate(x, y, z, relative);
    Changed();
}

void DNODE::Move(double x, double y, double z, int relative) {
    if (IsZeroMove(x, y, z, relative))
        return;
    PrepareTformEdit();
    // Translation and origin take the same values, so in a relative move the pivot travels with
    // the node. Translate leaves the origin alone, and SetOrigin leaves the translation.
    m_tform->SetTranslate(x, y, z, relative);
    m_tform->SetOrigin(x, y, z, relative);
    Changed();
}

void DNODE::Scale(double s, double sx, double sy, double sz, int relative) {
    if (IsUnitScale(s, sx, sy, sz, relative))
        return;
    PrepareTformEdit();
    m_tform->Scale(s, sx, sy, sz, relative);
    Changed();
}

void DNODE::Rotate(double rx, double ry, double rz, int relative) {
    // A texture painted on a shape stays upright.
    if (IsTexturedShape())
        return;
    PrepareTformEdit();
    m_tform->Rotate(rx, ry, rz, relative);
    Changed();
}

void DNODE::SkewTform(double kxy, double kxz, double kyx, double kyz, double kzx, double kzy,
                      int relative) {
    if (IsTexturedShape())
        return;
    PrepareTformEdit();
    m_tform->Skew(kxy, kxz, kyx, kyz, kzx, kzy, relative);
    Changed();
}

// Skews the transform, then moves the node so that the pinned corner returns to its place. If
// corner 1 goes from (2, 1) to (2.5, 1), the correction is Move(-0.5, 0). A pin outside 0 to 3
// leaves the skew uncorrected.
void DNODE::Skew(double kxy, double kxz, double kyx, double kyz, double kzx, double kzy, int pin,
                 int relative) {
    PrepareBoxEdit();
    const DQUAD before = GetCorners();
    SkewTform(kxy, kxz, kyx, kyz, kzx, kzy, relative);
    if (pin >= 0 && pin <= 3) {
        const DQUAD after = GetCorners();
        const double dx = before.Corner(pin).x - after.Corner(pin).x;
        const double dy = before.Corner(pin).y - after.Corner(pin).y;
        // A corner flung off the canvas by a near-degenerate skew is not chased.
        const double r = NodeCanvasHeight();
        if (std::fabs(dx) < r && std::fabs(dy) < r)
            Move(dx, dy, 0.0, 1);
    }
    KOBJ::AssignId(this);
    Changed();
}

// Scales through the transform and leaves the box as it is, then shifts translation and origin by
// the distance the corner moved. The corners must be measured before Scale, as the old position
// cannot be read afterwards.
void DNODE::ScalePinned(int corner, double s, double sx, double sy, double sz, int relative) {
    if (IsUnitScale(s, sx, sy, sz, relative))
        return;
    PrepareBoxEdit();
    const DQUAD before = GetCorners();
    Scale(s, sx, sy, sz, relative);
    const DQUAD after = GetCorners();
    Move(before.Corner(corner).x - after.Corner(corner).x,
         before.Corner(corner).y - after.Corner(corner).y, 0.0, 1);
    Changed();
}

// The counterpart of ScalePinned that resizes the box itself: SetSize rewrites the box and
// SetPosition shifts it back by the corner's movement.
void DNODE::SizePinned(int corner, double s, double sx, double sy, double sz, int relative) {
    if (IsUnitScale(s, sx, sy, sz, relative))
        return;
    PrepareBoxEdit();
    const DQUAD before = GetCorners();
    SetSize(s, sx, sy, sz, relative);
    const DQUAD after = GetCorners();
    SetPosition(before.Corner(corner).x - after.Corner(corner).x,
                before.Corner(corner).y - after.Corner(corner).y, 0.0, 1);
    Changed();
}

void DNODE::SetPosition(double x, double y, double z, int relative) {
    PrepareBoxEdit();
    WRECT& box = m_box->m_box;
    // An absolute place becomes an offset from the box's top left corner: with left at 3, x = 5
    // shifts both sides by 2, so the size is kept.
    if (!relative) {
        x -= box.left;
        y -= box.top;
    }
    box.left += x;
    box.right += x;
    box.top += y;
    box.bottom += y;
    KOBJ::AssignId(m_box);
    KOBJ::AssignId(this);
    SetOrigin(x, y, z, relative);
    Changed();
}

// Keeps the left edge and moves the right one. The origin keeps its share of the width: with left
// 0, width 4 and origin 1, a new width of 8 puts the origin at 2.
void DNODE::SetWidth(double width) {
    PrepareBoxEdit();
    // The reference may be taken only after PrepareBoxEdit, which can put another box into the
    // slot.
    WRECT& box = m_box->m_box;
    width = ClampSize(width);
    const double oldWidth = box.right - box.left;
    const double oldX = m_tform->values.ox;
    box.right = box.left + width;
    KOBJ::AssignId(m_box);
    KOBJ::AssignId(this);
    // Only x moves: the origin's other coordinates are left as they are.
    if (oldWidth != 0.0)
        SetOrigin(box.left + (oldX - box.left) * width / oldWidth, K_NOVAL_REAL, K_NOVAL_REAL, 0);
    Changed();
}

// Keeps the top edge and moves the bottom one. With top 4, height 4 and origin y 3, a new height
// of 8 puts the origin at 4 - 1 * 8 / 4 = 2. A box that had no height leaves the origin alone,
// which avoids a division by zero.
void DNODE::SetHeight(double height) {
    PrepareBoxEdit();
    WRECT& box = m_box->m_box;
    height = ClampSize(height);
    const double oldHeight = box.top - box.bottom;
    const double oldY = m_tform->values.oy;
    box.bottom = box.top - height;
    KOBJ::AssignId(m_box);
    KOBJ::AssignId(this);
    if (oldHeight != 0.0)
        SetOrigin(K_NOVAL_REAL, box.top - (box.top - oldY) * height / oldHeight, K_NOVAL_REAL, 0);
    Changed();
}

// Scales the box about the origin and works the translation into it. The z factor and the relative
// flag have no effect here.
void DNODE::SetSize(double s, double sx, double sy, double, int) {
    // A factor left out of the command keeps that side as it is.
    if (s == K_NOVAL_REAL)
        s = 1.0;
    if (sx == K_NOVAL_REAL)
        sx = 1.0;
    if (sy == K_NOVAL_REAL)
        sy = 1.0;
    PrepareBoxEdit();
    WRECT& box = m_box->m_box;
    const XFORM_DATA& v = m_tform->values;
    const double kx = s * sx, ky = s * sy;
    // px and py are the origin with the translation taken out. With translation 0, origin 1, sides
    // 0 and 4 and factor 2, the sides become -1 and 7. v refers to the live transform, so the
    // translation may be cleared only after all four sides are computed.
    const double px = v.ox - v.tx, py = v.oy - v.ty;
    box.left = v.tx + px + (box.left - px) * kx;
    box.right = v.tx + px + (box.right - px) * kx;
    box.top = v.ty + py + (box.top - py) * ky;
    box.bottom = v.ty + py + (box.bottom - py) * ky;
    KOBJ::AssignId(m_box);
    KOBJ::AssignId(this);
    // The translation is now part of the box.
    Translate(0.0, 0.0, 0.0, 0);
    Changed();
}

// ---- look and glyph -------------------------------------------------------------------------------

void DNODE::SetLook(FONT*, LOOK* look, int) {
    // A null look is ignored, so the node keeps the look it has. A given look is shared with its
    // other holders, not copied.
    if (!look)
        return;
    Checkpoint();
    m_look = look;
    KOBJ::AssignId(this);
    Changed();
}

void DNODE::SetLookDetail(uint32_t kind, SHADER* shader) {
    Checkpoint();
    // The look may be the style's own or shared with other nodes; changing it in place would
    // recolour them as well.
    KOBJ::MakeUnique(m_look.Slot());
    if (m_look)
        m_look->SetDetailShader(kind, shader);
    KOBJ::AssignId(this);
    Changed();
}

void DNODE::SetGlyph(GLYPH_DESC* desc) {
    m_glyph = desc;
    RestampGlyph();
}

void DNODE::RenderSelf(KGEN_RENDERER*) {}

void DNODE::Render(KGEN_RENDERER* renderer) {
    RenderSelf(renderer);
    if (!m_glyph)
        return;
    // The manager may answer with another descriptor than the one passed in, so the answer
    // replaces the node's own.
    m_glyph = GetGlyphMgr()->ObtainGlyph(m_glyph);
    RestampGlyph();
    // A glyph marked as failed is not looked up for rendering again, so it is not retried on every
    // pass.
    if (!GLYPH_DESC::IsRendered(m_glyph) && !m_glyph->m_failed)
        KGEN_RENDERER::FindQueued(renderer, m_glyph);
}

namespace {

PIXARR* NextArray(PIXARR* a) { return a ? dynamic_cast<PIXARR*>(a->GetNext()) : nullptr; }

}  // namespace

// Pass 0 marks an array that stands alone and serves every draw mode. Otherwise mode 1 takes the
// first array of the chain, mode 2 the second and other modes the third; a chain that is too short
// gives null.
PIXARR* SelectPassArray(PIXARR* first, int drawMode) {
    if (!first || first->pass == 0)
        return first;
    return drawMode == 1 ? first : drawMode == 2 ? NextArray(first) : NextArray(NextArray(first));
}

// Moves to the first array of the next detail. For arrays with passes 1, 2, 3, 0 it goes from the
// first straight to the last, as passes above 1 continue the detail before them. The loop steps
// before it tests, so the current array is left in any case.
PIXARR* SkipPassArrays(PIXARR* array) {
    do
        array = NextArray(array);
    while (array && array->pass > 1);
    return array;
}

void DNODE::AddStrips(KGEN_RENDERER* renderer) {
    if (!m_glyph || !renderer)
        return;
    if (!m_glyph->GetGlyph()) {
        m_glyph = GetGlyphMgr()->ObtainGlyph(m_glyph);
        RestampGlyph();
    }
    if (!GLYPH_DESC::IsRendered(m_glyph))
        return;
    // Details and arrays are walked in step, each detail owning one array or one chain of passes.
    // The look must therefore match the one the glyph was rendered from in number and order of
    // details.
    const int count = LOOK::GetDetailCount(m_look);
    auto* array = dynamic_cast<PIXARR*>(m_glyph->GetGlyph()->GetFirstChild());
    // Called for its side effect: it sets m_pixelX and m_pixelY, which place the strips below.
    GetDeviceMatrix(renderer);
    for (int i = 0; i < count && array; i++) {
        DETAIL* detail = m_look->GetDetail(i);
        if (detail && !detail->m_hide) {
            // The level outweighs the priority as long as priorities stay below 1000: level 2 with
            // priority 30 gives 2030, which sorts after every such detail of level 1.
            const double key = renderer->GetLevel() * 1000.0 + detail->m_priority;
            // A detail rendered in passes: the draw mode picks the pass (mode 4 draws the first too).
            const int mode = array->pass != 0 ? GetDrawMode() : 0;
            if (array->pass != 0 && mode == 4)
                renderer->AddStrip(array, key, m_pixelX, m_pixelY, 100, detail->GetShader(), detail);
            renderer->AddStrip(SelectPassArray(array, mode), key, m_pixelX, m_pixelY, 100, detail->GetShader(),
                               detail);
        }
        // Runs for hidden details too, since they have arrays of their own; skipping it would give
        // the next detail the wrong pixels.
        array = SkipPassArrays(array);
    }
}

// Asks the shader of each visible detail for its glyph descriptor ahead of drawing; the answer
// itself is not used here. Texture shaders are passed over when the renderer works without
// textures. The result counts the look's details, hidden ones included.
int DNODE::PrepareShaders(KGEN_RENDERER* renderer) {
    const int count = LOOK::GetDetailCount(m_look);
    for (int i = 0; i < count; i++) {
        DETAIL* detail = m_look->GetDetail(i);
        if (!detail || detail->m_hide)
            continue;
        SHADER* shader = detail->GetShader();
        if (!shader || (renderer && renderer->m_noTexture && SHADER::IsKind(shader, SHADER_TAG_TEXTURE)))
            continue;
        shader->GetGlyphDesc(renderer);
    }
    return count;
}

CString DNODE::GetTypeName() const {
    CString name = GetClassName();
    name.MakeLower();
    return name;
}

void DNODE::UpdateDetails() {
    // Comes first because it gives a look with a texture or ramp to this node alone, before the
    // shaders below paint for this node.
    UpdateGeometry();
    if (dynamic_cast<FIELD*>(this) || dynamic_cast<ROOT*>(this))
        return;
    if (!m_look || !(m_look->GetFlags() & (LOOK_HAS_TEXTURE | LOOK_HAS_RAMP)))
        return;
    const int count = LOOK::GetDetailCount(m_look);
    for (int i = 0; i < count; i++) {
        DETAIL* detail = m_look->GetDetail(i);
        if (SHADER* shader = detail ? detail->GetShader() : nullptr)
            shader->PaintDetail(this, detail);
    }
}

// ---- caches ---------------------------------------------------------------------------------------

namespace {
// A cache computed at stamp is valid while no source is newer.
bool Stale(uint32_t stamp, uint32_t serial) { return stamp < serial; }
}  // namespace

// Copies the transform's matrix only when the transform or the node is newer than the copy.
// Without a transform the identity is cached, checked against the node's serial alone.
const D4MATRIX& DNODE::GetMatrix() {
    // The node's own serial counts too: a transform put back by undo may be older than the cache.
    if (m_tform) {
        if (Stale(m_localStamp, m_tform->GetSerial()) || Stale(m_localStamp, GetSerial())) {
            m_localMatrix = m_tform->matrix;
            m_localStamp = next_kobj_id();
        }
    } else if (Stale(m_localStamp, GetSerial())) {
        m_localMatrix.SetIdentity();
        m_localStamp = next_kobj_id();
    }
    return m_localMatrix;
}

void DNODE::UpdateBounds() {
    NODE_BOUNDS bounds(this, 0, nullptr);
    m_bounds = bounds.Compute(this, 0, nullptr, 1, nullptr);
    m_boundsStamp = next_kobj_id();
}

// Multiplies by the parent's cached world matrix, so the parent must have been updated before its
// children.
void DNODE::UpdateWorldMatrix() {
    const D4MATRIX& local = GetMatrix();
    auto* parent = dynamic_cast<DNODE*>(GetParent());
    if (parent)
        local.Product(m_worldMatrix, parent->m_worldMatrix);
    else
        m_worldMatrix = local;
    m_worldStamp = next_kobj_id();
}

// Reads the node's own transform afresh but the parent's matrix from its cache; the result is as
// current as the parent's last update.
void DNODE::GetWorldMatrix(D4MATRIX& out) const {
    const D4MATRIX local = GetTformMatrix();
    auto* parent = dynamic_cast<const DNODE*>(GetParent());
    if (parent)
        local.Product(out, parent->m_worldMatrix);
    else
        out = local;
}

// Each cache is rebuilt when something it depends on carries a later stamp: the bounds follow the
// node and its look, the world matrix the local one and the parent's, the screen rectangle the
// world matrix and the bounds. Because a rebuild takes a new stamp, the steps must keep this order
// for a change to pass down. A moved parent gets a newer world stamp, which makes its children
// rebuild theirs.
void DNODE::UpdateGeometry() {
    // Texture and ramp shaders are painted for one node in UpdateDetails, so such a look may not
    // stay shared.
    if (m_look && (m_look->GetFlags() & (LOOK_HAS_TEXTURE | LOOK_HAS_RAMP)))
        KOBJ::MakeUnique(m_look.Slot());
    if (Stale(m_boundsStamp, GetSerial()) || (m_look && Stale(m_boundsStamp, m_look->GetSerial())))
        UpdateBounds();
    GetMatrix();
    auto* parent = dynamic_cast<DNODE*>(GetParent());
    if (Stale(m_worldStamp, m_localStamp) || (parent && Stale(m_worldStamp, parent->m_worldStamp)))
        UpdateWorldMatrix();
    if (Stale(m_screenStamp, m_worldStamp) || Stale(m_screenStamp, m_boundsStamp))
        UpdateScreenRect();
    KGEN_DOC* doc = GetDoc();
    // Only the stamp is renewed; the rectangle itself is still valid.
    if (doc && Stale(m_screenStamp, doc->m_redrawStamp))
        m_screenStamp = next_kobj_id();
}

void DNODE::UpdateScreenRect() {
    KGEN_DOC* doc = GetDoc();
    // The old area is marked before the rectangle changes and the new one after it, so that both
    // the place left and the place taken are drawn again.
    KGEN_DOC::AddChangedBox(doc, m_screenRect);
    m_screenRect = m_bounds;
    m_screenRect.Transform(m_worldMatrix);
    if (m_worldMatrix.HasRotation()) {
        // A slanted node's rectangle is widened by how far its axes lean together.
        const double sine = m_worldMatrix.AxisSine();
        // The factor is the inverse sine: at 0.5 and a width of 10, f is 2 and Inflate gets 5.
        // Axes that nearly coincide take a huge fixed factor instead of a division by zero.
        const double f = is_within_epsilon(sine) ? 1000000.0 : 1.0 / sine;
        m_screenRect.Inflate((m_screenRect.right - m_screenRect.left) * (f - 1) * 0.5, 0);
    }
    KGEN_DOC::AddChangedBox(doc, m_screenRect);
    m_screenStamp = next_kobj_id();
}

// Splits a place into whole pixels and a rest in steps of 1/res, rounded to the nearest step and
// with the sign of the place. At 64 steps, 10.3 becomes 10 and 19/64; at 4 steps, -2.5 becomes -2
// and -0.5.
void DNODE::SplitOffsets(int xres, int yres, double x, double y, int* wholeX, int* wholeY,
                         double* restX, double* restY) {
    auto split = [](int res, double t, int* whole, double* rest) {
        // Half a step is added away from zero because the casts below cut towards zero. The range
        // test is written as a negated "less than" so that it also catches NaN, for which
        // comparisons are false.
        const double g = t >= 0 ? t + 1.0 / (2.0 * res) : t - 1.0 / (2.0 * res);
        // A place beyond the pixel range (or none, from a broken file) is held at its edge.
        if (!(std::fabs(g) < 2147483647.0)) {
            *whole = std::isnan(g) ? 0 : g > 0 ? INT_MAX : INT_MIN;
            *rest = 0;
            return;
        }
        *whole = static_cast<int>(g);
        *rest = std::trunc(res * (g - *whole)) / res;
    };
    split(xres, x, wholeX, restX);
    split(yres, y, wholeY, restY);
}

namespace {
// The node's resolutions, 64 for an unset one or for a rotated or skewed matrix.
void Resolutions(const DNODE& node, const D4MATRIX& m, int* xr, int* yr) {
    *xr = node.GetXResolution() ? node.GetXResolution() : 64;
    *yr = node.GetYResolution() ? node.GetYResolution() : 64;
    if (!is_within_epsilon(m.m01))
        *xr = *yr = 64;
}
}  // namespace

// The cached matrix is reused only for the same renderer and while it is newer than both the
// renderer and the world matrix; a null renderer computes it each time. The result holds only the
// fraction of the pixel place in m30 and m31, so callers must add m_pixelX and m_pixelY.
const D4MATRIX& DNODE::GetDeviceMatrix(KGEN_RENDERER* renderer) {
    if (renderer && renderer == m_deviceRenderer && m_deviceStamp > renderer->GetStamp() &&
        m_deviceStamp > m_worldStamp)
        return m_deviceMatrix;
    m_deviceRenderer = renderer;
    m_deviceStamp = next_kobj_id();
    if (renderer)
        m_worldMatrix.Product(m_deviceMatrix, renderer->GetRasterMatrix());
    else
        m_deviceMatrix = m_worldMatrix;
    int xr, yr;
    Resolutions(*this, m_deviceMatrix, &xr, &yr);
    // The offsets are passed by value, which lets the fractions be written back over the same
    // fields.
    SplitOffsets(xr, yr, m_deviceMatrix.m30, m_deviceMatrix.m31, &m_pixelX, &m_pixelY,
                 &m_deviceMatrix.m30, &m_deviceMatrix.m31);
    return m_deviceMatrix;
}

// Makes the same split as GetDeviceMatrix for a matrix the caller supplies, without touching the
// caches. The matrix is changed in place and keeps only the fractions.
void DNODE::GetGlyphResolution(D4MATRIX& matrix, POINT& pixels) const {
    int xr, yr, px, py;
    Resolutions(*this, matrix, &xr, &yr);
    SplitOffsets(xr, yr, matrix.m30, matrix.m31, &px, &py, &matrix.m30, &matrix.m31);
    pixels.x = px;
    pixels.y = py;
}

// Gives the box's proportions at a height of 1: a box 4 wide and 2 high becomes 2 wide and 1 high.
WRECT DNODE::GetEmBox() {
    const WRECT box = GetBoxRect();
    WRECT em;
    em.Set(0, 1, (box.right - box.left) / (box.top - box.bottom), 0);
    return em;
}

void DNODE::GetLocalLayoutBox(WRECT& out) {
    out = GetLayoutBox();
    out.Transform(GetMatrix());
}

void DNODE::GetWorldLayoutBox(WRECT& out) {
    out = GetLayoutBox();
    out.Transform(m_worldMatrix);
}

// Maps the ramp's box, widened by a small margin, into world space. A caller that passes offset
// gets the shift back and an unshifted quad; otherwise the shift is applied to the quad.
void DNODE::GetDetailQuad(DETAIL* detail, DQUAD& quad, D2POINT* offset) {
    WRECT box;
    D2POINT shift;
    ComputeRampGeometry(this, detail, &box, &shift);
    box.Inflate(0.015, 0.015);
    quad.FromRectTransformed(box, m_worldMatrix);
    if (offset)
        *offset = shift;
    else
        MapRampPoint(detail, quad, shift);
}

// Marks the rectangle from the last geometry update, not a newly computed one. A node outside a
// document does nothing, not even count a change.
void DNODE::Invalidate() {
    KGEN_DOC* doc = GetDoc();
    if (!doc)
        return;
    KGEN_DOC::AddChangedBox(doc, m_screenRect);
    Changed();
}

// Marks the areas of the whole subtree and drops its glyphs; Render returns early for a node until
// it has a glyph again.
void DNODE::ResetSubtree() {
    KGEN_DOC::AddChangedBox(GetDoc(), m_screenRect);
    m_glyph = nullptr;
    RestampGlyph();
    for (KNODE* child = GetFirstChild(); child; child = child->GetNext())
        if (auto* node = dynamic_cast<DNODE*>(child))
            node->ResetSubtree();
}

POLYDATA* DNODE::GetOutline() {
    // A null outline is cached like any other, so BuildOutline is not tried again until the node's
    // serial moves on.
    if (Stale(m_outlineStamp, GetSerial())) {
        m_outlineStamp = next_kobj_id();
        m_outline = BuildOutline();
    }
    return m_outline;
}

BOOL DNODE::HasOutline() { return GetOutline() && GetDoc() && m_look; }

void DNODE::DrawOutline(CDC* dc, const D4MATRIX& viewMatrix) {
    if (!dc || !HasOutline())
        return;
    D4MATRIX m;
    m_worldMatrix.Product(m, viewMatrix);
    int xr, yr, px, py;
    Resolutions(*this, m, &xr, &yr);
    double rx, ry;
    // The place is split and put together again so that the outline lands on the same subpixel
    // steps as the rendered glyph.
    SplitOffsets(xr, yr, m.m30, m.m31, &px, &py, &rx, &ry);
    m.m30 = px + rx;
    m.m31 = py + ry;
    // Outlines are in 1/2048 em.
    D4MATRIX final;
    // The outline is scaled to the em first and then goes through the node's matrix: 2048 outline
    // units become 1 before placing.
    final.SetScale(1.0 / 2048, 1.0 / 2048, 1);
    final.Multiply(m);
    // Transform changes the path in place, so a copy is used and the cached outline stays in its
    // own units.
    KPTR<POLYDATA> path = static_cast<POLYDATA*>(GetOutline()->Dup());
    path->Transform(final);
    // The debugging option draws every outline in magenta.
    const DEBUG_OPTIONS* options = GetDebugOptions();
    const uint32_t colour =
        options && options->wire_over ? rgba_magenta.GetRGB() : m_look->GetSummaryColor().GetRGB();
    CPen pen;
    CBrush brush;
    pen.CreatePen(PS_SOLID, 1, colour);
    brush.CreateSolidBrush(colour);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    path->MakePath(dc);
    // The old pen and brush must be back in the device context before the local ones are destroyed
    // at the end of the method.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

void DNODE::BuildMarkers(MARKER_SET*) {}

namespace {
// The transforms of the node and its ancestors multiplied afresh, without the caches.
D4MATRIX FreshWorldMatrix(const DNODE* node) {
    D4MATRIX m = node->GetTformMatrix();
    if (auto* parent = dynamic_cast<const DNODE*>(node->GetParent())) {
        D4MATRIX product;
        m.Product(product, FreshWorldMatrix(parent));
        return product;
    }
    return m;
}
}  // namespace

// Carries the point back into the node's own coordinates, so a plain box test also works for
// rotated or skewed nodes. The distance is measured to the box's centre in world space and is set
// whether or not the point hits. Both use a freshly built matrix and do not depend on
// UpdateGeometry.
int DNODE::HitDistance(const D2POINT& point, double* distance) {
    const D4MATRIX m = FreshWorldMatrix(this);
    const WRECT box = GetBoxRect();
    D2POINT centre = box.Center();
    centre.Transform(m);
    if (distance)
        *distance = point.Distance(centre);
    D2POINT local;
    point.InverseTransform(local, m);
    return box.ContainsEdge(local) ? 1 : 0;
}

int DNODE::GetEpsilonDistance(const D2POINT&, double* distance) {
    const CANVAS& canvas = CANVAS::Current();
    // Reports a distance of 1000 canvas heights and no hit, so the node loses to any nearer
    // candidate: a canvas 2 high gives 2000.
    if (distance)
        *distance = (canvas.top - canvas.bottom) * 1000;
    return 0;
}

// ---- shader rules ---------------------------------------------------------------------------------

namespace {
// Answers FALSE in every case, so a rule can return it directly; quiet only suppresses the message
// and the beep.
BOOL Refuse(const char* text, BOOL quiet) {
    if (!quiet) {
        StatusPrintf("%s", text);
        TarsoBeep();
    }
    return FALSE;
}
}  // namespace

BOOL DNODE::CanUseVideoShader(KGEN_DOC* doc, BOOL quiet) {
    if (dynamic_cast<FIELD*>(this) || dynamic_cast<ROOT*>(this))
        return Refuse("Can't use video shader on a FIELD.", quiet);
    if (KGEN_DOC::UsesClipShader(doc, this))
        return Refuse("Clip shader in use. Can't use video shader.", quiet);
    return TRUE;
}

// Stricter than CanUseVideoShader: a clip shader is refused when either a clip or a video shader
// is in use, a video shader only when a clip shader is.
BOOL DNODE::CanUseClipShader(KGEN_DOC* doc, BOOL quiet) {
    if (dynamic_cast<FIELD*>(this) || dynamic_cast<ROOT*>(this))
        return Refuse("Can't use CAP shader on a FIELD.", quiet);
    if (KGEN_DOC::UsesClipShader(doc, this))
        return Refuse("CAP shader already being used.", quiet);
    if (KGEN_DOC::UsesVideoShader(doc, this))
        return Refuse("Video shader in use. Can't use CAP shader.", quiet);
    return TRUE;
}

void FitScale(double a, double b, int type, double* first, double* second) {
    *first = *second = 1.0;
    // Type 1 only enlarges: a = 2, b = 4 gives 2 for both factors, while a = 4, b = 2 leaves 1.
    // Type 2 only shrinks: a = 4, b = 2 gives 0.5 for both. Other types stretch the first factor
    // and leave the second at 1. The size a must not be zero.
    const double r = b / a;
    if (type == 1) {
        if (b > a)
            *first = *second = r;
    } else if (type == 2) {
        if (b <= a)
            *first = *second = r;
    } else {
        *first = r;
    }
}

DNODE* cmd_node(TFORM* xform, int insert, int attach) {
    auto* node = new DNODE(KCLASS_RECORD(DNODE), nullptr, xform, 1);
    KGEN_DOC* doc = attach ? GetCurrentKgenDoc() : nullptr;
    // New nodes go under the focus object only: without one (a spline's control value being
    // made) the node stays loose.
    auto* focus = doc ? doc->GetFocusObject() : nullptr;
    // Code 'm' is used only when insertion is asked for and the focus has a parent of its own; a
    // focus at the top takes the node with 'e'.
    if (focus)
        focus->AttachChild(node, insert && focus->GetParent() ? 'm' : 'e');
    return node;
}

void register_scene_kclasses() {
    register_kclass(KCLASS_RECORD(DNODE));
    register_kclass(KCLASS_RECORD(ROOT));
    register_kclass(KCLASS_RECORD(LAYER));
    register_kclass(KCLASS_RECORD(SAVED_LAYERS_CHECKPOINT_ITEM));
    register_kclass(KCLASS_RECORD(FIELD));
    register_kclass(KCLASS_RECORD(TABLIST));
    register_kclass(KCLASS_RECORD(LETTER));
    register_kclass(KCLASS_RECORD(SHADER));
    register_kclass(KCLASS_RECORD(GLYPH));
    register_kclass(KCLASS_RECORD(GLYPH_DESC));
    register_kclass(KCLASS_RECORD(DNODE_GLYPH_DESC));
    register_kclass(KCLASS_RECORD(MARKER));
    register_kclass(KCLASS_RECORD(MA_SAFE));
    register_kclass(KCLASS_RECORD(MA_MARKED));
    register_kclass(KCLASS_RECORD(MA_HANDLE));
    register_marker_kclasses();
    register_shape_kclasses();
}

namespace {
// A transform argument of another class is passed on as null, which leaves the node without a
// transform.
int cmd_node_wrapper(KVAL* a, int) {
    kval_set_object(cmd_node(dynamic_cast<TFORM*>(k_object(&a[0])), kval_int(&a[1]), kval_int(&a[2])),
                    &a[0]);
    return 0;
}
int cmd_root_wrapper(KVAL* a, int) {
    kval_set_object(cmd_root(dynamic_cast<TFORM*>(k_object(&a[0]))), &a[0]);
    return 0;
}
// MakeAction names the node command by the same function address that stands in its row here, so
// the two must go on naming the same function.
const K_BINDING kSceneBindings[] = {
    {"node", cmd_node_wrapper, reinterpret_cast<const void*>(&cmd_node), nullptr},
    {"root", cmd_root_wrapper, reinterpret_cast<const void*>(&cmd_root), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

int sysvar_root_get(KVAL* value, SYSVAR_DESC*) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    // Without a current title the variable reads as a null object, and the read still counts as
    // successful.
    kval_set_object(doc ? doc->GetRoot() : nullptr, value);
    return 1;
}
// Only a root that hangs nowhere can become the current title's root; any other value, an object
// or not, is refused.
int sysvar_root_set(KVAL* value, SYSVAR_DESC*) {
    auto* root = static_cast<ROOT*>(kval_object_of_class(value, RUNTIME_CLASS(ROOT)));
    KGEN_DOC* doc = GetCurrentKgenDoc();
    // A root that already has a parent is part of another tree and is refused; 0 tells the caller
    // that nothing was set.
    if (!root || root->GetParent() || !doc)
        return 0;
    doc->SetRoot(root);
    return 1;
}
}  // namespace

// Besides its own table it calls the registration of layers, fields, selection, search,
// justification and shapes, so one call sets up the commands of the scene.
void register_scene_commands() {
    k_plug_commands(kSceneBindings);
    register_layer_commands();
    register_field_commands();
    register_selection_commands();
    register_find_commands();
    register_justify_commands();
    register_shape_commands();
    k_plug_sysvar("root", sysvar_root_get, sysvar_root_set, nullptr);
}
