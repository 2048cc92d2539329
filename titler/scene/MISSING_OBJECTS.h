// MISSING_OBJECTS: a document's load report. While a title is read, faces that had to be
// substituted, texture pictures that were not found or not readable, style files whose stored
// glyphs no longer match and files found under another name are noted here, each once, so that
// the user is told in a few grouped messages instead of once per letter.
#pragma once
#include <vector>
#include "scene/NAME_LIST.h"

class TARSO_DOC;

class MISSING_OBJECTS {
public:
    MISSING_OBJECTS() = default;

    // Empties everything but the seventh list, which nothing fills.
    void Clear();

    // The face name, then " - Bold" when bold and " - Italic" when italic.
    void AddTypeface(const char* name, int bold, int italic);
    void AddTextureFile(const char* name);
    void AddTexturePicture(const char* name);
    void AddStyleFile(const char* name);
    void AddToFourthList(const char* name);
    void AddToFifthList(const char* name);
    // A file read under one name and found under another; nothing when found is empty. The first
    // name found for a name read is kept.
    void AddSubstitution(const char* nameRead, const char* nameFound);

    bool HasText() const { return !m_text.IsEmpty(); }
    bool HasAny() const;
    // Reports message, a blank and the text when there is a text.
    void ShowWithText(const char* message);

    // The grouped messages in the order they are reported: missing faces, texture files not
    // found, texture pictures not readable (each only when it has entries).
    std::vector<CString> BuildMessages() const;
    // Reports each message of BuildMessages through the command layer's message channel.
    void Report(TARSO_DOC* document) const;

    CString m_text;
    NAME_LIST m_missingTypefaces;
    NAME_LIST m_missingTextureFiles;
    NAME_LIST m_unreadableTexturePictures;
    NAME_LIST m_fourthList;
    NAME_LIST m_fifthList;
    NAME_LIST m_missingStyleFiles;
    NAME_LIST m_seventhList;
    NAME_LIST m_replacedNames;
    std::vector<CString> m_replacementNames;  // parallel to m_replacedNames
    int32_t m_counters[5] = {0, 0, 0, 0, 0};
    // Set when a load or save of the document showed an error.
    int32_t m_errorShown = 0;
};
