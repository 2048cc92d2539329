// The frame grabber's work on the box's pictures: the gamma curve, grabbing from the box
// simulator, saving at the chosen sizes with the extension taken from the file types, winding the
// source deck first, and putting a grabbed frame into the movie with its undo.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "../../model/tests/command_kit.h"
#include "capture/HardwareManager.h"
#include "devices/Box.h"
#include "devices/DeckCable.h"
#include "kavlo/HeldClock.h"
#include "media/YuvConvert.h"
#include "model/AssetManager.h"
#include "model/Clip.h"
#include "model/FileDib.h"
#include "output/Deck.h"
#include "plat/Dialogs.h"
#include "plat/Display.h"
#include "plat/PortIo.h"
#include "plat/User.h"
#include "shell/Fonts.h"
#include "shell/TDialog.h"
#include "shell/TFileDialog.h"
#include "shell/tests/file_dialog_kit.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "views/FrameGrab.h"
#include "views/GrabSeekCallback.h"
#include "views/InsertGrabbedFrameCommand.h"
#include "audio/WaveAsset.h"

using namespace file_dialog_kit;
using namespace model_kit;

namespace {

// The setting is stored in tenths, so 13 means a gamma of 1.3, and ApplyGamma picks it up from
// there. The ASSERT leaves only this helper when the key cannot be opened; the calling test goes
// on.
void SetGammaTenths(DWORD tenths) {
    HKEY key = NULL;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Kavlo Mixer", 0, NULL, 0,
                              KEY_ALL_ACCESS, NULL, &key, NULL),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Gamma correction", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&tenths), sizeof(tenths));
    RegCloseKey(key);
}

// A picture whose rows differ, so that a row taken from the wrong place shows.
RefPtr<Dib> Ramp(int width, int height) {
    // The byte casts wrap on larger pictures: at 64x48 the last row's green is 60 + 7 * 47 = 389,
    // stored as 133. Neighbouring rows still differ by 7.
    RefPtr<Dib> picture(new Dib(width, height, 24));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            BYTE* p = picture->PixelAddress(x, y);
            // Pixels lie in blue, green, red order, which is why the tests pass p[2], p[1], p[0]
            // to RgbToYuvPixel.
            p[0] = static_cast<BYTE>(40 + 3 * x);
            p[1] = static_cast<BYTE>(60 + 7 * y);
            p[2] = static_cast<BYTE>(90 + x + y);
        }
    return picture;
}

class FrameGrabTest : public CommandTest {
protected:
    // The application gets plain pointers to this fixture's own members, so the destructor has to
    // take them back. The result of CreateDirectoryA is ignored because the folder may be there
    // from an earlier test.
    FrameGrabTest() : CommandTest(true) {
        app.m_pHardwareManager = &hardware;
        assets = std::make_unique<AssetManager>(CString("C:\\Work\\"));
        CreateDirectoryA("C:\\Grabs", NULL);
        app.m_pAssetManager = assets.get();
    }
    ~FrameGrabTest() override {
        // The dialogs' skin pictures point into this test's resource libraries, which go with it.
        for (int i = 0; i < dialogBitmapCount; i++)
            GetDialogBitmap(i).Free();
        // The destructor body runs before the members are destroyed, so the application holds no
        // pointer to the asset manager or the hardware once they are gone.
        app.m_pAssetManager = NULL;
        app.m_pHardwareManager = NULL;
    }

    // Keeps a written file for outside checks when KAVLO_GRAB_KEEP names a folder.
    void Keep(const CString& path, const std::string& name) {
        // With the variable unset, or the file not readable, this returns quietly, so keeping
        // pictures cannot make a test fail.
        const char* folder = std::getenv("KAVLO_GRAB_KEEP");
        CFile file;
        if (!folder || !file.Open(path, CFile::modeRead | CFile::typeBinary))
            return;
        // The whole file goes through memory, opened as binary on both sides so that no byte of a
        // picture is changed as a line end.
        std::vector<char> bytes(static_cast<size_t>(file.GetLength()));
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary).write(bytes.data(), bytes.size());
    }

    // Members are destroyed in reverse order: the grabber goes first, then the asset manager, then
    // the hardware.
    HardwareManager hardware;
    std::unique_ptr<AssetManager> assets;
    FrameGrab grab;
};

