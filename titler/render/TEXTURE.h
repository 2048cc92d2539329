// TEXTURE: paints a detail with a picture. The picture is a file (any format the picture import
// reads), named by path, or a picture that came from a frame buffer (colour bars, a picture from
// the editor, a flattened background, fbuf_to_texture): such a picture gets a unique literal name
// and carries its own rendered glyph, which travels with the document. The picture is placed
// against an anchor box of the letter, word, row or page the group names; scale-to-target
// stretches and turns it to the frame of that box.
#pragma once
#include "imaging/D2POINT.h"
#include "imaging/DQUAD.h"
#include "lang/KPTR.h"
#include "render/GLYPH_DESC_LIST.h"
#include "render/SHADER.h"

class FBUF;
class KPARAM;
class KVAL;
class RASTER;
class TARSO_DOC;

// Anchors.
enum { TEXTURE_LEFT = 0, TEXTURE_CENTER = 1, TEXTURE_RIGHT = 2 };
enum { TEXTURE_TOP = 0, TEXTURE_MIDDLE = 1, TEXTURE_BASELINE = 2, TEXTURE_BOTTOM = 3 };

class TEXTURE : public SHADER, public OWNED_GLYPH_DESC_LIST<TEXTURE> {
    DECLARE_SERIAL(TEXTURE)
    DECLARE_KCLASS(TEXTURE)
public:
    // Empty names, unknown resolution 1, nothing else set (for loading).
    TEXTURE();
    // A file picture, as the texture command makes it.
    TEXTURE(const char* name, double opacity, int group, int hgroup, int vgroup, double tx, double ty,
            int nonnativeAspect, int unknownResolution, int scaleToTarget, int howToScale, int replaceable);
    // A literal picture of the frame buffer on the raster (the current output raster when none):
    // a new literal name, "(from frame buffer)" as original name, and the fixed descriptor that
    // holds the pixels registered with the glyph manager.
    TEXTURE(FBUF* fbuf, const RASTER* raster, double opacity, int hgroup, int vgroup, double tx, double ty,
            int nonnativeAspect, int unknownResolution, int scaleToTarget, int replaceable);
    // The same names, values, file times and descriptor; frame and anchor are computed on use.
    TEXTURE(const TEXTURE& other);

    // Schema 4 when replaceable or scale-to-target is set, else 3 (files up to 4 are read): the
    // picture name (a file picture relative to the document's folder in a document file), the
    // original name, opacity, group, the two fitting rules, anchors, offsets, replaceable and
    // scale-to-target, a spare byte, and the descriptor, which only a literal picture keeps.
    void Serialize(CArchive& ar) override;
    BOOL IsShareable(TARSO_DOC*) const override { return TRUE; }
    ACTION* MakeAction() override;
    // edit: the values the creating command gives, from the object it made.
    void TakeContents(KOBJ* source) override;
    KOBJ* Dup() const override { return new TEXTURE(*this); }
    // The same picture, still unchanged: names equal without regard to case; a file picture's
    // time is compared again at most every 10 seconds.
    BOOL Equals(const KOBJ* other) const override;

    // None for an empty name; else the descriptor for the renderer, the glyph manager's copy of
    // it when it is not rendered. A failed one puts the name on the document's missing files.
    GLYPH_DESC* GetGlyphDesc(KGEN_RENDERER* renderer) override;
    // The anchor for the node and detail, computed again when one of its nodes moved.
    void PaintDetail(DNODE* node, DETAIL* detail) override;
    GLYPH_DESC_LIST* GetGlyphDescList() { return this; }
    // The pixels of the descriptor's glyph as GetGlyphDesc left it, without rendering.
    static PIXARR* PeekGlyphPixels(SHADER* shader, KGEN_RENDERER* renderer);

    BOOL IsLiteral() const { return IsLiteralName(m_name); }
    static BOOL IsLiteralName(const char* name);
    // A literal picture or a title document (".vxa", ".gf"): pictures of no fixed resolution.
    BOOL IsResolutionFree() const;
    // "!!Literal" and 128 random bits written as a GUID.
    static CString MakeLiteralName();
    GLYPH_DESC* GetDesc() const { return m_desc; }
    const DQUAD& GetFrame() const { return m_frame; }
    const D2POINT& GetAnchor() const { return m_anchor; }

    CString m_name;
    CString m_originalName;
    double m_opacity = 0;
    int32_t m_nonnativeAspect = 0;
    int32_t m_unknownResolution = 1;
    BYTE m_hgroup = 0;
    BYTE m_vgroup = 0;
    double m_tx = 0;
    double m_ty = 0;
    BYTE m_scaleToTarget = 0;
    int32_t m_howToScale = 0;
    int32_t m_replaceable = 0;
    uint32_t m_fileTime = 0;
    mutable uint32_t m_lastCheck = 0;
    // The picture's type, noted when its glyph was made (never stored).
    int m_pictureType = 0;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
    // A copy without descriptor.
    GLYPH_DESC_LIST* ListDup() const override;

private:
    // Reads the picture name; a file picture of a document file is found against its folder.
    void LoadName(CArchive& ar);
    // Asks the user where a missing picture is (unless the document loads quietly or the
    // preferences say not to ask); a cancel ends the load with message 2091.
    BOOL AskForPicture(TARSO_DOC* doc, CString& found) const;
    D2POINT m_anchor;
    DQUAD m_frame;
    KPTR<GLYPH_DESC> m_desc;
};

// The texture command: opacity and offsets rounded to hundredths, a file name resolved against
// the working directory.
TEXTURE* cmd_texture(const char* name, double opacity, int group, int hgroup, int vgroup, double tx, double ty,
                     int nonnativeAspect, int unknownResolution, int scaleToTarget, int howToScale, int replaceable);
// The name parameter's check: an empty name is "No file name supplied".
int valid_texture_name(KVAL* value, KPARAM* parameter);
// A literal texture of the frame buffer; none without one.
TEXTURE* cmd_fbuf_to_texture(FBUF* fbuf);
void register_texture_commands();
