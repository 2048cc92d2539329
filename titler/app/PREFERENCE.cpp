/*
 * Keeps the title designer's settings in one object and makes a change to them take effect in the
 * running program. The preference command builds an object that is not yet in force; storing it in
 * the system variable leads through PreferenceSet and MakeCurrent to ApplyChanges, which compares
 * it with the preference in force and tells views, listeners and document templates what differs.
 * GetPreference makes the first object on demand. MakeAction turns an object back into a call of
 * the same command, so its argument numbers, the command's parameters and the wrapper's indexes
 * must stay in step.
 */
#include "app/PREFERENCE.h"

#include <afxwin.h>
#include <windows.h>

#include <cmath>

#include "app/CHANNEL_MANAGER.h"
#include "app/DOC_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/STYLE_DOC.h"
#include "app/TarsoSysvars.h"
#include "lang/KBindings.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KStrings.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/RESOLUTION_LISTENER.h"
#include "scene/TABLIST.h"

IMPLEMENT_SERIAL(PREFERENCE, KOBJ, 2)
IMPLEMENT_KCLASS(PREFERENCE, "pref")

namespace {

// Gives a function's address as a plain pointer, the form in which both make_action and the
// binding table take it.
#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

// The row is looked up once and the result kept, so the first call has to come after the row
// exists.
SYSVAR_DESC* PreferenceRow() {
    static SYSVAR_DESC* row = tarso_sysvar_row("preference");
    return row;
}

// The cast checks nothing; it relies on the row holding only PREFERENCE objects, which
// PreferenceSet ensures by testing the type before it stores.
PREFERENCE* CurrentPreference() { return static_cast<PREFERENCE*>(tarso_sysvar_object(PreferenceRow())); }

// The folders by slot: 0 titles, 1 style, 2 macro text, 3 typeface, 4 motion.
int PreferenceDirectorySlot(int type) {
    // Type 0 stands for the last active document type. If that is 0 as well, the switch falls to
    // the default, slot 0.
    if (type == 0)
        type = GetDocManager()->m_lastActive;
    // Several types share a folder: type 8, for example, gives slot 1 and so m_styleDir and
    // m_stylePath. Unlisted types use the titles folder.
    switch (type) {
    case 2:
        return 2;
    case 3:
    case 6:
    case 8:
    case 14:
        return 1;
    case 5:
        return 3;
    case 16:
        return 4;
    default:
        return 0;
    }
}

// A percentage outside 0 to 100, or not a number, becomes 0.
double SafePercent(double value) { return value >= 0 && value <= 100 ? value : 0; }

}  // namespace

PREFERENCE::PREFERENCE() : KOBJ(KCLASS_RECORD(PREFERENCE)) {}

// TakeContents copies the colour as a pointer, so the colour is duplicated afterwards; otherwise
// both objects would change together. The safe title box is dropped and made again when
// UpdateSafeTitleBox next runs.
PREFERENCE::PREFERENCE(const PREFERENCE& o) : KOBJ(KCLASS_RECORD(PREFERENCE)) {
    TakeContents(const_cast<PREFERENCE*>(&o));
    m_windowColor = o.m_windowColor ? static_cast<KCOLOR*>(o.m_windowColor->Dup()) : nullptr;
    m_safeTitleBox = nullptr;
}

PREFERENCE::~PREFERENCE() = default;

KOBJ* PREFERENCE::Dup() const { return new PREFERENCE(*this); }

