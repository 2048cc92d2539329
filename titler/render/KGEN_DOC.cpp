/*
 * Carries a graphic title: a tree of nodes walked with Step, the background behind it, and the
 * current object that editing acts on. Changes gather in a changed area and a redraw level, which
 * UpdateNodes and the views work off later. Serialize writes and reads the whole title, both for
 * files and for the memory copy that CopyDocument makes, and reads tree and background into locals
 * first. One file-level pointer names the current title; GetCurrentKgenDoc fills it from the
 * channel when it is empty. m_ready is 0 while contents are replaced, and UpdateTitle does nothing
 * until it is set again.
 */
#include "render/KGEN_DOC.h"

#include <cmath>

#include "app/CHANNEL_MANAGER.h"
#include "app/DEBUG_OPTIONS.h"
#include "app/DOC_MANAGER.h"
#include "app/LAYOUT_LIST.h"
#include "app/PREFERENCE.h"
#include "app/STYLE_DOC.h"
#include "app/INSYNC.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_FRAME.h"
#include "app/TarsoSerializeSchema.h"
#include "lang/ARCHIVE.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "render/CANVAS.h"
#include "render/GLYPH_MGR.h"
#include "render/KCOLOR.h"
#include "render/KGEN_RENDERER.h"
#include "render/KGEN_VIEW.h"
#include "render/RAMP.h"
#include "render/SHADER.h"
#include "render/TEXTURE.h"
#include "imaging/DQUAD.h"
#include "imaging/TFORM.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KRegistry.h"
#include "lang/KPlayer.h"
#include "scene/CharacterClasses.h"
#include "scene/DNODE.h"
#include "scene/FIELD.h"
#include "scene/LAYER.h"
#include "scene/LETTER.h"
#include "scene/ROOT.h"
#include "scene/SHAPE.h"

IMPLEMENT_SERIAL(KGEN_DOC, TARSO_DOC, 1)

namespace {
KGEN_DOC* g_current = nullptr;

// An empty tree's root: shown, so that the layers under it are drawn.
ROOT* NewRoot() {
    auto* root = new ROOT;
    root->SetShow(1);
    return root;
}
}  // namespace

KGEN_DOC::KGEN_DOC() : m_rollInfo(this) {
    m_docType = 1;
    m_insertMode = TRUE;
    // DeleteContents doubles as the initialiser: a new title starts from the same defaults as a
    // cleared one.
    DeleteContents();
    SetChannelNumber(0);
}

KGEN_DOC::~KGEN_DOC() {
    GetChannelManager()->ForgetDoc(this);
    // g_current is a plain pointer that keeps no title alive, so it must be cleared here or
    // FindCurrentKgenDoc would hand out a destroyed one.
    if (g_current == this)
        g_current = nullptr;
    m_sizedRenderer = nullptr;
    m_storedDescs.reset();
    m_currentObject = nullptr;
    m_focusObject = nullptr;
    ReleaseRoot();
}

void KGEN_DOC::KeepStoredDesc(KOBJ* desc) {
    if (!desc)
        return;
    if (!m_storedDescs)
        m_storedDescs = std::make_unique<KOBLIST>();
    if (!m_storedDescs->MoveToTail(desc))  // saved again: once, at its latest place
        m_storedDescs->AddTail(desc);
}

// ---- contents -----------------------------------------------------------------------------------------

void KGEN_DOC::ReleaseRoot() {
    if (!m_root)
        return;
    // The local pointer keeps the root alive past the next line, so that its link back to this
    // title can be cleared. Another holder of the root then finds no document instead of a stale
    // one.
    KPTR<ROOT> old = m_root;
    m_root = nullptr;
    old->m_doc = nullptr;
}

// Empties the title of its nodes and leaves m_root null until GetRoot or SetRoot makes a new one.
// The children are detached after ReleaseRoot has cleared m_doc, so the old root no longer leads
// to this title while they go.
void KGEN_DOC::DropTree() {
    if (auto* current = dynamic_cast<DNODE*>(m_currentObject.Get()))
        current->m_selected = FALSE;
    m_currentObject = nullptr;
    if (m_root) {
        KPTR<ROOT> old = m_root;
        ReleaseRoot();
        KNODE::DetachChildren(old);
    }
}

void KGEN_DOC::DeleteContents() {
    // The whole canvas changes when the background is shown, and when layers go: the layers
    // dropped here leave no changed boxes of their own, and their letters would stay drawn.
    if (m_backgroundMode == 0 || (m_root && m_root->GetFirstChild()))
        AddChangedBox(this, GetCanvasBox());
    DropTree();
    m_focusObject = nullptr;
    m_backgroundShader = nullptr;
    m_backgroundMode = 1;
    m_scrollFlags = 0;
    SetSelectedCount(0);
    SetRedrawLevel(3);
    m_storedOptions = 1;
    m_pictureFlag = 0;
    m_pictureNames.clear();
    m_picturesToStore.clear();
    m_optionByte1 = 1;
    m_ready = 0;
    m_layersModified = m_backgroundModified = 0;
    ROLLINFO::Reset(&m_rollInfo);
    GetGlyphMgr()->EnforceLimit();
    // The style document is restored only when the current title is cleared; clearing another
    // title leaves it alone.
    if (this == FindCurrentKgenDoc())
        if (STYLE_DOC* style = GetStyleDoc(0))
            style->RestoreStyle();
    TARSO_DOC::DeleteContents();
}

