/*
 * Implements one character of a text field as a display node, together with the commands that make
 * letters and insert them. A letter keeps its code, font, look and offsets; the field's layout
 * gives it a row position, and GetMatrix turns that into a matrix in the row or on a baseline
 * curve, from which rendering and hit testing work. Cached boxes, matrices and glyphs carry stamps
 * that are compared with the serials of the letter, font and field, so an edit has to take a new
 * id and tell the field. Font edits follow one order: Checkpoint for undo, a private copy of the
 * font, the change, then LetterChanged. Commands enter at cmd_letter or cmd_type, and both reach
 * the tree through FIELD::InsertLetter.
 */
#include "scene/LETTER.h"

#include "render/GLYPH_DESC.h"

#include <cmath>

#include "app/PREFERENCE.h"
#include "app/STYLE_DOC.h"
#include "app/TarsoSerializeSchema.h"
#include "lang/ARCHIVE.h"
#include "lang/TextDelete.h"
#include "render/KGEN_RENDERER.h"
#include "render/GLYPH_MGR.h"
#include "render/LTR_GLYPH_DESC.h"
#include "imaging/PATH_XFORM.h"
#include "lang/KBindings.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KSystem.h"
#include "lang/KUtil.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "lang/UNDOER.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/CharacterClasses.h"
#include "scene/MISSING_OBJECTS.h"
#include "scene/TFCHAR.h"
#include "scene/TYPEFACE.h"
#include "scene/TextFind.h"

// The address of a command function is its identity: MakeAction names a command by it and the
// binding table at the end carries the same address.
#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

IMPLEMENT_SERIAL(LETTER, DNODE, 1)
IMPLEMENT_KCLASS(LETTER, "tltr")

namespace {

// Offsets this small become exactly 0 in the constructor. Serialize compares with 0.0 exactly, so
// a rounding remainder such as 1e-9 would otherwise be stored as a real offset.
bool NearZero(double v) { return std::fabs(v) <= 1e-6; }

// Null when no style document is open. A letter can therefore end up without a font, and the
// metric getters below have answers for that case.
FONT* StyleFont() {
    STYLE_DOC* style = GetStyleDoc();
    return style ? style->GetFont() : nullptr;
}

}  // namespace

LETTER::LETTER() : DNODE(KCLASS_RECORD(LETTER)) {}

LETTER::LETTER(unsigned code, FONT* font, LOOK* look, double tx, double ty, BYTE)
    : DNODE(KCLASS_RECORD(LETTER), nullptr, look, nullptr, 1) {
    m_font = font ? font : StyleFont();
    m_tx = NearZero(tx) ? 0 : tx;
    m_ty = NearZero(ty) ? 0 : ty;
    SetCharCode(code);
}

// Only the listener part is taken from the other letter; the node part starts fresh. Dup fills in
// the font, offsets, modes and code afterwards.
LETTER::LETTER(const LETTER& other) : DNODE(KCLASS_RECORD(LETTER)), RESOLUTION_LISTENER(other) {}

// Derives the class bits from the code alone. Code 9 gives separator, tab-like and control; 10
// gives separator, newline and control; a space gives only separator; 4 and 13 lie in the control
// range but give none.
uint32_t LETTER::FlagsOfCode(unsigned code) {
    uint32_t f = 0;
    const bool control = code >= 1 && code <= 16 && code != 4 && code != 13;
    if (code == ' ' || control)
        f |= LF_SEPARATOR;
    if (code == 1 || code == 2 || code == 3 || code == 5 || code == 9 || code == 11)
        f |= LF_TABLIKE;
    if (code == 10)
        f |= LF_NEWLINE;
    if (code == 6)
        f |= LF_SPACER;
    if (control)
        f |= LF_CONTROL;
    return f;
}

// Keeps the low 16 bits, so 0x10041 becomes 0x0041, and replaces only the low eight flag bits;
// higher ones such as the wrap break survive. An unchanged code returns before the flags are
// derived, so callers that need them derived afresh set m_code to 0 first.
void LETTER::SetCharCode(unsigned code) {
    code &= 0xFFFF;
    if (code == m_code)
        return;
    const unsigned old = m_code;
    m_flags = (m_flags & ~0xFFu) | FlagsOfCode(code);
    m_code = static_cast<uint16_t>(code);
    // Only the replacement of an existing character counts as a change; filling an empty letter
    // takes no new id here.
    if (old != 0)
        KOBJ::AssignId(this);
}

// The stored order is schema, node part, font, code, mask, then the offsets the mask announces.
// Reading must follow it exactly, because nothing in the stream marks a field that was left out.
void LETTER::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    DNODE::Serialize(ar);
    // A letter keeps no box of its own, so whatever the node part brought in is dropped; Dup does
    // the same.
    SetBox(nullptr);
    TARSO_DOC* doc = ARCHIVE::GetTarsoDoc(ar);
    // A style file that did not give this look's glyphs is not named in a saved title.
    if (ar.IsStoring() && ARCHIVE::IsFullSave(ar) && doc && !doc->m_quiet && m_font && !m_font->m_name.IsEmpty() &&
        m_font->StyleGlyphsMissing(GetLook()))
        m_font->m_name.Empty();
    // A letter without a glyph reads its font quietly.
    const int quiet = doc ? doc->m_quiet : 0;
    if (doc && !GetGlyphDesc())
        doc->m_quiet = 1;
    // The quiet setting is put back on both ways out. The check for missing style glyphs further
    // down reads it again, and a leftover 1 would suppress that report for this and later letters.
    try {
        m_font.Serialize(ar);
    } catch (...) {
        if (doc)
            doc->m_quiet = quiet;
        throw;
    }
    if (doc)
        doc->m_quiet = quiet;
    if (ar.IsStoring()) {
        // Bits 1, 2 and 4 announce the x, y and z offsets and bit 8 the wrap break. A wrapped
        // space with only an x offset writes mask 9 and a single offset after it.
        WORD mask = 0;
        if (m_tx != 0.0)
            mask |= 1;
        if (m_ty != 0.0)
            mask |= 2;
        if (m_tz != 0.0)
            mask |= 4;
        if (Is(LF_WRAP_BREAK))
            mask |= 8;
        ar << static_cast<WORD>(m_code) << mask;
        if (mask & 1)
            ar << m_tx;
        if (mask & 2)
            ar << m_ty;
        if (mask & 4)
            ar << m_tz;
        return;
    }
    WORD code = 0, mask = 0;
    ar >> code >> mask;
    // A stored code 13 is read as a space hidden at a wrap. It is written back as a space with bit
    // 8, so 13 does not appear again on saving.
    if (code == 13) {
        code = ' ';
        mask |= 8;
    }
    // With m_code at 0, SetCharCode derives the flags even when the stored code equals the old
    // one, and takes no new id for it.
    m_code = 0;
    m_layoutStamp = 0;
    SetCharCode(code);
    m_tx = m_ty = m_tz = 0;
    if (mask & 1)
        ar >> m_tx;
    if (mask & 2)
        ar >> m_ty;
    if (mask & 4)
        ar >> m_tz;
    if (mask & 8)
        SetHiddenSpace(TRUE);
    AdjustOnLoad(ar);
    if (!Is(LF_RUN_END) && doc && !doc->m_quiet && m_font && !m_font->m_name.IsEmpty() &&
        m_font->StyleGlyphsMissing(GetLook())) {
        // The name has to reach the list of missing objects before it is cleared below. Run-end
        // letters and quiet documents skip this whole step.
        if (MISSING_OBJECTS* missing = TARSO_DOC::GetMissingObjects(doc))
            missing->AddStyleFile(m_font->m_name);
        m_font->m_name.Empty();
    }
    // Titles of versions below 3 sized face-file letters without the face's size factor.
    auto* title = dynamic_cast<KGEN_DOC*>(doc);
    // A size of 40 with a face factor of 1.25 becomes 50. The private font matters: letters can
    // share one, and scaling the shared font would resize the others too and repeat the factor for
    // each run end.
    if (Is(LF_RUN_END) && title && title->m_storedVersion < 3 && m_font) {
        m_font->RefreshTypeface();
        TYPEFACE* face = m_font->GetFace();
        if (face && face->m_fromFile && face->m_sizeFactor != 1.0) {
            FONT* own = PrivateFont();
            own->SetSize(own->m_size * face->m_sizeFactor);
        }
    }
    UpdateGlyphMgr();
}

