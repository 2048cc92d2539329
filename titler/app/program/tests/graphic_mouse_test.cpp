// The mouse in the title's view of the running program, driven by button and move messages on the
// held clock, with the macro recorder's text as the oracle: presses that place the cursor or pick a
// layer, text-selection drags, double and triple clicks, handle drags and Esc, activation clicks,
// drags out of a rolling title; also the caret and the style font's keyboard ahead of the keys.
#include "title_screen_kit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/CARET.h"
#include "app/FONT_TOOLBAR.h"
#include "app/INSYNC.h"
#include "app/MOUSE_CURSOR.h"
#include "app/STYLE_DOC.h"
#include "imaging/FBUF.h"
#include "imaging/TFORM.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KStrings.h"
#include "plat/Clock.h"
#include "plat/Display.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_FRAME.h"
#include "render/KGEN_VIEW.h"
#include "render/LOOK.h"
#include "render/TEXTURE.h"
#include "scene/FACE.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LAYER.h"
#include "scene/LETTER.h"
#include "scene/MARKER_SET.h"
#include "scene/MA_HANDLE.h"
#include "scene/TYPEFACE.h"

using namespace program_kit;

namespace {

std::vector<std::string> g_recorded;

class GraphicMouse : public TitleScreenTest {
protected:
    void SetUp() override {
        ShowProgramTitle();
        if (IsSkipped() || HasFatalFailure())
            return;
        set_macro_recorder(TRUE, [](const char* text) { g_recorded.emplace_back(text); });
    }
    void TearDown() override {
        set_macro_recorder(FALSE, nullptr);
        g_recorded.clear();
        TitleScreenTest::TearDown();
    }
    // A field away from the canvas edges with letters large enough to point at, holding text.
    void Field(const char* text) {
        const WRECT& c = CANVAS::Current();
        const double h = c.Height(), w = c.Width();
        char command[200];
        snprintf(command, sizeof command, "field (fbox %g %g %g %g)", c.top - 0.2 * h, c.bottom + 0.2 * h,
                 c.left + 0.15 * w, c.right - 0.15 * w);
        ASSERT_EQ(Run(command), "");
        // Letters of a sixth of the canvas, whatever size the start left the style's font.
        if (FONT* font = GetStyleDoc() ? GetStyleDoc()->GetFont() : nullptr)
            font->m_size = h / 6;
        ASSERT_EQ(Run((std::string("type \"") + text + "\"").c_str()), "");
    }
    // A red rectangle left of the canvas centre.
    void Rectangle() {
        const WRECT& c = CANVAS::Current();
        char command[200];
        snprintf(command, sizeof command, "rectangle (fbox %g %g %g %g) (look (face (rgb 100 20 20)))", Y(0.15), Y(-0.15),
                 X(-0.3), X(-0.05));
        ASSERT_EQ(Run(command), "");
    }
    // The rectangle selected by a click inside it (the click's recording kept): its box before any
    // drag and the middle of its handle's top-right grip.
    void SelectRectangle() {
        Rectangle();
        Settle();
        rectangle = Layer(1);
        ASSERT_TRUE(rectangle);
        rectangle->GetWorldLayoutBox(before);
        Recorded();
        const POINT inside = Pixel(D2POINT{X(-0.2), Y(0)});
        Send(WM_LBUTTONDOWN, inside, MK_LBUTTON);
        Send(WM_LBUTTONUP, inside);
        clickRecorded = Recorded();
        Settle();
        MA_HANDLE* handle = view->GetActiveHandle();
        ASSERT_TRUE(handle);
        const RECT grip = handle->m_grips[MA_HANDLE::kTopRight];
        topRight = POINT{(grip.left + grip.right) / 2, (grip.top + grip.bottom) / 2};
    }
    LAYER* rectangle = nullptr;
    WRECT before;
    POINT topRight{};
    std::string clickRecorded;
    // Canvas points as fractions of its size from its centre.
    static double X(double f) { return CANVAS::Current().Center().x + f * CANVAS::Current().Width(); }
    static double Y(double f) { return CANVAS::Current().Center().y + f * CANVAS::Current().Height(); }
    // The recorded commands since the last call, each cut to its name and first words.
    std::string Recorded() {
        std::string all;
        for (const std::string& t : g_recorded)
            all += (all.empty() ? "" : " / ") + t;
        g_recorded.clear();
        return all;
    }
    POINT Pixel(const D2POINT& world) const {
        D2POINT p = world;
        p.Transform(view->GetViewMatrix());
        return POINT{static_cast<int>(p.x + 0.5), static_cast<int>(p.y + 0.5)};
    }
    POINT LetterPixel(LETTER* letter, double along = 0.5) {
        // The letter's layout box through its own matrix and its field's, as hit testing sees it.
        D4MATRIX world = letter->GetMatrix(), outer;
        letter->GetField()->GetWorldMatrix(outer);
        world.Multiply(outer);
        WRECT box = letter->GetLayoutBox();
        box.Transform(world);
        return Pixel(D2POINT{box.left + along * (box.right - box.left), (box.top + box.bottom) / 2});
    }
    void Send(UINT message, POINT p, UINT flags = 0) {
        view->SendMessage(message, flags, MAKELPARAM(p.x, p.y));
    }
    // Press, moves through the points, release at the last.
    void Drag(POINT from, std::initializer_list<POINT> through, UINT flags = 0) {
        Send(WM_LBUTTONDOWN, from, flags | MK_LBUTTON);
        POINT last = from;
        for (POINT p : through)
            Send(WM_MOUSEMOVE, last = p, flags | MK_LBUTTON);
        Send(WM_LBUTTONUP, last, flags);
    }
    LETTER* NthLetter(int n) {
        FIELD* field = doc->GetCurrentField(0);
        LETTER* l = field ? field->GetFirstLetter(FALSE) : nullptr;
        for (int i = 0; l && i < n; i++)
            l = l->Next();
        return l;
    }
    std::string Selected() {
        const std::wstring text = doc->GetSelectedText(nullptr, nullptr, 0);
        return std::string(text.begin(), text.end());
    }
    // A key as the user presses it on the view, with the modifiers held down; with Alt it comes as
    // a system key.
    void Key(UINT key, std::initializer_list<BYTE> held = {}) {
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        bool alt = false;
        for (BYTE k : held) {
            keys[k] = 0x80;
            alt |= k == VK_MENU;
        }
        ::SetKeyboardState(keys);
        view->SendMessage(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 1 | (alt ? 1 << 29 : 0));
        for (BYTE k : held)
            keys[k] = 0;
        ::SetKeyboardState(keys);
    }
    void Type(const char* text) {
        for (const char* c = text; *c; c++) {
            if (*c == '\n')
                Key(VK_RETURN);
            else
                view->SendMessage(WM_CHAR, static_cast<WPARAM>(*c), 1);
        }
    }
    // The first letter of the current field with the code, from the given one on.
    LETTER* Find(char code, LETTER* from = nullptr) {
        LETTER* l = from ? from : NthLetter(0);
        while (l && l->GetCode() != static_cast<unsigned>(code))
            l = l->Next();
        return l;
    }
    // After a click on the empty title left of its middle, the lines typed, the word made bold,
    // italic and underlined with the font bar's buttons and the selection cleared again.
    void StyledTitle(const char* text, const char* word) {
        const POINT click = Pixel(D2POINT{X(-0.2), Y(0.1)});
        Send(WM_LBUTTONDOWN, click, MK_LBUTTON);
        Send(WM_LBUTTONUP, click);
        Type(text);
        Settle();
        const std::string all(text);
        const size_t at = all.find(word);
        ASSERT_NE(at, std::string::npos);
        // Before the text, the newlines down to the click's row and the tab position across to it.
        LETTER* first = Find(text[0]);
        ASSERT_TRUE(first && first->Prev() && first->Prev()->GetCode() == 11);
        LETTER* from = first;
        for (size_t i = 0; i < at; i++)
            from = from->Next();
        LETTER* to = from;
        for (size_t i = 1; i < strlen(word); i++)
            to = to->Next();
        ASSERT_TRUE(to->Next());
        Drag(LetterPixel(from, 0.2), {LetterPixel(to), LetterPixel(to->Next(), 0.1)});
        ASSERT_EQ(Selected(), word);
        for (UINT command : {CMD_BOLD, CMD_ITALIC, CMD_UNDERLINE})
            Frame()->SendMessage(WM_COMMAND, command);
        Key(VK_ESCAPE);
        Settle();
        ASSERT_FALSE(doc->HasSelection());
    }
    // Where each letter of the current field stands in the world, its row and the field's text.
    struct Place {
        LETTER* letter;
        D2POINT at;
        int row;
    };
    struct Title {
        std::vector<Place> places;
        std::string text;
    };
    Title Now() {
        Settle();
        Title t;
        FIELD* field = doc->GetCurrentField(0);
        D4MATRIX outer;
        field->GetWorldMatrix(outer);
        for (LETTER* l = field->GetFirstLetter(FALSE); l; l = l->Next()) {
            D4MATRIX m = l->GetMatrix();
            m.Multiply(outer);
            t.places.push_back({l, D2POINT{m.m30, m.m31}, l->m_row});
        }
        t.text = static_cast<const char*>(doc->GetCurrentFieldText());
        return t;
    }
    // The title after a move against the title before: the same text in the same letters, rows and
    // order; every selected letter that draws moved by the same step, the others stayed. The step.
    D2POINT MovedAsOne(const Title& before, const Title& after) {
        EXPECT_EQ(after.text, before.text);
        D2POINT step{0, 0};
        bool first = true;
        EXPECT_EQ(after.places.size(), before.places.size());
        for (size_t i = 0; i < std::min(before.places.size(), after.places.size()); i++) {
            const Place &b = before.places[i], &a = after.places[i];
            EXPECT_EQ(a.letter, b.letter) << i;
            EXPECT_EQ(a.row, b.row) << i;
            if (b.letter->Is(LF_CONTROL))
                continue;  // draws nothing
            const D2POINT moved{a.at.x - b.at.x, a.at.y - b.at.y};
            const char code = static_cast<char>(b.letter->GetCode());
            if (!b.letter->IsSelected()) {
                EXPECT_NEAR(moved.x, 0, 1e-6) << i << " " << code;
                EXPECT_NEAR(moved.y, 0, 1e-6) << i << " " << code;
            } else if (first) {
                step = moved;
                first = false;
            } else {
                EXPECT_NEAR(moved.x, step.x, 1e-6) << i << " " << code;
                EXPECT_NEAR(moved.y, step.y, 1e-6) << i << " " << code;
            }
        }
        return step;
    }
    LAYER* Layer(int number) {
        for (KNODE* n = doc->GetRoot(); n; n = n->Step('n', FALSE))
            if (auto* layer = dynamic_cast<LAYER*>(n); layer && GetLayerNumberOf(doc, layer) == number)
                return layer;
        return nullptr;
    }
    kavlo::test::HeldClock clock;
};

TEST_F(GraphicMouse, APressPlacesTheCursorAndADragSelectsRecordingOnlyItsEnd) {
    Field("Hello World");
    Settle();
    Recorded();
    LETTER* h = NthLetter(0);
    LETTER* w = NthLetter(6);
    ASSERT_TRUE(h && w && w->GetCode() == 'W');

    // A click: the cursor goes before the letter, nothing is selected.
    Send(WM_LBUTTONDOWN, LetterPixel(w, 0.3), MK_LBUTTON);
    EXPECT_EQ(doc->GetCurrentObject(), w);
    Send(WM_LBUTTONUP, LetterPixel(w, 0.3));
    EXPECT_FALSE(doc->HasSelection());
    EXPECT_EQ(Recorded().rfind("text_cursor", 0), 0u);
    EXPECT_EQ(view->m_pressState, 0);
    EXPECT_EQ(::GetCapture(), nullptr);

    // A drag from H to W: the steps in between run unrecorded, the end is recorded once.
    Drag(LetterPixel(h, 0.3), {LetterPixel(NthLetter(2)), LetterPixel(NthLetter(4)), LetterPixel(w, 0.3)});
    EXPECT_EQ(Selected(), "Hello ");
    const std::string recorded = Recorded();
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), '/'), 1) << recorded;
    EXPECT_EQ(recorded.substr(recorded.size() - 2), " 1") << "the end extends the selection: " << recorded;
    EXPECT_EQ(view->GetTextDragNode(), nullptr);

    // Backwards from W to H: the same letters; the press first drops the old selection.
    Drag(LetterPixel(w, 0.3), {LetterPixel(NthLetter(3)), LetterPixel(h, 0.3)});
    EXPECT_EQ(Selected(), "Hello ");
}