BOOL KGEN_DOC::OnNewDocument() {
    m_ready = 0;
    TARSO_DOC::OnNewDocument();
    ResetContents();
    return TRUE;
}

void KGEN_DOC::ResetContents() {
    m_ready = 0;
    // The grey stands by without being shown: in mode 1 GetBackgroundColor answers the window
    // colour, and the grey counts once the mode becomes 0.
    m_backgroundShader = new KCOLOR(RGBA{64, 64, 64, 255});
    m_backgroundMode = 1;
    DropTree();
    // With nullptr SetRoot builds an empty, shown root and makes it both the current and the focus
    // object.
    SetRoot(nullptr);
    SetRedrawLevel(1);
    if (FIELD* field = GetCurrentField(FALSE))
        field->SetCursorLetter(field->GetFirstLetter(FALSE));
    // Set before UpdateTitle, which returns early while the title is not ready.
    m_ready = 1;
    SetModified(FALSE);
    UpdateTitle();
}

void KGEN_DOC::Renew() {
    // Shader and mode wait in locals because ResetContents puts a grey in mode 1 in their place.
    // They go back by plain assignment, which does not mark the emptied title as changed.
    KPTR<SHADER> background = m_backgroundShader;
    const int mode = m_backgroundMode;
    m_backgroundMode = 1;
    OnNewDocument();
    m_backgroundShader = background;
    m_backgroundMode = mode;
}

// Copies through a memory archive: the source writes itself and the target reads that back with
// Serialize, so the same code serves files and copies. The view state is passed on separately,
// straight from view to view.
void KGEN_DOC::CopyDocument(KGEN_DOC* target, KGEN_DOC* source, BOOL updateViews) {
    if (!target || !source || target == source)
        return;
    // Two titles of one unchanged file need no copy; two new titles without a name are two
    // different titles, and the copy goes ahead.
    if (!target->IsModified() && !source->IsModified() && !source->GetPathName().IsEmpty() &&
        source->GetPathName() == target->GetPathName())
        return;
    // Recorded while the target still holds what it is about to lose.
    record_saved_doc(target);
    if (!CHANNEL_MANAGER::RendersToBoard())
        source->UpdateViewsNow();
    KGEN_VIEW* sourceView = GetKgenView(source);
    KGEN_VIEW* targetView = GetKgenView(target);
    if (sourceView && targetView)
        targetView->CopyViewState(sourceView);
    // 32768 is the step in bytes by which the memory file grows, not a limit on the title's size.
    CMemFile memory(32768);
    if (!source->WriteArchive(&memory))
        return;
    // Writing left the position at the end; without the rewind the read would start there and find
    // nothing.
    memory.SeekToBegin();
    target->m_ready = 0;
    try {
        ThroughDocArchive(target, &memory, CArchive::load, [&](CArchive& ar) { target->Serialize(ar); });
    } catch (CException* e) {
        // The target keeps what it held: a copy that cannot be read replaces nothing, and an
        // emptied target would lose the user's title for a failure that was not theirs.
        target->m_ready = 1;
        target->ReportSaveLoadException(source->GetPathName(), e, FALSE, 61697);
        e->Delete();
        return;
    }
    target->ResetScale();
    target->m_docType = source->m_docType;
    target->UpdateTitle();
    target->UpdateNodes();
    target->ClearChangedArea();
    // UpdateNodes can end by asking for level 1; this direct assignment takes that back, so that
    // the calls below decide what is redrawn.
    target->m_redrawLevel = 0;
    if (updateViews)
        target->UpdateAllViews(nullptr);
    // A rolling title shows the same part of it: its range is known once its text is laid out.
    if (source->IsVerticalScroll() && sourceView && targetView) {
        target->UpdateNodesAndViews();
        const WRECT& shown = sourceView->GetVisibleBox();
        D2POINT corner;
        corner.x = shown.left;
        corner.y = shown.top;
        targetView->ScrollToCanvasPoint(corner);
    }
    target->UpdateViewsNow();
}

// Records the commands that describe the title, in the order background, scroll directions,
// resolution, tree. A background that is off or has no shader is recorded as a plain clear.
void KGEN_DOC::LearnToMacro(BOOL clearFirst) {
    if (clearFirst)
        if (KEDIT_DOC* macro = get_macro_doc(0); macro && macro->GetTextLength() > 0)
            eval_command_text("clear");
    if (m_backgroundMode == 1 || !m_backgroundShader) {
        RecordCommandText("clear", FALSE, TRUE);
    } else {
        CString text = "background_shader ";
        text += kobj_action_text_simple(m_backgroundShader);
        RecordCommandText(text, FALSE, TRUE);
    }
    if (IsVerticalScroll() || IsHorizontalScroll()) {
        CString text;
        // In the scroll command 1 stands for on and 2 for off: a title that rolls but does not
        // crawl records "scroll 2 1". A title that does neither records no scroll line.
        text.Format("scroll %d %d", IsHorizontalScroll() ? 1 : 2, IsVerticalScroll() ? 1 : 2);
        RecordCommandText(text, FALSE, TRUE);
    }
    eval_command_text("learn @resolution");
    eval_command_text("learn @root");
}