// Takes the values of a replacement letter while this one keeps its place in the tree. Apply must
// have run before, since it decides whether the replacement carries a usable glyph. A source of
// another class changes nothing.
void LETTER::TakeContents(KOBJ* source) {
    auto* o = dynamic_cast<LETTER*>(source);
    if (!o)
        return;
    Checkpoint();
    // The selection is the document's, not a value of the command.
    const BOOL selected = m_selected;
    CopySettings(*o);
    m_selected = selected;
    // Apply handed the glyph over when it still fits; otherwise none, and it is made again.
    SetGlyph(o->GetGlyphDesc());
    Invalidate();
}

// The font is duplicated rather than shared, so an edit of the copy's font cannot reach this
// letter. The code goes through SetCharCode so that the copy's class flags are derived with it.
KOBJ* LETTER::Dup() const {
    auto* copy = static_cast<LETTER*>(DNODE::Dup());
    copy->SetBox(nullptr);
    copy->m_font = m_font ? static_cast<FONT*>(m_font->Dup()) : nullptr;
    copy->m_tx = m_tx;
    copy->m_ty = m_ty;
    copy->m_tz = m_tz;
    copy->m_direction = m_direction;
    copy->m_layoutMode = m_layoutMode;
    copy->SetCharCode(m_code);
    return copy;
}

// Builds the command that would make this letter again. The hidden state is ended first because
// none of the three commands has an argument for it. While learning, a control letter is written
// as newline or text_control; otherwise everything goes out as letter.
ACTION* LETTER::MakeAction() {
    SetHiddenSpace(FALSE);
    if (!kframe_learn_mode())
        Unshare();
    KVAL v[9];
    const bool control = Is(LF_CONTROL);
    if (kframe_learn_mode() && control) {
        // The values must stand in the parameter order of the two commands. text_control starts
        // with the code and has six values; newline leaves the code out and has five.
        const BOOL newline = m_code == '\n';
        int i = 0;
        if (!newline)
            kval_set_int(m_code, &v[i++]);
        kval_set_object(m_font, &v[i++]);
        kval_set_object(GetLook(), &v[i++]);
        kval_set_double(m_tx, &v[i++]);
        kval_set_double(m_ty, &v[i++]);
        kval_set_int(GetParent() != nullptr, &v[i++]);
        return newline ? make_action(ROUTINE(cmd_newline), v, i) : make_action(ROUTINE(cmd_text_control), v, i);
    }
    // Exactly one of value 0 (text) and value 5 (code) describes the character, as cmd_letter
    // refuses both together. While learning, a word character like 'A' goes out as "A" with code
    // 0; 0x20AC goes out as an empty text with code 8364.
    if (kframe_learn_mode() && m_code < 255 && IsWordCharacter(m_code) && CodePageByteOf(m_code)) {
        const char text[2] = {static_cast<char>(CodePageByteOf(m_code)), 0};
        kval_set_string(text, &v[0]);
        kval_set_int(0, &v[5]);
    } else {
        kval_set_string("", &v[0]);
        kval_set_int(m_code, &v[5]);
    }
    kval_set_object(m_font, &v[1]);
    kval_set_object(GetLook(), &v[2]);
    kval_set_double(m_tx, &v[3]);
    kval_set_double(m_ty, &v[4]);
    kval_set_int(1, &v[6]);
    kval_set_int(GetShow(), &v[7]);
    // Made again by edit, the letter is not inserted at the cursor.
    kval_set_int(GetParent() != nullptr && !(kframe_current()->m_flags & KF_MAKING_ACTION), &v[8]);
    return make_action(ROUTINE(cmd_letter), v, 9);
}

// The cast is unchecked, so the caller must already know that the other object is a LETTER. Two
// letters without fonts count as alike; layout results and the wrap-break flag are not compared.
BOOL LETTER::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const LETTER&>(other);
    const bool fonts = (!m_font && !o.m_font) || (m_font && o.m_font && m_font->IsEqual(o.m_font));
    return DNODE::IsEqualData(other) && fonts && m_code == o.m_code && m_tx == o.m_tx &&
           m_ty == o.m_ty && m_tz == o.m_tz;
}

void LETTER::Unshare() {
    DNODE::Unshare();
    KOBJ::MakeUnique(m_font.Slot());
}

// Leading is stored as a percentage of the font's vertical scale, so a new font changes its
// height. With keepLeading the height is measured before the change and converted afterwards: 120
// percent at scale 50 is 60, which at scale 40 becomes 150 percent.
void LETTER::SetLook(FONT* font, LOOK* look, int keepLeading) {
    if (FONT* f = font) {
        Checkpoint();
        const double leading = GetLeadingHeight();
        SetFont(f);
        if (keepLeading && std::fabs(GetLeadingHeight() - leading) > 1e-9)
            SetLeadingHeight(leading);
        LetterChanged();
    }
    DNODE::SetLook(font, look, keepLeading);
}

// Unlike Dup, this letter then refers to the same font as the other one; later edits separate them
// through PrivateFont. The wrap-break flag is copied directly, because SetHiddenSpace could
// exchange kerning and leading with the next run end.
void LETTER::CopySettings(const DNODE& other) {
    DNODE::CopySettings(other);
    const auto* o = dynamic_cast<const LETTER*>(&other);
    if (!o)
        return;
    m_font = o->m_font;
    m_code = 0;
    m_layoutStamp = 0;
    SetCharCode(o->m_code);
    SetFlag(LF_WRAP_BREAK, o->Is(LF_WRAP_BREAK));
    m_tx = o->m_tx;
    m_ty = o->m_ty;
    m_tz = o->m_tz;
    if (FIELD* field = GetField())
        field->Changed();
}

// Returns the state before the call. Showing a hidden space joins its row to the next one, so the
// two run ends exchange their row styles first; hiding one makes no exchange.
BOOL LETTER::SetHiddenSpace(BOOL on) {
    const BOOL was = Is(LF_WRAP_BREAK);
    if (was == (on != 0))
        return was;
    if (!on) {
        LETTER* last = this;
        for (LETTER* l = Next(); l; l = l->Next()) {
            last = l;
            if (l->Is(LF_RUN_END))
                break;
        }
        SwapRunEndStyle(this, last);
    }
    SetFlag(LF_WRAP_BREAK, on);
    KOBJ::AssignId(this);
    return was;
}

// The letter that ends a row carries the row's kerning and leading. When rows are joined or split,
// this exchanges them between the two ends. It does nothing unless both letters are different run
// ends with fonts.
void LETTER::SwapRunEndStyle(LETTER* a, LETTER* b) {
    if (!a || !b || a == b || !a->Is(LF_RUN_END) || !b->Is(LF_RUN_END) || !a->m_font || !b->m_font)
        return;
    if (a->m_font->m_kerning != b->m_font->m_kerning) {
        a->Checkpoint();
        b->Checkpoint();
        FONT* fa = a->PrivateFont();
        FONT* fb = b->PrivateFont();
        std::swap(fa->m_kerning, fb->m_kerning);
        KOBJ::AssignId(fa);
        KOBJ::AssignId(fb);
    }
    // Both heights are read before either is set, and heights are exchanged rather than
    // percentages because the scales may differ. With heights 60 and 48 at scales 50 and 40, a
    // gets 48 * 100 / 50 = 96 percent and b gets 60 * 100 / 40 = 150.
    const double ha = a->GetLeadingHeight(), hb = b->GetLeadingHeight();
    if (ha != hb) {
        a->SetLeadingHeight(hb);
        b->SetLeadingHeight(ha);
    }
}

// The row after a leaving newline takes over the newline's offset. With the newline at x 10 and
// the next letter at 4, each letter moves by 6 up to the run end or a tab-like letter. It walks
// the siblings, so the newline must still be in the tree.
void LETTER::NewlineRemoved() {
    LETTER* next = Next();
    if (m_code != '\n' || !next)
        return;
    double c = m_tx - next->m_tx;
    const double d = m_ty - next->m_ty;
    LETTER* last = next;
    for (LETTER* l = next; l; l = l->Next()) {
        last = l;
        // From a tab-like letter on, the rest of the run keeps its x offsets, because c stays 0
        // for the remaining steps. The y shift goes on to the run end.
        if (l->Is(LF_TABLIKE))
            c = 0;
        if (c != 0 || d != 0) {
            l->Checkpoint();
            l->m_tx += c;
            l->m_ty += d;
            KOBJ::AssignId(l);
        }
        if (l->Is(LF_RUN_END))
            break;
    }
    SwapRunEndStyle(this, last);
}

// Only tells the field to lay out again. An edit of the letter's own values needs LetterChanged,
// which also takes a new id.
void LETTER::Changed() {
    if (FIELD* field = GetField())
        field->Changed();
}

