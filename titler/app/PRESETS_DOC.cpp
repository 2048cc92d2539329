/*
 * Holds the slots behind the numbered style presets and the paths by which a style moves between a
 * slot, the style document and the current title. Menu items and K commands end in SetPreset,
 * SelectPreset or TakePresetsFromDocument, while the K variables go straight to the static slot
 * accessors. Reading through GetPresetFont or GetPresetLook fills an empty slot from the default
 * table without marking the document modified; writing goes through StorePresetCopy, which
 * compares old and new and marks a change. Preset numbers start at 1 and array positions at 0, so
 * range tests come before the subtraction. Undo records are made before the state they cover is
 * changed.
 */
#include "app/PRESETS_DOC.h"

#include "app/LAYOUT_LIST.h"
#include "app/PRESETS_VIEW.h"

#include <afxdlgs.h>
#include <afxres.h>

#include <optional>

#include "app/DOC_MANAGER.h"
#include "app/PREFERENCE.h"
#include "app/STYLE_DOC.h"
#include "app/TarsoSerializeSchema.h"
#include "app/TarsoStatus.h"
#include "app/TarsoSysvars.h"
#include "lang/ARCHIVE.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "lang/KBindings.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "render/KGEN_DOC.h"
#include "render/LOOK.h"
#include "render/LOOK_LIBRARY.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"

IMPLEMENT_SERIAL(PRESETS_DOC, TARSO_DOC, 0)

namespace {

// The address of the command function serves as its identity: the bindings table, perform_cmd and
// k_command_error are all given the same one, so a command must be named here by the same function
// throughout.
#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

// The font text is handed to tarso_make_default and the look number to the look library's GetLook,
// both on the first request for an empty slot.
struct PRESET_DEFAULT {
    const char* font;
    int look;
};
// Entry 0 belongs to preset 1, so preset 12 is entry 11: Times New Roman at size 60 with look row
// 139. The array length is fixed by kPresets; raising that without adding rows would compile and
// leave null font texts at the end.
const PRESET_DEFAULT kPresetDefaults[PRESETS_DOC::kPresets] = {
    {"font \"Arial\"", 7},
    {"font \"Arial\"", 10},
    {"font \"Times New Roman\"", 19},
    {"font \"Courier New\"", 33},
    {"font \"Arial\"", 45},
    {"font \"Arial\"", 60},
    {"font \"Arial\"", 69},
    {"font \"Arial\"", 87},
    {"font \"Arial\" -bold", 90},
    {"font \"Arial\"", 104},
    {"font \"Courier New\" -bold", 121},
    {"font \"Times New Roman\" size=60", 139},
    {"font \"Arial\" size=60 -italic", 146},
    {"font \"Arial\" size=60 -bold -italic", 156},
    {"font \"Courier New\" size=60 -bold", 177},
    {"font \"Times New Roman\" size=60 -bold -italic", 190},
    {"font \"Arial\" size=60", 195},
    {"font \"Arial\" size=60", 208},
    {"font \"Arial\" -bold -italic", 225},
    {"font \"Arial\" -bold", 238},
    {"font \"Arial\" -bold", 256},
    {"font \"Arial\" size=60 -bold", 300},
    {"font \"Courier New\" size=60", 319},
    {"font \"Times New Roman\" size=60", 305},
};

// Guards the index - 1 subscripts below: 0 and 25 are both refused, leaving array positions 0 to
// 23.
bool IsPresetNumber(int index) { return index >= 1 && index <= PRESETS_DOC::kPresets; }

// Numbers out of range fall back to preset 1, so the default table is never read outside its
// bounds: 0 or 25 gives entry 0.
int PresetDefaultIndex(int index) { return IsPresetNumber(index) ? index : 1; }


// A font whose glyphs its style file does not store keeps no file name.
BOOL PresetDropsStyleFile(FONT* font, LOOK* look) { return font && font->StyleGlyphsMissing(look); }

template <class T>
void StorePresetCopy(KPTR<T>& slot, T* object, PRESETS_DOC* doc) {
    // The old object is held by a counted pointer because the slot lets go of it on the next line,
    // and it is still needed for the comparison.
    KPTR<T> old = slot;
    slot = object;
    // The caller's object may also be in use by a letter or the style document, so the slot is
    // given a copy of its own before anything can edit it.
    KOBJ::MakeUnique(slot.Slot());
    // Changed means that exactly one of the two is null, or that both exist and differ in value.
    // The first test also keeps IsEqual from being called with a null slot, and storing null over
    // an empty slot or an equal font over its twin leaves the modified flag alone.
    if ((!old) != (!slot) || (old && !old->IsEqual(slot)))
        doc->SetModified(TRUE);
}

void PresetStatus(UINT id, int number) {
    CString text;
    format_string_id(text, id, number);
    StatusSetText(text);
}

}  // namespace

