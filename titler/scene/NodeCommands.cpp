// The commands that walk the scene tree and move, size, rotate and skew the nodes of a scope, the
// select command, and the small tree operations the language and the splines use.
#include "scene/NodeCommands.h"

#include <string>

#include "lang/KBindings.h"
#include "lang/KClass.h"
#include "lang/KCOMMAND.h"
#include "lang/KError.h"
#include "lang/KNODE.h"
#include "lang/KPlayer.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "render/CANVAS.h"
#include "app/STYLE_DOC.h"
#include "render/KGEN_DOC.h"
#include "render/RASTER.h"
#include "scene/DNODE.h"
#include "scene/FIELD.h"
#include "scene/LAYER.h"
#include "scene/ROOT.h"
#include "scene/Selection.h"

// Takes up to six values in the order operator() hands them on; further ones are dropped so that
// args is not overrun. The pin is not a parameter here, so a SKEW functor has to have it set
// afterwards, as cmd_skew does.
NODE_FUNCTOR::NODE_FUNCTOR(Kind k, std::initializer_list<double> values, int relative_)
    : kind(k), relative(relative_) {
    int i = 0;
    for (double v : values)
        if (i < 6)
            args[i++] = v;
}

// Applies the one stored operation to a node, which lets the document's scope walks serve every
// command here. The meaning of a slot depends on the kind: a[3] is a fourth factor for the scale
// and size kinds, while SKEW uses all six slots and the pin. WIDTH and HEIGHT ignore the relative
// flag.
void NODE_FUNCTOR::operator()(DNODE* n) const {
    const double* a = args;
    const int r = relative;
    switch (kind) {
    case ORIGIN: n->SetOrigin(a[0], a[1], a[2], r); break;
    case TRANSLATE: n->Translate(a[0], a[1], a[2], r); break;
    case MOVE: n->Move(a[0], a[1], a[2], r); break;
    case SCALE: n->Scale(a[0], a[1], a[2], a[3], r); break;
    case SCALE_SW: n->ScaleSW(a[0], a[1], a[2], a[3], r); break;
    case SCALE_SE: n->ScaleSE(a[0], a[1], a[2], a[3], r); break;
    case SCALE_NW: n->ScaleNW(a[0], a[1], a[2], a[3], r); break;
    case SCALE_NE: n->ScaleNE(a[0], a[1], a[2], a[3], r); break;
    case POSITION: n->SetPosition(a[0], a[1], a[2], r); break;
    case WIDTH: n->SetWidth(a[0]); break;
    case HEIGHT: n->SetHeight(a[0]); break;
    case SIZE: n->SetSize(a[0], a[1], a[2], a[3], r); break;
    case SIZE_SW: n->SizeSW(a[0], a[1], a[2], a[3], r); break;
    case SIZE_SE: n->SizeSE(a[0], a[1], a[2], a[3], r); break;
    case SIZE_NW: n->SizeNW(a[0], a[1], a[2], a[3], r); break;
    case SIZE_NE: n->SizeNE(a[0], a[1], a[2], a[3], r); break;
    case ROTATE: n->Rotate(a[0], a[1], a[2], r); break;
    case SKEW: n->Skew(a[0], a[1], a[2], a[3], a[4], a[5], pin, r); break;
    }
}