// ---- gamma ---------------------------------------------------------------------------------------

TEST_F(FrameGrabTest, GammaTableFollowsTheCurveAndEndsAtFullScale) {
    // A gamma of 0 counts as not set and is built as 1.3; the other values here are used as given.
    struct Case {
        double gamma;
        double built;  // the gamma the table is built for
    } cases[] = {{1.3, 1.3}, {0.0, 1.3}, {1.0, 1.0}, {0.8, 0.8}, {2.5, 2.5}};
    for (const Case& c : cases) {
        grab.m_dGamma = c.gamma;
        grab.BuildGammaTable();
        EXPECT_EQ(grab.m_dGamma, c.built);
        // Entry 0 has to be 0 even for 2.5, where the formula would raise zero to a negative power
        // and give infinity.
        EXPECT_EQ(grab.m_gammaTable[0], 0);
        // At 255 the two exponents add up to 1 whatever the gamma is, so the curve ends at 255.
        EXPECT_EQ(grab.m_gammaTable[255], 255) << c.gamma;
        for (int i : {1, 16, 100, 200, 254}) {
            // For 1.3 and entry 100 this is 255^0.3 * 100^0.7, about 132.4, which is cut to 132.
            // For 1.0 the first factor is 1 and each entry equals its index.
            const double v = std::pow(255.0, c.built - 1) * std::pow(double(i), 2 - c.built);
            EXPECT_EQ(grab.m_gammaTable[i], std::min(255, int(v))) << c.gamma << " at " << i;
        }
    }
    // A negative gamma gives a steep curve that stays in the byte range.
    grab.m_dGamma = -0.5;
    grab.BuildGammaTable();
    // The exact values are not compared here, only that no entry is lower than the one before it.
    for (int i = 1; i < 256; i++)
        EXPECT_GE(grab.m_gammaTable[i], grab.m_gammaTable[i - 1]) << i;
    EXPECT_EQ(grab.m_gammaTable[255], 255);
    // Above 2 the curve falls from the top: every entry would pass 255 and is limited to it.
    grab.m_dGamma = 4.0;
    grab.BuildGammaTable();
    // At 254 the formula gives 255 * (255/254)^2, about 257, and smaller indexes give more. Entry
    // 0 is left out because zero has no finite value here.
    for (int i = 1; i < 256; i++)
        EXPECT_EQ(grab.m_gammaTable[i], 255) << i;
}

// The bytes must match exactly, so a gamma of 1.0 may not cost even the rounding of a trip through
// YUV and back. Rows are compared over their 21 pixel bytes, without the padding that fills them
// to 24.
TEST_F(FrameGrabTest, GammaOfOneLeavesThePictureAlone) {
    SetGammaTenths(10);
    RefPtr<Dib> picture = Ramp(7, 5);
    RefPtr<Dib> before = Ramp(7, 5);
    grab.ApplyGamma(picture);
    EXPECT_EQ(grab.m_dGamma, 1.0);
    for (int y = 0; y < 5; y++)
        EXPECT_EQ(memcmp(picture->PixelAddress(0, y), before->PixelAddress(0, y), 7 * 3), 0) << y;
}

