#include "scene/DNODE.h"

#include <algorithm>
#include <cmath>

#include "app/TarsoSerializeSchema.h"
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
#include "render/SHADER.h"
#include "scene/FIELD.h"
#include "scene/LAYER.h"
#include "scene/SAVED_LAYERS_CHECKPOINT_ITEM.h"

IMPLEMENT_SERIAL(DNODE, KNODE, 1)
IMPLEMENT_KCLASS(DNODE, "dnod")
IMPLEMENT_SERIAL(ROOT, DNODE, 1)
IMPLEMENT_KCLASS(ROOT, "root")

DNODE::DNODE() : KNODE(KCLASS_RECORD(DNODE)), m_number(0), m_relation('h'), m_selected(FALSE), m_setting(0) {}

DNODE::DNODE(const KCLASS_REC* record)
    : KNODE(record), m_number(0), m_relation('h'), m_selected(FALSE), m_setting(0) {}

DNODE::DNODE(const KCLASS_REC* record, FBOX* box, TFORM* tform, BYTE show)
    : KNODE(record), m_number(0), m_relation('h'), m_selected(FALSE), m_setting(0), m_box(box),
      m_tform(tform), m_show(show) {}

void DNODE::Serialize(CArchive& ar) {
    KNODE::Serialize(ar);
    TarsoSerializeSchema(ar, this, 1);
    const BOOL fullSave = ARCHIVE::IsFullSave(ar);
    if (ar.IsStoring()) {
        // A file carries the defaults, so that it reads the same under other defaults.
        KPTR<FBOX> box = m_box ? m_box.Get() : (fullSave ? DefaultNodeBox() : nullptr);
        KPTR<TFORM> tform = m_tform ? m_tform.Get() : (fullSave ? NewIdentityTform() : nullptr);
        box.Serialize(ar);
        tform.Serialize(ar);
        ar << m_show;
        if (!fullSave) {
            ar << static_cast<BYTE>(m_selected ? 1 : 0) << static_cast<int32_t>(m_number)
               << static_cast<int32_t>(m_relation) << m_setting;
        }
    } else {
        m_box.Serialize(ar);
        m_tform.Serialize(ar);
        ar >> m_show;
        if (!fullSave) {
            BYTE flags = 0;
            int32_t number = 0, relation = 0;
            ar >> flags >> number >> relation >> m_setting;
            m_selected = flags & 1;
            m_number = static_cast<uint32_t>(number);
            m_relation = static_cast<char>(relation);
        }
    }
}

KOBJ* DNODE::Dup() const {
    auto* copy = static_cast<DNODE*>(GetRuntimeClass()->CreateObject());
    copy->m_number = m_number;
    copy->m_relation = m_relation;
    copy->m_selected = m_selected;
    copy->m_setting = m_setting;
    copy->m_show = m_show;
    if (m_box)
        copy->m_box = static_cast<FBOX*>(m_box->Dup());
    if (m_tform)
        copy->m_tform = TFORM::Clone(m_tform);
    return copy;
}

namespace {
// Two nulls are equal, one null is not.
BOOL SameObject(const KOBJ* a, const KOBJ* b) {
    if (!a || !b)
        return a == b;
    return a->IsEqual(b);
}
}  // namespace


BOOL DNODE::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const DNODE&>(other);
    return SameObject(m_box, o.m_box) && SameObject(m_tform, o.m_tform) && m_show == o.m_show &&
           m_setting == o.m_setting && m_selected == o.m_selected;
}

KGEN_DOC* DNODE::GetDoc() const {
    const KNODE* top = this;
    while (top->GetParent())
        top = top->GetParent();
    auto* root = dynamic_cast<const ROOT*>(top);
    return root ? root->m_doc : nullptr;
}

int DNODE::GetTreeIndex() const {
    const KNODE* top = this;
    while (top->GetParent())
        top = top->GetParent();
    if (!dynamic_cast<const ROOT*>(top))
        return -1;
    return top->IndexOf(this);
}

void DNODE::SetSelected(BOOL selected) {
    // The root is the whole title, never one of its selected parts.
    if (dynamic_cast<ROOT*>(this))
        return;
    if (KGEN_DOC* doc = GetDoc())
        record_doc_modified(doc);
    m_selected = selected;
}

void DNODE::SetSetting(int setting) {
    Checkpoint();
    m_setting = setting;
    Changed();
}

void DNODE::CopySettings(const DNODE& other) {
    m_setting = other.m_setting;
    m_selected = other.m_selected;
    m_box = other.m_box;
    m_tform = other.m_tform;
    m_show = other.m_show;
}

void DNODE::Checkpoint() {
    if (UNDOER* undoer = get_undoer())
        undoer->SaveNode(this);
}

KNODE* DNODE::AttachChild(DNODE* node, int code) {
    if (UNDOER* undoer = get_undoer()) {
        undoer->FlushPendingItem2();
        undoer->FlushPendingItem();
    }
    KNODE* attached = Attach(node, code);
    record_deleted_nodes(node);
    return attached;
}

void DNODE::DetachFromDoc(int option) {
    if (KGEN_DOC* doc = GetDoc()) {
        if (UNDOER* undoer = get_undoer()) {
            undoer->FlushPendingItem();
            undoer->SaveNodes(this, option);
        }
        if (m_selected && !dynamic_cast<ROOT*>(this)) {
            m_selected = FALSE;
            doc->m_selectedCount--;
        }
        // The current object moves off the part that leaves: to a sibling, else the parent.
        KNODE* current = doc->GetCurrentObject();
        if (current && Contains(current)) {
            KNODE* next = GetNext() ? GetNext() : GetPrev() ? GetPrev() : GetParent();
            doc->SetCurrentObject(next);
        }
    }
    Detach();
}