namespace {

const char* const kNodeRequired = "Node required";

// Without a current layer the answer is FALSE, so the command goes on. Of the commands here,
// position, scale and size ask this before they touch a node.
BOOL CurrentLayerLocked(KGEN_DOC* doc) {
    LAYER* layer = GetCurrentLayer(doc);
    return layer && layer->IsLocked();
}

// Converts in place, x by dots and y by lines, since the two directions have their own
// conversions. K_NOVAL_REAL marks a value that was not given; it is left untouched because a
// converted marker would be taken for a real coordinate. With pixel 0 both values already count as
// units.
void PixelsToUnits(int pixel, double* x, double* y) {
    if (!pixel)
        return;
    if (*x != K_NOVAL_REAL)
        *x = DotsToUnits(*x);
    if (*y != K_NOVAL_REAL)
        *y = LinesToUnits(*y);
}

// The pinned corner's point of a rectangle: sw (left, bottom), se (right, bottom), ne (right,
// top), nw (left, top).
void Corner(const WRECT& r, int pin, double* x, double* y) {
    *x = (pin == 0 || pin == 3) ? r.left : r.right;
    *y = (pin == 2 || pin == 3) ? r.top : r.bottom;
}

// Scales or sizes a scope so that one corner stays where it was. Letters are treated as a group:
// measure their common box, change them, measure again, and move them all back by the corner's
// drift. Other scopes need no second pass, since each node gets a scale or size kind that names
// the corner. The pin must be 0 to 3, which cmd_scale and cmd_size check before they call.
void PinnedScale(KGEN_DOC* doc, BOOL size, int pin, double s, double sx, double sy, int what) {
    if (!doc)
        return;
    if (doc->IsLetterScope()) {
        // The cast relies on letter scope meaning that the current layer is a FIELD.
        FIELD* field = static_cast<FIELD*>(GetCurrentLayer(doc));
        // The letters of a named scope are selected for the whole command, so that the corner is
        // measured on them before and after; like any named scope they end unselected.
        const bool named = what != 31;
        // A selection that is already there is cleared first, so that the measured corner belongs
        // to the named letters alone. From here on the walks use scope 31 instead of what.
        if (named) {
            if (doc->GetFirstSelected())
                doc->SelectAll(0);
            doc->Select(what);
        }
        // Taken before the letters change, since a new size can wrap them and alter the count.
        const int rows = field->GetRowCount();
        WRECT before, after;
        doc->GetScopeRect(before);
        doc->ForEachInScope(31, NODE_FUNCTOR(size ? NODE_FUNCTOR::SIZE : NODE_FUNCTOR::SCALE,
                                             {s, sx, sy, 1.0}, 1));
        // The styles are brought up to date before the second measuring, so the drift is taken
        // from the finished state.
        doc->SyncFieldStyles();
        doc->GetScopeRect(after);
        // Letters that wrapped onto another row are not pulled back.
        if (field->GetRowCount() == rows) {
            // With pin 0, a corner at (10, 5) before and (8, 4) after has drifted by (-2, -1), so
            // every letter is moved by (2, 1) and the corner is back at (10, 5).
            double bx, by, ax, ay;
            Corner(before, pin, &bx, &by);
            Corner(after, pin, &ax, &ay);
            doc->ForEachInScope(31, NODE_FUNCTOR(NODE_FUNCTOR::MOVE, {-(ax - bx), -(ay - by), 0.0}, 1));
        }
        if (named && doc->GetFirstSelected())
            doc->SelectAll(0);
        return;
    }
    // Both tables are in pin order, sw, se, ne, nw, the same order Corner uses; pin 2 with size
    // set picks SIZE_NE. Reordering one without the other would hold the wrong corner.
    static const NODE_FUNCTOR::Kind kScale[] = {NODE_FUNCTOR::SCALE_SW, NODE_FUNCTOR::SCALE_SE,
                                                NODE_FUNCTOR::SCALE_NE, NODE_FUNCTOR::SCALE_NW};
    static const NODE_FUNCTOR::Kind kSize[] = {NODE_FUNCTOR::SIZE_SW, NODE_FUNCTOR::SIZE_SE,
                                               NODE_FUNCTOR::SIZE_NE, NODE_FUNCTOR::SIZE_NW};
    doc->ForEachInScope(what, NODE_FUNCTOR((size ? kSize : kScale)[pin], {s, sx, sy, 1.0}, 1));
}

// Moves the document's current object one step and answers the object that is current afterwards.
// When the step finds nothing the current object stays, so a result that is not null does not
// prove that a step was made. Null comes back without a document or when the current object is no
// DNODE.
DNODE* StepCurrent(int relation) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return nullptr;
    KNODE* current = doc->GetCurrentObject();
    KNODE* found = current ? current->StepToClass(relation, RUNTIME_CLASS(DNODE), FALSE) : nullptr;
    doc->SetCurrentObject(found ? found : current);
    return dynamic_cast<DNODE*>(doc->GetCurrentObject());
}

}  // namespace

