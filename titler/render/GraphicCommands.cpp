// The graphic editing commands whose bodies work on the title document as a whole: the detail
// and background shaders, the insert mode, the font switches of the selection, the centre
// control of a row, tabs made spacers and word wrap.
#include <cstdint>
#include <vector>

#include "app/STYLE_DOC.h"
#include "lang/KClass.h"
#include "lang/KBindings.h"
#include "lang/KError.h"
#include "lang/KOBJ.h"
#include "lang/KPerform.h"
#include "lang/KPTR.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "render/GraphicCommands.h"
#include "render/KCOLOR.h"
#include "render/KGEN_DOC.h"
#include "render/RASTER.h"
#include "imaging/FBOX.h"
#include "render/SHADER.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"

namespace {

// A detail shader command: the shader given, or hide, never both.
SHADER* CheckedShader(const void* routine, KOBJ* object, int hide) {
    // The cast gives null both for no object and for an object of another class, so the single
    // test further down catches both.
    auto* shader = dynamic_cast<SHADER*>(object);
    if (hide) {
        // Any object given together with hide is refused, whether or not it is a shader, because
        // the test is on the object and not on the cast.
        if (object)
            k_command_error(routine, "Can't specify both shader and hide");
        return nullptr;
    }
    if (!shader)
        k_command_error(routine, "Shader required");
    return shader;
}

int DetailShader(const void* routine, uint32_t kind, KOBJ* object, int hide) {
    // With hide the null shader goes the same way: the details of that kind leave the selected
    // nodes' looks and the style's.
    SHADER* shader = CheckedShader(routine, object, hide);
    // Scope 31 is used only after HasSelection has answered yes. The style is set afterwards in
    // both cases, unlike FontSwitch, which leaves the style alone once it has worked on a
    // selection.
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (doc && doc->HasSelection())
        doc->ForEachInScope(31, [&](DNODE* node) { node->SetLookDetail(kind, shader); });
    // The result is the style's answer alone. It is 0 without a style document, even when selected
    // nodes have just been changed.
    STYLE_DOC* style = GetStyleDoc();
    return style ? style->SetDetailShader(kind, shader) : 0;
}

// The font switches: the selected letters' own fonts, else the style's.
template <void (FONT::*Set)(int), void (STYLE_DOC::*SetStyle)(int)>
int FontSwitch(int status) {
    // The two setters are template arguments, so one body serves bold, italic and small caps:
    // cmd_bold, for example, is this function with FONT::SetBold for letters and
    // STYLE_DOC::SetBold for the style. The member pointers must keep the void (int) form.
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (doc && doc->HasSelection()) {
        doc->ForEachInScope(31, [&](DNODE* node) {
            // The scope can hand over nodes that are not letters; they have no font to switch and
            // are passed over.
            auto* letter = dynamic_cast<LETTER*>(node);
            if (!letter)
                return;
            // Checkpoint has to come before the font is touched, while the letter still has its
            // earlier state, and LetterChanged after it, when the new status is in place.
            letter->Checkpoint();
            (letter->PrivateFont()->*Set)(status);
            letter->LetterChanged();
        });
        // A selection ends the command here, even one without a letter in it, so the style never
        // changes along with selected text.
        return 1;
    }
    if (STYLE_DOC* style = GetStyleDoc())
        (style->*SetStyle)(status);
    return 1;
}

// The control letters that place a row: tabs and the alignment codes.
bool IsRowPlacingControl(const LETTER* letter) {
    // The flag is tested before the code, so an ordinary letter that happens to carry one of these
    // numbers is not taken for a control.
    if (!letter->Is(LF_CONTROL))
        return false;
    // Code 9 is the tab, and 5 is the code cmd_center_row inserts for centring. A control letter
    // with a code outside this list stays in the row when cmd_center_row clears it.
    switch (letter->GetCode()) {
    case 1: case 2: case 3: case 5: case 9: case 11:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Each of these five commands differs only in its tag and in the address it passes on. The address
// is the command's own, so that an error is raised in the name of the command that was called and
// not of the shared helper. Tags are four characters long, with a space filling the short ones.
int cmd_face_shader(KOBJ* shader, int hide) { return DetailShader(reinterpret_cast<const void*>(&cmd_face_shader), ktag("face"), shader, hide); }
int cmd_edge_shader(KOBJ* shader, int hide) { return DetailShader(reinterpret_cast<const void*>(&cmd_edge_shader), ktag("edg "), shader, hide); }
int cmd_shadow_shader(KOBJ* shader, int hide) { return DetailShader(reinterpret_cast<const void*>(&cmd_shadow_shader), ktag("shad"), shader, hide); }
int cmd_frame_shader(KOBJ* shader, int hide) { return DetailShader(reinterpret_cast<const void*>(&cmd_frame_shader), ktag("frm "), shader, hide); }
int cmd_underline_shader(KOBJ* shader, int hide) { return DetailShader(reinterpret_cast<const void*>(&cmd_underline_shader), ktag("ulin"), shader, hide); }

int cmd_background_shader(KOBJ* object, int hide) {
    // Only a shader (or none) can paint the background; anything else would be read as one.
    auto* shader = dynamic_cast<SHADER*>(object);
    // A null object passes this test and reaches SetBackgroundShader as a null shader, with hide
    // handed on unchanged.
    if (object && !shader)
        k_command_error(reinterpret_cast<const void*>(&cmd_background_shader), "Shader required");
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return 0;
    KGEN_DOC::SetBackgroundShader(doc, shader, hide);
    return 1;
}

int cmd_subbackground_shader(KOBJ* object, int) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return 0;
    // A null object counts as success whatever SetSubBackground answers. An object that is not a
    // shader arrives there as null too, but then the answer of SetSubBackground decides the
    // result; no error is raised, unlike in cmd_background_shader.
    return doc->SetSubBackground(dynamic_cast<SHADER*>(object)) || !object;
}

int cmd_layers_to_bgd() { return 0; }

int cmd_insert(int value) {
    // Only a document that exists: switching the mode never makes one.
    if (KGEN_DOC* doc = FindCurrentKgenDoc()) {
        doc->SetInsertMode(value);
        return 1;
    }
    return 0;
}

int cmd_bold(int status) { return FontSwitch<&FONT::SetBold, &STYLE_DOC::SetBold>(status); }
int cmd_italic(int status) { return FontSwitch<&FONT::SetItalic, &STYLE_DOC::SetItalic>(status); }
int cmd_small_cap(int status) { return FontSwitch<&FONT::SetSmallCap, &STYLE_DOC::SetSmallCap>(status); }

int cmd_center_row(int value) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    // Everything below starts from the cursor letter; without one there is no row to work on and
    // the result is 0.
    LETTER* cursor = GetCursorLetter(doc);
    if (!cursor)
        return 0;
    LETTER* start = LETTER::GetRowStart(cursor);
    LETTER* end = LETTER::GetRowEnd(cursor, FALSE);
    // The row is gathered before anything is changed. The second loop detaches letters, and
    // walking by Next() at the same time would depend on the links of a letter just taken out; the
    // KPTR entries keep hold of each letter meanwhile.
    std::vector<KPTR<LETTER>> row;
    for (LETTER* l = start; l; l = l->Next()) {
        row.emplace_back(l);
        // The end letter itself belongs to the row, so the test comes after it has been added. If
        // no end was found, the walk runs on until Next() gives null.
        if (l == end)
            break;
    }
    // The cursor letter may itself be one of the tabs or alignment codes removed below, so it is
    // held here and looked at again at the end.
    KPTR<LETTER> keep(cursor);
    LETTER* first = nullptr;
    for (LETTER* letter : row) {
        // The row end carries the row: it stays even when it is a control letter.
        if (letter != end && IsRowPlacingControl(letter)) {
            // Old tabs and alignment codes go whatever the value is, so a call with a value other
            // than 1 still clears the row and merely adds no centre control.
            letter->DetachFromDoc(0);
            continue;
        }
        // Remembers the first letter that stays, which is where the centre control is put. With a
        // row of tab, A, B and row end, the tab is detached and first becomes A.
        if (!first)
            first = letter;
        letter->Checkpoint();
        KOBJ::AssignId(letter);
        // Removes the letter's own offset, which would otherwise still shift it after the row has
        // been placed anew. The checkpoint is taken before this and the change reported after it.
        letter->m_tx = 0;
        letter->LetterChanged();
    }
    if (value == 1 && first) {
        // The control is inserted through the cursor, so the cursor has to stand on the first
        // remaining letter before cmd_text_control runs with code 5.
        first->SetCursor(FALSE);
        cmd_text_control(5, nullptr, nullptr, 0, 0, 1);
        // The cursor goes back only if its letter still has a field. If that letter was a detached
        // tab, the cursor stays where the insertion left it.
        if (keep->GetField())
            keep->SetCursor(FALSE);
    }
    return 1;
}

int cmd_tabs_to_spacers() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return 0;
    // Pending updates above level 1 are carried out first, so that the letters are laid out again
    // from a document that is up to date.
    if (doc->m_redrawLevel > 1)
        doc->UpdateNodes();
    // Visits the whole tree from the root, not just the current field. The next step is taken from
    // n after its relayout, so RelayoutJoined must leave the letter in its place in the tree.
    for (KNODE* n = doc->GetRoot(); n; n = n->Step('n', FALSE))
        if (auto* letter = dynamic_cast<LETTER*>(n))
            letter->RelayoutJoined();
    return 1;
}

