// FIELD: the layer that holds text. Its children are LETTERs laid out in rows inside its box,
// straight or along a baseline curve. The field carries what is not per letter: the default font,
// the baseline, the tab stops, horizontal and vertical justification, word wrap, automatic
// sizing, the weight of spaces in full justification and the source string. Layout is lazy:
// changes mark it dirty and readers lay the letters out again.
#pragma once
#include <vector>

#include "imaging/CURVE.h"
#include "imaging/SPLINE.h"
#include "lang/KPTR.h"
#include "render/RESOLUTION_LISTENER.h"
#include "scene/FONT.h"
#include "scene/LAYER.h"
#include "scene/LETTER.h"
#include "scene/TABLIST.h"



// Justification codes; KEEP and AUTO are command arguments only.
enum {
    JUST_OFF = 1, JUST_LEFT = 2, JUST_RIGHT = 3, JUST_CENTER = 4, JUST_FULL = 5, JUST_SPREAD = 6,
    JUST_TOP = 7, JUST_BOTTOM = 8, JUST_BASELINE = 9, JUST_KEEP = 10, JUST_AUTO = 11
};
// Text orientation.
enum { ORIENT_LTR = 1, ORIENT_RTL = 2, ORIENT_TTB = 3, ORIENT_TTB_ROTATED = 4 };
// Automatic sizing.
enum { AUTOSIZE_OFF = 1, AUTOSIZE_SCALE = 2, AUTOSIZE_SHRINK = 3 };

class FIELD : public LAYER, public RESOLUTION_LISTENER {
    DECLARE_SERIAL(FIELD)
    DECLARE_KCLASS(FIELD)
public:
    // The class factory's field: horizontal and vertical off, extra space 4, word wrap from the
    // preference, no automatic size.
    FIELD();
    // The field command's field: a null font takes the style document's, a null tablist the
    // current one; font, baseline and tablist are made private.
    FIELD(FBOX* box, LOOK* look, TFORM* tform, FONT* font, CURVE* baseline, TABLIST* tablist,
          int horizontal, int vertical, double extraSpace, int wordwrap, int autoSize,
          const char* string, int stringUsage, double frequency, int samePriority, int show,
          int maintainAspect, int lock);
    FIELD(const FIELD& other);

    // The smallest schema that holds the data: 3 with maintain_aspect, else 2 with a baseline,
    // else 1.
    void Serialize(CArchive& ar) override;
    KOBJ* Dup() const override;
    ACTION* MakeAction() override;
    void* GetData() override { return static_cast<RESOLUTION_LISTENER*>(this); }
    void Unshare() override;
    void SetLook(FONT* font, LOOK* look, int flag) override;
    void Changed() override;
    // The style document takes the field's font and look; its tablist becomes the current one.
    void OnSelect() override;
    // Moves the box; the letters follow at the next layout.
    void Translate(double x, double y, double z, int relative) override;
    // Hit within a band of 0.02 canvas heights about one of the box's edges; inner points miss.
    int HitDistance(const D2POINT& point, double* distance) override;
    // Every letter's screen rectangle joins the changed area; then Changed.
    void Invalidate() override;
    // The union of the letters' screen rectangles: of all letters, starting from the box mapped by
    // the world matrix; or (all 0) of the letters shown, starting empty.
    WRECT GetBoundsRect(int all = 1) override;
    // Lays out when dirty; the union of the selected letters' layout boxes. 1 when that is empty
    // or the document has no selection.
    int GetSelectionBounds(WRECT* out);
    // Letters whose font (look) equals the one before them, or an earlier one, take that object.
    void ShareEqualStyles();
    // Undo of a changed field: its text attributes as well.
    void CopySettings(const DNODE& other) override;
    // A letter that comes in lays the field out again.
    KNODE* Attach(KNODE* node, int code) override;
    // The first letter whose selected bit is set, only while the document has a selection.
    LETTER* GetFirstSelectedLetter();
    void UpdateDetails() override;
    void OnScale(double) override { Changed(); }
    // The field's text in lower case, every code that is not a word character read as a space.
    CString GetTypeName() const override;

    // ---- attributes ----
    FONT* GetFont() const { return m_font; }
    void SetFont(FONT* font) { m_font = font; }
    TABLIST* GetTablist() const { return m_tablist; }
    // With undo, then the field lays out again.
    void SetTablist(TABLIST* tablist);
    CURVE* GetBaseline() const { return m_baseline; }
    // Refused (0) for a vertical field.
    int SetBaseline(CURVE* baseline);
    int GetDirection();
    BOOL IsVertical() const { return m_orientation == ORIENT_TTB || m_orientation == ORIENT_TTB_ROTATED; }
    void SetWordWrap(int on);
    void RequestLayout();
    BOOL IsLayoutDirty() const { return m_layoutDirty != 0; }