// Keys typed over a word selected by a drag take its place, in insert and in overtype mode; the
// first key records only its character.
TEST_F(GraphicMouse, KeysTypedOverASelectedWordReplaceIt) {
    Field("Hello World");
    Settle();
    Drag(LetterPixel(NthLetter(6), 0.2), {LetterPixel(NthLetter(8)), LetterPixel(NthLetter(11), 0.1)});
    ASSERT_EQ(Selected(), "World");
    Settle();
    Shot("titler_typing_over_selected");
    Recorded();
    Type("Mars");
    EXPECT_EQ(Recorded().rfind("letter M / letter a", 0), 0u);
    EXPECT_FALSE(doc->HasSelection());
    Settle();
    Shot("titler_typed_over_selected");
    std::string text;
    for (LETTER* l = NthLetter(0); l; l = l->Next())
        text.push_back(static_cast<char>(l->GetCode()));
    EXPECT_EQ(text, "Hello Mars\n");
    // Overtyping, a selection is still replaced as a whole by the first key; the next key overtypes
    // the letter after it.
    ASSERT_EQ(Run("insert value=off"), "");
    Drag(LetterPixel(NthLetter(0), 0.2), {LetterPixel(NthLetter(4)), LetterPixel(NthLetter(5), 0.1)});
    ASSERT_EQ(Selected(), "Hello");
    Type("Hi");
    text.clear();
    for (LETTER* l = NthLetter(0); l; l = l->Next())
        text.push_back(static_cast<char>(l->GetCode()));
    EXPECT_EQ(text, "HiMars\n");
}

