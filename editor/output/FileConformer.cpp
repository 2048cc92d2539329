/*
 * Runs the panel that writes the current movie to an AVI file. Name and format are kept both in
 * the panel and in the settings; the texts are computed into strings that the paint code draws.
 * OnMake checks movie, picture size, compressor and target file, renders sound first where Prepare
 * finds some to render, then starts the file maker. From there the progress timer drives the run,
 * stepping the sound rendering and polling the file maker's position. Completion, failure and
 * cancelling all pass through FinishMaking, which returns the panel to idle. A slower timer
 * refreshes the disk and size figures and enables or disables making.
 */
#include "output/FileConformer.h"

#include <algorithm>
#include <cstdlib>

#include <uuids.h>
#include <vfw.h>

#include "capture/DeviceEnumerator.h"

#include "media/CutManager.h"
#include "media/PlaybackGraph.h"
#include "media/Player.h"
#include "media/QuartzWnd.h"
#include "media/PlayerCommands.h"
#include "model/Asset.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "output/CodecArray.h"
#include "plat/Process.h"
#include "shell/FileUtil.h"
#include "shell/MessageBoxes.h"
#include "shell/MessageLog.h"
#include "shell/Fonts.h"
#include "shell/OptionsPages.h"
#include "shell/PathUtil.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/TFileDialog.h"
#include "shell/ZandorApp.h"
#include "views/MovieMakerWnd.h"

