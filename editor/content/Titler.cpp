/*
 * Makes, edits, stores and draws titles through a title designer library and shows them on the
 * video box. Composing runs the library on a worker thread while a hidden modal dialog keeps the
 * calling thread's messages flowing; the result goes to a title file whose path is returned. Such
 * a file holds the text, the library's private data and, when there is one, a rendered picture.
 * m_currentPath names the file whose title the library holds, so a rendering loads a file when the
 * path differs. Loading, fetching the title data and rendering share the recursive m_renderLock.
 */
#include "content/Titler.h"

#include <cstring>
#include <vector>

#include "KestorPlus.h"
#include "capture/HardwareManager.h"
#include "content/EditTitleCommand.h"
#include "content/GraphicAlbum.h"
#include "content/GraphicAsset.h"
#include "content/Library.h"
#include "content/Transition.h"
#include "content/NewTitleCommand.h"
#include "model/AssetManager.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/DibScale.h"
#include "model/Movie.h"
#include "shell/FileUtil.h"
#include "shell/MessageLog.h"
#include "shell/PathUtil.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorFrame.h"
#include "shell/ZandorView.h"
#include "views/GraphicAlbumOpenCommand.h"
#include "views/MovieWnd.h"

namespace {

// Buffer of the title files' archives.
constexpr UINT kArchiveBuffer = 4096;
// The longest file name the file system takes, extension included.
constexpr int kMaxFileName = 255;
// Rendered pictures larger than this in either direction are not believed.
constexpr int kMaxRendered = 4096;
// Why a file did not load as a title: it cannot be opened, it is no title file, it is damaged or
// cut short, it was written in another version.
constexpr UINT kCannotOpenText = 50890, kNotATitleText = 50891, kDamagedText = 50892, kOtherVersionText = 50893;

// A library picture as a bitmap over its bytes; FALSE when its header is not that of a packed
// 32-bit picture of the size.
BOOL WrapRendered(BITMAPINFOHEADER* rendered, int width, int height, Dib& out) {
    // Both signs of the height pass, so bottom-up and top-down rows are accepted. An uncompressed
    // 32-bit picture has no colour table, hence the pixels start right behind the header. Nothing
    // is copied here: the bitmap lies over the library's bytes, so callers copy or extract from it
    // at once.
    if (!rendered || rendered->biSize != sizeof(BITMAPINFOHEADER) || rendered->biBitCount != 32 ||
        rendered->biPlanes != 1 || rendered->biCompression != BI_RGB || rendered->biWidth != width ||
        (rendered->biHeight != height && rendered->biHeight != -height))
        return FALSE;
    return out.Attach(reinterpret_cast<BITMAPINFO*>(rendered), rendered + 1);
}

// The frame's window and the main view after a composition.
ZandorFrame* MainFrame() {
    ZandorApp* app = GetApp();
    return app ? dynamic_cast<ZandorFrame*>(app->GetMainFrame()) : NULL;
}

// Names the system keeps for its devices: a title of such a name gets a mark after it.
bool IsReservedName(const CString& name) {
    // What counts is the part before the first dot, without trailing blanks and in any case:
    // "con.txt" and "Com1 .x" are reserved, while "COM10" is not, its stem being five characters
    // long.
    CString stem = name;
    const int dot = stem.Find('.');
    if (dot >= 0)
        stem = stem.Left(dot);
    stem.TrimRight();
    stem.MakeUpper();
    static const char* const kReserved[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
    for (const char* r : kReserved)
        if (stem == r)
            return true;
    return stem.GetLength() == 4 && (stem.Left(3) == "COM" || stem.Left(3) == "LPT") && stem[3] >= '1' &&
           stem[3] <= '9';
}

// The box, opened through the connection manager; null when it cannot be opened.
Kestor* OpenBox() {
    HardwareManager* hardware = GetHardwareManager();
    if (!hardware)
        return NULL;
    Kestor* box = hardware->GetKestorForPanel();
    // The manager can return a box that is not open, so the open flag is checked as well as the
    // pointer.
    return box && hardware->m_bKestorOpen ? box : NULL;
}

}  // namespace

// ---- the off-screen dialog ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(TitlerDlg, CDialog)
    ON_MESSAGE(TitlerDlg::WM_COMPOSED, TitlerDlg::OnComposed)
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

TitlerDlg::TitlerDlg(Titler* titler) : CDialog(static_cast<UINT>(IDD)), m_pTitler(titler), m_bStarted(0), m_nResult(0) {}

// The data exchange MFC makes while initialising the dialog serves as the start signal: the window
// exists by then and can receive WM_COMPOSED. m_bStarted keeps a later exchange from starting a
// second worker.
void TitlerDlg::DoDataExchange(CDataExchange*) {
    if (m_bStarted)
        return;
    m_bStarted = 1;
    SetWindowText(AfxGetAppName());
    // Off the screen and hidden: the dialog only holds the editor modal.
    SetWindowPos(NULL, -1000, -1000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(SW_HIDE);
    if (ZandorFrame* frame = MainFrame())
        frame->EnableFrame(0);
    // Created suspended so that automatic deletion is off before the thread can run to its end.
    // RunComposer waits on the thread's handle and deletes the object itself.
    m_pWorker = AfxBeginThread(ComposeWorker, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (m_pWorker) {
        m_pWorker->m_bAutoDelete = FALSE;
        m_pWorker->ResumeThread();
    } else {
        // Without a worker the end is posted at once; m_nResult is still 0, so the dialog closes
        // with IDCANCEL.
        PostMessage(WM_COMPOSED);
    }
}

UINT TitlerDlg::ComposeWorker(LPVOID param) {
    TitlerDlg* dialog = static_cast<TitlerDlg*>(param);
    Titler* titler = dialog->m_pTitler;
    // Marks this thread as the composing one for the length of Compose. PrepareRendering reads the
    // mark and refuses other threads a change of title meanwhile.
    titler->m_composerThread = ::GetCurrentThreadId();
    dialog->m_nResult = titler->m_pLibrary->Compose();
    titler->m_composerThread = 0;
    // Posted last, so that OnComposed finds the result stored. Posting also leaves the closing of
    // the dialog to the thread that owns it.
    dialog->PostMessage(WM_COMPOSED);
    return 0;
}

LRESULT TitlerDlg::OnComposed(WPARAM, LPARAM) {
    if (ZandorFrame* frame = MainFrame())
        frame->EnableFrame(1);
    EndDialog(m_nResult ? IDOK : IDCANCEL);
    return 0;
}

void TitlerDlg::OnSetFocus(CWnd* old) {
    // The designer's window is where the user works: it comes to the front instead.
    HWND designer = ::FindWindowA("VexaMainClass", NULL);
    if (!designer)
        designer = ::FindWindowA("VexaHiddenClass", NULL);
    // The last active popup is brought forward so that a message box open over the designer gets
    // the focus, not the window it blocks. With no designer window, or a minimised one, the dialog
    // takes the focus as usual.
    if (designer && !::IsIconic(designer)) {
        ::SetForegroundWindow(::GetLastActivePopup(designer));
        return;
    }
    CDialog::OnSetFocus(old);
}

// ---- the titler ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(Titler, CCmdTarget)

BEGIN_MESSAGE_MAP(Titler, CCmdTarget)
    ON_COMMAND(32834, Titler::OnNewTitle)
    ON_UPDATE_COMMAND_UI(32834, Titler::OnUpdateAlways)
    ON_COMMAND(32835, Titler::OnNewOverlayTitle)
    ON_UPDATE_COMMAND_UI(32835, Titler::OnUpdateAlways)
    ON_COMMAND(32836, Titler::OnEditTitle)
    ON_UPDATE_COMMAND_UI(32836, Titler::OnUpdateEditTitle)
    ON_COMMAND(32837, Titler::OnEditTitle)
    ON_UPDATE_COMMAND_UI(32837, Titler::OnUpdateEditTitle)
    ON_COMMAND(32840, Titler::OnInsertPointTitle)
    ON_UPDATE_COMMAND_UI(32840, Titler::OnUpdateInsertPointTitle)
    ON_COMMAND(32838, Titler::OnShowOnTv)
    ON_UPDATE_COMMAND_UI(32838, Titler::OnUpdateShowOnTv)
    ON_COMMAND(32839, Titler::PreviewEffect)
    ON_UPDATE_COMMAND_UI(32839, Titler::OnUpdatePreviewEffect)
END_MESSAGE_MAP()

Titler::Titler()
    : m_pLibrary(NULL),
      m_bSaved(0),
      m_bKeepName(0),
      m_nTvWidth(720),
      m_nTvHeight(480),
      m_nPictureWidth(160),
      m_nPictureHeight(120),
      m_bPictureValid(0),
      m_nContextTrack(-1),
      m_contextPosition(0) {
    ZandorFrame* frame = MainFrame();
    m_pLibrary = new VexaUl(AfxGetAppName(), frame ? frame->GetSafeHwnd() : NULL, this);
    m_pLibrary->SetAspectRatio(4, 3);
    m_pLibrary->SetFileExtension(GetTitleExtension(), GetTitleTypeText());
    // Without settings the sizes of the initialiser list stay: 720 x 480 for the television and
    // 160 x 120 for the picture kept in the file. The library is told the television size after
    // this, so that it gets the final values.
    if (Settings* settings = GetSettings()) {
        m_nTvWidth = settings->GetMixerVideoWidth();
        m_nTvHeight = settings->GetMixerVideoHeight();
        m_nPictureWidth = settings->GetThumbnailWidth();
        m_nPictureHeight = settings->GetThumbnailHeight();
    }
    m_pLibrary->SetTvSize(m_nTvWidth, m_nTvHeight);
}

Titler::~Titler() { delete m_pLibrary; }

Titler* GetTitler() {
    ZandorView* view = ZandorView::Get();
    return view ? view->m_pTitler : NULL;
}

CString Titler::GetTitleExtension() { return LoadResString(50432); }

CString Titler::GetTitleTypeText() const { return LoadResString(50433); }

// ---- title files ---------------------------------------------------------------------------------

int Titler::IsTitleFile(LPCTSTR path) {
    // Just the tag at the start is compared, so a damaged title or one of another schema still
    // counts as a title here; LoadFromFile tells those cases apart. A read error leaves the count
    // at 0 and gives 0.
    if (!path || !*path)
        return 0;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return 0;
    DWORD tag = 0;
    UINT got = 0;
    try {
        got = file.Read(&tag, sizeof tag);
    } catch (CException* e) {
        e->Delete();
    }
    return got == sizeof tag && tag == kTag;
}

void Titler::ReadContents(CArchive& ar, FileContents& contents) {
    // The order mirrors the storing half of Serialize: tag, schema, keep-name flag, picture flag,
    // text, counted private data, then the picture if flagged. A change on one side needs the same
    // change on the other and a new schema number. Errors are thrown, and the values go to a
    // separate object, so a caller's own title survives a failure.
    DWORD tag = 0, schema = 0, pictureFlag = 0;
    ar >> tag;
    if (tag != kTag)
        AfxThrowArchiveException(CArchiveException::badClass);
    ar >> schema;
    if (schema != kSchema)
        AfxThrowArchiveException(CArchiveException::badSchema);
    ar >> contents.keepName >> pictureFlag >> contents.text;
    const DWORD_PTR count = ar.ReadCount();
    // The count is believed only as far as the file reaches.
    const ULONGLONG remaining = ar.GetBytesRemaining();
    if (remaining != static_cast<ULONGLONG>(-1) && count > remaining)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    contents.data.SetSize(static_cast<INT_PTR>(count));
    // CArchive::Read returns a smaller number at the end of the file instead of throwing, so a
    // cut-off file has to be noticed by comparing.
    if (count && ar.Read(contents.data.GetData(), static_cast<UINT>(count)) != count)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    if (pictureFlag) {
        RefPtr<Dib> picture(new Dib);
        picture->LoadFromArchive(ar);
        // Only a picture with an opacity can stand for the title.
        if (picture->BitCount() == 32 && picture->Width() > 0 && picture->Height() > 0)
            contents.picture = picture;
    }
}

void Titler::Serialize(CArchive& ar) {
    if (!ar.IsStoring()) {
        FileContents contents;
        ReadContents(ar, contents);
        m_bKeepName = static_cast<int>(contents.keepName);
        m_titleText = contents.text;
        m_privateData.Copy(contents.data);
        m_bPictureValid = contents.picture && m_picture.Create(contents.picture->Width(), contents.picture->Height(), 32) &&
                          m_picture.Copy(*contents.picture);
        return;
    }
    // The flag written and the picture at the end both hang on this one value, so a reader is not
    // led to expect a picture that does not follow.
    const BOOL withPicture = m_bPictureValid && !m_picture.IsEmpty();
    ar << kTag << kSchema << static_cast<DWORD>(m_bKeepName) << static_cast<DWORD>(withPicture ? 1 : 0);
    ar << m_titleText;
    ar.WriteCount(static_cast<DWORD_PTR>(m_privateData.GetSize()));
    if (m_privateData.GetSize())
        ar.Write(m_privateData.GetData(), static_cast<UINT>(m_privateData.GetSize()));
    if (withPicture)
        m_picture.Serialize(ar);
}

// Loads a file into this object and then into the library; 0 means failure, with the reason in
// m_loadError for OnGetOpenError. The current path is emptied first, so after a failure the next
// rendering of a named file loads it anew instead of taking it for loaded.
int Titler::LoadFromFile(LPCTSTR path) {
    std::lock_guard<std::recursive_mutex> guard(m_renderLock);
    m_currentPath.Empty();
    m_loadError.Empty();
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
        LogMessage("Titler::LoadFromFile can't open file\n");
        m_loadError = LoadResString(kCannotOpenText);
        return 0;
    }
    DWORD tag = 0;
    try {
        // Checked ahead of ReadContents so that a file of another kind gets its own message rather
        // than the one for damage. The file is then rewound, because ReadContents reads the tag
        // again.
        if (file.Read(&tag, sizeof tag) != sizeof tag || tag != kTag) {
            m_loadError = LoadResString(kNotATitleText);
            return 0;
        }
        file.SeekToBegin();
    } catch (CException* e) {
        e->Delete();
        m_loadError = LoadResString(kCannotOpenText);
        return 0;
    }
    // Read whole into fresh objects first: a damaged file changes nothing.
    FileContents contents;
    try {
        CArchive ar(&file, CArchive::load, kArchiveBuffer);
        ReadContents(ar, contents);
        ar.Close();
    } catch (CException* e) {
        // A wrong schema is the one cause told apart; other exceptions, those of the file
        // included, are reported as damage.
        const auto* archive = dynamic_cast<CArchiveException*>(e);
        m_loadError = LoadResString(archive && archive->m_cause == CArchiveException::badSchema ? kOtherVersionText
                                                                                                  : kDamagedText);
        e->Delete();
        return 0;
    }
    m_bKeepName = static_cast<int>(contents.keepName);
    m_titleText = contents.text;
    m_privateData.Copy(contents.data);
    // A missing picture, or one that cannot be copied, does not fail the load: the flag stays
    // false and the renderers ask the library instead.
    m_bPictureValid = contents.picture && m_picture.Create(contents.picture->Width(), contents.picture->Height(), 32) &&
                      m_picture.Copy(*contents.picture);
    m_currentPath = path;
    // The library's own file name is cleared here; OnOpenFile sets it again after the load when
    // the library asked for the file.
    m_pLibrary->SetFilename("");
    const int taken = m_privateData.GetSize() ? m_pLibrary->SetPrivateData(m_privateData.GetData(),
                                                                          static_cast<int>(m_privateData.GetSize()))
                                              : m_pLibrary->SetPrivateData(NULL, 0);
    if (!taken) {
        LogMessage("%s\n", m_pLibrary->GetErrorString());
        m_loadError = m_pLibrary->GetErrorString();
        if (m_loadError.IsEmpty())
            m_loadError = LoadResString(kDamagedText);
        // The library holds another title than the file's: the next use loads it again, and the
        // file's picture does not stand for what the library would render.
        m_currentPath.Empty();
        m_bPictureValid = 0;
    }
    return taken;
}

// Brings the members up to date with the library's title: private data, text and a fresh picture
// of thumbnail size. SaveToFile calls it first, because Serialize writes from these members.
void Titler::GetTitleData() {
    std::lock_guard<std::recursive_mutex> guard(m_renderLock);
    const int size = m_pLibrary->GetPrivateDataSize();
    m_privateData.SetSize(size > 0 ? size : 0);
    if (size > 0)
        std::memcpy(m_privateData.GetData(), m_pLibrary->GetPrivateData(), static_cast<size_t>(size));
    m_titleText = m_pLibrary->GetTextString();
    // Cleared before rendering: RenderToDib would otherwise find the old picture at the very size
    // wanted and hand back a copy of it instead of asking the library.
    m_bPictureValid = 0;
    Dib rendering;
    // Passing m_currentPath makes PrepareRendering see no change of title, so the file is not
    // loaded over what was just composed. RenderToDib takes the lock a second time on this thread,
    // which the recursive mutex allows.
    RenderToDib(rendering, m_currentPath, m_nPictureWidth, m_nPictureHeight, 32);
    m_picture.Create(m_nPictureWidth, m_nPictureHeight, 32);
    if (!rendering.IsEmpty())
        m_picture.Copy(rendering);
    m_bPictureValid = 1;
}

// The title's text as a reader sees it: the designer's text holds its control letters too (line
// breaks, tabs, the tab positions a click on an empty title puts first), which would be drawn as
// boxes wherever the text is shown. Each run of them stands for the blank between two words; at
// either end of the text, or beside a typed blank, it stands for nothing.
CString Titler::ReadableText(const char* text) {
    // For example, a tab, "Hello", a carriage return, a line feed, "World" and a line feed give
    // "Hello World". The leading tab finds the result empty, the two middle letters make one
    // blank, and the last gap has no letter after it to add one.
    CString readable;
    bool gap = false;
    for (const char* p = text ? text : ""; *p; p++) {
        // The cast matters for letters above 127: as a signed char they are negative and would
        // pass for control letters.
        if (static_cast<unsigned char>(*p) < 32) {
            gap = true;
            continue;
        }
        if (gap && !readable.IsEmpty() && readable[readable.GetLength() - 1] != ' ' && *p != ' ')
            readable += ' ';
        gap = false;
        readable += *p;
    }
    return readable;
}

int Titler::SaveToFile(LPCTSTR path) {
    if (!path || !*path)
        return 0;
    GetTitleData();
    // Written beside the target and moved over it only when whole.
    CString target(path);
    // The temporary file lies in the target's folder and so on the same volume, where the move is
    // a rename; MoveFileExA without its copy flag cannot cross volumes.
    CString temporary = PathToFolder(target) + "~vtl" + PathToBaseName(target) + ".tmp";
    CFile file;
    if (!file.Open(temporary, CFile::modeCreate | CFile::modeWrite)) {
        LogMessage("Titler::SaveToFile can't create file %s\n", path);
        return 0;
    }
    try {
        CArchive ar(&file, CArchive::store, kArchiveBuffer);
        Serialize(ar);
        ar.Close();
        // Closed inside the try, so that an error in the last writes also keeps the file from
        // being moved over the target.
        file.Close();
    } catch (CException* e) {
        e->Delete();
        // Abort closes the file without throwing, and the file has to be closed before it can be
        // deleted.
        file.Abort();
        ::DeleteFileA(temporary);
        LogMessage("Titler::SaveToFile can't write file %s\n", path);
        return 0;
    }
    if (!::MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING)) {
        ::DeleteFileA(temporary);
        LogMessage("Titler::SaveToFile can't write file %s\n", path);
        return 0;
    }
    // The library already holds what was just written, so the next rendering of this path needs no
    // load.
    m_currentPath = target;
    return 1;
}

// ---- renderings -----------------------------------------------------------------------------------

BOOL Titler::PrepareRendering(LPCTSTR path, int& width, int& height) {
    // Makes the library hold the title of the path and fills in the size; both renderers call it
    // under m_renderLock. A null or empty path stands for the title the library holds while
    // m_currentPath is empty, such as a new one not yet saved.
    const CString name(path ? path : "");
    // While a title is composed only the composition may change the library's title.
    const DWORD composer = m_composerThread.load();
    // A composer of 0 means that nothing is being composed. Other threads may still render the
    // title the library already holds, since that loads nothing.
    if (name != m_currentPath && composer && composer != ::GetCurrentThreadId())
        return FALSE;
    if (name != m_currentPath && !LoadFromFile(name))
        return FALSE;
    // A size of 0 stands for the television's. The caller's variables are changed, because it
    // creates its bitmap with them afterwards.
    if (width == 0)
        width = m_nTvWidth;
    if (height == 0)
        height = m_nTvHeight;
    return width > 0 && height > 0 && width <= kMaxRendered && height <= kMaxRendered;
}

int Titler::RenderToDib(Dib& picture, LPCTSTR path, int width, int height, int bitCount) {
    std::lock_guard<std::recursive_mutex> guard(m_renderLock);
    // A bit count of 0 asks for the usual 24 bits.
    if (bitCount == 0)
        bitCount = 24;
    if (!PrepareRendering(path, width, height) || !picture.Create(width, height, bitCount))
        return 0;
    // The stored picture saves a call to the library when it is large enough, and here it may be
    // stretched to about double. With 160 x 120 stored, a request for 160 x 120 is copied and one
    // for 320 x 240 is scaled up; 720 x 480 goes to the library, because 160 is less than 360.
    if (m_bPictureValid) {
        if (m_picture.Width() == width && m_picture.Height() == height)
            return picture.Copy(m_picture);
        if (m_picture.Width() >= width / 2 && m_picture.Height() >= height / 2) {
            DibScale(&picture, &m_picture, 2);
            return 1;
        }
    }
    Dib rendered;
    if (!WrapRendered(m_pLibrary->Render(width, height), width, height, rendered))
        return 0;
    return picture.Copy(rendered);
}

int Titler::RenderAlphaToDib(Dib& key, LPCTSTR path, int width, int height) {
    std::lock_guard<std::recursive_mutex> guard(m_renderLock);
    if (!PrepareRendering(path, width, height) || !key.Create(width, height, 8))
        return 0;
    // The grey ramp lets the 8-bit opacity be read as a picture, from black at 0 to white at 255.
    key.SetColorRamp(256, RGB(0, 0, 0), RGB(255, 255, 255));
    // Stricter than for the colours: with 160 x 120 stored, a request for 320 x 240 goes to the
    // library.
    if (m_bPictureValid) {
        if (m_picture.Width() == width && m_picture.Height() == height)
            return key.ExtractAlpha(m_picture);
        // The file picture is only ever scaled down for an opacity.
        if (m_picture.Width() >= width && m_picture.Height() >= height) {
            // The opacity is taken out at full size first and then scaled, so the scaling has
            // 8-bit pictures on both sides.
            Dib full;
            if (!full.Create(m_picture.Width(), m_picture.Height(), 8) || !full.ExtractAlpha(m_picture))
                return 0;
            DibScale(&key, &full, 2);
            return 1;
        }
    }
    Dib rendered;
    if (!WrapRendered(m_pLibrary->Render(width, height), width, height, rendered))
        return 0;
    return key.ExtractAlpha(rendered);
}

// ---- composing --------------------------------------------------------------------------------------

void Titler::SetContext(int track, Timecode position) {
    // Kept for SetBackground, which NewTitle and EditTitle call at their start, so the context has
    // to be set before either.
    m_nContextTrack = track;
    m_contextPosition = position;
}

int Titler::SetBackground() {
    // A title on track 1 lies over the movie, so the scene of track 0 at that moment, transitions
    // left out, is put behind it in the designer. In other cases the background is cleared, or the
    // scene of an earlier title would stay.
    if (m_nContextTrack == 1) {
        ClipList* clips = Movie::GetCurrentClipList();
        Clip* scene = clips ? clips->FindClipAt(m_contextPosition, 0, Asset::typeNotTransition, 0) : NULL;
        Asset* asset = scene ? scene->GetAsset() : NULL;
        if (asset) {
            Dib frame(m_nPictureWidth, m_nPictureHeight, 24);
            // The picture is asked for by time within the clip: a context at 500 in a scene
            // starting at 450 gives 50.
            asset->CreatePicon(frame, scene, m_contextPosition - scene->GetStart());
            // The library takes the header with the rows right behind it.
            std::vector<BYTE> packed(sizeof(BITMAPINFOHEADER) + frame.ImageSize());
            std::memcpy(packed.data(), frame.GetHeader(), sizeof(BITMAPINFOHEADER));
            std::memcpy(packed.data() + sizeof(BITMAPINFOHEADER), frame.GetBits(), frame.ImageSize());
            return m_pLibrary->SetBackground(reinterpret_cast<BITMAPINFOHEADER*>(packed.data()));
        }
    }
    m_pLibrary->SetBackground(NULL);
    return 0;
}

BOOL Titler::RunComposer() {
    // Cleared so that RefreshTitleAlbum reacts to a save made during this composition and not to
    // an earlier one.
    m_bSaved = 0;
    TitlerDlg dialog(this);
    // Runs the message loop here until OnComposed ends the dialog, while the worker sits in the
    // library's Compose.
    const int result = dialog.DoModal();
    // The worker has posted its end by now; it only has to return.
    if (dialog.m_pWorker) {
        ::WaitForSingleObject(dialog.m_pWorker->m_hThread, INFINITE);
        // Automatic deletion is off, so the thread object is deleted here. The wait has to come
        // first, because the worker writes to the dialog, which lives on this stack.
        delete dialog.m_pWorker;
    }
    if (ZandorFrame* frame = MainFrame()) {
        frame->EnableFrame(1);
        frame->SetForegroundWindow();
    }
    if (ZandorView* view = ZandorView::Get())
        if (view->GetSafeHwnd())
            view->SetFocus();
    if (result == IDOK)
        return TRUE;
    // A cancelled and a failed composition both come here, and the caller gets FALSE for either.
    LogMessage("%s\n", m_pLibrary->GetErrorString());
    return FALSE;
}

CString Titler::SaveToWorkingFile() {
    AssetManager* manager = AssetManager::Get();
    if (!manager)
        return CString();
    CString path = manager->MakeUniqueName(GetTitleExtension());
    // An empty string means failure; NewTitle and EditTitle pass it on unchanged.
    return SaveToFile(path) ? path : CString();
}

CString Titler::NewTitle() {
    SetBackground();
    m_titleText.Empty();
    m_privateData.RemoveAll();
    // The library is emptied together with the members, or the designer would start from the title
    // used before.
    m_pLibrary->SetPrivateData(NULL, 0);
    m_currentPath.Empty();
    m_pLibrary->SetFilename("");
    if (!RunComposer())
        return CString();
    return SaveToWorkingFile();
}

CString Titler::EditTitle(const CString& path) {
    SetBackground();
    if (!LoadFromFile(path))
        return CString();
    if (!RunComposer())
        return CString();
    // Always a new file: the old clip and its undo record keep theirs.
    return SaveToWorkingFile();
}

void Titler::RefreshTitleAlbum() {
    if (!m_bSaved)
        return;
    // The album is opened anew at the path OnSaveFile kept, so that it takes in the saved file.
    // One that is missing or hidden is left alone.
    Library* library = ::GetLibrary(0);
    GraphicAlbum* album = library ? library->GetTitleAlbum(FALSE) : NULL;
    if (album && album->GetSafeHwnd() && album->IsWindowVisible())
        GraphicAlbumOpenCommand(m_savedPath).Execute(TRUE);
}

CString Titler::MakeTitlePath(const CString& text) {
    // Turns a title's text into a full path in the graphics folder, without an extension. "Intro"
    // followed by a line break gives the name "Intro", and "con" gives "con_".
    CString name = text;
    // Line breaks and other control characters name nothing.
    for (int i = 0; i < name.GetLength(); ++i)
        if (static_cast<unsigned char>(name[i]) < 32)
            name.SetAt(i, ' ');
    ReplaceBadFileNameChars(name);
    // Only a name the file system would refuse is cut, so that the extension still fits.
    const int longest = kMaxFileName - GetTitleExtension().GetLength();
    // An extension of 4 characters, for instance, leaves 251 for the name.
    if (name.GetLength() > longest)
        name = name.Left(longest);
    // Trailing dots and blanks fall away from file names; a name of dots alone names a folder.
    name.TrimRight(". ");
    name.Trim();
    // Tested after the trimming, which can lay a device name bare: "AUX..." becomes "AUX" and then
    // "AUX_".
    if (!name.IsEmpty() && IsReservedName(name))
        name += "_";
    if (name.IsEmpty())
        name = LoadResString(61443);
    Settings* settings = GetSettings();
    return PathToFolder(settings ? settings->GetGraphicFile() : CString()) + name;
}

// ---- the library's calls ----------------------------------------------------------------------------

int Titler::ShowOnTv(BITMAPINFOHEADER* picture) {
    Kestor* box = OpenBox();
    if (!box)
        return 0;
    CWaitCursor wait;
    Dib shown;
    if (!picture || picture->biSize != sizeof(BITMAPINFOHEADER) || picture->biBitCount != 32 ||
        picture->biWidth <= 0 || picture->biWidth > kMaxRendered || picture->biHeight == 0 ||
        picture->biHeight > kMaxRendered || picture->biHeight < -kMaxRendered ||
        !shown.Attach(reinterpret_cast<BITMAPINFO*>(picture), picture + 1))
        return 0;
    // The box takes colours and opacity in separate writes, so the 32-bit picture is split into a
    // 24-bit and an 8-bit one of television size.
    Dib colour(m_nTvWidth, m_nTvHeight, 24);
    Dib alpha(m_nTvWidth, m_nTvHeight, 8);
    colour.Copy(shown);
    alpha.ExtractAlpha(shown);
    box->WriteBitmap(colour.GetInfo(), colour.GetBits(), 1, KR_RGB, NULL);
    box->WriteAlpha(alpha.GetInfo(), alpha.GetBits(), 1, NULL);
    box->SetVideoMode(KR_GRAPHIC_OVER_VIDEO);
    // The box no longer holds the clip's picture that PreviewOnTv remembered; without this, that
    // method would take it for still shown and skip the write.
    m_lastPreviewed.Empty();
    return 1;
}

int Titler::Grab(void*) {
    LogMessage("Titler::Grab invoked\n");
    return 0;
}

int Titler::OnOpenFile(const char* path) {
    const int loaded = LoadFromFile(path);
    if (loaded) {
        m_currentPath = path;
        // Set after the load, which clears the library's file name.
        m_pLibrary->SetFilename(path);
    }
    return loaded;
}

int Titler::OnSaveFile(const char* path) {
    const int saved = SaveToFile(path);
    if (saved) {
        m_currentPath = path;
        // The path and the flag are what RefreshTitleAlbum looks at later.
        m_savedPath = path;
        m_pLibrary->SetFilename(path);
        m_bSaved = 1;
    }
    return saved;
}

// The reason goes to the designer, which names the file in its message.
const char* Titler::OnGetOpenError() { return m_loadError; }

const char* Titler::OnGetTitleName() {
    const CString made = MakeTitlePath(m_pLibrary->GetTextString());
    CString suggested = m_currentPath;
    // The present path is suggested again when there is one and the title keeps its name;
    // otherwise the name follows the text, so a changed text suggests a new file.
    if ((m_currentPath.IsEmpty() || !m_bKeepName) && !made.IsEmpty())
        suggested = made;
    // The library gets a bare pointer, so the string has to live in a member; that of a local
    // would be gone on return.
    m_savedPath = suggested;
    return m_savedPath;
}

// ---- the box previews ------------------------------------------------------------------------------

int Titler::PreviewOnTv(Clip* clip, BOOL force) {
    if (!clip)
        return 0;
    Kestor* box = OpenBox();
    if (!box)
        return 0;
    if (force)
        m_lastPreviewed.Empty();
    const CString file = clip->GetFileName();
    // A clip whose file is already in the box counts as shown, without another write. The caller's
    // force empties the remembered name and so defeats this.
    if (!m_lastPreviewed.IsEmpty() && file == m_lastPreviewed)
        return 1;
    GraphicAsset* asset = clip->GetGraphicAsset();
    if (!asset)
        return 0;
    CWaitCursor wait;
    // Plain video is shown while the graphic is replaced. The mode stays so on return; OnShowOnTv
    // picks the final one.
    box->SetVideoMode(KR_VIDEO_ONLY);
    RefPtr<Dib> picture = asset->GetPicture(m_nTvWidth, m_nTvHeight, 1.0);
    if (!picture)
        return 0;
    box->WriteBitmap(picture->GetInfo(), picture->GetBits(), 1, KR_RGB, NULL);
    m_lastPreviewed = file;
    // On track 0 the graphic is shown without video under it, so it needs no opacity.
    if (clip->GetTrack() == 0)
        return 1;
    RefPtr<Dib> alpha = asset->GetAlpha(m_nTvWidth, m_nTvHeight, 1.0);
    if (!alpha)
        return 0;
    box->WriteAlpha(alpha->GetInfo(), alpha->GetBits(), 1, NULL);
    return 1;
}

int Titler::LoadTransitionAlpha(Clip* clip) {
    if (!clip)
        return 0;
    Transition* transition = clip->GetTransition();
    // A clip without an alpha wipe needs nothing in the box, which counts as success even when no
    // box is open.
    if (!transition || !transition->IsAlphaWipe())
        return 1;
    Kestor* box = OpenBox();
    if (!box)
        return 0;
    // The pattern for this transition was fetched by an earlier call, so it is neither computed
    // nor written again.
    if (m_alphaPicture && m_lastAlphaTransition.Get() == transition)
        return 1;
    m_lastAlphaTransition = transition;
    const int width = box->GetWidth(), height = box->GetHeight();
    // The width of a pixel relative to its height on a 4:3 screen: 720 x 480 gives 1920 / 2160,
    // about 0.89, and 640 x 480 gives 1. A width of 0 would divide by zero, so it counts as
    // square.
    const double aspect = width > 0 ? (height * 4.0) / (width * 3.0) : 1.0;
    m_alphaPicture = transition->GetPicture(width, height, aspect);
    // A wipe that yields no pattern leaves the box's opacity as it was.
    if (!m_alphaPicture || m_alphaPicture->IsEmpty())
        return 1;
    box->WriteAlpha(m_alphaPicture->GetInfo(), m_alphaPicture->GetBits(), 1, NULL);
    return 1;
}

// Finds the clip with a graphic at the insert point, or null. On track 0 a transition at that
// point stands for the clip before it; if there is none, the clip lying at the point itself is
// taken.
Clip* GetInsertPointClip() {
    MovieWnd* movieWnd = GetMovieWnd();
    ClipList* clips = Movie::GetCurrentClipList();
    if (!movieWnd || !clips)
        return NULL;
    const int track = movieWnd->GetInsertTrack();
    const Timecode position = movieWnd->GetInsertPosition();
    Clip* clip = NULL;
    if (track == 0)
        if (Clip* transition = clips->FindClipAt(position, 0, Asset::typeTransition, 0))
            clip = transition->GetPrev();
    if (!clip)
        clip = clips->FindClipAt(position, track, Asset::typeNotTransition, 0);
    return clip && clip->GetGraphicAsset() ? clip : NULL;
}

// ---- the menu commands ------------------------------------------------------------------------------

namespace {

Timecode PlayerTime() {
    Movie* movie = Movie::GetCurrent();
    return movie ? movie->GetPlayerTime() : Timecode(0);
}

}  // namespace

// The two commands for new titles differ in the track alone: 0 here, and 1 for a title laid over
// the scenes.
void Titler::OnNewTitle() { NewTitleCommand(PlayerTime(), 0, CString(), -1).Run(); }

void Titler::OnNewOverlayTitle() { NewTitleCommand(PlayerTime(), 1, CString(), -1).Run(); }

void Titler::OnEditTitle() { EditTitleCommand(PlayerTime(), -1, CString()).Run(); }

// The command is built just to be asked and is then dropped. Its arguments are those of
// OnEditTitle, so the menu item and the action agree.
void Titler::OnUpdateEditTitle(CCmdUI* ui) { ui->Enable(EditTitleCommand(PlayerTime(), -1, CString()).CanDo()); }

void Titler::OnInsertPointTitle() {
    MovieWnd* movieWnd = GetMovieWnd();
    if (!movieWnd)
        return;
    const int track = movieWnd->GetInsertTrack();
    const Timecode position = movieWnd->GetInsertPosition();
    // An existing title at the insert point is edited; failing that, a new one is made there,
    // provided the track is 0 or 1.
    EditTitleCommand edit(position, track, CString());
    if (edit.CanDo())
        edit.Run();
    else if (track == 0 || track == 1)
        NewTitleCommand(position, track, CString(), -1).Run();
}

void Titler::OnUpdateInsertPointTitle(CCmdUI* ui) {
    MovieWnd* movieWnd = GetMovieWnd();
    if (!movieWnd) {
        ui->Enable(FALSE);
        return;
    }
    const int track = movieWnd->GetInsertTrack();
    // The same condition as in OnInsertPointTitle, with the cheap test first: on tracks 0 and 1
    // one of the two commands applies anyway, so no edit command is built to ask.
    ui->Enable(track == 0 || track == 1 || EditTitleCommand(movieWnd->GetInsertPosition(), track, CString()).CanDo());
}

void Titler::OnShowOnTv() {
    Clip* clip = GetInsertPointClip();
    // PreviewOnTv gives 0 for a null clip, so the clip can be used without a test below. The force
    // makes the box take the picture again even if it was the last one shown.
    if (!PreviewOnTv(clip, TRUE))
        return;
    Kestor* box = OpenBox();
    if (!box)
        return;
    // A title of track 0 stands alone, with the video input off; one of another track is keyed
    // over the input chosen by the video format setting, where a nonzero value picks the second.
    if (clip->GetTrack() == 0) {
        box->SetVideoFormat(KR_INPUT_OFF);
        box->SetVideoMode(KR_GRAPHIC_ONLY);
    } else {
        Settings* settings = GetSettings();
        box->SetVideoFormat(settings && settings->GetVideoFormat() ? KR_INPUT_2 : KR_INPUT_1);
        box->SetVideoMode(KR_GRAPHIC_OVER_VIDEO);
    }
}

void Titler::OnUpdateShowOnTv(CCmdUI* ui) { ui->Enable(GetInsertPointClip() != NULL); }

void Titler::OnUpdatePreviewEffect(CCmdUI* ui) {
    Clip* clip = GetInsertPointClip();
    // Needs a clip off track 0 that has a transition at its start or its end.
    ui->Enable(clip && clip->GetTrack() != 0 && (clip->GetInTransition() || clip->GetOutTransition()));
}