// Both update ranges span 25 ids for 24 presets. The handlers subtract 34056 or 34100, so 34057
// and 34101 are preset 1, while 34081 and 34125 give 25, which the update handler disables.
BEGIN_MESSAGE_MAP(PRESETS_DOC, TARSO_DOC)
ON_COMMAND_RANGE(34057, 34081, OnSelectPreset)
ON_UPDATE_COMMAND_UI_RANGE(34057, 34081, OnUpdateSelectPreset)
ON_UPDATE_COMMAND_UI_RANGE(34101, 34125, OnUpdatePresetMenu)
ON_COMMAND(34149, OnClearPresets)
ON_COMMAND(34012, OnResetPresetsAndColors)
ON_UPDATE_COMMAND_UI(ID_FILE_PRINT, OnUpdateDisable)
END_MESSAGE_MAP()

PRESETS_DOC::PRESETS_DOC() { m_docType = 6; }

CString PRESETS_DOC::GetKeyText(int command) {
    const std::vector<ACCEL>& table = GetAccelerators();
    // The table is searched in its own order and the first entry for the command wins, even if a
    // later one runs it too.
    for (const ACCEL& entry : table) {
        if (entry.cmd != command)
            continue;
        CString text, part;
        const struct {
            BYTE flag;
            UINT id;
        } modifiers[] = {{FALT, 4321}, {FCONTROL, 4322}, {FSHIFT, 4323}};
        // The array order fixes the order of the text, so an entry with Shift and Alt set still
        // reads Alt first.
        for (const auto& m : modifiers)
            if (entry.fVirt & m.flag) {
                load_string(part, m.id);
                text += part;
            }
        // With FVIRTKEY the entry holds a virtual key code, otherwise a plain character code,
        // which is appended as it is.
        if (entry.fVirt & FVIRTKEY) {
            char name[64] = {};
            // GetKeyNameText expects a scan code in bits 16 to 23, as in a key message. F5 has
            // virtual key 0x74 and scan code 0x3F, so 0x3F0000 is passed. If Windows has no name
            // for the key, only the modifiers remain in the text.
            const LONG scan = static_cast<LONG>(::MapVirtualKeyA(entry.key, 0)) << 16;
            if (::GetKeyNameTextA(scan, name, sizeof name) > 0)
                text += name;
        } else {
            text += static_cast<char>(entry.key);
        }
        return text;
    }
    return CString();
}

const std::vector<ACCEL>& PRESETS_DOC::GetAccelerators() {
    if (!m_acceleratorsCopied) {
        // Set before the load is tried, so a failed load is not repeated on later calls; the
        // vector then stays empty and GetKeyText answers an empty text.
        m_acceleratorsCopied = TRUE;
        if (HACCEL table = ::LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCE(128))) {
            // With a null buffer the call only answers the number of entries. The second call
            // fills the vector, which is then cut to the number really copied.
            const int count = ::CopyAcceleratorTableA(table, nullptr, 0);
            if (count > 0) {
                m_accelerators.resize(static_cast<size_t>(count));
                m_accelerators.resize(static_cast<size_t>(::CopyAcceleratorTableA(table, m_accelerators.data(), count)));
            }
        }
    }
    return m_accelerators;
}

PRESETS_DOC::~PRESETS_DOC() = default;

const char* PRESETS_DOC::GetDefaultFontText(int index) { return kPresetDefaults[PresetDefaultIndex(index) - 1].font; }

int PRESETS_DOC::GetDefaultLookRow(int index) { return kPresetDefaults[PresetDefaultIndex(index) - 1].look; }

