// The document commands (file_new, file_close, clear), the file and drive queries, the sorted file
// listing, whole-file text reading and the directory variables.
#include <windows.h>

#include "app/DOC_MANAGER.h"
#include "app/DocCommands.h"
#include "app/FILE_LIST.h"
#include "app/PRESETS_DOC.h"
#include "app/TARSO_DOC.h"
#include "app/TarsoFiles.h"
#include "app_kit.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KVAL.h"
#include "lang/UNDOER.h"
#include "render/GLYPH_MGR.h"
#include "render/KGEN_DOC.h"
#include "render/KCOLOR.h"
#include "render/SHADER.h"
#include "scene/DNODE.h"
#include "scene/ROOT.h"

namespace {

// The evaluated result is copied into a KVAL owned by this function and returned by value, so a
// test can read the payload or the text from the returned value in one expression.
KVAL CommandsEval(const std::string& text) {
    KVAL result;
    kval_copy(eval_command_text(text.c_str()), &result);
    return result;
}

// A result without characters reads as "", so callers cannot tell it from an empty string. The
// text is copied into a std::string while value still exists.
std::string CommandsText(const std::string& text) {
    KVAL value = CommandsEval(text);
    return value.StringChars() ? value.StringChars() : "";
}

// modeCreate truncates a file that already exists, so one path can be rewritten in a loop. The
// CFile destructor closes the file, which is complete on disk when this returns.
void Touch(const char* path, const std::string& bytes = "x") {
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

using Commands = DocsTest;

TEST_F(Commands, FileNewRefusesTitlesAndASecondPresetsDocument) {
    New<PRESETS_DOC>(6);
    CString title, presets;
    load_string(title, 2174);
    load_string(presets, 2173);
    // Only the loaded string is searched for within the reply, so any wording around it does not
    // matter.
    EXPECT_NE(Run("file_new type=title").find(static_cast<LPCSTR>(title)), std::string::npos);
    EXPECT_NE(Run("file_new type=program").find(static_cast<LPCSTR>(title)), std::string::npos);
    EXPECT_NE(Run("file_new type=presets").find(static_cast<LPCSTR>(presets)), std::string::npos);
    EXPECT_EQ(GetDocManager()->CountDocs(6), 1);
    EXPECT_EQ(CommandsEval("file_new type=macro channel=b").payload.i, 1);
    // The iterator is limited to CHANNEL_B, so finding a document also shows that channel=b took
    // effect.
    TARSO_DOC* macro = DOC_ITERATOR(2, 0, CHANNEL_B, TRUE, "").Next();
    ASSERT_TRUE(macro);
    EXPECT_EQ(macro->m_number, 1);
    EXPECT_EQ(macro->GetTitle(), "Untitled - Macro");
}

// The macros start as numbers 1, 2 and 3. Closing number 2 moves docs[2] down to 2, and its title
// changes from Macro.3 to Macro.2. Number 1 has no suffix. docs[1] is not used again after the
// close.
TEST_F(Commands, ClosingTheSecondOfThreeRenumbersTheThirdAndTheLastIsKept) {
    TARSO_DOC* docs[3];
    for (TARSO_DOC*& doc : docs)
        doc = New<TARSO_DOC>(2);
    EXPECT_EQ(docs[1]->GetTitle(), "Untitled - Macro.2");
    EXPECT_EQ(docs[2]->GetTitle(), "Untitled - Macro.3");
    EXPECT_EQ(CommandsEval("file_close type=macro number=2").payload.i, 1);
    EXPECT_EQ(GetDocManager()->CountDocs(2), 2);
    EXPECT_EQ(docs[2]->m_number, 2);
    EXPECT_EQ(docs[2]->GetTitle(), "Untitled - Macro.2");
    EXPECT_EQ(docs[0]->GetTitle(), "Untitled - Macro");
    // Closing both: the first goes, the last of a keep type stays open.
    EXPECT_EQ(CommandsEval("file_close type=macro all=1").payload.i, 2);
    // The command answered 2 although one document stays, so its result is not the number of
    // documents removed; the count is checked on its own.
    EXPECT_EQ(GetDocManager()->CountDocs(2), 1);
    EXPECT_EQ(DOC_ITERATOR(2, 0, CHANNEL_ANY, FALSE, "").Next(), docs[2]);
}

TEST_F(Commands, TheOnlyProgramTitleIsEmptiedInsteadOfClosed) {
    auto* program = New<KGEN_DOC>(1);
    program->m_headerText = "kept title";
    program->SetFileName("C:\\one.vxt");
    Run("file_close type=program");
    EXPECT_EQ(GetDocManager()->CountDocs(1), 1);
    // The pointer is still valid here because the document was kept; only its path and header text
    // were emptied.
    EXPECT_EQ(program->GetPathName(), "");
    EXPECT_EQ(program->m_headerText, "");
    // With a preview beside it, the program closes and the preview takes its number.
    auto* preview = New<KGEN_DOC>(1);
    Run("file_close type=program");
    EXPECT_EQ(GetDocManager()->CountDocs(1), 1);
    EXPECT_EQ(preview->m_number, 1);
    // The survivor still reports -6 as its own type, although it is counted under type 1 and now
    // has number 1.
    EXPECT_EQ(preview->GetDocType(), -6);
}

class Clearing : public DocsTest {
protected:
    void SetUp() override {
        DocsTest::SetUp();
        undoer = get_undoer();
        // Recording has to be on before the clear commands run, otherwise there would be no step
        // to undo; TearDown turns it off again.
        ASSERT_EQ(undoer->Enable(), 0);
        title = New<KGEN_DOC>(1);
        macro = New<TARSO_DOC>(2);
        // The clear commands name no document, so the title is made both the current and the
        // active one before they run.
        SetCurrentKgenDoc(title);
        GetDocManager()->NoteActiveDoc(title, FALSE);
        // The two layers get different show values, so State() can tell which are present and in
        // what order.
        for (int show : {1, 2})
            title->GetRoot()->AddLastChild(new DNODE(KCLASS_RECORD(DNODE), nullptr, nullptr, show));
        KGEN_DOC::SetBackgroundShader(title, new KCOLOR(RGBA::FromValue(0x00FF00)), 0);
        for (TARSO_DOC* doc : {static_cast<TARSO_DOC*>(title), macro}) {
            doc->m_headerText = "words";
            doc->SetFileName(doc == macro ? "C:\\m.mcr" : "C:\\t.vxt");
            doc->SetModified(TRUE);
        }
    }
    void TearDown() override {
        undoer->Disable();
        DocsTest::TearDown();
    }
    // The fixture's state as one line, so before and after compare as strings. After SetUp it
    // reads "C:\t.vxt* words; C:\m.mcr* words; 1 2 background 0 shader". A document that was reset
    // shrinks to " ; ", with no path, no star and no words.
    std::string State() const {
        std::string s;
        for (TARSO_DOC* doc : {static_cast<TARSO_DOC*>(title), macro})
            s += std::string(doc->GetPathName()) + (doc->IsModified() ? "* " : " ") +
                 static_cast<LPCSTR>(doc->m_headerText) + "; ";
        // The cast holds because SetUp adds only DNODE children to this root.
        for (KNODE* n = title->GetRoot()->GetFirstChild(); n; n = n->GetNext())
            s += std::to_string(static_cast<DNODE*>(n)->GetShow()) + " ";
        s += "background " + std::to_string(title->m_backgroundMode) +
             (title->GetBackgroundShader() ? " shader" : " none");
        return s;
    }
    UNDOER* undoer = nullptr;
    KGEN_DOC* title = nullptr;
    TARSO_DOC* macro = nullptr;
};

TEST_F(Clearing, EachKindIsOneUndoStepAndBack) {
    // A reset empties a document's path, mark and header text; the layers and the background
    // kinds work on the title's tree and background only.
    struct Case {
        const char* command;
        std::string after;
    } cases[] = {
        {"clear macro", "C:\\t.vxt* words;  ; 1 2 background 0 shader"},
        {"clear layers", " ; C:\\m.mcr* words; background 0 shader"},
        {"clear background", "C:\\t.vxt* words; C:\\m.mcr* words; 1 2 background 1 shader"},
        {"clear graphic", " ; C:\\m.mcr* words; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // All cases share one fixture, so each relies on the undo of the case before it having
        // restored the full state.
        const std::string before = State();
        EXPECT_EQ(Run(c.command), "");
        // Only the leading part is compared. For "clear graphic" the expected text ends after the
        // two documents, which leaves the layers and background unchecked.
        EXPECT_EQ(State().substr(0, c.after.size()), c.after);
        ASSERT_TRUE(undoer->CanUndo());
        cmd_undo();
        EXPECT_EQ(State(), before);
        // An empty undo list after a single undo proves that the command recorded one step, and
        // the next case starts with nothing left over.
        EXPECT_FALSE(undoer->CanUndo()) << "one step";
    }
}

TEST(FileList, FindInEveryModeAndSetIndexAtTheEnd) {
    CreateDirectoryA("C:\\list", nullptr);
    // A folder whose name matches the pattern; with the hidden h.txt and the unmatched x.bin it
    // must stay out, leaving a, C and e.
    CreateDirectoryA("C:\\list\\d.txt", nullptr);
    for (const char* name : {"C:\\list\\a.txt", "C:\\list\\C.txt", "C:\\list\\e.txt", "C:\\list\\h.txt", "C:\\list\\x.bin"})
        Touch(name);
    SetFileAttributesA("C:\\list\\h.txt", FILE_ATTRIBUTE_HIDDEN);
    FILE_LIST list("C:\\list\\*.txt", "", "", FILE_LIST_MASK);
    ASSERT_EQ(list.Count(), 3) << "folders and hidden files are left out";
    // Sorting ignores case: by byte value "C.txt" would come before "a.txt" and stand at index 0.
    EXPECT_EQ(list.At(1), "C.txt");
    // Against a, C, e the modes mean: -2 the last entry before the name, -1 the last at or before
    // it, 0 the match itself, 1 the first at or after it, 2 the first after it. For "b.txt" that
    // gives 0, 0, -1, 1, 1. A name beyond the last entry gives Count(), here 3, in mode 0 too.
    struct Case {
        const char* name;
        int modes[5];  // -2, -1, 0, 1, 2
    } cases[] = {{"c.txt", {0, 1, 1, 1, 2}},
                 {"b.txt", {0, 0, -1, 1, 1}},
                 {"0.txt", {-1, -1, -1, 0, 0}},
                 {"z.txt", {2, 2, 3, 3, 3}}};
    for (const Case& c : cases)
        for (int mode = -2; mode <= 2; mode++)
            EXPECT_EQ(list.Find(c.name, mode), c.modes[mode + 2]) << c.name << " mode " << mode;
    FILE_LIST empty("C:\\list\\*.none", "", "", FILE_LIST_MASK);
    // With no entries Count() is 0, so mode 0 answers 0 rather than -1, just as "z.txt" answered 3
    // above.
    for (int mode = -2; mode <= 2; mode++)
        EXPECT_EQ(empty.Find("a", mode), mode < 0 ? -1 : 0);
    // Count() itself is a valid position, one past the last entry: Current() is empty there and
    // Previous() steps back onto the last name. Larger indexes are held to it, so 9 becomes 3.
    EXPECT_EQ(list.SetIndex(list.Find("z.txt", 0)), 3);
    EXPECT_EQ(list.Current(), "");
    EXPECT_EQ(list.Previous(), "e.txt");
    EXPECT_EQ(list.SetIndex(9), 3);
    list.Reset();
    EXPECT_EQ(list.NextPath(), "C:\\list\\a.txt");
    // The bounds "b" and "d" cut off a.txt and e.txt, leaving C.txt.
    FILE_LIST bounded("C:\\list\\*.txt", "b", "d", FILE_LIST_MASK);
    EXPECT_EQ(bounded.Count(), 1);
}

TEST_F(Commands, FileUtilStepsThroughAFolderAndStopsAtBothEnds) {
    CreateDirectoryA("C:\\seq", nullptr);
    for (const char* name : {"C:\\seq\\a1.mcr", "C:\\seq\\a2.mcr", "C:\\seq\\a3.mcr", "C:\\seq\\b.txt"})
        Touch(name, "12345");
    const std::string in = " directory=\"C:\\seq\" type=macro";
    // The name is given without an extension; type=macro leads to the .mcr file, and the path
    // comes back in lower case.
    EXPECT_EQ(CommandsText("file_util a2 next" + in), "c:\\seq\\a3.mcr");
    EXPECT_EQ(CommandsText("file_util a2 previous" + in), "c:\\seq\\a1.mcr");
    EXPECT_EQ(CommandsText("file_util a3 next" + in), "");
    EXPECT_EQ(CommandsText("file_util a1 previous" + in), "");
    EXPECT_EQ(CommandsText("file_util a2 increment" + in), "c:\\seq\\a3.mcr");
    EXPECT_EQ(CommandsText("file_util a2 decrement" + in), "c:\\seq\\a1.mcr");
    EXPECT_EQ(CommandsEval("file_util a2 exists" + in).payload.i, 1);
    EXPECT_EQ(CommandsEval("file_util a9 exists" + in).payload.i, 0);
    // A name with its own extension is used as it is, even with type=macro. The size is the five
    // bytes of "12345".
    EXPECT_EQ(CommandsEval("file_util b.txt size" + in).payload.i, 5);
    EXPECT_EQ(CommandsEval("file_util gone.txt size" + in).payload.i, 0);
    EXPECT_FALSE(CommandsText("file_util a2 date" + in).empty());
    EXPECT_EQ(CommandsText("file_util a2 date directory=\"C:\\none\""), "");
    EXPECT_EQ(CommandsText("file_util a2 comment" + in), "");
    EXPECT_EQ(CommandsEval("file_util a2 has_glyphs" + in).payload.i, 0);
}

TEST_F(Commands, DeviceUtilOfADriveThatDoesNotAnswer) {
    // Without an answer from the drive, percent and capacity are 0 while used and free are -1.
    EXPECT_DOUBLE_EQ(CommandsEval("device_util Q:\\titles percent").payload.d, 0);
    EXPECT_DOUBLE_EQ(CommandsEval("device_util Q: used").payload.d, -1);
    EXPECT_DOUBLE_EQ(CommandsEval("device_util Q: free").payload.d, -1);
    EXPECT_DOUBLE_EQ(CommandsEval("device_util Q: capacity").payload.d, 0);
    EXPECT_EQ(CommandsText("device_util Q:"), "");
    const double capacity = CommandsEval("device_util C:\\ capacity").payload.d;
    const double percent = CommandsEval("device_util C: percent").payload.d;
    EXPECT_GT(capacity, 0);
    EXPECT_GE(percent, 0);
    EXPECT_LE(percent, 100);
}

// The longest name a volume takes is asked of the volume that holds the path, whatever part of the
// path is given; a volume that cannot be asked (or answers 12) takes names of 8.
TEST_F(Commands, TheLongestNameIsTheVolumesOfThePath) {
    const int drive = GetMaxNameLength("C:");
    // More than 12 is required so that the comparisons below cannot pass on the fallback of 8.
    EXPECT_GT(drive, 12);
    for (const char* path : {"C:\\", "C:\\titles\\intro.vxa", "c:/titles"})
        EXPECT_EQ(GetMaxNameLength(path), drive) << path;
    EXPECT_EQ(GetMaxNameLength("Q:\\titles\\intro.vxa"), 8);
}

TEST_F(Commands, HighResolutionRecordingStartsOnAndItsCommandLiftsTheHeapLimit) {
    EXPECT_EQ(g_hiresRecord, 1);
    // A limit is set first, so the 0 read afterwards must come from the command.
    GetGlyphMgr()->EnableHeapLimit(1);
    Run("hires_record");
    EXPECT_EQ(g_hiresRecord, 1);
    EXPECT_EQ(GetGlyphMgr()->GetHeapLimit(), 0);  // the glyph heap has no limit
}

TEST_F(Commands, DirectoriesAndTheVersionAsSystemVariables) {
    CreateDirectoryA("C:\\Work Here", nullptr);
    EXPECT_EQ(CommandsText("@version"), "4.00");
    Run("@current_dir = \"C:\\Work Here\"");
    EXPECT_EQ(CommandsText("@current_dir"), "c:\\work here");
    // @working_dir answers in lower case, so the manager's directory is lowered before comparing.
    // It is read after @current_dir has been changed.
    CString home = GetDocManager()->GetDirectoryText();
    home.MakeLower();
    EXPECT_EQ(CommandsText("@working_dir"), static_cast<LPCSTR>(home));
    EXPECT_FALSE(home.IsEmpty());
}

TEST(TextFiles, AUtf16FileWithItsMarkReadsAsItsAnsiCopy) {
    // A hex escape runs on through every hex digit that follows, so the space and the "v" are what
    // end these two.
    const std::string ansi = "Caf\xE9 na\xEFve\r\nline two";
    Touch("C:\\ansi.txt", ansi);
    std::string wide = "\xFF\xFE";
    // Each unit is written low byte first, as the FF FE mark announces: 0xE9 becomes E9 00. The
    // unsigned type matters, since a negative char would never equal 0xE9.
    for (unsigned char c : ansi) {
        const char16_t unit = c == 0xE9 ? u'\u00E9' : c == 0xEF ? u'\u00EF' : c;
        wide.push_back(static_cast<char>(unit & 0xFF));
        wide.push_back(static_cast<char>(unit >> 8));
    }
    Touch("C:\\wide.txt", wide);
    CString a, w;
    ASSERT_TRUE(TarsoFileReadAscii("C:\\ansi.txt", a));
    ASSERT_TRUE(TarsoFileReadAscii("C:\\wide.txt", w));
    EXPECT_EQ(std::string(a), ansi);
    EXPECT_EQ(std::string(w), ansi);
    EXPECT_FALSE(TarsoFileReadAscii("C:\\missing.txt", a));
    // The text read earlier must not survive a failed read.
    EXPECT_TRUE(a.IsEmpty());
    // Only the mark, with or without one odd byte after it: an empty text.
    for (const std::string& markOnly : {std::string("\xFF\xFE"), std::string("\xFF\xFE\xF7")}) {
        Touch("C:\\mark.txt", markOnly);
        w = "old";
        EXPECT_TRUE(TarsoFileReadAscii("C:\\mark.txt", w));
        EXPECT_TRUE(w.IsEmpty());
    }
}

TEST(RasterNames, TheStandardsByExactSizeAndAspect) {
    struct Case {
        int width, height;
        // Aspect takes part in the match: 720x480 has two names depending on it, and 1.3333, about
        // 0.00003 below 4/3, is already "Custom".
        double aspect;
        const char* name;
        // The expected return value: 0 for "Custom" and "Unknown", though a name is still filled
        // in.
        int named;
    } cases[] = {{720, 486, 4.0 / 3.0, "NTSC", 1},      {720, 576, 16.0 / 9.0, "PAL 16x9", 1},
                 {768, 576, 4.0 / 3.0, "PAL VGA", 1},   {720, 480, 4.0 / 3.0, "NTSC 480", 1},
                 {720, 480, 16.0 / 9.0, "NTSC 480 16x9", 1}, {720, 486, 1.3333, "Custom", 0},
                 {0, 486, 4.0 / 3.0, "Unknown", 0}};
    for (const Case& c : cases) {
        RASTER raster;
        raster.Init(c.width, c.height, c.aspect);
        CString name;
        EXPECT_EQ(GetRasterStandardName(raster, name), c.named) << c.name;
        EXPECT_EQ(name, c.name);
    }
}

}  // namespace
