// The title document's text operations: inserting text and text files, pasting, the clipboard's
// formats, leading across rows, and replacing the background or a texture by a picture file.
#include <windows.h>

#include <string>
#include <vector>

#include "app/DEBUG_OPTIONS.h"
#include "app/DOC_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/STYLE_DOC.h"
#include "lang/CHOICE_DESC.h"
#include "lang/KBindings.h"
#include "lang/KOBLIST.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "lang/PARAM_DESC.h"
#include "lang/KStrings.h"
#include "lang/KSystem.h"
#include "lang/KUtil.h"
#include "render/KGEN_DOC.h"
#include "lang/KPaths.h"
#include "render/LOOK.h"
#include "render/TEXTURE.h"
#include "scene/CharacterClasses.h"
#include "scene/DETAIL.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LAYER.h"
#include "scene/LETTER.h"
#include "scene/ROOT.h"
#include "scene/TABLIST.h"

namespace {

// Turns strings, text files and clipboard text into LETTER nodes under the current field, and
// turns selected nodes, styles or tab lists into an archive with a plain-text version beside it.
// Narrow text passes through FromAnsi and ToAnsi. CopyToArchive and PasteFromArchive share these
// format numbers and must write and read the same objects in the same order. Other methods spread
// leading over rows and swap in picture files. The commands at the end carry their arguments in a
// KVAL array, whose order the wrappers, the parameter rows and perform_replace_background must
// agree on.
enum { FORMAT_TEXT = 1, FORMAT_GRAPHIC = 2, FORMAT_STYLE = 3, FORMAT_FONT = 4, FORMAT_LOOK = 5, FORMAT_TABS = 6 };

// ANSI text (the code page in force) as characters.
std::wstring FromAnsi(const char* text, int length) {
    if (!text || length <= 0)
        return std::wstring();
    // The first call, with no buffer, just asks for the number of 16-bit units. That can be
    // smaller than the byte count: in a double-byte code page one letter and one two-byte
    // character are 3 bytes but 2 units.
    const int count = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    if (count <= 0)
        return std::wstring();
    std::vector<WCHAR> units(static_cast<size_t>(count));
    MultiByteToWideChar(CP_ACP, 0, text, length, units.data(), count);
    return std::wstring(units.begin(), units.end());
}

// One character in the ANSI code page ('?' without a mapping).
CString ToAnsi(unsigned code) {
    const WCHAR c = static_cast<WCHAR>(code);
    char bytes[4] = {0, 0, 0, 0};
    const int n = WideCharToMultiByte(CP_ACP, 0, &c, 1, bytes, 3, nullptr, nullptr);
    // The length is passed on, so a character that takes two bytes in the code page keeps both.
    // The question mark here stands in when the conversion returns no bytes at all.
    return n > 0 ? CString(bytes, n) : CString("?");
}

// The selection's nodes deleted (the scope of the selection as it stands).
void DeleteSelection(KGEN_DOC* doc) {
    // The nodes are gathered first and held by reference, since detaching them during the walk
    // would change the tree being walked. A node that has no parent by its turn is passed over.
    std::vector<KPTR<DNODE>> selected;
    doc->ForEachInScope(31, [&](DNODE* node) { selected.emplace_back(node); });
    for (KPTR<DNODE>& node : selected)
        if (node->GetParent())
            node->DetachFromDoc(1);
    // m_selectedCount decides whether a graphic can be copied, so it has to be brought up to date
    // after the nodes are gone.
    doc->RecountSelected();
}

LETTER* FirstSelectedLetter(FIELD* field) {
    // Goes through the letters in field order; a null field has none, so the result is null and
    // FieldHasSelection answers false.
    for (LETTER* l = field ? field->GetFirstLetter(FALSE) : nullptr; l; l = l->Next())
        if (l->IsSelected())
            return l;
    return nullptr;
}

BOOL FieldHasSelection(FIELD* field) { return FirstSelectedLetter(field) != nullptr; }

}  // namespace

// ---- text ---------------------------------------------------------------------------------------------

