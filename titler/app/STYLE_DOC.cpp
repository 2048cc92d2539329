/*
 * Holds one font and one look as the style being worked on and carries their changes to the
 * current title document. An edit command calls PrepareEdit, changes the document's own copy
 * through cmd_edit or directly, and hands the changed object to ApplyEdit, which updates the
 * views, the title and its selection. Dialog code gets to the same commands through the perform
 * and run functions at the end. The setters take copies of what they are given, and a missing font
 * or look is filled from the presets on demand. One document is reachable through g_styleDoc.
 */
#include "app/STYLE_DOC.h"

#include "app/LAYOUT_LIST.h"

#include <algorithm>
#include <optional>
#include <cmath>

#include "app/DOC_MANAGER.h"
#include "app/PREFERENCE.h"
#include "app/PRESETS_DOC.h"
#include "app/TarsoSerializeSchema.h"
#include "app/TarsoSysvars.h"
#include "lang/ARCHIVE.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "lang/KBindings.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "render/GLYPH_MGR.h"
#include "render/KGEN_DOC.h"
#include "render/SHADER.h"
#include "scene/DETAIL.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LAYER.h"
#include "scene/LETTER.h"
#include "scene/LETTER_STYLE_CHECKPOINT_ITEM.h"

IMPLEMENT_SERIAL(STYLE_DOC, TARSO_DOC, 1)

namespace {

#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

// The first document constructed claims this pointer; a later one leaves it alone, and the
// destructor clears it only for the document that holds it.
STYLE_DOC* g_styleDoc = nullptr;

FONT* CloneStyleFont(const FONT* font) { return static_cast<FONT*>(KOBJ::CallDup(font)); }

}  // namespace

STYLE_DOC::STYLE_DOC() {
    // The same type number GetStyleDoc hands to the document manager.
    m_docType = 3;
    if (!g_styleDoc)
        g_styleDoc = this;
}

STYLE_DOC::~STYLE_DOC() {
    if (g_styleDoc == this)
        g_styleDoc = nullptr;
}

// Mode 0 only looks. Any other mode asks the document manager for a document, whose constructor
// sets g_styleDoc; the result can still be null, so callers must test it.
STYLE_DOC* GetStyleDoc(int mode) {
    if (!g_styleDoc && mode)
        GetDocManager()->FindDoc(3, mode);
    return g_styleDoc;
}

// ---- the document ----------------------------------------------------------------------------

void STYLE_DOC::Serialize(CArchive& ar) {
    // Made for loading only. Keep is reached after the last read has succeeded, so an exception on
    // the way destroys the guard without it.
    std::optional<HeaderGuard> header;
    if (ar.IsLoading())
        header.emplace(*this);
    TARSO_DOC::Serialize(ar);
    TarsoSerializeSchema(ar, this, 1);
    const BOOL fullSave = ARCHIVE::IsFullSave(ar) != 0;
    if (ar.IsStoring()) {
        m_font.Serialize(ar);
        m_look.Serialize(ar);
        ar << static_cast<BYTE>(m_hasGlyphs);
        // Loading must mirror this order: font, look, glyph byte, then the detail index unless it
        // is a full save. A full load has no index to read and starts at detail 0.
        if (!fullSave)
            ar << static_cast<int32_t>(m_currentDetail);
        ResetScale();
        return;
    }
    // Read into locals first, so a read that throws leaves the document's font and look as they
    // were.
    KPTR<FONT> font;
    KPTR<LOOK> look;
    font.Serialize(ar);
    look.Serialize(ar);
    BYTE hasGlyphs = 0;
    ar >> hasGlyphs;
    int32_t current = 0;
    // The font remembers the style file it came from.
    if (font && ARCHIVE::GetTarsoDoc(ar))
        font->m_name = GetPathName();
    if (fullSave) {
        if (font) {
            // The font points at the look just while its glyphs are added. Both the normal and the
            // throwing path set the pointer back to null.
            font->m_look = look.Get();
            try {
                GetGlyphMgr()->AddStyleGlyphs(ar, font, hasGlyphs);
            } catch (...) {
                font->m_look = nullptr;
                throw;
            }
            font->m_look = nullptr;
        }
    } else {
        ar >> current;
    }
    header->Keep();
    m_font = font;
    m_look = look;
    m_hasGlyphs = hasGlyphs;
    // A stored index may not fit the look: 7 with three details becomes 2, and a look without
    // details gives 0.
    m_currentDetail = std::clamp<int>(current, 0, std::max(0, LOOK::GetDetailCount(m_look) - 1));
    ResetScale();
}

