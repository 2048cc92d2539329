// KGEN_DOC: the menu and toolbar commands of a title window. Almost every handler runs a K command
// as the user's (recorded for undo and the macro recorder), so menus, keys, macros and undo share
// one path; the update handlers enable, tick or relabel the items.
#include <afxwin.h>
#include <afxcoll.h>
#include <afxdlgs.h>

#include <cmath>
#include <memory>

#include "app/BKG_DLG.h"
#include "app/CLIPBOARD.h"
#include "app/DocCommands.h"
#include "app/FIND_REPLACE_DIALOG.h"
#include "app/INSYNC.h"
#include "app/PREFERENCE.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_FRAME.h"
#include "app/TarsoStatus.h"
#include "imaging/FBOX.h"
#include "imaging/PICTURE_FILE.h"
#include "lang/KBindings.h"
#include "lang/KClass.h"
#include "lang/KPerform.h"
#include "lang/KStrings.h"
#include "lang/KSystem.h"
#include "lang/TextDelete.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/GraphicCommands.h"
#include "render/LOOK.h"
#include "render/RAMP.h"
#include "render/RASTER.h"
#include "render/TEXTURE.h"
#include "scene/FIELD.h"
#include "scene/LAYER.h"
#include "scene/Justify.h"
#include "scene/LETTER.h"
#include "scene/RECTANGLE.h"
#include "scene/SHAPE.h"
#include "scene/Selection.h"

namespace {

// Both modes are kept once for the program, not per document: a choice made in one title window
// holds in the others too, and closing a title does not reset it.
int g_displayMode = 0;
int g_coordinateMode = 0;

// The horizontal and vertical codes of each justification command.
struct JustifyPair {
    UINT id;
    int horizontal;
    int vertical;
};
// The rows cover 34014 to 34034 without a gap, the same range the message map routes to OnJustify
// and OnUpdateJustify; a new id has to go into both. JUST_KEEP stands for the direction a command
// does not speak for: 34025 centres horizontally and passes JUST_KEEP for the vertical.
constexpr JustifyPair kJustifyPairs[] = {
    {34014, JUST_OFF, JUST_OFF},       {34015, JUST_LEFT, JUST_BOTTOM},  {34016, JUST_CENTER, JUST_BOTTOM},
    {34017, JUST_RIGHT, JUST_BOTTOM},  {34018, JUST_LEFT, JUST_CENTER},  {34019, JUST_CENTER, JUST_CENTER},
    {34020, JUST_RIGHT, JUST_CENTER},  {34021, JUST_LEFT, JUST_TOP},     {34022, JUST_CENTER, JUST_TOP},
    {34023, JUST_RIGHT, JUST_TOP},     {34024, JUST_OFF, JUST_KEEP},     {34025, JUST_CENTER, JUST_KEEP},
    {34026, JUST_RIGHT, JUST_KEEP},    {34027, JUST_FULL, JUST_KEEP},    {34028, JUST_SPREAD, JUST_KEEP},
    {34029, JUST_KEEP, JUST_TOP},      {34030, JUST_KEEP, JUST_CENTER},  {34031, JUST_KEEP, JUST_BOTTOM},
    {34032, JUST_KEEP, JUST_FULL},     {34033, JUST_KEEP, JUST_OFF},     {34034, JUST_LEFT, JUST_KEEP}};

// Null for an id outside the table, which both callers test before use. The pointer leads into the
// static table, so nobody has to free it.
const JustifyPair* FindPair(UINT id) {
    for (const JustifyPair& p : kJustifyPairs)
        if (p.id == id)
            return &p;
    return nullptr;
}

// A box of the given half sizes centred on the origin, moved down with a rolled canvas so that new
// objects appear where the title is seen.
FBOX* NewObjectBox(const KGEN_DOC* doc, double halfWidth, double halfHeight) {
    // The shift is zero while both tops agree. With a document top of 140 and a canvas top of 240
    // it is -100, so a half height of 60 gives a box from -40 down to -160: the size stays, only
    // the place moves.
    const double shift = doc->GetCanvasBox().top - CANVAS::Current().top;
    return new FBOX(-halfWidth, halfHeight + shift, halfWidth, -halfHeight + shift);
}

}  // namespace