TEST_F(GraphicMouse, ADoubleClickSelectsTheWordAndAThirdClickSoonAfterTheRow) {
    Field("one two");
    ASSERT_EQ(Run("newline"), "");
    ASSERT_EQ(Run("type \"three\""), "");
    Settle();
    Recorded();
    const POINT t = LetterPixel(NthLetter(5));
    Send(WM_LBUTTONDOWN, t, MK_LBUTTON);
    Send(WM_LBUTTONUP, t);
    Send(WM_LBUTTONDBLCLK, t, MK_LBUTTON);
    Send(WM_LBUTTONUP, t);
    EXPECT_EQ(Selected(), "two");
    EXPECT_NE(view->GetLastDoubleClick(), 0u);
    Recorded();
    Send(WM_LBUTTONDOWN, t, MK_LBUTTON);
    EXPECT_EQ(view->m_pressState, 0) << "a triple click starts no press";
    Send(WM_LBUTTONUP, t);
    EXPECT_EQ(Recorded().rfind("select", 0), 0u);
    EXPECT_EQ(Selected().rfind("one two", 0), 0u);
    EXPECT_EQ(view->GetLastDoubleClick(), 0u);

    // After the double-click time a press is an ordinary one again.
    Send(WM_LBUTTONDOWN, t, MK_LBUTTON);
    Send(WM_LBUTTONUP, t);
    Send(WM_LBUTTONDBLCLK, t, MK_LBUTTON);
    Send(WM_LBUTTONUP, t);
    plat::Clock::Advance(GetDoubleClickTime() + 1);
    Send(WM_LBUTTONDOWN, t, MK_LBUTTON);
    EXPECT_EQ(view->m_pressState, 1);
    Send(WM_LBUTTONUP, t);
}