void LETTER::LeaveTree() {
    FIELD* field = GetField();
    if (!field) {
        DNODE::LeaveTree();
        return;
    }
    // Undo puts the letters back as they were, and edit makes the letter again in place: neither
    // moves the letters after it.
    if (!get_undoer()->IsUndoing() && !(kframe_current()->m_flags & KF_MAKING_ACTION))
        NewlineRemoved();
    if (LETTER* prev = Prev())
        prev->SetFlag(LF_RESELECT, TRUE);
    // The field and the next letter are fetched and held while this letter is still linked; both
    // are needed after the base call has taken it out.
    KPTR<FIELD> holdField(field);
    KPTR<LETTER> next(Next());
    field->Changed();
    // The field's cursor must not stay on a letter that leaves. It goes to the next one, or to
    // none at the end.
    if (field->GetCursor() == this)
        field->SetCursorLetter(next);
    DNODE::LeaveTree();
    KGEN_DOC* doc = field->GetDoc();
    if (doc && next && doc->GetCurrentObject() == next.Get())
        doc->SetCurrentObject(next);
}

KNODE* LETTER::Attach(KNODE* node, int code) {
    KNODE* result = DNODE::Attach(node, code);
    if (NodeOfClass<LETTER>(node, RUNTIME_CLASS(LETTER)))
        if (FIELD* field = GetField())
            field->Changed();
    return result;
}

void LETTER::OnScale(double factor) {
    KOBJ::AssignId(this);
    m_tx *= factor;
    m_ty *= factor;
}

// The class records tell the nodes apart: a cast across the libraries compares type names, and
// every letter of a title is asked on each load and release.
FIELD* LETTER::GetField() const { return NodeOfClass<FIELD>(GetParent(), RUNTIME_CLASS(FIELD)); }
LETTER* LETTER::Next() const { return NodeOfClass<LETTER>(GetNext(), RUNTIME_CLASS(LETTER)); }
LETTER* LETTER::Prev() const { return NodeOfClass<LETTER>(GetPrev(), RUNTIME_CLASS(LETTER)); }

// Takes no id and does not tell the field, so a caller changing a letter already in a field must
// do that itself, as SetLook does with LetterChanged.
void LETTER::SetFont(FONT* font) {
    m_font = font;
    SetReselect(TRUE);
}

// Several letters can refer to one font. Changes of size, width, rotation, skew, kerning and
// leading go through here after Checkpoint, so that they stay with this letter.
FONT* LETTER::PrivateFont() {
    KOBJ::MakeUnique(m_font.Slot());
    return m_font;
}

TYPEFACE* LETTER::GetTypeface() const { return m_font ? m_font->GetFace() : nullptr; }

// Without a font the line height and the size are 1 and the ascent, descent and cap height are 0.
// The underline getters have their own values for a missing typeface.
double LETTER::GetLineHeight() const { return m_font ? m_font->GetTypefaceLineHeight() : 1.0; }
double LETTER::GetAscent() const { return m_font ? m_font->GetTypefaceAscent() : 0.0; }
// Small capitals do not reach below the baseline, so a small-cap font answers no descent.
double LETTER::GetDescent() const {
    return m_font && !m_font->m_smallCap ? m_font->GetTypefaceDescent() : 0.0;
}
double LETTER::GetCapHeight() const { return m_font ? m_font->GetTypefaceCapHeight() : 0.0; }
double LETTER::GetFontSize() const { return m_font ? m_font->m_size : 1.0; }
double LETTER::GetUnderlineSize() const {
    TYPEFACE* face = GetTypeface();
    return face ? face->GetUnderlineSize() : 0.1;
}
double LETTER::GetUnderlinePosition() const {
    TYPEFACE* face = GetTypeface();
    return face ? face->GetUnderlinePosition() : -0.1;
}
// A letter on a curve answers 0 for both resolutions, whatever its font holds.
int LETTER::GetXResolution() const { return Is(LF_ON_CURVE) || !m_font ? 0 : m_font->m_xresolution; }
int LETTER::GetYResolution() const { return Is(LF_ON_CURVE) || !m_font ? 0 : m_font->m_yresolution; }

TFCHAR* LETTER::GetTfchar() const {
    if (Is(LF_CONTROL) || !m_font)
        return nullptr;
    TYPEFACE* face = m_font->GetFace();
    if (!face)
        return nullptr;
    // Only lower-case letters take the small capitals; capitals keep their own shapes.
    const int small = m_font->m_smallCap && IsLowerCaseChar(m_code) ? 1 : 0;
    // The glyph code chosen for the letter goes before its character code; 0 means that none was
    // chosen.
    return face->GetTfchar(m_glyphCode ? m_glyphCode : m_code, small);
}

double LETTER::GetEmWidth() const {
    TFCHAR* c = GetTfchar();
    return c ? c->GetWidth() : 0;
}

// The leading is a percentage: 120 at a vertical scale of 50 gives a height of 60.
// SetLeadingHeight is the inverse.
double LETTER::GetLeadingHeight() const { return m_font ? m_font->GetYScale() * m_font->m_leading * 0.01 : 0; }

void LETTER::SetLeadingHeight(double height) {
    if (!m_font)
        return;
    const double scale = m_font->GetYScale();
    // A scale of practically 0 cannot carry a height, so the percentage becomes 0 instead of the
    // result of a division by zero. An unchanged percentage returns below before any undo
    // checkpoint or new id.
    const double leading = std::fabs(scale) < 1e-9 ? 0 : height * 100 / scale;
    if (std::fabs(leading - m_font->m_leading) <= 1e-9)
        return;
    Checkpoint();
    PrivateFont()->m_leading = leading;
    KOBJ::AssignId(m_font);
    LetterChanged();
}

// ---- advance vector ----

void LETTER::SetRowPosition(double dx, double dy) {
    // An advance that is the same within 1e-6 leaves the layout stamp alone. A new stamp makes
    // UpdateLayoutBox and GetMatrix compute again, which a repeated layout with equal results
    // would otherwise cause for each letter.
    if (std::fabs(dx - m_dx) <= 1e-6 && std::fabs(dy - m_dy) <= 1e-6)
        return;
    SelectGlyphCode();
    m_dx = dx;
    m_dy = dy;
    m_layoutStamp = next_kobj_id();
}

// ---- geometry ----

BOOL LETTER::IsVertical() const {
    FIELD* field = GetField();
    return field && field->IsVertical();
}

namespace {
// The width both layout boxes take: a space for control letters and wrap breaks, else the advance.
double LayoutWidth(const LETTER* letter, FONT* font, double advance) {
    return letter->Is(LF_CONTROL | LF_WRAP_BREAK) ? (font ? font->GetTypefaceSpaceWidth() : 0) : advance;
}
}  // namespace

// The layout box in the letter's own (em) space, where clicks hit the letter and its marker is
// drawn: from the baseline up to the cap height.
WRECT LETTER::GetLayoutBox() {
    const double w = LayoutWidth(this, m_font, m_advance);
    WRECT box;
    // A negative advance still gives left <= right: -0.5 gives a box from -0.5 to 0.
    box.left = std::min(0.0, w), box.right = std::max(0.0, w), box.top = GetCapHeight(), box.bottom = 0;
    return box;
}

void LETTER::UpdateLayoutBox() {
    FIELD* field = GetField();
    // Ids and stamps are compared as one rising sequence, so the box is current when its stamp is
    // at least that of the letter, its layout, its font and its field. Stamp 0 means it was never
    // computed.
    const uint32_t newest = std::max({GetSerial(), m_layoutStamp, m_font ? m_font->GetSerial() : 0u,
                                      field ? field->GetSerial() : 0u});
    if (m_layoutBoxStamp != 0 && m_layoutBoxStamp >= newest)
        return;
    m_layoutBoxStamp = next_kobj_id();
    // The extent the row layout measures: from the cap height down to the descent (to the
    // baseline in a baseline-justified field); the vertical kinds stand the letter in its column.
    const double w = LayoutWidth(this, m_font, m_advance);
    const double cap = m_font ? m_font->GetTypefaceCapHeight() : 0;
    double bottom = m_font ? m_font->GetTypefaceDescent() : 0;
    if (field && field->m_vertical == JUST_BASELINE)
        bottom = 0;
    WRECT box;
    // Upright in a column, the box is w wide and cap - bottom high; turned, the two change places.
    // A cap height of 0.7 with a descent of -0.2 gives an extent of 0.9.
    if (m_layoutMode == ORIENT_TTB) {
        box.left = 0, box.top = 0, box.right = w, box.bottom = cap - bottom;
    } else if (m_layoutMode == ORIENT_TTB_ROTATED) {
        box.left = 0, box.top = 0, box.right = cap - bottom, box.bottom = w;
    } else {
        box.left = std::min(0.0, w), box.right = std::max(0.0, w), box.top = cap, box.bottom = bottom;
    }
    const D4MATRIX& m = m_glyphMatrix;
    // Without rotation or shear each edge can be scaled and moved by itself. A negative horizontal
    // scale turns the box round: 0 to 0.5 at -40 gives 0 and -20, which the swap below puts back
    // in order.
    if (m.HasRotation() || m.m01 != 0 || m.m10 != 0) {
        box.Transform(m);
    } else {
        WRECT r;
        r.left = box.left * m.m00 + m.m30;
        r.right = box.right * m.m00 + m.m30;
        r.top = box.top * m.m11 + m.m31;
        r.bottom = box.bottom * m.m11 + m.m31;
        if (r.left > r.right)
            std::swap(r.left, r.right);
        box = r;
    }
    m_layoutBox = box;
}

