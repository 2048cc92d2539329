/*
 * Implements the text layer: a node whose LETTER children are the text, with a font, look, tab
 * list, justification and optional baseline curve. Edits set m_layoutDirty and ask the document
 * for a redraw; the row, baseline and selection queries run UpdateLayout first when that flag is
 * set. While a field has no letters, the row queries answer from figures stored by SetRowLayout.
 * MakeAction records a field as a cmd_field call with twenty arguments, and the script wrapper at
 * the end unpacks the same twenty in the same order. The script variables for the current layer
 * and row are here as well.
 */
#include "scene/FIELD.h"

#include "app/PREFERENCE.h"
#include "app/PRESETS_DOC.h"
#include "app/STYLE_DOC.h"
#include "app/TarsoSerializeSchema.h"
#include "lang/ARCHIVE.h"
#include "lang/KBindings.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstring>
#include <string>
#include "scene/CharacterClasses.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"
#include "scene/TextCursor.h"

// Turns a function's address into the plain pointer that make_action and the binding table take.
#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

IMPLEMENT_SERIAL(FIELD, LAYER, 1)
IMPLEMENT_KCLASS(FIELD, "tfld")

FIELD::FIELD() : LAYER(KCLASS_RECORD(FIELD)) { m_wordwrap = static_cast<BYTE>(GetPreference()->m_wordwrap != 0); }

FIELD::FIELD(FBOX* box, LOOK* look, TFORM* tform, FONT* font, CURVE* baseline, TABLIST* tablist,
             int horizontal, int vertical, double extraSpace, int wordwrap, int autoSize,
             const char* string, int stringUsage, double frequency, int samePriority, int show,
             int maintainAspect, int lock)
    : LAYER(KCLASS_RECORD(FIELD), box, look, tform, static_cast<BYTE>(samePriority), static_cast<BYTE>(show),
            static_cast<BYTE>(lock)) {
    // A null font or tab list is filled in below from the current style and the current tab list;
    // a null baseline stays null and means straight text rows.
    m_font = font;
    m_baseline = baseline;
    m_tablist = tablist;
    if (!m_font)
        if (STYLE_DOC* style = GetStyleDoc())
            m_font = style->GetFont();
    if (!m_tablist)
        m_tablist = GetCurrentTablist();
    // Left out (the no-value marker from C): the preference's.
    if (wordwrap == K_NOVAL_INT || wordwrap < 0)
        wordwrap = GetPreference()->m_wordwrap;
    // Narrowed only after the test above: as a BYTE, a negative marker such as -1 would become 255
    // and read as on.
    m_wordwrap = static_cast<BYTE>(wordwrap);
    m_horizontal = static_cast<BYTE>(horizontal);
    m_vertical = static_cast<BYTE>(vertical);
    m_extraSpace = extraSpace;
    m_autoSize = static_cast<BYTE>(autoSize);
    m_string = string ? string : "";
    m_stringUsage = static_cast<BYTE>(stringUsage);
    m_frequency = frequency;
    m_maintainAspect = maintainAspect;
    // The clock starts only for a field with a string or a string usage.
    if (m_stringUsage != 0 || !m_string.IsEmpty())
        m_updateTime = GetTickCount();
    // Done after the fallbacks, so a font borrowed from the style or the current tab list goes
    // through MakeUnique just like one passed in.
    KOBJ::MakeUnique(m_font.Slot());
    KOBJ::MakeUnique(m_baseline.Slot());
    KOBJ::MakeUnique(m_tablist.Slot());
}

// A style file whose stored glyphs no longer belong to the font's look: its name is not kept
// (unless the document keeps names).
void FIELD::ForgetStyleFileName(CArchive& ar) {
    TARSO_DOC* doc = ARCHIVE::GetTarsoDoc(ar);
    if (!doc || doc->m_keepNames || !m_font || m_font->m_name.IsEmpty())
        return;
    // The test needs both the font and the look, so when loading it can run only after both have
    // been read.
    if (m_font->StyleGlyphsMissing(GetLook()))
        m_font->m_name.Empty();
}