int KGEN_DOC::GetDisplayMode() { return g_displayMode; }
int KGEN_DOC::GetCoordinateMode() { return g_coordinateMode; }
// Only stores the mode, nothing is redrawn. OnDisplayMode follows its own store with
// RefreshAllGraphics; a caller that wants the change seen at once has to do the same.
void KGEN_DOC::SetDisplayMode(int mode) { g_displayMode = mode; }
void KGEN_DOC::SetCoordinateMode(int mode) { g_coordinateMode = mode; }

// Commands not matched here go on to the map of TARSO_DOC. The range entries hand the id to the
// handler, which turns it into a table row or an offset, so the ids within a range must keep their
// order. An item with a command but no update entry, such as 34054, is enabled by the framework.
BEGIN_MESSAGE_MAP(KGEN_DOC, TARSO_DOC)
ON_COMMAND(57600, OnFileNew)
ON_COMMAND(57603, OnHostSave)
ON_COMMAND(57604, OnHostSaveAs)
ON_UPDATE_COMMAND_UI(57607, OnUpdateLeaveAlone)
ON_COMMAND(57633, OnClearAll)
ON_UPDATE_COMMAND_UI(57633, OnUpdateEnabled)
ON_COMMAND(57634, OnCopyGraphic)
ON_UPDATE_COMMAND_UI(57634, OnUpdateNeedsSelection)
ON_COMMAND(57635, OnCutGraphic)
ON_UPDATE_COMMAND_UI(57635, OnUpdateNeedsSelection)
ON_COMMAND(57636, OnFind)
ON_UPDATE_COMMAND_UI(57636, OnUpdateEnabled)
ON_COMMAND(57641, OnReplace)
ON_UPDATE_COMMAND_UI(57641, OnUpdateEnabled)
ON_COMMAND(34003, OnFindAgain)
ON_UPDATE_COMMAND_UI(34003, OnUpdateEnabled)
ON_COMMAND(57642, OnSelectAllLetters)
ON_UPDATE_COMMAND_UI(57642, OnUpdateEnabled)
ON_COMMAND(34000, OnBackgroundDialog)
ON_UPDATE_COMMAND_UI(34000, OnUpdateEnabled)
ON_COMMAND(34001, OnPictureRectangle)
ON_UPDATE_COMMAND_UI(34001, OnUpdateEnabled)
ON_COMMAND(34002, OnDeleteSelected)
ON_UPDATE_COMMAND_UI(34002, OnUpdateDeleteSelected)
ON_COMMAND_RANGE(34014, 34034, OnJustify)
ON_UPDATE_COMMAND_UI_RANGE(34014, 34034, OnUpdateJustify)
ON_COMMAND(34035, OnLayerForward)
ON_UPDATE_COMMAND_UI(34035, OnUpdateEnabled)
ON_COMMAND(34036, OnFullScreen)
ON_UPDATE_COMMAND_UI(34036, OnUpdateFullScreen)
ON_COMMAND(34037, OnLayerToFront)
ON_UPDATE_COMMAND_UI(34037, OnUpdateEnabled)
ON_COMMAND(34038, OnLayerToBack)
ON_UPDATE_COMMAND_UI(34038, OnUpdateEnabled)
ON_COMMAND(34039, OnLayerBackward)
ON_UPDATE_COMMAND_UI(34039, OnUpdateEnabled)
ON_COMMAND(34040, OnNewRectangle)
ON_UPDATE_COMMAND_UI(34040, OnUpdateCanAddLayer)
ON_COMMAND(34041, OnNewEllipse)
ON_UPDATE_COMMAND_UI(34041, OnUpdateCanAddLayer)
ON_COMMAND_RANGE(34042, 34043, OnCoordinateMode)
ON_UPDATE_COMMAND_UI_RANGE(34042, 34043, OnUpdateCoordinateMode)
ON_COMMAND(34054, OnToggleCoordinateMode)
ON_COMMAND_RANGE(34044, 34047, OnDisplayMode)
ON_UPDATE_COMMAND_UI_RANGE(34044, 34047, OnUpdateDisplayMode)
ON_UPDATE_COMMAND_UI(34130, OnUpdateCoordinates)
ON_COMMAND(34138, OnClearBackground)
ON_UPDATE_COMMAND_UI(34138, OnUpdateEnabled)
ON_COMMAND(34139, OnSelectField)
ON_UPDATE_COMMAND_UI(34139, OnUpdateSelectField)
ON_COMMAND(34140, OnSelectLayers)
ON_UPDATE_COMMAND_UI(34140, OnUpdateEnabled)
ON_COMMAND(34141, OnRefreshGraphics)
ON_COMMAND(34142, OnRefreshGraphics)
END_MESSAGE_MAP()