// Also drops the saved and previous styles and the lock, so nothing of the old document reaches
// the next one. After this GetFont and GetLook fill from the presets again.
void STYLE_DOC::DeleteContents() {
    m_font = nullptr;
    m_look = nullptr;
    m_currentDetail = 0;
    m_hasGlyphs = 0;
    m_savedFont = nullptr;
    m_savedLook = nullptr;
    m_previousFont = nullptr;
    m_previousLook = nullptr;
    m_locked = 0;
    TARSO_DOC::DeleteContents();
}

BOOL STYLE_DOC::OnNewDocument() {
    if (!TARSO_DOC::OnNewDocument())
        return FALSE;
    KPTR<FONT> font = tarso_make_default<FONT>("font");
    KPTR<LOOK> look = tarso_make_default<LOOK>("look");
    SetStyle(font, look);
    // Has an effect only if one of the defaults could not be made.
    FillFromPreset();
    SetCurrentDetail(m_currentDetail);
    KGEN_DOC::SetSelectedLook(FindCurrentKgenDoc(), m_font, m_look, 0);
    return TRUE;
}

BOOL STYLE_DOC::SaveToFile(const char*, BOOL) { return FALSE; }

void STYLE_DOC::OnFileNew() { debug_printf("STYLE_DOC::OnFileNew()\n"); }

// Without a title document the text is left untouched. A current object that is no layer gets the
// base class's title. A layer gives its class name, replaced by a string resource for the three
// kinds in the table; other kinds keep the class name.
void STYLE_DOC::GetNewDocTitle(CString& text) {
    KGEN_DOC* title = FindCurrentKgenDoc();
    if (!title)
        return;
    auto* layer = dynamic_cast<LAYER*>(title->GetCurrentObject());
    if (!layer) {
        TARSO_DOC::GetNewDocTitle(text);
        return;
    }
    text = layer->GetClassName();
    const struct {
        const char* kind;
        UINT id;
    } names[] = {{"Field", 2131}, {"Ellipse", 2132}, {"Rectangle", 2133}};
    for (const auto& n : names)
        if (text.CompareNoCase(n.kind) == 0)
            load_string(text, n.id);
}

// ---- details ---------------------------------------------------------------------------------------

SHADER* STYLE_DOC::GetCurrentDetailShader() {
    DETAIL* detail = GetCurrentDetail();
    return detail ? detail->GetShader() : nullptr;
}

void STYLE_DOC::GetCurrentDetailKind(CString& text) {
    DETAIL* detail = GetCurrentDetail();
    text = detail ? detail->GetClassName() : CString();
    text.MakeLower();
}

// Goes through a detail_edit command text instead of setting the shader directly, so the change
// takes the same prepare and apply steps as a typed command. An equal shader runs no command.
void STYLE_DOC::SetCurrentDetailShader(SHADER* shader) {
    DETAIL* detail = GetCurrentDetail();
    if (!shader || !detail || kobj_equal(detail->GetShader(), shader))
        return;
    CString text = kobj_action_text_simple(shader);
    str_unmark_breaks(text);
    CString params;
    params.Format("shader=(%s)", static_cast<LPCSTR>(text));
    run_detail_edit(params);
}

// Negative indexes are ignored, larger ones stop at the last detail: 9 with four details selects
// 3. The document is recorded before the index changes.
void STYLE_DOC::SetCurrentDetail(int index) {
    if (index < 0)
        return;
    record_saved_doc(this);
    m_currentDetail = std::min(index, std::max(0, LOOK::GetDetailCount(m_look) - 1));
}

// Goes through GetLook, so asking for a detail can fill an empty look from the presets. Null for
// an index out of range.
DETAIL* STYLE_DOC::GetDetail(int index) {
    LOOK* look = GetLook();
    return look && index >= 0 && index < LOOK::GetDetailCount(look) ? look->GetDetail(index) : nullptr;
}

