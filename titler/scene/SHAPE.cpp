/*
 * Gives rectangles and ellipses their common behaviour: mapping an outline one em high onto the
 * layer's box, making the glyph description, storing, and the commands that create them.
 * GetEmWidth carries the box's proportions and GetMatrix its size and place, so the two must agree
 * on height as the unit. Both commands construct the shape and pass it to PlaceShape, which
 * returns it loose or attaches it to the current document. MakeShapeAction packs the same eight
 * arguments in the commands' order, so an action can make the shape again.
 */
#include "scene/SHAPE.h"

#include "app/TarsoSerializeSchema.h"
#include "imaging/CURVE.h"
#include "lang/KBindings.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "render/GLYPH_MGR.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_RENDERER.h"
#include "render/LOOK.h"
#include "render/SHAPE_GLYPH_DESC.h"
#include "scene/ELLIPSE.h"
#include "scene/FIELD.h"
#include "scene/RECTANGLE.h"

// Dynamic rather than serial: an archive cannot create a bare SHAPE, only the derived classes that
// are declared serial.
IMPLEMENT_DYNAMIC(SHAPE, LAYER)
IMPLEMENT_KCLASS(SHAPE, "shap")

#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

SHAPE::SHAPE(const KCLASS_REC* record) : LAYER(record) {}

SHAPE::SHAPE(const KCLASS_REC* record, FBOX* box, LOOK* look, TFORM* tform, BYTE samePriority, BYTE show,
             BYTE locked)
    : LAYER(record, box, look, tform, samePriority, show, locked) {}

double SHAPE::GetEmWidth() const {
    const WRECT box = GetBoxRect();
    const double height = box.top - box.bottom;
    // A 400 by 200 box is 2 em wide; a box without height answers 0 instead of dividing by zero.
    return height != 0 ? (box.right - box.left) / height : 0.0;
}

BOOL SHAPE::IsTexturedShape() const {
    LOOK* look = GetLook();
    return look && (look->GetFlags() & LOOK_HAS_TEXTURE) ? TRUE : FALSE;
}

const D4MATRIX& SHAPE::GetMatrix() {
    // The base keeps the stamps by which the world matrix notices a change.
    DNODE::GetMatrix();
    const WRECT box = GetBoxRect();
    const double height = box.top - box.bottom;
    D4MATRIX mapping;
    // Both axes scale by the height, since the width is already in the outline. For a box with
    // left 100, bottom 50, width 400 and height 200, the em point (2, 1) lands on (500, 250), the
    // top right corner, before the layer's transform applies.
    mapping.SetScale(height, height, 1);
    mapping.m30 = box.left;
    mapping.m31 = box.bottom;
    mapping.Product(m_shapeMatrix, GetTformMatrix());
    // The reference is to a member that each call rewrites, so copy the matrix if it must outlast
    // the next call.
    return m_shapeMatrix;
}

void SHAPE::OnScale(double) { KOBJ::AssignId(this); }

void SHAPE::RenderSelf(KGEN_RENDERER* renderer) {
    if (!renderer)
        return;
    SetGlyph(new SHAPE_GLYPH_DESC(GetGlyphDescList(), GetDeviceMatrix(renderer), renderer->GetRaster(),
                                  renderer->m_mode));
}

void SHAPE::Serialize(CArchive& ar) {
    // A shape with both flags clear is stored as schema 1, which holds only the DNODE part; a
    // locked one, for example, needs schema 2. Anything else that must survive a save has to be
    // added to this condition, or schema 1 will drop it.
    const int schema = TarsoSerializeSchema(ar, this, ar.IsStoring() && !m_samePriority && !m_locked ? 1 : 2);
    if (schema >= 2) {
        LAYER::Serialize(ar);
    } else {
        DNODE::Serialize(ar);
        // Schema 1 has no such flags in the archive, and it was written only when both were clear.
        if (ar.IsLoading())
            m_samePriority = m_locked = 0;
    }
    if (ar.IsLoading()) {
        AdjustOnLoad(ar);
        RelinkStoredGlyph();
    }
}

void SHAPE::RelinkStoredGlyph() {
    GLYPH_DESC* desc = GetGlyphDesc();
    // A description that already has a list needs no linking to this shape.
    if (!desc || desc->m_list)
        return;
    desc->SetDiskSource(ListDup());
    // Without a glyph or a positive source offset there is nothing stored to fetch, so the shape's
    // glyph is left alone.
    if (desc->GetGlyph() || desc->m_sourceOffset > 0)
        SetGlyph(GlyphMgrGetGlyph(GetGlyphMgr(), desc));
}