// Steps into the block and, if that lands on a field without letters, marks the field as being
// filled in order. A field that already has letters keeps its flag as it was. cmd_end_block takes
// the mark off again.
DNODE* cmd_begin_block() {
    DNODE* node = StepCurrent('e');
    if (auto* field = dynamic_cast<FIELD*>(node); field && !field->GetFirstLetter(FALSE))
        field->m_fillingInOrder = TRUE;
    return node;
}

// Looks upward from the current object for the nearest field and ends its filling in order. This
// has to come before the step, which may move the current object out of that field and so start
// the search too high.
DNODE* cmd_end_block() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    for (KNODE* n = doc ? doc->GetCurrentObject() : nullptr; n; n = n->GetParent())
        if (auto* field = dynamic_cast<FIELD*>(n)) {
            field->m_fillingInOrder = FALSE;
            // Only the innermost field is closed; fields further up keep their flag.
            break;
        }
    return StepCurrent('u');
}

// Both actions carry the same function addresses as the "{" and "}" entries of kNodeBindings, and
// no arguments.
ACTION* action_begin_block() { return make_action(reinterpret_cast<const void*>(&cmd_begin_block), nullptr, 0); }
ACTION* action_end_block() { return make_action(reinterpret_cast<const void*>(&cmd_end_block), nullptr, 0); }

// The origin is set outright, with the relative flag 0 and z at 0, whereas translate, move and
// position pass 1.
int cmd_origin(double x, double y, int what) {
    if (KGEN_DOC* doc = GetCurrentKgenDoc())
        doc->ForEachInScope(what, NODE_FUNCTOR(NODE_FUNCTOR::ORIGIN, {x, y, 0.0}, 0));
    return 0;
}

int cmd_translate(double x, double y, int what, int pixel) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return 0;
    // Converted once before the walk, so that every node in the scope gets the same distance.
    PixelsToUnits(pixel, &x, &y);
    doc->ForEachInScopeText(what, NODE_FUNCTOR(NODE_FUNCTOR::TRANSLATE, {x, y, 0.0}, 1));
    return 0;
}

int cmd_move(double x, double y, int what, int pixel) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return 0;
    PixelsToUnits(pixel, &x, &y);
    doc->ForEachInScopeText(what, NODE_FUNCTOR(NODE_FUNCTOR::MOVE, {x, y, 0.0}, 1));
    return 0;
}

// Does nothing when the current layer is locked, and still returns 0, so the caller cannot tell
// the two cases apart.
int cmd_position(double x, double y, int what, int pixel) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc || CurrentLayerLocked(doc))
        return 0;
    PixelsToUnits(pixel, &x, &y);
    doc->ForEachInScopeText(what, NODE_FUNCTOR(NODE_FUNCTOR::POSITION, {x, y, 0.0}, 1));
    return 0;
}

// A pin of 0 to 3 holds that corner through PinnedScale, which always works relatively, so
// absolute counts only for other pins. For instance pin -1 with absolute 1 reaches the plain SCALE
// with relative 0, while pin 0 with absolute 1 still scales relatively.
int cmd_scale(double s, double sx, double sy, int pin, int what, int absolute) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc || CurrentLayerLocked(doc))
        return 0;
    if (pin >= 0 && pin <= 3) {
        PinnedScale(doc, FALSE, pin, s, sx, sy, what);
        return 0;
    }
    doc->ForEachInScope(what, NODE_FUNCTOR(NODE_FUNCTOR::SCALE, {s, sx, sy, 1.0}, absolute ? 0 : 1));
    doc->SyncFieldStyles();
    return 0;
}

// Follows the same two paths as cmd_scale with the size kinds, but has no absolute form.
int cmd_size(double s, double sx, double sy, int pin, int what) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc || CurrentLayerLocked(doc))
        return 0;
    if (pin >= 0 && pin <= 3) {
        PinnedScale(doc, TRUE, pin, s, sx, sy, what);
        return 0;
    }
    doc->ForEachInScope(what, NODE_FUNCTOR(NODE_FUNCTOR::SIZE, {s, sx, sy, 1.0}, 1));
    // The field styles are synchronised once after the walk, not per node, as in the scale, width,
    // height, rotate and skew commands.
    doc->SyncFieldStyles();
    return 0;
}