void FIELD::Serialize(CArchive& ar) {
    // The lowest schema that holds the data is stored: 1 plain, 2 with a baseline, 3 with the
    // aspect flag. A field with the flag but no baseline is stored as 3 and therefore writes its
    // null baseline too, since each schema includes the one below.
    const int wanted = m_maintainAspect ? 3 : m_baseline ? 2 : 1;
    const int schema = TarsoSerializeSchema(ar, this, ar.IsStoring() ? wanted : 3);
    // Runs before the font is written further down, so a dropped name does not reach the file.
    if (ar.IsStoring() && ARCHIVE::IsFullSave(ar))
        ForgetStyleFileName(ar);
    LAYER::Serialize(ar);
    m_font.Serialize(ar);
    m_tablist.Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_string;
        if (schema >= 2)
            m_baseline.Serialize(ar);
        // The aspect flag sits between the horizontal and the vertical setting, not at the end;
        // the loading half below must follow the same order.
        ar << m_wordwrap << m_horizontal;
        if (schema >= 3)
            ar << m_maintainAspect;
        ar << m_vertical << m_autoSize << m_extraSpace << m_stringUsage << m_frequency;
        return;
    }
    ar >> m_string;
    // A stored string of a single zero byte counts as empty.
    if (m_string.GetLength() == 1 && m_string[0] == '\0')
        m_string.Empty();
    // Schema 1 holds neither value and schema 2 no flag, so both are reset first; otherwise
    // loading into a used field would keep its old ones.
    m_baseline = nullptr;
    m_maintainAspect = 0;
    if (schema >= 2)
        m_baseline.Serialize(ar);
    ar >> m_wordwrap >> m_horizontal;
    if (schema >= 3)
        ar >> m_maintainAspect;
    ar >> m_vertical >> m_autoSize >> m_extraSpace >> m_stringUsage >> m_frequency;
    if (m_stringUsage != 0)
        m_updateTime = GetTickCount();
    // Letter positions have to be worked out again after a load.
    m_layoutDirty = 1;
    AdjustOnLoad(ar);
    ForgetStyleFileName(ar);
}

KOBJ* FIELD::Dup() const {
    // The unchecked cast relies on LAYER::Dup making an object of this same class.
    auto* copy = static_cast<FIELD*>(LAYER::Dup());
    // Font, baseline and tab list are passed on as they are, without a Dup of their own; code that
    // wants to alter one for a single field goes through MakeUnique first.
    copy->m_font = m_font;
    copy->m_baseline = m_baseline;
    copy->m_tablist = m_tablist;
    copy->m_wordwrap = m_wordwrap;
    copy->m_horizontal = m_horizontal;
    copy->m_vertical = m_vertical;
    copy->m_autoSize = m_autoSize;
    copy->m_maintainAspect = m_maintainAspect;
    copy->m_extraSpace = m_extraSpace;
    copy->m_string = m_string;
    copy->m_stringUsage = m_stringUsage;
    copy->m_frequency = m_frequency;
    copy->m_firstBaseline = m_firstBaseline;
    // Copied so that a copy without letters gives the same row count and baselines as its source.
    copy->m_emptyRows = m_emptyRows;
    copy->m_emptyFirstBaseline = m_emptyFirstBaseline;
    copy->m_emptyLastBaseline = m_emptyLastBaseline;
    return copy;
}

ACTION* FIELD::MakeAction() {
    // When learning, letters with equal styles are first brought to common objects; otherwise the
    // field is unshared before its parts are handed to the action.
    if (kframe_learn_mode())
        ShareEqualStyles();
    else
        Unshare();
    // The slots follow cmd_field's parameters one by one, from box at 0 to lock at 19; a new
    // parameter means a change here, in cmd_field and in its wrapper.
    KVAL v[20];
    kval_set_object(GetBox(TRUE), &v[0]);
    kval_set_object(GetLook(), &v[1]);
    kval_set_object(GetTform(TRUE), &v[2]);
    kval_set_object(m_font, &v[3]);
    kval_set_object(m_baseline, &v[4]);
    // Learned too, the field's own tab list, even without stops: left to the command's default, the
    // text would give the field the stops of whatever tab list is current when it runs.
    kval_set_object(m_tablist, &v[5]);
    kval_set_int(m_horizontal, &v[6]);
    kval_set_int(m_vertical, &v[7]);
    kval_set_double(m_extraSpace, &v[8]);
    kval_set_int(m_wordwrap, &v[9]);
    kval_set_int(m_autoSize, &v[10]);
    kval_set_string(m_string, &v[11]);
    kval_set_int(m_stringUsage, &v[12]);
    kval_set_double(m_frequency, &v[13]);
    kval_set_int(m_samePriority, &v[14]);
    kval_set_int(GetShow(), &v[15]);
    // The attach argument: 1 only when the field has a parent and the frame is not flagged as
    // making an action.
    kval_set_int(GetParent() && !(kframe_current()->m_flags & KF_MAKING_ACTION), &v[16]);
    kval_set_int(0, &v[17]);
    kval_set_int(m_maintainAspect, &v[18]);
    kval_set_int(IsLocked(), &v[19]);
    return make_action(ROUTINE(cmd_field), v, 20);
}

