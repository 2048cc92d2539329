/*
 * Grabs pictures from the capture box, corrects their gamma, and saves them or inserts them into
 * the movie. A tape grab first winds the deck under a modal progress dialog and then goes through
 * GrabFrame, which reads the bitmap and hands it to ApplyGamma. Saving and inserting both work
 * from m_pPicture and do nothing while it is null. The gamma table is kept between grabs and
 * rebuilt when the setting changes.
 */
#include "views/FrameGrab.h"

#include <afxwin.h>

#include <cmath>

#include "KestorLock.h"
#include "capture/HardwareManager.h"
#include "media/YuvConvert.h"
#include "model/AssetManager.h"
#include "model/DibScale.h"
#include "model/FileDib.h"
#include "model/Movie.h"
#include "output/Deck.h"
#include "shell/MessageLog.h"
#include "shell/PathUtil.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/TFileDialog.h"
#include "shell/ZandorApp.h"
#include "views/GrabSeekCallback.h"
#include "views/InsertGrabbedFrameCommand.h"

namespace {

const double kDefaultGamma = 1.3;

}  // namespace

// The resource text with its one "%s" replaced by the argument; the text is not used as a format,
// so a translation with other conversions cannot read arguments that were never passed.
CString InsertText(const CString& text, const CString& argument) {
    CString out;
    BOOL inserted = FALSE;
    // "50%% to %s" with "A" gives "50% to A". A second "%s", a percent sign before another
    // character and one at the very end are copied as they stand.
    for (int i = 0; i < text.GetLength(); i++) {
        if (text[i] == '%' && i + 1 < text.GetLength()) {
            if (text[i + 1] == '%') {
                out += '%';
                i++;
                continue;
            }
            if (text[i + 1] == 's' && !inserted) {
                out += argument;
                inserted = TRUE;
                i++;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

FrameGrab::FrameGrab() {}

void FrameGrab::GrabFromTape(Timecode timecode) {
    HardwareManager* hardware = GetHardwareManager();
    if (!hardware || !hardware->GetKestor(1))
        return;
    Deck* deck = hardware->GetSourceDeck(1, 0);
    if (!deck)
        return;
    const CString message = InsertText(LoadResString(50701), timecode.FormatShort());
    const CString title = LoadResString(50722);
    // The callback lives on this stack frame. That works because DoModal returns only after the
    // dialog has ended, and the result flags are read after that.
    GrabSeekCallback callback(timecode);
    ProgressDlg dialog(title, message, &callback, AfxGetMainWnd());
    const INT_PTR answer = dialog.DoModal();
    // A seek that did not reach the frame grabs nothing, as a cancelled one.
    if (answer == IDOK && !callback.IsCancelled() && callback.SeekSucceeded())
        GrabFrame(m_pPicture, 0);
    else
        m_pPicture = NULL;
    // This is reached after a cancelled or failed seek too, so the deck gets its command however
    // the dialog ended.
    Sleep(50);
    deck->SendCommand(1);
}

int FrameGrab::GrabFrame(Dib* picture, int picon) {
    HardwareManager* hardware = GetHardwareManager();
    Kestor* box = hardware ? hardware->GetKestorForPanel(0) : NULL;
    if (!box || !picture || !picture->GetInfo() || !picture->GetBits())
        return 0;
    // The lock is held until the function returns, so it covers both the grab and the read of the
    // same picture.
    KestorLock lock(*box);
    if (picon)
        box->GrabPicon(1);
    else
        box->GrabFrame(1, m_nSingleField);
    const int result = box->ReadBitmap(picture->GetInfo(), picture->GetBits(), 1, KR_RGB, NULL);
    ApplyGamma(picture);
    return result;
}

// The curve is 255^(g-1) x i^(2-g), which keeps both ends of the range in place. A gamma of 1 maps
// each value to itself; 1.3 lifts the middle, taking 64 to about 96.9, stored as 96.
void FrameGrab::BuildGammaTable() {
    if (m_dGamma == 0.0)
        m_dGamma = kDefaultGamma;
    const double g = m_dGamma;
    const double scale = std::pow(255.0, g - 1.0);
    // Entry 0 is set directly, because a gamma above 2 makes the exponent negative and zero raised
    // to it is infinite.
    m_gammaTable[0] = 0;
    for (int i = 1; i < 256; i++) {
        const double v = scale * std::pow(static_cast<double>(i), 2.0 - g);
        // A far gamma drives the curve past the byte range; it is limited, never wrapped.
        m_gammaTable[i] = static_cast<BYTE>(!(v > 0.0) ? 0 : v >= 255.0 ? 255 : static_cast<int>(v));
    }
    // 255^(g - 1) x 255^(2 - g) is 255 for every gamma; the floating product may land just below.
    m_gammaTable[255] = 255;
}

void FrameGrab::ApplyGamma(Dib* picture) {
    Settings* settings = GetSettings();
    double gamma = settings ? settings->GetGammaCorrection() : kDefaultGamma;
    if (gamma == 0.0)
        gamma = kDefaultGamma;
    // m_dGamma names the gamma the table was built for, so the 255 powers are computed again only
    // when the setting differs from it.
    if (gamma != m_dGamma) {
        m_dGamma = gamma;
        BuildGammaTable();
    }
    // At gamma 1 the table changes nothing, and returning here also spares the picture the
    // rounding of a trip to YUV and back.
    if (m_dGamma == 1.0)
        return;
    if (!picture || !picture->GetBits() || picture->BitCount() != 24)
        return;
    const int width = picture->Width(), height = picture->Height();
    if (width <= 0 || height <= 0)
        return;
    // The scratch row holds three bytes per pixel without padding. A picture line can be longer:
    // five pixels take 15 bytes in a line of 16.
    m_rowBuffer.resize(static_cast<size_t>(width) * 3);
    BYTE* bits = picture->GetBits();
    // Rows are stepped by the picture's own line size, which pads each row to four bytes.
    const size_t line = static_cast<size_t>(picture->LineSize());
    for (int y = 0; y < height; y++) {
        BYTE* row = bits + line * y;
        // The table is applied on the way to YUV, and the second call writes the corrected row
        // back over its source.
        RgbToYuvRow(row, m_rowBuffer.data(), width, m_gammaTable);
        YuvToRgbRow(m_rowBuffer.data(), row, width);
    }
}

void FrameGrab::OnInsertFrame() {
    if (!m_pPicture)
        return;
    AssetManager* assets = AssetManager::Get();
    // The picture must be on disk before the command is built, since the command is given a file
    // name and not the picture. Without an asset manager the name stays empty, and nothing is
    // inserted.
    const CString name = assets ? assets->MakeUniqueName("*.bmp") : CString();
    if (name.IsEmpty() || !m_pPicture->Save(name)) {
        LogMessage("FrameGrabberTool::SaveToFile failed\n");
        return;
    }
    Movie* movie = Movie::GetCurrent();
    Settings* settings = GetSettings();
    InsertGrabbedFrameCommand command(movie ? movie->GetPlayerTime() : Timecode(0), 0, name,
                                      Timecode(settings ? settings->GetGraphicDuration() : 0));
    command.Execute(TRUE);
}

void FrameGrab::OnSaveFrame(CWnd* owner) {
    if (!m_pPicture)
        return;
    // The last saved path is proposed again; only before the first save is a name built from the
    // settings' folder and the default file name.
    CString proposed = m_lastSavedPath;
    if (proposed.IsEmpty()) {
        Settings* settings = GetSettings();
        proposed = PathToFolder(settings ? settings->GetGrabberPath() : CString());
        AddBackslash(proposed);
        proposed += LoadResString(50728);
    }
    const CString filter = LoadResString(50668);
    TGrabDlg dialog(FALSE, NULL, proposed, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter,
                    owner ? owner : AfxGetMainWnd());
    dialog.m_ofn.nFilterIndex = m_nSaveFilterIndex;
    if (dialog.DoModal() != IDOK)
        return;
    // The size choice is read from a static member of the dialog class, after DoModal has
    // returned.
    SaveGrabbedFrame(dialog.GetPathName(), static_cast<int>(dialog.m_ofn.nFilterIndex), TGrabDlg::s_nSize, filter);
}

// The path is taken by value because a missing extension is added to it below, and the completed
// path is the one remembered.
BOOL FrameGrab::SaveGrabbedFrame(CString path, int filterIndex, int sizeChoice, const CString& filter) {
    if (!m_pPicture)
        return FALSE;
    CWaitCursor wait;
    const CSize size = TGrabDlg::SizeOf(sizeChoice);
    RefPtr<Dib> scaled(new Dib(size.cx, size.cy, 24));
    DibScale(scaled, m_pPicture, 1);
    FileDib file(scaled->GetInfo(), scaled->GetBits());
    m_nSaveFilterIndex = filterIndex;
    const CString extension = PathToExtension(path);
    // A name that ends in a bare dot counts as having no extension. If the filter yields none
    // either, the name is used as typed.
    if (extension.IsEmpty() || extension == ".") {
        const CString fromFilter = ExtensionFromFilter(filter, filterIndex);
        if (!fromFilter.IsEmpty())
            ReplaceExtension(path, fromFilter);
    }
    const BOOL saved = file.Save(path);
    m_lastSavedPath = path;
    if (Settings* settings = GetSettings())
        settings->SetGrabberPath(path);
    return saved;
}

CString FrameGrab::ExtensionFromFilter(const CString& filter, int index) {
    // The dialog counts its filters from 1; no pattern precedes the first.
    if (index < 1)
        return CString();
    // For "Bitmap|*.bmp|JPEG|*.jpg||" and index 2, the first round leaves at on ".bmp" and the
    // second on ".jpg", which is returned. Index 3 finds no further pattern and gives an empty
    // string.
    int at = 0;
    for (int skipped = 0; skipped < index; skipped++) {
        const int found = filter.Find("|*", at);
        if (found < 0)
            return CString();
        at = found + 2;
    }
    if (at + 4 > filter.GetLength())
        return CString();
    // Four characters are taken whatever the pattern: "All|*.*||" yields ".*||", and its wildcard
    // turns the result into an empty string.
    const CString taken = filter.Mid(at, 4);
    return taken.Find('*') >= 0 ? CString() : taken;
}