void PRESETS_DOC::Serialize(CArchive& ar) {
    // Declared outside the if so that the guard, made only for loading, lives until the end of the
    // function and spans both the base class's header and all the pairs.
    std::optional<HeaderGuard> header;
    if (ar.IsLoading())
        header.emplace(*this);
    TARSO_DOC::Serialize(ar);
    TarsoSerializeSchema(ar, this, 1);
    const BOOL quiet = m_quiet != 0;
    if (ar.IsStoring()) {
        // On a full save that is not quiet, the file name is cleared in the preset's own font
        // object, not in a copy, so the open document loses it too.
        const BOOL fullSave = ARCHIVE::IsFullSave(ar) != 0;
        for (int i = 0; i < kPresets; i++) {
            if (fullSave && !quiet && PresetDropsStyleFile(m_fonts[i], m_looks[i]))
                m_fonts[i]->m_name.Empty();
            m_fonts[i].Serialize(ar);
            m_looks[i].Serialize(ar);
        }
        ResetScale();
        return;
    }
    // Everything is read into local arrays first. An exception in the middle of the file therefore
    // leaves m_fonts and m_looks with their former contents.
    KPTR<FONT> fonts[kPresets];
    KPTR<LOOK> looks[kPresets];
    // The order font, look, font, look must match the storing loop exactly, since nothing between
    // the pairs marks where one ends.
    for (int i = 0; i < kPresets; i++) {
        fonts[i].Serialize(ar);
        looks[i].Serialize(ar);
        if (!quiet && PresetDropsStyleFile(fonts[i], looks[i])) {
            // The name has to be noted as missing before the next line empties it.
            m_missingObjects.AddStyleFile(fonts[i]->m_name);
            fonts[i]->m_name.Empty();
        }
        if (looks[i])
            looks[i]->IsLegal();
    }
    // Reached only when all pairs have been read without an exception; the presets are replaced
    // after this point.
    header->Keep();
    for (int i = 0; i < kPresets; i++) {
        m_fonts[i] = fonts[i];
        m_looks[i] = looks[i];
    }
    ResetScale();
}

void PRESETS_DOC::DeleteContents() {
    // The selection and the check flags refer to slots by number, so they are cleared together
    // with them. Empty slots are valid: the next getter call fills them with defaults.
    m_selected = 0;
    for (int i = 0; i < kPresets; i++) {
        m_fonts[i] = nullptr;
        m_looks[i] = nullptr;
        m_checked[i] = 0;
    }
    TARSO_DOC::DeleteContents();
}

BOOL PRESETS_DOC::OnNewDocument() {
    if (!TARSO_DOC::OnNewDocument())
        return FALSE;
    // The getters are called only for their side effect of filling empty slots. The modified flag
    // is cleared afterwards, so a fresh document does not count as changed.
    for (int i = 1; i <= kPresets; i++) {
        GetPresetFont(this, i);
        GetPresetLook(this, i);
    }
    SetModified(FALSE);
    return TRUE;
}

void PRESETS_DOC::GetNewDocTitle(CString& text) { load_string(text, 2036); }

FONT* PRESETS_DOC::GetPresetFont(PRESETS_DOC* doc, int index) {
    if (!doc || !IsPresetNumber(index))
        return nullptr;
    // A reference to the slot itself, so that the default made below is stored and later calls
    // return the same object. The document keeps ownership; callers that need the font beyond a
    // change of the slot must hold their own KPTR.
    KPTR<FONT>& slot = doc->m_fonts[index - 1];
    if (!slot)
        slot = tarso_make_default<FONT>(GetDefaultFontText(index));
    return slot;
}

LOOK* PRESETS_DOC::GetPresetLook(PRESETS_DOC* doc, int index) {
    if (!doc || !IsPresetNumber(index))
        return nullptr;
    KPTR<LOOK>& slot = doc->m_looks[index - 1];
    if (!slot)
        slot = GetLookLibrary()->GetLook(GetDefaultLookRow(index));
    return slot;
}

void PRESETS_DOC::SetPresetFont(PRESETS_DOC* doc, int index, FONT* font) {
    if (doc && IsPresetNumber(index))
        StorePresetCopy(doc->m_fonts[index - 1], font, doc);
}

void PRESETS_DOC::SetPresetLook(PRESETS_DOC* doc, int index, LOOK* look) {
    if (doc && IsPresetNumber(index))
        StorePresetCopy(doc->m_looks[index - 1], look, doc);
}