TEST_F(FrameGrabTest, GammaChangesOnlyTheLumaOfEveryRow) {
    // Zero in the settings stands for 1.3. A width of 7 pads each row, so rows must be found by
    // the picture's line size.
    for (DWORD tenths : {13u, 0u}) {
        // The setting is written before ApplyGamma because that call reads it anew and puts the
        // result in m_dGamma.
        SetGammaTenths(tenths);
        RefPtr<Dib> picture = Ramp(7, 5);
        RefPtr<Dib> before = Ramp(7, 5);
        grab.ApplyGamma(picture);
        EXPECT_EQ(grab.m_dGamma, 1.3);
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 7; x++) {
                const BYTE* a = before->PixelAddress(x, y);
                const BYTE* b = picture->PixelAddress(x, y);
                uint8_t y0, u0, v0, y1, u1, v1;
                // Both pictures are turned back into YUV, since the curve works on the luma while
                // the picture holds RGB.
                RgbToYuvPixel(a[2], a[1], a[0], &y0, &u0, &v0);
                RgbToYuvPixel(b[2], b[1], b[0], &y1, &u1, &v1);
                // The new luma is the table entry of the old one, limited to 235, so an entry of
                // 240 would still be expected as 235.
                EXPECT_EQ(y1, std::min(235, int(grab.m_gammaTable[y0]))) << x << "," << y;
                // The colour parts may move by up to 2, because the corrected pixel was rounded to
                // whole RGB bytes in between.
                EXPECT_NEAR(u1, u0, 2) << x << "," << y;
                EXPECT_NEAR(v1, v0, 2) << x << "," << y;
            }
    }
}

// ---- grabbing from the box -----------------------------------------------------------------------

class BoxGrabTest : public FrameGrabTest {
protected:
    // The simulated box has to be on the port before the first grab, as the grabber opens the
    // hardware itself when it needs it.
    BoxGrabTest() : box(std::make_shared<devices::Box>()) {
        plat::AttachPortIo(0x378, box);
        // A still input, so that two grabs see the same picture.
        box->SetVideoInput([](uint64_t, int line, int width, uint8_t* luma, uint8_t* chroma) {
            devices::Box::TestPicture(0, line, width, luma, chroma);
        });
    }
    ~BoxGrabTest() override {
        // The hardware is closed while the box is still attached to the port. It belongs to the
        // base class, whose destructor runs after this one, when the box would already be gone.
        hardware.CloseKestor();
        plat::AttachPortIo(0x378, nullptr);
    }

    // Declared before the box, so it is constructed first and destroyed after it.
    kavlo::test::HeldClock clock;
    std::shared_ptr<devices::Box> box;
};

TEST_F(BoxGrabTest, GrabReadsTheBoxFrameWithItsLumaCorrected) {
    SetGammaTenths(10);
    // The first grab uses a gamma of 1.0 and serves as the uncorrected reference for the second
    // one at 1.3.
    RefPtr<Dib> plain(new Dib(640, 480, 24));
    ASSERT_EQ(grab.GrabFrame(plain, 0), 1);
    // The test does not open the hardware, so the flag shows that GrabFrame did.
    EXPECT_TRUE(hardware.m_bKestorOpen);
    SetGammaTenths(13);
    RefPtr<Dib> corrected(new Dib(640, 480, 24));
    ASSERT_EQ(grab.GrabFrame(corrected, 0), 1);
    int distinct = 0, brighter = 0;
    // The uneven steps of 37 and 41 sample 13 rows and 16 columns, 208 points spread over the
    // picture.
    for (int y = 20; y < 480; y += 37)
        for (int x = 10; x < 640; x += 41) {
            const BYTE* a = plain->PixelAddress(x, y);
            const BYTE* b = corrected->PixelAddress(x, y);
            uint8_t y0, u0, v0, y1, u1, v1;
            RgbToYuvPixel(a[2], a[1], a[0], &y0, &u0, &v0);
            RgbToYuvPixel(b[2], b[1], b[0], &y1, &u1, &v1);
            // Counts the points whose blue differs from that of the first sample. Without such
            // differences a blank frame could satisfy the comparison of lumas below.
            distinct += a[0] != plain->PixelAddress(10, 20)[0];
            brighter += y1 > y0;
            // Brightened colours may clip in RGB, so only the luma is compared here.
            EXPECT_GE(y1 + 1, y0);
        }
    EXPECT_GT(distinct, 10) << "the test picture is not flat";
    EXPECT_GT(brighter, 10);
}