    // ---- letters ----
    LETTER* GetFirstLetter(BOOL create);
    LETTER* GetLastLetter(BOOL create);
    int CountLetters(BOOL all) const;
    // The newline letter an empty field gets, appended as the last child.
    LETTER* MakeEmptyFieldLetter();
    // The letter goes before the target (a letter of a field, or a field without letters): insert
    // mode keeps the target, overtype replaces it unless it is a control or a wrap break.
    static void InsertLetter(LETTER* letter, DNODE* target, int insertMode);
    // Runs of letters that are not separators.
    int CountWords() const;
    // The first letter of row n (from 0); with create, an empty field gets its newline letter.
    LETTER* GetRowStartLetter(int n, BOOL create);
    // Whether h is 10 or the horizontal code and v is 10 or the vertical code.
    BOOL HasJustification(int h, int v) const;
    // The letters of a byte string replace the field's: each byte a code; the escape byte (27)
    // followed by "U" and five digits gives a code, by "F", "L" or "S" and a digit the style of a
    // preset (the byte after the digit is the character).
    // The style change of an escape byte at *at of a text set into the field: F, L or S and a
    // digit take the preset's font, look or both and the byte after the digit; U and five digits
    // give the code; *at is left on the last byte read. Anything else is the escape byte itself.
    static unsigned ParseTextEscape(const char* text, size_t length, size_t* at, KPTR<FONT>& font, KPTR<LOOK>& look);
    void SetText(const char* text);
    LETTER* GetCursor() const { return m_cursor; }
    // The last selected letter, only while the document has a selection.
    LETTER* GetLastSelectedLetter();
    // The letter a style operation applies to: the first selected one; else the letter before the
    // cursor when it is no newline and typing inserts (mode < 0: the document's insert mode) or the
    // cursor letter breaks its row; else the cursor letter; null without a cursor.
    LETTER* GetStyleLetter(int mode);
    // ---- the text cursor ----
    // The cursor letter; without one (and allowNone 0) a trace, and null.
    LETTER* LtrCursor(BOOL allowNone);
    // The cursor stands before the letter: its rectangle from the letter's position, no offset.
    void SetCursorLetter(LETTER* letter);
    // The same rectangle and offset reset, the cursor letter kept.
    void CopyCursorPosition(LETTER* letter);
    // How far the cursor floats into the blank of a row-end letter, along the row.
    double GetRowAdvance() const { return IsVertical() ? m_cursorOffset[1] : m_cursorOffset[0]; }
    double GetHorizontalRowAdvance() const { return IsVertical() ? 0 : m_cursorOffset[0]; }
    double GetVerticalRowAdvance() const { return IsVertical() ? m_cursorOffset[1] : 0; }
    // The float along the row set to d (0 when negative or nearly 0).
    void SetCursorX(double d);
    // The float set to (dx, dy), clamped to the directions the orientation allows; answers
    // whether dy became 0.
    BOOL MoveCursorBy(double dx, double dy);
    // The cursor's reference point for moves between rows, and its alignment 'L', 'C' or 'R'.
    int GetCursorBox(D2POINT* point);
    // The cursor goes to the letter of the given letter's row that lies at the point.
    void MoveCursorTowards(LETTER* letter, const D2POINT& point, int alignment);
    double m_cursorRect[4] = {0, 0, 0, 0};
    double m_cursorOffset[2] = {0, 0};

    // ---- justification (scene/Justify.cpp) ----
    // Sets both codes (KEEP keeps one, AUTO switches it off where the text stands); a scrolling
    // title keeps its scroll direction off. Answers the horizontal code.
    int Justify(int horizontal, int vertical);
    // Row ends at the very start of the field, and all but one at its very end, leave it; the
    // first row's end loses a leading an earlier automatic justification left.
    void TrimBreakLetters();

    // ---- tab stops ----
    int GetTabCount() const { return m_tablist ? m_tablist->GetCount() : 0; }
    // Stop n (from 1; from the right in a right-to-left field); past the last, a default stop.
    const TAB_STOP& GetTabStop(int n);

    // ---- row layout ----
    void UpdateLayout();
    // Lays out when dirty; rows of the laid-out letters (what SetRowLayout gave without letters).
    int GetRowCount();
    double GetRowHeightAt(LETTER* letter);
    double GetRowLength(int row);
    int GetRowCountCached() const { return static_cast<int>(m_rowLengths.size()); }
    double GetRowPosition(int n) const;
    void UpdateBaselineSpline();
    SPLINE* GetBaselineSpline() const { return m_baselineSpline; }
    const std::vector<double>& GetBaselineTable() const { return m_baselineTable; }
    uint32_t GetBaselineStamp() const { return m_baselineStamp; }
    void UpdateFitMatrix();
    const D4MATRIX& GetFitMatrix();
    uint32_t GetFitStamp() const { return m_fitStamp; }
    const WRECT& GetTextRect() const { return m_textRect; }
    double GetRowStart() const { return m_rowStart; }
    double GetRowEnd() const { return m_rowEnd; }