void KGEN_DOC::OnFileNew() {
    // The question comes before anything is touched, so a refusal leaves the title, the status and
    // the pending name as they were.
    if (!confirm_linked_edit())
        return;
    StatusMarkStale();
    perform_clear(PA_USER, 1, -6);
    // A new title has no name yet: the next File Save asks for one.
    if (INSYNC* link = GetInsync())
        link->ClearPendingName();
}

// Differs from OnFileNew in the last code given to perform_clear and in leaving the link's pending
// name alone.
void KGEN_DOC::OnClearAll() {
    if (!confirm_linked_edit())
        return;
    StatusMarkStale();
    perform_clear(PA_USER, 1, -1);
}

// Runs without the confirm_linked_edit question that the cut below asks first.
void KGEN_DOC::OnCopyGraphic() { perform_copy(PA_USER, 2); }

void KGEN_DOC::OnCutGraphic() {
    if (confirm_linked_edit())
        perform_cut(PA_USER, 2);
}

void KGEN_DOC::OnSelectAllLetters() { k_perform(PA_USER, &cmd_select, 37); }

void KGEN_DOC::OnDeleteSelected() {
    if (confirm_linked_edit())
        k_perform(PA_USER, &cmd_text_delete, 31);
}

// Only the label depends on the selection. The item stays enabled either way because
// OnDeleteSelected runs the same command with or without one.
void KGEN_DOC::OnUpdateDeleteSelected(CCmdUI* item) {
    CString text;
    load_string(text, HasSelection() ? 2032 : 1619);
    item->SetText(text);
    item->Enable(TRUE);
}

void KGEN_DOC::OnJustify(UINT id) {
    const JustifyPair* pair = FindPair(id);
    FIELD* field = GetCurrentField(FALSE);
    // The question is asked last, so the user is not bothered when there is no field to justify.
    if (!pair || !field || !confirm_linked_edit())
        return;
    int h = pair->horizontal, v = pair->vertical;
    // A second click on the justification in force switches it off.
    if (field->HasJustification(h, v)) {
        // A kept direction stays JUST_KEEP, so switching off touches only what the command had
        // set. A second click on 34016 sends off for both directions, one on 34025 sends off for
        // the horizontal and keep for the vertical.
        if (h != JUST_KEEP)
            h = JUST_OFF;
        if (v != JUST_KEEP)
            v = JUST_OFF;
    }
    perform_justify(PA_USER, h, v);
}

void KGEN_DOC::OnUpdateJustify(CCmdUI* item) {
    const JustifyPair* pair = FindPair(item->m_nID);
    FIELD* field = GetCurrentField(FALSE);
    // This is the same test OnJustify uses to decide on switching off, so a ticked item is one
    // whose next click removes the justification. Without a current field nothing is ticked.
    item->SetCheck(pair && field && field->HasJustification(pair->horizontal, pair->vertical));
}