int cmd_wordwrap(int status) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    FIELD* field = doc ? doc->GetCurrentField(TRUE) : nullptr;
    if (!field)
        return 0;
    field->SetWordWrap(status);
    return 1;
}

// The background operations and rolling work on the current graphic document.
int cmd_colorbars() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return 0;
    // As in the other background commands here, the result 1 says only that there was a document
    // to work on, not that the picture changed.
    doc->MakeColorBars();
    return 1;
}
int cmd_bgd_to_layer() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return 0;
    doc->BackgroundToLayer();
    return 1;
}
int cmd_unshape(int widen, int threshold) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return 0;
    doc->UnshapeBackground(widen, threshold);
    return 1;
}
int cmd_duplicate_line(int line) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return 0;
    doc->DuplicateBackgroundLines(line);
    return 1;
}
int cmd_motion_suppress(int fieldNumber, int interpolate) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return 0;
    doc->MotionSuppressBackground(fieldNumber, interpolate);
    return 1;
}
int luma_key_current_background(KCOLOR* colour, int softness, int above) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc || !colour)
        return 0;
    // The key level is reduced to a whole number taken from the Y component; the rest of the
    // colour plays no part in the keying.
    doc->LumaKeyBackground(static_cast<int>(colour->GetComponent(KC_Y, 0)), softness, above);
    return 1;
}
int color_key_current_background(uint32_t key, int tolerance) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return 0;
    doc->ColorKeyBackground(key, tolerance);
    return 1;
}
int cmd_text_to_field(int multiple) {
    if (KGEN_DOC* doc = GetCurrentKgenDoc())
        doc->TextToField(multiple);
    return 0;
}
KGEN_DOC* current_doc_notify(int) { return GetCurrentKgenDoc(); }
int cmd_scroll(int horizontal, int vertical) {
    // The scroll setting is reached through a static call, so this command needs no current
    // document and reports success without one.
    KGEN_DOC::SetScroll(horizontal, vertical);
    return 1;
}