TEST_F(BoxGrabTest, PiconGrabFillsAThumbnail) {
    RefPtr<Dib> picon(new Dib(160, 120, 24));
    // The thumbnail is cleared first, so a green byte above zero in the middle row must come from
    // the grab.
    picon->Set(0);
    EXPECT_EQ(grab.GrabFrame(picon, 1), 1);
    int lit = 0;
    for (int x = 0; x < 160; x += 8)
        lit += picon->PixelAddress(x, 60)[1] != 0;
    // The loop looks at 20 points, and more than 5 must be lit; dark parts of the test picture are
    // allowed.
    EXPECT_GT(lit, 5);
}

TEST_F(FrameGrabTest, WithoutABoxNothingIsGrabbed) {
    RefPtr<Dib> picture = Ramp(8, 8);
    // The fixture has set a hardware manager, so it is taken away here to reach the case without
    // one.
    app.m_pHardwareManager = NULL;
    EXPECT_EQ(grab.GrabFrame(picture, 0), 0);
    EXPECT_EQ(picture->PixelAddress(3, 3)[1], 60 + 21) << "the picture is left as it was";
}

// ---- winding the source deck ---------------------------------------------------------------------

TEST_F(FrameGrabTest, GrabFromTapeNeedsASourceDeck) {
    settings->SetSourceDeckType(0);  // none set up
    grab.m_pPicture = Ramp(8, 8);
    // Without a deck the old picture is kept, unlike after a failed seek, which drops it.
    grab.GrabFromTape(Timecode(0, 1, 2, 3));
    EXPECT_TRUE(grab.m_pPicture) << "no deck: nothing happens";
}

TEST_F(FrameGrabTest, AFailedSeekDropsThePictureAndStopsTheDeck) {
    // The bench's source deck cannot find the place on its tape.
    auto cable = devices::DeckCable::OnBench("COM1");
    ASSERT_TRUE(cable);
    {
        // The lock covers only the scripting and is released at the end of the block, before the
        // grab starts to use the deck.
        auto guard = cable->Lock();
        cable->Deck(0)->ScriptSeek(3, 0);
    }
    grab.m_pPicture = Ramp(8, 8);
    grab.GrabFromTape(Timecode(0, 0, 2, 3));
    EXPECT_FALSE(grab.m_pPicture);
    {
        // The lock is taken again to read the log, and the log must have an entry before back()
        // may be called on it.
        auto guard = cable->Lock();
        ASSERT_FALSE(cable->Deck(0)->Log().empty());
        EXPECT_EQ(cable->Deck(0)->Log().back().command, 1) << "the deck is stopped afterwards";
    }
    // Save and insert have nothing to work on now.
    grab.OnInsertFrame();
    EXPECT_EQ(Clips().GetCount(), 0);
    // The path, size and filter are all usable, so the FALSE comes from the picture that is gone.
    EXPECT_EQ(grab.SaveGrabbedFrame("C:\\x.bmp", 1, 1, "B|*.bmp||"), FALSE);
}

TEST_F(FrameGrabTest, SeekCallbackAnswersTheDeckWithItsCancelFlag) {
    EXPECT_EQ(GrabSeekAbortTest(4, 4), 0) << "no seek runs";
    GrabSeekCallback callback(Timecode(100));
    // The test registers the callback by hand, in place of a running job. The abort test finds the
    // seek through this shared pointer and answers 0 while it is null.
    GrabSeekCallback::s_pRunning.store(&callback);
    EXPECT_EQ(GrabSeekAbortTest(4, 4), 0);
    callback.Cancel(NULL);
    EXPECT_EQ(GrabSeekAbortTest(4, 4), 1);
    // The callback is a local object, so the shared pointer is cleared before the object can go
    // out of scope.
    GrabSeekCallback::s_pRunning.store(nullptr);
    EXPECT_EQ(GrabSeekAbortTest(4, 4), 0);
    // Without a deck the job only ends; it leaves no running callback behind.
    callback.Run(NULL);
    // The cancel flag is still set from above, but the abort test goes by this pointer first, so
    // an ended job no longer answers as cancelled.
    EXPECT_EQ(GrabSeekCallback::s_pRunning.load(), nullptr);
    EXPECT_EQ(callback.SeekSucceeded(), 0);
}