void KGEN_DOC::InsertText(const std::wstring& text) {
    FIELD* field = GetCurrentField(FALSE);
    if (!field)
        return;
    // The new text replaces the field's whole content rather than joining it. With no current
    // field nothing happens.
    KNODE::DetachChildren(field);
    KPTR<FONT> font = field->GetFont();
    KPTR<LOOK> look = field->GetLook();
    for (wchar_t c : text) {
        const unsigned code = static_cast<unsigned>(c) & 0xFFFF;
        // Newline (10) and tab (9) are let through by name; any other code must pass
        // IsWordCharacter or it is dropped without notice.
        if (code != 10 && code != 9 && !IsWordCharacter(code))
            continue;
        KPTR<LETTER> letter(new LETTER(code, font, look, 0, 0, 1));
        field->AttachChild(letter, 'e');
    }
    // The letters the cursor could have stood on were detached above, so it is set again to the
    // first new letter.
    field->SetCursorLetter(field->GetFirstLetter(FALSE));
    field->Changed();
}

BOOL KGEN_DOC::InsertTextFile(const char* path) {
    CFile file;
    // Writers are shut out while the file is open, so the length taken next still holds when the
    // bytes are read.
    if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return FALSE;
    const ULONGLONG size = file.GetLength();
    // A text file is not a picture or a film: beyond the limit it is refused, not read.
    if (size == 0 || size > kMaxTextFile)
        return FALSE;
    std::vector<char> bytes(static_cast<size_t>(size));
    // A short read is refused. InsertText runs after the whole file has been read, so a failure
    // here leaves the field's old text in place.
    if (file.Read(bytes.data(), static_cast<UINT>(size)) != size)
        return FALSE;
    std::wstring text;
    // The bytes FF FE mark UTF-16 with the low byte first; a file without them is read in the ANSI
    // code page.
    if (size >= 2 && static_cast<BYTE>(bytes[0]) == 0xFF && static_cast<BYTE>(bytes[1]) == 0xFE) {
        // Whole 16-bit units only: an odd trailing byte is left out.
        const size_t units = (bytes.size() - 2) / 2;
        text.resize(units);
        // Skips the two mark bytes and joins low and high byte: 41 00 becomes 0x0041, the letter
        // A. A file of 7 bytes has 5 after the mark and so gives 2 units.
        for (size_t i = 0; i < units; i++)
            text[i] = static_cast<wchar_t>(static_cast<BYTE>(bytes[2 + 2 * i]) |
                                           (static_cast<BYTE>(bytes[3 + 2 * i]) << 8));
    } else {
        text = FromAnsi(bytes.data(), static_cast<int>(bytes.size()));
    }
    InsertText(text);
    return TRUE;
}

CString KGEN_DOC::GetCurrentFieldText() const {
    CString text;
    FIELD* field = GetCurrentField(FALSE);
    BOOL inSpacers = FALSE;
    for (LETTER* l = field ? field->GetFirstLetter(FALSE) : nullptr; l; l = l->Next()) {
        // The newline that closes a typed field is its end, not text the host should receive.
        if (!l->Next() && l->GetCode() == '\n')
            break;
        // A run of spacer letters comes out as a single space, however many letters it has; the
        // next ordinary letter ends the run.
        if (l->Is(LF_SPACER)) {
            if (!inSpacers)
                text += ' ';
            inSpacers = TRUE;
            continue;
        }
        inSpacers = FALSE;
        text += ToAnsi(l->GetCode());
    }
    return text;
}

void KGEN_DOC::ApplyLeading(double amount, LETTER* first, LETTER* last, LETTER* anchor, BOOL individual) {
    if (!first || !last)
        return;
    // The row numbers read below come from the layout, so a field whose layout is out of date is
    // laid out first.
    if (FIELD* field = first->GetField(); field && field->IsLayoutDirty())
        field->UpdateLayout();
    const int firstRow = first->m_row, lastRow = last->m_row;
    if (firstRow == lastRow)
        return;
    // Without individual, the amount is the total to share over the steps between the rows: 30
    // from row 2 to row 5 is 10 per step. The return above for a single row also keeps this from
    // dividing by zero.
    if (!individual)
        amount /= lastRow - firstRow;
    // The first row takes the shift that holds the anchor's row still. With first row 2, anchor
    // row 3 and 10 per step it gets -10, and each later row gets +10, so row 3 ends where it was.
    // Without an anchor the first row's share is 0.
    double offset = (firstRow - (anchor ? anchor->m_row : firstRow)) * amount;
    for (LETTER* letter = first; letter;) {
        // A row that a wrap ends, or that follows one, gets its newline letters first: the
        // leading is carried by the row's end letter.
        LETTER::FixRowBreaks(letter, FALSE);
        LETTER* end = LETTER::GetRowEnd(letter, TRUE);
        if (!end || end->m_row > lastRow)
            break;
        end->SetLeadingHeight(end->GetLeadingHeight() + offset);
        offset = amount;
        letter = LETTER::GetNextAfterRun(end);
    }
}

