// The preferences and the debug options: the commands' defaults and refusals, what a replacement
// applies, the safe-title box, the folders by document type and the glyph cache's limit.
#include <windows.h>

#include "app/DEBUG_OPTIONS.h"
#include "app/DOC_MANAGER.h"
#include "app/PREFERENCE.h"
#include "app/STYLE_DOC.h"
#include "imaging/PIXARR.h"
#include "app_kit.h"
#include "lang/CMD_DESC.h"
#include "lang/KCOMMAND.h"
#include "lang/KPTR.h"
#include "lang/KRegistry.h"
#include "lang/KVAL.h"
#include "render/CANVAS.h"
#include "render/GLYPH_MGR.h"
#include "render/KGEN_DOC.h"
#include "render/RASTER.h"
#include "scene/FONT.h"
#include "scene/TABLIST.h"

namespace {

// Evaluates K text and holds the result as a T. A result of another class fails the dynamic_cast
// and gives an empty KPTR, so callers assert on it before they use it. The KPTR is built before
// the value returned by Evaluate goes away.
template <class T>
KPTR<T> PreferenceMade(const std::string& text) {
    return KPTR<T>(dynamic_cast<T*>(Evaluate(text).Object()));
}

class Preferences : public DocsTest {};

TEST_F(Preferences, TheCommandsDefaults) {
    KPTR<PREFERENCE> p = PreferenceMade<PREFERENCE>("preference");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->m_startupLayout, "Graphic Compose");
    // Compared with the raster in force and not with a fixed number, since the default resolution
    // is that raster's height.
    EXPECT_EQ(p->m_resolution, RASTER::Current().Height());
    EXPECT_EQ(p->m_autoSelect, 1);
    EXPECT_EQ(p->m_cursorUnit, 1);
    EXPECT_EQ(p->m_timeout, 0.25);
    EXPECT_EQ(p->m_decimalTab, ".");
    EXPECT_EQ(p->m_preRender, 1);
    EXPECT_EQ(p->m_shapedVideo, 1);
    EXPECT_EQ(p->m_useNonnativeBitmap, 1);
    EXPECT_EQ(p->m_promptIfFileComponentsNotFound, 0);
    ASSERT_TRUE(p->m_windowColor);
    EXPECT_EQ(p->m_windowColor->GetPacked(), KCOLOR(rgba_dark_grey).GetPacked());
    EXPECT_EQ(p->m_safeTop, 10.0);
    const CString home = GetDocManager()->GetDirectoryText();
    // Two rules for the home folder: the graphic and face folders keep its case and add a
    // subfolder, while the style and macro folders are the home folder itself in lower case.
    CString lower = home;
    lower.MakeLower();
    EXPECT_EQ(p->m_graphicDir, home + "\\Titles");
    EXPECT_EQ(p->m_faceDir, home + "\\typeface");
    EXPECT_EQ(p->m_styleDir, lower);
    EXPECT_EQ(p->m_macroDir, lower);
    // The folders are written out even at their defaults, so the text makes the same object.
    EXPECT_EQ(Evaluate("extract @preference graphic_dir").String(), GetPreference()->m_graphicDir);
    KPTR<PREFERENCE> copy(static_cast<PREFERENCE*>(p->Dup()));
    // Equal by content although the colour objects differ, so IsEqual cannot be comparing the
    // colour pointers. The copy needs a colour of its own, or a change through one object would
    // show in the other.
    EXPECT_TRUE(copy->IsEqual(p));
    EXPECT_NE(copy->m_windowColor.Get(), p->m_windowColor.Get());
}

TEST_F(Preferences, EachKindOfParameterRefusesWhatItCannotTake) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"preference ibeam=2", "0 or 1 required"},
        {"preference -prompt_if_file_not_found ibeam=-1", "0 or 1 required"},
        {"preference cursor_unit=inches", "inches"},
        {"preference resolution=-1", "Parameter has invalid value"},
        {"preference timeout=\"soon\"", "Number required"},
        {"preference window_color=(box 1 2 3 4)", "required"},
        {"preference graphic_dir=\"  \"", "No file name supplied"},
        {"@preference = (box 1 2 3 4)", "Invalid assignment"},
    };
    // Only the last case assigns to @preference; the others fail while the object is being made.
    // Either way the object in force must be the same one afterwards.
    PREFERENCE* before = GetPreference();
    for (const Case& c : cases) {
        Thrown thrown = Catch([&] { Evaluate(c.text); });
        // The expected text is only looked for inside the message, so a case may give just the
        // part that matters, such as the refused word "inches".
        EXPECT_NE(thrown.text.find(c.error), std::string::npos) << c.text << ": " << thrown.text;
    }
    EXPECT_EQ(GetPreference(), before);
    // The second names are the same parameters.
    KPTR<PREFERENCE> named = PreferenceMade<PREFERENCE>("preference -prompt_if_file_not_found prompt_if_ext_diff=1");
    ASSERT_TRUE(named);
    // The default is 0, so a 1 here can only come from the switch given under its second name.
    EXPECT_EQ(named->m_promptIfFileComponentsNotFound, 1);
    EXPECT_EQ(named->m_promptIfExtensionDiffers, 1);
}