BOOL FIELD::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const FIELD&>(other);
    // Two nulls match and a null never matches an object; otherwise contents count, so separate
    // but equal fonts do not make two fields differ.
    auto same = [](KOBJ* a, KOBJ* b) { return (!a && !b) || (a && b && a->IsEqual(b)); };
    return LAYER::IsEqualData(other) && same(m_font, o.m_font) && same(m_baseline, o.m_baseline) &&
           same(m_tablist, o.m_tablist) && m_horizontal == o.m_horizontal &&
           m_vertical == o.m_vertical && m_extraSpace == o.m_extraSpace &&
           m_autoSize == o.m_autoSize && m_maintainAspect == o.m_maintainAspect &&
           m_string == o.m_string && m_stringUsage == o.m_stringUsage && m_frequency == o.m_frequency;
}

void FIELD::Unshare() {
    DNODE::Unshare();
    // The font is kept by the field itself, so it is handled here in addition to what the base
    // does.
    KOBJ::MakeUnique(m_font.Slot());
}

void FIELD::SetLook(FONT* font, LOOK* look, int flag) {
    // A null font leaves the field's font alone and only the look goes on to the base.
    if (font) {
        // Called while the old font is still in place; SetTablist, SetBaseline, SetWordWrap and
        // Translate keep the same order.
        Checkpoint();
        m_font = font;
    }
    DNODE::SetLook(font, look, flag);
}

void FIELD::Changed() {
    m_layoutDirty = 1;
    if (KGEN_DOC* doc = GetDoc())
        doc->SetRedrawLevel(3);
    DNODE::Changed();
}

void FIELD::Invalidate() {
    KGEN_DOC* doc = GetDoc();
    // The rectangles are reported before Changed marks the layout out of date, so they cover the
    // places the letters occupy now.
    for (LETTER* l = GetFirstLetter(FALSE); l; l = l->Next())
        KGEN_DOC::AddChangedBox(doc, l->GetScreenRect());
    Changed();
}

WRECT FIELD::GetBoundsRect(int all) {
    WRECT bounds;
    // With all set, the result covers the field's box in world space and every letter, hidden ones
    // included. Without it only shown letters count, and a field with none returns the rectangle
    // as constructed.
    if (all) {
        D4MATRIX world;
        GetWorldMatrix(world);
        bounds = GetBoxRect();
        bounds.Transform(world);
    }
    for (LETTER* l = GetFirstLetter(FALSE); l; l = l->Next())
        if (all || l->GetShow())
            bounds.Union(l->GetScreenRect());
    return bounds;
}

int FIELD::GetSelectionBounds(WRECT* out) {
    // The letters' positions are read below, so the layout must be current.
    if (m_layoutDirty)
        UpdateLayout();
    WRECT bounds;
    bool any = false;
    KGEN_DOC* doc = GetDoc();
    if (doc && doc->m_selectedCount > 0) {
        for (LETTER* l = GetFirstLetter(FALSE); l; l = l->Next()) {
            if (!l->IsSelected())
                continue;
            l->UpdateLayoutBox();
            WRECT box = l->m_layoutBox;
            // The layout box is relative to the letter's own position. A box from 0 to 0.5 on a
            // letter at x = 3 becomes 3 to 3.5.
            box.left += l->m_x, box.right += l->m_x, box.top += l->m_y, box.bottom += l->m_y;
            // The first box is taken as it is, because a union with the empty starting rectangle
            // could draw in a point that belongs to no letter.
            if (!any)
                bounds = box;
            else
                bounds.Union(box);
            any = true;
        }
    }
    if (out)
        *out = bounds;
    // The sense is inverted: nonzero means there is nothing to show, either no selected letter or
    // a box without width or height. The box is stored in out in both cases.
    return !any || bounds.right - bounds.left <= 0 || bounds.top - bounds.bottom <= 0;
}