// The width goes to SetWidth as given; the 0 for relative has no effect on this kind, and the same
// holds for cmd_height.
int cmd_width(double width, int what) {
    if (KGEN_DOC* doc = GetCurrentKgenDoc()) {
        doc->ForEachInScope(what, NODE_FUNCTOR(NODE_FUNCTOR::WIDTH, {width}, 0));
        doc->SyncFieldStyles();
    }
    return 0;
}

int cmd_height(double height, int what) {
    if (KGEN_DOC* doc = GetCurrentKgenDoc()) {
        doc->ForEachInScope(what, NODE_FUNCTOR(NODE_FUNCTOR::HEIGHT, {height}, 0));
        doc->SyncFieldStyles();
    }
    return 0;
}

// Only the third angle is set, the first two stay 0. The functor's flag is the reverse of
// absolute: absolute 1 gives relative 0.
int cmd_rotate(double rz, int what, int absolute) {
    if (KGEN_DOC* doc = GetCurrentKgenDoc()) {
        doc->ForEachInScope(what, NODE_FUNCTOR(NODE_FUNCTOR::ROTATE, {0.0, 0.0, rz}, absolute ? 0 : 1));
        doc->SyncFieldStyles();
    }
    return 0;
}

int cmd_skew(double skew, int pin, int what, int absolute) {
    if (KGEN_DOC* doc = GetCurrentKgenDoc()) {
        NODE_FUNCTOR f(NODE_FUNCTOR::SKEW, {skew, 0.0, 0.0, 0.0, 0.0, 0.0}, absolute ? 0 : 1);
        // Set before the walk because the constructor does not take a pin, and each node's Skew
        // reads it.
        f.pin = pin;
        doc->ForEachInScope(what, f);
        doc->SyncFieldStyles();
    }
    return 0;
}

int cmd_select(int what) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return 0;
    // The selection changes first, since the style document then takes its style from the new one.
    doc->Select(what);
    if (STYLE_DOC* style = GetStyleDoc(0))
        style->TakeStyleFromSelection();
    return 0;
}

// Steps from start, or from the current object when start is null, to a node of the tagged class
// and makes it current. If nothing fitting is found, the starting node becomes current and is
// returned, so a caller has to compare the result with its start to notice a failed search.
DNODE* FindNode(int relation, DNODE* start, uint32_t tag, BOOL wrap) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return nullptr;
    // This relation makes no search: start itself becomes the current object.
    if (relation == 's') {
        doc->SetCurrentObject(start);
        return dynamic_cast<DNODE*>(doc->GetCurrentObject());
    }
    KNODE* from = start ? start : doc->GetCurrentObject();
    if (!from)
        return nullptr;
    // A tag of 0 and a tag that names no registered class both widen the search to every DNODE.
    const CRuntimeClass* cls = tag ? find_kclass_info(tag) : nullptr;
    if (!cls)
        cls = RUNTIME_CLASS(DNODE);
    KNODE* found = from->StepToClass(relation, cls, wrap);
    doc->SetCurrentObject(dynamic_cast<DNODE*>(found) ? found : from);
    return dynamic_cast<DNODE*>(doc->GetCurrentObject());
}