int STYLE_DOC::SetDetailShader(uint32_t kind, SHADER* shader) {
    PrepareEdit();
    if (!m_look)
        return 0;
    // PrepareEdit has already given the document its own look, so this change does not show in the
    // previous one.
    if (DETAIL* detail = m_look->SetDetailShader(kind, shader)) {
        const int index = m_look->IndexOfDetail(detail);
        if (index >= 0)
            SetCurrentDetail(index);
    }
    return ApplyEdit(m_look, 0);
}

// ---- the style -------------------------------------------------------------------------------

FONT* STYLE_DOC::GetFont() {
    // Still null afterwards when no presets document is open, as FillFromPreset then does nothing.
    if (!m_font)
        FillFromPreset();
    return m_font;
}

LOOK* STYLE_DOC::GetLook() {
    if (!m_look)
        FillFromPreset();
    return m_look;
}

// Fills only the missing half and leaves the other as it is. The look is cloned, while the font is
// taken just as the presets document returns it.
void STYLE_DOC::FillFromPreset() {
    PRESETS_DOC* presets = GetPresetsDoc(0);
    if (!presets)
        return;
    if (!m_font)
        m_font = PRESETS_DOC::GetPresetFont(presets, 1);
    if (!m_look)
        m_look = LOOK::Clone(PRESETS_DOC::GetPresetLook(presets, 1));
}

void STYLE_DOC::TakeFont(FONT* font) {
    if (m_font)
        m_font->RefreshTypeface();
    m_font = CloneStyleFont(font);
    // The style file the font came from names the document; neither title nor recent files.
    m_strPathName = m_font ? m_font->m_name : CString();
}

void STYLE_DOC::TakeLook(LOOK* look) {
    m_look = LOOK::Clone(look);
    // The new look may have fewer details: index 5 with three details becomes 2.
    m_currentDetail = std::min(m_currentDetail, std::max(0, LOOK::GetDetailCount(m_look) - 1));
}

// Null just empties the font: nothing is filled in or applied, and the next GetFont takes the
// preset. The test compares pointers, so an equal font in another object is still taken.
void STYLE_DOC::SetFont(FONT* font) {
    if (font == m_font)
        return;
    record_saved_doc(this);
    if (!font) {
        m_font = nullptr;
        return;
    }
    TakeFont(font);
    FillFromPreset();
    UpdateAndApply();
}

void STYLE_DOC::SetLook(LOOK* look) {
    if (look == m_look)
        return;
    record_saved_doc(this);
    if (!look) {
        m_look = nullptr;
        return;
    }
    TakeLook(look);
    FillFromPreset();
    UpdateAndApply();
}

// Both halves are in place before the single UpdateAndApply, so the title never gets the new font
// with the old look. A null half is cleared and then filled from the preset when the other half is
// given; two nulls leave both empty and the title untouched.
void STYLE_DOC::SetStyle(FONT* font, LOOK* look) {
    if (font == m_font && look == m_look)
        return;
    record_saved_doc(this);
    if (font != m_font) {
        if (font)
            TakeFont(font);
        else
            m_font = nullptr;
    }
    if (look != m_look) {
        if (look)
            TakeLook(look);
        else
            m_look = nullptr;
    }
    if (!font && !look)
        return;
    FillFromPreset();
    UpdateAndApply();
}

void STYLE_DOC::UpdateAndApply() {
    FONT* font = GetFont();
    LOOK* look = GetLook();
    // The document counts as modified while its font has no glyphs for this look.
    SetModified(!font || !font->HasStyleGlyphs(look));
    KGEN_DOC::ApplyStyle(FindCurrentKgenDoc(), font, look);
}

// ---- edits -----------------------------------------------------------------------------------------