BOOL KGEN_DOC::ReplaceBackground(const char* path, int nonnativeAspect, int unknownResolution) {
    CString resolved(path ? path : "");
    const BOOL exists = !resolved.IsEmpty() && GetFileAttributesA(resolved) != INVALID_FILE_ATTRIBUTES;
    DOC_TEMPLATE* templ = GetTypeTemplate();
    if (!exists || (templ && !templ->ResolvePath(resolved))) {
        CString message;
        // Message 2431 is for a file that exists but whose path the template can't resolve, 2428
        // for one that isn't there or wasn't named.
        format_string_id(message, exists ? 2431 : 2428, path ? path : "");
        message_box(message, MB_OK | MB_ICONEXCLAMATION, 0);
        return FALSE;
    }
    KPTR<TEXTURE> texture(new TEXTURE(resolved, 100.0, SHADER_GROUP_LETTER, TEXTURE_CENTER, TEXTURE_MIDDLE, 0, 0,
                                      nonnativeAspect, unknownResolution, 0, 0, 0));
    // An equal texture already in place in mode 0 is not set again. The hold-off time and the
    // redraw below still apply, so naming the same file once more still asks for a redraw.
    if (!(m_backgroundMode == 0 && kobj_equal(texture, m_backgroundShader)))
        SetBackgroundShader(this, texture, m_backgroundMode);
    m_holdOffTick = GetTickCount() + static_cast<DWORD>(GetDebugOptions()->read_timeout);
    SetRedrawLevel(3);
    if (templ) {
        // The document directory becomes the picture's folder without its closing backslash:
        // "C:\art\sky.tga" gives "C:\art".
        const int slash = resolved.ReverseFind('\\');
        if (slash > 0)
            templ->SetDocDirectory(resolved.Left(slash));
    }
    return TRUE;
}

void KGEN_DOC::ReplaceTexture(const char* path) {
    for (KNODE* n = GetRoot(); n; n = n->Step('n', FALSE)) {
        auto* node = dynamic_cast<DNODE*>(n);
        LOOK* look = node ? node->GetLook() : nullptr;
        // The look may be null here, so the static count has to give 0 for it: the loop body uses
        // look without a test.
        for (int i = 0; i < LOOK::GetDetailCount(look); i++) {
            DETAIL* detail = look->GetDetail(i);
            auto* texture = detail ? dynamic_cast<TEXTURE*>(detail->GetShader()) : nullptr;
            if (!texture || !texture->m_replaceable)
                continue;
            // A picture on a network drive is kept by its network name, which every machine shares.
            CString name = path ? path : "";
            path_to_unc(name);
            // The texture is renamed in place and the search ends there, so one call changes the
            // first replaceable texture in document order and leaves later ones alone. If none is
            // found, the title isn't marked as modified.
            texture->m_name = name;
            AddChangedBox(this, node->GetScreenRect());
            SetModified(TRUE);
            return;
        }
    }
}

// ---- clipboard ------------------------------------------------------------------------------------------

int KGEN_DOC::GetCopyFormat() { return m_selectedCount > 0 ? FORMAT_GRAPHIC : 0; }

BOOL KGEN_DOC::CanCopy(int format) {
    if (format == FORMAT_GRAPHIC)
        return m_selectedCount > 0;
    // Style, font, look and tabs are offered without looking at the document. CopyToArchive can
    // still return FALSE for them when there is no style document or no tab list. Plain text is
    // not a copy format of its own.
    return format >= FORMAT_STYLE && format <= FORMAT_TABS;
}