// The shape's box is held in 2048ths, so an edge at 1024 answers 0.5. Control letters and letters
// without a font or a shape answer the box as constructed.
WRECT LETTER::GetEmBox() {
    WRECT box;
    if (Is(LF_CONTROL) || !m_font)
        return box;
    if (TFCHAR* c = GetTfchar()) {
        const RECT& r = c->GetBox();
        box.left = r.left / 2048.0;
        box.top = r.top / 2048.0;
        box.right = r.right / 2048.0;
        box.bottom = r.bottom / 2048.0;
    }
    return box;
}

// These edge getters read m_layoutBox as it stands, so UpdateLayoutBox must have run. For a
// right-to-left letter m_x is the right edge: at x 100 with a box 20 wide, the left edge answered
// here is 80 and GetRowEndEdge answers 100.
double LETTER::GetRowStartEdge() const {
    if (IsVertical())
        return m_y;
    if (IsRtlChar())
        return m_x - (m_layoutBox.right - m_layoutBox.left);
    return m_x + m_layoutBox.left;
}

double LETTER::GetRowEndEdge() const {
    if (IsVertical())
        return m_y - std::fabs(m_layoutBox.top - m_layoutBox.bottom);
    if (IsRtlChar())
        return m_x;
    return m_x + m_layoutBox.right;
}

double LETTER::GetAcrossStart() const { return IsVertical() ? m_y : m_y + m_layoutBox.top; }

double LETTER::GetAcrossEnd() const {
    return IsVertical() ? m_y - std::fabs(m_layoutBox.top - m_layoutBox.bottom) : m_y + m_layoutBox.bottom;
}

// A break that is not a spacer adds no visible width, so the text ends where the letter before it
// ends. When it comes first or follows another break, the answer is its own left edge.
double LETTER::GetTextRight() const {
    if (Is(LF_BREAK) && !Is(LF_SPACER)) {
        LETTER* prev = Prev();
        if (!prev || prev->Is(LF_BREAK))
            return m_x + m_layoutBox.left;
        return prev->m_x + prev->m_layoutBox.right;
    }
    return m_x + m_layoutBox.right;
}

// Brings the field's layout, its fit matrix and the glyph code up to date before the stamps are
// compared; checked earlier, an outdated matrix could pass as current. Outside a field the matrix
// is the identity.
const D4MATRIX& LETTER::GetMatrix() {
    FIELD* field = GetField();
    if (!field) {
        m_letterMatrix.SetIdentity();
        return m_letterMatrix;
    }
    if (field->IsLayoutDirty())
        field->UpdateLayout();
    if (field->m_autoSize != AUTOSIZE_OFF)
        field->GetFitMatrix();
    SelectGlyphCode();
    // Row position and field direction are compared by value with those of the last computation;
    // the other inputs are compared by stamp.
    if (m_letterMatrixStamp < m_layoutStamp || m_letterMatrixStamp < field->GetFitStamp() ||
        m_letterMatrixStamp < field->GetBaselineStamp() || m_letterMatrixStamp < GetSerial() ||
        m_matrixX != m_x || m_matrixY != m_y || m_fieldDirection != field->GetDirection())
        ComputeMatrix();
    return m_letterMatrix;
}

// A font edit gives the font a newer serial without touching the letter's bounds, so the bounds
// are reset here before the base class relies on them.
void LETTER::UpdateGeometry() {
    if (m_font && GetBoundsStamp() < m_font->GetSerial())
        ResetBoundsStamp();
    DNODE::UpdateGeometry();
}

// Combines two parts: o turns and shifts the glyph within its own em space for the writing
// direction, and local carries the scale, the place in the row or on the curve, and the field's
// fit. It needs a field; GetMatrix calls it only with one.
void LETTER::ComputeMatrix() {
    FIELD* field = GetField();
    m_letterMatrixStamp = next_kobj_id();
    SetLocalStamp(m_letterMatrixStamp);
    m_fieldDirection = field ? field->GetDirection() : 0;
    D4MATRIX o;
    TYPEFACE* face = GetTypeface();
    const int small = m_font && m_font->m_smallCap && IsLowerCaseChar(m_code) ? 1 : 0;
    const double w = face ? face->GetCharWidth(m_glyphCode, small) : 0;
    const bool rtl = m_direction == 2;
    const bool brk = Is(LF_BREAK);
    const double lh = GetLineHeight(), asc = GetAscent(), desc = face ? face->GetDescent() : 0;
    // On Windows a face name beginning with '@' is a font's variant for vertical writing, whose
    // East Asian characters are already turned. It therefore takes different shifts below.
    const bool verticalFace = face && face->GetName().GetLength() > 0 && face->GetName()[0] == '@';
    const bool ideograph = IsKanaOrIdeograph(m_code);
    auto translate = [&o](double x, double y) { o.Translate(x, y, 0); };
    auto rotate = [&o] {
        D4MATRIX r;
        r.SetRotationZ(-90);
        o.Multiply(r);
    };
    switch (m_layoutMode) {
    case ORIENT_TTB:
        if (brk)
            rotate();
        else
            translate((lh - w) * 0.5, verticalFace ? 0 : -asc);
        break;
    case ORIENT_TTB_ROTATED:
        // Kana and ideographs stay upright in a rotated column and are centred across the line:
        // with line height 1.2 and width 0.6 they move by 0.3. Other characters are turned by -90
        // degrees.
        if (ideograph) {
            translate((lh - w) * 0.5, verticalFace ? 0 : -asc);
        } else if (verticalFace) {
            rotate();
            if (rtl)
                translate(0, -w);
            if (!brk)
                translate(asc, 0);
        } else {
            rotate();
            translate(-desc, rtl ? -w : 0);
        }
        break;
    default:
        // The row position of a right-to-left letter is its right edge, so the glyph is moved back
        // by its own width.
        if (rtl)
            translate(-w, 0);
        if (verticalFace && !brk)
            translate(0, asc);
        break;
    }
    m_matrixX = m_x;
    m_matrixY = m_y;
    D4MATRIX local;
    // The curve is used only when the field has both a baseline and a spline for it. The flag set
    // here also makes the resolution getters answer 0.
    if (!field->GetBaseline() || !field->GetBaselineSpline()) {
        SetFlag(LF_ON_CURVE, FALSE);
        local = m_glyphMatrix;
        local.Translate(m_x, m_y, 0);
    } else {
        SetFlag(LF_ON_CURVE, TRUE);
        local = CurveMatrix();
    }
    if (field->m_autoSize != AUTOSIZE_OFF)
        local.Multiply(field->GetFitMatrix());
    o.Product(m_letterMatrix, local);
}

// Gives the world matrix for drawing the cursor at this letter. When the cursor rests on the
// letter without a row advance, the letter's own matrix serves; otherwise one is built at the
// field's cursor place. With forStyle it takes the size and slant of the style document's font, if
// there is one.
D4MATRIX LETTER::GetCursorMatrix(BOOL forStyle) {
    FIELD* field = GetField();
    if (!field)
        return GetCachedWorldMatrix();
    if (field->LtrCursor(TRUE) == this && !forStyle && field->GetHorizontalRowAdvance() == 0 &&
        field->GetVerticalRowAdvance() == 0)
        return GetCachedWorldMatrix();
    STYLE_DOC* style = forStyle ? GetStyleDoc() : nullptr;
    FONT* font = style ? style->GetFont() : nullptr;
    D4MATRIX m;
    if (font) {
        font->RefreshTypeface();
        font->UpdateMetrics();
        const int direction = field->GetDirection();
        if (direction == ORIENT_TTB || direction == ORIENT_TTB_ROTATED)
            m.SetRotationZ(-90);
        m.Multiply(font->GetTransform().GetMatrix());
        KGEN_DOC* doc = GetDoc();
        // In insert mode the next typed letter takes its offset from the letter before, otherwise
        // from this one; the cursor is shown with the same offset.
        const BOOL usePrevious = doc ? doc->m_insertMode : FALSE;
        m.m30 += GetStartX(usePrevious);
        m.m31 += GetStartY(usePrevious);
    } else {
        m = m_glyphMatrix;
    }
    if (field->GetBaseline() && field->GetBaselineSpline()) {
        // The curve places a matrix at the letter's row position: the cursor's, for the call.
        const double x = m_x, y = m_y;
        // CurveMatrix reads the row position and glyph matrix from the members, so all three are
        // overwritten for the call and put back. A return in between would leave the letter at the
        // cursor's place.
        const D4MATRIX glyph = m_glyphMatrix;
        m_x = field->m_cursorRect[0];
        m_y = field->m_cursorRect[1];
        m_glyphMatrix = m;
        m = CurveMatrix();
        m_x = x;
        m_y = y;
        m_glyphMatrix = glyph;
    } else {
        m.Translate(field->m_cursorRect[0], field->m_cursorRect[1], 0);
    }
    m.Multiply(field->GetFitMatrix());
    D4MATRIX world;
    field->GetWorldMatrix(world);
    m.Multiply(world);
    return m;
}