TEST_F(GraphicMouse, AHandleDragScalesTheLayerAndEscCancelsOne) {
    SelectRectangle();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(clickRecorded.rfind("layer_select", 0), 0u);
    const POINT corner = topRight;

    // Esc during a drag: the drag ends with nothing applied; a second Esc is swallowed.
    Send(WM_LBUTTONDOWN, corner, MK_LBUTTON);
    EXPECT_TRUE(view->m_dragging);
    Send(WM_MOUSEMOVE, POINT{corner.x + 50, corner.y - 30}, MK_LBUTTON);
    view->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(view->m_pressState, 2);
    view->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(view->m_pressState, 2);
    EXPECT_TRUE(doc->HasSelection()) << "the second Esc does not clear the selection";
    Send(WM_MOUSEMOVE, POINT{corner.x + 80, corner.y - 60}, MK_LBUTTON);
    Send(WM_LBUTTONUP, POINT{corner.x + 80, corner.y - 60});
    EXPECT_EQ(Recorded(), "");
    WRECT unchanged;
    rectangle->GetWorldLayoutBox(unchanged);
    EXPECT_DOUBLE_EQ(unchanged.right, before.right);
    EXPECT_EQ(view->m_pressState, 0);
    Settle();

    // The top-right grip dragged out: one size command, pinned at the bottom-left corner.
    MA_HANDLE* handle = view->GetActiveHandle();
    ASSERT_TRUE(handle);
    Drag(corner, {POINT{corner.x + 20, corner.y - 10}, POINT{corner.x + 50, corner.y - 30}});
    EXPECT_EQ(Recorded().rfind("size", 0), 0u);
    Settle();
    WRECT after;
    rectangle->GetWorldLayoutBox(after);
    EXPECT_GT(after.right, before.right + 0.1);
    EXPECT_GT(after.top, before.top + 0.1);
    EXPECT_NEAR(after.left, before.left, 1e-3);
    EXPECT_NEAR(after.bottom, before.bottom, 1e-3);
    EXPECT_FALSE(view->m_dragging);
    Shot("titler_view_handle_dragged");
}

// While the editor holds the title, a handle drag asks first; a refusal changes nothing.
TEST_F(GraphicMouse, AHandleDragRefusedAtTheLinkedEditQuestionChangesNothing) {
    SelectRectangle();
    if (HasFatalFailure())
        return;
    const POINT corner = topRight;
    // A request of the editor served, the title not lent for editing, no edit allowed yet.
    GetInsync()->m_mode = vexalink::kRequestEdit;
    GetInsync()->m_state = 0;
    AnswerBoxes(IDNO);
    Boxes().clear();
    Drag(corner, {POINT{corner.x + 20, corner.y - 10}, POINT{corner.x + 50, corner.y - 30}});
    EXPECT_EQ(Boxes().size(), 1u) << "the question asked once";
    EXPECT_EQ(Recorded(), "");
    Settle();
    WRECT after;
    rectangle->GetWorldLayoutBox(after);
    EXPECT_DOUBLE_EQ(after.right, before.right);
    EXPECT_DOUBLE_EQ(after.top, before.top);
    EXPECT_FALSE(view->m_dragging);
    GetInsync()->m_mode = 0;
}