int KGEN_DOC::SetCurrentObject(KNODE* node) {
    if (!node)
        return 0;
    // Set again, the same object is told both, which brings its markers and panels up to date.
    KPTR<KNODE> before = m_currentObject;
    // Stored before OnDeselect and OnSelect run, so a node that asks the document during either
    // finds the new current object. The old one stays alive through the local pointer.
    m_currentObject = node;
    // A node that is not a DNODE becomes current but leaves the focus object where it was.
    if (auto* focus = dynamic_cast<DNODE*>(node))
        m_focusObject = focus;
    if (auto* old = dynamic_cast<DNODE*>(before.Get()))
        old->OnDeselect();
    if (auto* now = dynamic_cast<DNODE*>(node))
        now->OnSelect();
    SetRedrawLevel(1);
    return 1;
}

void KGEN_DOC::SelectAll(int on) {
    // Deselecting with nothing selected returns here, which spares a layout and a redraw. The
    // search stops at the first selected node.
    if (!on) {
        bool any = false;
        for (KNODE* n = m_root; n && !any; n = n->Step('n', FALSE))
            if (auto* node = dynamic_cast<DNODE*>(n); node && node->m_selected)
                any = true;
        if (!any)
            return;
    }
    for (KNODE* n = m_root; n; n = n->Step('n', FALSE))
        if (auto* node = dynamic_cast<DNODE*>(n); node && !dynamic_cast<ROOT*>(n))
            node->m_selected = on ? TRUE : FALSE;
    if (!on) {
        m_selectedCount = 0;
        m_selectionMode = 0;
        m_layoutPending = TRUE;
    } else {
        RecountSelected();
    }
    SetRedrawLevel(1);
}

void KGEN_DOC::SetModified(KGEN_DOC* doc, BOOL modified) {
    if (doc)
        doc->SetModified(modified);
}

void KGEN_DOC::AddChangedBox(KGEN_DOC* doc, const WRECT& box) {
    if (doc) {
        doc->m_changedArea.Union(box);
        doc->NoteChange();
    }
}

namespace {
// A letter or shape other than the given one whose look has a shader found by the look's query.
// Letters that are not word characters (spaces, layout controls) paint nothing and do not count;
// nor do nodes of any other kind.
BOOL AnyOtherUses(KGEN_DOC* doc, const DNODE* node, SHADER* (LOOK::*find)() const) {
    if (!doc)
        return FALSE;
    for (KNODE* n = doc->GetRoot(); n; n = n->Step('n', FALSE)) {
        auto* other = dynamic_cast<DNODE*>(n);
        if (!other || other == node || !other->GetLook())
            continue;
        if (auto* letter = dynamic_cast<LETTER*>(other)) {
            if (!IsWordCharacter(letter->GetCode()))
                continue;
        } else if (!dynamic_cast<SHAPE*>(other)) {
            continue;
        }
        if ((other->GetLook()->*find)())
            return TRUE;
    }
    return FALSE;
}
}  // namespace

// Passing the LOOK query as an argument lets the clip and video questions share one walk, which
// stops at the first hit.
BOOL KGEN_DOC::UsesClipShader(KGEN_DOC* doc, const DNODE* node) {
    return AnyOtherUses(doc, node, &LOOK::FindClipShader);
}

BOOL KGEN_DOC::UsesVideoShader(KGEN_DOC* doc, const DNODE* node) {
    return AnyOtherUses(doc, node, &LOOK::FindVideoShader);
}

FIELD* KGEN_DOC::GetField(int n) const { return FindField(m_root, n); }

// Unites the boxes of all fields in the tree, whatever their selected state. Each box is taken
// through its field's world matrix first, so that fields placed differently can be united in one
// space. Without a field the box stays as WRECT's default.
void KGEN_DOC::GetSelectionBounds(WRECT& box) const {
    box = WRECT();
    for (KNODE* k = m_root; k; k = k->Step('n', FALSE)) {
        if (auto* field = dynamic_cast<FIELD*>(k)) {
            WRECT b = field->GetBoxRect();
            D4MATRIX world;
            field->GetWorldMatrix(world);
            b.Transform(world);
            box.Union(b);
        }
    }
}

// Makes the root on demand, so a caller gets a tree even after DropTree. Unlike SetRoot it leaves
// the current object, the focus and the selected count alone.
ROOT* KGEN_DOC::GetRoot() const {
    if (!m_root) {
        m_root = NewRoot();
        m_root->m_doc = const_cast<KGEN_DOC*>(this);
    }
    return m_root;
}