void FIELD::ShareEqualStyles() {
    std::vector<FONT*> fonts;
    std::vector<LOOK*> looks;
    // Starting from the field's own font and look lets the first letters share those when they are
    // equal.
    FONT* previousFont = m_font;
    LOOK* previousLook = GetLook();
    for (LETTER* l = GetFirstLetter(FALSE); l; l = l->Next()) {
        FONT* font = l->GetFont();
        // The previous letter's font is tried first, since neighbours often agree; the list of
        // earlier fonts is searched only when that fails. For fonts A, B, A2 with A2 equal to A,
        // the third letter is not equal to B, finds A in the list and takes it over.
        if (font && previousFont && font != previousFont && font->IsEqual(previousFont)) {
            l->SetFont(previousFont);
            KOBJ::AssignId(previousFont);
        } else if (font) {
            for (FONT* earlier : fonts)
                if (earlier != font && font->IsEqual(earlier)) {
                    l->SetFont(earlier);
                    KOBJ::AssignId(earlier);
                    break;
                }
        }
        // Read back after the replacement, so the list collects the fonts that letters really use
        // and not the ones just replaced.
        previousFont = l->GetFont();
        if (previousFont && std::find(fonts.begin(), fonts.end(), previousFont) == fonts.end())
            fonts.push_back(previousFont);
    }
    // The same pass again for looks; it is separate because a letter's font and look may match
    // those of different letters.
    for (LETTER* l = GetFirstLetter(FALSE); l; l = l->Next()) {
        LOOK* look = l->GetLook();
        if (look && previousLook && look != previousLook && look->IsEqual(previousLook)) {
            l->AssignLook(previousLook);
        } else if (look) {
            for (LOOK* earlier : looks)
                if (earlier != look && look->IsEqual(earlier)) {
                    l->AssignLook(earlier);
                    break;
                }
        }
        previousLook = l->GetLook();
        if (previousLook && std::find(looks.begin(), looks.end(), previousLook) == looks.end())
            looks.push_back(previousLook);
    }
}

void FIELD::CopySettings(const DNODE& other) {
    DNODE::CopySettings(other);
    // Another kind of node may be passed; then only the settings common to all nodes are taken.
    const auto* o = dynamic_cast<const FIELD*>(&other);
    if (!o)
        return;
    m_samePriority = o->m_samePriority;
    m_locked = o->m_locked;
    m_font = o->m_font;
    m_baseline = o->m_baseline;
    m_tablist = o->m_tablist;
    m_wordwrap = o->m_wordwrap;
    m_horizontal = o->m_horizontal;
    m_vertical = o->m_vertical;
    m_autoSize = o->m_autoSize;
    m_maintainAspect = o->m_maintainAspect;
    m_extraSpace = o->m_extraSpace;
    m_string = o->m_string;
    m_stringUsage = o->m_stringUsage;
    m_frequency = o->m_frequency;
    // The copied font, wrap and tab settings can move letters. Only the flag is set here; no
    // redraw is requested.
    m_layoutDirty = 1;
}

KNODE* FIELD::Attach(KNODE* node, int code) {
    KNODE* result = LAYER::Attach(node, code);
    // Tested after the base has attached the node, when its parent is known. A letter that became
    // a direct child alters the text; other nodes do not.
    if (NodeOfClass<LETTER>(node, RUNTIME_CLASS(LETTER)) && node->GetParent() == this)
        Changed();
    return result;
}

void FIELD::OnSelect() {
    KGEN_DOC* doc = GetDoc();
    STYLE_DOC* style = GetStyleDoc();
    // Only a field of the current document sets the style. If its look is not a LOOK, the style
    // keeps the one it has.
    if (style && doc && doc == GetCurrentKgenDoc() && m_font)
        style->SetStyle(m_font, dynamic_cast<LOOK*>(GetLook()) ? static_cast<LOOK*>(GetLook()) : style->GetLook());
    LAYER::OnSelect();
    if (m_tablist)
        SetCurrentTablist(m_tablist);
    RequestLayout();
}

void FIELD::Translate(double x, double y, double, int) {
    // A left-out coordinate means no movement along that axis.
    if (x == K_NOVAL_REAL)
        x = 0;
    if (y == K_NOVAL_REAL)
        y = 0;
    Checkpoint();
    KOBJ::MakeUnique(m_box.Slot());
    // A field without a box starts from a copy of the default one.
    if (!m_box)
        m_box = static_cast<FBOX*>(DefaultNodeBox()->Dup());
    const WRECT r = GetBoxRect();
    // All four sides move by the same amount, so the size stays. A box with left 1 and right 4
    // moved by x = 2 becomes 3 to 6.
    m_box = new FBOX(r.left + x, r.top + y, r.right + x, r.bottom + y);
    KOBJ::AssignId(m_box);
    KOBJ::AssignId(this);
    Changed();
}

int FIELD::HitDistance(const D2POINT& point, double* distance) {
    const CANVAS& canvas = CANVAS::Current();
    const double height = canvas.top - canvas.bottom;
    D4MATRIX m;
    GetWorldMatrix(m);
    D2POINT p;
    // The point is taken into the field's own space, where the box is upright, so plain
    // comparisons do even for a rotated field.
    point.InverseTransform(p, m);
    const WRECT box = GetBoxRect();
    // The catch distance is 2 per cent of the canvas height: a canvas from -1 to 1 gives 0.02 * 2
    // = 0.04.
    const double d = 0.02 * height;
    // Near one edge and within the span of the other two: the corners' outer squares miss.
    const bool inX = p.x >= box.left && p.x <= box.right;
    const bool inY = p.y >= box.bottom && p.y <= box.top;
    const bool nearX = std::fabs(p.x - box.left) <= d || std::fabs(p.x - box.right) <= d;
    const bool nearY = std::fabs(p.y - box.top) <= d || std::fabs(p.y - box.bottom) <= d;
    if ((nearX && inY) || (nearY && inX)) {
        if (distance)
            *distance = 0;
        return 1;
    }
    // The middle of the box is a miss too, since only the frame catches. The large distance lets
    // nearly any other node come out closer.
    if (distance)
        *distance = 1000 * height;
    return 0;
}