// Places the glyph matrix on the baseline curve at the point under the middle of the letter, so
// that the letter turns about its centre. It needs a field with a spline, which both callers
// check.
D4MATRIX LETTER::CurveMatrix() {
    FIELD* field = GetField();
    D4MATRIX m = m_glyphMatrix;
    const int rows = field->GetRowCountCached();
    int r = m_row;
    int beyond = 0;
    // Rows beyond the last one on the curve use the last row's stretch and are moved down at the
    // end. With 3 rows, row index 4 is placed as row 2 and lowered by two row heights.
    if (r > rows - 1) {
        beyond = r - (rows - 1);
        r = rows - 1;
    }
    const double e = k_epsilon;
    // The row's stretch of the curve is narrowed by an epsilon at both ends, so that a sample at
    // its limit does not fall on the border with the neighbouring row.
    const double s0 = field->GetRowPosition(r) + e;
    const double s1 = field->GetRowPosition(r + 1) - e;
    const double half = m_glyphAdvance * 0.5 * m.m00;
    const double own = Is(LF_SET_ADVANCE) ? 0 : m_tx;
    // The start of the letter measured along the curve. For a letter that does not set the
    // advance, m_tx cancels out and this is m_x - left + s0; for one that does, m_tx is added to
    // it.
    const double o = m_tx + (m_x + m.m30 - own) - field->GetBoxRect().left + s0 - m.m30;
    // The sample point o + c is kept within s0 and s1. With a stretch from 0 to 100, o = 95 and
    // half = 10, the middle would be 105, so c becomes 5: the curve is read at 100 and the letter
    // shifted back by 5.
    double c = half;
    if (s0 > o + half)
        c = s0 - o;
    else if (o + half > s1)
        c = s1 - o;
    KPTR<TFORM> frame(geo2para(field->GetBaselineSpline(), o + c, field->GetBaselineTable()));
    D4MATRIX local;
    local.SetTranslation(-c, 0, 0);
    if (frame)
        local.Multiply(frame->matrix);
    m.Multiply(local);
    if (beyond > 0)
        m.m31 -= beyond * field->GetRowHeightAt(this);
    return m;
}

POLYDATA* LETTER::GetOutline() {
    if (!m_font)
        return nullptr;
    TFCHAR* character = GetTfchar();
    return character ? character->GetOutline() : nullptr;
}

BOOL LETTER::HasOutline() { return !Is(LF_CONTROL) && GetOutline() && GetDoc() && m_font && GetLook(); }

void LETTER::Render(KGEN_RENDERER* renderer) {
    if (Is(LF_CONTROL) || (m_code == ' ' && Is(LF_WRAP_BREAK)))
        return;
    DNODE::Render(renderer);
    // RenderSelf lends the letter's look to the font. It is taken back after drawing, as the font
    // may be shared with letters that have other looks.
    if (m_font)
        m_font->m_look = nullptr;
}

// A glyph stamped later than the device matrix is still good and stays. Otherwise a new
// description is made for the present matrix, raster and mode.
void LETTER::RenderSelf(KGEN_RENDERER* renderer) {
    const D4MATRIX& device = GetDeviceMatrix(renderer);
    if (GetGlyphDesc() && GetGlyphStamp() > GetDeviceStamp())
        return;
    if (!m_font || !renderer)
        return;
    m_font->m_look = GetLook();
    const uint16_t glyphCode = m_glyphCode ? m_glyphCode : m_code;
    SetGlyph(new LTR_GLYPH_DESC(m_font->GetGlyphDescList(), m_code, static_cast<int16_t>(glyphCode), device,
                                renderer->GetRaster(), renderer->m_mode));
}

// Exchanges the letter's own glyph description for the one the glyph manager answers. A
// description that is already managed, or that has neither a glyph nor a stored source, is left as
// it is.
void LETTER::UpdateGlyphMgr() {
    auto* desc = dynamic_cast<LTR_GLYPH_DESC*>(GetGlyphDesc());
    if (!desc || desc->m_managed || (!desc->GetGlyph() && desc->m_sourceOffset <= 0))
        return;
    FONT* font = desc->GetFont();
    if (font)
        font->m_look = GetLook();
    if (font != m_font.Get())
        debug_printf("LETTER::UpdateGlyphMgr: letter's font differs from glyph desc's font\n");
    SetGlyph(GlyphMgrGetGlyph(GetGlyphMgr(), desc));
}

// The same letters that Render skips need no shaders, so the answer is 1 without asking the base
// class.
int LETTER::PrepareShaders(KGEN_RENDERER* renderer) {
    if (Is(LF_CONTROL) || (m_code == ' ' && Is(LF_WRAP_BREAK)))
        return 1;
    return DNODE::PrepareShaders(renderer);
}

namespace {

// The world point in the letter's own space: the letter's matrix, then its field's.
D2POINT ToLetter(DNODE* node, const D2POINT& point, D4MATRIX* world) {
    *world = node->GetMatrix();
    if (auto* parent = dynamic_cast<DNODE*>(node->GetParent())) {
        D4MATRIX outer;
        parent->GetWorldMatrix(outer);
        world->Multiply(outer);
    }
    D2POINT local;
    point.InverseTransform(local, *world);
    return local;
}

// The hit is tested in the letter's own space, so a turned or skewed letter is hit by its true
// shape. The distance is measured in world space to the zone's centre, which makes letters of
// different sizes comparable, and is given for a miss too.
int HitZone(const WRECT& zone, const D2POINT& local, const D4MATRIX& world, const D2POINT& point,
            double* distance) {
    if (distance) {
        D2POINT centre = zone.Center();
        centre.Transform(world);
        *distance = point.Distance(centre);
    }
    return zone.ContainsEdge(local) ? 1 : 0;
}

}  // namespace

int LETTER::HitDistance(const D2POINT& point, double* distance) {
    D4MATRIX world;
    const D2POINT local = ToLetter(this, point, &world);
    return HitZone(GetLayoutBox(), local, world, point, distance);
}

// Tests the strip after the letter's trailing edge, which catches clicks beyond the letter itself.
// It is one space wide; for control letters and wrap breaks it reaches over the whole gap they
// open. In right-to-left text the strip lies to the left.
int LETTER::GetEpsilonDistance(const D2POINT& point, double* distance) {
    WRECT zone = GetLayoutBox();
    const double w = std::fabs(m_font ? m_font->GetTypefaceSpaceWidth() : 0);
    double reach = w;
    if (Is(LF_CONTROL | LF_WRAP_BREAK)) {
        double p = m_dx;
        LETTER* next = Next();
        if (!Is(LF_RUN_END) && next && !next->Is(LF_BREAK))
            p = next->m_x - m_x;
        // The gap is in row units and the zone in the letter's own, so it is divided by the scale:
        // a next letter 60 away at scale 40 gives 1.5.
        p = m_glyphMatrix.m00 != 0 ? p / m_glyphMatrix.m00 : 0;
        if (std::fabs(p) > w)
            reach = std::fabs(p);
    }
    if (m_direction == 2) {
        zone.right = zone.left;
        zone.left -= reach;
    } else {
        zone.left = zone.right;
        zone.right += reach;
    }
    D4MATRIX world;
    const D2POINT local = ToLetter(this, point, &world);
    return HitZone(zone, local, world, point, distance);
}

// The half is meant in reading order, so for a right-to-left letter the second half is the left
// one.
BOOL LETTER::IsInSecondHalf(const D2POINT& point) {
    D4MATRIX world;
    const D2POINT local = ToLetter(this, point, &world);
    const BOOL right = local.x > GetLayoutBox().Center().x;
    return m_direction == 2 ? !right : right;
}