void KGEN_DOC::MoveLayer(LAYER* layer, int n) {
    if (!layer)
        return;
    KPTR<KNODE> current = m_currentObject;
    auto* currentNode = dynamic_cast<DNODE*>(current.Get());
    // Read before the detach, since the selected state is put back by hand once SetCurrentObject
    // has run.
    const BOOL selected = currentNode && currentNode->IsSelected();
    // Between detach and attach the tree no longer holds the layer; this pointer keeps it alive.
    KPTR<LAYER> hold(layer);
    layer->DetachFromDoc(1);
    // Looked up after the detach, so n counts the layers without the moving one. With layers A B C
    // D, moving A to 3 finds D among B C D and attaches beside it with 'l'; moving A to 4 finds no
    // fourth layer and falls to 'e' under the root. An n of 1 or less needs no lookup and takes
    // 'd'.
    LAYER* at = n > 1 ? GetLayerByNumber(this, n) : nullptr;
    if (at)
        at->AttachChild(layer, 'l');
    else
        GetRoot()->AttachChild(layer, n > 1 ? 'e' : 'd');
    layer->Invalidate();
    if (current) {
        // Through the document: the detach handed the focus (where typing goes) and the style to
        // a neighbour, and both follow the current object back.
        SetCurrentObject(current);
        if (currentNode)
            currentNode->m_selected = selected;
        RecountSelected();
    }
}

void KGEN_DOC::SetRoot(ROOT* root, BOOL recount) {
    // Setting the present root again changes nothing, while nullptr goes on to install a fresh
    // empty one.
    if (root && root == m_root)
        return;
    // The new root is held before the old one is released, in case nothing else keeps it alive.
    KPTR<ROOT> keep(root ? root : NewRoot());
    if (auto* current = dynamic_cast<DNODE*>(m_currentObject.Get()))
        current->m_selected = FALSE;
    ReleaseRoot();
    m_root = keep;
    m_root->m_doc = this;
    m_currentObject = m_root.Get();
    m_focusObject = m_root.Get();
    if (recount)
        RecountSelected();
    SetRedrawLevel(1);
}

