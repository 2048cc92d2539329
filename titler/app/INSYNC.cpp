#include "app/INSYNC.h"

#include <afxcoll.h>
#include <afxdlgs.h>

#include <algorithm>
#include <cstring>

#include "app/DOC_MANAGER.h"
#include "app/LAYOUT_LIST.h"
#include "app/STYLE_DOC.h"
#include "app/TARSO_DOC.h"
#include "app/TARSO_EXCEPTION.h"
#include "app/TARSO_FRAME.h"
#include "imaging/FBUF.h"
#include "lang/KStrings.h"
#include "lang/KSystem.h"
#include "lang/UNDOER.h"
#include "render/HARDWARE.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_RENDERER.h"
#include "render/KGEN_VIEW.h"
#include "render/RASTER.h"
#include "render/TEXTURE.h"
#include "scene/LAYER.h"

using namespace vexalink;

namespace {

const UINT kLinkMessage = vexalink::kMessage;
// A host picture larger than this on either side of the square is refused.
constexpr int64_t kMaxBackgroundPixels = 4096LL * 4096LL;

KGEN_DOC* ProgramDoc() { return dynamic_cast<KGEN_DOC*>(GetDocManager()->FindDoc(-6, 0)); }

CString AppName() {
    LPCTSTR name = AfxGetAppName();
    return name ? CString(name) : CString("TitleVexa");
}

// Rows 2y and 2y+1 of the picture averaged into row y of a buffer half its height, so that a
// double-height rendering goes back at the size its header gives.
KPTR<FBUF> HalveHeight(const FBUF* tall, int height) {
    KPTR<FBUF> half = new FBUF(tall->Width(), height);
    half->Allocate();
    if (!half->HasPixels())
        return nullptr;
    for (int y = 0; y < height; y++) {
        const int a = std::min(2 * y, tall->Height() - 1), b = std::min(2 * y + 1, tall->Height() - 1);
        for (int x = 0; x < tall->Width(); x++) {
            const uint8_t* p = tall->Pixel(x, a);
            const uint8_t* q = tall->Pixel(x, b);
            uint8_t* out = half->Pixel(x, y);
            for (int c = 0; c < 4; c++)
                out[c] = static_cast<uint8_t>((p[c] + q[c] + 1) / 2);
        }
    }
    return half;
}

// The title (premultiplied) over the background: where the title is not opaque the background
// shows through in proportion.
void ComposeOver(FBUF* background, const FBUF* title) {
    const int width = std::min(background->Width(), title->Width());
    const int height = std::min(background->Height(), title->Height());
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint8_t* t = title->Pixel(x, y);
            const uint8_t* b = background->Pixel(x, y);
            if (t[3] == 255 || b[3] == 0)
                continue;
            const int keep = 255 - t[3];
            for (int c = 0; c < 4; c++)
                t[c] = static_cast<uint8_t>(std::min(255, t[c] + ((b[c] * keep + 128) >> 8)));
        }
}

void PremultiplyIfNeeded(FBUF* picture, int flags) {
    if (!(flags & kFlagPremultiplied) && !picture->IsPremultiplied())
        picture->PremultiplyAll();
}

// Whoever started this process asked for it hidden, as the editor's title library does.
BOOL StartedHiddenByHost() {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) && startup.wShowWindow == SW_HIDE;
}

RASTER RequestRaster(int width, int height, int aspectX, int aspectY) {
    RASTER raster;
    raster.SetSize(width, height, static_cast<double>(aspectX) / aspectY);
    return raster;
}

}  // namespace

INSYNC::INSYNC() = default;

INSYNC::~INSYNC() { Disconnect(); }

void INSYNC::Disconnect() {
    if (m_view)
        UnmapViewOfFile(m_view);
    if (m_mapping)
        CloseHandle(m_mapping);
    if (m_mutex)
        CloseHandle(m_mutex);
    m_view = nullptr;
    m_mapping = m_mutex = nullptr;
    m_viewSize = 0;
}