// Copies field by field and shares the source's colour and safe title box instead of duplicating
// them. The const_cast in the copy constructor relies on the source only being read here.
void PREFERENCE::TakeContents(KOBJ* source) {
    const auto& o = *static_cast<PREFERENCE*>(source);
    m_startupLayout = o.m_startupLayout;
    m_autoSelect = o.m_autoSelect;
    m_resolution = o.m_resolution;
    m_resolutionDefaulted = o.m_resolutionDefaulted;
    m_capSize = o.m_capSize;
    m_fastRender = o.m_fastRender;
    m_timeout = o.m_timeout;
    m_timeoutMs = o.m_timeoutMs;
    m_cursorUnit = o.m_cursorUnit;
    m_ibeam = o.m_ibeam;
    m_decimalTab = o.m_decimalTab;
    m_wordwrap = o.m_wordwrap;
    m_preRender = o.m_preRender;
    m_characterList = o.m_characterList;
    m_fieldBox = o.m_fieldBox;
    m_textCursor = o.m_textCursor;
    m_safeTitle = o.m_safeTitle;
    m_tabStops = o.m_tabStops;
    m_hardReturn = o.m_hardReturn;
    m_haloStyle = o.m_haloStyle;
    m_promptIfClearing = o.m_promptIfClearing;
    m_promptIfClosing = o.m_promptIfClosing;
    m_promptIfExiting = o.m_promptIfExiting;
    m_promptIfFileComponentsNotFound = o.m_promptIfFileComponentsNotFound;
    m_promptIfConverting = o.m_promptIfConverting;
    m_promptIfExtensionDiffers = o.m_promptIfExtensionDiffers;
    m_useNonnativeBitmap = o.m_useNonnativeBitmap;
    m_autoLogon = o.m_autoLogon;
    m_shapedVideo = o.m_shapedVideo;
    m_windowColor = o.m_windowColor;
    m_safeLeft = o.m_safeLeft;
    m_safeTop = o.m_safeTop;
    m_safeRight = o.m_safeRight;
    m_safeBottom = o.m_safeBottom;
    m_safeTitleBox = o.m_safeTitleBox;
    m_graphicDir = o.m_graphicDir;
    m_styleDir = o.m_styleDir;
    m_macroDir = o.m_macroDir;
    m_motionDir = o.m_motionDir;
    m_faceDir = o.m_faceDir;
    m_graphicPath = o.m_graphicPath;
    m_stylePath = o.m_stylePath;
    m_macroPath = o.m_macroPath;
    m_motionPath = o.m_motionPath;
    m_facePath = o.m_facePath;
    m_fastactionFunctionKeys = o.m_fastactionFunctionKeys;
    m_enhancedKeypad = o.m_enhancedKeypad;
    m_manyLayers = o.m_manyLayers;
}

// Colours are compared by content through kobj_equal, not by pointer. Values worked out from other
// fields, such as m_timeoutMs and the safe title box, are left out, so an object not yet applied
// can equal an applied one.
BOOL PREFERENCE::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const PREFERENCE&>(other);
    return KOBJ::IsEqualData(other) && m_startupLayout == o.m_startupLayout && m_autoSelect == o.m_autoSelect &&
           m_resolution == o.m_resolution && m_capSize == o.m_capSize && m_fastRender == o.m_fastRender &&
           m_timeout == o.m_timeout && m_cursorUnit == o.m_cursorUnit && m_ibeam == o.m_ibeam &&
           m_decimalTab == o.m_decimalTab && m_wordwrap == o.m_wordwrap && m_preRender == o.m_preRender &&
           m_characterList == o.m_characterList && m_fieldBox == o.m_fieldBox && m_textCursor == o.m_textCursor &&
           m_safeTitle == o.m_safeTitle && m_tabStops == o.m_tabStops && m_hardReturn == o.m_hardReturn &&
           m_haloStyle == o.m_haloStyle && m_promptIfClearing == o.m_promptIfClearing &&
           m_promptIfClosing == o.m_promptIfClosing && m_promptIfExiting == o.m_promptIfExiting &&
           m_promptIfFileComponentsNotFound == o.m_promptIfFileComponentsNotFound &&
           m_promptIfConverting == o.m_promptIfConverting &&
           m_promptIfExtensionDiffers == o.m_promptIfExtensionDiffers &&
           m_useNonnativeBitmap == o.m_useNonnativeBitmap && m_autoLogon == o.m_autoLogon &&
           m_shapedVideo == o.m_shapedVideo && kobj_equal(m_windowColor, o.m_windowColor) &&
           m_safeLeft == o.m_safeLeft && m_safeTop == o.m_safeTop && m_safeRight == o.m_safeRight &&
           m_safeBottom == o.m_safeBottom && m_graphicDir == o.m_graphicDir && m_styleDir == o.m_styleDir &&
           m_macroDir == o.m_macroDir && m_motionDir == o.m_motionDir && m_faceDir == o.m_faceDir &&
           m_graphicPath == o.m_graphicPath && m_stylePath == o.m_stylePath && m_macroPath == o.m_macroPath &&
           m_motionPath == o.m_motionPath && m_facePath == o.m_facePath &&
           m_fastactionFunctionKeys == o.m_fastactionFunctionKeys && m_enhancedKeypad == o.m_enhancedKeypad;
}