int cmd_leading(double amount, int direction, int select, int pixel, int individual) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    // Both the range and the anchor come from this field, so without a current field nothing is
    // changed and the result is 0.
    FIELD* field = doc ? doc->GetCurrentField(FALSE) : nullptr;
    if (!field)
        return 0;
    LETTER* first = nullptr;
    LETTER* last = nullptr;
    LETTER* anchor = nullptr;
    if (select) {
        // Only the outermost selected letters are kept. If the third and the sixth letter are
        // selected, the range runs from the third to the sixth, and the letters between them lie
        // inside it even when they are not selected.
        for (LETTER* l = field->GetFirstLetter(FALSE); l; l = l->Next())
            if (l->IsSelected()) {
                if (!first)
                    first = l;
                last = l;
            }
        // With select set but nothing selected in this field, the command stops instead of falling
        // back to the whole field.
        if (!first)
            return 0;
        // Direction 6 anchors at the first selected letter; any other value anchors at the last.
        anchor = direction == 6 ? first : last;
    } else {
        // Without select the range is the whole field and the cursor letter is the anchor;
        // direction then has no effect.
        first = field->GetFirstLetter(FALSE);
        last = field->GetLastLetter(FALSE);
        anchor = GetCursorLetter(doc);
    }
    // ApplyLeading gets its amount in units, so an amount given in dots is converted before the
    // call.
    if (pixel)
        amount = DotsToUnits(amount);
    doc->ApplyLeading(amount, first, last, anchor, individual);
    return 1;
}

