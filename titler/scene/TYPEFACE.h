// TYPEFACE: the shared, measured form of one face in one style (name, bold, italic). Every font
// that names a face holds the one TYPEFACE of that face and style, so that fonts share its metrics
// and its cache of characters. A face is either an installed TrueType family, measured through
// the platform's font engine at an em of 2048 units, or a face file of the title designer's own,
// whose characters come only from its own lists and whose metrics are fixed.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "lang/KOBJ.h"
#include "lang/KOBLIST.h"

class FFONT;
class TFCHAR;

// The glyph code of a character for a face's character set; 0xFFFF when the face has none. Faces
// ask the script code mapper of their character set; a mapper set here (tests) takes its place,
// and null gives the script mappers back.
using TYPEFACE_CODE_MAPPER = unsigned (*)(int charset, unsigned code);
void SetTypefaceCodeMapper(TYPEFACE_CODE_MAPPER mapper);

// One kerning pair as the platform's wide kerning call answers it.
struct TYPEFACE_KERNING_PAIR {
    uint16_t first;
    uint16_t second;
    int32_t amount;
};

class TYPEFACE : public KOBJ {
    DECLARE_SERIAL(TYPEFACE)
    DECLARE_KCLASS(TYPEFACE)
public:
    // An empty face (the keep-alive face and faces made by class).
    TYPEFACE();
    // A face of the name and style: a GDI face, or with fromFile a face-file face.
    TYPEFACE(const char* name, int bold, int italic, int fromFile = 0);
    ~TYPEFACE() override;
    // A face is never archived: fonts store its name.
    void Serialize(CArchive& ar) override;

    // Set-up; 1 on success.
    int InitFromGdiFont(const char* name, int bold, int italic);
    int InitFromFaceFile(const char* name);
    // The face's font at height -2048 (only an installed face), selected into the locked context.
    int CreateFont();

    // The cached or newly made character; null for layout control codes and, on the first
    // request, for a character the face cannot measure.
    TFCHAR* GetTfchar(unsigned code, int variant);
    bool HasCharacter(unsigned code);
    // Advance in em units; a layout control code measures as a space; 0 for no character.
    double GetCharWidth(unsigned code, int variant);
    // The amount of the first pair in stored order / line spacing; 0 for none.
    double GetKerning(unsigned first, unsigned second);
    void LoadKerningPairs();
    unsigned UnicodeToGlypCode(unsigned code);
    // 2 (right to left) for the Hebrew and Arabic character sets, else 1.
    int GetReadingDirection() const;

    // The measuring lock: the first takes the measuring context and selects the face's font.
    void Lock();
    void Unlock();
    HDC GetDC() const { return m_dc; }

    // Face-file faces: characters in use and brought in, each once per code.
    void AddTfchar(TFCHAR* character);
    void AddImportedTfchar(TFCHAR* character);
    // Removes every index entry of the code.
    void RemoveDescriptor(unsigned code);
    // Removes the code from the character, imported and index lists.
    void RemoveCharacter(unsigned code);

    // Each reruns its own enumeration of the family's styles.
    int CheckBoldStyle();
    int CheckRegularStyle();
    int CheckUprightStyle();

    double GetAscent() const { return m_ascent; }
    double GetDescent() const { return m_descent; }
    double GetCapHeight() const { return m_capHeight; }
    double GetXHeight() const { return m_xHeight; }
    double GetUnderlineSize() const { return m_underlineSize; }
    double GetUnderlinePosition() const { return m_underlinePosition; }
    double GetLineHeight() const { return m_lineHeight; }
    double GetSpaceWidth() const { return m_spaceWidth; }
    double GetFigureWidth() const { return m_figureWidth; }
    const CString& GetName() const { return m_name; }

    // Layout control codes (1 to 16 but 4 and 13) have no character.
    static bool IsLayoutControlCode(unsigned code);