TEST_F(GraphicMouse, EachDisplayModeTurnsAHandleDragIntoItsCommand) {
    Rectangle();
    Settle();
    const POINT inside = Pixel(D2POINT{X(-0.2), Y(0)});
    Send(WM_LBUTTONDOWN, inside, MK_LBUTTON);
    Send(WM_LBUTTONUP, inside);
    struct Case {
        int mode;
        int grip;  // -1 the body
        const char* command;
        int cursor;  // shown over the grip before the press
    } cases[] = {
        {0, -1, "position", 2004},
        {0, MA_HANDLE::kMiddleRight, "size", 2007},
        {2, -1, "rotate", 2006},
        {2, MA_HANDLE::kTopRight, "skew", 2012},
        // A field scales, and kerns and leads its letters.
        {1, MA_HANDLE::kMiddleRight, "scale", 2007},
        {3, MA_HANDLE::kMiddleRight, "kern", 2002},
        {3, MA_HANDLE::kTopMiddle, "leading", 2003},
    };
    for (const Case& c : cases) {
        if (c.mode == 1 && !dynamic_cast<FIELD*>(doc->GetCurrentObject())) {
            Field("Kern me");
            ASSERT_EQ(Run("layer_select which=layer number=2"), "");
        }
        KGEN_DOC::SetDisplayMode(c.mode);
        doc->SetRedrawLevel(1);
        view->Refresh();
        Settle();
        MA_HANDLE* handle = view->GetActiveHandle();
        ASSERT_TRUE(handle) << c.command;
        POINT at = inside;
        if (c.grip >= 0) {
            ASSERT_FALSE(IsRectEmpty(&handle->m_grips[c.grip])) << c.command;
            const RECT& g = handle->m_grips[c.grip];
            at = POINT{(g.left + g.right) / 2, (g.top + g.bottom) / 2};
        }
        Send(WM_MOUSEMOVE, at, 0);
        ASSERT_TRUE(MOUSE_CURSOR::GetCurrent()) << c.command;
        EXPECT_EQ(MOUSE_CURSOR::GetCurrent()->GetId(), UINT(c.cursor)) << c.command;
        Recorded();
        Drag(at, {POINT{at.x + 15, at.y - 25}, POINT{at.x + 30, at.y - 40}});
        EXPECT_EQ(Recorded().rfind(c.command, 0), 0u) << c.mode << " " << c.grip;
        Settle();
    }
    KGEN_DOC::SetDisplayMode(0);
}

// A rectangle painted with a texture stays upright under the rotate-and-skew handle: a drag of its
// body or of its top-right grip makes no command and leaves it as it was.
TEST_F(GraphicMouse, ATexturedRectangleIsNeitherTurnedNorSlantedByItsHandle) {
    Rectangle();
    Settle();
    LAYER* shape = Layer(1);
    ASSERT_TRUE(shape);
    KPTR<FBUF> picture = new FBUF(160, 120);
    picture->Fill(0xFF2040C0u);
    KPTR<LOOK> textured(new LOOK);
    textured->AddDetail(new FACE(new TEXTURE(picture, nullptr, 100, 1, 1, 0, 0, 0, 1, 0, 0), 0, 0, 10, 1));
    shape->AssignLook(textured);
    shape->Changed();
    const POINT inside = Pixel(D2POINT{X(-0.2), Y(0)});
    Send(WM_LBUTTONDOWN, inside, MK_LBUTTON);
    Send(WM_LBUTTONUP, inside);
    KGEN_DOC::SetDisplayMode(2);
    doc->SetRedrawLevel(1);
    view->Refresh();
    Settle();
    MA_HANDLE* handle = view->GetActiveHandle();
    ASSERT_TRUE(handle);
    const RECT& g = handle->m_grips[MA_HANDLE::kTopRight];
    const POINT grip{(g.left + g.right) / 2, (g.top + g.bottom) / 2};
    for (POINT at : {inside, grip}) {
        Recorded();
        Drag(at, {POINT{at.x + 15, at.y - 25}, POINT{at.x + 30, at.y - 40}});
        EXPECT_EQ(Recorded(), "") << at.x << "," << at.y;
        Settle();
    }
    const TFORM* tform = shape->GetTform(FALSE);
    EXPECT_TRUE(!tform || (tform->values.rz == 0 && tform->values.kxy == 0 && tform->values.kyx == 0));
    Shot("titler_textured_rectangle_upright");
    KGEN_DOC::SetDisplayMode(0);
}