namespace {

double D(KVAL* a, int i) { return kval_double(&a[i]); }
// The wrappers take their arguments from the value array and write the result over a[0]. This
// works because the arguments have all been read by the time kval_set_int is called. The returned
// 0 is not the command's result, which travels in a[0].
int cmd_leading_wrapper(KVAL* a, int) {
    kval_set_int(cmd_leading(D(a, 0), kval_int(&a[1]), kval_int(&a[2]), kval_int(&a[3]), kval_int(&a[4])), &a[0]);
    return 0;
}
KOBJ* O(KVAL* a, int i) { return k_object(&a[i]); }
int I(KVAL* a, int i) { return kval_int(&a[i]); }
// The wrapper's name is made by adding _wrapper to the command's name, and BIND further down
// relies on exactly that form.
#define WRAP1(fn) \
    int fn##_wrapper(KVAL* a, int) { kval_set_int(fn(I(a, 0)), &a[0]); return 0; }
// For commands with an object first and an integer second, as in the shader commands.
#define WRAPS(fn) \
    int fn##_wrapper(KVAL* a, int) { kval_set_int(fn(O(a, 0), I(a, 1)), &a[0]); return 0; }
WRAPS(cmd_face_shader)
WRAPS(cmd_edge_shader)
WRAPS(cmd_shadow_shader)
WRAPS(cmd_frame_shader)
WRAPS(cmd_underline_shader)
WRAPS(cmd_background_shader)
WRAPS(cmd_subbackground_shader)
WRAP1(cmd_insert)
WRAP1(cmd_bold)
WRAP1(cmd_italic)
WRAP1(cmd_small_cap)
WRAP1(cmd_center_row)
WRAP1(cmd_wordwrap)
WRAP1(cmd_duplicate_line)
WRAP1(cmd_text_to_field)
int cmd_unshape_wrapper(KVAL* a, int) {
    // Commands with two integers fit neither macro, so they have their wrappers written out.
    kval_set_int(cmd_unshape(I(a, 0), I(a, 1)), &a[0]);
    return 0;
}
int cmd_motion_suppress_wrapper(KVAL* a, int) {
    kval_set_int(cmd_motion_suppress(I(a, 0), I(a, 1)), &a[0]);
    return 0;
}
int cmd_scroll_wrapper(KVAL* a, int) {
    kval_set_int(cmd_scroll(I(a, 0), I(a, 1)), &a[0]);
    return 0;
}
#undef WRAP1
#undef WRAPS

// The system variables of the text cursor and word wrap, on the current graphic document.
FIELD* CurrentField() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    // Asks for the field with FALSE, as cmd_leading does, while cmd_wordwrap asks with TRUE.
    return doc ? doc->GetCurrentField(FALSE) : nullptr;
}
// The cursor's place in screen units; false without a current field.
bool CursorPoint(double* x, double* y) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    // This test also covers a missing document, since CurrentField gives null in that case; doc
    // can therefore be used below without a check of its own.
    if (!CurrentField())
        return false;
    doc->GetCursorCoordinates(x, y);
    return true;
}
int CursorXGet(KVAL* value, SYSVAR_DESC*) {
    // The zeros matter: when CursorPoint fails it leaves both values untouched, and the variable
    // then reads 0.
    double x = 0, y = 0;
    CursorPoint(&x, &y);
    kval_set_double(x, value);
    return 1;
}
int CursorYGet(KVAL* value, SYSVAR_DESC*) {
    double x = 0, y = 0;
    CursorPoint(&x, &y);
    kval_set_double(y, value);
    return 1;
}
int CursorDotGet(KVAL* value, SYSVAR_DESC*) {
    double x = 0, y = 0;
    // Without a current field the variable reads plain 0, not the dot that world position 0 would
    // convert to.
    kval_set_double(CursorPoint(&x, &y) ? cmd_world2dot(x) : 0, value);
    return 1;
}
int CursorLineGet(KVAL* value, SYSVAR_DESC*) {
    double x = 0, y = 0;
    kval_set_double(CursorPoint(&x, &y) ? cmd_world2line(y) : 0, value);
    return 1;
}
// 0 without a current field; writing then fails.
int WordwrapGet(KVAL* value, SYSVAR_DESC*) {
    FIELD* field = CurrentField();
    kval_set_int(field ? field->m_wordwrap : 0, value);
    return 1;
}
int WordwrapSet(KVAL* value, SYSVAR_DESC*) {
    FIELD* field = CurrentField();
    if (!field)
        return 0;
    // Writing goes through SetWordWrap, as the command does, although reading takes m_wordwrap
    // directly.
    field->SetWordWrap(kval_int(value));
    return 1;
}