    CString m_name;
    int m_fromFile = 0;
    int m_bold = 0;
    int m_hasBoldStyle = 0;
    int m_hasRegularStyle = 0;
    int m_italic = 0;
    int m_metricsRead = 0;
    int m_hasUprightStyle = 0;
    int m_isSubstitute = 0;
    double m_lineSpacing = 0;
    double m_lineHeight = 1.0;
    double m_sizeFactor = 0;
    double m_emScale = 0;
    int m_charset = 0;
    double m_ascent = 0;
    double m_descent = 0;
    double m_capHeight = 0;
    double m_xHeight = 0;
    double m_underlineSize = 0;
    double m_underlinePosition = 0;
    double m_spaceWidth = 0;
    double m_figureWidth = 0;
    int m_kerningPairCount = -1;
    std::vector<TYPEFACE_KERNING_PAIR> m_kerningPairs;
    CString m_errorText;
    int m_lockCount = 0;
    HDC m_dc = nullptr;
    FFONT* m_font = nullptr;
    KOBLIST m_characters;
    KOBLIST m_importedCharacters;
    KOBLIST m_descriptors;
    int m_valid = 0;

private:
    void Construct();
    // The em height of a character's box top when it lies in 0.1 .. 1.0; 0 otherwise.
    double MeasureHeight(unsigned code);
    int EnumerateStyles(int which);
    static void RemoveCharacterFrom(KOBLIST& list, unsigned code);
    // The first character of the code and variant in the character list, as a walk of the list
    // finds it, through an index built from the list and built again whenever the list changed.
    TFCHAR* FindTfchar(uint16_t code, int variant);
    struct CharacterIndex {
        uint32_t changes = 0;
        bool built = false;
        TFCHAR* latin[256] = {};  // variant 0 below code 256
        std::unordered_map<uint64_t, TFCHAR*> others;
    };
    CharacterIndex m_characterIndex;
    // The amount of the first pair of each two codes, built once from the loaded kerning pairs.
    void IndexKerningPairs();
    std::unordered_map<uint32_t, int32_t> m_kerningIndex;
    bool m_kerningIndexed = false;
    // The font the measuring context held before the first lock; put back by the last unlock, so
    // that a face locked inside another's lock leaves the outer face's font selected.
    HGDIOBJ m_previousFont = nullptr;
};

// The scoped measuring lock of a face.
class TYPEFACE_LOCK {
public:
    explicit TYPEFACE_LOCK(TYPEFACE* face) : m_face(face) { m_face->Lock(); }
    ~TYPEFACE_LOCK() { m_face->Unlock(); }
    TYPEFACE_LOCK(const TYPEFACE_LOCK&) = delete;
    TYPEFACE_LOCK& operator=(const TYPEFACE_LOCK&) = delete;

private:
    TYPEFACE* m_face;
};

// The shared face of the name and style, made on first use; "Arial" under the requested name,
// marked as a substitute, when the face cannot be set up; null when neither can. The caller takes
// its own reference.
TYPEFACE* FindTypeface(const char* name, int bold, int italic);
// The list lookup alone.
TYPEFACE* FindExistingTypeface(const char* name, int bold, int italic);
// A new installed face, or null; handed out on the reference list.
TYPEFACE* MakeTypeface(const char* name, int bold, int italic);
// Takes the first plain (neither bold nor italic) face of the name out of the list.
void RemovePlainTypeface(const char* name);
// Drops faces nobody else holds, and the characters of the others that only their cache holds.
void PurgeTypefaces();
// The global list of faces, in order.
KOBLIST& GetTypefaceList();
// The number of live faces.
int GetTypefaceCount();

// The face list as the debug dump writes it.
CString TypefaceDumpText();
// The `font` lines of the styles of the installed families whose names end in "BT", numbered on
// from the last run (60001 first).
std::vector<CString> FontListLines();
// One line of that list for a style (the number taken from the running counter).
CString FontListLine(const char* faceName, int weight, int italic);

// Face-file names: a display name is the file's base name and " (Vexa)".
extern const char* const kFaceFileSuffix;
bool IsFaceFileName(const char* name);
CString FaceNameToFacFile(const char* name);
CString FacFileToFaceName(const char* path);
CString GetFaceDirectory();

void register_typeface_kclasses();
void register_typeface_commands();
