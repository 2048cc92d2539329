/*
 * Shows the whole sound of the loaded clip as a picture, with the parts cut off by the trim in
 * colours of their own. The dialog's start-up gives the picture a drawing surface of the size the
 * screen layout asks for, and each update works from that surface's size. An update compares the
 * asset, both trim points and the source length with the values last drawn, and only a difference
 * leads to new bands and a new waveform over them.
 */
#include "audio/AudioTool.h"

#include "audio/WaveformData.h"
#include "model/Asset.h"
#include "model/Clip.h"
#include "model/DibSectionDC.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"

IMPLEMENT_DYNAMIC(AudioTool, MediaTool)

AudioTool::AudioTool(CWnd* parent) : MediaTool(IDD, parent) {}

AudioTool::~AudioTool() = default;

void AudioTool::DoDataExchange(CDataExchange* dx) {
    MediaTool::DoDataExchange(dx);
    DDX_Control(dx, idPicture, m_picture);
}

BOOL AudioTool::OnInitDialog() {
    m_background.LoadResource("TOOL_AUDIO_BGD");
    MediaTool::OnInitDialog();
    if (ScreenLayout* layout = GetScreenLayout()) {
        const RECT* place = layout->GetAudioToolRect1();
        m_picture.CreateSurface(*place);
        m_picture.SetWindowPos(NULL, place->left, place->top, place->right - place->left, place->bottom - place->top,
                               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    return TRUE;
}

void AudioTool::UpdateControls() {
    MediaTool::UpdateControls();
    if (!m_picture.GetSafeHwnd())
        return;
    Clip* clip = GetLoadedClip();
    Asset* asset = clip ? clip->GetAsset() : NULL;
    if (!asset) {
        m_picture.ShowWindow(SW_HIDE);
        return;
    }
    // The waveform belongs to one asset, so another asset drops it here, before the cached asset
    // is replaced below. A mere trim change keeps it.
    if (asset != m_cachedAsset.Get())
        m_pWaveform.reset();
    DibSection& surface = m_picture.m_picture;
    const int w = surface.Width(), h = surface.Height();
    ScreenLayout* layout = GetScreenLayout();
    if (w <= 0 || h <= 0 || !layout)
        return;
    const Timecode trimStart = GetInPoint(), trimEnd = GetOutPoint(), length = GetSourceDuration();
    if (asset == m_cachedAsset.Get() && trimStart == m_cachedTrimStart && trimEnd == m_cachedTrimEnd &&
        length == m_cachedLength)
        return;
    m_cachedAsset = asset;
    m_cachedTrimStart = trimStart;
    m_cachedTrimEnd = trimEnd;
    m_cachedLength = length;
    // At least 1, because the next two lines divide by it. With a surface 200 wide, a length of
    // 1000 and a trim from 250 to 750, the bands meet at x 50 and 150.
    const int total = length.GetValue() > 0 ? length.GetValue() : 1;
    const int x1 = static_cast<int>(static_cast<long long>(w) * trimStart.GetValue() / total);
    const int x2 = static_cast<int>(static_cast<long long>(w) * trimEnd.GetValue() / total);
    {
        DibSectionDC dc(surface);
        dc.FillSolidRect(0, 0, x1, h, layout->GetAudioToolColor2());
        dc.FillSolidRect(x1, 0, x2 - x1, h, layout->GetVideoTrackColor2());
        dc.FillSolidRect(x2, 0, w - x2, h, layout->GetAudioToolColor3());
    }
    const CRect whole(0, 0, w, h);
    if (asset->GetDefaultMedia()) {
        if (!m_pWaveform)
            m_pWaveform = std::make_unique<WaveformData>();
        m_pWaveform->PrepareForAsset(asset, whole);
    }
    if (m_pWaveform) {
        DibSectionDC dc(surface);
        CPen pen(PS_SOLID, 1, layout->GetAudioToolColor1());
        // The old pen goes back before the block ends, since the local pen is destroyed there and
        // must not still be selected.
        CPen* old = dc.SelectObject(&pen);
        m_pWaveform->Draw(&dc, whole, whole);
        dc.SelectObject(old);
    }
    m_picture.Invalidate(FALSE);
    m_picture.ShowWindow(SW_SHOW);
}