// ---- saving --------------------------------------------------------------------------------------

TEST_F(FrameGrabTest, SavedPictureTakesTheChosenSize) {
    // The source is 4:3 like the three target sizes, and the same picture is saved again for each
    // choice.
    grab.m_pPicture = Ramp(64, 48);
    const CString filter = LoadResString(50668);
    struct Case {
        int choice;
        // A choice outside the list, such as 7, falls back to 640x480, the same size as choice 1.
        int width, height;
    } cases[] = {{0, 320, 240}, {1, 640, 480}, {2, 1500, 1125}, {7, 640, 480}};
    for (const Case& c : cases) {
        CString path;
        path.Format("C:\\Grabs\\size%d.bmp", c.choice);
        ASSERT_TRUE(grab.SaveGrabbedFrame(path, 1, c.choice, filter));
        Keep(path, "size" + std::to_string(c.choice) + ".bmp");
        Dib back;
        ASSERT_TRUE(back.LoadFromFile(path));
        EXPECT_EQ(back.Width(), c.width);
        EXPECT_EQ(back.Height(), c.height);
        // A successful save remembers its path twice: in the grabber for the next dialog, and in
        // the settings.
        EXPECT_EQ(grab.m_lastSavedPath, path);
        EXPECT_EQ(GetSettings()->GetGrabberPath(), path);
    }
}

TEST_F(FrameGrabTest, ANameWithoutExtensionTakesTheChosenFileType) {
    grab.m_pPicture = Ramp(16, 12);
    const CString filter = LoadResString(50668);
    // The first two cases below rely on this, so the test stops here if the filter text in the
    // resources has another order.
    ASSERT_EQ(FrameGrab::ExtensionFromFilter(filter, 1), CString(".bmp")) << "the first file type is the bitmap";
    // The index counts file types from 1, so "three" with index 4 takes the fourth pattern and
    // becomes three.tga. A name ending in a dot gets no second dot.
    struct Case {
        const char* path;
        int index;
        const char* saved;
    } cases[] = {
        {"C:\\Grabs\\one", 1, "C:\\Grabs\\one.bmp"},
        {"C:\\Grabs\\two.", 1, "C:\\Grabs\\two.bmp"},
        {"C:\\Grabs\\three", 4, "C:\\Grabs\\three.tga"},
        {"C:\\Grabs\\four.tga", 1, "C:\\Grabs\\four.tga"},  // an extension of its own stays
        {"C:\\Grabs\\five", 5, "C:\\Grabs\\five"},          // "*.*" names no extension
        {"C:\\Grabs\\six", 40, "C:\\Grabs\\six"},           // beyond the last pattern
    };
    for (const Case& c : cases) {
        grab.SaveGrabbedFrame(c.path, c.index, 1, filter);
        EXPECT_EQ(grab.m_lastSavedPath, CString(c.saved)) << c.path;
        // The chosen file type is kept even when the name already had an extension or the index
        // lies beyond the list.
        EXPECT_EQ(grab.m_nSaveFilterIndex, c.index);
    }
    FileDib back;
    ASSERT_TRUE(back.LoadFromFile("C:\\Grabs\\three.tga"));
    EXPECT_EQ(back.Width(), 640);
    Keep("C:\\Grabs\\one.bmp", "named.bmp");
}