// Builds the command call that would make this preference again. Each index is the position of a
// parameter of cmd_preference, not the order of the fields in the class, so a new parameter needs
// its place in both and a larger count.
ACTION* PREFERENCE::MakeAction() {
    KVAL a[44];
    kval_set_string(m_startupLayout, &a[0]);
    kval_set_double(m_resolution, &a[1]);
    kval_set_int(m_autoSelect, &a[2]);
    kval_set_int(m_cursorUnit, &a[3]);
    kval_set_int(m_ibeam, &a[4]);
    kval_set_double(m_timeout, &a[5]);
    kval_set_int(m_capSize, &a[6]);
    kval_set_int(m_fastRender, &a[7]);
    kval_set_int(m_wordwrap, &a[8]);
    kval_set_string(m_decimalTab, &a[9]);
    kval_set_int(m_preRender, &a[10]);
    kval_set_string(m_characterList, &a[11]);
    // These 13 fill arguments 12 to 24 in parameter order; m_shapedVideo, the last, lands in 24,
    // just before the window colour in 25.
    const int switches[] = {m_fieldBox, m_textCursor, m_safeTitle, m_tabStops, m_hardReturn, m_haloStyle,
                            m_promptIfClearing, m_promptIfClosing, m_promptIfExiting,
                            m_promptIfFileComponentsNotFound, m_promptIfConverting, m_autoLogon, m_shapedVideo};
    for (int i = 0; i < 13; i++)
        kval_set_int(switches[i], &a[12 + i]);
    kval_set_object(m_windowColor, &a[25]);
    // The margins go in the order top, bottom, left, right, as the command takes them, while other
    // places in the code list left first.
    kval_set_double(m_safeTop, &a[26]);
    kval_set_double(m_safeBottom, &a[27]);
    kval_set_double(m_safeLeft, &a[28]);
    kval_set_double(m_safeRight, &a[29]);
    kval_set_int(m_promptIfExtensionDiffers, &a[30]);
    kval_set_int(m_useNonnativeBitmap, &a[31]);
    // These ten fill arguments 32 to 41. Motion comes before face here, the reverse of the slot
    // order in kFolders and kPaths.
    const CString* texts[] = {&m_graphicDir,  &m_styleDir,  &m_macroDir,  &m_motionDir,  &m_faceDir,
                              &m_graphicPath, &m_stylePath, &m_macroPath, &m_motionPath, &m_facePath};
    for (int i = 0; i < 10; i++)
        kval_set_string(*texts[i], &a[32 + i]);
    kval_set_int(m_fastactionFunctionKeys, &a[42]);
    kval_set_int(m_enhancedKeypad, &a[43]);
    return make_action(ROUTINE(cmd_preference), a, 44);
}

// Does nothing unless this object is the one in force and the replacement is a PREFERENCE. It only
// carries out the effects of the new values; ApplyChanges leaves the system variable as it found
// it.
void PREFERENCE::Apply(KOBJ* replacement) {
    if (this == CurrentPreference())
        if (auto* next = dynamic_cast<PREFERENCE*>(replacement))
            next->ApplyChanges();
}