void STYLE_DOC::PrepareEdit() {
    // The order matters. The empty halves are filled first, then the previous references are
    // taken, which makes both objects shared, and MakeUnique then gives the edit objects of its
    // own. The old ones stay intact for the size comparison in ApplyEdit. Pointers fetched before
    // this call may belong to the previous style, so callers fetch theirs afterwards.
    record_saved_doc(this);
    GetFont();
    GetLook();
    m_previousFont = m_font;
    m_previousLook = m_look;
    KOBJ::MakeUnique(m_font.Slot());
    KOBJ::MakeUnique(m_look.Slot());
}

// The object tells what was edited: the document's font, its look, or a detail or shader inside
// that look, which counts as a look change. It must be the document's present object; a pointer
// from before PrepareEdit matches nothing. Returns 0 then and for null, after the views were
// updated, otherwise 1.
int STYLE_DOC::ApplyEdit(KOBJ* object, int toSelection) {
    UpdateAllViews(nullptr);
    const BOOL fontChanged = object && object == m_font.Get();
    BOOL lookChanged = FALSE;
    if (object && m_look) {
        lookChanged = object == m_look.Get();
        for (int i = 0; !lookChanged && i < LOOK::GetDetailCount(m_look); i++) {
            DETAIL* detail = m_look->GetDetail(i);
            lookChanged = object == detail || (detail && object == detail->GetShader());
        }
    }
    // The edit may have changed the details, so they are analysed again before the look is
    // applied.
    if (lookChanged)
        m_look->AnalyzeDetails(FALSE);
    if (!fontChanged && !lookChanged)
        return 0;
    // Kept over the apply steps and set again at the end, where SetCurrentDetail limits it to the
    // details there are.
    const int detail = m_currentDetail;
    UpdateAndApply();
    int applied = 0;
    KGEN_DOC* title = FindCurrentKgenDoc();
    if (toSelection && title && title->HasSelection()) {
        // The style is saved when letters are selected, so RestoreStyle can bring it back once the
        // selection is gone.
        if (dynamic_cast<LETTER*>(title->GetFirstSelected()))
            SaveStyle();
        // 1 only when both fonts exist and the edit left the size alone: from 24 to 24 gives 1,
        // from 24 to 30 gives 0.
        const int sameSize = m_previousFont && m_font && m_previousFont->m_size == m_font->m_size;
        applied = KGEN_DOC::SetSelectedLook(title, fontChanged ? m_font.Get() : nullptr,
                                            lookChanged ? m_look.Get() : nullptr, sameSize);
    }
    // No selected object took the edit, so it lives only in this document. The lock keeps
    // auto-select in TakeStyleFromSelection from replacing it while nothing is selected.
    if (!applied)
        m_locked = 1;
    SetCurrentDetail(detail);
    return 1;
}

// ---- the saved style and the selection -----------------------------------------------------------

void STYLE_DOC::SaveStyle() {
    // Comes before the assignments, while the earlier saved pair is still in place.
    CheckpointLetterStyles(this);
    m_savedFont = GetFont();
    m_savedLook = GetLook();
}

void STYLE_DOC::SetSavedFont(FONT* font) { m_savedFont = font; }
void STYLE_DOC::SetSavedLook(LOOK* look) { m_savedLook = look; }

void STYLE_DOC::RestoreStyle() {
    // Local references keep both objects alive should the setters change the saved ones. If one
    // half is missing, the current one stays; if both are, nothing happens.
    KPTR<FONT> font = m_savedFont;
    KPTR<LOOK> look = m_savedLook;
    if (font && look)
        SetStyle(font, look);
    else if (font)
        SetFont(font);
    else if (look)
        SetLook(look);
}

void STYLE_DOC::TakeStyleFromSelection() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    FIELD* field = doc ? doc->GetCurrentField(FALSE) : nullptr;
    // A real selection counts even when the style is locked; auto-select alone counts only while
    // it is not. With auto-select on, the lock at 1 and nothing selected, the saved style returns.
    if (field && ((GetPreference()->m_autoSelect && !m_locked) || doc->HasSelection())) {
        if (LETTER* first = field->GetFirstSelectedLetter())
            SetStyle(first->GetFont(), first->GetLook());
        // Reached also when the field has no selected letter; the current style then stays and
        // nothing is restored.
        return;
    }
    RestoreStyle();
}

// ---- font attributes -----------------------------------------------------------------------------