int FIELD::CountWords() const {
    int words = 0;
    // A word is counted at its first letter, when a non-separator follows a separator or the
    // start. Several separators in a row therefore add nothing, and "ab  cd" gives 2.
    bool inWord = false;
    for (KNODE* n = GetFirstChild(); n; n = n->GetNext()) {
        auto* letter = dynamic_cast<LETTER*>(n);
        if (!letter)
            continue;
        const bool separator = letter->Is(LF_SEPARATOR);
        if (!separator && !inWord)
            words++;
        inWord = !separator;
    }
    return words;
}

// Rows count from 0 here: n = 2 gives the letter after the second run end. A row past the text
// gives null, or with create set a new newline letter for each row still wanted.
LETTER* FIELD::GetRowStartLetter(int n, BOOL create) {
    LETTER* letter = GetFirstLetter(create);
    for (int i = 0; letter && i < n; i++) {
        while (letter && !letter->Is(LF_RUN_END))
            letter = letter->Next();
        letter = letter ? letter->Next() : nullptr;
        if (!letter && create)
            letter = MakeEmptyFieldLetter();
    }
    return letter;
}

BOOL FIELD::HasJustification(int h, int v) const {
    // JUST_KEEP matches whatever the field has, so one direction can be asked about alone.
    return (h == JUST_KEEP || h == m_horizontal) && (v == JUST_KEEP || v == m_vertical);
}

unsigned FIELD::ParseTextEscape(const char* text, size_t length, size_t* at, KPTR<FONT>& font, KPTR<LOOK>& look) {
    // On entry at is the index of the escape byte. On a recognised escape it is left on the last
    // byte used, because the loop in SetText adds one more.
    size_t i = *at;
    if (i + 1 >= length)
        return 27;
    const char kind = text[i + 1];
    if ((kind == 'F' || kind == 'L' || kind == 'S') && i + 3 < length && isdigit(static_cast<unsigned char>(text[i + 2]))) {
        // The style of a preset; one that does not exist leaves the style. The byte after the
        // digit is the character.
        PRESETS_DOC* presets = GetPresetsDoc(0);
        const int n = text[i + 2] - '0';
        // F takes the preset's font, L its look and S both. The bytes ESC F 3 x set the font of
        // preset 3, return x and move at on by three.
        if (kind != 'L')
            if (FONT* preset = PRESETS_DOC::GetPresetFont(presets, n))
                font = preset;
        if (kind != 'F')
            if (LOOK* preset = PRESETS_DOC::GetPresetLook(presets, n))
                look = preset;
        *at = i + 3;
        return static_cast<unsigned char>(text[i + 3]);
    }
    if (kind == 'U' && i + 6 < length) {
        // Five characters follow the U; they are parsed as a number and cut to 16 bits, which is
        // how text in bytes names wider characters.
        const std::string digits(text + i + 2, 5);
        *at = i + 6;
        return static_cast<unsigned>(parse_int(digits.c_str())) & 0xFFFF;
    }
    // Anything else: the escape byte is the character and what follows is read as it stands.
    return 27;
}

void FIELD::SetText(const char* text) {
    KNODE::DetachChildren(this);
    // Font and look are carried from letter to letter, so a style set by an escape holds until the
    // next one changes it. Each call starts again from the field's own.
    KPTR<FONT> font = m_font;
    KPTR<LOOK> look = GetLook();
    // A null text is treated as empty: the old letters are gone and none are added.
    const size_t length = text ? strlen(text) : 0;
    for (size_t i = 0; i < length; i++) {
        unsigned code = static_cast<unsigned char>(text[i]);
        if (code == 27)
            code = ParseTextEscape(text, length, &i, font, look);
        KPTR<LETTER> letter(new LETTER(code, font, look, 0, 0, 1));
        InsertLetter(letter, this, 1);
    }
    // After an empty text this passes null, so the cursor does not stay on a detached letter.
    SetCursorLetter(GetFirstLetter(FALSE));
    Changed();
}

LETTER* FIELD::GetFirstSelectedLetter() {
    KGEN_DOC* doc = GetDoc();
    // The document's count saves walking the letters when nothing at all is selected.
    if (!doc || doc->m_selectedCount <= 0)
        return nullptr;
    for (LETTER* l = GetFirstLetter(FALSE); l; l = l->Next())
        if (l->IsSelected())
            return l;
    return nullptr;
}

