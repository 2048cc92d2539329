/*
 * Keeps the settings of a text font and works out from them the typeface, the transform and the
 * measures that text layout asks for. Setters store a value and call Changed(); the getters then
 * compare stamps with serial numbers and renew the face or the transform when it has fallen
 * behind, so a reader should go through GetFace() and GetTransform() instead of the cached
 * members. The same settings also pass through the font command, its recorded action and the
 * archive, and each pair of writer and reader must keep the same order. Comparison has a common
 * core in EqualValues(), to which the stricter forms add their own conditions.
 */
#include "scene/FONT.h"

#include "render/GLYPH_MGR.h"

#include "scene/SCRIPT_MAPPER.h"

#include <cmath>

#include "app/DOC_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/PREFERENCE.h"
#include "app/TarsoSerializeSchema.h"
#include "app/STYLE_DOC.h"
#include "app/TARSO_DOC.h"
#include "lang/ARCHIVE.h"
#include "lang/KBindings.h"
#include "lang/KClass.h"
#include "lang/KError.h"
#include "lang/KPaths.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KVAL.h"
#include "render/CANVAS.h"
#include "render/LOOK.h"
#include "scene/TFCHAR.h"

IMPLEMENT_SERIAL(FONT, KOBJ, 1)
IMPLEMENT_KCLASS(FONT, "font")

namespace {

// One text serves every font. It is overwritten by the next failed HasCharacter(), so a caller of
// GetLastCharacterError() should use or copy the text before that.
CString g_lastCharacterError;

// Bold and italic kept to the styles the typeface has.
void FitStylesToFace(const TYPEFACE& face, uint8_t& bold, uint8_t& italic) {
    // A typeface that comes only in bold turns the flag on, so the font does not ask for a regular
    // style that is not there.
    if (!face.m_hasBoldStyle)
        bold = 0;
    else if (!face.m_hasRegularStyle)
        bold = 1;
    if (!face.m_metricsRead)
        italic = 0;
    else if (!face.m_hasUprightStyle)
        italic = 1;
}

double CanvasHeight() {
    const CANVAS& canvas = CANVAS::Current();
    return canvas.top - canvas.bottom;
}

// Nearest 0.01, halves away from zero.
double RoundHundredths(double v) { return std::round(v * 100.0) / 100.0; }

// Works on a copy, so saving a font with stray blanks in its names does not alter the font.
CString Trimmed(const CString& text) {
    CString copy = text;
    str_trim(copy);
    return copy;
}

}  // namespace

CString current_keyboard_name() {
    // The name stays empty when Windows cannot report the layout.
    char name[KL_NAMELENGTH] = {};
    if (!GetKeyboardLayoutNameA(name))
        return CString();
    return CString(name);
}

FONT::FONT() : KOBJ(KCLASS_RECORD(FONT)) {}