TEST_F(Preferences, AResolutionOfZeroWaitsForTheRaster) {
    // A copy by value, because Current() gives a reference to the shared raster that the next line
    // resizes. It is assigned back at the end so that later tests find the raster they expect.
    const RASTER saved = RASTER::Current();
    RASTER::Current().SetSize(0, 0, 0);
    Evaluate("@preference = preference resolution=0");
    PREFERENCE* p = GetPreference();
    // With no raster height to take, the resolution becomes 6 as a stopgap, the canvas uses it
    // too, and m_resolutionDefaulted records that it is still to be settled.
    EXPECT_EQ(p->m_resolution, 6.0);
    EXPECT_EQ(p->m_resolutionDefaulted, 1);
    EXPECT_EQ(CANVAS::Current().Height(), 6.0);
    // The first raster with a real height settles it: 6 becomes 486 and the flag is cleared. With
    // the flag clear, the 576-line raster below changes nothing.
    ComputeOutputRaster(720, 486, 4.0 / 3.0);
    EXPECT_EQ(p->m_resolution, 486.0);
    EXPECT_EQ(p->m_resolutionDefaulted, 0);
    EXPECT_DOUBLE_EQ(CANVAS::Current().Height(), 486.0);
    // A resolution that is known stays through the next raster.
    ComputeOutputRaster(720, 576, 4.0 / 3.0);
    EXPECT_EQ(p->m_resolution, 486.0);
    Evaluate("@preference = preference resolution=6");
    RASTER::Current() = saved;
}

TEST_F(Preferences, TheSafeAreaIsRepairedIntoTheCanvas) {
    // The margins are percentages of the canvas. Left 70 and right 50 would overlap, so the left
    // one stands and the right is cut to 100 - 70 = 30; the top of -5 becomes 0.
    Evaluate("@preference = preference safe_left=70 safe_right=50 safe_top=-5 safe_bottom=20");
    PREFERENCE* p = GetPreference();
    EXPECT_EQ(p->m_safeRight, 30.0);
    EXPECT_EQ(p->m_safeTop, 0.0);
    const WRECT& canvas = CANVAS::Current();
    KPTR<FBOX> box = PreferenceMade<FBOX>("@safefbox");
    ASSERT_TRUE(box);
    const double width = canvas.right - canvas.left;
    EXPECT_DOUBLE_EQ(box->m_box.left, canvas.left + 0.7 * width);
    EXPECT_DOUBLE_EQ(box->m_box.right, box->m_box.left);  // no width left
    EXPECT_DOUBLE_EQ(box->m_box.top, canvas.top);
    // The bottom margin is added to canvas.bottom to move the edge inwards, here by a fifth of the
    // height.
    EXPECT_DOUBLE_EQ(box->m_box.bottom, canvas.bottom + 0.2 * canvas.Height());
    // A margin this large is dropped to 0 and not cut down to one that fits, unlike the right
    // margin above. The preference is fetched again because p was taken before this assignment.
    Evaluate("@preference = preference safe_bottom=250");
    EXPECT_EQ(GetPreference()->m_safeBottom, 0.0);
    EXPECT_EQ(GetSafeTitleBox(), GetPreference()->GetSafeTitleBox());
}