TEST_F(FrameGrabTest, SaveDialogProposesTheGrabberFolderThenTheLastSavedPicture) {
    namespace dialogs = plat::dialogs;
    dialogs::ResetDialogTesting();
    // The fonts are local and the application keeps a bare pointer to them, so that pointer is set
    // back to NULL before the test ends.
    Fonts fonts;
    app.m_pFonts = &fonts;
    GetSettings()->SetGrabberPath("C:\\Grabs\\earlier.jpg");
    grab.OnSaveFrame();
    // The missing picture is noticed before a dialog is opened, so none is recorded.
    EXPECT_TRUE(dialogs::RecordedDialogs().empty()) << "no picture, no dialog";

    grab.m_pPicture = Ramp(64, 48);
    grab.m_nSaveFilterIndex = 1;
    std::string proposed;
    auto answer = [&](const char* typed, int size, int button, const char* screenshot) {
        // This inner function runs later, while OnSaveFrame shows the dialog. It therefore copies
        // the arguments, which are gone by then, and holds only "proposed" by reference, which
        // lives as long as the test.
        PushFileDialogAnswer(button, [&proposed, typed, size, screenshot](HWND dialog) {
            char text[MAX_PATH] = {};
            // The proposed name is read before anything is typed, as the typed text replaces it in
            // the same field.
            GetDlgItemTextA(dialog, edt1, text, sizeof text);
            proposed = text;
            char folder[MAX_PATH] = {};
            SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
            proposed = std::string(folder) + "|" + proposed;
            // A negative size leaves the dialog's own choice as it is.
            if (size >= 0)
                ChooseGrabSize(dialog, size);
            if (screenshot) {
                // The dialog is redrawn and its messages are handled first, so that the screenshot
                // shows its finished state.
                RedrawWindow(dialog, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                plat::user::PumpUntilIdle();
                RECT rect;
                GetWindowRect(dialog, &rect);
                plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(screenshot), &rect);
            }
            if (typed)
                SetDlgItemTextA(dialog, edt1, typed);
        });
    };
    // First the settings' folder with the proposed name; a typed name without extension takes
    // the chosen file type's.
    answer("C:\\Grabs\\fromDialog", 0, IDOK, "frame_grab_save");
    grab.OnSaveFrame();
    // From the settings' path only the folder is used: earlier.jpg gives C:\Grabs, while the name
    // proposed is Grab.bmp.
    EXPECT_EQ(proposed, "C:\\Grabs|Grab.bmp");
    FileDib back;
    ASSERT_TRUE(back.LoadFromFile("C:\\Grabs\\fromDialog.bmp"));
    // Size choice 0 in the dialog gives 320x240, so the choice reached the saved file.
    EXPECT_EQ(back.Width(), 320);
    EXPECT_EQ(back.Height(), 240);
    EXPECT_EQ(grab.m_lastSavedPath, CString("C:\\Grabs\\fromDialog.bmp"));
    EXPECT_EQ(GetSettings()->GetGrabberPath(), CString("C:\\Grabs\\fromDialog.bmp"));
    Keep("C:\\Grabs\\fromDialog.bmp", "from_dialog.bmp");

    // Then the picture saved last; a cancel changes nothing.
    answer(NULL, -1, IDCANCEL, NULL);
    grab.OnSaveFrame();
    EXPECT_EQ(proposed, "C:\\Grabs|fromDialog.bmp");
    EXPECT_EQ(grab.m_lastSavedPath, CString("C:\\Grabs\\fromDialog.bmp"));
    app.m_pFonts = NULL;
    dialogs::ResetDialogTesting();
    // The size choice is static and outlives the dialog. This test set it to 0, so it is put back
    // to 1 for the tests that follow.
    TGrabDlg::s_nSize = 1;
}