// Shared by the four ordering commands below, which differ only in the code passed on to
// cmd_layer_position.
void KGEN_DOC::LayerPosition(int command) {
    if (confirm_linked_edit())
        k_perform(PA_USER, &cmd_layer_position, command, 0);
}
void KGEN_DOC::OnLayerForward() { LayerPosition(6); }
void KGEN_DOC::OnLayerBackward() { LayerPosition(7); }
void KGEN_DOC::OnLayerToFront() { LayerPosition(8); }
void KGEN_DOC::OnLayerToBack() { LayerPosition(9); }

void KGEN_DOC::OnFullScreen() {
    if (dynamic_cast<RECTANGLE*>(GetFirstSelected()) && confirm_linked_edit())
        execute_command_text("full_screen");
}

void KGEN_DOC::OnUpdateFullScreen(CCmdUI* item) {
    // Needs exactly one selected object, and that one a rectangle; with two selected the item is
    // grey.
    item->Enable(m_selectedCount == 1 && dynamic_cast<RECTANGLE*>(GetFirstSelected()));
}

void KGEN_DOC::NewShape(BOOL ellipse) {
    if (!confirm_linked_edit())
        return;
    FBOX* safe = ::GetSafeTitleBox();
    // Without a safe title box the whole canvas serves as the measure.
    const WRECT box = safe ? safe->m_box : WRECT(CANVAS::Current());
    const double width = box.right - box.left, height = box.top - box.bottom;
    // NewObjectBox takes half sizes, so a quarter of the measure gives an object half as large.
    // For a box of 640 by 480 the rectangle becomes 320 by 240; the ellipse uses the height both
    // ways and starts as a circle 240 across.
    if (ellipse)
        k_perform(PA_USER, &cmd_ellipse, NewObjectBox(this, height / 4, height / 4), static_cast<LOOK*>(nullptr),
                  static_cast<TFORM*>(nullptr), 0, 1, 1, 1, 0);
    else
        k_perform(PA_USER, &cmd_rectangle, NewObjectBox(this, width / 4, height / 4), static_cast<LOOK*>(nullptr),
                  static_cast<TFORM*>(nullptr), 0, 1, 1, 1, 0);
}
void KGEN_DOC::OnNewRectangle() { NewShape(FALSE); }

void KGEN_DOC::OnPictureRectangle() {
    if (!confirm_linked_edit())
        return;
    // The dialog keeps the extension's pointer, not a copy: the string lives as long as it does.
    const CString filter = GetPictureFileFilter();
    const CString extension = GetPictureDefaultExt();
    CFileDialog dialog(TRUE, extension, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter);
    if (dialog.DoModal() != IDOK)
        return;
    KPTR<TEXTURE> picture(new TEXTURE(dialog.GetPathName(), 100.0, 21, 1, 1, 0, 0, 0, 0, 0, 0, 0));
    KPTR<LOOK> look(new LOOK);
    // The picture becomes the shader of the look's face detail, and the rectangle is then made
    // with that look.
    look->SetDetailShader(ktag("face"), picture);
    FBOX* safe = ::GetSafeTitleBox();
    // The rectangle is sized as in NewShape, from the safe title box or the canvas; the picture's
    // own dimensions are not consulted here.
    const WRECT box = safe ? safe->m_box : WRECT(CANVAS::Current());
    k_perform(PA_USER, &cmd_rectangle, NewObjectBox(this, (box.right - box.left) / 4, (box.top - box.bottom) / 4),
              look.Get(), static_cast<TFORM*>(nullptr), 0, 1, 1, 1, 0);
}
void KGEN_DOC::OnNewEllipse() { NewShape(TRUE); }