// A command with arguments is bound by its wrapper together with its own address, the same address
// the shader commands use when they raise an error.
#define BIND(name, fn) {name, fn##_wrapper, reinterpret_cast<const void*>(&fn), nullptr}
// A command without arguments needs no wrapper and is stored in the last slot to be called as it
// is.
#define DIRECT(name, fn) {name, nullptr, nullptr, fn}
// The closing row of nulls marks the end of the table, as registration passes no count; new
// commands go above it. One that takes arguments also needs a wrapper defined earlier.
const K_BINDING kGraphicBindings[] = {BIND("face_shader", cmd_face_shader),
                                      BIND("edge_shader", cmd_edge_shader),
                                      BIND("shadow_shader", cmd_shadow_shader),
                                      BIND("frame_shader", cmd_frame_shader),
                                      BIND("underline_shader", cmd_underline_shader),
                                      BIND("background_shader", cmd_background_shader),
                                      BIND("subbackground_shader", cmd_subbackground_shader),
                                      DIRECT("layers_to_bgd", cmd_layers_to_bgd),
                                      BIND("insert", cmd_insert),
                                      BIND("bold", cmd_bold),
                                      BIND("italic", cmd_italic),
                                      BIND("small_cap", cmd_small_cap),
                                      BIND("center_row", cmd_center_row),
                                      DIRECT("tabs_to_spacers", cmd_tabs_to_spacers),
                                      BIND("wordwrap", cmd_wordwrap),
                                      BIND("leading", cmd_leading),
                                      DIRECT("colorbars", cmd_colorbars),
                                      DIRECT("bgd_to_layer", cmd_bgd_to_layer),
                                      BIND("unshape", cmd_unshape),
                                      BIND("duplicate_line", cmd_duplicate_line),
                                      BIND("motion_suppress", cmd_motion_suppress),
                                      BIND("text_to_field", cmd_text_to_field),
                                      BIND("scroll", cmd_scroll),
                                      {nullptr, nullptr, nullptr, nullptr}};
#undef BIND
#undef DIRECT

}  // namespace

