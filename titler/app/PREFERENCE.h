// PREFERENCE: the user's preferences of the title designer (K class 'pref'): start-up layout,
// canvas resolution, editing aids, prompts, rendering options, the document directories and the
// safe-title area. The preference command makes one; @preference holds the one in force. A new
// object replaces the current one the K way, and the replacement applies only what differs.
// Preferences are not stored between runs: each start begins from the command's defaults.
#pragma once
#include "imaging/FBOX.h"
#include "lang/KOBJ.h"
#include "lang/KPTR.h"
#include "render/KCOLOR.h"

class PREFERENCE : public KOBJ {
    DECLARE_SERIAL(PREFERENCE)
    DECLARE_KCLASS(PREFERENCE)
public:
    // The command's defaults (a resolution not yet known, empty folders).
    PREFERENCE();
    PREFERENCE(const PREFERENCE& other);
    ~PREFERENCE() override;

    ACTION* MakeAction() override;
    // Called by edit before the edited copy's values are taken over: when this is the current
    // preference, the replacement applies what differs.
    void Apply(KOBJ* replacement) override;
    // A full copy; the colour is a copy of its own and the safe-title box is made anew.
    KOBJ* Dup() const override;
    void TakeContents(KOBJ* source) override;

    // Runs on the new object, the one in force being "previous" (possibly none): the safe box,
    // the resolution, and only where the values differ the style reset, redraws, render modes,
    // cap-size notices, the decimal tab and the templates' folders.
    void ApplyChanges();
    // Applies the object and makes it the one in force.
    void MakeCurrent();
    // The safe-title box from the four percentages, each repaired into 0 to 100 first.
    void UpdateSafeTitleBox();
    FBOX* GetSafeTitleBox() const { return m_safeTitleBox; }
    // 4 when titles are rendered for the output board and fast_render is on, else 2.
    int GetViewRenderMode() const;

    // Directories and last file paths by document type: 2 macro text; 3, 6, 8 and 14 style; 5
    // typeface; 16 motion; any other type titles (0: the current type). A directory that is a
    // drive alone ("D:") is answered with a backslash.
    CString GetDocDirectory(int type) const;
    void SetDocDirectory(int type, const char* text);
    CString GetDocPath(int type) const;
    void SetDocPath(int type, const char* text);
    // The directory of titles.
    CString GetWorkingDirectory() const { return GetDocDirectory(1); }
    // Looks may hold neither clip nor video shaders, and there are no motion documents in this
    // system; the reason text is left alone, except that CanUseMotion empties it.
    static int AllowClipShaders(CString& reason);
    static int AllowVideoShaders(CString& reason);
    static int CanUseMotion(CString& reason);
    // Preferences are not stored: answers 0.
    static int Save();

    // Sets cap_size and tells every resolution listener, so that letters keep their height.
    void SetCapSize(int on);
    // The packed colour of window_color (dark grey without one).
    uint32_t GetWindowColor();

    // ---- the values, by parameter ----
    CString m_startupLayout = "Graphic Compose";
    int m_autoSelect = 1;
    double m_resolution = 0;
    // Set when a resolution of 0 was applied as 6.0; the next raster computation puts the
    // number of visible lines in its place and clears it.
    int m_resolutionDefaulted = 0;
    int m_capSize = 0;
    int m_fastRender = 1;
    double m_timeout = 0.25;
    int m_timeoutMs = 250;
    // 0 screen units, 1 pixels.
    int m_cursorUnit = 1;
    int m_ibeam = 1;
    // The character decimal tab stops align on (the parameter text; its first character counts).
    CString m_decimalTab = ".";
    int m_wordwrap = 1;
    // 1 off, 2 quiet, 0 verbose.
    int m_preRender = 1;
    // The characters pre-rendered for a font whose own list is empty.
    CString m_characterList;
    int m_fieldBox = 0;
    int m_textCursor = 1;
    int m_safeTitle = 1;
    int m_tabStops = 0;
    int m_hardReturn = 0;
    // Home and End move to the ends of the field, Control+Home and Control+End to those of the
    // row, when on; the other way round when off.
    int m_haloStyle = 0;
    int m_promptIfClearing = 0;
    int m_promptIfClosing = 0;
    int m_promptIfExiting = 0;
    int m_promptIfFileComponentsNotFound = 0;
    int m_promptIfConverting = 0;
    int m_promptIfExtensionDiffers = 0;
    int m_useNonnativeBitmap = 1;
    int m_autoLogon = 0;
    // Compositing works on colours premultiplied by their alpha (shaped video).
    int m_shapedVideo = 1;
    // The colour behind graphics in the editing windows; dark grey until set.
    KPTR<KCOLOR> m_windowColor;
    double m_safeLeft = 10, m_safeTop = 10, m_safeRight = 10, m_safeBottom = 10;
    KPTR<FBOX> m_safeTitleBox;
    CString m_graphicDir, m_styleDir, m_macroDir, m_motionDir, m_faceDir;
    CString m_graphicPath, m_stylePath, m_macroPath, m_motionPath, m_facePath;
    int m_fastactionFunctionKeys = 0;
    // The keypad names files for the keyboard's key handler; the anchor window turns it off
    // while it is open, because its digits choose anchors.
    int m_enhancedKeypad = 0;

    // Not a parameter: non-zero lets a title take any number of layers, else at most 5.
    int m_manyLayers = 1;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};

// The preference in force; made from the command's defaults and applied on first use.
PREFERENCE* GetPreference();
// The safe-title box of the preference in force.
FBOX* GetSafeTitleBox();
// The safe-title box of the preferences in force, without making them; none before there are any.
FBOX* FindSafeTitleBox();
// The body of preference, with the values in parameter order: a new object, not made current.
PREFERENCE* cmd_preference(const char* startup_layout, double resolution, int auto_select,
                           int cursor_unit, int ibeam, double timeout, int cap_size, int fast_render,
                           int wordwrap, const char* decimal_tab, int pre_render, const char* character_list,
                           int field_box, int text_cursor, int safe_title, int tab_stops, int hard_return,
                           int halo_style, int prompt_if_clearing, int prompt_if_closing,
                           int prompt_if_exiting, int prompt_if_file_components_not_found,
                           int prompt_if_converting, int auto_logon, int shaped_video, KCOLOR* window_color,
                           double safe_top, double safe_bottom, double safe_left, double safe_right,
                           int prompt_if_extension_differs, int use_nonnative_bitmap, const char* graphic_dir,
                           const char* style_dir, const char* macro_dir, const char* motion_dir,
                           const char* face_dir, const char* graphic_path, const char* style_path,
                           const char* macro_path, const char* motion_path, const char* face_path,
                           int fastaction_function_keys, int enhanced_keypad);
// The preference command, @preference and @safefbox.
void register_preference();