// Text typed after a click on an empty title, then moved lower as the tools give it: a drag over the
// letters selects them and shows the field's box with its handle; a drag inside that box moves the
// field by as much as the pointer moved, and Alt+Down nudges it further down by the step of coarse
// steps.
TEST_F(GraphicMouse, AFieldMovesDownWithADragInsideItsBoxAndWithAltDown) {
    const POINT click = Pixel(D2POINT{X(-0.2), Y(0)});
    Send(WM_LBUTTONDOWN, click, MK_LBUTTON);
    Send(WM_LBUTTONUP, click);
    for (char c : std::string("Hello"))
        view->SendMessage(WM_CHAR, static_cast<WPARAM>(c), 1);
    Settle();
    FIELD* field = doc->GetCurrentField(0);
    ASSERT_TRUE(field);
    LETTER* h = NthLetter(0);
    while (h && h->GetCode() != 'H')
        h = h->Next();
    ASSERT_TRUE(h);
    LETTER* o = h;
    while (o && o->GetCode() != 'o')
        o = o->Next();
    ASSERT_TRUE(o);
    ASSERT_TRUE(o->Next());
    Drag(LetterPixel(h, 0.2), {LetterPixel(h->Next()), LetterPixel(o->Next(), 0.1)});
    Settle();
    EXPECT_EQ(Selected(), "Hello");
    MA_HANDLE* handle = view->GetActiveHandle();
    ASSERT_TRUE(handle) << "the selection shows its box";
    Shot("titler_field_selected");

    // Where the first letter stands on the screen.
    auto middle = [&] { return LetterPixel(h); };
    const POINT before = middle();
    // A press inside the box, between its top and bottom grips.
    const RECT& top = handle->m_grips[MA_HANDLE::kTopMiddle];
    const RECT& bottom = handle->m_grips[MA_HANDLE::kBottomMiddle];
    const POINT inside{(top.left + top.right) / 2, (top.top + bottom.bottom) / 2};
    Recorded();
    Drag(inside, {POINT{inside.x, inside.y + 30}, POINT{inside.x, inside.y + 80}});
    EXPECT_EQ(Recorded().rfind("position", 0), 0u);
    Settle();
    const POINT dragged = middle();
    EXPECT_NEAR(dragged.x, before.x, 1);
    EXPECT_NEAR(dragged.y, before.y + 80, 1) << "the field follows the pointer down";
    Shot("titler_field_dragged_down");

    // Alt+Down with the field still selected: a nudge of the coarse step, down.
    KGEN_DOC::SetCoordinateMode(0);
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_MENU] = 0x80;
    ::SetKeyboardState(keys);
    view->SendMessage(WM_SYSKEYDOWN, VK_DOWN, 1 | (1 << 29));
    keys[VK_MENU] = 0;
    ::SetKeyboardState(keys);
    EXPECT_EQ(Recorded().rfind("position", 0), 0u);
    Settle();
    const POINT nudged = middle();
    EXPECT_EQ(nudged.x, dragged.x);
    EXPECT_GT(nudged.y, dragged.y) << "Alt+Down moves the field down";
}

// Two lines with a styled word, selected by a drag from beside the text (which takes the tab
// position the click put before it) and by one from inside it, moved by a drag inside the box, by
// Alt and the arrows and by typed commands: the letters go together, the text stays as it was.
TEST_F(GraphicMouse, ASelectionMovesAsOneHoweverItIsMoved) {
    StyledTitle("Summer Holiday\nby the sea", "Holiday");
    if (HasFatalFailure())
        return;
    LETTER* s = Find('S');
    LETTER* end = Find('a', Find('e', Find('s')));
    ASSERT_TRUE(s && end && end->Next() && end->Next()->GetCode() == '\n' && !end->Next()->Next());
    const std::string typed = Now().text;
    KGEN_DOC::SetCoordinateMode(1);
    const double width = CANVAS::Current().Width();
    struct Start {
        const char* name;
        double beside;  // pixels left of the first letter; 0: inside it
        const char* selected;
        int way;  // the drag and the commands go right and down, or back left and up
    } starts[] = {{"beside", 25, "\tSummer Holiday\nby the sea", 1}, {"inside", 0, "Summer Holiday\nby the sea", -1}};
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        POINT from = LetterPixel(s, start.beside ? 0 : 0.2);
        from.x -= static_cast<LONG>(start.beside);
        Drag(from, {LetterPixel(s), LetterPixel(end->Next(), 0.1)});
        ASSERT_EQ(Selected(), start.selected);
        Settle();
        Shot((std::string("titler_move_selected_") + start.name).c_str());

        // The box dragged from inside: the letters follow the pointer.
        MA_HANDLE* handle = view->GetActiveHandle();
        ASSERT_TRUE(handle);
        const RECT& top = handle->m_grips[MA_HANDLE::kTopMiddle];
        const RECT& bottom = handle->m_grips[MA_HANDLE::kBottomMiddle];
        const POINT inside{(top.left + top.right) / 2, (top.top + bottom.bottom) / 2};
        Title before = Now();
        const POINT pixelBefore = LetterPixel(s);
        const int w = start.way;
        Drag(inside, {POINT{inside.x + w * 20, inside.y + w * 30}, POINT{inside.x + w * 40, inside.y + w * 60}});
        Title after = Now();
        MovedAsOne(before, after);
        EXPECT_NEAR(LetterPixel(s).x, pixelBefore.x + w * 40, 1) << "the text follows the pointer";
        EXPECT_NEAR(LetterPixel(s).y, pixelBefore.y + w * 60, 1) << "the text follows the pointer";
        Shot((std::string("titler_move_dragged_") + start.name).c_str());

        // Alt and an arrow: a fine step each way.
        for (UINT arrow : {VK_RIGHT, VK_DOWN, VK_LEFT, VK_UP}) {
            before = after;
            Key(arrow, {VK_MENU});
            after = Now();
            const D2POINT step = MovedAsOne(before, after);
            const bool across = arrow == VK_LEFT || arrow == VK_RIGHT;
            EXPECT_GT(std::fabs(across ? step.x : step.y), 0) << arrow;
            EXPECT_NEAR(across ? step.y : step.x, 0, 1e-6) << arrow;
        }

        // Typed commands.
        for (const char* command : {"position", "move", "translate"}) {
            before = after;
            char text[100];
            const D2POINT by{w * 0.01 * width, -w * 0.02 * width};
            snprintf(text, sizeof text, "%s x=%g y=%g", command, by.x, by.y);
            ASSERT_EQ(Run(text), "");
            after = Now();
            const D2POINT step = MovedAsOne(before, after);
            EXPECT_NEAR(step.x, by.x, 1e-6) << command;
            EXPECT_NEAR(step.y, by.y, 1e-6) << command;
        }
        Key(VK_ESCAPE);
    }
    EXPECT_EQ(Now().text, typed);
}