FONT::FONT(const char* typeface, double size, double width, double kerning, double leading,
           int spacing, int smallCap, int ligature, int xresolution, int yresolution, int filter,
           const char* charlist, int accent, const char* name, int filtertype, int filterscale,
           int bold, int italic, double rotate, double skew, const char* keyboard, int orientation)
    : KOBJ(KCLASS_RECORD(FONT)) {
    m_typeface = typeface ? typeface : "";
    m_name = name ? name : "";
    m_size = ClampSize(SnapToCanvasGrid(size, 10000));
    m_width = RoundHundredths(width);
    m_kerning = RoundHundredths(kerning);
    m_leading = RoundHundredths(leading);
    // A resolution of 0 becomes 1, the smallest value that Serialize() accepts on loading.
    m_xresolution = xresolution ? xresolution : 1;
    m_yresolution = yresolution ? yresolution : 1;
    m_rotate = rotate;
    m_skew = skew;
    m_accent = static_cast<uint8_t>(accent);
    m_bold = static_cast<uint8_t>(bold);
    m_italic = static_cast<uint8_t>(italic);
    m_spacing = static_cast<uint8_t>(spacing);
    m_orientation = static_cast<uint8_t>(orientation);
    m_ligature = static_cast<uint8_t>(ligature);
    m_filter = static_cast<uint8_t>(filter);
    m_filtertype = static_cast<uint8_t>(filtertype);
    m_filterscale = filterscale > 250 ? 250 : filterscale;
    m_charlist = charlist ? charlist : "";
    // An empty list means that the user's preferred characters are taken, and they become part of
    // the font from here on.
    if (m_charlist.IsEmpty())
        m_charlist = GetPreference()->m_characterList;

    // The lookup uses the styles as they were asked for; they are fitted to the face that was
    // found afterwards.
    m_face = FindTypeface(m_typeface, m_bold, m_italic);
    // A fresh id is newer than this font's serial, so the first GetFace() does not repeat the
    // lookup.
    m_typefaceStamp = next_kobj_id();
    if (TYPEFACE* face = m_face) {
        FitStylesToFace(*face, m_bold, m_italic);
        // A face from a file gets no small capitals, and its em scale is remembered so that
        // OnFaceRescaled() can convert the size when that scale changes.
        m_smallCap = face->m_fromFile ? 0 : static_cast<uint8_t>(smallCap);
        m_faceScale = face->m_fromFile ? face->m_emScale : 0;
    } else {
        m_smallCap = static_cast<uint8_t>(smallCap);
    }
    m_keyboard = keyboard ? keyboard : "";
    if (m_keyboard.IsEmpty())
        m_keyboard = current_keyboard_name();
}

FONT::FONT(const FONT& other)
    : KOBJ(KCLASS_RECORD(FONT)), RESOLUTION_LISTENER(other), OWNED_GLYPH_DESC_LIST<FONT>(other),
      m_name(other.m_name), m_typeface(other.m_typeface), m_size(other.m_size),
      m_faceScale(other.m_faceScale), m_kerning(other.m_kerning), m_leading(other.m_leading),
      m_xresolution(other.m_xresolution), m_yresolution(other.m_yresolution),
      m_width(other.m_width), m_rotate(other.m_rotate), m_skew(other.m_skew),
      m_accent(other.m_accent), m_bold(other.m_bold), m_italic(other.m_italic),
      m_smallCap(other.m_smallCap), m_spacing(other.m_spacing), m_orientation(other.m_orientation),
      m_ligature(other.m_ligature), m_filter(other.m_filter), m_filtertype(other.m_filtertype),
      m_filterscale(other.m_filterscale), m_charlist(other.m_charlist),
      m_keyboard(other.m_keyboard), m_styleGlyphs(other.m_styleGlyphs), m_face(other.m_face) {
    // The look is duplicated for the copy, while the typeface is shared with the original.
    m_look = KOBJ::CallDup(other.m_look);
}

FONT::~FONT() = default;

KOBJ* FONT::Dup() const { return new FONT(*this); }

// The pointer loses its type here, and with several bases the address of this one can differ from
// that of the FONT. Whoever receives it must cast it back to RESOLUTION_LISTENER.
void* FONT::GetData() { return static_cast<RESOLUTION_LISTENER*>(this); }

BOOL FONT::IsShareable(TARSO_DOC*) const { return TRUE; }

// Copies the plain values but takes over the look and the face, which the source then no longer
// has. An object of another class, or this font itself, is ignored.
void FONT::TakeContents(KOBJ* source) {
    auto* other = dynamic_cast<FONT*>(source);
    if (!other || other == this)
        return;
    m_name = other->m_name;
    m_typeface = other->m_typeface;
    m_size = other->m_size;
    m_faceScale = other->m_faceScale;
    m_kerning = other->m_kerning;
    m_leading = other->m_leading;
    m_xresolution = other->m_xresolution;
    m_yresolution = other->m_yresolution;
    m_width = other->m_width;
    m_rotate = other->m_rotate;
    m_skew = other->m_skew;
    m_accent = other->m_accent;
    m_bold = other->m_bold;
    m_italic = other->m_italic;
    m_smallCap = other->m_smallCap;
    m_spacing = other->m_spacing;
    m_orientation = other->m_orientation;
    m_ligature = other->m_ligature;
    m_filter = other->m_filter;
    m_filtertype = other->m_filtertype;
    m_filterscale = other->m_filterscale;
    m_charlist = other->m_charlist;
    m_keyboard = other->m_keyboard;
    m_styleGlyphs = other->m_styleGlyphs;
    m_look = other->m_look;
    m_face = other->m_face;
    other->m_look = nullptr;
    other->m_face = nullptr;
    // Zero stamps make the next read look up the face and build the transform again for the values
    // taken over.
    m_typefaceStamp = m_metricsStamp = 0;
    Changed();
}