// Hangs a node under the given parent, or under the focus object when none is given. The numbers 0
// and 1 tell k_param_error which argument was wrong, and routine tells it for which command. The
// lines after those calls use the cast pointers, so they count on k_param_error not coming back.
void AttachNode(KOBJ* node, KOBJ* parent, int insert, const void* routine) {
    if (!node)
        return;
    auto* child = dynamic_cast<DNODE*>(node);
    if (!child)
        k_param_error(routine, 0, "%s", kNodeRequired);
    DNODE* to = nullptr;
    if (parent) {
        to = dynamic_cast<DNODE*>(parent);
        if (!to)
            k_param_error(routine, 1, "%s", kNodeRequired);
        // A parent that belongs to no document takes no child; the call ends without a message.
        if (!to->GetDoc())
            return;
    } else {
        KGEN_DOC* doc = GetCurrentKgenDoc();
        if (!doc)
            return;
        // Without a focus object the current object, else the root, becomes the focus object.
        to = doc->GetFocusObject();
        if (!to) {
            to = dynamic_cast<DNODE*>(doc->GetCurrentObject());
            if (!to)
                to = doc->GetRoot();
            if (!to)
                return;
            // The choice is stored, so later calls without a parent attach to the same node even
            // if the current object has moved on.
            doc->SetFocusObject(to);
        }
    }
    // Reporting is switched on for this one attach and off again right after it.
    set_attach_report(TRUE);
    to->AttachChild(child, insert ? 'm' : 'e');
    set_attach_report(FALSE);
}

void RemoveNode(KOBJ* node, int kind, const void* routine) {
    if (!node)
        return;
    auto* n = dynamic_cast<DNODE*>(node);
    if (!n)
        k_param_error(routine, 0, "%s", kNodeRequired);
    // Holds a reference until the function ends, since leaving the tree may give up the last other
    // one while n is still in use.
    KPTR<DNODE> hold(n);
    set_attach_report(TRUE);
    // Kind 0 unwraps the node, 1 detaches it, 2 detaches its children; another kind leaves the
    // tree as it is.
    switch (kind) {
    case 0: KNODE::Unwrap(n); break;
    case 1: n->Detach(); break;
    case 2: KNODE::DetachChildren(n); break;
    default: break;
    }
    set_attach_report(FALSE);
}

// Accepts only a node below the current document's root, so that the current object cannot end up
// in another tree. The type is checked before Object() is read. Either refusal sets a message and
// returns 0, and the current object stays.
int SetCurrentNode(const KVAL* value) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    auto* node = value && value->type == KV_OBJ ? dynamic_cast<DNODE*>(value->Object()) : nullptr;
    if (!node) {
        kval_fail("null node");
        return 0;
    }
    if (!doc || !doc->GetRoot() || !doc->GetRoot()->Contains(node)) {
        kval_fail("must be in current hierarchy");
        return 0;
    }
    doc->SetCurrentObject(node);
    return 1;
}

void GetFocusObjectValue(KVAL* value) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    kval_set_object(doc ? doc->GetFocusObject() : nullptr, value);
}

// Refuses with a plain 0 and no message, and unlike SetCurrentNode does not ask whether the node
// lies in the current tree.
int SetFocusObjectValue(const KVAL* value) {
    auto* node = value && value->type == KV_OBJ ? dynamic_cast<DNODE*>(value->Object()) : nullptr;
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!node || !doc)
        return 0;
    doc->SetFocusObject(node);
    return 1;
}

void GetCurrentObjectValue(KVAL* value) { kval_set_object(GetCurrentObjectOrNull(), value); }

// Null stands for no document, no current object and a current object that is no DNODE alike.
DNODE* GetCurrentObjectOrNull() {
    KGEN_DOC* doc = FindCurrentKgenDoc();
    return doc ? dynamic_cast<DNODE*>(doc->GetCurrentObject()) : nullptr;
}

