// LETTER: one character of a text field. A display node under a FIELD with a character code, a
// font, a look and two manual offsets within its row; the row layout stores its position,
// advance and row in it. Control characters (newline, tab, the alignment and tab-position
// letters, the spacer) are letters too: they take part in the layout and undo but draw nothing.
#pragma once
#include "render/RESOLUTION_LISTENER.h"
#include "scene/DNODE.h"
#include "scene/FONT.h"

class FIELD;
struct LINE_DETAIL;
class TFCHAR;
class TYPEFACE;

// The letter flag word. The low byte follows the code (SetCharCode).
enum : uint32_t {
    LF_SEPARATOR = 0x01,
    LF_TABLIKE = 0x02,
    LF_NEWLINE = 0x04,
    LF_SPACER = 0x08,
    LF_CONTROL = 0x10,
    LF_WRAPPED_TAB = 0x20,
    LF_WRAP_BREAK = 0x40,
    LF_OVERLAY = 0x80,
    LF_ON_CURVE = 0x10000,
    LF_RESELECT = 0x20000,
    LF_RUN_END = 0x64,     // the last letter of a row
    LF_BREAK = 0x50,       // draws nothing
    LF_SET_ADVANCE = 0x0A  // the row layout sets its advance
};

class LETTER : public DNODE, public RESOLUTION_LISTENER {
    DECLARE_SERIAL(LETTER)
    DECLARE_KCLASS(LETTER)
public:
    LETTER();
    // A null font or look takes the style document's (the field's when none is open).
    LETTER(unsigned code, FONT* font, LOOK* look, double tx, double ty, BYTE show);
    LETTER(const LETTER& other);

    // Schema 1: the node part (the box dropped), the font, the code, a presence mask (tx, ty,
    // tz, wrap break) and the offsets present. A stored 13 reads as a wrap-break space.
    void Serialize(CArchive& ar) override;
    // Duplicates have their own copy of the font.
    KOBJ* Dup() const override;
    // edit: the letter's settings (CopySettings); the selected bit stays.
    void TakeContents(KOBJ* source) override;
    ACTION* MakeAction() override;
    void* GetData() override { return static_cast<RESOLUTION_LISTENER*>(this); }
    void Unshare() override;
    void SetLook(FONT* font, LOOK* look, int keepLeading) override;
    // Undo of a changed letter: its font, code and offsets as well.
    void CopySettings(const DNODE& other) override;
    // A letter that leaves its field: the letter before it chooses its form again, the field lays
    // out again, and the letter after it stays the current object when it was.
    void LeaveTree() override;
    // The typeface character drawn: null for a control letter; the small capital only for a
    // lower-case letter of a small-caps font.
    TFCHAR* GetTfchar() const;
    // The field lays out again; a letter reports no change of its own.
    void Changed() override;
    // A letter put next to this one lays its field out again.
    KNODE* Attach(KNODE* node, int code) override;

    // ---- resolution listener ----
    void OnScale(double factor) override;

    // ---- code and flags ----
    unsigned GetCode() const { return m_code; }
    // The code and the low flag byte together; wrapped tab, wrap break and overlay cleared.
    void SetCharCode(unsigned code);
    static uint32_t FlagsOfCode(unsigned code);
    uint32_t GetFlags() const { return m_flags; }
    BOOL Is(uint32_t mask) const { return (m_flags & mask) != 0; }
    void SetFlag(uint32_t bit, BOOL on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }
    // The wrap-break bit; clearing it first hands the row's spacing to the run's last letter.
    // Answers the previous state.
    BOOL SetHiddenSpace(BOOL on);
    // Two run ends exchange their fonts' kerning and their leading heights when they differ: a
    // run end carries the spacing of the row it ends.
    static void SwapRunEndStyle(LETTER* a, LETTER* b);
    // A newline that leaves its field: the row that joins the one before keeps its offsets.
    void NewlineRemoved();

    // ---- neighbours ----
    FIELD* GetField() const;
    LETTER* Next() const;
    LETTER* Prev() const;