// The title as the user made it: "Summer Holiday" typed after a click on the empty title, "Holiday"
// made bold, italic and underlined, the cursor's row lowered with Alt and the down arrow, the text
// selected by a drag that starts beside it, and the box dragged down from inside: the title goes
// where the pointer went, whole, and nothing is reported on the way.
TEST_F(GraphicMouse, TheStyledTitleDraggedDownFromBesideItsTextGoesDownWhole) {
    std::vector<std::string> traces;
    set_debug_sink([&](const char* text) { traces.emplace_back(text); });
    Boxes().clear();
    StyledTitle("Summer Holiday", "Holiday");
    if (HasFatalFailure())
        return set_debug_sink(nullptr);
    const std::string typed = Now().text;
    Shot("titler_summer_styled");

    // Nothing selected: Alt and the down arrow lower the cursor's row.
    Recorded();
    const Title styled = Now();
    auto* cursor = dynamic_cast<LETTER*>(doc->GetCurrentObject());
    ASSERT_TRUE(cursor);
    for (int i = 0; i < 3; i++)
        Key(VK_DOWN, {VK_MENU});
    EXPECT_EQ(Recorded().rfind("shift_row", 0), 0u);
    const Title lowered = Now();
    auto placeOf = [](const Title& t, LETTER* letter) {
        for (const Place& p : t.places)
            if (p.letter == letter)
                return p.at;
        return D2POINT{0, 0};
    };
    EXPECT_LT(placeOf(lowered, cursor).y, placeOf(styled, cursor).y);
    Shot("titler_summer_lowered");

    // A drag across the text from left of its first letter: the click's tab position comes along.
    LETTER* s = Find('S');
    LETTER* y = Find('y');
    POINT from = LetterPixel(s, 0);
    from.x -= 25;
    Drag(from, {LetterPixel(s), LetterPixel(y->Next(), 0.1)});
    EXPECT_EQ(Selected(), "\tSummer Holiday");
    Settle();
    MA_HANDLE* handle = view->GetActiveHandle();
    ASSERT_TRUE(handle) << "the selection shows its box";
    Shot("titler_summer_selected");

    // Inside the box, down and a little to the right.
    const RECT& top = handle->m_grips[MA_HANDLE::kTopMiddle];
    const RECT& bottom = handle->m_grips[MA_HANDLE::kBottomMiddle];
    const POINT inside{(top.left + top.right) / 2, (top.top + bottom.bottom) / 2};
    const POINT sBefore = LetterPixel(s), yBefore = LetterPixel(y);
    Recorded();
    Drag(inside, {POINT{inside.x + 5, inside.y + 40}, POINT{inside.x + 12, inside.y + 90}});
    EXPECT_EQ(Recorded().rfind("position", 0), 0u);
    const Title dragged = Now();
    MovedAsOne(lowered, dragged);
    EXPECT_EQ(dragged.text, typed);
    for (auto [letter, was] : {std::pair{s, sBefore}, std::pair{y, yBefore}}) {
        EXPECT_NEAR(LetterPixel(letter).x, was.x + 12, 1) << char(letter->GetCode());
        EXPECT_NEAR(LetterPixel(letter).y, was.y + 90, 1) << char(letter->GetCode());
    }
    Shot("titler_summer_dragged");

    set_debug_sink(nullptr);
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0].text;
    std::string all;
    for (const std::string& t : traces)
        all += t;
    EXPECT_EQ(all, "") << "reports on the way";
}