FBOX* DefaultNodeBox() {
    static KPTR<FBOX> box = [] {
        const CANVAS& canvas = CANVAS::Current();
        return new FBOX(canvas.left, canvas.top, canvas.right, canvas.bottom);
    }();
    return box;
}

FBOX* DNODE::GetBox(BOOL create) {
    if (!m_box && create)
        m_box = DefaultNodeBox();
    return m_box;
}

WRECT DNODE::GetBoxRect() const { return m_box ? m_box->m_box : DefaultNodeBox()->m_box; }

TFORM* DNODE::GetTform(BOOL create) {
    if (!m_tform && create)
        m_tform = NewIdentityTform();
    return m_tform;
}

D4MATRIX DNODE::GetMatrix() const {
    if (m_tform)
        return m_tform->matrix;
    D4MATRIX identity;
    identity.SetIdentity();
    return identity;
}

DQUAD DNODE::GetCorners() const {
    DQUAD q;
    q.FromRectTransformed(GetBoxRect(), GetMatrix());
    return q;
}

void DNODE::PrepareTformEdit() {
    Checkpoint();
    GetTform(TRUE);
    KOBJ::MakeUnique(m_tform.Slot());
}

void DNODE::PrepareBoxEdit() {
    PrepareTformEdit();
    GetBox(TRUE);
    KOBJ::MakeUnique(m_box.Slot());
}

namespace {
bool IsZeroMove(double x, double y, double z, int relative) {
    return relative && x == 0.0 && y == 0.0 && z == 0.0;
}
bool IsUnitScale(double s, double sx, double sy, double sz, int relative) {
    return relative && s == 1.0 && sx == 1.0 && sy == 1.0 && sz == 1.0;
}
// The canvas height in world units: the scale of the size limits.
double CanvasHeight() {
    const CANVAS& canvas = CANVAS::Current();
    return canvas.top - canvas.bottom;
}
double ClampSize(double size) {
    const double r = CanvasHeight();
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
    PrepareTformEdit();
    m_tform->Rotate(rx, ry, rz, relative);
    Changed();
}

void DNODE::SkewTform(double kxy, double kxz, double kyx, double kyz, double kzx, double kzy,
                      int relative) {
    PrepareTformEdit();
    m_tform->Skew(kxy, kxz, kyx, kyz, kzx, kzy, relative);
    Changed();
}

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
        const double r = CanvasHeight();
        if (std::fabs(dx) < r && std::fabs(dy) < r)
            Move(dx, dy, 0.0, 1);
    }
    KOBJ::AssignId(this);
    Changed();
}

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

void DNODE::SetWidth(double width) {
    PrepareBoxEdit();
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

void DNODE::SetSize(double s, double sx, double sy, double, int) {
    PrepareBoxEdit();
    WRECT& box = m_box->m_box;
    const XFORM_DATA& v = m_tform->values;
    const double kx = s * sx, ky = s * sy;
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

DNODE* cmd_node(TFORM* xform, int insert, int attach) {
    auto* node = new DNODE(KCLASS_RECORD(DNODE), nullptr, xform, 1);
    KGEN_DOC* doc = attach ? GetCurrentKgenDoc() : nullptr;
    auto* focus = doc ? dynamic_cast<DNODE*>(doc->GetCurrentObject()) : nullptr;
    if (focus)
        focus->AttachChild(node, insert && focus->GetParent() ? 'm' : 'e');
    return node;
}

ROOT::ROOT() : DNODE(KCLASS_RECORD(ROOT)) {}

ROOT::ROOT(TFORM* tform) : DNODE(KCLASS_RECORD(ROOT), nullptr, tform, 1) {}

KOBJ* ROOT::Dup() const {
    // DNODE's copy, made through the run-time class, so the document stays unset.
    return DNODE::Dup();
}

ROOT* cmd_root(TFORM* xform) { return new ROOT(xform); }

void register_scene_kclasses() {
    register_kclass(KCLASS_RECORD(DNODE));
    register_kclass(KCLASS_RECORD(ROOT));
    register_kclass(KCLASS_RECORD(LAYER));
    register_kclass(KCLASS_RECORD(SAVED_LAYERS_CHECKPOINT_ITEM));
    register_kclass(KCLASS_RECORD(FIELD));
    register_kclass(KCLASS_RECORD(TABLIST));
    register_kclass(KCLASS_RECORD(SHADER));
}

namespace {
int cmd_node_wrapper(KVAL* a, int) {
    kval_set_object(cmd_node(dynamic_cast<TFORM*>(k_object(&a[0])), kval_int(&a[1]), kval_int(&a[2])),
                    &a[0]);
    return 0;
}
int cmd_root_wrapper(KVAL* a, int) {
    kval_set_object(cmd_root(dynamic_cast<TFORM*>(k_object(&a[0]))), &a[0]);
    return 0;
}
const K_BINDING kSceneBindings[] = {
    {"node", cmd_node_wrapper, reinterpret_cast<const void*>(&cmd_node), nullptr},
    {"root", cmd_root_wrapper, reinterpret_cast<const void*>(&cmd_root), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

int sysvar_root_get(KVAL* value, SYSVAR_DESC*) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    kval_set_object(doc ? doc->GetRoot() : nullptr, value);
    return 1;
}
// Only a root that hangs nowhere can become the current title's root.
int sysvar_root_set(KVAL* value, SYSVAR_DESC*) {
    auto* root = dynamic_cast<ROOT*>(k_object(value));
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!root || root->GetParent() || !doc)
        return 0;
    doc->SetRoot(root);
    return 1;
}
}  // namespace

void register_scene_commands() {
    k_plug_commands(kSceneBindings);
    register_layer_commands();
    k_plug_sysvar("root", sysvar_root_get, sysvar_root_set, nullptr);
}