    // ---- walks (each answers null for a null start) ----
    // Back while the letter before is not a run end.
    static LETTER* GetRowStart(LETTER* letter);
    // Forward to the first run end (the letter itself when it is one); without one the last
    // letter. With create a field ending in a wrapped tab gets a newline after it first, and a
    // row without a run end gets the field's empty-field letter appended, which is its end.
    static LETTER* GetRowEnd(LETTER* letter, BOOL create);
    // The start of the row before the letter's row; null in the first row.
    static LETTER* GetPreviousRowStart(LETTER* letter);
    // The letter after the first run end at or after the letter (the next row's first letter).
    static LETTER* GetNextAfterRun(LETTER* letter);
    // Back (forward) while the letter before (after) is not a separator.
    static LETTER* GetWordStart(LETTER* letter);
    static LETTER* GetWordEnd(LETTER* letter);
    // The first letter at or before (after) the letter that is not a separator; the last letter
    // visited when all are.
    static LETTER* SkipSeparatorsBack(LETTER* letter);
    static LETTER* SkipSeparatorsForward(LETTER* letter);
    // A row breaks after the letter: a left control in a field, or a newline in a field whose
    // horizontal justification is off or left.
    static BOOL IsBreakAfter(const LETTER* letter);
    // A run end carries the spacing of its row: whether its offset or its font's kerning (across)
    // or leading (along) is not within 1e-6 of 0.
    static BOOL HasRunEndSpacing(const LETTER* letter);
    static BOOL HasRunEndAcross(const LETTER* letter);
    static BOOL HasRunEndAlong(const LETTER* letter);
    // Turns the soft breaks around the letter's row into hard ones: a wrapped tab before the row
    // or at its end gets a newline in its style before it, a wrap break before the row becomes a
    // newline; with joinEnd a wrap break at the row's end loses its wrap-break bit. The field is
    // laid out again when its layout is pending.
    static void FixRowBreaks(LETTER* letter, BOOL joinEnd);

    // ---- line runs ----
    // Whether the letter continues an underline (a frame) of its look.
    BOOL ContinuesUnderline() const;
    BOOL ContinuesFrame() const;
    BOOL CarriesLineDetail() const;
    // The first and last letter of the run one underline or frame detail spans from the letter.
    static LETTER* GetRunStart(LETTER* letter, const LINE_DETAIL& detail);
    static LETTER* GetRunEnd(LETTER* letter, const LINE_DETAIL& detail);
    // Sets the draw mode; answers 0 when the letter carries no line detail, 1 inside a run that
    // goes on, else its draw mode (3 or 4).
    static int IsVisible(LETTER* letter);
    int GetDrawMode() const override { return m_drawMode; }
    // A changed draw mode redraws the letter's screen area.
    void UpdateDetails() override;
    // Bounds older than the font are measured again, then the node's update.
    void UpdateGeometry() override;

    // ---- font and metrics ----
    FONT* GetFont() const { return m_font; }
    // Hands the rendered state to the letter that replaces this one in an edit: its glyph when
    // rendered and the fonts and looks are equal, and always the screen rectangle.
    void Apply(KOBJ* replacement) override;
    // Takes the font (counted), without undo.
    void SetFont(FONT* font);
    // Copy on write before a change of the font.
    FONT* PrivateFont();
    TYPEFACE* GetTypeface() const;
    int GetCharCode() const override { return m_glyphCode; }
    int GetFilter() const override { return m_font ? m_font->m_filter : DNODE::GetFilter(); }
    int GetFilterType() const override { return m_font ? m_font->m_filtertype : DNODE::GetFilterType(); }
    double GetFilterScale() const override { return m_font ? m_font->m_filterscale : DNODE::GetFilterScale(); }
    // The width of the letter's character in its face.
    double GetEmWidth() const override;
    double GetLineHeight() const override;
    double GetAscent() const override;
    double GetDescent() const override;
    double GetCapHeight() const override;
    double GetFontSize() const override;
    double GetUnderlineSize() const override;
    double GetUnderlinePosition() const override;
    int GetXResolution() const override;
    int GetYResolution() const override;
    double GetLeadingHeight() const;
    void SetLeadingHeight(double height);

    // ---- glyph code, advance and the letter's own matrix ----
    // Chooses the glyph code and measures the advance and advance vector when the letter, its look
    // or its font's metrics are newer than the layout stamp, or when asked to reselect; answers
    // the layout stamp.
    uint32_t SelectGlyphCode();
    // The glyph code from the code: composition, the Arabic form and small capitals, without
    // measuring. Answers whether anything changed.
    int SelectGlyphCodeOnly();
    // Composition with the next letter: a precomposed character or a lam-alef ligature replaces
    // the code and the next letter leaves the field; a mark that does not compose stays a letter
    // drawn over this one. Answers whether the glyph code or an overlay bit changed.
    int ComposeWithNext();
    // glyph_advance, advance and center_offset, after choosing the next letter's glyph code;
    // answers whether any changed.
    int MeasureAdvance();
    // The glyph matrix (the font's transform with the centring and the manual offsets), the
    // direction, the layout mode and, unless a spacer, the advance vector.
    void BuildGlyphMatrix();
    // 1 left to right, 2 right to left: a run end takes its field's direction; a neutral character
    // that of the letter before it (the font's orientation for the first letter).
    int GetDirection() const;
    void SetOverlayMark(BOOL on);
    void SetReselect(BOOL on);
    // The letter follows the field's baseline curve.
    void SetOnCurve(BOOL on) { SetFlag(LF_ON_CURVE, on); }
    // The nearest letters before and after that are not drawn as overlay marks.
    LETTER* PrevJoining() const;
    LETTER* NextJoining() const;
    // Stores a new advance vector (nothing when both parts are within 1e-6 of the stored one).
    void SetRowPosition(double dx, double dy);
    uint32_t GetLayoutStamp() const { return m_layoutStamp; }