// The x offset the next letter typed here would take. In a horizontal field an advance-setting
// letter uses its offset as a position in the row, so 0 is answered for it. A run end before this
// letter belongs to the previous row, so its offset is not taken over. GetStartY mirrors this for
// vertical fields.
double LETTER::GetStartX(BOOL usePrevious) {
    FIELD* field = GetField();
    const BOOL vertical = field && field->IsVertical();
    if (Is(LF_SET_ADVANCE) && !vertical)
        return 0;
    LETTER* prev = Prev();
    if (usePrevious && prev) {
        if (prev->Is(LF_SET_ADVANCE) && !vertical)
            return 0;
        if (!prev->Is(LF_RUN_END))
            return prev->m_tx;
    }
    return m_tx;
}

double LETTER::GetStartY(BOOL usePrevious) {
    FIELD* field = GetField();
    const BOOL vertical = field && field->IsVertical();
    if (Is(LF_SET_ADVANCE) && vertical)
        return 0;
    LETTER* prev = Prev();
    if (usePrevious && prev) {
        if (prev->Is(LF_SET_ADVANCE) && vertical)
            return 0;
        if (!prev->Is(LF_RUN_END))
            return prev->m_ty;
    }
    return m_ty;
}

// The letter's origin from its row position and glyph matrix. Without the offset m_tx is taken
// off, except for an advance-setting letter, whose m_tx is not counted in that origin; CurveMatrix
// makes the same distinction.
double LETTER::GetEndX(BOOL withOffset) const {
    double x = m_x + m_glyphMatrix.m30;
    if (!withOffset && !Is(LF_SET_ADVANCE))
        x -= m_tx;
    return x;
}

double LETTER::GetEndY(BOOL withOffset) const {
    double y = m_y + m_glyphMatrix.m31;
    if (!withOffset)
        y -= m_ty;
    return y;
}

namespace {
// A break that is not a spacer has its right end at the letter before it, so GetRightX and
// GetRightY measure that letter instead, unless it is a break as well.
const LETTER* EdgeLetter(const LETTER* letter) {
    if (letter->Is(LF_BREAK) && !letter->Is(LF_SPACER))
        if (const LETTER* before = letter->Prev(); before && !before->Is(LF_BREAK))
            return before;
    return letter;
}
}  // namespace

double LETTER::GetRightX(BOOL withOffset) const {
    const LETTER* l = EdgeLetter(this);
    return l->GetEndX(withOffset) + l->m_glyphAdvance * l->m_glyphMatrix.m00;
}

double LETTER::GetRightY(BOOL withOffset) const {
    const LETTER* l = EdgeLetter(this);
    return l->GetEndY(withOffset) + l->m_glyphAdvance * l->m_glyphMatrix.m11;
}

// ---- edits ----

void LETTER::LetterChanged() {
    // The new id outdates the cached box and matrix, which compare their stamps with the letter's
    // serial; telling the field makes it lay the row out again.
    KOBJ::AssignId(this);
    if (FIELD* field = GetField())
        field->Changed();
}

void LETTER::Translate(double x, double y, double, int) {
    FIELD* field = GetField();
    // The first selected letter to move clears the mark, so the field's justification is changed
    // once for a move and not once per letter. Only the axes that really move go to JUST_AUTO.
    if (field && field->m_firstLetterMark && IsSelected()) {
        field->m_firstLetterMark = 0;
        field->m_tabMoved = 0;
        field->Justify(x != 0 ? JUST_AUTO : JUST_KEEP, y != 0 ? JUST_AUTO : JUST_KEEP);
    }
    // An alignment letter's own offset along the row is where it puts the letters after it, up to
    // the next letter that places itself or the row's end. When it moves, they are carried: moving
    // them by their own offsets as well would move them twice.
    const BOOL alignment = m_code == TAB_LEFT || m_code == TAB_CENTER || m_code == TAB_RIGHT || m_code == TAB_DECIMAL;
    if (field) {
        if (alignment)
            field->m_tabMoved = 0;
        // With a tab and the letters after it all moved by 10, the tab's offset grows by 10 and
        // the row carries the letters along, so their own share along the row is dropped. The
        // share across the row still applies. This relies on the letters being moved in row order.
        if (field->m_tabMoved)
            (field->IsVertical() ? y : x) = 0;
    }
    if (IsSelected()) {
        Checkpoint();
        m_tx += x;
        m_ty += y;
        LetterChanged();
    }
    if (!field)
        return;
    // After a centred-row letter, a tab to a stop or the row's end, letters are placed afresh.
    if (Is(LF_RUN_END) || m_code == 5 || (m_code == '\t' && field->GetTabCount() != 0))
        field->m_tabMoved = 0;
    else if (alignment && IsSelected())
        field->m_tabMoved = 1;
}

// A factor not given counts as 1. The size takes s * sy and the width takes sx / sy: size 40 and
// width 100 with s 1, sx 1.5 and sy 2 give size 80 and width 75. A vertical factor of 0 is refused
// because of the division.
void LETTER::SetSize(double s, double sx, double sy, double, int) {
    if (!m_font)
        return;
    if (s == K_NOVAL_REAL)
        s = 1;
    if (sx == K_NOVAL_REAL)
        sx = 1;
    if (sy == K_NOVAL_REAL)
        sy = 1;
    if (sy == 0)
        return;
    Checkpoint();
    FONT* font = PrivateFont();
    font->SetSize(FONT::ClampSize(s * sy * font->m_size));
    font->m_width = sx / sy * font->m_width;
    font->UpdateMetrics();
    KOBJ::AssignId(font);
    LetterChanged();
}

void LETTER::SizeCorner(int corner, double s, double sx, double sy) {
    if (Is(LF_TABLIKE) || !m_font)
        return;
    const double cap = m_font->GetCapHeightUnits();
    SetSize(s, sx, sy, 1, 0);
    WRECT box;
    GetWorldLayoutBox(box);
    const double width = box.right - box.left;
    double mx = 0, my = 0;
    if (corner == 1 || corner == 2)
        mx = (1 - s * sx) * width;
    if (corner == 3 || corner == 2)
        my = (1 - s * sy) * cap;
    Move(mx, my, 0, 1);
}

void LETTER::Rotate(double, double, double rz, int) {
    if (Is(LF_TABLIKE) || !m_font || rz == K_NOVAL_REAL)
        return;
    Checkpoint();
    FONT* font = PrivateFont();
    font->m_rotate += rz;
    font->UpdateMetrics();
    KOBJ::AssignId(font);
    LetterChanged();
}

void LETTER::SkewTform(double kxy, double, double, double, double, double, int) {
    if (Is(LF_TABLIKE) || !m_font || kxy == K_NOVAL_REAL)
        return;
    Checkpoint();
    FONT* font = PrivateFont();
    font->m_skew += kxy;
    font->UpdateMetrics();
    KOBJ::AssignId(font);
    LetterChanged();
}

void LETTER::Kern(double distance) {
    if (Is(LF_TABLIKE) || !m_font)
        return;
    Checkpoint();
    FONT* font = PrivateFont();
    font->RefreshTypeface();
    font->UpdateMetrics();
    // Kerning is a percentage of the scale along the row: a distance of 5 at scale 50 adds 10. The
    // metrics are brought up to date first because the scale is read from them, and a scale of 0
    // changes nothing.
    const double m = font->GetOptionByte() == ORIENT_TTB ? font->GetYScale() : font->GetXScale();
    if (m == 0)
        return;
    font->m_kerning += distance / m * 100;
    KOBJ::AssignId(font);
    LetterChanged();
}

// ---- insertion ----

namespace {

BOOL SetsAdvanceIn(const LETTER* letter, BOOL vertical, BOOL forVertical) {
    return letter->Is(LF_SET_ADVANCE) && vertical == forVertical;
}

// The offset along one axis that a letter inserted before the target takes.
double StartOffset(LETTER* target, LETTER* prev, BOOL insert, BOOL vertical, BOOL yAxis) {
    const double own = yAxis ? target->m_ty : target->m_tx;
    // Along the row, an advance-setting letter's offset is a position and not a shift of the text,
    // so a new letter does not inherit it. Across the row the offset is inherited as usual.
    if (SetsAdvanceIn(target, vertical, yAxis))
        return 0;
    if (insert && prev) {
        if (SetsAdvanceIn(prev, vertical, yAxis))
            return 0;
        if (prev->Is(LF_RUN_END))
            return own;
        return yAxis ? prev->m_ty : prev->m_tx;
    }
    return own;
}

// After a tab-like or run-end letter was put in, the letters of the row after it give up the offset
// they carried for the row start.
void GiveUpRunOffset(LETTER* letter) {
    if (!letter->Is(LF_TABLIKE | LF_RUN_END))
        return;
    LETTER* next = letter->Next();
    if (!next)
        return;
    // The counterpart of NewlineRemoved. The first letter's offset is taken from each one up to
    // the next tab-like letter or the run end: x offsets 8, 8 and 10 become 0, 0 and 2.
    double a = next->m_tx;
    LETTER* last = next;
    for (LETTER* l = next; l; l = l->Next()) {
        last = l;
        if (l->Is(LF_TABLIKE))
            a = 0;
        if (a != 0) {
            l->Checkpoint();
            l->m_tx -= a;
            KOBJ::AssignId(l);
        }
        if (l->Is(LF_RUN_END))
            break;
    }
    // A new run end takes over the kerning and leading of the row's former end, and the former end
    // takes those of the new letter.
    LETTER::SwapRunEndStyle(letter, last);
}

}  // namespace