// Puts the values into effect by comparing them with the preference in force. With none in force,
// p is null and most steps run unconditionally. This object stands in the system variable
// meanwhile, so code called from here that asks for the preference reads the new values.
void PREFERENCE::ApplyChanges() {
    // Must come before the swap and the redraws: it corrects the margins and makes the box that
    // views may ask for.
    UpdateSafeTitleBox();
    KPTR<PREFERENCE> previous = CurrentPreference();
    // Keeps this object alive through the swap, since putting the previous one back could drop the
    // last reference to it.
    KPTR<PREFERENCE> hold(this);
    tarso_sysvar_store(PreferenceRow(), this);
    // A resolution of 0 counts as not given: it becomes 6.0, and the flag records that the number
    // was not the user's choice.
    if (m_resolution == 0) {
        m_resolution = 6.0;
        m_resolutionDefaulted = 1;
    }
    SetResolution(m_resolution);
    const PREFERENCE* p = previous;
    // With a previous preference, the style is set only when auto select is on, has changed, and
    // the old value was not 0x80000000. Going from 1 to 0 therefore does nothing here.
    if (!p || (m_autoSelect && static_cast<uint32_t>(p->m_autoSelect) != 0x80000000u &&
               m_autoSelect != p->m_autoSelect)) {
        if (STYLE_DOC* style = GetStyleDoc(0))
            style->SetStyle(nullptr, nullptr);
    }
    // These fields, and the window colour, affect what is drawn in every graphic, so one change
    // among them is enough for a full refresh.
    if (!p || m_ibeam != p->m_ibeam || m_fieldBox != p->m_fieldBox || m_textCursor != p->m_textCursor ||
        m_safeTitle != p->m_safeTitle || m_tabStops != p->m_tabStops || m_hardReturn != p->m_hardReturn ||
        !kobj_equal(m_windowColor, p->m_windowColor))
        KGEN_DOC::RefreshAllGraphics();
    if (!p || m_fastRender != p->m_fastRender)
        KGEN_DOC::UpdateAllGraphicViews(m_fastRender ? 4 : 2);
    // Unlike the other steps this one is skipped for the first preference, as there is no earlier
    // size for listeners to move away from.
    if (p && m_capSize != p->m_capSize)
        NotifyResolutionListeners(m_capSize);
    // Only the first character counts, and an empty text means '.'. The cast to unsigned char
    // keeps characters above 127 from turning negative.
    if (!p || m_decimalTab != p->m_decimalTab)
        GetCurrentTablist()->SetDecimalCharacter(m_decimalTab.IsEmpty() ? '.' : static_cast<unsigned char>(m_decimalTab[0]));
    // Seconds become whole milliseconds, the fraction cut off: 2.5 gives 2500. The field is worked
    // out here, so it does not follow a later change of m_timeout until the next apply.
    m_timeoutMs = static_cast<int>(m_timeout * 1000);
    // Without a main window the templates are not told of the folders. With one, only folders that
    // differ are passed on, ignoring case as Windows file names do.
    if (AfxGetMainWnd()) {
        struct Folder {
            int type;
            const CString PREFERENCE::*dir;
        };
        const Folder folders[] = {{1, &PREFERENCE::m_graphicDir}, {3, &PREFERENCE::m_styleDir},
                                  {2, &PREFERENCE::m_macroDir},   {16, &PREFERENCE::m_motionDir},
                                  {5, &PREFERENCE::m_faceDir}};
        for (const Folder& f : folders)
            if (!p || (this->*f.dir).CompareNoCase(p->*f.dir) != 0)
                if (DOC_TEMPLATE* t = GetDocManager()->GetTemplate(f.type))
                    t->SetDocDirectory(this->*f.dir);
    }
    // Puts the former preference back, even if it was none. Making this object the lasting one is
    // left to MakeCurrent.
    tarso_sysvar_store(PreferenceRow(), previous);
}

// Applies first and stores afterwards, because ApplyChanges needs the old preference in place to
// compare with and restores it at its end. The reference held here carries the object over the gap
// between the two.
void PREFERENCE::MakeCurrent() {
    KPTR<PREFERENCE> hold(this);
    ApplyChanges();
    tarso_sysvar_store(PreferenceRow(), this);
}

// Corrects the four margins in place, then works out the box from the current canvas. Called
// again, it replaces the box, so a changed canvas needs a new call.
void PREFERENCE::UpdateSafeTitleBox() {
    m_safeLeft = SafePercent(m_safeLeft);
    m_safeRight = SafePercent(m_safeRight);
    m_safeTop = SafePercent(m_safeTop);
    m_safeBottom = SafePercent(m_safeBottom);
    // Opposite margins may not cross, and left and top win: left 70 with right 50 leaves right at
    // 30, a box of no width. The values must already be within 0 to 100 for this to stay at 0 or
    // more.
    if (m_safeRight > 100 - m_safeLeft)
        m_safeRight = 100 - m_safeLeft;
    if (m_safeBottom > 100 - m_safeTop)
        m_safeBottom = 100 - m_safeTop;
    // The vertical axis points up, so top is the larger number. On a canvas from 0 to 200 across
    // and 0 to 100 up, margins of 10 give left 20, top 90, right 180, bottom 10.
    const WRECT& canvas = CANVAS::Current();
    const double width = canvas.right - canvas.left;
    const double height = canvas.top - canvas.bottom;
    m_safeTitleBox = new FBOX(canvas.left + m_safeLeft / 100 * width, canvas.top - m_safeTop / 100 * height,
                              canvas.right - m_safeRight / 100 * width,
                              canvas.bottom + m_safeBottom / 100 * height);
}