// Serves two forms of the archive: the full save, and the memory form, which adds the selected
// count, the current object and the cursor offsets at the end. Storing and loading must keep the
// same fields in the same order under the same tests, or everything after the first difference
// would be misread.
void KGEN_DOC::Serialize(CArchive& ar) {
    const BOOL memory = !ARCHIVE::IsFullSave(ar);
    if (ar.IsStoring()) {
        TARSO_DOC::Serialize(ar);
        TarsoSerializeSchema(ar, this, 3);
        m_rollInfo.Serialize(ar);
        ar << static_cast<int32_t>(m_backgroundMode) << static_cast<BYTE>(m_scrollFlags)
           << m_storedOptions << m_pictureFlag << m_optionByte1 << m_optionByte2;
        // Called for its effect: after DropTree there is no root, and this makes one so that a
        // tree is written instead of a null pointer.
        GetRoot();
        m_root.Serialize(ar);
        // A background that is not shown is written as null, and the loading side turns null into
        // the grey KCOLOR. A shader merely kept in mode 1 is therefore not carried over.
        KPTR<SHADER> background = m_backgroundMode == 0 ? m_backgroundShader.Get() : nullptr;
        background.Serialize(ar);
        if (memory) {
            KPTR<DNODE> current = dynamic_cast<DNODE*>(m_currentObject.Get());
            FIELD* field = GetCurrentField(FALSE);
            ar << static_cast<int32_t>(m_selectedCount);
            current.Serialize(ar);
            ar << (field ? field->m_cursorOffset[0] : 0.0) << (field ? field->m_cursorOffset[1] : 0.0);
        }
        ResetScale();
        return;
    }
    // Everything is read before anything of the title changes: a body that cannot be read leaves
    // the title and its header as they were.
    HeaderGuard header(*this);
    const int wasReady = m_ready;
    m_ready = 0;
    ROLLINFO roll(this);
    int32_t mode = 0, options = 0, count = 0;
    BYTE flags = 0, pictureFlag = 0, byte1 = 0, byte2 = 0;
    KPTR<ROOT> loaded;
    KPTR<SHADER> background;
    KPTR<DNODE> current;
    double x = 0, y = 0;
    int schema = 1;
    try {
        TARSO_DOC::Serialize(ar);
        schema = TarsoSerializeSchema(ar, this, 3);
        // The letters read below ask which version wrote them.
        m_storedVersion = schema;
        // Roll data exists from schema 2 on and the options from schema 3 on. A schema 1 body
        // skips both: its options stay at the 0 of the locals, and the title's own roll data is
        // left untouched further down.
        if (schema >= 2)
            roll.Serialize(ar);
        ar >> mode >> flags;
        if (schema >= 3)
            ar >> options >> pictureFlag >> byte1 >> byte2;
        loaded.Serialize(ar);
        background.Serialize(ar);
        if (memory) {
            ar >> count;
            current.Serialize(ar);
            ar >> x >> y;
        }
    } catch (...) {
        // Only m_ready has to be put back by hand here; the values read so far sit in locals, and
        // the header has its guard.
        m_ready = wasReady;
        throw;
    }
    // Reading has succeeded, so the new header may stay. From here on the title takes over the
    // locals.
    header.Keep();
    if (schema >= 2)
        m_rollInfo.TakeValues(roll);
    if (mode != m_backgroundMode) {
        m_backgroundMode = mode;
        AddChangedBox(this, GetCanvasBox());
        SetRedrawLevel(3);
    }
    m_scrollFlags = flags;
    m_storedOptions = options;
    m_pictureFlag = pictureFlag;
    m_optionByte1 = byte1;
    m_optionByte2 = byte2;
    if (m_build < 422 && (IsVerticalScroll() || IsHorizontalScroll()) && m_backgroundMode == 0)
        ResetOffsetTable();
    // A body without a root gets a fresh empty one, so m_root can be used without a test further
    // down.
    if (!loaded || loaded != m_root)
        SetRoot(loaded, FALSE);  // counted once below, after the current object is selected
    if (!background)
        background = new KCOLOR(RGBA{64, 64, 64, 255});
    m_backgroundShader = background;
    // A ramp spreads over a frame, which is set to the canvas in use now instead of being left as
    // it was when the title was written.
    if (auto* ramp = dynamic_cast<RAMP*>(background.Get())) {
        DQUAD frame;
        frame.SetFromRect(CANVAS::Current());
        ramp->SetFrame(frame);
    }
    if (!memory) {
        // A full save names no current object, so one is chosen: the cursor goes to the first
        // letter of the current field, or, without such a field, the first layer becomes current.
        if (FIELD* field = GetCurrentField(FALSE)) {
            field->SetCursorLetter(field->GetFirstLetter(FALSE));
        } else if (LAYER* first = GetLayerByNumber(this, 1)) {
            SetCurrentObject(first);
            SetRedrawLevel(1);
        }
    } else {
        // The test with Contains keeps a node from outside the new tree from becoming the current
        // object.
        if (current && m_root->Contains(current)) {
            SetCurrentObject(current);
            m_focusObject = current.Get();
            current->m_selected = TRUE;
            SetRedrawLevel(1);
        }
        if (x != 0 || y != 0)
            if (FIELD* field = GetCurrentField(FALSE)) {
                // The offsets move the cursor over laid-out text, so a stale layout is brought up
                // to date first.
                if (field->IsLayoutDirty())
                    field->UpdateLayout();
                field->MoveCursorBy(x, y);
            }
    }
    (void)count;
    // Counted afresh from the nodes. The count in the memory form is read only to keep the reading
    // in step with the writing.
    RecountSelected();
    m_ready = 1;
    // GetTickCount runs in milliseconds, so read_timeout is a span in milliseconds from now.
    m_holdOffTick = GetTickCount() + static_cast<DWORD>(GetDebugOptions()->read_timeout);
    ResetScale();
}

// Gives each DNODE its place in the walk and a letter for how it follows the node before: 'h' for
// the first, 'd' below its parent, 'r' right after its sibling, 't' when the walk comes back from
// a deeper branch. A root with layer A, a field in A, and layer B get 0 h, 1 d, 2 d and 3 t.
void KGEN_DOC::NumberNodes() {
    uint32_t number = 0;
    KNODE* previous = nullptr;
    for (KNODE* n = m_root; n; n = n->Step('n', FALSE)) {
        if (auto* node = dynamic_cast<DNODE*>(n)) {
            node->m_number = number;
            node->m_relation = !previous ? 'h' : previous == n->GetParent() ? 'd'
                                              : previous == n->GetPrev()    ? 'r'
                                                                            : 't';
        }
        // Nodes that are not DNODEs take a number as well, so the numbers stored may have gaps.
        number++;
        previous = n;
    }
}

void KGEN_DOC::RecountSelected() {
    int count = 0;
    // The class record tells the nodes apart without a cast (a title's every letter is asked).
    for (KNODE* n = m_root; n; n = n->Step('n', FALSE))
        if (n->IsKindOf(RUNTIME_CLASS(DNODE)) && static_cast<DNODE*>(n)->m_selected)
            count++;
    SetSelectedCount(count);
}

void KGEN_DOC::SetSelectedCount(int count) {
    m_selectedCount = count;
    if (count == 0)
        m_selectionMode = 0;
    m_layoutPending = TRUE;
    SetRedrawLevel(1);
}