void PRESETS_DOC::SetPreset(int index, FONT* font, LOOK* look) {
    if (!IsPresetNumber(index))
        return;
    // Comes before the slots and m_selected are touched, so that what is recorded is the state
    // before the change.
    record_saved_doc(this);
    // The two halves are completed separately: a given font with a null look keeps that font and
    // takes only the look from the style document. Without a style document an incomplete preset
    // is not stored at all.
    if (!font || !look) {
        STYLE_DOC* style = GetStyleDoc(0);
        if (!style)
            return;
        if (!font)
            font = style->GetFont();
        if (!look)
            look = style->GetLook();
    }
    SetPresetLook(this, index, look);
    SetPresetFont(this, index, font);
    m_selected = index;
}

void PRESETS_DOC::SelectPreset(PRESETS_DOC* doc, int number) {
    if (!doc)
        return;
    // Must run while m_selected still holds the old number. Selecting none, with a number out of
    // range, is recorded as well.
    record_preset_select();
    if (!IsPresetNumber(number)) {
        doc->m_selected = 0;
        return;
    }
    // Set before the style document is looked up, so the preset counts as selected even when there
    // is no style document to receive it.
    doc->m_selected = number;
    STYLE_DOC* style = GetStyleDoc(0);
    if (!style)
        return;
    // Held in counted pointers while SetStyle and the title run, in case the slots change
    // meanwhile. They still point to the preset's own objects, so emptying the file name below
    // alters the preset too.
    KPTR<LOOK> look = GetPresetLook(doc, number);
    KPTR<FONT> font = GetPresetFont(doc, number);
    if (PresetDropsStyleFile(font, look))
        font->m_name.Empty();
    style->SetStyle(font, look);
    // With auto_select off, SaveStyle is called in addition to setting the style.
    if (!GetPreference()->m_autoSelect)
        style->SaveStyle();
    if (KGEN_DOC* title = FindCurrentKgenDoc()) {
        // The title is given what the style document now answers, not the preset's pointers, so
        // SetStyle has to come first.
        KGEN_DOC::SetSelectedLook(title, style->GetFont(), style->GetLook(), 0);
        title->SetRedrawLevel(1);
    }
}

int PRESETS_DOC::FindMatchingPreset(PRESETS_DOC* doc) {
    STYLE_DOC* style = GetStyleDoc(0);
    // Without a document, a font or a look in the style document there is nothing to compare, and
    // the answer is 0 with m_selected unchanged.
    FONT* font = style ? style->GetFontSlot() : nullptr;
    LOOK* look = style ? style->GetLookSlot() : nullptr;
    if (!doc || !font || !look)
        return 0;
    auto matches = [&](int i) {
        return font->IsEqual(GetPresetFont(doc, i)) && look->IsEqual(GetPresetLook(doc, i));
    };
    // The selected preset is tried first so that twins do not move the check mark: if presets 2
    // and 5 are equal and 5 was chosen, 5 stays the answer, where the loop alone would find 2.
    if (IsPresetNumber(doc->m_selected) && matches(doc->m_selected))
        return doc->m_selected;
    for (int i = 1; i <= kPresets; i++)
        if (matches(i)) {
            // The answer is remembered, so this lookup changes the document's selection, and it
            // does so even when called from a menu update. When nothing matches, the old number
            // stays.
            doc->m_selected = i;
            return i;
        }
    return 0;
}