TEST_F(Preferences, FoldersByDocumentType) {
    PREFERENCE* p = GetPreference();
    // A bare drive gets a trailing backslash, as "D:" alone means the current folder of that drive
    // on Windows. The longer folders below come back as they were given.
    p->SetDocDirectory(1, "D:");
    p->SetDocDirectory(3, "E:\\styles");
    p->SetDocDirectory(2, "F:\\macros");
    p->SetDocDirectory(5, "G:\\faces");
    p->SetDocDirectory(16, "H:\\motion");
    EXPECT_EQ(p->GetDocDirectory(1), "D:\\");
    EXPECT_EQ(p->GetWorkingDirectory(), "D:\\");
    // Type 7 was given no folder, so it falls back to the one set for type 1.
    EXPECT_EQ(p->GetDocDirectory(7), "D:\\");
    // These four types share one folder, so setting it through type 3 is enough for them all.
    for (int type : {3, 6, 8, 14})
        EXPECT_EQ(p->GetDocDirectory(type), "E:\\styles") << type;
    EXPECT_EQ(p->GetDocDirectory(2), "F:\\macros");
    EXPECT_EQ(p->GetDocDirectory(5), "G:\\faces");
    EXPECT_EQ(p->GetDocDirectory(16), "H:\\motion");
    // The document path is shared in the same way: set through type 6, read through type 3.
    p->SetDocPath(6, "E:\\styles\\a.vxp");
    EXPECT_EQ(p->GetDocPath(3), "E:\\styles\\a.vxp");
    // The text is filled beforehand to show which calls write to it. The two shader queries return
    // 0 and leave it alone, while CanUseMotion returns 0 and empties it.
    CString reason = "why";
    EXPECT_EQ(PREFERENCE::AllowClipShaders(reason), 0);
    EXPECT_EQ(PREFERENCE::AllowVideoShaders(reason), 0);
    EXPECT_EQ(reason, "why");
    EXPECT_EQ(PREFERENCE::CanUseMotion(reason), 0);
    EXPECT_TRUE(reason.IsEmpty());
    EXPECT_EQ(PREFERENCE::Save(), 0);
}

TEST_F(Preferences, AReplacementAppliesOnlyWhatDiffers) {
    auto* title = New<KGEN_DOC>(1);
    ASSERT_TRUE(title);
    // Clears the redraw level before each case, so that what is read afterwards was caused by that
    // case alone.
    auto settle = [&] { title->SetRedrawLevel(0); };
    // The order of the cases matters, because each is compared with the preference the one before
    // it left. The third repeats -halo_style so that only ibeam differs, and the fourth repeats
    // both so that only the colour differs.
    struct Case {
        const char* text;
        int redraw;
    } cases[] = {
        {"@preference = preference", 0},  // equal: only the safe box, resolution and timeout
        {"@preference = preference -halo_style", 0},
        {"@preference = preference -halo_style -noibeam", 3},
        {"@preference = preference -halo_style -noibeam window_color=@red", 3},
        {"edit @preference -field_box", 3},
        {"edit @preference timeout=1.2345", 0},
    };
    for (const Case& c : cases) {
        settle();
        Evaluate(c.text);
        EXPECT_EQ(title->m_redrawLevel, c.redraw) << c.text;
    }
    // 1.2345 seconds is 1234.5 ms, and the fraction is cut off, not rounded.
    EXPECT_EQ(GetPreference()->m_timeoutMs, 1234);
    // Still set from the fourth case: an edit changes only the parameters it names, while a plain
    // assignment puts the others back to their defaults.
    EXPECT_EQ(GetPreference()->m_haloStyle, 1);
    EXPECT_EQ(GetPreference()->m_fieldBox, 1);
    EXPECT_EQ(GetPreference()->GetViewRenderMode(), 4);
    Evaluate("edit @preference -nofast_render");
    EXPECT_EQ(GetPreference()->GetViewRenderMode(), 2);
    // Compositing follows shaped_video.
    Evaluate("edit @preference -noshaped_video");
    EXPECT_EQ(GetShapedVideo(), 0);
    Evaluate("edit @preference -shaped_video");
    EXPECT_EQ(GetShapedVideo(), 1);
    // A new decimal tab reaches the current tab list.
    Evaluate("edit @preference decimal_tab=\",\"");
    EXPECT_EQ(GetCurrentTablist()->m_decimalChar, ',');
}

TEST_F(Preferences, SwitchingAutoSelectOnForgetsTheStyle) {
    auto* style = New<STYLE_DOC>(3);
    ASSERT_TRUE(style);
    // auto_select is on by default, so it is switched off first; otherwise the edit below would be
    // no change and would clear nothing.
    Evaluate("@preference = preference -noauto_select");
    KPTR<FONT> font = PreferenceMade<FONT>("font \"Courier New\"");
    style->SetFont(font);
    ASSERT_TRUE(style->GetFontSlot());
    // An edit of something else must leave the style's font alone, which ties the clearing below
    // to auto_select.
    Evaluate("edit @preference -noibeam");
    EXPECT_TRUE(style->GetFontSlot());
    Evaluate("edit @preference -auto_select");
    EXPECT_FALSE(style->GetFontSlot());
    EXPECT_FALSE(style->GetLookSlot());
}