void KGEN_DOC::SetBackgroundShader(KGEN_DOC* doc, SHADER* shader, int mode) {
    if (!doc)
        return;
    // Keeps the shader alive for the whole call, also on the paths that never store it in the
    // document.
    KPTR<SHADER> hold(shader);
    // No shader means the background is switched off: the mode becomes 1 and the old shader stays
    // in m_backgroundShader. When it is already off nothing is marked.
    if (!shader) {
        if (doc->m_backgroundMode == 1)
            return;
        doc->m_backgroundMode = 1;
        AddChangedBox(doc, doc->GetCanvasBox());
        doc->MarkBackgroundChange();
        return;
    }
    // An equal shader in the same mode passes through without an undo record or a change. An equal
    // shader in another mode changes the mode alone and leaves at the second test of same.
    const BOOL same = kobj_equal(shader, doc->m_backgroundShader);
    if (!same || mode != doc->m_backgroundMode) {
        // Only the current title gets undo records, and they are made before mode or shader
        // changes, so that they can hold the old state.
        if (doc == FindCurrentKgenDoc()) {
            record_doc_modified(doc);
            record_background_shader();
        }
        if (mode != doc->m_backgroundMode) {
            doc->m_backgroundMode = mode;
            AddChangedBox(doc, doc->GetCanvasBox());
            doc->MarkBackgroundChange();
        }
    }
    if (same)
        return;
    doc->m_backgroundShader = shader;
    if (auto* ramp = dynamic_cast<RAMP*>(shader)) {
        DQUAD frame;
        frame.SetFromRect(doc->GetCanvasBox());
        ramp->SetFrame(frame);
    }
    // In another mode the shader is stored but not seen, so the canvas has no changed box to add.
    if (mode == 0)
        AddChangedBox(doc, doc->GetCanvasBox());
    doc->MarkBackgroundChange();
}

void KGEN_DOC::SetBackgroundMode(int mode) {
    if (mode == m_backgroundMode)
        return;
    m_backgroundMode = mode;
    AddChangedBox(this, GetCanvasBox());
    MarkBackgroundChange();
}

// Takes a TEXTURE, or null to remove the one set; any other shader is refused with 0 and changes
// nothing. The title is redrawn but not marked as modified.
int KGEN_DOC::SetSubBackground(SHADER* texture) {
    if (texture && !dynamic_cast<TEXTURE*>(texture))
        return 0;
    m_subBackground = texture;
    AddChangedBox(this, GetCanvasBox());
    SetRedrawLevel(2);
    return 1;
}

uint32_t KGEN_DOC::GetBackgroundColor() const {
    // Only a plain colour that is shown can answer with one colour. A ramp, a texture, a missing
    // shader or any mode but 0 gives the preference's window colour.
    if (auto* colour = dynamic_cast<KCOLOR*>(m_backgroundShader.Get()); colour && m_backgroundMode == 0)
        return colour->GetRgba().Value();
    return GetPreference()->GetWindowColor();
}

void KGEN_DOC::MarkBackgroundChange() {
    CString name;
    GetDisplayName(name);
    // An empty title without a name whose background is off holds nothing of its own, so the
    // change does not count as a modification. It is still redrawn.
    const BOOL counts = !(IsEmpty() && m_backgroundMode == 1 && name.IsEmpty());
    if (counts)
        m_titleModified = 1;
    m_backgroundModified = counts;
    // While this is set, SetModifiedFlag passes the flag on as given. The base SetModified is
    // named outright because this class's own would also set m_layersModified, though only the
    // background changed.
    m_markingBackground = TRUE;
    TARSO_DOC::SetModified(m_titleModified || counts);
    m_markingBackground = FALSE;
    SetRedrawLevel(3);
    ROLLINFO::Reset(&m_rollInfo);
}

void KGEN_DOC::SetModified(BOOL modified) {
    if (m_sample) {
        // A private sample is never saved, named or shown in the frame: a change only asks for a
        // redraw, without walking the tree to learn whether it is empty or updating the frame.
        m_titleModified = m_layersModified = modified ? 1 : 0;
        if (!modified)
            m_backgroundModified = 0;
        SetRedrawLevel(3);
        if (modified)
            ROLLINFO::Reset(&m_rollInfo);
        return;
    }
    CString name;
    GetDisplayName(name);
    // A title with no content, no shown background and no name cannot become modified: the request
    // is turned into FALSE before any flag is set.
    if (IsEmpty() && m_backgroundMode != 0 && name.IsEmpty())
        modified = FALSE;
    m_titleModified = modified ? 1 : 0;
    m_layersModified = m_titleModified;
    if (!modified)
        m_backgroundModified = 0;
    TARSO_DOC::SetModified(modified);
    SetRedrawLevel(3);
    if (modified)
        ROLLINFO::Reset(&m_rollInfo);
}

void KGEN_DOC::SetModifiedFlag(BOOL modified) {
    // A background change being marked decides the flag itself.
    TARSO_DOC::SetModifiedFlag(m_markingBackground ? modified : (modified || m_titleModified) && modified);
}