namespace {

// The node goes back through a[0], the slot where arguments begin; the return value is just 0.
int cmd_begin_block_wrapper(KVAL* a, int) {
    kval_set_object(cmd_begin_block(), &a[0]);
    return 0;
}
int cmd_end_block_wrapper(KVAL* a, int) {
    kval_set_object(cmd_end_block(), &a[0]);
    return 0;
}
// The wrappers pick arguments by position, so their indices must follow the parameter order of the
// command: for scale, a[3] is the pin, a[4] the scope and a[5] the absolute flag.
double NodeArgD(KVAL* a, int i) { return kval_double(&a[i]); }
int NodeArgI(KVAL* a, int i) { return kval_int(&a[i]); }
int cmd_select_wrapper(KVAL* a, int) { return cmd_select(NodeArgI(a, 0)); }
int cmd_origin_wrapper(KVAL* a, int) { return cmd_origin(NodeArgD(a, 0), NodeArgD(a, 1), NodeArgI(a, 2)); }
int cmd_translate_wrapper(KVAL* a, int) { return cmd_translate(NodeArgD(a, 0), NodeArgD(a, 1), NodeArgI(a, 2), NodeArgI(a, 3)); }
int cmd_move_wrapper(KVAL* a, int) { return cmd_move(NodeArgD(a, 0), NodeArgD(a, 1), NodeArgI(a, 2), NodeArgI(a, 3)); }
int cmd_position_wrapper(KVAL* a, int) { return cmd_position(NodeArgD(a, 0), NodeArgD(a, 1), NodeArgI(a, 2), NodeArgI(a, 3)); }
int cmd_scale_wrapper(KVAL* a, int) {
    return cmd_scale(NodeArgD(a, 0), NodeArgD(a, 1), NodeArgD(a, 2), NodeArgI(a, 3), NodeArgI(a, 4), NodeArgI(a, 5));
}
int cmd_size_wrapper(KVAL* a, int) { return cmd_size(NodeArgD(a, 0), NodeArgD(a, 1), NodeArgD(a, 2), NodeArgI(a, 3), NodeArgI(a, 4)); }
int cmd_width_wrapper(KVAL* a, int) { return cmd_width(NodeArgD(a, 0), NodeArgI(a, 1)); }
int cmd_height_wrapper(KVAL* a, int) { return cmd_height(NodeArgD(a, 0), NodeArgI(a, 1)); }
int cmd_rotate_wrapper(KVAL* a, int) { return cmd_rotate(NodeArgD(a, 0), NodeArgI(a, 1), NodeArgI(a, 2)); }
int cmd_skew_wrapper(KVAL* a, int) { return cmd_skew(NodeArgD(a, 0), NodeArgI(a, 1), NodeArgI(a, 2), NodeArgI(a, 3)); }

// Pastes _wrapper onto the command's name, so each bound command needs a wrapper named that way;
// the command's own address is stored beside it.
#define BIND(name, fn) {name, fn##_wrapper, reinterpret_cast<const void*>(&fn), nullptr}
const K_BINDING kNodeBindings[] = {BIND("{", cmd_begin_block),
                                   BIND("}", cmd_end_block),
                                   BIND("select", cmd_select),
                                   BIND("origin", cmd_origin),
                                   BIND("translate", cmd_translate),
                                   BIND("move", cmd_move),
                                   BIND("position", cmd_position),
                                   BIND("scale", cmd_scale),
                                   BIND("size", cmd_size),
                                   BIND("width", cmd_width),
                                   BIND("height", cmd_height),
                                   BIND("rotate", cmd_rotate),
                                   BIND("skew", cmd_skew),
                                   {nullptr, nullptr, nullptr, nullptr}};
#undef BIND

// Gives the selected text as a narrow string, or an empty one without a document or selection.
int sysvar_selected_get(KVAL* value, SYSVAR_DESC*) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    std::u16string wide;
    if (doc)
        for (wchar_t c : doc->GetSelectedText(nullptr, nullptr, 0))
            wide.push_back(static_cast<char16_t>(c));
    // The program's narrow text is the ANSI code page (a euro sign is 0x80 under 1252).
    std::string narrow;
    // The first call only asks for the size and the second fills the buffer. Empty text is skipped
    // because WideCharToMultiByte fails for a length of 0. As the length is passed explicitly, no
    // terminator is counted, and c_str() supplies it below.
    if (!wide.empty()) {
        const int size = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(wide.data()),
                                             static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
        if (size > 0) {
            narrow.assign(static_cast<size_t>(size), '\0');
            WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(wide.data()), static_cast<int>(wide.size()),
                                narrow.data(), size, nullptr, nullptr);
        }
    }
    kval_set_string(narrow.c_str(), value);
    return 1;
}

}  // namespace

// The table has static lifetime, so its entries stay valid after this call.
void register_selection_commands() {
    k_plug_commands(kNodeBindings);
    k_plug_sysvar("selected", sysvar_selected_get, nullptr, nullptr);
}