// The condition groups as both tests together: mode 4 needs board rendering and fast render, and
// anything else gives 2. ApplyChanges picks between the same two numbers from fast render alone.
int PREFERENCE::GetViewRenderMode() const { return CHANNEL_MANAGER::RendersToBoard() && m_fastRender ? 4 : 2; }


int PREFERENCE::AllowClipShaders(CString&) { return 0; }

int PREFERENCE::AllowVideoShaders(CString&) { return 0; }

// Clears the reason so that the caller does not show a text left from an earlier question.
int PREFERENCE::CanUseMotion(CString& reason) {
    reason.Empty();
    return 0;
}

int PREFERENCE::Save() { return 0; }

// Reduces any nonzero value to 1 before comparing, so passing 5 while 1 is set notifies nobody.
// The change is made directly on this object, without going through ApplyChanges.
void PREFERENCE::SetCapSize(int on) {
    on = on ? 1 : 0;
    if (on == m_capSize)
        return;
    m_capSize = on;
    NotifyResolutionListeners(on);
}

// A preference without a colour gets dark grey on the first request and keeps it in the field, so
// reading can change the object.
uint32_t PREFERENCE::GetWindowColor() {
    if (!m_windowColor)
        m_windowColor = new KCOLOR(rgba_dark_grey);
    return m_windowColor->GetPacked();
}

namespace {

// The folder and the last path of each slot.
CString PREFERENCE::* const kFolders[] = {&PREFERENCE::m_graphicDir, &PREFERENCE::m_styleDir, &PREFERENCE::m_macroDir,
                                          &PREFERENCE::m_faceDir, &PREFERENCE::m_motionDir};
// Both arrays are indexed by PreferenceDirectorySlot and must keep its order, with face in slot 3
// and motion in slot 4.
CString PREFERENCE::* const kPaths[] = {&PREFERENCE::m_graphicPath, &PREFERENCE::m_stylePath, &PREFERENCE::m_macroPath,
                                        &PREFERENCE::m_facePath, &PREFERENCE::m_motionPath};

}  // namespace

// A bare drive such as "C:" gets a backslash, because Windows takes "C:" as the current folder of
// that drive and not its root. The stored text stays as it was.
CString PREFERENCE::GetDocDirectory(int type) const {
    CString dir = this->*kFolders[PreferenceDirectorySlot(type)];
    if (dir.GetLength() == 2 && dir[1] == ':')
        dir += '\\';
    return dir;
}

// Changes the stored text only, with null taken as empty. The document template learns of a folder
// through ApplyChanges.
void PREFERENCE::SetDocDirectory(int type, const char* text) { this->*kFolders[PreferenceDirectorySlot(type)] = text ? text : ""; }

CString PREFERENCE::GetDocPath(int type) const { return this->*kPaths[PreferenceDirectorySlot(type)]; }

void PREFERENCE::SetDocPath(int type, const char* text) { this->*kPaths[PreferenceDirectorySlot(type)] = text ? text : ""; }

// Returns the preference in force, making it on the first call. Making it may call back into this
// function, which the flag below catches.
PREFERENCE* GetPreference() {
    if (PREFERENCE* current = CurrentPreference())
        return current;
    // While the first one is being made (its defaults may read preferences), the defaults stand.
    static PREFERENCE* defaults = new (::operator new(sizeof(PREFERENCE))) PREFERENCE;
    // Set while the first preference is being made, so that a nested call gets the plain defaults
    // instead of starting the work again without end.
    static bool making = false;
    if (making)
        return defaults;
    making = true;
    KPTR<PREFERENCE> made;
    try {
        made = dynamic_cast<PREFERENCE*>(tarso_make_object("preference"));
    } catch (...) {
        // Clears the flag when making fails, so that a later call tries again rather than getting
        // the defaults for good.
        making = false;
        throw;
    }
    // When the command yields nothing, or an object of another class, a preference with the
    // constructor's values takes its place.
    if (!made)
        made = new PREFERENCE;
    made->MakeCurrent();
    making = false;
    return made;
}