void KGEN_DOC::OnUpdateCanAddLayer(CCmdUI* item) { item->Enable(CanAddLayer(this)); }

// The offset within the range is the mode itself: 34042 gives 0 and 34043 gives 1.
void KGEN_DOC::OnCoordinateMode(UINT id) { g_coordinateMode = static_cast<int>(id - 34042); }
void KGEN_DOC::OnUpdateCoordinateMode(CCmdUI* item) {
    item->SetCheck(g_coordinateMode == static_cast<int>(item->m_nID - 34042));
}
// Any value other than 1 turns into 1, so the toggle ends on 0 or 1 whatever SetCoordinateMode
// stored before.
void KGEN_DOC::OnToggleCoordinateMode() { g_coordinateMode = g_coordinateMode == 1 ? 0 : 1; }

namespace {
// Commands 34044 to 34047 choose display modes 2, 3, 1 and 0.
int DisplayModeOf(UINT id) {
    static const int modes[] = {2, 3, 1, 0};
    // The index is not checked, so the id must come from the range 34044 to 34047 that the message
    // map guarantees. For example, 34046 gives index 2 and so mode 1.
    return modes[id - 34044];
}
}  // namespace

void KGEN_DOC::OnDisplayMode(UINT id) {
    g_displayMode = DisplayModeOf(id);
    // The mode is shared by the open titles, so the refresh is not limited to this document.
    RefreshAllGraphics();
}
void KGEN_DOC::OnUpdateDisplayMode(CCmdUI* item) {
    item->SetCheck(g_displayMode == DisplayModeOf(item->m_nID));
    if (item->m_nID == 34045)
        item->Enable(TRUE);
}

void KGEN_DOC::GetCursorCoordinates(double* x, double* y) const {
    *x = *y = 0;
    // Both results are already zero here, so a missing field reads like a cursor at the origin. A
    // caller that must tell the two apart asks for the field itself, as OnUpdateCoordinates does.
    FIELD* field = GetCurrentField(FALSE);
    if (!field)
        return;
    // The cursor is held in the field's own coordinates and is carried out through the field's
    // matrix as a row vector, with the translation in m30 and m31. A pure translation of 100, 50
    // takes a cursor at 20, -5 to 120, 45.
    const D4MATRIX& m = field->GetMatrix();
    const double px = field->m_cursorRect[0], py = field->m_cursorRect[1];
    *x = px * m.m00 + py * m.m10 + m.m30;
    *y = px * m.m01 + py * m.m11 + m.m31;
}

void KGEN_DOC::OnUpdateCoordinates(CCmdUI* item) {
    item->Enable(TRUE);
    // While the title renders the pane stays empty: the place it would show is not drawn yet.
    if (TARSO_APP* app = GetTarsoApp(); app && app->GetRenderState() != 0) {
        item->SetText("");
        return;
    }
    double x = 0, y = 0;
    GetCursorCoordinates(&x, &y);
    CString text;
    PREFERENCE* preference = GetPreference();
    if (preference && preference->m_cursorUnit == 1) {
        // The cursor's pixel, rounded to the nearest; without a field there is no cursor to place.
        long line = 0, dot = 0;
        const CANVAS& canvas = CANVAS::Current();
        const RASTER& raster = RASTER::Current();
        // The size tests keep the divisions below from dividing by zero; line and dot then stay 0.
        if (GetCurrentField(FALSE) && canvas.Width() != 0 && canvas.Height() != 0) {
            dot = std::lround(raster.Width() * (x + canvas.Width() / 2) / canvas.Width());
            line = std::lround(raster.Height() * (canvas.Height() / 2 - y) / canvas.Height());
        }
        CString format;
        load_string(format, 2049);
        // String 2049 must take two ints, the line first and then the dot; the casts are there
        // because Format cannot check its arguments.
        text.Format(format, static_cast<int>(line), static_cast<int>(dot));
    } else {
        CString xs, ys;
        // The %g format drops trailing zeros, so 12.5 shows as 12.5 and 12.0 as plain 12.
        xs.Format("%g", SnapToCanvasGrid(x, 1000));
        ys.Format("%g", SnapToCanvasGrid(y, 1000));
        text = "X: " + xs + " Y: " + ys;
    }
    item->SetText(text);
}