BOOL INSYNC::Connect() {
    if (m_mapping)
        return TRUE;
    m_mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, kMappingName);
    if (!m_mapping) {
        Disconnect();
        return FALSE;
    }
    // Only the host makes the mutex: a designer that made its own would lock nothing the host sees.
    m_mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kMutexName);
    if (!m_mutex) {
        Disconnect();
        return FALSE;
    }
    m_view = static_cast<uint8_t*>(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    MEMORY_BASIC_INFORMATION info{};
    if (!m_view || VirtualQuery(m_view, &info, sizeof(info)) == 0 || info.RegionSize < kHeaderSize) {
        Disconnect();
        return FALSE;
    }
    m_viewSize = info.RegionSize;
    return TRUE;
}

BOOL INSYNC::HostGone() {
    if (m_mapping) {
        // A request holds the block open, which keeps it alive whoever else holds it: let go of it
        // for a moment. The host's hold keeps it there, and the request goes on with it opened
        // again; when the host has ended, nobody held it any more and it is gone.
        m_hostSeen = TRUE;
        Disconnect();
        return !Connect();
    }
    // A named block lives as long as a process holds it, so it is there exactly while its host
    // (or a request of this designer's) holds it.
    if (HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, kMappingName)) {
        CloseHandle(mapping);
        m_hostSeen = TRUE;
        return FALSE;
    }
    // The host makes its block before it starts the designer hidden: a designer started so has
    // had its block from its first moment, even when the host went before it could look.
    return m_hostSeen || StartedHiddenByHost();
}

