// Drag and drop between windows driven by injected input, and the OLE clipboard over the
// clipboard.
#include <cstring>
#include <string>
#include <vector>

#include "UserTestKit.h"
#include "oledrag.h"
#include "plat/Display.h"
#include "shellapi.h"
#include "plat/Menus.h"

namespace {

using plat::user::ModalKind;
using usertest::Recorder;
using usertest::UserTest;

// In screen coordinates, which is what the injected mouse input takes.
POINT DragCenter(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// ---- COM objects of the tests -------------------------------------------------------------------

template <class I>
class Object : public I {
public:
    // Knows IUnknown and the one interface it was made for. As COM asks, a successful query adds a
    // reference and a refused one leaves null in the caller's pointer.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, Iid())) {
            *ppv = static_cast<I*>(this);
            this->AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }  // the test owns it
    virtual ~Object() = default;
    // The 1 is the test's own reference. A count of 2 thus means one other holder, and back to 1
    // means that everybody else has let go.
    ULONG refs = 1;

private:
    // Has a specialization for each interface used below. An Object of a further interface needs
    // its own, or the program does not link.
    static REFIID Iid();
};
template <>
REFIID Object<IDataObject>::Iid() {
    return IID_IDataObject;
}
template <>
REFIID Object<IDropSource>::Iid() {
    return IID_IDropSource;
}
template <>
REFIID Object<IDropTarget>::Iid() {
    return IID_IDropTarget;
}
template <>
REFIID Object<IEnumFORMATETC>::Iid() {
    return IID_IEnumFORMATETC;
}

// Unlike the other objects here, this one is made with new and handed away, so it deletes itself
// when its last reference goes.
class Formats : public Object<IEnumFORMATETC> {
public:
    explicit Formats(std::vector<FORMATETC> f) : formats(std::move(f)) {}
    // Gives out what is left, up to n, and returns S_OK only when all n were delivered. With two
    // formats and n of 1 that is S_OK, S_OK, then S_FALSE with nothing copied, which ends a
    // reader's loop. The count pointer may be null.
    STDMETHODIMP Next(ULONG n, FORMATETC* out, ULONG* got) override {
        ULONG k = 0;
        while (k < n && at < formats.size())
            out[k++] = formats[at++];
        if (got)
            *got = k;
        return k == n ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG n) override {
        at += n;
        return S_OK;
    }
    STDMETHODIMP Reset() override {
        at = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP_(ULONG) Release() override {
        // The new count is kept in a local because refs no longer exists after the delete.
        ULONG r = --refs;
        if (!r)
            delete this;
        return r;
    }
    std::vector<FORMATETC> formats;
    size_t at = 0;
};

// Offers a registered format as a stream (as the editor's clip lists travel) and CF_TEXT.
class Data : public Object<IDataObject> {
public:
    explicit Data(UINT format, std::string bytes) : format(format), bytes(std::move(bytes)) {}
    STDMETHODIMP GetData(FORMATETC* f, STGMEDIUM* m) override {
        // Clearing the medium also leaves its pUnkForRelease null, so ReleaseStgMedium frees the
        // stream or the memory itself.
        std::memset(m, 0, sizeof *m);
        // The tymed is a set of bits, so a caller may offer several media and still get the
        // stream.
        if (f->cfFormat == format && (f->tymed & TYMED_ISTREAM)) {
            IStream* s = nullptr;
            // TRUE lets the stream free its memory with its last reference. That reference passes
            // to the caller through the medium.
            CreateStreamOnHGlobal(nullptr, TRUE, &s);
            ULONG written;
            // Writing moves the position behind the last byte. A reader that does not go back to
            // the start would get nothing, so the clipboard has to rewind before it hands the
            // bytes on.
            s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
            m->tymed = TYMED_ISTREAM;
            m->pstm = s;  // left at its end, as a cached stream is
            return S_OK;
        }
        if (f->cfFormat == CF_TEXT && (f->tymed & TYMED_HGLOBAL)) {
            m->tymed = TYMED_HGLOBAL;
            // Four letters and the closing zero. The block is movable, so it has to be locked
            // before its address can be used.
            m->hGlobal = GlobalAlloc(GMEM_MOVEABLE, 5);
            std::memcpy(GlobalLock(m->hGlobal), "text", 5);
            GlobalUnlock(m->hGlobal);
            return S_OK;
        }
        return DV_E_FORMATETC;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* f) override {
        // Judges by the format alone; the kind of medium is looked at in GetData.
        return f->cfFormat == format || f->cfFormat == CF_TEXT ? S_OK : DV_E_FORMATETC;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    // The registered format comes first and CF_TEXT second, an order the flush test checks. The
    // enumerator starts with one reference, which becomes the caller's.
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC** out) override {
        *out = new Formats({{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1,
                             TYMED_ISTREAM},
                            {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}});
        return S_OK;
    }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    UINT format;
    std::string bytes;
};

// As the framework's drop source: Escape cancels, letting go of the button drops.
class Source : public Object<IDropSource> {
public:
    // Escape is looked at first, so it cancels whether or not the button is still down. S_OK keeps
    // the drag going.
    STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD keys) override {
        if (escape)
            return DRAGDROP_S_CANCEL;
        return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    // Keeps each effect in turn, so a test can compare the first with the last. The return value
    // leaves the choice of cursor to the system.
    STDMETHODIMP GiveFeedback(DWORD effect) override {
        feedback.push_back(effect);
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }
    std::vector<DWORD> feedback;
};

// Moves without Ctrl, copies with it, as the editor's tracks do; or refuses everything.
class Target : public Object<IDropTarget> {
public:
    // Whether the data suits is decided once, on entering, and DragOver and Drop go by that
    // answer. Every callback adds its letter to calls, so a whole drag reads as a word such as
    // "EOD". The effect comes in as what the source allows and goes out as what the target picks.
    STDMETHODIMP DragEnter(IDataObject* data, DWORD keys, POINTL, DWORD* effect) override {
        calls += "E";
        FORMATETC f{static_cast<CLIPFORMAT>(wanted), nullptr, DVASPECT_CONTENT, -1,
                    TYMED_ISTREAM};
        accepts = data->QueryGetData(&f) == S_OK;
        *effect = Choose(keys, *effect);
        return S_OK;
    }
    STDMETHODIMP DragOver(DWORD keys, POINTL, DWORD* effect) override {
        calls += "O";
        *effect = Choose(keys, *effect);
        return S_OK;
    }
    STDMETHODIMP DragLeave() override {
        calls += "L";
        return S_OK;
    }
    STDMETHODIMP Drop(IDataObject*, DWORD keys, POINTL pt, DWORD* effect) override {
        calls += "D";
        dropKeys = keys;
        dropAt = POINT{pt.x, pt.y};
        *effect = Choose(keys, *effect);
        return S_OK;
    }
    // The choice is masked with what the source allows. With copy (1) and move (2) allowed, Ctrl
    // gives 1 & 3 = 1 and no Ctrl gives 2 & 3 = 2. If only copy were allowed, a drag without Ctrl
    // would give 2 & 1 = 0, no effect.
    DWORD Choose(DWORD keys, DWORD allowed) const {
        if (refuse || !accepts)
            return DROPEFFECT_NONE;
        return ((keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE) & allowed;
    }
    UINT wanted = 0;
    bool accepts = false;
    bool refuse = false;
    std::string calls;
    DWORD dropKeys = 0;
    POINT dropAt{};
};

// ---- drag and drop ------------------------------------------------------------------------------

class DragDropTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        plat::menus::ResetMenuTesting();
        SetDoubleClickTime(1);  // clicks of one test never pair with the last test's
        OleInitialize(nullptr);
        // The data and the target must use the same format number, or the target would turn every
        // drag down.
        format_ = RegisterClipboardFormatA("ZandorMovieClipList");
        data_ = new Data(format_, "clips");
        target_.wanted = format_;
        // The drag starts inside the window's own button handler, so DoDragDrop runs its loop
        // within the message pump that delivered the press. Whatever happens during the drag has
        // to come from the modal idle hook.
        from_.handler = [this](HWND, UINT m, WPARAM, LPARAM, bool*) -> LRESULT {
            if (m == WM_LBUTTONDOWN) {
                result_ = DoDragDrop(data_, &source_, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect_);
                ran_ = true;
            }
            return 0;
        };
        // This window ends at 110 across and the next begins at 200, so they do not overlap and a
        // drag has to leave one to reach the other. The child covers 210 to 250 across and 20 to
        // 60 down on the screen.
        a_ = Make(&from_, Class("DragFrom"), WS_POPUP | WS_VISIBLE, 10, 10, 100, 100);
        b_ = Make(&to_, Class("DragTo"), WS_POPUP | WS_VISIBLE, 200, 10, 150, 150);
        child_ = Make(&kid_, Class("DragKid"), WS_CHILD | WS_VISIBLE, 10, 10, 40, 40, b_);
        ASSERT_EQ(RegisterDragDrop(b_, &target_), S_OK);
        SetForegroundWindow(a_);
        plat::user::PumpUntilIdle();
    }
    void TearDown() override {
        // No button stays down for the tests that follow.
        plat::user::InjectMouseButton(0, false, 0, 0);
        plat::user::PumpUntilIdle();
        // Revoked while the window still exists, before the base class tears down.
        RevokeDragDrop(b_);
        plat::menus::ResetMenuTesting();
        UserTest::TearDown();
        OleUninitialize();
        // Deleted last, since its Release never deletes it and a reference may still be given back
        // while OLE shuts down.
        delete data_;
    }
    // Runs one step per idle moment of a drag and ignores other modal loops. It posts nothing to
    // wake the loop again, so a step that is to be followed by another has to inject input. It
    // does not reset next_ either; a test that drags twice does that itself.
    void Script(std::vector<std::function<void()>> steps) {
        steps_ = std::move(steps);
        plat::user::SetModalIdleHook([this](ModalKind kind, HWND) {
            if (kind == ModalKind::DragDrop && next_ < steps_.size())
                steps_[next_++]();
        });
    }
    // Returns once the drag is over, because the pump delivers the press and the handler comes
    // back only when DoDragDrop does. The tests can read result_ and effect_ right after it.
    void Press() {
        POINT p = DragCenter(a_);
        plat::user::InjectMouseMove(p.x, p.y);
        plat::user::InjectMouseButton(0, true, p.x, p.y);
        plat::user::PumpUntilIdle();
    }
    static void MoveTo(POINT p) { plat::user::InjectMouseMove(p.x, p.y); }
    static void Release(POINT p) { plat::user::InjectMouseButton(0, false, p.x, p.y); }