    // The letter's place: its glyph matrix at its position (on the baseline curve when the field
    // has one), the field's fit matrix, and the turn of vertical text; rebuilt when stale.
    const D4MATRIX& GetMatrix() override;
    // ---- geometry ----
    // The layout box mapped by the glyph matrix, relative to the letter's position (what the row
    // layout measures); recomputed when older than the letter, its font or its field.
    void UpdateLayoutBox();
    // The layout box in the letter's em space (y up) that hit tests and markers use: (0, cap
    // height, width, 0), width the space width for control letters and wrap breaks.
    WRECT GetLayoutBox() override;
    WRECT GetEmBox() override;
    double GetRowStartEdge() const;
    double GetRowEndEdge() const;
    double GetAcrossStart() const;
    double GetAcrossEnd() const;
    double GetTextRight() const;
    // x + the layout box's left: where the letter's ink starts across a horizontal row.
    double GetBoxLeftX() const { return m_x + m_layoutBox.left; }
    BOOL IsVertical() const;
    // Whether the letter reads right to left in a horizontal row.
    BOOL IsRtlChar() const { return m_direction == 2; }

    // The outline of the glyph's typeface character, or null.
    POLYDATA* GetOutline() override;
    // Not a control letter, with an outline, a document, a font and a look.
    BOOL HasOutline() override;

    // Control letters and wrap-break spaces draw nothing; afterwards the font carries no look.
    void Render(KGEN_RENDERER* renderer) override;
    // Unless the glyph is newer than the device matrix: the font takes the letter's look as the
    // key of its glyphs, and a new letter descriptor of the code, glyph code and device matrix
    // becomes the letter's glyph.
    void RenderSelf(KGEN_RENDERER* renderer) override;
    // After reading: a letter descriptor that holds a stored glyph (or its place in a file) and
    // is not managed yet is exchanged for the glyph manager's, its font keyed by the letter's look.
    void UpdateGlyphMgr();
    int PrepareShaders(KGEN_RENDERER* renderer) override;
    // Whether the point (world units) lies in the layout box, edges included; the distance to
    // the box's centre.
    int HitDistance(const D2POINT& point, double* distance) override;
    // The same test on the zone just after the letter in its reading direction.
    int GetEpsilonDistance(const D2POINT& point, double* distance) override;
    // Whether a click at the point puts the cursor after the letter.
    BOOL IsInSecondHalf(const D2POINT& point);
    // The offset along x (y) that a letter inserted before this one takes.
    double GetStartX(BOOL usePrevious);
    double GetStartY(BOOL usePrevious);
    // The letter's origin plus its glyph's offset, without its own offset unless asked (or
    // tab-like or a spacer).
    double GetEndX(BOOL withOffset) const;
    double GetEndY(BOOL withOffset) const;
    // The far edge after the advance: the end plus the glyph advance at the glyph's scale. A break
    // letter that is no spacer answers for the letter before it, unless that one breaks too.
    double GetRightX(BOOL withOffset) const;
    double GetRightY(BOOL withOffset) const;

    // ---- edits ----
    void Translate(double x, double y, double z, int relative) override;
    void Move(double x, double y, double z, int relative) override { Translate(x, y, z, relative); }
    void SetPosition(double x, double y, double z, int relative) override { Translate(x, y, z, relative); }
    void SetOrigin(double, double, double, int) override {}
    void SetWidth(double) override {}
    void SetHeight(double) override {}
    void Scale(double s, double sx, double sy, double sz, int relative) override {
        SetSize(s, sx, sy, sz, relative);
    }
    // size = s x sy x size (clamped); width = sx / sy x width.
    void SetSize(double s, double sx, double sy, double sz, int relative) override;
    // Corner sizes: nothing on tab-like letters; the size, then a move that keeps the corner.
    void SizeCorner(int corner, double s, double sx, double sy);
    // A letter has no box: its lower-left corner stays where it is, the other corners move back
    // after the size by the letter's width or cap height.
    void ScaleSW(double s, double sx, double sy, double sz, int r) override { SetSize(s, sx, sy, sz, r); }
    void SizeSW(double s, double sx, double sy, double sz, int r) override { SetSize(s, sx, sy, sz, r); }
    void ScaleSE(double s, double sx, double sy, double, int) override { SizeCorner(1, s, sx, sy); }
    void SizeSE(double s, double sx, double sy, double, int) override { SizeCorner(1, s, sx, sy); }
    void ScaleNE(double s, double sx, double sy, double, int) override { SizeCorner(2, s, sx, sy); }
    void SizeNE(double s, double sx, double sy, double, int) override { SizeCorner(2, s, sx, sy); }
    void ScaleNW(double s, double sx, double sy, double, int) override { SizeCorner(3, s, sx, sy); }
    void SizeNW(double s, double sx, double sy, double, int) override { SizeCorner(3, s, sx, sy); }
    void Rotate(double rx, double ry, double rz, int relative) override;
    void SkewTform(double kxy, double kxz, double kyx, double kyz, double kzx, double kzy,
                   int relative) override;
    void Skew(double kxy, double kxz, double kyx, double kyz, double kzx, double kzy, int pin,
              int relative) override {
        SkewTform(kxy, kxz, kyx, kyz, kzx, kzy, relative);
    }
    // kerning += distance / m x 100 (m the font's scale along the row); nothing for tab-like.
    void Kern(double distance);

