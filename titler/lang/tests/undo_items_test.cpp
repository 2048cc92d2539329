// The undo record kinds over the least forms of what they save: each change made by a command is
// taken back by undo and made again by redo, state for state.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/CHANNEL_MANAGER.h"
#include "app/DOC_MANAGER.h"
#include "app/DocCommands.h"
#include "app/LAYOUT_LIST.h"
#include "app/PRESETS_DOC.h"
#include "app/TARSO_APP.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/UNDOER.h"
#include "lang_kit.h"
#include "render/KGEN_DOC.h"
#include "render/KCOLOR.h"
#include "render/SHADER.h"
#include "scene/DNODE.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"
#include "scene/TABLIST.h"

namespace {

// The change the plugged command makes when it runs. The tests set it just before a run and clear
// it after, because their lambdas capture locals by reference.
std::function<void()> g_body;

// Stands in as the body of full_screen, so that a test's lambda runs inside a real command, with
// its undo step, and runs again when redo repeats the command. With no body set it changes
// nothing.
int RunBody() {
    if (g_body)
        g_body();
    return 0;
}

// An edit of a node as the commands make it: recorded, changed (the show byte serves as the value
// the records must put back), marked changed.
void Edit(DNODE* node, int show) {
    // Must come before the show byte is set, or the record would hold the new value and undo would
    // have nothing to go back to.
    node->Checkpoint();
    node->SetShow(static_cast<BYTE>(show));
    node->Changed();
}

class UndoItemsTest : public ::testing::Test {
public:
    // Also called by hand for each case of the table test, so it has to build everything anew,
    // from the undo files to the documents.
    void SetUp() override {
        k_plug_command("full_screen", RunBody);
        undoer = get_undoer();
        ASSERT_EQ(undoer->Enable(), 0);
        SetDocManager(new DOC_MANAGER);
        TARSO_APP::RegisterDocTemplates();
        program = static_cast<KGEN_DOC*>(GetDocManager()->CreateDoc(1, 1, CHANNEL_A, FALSE));
        preview = static_cast<KGEN_DOC*>(GetDocManager()->CreateDoc(1, 2, CHANNEL_A, TRUE));
        presets = static_cast<PRESETS_DOC*>(GetDocManager()->CreateDoc(6, 0, CHANNEL_A, FALSE));
        SetCurrentKgenDoc(preview);
        GetDocManager()->NoteActiveDoc(preview, FALSE);
        // ROOT { A { B C } D }
        ROOT* root = preview->GetRoot();
        // The show values number the nodes in tree order: A is 1, B 2, C 3 and D 4. An unchanged
        // node therefore shows its own index in Node(), which makes a failed State() comparison
        // easy to read.
        for (int setting : {1, 4}) {
            auto* node = new DNODE;
            node->SetShow(static_cast<BYTE>(setting));
            root->AddLastChild(node);
        }
        // Needs A in place already, since it hangs B and C below the root's first child.
        for (int setting : {2, 3}) {
            auto* node = new DNODE;
            node->SetShow(static_cast<BYTE>(setting));
            root->GetFirstChild()->AddLastChild(node);
        }
        // Added last, so the indexes 1 to 4 stay with the plain nodes. Being the current object,
        // it gives the cursor case a place to leave and the tab list case a current field.
        root->AddLastChild(new FIELD);
        preview->SetCurrentObject(root->GetLastChild());
    }
    // Takes down what SetUp made: undo goes off first, while the documents still exist, and the
    // command gets its own body back before the document manager is dropped.
    void TearDown() override {
        undoer->Disable();
        k_plug_command("full_screen", nullptr, nullptr);
        g_body = nullptr;
        SetDocManager(nullptr);
        k_unwind_frames(3);
    }
    // Looks the node up on each call, in the document that is current then. The changes use it
    // instead of kept pointers because undo may put other objects in the place of the old ones.
    DNODE* Node(int index) { return static_cast<DNODE*>(GetCurrentKgenDoc()->GetRoot()->NthInOrder(index)); }
    // Everything the records put back, as text.
    std::string State() {
        // One line per document, so a document made or closed changes the text too. A node prints
        // as depth:show, with * when selected and ^ when current: B, two levels down, is "2:2",
        // and "2:2*" once selected.
        std::string s;
        DOC_ITERATOR docs(-1, 0, CHANNEL_ANY, FALSE, "");
        while (TARSO_DOC* doc = docs.Next()) {
            s += "doc " + std::to_string(doc->m_docType) + "/" + std::to_string(doc->m_channel) + "." +
                 std::to_string(doc->m_number) +
                 (doc->IsModified() ? " modified " : " ") + static_cast<LPCSTR>(doc->GetPathName());
            if (auto* graphic = dynamic_cast<KGEN_DOC*>(doc)) {
                s += graphic == GetCurrentKgenDoc() ? " current" : "";
                s += " mode " + std::to_string(graphic->m_selectionMode) + " [";
                for (KNODE* n = graphic->GetRoot(); n; n = n->Step('n', FALSE)) {
                    auto* node = static_cast<DNODE*>(n);
                    int depth = 0;
                    for (KNODE* p = n->GetParent(); p; p = p->GetParent())
                        depth++;
                    s += std::to_string(depth) + ":" + std::to_string(node->GetShow()) +
                         (node->m_selected ? "*" : "") + (n == graphic->GetCurrentObject() ? "^" : "");
                    // A field adds its tab positions, such as |10|20. One without a tab list
                    // prints |-1, which keeps it apart from a field whose list is empty and prints
                    // nothing.
                    if (auto* field = dynamic_cast<FIELD*>(n))
                        for (const TAB_STOP& stop : field->GetTablist() ? field->GetTablist()->m_stops
                                                                       : std::vector<TAB_STOP>{{TAB_LEFT, -1}})
                            s += "|" + std::to_string(static_cast<int>(stop.position));
                    s += " ";
                }
                // The cast to KCOLOR is unchecked and holds because the cases set no other kind of
                // shader as background. A case with another kind would need its own way to print
                // it.
                s += "] background " + std::to_string(graphic->m_backgroundMode) + "/" +
                     (graphic->GetBackgroundShader() ? std::to_string(static_cast<KCOLOR*>(graphic->GetBackgroundShader())->GetPacked()) : "none");
            }
            if (auto* p = dynamic_cast<PRESETS_DOC*>(doc))
                s += " preset " + std::to_string(p->m_selected);
            s += "\n";
        }
        // The view belongs to no document, so it gets a line of its own after them.
        s += view_shown(5) ? "view shown\n" : "view hidden\n";
        return s;
    }
    UNDOER* undoer = nullptr;
    KGEN_DOC* preview = nullptr;
    KGEN_DOC* program = nullptr;
    PRESETS_DOC* presets = nullptr;
};

// The change of each case runs inside the command and is what undo must take back. The optional
// third member prepares the ground outside the command, so its effect is already part of the state
// undo must return to.
TEST_F(UndoItemsTest, EachKindUndoesAndRedoesItsChange) {
    struct Case {
        const char* kind;
        std::function<void(UndoItemsTest*)> change;
        std::function<void(UndoItemsTest*)> before = nullptr;
    } cases[] = {
        {"modified state",
         [](UndoItemsTest*) {
             KGEN_DOC* doc = GetCurrentKgenDoc();
             record_doc_modified(doc);
             doc->SetModifiedFlag(TRUE);
             doc->m_strPathName = "c:\\\\titles\\\\one.ttl";
         }},
        {"whole document",
         [](UndoItemsTest* t) {
             // Records the whole document first, which is why the edit and the plain Detach below
             // it need no node records of their own.
             record_saved_doc(GetCurrentKgenDoc());
             t->Node(1)->SetShow(9);
             t->Node(4)->Detach();
         }},
        {"changed node", [](UndoItemsTest* t) { Edit(t->Node(2), 42); }},
        {"changed nodes twice", [](UndoItemsTest* t) {
             // Node 2 goes from 2 to 42 to 43 within one step, so undo has to end at 2 and not at
             // 42. Node 3 goes from 3 to 44 beside it.
             Edit(t->Node(2), 42);
             Edit(t->Node(2), 43);
             Edit(t->Node(3), 44);
         }},
        {"detached subtree", [](UndoItemsTest* t) { t->Node(1)->DetachFromDoc(0); }},
        {"detached leaf", [](UndoItemsTest* t) { t->Node(3)->DetachFromDoc(0); }},
        {"attached node", [](UndoItemsTest* t) { t->Node(4)->AttachChild(new DNODE, 'd'); }},
        {"selection",
         [](UndoItemsTest* t) {
             // No record call stands here, yet undo must bring back both the selection and the
             // mode, although the mode is a plain member set directly.
             t->Node(2)->SetSelected(TRUE);
             t->Node(4)->SetSelected(TRUE);
             GetCurrentKgenDoc()->m_selectionMode = 3;
         }},
        {"cursor",
         [](UndoItemsTest* t) {
             record_cursor();
             GetCurrentKgenDoc()->SetCurrentObject(t->Node(3));
         }},
        {"preset", [](UndoItemsTest* t) { PRESETS_DOC::SelectPreset(t->presets, 7); }},
        {"channel swap", [](UndoItemsTest*) { GetChannelManager()->SwapChannels(); }},
        {"view", [](UndoItemsTest*) {
             // Worked out from the view's state at each run. Undo restores that state, so the redo
             // turns the view the same way as the first run did.
             int show = !view_shown(5);  // the record keeps what the command does
             record_toolbar(5, show);
             if (show)
                 cmd_view_show(5, 0, CHANNEL_ANY, 0, 1);
             else
                 cmd_view_hide(5, 0, CHANNEL_ANY, 0);
         }},
        {"active document",
         [](UndoItemsTest* t) {
             record_active_doc(GetCurrentKgenDoc());
             SetCurrentKgenDoc(t->program);
         }},
        // The last document of a type is kept when its window closes, so these work on a second.
        {"document made", [](UndoItemsTest*) { GetDocManager()->CreateDoc(6, 0, CHANNEL_A, FALSE); }},
        {"document closed", [](UndoItemsTest*) { cmd_file_close(6, 2, CHANNEL_ANY, 0); },
         [](UndoItemsTest*) { GetDocManager()->CreateDoc(6, 0, CHANNEL_A, FALSE); }},
        {"background shader where there was none",
         [](UndoItemsTest*) { KGEN_DOC::SetBackgroundShader(GetCurrentKgenDoc(), new KCOLOR(RGBA{0, 0, 255, 255}), 2); }},
        {"background shader",
         [](UndoItemsTest*) { KGEN_DOC::SetBackgroundShader(GetCurrentKgenDoc(), new KCOLOR(RGBA{255, 0, 0, 255}), 0); },
         [](UndoItemsTest*) { KGEN_DOC::SetBackgroundShader(GetCurrentKgenDoc(), new KCOLOR(RGBA{0, 255, 0, 255}), 1); }},
        // The current tab list is what the record keeps: here the one the field took from it.
        {"tab list",
         [](UndoItemsTest*) {
             record_tablist();
             GetCurrentKgenDoc()->GetCurrentField(FALSE)->SetTablist(new TABLIST);
         },
         [](UndoItemsTest*) {
             // Makes the field start with the stops of the current list, so it prints |10|20
             // before the change gives it a new one.
             auto* tabs = new TABLIST;
             tabs->m_stops = {{TAB_LEFT, 10}, {TAB_LEFT, 20}};
             SetCurrentTablist(tabs);
             GetCurrentKgenDoc()->GetCurrentField(FALSE)->SetTablist(GetCurrentTablist());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The framework has already called SetUp once, so the fixture is taken down before it is
        // built again. This way no case sees the documents or undo steps of the one before, and
        // the framework's own TearDown closes the last.
        TearDown();
        SetUp();
        if (c.before)
            c.before(this);
        std::string before = State();
        g_body = [&] { c.change(this); };
        execute_command_text("full_screen");
        g_body = nullptr;
        std::string after = State();
        // Guards the comparisons below: if State() did not show the change, an undo that did
        // nothing would pass as well.
        ASSERT_NE(after, before);
        ASSERT_TRUE(undoer->CanUndo());
        cmd_undo();
        EXPECT_EQ(State(), before);
        // Redo runs the command's text again and knows nothing of the lambda, so the body has to
        // be set a second time. Left empty, the redo would change nothing and the last comparison
        // would fail.
        g_body = [&] { c.change(this); };
        cmd_redo();
        g_body = nullptr;
        EXPECT_EQ(State(), after);
    }
}

// A letter that was the current object comes back as current with its field's cursor offset.
TEST_F(UndoItemsTest, TheCursorComesBackWithItsOffset) {
    auto* field = static_cast<FIELD*>(preview->GetRoot()->GetLastChild());
    auto* letter = new LETTER('a', nullptr, nullptr, 0, 0, 1);
    field->AddLastChild(letter);
    preview->SetCurrentObject(letter);
    field->m_cursorOffset[0] = 0.25;
    // The record is made while the letter is still current and the offset still 0.25. Both are
    // then changed, so undo has to restore the two together.
    g_body = [&] {
        record_cursor();
        preview->SetCurrentObject(field);
        field->m_cursorOffset[0] = 0;
    };
    execute_command_text("full_screen");
    g_body = nullptr;
    ASSERT_TRUE(undoer->CanUndo());
    cmd_undo();
    // Compares pointers: the letter never left the tree, so undo must find that very object and
    // not make another.
    EXPECT_EQ(preview->GetCurrentObject(), letter);
    EXPECT_DOUBLE_EQ(field->m_cursorOffset[0], 0.25);
}

// Opens and finishes the step by hand instead of through a command, so that its records can be
// counted.
TEST_F(UndoItemsTest, RecordsOncePerDocumentAndStep) {
    ASSERT_EQ(undoer->BeginCheckpoint(0, 0), 1);
    record_doc_modified(preview);  // modified state, selection, cursor
    record_doc_modified(preview);
    record_saved_doc(preview);     // the content; modified state already recorded
    record_saved_doc(preview);
    Edit(Node(2), 5);             // the document is saved whole: no node record
    undoer->SetCommandText("records");
    undoer->FinishCheckpoint();
    KPTR<CHECKPOINT> step(undoer->ReadLastCheckpoint());
    ASSERT_TRUE(step);
    // The first call adds three records and its repeat none. The first whole save adds one, its
    // repeat none, and the node edit none: 3 + 0 + 1 + 0 + 0 = 4.
    EXPECT_EQ(step->GetItemCount(), 4);
    // Off, or between commands: nothing is recorded.
    record_doc_modified(program);
    // With undo off, BeginCheckpoint answers 0 and opens no step, so the record call after it must
    // leave nothing to undo.
    undoer->Disable();
    ASSERT_EQ(undoer->BeginCheckpoint(0, 0), 0);
    record_doc_modified(program);
    EXPECT_FALSE(undoer->CanUndo());
}

}  // namespace