namespace {
// The first panel constructed registers itself here and its destructor clears the pointer, so a
// later second panel neither replaces the first nor clears it on its way out. Not owned.
FileConformer* g_pConformer = NULL;

// String resource numbers. kReplace and kCannotPlay are Format patterns taking one string;
// kCompressorSize takes a string, two integers and a string, so a changed text must keep its
// placeholders in that order.
enum {
    kZeroSize = 50435,
    kReplace = 50440,
    kFree = 50624,
    kUsed = 50625,
    kMegabytes = 50626,
    kFps = 50631,
    kExpected = 50635,
    kStopped = 50717,
    kDone = 50718,
    kMeasured = 50720,
    kMaking = 50734,
    kCannotPlay = 50793,
    kCompressorSize = 50896,
    kNoOfferedSize = 50897,
};

// The largest picture the make-file options allow.
const int kLargestWidth = 320, kLargestHeight = 240;

// Whether the open compressor makes frames of pictures of the size as the file graph hands them
// over (24-bit rows from the bottom), frames of that same size: a compressor may take any picture
// and still make frames of a size of its own.
bool MakesPicturesOf(HIC hic, const CSize& size) {
    BITMAPINFOHEADER in = {};
    in.biSize = sizeof in;
    in.biWidth = size.cx;
    in.biHeight = size.cy;
    in.biPlanes = 1;
    in.biBitCount = 24;
    in.biCompression = BI_RGB;
    // Rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes, stored as 16, so a
    // 5x4 picture takes 64 bytes.
    in.biSizeImage = static_cast<DWORD>(((size.cx * 3 + 3) & ~3) * size.cy);
    const LRESULT formatSize = ICCompressGetFormatSize(hic, &in);
    // Errors come back as negative numbers, and anything shorter than a header would make the cast
    // below read past the buffer. The upper bound keeps an absurd answer from becoming a huge
    // allocation.
    if (formatSize < static_cast<LRESULT>(sizeof(BITMAPINFOHEADER)) || formatSize > 65536)
        return false;
    std::vector<BYTE> format(static_cast<size_t>(formatSize));
    if (ICCompressGetFormat(hic, &in, format.data()) != ICERR_OK)
        return false;
    const auto* out = reinterpret_cast<const BITMAPINFOHEADER*>(format.data());
    // The height is compared without its sign because a negative biHeight only means rows stored
    // from the top. The final query asks about the very pair of formats, since proposing a format
    // does not yet mean accepting the input with it.
    return out->biWidth == size.cx && std::abs(out->biHeight) == size.cy &&
           ICCompressQuery(hic, &in, format.data()) == ICERR_OK;
}

CString FileNameOf(const CString& path) {
    // ReverseFind gives -1 for a character that is absent, so the larger of the two is the last
    // separator of either kind, and a bare name comes back unchanged.
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return slash >= 0 ? path.Mid(slash + 1) : path;
}

// Keeps the trailing separator, so that a folder and a file name can be joined by plain
// concatenation; a bare name gives an empty string.
CString FolderOf(const CString& path) {
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return slash >= 0 ? path.Left(slash + 1) : CString();
}

CString WithExtension(CString name) {
    const int slash = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
    const int dot = name.ReverseFind('.');
    // A dot before the last separator belongs to a folder: in "C:\my.films\trip" the dot is at 5
    // and the separator at 11, so nothing is cut. Just the last extension goes: "trip.old.avi"
    // becomes "trip.old" before the movie extension is added.
    if (dot > slash)
        name = name.Left(dot);
    return name + LoadResString(50204);
}

BOOL IsFile(const CString& name) {
    const DWORD attributes = ::GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether the folder of the path is there.
BOOL HasFolder(const CString& path) {
    CString folder = FolderOf(path);
    if (folder.GetLength() > 3)
        folder = folder.Left(folder.GetLength() - 1);  // "C:\" keeps its backslash
    // A path without any separator names no folder and counts as not there, rather than as the
    // current directory.
    if (folder.IsEmpty())
        return FALSE;
    const DWORD attributes = ::GetFileAttributesA(folder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The browse dialog of the output file: the open form, whose name need not be there yet, as the
// movie file is made under it. Its folder must be: a name that names none (a folder typed onto
// the end of the name proposed) is answered as a missing file is, and the dialog comes back
// where it was.
class OutputFileDialog : public TFileDialog {
public:
    using TFileDialog::TFileDialog;
    int DoModal() override {
        // The loop is left in two ways: with the base dialog's result when that is not IDOK, or
        // with IDOK once the folder exists. A caller that gets IDOK can therefore rely on the
        // folder having been there a moment ago.
        for (;;) {
            const int result = TFileDialog::DoModal();
            if (result != IDOK)
                return result;
            const CString path = GetPathName();
            if (HasFolder(path))
                return IDOK;
            CString text;
            text.Format(LoadResString(50730), static_cast<LPCTSTR>(path));
            ShowMessageBox(text, CString(), MB_OK);
            ProposeAgain(path);
        }
    }
};

double FileLength(const CString& name) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    // A file that cannot be read counts as length 0, which the size display treats as "nothing
    // measured".
    if (!::GetFileAttributesExA(name, GetFileExInfoStandard, &data))
        return 0;
    // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
    // A double holds whole byte counts exactly up to 2 to the power of 53.
    return static_cast<double>((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

CString Megabytes(double value) {
    CString text;
    text.Format("%.1f %s", value, static_cast<LPCTSTR>(LoadResString(kMegabytes)));
    return text;
}
}  // namespace

FileConformer::FileConformer() {
    if (!g_pConformer)
        g_pConformer = this;
    m_format.LoadFromSettings();
}

FileConformer::~FileConformer() {
    if (m_pFileMaker)
        m_pFileMaker->Stop();
    // Gives back the disk space hold that Activate took, in case the panel is destroyed while it
    // is still shown.
    if (m_bHoldsDiskSpace)
        EndDiskSpace();
    if (g_pConformer == this)
        g_pConformer = NULL;
}

// Without create this just looks the panel up. With it, the movie maker window makes the panel if
// none is registered; when that window does not exist either, the result is null, so callers must
// check.
FileConformer* GetFileConformer(int create) {
    if (!g_pConformer && create)
        if (MovieMakerWnd* wnd = GetMovieMakerWnd())
            return wnd->GetFileConformer(true);
    return g_pConformer;
}

BOOL FileConformer::Create(UINT templateId, CWnd* parent) {
    if (!Conformer::Create(templateId, parent))
        return FALSE;
    SetWindowText("FileConformer");
    LoadBackground("MAKE_FILE_BGD");
    // The first name: the movie's path, its title, the last movie, else the default name.
    CString first;
    Movie* movie = Movie::GetCurrent();
    if (movie)
        first = movie->GetPathName();
    if (first.IsEmpty() && movie)
        first = movie->GetTitle();
    if (first.IsEmpty())
        if (Settings* settings = GetSettings())
            first = settings->GetMovieFile();
    if (first.IsEmpty())
        first = LoadResString(61443);
    // Just the file name part of `first` is used: a movie at "C:\films\trip.xyz" proposes "trip"
    // with the movie extension, in the folder of the stored output file and not beside the movie.
    SetOutputFile(first);
    ShowFormat();
    return TRUE;
}

void FileConformer::CreateControls() {
    Conformer::CreateControls();
    const DWORD child = WS_CHILD | WS_VISIBLE;
    // On the panel's picture: the name in the left column with its browse button, the video and
    // sound choices under the format lines, play and options under the field on the right.
    ScreenLayout* layout = GetScreenLayout();
    // Without a screen layout the fixed rectangles stand in, so the controls can still be made.
    const CRect name = layout ? CRect(*layout->GetFileConformerControl1247Rect()) : CRect(16, 16, 416, 40);
    const CRect choices = layout ? CRect(*layout->GetFileConformerRect4()) : CRect(16, 50, 266, 72);
    const CPoint buttons = layout ? CPoint(layout->GetFileConformerControl1255Rect()->left,
                                           layout->GetFileConformerControl1255Rect()->top)
                                  : CPoint(16, 172);
    // The browse button closes the name's rectangle, clear of the field beside it.
    m_name.Create(child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, CRect(name.left, name.top, name.right - 28, name.bottom),
                  this, idName);
    // With the fallback rectangle, 16 to 416, the edit field ends at 388 and this button runs from
    // 392 to 416, leaving a gap of 4.
    PlaceButton(m_browse, idBrowse, 50301, name.right - 24, name.top, 24, name.Height());
    m_browse.SetWindowText("...");
    PlaceButton(m_video, idVideo, 50632, choices.left, choices.top, 120, choices.Height(), BS_AUTOCHECKBOX);
    PlaceButton(m_audio, idAudio, 50633, choices.left + 126, choices.top, 120, choices.Height(), BS_AUTOCHECKBOX);
    PlaceButton(m_play, idPlay, 50301, buttons.x, buttons.y, 80, 26);
    PlaceButton(m_options, idOptions, 50630, buttons.x + 86, buttons.y, 110, 26);
    m_play.SetWindowText("Play");
    // There is nothing to play at first; FinishMaking enables the button when the output file
    // exists.
    m_play.EnableWindow(FALSE);
    m_pie.Create(PiePlace(), this, 1822, &m_background);
}

CRect FileConformer::PiePlace() const {
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return CRect(0, 0, 0, 0);
    // The pie is the size of the meter's: twice its centre in its own picture.
    const POINT centre = *layout->GetDiskometerPieAlphaRect();
    const CSize size(2 * centre.x, 2 * centre.y);
    CRect field(*layout->GetFileConformerRect6());
    // The field spans from the disk space heading down to the size figure, so the pie is centred
    // over all the lines between them.
    field.UnionRect(field, layout->GetFileConformerRect11());
    // The right margin is a quarter of the spare height, but at least 4. With a field 100 high and
    // a pie of 60, the spare 40 gives a margin of 10 and a top offset of 20; with a field 70 high,
    // the quarter would be 2 and 4 is used.
    const int left = field.right - size.cx - std::max(4, static_cast<int>(field.Height() - size.cy) / 4);
    const int top = field.top + (field.Height() - size.cy) / 2;
    return CRect(CPoint(left, top), size);
}

BOOL FileConformer::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case idBrowse: OnBrowse(); return TRUE;
    case idPlay: OnPlay(); return TRUE;
    case idOptions: OnOptions(); return TRUE;
    // Notifications of the name field end here, so single keystrokes change nothing. The typed
    // name is taken over on kEnterMessage, or read directly by GetOutputPath.
    case idName: return TRUE;
    default: return Conformer::OnCommand(wParam, lParam);
    }
}

LRESULT FileConformer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // All timer messages end here and do not reach the base class.
    if (message == WM_TIMER) {
        OnTimer(wParam);
        return 0;
    }
    if (message == kEnterMessage) {
        CString typed;
        if (m_name.GetSafeHwnd())
            m_name.GetWindowText(typed);
        // An emptied field falls back to the stored output file, which puts the previous name back
        // on show.
        if (typed.IsEmpty())
            if (Settings* settings = GetSettings())
                typed = settings->GetOutputFile();
        SetOutputFile(typed);
        return 0;
    }
    return Conformer::WindowProc(message, wParam, lParam);
}

// ---- the output file --------------------------------------------------------------------------

void FileConformer::SetOutputFile(const char* name) {
    CString folder;
    if (Settings* settings = GetSettings())
        folder = FolderOf(settings->GetOutputFile());
    // Any folder in `name` is dropped in favour of the stored one, and a null name is taken as
    // empty.
    SetOutputPath(folder + FileNameOf(CString(name ? name : "")));
}

// The one place that sets the member path, the setting, the folder and the shown name together.
// Change the path through here, or GetOutputPath, which joins the folder with the shown name, will
// disagree with the setting.
void FileConformer::SetOutputPath(const CString& path) {
    m_outputFile = WithExtension(path);
    if (Settings* settings = GetSettings())
        settings->SetOutputFile(m_outputFile);
    m_outputFolder = FolderOf(m_outputFile);
    if (m_name.GetSafeHwnd())
        m_name.SetWindowText(FileNameOf(m_outputFile));
}

CString FileConformer::GetOutputPath() const {
    CString typed = FileNameOf(m_outputFile);
    // The text in the field wins over the stored name, so a name typed but not yet committed is
    // used as well. A relative folder typed with it stays in the path, below the output folder.
    if (m_name.GetSafeHwnd()) {
        CString shown;
        const_cast<XEdit&>(m_name).GetWindowText(shown);
        if (!shown.IsEmpty())
            typed = shown;
    }
    return WithExtension(m_outputFolder + typed);
}

void FileConformer::OnBrowse() {
    // The dialog keeps the extension's pointer, not a copy: the string lives as long as it does.
    const CString extension = LoadResString(50204);
    OutputFileDialog dialog(TRUE, extension, GetOutputPath(), OFN_HIDEREADONLY, LoadResString(50301), this);
    // The dialog's whole path is taken, folder included, whereas SetOutputFile would keep the old
    // folder.
    if (dialog.DoModal() == IDOK)
        SetOutputPath(dialog.GetPathName());
}

BOOL FileConformer::OnPlay() {
    const CString path = GetOutputPath();
    // During a run the file is still being written. Both this case and a missing file answer FALSE
    // without a message; the message below is for a desktop that could not open the file.
    if (m_nState != stateIdle || !IsFile(path))
        return FALSE;
    std::string error;
    if (plat::OpenWithDesktop(std::string(path), &error))
        return TRUE;
    CString text;
    text.Format(LoadResString(kCannotPlay), error.c_str());
    ShowMessageBox(text, CString(), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

// ---- the format -------------------------------------------------------------------------------

void FileConformer::ResetFormat() {
    // Settings replace whatever the panel's format held, so values that should survive must be
    // saved beforehand, as OnMake does.
    m_format.LoadFromSettings();
    ShowFormat();
}

CString FileConformer::GetChosenVideoCompressor() const {
    // The devices are enumerated afresh on each call, so the answer follows what is installed now;
    // callers that draw repeatedly pay for that each time.
    DeviceEnumerator devices(CLSID_VideoCompressorCategory);
    return devices.FindFriendlyNamePrefix(m_format.m_videoCompressor) ? devices.GetFriendlyName() : CString();
}

std::vector<CSize> FileConformer::OfferedSizes() {
    std::vector<CSize> sizes;
    // Drops empty sizes and ones already listed: a height of 2 gives 2.67 and so 3x2, which the
    // width of 3 (2.25, rounded to 2) has already added.
    auto add = [&](int width, int height) {
        const CSize size(width, height);
        if (width > 0 && height > 0 && std::find(sizes.begin(), sizes.end(), size) == sizes.end())
            sizes.push_back(size);
    };
    // As the options' fields make them: the other side times 3/4 or 4/3, half rounded up.
    for (int width = 1; width <= kLargestWidth; width++)
        add(width, static_cast<int>(width * 3 / 4.0 + 0.5));
    for (int height = 1; height <= kLargestHeight; height++)
        add(static_cast<int>(height * 4 / 3.0 + 0.5), height);
    // The sorted order is also the order in which CheckCompressorSize names the first few sizes to
    // the user.
    std::sort(sizes.begin(), sizes.end(),
              [](const CSize& a, const CSize& b) { return a.cx != b.cx ? a.cx < b.cx : a.cy < b.cy; });
    return sizes;
}

std::vector<CSize> FileConformer::SizesOfCompressor(DWORD type, DWORD handler) {
    std::vector<CSize> offered = OfferedSizes();
    // Two answers must be kept apart: a compressor that cannot be opened gives the full list, so
    // it is not held against the user's choice, while an empty list means it was asked and makes
    // none of the sizes.
    HIC hic = ::ICOpen(type, handler, ICMODE_COMPRESS);
    if (!hic)
        return offered;
    std::vector<CSize> made;
    for (const CSize& size : offered)
        if (MakesPicturesOf(hic, size))
            made.push_back(size);
    ::ICClose(hic);
    return made;
}

BOOL FileConformer::MakesWholeFrames(const CString& compressor) {
    // Asked once for each name: the estimate is drawn every second.
    if (compressor == m_wholeFramesOf)
        return m_bWholeFrames;
    // The name is remembered before anything is asked, so a compressor that is not found or cannot
    // be opened is remembered as FALSE too and not tried again every second. One name is held at a
    // time; a different one starts the questions over.
    m_wholeFramesOf = compressor;
    m_bWholeFrames = FALSE;
    CodecArray codecs;
    for (int i = 0; i < codecs.GetSize(); i++) {
        const CodecArray::Element& codec = codecs.GetAt(i);
        // The chosen name comes from the device enumerator, and it may match either text of the
        // codec list.
        if (codec.name != compressor && codec.description != compressor)
            continue;
        HIC hic = ::ICOpen(codec.type, codec.handler, ICMODE_COMPRESS);
        if (!hic)
            break;
        // The picture size is an arbitrary sample: what is read from the answer is its pixel
        // format.
        BITMAPINFOHEADER in = {};
        in.biSize = sizeof in;
        in.biWidth = 160;
        in.biHeight = 120;
        in.biPlanes = 1;
        in.biBitCount = 24;
        in.biCompression = BI_RGB;
        BITMAPINFOHEADER out = {};
        // The size must be exactly that of a bare header, because `out` has no room for more and a
        // codec with extra format data would write past it. Such a codec does not store plain
        // 24-bit rows anyway.
        if (ICCompressGetFormatSize(hic, &in) == static_cast<LRESULT>(sizeof out) &&
            ICCompressGetFormat(hic, &in, &out) == ICERR_OK)
            m_bWholeFrames = out.biCompression == BI_RGB && out.biBitCount == 24;
        ::ICClose(hic);
        break;
    }
    return m_bWholeFrames;
}

BOOL FileConformer::CheckCompressorSize() {
    if (!m_format.m_bEnableVideo)
        return TRUE;
    // Only an installed compressor can be asked; without one the pictures are written whole.
    const CString chosen = GetChosenVideoCompressor();
    if (chosen.IsEmpty())
        return TRUE;
    CodecArray codecs;
    // Points into `codecs`, which must therefore stay alive as long as it is used. The loop stops
    // at the first match.
    const CodecArray::Element* codec = NULL;
    for (int i = 0; i < codecs.GetSize() && !codec; i++)
        if (codecs.GetAt(i).name == chosen || codecs.GetAt(i).description == chosen)
            codec = &codecs.GetAt(i);
    // A compressor the codec list does not know cannot be asked about sizes, so the run is allowed
    // to go ahead.
    if (!codec)
        return TRUE;
    const CSize wanted(m_format.m_nVideoWidth, m_format.m_nVideoHeight);
    const std::vector<CSize> sizes = SizesOfCompressor(codec->type, codec->handler);
    if (std::find(sizes.begin(), sizes.end(), wanted) != sizes.end())
        return TRUE;
    // A size the options do not offer (a setting written elsewhere) is asked of the compressor too.
    if (HIC hic = ::ICOpen(codec->type, codec->handler, ICMODE_COMPRESS)) {
        const bool takes = MakesPicturesOf(hic, wanted);
        ::ICClose(hic);
        if (takes)
            return TRUE;
    }
    // The sizes it makes, the first few named and the rest counted.
    const size_t kNamed = 6;
    CString list;
    // Three sizes read "160x120, 240x180 and 320x240": " and " comes before the last one when all
    // are named. With nine sizes, six are joined by commas and " and 3 more" follows, so the word
    // appears once in either case.
    for (size_t i = 0; i < sizes.size() && i < kNamed; i++) {
        CString one;
        one.Format("%dx%d", static_cast<int>(sizes[i].cx), static_cast<int>(sizes[i].cy));
        if (i > 0)
            list += i + 1 == sizes.size() ? " and " : ", ";
        list += one;
    }
    if (sizes.size() > kNamed) {
        CString more;
        more.Format(" and %d more", static_cast<int>(sizes.size() - kNamed));
        list += more;
    }
    if (sizes.empty())
        list = LoadResString(kNoOfferedSize);
    CString text;
    text.Format(LoadResString(kCompressorSize), static_cast<LPCTSTR>(chosen), static_cast<int>(wanted.cx),
                static_cast<int>(wanted.cy), static_cast<LPCTSTR>(list));
    LogMessage("FileConformer: %s makes no pictures of %dx%d\n", static_cast<LPCTSTR>(chosen),
               static_cast<int>(wanted.cx), static_cast<int>(wanted.cy));
    ShowMessageBox(text, CString(), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

CString FileConformer::GetFormatText() const {
    CString text;
    const CString rate = MovieFormat::RateText(m_format.m_nVideoRate, m_format.m_nVideoScale);
    // The compressor the file graph will really use: a name the settings keep for a compressor
    // that is not installed would promise a compression the file does not get.
    const CString compressor = GetChosenVideoCompressor();
    if (!compressor.IsEmpty())
        text.Format("%s, %dx%d, %s %s", (LPCTSTR)compressor, m_format.m_nVideoWidth,
                    m_format.m_nVideoHeight, (LPCTSTR)rate, (LPCTSTR)LoadResString(kFps));
    else
        text.Format("%dx%d, %s %s", m_format.m_nVideoWidth, m_format.m_nVideoHeight, (LPCTSTR)rate,
                    (LPCTSTR)LoadResString(kFps));
    return text;
}

CString FileConformer::GetAudioText() const {
    CString text;
    const CString kind = MovieFormat::AudioFormatText(m_format.m_nAudioChannels, m_format.m_nAudioBits);
    const CString rate = MovieFormat::AudioRateText(m_format.m_nAudioRate);
    // The name is shown as the format holds it, without the lookup among installed devices that
    // the video line makes.
    if (!m_format.m_audioCompressor.IsEmpty())
        text.Format("%s, %s, %s", (LPCTSTR)m_format.m_audioCompressor, (LPCTSTR)kind, (LPCTSTR)rate);
    else
        text.Format("%s, %s", (LPCTSTR)kind, (LPCTSTR)rate);
    return text;
}

void FileConformer::ShowFormat() {
    if (!GetSafeHwnd())
        return;
    m_video.SetCheck(m_format.m_bEnableVideo ? BST_CHECKED : BST_UNCHECKED);
    m_audio.SetCheck(m_format.m_bEnableAudio ? BST_CHECKED : BST_UNCHECKED);
    m_formatLine = LoadResString(50632) + " " + GetFormatText();
    m_audioLine = LoadResString(50633) + " " + GetAudioText();
    // The explicit repaint is needed because OnPaintPanel compares just the disk and size texts
    // and would not notice a changed format or sound line.
    Invalidate(FALSE);
    OnPaintPanel();
}

// Draws the strings that ShowFormat and OnPaintPanel prepared and computes no sizes itself, so a
// repaint stays cheap.
void FileConformer::PaintOver(CDC* dc) {
    ScreenLayout* layout = GetScreenLayout();
    Fonts* fonts = GetFonts();
    CFont* old = fonts ? dc->SelectObject(fonts->GetArial14()) : NULL;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(layout ? layout->GetFileConformerColor1() : RGB(0, 0, 0));
    const UINT format = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    // A line of the layout, cut at the pie where it would run under it.
    const CRect pie = PiePlace();
    auto line = [&](const RECT* r, const CString& text, UINT align = DT_LEFT, int inset = 0) {
        CRect place(*r);
        place.DeflateRect(inset, 0);
        // With the pie starting at 300, a line from 20 to 310 is cut at 294. A line that starts at
        // or beyond the pie's left edge is left alone, as cutting it would turn its rectangle
        // inside out.
        if (!pie.IsRectEmpty() && place.right > pie.left - 6 && place.left < pie.left)
            place.right = pie.left - 6;
        dc->DrawText(text, -1, &place, format | align);
    };
    if (layout) {
        // Under the name: the pictures and the sound. In the field on the right: the disk space,
        // free and used with their figures at the right of the lines, and the size of the file.
        line(layout->GetFileConformerRect2(), m_formatLine);
        line(layout->GetFileConformerRect3(), m_audioLine);
        const int inset = 4;  // clear of the field's frame
        line(layout->GetFileConformerRect6(), LoadResString(50634), DT_LEFT, inset);
        if (m_bHoldsDiskSpace) {
            line(layout->GetFileConformerRect7(), LoadResString(kFree), DT_LEFT, inset);
            line(layout->GetFileConformerRect7(), m_freeText, DT_RIGHT, inset);
            line(layout->GetFileConformerRect8(), LoadResString(kUsed), DT_LEFT, inset);
            line(layout->GetFileConformerRect8(), m_usedText, DT_RIGHT, inset);
        }
        line(layout->GetFileConformerRect10(), m_sizeLabel, DT_LEFT, inset);
        line(layout->GetFileConformerRect11(), m_sizeText, DT_RIGHT, inset);
    }
    // The font belongs to the shared Fonts object, so the previous one goes back into the device
    // context before returning.
    if (old)
        dc->SelectObject(old);
}

void FileConformer::OnOptions() {
    OptionsSheet::OpenOnMakeFilePage();
    OptionsSheet sheet(50710, this, 4);
    sheet.DoModal();
    // Runs whatever way the sheet was closed, so the panel shows the settings as they now stand.
    ResetFormat();
}

// ---- disk space and size ----------------------------------------------------------------------

double FileConformer::GetFreeKilobytes() {
    m_freeKilobytes = static_cast<double>(GetCaptureDiskFree());
    return m_freeKilobytes;
}

double FileConformer::GetUsedKilobytes() { return static_cast<double>(GetCaptureDiskUsed()); }

double FileConformer::GetExpectedSize() {
    Movie* movie = Movie::GetCurrent();
    const Timecode length = movie ? movie->GetLength() : Timecode(0);
    // A measured size holds as long as the movie has the length it was measured at. OnMake zeroes
    // it, which lets the projection below take over during a new run.
    if (m_measuredSize > 0 && length == m_measuredLength)
        return m_measuredSize;
    if (m_nState == stateMaking && m_pFileMaker) {
        const double projected = m_pFileMaker->EstimateSize();
        // A projection of zero or less is no answer yet, and the estimate from the format is used
        // until there is one.
        if (projected > 0)
            return projected;
    }
    // The lower bound of 1 keeps a frame rate of zero from dividing by zero.
    const double seconds = static_cast<double>(length.GetValue()) / std::max(1, Timecode::GetFramesPerSecond());
    double bytes = 0;
    if (m_format.m_bEnableVideo && m_format.m_nVideoScale > 0) {
        // The cast comes first so that the product is computed in doubles: 30000 * 240 * 320 is
        // 2304000000, more than a 32-bit int holds. Rate over scale is the frame rate, so 30000 /
        // 1001 is about 29.97.
        const double pixelsPerSecond = static_cast<double>(m_format.m_nVideoRate) * m_format.m_nVideoHeight *
                                       m_format.m_nVideoWidth / m_format.m_nVideoScale;
        const CString compressor = GetChosenVideoCompressor();
        // A rough guess of 0.05 bytes per pixel at quality 0, 0.175 at 50 and 0.30 at 100. Ten
        // seconds of 320x240 at 15 frames a second and quality 50 come to 2016000 bytes; stored
        // whole they would take 34560000.
        if (!compressor.IsEmpty() && !MakesWholeFrames(compressor))
            bytes += seconds * pixelsPerSecond * (0.05 + 0.25 * m_format.m_nVideoQuality / 100.0);
        else
            // Without a compressor, or with one of whole frames, every frame is stored whole: rows
            // of 24-bit pixels padded to four bytes.
            bytes += seconds * m_format.m_nVideoRate / m_format.m_nVideoScale * m_format.m_nVideoHeight *
                     (((m_format.m_nVideoWidth * 3) + 3) & ~3);
    }
    // Bytes per second are the sample rate times the block size: 44100 with 16-bit stereo blocks
    // of 4 bytes makes 176400. A movie without sound on its tracks adds nothing, even with sound
    // switched on.
    if (m_format.m_bEnableAudio && movie && movie->GetClipList() && CarriesSound(*movie->GetClipList()))
        bytes += seconds * m_format.m_nAudioRate * m_format.GetWaveFormat().GetBlockAlign();
    return bytes;
}

BOOL FileConformer::CarriesSound(ClipList& list) {
    // One CD or MIDI clip settles the question, so the track analysis is skipped.
    for (POSITION pos = list.GetClips().GetHeadPosition(); pos;) {
        const int type = list.GetClips().GetNext(pos)->GetAssetType();
        if (type == Asset::typeCd || type == Asset::typeMidi)
            return TRUE;
    }
    // Scratch objects for the analysis to fill; just the presence flags are read afterwards. MIDI
    // needs no flag there because the loop above has already answered for it.
    ECutManager aRoll, bRoll, primaryAudio, bAudio, effects, music, midi;
    PlaybackCuts cuts{aRoll, bRoll, primaryAudio, bAudio, effects, music, midi};
    TrackPresence presence;
    PlaybackGraph::AnalyseClips(list, QuartzWnd::modeFile, PlaybackOptions(), TRUE, TRUE, NULL, cuts, presence);
    return presence.primaryAudio || presence.bAudio || presence.effects || presence.music;
}

void FileConformer::UpdateMakeButton() {
    // Outside idle the button is left as the run has set it; a disk tick must not change it in the
    // middle of a run.
    if (m_nState != stateIdle || !m_make.GetSafeHwnd())
        return;
    // Free space is in kilobytes and the expected size in bytes: 34560000 bytes need more than
    // 34560 kilobytes free.
    m_make.EnableWindow(GetFreeKilobytes() > GetExpectedSize() * 0.001);
}

// Recomputes the figures rather than painting, and asks for a repaint just when a text differs.
// Changes below a tenth of a megabyte thus cause no redraw on the disk timer's ticks.
void FileConformer::OnPaintPanel() {
    if (!GetSafeHwnd())
        return;
    CString free, used;
    if (m_bHoldsDiskSpace) {
        const double freeKb = GetFreeKilobytes(), usedKb = GetUsedKilobytes();
        free = Megabytes(freeKb * 0.001);
        used = Megabytes(usedKb * 0.001);
        // Skipped when both figures are zero, which would divide by zero. With 300 used and 100
        // free the shares are 0.75 and 0.25, used first.
        if (freeKb + usedKb > 0)
            m_pie.SetValues(usedKb / (freeKb + usedKb), freeKb / (freeKb + usedKb));
    }
    Movie* movie = Movie::GetCurrent();
    // The same test by which GetExpectedSize returns the measured size; change both together, or
    // the label will not fit the figure.
    const BOOL measured = m_measuredSize > 0 && movie && movie->GetLength() == m_measuredLength;
    const CString label = LoadResString(measured ? kMeasured : kExpected);
    const CString size = Megabytes(GetExpectedSize() * 1e-6);
    if (free != m_freeText || used != m_usedText || label != m_sizeLabel || size != m_sizeText) {
        m_freeText = free;
        m_usedText = used;
        m_sizeLabel = label;
        m_sizeText = size;
        Invalidate(FALSE);
    }
    UpdateMakeButton();
}

// ---- making -----------------------------------------------------------------------------------

void FileConformer::Activate(bool show) {
    Conformer::Activate(show);
    if (!GetSafeHwnd())
        return;
    if (show) {
        // Showing an already shown panel takes no second hold, so each BeginDiskSpace is matched
        // by one EndDiskSpace.
        if (!m_bHoldsDiskSpace)
            BeginDiskSpace();
        // Set before ResetFormat, whose call to OnPaintPanel fills in the disk figures just when
        // the hold is in place.
        m_bHoldsDiskSpace = true;
        ResetFormat();
        // This timer drives the run as well as the display: sound rendering advances, and the end
        // of the file is noticed, on its ticks.
        m_progressTimer = SetTimer(kTimerProgress, 100, NULL);
        m_diskTimer = SetTimer(kTimerDisk, 1000, NULL);
    } else {
        if (m_bHoldsDiskSpace)
            EndDiskSpace();
        m_bHoldsDiskSpace = false;
        if (m_progressTimer)
            KillTimer(kTimerProgress);
        if (m_diskTimer)
            KillTimer(kTimerDisk);
        m_progressTimer = m_diskTimer = 0;
    }
}

void FileConformer::EnableOutputControls(BOOL enable) {
    CWnd* controls[] = {&m_name, &m_browse, &m_video, &m_audio, &m_options};
    // Controls that have not been created yet are skipped. Play is not in the list; OnPlay refuses
    // by the state instead.
    for (CWnd* control : controls)
        if (control->GetSafeHwnd())
            control->EnableWindow(enable);
}

void FileConformer::OnMake() {
    // The same command resumes a paused run, ahead of all the checks and with the format
    // untouched.
    if (m_nState == statePaused) {
        SetState(stateMaking);
        if (m_pFileMaker)
            m_pFileMaker->Resume();
        return;
    }
    if (m_nState != stateIdle)
        return;
    const CString path = GetOutputPath();
    m_format.m_outputFile = path;
    // The check boxes are copied into the format here, and saved with it, before the checks below;
    // a run that is then refused still leaves the choices in the settings.
    if (m_video.GetSafeHwnd()) {
        m_format.m_bEnableVideo = m_video.GetCheck() == BST_CHECKED;
        m_format.m_bEnableAudio = m_audio.GetCheck() == BST_CHECKED;
    }
    m_format.SaveToSettings();
    // Drops the last file's size, so the panel goes back to projection or estimate for the new
    // run.
    m_measuredSize = 0;
    if (RefuseEmptyMovie())
        return;
    if (m_format.m_nVideoWidth <= 0 || m_format.m_nVideoHeight <= 0) {
        ShowMessageBox(LoadResString(kZeroSize), CString(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A compressor that cannot make pictures of the size would end the run at once with nothing
    // written: the user learns before it which sizes it makes.
    if (!CheckCompressorSize())
        return;
    CString question;
    question.Format(LoadResString(kReplace), static_cast<LPCTSTR>(PathToBaseName(path)));
    if (!ConfirmFileWrite(path, question, this))
        return;
    // From here on the way back is FinishMaking, which undoes both calls. A new early return below
    // this point would leave the controls and movie windows disabled.
    EnableOutputControls(FALSE);
    EnableMovieWindows(FALSE, TRUE);
    Movie* movie = Movie::GetCurrent();
    Prepare(movie ? movie->GetClipList() : NULL, 0, movie ? movie->GetLength() : Timecode(0), true, true);
    // Sound still to be rendered comes first: the ticks of OnTimer work it off and then call
    // StartMaking. With none, the file is started at once.
    if (m_nTotalToRender) {
        if (m_stop.GetSafeHwnd())
            m_stop.EnableWindow(TRUE);
        SetState(stateRendering);
        FocusStop();
        return;
    }
    StartMaking();
}

void FileConformer::StartMaking() {
    CWaitCursor wait;
    SetState(stateMaking);
    SetTitleBarText(LoadResString(kMaking));
    m_pFileMaker = std::make_unique<AviFileMaker>();
    Movie* movie = Movie::GetCurrent();
    // The movie's own clip list is preferred; the list held by the panel serves when there is no
    // current movie.
    m_pFileMaker->Start(&m_format, movie ? movie->GetClipList() : static_cast<ClipList*>(m_clipList));
    if (m_stop.GetSafeHwnd())
        m_stop.EnableWindow(TRUE);
    FocusStop();
}

namespace {

// The make-movie run stopped on a write that failed: the file's name and, when its drive has no
// room left, that the disk is full.
void ReportWriteFailure(const CString& path, CWnd* parent) {
    // Asked once, right after the failure, so that the log and the message give the same reason.
    const BOOL full = IsDriveOfFileFull(path);
    LogMessage("FileConformer: the movie file %s could not be written on%s\n", static_cast<LPCTSTR>(path),
               full ? ": the disk is full" : "");
    ShowFileWriteFailure(path, full, 0, parent);
}

}  // namespace

void FileConformer::OnTimer(UINT_PTR id) {
    // A message box opened from in here runs its own message loop, which delivers further timer
    // messages. They are dropped, since a nested tick could act on a run that is being ended. The
    // flag is cleared at the bottom, so an added early return must clear it too.
    if (m_bInTimer)
        return;
    m_bInTimer = true;
    if (id == kTimerDisk) {
        OnPaintPanel();
    } else if (id == kTimerProgress) {
        if (m_nState == stateRendering) {
            // The state is tested again after the call because it can have changed meanwhile, for
            // instance by a cancel; without the test a cancelled run would go on to write the
            // file.
            if (!RenderNextAudio() && m_nState == stateRendering)
                StartMaking();
        } else if (m_nState == stateMaking && m_pFileMaker) {
            Timecode position;
            m_pFileMaker->GetPosition(&position);
            Player* player = GetPlayer();
            // A position below zero means the file maker has ended, and HasFailed then tells a
            // failed write from a finished file.
            if (position >= 0) {
                if (player) {
                    // Frames already rendered as sound count as done: with 200 of them, position
                    // 50 shows as 250, so the bar continues instead of starting over.
                    player->SetMovieProgress(position.GetValue() + m_nFramesRendered);
                    // Between clips there is none to find, and the clip bar gets a plain 0 to 100
                    // range.
                    Clip* clip = m_clipList ? m_clipList->FindClipAt(position, -1, 0, 0) : NULL;
                    if (clip)
                        player->SetClipProgressRange(clip->GetStart().GetValue(), clip->GetEnd().GetValue());
                    else
                        player->SetClipProgressRange(0, 100);
                    player->SetClipProgress(position.GetValue());
                }
                ShowMoviePosition(position);
            } else if (m_pFileMaker->HasFailed()) {
                // The file could not be written on (a full drive): it keeps what was written, and
                // the user is told why the run stopped.
                if (player)
                    player->SetPosition(0);
                // Ends the run before the message is shown, so the panel is already idle and
                // usable while the user reads it. No size is measured, and the estimate stays on
                // show.
                FinishMaking();
                SetTitleBarText(LoadResString(kStopped));
                ReportWriteFailure(GetOutputPath(), this);
            } else {
                // The file is done.
                if (player)
                    player->SetPosition(0);
                // Stops and releases the file maker before the file's length is read below.
                FinishMaking();
                // The name field was disabled during the run, so this is still the path the run
                // was started with.
                const CString path = GetOutputPath();
                if (IsFile(path)) {
                    // Size and movie length are stored as a pair; GetExpectedSize trusts the size
                    // just for a movie of that length.
                    m_measuredSize = FileLength(path);
                    Movie* movie = Movie::GetCurrent();
                    m_measuredLength = movie ? movie->GetLength() : Timecode(0);
                }
                SetTitleBarText(LoadResString(kDone));
                OnPaintPanel();  // the size measured at once, not at the next disk tick
                ::MessageBeep(static_cast<UINT>(-1));
            }
        }
    }
    m_bInTimer = false;
}

void FileConformer::OnCancel() {
    // Covers a cancel that arrives after the run has already ended: the title bar then keeps its
    // last text.
    if (m_nState == stateIdle)
        return;
    FinishMaking();
    SetTitleBarText(LoadResString(kStopped));
}

void FileConformer::FinishMaking() {
    // A second call does nothing, so the different ways of ending a run may overlap.
    if (m_nState == stateIdle)
        return;
    CWaitCursor wait;
    if (m_make.GetSafeHwnd()) {
        // Neither command is available while the stopping is under way. The handle of make is
        // taken to stand for both buttons.
        m_make.EnableWindow(FALSE);
        m_stop.EnableWindow(FALSE);
    }
    EndProgress();
    // Decides by the state which half of the run to stop, so it has to come before
    // SetState(stateIdle). A paused run takes the second branch and has its file maker stopped.
    if (m_nState == stateRendering)
        StopAudioRender();
    else if (m_pFileMaker)
        m_pFileMaker->Stop();
    m_pFileMaker.reset();
    SetState(stateIdle);
    EnableOutputControls(TRUE);
    EnableMovieWindows(TRUE, TRUE);
    // Enabled without looking at the disk space; the next OnPaintPanel decides again through
    // UpdateMakeButton.
    if (m_make.GetSafeHwnd())
        m_make.EnableWindow(TRUE);
    // Goes by the file alone, so a cancelled or failed run that left a file behind enables play as
    // well.
    if (m_play.GetSafeHwnd())
        m_play.EnableWindow(IsFile(GetOutputPath()));
    FocusMake();
}
