// FONT: how the letters of a text are set: which face (by name, bold and italic), at what size,
// how wide and how far apart, how filtered when rendered, with which keyboard and in which writing
// direction. Letters and fields share equal fonts. A font holds the TYPEFACE of its face, found
// again whenever its values change, and derives from size, width, rotation and skew the transform
// that maps a letter's em space into node units.
#pragma once
#include "imaging/TFORM.h"
#include "lang/KOBJ.h"
#include "lang/KPTR.h"
#include "render/GLYPH_DESC_LIST.h"
#include "render/RESOLUTION_LISTENER.h"
#include "scene/TYPEFACE.h"

class TFCHAR;
class SCRIPT_MAPPER;

class FONT : public KOBJ, public RESOLUTION_LISTENER, public OWNED_GLYPH_DESC_LIST<FONT> {
    DECLARE_SERIAL(FONT)
    DECLARE_KCLASS(FONT)
public:
    // An empty font, for loading.
    FONT();
    // The `font` command's font: the values snapped, rounded and adjusted to the face.
    FONT(const char* typeface, double size, double width, double kerning, double leading,
         int spacing, int smallCap, int ligature, int xresolution, int yresolution, int filter,
         const char* charlist, int accent, const char* name, int filtertype, int filterscale,
         int bold, int italic, double rotate, double skew, const char* keyboard, int orientation);
    FONT(const FONT& other);
    ~FONT() override;

    // ---- K object -------------------------------------------------------------------------------
    void Serialize(CArchive& ar) override;
    ACTION* MakeAction() override;
    KOBJ* Dup() const override;
    void* GetData() override;
    BOOL IsShareable(TARSO_DOC* document) const override;
    BOOL IsEqual(const KOBJ* other) const override;
    BOOL Equals(const KOBJ* other) const override;
    void TakeContents(KOBJ* source) override;

    // ---- resolution listener --------------------------------------------------------------------
    void OnScale(double factor) override;
    void OnNotify(int capSize) override;
    // A face file's em scale changed: sizes of fonts of that face follow it.
    void OnFaceRescaled(const char* faceName, double emScale);

    // ---- glyph description list -----------------------------------------------------------------
    // The same owner for stored glyphs: Equals with the given font.
    BOOL IsSameDiskObject(const KOBJ* other) const;
    GLYPH_DESC_LIST* GetGlyphDescList() { return this; }
    BOOL UsesStyleGlyphs() const { return !m_name.IsEmpty() && m_styleGlyphs; }
    // With the look put in for the question, the glyph manager's entry for the font's style file
    // (made when missing): whether it holds stored glyphs, and whether it was not registered from
    // the style file. Both answer 0 for a font without a style file. HasStyleGlyphs leaves the
    // font without a look, StyleGlyphsMissing puts the previous one back.
    BOOL HasStyleGlyphs(KOBJ* look);
    BOOL StyleGlyphsMissing(KOBJ* look);

    // ---- values ---------------------------------------------------------------------------------
    void SetTypefaceName(const char* name);
    void SetSize(double size);
    void SetBold(int bold);
    void SetItalic(int italic);
    void SetSmallCap(int smallCap);

    // Face metrics per em (0 without a face).
    double GetTypefaceLineHeight();
    double GetTypefaceAscent();
    double GetTypefaceDescent();
    double GetTypefaceCapHeight();
    double GetTypefaceXHeight();
    double GetTypefaceSpaceWidth();

    double GetXScale();
    double GetYScale();
    double GetSpaceAdvance();
    // The advance from one line to the next in node units; 0 for no font.
    static double GetLineAdvance(FONT* font);
    double GetCapHeightUnits();
    // The smaller of the value and twice the canvas height.
    static double ClampSize(double value);

    BOOL HasCharacter(unsigned code);
    static const char* GetLastCharacterError();
    TFCHAR* GetTfchar(unsigned code);
    int GetOptionByte() const { return m_orientation; }
    // The key map: the mapper of the keyboard layout for face-file faces (character set 1), else
    // the mapper of the face's character set.
    SCRIPT_MAPPER* GetKeyboardLayout();

    TYPEFACE* GetFace();
    // Looks the face up again by typeface, bold and italic.
    void RefreshTypeface();
    // The letter transform from size, width, rotation and skew.
    void UpdateMetrics();
    const XFORM_DATA& GetTransform();

    // The three equality tests: the values that decide the glyphs; every stored value; and the
    // glyph manager's test, which also asks for equal looks.
    BOOL EqualValues(const FONT* other) const;

    // The descriptor list's debug dump.
    CString DumpText() const;

    CString m_name;
    CString m_typeface;
    double m_size = 0;
    double m_faceScale = 0;
    double m_kerning = 0;
    double m_leading = 0;
    int32_t m_xresolution = 0;
    int32_t m_yresolution = 0;
    double m_width = 0;
    double m_rotate = 0;
    double m_skew = 0;
    uint8_t m_accent = 0;
    uint8_t m_bold = 0;
    uint8_t m_italic = 0;
    uint8_t m_smallCap = 0;
    uint8_t m_spacing = 0;
    uint8_t m_orientation = 0;
    uint8_t m_ligature = 0;
    uint8_t m_filter = 0;
    uint8_t m_filtertype = 0;
    int32_t m_filterscale = 0;
    CString m_charlist;
    CString m_keyboard;
    // Set only while the font is the key of stored glyphs; never stored.
    KPTR<KOBJ> m_look;
    uint8_t m_styleGlyphs = 0;
    XFORM_DATA m_transform;
    uint32_t m_typefaceStamp = 0;
    uint32_t m_metricsStamp = 0;
    KPTR<TYPEFACE> m_face;

protected:
    CString ListFileName() const override { return m_name; }
    void ListDump() const override;
    BOOL ListMatches(const KOBJ* owner) const override { return IsSameDiskObject(owner); }

private:
    bool FaceIsStale() const;
    void RefreshIfStale();
    void Changed() { KOBJ::AssignId(this); }
};

// The `font` command's routine: rotation and skew of the transform, when given, add to those given.
FONT* cmd_font(const char* typeface, TFORM* xform, double size, double width, double kerning,
               double leading, int spacing, int smallCap, int ligature, int capsize,
               int xresolution, int yresolution, int filter, const char* charlist, int accent,
               const char* name, int filtertype, int filterscale, int bold, int italic,
               double rotate, double skew, const char* keyboard, int orientation);
ACTION* action_font(const FONT& font);
// The name of the platform's current keyboard layout.
CString current_keyboard_name();

void register_font_commands();