// ---- the face and the transform -----------------------------------------------------------------

bool FONT::FaceIsStale() const {
    // Either side can make the face outdated: the font was edited after the lookup, or the
    // typeface object itself has changed since.
    return m_typefaceStamp < GetSerial() || (m_face && m_typefaceStamp < m_face->GetSerial());
}

void FONT::RefreshTypeface() {
    m_face = FindTypeface(m_typeface, m_bold, m_italic);
    m_typefaceStamp = GetSerial();
}

void FONT::RefreshIfStale() {
    if (FaceIsStale())
        RefreshTypeface();
}

// The result can be null when no typeface is found; the measures below then come out as 0.
TYPEFACE* FONT::GetFace() {
    RefreshIfStale();
    return m_face;
}

void FONT::UpdateMetrics() {
    RefreshIfStale();
    m_metricsStamp = next_kobj_id();
    m_transform.SetIdentity();
    m_transform.rz = m_rotate;
    m_transform.kxy = m_skew;
    double s = m_size;
    // With the cap-size preference the size means the height of the capitals: 35 with a cap height
    // of 0.7 gives a scale of 50. A face without a cap height falls back to the plain size, which
    // also avoids a division by zero.
    if (GetPreference()->m_capSize && m_face && m_face->GetCapHeight() > 0)
        s = m_size / m_face->GetCapHeight();
    m_transform.sy = s;
    // The width is a percentage of the vertical scale: a scale of 50 at a width of 80 gives 40
    // across.
    m_transform.sx = s * m_width * 0.01;
}

const XFORM_DATA& FONT::GetTransform() {
    // The face is renewed first, because the scale can depend on its cap height. The second test
    // below then catches a lookup that is newer than the transform.
    RefreshIfStale();
    if (m_metricsStamp < GetSerial() || m_metricsStamp < m_typefaceStamp)
        UpdateMetrics();
    return m_transform;
}

double FONT::GetXScale() { return GetTransform().sx; }
double FONT::GetYScale() { return GetTransform().sy; }

double FONT::GetTypefaceLineHeight() { return GetFace() ? m_face->GetLineHeight() : 0; }
double FONT::GetTypefaceAscent() { return GetFace() ? m_face->GetAscent() : 0; }
double FONT::GetTypefaceDescent() { return GetFace() ? m_face->GetDescent() : 0; }
double FONT::GetTypefaceCapHeight() { return GetFace() ? m_face->GetCapHeight() : 0; }
double FONT::GetTypefaceXHeight() { return GetFace() ? m_face->GetXHeight() : 0; }
double FONT::GetTypefaceSpaceWidth() { return GetFace() ? m_face->GetSpaceWidth() : 0; }

// The typeface's space width is in its own units, and the horizontal scale brings it to the size
// used in the field. The tab and cursor code measures blanks with this value.
double FONT::GetSpaceAdvance() { return GetXScale() * GetTypefaceSpaceWidth(); }

double FONT::GetLineAdvance(FONT* font) { return font ? font->GetYScale() * font->GetTypefaceLineHeight() : 0; }

// Gives the height of the capitals whichever way the size is meant: a plain size of 50 with a cap
// height of 0.7 gives 35, while a cap size is that height already.
double FONT::GetCapHeightUnits() {
    if (GetPreference()->m_capSize)
        return m_size;
    return m_size * GetTypefaceCapHeight();
}

// The limit is twice the canvas height, so a canvas 500 high allows sizes up to 1000. There is no
// lower limit, and a value that is not a number fails the comparison and comes back as the limit.
double FONT::ClampSize(double value) {
    const double limit = 2.0 * CanvasHeight();
    return value < limit ? value : limit;
}