void KGEN_DOC::OnClearBackground() {
    if (confirm_linked_edit())
        perform_clear(PA_USER, 3, -1);
}

void KGEN_DOC::OnBackgroundDialog() {
    if (!confirm_linked_edit())
        return;
    // The dialog opens on the kind of the background shader; another kind of shader has no page.
    SHADER* shader = GetBackgroundShader();
    const int mode = GetBackgroundMode();
    std::unique_ptr<BKG_DLG> dialog;
    // Without a background shader the dialog opens with no starting values and no mode.
    if (!shader) {
        dialog = std::make_unique<BKG_DLG>(AfxGetMainWnd());
    } else if (auto* colour = dynamic_cast<KCOLOR*>(shader)) {
        dialog = std::make_unique<BKG_DLG>(colour, mode, AfxGetMainWnd());
    } else if (auto* ramp = dynamic_cast<RAMP*>(shader)) {
        dialog = std::make_unique<BKG_DLG>(ramp->m_corners[0], ramp->m_corners[1], ramp->m_corners[2],
                                           ramp->m_corners[3], mode, AfxGetMainWnd());
    } else if (auto* texture = dynamic_cast<TEXTURE*>(shader)) {
        dialog = std::make_unique<BKG_DLG>(texture->m_name, mode, AfxGetMainWnd());
    } else {
        return;
    }
    if (dialog->DoModal() != IDOK)
        return;
    switch (dialog->GetKind()) {
    case BKG_DLG::KIND_NONE:
        perform_clear(PA_USER, 3, -1);
        break;
    case BKG_DLG::KIND_COLOR: {
        // The shader is a copy of the dialog's colour, so the background does not depend on an
        // object reached through a dialog that is destroyed on return.
        KPTR<KCOLOR> colour(new KCOLOR(*dialog->GetColor()));
        perform_background_shader(PA_USER, colour, 0);
        break;
    }
    case BKG_DLG::KIND_RAMP: {
        KCOLOR* corners[4];
        // The corners keep the order 0 to 3 in which an existing ramp was handed to the dialog
        // above; changing one side alone would swap colours on reopening.
        for (int i = 0; i < 4; i++)
            corners[i] = new KCOLOR(*dialog->GetCornerColor(i));
        KPTR<RAMP> ramp(
            new RAMP(corners[0], corners[1], corners[2], corners[3], 100, 100, 100, 0, 0, 0, 0, 0, nullptr, 21));
        perform_background_shader(PA_USER, ramp, 0);
        break;
    }
    case BKG_DLG::KIND_PICTURE: {
        // The wait cursor lasts until this block is left, and so covers the replacement of the
        // picture.
        CWaitCursor wait;
        // replace_background keeps the background mode: a title showing no background would
        // keep the chosen picture hidden, so it is shown as well.
        if (perform_replace_background(PA_USER, dialog->GetPictureName()) && GetBackgroundMode() != 0)
            perform_background_shader(PA_USER, GetBackgroundShader(), 0);
        break;
    }
    default: break;
    }
}

// True only when the active MDI child shows this document and it is also the current title. A
// missing main frame, child or document leaves active null, which never equals this.
BOOL KGEN_DOC::IsActiveGraphicDoc() const {
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CFrameWnd* child = main ? main->GetActiveFrame() : nullptr;
    CDocument* active = child ? child->GetActiveDocument() : nullptr;
    return active == this && GetCurrentKgenDoc() == this;
}