BOOL INSYNC::Lock() {
    if (!m_mutex || !m_view)
        return FALSE;
    const DWORD result = WaitForSingleObject(m_mutex, kLockWaitMs);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void INSYNC::Unlock() {
    if (m_mutex)
        ReleaseMutex(m_mutex);
}

BOOL INSYNC::InBlock(int64_t offset, int64_t bytes) const {
    return offset >= 0 && bytes >= 0 && static_cast<uint64_t>(offset) <= m_viewSize &&
           static_cast<uint64_t>(bytes) <= m_viewSize - static_cast<uint64_t>(offset);
}

CString INSYNC::CopyText(size_t at, size_t width) const {
    return CString(reinterpret_cast<const char*>(m_request) + at, static_cast<int>(TextLength(m_request, at, width)));
}

void INSYNC::CopyTextInto(size_t at, size_t width, const char* text) { PutText(m_request, at, width, text); }

BOOL INSYNC::HasRecord() const {
    return CopyInt(kRecord + kRecordTotal) != 0 && CopyInt(kRecord + kRecordDataOffset) != 0 &&
           CopyInt(kRecord + kRecordDataLength) != 0;
}

CString INSYNC::GetHostName() const {
    if (!m_hostName.IsEmpty())
        return m_hostName;
    CString text;
    load_string(text, 2421);
    return text;
}

void INSYNC::PostContinue(int code) {
    if (IsEditLinked())
        if (TARSO_FRAME* frame = GetMainFrame(); frame && frame->m_hWnd)
            frame->PostMessage(kLinkMessage, kRequestContinue, static_cast<LPARAM>(code));
}

void INSYNC::MinimiseFrame() {
    if (TARSO_FRAME* frame = GetMainFrame(); frame && frame->m_hWnd)
        frame->ShowWindow(SW_MINIMIZE);
}

int INSYNC::AskEditWhileLinked(INSYNC* link) {
    // A designer that never served a request has nobody to share the title with.
    if (!link || link->m_mode == 0 || link->m_editAllowed || link->m_state == -1)
        return 1;
    CString question;
    format_string_id(question, 2398, static_cast<LPCSTR>(link->GetHostName()));
    if (message_box(question, MB_YESNO | MB_ICONEXCLAMATION, 0) == IDNO)
        return 0;
    link->m_editAllowed = TRUE;
    return 1;
}

// ---- requests ----------------------------------------------------------------------------------------

LRESULT INSYNC::OnRequest(WPARAM request, LPARAM code) {
    switch (static_cast<int>(request)) {
    case kRequestEdit:
        return BeginEdit();
    case kRequestRender:
        return BeginRender();
    case kRequestDisconnect:
        if (m_mutex && Lock()) {
            PutInt32(m_view, kRequestTaken, kRequestDisconnect);
            PutInt32(m_view, kStatus, kStatusFailed);
            Unlock();
        }
        m_mode = kRequestDisconnect;
        m_state = 1;
        Disconnect();
        return TRUE;
    case kRequestContinue:
        if (m_mode == kRequestEdit)
            return ReturnToHost(static_cast<int>(code));
        if (m_mode == kRequestRender) {
            if (!m_ready)
                return EndRequest(CString());
            CString message;
            if (RenderToHost(CopyInt(kWidth), CopyInt(kHeight), 0, message)) {
                Disconnect();
                return TRUE;
            }
            return EndRequest(message);
        }
        return FALSE;
    default:
        return FALSE;
    }
}

BOOL INSYNC::TakeRequest(int request) {
    if (!Lock())
        return FALSE;
    std::memcpy(m_request, m_view, kHeaderSize);
    PutInt32(m_view, kRequestTaken, request);
    PutInt32(m_view, kStatus, kStatusTaken);
    Unlock();
    m_mode = request;
    m_state = -1;
    m_hostName = CopyText(kHostName, kHostNameWidth);
    return TRUE;
}

BOOL INSYNC::BeginEdit() {
    m_editAllowed = FALSE;
    ForgetRenderedTitle();
    // The file the user opened in the edit before this one, when it was not taken.
    const CString opened = m_openedPath;
    m_openedPath.Empty();
    if (!Connect())
        return FALSE;
    if (!TakeRequest(kRequestEdit)) {
        Disconnect();
        MinimiseFrame();
        return FALSE;
    }
    if (!m_ready)
        return EndRequest(CString());
    ShowHostBackground(nullptr);
    const int version = CopyInt(kVersionAt);
    if (version != kVersion) {
        CString message;
        format_string_id(message, 2392, static_cast<LPCSTR>(AppName()), kVersion, version);
        return EndRequest(message);
    }
    ApplyDefaults();
    CString message;
    if (!SetupGraphic(message))
        return EndRequest(message);
    if (m_titleSetUp) {
        // Switching undo off and on empties its history: the host's title starts a fresh one.
        if (UNDOER* undoer = get_undoer(); undoer && undoer->IsEnabled()) {
            undoer->Disable();
            undoer->Enable();
        }
        m_titleSetUp = FALSE;
    }
    if (STYLE_DOC* styles = GetStyleDoc())
        styles->SetLocked(0);
    if (TARSO_FRAME* frame = GetMainFrame(); frame && frame->m_hWnd) {
        frame->ForceDisable(FALSE);
        // The frame minimised (or never shown) while the designer waited comes back for the user:
        // the host cannot show another program's window.
        if (frame->IsIconic() || !frame->IsWindowVisible()) {
            frame->ShowWindow(SW_RESTORE);
            frame->CenterGraphicView();
        }
        // The user edits the title now: its window comes in front of another the user left
        // active (the style presets), or the keys typed at once would go there.
        ShowProgramWindows(TRUE);
        frame->SetForegroundWindow();
    }
    // The host could not take the file the user opened: the title is still the user's, and the
    // user is told why, as for any file that does not load.
    const CString refusal = CopyText(kFailureMessage, kFailureMessageWidth);
    if (!opened.IsEmpty() && !refusal.IsEmpty())
        if (KGEN_DOC* doc = ProgramDoc()) {
            TARSO_EXCEPTION reason(refusal, 0);
            doc->ReportSaveLoadException(opened, &reason, FALSE, 61697);  // failed to open
        }
    return TRUE;
}

BOOL INSYNC::BeginRender() {
    m_editAllowed = FALSE;
    if (!Connect())
        return FALSE;
    if (!TakeRequest(kRequestRender)) {
        Disconnect();
        return FALSE;
    }
    if (!m_ready)
        return EndRequest(CString());
    ApplyDefaults();
    CString message;
    if (!SetupGraphic(message))
        return EndRequest(message);
    if (RenderToHost(CopyInt(kWidth), CopyInt(kHeight), 0, message)) {
        Disconnect();
        return TRUE;
    }
    return EndRequest(message);
}

void INSYNC::ApplyDefaults() {
    if (GetInt16(m_request, kAspectX) == 0 || GetInt16(m_request, kAspectY) == 0) {
        PutInt16(m_request, kAspectX, 4);
        PutInt16(m_request, kAspectY, 3);
    }
    const RASTER& output = RASTER::Current();
    if (CopyInt(kCanvasHeight) == 0)
        PutInt32(m_request, kCanvasHeight, CopyInt(kHeight) ? CopyInt(kHeight) : output.Height());
    if (CopyInt(kCanvasWidth) == 0)
        PutInt32(m_request, kCanvasWidth, CopyInt(kWidth) ? CopyInt(kWidth) : output.Width());
}

BOOL INSYNC::SetupGraphic(CString& message) {
    KGEN_DOC* doc = ProgramDoc();
    if (doc && doc != GetCurrentKgenDoc())
        cmd_view_show(-6, 0, CHANNEL_CURRENT, 0, 0);
    doc = ProgramDoc();
    if (!doc) {
        load_string(message, 2393);
        return FALSE;
    }
    const BOOL edit = m_mode == kRequestEdit;
    // Held only until this request is drawn again.
    const BOOL held = m_renderedTitleHeld;
    m_renderedTitleHeld = FALSE;
    BOOL reused = FALSE;
    if (HasRecord()) {
        m_titleSetUp = TRUE;
        const int64_t dataAt = static_cast<int64_t>(kRecord) + CopyInt(kRecord + kRecordDataOffset);
        const int64_t length = CopyInt(kRecord + kRecordDataLength);
        // The record is read from the block under the lock into a copy of our own: the host may
        // not change it while the archive reads, and nothing is read past the mapping.
        std::vector<uint8_t> data;
        BOOL fits = FALSE;
        if (Lock()) {
            fits = CopyInt(kRecord + kRecordDataOffset) > 0 && length > 0 && InBlock(dataAt, length);
            if (fits)
                data.assign(m_view + dataAt, m_view + dataAt + length);
            Unlock();
        }
        BOOL loaded = FALSE;
        if (fits && !edit && held && HoldsRenderedTitle(doc, data)) {
            // The host asks for the same title again, as it does frame after frame: the document
            // drawn from these bytes still stands, and loading them would make it once more.
            loaded = reused = TRUE;
        } else if (fits) {
            CMemFile file(data.data(), static_cast<UINT>(data.size()));
            CArchive archive(&file, CArchive::load, 512);
            archive.m_pDocument = doc;
            try {
                doc->DeleteContents();
                doc->Serialize(archive);
                archive.Close();
                loaded = TRUE;
            } catch (CException* e) {
                archive.Abort();
                e->Delete();
            } catch (...) {
                archive.Abort();
            }
        }
        doc->ResetScale();
        // A title read from memory keeps no current object: the first layer becomes current, as
        // when a title file is opened, so that its text is the one the host receives.
        if (loaded && !reused && !doc->GetCurrentField(FALSE))
            if (LAYER* first = GetLayerByNumber(doc, 1))
                doc->SetCurrentObject(first);
        if (loaded && !reused && !edit)
            m_renderedTitle = std::move(data);
        else if (!reused)
            m_renderedTitle.clear();
        if (!loaded) {
            doc->DeleteContents();
            doc->ResetContents();
            format_string_id(message, 2396, static_cast<LPCSTR>(AppName()));
            return FALSE;
        }
    } else {
        m_renderedTitle.clear();
        doc->OnNewDocument();
        // A new title to edit gets its text field with the cursor on it: typed keys need a field.
        if (edit) {
            if (KGEN_VIEW* view = GetKgenView(doc))
                view->Refresh();
            doc->CursorFieldStart();
        }
        m_titleSetUp = TRUE;
    }
    if (edit) {
        TARSO_DOC::GetMissingObjects(doc)->Report(doc);
        const RASTER wanted = RequestRaster(CopyInt(kCanvasWidth), CopyInt(kCanvasHeight),
                                            GetInt16(m_request, kAspectX), GetInt16(m_request, kAspectY));
        if (!wanted.Equals(RASTER::Current())) {
            const int standard = wanted.GetVideoStandard();
            if (standard <= 0) {
                format_string_id(message, 2396, static_cast<LPCSTR>(AppName()));
                return FALSE;
            }
            HARDWARE* current = GetHardware();
            KPTR<HARDWARE> clone = static_cast<HARDWARE*>(current->Dup());
            clone->video_standard = standard;
            clone->ApplySettings(current, TRUE);
            clone->MakeCurrent();
        }
    }
    const int flags = CopyInt(kFlags);
    const int64_t backgroundAt = CopyInt(kBackgroundOffset), backgroundSize = CopyInt(kBackgroundSize);
    if ((edit || (flags & kFlagComposeBackground)) && backgroundAt && backgroundSize && !(flags & kFlagIgnoreBackground)) {
        KPTR<FBUF> picture;
        if (Lock()) {
            if (InBlock(backgroundAt, backgroundSize) && backgroundSize >= 12) {
                const int64_t width = GetInt32(m_view, backgroundAt + 4);
                const int64_t height = std::abs(static_cast<int64_t>(GetInt32(m_view, backgroundAt + 8)));
                // A picture that claims more than its bytes or an absurd size is not read.
                if (width > 0 && height > 0 && width * height <= kMaxBackgroundPixels &&
                    width * height * 3 <= backgroundSize) {
                    picture = new FBUF();
                    if (!Bitmap2Fbuf(picture, reinterpret_cast<const BITMAPINFO*>(m_view + backgroundAt),
                                     static_cast<size_t>(backgroundSize)))
                        picture = nullptr;
                }
            }
            Unlock();
        }
        // A picture that cannot be copied (or read safely) is left out; the title is served
        // without it.
        if (picture) {
            picture->FillAlpha(255);
            if (edit)
                ShowHostBackground(picture);
            else
                m_renderBackground = picture;
        }
    }
    doc->SetModifiedFlag(FALSE);
    // The title kept from the last render was unmodified: its name alone changes what is shown.
    const CString name = CopyText(kTitleName, kTitleNameWidth);
    if (!reused || doc->GetPathName() != name)
        doc->SetFileName(name);
    if (const int layers = CountLayers(doc); layers > 1)
        debug_printf("INSYNC:SetupGraphic: layers: %d\n", layers);
    m_valueA = ClampValueA(CopyInt(kRecord + kRecordValueA));
    m_valueB = ClampValueB(CopyInt(kRecord + kRecordValueB));
    return TRUE;
}

BOOL INSYNC::RenderAgain(CString& message) {
    if (!IsRenderLinked() || !m_ready)
        return FALSE;
    return RenderToHost(CopyInt(kWidth), CopyInt(kHeight), 0, message);
}

void INSYNC::ShowProgramWindows(BOOL activate) { cmd_view_show(-6, 0, CHANNEL_CURRENT, 0, activate ? 1 : 0); }

void INSYNC::ShowHostBackground(FBUF* picture) {
    KGEN_DOC* doc = ProgramDoc();
    if (!m_ready || !doc)
        return;
    if (picture) {
        PremultiplyIfNeeded(picture, CopyInt(kFlags));
        const RASTER raster = RequestRaster(picture->Width(), picture->Height(), GetInt16(m_request, kAspectX),
                                            GetInt16(m_request, kAspectY));
        // Centred, no offset, a picture of unknown resolution scaled to the whole screen, and to
        // its target (the literal picture's group is always the letter).
        KPTR<TEXTURE> texture = new TEXTURE(picture, &raster, 100.0, TEXTURE_CENTER, TEXTURE_MIDDLE, 0, 0, 0, 0, 1, 0);
        doc->SetSubBackground(texture);
        m_backgroundShown = TRUE;
        return;
    }
    if (m_backgroundShown)
        doc->SetSubBackground(nullptr);
    m_backgroundShown = FALSE;
}

void INSYNC::WriteText(const CString& text) {
    const int64_t at = CopyInt(kTextOffset), capacity = CopyInt(kTextCapacity);
    if (!at || capacity <= 0 || !InBlock(at, capacity))
        return;
    PutText(m_view, static_cast<size_t>(at), static_cast<size_t>(capacity), text);
}

BOOL INSYNC::SendTitle(int code, CString& message, BOOL minimise) {
    KGEN_DOC* doc = ProgramDoc();
    if (!doc) {
        load_string(message, 2393);
        return FALSE;
    }
    CMemFile file(32768);
    if (!doc->WriteArchive(&file)) {
        load_string(message, 2399);
        return FALSE;
    }
    const ULONGLONG length = file.GetLength();
    const int32_t capacity = CopyInt(kRecordCapacity);
    // Beyond the host's capacity or the mapping itself the title cannot be returned.
    if ((capacity > 0 && length > static_cast<ULONGLONG>(capacity)) || length > 0x7FFFFFC0u ||
        !InBlock(kHeaderSize, static_cast<int64_t>(length))) {
        load_string(message, 2397);
        return FALSE;
    }
    std::vector<uint8_t> data(static_cast<size_t>(length));
    file.SeekToBegin();
    if (length)
        file.Read(data.data(), static_cast<UINT>(length));
    if (minimise)
        MinimiseFrame();
    CString text;
    if (CopyInt(kTextOffset))
        text = doc->GetCurrentFieldText();
    if (!Lock())
        return FALSE;
    std::memset(m_view + kRecord, 0, kRecordHead);
    PutInt32(m_view, kRecord + kRecordTotal, static_cast<int32_t>(kRecordHead + length));
    PutInt32(m_view, kRecord + kRecordHeadSize, kRecordHead);
    PutInt32(m_view, kRecord + kRecordValueA, m_valueA);
    PutInt32(m_view, kRecord + kRecordValueB, m_valueB);
    PutInt32(m_view, kRecord + kRecordDataOffset, kRecordHead);
    PutInt32(m_view, kRecord + kRecordDataLength, static_cast<int32_t>(length));
    if (length)
        std::memcpy(m_view + kHeaderSize, data.data(), data.size());
    WriteText(text);
    if (code == kStatusOpened || code == kStatusSaved)
        std::memcpy(m_view + kPath, m_request + kPath, kPathWidth);
    PutInt32(m_view, kStatus, code);
    Unlock();
    return TRUE;
}

BOOL INSYNC::ReturnToHost(int code) {
    if (code == -3 || !m_ready)
        return EndRequest(CString());
    CString message;
    BOOL sent;
    {
        CWaitCursor wait;
        sent = SendTitle(code, message, code != kStatusOpened && code != kStatusSaved);
    }
    if (!sent) {
        if (!message.IsEmpty())
            message_box(message, MB_OK | MB_ICONEXCLAMATION, 0);
        return FALSE;
    }
    m_state = code;
    Disconnect();
    ShowHostBackground(nullptr);
    return TRUE;
}

BOOL INSYNC::RenderToHost(int width, int height, int code, CString& message) {
    KGEN_DOC* doc = ProgramDoc();
    const int heightMode = CopyInt(kHeightMode);
    const BOOL doubled = heightMode == 3 || heightMode == 4;
    // A height the host gave that cannot be doubled is refused by the rendering as it stands.
    const int renderHeight = doubled && height > 0 && height <= 0x3FFFFFFF ? height * 2 : height;
    const int flags = CopyInt(kFlags);
    const RASTER raster = RequestRaster(width, renderHeight, GetInt16(m_request, kAspectX), GetInt16(m_request, kAspectY));
    CString text;
    if (doc && CopyInt(kTextOffset))
        text = doc->GetCurrentFieldText();
    // At another size than its own the title is scaled there and back, which need not give back
    // the very numbers loading gives: only a title drawn at its own size is kept for the next.
    const BOOL ownSize = doc && doc->m_raster.Width() == width && doc->m_raster.Height() == renderHeight;
    CString failure;
    KPTR<FBUF> frame = doc ? doc->RenderAtResolution(raster.rect, failure) : nullptr;
    if (!frame) {
        m_renderBackground = nullptr;
        message = AppName() + ":" + failure;
        return FALSE;
    }
    const BOOL straight = !(flags & kFlagPremultiplied);
    const BOOL compose = (flags & kFlagComposeBackground) && m_renderBackground;
    // Only composing or halving changes the picture itself; otherwise it is made straight while
    // it is copied into the block, which spares a pass over it.
    const BOOL inPlace = compose || doubled;
    // The picture is a renderer's own (the view's, or the one kept for this size): the host's copy
    // is changed below.
    if (inPlace)
        frame = frame->Clone();
    if (compose) {
        PremultiplyIfNeeded(m_renderBackground, flags);
        ComposeOver(m_renderBackground, frame);
    }
    if (straight && inPlace)
        frame->UnpremultiplyRect();
    m_renderBackground = nullptr;
    // A double-height rendering goes back at the requested height, so that the picture's header
    // and its bytes agree.
    if (doubled && frame->Height() != height) {
        frame = HalveHeight(frame, height);
        if (!frame) {
            message = AppName() + ":Couldn't create frame buffer";
            return FALSE;
        }
    }
    if (!Lock())
        return FALSE;
    const int64_t pictureAt = CopyInt(kPictureOffset);
    if (pictureAt) {
        const int64_t size = FbufByteSize(width, height);
        if (size < 0 || size > CopyInt(kPictureCapacity) || !InBlock(pictureAt, size) || !frame->GetBlock()) {
            Unlock();
            format_string_id(message, 2396, static_cast<LPCSTR>(AppName()));
            return FALSE;
        }
        if (straight && !inPlace)
            frame->CopyBlockUnpremultiplied(m_view + pictureAt, static_cast<size_t>(size));
        else
            std::memcpy(m_view + pictureAt, frame->GetBlock(), static_cast<size_t>(size));
    }
    WriteText(text);
    PutInt32(m_view, kStatus, code);
    Unlock();
    m_state = code;
    if (m_mode == kRequestRender && ownSize && !m_renderedTitle.empty())
        NoteRenderedTitle(doc);
    return TRUE;
}

BOOL INSYNC::HoldsRenderedTitle(KGEN_DOC* doc, const std::vector<uint8_t>& data) {
    return doc == m_renderedDoc && doc->GetChangeCount() == m_renderedChanges && !doc->IsModified() &&
           doc->PeekRoot() == m_renderedRoot.Get() && doc->GetCurrentObject() == m_renderedCurrent.Get() &&
           doc->GetFocusObject() == m_renderedFocus.Get() && data == m_renderedTitle;
}

void INSYNC::NoteRenderedTitle(KGEN_DOC* doc) {
    m_renderedTitleHeld = TRUE;
    m_renderedDoc = doc;
    m_renderedChanges = doc->GetChangeCount();
    // Held, so that no later object can take the address of one of them.
    m_renderedRoot = doc->PeekRoot();
    m_renderedCurrent = doc->GetCurrentObject();
    m_renderedFocus = doc->GetFocusObject();
}

void INSYNC::ForgetRenderedTitle() {
    m_renderedTitleHeld = FALSE;
    m_renderedTitle.clear();
    m_renderedDoc = nullptr;
    m_renderedRoot = m_renderedCurrent = m_renderedFocus = nullptr;
}

BOOL INSYNC::EndRequest(const CString& message) {
    if (m_ready)
        MinimiseFrame();
    if (Lock()) {
        PutText(m_view, kFailureMessage, kFailureMessageWidth, message);
        PutInt32(m_view, kStatus, kStatusFailed);
        Unlock();
    }
    m_state = 1;
    Disconnect();
    ShowHostBackground(nullptr);
    m_renderBackground = nullptr;
    ForgetRenderedTitle();
    return FALSE;
}

BOOL INSYNC::WaitForHost(int code, DWORD timeout) {
    const DWORD start = GetTickCount();
    Sleep(100);
    for (;;) {
        if (!Lock()) {
            debug_printf("Plugin Dll request %d failed\n", code);
            return FALSE;
        }
        const int status = GetInt32(m_view, kStatus);
        if (status != code && status == kStatusReady) {
            PutInt32(m_view, kStatus, kStatusTaken);
            m_state = -1;
            std::memcpy(m_request, m_view, kHeaderSize);
            Unlock();
            return TRUE;
        }
        Unlock();
        if (timeout && GetTickCount() - start >= timeout) {
            debug_printf("Plugin Dll request timed out\n");
            return FALSE;
        }
        Sleep(100);
    }
}

// ---- file commands while edit-linked --------------------------------------------------------------

namespace {

// The host's filter field as the dialog wants it: its pairs, then two terminators.
std::vector<char> DialogFilter(const uint8_t* request) {
    std::vector<char> filter(reinterpret_cast<const char*>(request) + kFilter,
                             reinterpret_cast<const char*>(request) + kFilter + kFilterWidth);
    filter.push_back(0);
    filter.push_back(0);
    return filter;
}

CString NameOf(const CString& path) {
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return path.Mid(slash + 1);
}

CString FolderOf(const CString& path) {
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return slash > 0 ? path.Left(slash) : CString();
}

}  // namespace

void INSYNC::FileOpen() {
    // The dialog's fields as the request gave them, before the host answers; only the request
    // copy is read: the host's block may change under the dialog.
    const CString extension = CopyText(kDefaultExtension, kDefaultExtensionWidth);
    const CString name = NameOf(CopyText(kTitleName, kTitleNameWidth));
    const std::vector<char> filter = DialogFilter(m_request);
    // Without the lock the host is not told, and the dialog is still shown.
    if (Lock()) {
        PutInt32(m_view, kStatus, kStatusFileDialog);
        Unlock();
    }
    WaitForHost(kStatusFileDialog, 5000);
    const CString folder = FolderOf(CopyText(kPath, kPathWidth));
    CFileDialog dialog(TRUE, extension, name, OFN_HIDEREADONLY, nullptr, GetMainFrame());
    dialog.m_ofn.lpstrFilter = filter.data();
    dialog.m_ofn.lpstrInitialDir = folder.IsEmpty() ? nullptr : static_cast<LPCSTR>(folder);
    if (dialog.DoModal() != IDOK)
        return;
    CopyTextInto(kPath, kPathWidth, dialog.GetPathName());
    m_openedPath = dialog.GetPathName();
    PostContinue(kStatusOpened);
}

void INSYNC::FileSaveAs(TARSO_DOC*) {
    if (!m_ready || !ProgramDoc())
        return;
    CString message;
    BOOL sent;
    {
        CWaitCursor wait;
        sent = SendTitle(kStatusFileDialog, message, FALSE);
    }
    if (!sent) {
        if (!message.IsEmpty())
            message_box(message, MB_OK | MB_ICONEXCLAMATION, 0);
        return;
    }
    WaitForHost(kStatusFileDialog, 5000);
    const CString extension = CopyText(kDefaultExtension, kDefaultExtensionWidth);
    const CString path = CopyText(kPath, kPathWidth);
    const std::vector<char> filter = DialogFilter(m_request);
    CFileDialog dialog(FALSE, extension, path, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, GetMainFrame());
    dialog.m_ofn.lpstrFilter = filter.data();
    if (dialog.DoModal() != IDOK) {
        if (const DWORD error = CommDlgExtendedError())
            debug_printf("INSYNC::FileSaveAs error %x\n", static_cast<unsigned>(error));
        return;
    }
    CopyTextInto(kPath, kPathWidth, dialog.GetPathName());
    PostContinue(kStatusSaved);
}

void INSYNC::OnDocSaved(TARSO_DOC* doc) {
    if (!m_ready)
        return;
    const CString name = CopyText(kTitleName, kTitleNameWidth);
    if (name.IsEmpty()) {
        FileSaveAs(doc);
        return;
    }
    CopyTextInto(kPath, kPathWidth, name);
    PostContinue(kStatusSaved);
}

void INSYNC::ClearPendingName() {
    if (m_ready)
        std::memset(m_request + kTitleName, 0, kTitleNameWidth);
}

namespace {
INSYNC* g_link = nullptr;
}

INSYNC* GetInsync() { return g_link; }

void SetInsync(INSYNC* link) { g_link = link; }