void PRESETS_DOC::TakePresetsFromDocument(KGEN_DOC* title) {
    if (!title)
        return;
    STYLE_DOC* style = GetStyleDoc(0);
    // The number of the next preset to write. Presets below it were taken in this run; those from
    // it upwards still hold their earlier styles.
    int next = 1;
    for (KNODE* n = title->GetRoot(); n && next <= kPresets; n = n->Step('n', FALSE)) {
        auto* letter = dynamic_cast<LETTER*>(n);
        // Separators carry no style of interest, and a letter with neither font nor look has
        // nothing to take.
        if (!letter || letter->Is(LF_SEPARATOR) || (!letter->GetFont() && !letter->GetLook()))
            continue;
        int equal = 0;
        for (int i = 1; i <= kPresets && !equal; i++)
            if (kobj_equal(letter->GetFont(), GetPresetFont(this, i)) &&
                kobj_equal(letter->GetLook(), GetPresetLook(this, i)))
                equal = i;
        // Only a match below next means the style was already taken. With next at 3, a letter
        // equal to preset 2 is skipped, but one equal to an old preset 7 is stored as preset 3,
        // because 7 may yet be overwritten.
        if (equal && equal < next)
            continue;
        FONT* font = letter->GetFont();
        LOOK* look = letter->GetLook();
        if (!font && style)
            font = style->GetFont();
        if (!look && style)
            look = style->GetLook();
        SetPresetFont(this, next, font);
        SetPresetLook(this, next, look);
        next++;
    }
    // Runs even if no letter gave a style, and also passes preset 1 on to the style document and
    // the current title.
    SelectPreset(this, 1);
}

CString PRESETS_DOC::PresetItemText(int index, const char* prefix) {
    FONT* font = GetPresetFont(this, index);
    if (!font)
        return CString();
    CString size, text;
    format_double_text(size, font->m_size);
    text.Format("%d - %s %s", index, static_cast<LPCSTR>(font->m_typeface), static_cast<LPCSTR>(size));
    // Windows menus put the text after a tab in the key column. Prefix "Shift+F" with preset 12
    // gives Shift+F12; prefix "0" gives 07 for preset 7 and 012 for preset 12.
    if (prefix && *prefix) {
        CString key;
        key.Format("\t%s%d", prefix, index);
        text += key;
    }
    return text;
}

namespace {

// The update of a preset's item: its text on menus, the check mark everywhere, the checked flag
// kept. The items past the last preset are disabled.
void UpdatePresetItem(PRESETS_DOC* doc, CCmdUI* cmd, int index, const char* prefix) {
    if (!IsPresetNumber(index)) {
        cmd->Enable(FALSE);
        return;
    }
    // Toolbar buttons are updated through the same handler but have no menu, so only menu items
    // get the text.
    if (cmd->m_pMenu)
        cmd->SetText(doc->PresetItemText(index, prefix));
    const int checked = PRESETS_DOC::FindMatchingPreset(doc) == index;
    cmd->SetCheck(checked);
    doc->m_checked[index - 1] = checked;
}

}  // namespace

// Goes through the command layer rather than calling SelectPreset directly, so a click takes the
// same checks as the typed command.
void PRESETS_DOC::OnSelectPreset(UINT id) { perform_select_style_preset(PA_USER, static_cast<int>(id) - 34056); }

void PRESETS_DOC::OnUpdateSelectPreset(CCmdUI* cmd) {
    UpdatePresetItem(this, cmd, static_cast<int>(cmd->m_nID) - 34056, "Shift+F");
}

void PRESETS_DOC::OnUpdatePresetMenu(CCmdUI* cmd) { UpdatePresetItem(this, cmd, static_cast<int>(cmd->m_nID) - 34100, "0"); }

void PRESETS_DOC::OnClearPresets() { execute_command_text("clear type=style_presets"); }

void PRESETS_DOC::OnResetPresetsAndColors() {
    OnClearPresets();
    // MFC hands out its own array of 16 colours, so writing to it here changes what later colour
    // dialogs offer.
    COLORREF* colors = CColorDialog::GetSavedCustomColors();
    for (int i = 0; i < 16; i++)
        colors[i] = 0xFFFFFF;
}

// Type 6 is the one the constructor sets. The cast gives null when FindDoc answers none, and
// callers test for that.
PRESETS_DOC* GetPresetsDoc(int mode) { return dynamic_cast<PRESETS_DOC*>(GetDocManager()->FindDoc(6, mode)); }

// ---- commands ------------------------------------------------------------------------------------