    // The letter and its field report a change (the field lays out again).
    void LetterChanged();
    // A tab-like letter becomes a spacer (code 6) as wide as it now stands, from the end of the
    // letter before it to the start of the one after it; other letters stay as they are.
    void FreezeAsSpacer();
    // The case change of the case command: 0 capitalize (upper case for the first letter of a
    // word), 1 lower, 2 upper; other codes change nothing. A changed letter is recorded for undo.
    // Answers whether the code changed.
    int ChangeCase(int func);
    // The letter's glyph form is chosen again and measured (a tab or joined neighbour changed).
    void RelayoutJoined();
    // The letter becomes its document's current object (and so the cursor letter); with keep the
    // current object is put back afterwards.
    void SetCursor(BOOL keep);
    // The current letter is its field's cursor letter.
    void OnSelect() override;
    // Leaving the letter, the style document remembers its style, unless the style is held by a
    // selection while it does not follow the text.
    void OnDeselect() override;
    // A world point in the letter's own space.
    D2POINT ToLocal(const D2POINT& point);
    // The world matrix the text cursor is drawn in at this letter, the cursor letter of its
    // field: its own when the cursor sits on it without floating; else at the field's cursor
    // position, in the style's font (forStyle) or the letter's glyph matrix.
    D4MATRIX GetCursorMatrix(BOOL forStyle);
    // Along the row from the letter's origin to the point, for a left tab position or a newline
    // of an unjustified or left-justified field; 0 otherwise, and 0 within a space of the origin.
    double DistanceTo(const D2POINT& point);

    // ---- members ----
    uint16_t m_code = 0;
    KPTR<FONT> m_font;
    double m_tx = 0, m_ty = 0, m_tz = 0;
    uint32_t m_flags = 0;
    uint16_t m_glyphCode = 0;
    uint16_t m_direction = 1;
    int32_t m_layoutMode = -1;
    // The field's direction when the matrix was last built.
    int32_t m_fieldDirection = 0;
    int32_t m_row = 0;
    double m_glyphAdvance = 0;
    double m_advance = 0;
    double m_centerOffset = 0;
    double m_x = 0, m_y = 0;
    double m_dx = 0, m_dy = 0;
    D4MATRIX m_glyphMatrix;
    uint32_t m_layoutStamp = 0;
    uint32_t m_layoutBoxStamp = 0;
    WRECT m_layoutBox;
    D4MATRIX m_letterMatrix;
    uint32_t m_letterMatrixStamp = 0;
    double m_matrixX = 0, m_matrixY = 0;
    uint8_t m_drawMode = 4;   // how underlines and frames join the neighbours (1 to 4)
    uint8_t m_drawnMode = 0;  // the draw mode last reported to the changed area

protected:
    BOOL IsEqualData(const KOBJ& other) const override;

private:
    void ComputeMatrix();
    D4MATRIX CurveMatrix();
};

// The letter reached from a node by steps to the next (the previous) node in depth-first order.
LETTER* FindLetter(KNODE* node, int index);
LETTER* FindLetterBack(KNODE* node, int index);

// ---- insertion and the typing commands ----
// The letter before which typing inserts in the current field: the field's cursor letter, or its
// last letter (an empty field gets its newline letter).
LETTER* GetCursorLetter(KGEN_DOC* doc);
// The code page's one byte for a code that it maps there and back; 0 when it has none. `letter`
// reads its character through the code page, so a code goes into `character` as this byte.
unsigned char CodePageByteOf(unsigned code);
LETTER* cmd_letter(const char* character, FONT* font, KOBJ* look, double tx, double ty, int code,
                   int insert, int show, int attach);
LETTER* cmd_text_control(int code, FONT* font, KOBJ* look, double tx, double ty, int attach);
LETTER* cmd_newline(FONT* font, KOBJ* look, double tx, double ty, int attach);
int cmd_type(int listCount);
void register_letter_commands();