    UINT format_ = 0;
    Data* data_ = nullptr;
    Source source_;
    Target target_;
    Recorder from_, to_, kid_;
    HWND a_ = nullptr, b_ = nullptr, child_ = nullptr;
    // This and the effect below start with values that no test expects, so a drag that never wrote
    // them cannot pass.
    HRESULT result_ = E_FAIL;
    DWORD effect_ = 0xDEAD;
    bool ran_ = false;
    std::vector<std::function<void()>> steps_;
    size_t next_ = 0;
};

TEST_F(DragDropTest, ADragDropsIntoAnotherWindowAsAMove) {
    POINT over = DragCenter(b_);
    over.x += 40;  // off the child window
    // Moves waiting together arrive as one: a step each.
    Script({[&] { MoveTo(POINT{over.x - 5, over.y}); },
            [&] {
                MoveTo(over);
                Release(over);
            }});
    // The first step's move enters the target (E), the second step's move passes over it (O) and
    // letting go drops (D), hence "EOD".
    Press();
    ASSERT_TRUE(ran_);
    EXPECT_EQ(result_, DRAGDROP_S_DROP);
    EXPECT_EQ(effect_, static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_EQ(target_.calls, "EOD");
    EXPECT_TRUE(target_.accepts);
    EXPECT_EQ(target_.dropAt.x, over.x);
    // The button is already up when the drop arrives, so its flag must be missing from the keys.
    EXPECT_EQ(target_.dropKeys & MK_LBUTTON, 0u);
    // Nothing under the start, then the move effect over the target.
    ASSERT_GE(source_.feedback.size(), 2u);
    // The drag begins over the source window, which has no target registered.
    EXPECT_EQ(source_.feedback.front(), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(source_.feedback.back(), static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DragDropTest, HoldingControlCopiesAndTheChildsParentTakesTheDrop) {
    POINT overChild = DragCenter(child_);
    // All in one step, so the order matters: Ctrl goes down before the button is let go, which
    // makes the drop see it, and comes up afterwards so that it does not stay held.
    Script({[&] {
        MoveTo(overChild);
        plat::user::InjectKey(VK_CONTROL, true);
        Release(overChild);
        plat::user::InjectKey(VK_CONTROL, false);
    }});
    Press();
    EXPECT_EQ(result_, DRAGDROP_S_DROP);
    EXPECT_EQ(effect_, static_cast<DWORD>(DROPEFFECT_COPY));
    // Only the last call is checked, as the number of DragOver calls before the drop is not the
    // point here.
    EXPECT_EQ(target_.calls.back(), 'D');
    EXPECT_EQ(target_.dropKeys & MK_CONTROL, static_cast<DWORD>(MK_CONTROL));
}

TEST_F(DragDropTest, EscapeCancelsAndTheTargetIsLeft) {
    Script({[&] { MoveTo(DragCenter(b_)); }, [] { plat::user::InjectKeyPress(VK_ESCAPE); }});
    Press();
    EXPECT_EQ(result_, DRAGDROP_S_CANCEL);
    EXPECT_EQ(effect_, static_cast<DWORD>(DROPEFFECT_NONE));
    // Entered, then left: a cancelled drag tells the target to clean up and never drops.
    EXPECT_EQ(target_.calls, "EL");
}

TEST_F(DragDropTest, ARefusingTargetGetsNoDropAndNothingAnsweringCancels) {
    target_.refuse = true;
    Script({[&] {
        MoveTo(DragCenter(b_));
        Release(DragCenter(b_));
    }});
    Press();
    // The result says how the source ended the drag, by letting go, and not that anything was
    // taken. The target gets a leave in place of the drop, and the effect is none.
    EXPECT_EQ(result_, DRAGDROP_S_DROP);
    EXPECT_EQ(effect_, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(target_.calls, "EL");

    // The button stays down and nothing moves again: the drag ends as with Escape.
    target_.refuse = false;
    target_.calls.clear();
    ran_ = false;
    next_ = 0;
    // With no steps left the hook does nothing, so no input follows the press.
    steps_.clear();
    Press();
    ASSERT_TRUE(ran_);
    EXPECT_EQ(result_, DRAGDROP_S_CANCEL);
    // The top bit of the key state marks a key as down, which makes the signed value negative.
    EXPECT_LT(GetKeyState(VK_LBUTTON), 0);  // still held: the tear-down lets go
}

TEST_F(DragDropTest, TargetsAreRegisteredOncePerWindow) {
    Target other;
    EXPECT_EQ(RegisterDragDrop(b_, &other), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(RegisterDragDrop(reinterpret_cast<HWND>(0x4321), &other), DRAGDROP_E_INVALIDHWND);
    EXPECT_EQ(RegisterDragDrop(a_, nullptr), E_INVALIDARG);
    // The test's own reference and the one of the successful registration.
    EXPECT_EQ(target_.refs, 2u);  // held while registered
    EXPECT_EQ(RevokeDragDrop(b_), S_OK);
    EXPECT_EQ(target_.refs, 1u);
    EXPECT_EQ(RevokeDragDrop(b_), DRAGDROP_E_NOTREGISTERED);
    // A window that goes without revoking lets go of its target.
    EXPECT_EQ(RegisterDragDrop(a_, &other), S_OK);
    DestroyWindow(a_);
    // A window whose target was revoked can be registered anew.
    EXPECT_EQ(RegisterDragDrop(b_, &target_), S_OK);
    EXPECT_EQ(other.refs, 1u);
    DWORD effect;
    EXPECT_EQ(DoDragDrop(nullptr, &source_, DROPEFFECT_COPY, &effect), E_INVALIDARG);
}

// ---- the OLE clipboard --------------------------------------------------------------------------

class ClipboardOleTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        OleInitialize(nullptr);
        format_ = RegisterClipboardFormatA("ZandorLibraryClipList");
        w_ = Make(&r_, Class("OleClipWnd"), WS_OVERLAPPEDWINDOW, 0, 0, 50, 50);
    }
    void TearDown() override {
        UserTest::TearDown();
        OleUninitialize();
    }
    // Reads on from the stream's current position without seeking, so a stream that arrives at its
    // end would give an empty string. Read may report success at the end too, which is why a count
    // of zero also stops the loop.
    static std::string ReadStream(IStream* s) {
        std::string out;
        char buf[64];
        ULONG got = 0;
        while (SUCCEEDED(s->Read(buf, sizeof buf, &got)) && got)
            out.append(buf, got);
        return out;
    }
    UINT format_ = 0;
    Recorder r_;
    HWND w_ = nullptr;
};

TEST_F(ClipboardOleTest, ADataObjectOnTheClipboardIsReadByFormatAndGoesWhenReplaced) {
    // The length is given because the text holds a zero byte: 5 + 1 + 4 = 10. Without it the
    // string would stop after "album".
    Data data(format_, std::string("album\0list", 10));
    ASSERT_EQ(OleSetClipboard(&data), S_OK);
    EXPECT_EQ(OleIsCurrentClipboard(&data), S_OK);
    EXPECT_GT(data.refs, 1u);
    EXPECT_TRUE(IsClipboardFormatAvailable(format_));
    ASSERT_TRUE(OpenClipboard(w_));
    HANDLE h = GetClipboardData(format_);
    ASSERT_NE(h, nullptr);
    // Built from the block's size and not up to the first zero, so the bytes behind the zero are
    // compared too and the block must be exactly 10 bytes long.
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(h)), GlobalSize(h)),
              std::string("album\0list", 10));  // the whole stream, from its start
    GlobalUnlock(h);
    CloseClipboard();
    IDataObject* got = nullptr;
    ASSERT_EQ(OleGetClipboard(&got), S_OK);
    // While the object is on the clipboard, the same process gets back that very object and not a
    // copy, with a reference of its own to release.
    EXPECT_EQ(got, &data);
    got->Release();

    // Another window empties the clipboard: the object is let go.
    ASSERT_TRUE(OpenClipboard(w_));
    EmptyClipboard();
    CloseClipboard();
    // Back to the test's own reference. The object is a local, so the clipboard must not hold it
    // past the end of the test.
    EXPECT_EQ(data.refs, 1u);
    EXPECT_EQ(OleIsCurrentClipboard(&data), S_FALSE);
}

TEST_F(ClipboardOleTest, FlushingKeepsTheDataAndTheClipboardObjectGivesStreams) {
    Data data(format_, "clip list bytes");
    ASSERT_EQ(OleSetClipboard(&data), S_OK);
    // Flushing takes the bytes out of the object and lets go of it; what OleGetClipboard gives
    // from here on is another object that serves the stored bytes.
    ASSERT_EQ(OleFlushClipboard(), S_OK);
    EXPECT_EQ(data.refs, 1u);
    EXPECT_EQ(OleIsCurrentClipboard(&data), S_FALSE);
    IDataObject* clip = nullptr;
    ASSERT_EQ(OleGetClipboard(&clip), S_OK);
    ASSERT_NE(clip, nullptr);
    EXPECT_NE(clip, static_cast<IDataObject*>(&data));
    FORMATETC f{static_cast<CLIPFORMAT>(format_), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
    EXPECT_EQ(clip->QueryGetData(&f), S_OK);
    STGMEDIUM m{};
    ASSERT_EQ(clip->GetData(&f, &m), S_OK);
    ASSERT_EQ(m.tymed, static_cast<DWORD>(TYMED_ISTREAM));
    // The source left its stream at the end, yet all the bytes arrive, so the clipboard's stream
    // begins at its start.
    EXPECT_EQ(ReadStream(m.pstm), "clip list bytes");
    ReleaseStgMedium(&m);
    FORMATETC text{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    ASSERT_EQ(clip->GetData(&text, &m), S_OK);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(m.hGlobal)), "text");
    GlobalUnlock(m.hGlobal);
    ReleaseStgMedium(&m);
    FORMATETC missing{CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(clip->QueryGetData(&missing), DV_E_FORMATETC);
    IEnumFORMATETC* formats = nullptr;
    ASSERT_EQ(clip->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    std::vector<CLIPFORMAT> listed;
    FORMATETC one;
    // Asks for one format at a time, which allows the null count; S_FALSE at the end stops the
    // loop.
    while (formats->Next(1, &one, nullptr) == S_OK)
        listed.push_back(one.cfFormat);
    formats->Release();
    // More formats may follow, so only the first two are fixed, in the order the data object
    // listed them.
    ASSERT_GE(listed.size(), 2u);
    EXPECT_EQ(listed[0], format_);
    EXPECT_EQ(listed[1], CF_TEXT);
    clip->Release();
}

TEST_F(ClipboardOleTest, AnotherProcessReadsTheStreamOfADataObject) {
    Data data(format_, "shared clips");
    ASSERT_EQ(OleSetClipboard(&data), S_OK);
    // Copied to a local so that the lambda captures the number and not the test object.
    UINT format = format_;
    // The child's exit code tells where it failed: 1 for no clipboard object, 2 for no stream, 3
    // for the wrong bytes.
    int child = kavlo::test::RunInChildProcess([format] {
        OleInitialize(nullptr);
        IDataObject* clip = nullptr;
        if (OleGetClipboard(&clip) != S_OK || !clip)
            return 1;
        FORMATETC f{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1,
                    TYMED_ISTREAM};
        STGMEDIUM m{};
        if (clip->GetData(&f, &m) != S_OK)
            return 2;
        std::string got = ReadStream(m.pstm);
        ReleaseStgMedium(&m);
        clip->Release();
        return got == "shared clips" ? 0 : 3;
    });
    EXPECT_EQ(child, 0);
    // Empties the clipboard before the local data object goes out of scope.
    OleSetClipboard(nullptr);
    EXPECT_EQ(data.refs, 1u);
}

// Two files dropped from the desktop, as the display hands a drop over: the window under the point
// that accepts files (here the parent of the child under it) receives one WM_DROPFILES whose handle
// names both files in the machine's form and carries the point in its client coordinates.
TEST_F(UserTest, FilesDroppedFromTheDesktopReachTheWindowThatAcceptsThem) {
    Recorder top, child;
    std::vector<std::string> names;
    POINT at{-1, -1};
    BOOL inClient = FALSE;
    UINT wanted = 0;
    top.handler = [&](HWND, UINT msg, WPARAM wParam, LPARAM, bool* handled) -> LRESULT {
        if (msg != WM_DROPFILES)
            return 0;
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        // This index asks for the number of files instead of a name.
        const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; i++) {
            char name[MAX_PATH];
            // Without a buffer the call returns the length of the name, not counting the closing
            // zero, and the call that copies must return the same number.
            wanted = DragQueryFileA(drop, i, nullptr, 0);
            EXPECT_EQ(DragQueryFileA(drop, i, name, MAX_PATH), wanted);
            names.emplace_back(name);
        }
        char shortName[4];
        // Four bytes hold three characters and the closing zero, so the first name is cut to "C:\"
        // and 3 is returned.
        EXPECT_EQ(DragQueryFileA(drop, 0, shortName, sizeof shortName), 3u);
        EXPECT_STREQ(shortName, "C:\\");
        EXPECT_EQ(DragQueryFileA(drop, count, shortName, sizeof shortName), 0u);
        // Has to come before DragFinish, which frees what the handle stands for.
        inClient = DragQueryPoint(drop, &at);
        DragFinish(drop);
        *handled = true;
        return 0;
    };
    HWND frame = Make(&top, Class("DropTop"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 300, 200);
    HWND inner = Make(&child, Class("DropChild"), WS_CHILD | WS_VISIBLE, 10, 10, 100, 80, frame);
    ASSERT_TRUE(frame && inner);
    auto* sink = plat::display::GetInputSink();
    ASSERT_TRUE(sink);
    const std::string first = root_.Linux("drive_c/one title.ttl"), second = root_.Linux("drive_c/two.ttl");
    // Given in the child's client area and turned into screen coordinates below. The child sits at
    // (10, 10) in the frame, so the frame should be told (30, 35).
    POINT client{20, 25};
    ClientToScreen(inner, &client);
    // Nothing accepts files yet: the drop goes nowhere.
    sink->FilesDropped({first, second}, client.x, client.y);
    plat::user::PumpUntilIdle();
    EXPECT_FALSE(top.Has(WM_DROPFILES));
    DragAcceptFiles(frame, TRUE);
    // A file outside the machine's drives has no name there and is left out.
    sink->FilesDropped({first, "/nowhere/else.ttl", second}, client.x, client.y);
    plat::user::PumpUntilIdle();
    // Three paths went in, but they make one message, and it goes to the frame although the point
    // is over the child.
    EXPECT_EQ(top.Count(WM_DROPFILES), 1);
    EXPECT_FALSE(child.Has(WM_DROPFILES));
    EXPECT_EQ(names, (std::vector<std::string>{"C:\\one title.ttl", "C:\\two.ttl"}));
    POINT expected = client;
    ScreenToClient(frame, &expected);
    EXPECT_EQ(at.x, expected.x);
    EXPECT_EQ(at.y, expected.y);
    EXPECT_TRUE(inClient);
    // Only files outside: no message at all.
    sink->FilesDropped({"/nowhere/else.ttl"}, client.x, client.y);
    plat::user::PumpUntilIdle();
    // Still the one message from before.
    EXPECT_EQ(top.Count(WM_DROPFILES), 1);
    DragAcceptFiles(frame, FALSE);
    // Accepting files is kept as an extended style of the window, and turning it off clears the
    // bit.
    EXPECT_FALSE(GetWindowLongA(frame, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

}  // namespace