namespace {

void CheckPresetNumber(const void* routine, int number) {
    if (!IsPresetNumber(number))
        k_command_error(routine, "Style numbers are 1 to %d", PRESETS_DOC::kPresets);
}

// The letter a pick takes its style from: the first selected letter of the current field, else
// the letter at the text cursor.
LETTER* PickedStyleLetter() {
    KGEN_DOC* title = FindCurrentKgenDoc();
    FIELD* field = title ? title->GetCurrentField(FALSE) : nullptr;
    if (!field)
        return nullptr;
    if (LETTER* first = field->GetFirstSelectedLetter())
        return first;
    return field->LtrCursor(TRUE);
}

// Bit values, so that both together make 3, the case PickStyle tests first.
enum { PICK_STYLE_FONT = 1, PICK_STYLE_LOOK = 2 };

int PickStyle(int what, UINT status) {
    STYLE_DOC* style = GetStyleDoc(0);
    if (!style)
        return 0;
    record_saved_doc(style);
    LETTER* letter = PickedStyleLetter();
    if (!letter)
        return 0;
    // Counted pointers keep the letter's font and look alive while the style document's own are
    // cleared and then set again.
    KPTR<FONT> font = letter->GetFont();
    KPTR<LOOK> look = letter->GetLook();
    if (what == (PICK_STYLE_FONT | PICK_STYLE_LOOK)) {
        style->SetStyle(nullptr, nullptr);
        style->SetStyle(font, look);
    } else if (what == PICK_STYLE_FONT) {
        style->SetFont(nullptr);
        style->SetFont(font);
    } else {
        style->SetLook(nullptr);
        style->SetLook(look);
    }
    CString text;
    load_string(text, status);
    StatusSetText(text);
    return 1;
}

int cmd_set_style_preset_wrapper(KVAL* a, int) {
    kval_set_int(cmd_set_style_preset(kval_int(&a[0])), &a[0]);
    return 0;
}
int cmd_select_style_preset_wrapper(KVAL* a, int) {
    kval_set_int(cmd_select_style_preset(kval_int(&a[0])), &a[0]);
    return 0;
}

// @font and @look: the style document's; a value of another class is refused.
template <class T, T* (STYLE_DOC::*Get)()>
int StyleVariableGet(KVAL* value, SYSVAR_DESC*) {
    // Without a style document the variable reads as a null object instead of failing.
    STYLE_DOC* style = GetStyleDoc(0);
    kval_set_object(style ? (style->*Get)() : nullptr, value);
    return 1;
}
template <class T, void (STYLE_DOC::*Set)(T*)>
int StyleVariableSet(KVAL* value, SYSVAR_DESC*) {
    // Any value but an object of the class is refused, a number or a text as well.
    auto* object = dynamic_cast<T*>(kval_object_of_class(value, RUNTIME_CLASS(KOBJ)));
    STYLE_DOC* style = GetStyleDoc(0);
    if (!object || !style)
        return 0;
    (style->*Set)(object);
    return 1;
}

// @fontlist[i] and @looklist[i]: the presets 1 to 8; a value of another class empties the preset.
int PresetSubscript(SYSVAR_DESC* row) { return row->currentIndex == 0xFFFF ? 0 : row->currentIndex; }
template <class T, T* (*Get)(PRESETS_DOC*, int)>
int PresetListGet(KVAL* value, SYSVAR_DESC* row) {
    // A subscript of 0xFFFF becomes 0, which the preset getter refuses like any number outside 1
    // to 24, so the variable without a usable index reads as null.
    kval_set_object(Get(GetPresetsDoc(0), PresetSubscript(row)), value);
    return 1;
}
template <class T, void (*Set)(PRESETS_DOC*, int, T*)>
int PresetListSet(KVAL* value, SYSVAR_DESC* row) {
    // A value that is no font or look becomes null here and empties the slot, so the next read
    // brings back the default. The answer is 1 even when the index was out of range and nothing
    // was stored.
    Set(GetPresetsDoc(0), PresetSubscript(row), dynamic_cast<T*>(kval_object_of_class(value, RUNTIME_CLASS(KOBJ))));
    return 1;
}

// Commands with an argument go through a wrapper that unpacks the KVAL and puts the result back in
// its place; those without are named directly in the last column. The row of nulls ends the table.
const K_BINDING kPresetsBindings[] = {
    {"set_style_preset", cmd_set_style_preset_wrapper, ROUTINE(cmd_set_style_preset), nullptr},
    {"select_style_preset", cmd_select_style_preset_wrapper, ROUTINE(cmd_select_style_preset), nullptr},
    {"pick_style", nullptr, ROUTINE(cmd_pick_style), cmd_pick_style},
    {"pick_font", nullptr, ROUTINE(cmd_pick_font), cmd_pick_font},
    {"pick_look", nullptr, ROUTINE(cmd_pick_look), cmd_pick_look},
    {"pick_presets", nullptr, ROUTINE(cmd_pick_presets), cmd_pick_presets},
    {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

int cmd_set_style_preset(int number) {
    CheckPresetNumber(ROUTINE(cmd_set_style_preset), number);
    PRESETS_DOC* presets = GetPresetsDoc(0);
    if (!presets)
        return 0;
    // Two nulls make SetPreset take both halves from the style document, so the command stores the
    // style now in use.
    presets->SetPreset(number, nullptr, nullptr);
    PresetStatus(2218, number);
    return 1;
}

int cmd_select_style_preset(int number) {
    CheckPresetNumber(ROUTINE(cmd_select_style_preset), number);
    PRESETS_DOC* presets = GetPresetsDoc(0);
    if (!presets)
        return 0;
    KGEN_DOC* title = FindCurrentKgenDoc();
    // Determined before SelectPreset runs, because the later decision about SetLocked must rest on
    // the selection as the user left it. The style document is locked only when the style did not
    // go to selected letters.
    const BOOL toSelection = title && title->HasSelection();
    if (toSelection)
        PresetStatus(2220, number);
    PRESETS_DOC::SelectPreset(presets, number);
    STYLE_DOC* style = GetStyleDoc(0);
    if (!toSelection && style)
        style->SetLocked(1);
    PresetStatus(2219, number);
    return 1;
}

int cmd_pick_style() { return PickStyle(PICK_STYLE_FONT | PICK_STYLE_LOOK, 2324); }
int cmd_pick_font() { return PickStyle(PICK_STYLE_FONT, 2325); }
int cmd_pick_look() { return PickStyle(PICK_STYLE_LOOK, 2326); }

int cmd_pick_presets() {
    PRESETS_DOC* presets = GetPresetsDoc(0);
    KGEN_DOC* title = FindCurrentKgenDoc();
    if (!presets || !title)
        return 0;
    presets->TakePresetsFromDocument(title);
    return 1;
}

intptr_t perform_set_style_preset(int flags, int number) {
    // The number is packed into a KVAL because perform_cmd takes its arguments in the form the
    // command's wrapper unpacks.
    KVAL args[1];
    kval_set_int(number, &args[0]);
    return perform_cmd(flags, ROUTINE(cmd_set_style_preset), args, 1);
}

intptr_t perform_select_style_preset(int flags, int number) {
    KVAL args[1];
    kval_set_int(number, &args[0]);
    return perform_cmd(flags, ROUTINE(cmd_select_style_preset), args, 1);
}

void register_presets_document() {
    k_plug_commands(kPresetsBindings);
    // Getter and setter are template instances bound to the member functions at compile time, so
    // one pair of templates serves both @font and @look, and another pair both lists.
    k_plug_sysvar("font", StyleVariableGet<FONT, &STYLE_DOC::GetFont>, StyleVariableSet<FONT, &STYLE_DOC::SetFont>,
                  nullptr);
    k_plug_sysvar("look", StyleVariableGet<LOOK, &STYLE_DOC::GetLook>, StyleVariableSet<LOOK, &STYLE_DOC::SetLook>,
                  nullptr);
    k_plug_sysvar("fontlist", PresetListGet<FONT, &PRESETS_DOC::GetPresetFont>,
                  PresetListSet<FONT, &PRESETS_DOC::SetPresetFont>, nullptr);
    k_plug_sysvar("looklist", PresetListGet<LOOK, &PRESETS_DOC::GetPresetLook>,
                  PresetListSet<LOOK, &PRESETS_DOC::SetPresetLook>, nullptr);
}

CRect PRESETS_DOC::GetFrameRect() { return GetLayoutList()->m_presetsRect; }

int PRESETS_DOC::UpdateViews(int hint) {
    auto* view = dynamic_cast<PRESETS_VIEW*>(GetView());
    // A missing, closed or hidden window leaves the work to the base class, so no samples are
    // rendered that nobody can see.
    if (!view || !view->GetSafeHwnd() || !view->IsWindowVisible())
        return TARSO_DOC::UpdateViews(hint);
    UpdateTitle();
    return view->RenderSamples(hint);
}