BOOL FONT::HasCharacter(unsigned code) {
    TYPEFACE* face = GetFace();
    if (face && face->HasCharacter(code))
        return TRUE;
    // The character shown is just the low byte of the code, while the number is the whole of it:
    // code 0x3042 is reported as 'B' (12354).
    format_string(g_lastCharacterError, "Character '%c' (%d) not found in '%s'",
                  static_cast<int>(static_cast<unsigned char>(code)), static_cast<int>(code),
                  static_cast<const char*>(m_typeface));
    return FALSE;
}

const char* FONT::GetLastCharacterError() { return g_lastCharacterError; }

TFCHAR* FONT::GetTfchar(unsigned code) {
    TYPEFACE* face = GetFace();
    return face ? face->GetTfchar(code, m_smallCap ? 1 : 0) : nullptr;
}

// ---- edits --------------------------------------------------------------------------------------

void FONT::SetTypefaceName(const char* name) {
    m_typeface = name ? name : "";
    // Has to come before RefreshTypeface(), which stamps the lookup with the font's serial; the
    // other way round the new face would count as stale at once.
    Changed();
    RefreshTypeface();
    if (TYPEFACE* face = m_face)
        FitStylesToFace(*face, m_bold, m_italic);
}

void FONT::SetSize(double size) {
    m_size = size;
    Changed();
}
// The style is part of the typeface lookup, so the change leads to a new search at the next
// GetFace().
void FONT::SetBold(int bold) {
    m_bold = static_cast<uint8_t>(bold);
    Changed();
}
void FONT::SetItalic(int italic) {
    m_italic = static_cast<uint8_t>(italic);
    Changed();
}
void FONT::SetSmallCap(int smallCap) {
    m_smallCap = static_cast<uint8_t>(smallCap);
    Changed();
}

// ---- listener -----------------------------------------------------------------------------------

void FONT::OnScale(double factor) {
    Changed();
    // With a limit of 1000, a size of 600 scaled by 2 ends at 1000, so scaling back by half does
    // not return to 600.
    m_size = ClampSize(m_size * factor);
}

void FONT::OnFaceRescaled(const char* faceName, double emScale) {
    // Concerns a font whose face came from a file and has this very name; others keep their size.
    if (!m_face || !m_face->m_fromFile || !faceName || m_face->m_name != faceName)
        return;
    // The size follows the ratio of the new em scale to the remembered one: 40 at a scale of 1000
    // becomes 80 at 2000. The new scale is stored with it, so the same message a second time
    // changes nothing more. Without a remembered scale there is no ratio, and the size stays.
    if (m_faceScale > 0) {
        m_size = m_size * emScale / m_faceScale;
        m_faceScale = emScale;
        Changed();
    } else {
        debug_printf("Nominal font size <= 0\n");
    }
}

void FONT::OnNotify(int capSize) {
    Changed();
    const double cap = GetTypefaceCapHeight();
    // The preference changes what the size means, so the number is converted to keep the text as
    // large as before: with a cap height of 0.7, a size of 50 becomes a cap size of 35, and back.
    // UpdateMetrics() reaches the same scale from either.
    if (cap > 0)
        m_size = capSize == 1 ? m_size * cap : m_size / cap;
    m_size = ClampSize(m_size);
}

// ---- equality -----------------------------------------------------------------------------------

namespace {
// Copies of a font share their texts' buffers: the same buffer is the same text.
bool SameText(const CString& a, const CString& b) {
    return static_cast<LPCTSTR>(a) == static_cast<LPCTSTR>(b) || a == b;
}
}  // namespace

// Compares the values that the glyph cache goes by. Kerning, leading, spacing, ligature,
// orientation, keyboard and name are left out, so fonts that differ just in those are equal here;
// IsEqual() adds them.
BOOL FONT::EqualValues(const FONT* other) const {
    if (!other)
        return FALSE;
    if (other == this)
        return TRUE;
    // The numbers first: the glyph cache asks this on every lookup, and most fonts differ there.
    return m_size == other->m_size && m_width == other->m_width && m_rotate == other->m_rotate &&
           m_skew == other->m_skew && m_bold == other->m_bold && m_italic == other->m_italic &&
           m_accent == other->m_accent && m_smallCap == other->m_smallCap &&
           m_xresolution == other->m_xresolution && m_yresolution == other->m_yresolution &&
           m_filter == other->m_filter && m_filterscale == other->m_filterscale &&
           m_faceScale == other->m_faceScale && SameText(m_typeface, other->m_typeface) &&
           SameText(m_charlist, other->m_charlist);
}