// Only looks: it makes neither a preference nor a box, and gives null when either is absent.
// GetSafeTitleBox below makes both if needed.
FBOX* FindSafeTitleBox() {
    PREFERENCE* current = CurrentPreference();
    return current ? current->GetSafeTitleBox() : nullptr;
}

FBOX* GetSafeTitleBox() {
    PREFERENCE* preference = GetPreference();
    if (!preference->GetSafeTitleBox())
        preference->UpdateSafeTitleBox();
    return preference->GetSafeTitleBox();
}

// Builds a preference from the arguments without putting it into force. Values are kept as given,
// null texts becoming empty; margins, a zero resolution and the milliseconds of the timeout are
// settled later in ApplyChanges. The colour is the caller's object, not a duplicate.
PREFERENCE* cmd_preference(const char* startup_layout, double resolution, int auto_select, int cursor_unit, int ibeam,
                           double timeout, int cap_size, int fast_render, int wordwrap, const char* decimal_tab,
                           int pre_render, const char* character_list, int field_box, int text_cursor,
                           int safe_title, int tab_stops, int hard_return, int halo_style, int prompt_if_clearing,
                           int prompt_if_closing, int prompt_if_exiting, int prompt_if_file_components_not_found,
                           int prompt_if_converting, int auto_logon, int shaped_video, KCOLOR* window_color,
                           double safe_top, double safe_bottom, double safe_left, double safe_right,
                           int prompt_if_extension_differs, int use_nonnative_bitmap, const char* graphic_dir,
                           const char* style_dir, const char* macro_dir, const char* motion_dir,
                           const char* face_dir, const char* graphic_path, const char* style_path,
                           const char* macro_path, const char* motion_path, const char* face_path,
                           int fastaction_function_keys, int enhanced_keypad) {
    auto* p = new PREFERENCE;
    p->m_startupLayout = startup_layout ? startup_layout : "";
    p->m_resolution = resolution;
    p->m_autoSelect = auto_select;
    p->m_cursorUnit = cursor_unit;
    p->m_ibeam = ibeam;
    p->m_timeout = timeout;
    p->m_capSize = cap_size;
    p->m_fastRender = fast_render;
    p->m_wordwrap = wordwrap;
    p->m_decimalTab = decimal_tab ? decimal_tab : "";
    p->m_preRender = pre_render;
    p->m_characterList = character_list ? character_list : "";
    p->m_fieldBox = field_box;
    p->m_textCursor = text_cursor;
    p->m_safeTitle = safe_title;
    p->m_tabStops = tab_stops;
    p->m_hardReturn = hard_return;
    p->m_haloStyle = halo_style;
    p->m_promptIfClearing = prompt_if_clearing;
    p->m_promptIfClosing = prompt_if_closing;
    p->m_promptIfExiting = prompt_if_exiting;
    p->m_promptIfFileComponentsNotFound = prompt_if_file_components_not_found;
    p->m_promptIfConverting = prompt_if_converting;
    p->m_autoLogon = auto_logon;
    p->m_shapedVideo = shaped_video;
    p->m_windowColor = window_color;
    p->m_safeTop = safe_top;
    p->m_safeBottom = safe_bottom;
    p->m_safeLeft = safe_left;
    p->m_safeRight = safe_right;
    p->m_promptIfExtensionDiffers = prompt_if_extension_differs;
    p->m_useNonnativeBitmap = use_nonnative_bitmap;
    p->m_graphicDir = graphic_dir ? graphic_dir : "";
    p->m_styleDir = style_dir ? style_dir : "";
    p->m_macroDir = macro_dir ? macro_dir : "";
    p->m_motionDir = motion_dir ? motion_dir : "";
    p->m_faceDir = face_dir ? face_dir : "";
    p->m_graphicPath = graphic_path ? graphic_path : "";
    p->m_stylePath = style_path ? style_path : "";
    p->m_macroPath = macro_path ? macro_path : "";
    p->m_motionPath = motion_path ? motion_path : "";
    p->m_facePath = face_path ? face_path : "";
    p->m_fastactionFunctionKeys = fastaction_function_keys;
    p->m_enhancedKeypad = enhanced_keypad;
    return p;
}

