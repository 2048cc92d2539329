// PREFERENCE: the user's preferences (K class 'pref'), made on first use. What is here so far are
// the options the fonts, faces and colours read; the rest comes with the preference command.
#pragma once
#include "lang/KOBJ.h"
#include "lang/KPTR.h"
#include "render/KCOLOR.h"

class PREFERENCE : public KOBJ {
    DECLARE_DYNAMIC(PREFERENCE)
    DECLARE_KCLASS(PREFERENCE)
public:
    PREFERENCE();

    // Directories and last file paths by document type: 2 macro text; 3, 6, 8 and 14 style; 5
    // typeface; 16 motion; any other type titles (0: the current type). A directory that is a
    // drive alone ("D:") is answered with a backslash.
    CString GetDocDirectory(int type) const;
    void SetDocDirectory(int type, const char* text);
    CString GetDocPath(int type) const;
    void SetDocPath(int type, const char* text);
    CString m_graphicDir, m_styleDir, m_macroDir, m_motionDir;
    CString m_graphicPath, m_stylePath, m_macroPath, m_motionPath, m_facePath;
    // Clearing or closing a document asks to save it first.
    int m_promptIfClearing = 0;
    int m_promptIfClosing = 0;

    // Sizes of fonts are cap heights instead of em heights.
    int m_capSize = 0;
    // The characters pre-rendered for a font whose own list is empty.
    CString m_characterList;
    int m_promptIfFileComponentsNotFound = 1;
    // The face directory (document type 5).
    CString m_faceDir;
    // Word wrap of new text fields.
    int m_wordwrap = 1;
    // The character decimal tab stops align on (its first character).
    CString m_decimalTab = ".";
    // Non-zero: a title takes any number of layers; else at most 5.
    int m_manyLayers = 1;
    // Edit-view markers: the text cursor as an I-beam (else the letter's outline), the cursor at
    // all, the frames and baselines of fields, tab stops, hard returns.
    int m_ibeam = 1;
    int m_textCursor = 1;
    int m_fieldBox = 0;
    int m_tabStops = 0;
    int m_hardReturn = 0;
    // The style follows the selected text (the text cursor and the selection consult it).
    int m_autoSelect = 1;
    // The keypad names files for the keyboard's key handler; the anchor window turns it off
    // while it is open, because its digits choose anchors.
    int m_enhancedKeypad = 0;
    // Compositing works on colours premultiplied by their alpha (shaped video).
    int m_shapedVideo = 1;
    // The colour behind graphics in the editing windows; dark grey until set.
    KPTR<KCOLOR> m_windowColor;
    // Its packed colour.
    uint32_t GetWindowColor();

    // Sets cap_size and tells every font, so that letters keep their height.
    void SetCapSize(int on);

    // Picture reading asks before it converts a picture to another raster.
    int m_promptIfConverting = 0;
    // Stored pictures of a title made for another raster are used, resampled.
    int m_useNonnativeBitmap = 1;
    // Set when a resolution of 0 was applied as 6.0; the next raster computation puts the
    // number of visible lines in its place and clears it.
    int m_resolutionDefaulted = 0;
    // The directory of title documents, against which texture names are resolved.
    CString GetWorkingDirectory() const { return GetDocDirectory(1); }
    // Looks keep no clip or video shaders: a default colour takes their place; the reason is left.
    static int AllowClipShaders(CString& reason) { return 0; }
    static int AllowVideoShaders(CString& reason) { return 0; }
};

PREFERENCE* GetPreference();