void FIELD::UpdateDetails() {
    // The details are updated from letter positions, so the layout comes first.
    if (m_layoutDirty)
        UpdateLayout();
    DNODE::UpdateDetails();
}

void FIELD::SetTablist(TABLIST* tablist) {
    Checkpoint();
    m_tablist = tablist;
    Changed();
}

int FIELD::SetBaseline(CURVE* baseline) {
    // A vertical field cannot follow a curve; 0 tells the caller that nothing was changed.
    if (IsVertical())
        return 0;
    Checkpoint();
    // Setting the same curve again skips MakeUnique, but still counts as a change and lays the
    // text out again.
    if (m_baseline.Get() != baseline) {
        m_baseline = baseline;
        KOBJ::MakeUnique(m_baseline.Slot());
        if (m_baseline)
            KOBJ::AssignId(m_baseline);
    }
    Changed();
    return 1;
}

int FIELD::GetDirection() {
    // Worked out on first use and then kept, with 0 meaning not yet known.
    if (!m_direction) {
        TYPEFACE* face = m_font ? m_font->GetFace() : nullptr;
        m_direction = face && face->GetReadingDirection() == 2 ? ORIENT_RTL : ORIENT_LTR;
        // The font's option byte overrules the face when it names a direction other than left to
        // right. An option of left to right leaves a right-to-left face as it is.
        if (m_font && m_font->GetOptionByte() >= ORIENT_LTR && m_font->GetOptionByte() <= ORIENT_TTB_ROTATED &&
            m_font->GetOptionByte() != ORIENT_LTR)
            m_direction = m_font->GetOptionByte();
    }
    return m_direction;
}

void FIELD::SetWordWrap(int on) {
    Checkpoint();
    m_wordwrap = static_cast<BYTE>(on);
    Changed();
}

void FIELD::RequestLayout() {
    // Does what Changed does apart from the call to the base, for cases such as selecting where
    // the field's data stay the same.
    m_layoutDirty = 1;
    if (KGEN_DOC* doc = GetDoc())
        doc->SetRedrawLevel(3);
}

LETTER* FIELD::GetFirstLetter(BOOL create) {
    // Children that are not letters are passed over. With create set, a field without letters gets
    // a newline letter, so the caller has something to stand on.
    for (KNODE* n = GetFirstChild(); n; n = n->GetNext())
        if (auto* letter = dynamic_cast<LETTER*>(n))
            return letter;
    return create ? MakeEmptyFieldLetter() : nullptr;
}

LETTER* FIELD::GetLastLetter(BOOL create) {
    for (KNODE* n = GetLastChild(); n; n = n->GetPrev())
        if (auto* letter = dynamic_cast<LETTER*>(n))
            return letter;
    return create ? MakeEmptyFieldLetter() : nullptr;
}

int FIELD::CountLetters(BOOL all) const {
    int count = 0;
    // Without all, separators are left out: "ab cd" counts 4 letters, or 5 with all set.
    for (KNODE* n = GetFirstChild(); n; n = n->GetNext())
        if (auto* letter = dynamic_cast<LETTER*>(n); letter && (all || !letter->Is(LF_SEPARATOR)))
            count++;
    return count;
}

CString FIELD::GetTypeName() const {
    std::u16string text;
    for (KNODE* n = GetFirstChild(); n; n = n->GetNext())
        if (auto* letter = dynamic_cast<LETTER*>(n)) {
            const unsigned code = static_cast<unsigned>(letter->GetCode());
            // Characters that cannot be part of a word become spaces, so words stay apart in the
            // name.
            text.push_back(IsWordCharacter(code) ? static_cast<char16_t>(code) : u' ');
        }
    CString name;
    if (!text.empty()) {
        // The first call only asks for the size. The length is passed explicitly, so the size
        // includes no closing zero; std::string adds its own.
        const int size = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(text.data()),
                                             static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
        if (size > 0) {
            std::string narrow(static_cast<size_t>(size), '\0');
            WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(text.data()), static_cast<int>(text.size()),
                                narrow.data(), size, nullptr, nullptr);
            name = narrow.c_str();
        }
    }
    name.MakeLower();
    return name;
}