BOOL KGEN_DOC::CanPaste(int format) { return format >= FORMAT_TEXT && format <= FORMAT_TABS; }

BOOL KGEN_DOC::CopyToArchive(int format, BOOL cut, CArchive& ar, CString& text) {
    switch (format) {
    case FORMAT_GRAPHIC: {
        if (m_selectedCount <= 0)
            return FALSE;
        KOBLIST nodes;
        KNODE* n = GetRoot();
        while (n) {
            auto* node = dynamic_cast<DNODE*>(n);
            if (!node || !node->IsSelected()) {
                n = n->Step('n', FALSE);
                continue;
            }
            KPTR<DNODE> copy(DNODE::Clone(node));
            nodes.AddTail(copy);
            // The plain text is built from selected letters met by this walk. Children taken along
            // with a selected parent go into the archive but add nothing to the text.
            if (auto* letter = dynamic_cast<LETTER*>(node)) {
                if (letter->GetCode() == 9)
                    text += '\t';
                else if (letter->GetCode() == 10)
                    text += "\r\n";
                else if (letter->Is(LF_CONTROL | LF_SPACER))
                    text += ' ';
                else
                    text += ToAnsi(letter->GetCode());
            }
            // A selected node's children (a field's letters) go with its copy.
            KNODE* child = n->GetFirstChild();
            // The next node is looked up now and then moved past the subtree. Children that are
            // selected themselves would otherwise be copied twice, once under their parent and
            // once alone.
            KNODE* after = n->Step('n', FALSE);
            while (child) {
                if (auto* d = dynamic_cast<DNODE*>(child))
                    copy->AttachChild(KPTR<DNODE>(DNODE::Clone(d)), 'e');
                child = child->GetNext();
            }
            // Past the subtree.
            while (after && n->Contains(after))
                after = after->Step('n', FALSE);
            n = after;
        }
        nodes.Serialize(ar);
        // Cutting comes after the archive has been written, so an exception thrown while writing
        // leaves the selection in the title.
        if (cut)
            DeleteSelection(this);
        return TRUE;
    }
    case FORMAT_STYLE:
    case FORMAT_FONT:
    case FORMAT_LOOK: {
        // The style comes from the style document; without one there is nothing to copy.
        STYLE_DOC* style = GetStyleDoc(0);
        if (!style)
            return FALSE;
        KPTR<FONT> font = style->GetFont();
        KPTR<LOOK> look = style->GetLook();
        // FORMAT_STYLE passes both tests and writes the font, then the look; the other two formats
        // write one of them. The cut flag has no effect on these formats.
        if (format != FORMAT_LOOK) {
            font.Serialize(ar);
            text += kobj_action_text_simple(font);
            text += "\r\n";
        }
        if (format != FORMAT_FONT) {
            look.Serialize(ar);
            text += kobj_action_text_simple(look);
            text += "\r\n";
        }
        return TRUE;
    }
    case FORMAT_TABS: {
        FIELD* field = GetCurrentField(FALSE);
        KPTR<TABLIST> tabs = field ? field->GetTablist() : nullptr;
        if (!tabs)
            return FALSE;
        tabs.Serialize(ar);
        text += kobj_action_text_simple(tabs);
        text += "\r\n";
        if (cut)
            field->SetTablist(nullptr);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL KGEN_DOC::PasteFromArchive(int format, CArchive& ar) {
    switch (format) {
    case FORMAT_GRAPHIC: {
        KOBLIST nodes;
        // The nodes are read from the archive before the document is touched, so an exception
        // thrown by the read leaves the title as it was.
        nodes.Serialize(ar);
        ResetScale();
        FIELD* field = GetCurrentField(FALSE);
        if (FieldHasSelection(field))
            DeleteSelection(this);
        // Asked for again because the deletion may have changed which field is current.
        field = GetCurrentField(FALSE);
        POSITION at = nodes.GetHeadPosition();
        while (at) {
            auto* node = dynamic_cast<DNODE*>(nodes.GetNext(at));
            if (!node)
                continue;
            // Letters go to the field's cursor, or directly under the field when the cursor is
            // missing or belongs elsewhere. Without a current field they fall through to the last
            // branch and are attached to the root.
            if (dynamic_cast<LETTER*>(node) && field) {
                LETTER* cursor = field->GetCursor();
                if (cursor && cursor->GetParent() == field)
                    cursor->AttachChild(node, 'l');
                else
                    field->AttachChild(node, 'e');
            } else if (auto* layer = dynamic_cast<LAYER*>(node)) {
                LAYER* current = nullptr;
                // Climbs from the current object to the nearest enclosing layer, which may be the
                // object itself. The pasted layer is attached relative to it, or to the root when
                // there is none or it has no parent.
                for (KNODE* k = m_currentObject; k && !current; k = k->GetParent())
                    current = dynamic_cast<LAYER*>(k);
                if (current && current->GetParent())
                    current->AttachChild(layer, 'r');
                else
                    GetRoot()->AttachChild(layer, 'e');
            } else {
                GetRoot()->AttachChild(node, 'e');
            }
        }
        if (field)
            field->Changed();
        RecountSelected();
        SetRedrawLevel(3);
        return TRUE;
    }
    case FORMAT_STYLE:
    case FORMAT_FONT:
    case FORMAT_LOOK: {
        KPTR<FONT> font;
        KPTR<LOOK> look;
        // The same tests in the same order as the writing side: font before look. Changing one
        // side alone would make the archive unreadable.
        if (format != FORMAT_LOOK)
            font.Serialize(ar);
        if (format != FORMAT_FONT)
            look.Serialize(ar);
        // The part that wasn't in the archive is filled from the style's present font or look, so
        // pasting a font leaves the style's look alone. The selection is given the pasted parts as
        // they are, with null for the missing one.
        if (STYLE_DOC* style = GetStyleDoc(0))
            style->SetStyle(font ? font.Get() : style->GetFont(), look ? look.Get() : style->GetLook());
        SetSelectedLook(this, font, look, 0);
        return TRUE;
    }
    case FORMAT_TABS: {
        KPTR<TABLIST> tabs;
        tabs.Serialize(ar);
        FIELD* field = GetCurrentField(FALSE);
        if (!field)
            return FALSE;
        field->SetTablist(tabs);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL KGEN_DOC::PasteText(const char* text) {
    // FALSE is returned just when editing isn't allowed. A missing field, or one without a letter
    // to attach to, returns TRUE with nothing pasted.
    if (!linked_edit_allowed())
        return FALSE;
    FIELD* field = GetCurrentField(FALSE);
    if (!field)
        return TRUE;
    // The pasted letters take the place of the first one they replace.
    double tx = 0, ty = 0;
    // The position has to be read before the deletion takes the letter away. With nothing selected
    // it stays 0, 0.
    if (LETTER* first = FirstSelectedLetter(field)) {
        tx = first->m_tx;
        ty = first->m_ty;
        DeleteSelection(this);
    }
    LETTER* cursor = field->LtrCursor(TRUE);
    if (!cursor) {
        cursor = field->GetFirstLetter(TRUE);
        if (!cursor)
            return TRUE;
    }
    // The clipboard's text is in the ANSI code page: one letter per character, not per byte.
    const std::wstring wide = FromAnsi(text, text ? static_cast<int>(strlen(text)) : 0);
    for (wchar_t c : wide) {
        // Clipboard lines end in a carriage return and a newline; dropping the first leaves one
        // newline letter per line.
        if (c == L'\r')
            continue;
        // Unlike InsertText, this hands the new letter no font or look.
        KPTR<LETTER> letter(new LETTER(static_cast<unsigned>(c) & 0xFFFF, nullptr, nullptr, tx, ty, 1));
        cursor->AttachChild(letter, 'l');
    }
    cursor->Changed();
    field->Changed();
    return TRUE;
}

// ---- the commands ----------------------------------------------------------------------------------------

namespace {

// A command is identified by its function's address. The binding table and
// perform_replace_background must use the same function here.
#define ROUTINE(f) reinterpret_cast<const void*>(&(f))
#define LIT(v) reinterpret_cast<const void*>(static_cast<intptr_t>(v))

// The title a command names: the program or preview channel's, else the current one.
KGEN_DOC* NamedTitle(int type) {
    // The cast gives null when the channel holds another kind of document, so callers must test
    // the result. Other numbers, among them the default -1, mean the current title.
    if (type == -5 || type == -6)
        return dynamic_cast<KGEN_DOC*>(GetDocManager()->FindDoc(type, 1));
    return GetCurrentKgenDoc();
}

int cmd_replace_background(const char* name, int type, int nonnativeAspect, int unknownResolution) {
    if (!confirm_linked_edit())
        return 0;
    KGEN_DOC* doc = NamedTitle(type);
    return doc ? doc->ReplaceBackground(name, nonnativeAspect, unknownResolution) : 0;
}

int cmd_replace_texture(const char* name, int type) {
    if (!confirm_linked_edit())
        return 0;
    if (KGEN_DOC* doc = NamedTitle(type))
        doc->ReplaceTexture(name);
    // The answer 1 says that the edit was allowed, not that a title or a replaceable texture was
    // found.
    return 1;
}

int cmd_replace_background_wrapper(KVAL* a, int) {
    // The result goes into a[0], which also holds the name. That works because the command has
    // finished with the name before the slot is overwritten.
    kval_set_int(cmd_replace_background(a[0].StringChars(), kval_int(&a[1]), kval_int(&a[2]), kval_int(&a[3])), &a[0]);
    return 0;
}

int cmd_replace_texture_wrapper(KVAL* a, int) {
    kval_set_int(cmd_replace_texture(a[0].StringChars(), kval_int(&a[1])), &a[0]);
    return 0;
}

// The row of nulls ends the table, which is registered without a count.
const K_BINDING kTitleDocBindings[] = {
    {"replace_background", cmd_replace_background_wrapper, ROUTINE(cmd_replace_background), nullptr},
    {"replace_texture", cmd_replace_texture_wrapper, ROUTINE(cmd_replace_texture), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

// The numbers reach the TEXTURE constructor unchanged through ReplaceBackground, and CHOICE_LAST
// marks the closing row, so a new choice goes before it or takes the mark over.
const CHOICE_DESC kc_nonnative_aspect[] = {
    {"scale", 0, "Scale to fit", 0}, {"clip", 1, "Clip to fit", 0}, {"pad", 2, "Pad to fit", CHOICE_LAST}};
const CHOICE_DESC kc_unknown_resolution[] = {{"scale_full_screen", 0, "Scale to full screen", 0},
                                             {"preserve_height", 1, "Square pixels, preserve height", 0},
                                             {"preserve width", 2, "Square pixels, preserve width", CHOICE_LAST}};

}  // namespace

int required_file_name(KVAL* value, KPARAM* parameter);

// The rows of replace_background and replace_texture (referred to by the command table).
extern const PARAM_DESC kp_replace_background[] = {
    {"name", nullptr, 0x002, required_file_name, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {"type", nullptr, 0x803, nullptr, channel_doc_keywords, nullptr, LIT(-1), 0, nullptr, nullptr},
    {"nonnative_aspect", nullptr, 0x803, nullptr, kc_nonnative_aspect, nullptr, LIT(0), 0, nullptr, nullptr},
    {"unknown_resolution", nullptr, 0x903, nullptr, kc_unknown_resolution, nullptr, LIT(0), 0, nullptr, nullptr}};
// The rows follow the wrapper's argument order, name in a[0] and type in a[1]. Without extern a
// const array would be private to this source file and the command table couldn't refer to it.
extern const PARAM_DESC kp_replace_texture[] = {
    {"name", nullptr, 0x002, required_file_name, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    {"type", nullptr, 0x903, nullptr, channel_doc_keywords, nullptr, LIT(-1), 0, nullptr, nullptr}};

void register_title_doc_commands() { k_plug_commands(kTitleDocBindings); }

intptr_t perform_replace_background(int flags, const char* name) {
    KVAL args[4];
    kval_set_string(name, &args[0]);
    // The defaults of the parameter rows, written out: -1 for the current title, then 0 for
    // "scale" and 0 for "scale_full_screen".
    kval_set_int(-1, &args[1]);
    kval_set_int(0, &args[2]);
    kval_set_int(0, &args[3]);
    return perform_cmd(flags, ROUTINE(cmd_replace_background), args, 4);
}