void SHAPE::ListDump() const {
    const WRECT box = GetBoxRect();
    debug_printf(" %s (0x0%x)  Type: ", static_cast<const char*>(GetClassName()),
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
    debug_printf("   Rect: L %f   T %f   R %f   B %f   ", box.left, box.top, box.right, box.bottom);
    if (LOOK* look = GetLook())
        look->Dump();
    debug_printf("\n");
}

ACTION* SHAPE::MakeShapeAction(const void* routine) {
    // Runs before the arguments are gathered, so that they refer to the shape's own box, look and
    // transform.
    if (!kframe_learn_mode())
        Unshare();
    KVAL v[8];
    kval_set_object(GetBox(TRUE), &v[0]);
    kval_set_object(GetLook(), &v[1]);
    kval_set_object(m_tform ? m_tform.Get() : NewIdentityTform(), &v[2]);
    kval_set_int(m_samePriority, &v[3]);
    kval_set_int(GetShow(), &v[4]);
    // The attach argument: 1 only for a shape that has a parent while the current frame is not
    // making an action. With 0 the command hands the shape back unattached.
    kval_set_int(GetParent() && !(kframe_current()->m_flags & KF_MAKING_ACTION), &v[5]);
    kval_set_int(0, &v[6]);
    kval_set_int(IsLocked(), &v[7]);
    return make_action(routine, v, 8);
}

// ---- the commands ---------------------------------------------------------------------------------

namespace {

// Steps 2 to 7 of both commands on the shape made in step 1.
template <class T>
T* PlaceShape(T* shape, int attach, int add) {
    // Held while it is placed; handed back floating, as a new object is.
    KPTR<T> hold = shape;
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!attach || !doc) {
        // Must come before the return, where hold gives up its reference and could otherwise
        // delete the shape.
        KOBJ::AddToReferenceList(shape);
        return shape;
    }
    // Checked before the look is changed or the tree touched.
    RequireLayerRoom(doc);
    // Shaders the title cannot take are made black after the node's check has said why, on a copy:
    // the look given (the style's own, or a variable's) keeps its shaders for other uses.
    if (LOOK* look = shape->GetLook()) {
        // The node's check runs only when such a shader is present, so a plain look causes no
        // message.
        if (look->FindVideoShader() && !shape->CanUseVideoShader(doc, FALSE)) {
            KPTR<LOOK> own = LOOK::Clone(look);
            own->ResetVideoShaders();
            shape->AssignLook(own);
        }
        // Asks for the look again because the step above may have replaced it; cloning the earlier
        // pointer would bring the refused video shaders back.
        if (shape->GetLook()->FindClipShader() && !shape->CanUseClipShader(doc, FALSE)) {
            KPTR<LOOK> own = LOOK::Clone(shape->GetLook());
            own->ResetClipShaders();
            shape->AssignLook(own);
        }
    }
    AttachNewLayer(doc, shape, add);
    KOBJ::AddToReferenceList(shape);
    return shape;
}

}  // namespace

RECTANGLE* cmd_rectangle(FBOX* box, LOOK* look, TFORM* xform, int samePriority, int show, int attach, int add,
                         int lock) {
    // The flags are narrowed to a byte, so 256 would arrive as 0; attach and add stay whole
    // integers.
    return PlaceShape(new RECTANGLE(box, look, xform, static_cast<BYTE>(samePriority), static_cast<BYTE>(show),
                                    static_cast<BYTE>(lock)),
                      attach, add);
}

ELLIPSE* cmd_ellipse(FBOX* box, LOOK* look, TFORM* xform, int samePriority, int show, int attach, int add,
                     int lock) {
    return PlaceShape(new ELLIPSE(box, look, xform, static_cast<BYTE>(samePriority), static_cast<BYTE>(show),
                                  static_cast<BYTE>(lock)),
                      attach, add);
}

namespace {

int cmd_rectangle_wrapper(KVAL* a, int) {
    // Expects eight values. An object of another class becomes null through dynamic_cast, and the
    // result replaces the first argument only after all of them have been read.
    kval_set_object(cmd_rectangle(dynamic_cast<FBOX*>(k_object(&a[0])), dynamic_cast<LOOK*>(k_object(&a[1])),
                                  dynamic_cast<TFORM*>(k_object(&a[2])), kval_int(&a[3]), kval_int(&a[4]),
                                  kval_int(&a[5]), kval_int(&a[6]), kval_int(&a[7])),
                    &a[0]);
    return 0;
}

int cmd_ellipse_wrapper(KVAL* a, int) {
    // Keep the argument order in step with cmd_rectangle_wrapper, since MakeShapeAction builds one
    // layout for both commands.
    kval_set_object(cmd_ellipse(dynamic_cast<FBOX*>(k_object(&a[0])), dynamic_cast<LOOK*>(k_object(&a[1])),
                                dynamic_cast<TFORM*>(k_object(&a[2])), kval_int(&a[3]), kval_int(&a[4]),
                                kval_int(&a[5]), kval_int(&a[6]), kval_int(&a[7])),
                    &a[0]);
    return 0;
}

// Each row ties a script name to its wrapper and to the routine address that actions carry; the
// row of nulls ends the table.
const K_BINDING kShapeBindings[] = {{"rectangle", cmd_rectangle_wrapper, ROUTINE(cmd_rectangle), nullptr},
                                    {"ellipse", cmd_ellipse_wrapper, ROUTINE(cmd_ellipse), nullptr},
                                    {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

void register_shape_kclasses() {
    register_kclass(KCLASS_RECORD(SHAPE));
    register_kclass(KCLASS_RECORD(RECTANGLE));
    register_kclass(KCLASS_RECORD(ELLIPSE));
}

void register_shape_commands() { k_plug_commands(kShapeBindings); }