// The same dialog serves OnFind and OnReplace; the flag tells them apart. When this title is not
// the active one, a beep is the only answer.
void KGEN_DOC::OnFind() {
    if (IsActiveGraphicDoc() && GetMainFrame())
        GetMainFrame()->OpenFindReplace(TRUE);
    else
        ::MessageBeep(MB_ICONEXCLAMATION);
}

void KGEN_DOC::OnReplace() {
    if (IsActiveGraphicDoc() && GetMainFrame())
        GetMainFrame()->OpenFindReplace(FALSE);
    else
        ::MessageBeep(MB_ICONEXCLAMATION);
}

void KGEN_DOC::OnFindAgain() {
    // Repeats the search directly through the dialog class, so no main frame is asked to open a
    // dialog first.
    if (IsActiveGraphicDoc())
        FIND_REPLACE_DIALOG::RunFindCommand(0);
    else
        ::MessageBeep(MB_ICONEXCLAMATION);
}

void KGEN_DOC::OnSelectField() { k_perform(PA_USER, &cmd_select, 25); }
void KGEN_DOC::OnUpdateSelectField(CCmdUI* item) {
    KNODE* current = GetCurrentObject();
    // A cast of a null pointer gives null, so the item is also disabled when there is no current
    // object.
    item->Enable(dynamic_cast<FIELD*>(current) || dynamic_cast<LETTER*>(current));
}
void KGEN_DOC::OnSelectLayers() { k_perform(PA_USER, &cmd_select, 43); }
void KGEN_DOC::OnRefreshGraphics() { RefreshAllGraphics(); }

void KGEN_DOC::OnUpdateEnabled(CCmdUI* item) { item->Enable(TRUE); }
void KGEN_DOC::OnUpdateNeedsSelection(CCmdUI* item) { item->Enable(HasSelection()); }
// Empty on purpose: having a handler ends the routing of the update here, so handlers further
// along the command route do not get to change the item.
void KGEN_DOC::OnUpdateLeaveAlone(CCmdUI*) {}

// Swaps the first selected rectangle for a new one as large as the canvas, with the same look and
// priority. Returns 1 when done, and 0 with nothing changed when there is no current title, the
// current layer is locked or the selection does not start with a rectangle.
int cmd_full_screen() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return 0;
    LAYER* layer = GetCurrentLayer(doc);
    auto* old = dynamic_cast<RECTANGLE*>(doc->GetFirstSelected());
    if ((layer && layer->IsLocked()) || !old)
        return 0;
    const WRECT& canvas = CANVAS::Current();
    KPTR<RECTANGLE> made(new RECTANGLE(new FBOX(canvas.left, canvas.top, canvas.right, canvas.bottom), old->GetLook(),
                                       nullptr, old->m_samePriority, 1, 0));
    // The origin is put in the middle of the canvas: edges of -320 and 320 give 0.
    made->SetOrigin((canvas.left + canvas.right) / 2, (canvas.top + canvas.bottom) / 2, 0, 0);
    // Holds a reference to the old rectangle across the next two calls, so it cannot be destroyed
    // while it is still in use. The new one is attached by way of the old, so that has to happen
    // before the old one is detached.
    KPTR<RECTANGLE> hold(old);
    old->Attach(made, 'r');
    old->DetachFromDoc(0);
    doc->SelectAll(0);
    doc->SetCurrentObject(made);
    made->SetSelected(TRUE);
    // Comes after the selection flag is set, so that the count OnUpdateFullScreen tests matches
    // the new selection.
    doc->RecountSelected();
    return 1;
}

namespace {
// The row of nulls ends the table; new commands go above it.
const K_BINDING kDocumentMenuBindings[] = {{"full_screen", nullptr, nullptr, cmd_full_screen},
                                           {nullptr, nullptr, nullptr, nullptr}};
}  // namespace

// Has to run before OnFullScreen is used, since that handler finds its command by name.
void register_document_menu_commands() { k_plug_commands(kDocumentMenuBindings); }