// The strict form, for sharing one object between users: a difference in any of the extra settings
// below would be lost if the two fonts were merged.
BOOL FONT::IsEqual(const KOBJ* other) const {
    if (other == this)
        return TRUE;
    const auto* font = dynamic_cast<const FONT*>(other);
    if (!font || !EqualValues(font))
        return FALSE;
    // The custom filter's kernel is stored too: fonts that differ in it must not be shared.
    return m_kerning == font->m_kerning && m_leading == font->m_leading &&
           m_smallCap == font->m_smallCap && m_spacing == font->m_spacing &&
           m_ligature == font->m_ligature && m_name == font->m_name &&
           m_keyboard == font->m_keyboard && m_orientation == font->m_orientation &&
           m_faceScale == font->m_faceScale && m_filtertype == font->m_filtertype;
}

// Compares fonts together with their looks. Unless both are the same object, each must have a
// look, so two fonts without one are not equal even when their settings agree.
BOOL FONT::Equals(const KOBJ* other) const {
    if (other == this)
        return TRUE;
    // The cast that checks the class at run time is needed only when the class records differ,
    // which spares its cost in the usual case.
    const auto* font = other && other->GetClassRecord() == GetClassRecord() ? static_cast<const FONT*>(other)
                                                                           : dynamic_cast<const FONT*>(other);
    if (!font || !EqualValues(font))
        return FALSE;
    // For a face from a file the same name is not enough: both fonts must have a face with the
    // same serial and the same substitute state.
    if (m_face && m_face->m_fromFile) {
        if (!font->m_face || m_face->GetSerial() != font->m_face->GetSerial() ||
            m_face->m_isSubstitute != font->m_face->m_isSubstitute)
            return FALSE;
    }
    if (!m_look || !font->m_look)
        return FALSE;
    return m_look->Equals(font->m_look);
}

BOOL FONT::IsSameDiskObject(const KOBJ* other) const { return other && Equals(other); }

BOOL FONT::HasStyleGlyphs(KOBJ* look) {
    if (m_name.IsEmpty())
        return FALSE;
    // The font itself is the search key, so the look has to be in place during FindOnDisk(). A
    // font without a name was answered above without a search.
    m_look = look;
    GLYPH_DESC_LIST* entry = GetGlyphMgr()->FindOnDisk(this, 0);
    m_look = nullptr;
    return entry && entry->m_storedLoaded;
}

BOOL FONT::StyleGlyphsMissing(KOBJ* look) {
    if (m_name.IsEmpty())
        return FALSE;
    // Holds the font's own look while another one stands in for it, so that it can be put back
    // after the search.
    KPTR<KOBJ> previous = m_look;
    m_look = look;
    GLYPH_DESC_LIST* entry = GetGlyphMgr()->FindOnDisk(this, 0);
    m_look = previous;
    // The glyphs count as missing when the search gives no entry or one that does not stand for a
    // file. A font without a name is not missing any.
    return !entry || !entry->m_standsForFile;
}