LETTER* GetCursorLetter(KGEN_DOC* doc) {
    FIELD* field = doc ? doc->GetCurrentField(FALSE) : nullptr;
    if (!field)
        return nullptr;
    // The cursor counts only while it is still a child of this field. Otherwise the field's last
    // letter serves, which is made when there is none.
    if (LETTER* cursor = field->GetCursor(); cursor && cursor->GetParent() == field)
        return cursor;
    return field->GetLastLetter(TRUE);
}

// Puts the letter before a target letter, or at the end of a target field; any other node stands
// for the cursor letter of its document. Without insertMode the target letter is replaced. A null
// argument, or no cursor letter to be found, inserts nothing.
void FIELD::InsertLetter(LETTER* letter, DNODE* target, int insertMode) {
    if (!letter || !target)
        return;
    if (!dynamic_cast<FIELD*>(target) && !dynamic_cast<LETTER*>(target)) {
        target = GetCursorLetter(target->GetDoc());
        if (!target)
            return;
    }
    auto* at = dynamic_cast<LETTER*>(target);
    if (!at) {
        target->AttachChild(letter, 'e');
        static_cast<FIELD*>(target)->Changed();
        return;
    }
    FIELD* field = at->GetField();
    if (field && field->IsLayoutDirty())
        field->UpdateLayout();
    const BOOL vertical = field && field->IsVertical();
    // The previous letter and the offsets are read before the attach, because afterwards the
    // letter before the target is the new one.
    LETTER* prev = at->Prev();
    double tx = StartOffset(at, prev, insertMode, vertical, FALSE);
    const double ty = StartOffset(at, prev, insertMode, vertical, TRUE);
    if (letter->m_code == 5)
        tx = 0;
    at->AttachChild(letter, 'l');
    if (!field)
        return;
    // Typing with the cursor floating past the end of a row: a tab-position letter carries the
    // new letter out to where the cursor stands.
    if (!letter->Is(LF_CONTROL | LF_WRAP_BREAK) && field->LtrCursor(TRUE) == at && field->GetRowAdvance() != 0) {
        const WRECT box = field->GetBoxRect();
        LETTER* position = nullptr;
        if (vertical) {
            position = new LETTER(11, letter->GetFont(), letter->GetLook(), tx, field->m_cursorRect[3] - box.top, 1);
            tx = 0;
            if (at->Is(LF_RUN_END) && at->m_ty != 0) {
                at->Checkpoint();
                at->m_ty = 0;
                KOBJ::AssignId(at);
            }
        } else {
            const unsigned code = field->GetDirection() == ORIENT_RTL ? 2 : 11;
            // The offset is measured from the field's left edge: an edge at 100 and a cursor at
            // 340 give 240. The new letter then starts right there, with no x offset of its own.
            position = new LETTER(code, letter->GetFont(), letter->GetLook(), field->m_cursorRect[2] - box.left, ty, 1);
            tx = 0;
            if (at->Is(LF_RUN_END) && at->m_tx != 0) {
                at->Checkpoint();
                at->m_tx = 0;
                KOBJ::AssignId(at);
            }
        }
        KPTR<LETTER> hold(position);
        letter->AttachChild(position, 'l');
    }
    letter->m_tx = tx;
    letter->m_ty = ty;
    field->SetCursorX(0);
    GiveUpRunOffset(letter);
    // Overwriting spares control letters and hidden spaces, so typing at the end of a row does not
    // swallow its newline. The cursor is moved off the target before the target leaves.
    if (!insertMode && !at->Is(LF_CONTROL | LF_WRAP_BREAK)) {
        if (field->GetCursor() == at)
            field->SetCursorLetter(letter->Next() ? letter->Next() : nullptr);
        at->DetachFromDoc(0);
    }
    // The new letter is marked together with its neighbours, going past overlay letters up to and
    // including the first that is not one on each side.
    letter->SetFlag(LF_RESELECT, TRUE);
    for (LETTER* l = letter->Prev(); l; l = l->Prev()) {
        l->SetFlag(LF_RESELECT, TRUE);
        if (!l->Is(LF_OVERLAY))
            break;
    }
    for (LETTER* l = letter->Next(); l; l = l->Next()) {
        l->SetFlag(LF_RESELECT, TRUE);
        if (!l->Is(LF_OVERLAY))
            break;
    }
    letter->LetterChanged();
}

// Answers 0 unless the byte converts back to the very same character, so a character the code page
// can only approximate is not passed off as its look-alike.
unsigned char CodePageByteOf(unsigned code) {
    const unsigned char byte = wchar_to_char(code);
    return byte && char_to_wide(byte) == (code & 0xFFFF) ? byte : 0;
}

// Makes a letter and, with attach, inserts it at the cursor of the current field. It answers null
// when a linked edit is not allowed, and an unattached letter when attach is 0 or no field is
// current. An offset not given counts as 0.
LETTER* cmd_letter(const char* character, FONT* font, KOBJ* look, double tx, double ty, int code,
                   int insert, int show, int attach) {
    if (STYLE_DOC* style = GetStyleDoc())
        style->SetLocked(0);
    if (!linked_edit_allowed())
        return nullptr;
    if (character && *character) {
        // While edit re-makes a letter its old code stands beside the new character.
        if (code != 0 && !(kframe_current()->m_flags & KF_MAKING_ACTION))
            k_param_error(ROUTINE(cmd_letter), 5, "Can not specify both 'char' and 'code'");
        // The character is text in the code page: its first character is the letter.
        const std::wstring wide = WidenCommandText(character);
        // Only the first character is used. When widening yields nothing, the first byte itself is
        // the code.
        code = wide.empty() ? static_cast<unsigned char>(character[0]) : static_cast<int>(wide[0] & 0xFFFF);
    }
    if (tx == K_NOVAL_REAL)
        tx = 0;
    if (ty == K_NOVAL_REAL)
        ty = 0;
    KPTR<LETTER> letter(new LETTER(static_cast<unsigned>(code), font, dynamic_cast<LOOK*>(look), tx, ty, static_cast<BYTE>(show)));
    KOBJ::AddToReferenceList(letter);
    KGEN_DOC* doc = GetCurrentKgenDoc();
    // Shaders the title cannot take: the letter is made again with a copy of the look whose
    // offending shaders are black (the look given stays as it is).
    if (LOOK* own = letter->GetLook(); own && own->FindVideoShader() && !letter->CanUseVideoShader(doc, FALSE)) {
        KPTR<LOOK> black = LOOK::Clone(own);
        black->ResetVideoShaders();
        letter = new LETTER(static_cast<unsigned>(code), font, black, tx, ty, static_cast<BYTE>(show));
        KOBJ::AddToReferenceList(letter);
    }
    if (LOOK* own = letter->GetLook(); own && own->FindClipShader() && !letter->CanUseClipShader(doc, FALSE)) {
        KPTR<LOOK> black = LOOK::Clone(own);
        black->ResetClipShaders();
        letter = new LETTER(static_cast<unsigned>(code), font, black, tx, ty, static_cast<BYTE>(show));
        KOBJ::AddToReferenceList(letter);
    }
    if (!attach)
        return letter;
    FIELD* field = doc ? doc->GetCurrentField(FALSE) : nullptr;
    if (!field)
        return letter;
    if (!letter->GetFont())
        letter->SetFont(field->GetFont());
    if (!letter->GetLook())
        letter->AssignLook(field->GetLook());
    // With a selection the letter is always inserted, and the selection then goes.
    const BOOL selection = field->GetFirstSelectedLetter() != nullptr;
    // Replacing would take out the cursor letter in addition to the selection.
    if (selection)
        insert = 1;
    // A selection that takes in the field's last letter leaves the field without its closing
    // newline when it goes; the field then gets a new one after the letter.
    LETTER* end = field->GetLastLetter(FALSE);
    // Noted before the deletion, since afterwards the letter can no longer be asked.
    const BOOL endSelected = end && end->IsSelected();
    // A field being filled in order takes the letter at its end; otherwise the letter goes before
    // the cursor letter (the closing newline, made when the field has none, without a cursor).
    LETTER* cursor = nullptr;
    if (!field->m_fillingInOrder || (field->GetCursor() && field->GetCursor()->GetParent() == field))
        cursor = GetCursorLetter(doc);
    FIELD::InsertLetter(letter, cursor ? static_cast<DNODE*>(cursor) : field, insert);
    // The selection goes only after the insertion: the cursor letter that marks the place may
    // itself be selected.
    if (selection)
        text_delete(doc, 31);
    FIELD* home = letter->GetField();
    if (home && endSelected && !letter->Is(LF_RUN_END)) {
        LETTER* newline = home->MakeEmptyFieldLetter();
        if (KGEN_DOC* owner = newline->GetDoc())
            owner->SetCurrentObject(newline);
        else
            debug_printf("No KGEN doc from SetCursor\n");
    }
    return letter;
}