LETTER* FIELD::MakeEmptyFieldLetter() {
    // Overtyping, the new row takes the style's font; a closing newline in another font takes it
    // first, keeping its row's leading.
    FONT* font = m_font;
    KGEN_DOC* doc = GetDoc();
    STYLE_DOC* style = GetStyleDoc();
    // In insert mode, or when the style has no font, the new letter takes the field's font.
    if (doc && !doc->m_insertMode && style && style->GetFont()) {
        font = style->GetFont();
        LETTER* last = GetLastLetter(FALSE);
        if (last && last->GetCode() == '\n' && !(last->GetFont() && last->GetFont()->IsEqual(font))) {
            last->Checkpoint();
            // Read before the font is changed and set again after it, so the new font does not
            // alter the height of the row.
            const double leading = last->GetLeadingHeight();
            last->SetFont(font);
            last->SetLeadingHeight(leading);
            last->Changed();
        }
    }
    auto* letter = new LETTER('\n', font, GetLook(), 0, 0, 1);
    AttachChild(letter, 'e');
    Changed();
    return letter;
}

const TAB_STOP& FIELD::GetTabStop(int n) {
    // One static object serves every request past the last stop, so a reference from here holds
    // only until the next such call.
    static TAB_STOP fallback;
    if (n < 1)
        n = 1;
    const int count = GetTabCount();
    // Past the last stop the answer is a stop at 0.0, aligned to the side from which the text
    // reads.
    if (n > count) {
        fallback = {static_cast<uint8_t>(GetDirection() == ORIENT_RTL ? TAB_RIGHT : TAB_LEFT), 0.0};
        return fallback;
    }
    // Read from right to left, the stops are counted from the far end: of three stops, n = 1 gives
    // index 2 and n = 3 gives index 0.
    if (GetDirection() == ORIENT_RTL)
        return m_tablist->m_stops[static_cast<size_t>(count - n)];
    return m_tablist->m_stops[static_cast<size_t>(n - 1)];
}

int FIELD::GetRowCount() {
    LETTER* last = GetLastLetter(FALSE);
    // Without letters there is no layout to ask, so the figure given to SetRowLayout is returned.
    if (!last)
        return m_emptyRows;
    if (m_layoutDirty)
        UpdateLayout();
    // m_row counts from 0, so a last letter in row 2 means 3 rows.
    return last->m_row + 1;
}

double FIELD::GetFirstBaseline() {
    if (!GetFirstLetter(FALSE))
        return m_emptyFirstBaseline;
    if (m_layoutDirty)
        UpdateLayout();
    return m_firstBaseline;
}

BOOL FIELD::GetLastLetterBaseline(double* y) {
    LETTER* last = GetLastLetter(FALSE);
    if (!last) {
        // With no letters and no stored rows there is no baseline; y is left untouched.
        if (m_emptyRows <= 0)
            return FALSE;
        *y = m_emptyLastBaseline;
        return TRUE;
    }
    if (m_layoutDirty)
        UpdateLayout();
    *y = last->m_y;
    return TRUE;
}

void FIELD::SetRowLayout(int rows, double firstBaseline, double lastBaseline) {
    // These figures are read only while the field has no letters; with letters the layout's own
    // are used.
    m_emptyRows = rows;
    m_emptyFirstBaseline = firstBaseline;
    m_emptyLastBaseline = lastBaseline;
}

// Unless the preference allows more, the limit is five layers: with 4 present one more fits, with
// 5 none does.
BOOL CanAddLayer(KGEN_DOC* doc) { return GetPreference()->m_manyLayers || CountLayers(doc) < 5; }

FIELD* cmd_field(FBOX* box, KOBJ* look, TFORM* xform, FONT* font, CURVE* baseline,
                 TABLIST* tablist, int horizontal, int vertical, double extraSpace, int wordwrap,
                 int autoSize, const char* string, int stringUsage, double frequency,
                 int samePriority, int show, int attach, int add, int maintainAspect, int lock) {
    // A new field has no earlier justification to keep, so both markers mean off here.
    if (horizontal == JUST_KEEP || horizontal == JUST_AUTO)
        horizontal = JUST_OFF;
    if (vertical == JUST_KEEP || vertical == JUST_AUTO)
        vertical = JUST_OFF;
    if (extraSpace == K_NOVAL_REAL)
        extraSpace = 4.0;
    if (frequency == K_NOVAL_REAL)
        frequency = 0.0;
    // A left-out wordwrap is passed on unchanged, since the constructor replaces it with the
    // preference.
    KPTR<FIELD> field(new FIELD(box, dynamic_cast<LOOK*>(look), xform, font, baseline, tablist, horizontal, vertical,
                                extraSpace, wordwrap, autoSize, string, stringUsage, frequency,
                                samePriority, show, maintainAspect, lock));
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (attach && doc) {
        // Room is asked for before the field is attached, so the count does not yet include it.
        RequireLayerRoom(doc);
        AttachNewLayer(doc, field, add);
    }
    // The local KPTR lets go when the function returns, so the field goes on the reference list
    // before its bare pointer is handed out.
    KOBJ::AddToReferenceList(field);
    return field;
}