// ---- debug options ----------------------------------------------------------------------------

TEST_F(Preferences, DebugOptionsDefaultsAndTheCacheLimit) {
    KPTR<DEBUG_OPTIONS> o = PreferenceMade<DEBUG_OPTIONS>("debug_options");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->idle_slice, 50);
    EXPECT_EQ(o->read_timeout, 1000);
    EXPECT_EQ(o->double_buffer, 1);
    EXPECT_EQ(o->netvexa_wait, 30000);
    EXPECT_EQ(o->markers, 1);
    EXPECT_TRUE(o->IsEqual(GetDebugOptions()));
    // A positive cache_size counts in units of 1,000,000, so 12 gives 12000000. Zero and negative
    // sizes give the default of 5242880, which is 5 * 1024 * 1024.
    struct Case {
        const char* text;
        int64_t limit;
    } cases[] = {
        {"@debug_options = debug_options cache_size=0", 5242880},
        {"@debug_options = debug_options cache_size=-4", 5242880},
        {"@debug_options = debug_options cache_size=1", 1000000},
        {"@debug_options = debug_options cache_size=12", 12000000},
        {"edit @debug_options cache_size=3 -gm_trace", 3000000},
    };
    for (const Case& c : cases) {
        Evaluate(c.text);
        EXPECT_EQ(GLYPH_MGR::GetCacheLimit(), c.limit) << c.text;
    }
    EXPECT_EQ(GetDebugOptions()->gm_trace, 1);
    // The option keeps the number as typed, 3; only the glyph cache holds the multiplied limit.
    EXPECT_EQ(Evaluate("extract @debug_options cache_size").payload.i, 3);
    Thrown refused = Catch([] { Evaluate("@debug_options = preference"); });
    EXPECT_NE(refused.text.find("Invalid assignment"), std::string::npos) << refused.text;
    // An unknown choice is refused by a message that names the word given.
    Thrown choice = Catch([] { Evaluate("debug_options wire=rarely"); });
    EXPECT_NE(choice.text.find("rarely"), std::string::npos) << choice.text;
}

// The command runs straight through a played program, as the other object makers do: a command
// written in K that makes debug options is no step at which the player waits.
TEST_F(Preferences, DebugOptionsRunStraightThrough) {
    Evaluate("define_command quick_debug -global; return (debug_options idle_slice=20); end");
    KCOMMAND* made = find_command("quick_debug");
    ASSERT_TRUE(made);
    // The flag is expected on a command defined in K, whose body does nothing but return new debug
    // options.
    EXPECT_TRUE(made->GetDesc()->flags & CMD_RUNS_THROUGH);
    KPTR<DEBUG_OPTIONS> o = PreferenceMade<DEBUG_OPTIONS>("quick_debug");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->idle_slice, 20);
}

TEST_F(Preferences, DebugOptionsRedrawAndRebuildOnlyForWhatChanged) {
    auto* title = New<KGEN_DOC>(1);
    ASSERT_TRUE(title);
    title->SetRedrawLevel(0);
    // Options equal to those in force ask for no redraw and leave the single title document as it
    // is.
    Evaluate("@debug_options = debug_options");
    EXPECT_EQ(title->m_redrawLevel, 0);
    EXPECT_EQ(GetDocManager()->CountDocs(1), 1);
    Evaluate("@debug_options = debug_options wire=never");
    EXPECT_EQ(title->m_redrawLevel, 2);
    EXPECT_EQ(GetDocManager()->CountDocs(1), 1);
    // Cleared again so that the level 2 caused by wire does not hide what the tvres edit does.
    title->SetRedrawLevel(0);
    // Another board rendering rebuilds the channels: channel A gets its program and preview.
    Evaluate("edit @debug_options -tvres");
    EXPECT_EQ(title->m_redrawLevel, 0);
    EXPECT_EQ(GetDocManager()->CountDocs(1), 2);
    // The edit of tvres kept the wire choice made by the assignment before it.
    EXPECT_EQ(GetDebugOptions()->wire, 2);
    EXPECT_EQ(GetDebugOptions()->tvres, 1);
}

}  // namespace