CString FONT::DumpText() const {
    CString text, part;
    format_string(part, " FONT (0x0%x) ", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
    text += part;
    format_string(part, "Name: %s   ", static_cast<const char*>(m_name));
    text += part;
    format_string(part, "Typeface: %s   ", static_cast<const char*>(m_typeface));
    text += part;
    if (m_face && m_face->m_isSubstitute)
        text += "(ARIAL substituted)   ";
    format_string(part, "Size: %f  ", m_size);
    text += part;
    format_string(part, "Width: %f  ", m_width);
    text += part;
    format_string(part, "Rotate: %f  ", m_rotate);
    text += part;
    format_string(part, "Skew: %f  ", m_skew);
    text += part;
    text += "   ";
    return text;
}

void FONT::ListDump() const {
    debug_printf("%s", static_cast<const char*>(DumpText()));
    if (auto* look = dynamic_cast<const LOOK*>(m_look.Get()))
        look->Dump();
    debug_printf("\n");
}

// ---- storage ------------------------------------------------------------------------------------

namespace {

// The style file a loaded font names: a relative name is taken in the document's folder; when it
// is not there, the style documents' file search looks for its simple name in their folder and
// on their search path. Only a name on this machine is looked at; a network name that the file
// names is reported as not found instead of being probed while a document loads.
CString FindStyleFile(const CString& name, const CString& folder) {
    CString path = name;
    // With no folder known, a relative name stays as it is, and Windows then resolves it against
    // the current directory.
    if (!folder.IsEmpty() && !path_is_absolute(path))
        path_prepend_dir(path, folder);
    // A document does not make the program reach out to another machine's share on loading.
    if (path_is_unc(path))
        return CString();
    const DWORD attributes = GetFileAttributesA(path);
    // A folder of that name does not count as the file, so the search goes on.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return path;
    DOC_TEMPLATE* styles = GetDocManager() ? GetDocManager()->GetTemplate(3) : nullptr;
    CString found;
    if (styles && styles->SearchFile(path, found))
        return found;
    return CString();
}

// The folder of the document's file: its path, else the file the archive works on.
CString DocumentFolder(CArchive& ar, TARSO_DOC* doc) {
    // A document that has not been given a path yet takes the folder of the file being read.
    // Without either the result is empty, and FindStyleFile() leaves a relative name unchanged.
    CString path = doc ? doc->GetPathName() : CString();
    if (path.IsEmpty() && ar.GetFile())
        path = ar.GetFile()->GetFilePath();
    path_directory(path, TRUE);
    return path;
}

}  // namespace

void FONT::Serialize(CArchive& ar) {
    // A font is stored as schema 3 only when it has a face scale to keep; otherwise schema 2 is
    // enough. Reading accepts up to 3.
    const int schema =
        TarsoSerializeSchema(ar, this, ar.IsStoring() ? (m_faceScale > 0 ? 3 : 2) : 3);
    TARSO_DOC* doc = ARCHIVE::GetTarsoDoc(ar);
    const bool fullSave = ARCHIVE::IsFullSave(ar) != 0;

    if (ar.IsStoring()) {
        CString typeface = Trimmed(m_typeface);
        serialize_cstring(typeface, ar);
        CString name = Trimmed(m_name);
        // The name is shortened on a full save of a document alone, and on the trimmed copy, so
        // the font in memory keeps its full path.
        if (!name.IsEmpty() && fullSave && doc) {
            // Relative to the folder of the file being saved.
            CString folder = ar.GetFile() ? ar.GetFile()->GetFilePath() : CString();
            path_directory(folder, TRUE);
            if (!folder.IsEmpty())
                path_make_relative(name, folder);
        }
        serialize_cstring(name, ar);
    } else {
        serialize_cstring(m_typeface, ar);
        serialize_cstring(m_name, ar);
        str_trim(m_name);
        if (!m_name.IsEmpty() && fullSave && !ARCHIVE::GetStyleDoc(ar)) {
            const CString read = m_name;
            const CString found = FindStyleFile(read, DocumentFolder(ar, doc));
            // A name that differs from the stored one by more than case is taken into the font,
            // and the document is marked as modified because its file still holds the old name.
            if (!found.IsEmpty() && found.CompareNoCase(read) != 0) {
                m_name = found;
                if (doc)
                    doc->SetModifiedFlag(TRUE);
            }
            // Registered whatever the outcome; an empty second text tells that the file was not
            // found.
            if (MISSING_OBJECTS* missing = TARSO_DOC::GetMissingObjects(doc))
                missing->AddSubstitution(read, found);
        }
    }

    // A memory archive carries the two angles as plain numbers, other archives carry them inside a
    // TFORM object. Storing and loading must take the same branch, or the rest of the data is read
    // from the wrong place.
    if (ARCHIVE::IsMemFile(ar)) {
        if (ar.IsStoring())
            ar << m_rotate << m_skew;
        else
            ar >> m_rotate >> m_skew;
    } else if (ar.IsStoring()) {
        KPTR<TFORM> tform(
            new TFORM(0, 0, 0, 1, 1, 1, 1, 0, 0, m_rotate, 0, 0, 0, m_skew, 0, 0, 0, 0, 0, 0));
        tform.Serialize(ar);
    } else {
        KPTR<TFORM> tform;
        tform.Serialize(ar);
        // An archive may hold no object here; the font is then neither rotated nor skewed.
        m_rotate = tform ? tform->values.rz : 0;
        m_skew = tform ? tform->values.kxy : 0;
    }
    serialize_cstring(m_charlist, ar);

    if (ar.IsStoring()) {
        ar << m_size << m_kerning << m_leading << m_xresolution << m_yresolution << m_width;
        // The constant zero byte fills the place that loading reads into reserved. Dropping it on
        // one side would shift each value after it.
        ar << m_accent << m_bold << m_italic << static_cast<uint8_t>(0) << m_smallCap << m_spacing
           << m_ligature << m_filter << m_filtertype << m_filterscale;
        ar << m_keyboard << m_orientation;
        if (schema >= 3)
            ar << m_faceScale;
    } else {
        uint8_t reserved = 0;
        ar >> m_size >> m_kerning >> m_leading >> m_xresolution >> m_yresolution >> m_width;
        ar >> m_accent >> m_bold >> m_italic >> reserved >> m_smallCap >> m_spacing >> m_ligature >>
            m_filter >> m_filtertype >> m_filterscale;
        if (schema >= 2) {
            ar >> m_keyboard >> m_orientation;
        } else {
            // Data below schema 2 holds neither value, so the current keyboard and orientation 1
            // stand in.
            m_keyboard = current_keyboard_name();
            m_orientation = 1;
        }
        // Set before the optional read, since schemas below 3 store no scale. At 0,
        // OnFaceRescaled() leaves the size alone.
        m_faceScale = 0;
        if (schema >= 3)
            ar >> m_faceScale;
        // Values that the command would have refused do not enter from a file.
        if (!std::isfinite(m_size) || m_size < 0 || m_xresolution < 1 || m_yresolution < 1 ||
            m_filter > 4 || m_filterscale < 1 || m_filterscale > 250 || m_spacing > 2 ||
            m_orientation < 1 || m_orientation > 4 || !std::isfinite(m_width) ||
            !std::isfinite(m_rotate) || !std::isfinite(m_skew))
            KOBJ::ReportBadInput(this);
        // Comes after the check above, because ClampSize() would turn a size that is not a number
        // into the limit and hide it.
        m_size = ClampSize(m_size);

        m_face = FindTypeface(m_typeface, m_bold, m_italic);
        m_typefaceStamp = next_kobj_id();
        // The typeface file may have another em scale than when the font was stored; the size is
        // converted from the stored scale to the present one.
        if (m_face && m_face->m_fromFile)
            OnFaceRescaled(m_face->m_name, m_face->m_emScale);
    }
    AdjustOnLoad(ar);
    // A substitute face counts as missing too, so the user can be told which typeface the document
    // asked for.
    if (ar.IsLoading() && doc && (!m_face || m_face->m_isSubstitute)) {
        if (MISSING_OBJECTS* missing = TARSO_DOC::GetMissingObjects(doc))
            missing->AddTypeface(m_typeface, m_bold, m_italic);
    }
}

// ---- the command --------------------------------------------------------------------------------

FONT* cmd_font(const char* typeface, TFORM* xform, double size, double width, double kerning,
               double leading, int spacing, int smallCap, int ligature, int, int xresolution,
               int yresolution, int filter, const char* charlist, int accent, const char* name,
               int filtertype, int filterscale, int bold, int italic, double rotate, double skew,
               const char* keyboard, int orientation) {
    // The transform adds to the separate angles: a rotation of 10 with a transform rotated by 5
    // gives 15. Its other parts are not used.
    if (xform) {
        rotate += xform->values.rz;
        skew += xform->values.kxy;
    }
    return new FONT(typeface, size, width, kerning, leading, spacing, smallCap, ligature,
                    xresolution, yresolution, filter, charlist, accent, name, filtertype,
                    filterscale, bold, italic, rotate, skew, keyboard, orientation);
}

ACTION* action_font(const FONT& f) {
    // The entries follow the parameters of cmd_font() one by one. A change to that list has to be
    // made here, in the count of 24 and in cmd_font_wrapper() together.
    KVAL args[24];
    kval_set_string(f.m_typeface, &args[0]);
    kval_set_object(nullptr, &args[1]);  // rotation and skew are in rotate and skew
    kval_set_double(f.m_size, &args[2]);
    kval_set_double(f.m_width, &args[3]);
    kval_set_double(f.m_kerning, &args[4]);
    kval_set_double(f.m_leading, &args[5]);
    kval_set_int(f.m_spacing, &args[6]);
    kval_set_int(f.m_smallCap, &args[7]);
    kval_set_int(f.m_ligature, &args[8]);
    // Fills the parameter that cmd_font() takes without a name and ignores; the later arguments
    // depend on its place.
    kval_set_int(0, &args[9]);
    kval_set_int(f.m_xresolution, &args[10]);
    kval_set_int(f.m_yresolution, &args[11]);
    kval_set_int(f.m_filter, &args[12]);
    kval_set_string(f.m_charlist, &args[13]);
    kval_set_int(f.m_accent, &args[14]);
    kval_set_string(f.m_name, &args[15]);
    kval_set_int(f.m_filtertype, &args[16]);
    kval_set_int(f.m_filterscale, &args[17]);
    kval_set_int(f.m_bold, &args[18]);
    kval_set_int(f.m_italic, &args[19]);
    kval_set_double(f.m_rotate, &args[20]);
    kval_set_double(f.m_skew, &args[21]);
    kval_set_string(f.m_keyboard, &args[22]);
    kval_set_int(f.m_orientation, &args[23]);
    // The action is tied to the address of cmd_font(), the same address that the binding table
    // gives for "font".
    return make_action(reinterpret_cast<const void*>(&cmd_font), args, 24);
}

ACTION* FONT::MakeAction() { return action_font(*this); }

namespace {

int cmd_font_wrapper(KVAL* a, int) {
    // Anything other than an object here counts as no transform, while an object of another class
    // is an error.
    KOBJ* xformObject = a[1].type == KV_OBJ ? k_object(&a[1]) : nullptr;
    auto* xform = dynamic_cast<TFORM*>(xformObject);
    if (xformObject && !xform)
        k_error("TFORM required");
    FONT* font = cmd_font(
        kval_string(&a[0]), xform, kval_double(&a[2]), kval_double(&a[3]), kval_double(&a[4]),
        kval_double(&a[5]), kval_int(&a[6]), kval_int(&a[7]), kval_int(&a[8]), kval_int(&a[9]),
        kval_int(&a[10]), kval_int(&a[11]), kval_int(&a[12]), kval_string(&a[13]), kval_int(&a[14]),
        kval_string(&a[15]), kval_int(&a[16]), kval_int(&a[17]), kval_int(&a[18]), kval_int(&a[19]),
        kval_double(&a[20]), kval_double(&a[21]), kval_string(&a[22]), kval_int(&a[23]));
    // The result takes the place of the first argument, so it is written after the typeface name
    // has been read from there.
    kval_set_object(font, &a[0]);
    return 0;
}

// The row of null pointers ends the table and has to stay last.
const K_BINDING kFontBindings[] = {
    {"font", cmd_font_wrapper, reinterpret_cast<const void*>(&cmd_font), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

void register_font_commands() { k_plug_commands(kFontBindings); }

SCRIPT_MAPPER* FONT::GetKeyboardLayout() {
    TYPEFACE* face = GetFace();
    // Without a face the charset counts as 0. Only charset 1 goes by the keyboard stored in the
    // font; the others choose the mapper by the charset itself.
    const int charset = face ? face->m_charset : 0;
    if (charset == 1)
        return GetMapperForLayout(m_keyboard);
    return GetMapperForCharset(charset);
}