namespace {

int cmd_field_wrapper(KVAL* a, int) {
    // An argument of the wrong class becomes null through dynamic_cast and so falls back to the
    // defaults. Tab list and word wrap are checked by type first, so that a left-out value reaches
    // the constructor as null or as the no-value marker.
    FIELD* field = cmd_field(dynamic_cast<FBOX*>(k_object(&a[0])), k_object(&a[1]),
                             dynamic_cast<TFORM*>(k_object(&a[2])), dynamic_cast<FONT*>(k_object(&a[3])),
                             dynamic_cast<CURVE*>(k_object(&a[4])),
                             a[5].type == KV_OBJ ? dynamic_cast<TABLIST*>(k_object(&a[5])) : nullptr,
                             kval_int(&a[6]), kval_int(&a[7]), kval_double(&a[8]),
                             a[9].type == KV_INT ? a[9].Int() : K_NOVAL_INT,
                             kval_int(&a[10]), kval_chars(&a[11]), kval_int(&a[12]), kval_double(&a[13]),
                             kval_int(&a[14]), kval_int(&a[15]), kval_int(&a[16]), kval_int(&a[17]),
                             kval_int(&a[18]), kval_int(&a[19]));
    // The result shares slot 0 with the box argument, so it can be stored only after the call has
    // read all arguments.
    kval_set_object(field, &a[0]);
    return 0;
}

// The row of nulls marks the end of the table.
const K_BINDING kFieldBindings[] = {{"field", cmd_field_wrapper, ROUTINE(cmd_field), nullptr},
                                    {nullptr, nullptr, nullptr, nullptr}};

int sysvar_layer_number_get(KVAL* value, SYSVAR_DESC*) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    FIELD* field = doc ? doc->GetCurrentField(FALSE) : nullptr;
    // Reads 0 when there is no document or no current field.
    kval_set_int(field ? GetLayerNumberOf(doc, field) : 0, value);
    return 1;
}

int sysvar_layer_number_set(KVAL* value, SYSVAR_DESC*) {
    const int n = kval_int(value);
    KGEN_DOC* doc = GetCurrentKgenDoc();
    // Returning 0 reports that the value was not taken; a negative number or one without a field
    // leaves the current object as it was.
    if (n < 0 || !doc)
        return 0;
    FIELD* field = doc->GetField(n);
    if (!field)
        return 0;
    doc->SetCurrentObject(field);
    return 1;
}

// The cursor letter's row, from 1; -1 without a cursor letter.
int sysvar_row_number_get(KVAL* value, SYSVAR_DESC*) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    // A document without a field gets an empty one.
    FIELD* field = doc ? doc->GetCurrentField(4) : nullptr;
    LETTER* cursor = field ? field->GetCursor() : nullptr;
    // A cursor letter that sits in another parent says nothing about this field's rows, so it
    // counts as none.
    if (cursor && cursor->GetParent() != field)
        cursor = nullptr;
    if (field && field->IsLayoutDirty())
        field->UpdateLayout();
    kval_set_int(cursor ? cursor->m_row + 1 : -1, value);
    return 1;
}

// The cursor goes to row n (from 1) of the current field; 0 or less, or no field, changes nothing.
int sysvar_row_number_set(KVAL* value, SYSVAR_DESC*) {
    const int n = kval_int(value);
    KGEN_DOC* doc = GetCurrentKgenDoc();
    // Unlike the getter, this passes FALSE, so setting the row does not bring a field into being.
    if (n <= 0 || !doc || !doc->GetCurrentField(FALSE))
        return 0;
    doc->CursorGotoRowColumn(0, n);
    return 1;
}

}  // namespace

void register_field_commands() {
    // The calls below also register the tab list, letter and cursor commands, so a single call
    // makes all the text commands known.
    k_plug_commands(kFieldBindings);
    k_plug_sysvar("layer_number", sysvar_layer_number_get, sysvar_layer_number_set, nullptr);
    k_plug_sysvar("row_number", sysvar_row_number_get, sysvar_row_number_set, nullptr);
    register_tablist_commands();
    register_letter_commands();
    register_cursor_commands();
}

FIELD* FindField(KNODE* node, int n) {
    // Counts from 1 and starts at the step after node, so node itself is not considered. With n =
    // 2 the second field met is returned; n of 1 or less gives the first, and too few fields or a
    // null node give null.
    int i = 1;
    for (KNODE* k = node ? node->Step('n', FALSE) : nullptr; k; k = k->Step('n', FALSE)) {
        if (auto* field = dynamic_cast<FIELD*>(k)) {
            if (i >= n)
                return field;
            i++;
        }
    }
    return nullptr;
}