LETTER* cmd_text_control(int code, FONT* font, KOBJ* look, double tx, double ty, int attach) {
    return cmd_letter("", font, look, tx, ty, code, 1, 1, attach);
}

LETTER* cmd_newline(FONT* font, KOBJ* look, double tx, double ty, int attach) {
    return cmd_letter("", font, look, tx, ty, '\n', 1, 1, attach);
}

// The list values are joined into one text before it is widened. With a selection the whole text
// replaces it at once; otherwise each character becomes a letter and is inserted at the cursor as
// it then stands, in the document's insert mode.
int cmd_type(int listCount) {
    if (!confirm_linked_edit())
        return 0;
    CString text;
    list_restart();
    for (int i = 0; i < listCount; i++)
        text += kval_chars(list_next_value());
    KGEN_DOC* doc = GetCurrentKgenDoc();
    FIELD* field = doc ? doc->GetCurrentField(FALSE) : nullptr;
    // The typed text is taken character by character from the code page.
    const std::wstring typed = WidenCommandText(text);
    if (field && field->GetFirstSelectedLetter()) {
        LETTER* last = nullptr;
        doc->ReplaceSelection(typed, &last);
        return 0;
    }
    debug_printf("Typing '%s'\n", static_cast<const char*>(text));
    if (!field)
        return 0;
    for (const wchar_t character : typed) {
        auto* letter = new LETTER(static_cast<unsigned>(character) & 0xFFFF, nullptr, nullptr, 0, 0, 1);
        KPTR<LETTER> hold(letter);
        if (!letter->GetFont())
            letter->SetFont(field->GetFont());
        // The font and look were passed as null, so the field supplies whatever the constructor
        // did not find.
        if (!letter->GetLook())
            letter->AssignLook(field->GetLook());
        FIELD::InsertLetter(letter, GetCursorLetter(doc), doc->m_insertMode);
    }
    return 0;
}

namespace {

// The argument places are the ones MakeAction fills, so a change to one must be made in the other.
// The result goes back in a[0], over the first argument.
int cmd_letter_wrapper(KVAL* a, int) {
    const CString character = kval_chars(&a[0]);
    kval_set_object(cmd_letter(character, dynamic_cast<FONT*>(k_object(&a[1])), k_object(&a[2]),
                               kval_double(&a[3]), kval_double(&a[4]), kval_int(&a[5]), kval_int(&a[6]),
                               kval_int(&a[7]), kval_int(&a[8])),
                    &a[0]);
    return 0;
}
int cmd_text_control_wrapper(KVAL* a, int) {
    kval_set_object(cmd_text_control(kval_int(&a[0]), dynamic_cast<FONT*>(k_object(&a[1])), k_object(&a[2]),
                                     kval_double(&a[3]), kval_double(&a[4]), kval_int(&a[5])),
                    &a[0]);
    return 0;
}
int cmd_newline_wrapper(KVAL* a, int) {
    kval_set_object(cmd_newline(dynamic_cast<FONT*>(k_object(&a[0])), k_object(&a[1]), kval_double(&a[2]),
                                kval_double(&a[3]), kval_int(&a[4])),
                    &a[0]);
    return 0;
}
// type has no fixed arguments; n is the number of values in the list that cmd_type then steps
// through.
int cmd_type_wrapper(KVAL*, int n) { return cmd_type(n); }

const K_BINDING kLetterBindings[] = {
    {"letter", cmd_letter_wrapper, ROUTINE(cmd_letter), nullptr},
    {"text_control", cmd_text_control_wrapper, ROUTINE(cmd_text_control), nullptr},
    {"newline", cmd_newline_wrapper, ROUTINE(cmd_newline), nullptr},
    {"type", cmd_type_wrapper, ROUTINE(cmd_type), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

void register_letter_commands() { k_plug_commands(kLetterBindings); }

// Runs on the letter about to be changed. A rendered glyph goes to the replacement only when font
// and look are the same or equal, and this letter then lets go of its own; TakeContents picks the
// glyph up again from the replacement.
void LETTER::Apply(KOBJ* replacement) {
    auto* other = dynamic_cast<LETTER*>(replacement);
    if (!other)
        return;
    Changed();
    GLYPH_DESC* glyph = GetGlyphDesc();
    const auto same = [](const KOBJ* a, const KOBJ* b) { return a == b || (a && b && a->IsEqual(b)); };
    if (glyph && GLYPH_DESC::IsRendered(glyph) && same(other->GetFont(), GetFont()) &&
        same(other->GetLook(), GetLook())) {
        other->SetGlyph(glyph);
        other->m_drawnMode = m_drawnMode;
    }
    HandScreenRectTo(other);
    SetGlyph(nullptr);
}

// With keep, the letter becomes current only for a moment, which sets the field's cursor through
// OnSelect, and the former current object is then made current again if it still belongs to the
// document. The selection mode is changed for both switches and put back.
void LETTER::SetCursor(BOOL keep) {
    KGEN_DOC* doc = GetDoc();
    if (!doc) {
        debug_printf("No KGEN doc from SetCursor\n");
        return;
    }
    if (!keep) {
        doc->SetCurrentObject(this);
        return;
    }
    const int savedMode = doc->m_selectionMode;
    doc->m_selectionMode = 1;
    KPTR<KNODE> before = doc->GetCurrentObject();
    doc->SetCurrentObject(this);
    if (auto* node = dynamic_cast<DNODE*>(before.Get()); node && node->GetDoc() == doc)
        doc->SetCurrentObject(node);
    doc->m_selectionMode = savedMode;
}

void LETTER::OnSelect() {
    if (FIELD* field = GetField())
        field->SetCursorLetter(this);
    KGEN_DOC* doc = GetDoc();
    if (doc && doc == FindCurrentKgenDoc())
        if (STYLE_DOC* style = GetStyleDoc(0))
            style->TakeStyleFromSelection();
}

void LETTER::OnDeselect() {
    KGEN_DOC* doc = GetDoc();
    if (!doc || doc != FindCurrentKgenDoc())
        return;
    // The style is saved before the pending deselection is carried out, while the selection still
    // stands.
    if (GetPreference()->m_autoSelect || !doc->HasSelection())
        if (STYLE_DOC* style = GetStyleDoc(0))
            style->SaveStyle();
    doc->CarryOutPendingDeselection();
}

D2POINT LETTER::ToLocal(const D2POINT& point) {
    D4MATRIX world;
    return ToLetter(this, point, &world);
}

// How far along the row a point lies from a position letter, or from a newline in a field that is
// unjustified or left-justified; other letters answer 0. Less than one space also counts as 0. A
// point 1.5 away in the letter's space at scale 40 gives 60.
double LETTER::DistanceTo(const D2POINT& point) {
    FIELD* field = GetField();
    if (!field)
        return 0;
    if (!(m_code == 11 || (m_code == 10 && (field->m_horizontal == JUST_OFF || field->m_horizontal == JUST_LEFT))))
        return 0;
    D2POINT p = ToLocal(point);
    const double space = std::fabs(m_font ? m_font->GetTypefaceSpaceWidth() : 0);
    if (std::fabs(p.x) < space)
        return 0;
    KGEN_DOC* doc = GetDoc();
    // Outside selection mode 0 the run is held to a single space, however far away the point is.
    if (doc && doc->m_selectionMode != 0)
        p.x = space;
    // The run along the row in the field's units: the letter's own scale, without its place.
    const double sx = std::hypot(m_glyphMatrix.m00, m_glyphMatrix.m01);
    return std::fabs(p.x) * sx;
}