    // What the roll measure reads: the first row's baseline and the last letter's.
    double GetFirstBaseline();
    BOOL GetLastLetterBaseline(double* y);
    // The roll measure's figures for a field without letters.
    void SetRowLayout(int rows, double firstBaseline, double lastBaseline);

    // ---- members ----
    KPTR<FONT> m_font;
    KPTR<CURVE> m_baseline;
    KPTR<TABLIST> m_tablist;
    BYTE m_wordwrap = 1;
    BYTE m_horizontal = JUST_OFF;
    BYTE m_vertical = JUST_OFF;
    BYTE m_autoSize = AUTOSIZE_OFF;
    int32_t m_maintainAspect = 0;
    double m_extraSpace = 4.0;
    CString m_string;
    BYTE m_stringUsage = 0;
    double m_frequency = 0;
    // Entered empty by `{`: the letter commands up to its `}` add the field's letters in order, the
    // closing newline among them (learned text run again).
    BOOL m_fillingInOrder = FALSE;
    // Tick count when the source string was last taken (made or loaded with one).
    uint32_t m_updateTime = 0;
    int32_t m_bakeHorizontal = 0;
    int32_t m_bakeVertical = 0;
    // Set at the field by a walk that moves letters: the first of its letters to move turns the
    // field's justification on the axes of the move into offsets, so the move is not justified away.
    int32_t m_firstLetterMark = 0;
    // Set while a moved alignment letter carries the letters after it along their row: those keep
    // their own offsets along it. The next letter that places itself, or the row's end, clears it.
    int32_t m_tabMoved = 0;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;

private:
    friend class LETTER;
    // The name clean-up of the stored form (before storing a full save, and after loading).
    void ForgetStyleFileName(CArchive& ar);
    // ---- layout steps ----
    void BeginLayout();
    void StartRow(LETTER* first);
    void EndRow(LETTER* letter);
    void PlaceLetter(LETTER* letter);
    void PlaceControlLetter(LETTER* letter);
    void PlaceFixedLetter(LETTER* letter);
    BOOL WordExceedsRow(LETTER* letter);
    double RunWidth(LETTER* letter, unsigned stop);
    double RunBackWidth(LETTER* letter);
    void TurnRun(LETTER* letter, double* along);
    void JustifyRow();
    void MeasureText();
    double GetBlockOffset(double* extra);
    void JustifyBlock();
    double Along(double x, double y) const { return IsVertical() ? y : x; }

    KPTR<SPLINE> m_baselineSpline;
    std::vector<double> m_baselineTable;
    std::vector<double> m_rowLengths;
    uint32_t m_baselineStamp = 0;
    int32_t m_layoutDirty = 1;
    KPTR<LETTER> m_cursor;
    int32_t m_direction = 0;
    WRECT m_textRect;
    D4MATRIX m_fitMatrix;
    uint32_t m_fitStamp = 0;
    int m_rowCount = 0;
    // layout state
    double m_penX = 0, m_penY = 0;
    int m_rowIndex = -1;
    double m_rowStart = 0, m_rowEnd = 0;
    double m_currentBaseline = 0;
    LETTER* m_rowFirst = nullptr;
    int m_orientation = ORIENT_LTR;
    int m_runDirection = 1;
    BYTE m_rowTabFlags = 0;
    int m_tabNumber = 0;
    double m_firstBaseline = 0;
    // without letters
    int m_emptyRows = 0;
    double m_emptyFirstBaseline = 0;
    double m_emptyLastBaseline = 0;
};

// Whether the document may take another layer: always unless the preference limits layers, then
// fewer than 5.
BOOL CanAddLayer(KGEN_DOC* doc);
FIELD* cmd_field(FBOX* box, KOBJ* look, TFORM* xform, FONT* font, CURVE* baseline,
                 TABLIST* tablist, int horizontal, int vertical, double extraSpace, int wordwrap,
                 int autoSize, const char* string, int stringUsage, double frequency,
                 int samePriority, int show, int attach, int add, int maintainAspect, int lock);
void register_field_commands();

// The n-th text field after a node in depth-first order (n of 1 or less: the next one); null
// when there is none. Enumerates a document's fields from its root.
FIELD* FindField(KNODE* node, int n);