TEST_F(GraphicMouse, HitTestingPrefersLettersPassesLockedLayersAndFindsFieldFrames) {
    Rectangle();
    Field("Ab");
    Settle();
    LAYER* rect = Layer(1);
    ASSERT_TRUE(rect);
    LETTER* a = NthLetter(0);
    ASSERT_TRUE(a);
    WRECT box;
    a->GetWorldLayoutBox(box);
    const D2POINT onA{box.left + 0.3 * (box.right - box.left), (box.top + box.bottom) / 2};
    EXPECT_EQ(doc->HitTestNode(onA, nullptr, nullptr, 1, 0), a);
    EXPECT_EQ(doc->HitTestNode(D2POINT{X(-0.2), Y(0)}, nullptr, nullptr, 1, 0), rect);
    EXPECT_EQ(doc->HitTestNode(D2POINT{X(-0.2), Y(0)}, nullptr, nullptr, 1, 1), nullptr) << "letters only";
    EXPECT_NE(doc->HitTestNode(D2POINT{X(-0.2), Y(0)}, nullptr, nullptr, 0, 0), nullptr) << "the nearest node";
    rect->SetLocked(1);
    EXPECT_EQ(doc->HitTestNode(D2POINT{X(-0.2), Y(0)}, nullptr, nullptr, 1, 0), nullptr);
    // A press on a locked layer places the text cursor instead of selecting the layer.
    Recorded();
    const POINT inside = Pixel(D2POINT{X(-0.2), Y(0)});
    Send(WM_LBUTTONDOWN, inside, MK_LBUTTON);
    Send(WM_LBUTTONUP, inside);
    EXPECT_EQ(Recorded().rfind("text_cursor", 0), 0u);
    rect->SetLocked(0);
}

TEST_F(GraphicMouse, TheClickThatActivatesTheFrameIsEatenUnlessItHitsTheHandle) {
    auto* frame = dynamic_cast<KGEN_FRAME*>(view->GetParentFrame());
    ASSERT_TRUE(frame);
    struct Case {
        int mark;
        int answer;
    } cases[] = {{0, MA_ACTIVATE}, {1, MA_ACTIVATEANDEAT}};
    for (const Case& c : cases) {
        frame->m_activationMark = c.mark;
        view->SendMessage(WM_CHILDACTIVATE);
        EXPECT_EQ(frame->m_activationMark, c.mark == 1 ? 2 : 0);
        EXPECT_EQ(view->SendMessage(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(frame->m_hWnd),
                                    MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
                  c.answer)
            << c.mark;
        EXPECT_EQ(frame->m_activationMark, 0);
        EXPECT_EQ(::GetFocus(), view->m_hWnd);
    }
}

TEST_F(GraphicMouse, TheCaretLivesWhileTheViewHasTheFocusAndStandsAtTheTextCursor) {
    Field("Caret");
    Settle();
    ::SetFocus(nullptr);
    EXPECT_EQ(view->GetCaret(), nullptr);
    POINT at{};
    EXPECT_FALSE(::GetCaretPos(&at));
    view->SetFocus();
    ASSERT_TRUE(view->GetCaret());
    ASSERT_TRUE(::GetCaretPos(&at));
    WRECT box;
    ASSERT_TRUE(view->GetCursorBox(box));
    const POINT cursor = view->CanvasToDevice(D2POINT{box.left, box.top});
    EXPECT_EQ(at.x, cursor.x);
    EXPECT_EQ(at.y, cursor.y);
    ::SetFocus(nullptr);
    EXPECT_EQ(view->GetCaret(), nullptr);
}

TEST_F(GraphicMouse, TheStyleFontsKeyboardTakesATypedCharacterBeforeTheView) {
    ASSERT_EQ(Run("field"), "");
    ASSERT_EQ(Run("text_cursor direction=end"), "");
    FONT* font = GetStyleDoc() ? GetStyleDoc()->GetFont() : nullptr;
    TYPEFACE* face = font ? font->GetFace() : nullptr;
    ASSERT_TRUE(face);
    const int charset = face->m_charset;
    FIELD* field = doc->GetCurrentField(0);
    ASSERT_TRUE(field);
    const int before = field->CountLetters(FALSE);
    // An Arabic keyboard types lam and alef for one key.
    face->m_charset = 178;
    MSG msg{view->m_hWnd, WM_CHAR, 'b', 1, 0, {0, 0}};
    const BOOL taken = view->PreTranslateMessage(&msg);
    face->m_charset = charset;
    EXPECT_TRUE(taken);
    // Lam and alef typed (they join into one letter).
    EXPECT_GT(field->CountLetters(FALSE), before);
    EXPECT_NE(g_recorded.size(), 0u);
    // A key the keyboard leaves alone goes on to the view.
    MSG plain{view->m_hWnd, WM_CHAR, 'x', 1, 0, {0, 0}};
    EXPECT_FALSE(view->PreTranslateMessage(&plain));
}

TEST_F(GraphicMouse, DraggingBelowARollingTitleScrollsItALineAtATime) {
    Field("top");
    for (int i = 0; i < 30; i++) {
        ASSERT_EQ(Run("newline"), "");
        ASSERT_EQ(Run("type \"row\""), "");
    }
    KGEN_DOC::SetScroll(0, 1);
    ASSERT_EQ(Run("text_cursor direction=home"), "");
    Settle();
    view->SyncScroll();
    RECT client;
    view->CWnd::GetClientRect(&client);
    const POINT start = view->GetScrollPositionApplied();
    Drag(LetterPixel(NthLetter(1)), {POINT{40, client.bottom + 5}, POINT{40, client.bottom + 5}});
    Pump();
    view->SyncScroll();
    EXPECT_GT(view->GetScrollPositionApplied().y, start.y) << "scrolled down";
    KGEN_DOC::SetScroll(0, 0);
}

}  // namespace