FONT* STYLE_DOC::PrepareFontAttribute() {
    // The short form of PrepareEdit for a single attribute: the look and the previous style are
    // not touched. Null when no font could be filled in, which the setters test.
    record_saved_doc(this);
    GetFont();
    KOBJ::MakeUnique(m_font.Slot());
    return m_font;
}

void STYLE_DOC::SetBold(int flag) {
    if (FONT* font = PrepareFontAttribute())
        font->SetBold(flag);
}

void STYLE_DOC::SetItalic(int flag) {
    if (FONT* font = PrepareFontAttribute())
        font->SetItalic(flag);
}

void STYLE_DOC::SetSmallCap(int flag) {
    if (FONT* font = PrepareFontAttribute())
        font->SetSmallCap(flag);
}

// With a selection the choice goes to its nodes by font_change; otherwise it becomes the
// parameters of a font_edit on this document. An empty name or a size of 0 means unchanged, so a
// name with size 0 sends just the typeface, and neither sends no command.
void STYLE_DOC::ApplyFontChoice(const char* name, double size) {
    KGEN_DOC* title = FindCurrentKgenDoc();
    if (title && title->HasSelection()) {
        perform_font_change(PA_USER, name, size);
        return;
    }
    CString params;
    if (name && *name) {
        CString quoted;
        str_quote(quoted, name);
        params += "typeface=" + quoted + " ";
    }
    if (size != 0) {
        CString number;
        format_double_text(number, size);
        params += "size=" + number + " ";
    }
    if (!params.IsEmpty())
        run_font_edit(params);
}

// ---- the commands ----------------------------------------------------------------------------------