TEST_F(FrameGrabTest, ExtensionWalkStaysInsideTheFilterString) {
    // The filter is a row of pairs, description then pattern, and index n means the nth pattern.
    // Index 2 passes "Bitmap", "*.bmp" and "Targa" and finds ".tga". An index of 0 or below, one
    // past the last pair, and a string that breaks off inside a pattern give no extension.
    struct Case {
        const char* filter;
        int index;
        const char* extension;
    } cases[] = {
        {"Bitmap|*.bmp|Targa|*.tga||", 1, ".bmp"}, {"Bitmap|*.bmp|Targa|*.tga||", 2, ".tga"},
        {"Bitmap|*.bmp|Targa|*.tga||", 3, ""},     {"Bitmap|*.bmp|Targa|*.tga||", 0, ""},
        {"Bitmap|*.bm", 1, ""},                    {"All|*.*||", 1, ""},
        {"", 1, ""},                               {"Bitmap|*.bmp", -2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameGrab::ExtensionFromFilter(c.filter, c.index), CString(c.extension)) << c.filter << " " << c.index;
}

// ---- inserting -----------------------------------------------------------------------------------

TEST_F(FrameGrabTest, InsertPutsTheFrameIntoTheMovieAndUndoTakesItOut) {
    // A still picture has no length of its own, so the inserted clip takes its 90 frames from this
    // setting.
    GetSettings()->SetGraphicDuration(90);
    grab.OnInsertFrame();
    EXPECT_EQ(Clips().GetCount(), 0) << "no picture, no clip";
    grab.m_pPicture = Ramp(32, 24);
    grab.OnInsertFrame();
    ASSERT_EQ(Clips().GetCount(), 1);
    // The second frame goes in at the player's time, after the first.
    movie->SetPlayerTime(Timecode(90));
    grab.m_pPicture = Ramp(48, 36);
    grab.OnInsertFrame();
    ASSERT_EQ(Clips().GetCount(), 2);
    Clip* clip = At(1);
    EXPECT_EQ(clip->GetStart().GetValue(), 90);
    EXPECT_EQ(clip->GetDuration().GetValue(), 90);
    EXPECT_EQ(clip->GetTrack(), 0);
    EXPECT_TRUE(clip->IsSelected());
    // Inserting moves the selection to the new clip.
    EXPECT_FALSE(At(0)->IsSelected());
    const CString file = clip->GetAsset()->GetWorkingFile();
    // Working files are numbered from zero in the asset manager's folder: the first frame took
    // _x0000, this one _x0001.
    EXPECT_EQ(file, CString("C:\\Work\\_x0001.bmp"));
    Dib back;
    ASSERT_TRUE(back.LoadFromFile(file));
    // The working file keeps the picture's own width, where a save resizes to the chosen size.
    EXPECT_EQ(back.Width(), 48);
    // The first call, made without a picture, left no undo step behind.
    EXPECT_EQ(undoer.GetUndoCount(), 2);
    EXPECT_EQ(InsertGrabbedFrameCommand().GetName(), CString("Insert Grabbed Frame"));
    undoer.Undo();
    ASSERT_EQ(Clips().GetCount(), 1);
    EXPECT_EQ(At(0)->GetAsset()->GetWorkingFile(), CString("C:\\Work\\_x0000.bmp"));
    CFileStatus status;
    EXPECT_TRUE(CFile::GetStatus(file, status)) << "the working file stays with the asset manager";
    undoer.Redo();
    ASSERT_EQ(Clips().GetCount(), 2);
    // Redo brings back the same working file instead of writing a new one, so undo must leave that
    // file on disk.
    EXPECT_EQ(At(1)->GetAsset()->GetWorkingFile(), file);
    EXPECT_EQ(At(1)->GetStart().GetValue(), 90);
}

// Three pictures of 122 frames; a sound on the sound-effect row at, before or after the player's
// time inside the second picture. The grabbed frame goes in after the second picture (cut to end
// where the next picture started, as a single inserted clip is) and pushes the third one on; a
// sound keeps its place over the picture it was under, whatever the player's time.
TEST_F(FrameGrabTest, AnInsertedFrameLeavesTheSoundsOverThePicturesTheyWereUnder) {
    GetSettings()->SetGraphicDuration(122);
    struct Case {
        int sound;     // start of the sound
        int expected;  // where it is after the insert
    };
    const int player = 181;          // 0:06.01 inside the second picture (122-244)
    // The frame is inserted at 181 and cut at 244, so 63 of its 122 frames remain.
    const int length = 244 - player;  // the frame as it lands
    // Sounds that start before 244 stay. Those from 244 on move with the third picture by 63, so
    // 244 becomes 307 and 300 becomes 363.
    const Case cases[] = {
        {player, player}, {150, 150}, {200, 200}, {243, 243}, {244, 244 + length}, {300, 300 + length}, {10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        Clips().RemoveAll();
        for (int i = 0; i < 3; i++)
            Clips().AddTail(GraphicClip(0, 122 * i, 122));
        RefPtr<Asset> wave(WaveAsset::WaveAssetOfFile("C:\\Sounds\\Door.wav"));
        Clips().AddTail(MakeClip(wave, 3, c.sound, 60, true));
        RefPtr<Asset> other(WaveAsset::WaveAssetOfFile("C:\\Sounds\\Bell.wav"));
        // The first sound lasts 60 frames and the second starts 70 after it, so the two do not
        // overlap.
        Clips().AddTail(MakeClip(other, 3, c.sound + 70, 20, true));
        Clips().FixTimes(NULL, 1, 0, 0);
        // The state is taken after FixTimes has settled the clip times, as undo is compared with
        // exactly this.
        const std::vector<ClipState> before = State(Clips());
        movie->SetPlayerTime(Timecode(player));
        grab.m_pPicture = Ramp(16, 12);
        grab.OnInsertFrame();
        ASSERT_EQ(Clips().GetCount(), 6);
        EXPECT_EQ(At(2)->GetStart().GetValue(), 244) << "the frame follows the picture under the player";
        EXPECT_EQ(At(2)->GetDuration().GetValue(), length);
        EXPECT_EQ(At(3)->GetStart().GetValue(), 244 + length) << "the third picture moves on by the frame's length";
        EXPECT_EQ(At(4)->GetTrack(), 3);
        EXPECT_EQ(At(4)->GetStart().GetValue(), c.expected);
        const int shift = c.expected - c.sound;
        // The second sound is judged by its own start. With the first at 181 it starts at 251,
        // over the third picture, and moves by 63 although the first stays.
        EXPECT_EQ(At(5)->GetStart().GetValue() - c.sound - 70, c.sound + 70 >= 244 ? length : shift)
            << "the second sound stays over its own picture";
        undoer.Undo();
        EXPECT_EQ(State(Clips()), before) << "undo puts everything back";
    }
}

TEST_F(FrameGrabTest, AFrameThatCannotBeWrittenInsertsNothing) {
    // Without an asset manager there is nowhere to put the working file, so the insert stops
    // before a clip is made.
    app.m_pAssetManager = NULL;
    grab.m_pPicture = Ramp(8, 8);
    grab.OnInsertFrame();
    EXPECT_EQ(Clips().GetCount(), 0);
    EXPECT_TRUE(Traced("FrameGrabberTool::SaveToFile failed\n"));
}

TEST_F(FrameGrabTest, InsertCommandRecordKeepsItsFieldOrder) {
    // The three numbers differ from each other, so two fields stored in the wrong order would
    // show.
    InsertGrabbedFrameCommand command(Timecode(300), 1, "C:\\Work\\_x0007.bmp", Timecode(150));
    std::vector<BYTE> bytes = Store([&](CArchive& ar) { command.Serialize(ar); });
    ASSERT_GE(bytes.size(), 12u);
    // The file name before them has a variable length, so the fixed fields are found from the end:
    // time, duration and track, 4 bytes each.
    const BYTE* tail = bytes.data() + bytes.size() - 12;
    // Numbers are stored low byte first: 300 is 44 + 1 * 256, in the first two bytes.
    EXPECT_EQ(tail[0] | tail[1] << 8, 300);
    EXPECT_EQ(tail[4] | tail[5] << 8, 150);
    EXPECT_EQ(tail[8], 1);
    InsertGrabbedFrameCommand back;
    // Reading the record back also covers the file name, which the look at the last bytes leaves
    // out.
    Load(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_fileName, CString("C:\\Work\\_x0007.bmp"));
    EXPECT_EQ(back.m_time.GetValue(), 300);
    EXPECT_EQ(back.m_duration.GetValue(), 150);
    EXPECT_EQ(back.m_nTrack, 1);
}

}  // namespace