void KGEN_DOC::UpdateTitle() {
    // A private sample (a button's or the browser's letters) has no window title to keep.
    if (!m_ready || m_sample)
        return;
    TARSO_DOC::UpdateTitle();
    TARSO_FRAME* main = GetMainFrame();
    if (FindCurrentKgenDoc() != this || !main || !main->GetSafeHwnd())
        return;
    CWinApp* app = AfxGetApp();
    // Builds the program name, then the title's name, then a star while there are changes: program
    // P with the modified title Intro reads "P - Intro*".
    CString text = app && app->m_pszAppName ? app->m_pszAppName : "";
    CString name;
    GetDisplayName(name);
    if (!name.IsEmpty())
        text += " - " + name;
    if (IsModified())
        text += "*";
    CString shown;
    main->GetWindowText(shown);
    // Set only when it differs, so repeated calls do not redraw an unchanged caption.
    if (shown != text)
        main->SetWindowText(text);
}

void KGEN_DOC::GetNewDocTitle(CString& text) {
    text.Empty();
    CHANNEL_MANAGER::FormatChannelCaption(this, text);
    if (text.IsEmpty())
        TARSO_DOC::GetNewDocTitle(text);
}

CRect KGEN_DOC::GetFrameRect() { return GetLayoutList()->m_graphicRect; }

BOOL KGEN_DOC::ActivateAsChannel() {
    if (!ActivateFrame())
        return FALSE;
    GetChannelManager()->SetChannelDoc(this);
    return TRUE;
}

void KGEN_DOC::SetRaster(const RASTER& raster, int fitType) {
    // Read before the base call, which takes over the new raster.
    const double before = m_raster.aspect;
    TARSO_DOC::SetRaster(raster, fitType);
    // The layers are refitted only when the aspect really changes, and an aspect of zero or less
    // gives no ratio to scale by.
    if (before == raster.aspect || before <= 0 || raster.aspect <= 0)
        return;
    // A ramp background keeps spanning the canvas, which took the new aspect.
    if (auto* ramp = dynamic_cast<RAMP*>(m_backgroundShader.Get())) {
        DQUAD frame;
        frame.SetFromRect(GetCanvasBox());
        ramp->SetFrame(frame);
        ramp->m_stamp = 0;
    }
    double first = 1, second = 1;
    FitScale(before, raster.aspect, fitType, &first, &second);
    for (KNODE* n = m_root; n; n = n->Step('n', FALSE))
        if (auto* layer = dynamic_cast<LAYER*>(n)) {
            // A transform shared with other nodes is copied before it is scaled.
            TFORM* slot = layer->GetTform(TRUE);
            if (slot->GetCount() > 1) {
                KPTR<TFORM> copy(static_cast<TFORM*>(slot->Dup()));
                layer->SetTform(copy);
                slot = copy;
            }
            slot->Scale(K_NOVAL_REAL, first, second, K_NOVAL_REAL, 1);
        }
    // A second walk, begun once all layers are scaled, because a node's geometry builds on the
    // transforms above it.
    for (KNODE* n = m_root; n; n = n->Step('n', FALSE))
        if (auto* node = dynamic_cast<DNODE*>(n))
            node->UpdateGeometry();
}

// Strings together the type names of the layers from number 1 up, each cut to 20 characters plus a
// space, until the text passes 50. Three names of full length give 21, 42, 63 and stop there; the
// text can reach 71 at most.
void KGEN_DOC::GetAutoTitle(CString& text) {
    text.Empty();
    for (int n = 1;; n++) {
        LAYER* layer = GetLayerByNumber(this, n);
        if (!layer)
            break;
        text += layer->GetTypeName().Left(20);
        text += " ";
        if (text.GetLength() > 50)
            break;
    }
}

SHADER* KGEN_DOC::GetBackgroundShader() const { return m_backgroundShader; }

void SetCurrentKgenDoc(KGEN_DOC* doc) {
    const BOOL changed = doc != g_current;
    // Assigned before UpdateTitle, which touches the main window only for the title that is
    // current.
    g_current = doc;
    // The main window names the current title.
    if (changed && doc)
        doc->UpdateTitle();
}

KGEN_DOC* FindCurrentKgenDoc() { return g_current; }

// Unlike FindCurrentKgenDoc this may bring a title into being, and it can still answer null, so
// callers have to test the result.
KGEN_DOC* GetCurrentKgenDoc() {
    if (KGEN_DOC* current = FindCurrentKgenDoc())
        return current;
    // None yet: the program title of the channel, made when it is missing, once the program has
    // started (the editor link is ready from the end of start-up on) and never while it closes.
    DOC_MANAGER* docs = GetDocManager();
    INSYNC* link = GetInsync();
    if (!docs || !docs->GetTemplate(1) || !link || !link->IsReady() || TARSO_APP::IsClosing())
        return nullptr;
    KGEN_DOC* program = GetChannelManager()->GetProgramDoc();
    // Looked up a second time because GetProgramDoc may itself have made a title current; that one
    // is not replaced.
    if (program && !FindCurrentKgenDoc())
        SetCurrentKgenDoc(program);
    return FindCurrentKgenDoc();
}