// These functions do not call the command bodies directly but pass the command's address to
// k_perform, with the arguments in the command's own order. A change to a command's parameters has
// to be made here, in its wrapper and in the header together.
intptr_t perform_face_shader(int flags, KOBJ* shader, int hide) { return k_perform(flags, &cmd_face_shader, shader, hide); }
intptr_t perform_edge_shader(int flags, KOBJ* shader, int hide) { return k_perform(flags, &cmd_edge_shader, shader, hide); }
intptr_t perform_shadow_shader(int flags, KOBJ* shader, int hide) { return k_perform(flags, &cmd_shadow_shader, shader, hide); }
intptr_t perform_frame_shader(int flags, KOBJ* shader, int hide) { return k_perform(flags, &cmd_frame_shader, shader, hide); }
intptr_t perform_underline_shader(int flags, KOBJ* shader, int hide) { return k_perform(flags, &cmd_underline_shader, shader, hide); }
intptr_t perform_background_shader(int flags, KOBJ* shader, int hide) { return k_perform(flags, &cmd_background_shader, shader, hide); }
intptr_t perform_subbackground_shader(int flags, KOBJ* shader, int hide) { return k_perform(flags, &cmd_subbackground_shader, shader, hide); }
intptr_t perform_layers_to_bgd(int flags) { return k_perform(flags, &cmd_layers_to_bgd); }
intptr_t perform_insert(int flags, int value) { return k_perform(flags, &cmd_insert, value); }
intptr_t perform_bold(int flags, int status) { return k_perform(flags, &cmd_bold, status); }
intptr_t perform_italic(int flags, int status) { return k_perform(flags, &cmd_italic, status); }
intptr_t perform_small_cap(int flags, int status) { return k_perform(flags, &cmd_small_cap, status); }
intptr_t perform_center_row(int flags, int value) { return k_perform(flags, &cmd_center_row, value); }
intptr_t perform_tabs_to_spacers(int flags) { return k_perform(flags, &cmd_tabs_to_spacers); }
intptr_t perform_wordwrap(int flags, int status) { return k_perform(flags, &cmd_wordwrap, status); }
intptr_t perform_scroll(int flags, int horizontal, int vertical) { return k_perform(flags, &cmd_scroll, horizontal, vertical); }
intptr_t perform_colorbars(int flags) { return k_perform(flags, &cmd_colorbars); }
intptr_t perform_bgd_to_layer(int flags) { return k_perform(flags, &cmd_bgd_to_layer); }
intptr_t perform_unshape(int flags, int widen, int threshold) { return k_perform(flags, &cmd_unshape, widen, threshold); }
intptr_t perform_duplicate_line(int flags, int line) { return k_perform(flags, &cmd_duplicate_line, line); }
intptr_t perform_motion_suppress(int flags, int fieldNumber, int interpolate) {
    return k_perform(flags, &cmd_motion_suppress, fieldNumber, interpolate);
}
intptr_t perform_text_to_field(int flags, int multiple) { return k_perform(flags, &cmd_text_to_field, multiple); }
intptr_t perform_leading(int flags, double amount, int direction, int select, int pixel, int individual) {
    // The amount stays a double on its way through, as cmd_leading takes it; the other arguments
    // are integers.
    return k_perform(flags, &cmd_leading, amount, direction, select, pixel, individual);
}

void register_graphic_commands() {
    // Registers the table and then the system variables. The cursor variables get no setter, so
    // only wordwrap has a function for writing.
    k_plug_commands(kGraphicBindings);
    k_plug_sysvar("cursor_x", CursorXGet, nullptr, nullptr);
    k_plug_sysvar("cursor_y", CursorYGet, nullptr, nullptr);
    k_plug_sysvar("cursor_dot", CursorDotGet, nullptr, nullptr);
    k_plug_sysvar("cursor_line", CursorLineGet, nullptr, nullptr);
    k_plug_sysvar("wordwrap", WordwrapGet, WordwrapSet, nullptr);
}