namespace {

// The style document (a hidden one is opened when there is none), or the error of a command
// that needs one.
STYLE_DOC* StyleDocFor(const void* routine) {
    STYLE_DOC* doc = GetStyleDoc(3);
    if (!doc)
        k_command_error(routine, "There is no style document");
    return doc;
}

void RunStyleText(const char* format, const char* params) {
    CString text;
    text.Format(format, params ? params : "");
    execute_command_text(text);
}

int cmd_layer_edit_wrapper(KVAL*, int n) { return cmd_layer_edit(n); }
int cmd_font_edit_wrapper(KVAL*, int n) { return cmd_font_edit(n); }
int cmd_look_edit_wrapper(KVAL*, int n) { return cmd_look_edit(n); }
int cmd_font_change_wrapper(KVAL* a, int) {
    // The result overwrites the first argument, which is possible because the command has finished
    // with the name by then.
    kval_set_int(cmd_font_change(kval_string(&a[0]), kval_double(&a[1])), &a[0]);
    return 0;
}
int cmd_look_replace_wrapper(KVAL* a, int) { return cmd_look_replace(dynamic_cast<LOOK*>(k_object(&a[0]))); }
int cmd_detail_set_wrapper(KVAL* a, int) { return cmd_detail_set(kval_int(&a[0])); }
int cmd_detail_edit_wrapper(KVAL* a, int n) { return cmd_detail_edit(kval_int(&a[0]), n); }
int cmd_detail_insert_wrapper(KVAL* a, int) {
    KOBJ* object = k_object(&a[0]);
    auto* detail = dynamic_cast<DETAIL*>(object);
    // The cast gives null both for a missing object and for one of another class, so both end in
    // this error.
    if (!detail)
        k_param_error(ROUTINE(cmd_detail_insert), 0, "Not a detail");
    return cmd_detail_insert(detail, kval_int(&a[1]));
}
int cmd_detail_delete_wrapper(KVAL* a, int) { return cmd_detail_delete(kval_int(&a[0])); }

// Each row ties a command name to its wrapper and to the routine address. The perform functions
// and the error calls name a command by that same address, so it must match here. The row of nulls
// ends the table.
const K_BINDING kStyleBindings[] = {
    {"layer_edit", cmd_layer_edit_wrapper, ROUTINE(cmd_layer_edit), nullptr},
    {"font_change", cmd_font_change_wrapper, ROUTINE(cmd_font_change), nullptr},
    {"font_edit", cmd_font_edit_wrapper, ROUTINE(cmd_font_edit), nullptr},
    {"look_replace", cmd_look_replace_wrapper, ROUTINE(cmd_look_replace), nullptr},
    {"look_edit", cmd_look_edit_wrapper, ROUTINE(cmd_look_edit), nullptr},
    {"detail_set", cmd_detail_set_wrapper, ROUTINE(cmd_detail_set), nullptr},
    {"detail_edit", cmd_detail_edit_wrapper, ROUTINE(cmd_detail_edit), nullptr},
    {"detail_insert", cmd_detail_insert_wrapper, ROUTINE(cmd_detail_insert), nullptr},
    {"detail_delete", cmd_detail_delete_wrapper, ROUTINE(cmd_detail_delete), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

int cmd_layer_edit(int) {
    KGEN_DOC* title = GetCurrentKgenDoc();
    LAYER* layer = title ? GetCurrentLayer(title) : nullptr;
    if (!layer)
        return 0;
    // The checkpoint comes before the layer is unshared or edited, so it sees the old state;
    // Changed follows once the new values are in.
    layer->Checkpoint();
    layer->Unshare();
    cmd_edit(layer, 0, 0, 0, 0, nullptr, 0);
    layer->Changed();
    return 1;
}

int cmd_font_change(const char* name, double size) {
    KGEN_DOC* title = GetCurrentKgenDoc();
    if (!title || !title->HasSelection())
        return 0;
    const CString typeface = name ? name : "";
    title->ForEachInScope(31, [&](DNODE* node) {
        auto* letter = dynamic_cast<LETTER*>(node);
        auto* field = dynamic_cast<FIELD*>(node);
        FONT* font = letter ? letter->GetFont() : field ? field->GetFont() : nullptr;
        if (!font)
            return;
        const BOOL newName = !typeface.IsEmpty() && typeface != font->m_typeface;
        const BOOL newSize = size != 0 && std::fabs(size - font->m_size) > 1e-6;
        // Nodes that already have the face and size are left before Checkpoint, so they are
        // neither recorded nor marked changed. Sizes closer than 0.000001 count as equal.
        if (!newName && !newSize)
            return;
        node->Checkpoint();
        // A font other nodes share is not changed under them.
        if (letter) {
            font = letter->PrivateFont();
        } else if (font->GetCount() > 1) {
            // The field must hold the clone once own goes out of scope, since font is a plain
            // pointer that is used further down.
            KPTR<FONT> own = CloneStyleFont(font);
            field->SetFont(own);
            font = own;
        }
        if (newName)
            font->SetTypefaceName(typeface);
        if (newSize)
            font->SetSize(size);
        // A letter's new size or face moves the letters after it: its field lays out again.
        if (letter)
            letter->LetterChanged();
        node->Changed();
    });
    return 1;
}

int cmd_font_edit(int) {
    STYLE_DOC* doc = StyleDocFor(ROUTINE(cmd_font_edit));
    // Must come before GetFont, so that cmd_edit writes into the document's own copy.
    doc->PrepareEdit();
    cmd_edit(doc->GetFont(), 0, 0, 0, 0, nullptr, 0);
    doc->ApplyEdit(doc->GetFont(), 1);
    return 0;
}

int cmd_look_replace(LOOK* look) {
    STYLE_DOC* doc = StyleDocFor(ROUTINE(cmd_look_replace));
    doc->PrepareEdit();
    // SetLook stores a clone, so ApplyEdit is given the document's look; the argument itself would
    // match nothing. A null look empties the slot, and GetLook then fills it from the preset.
    doc->SetLook(look);
    doc->ApplyEdit(doc->GetLook(), 1);
    return 0;
}

int cmd_look_edit(int) {
    STYLE_DOC* doc = StyleDocFor(ROUTINE(cmd_look_edit));
    doc->PrepareEdit();
    cmd_edit(doc->GetLook(), 0, 0, 0, 0, nullptr, 0);
    doc->ApplyEdit(doc->GetLook(), 1);
    return 0;
}

int cmd_detail_set(int index) {
    // Positions in the commands count from 1. Position 0 becomes -1, which SetCurrentDetail
    // ignores.
    StyleDocFor(ROUTINE(cmd_detail_set))->SetCurrentDetail(index - 1);
    return 0;
}

int cmd_detail_edit(int index, int) {
    STYLE_DOC* doc = StyleDocFor(ROUTINE(cmd_detail_edit));
    doc->PrepareEdit();
    // Looked up after PrepareEdit, because a detail fetched earlier could belong to the previous
    // look.
    DETAIL* detail = doc->GetDetail(index - 1);
    if (!detail)
        k_param_error(ROUTINE(cmd_detail_edit), 0, "No detail at position %d", index);
    cmd_edit(detail, 0, 0, 0, 0, nullptr, 0);
    doc->ApplyEdit(detail, 1);
    return 0;
}

int cmd_detail_insert(DETAIL* detail, int index) {
    STYLE_DOC* doc = StyleDocFor(ROUTINE(cmd_detail_insert));
    doc->PrepareEdit();
    LOOK* look = doc->GetLook();
    // With three details, position 1 inserts at 0 and position 9 at 3, behind the last.
    const int at = std::clamp(index - 1, 0, LOOK::GetDetailCount(look));
    look->InsertDetail(detail, at);
    // Follows the insertion, since the index of an appended detail is in range only with the new
    // count.
    doc->SetCurrentDetail(at);
    doc->ApplyEdit(look, 1);
    return 0;
}

int cmd_detail_delete(int index) {
    STYLE_DOC* doc = StyleDocFor(ROUTINE(cmd_detail_delete));
    doc->PrepareEdit();
    LOOK* look = doc->GetLook();
    look->RemoveDetailAt(index - 1);
    // Selects the detail that moved into the gap. Deleting position 3 of 3 asks for index 2, which
    // is cut to 1, the new last one.
    doc->SetCurrentDetail(std::max(0, index - 1));
    doc->ApplyEdit(look, 1);
    return 0;
}

// The values must stand in the order the wrapper reads them. A null name travels as an empty
// string, which the command takes as no new typeface.
intptr_t perform_font_change(int flags, const char* name, double size) {
    KVAL args[2];
    kval_set_string(name ? name : "", &args[0]);
    kval_set_double(size, &args[1]);
    return perform_cmd(flags, ROUTINE(cmd_font_change), args, 2);
}

intptr_t perform_look_replace(int flags, LOOK* look) {
    KVAL args[1];
    kval_set_object(look, &args[0]);
    return perform_cmd(flags, ROUTINE(cmd_look_replace), args, 1);
}

// The index is the position counted from 1, passed on as it is; the command subtracts the 1. The
// same holds for inserting and deleting.
intptr_t perform_detail_set(int flags, int index) {
    KVAL args[1];
    kval_set_int(index, &args[0]);
    return perform_cmd(flags, ROUTINE(cmd_detail_set), args, 1);
}

intptr_t perform_detail_insert(int flags, DETAIL* detail, int index) {
    KVAL args[2];
    kval_set_object(detail, &args[0]);
    kval_set_int(index, &args[1]);
    return perform_cmd(flags, ROUTINE(cmd_detail_insert), args, 2);
}

intptr_t perform_detail_delete(int flags, int index) {
    KVAL args[1];
    kval_set_int(index, &args[0]);
    return perform_cmd(flags, ROUTINE(cmd_detail_delete), args, 1);
}

// The parameters are an argument of the format, not part of it, so a percent sign in them stays
// plain text. Null counts as no parameters.
void run_font_edit(const char* params) { RunStyleText("font_edit %s", params); }
void run_look_edit(const char* params) { RunStyleText("look_edit %s", params); }
void run_layer_edit(const char* params) { RunStyleText("layer_edit %s", params); }

void run_detail_edit(const char* params) {
    // Mode 0 opens no document here. Without one the text names detail 1; with current index 2 it
    // names detail 3.
    STYLE_DOC* doc = GetStyleDoc(0);
    CString text;
    text.Format("detail_edit %d %s", (doc ? doc->GetCurrentDetailIndex() : 0) + 1, params ? params : "");
    execute_command_text(text);
}

void register_style_document() { k_plug_commands(kStyleBindings); }

CRect STYLE_DOC::GetFrameRect() { return GetLayoutList()->m_styleRect; }