namespace {

// Unpacks the 44 arguments and calls the command. The result goes into a[0], which also held the
// first argument, so everything is read before that slot is overwritten.
int cmd_preference_wrapper(KVAL* a, int) {
    // Indexed by argument number to match the calls below, so only entries 0, 9 and 11 are used.
    CString t[13];
    for (int i : {0, 9, 11})
        t[i] = kval_string(&a[i]);
    CString dirs[10];
    for (int i = 0; i < 10; i++)
        dirs[i] = kval_string(&a[32 + i]);
    // An argument that is not a KCOLOR gives null, which leaves the preference without a colour
    // until GetWindowColor fills it.
    auto* colour = dynamic_cast<KCOLOR*>(k_object(&a[25]));
    kval_set_object(
        cmd_preference(t[0], kval_double(&a[1]), kval_int(&a[2]), kval_int(&a[3]), kval_int(&a[4]),
                       kval_double(&a[5]), kval_int(&a[6]), kval_int(&a[7]), kval_int(&a[8]), t[9],
                       kval_int(&a[10]), t[11], kval_int(&a[12]), kval_int(&a[13]), kval_int(&a[14]),
                       kval_int(&a[15]), kval_int(&a[16]), kval_int(&a[17]), kval_int(&a[18]), kval_int(&a[19]),
                       kval_int(&a[20]), kval_int(&a[21]), kval_int(&a[22]), kval_int(&a[23]), kval_int(&a[24]),
                       colour, kval_double(&a[26]), kval_double(&a[27]), kval_double(&a[28]), kval_double(&a[29]),
                       kval_int(&a[30]), kval_int(&a[31]), dirs[0], dirs[1], dirs[2], dirs[3], dirs[4], dirs[5],
                       dirs[6], dirs[7], dirs[8], dirs[9], kval_int(&a[42]), kval_int(&a[43])),
        &a[0]);
    return 0;
}

// The decimal tab: '.' on the Windows 95 family, else the user's decimal separator.
int DecimalTabDefault(KVAL* value, KPARAM*) {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    char text[2] = {'.', 0};
    if (!GetVersionExA(&info) || info.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS) {
        // Room for one character and the terminator. A longer separator makes the call fail, and
        // one outside ASCII is turned down, so '.' stays in both cases; a comma gives ",".
        WCHAR separator[2] = {0, 0};
        if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 2) > 0 && separator[0] &&
            separator[0] < 0x80)
            text[0] = static_cast<char>(separator[0]);
    }
    kval_set_string(text, value);
    return 1;
}

// The folder above the program's folder, and its titles and typeface folders.
int GraphicDirDefault(KVAL* value, KPARAM*) {
    CString folder;
    load_string(folder, 2464);
    // The loaded text is appended as it stands, with no separator added, whereas the typeface
    // folder below brings its own backslash.
    kval_set_string(GetDocManager()->GetDirectoryText() + folder, value);
    return 1;
}

int FaceDirDefault(KVAL* value, KPARAM*) {
    kval_set_string(GetDocManager()->GetDirectoryText() + "\\typeface", value);
    return 1;
}

// Reading the variable can create the first preference, with all the effects of applying it.
int PreferenceGet(KVAL* value, SYSVAR_DESC*) {
    kval_set_object(GetPreference(), value);
    return 1;
}

// An object of another class is refused with 0 and the preference in force stays. Otherwise the
// new one is applied and stored by MakeCurrent.
int PreferenceSet(KVAL* value, SYSVAR_DESC*) {
    auto* preference = dynamic_cast<PREFERENCE*>(value->Object());
    if (!preference)
        return 0;
    preference->MakeCurrent();
    return 1;
}

int SafefboxGet(KVAL* value, SYSVAR_DESC*) {
    kval_set_object(GetSafeTitleBox(), value);
    return 1;
}

const K_BINDING kPreferenceBindings[] = {{"preference", cmd_preference_wrapper, ROUTINE(cmd_preference), nullptr},
                               {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

// Connects the command, the computed defaults of three of its parameters and the system variables.
// The parameter names given here must match those the command is known by.
void register_preference() {
    k_plug_commands(kPreferenceBindings);
    k_plug_param_routines("preference", "decimal_tab", nullptr, DecimalTabDefault);
    k_plug_param_routines("preference", "graphic_dir", nullptr, GraphicDirDefault);
    k_plug_param_routines("preference", "face_dir", nullptr, FaceDirDefault);
    k_plug_sysvar("preference", nullptr, PreferenceSet, PreferenceGet);
    k_plug_sysvar("safefbox", SafefboxGet, nullptr, nullptr);
}