void KGEN_DOC::UpdateNodes() {
    // Levels 0 and 1 need no work on the nodes; the walk starts at level 2.
    if (m_redrawLevel <= 1)
        return;
    // Pre-order, parents before their children, whose world places build on them; each node
    // brings its geometry and the frames of its spreading shaders up to date.
    for (KNODE* n = GetRoot(); n; n = n->Step('n', FALSE))
        if (auto* d = dynamic_cast<DNODE*>(n))
            d->UpdateDetails();
    // The nodes are now up to date, so the level is dropped by hand and only the redraw of level 1
    // is asked for again.
    m_redrawLevel = 0;
    SetRedrawLevel(1);
}

void KGEN_DOC::InvalidateAllGraphics() {
    DOC_ITERATOR titles(1, 0, CHANNEL_ANY, FALSE, "");
    while (auto* doc = dynamic_cast<KGEN_DOC*>(titles.Next())) {
        AddChangedBox(doc, CANVAS::Current());
        // Level 2 is the lowest at which UpdateNodes walks the tree, so the nodes' details are
        // renewed along with the picture.
        doc->SetRedrawLevel(2);
    }
}

void KGEN_DOC::RefreshAllGraphics() {
    DOC_ITERATOR titles(1, 0, CHANNEL_ANY, FALSE, "");
    while (auto* doc = dynamic_cast<KGEN_DOC*>(titles.Next())) {
        if (!doc->GetRoot())
            doc->SetRoot(nullptr);
        doc->SetRedrawLevel(3);
        doc->SetRedrawLevel(1);
        for (KNODE* n = doc->GetRoot(); n; n = n->Step('n', FALSE))
            if (auto* node = dynamic_cast<DNODE*>(n))
                node->ClearMarkers();
    }
}

void KGEN_DOC::UpdateAllGraphicViews(int setting) {
    DOC_ITERATOR titles(1, 0, CHANNEL_ANY, FALSE, "");
    while (auto* doc = dynamic_cast<KGEN_DOC*>(titles.Next())) {
        POSITION pos = doc->GetFirstViewPosition();
        // GetNextView moves pos on by itself and makes it null after the last view; views of
        // another class are passed over.
        while (pos)
            if (auto* view = dynamic_cast<KGEN_VIEW*>(doc->GetNextView(pos)))
                view->SetRenderMode(setting);
    }
}

// A title counts as empty with at most one field and one plain LETTER of code 10, a line feed. A
// second field, a node of another kind, a class derived from LETTER or any other code makes it
// filled: a single "A", code 65, is enough.
BOOL KGEN_DOC::IsEmpty() const {
    if (!m_root)
        return TRUE;
    BOOL fieldSeen = FALSE, letterSeen = FALSE;
    for (KNODE* n = m_root; n; n = n->Step('n', FALSE)) {
        if (dynamic_cast<ROOT*>(n))
            continue;
        if (dynamic_cast<FIELD*>(n)) {
            if (fieldSeen)
                return FALSE;
            fieldSeen = TRUE;
            continue;
        }
        auto* letter = dynamic_cast<LETTER*>(n);
        if (!letter || letter->GetRuntimeClass() != RUNTIME_CLASS(LETTER) || letter->GetCode() != 10 || letterSeen)
            return FALSE;
        letterSeen = TRUE;
        if (std::fabs(letter->m_ty) > 1e-6)
            return FALSE;
        FIELD* field = letter->GetField();
        // A line feed whose leading differs from its field's is content too. Where either font is
        // missing the comparison is left out.
        if (letter->GetFont() && field && field->GetFont() &&
            std::fabs(letter->GetFont()->m_leading - field->GetFont()->m_leading) > 1e-6)
            return FALSE;
    }
    return TRUE;
}

// Gives the current title a font and look while it is still empty; once it has content, or when
// another title is passed, nothing happens.
void KGEN_DOC::ApplyStyle(KGEN_DOC* doc, FONT* font, LOOK* look) {
    if (!doc || doc != FindCurrentKgenDoc() || !doc->IsEmpty())
        return;
    FIELD* field = doc->GetCurrentField(FALSE);
    if (!field)
        return;
    // Each of the four assignments below is skipped when the value is already equal. Otherwise
    // Checkpoint comes first, while the old value is in place, and Changed last.
    if (!kobj_equal(field->GetFont(), font)) {
        field->Checkpoint();
        field->SetFont(font);
        field->Changed();
    }
    if (!kobj_equal(field->GetLook(), look)) {
        field->Checkpoint();
        field->AssignLook(look);
        field->Changed();
    }
    // The line feed carries a font and look of its own and must follow the field: left with a
    // different leading, it would make IsEmpty answer FALSE and the next style would be refused.
    LETTER* letter = field->GetFirstLetter(FALSE);
    if (!letter)
        return;
    if (!kobj_equal(letter->GetFont(), font)) {
        letter->Checkpoint();
        letter->SetFont(font);
        letter->Changed();
    }
    if (!kobj_equal(letter->GetLook(), look)) {
        letter->Checkpoint();
        letter->AssignLook(look);
        letter->Changed();
    }
    // DeleteContents calls RestoreStyle on this same style document when the current title is
    // cleared.
    if (STYLE_DOC* style = GetStyleDoc(0))
        style->SaveStyle();
}
