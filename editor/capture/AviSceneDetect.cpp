#include "capture/AviSceneDetect.h"

#include <algorithm>
#include <cstring>

#include "content/MediaFile.h"
#include "model/Dib.h"
#include "shell/MessageLog.h"

AviSceneDetect::AviSceneDetect(const CString& name) : m_name(name) {
    // A file of its own: the detection reads on the progress dialog's worker while the user
    // interface draws from the process-wide shared file.
    m_media = MediaFile::Create(name, MediaFile::streamVideo, 0);
    if (!m_media->IsOpen()) {
        m_media = NULL;
        return;
    }
    m_nFrames = m_nLast = std::max(0, m_media->GetLength());
    m_nFirst = 0;
    m_frameRect = m_media->GetFrameRect();
    switch (m_media->GetHandler()) {
    case Dib::FormatVmra:
        UseFullHeightSamples();
        break;
    case Dib::FormatNbxl:
        UseHalfHeightSamples();
        break;
    default:
        SetSignatureWidth((m_frameRect.right - m_frameRect.left) / 8);
        SetSignatureHeight((m_frameRect.bottom - m_frameRect.top) / 8);
        break;
    }
}

AviSceneDetect::~AviSceneDetect() = default;

void AviSceneDetect::SetStart(int frame) { m_nFirst = frame; }

void AviSceneDetect::SetEnd(int frame) {
    m_nLast = frame;
    m_nFrames = std::max(0, std::min(m_nFrames, m_nLast - m_nFirst));
}

int AviSceneDetect::ProcessNextFrame() {
    if (!m_media)
        return 0;
    const int f = GetCount() + m_nFirst;
    const SampleMode mode = GetSampleMode();
    if (mode == samplesFullHeight || mode == samplesHalfHeight) {
        RefPtr<Dib> raw = m_media->GetRawFrame(f);
        BYTE* slot = GetRing();
        // A frame too short for its samples counts as missing: the slot keeps what it held.
        if (raw && raw->GetBits() && raw->ImageSize() >= static_cast<DWORD>(RequiredFrameBytes())) {
            if (mode == samplesFullHeight)
                ExtractFullHeightSamples(raw->GetBits(), slot);
            else
                ExtractHalfHeightSamples(raw->GetBits(), slot);
        }
    } else {
        RefPtr<Dib> frame = m_media->GetFrame(f, NULL);
        if (!frame) {
            LogMessage("AviSceneDetect::ProcessNextFrame GetFrame %d failed\n", f);
            if (++m_nFailures < kMaxFrameTries)
                return 0;
            // Given up on: the frame counts as a repeat of the one before, so the run goes on (retrying
            // a frame that never decodes until the user cancels would hang the detection).
            m_nSkipped++;
            m_nFailures = 0;
            BYTE* previous = GetSignature(0);
            BYTE* slot = GetRing();
            if (previous)
                std::memcpy(slot, previous, static_cast<size_t>(GetSignatureSize()));
        } else {
            m_nFailures = 0;
            ComputeSignature(frame, GetRing());
        }
    }
    const int r = Difference(0);
    if (r >= 0)
        m_cuts.Add(static_cast<DWORD>(r + m_nFirst));
    return r;
}

void AviSceneDetect::Run(ProgressDlg* dialog) {
    if (dialog) {
        dialog->SetRange(0, m_nFrames);
        dialog->SetStep(1);
    }
    while (!m_bCancel.load() && GetCount() < m_nFrames) {
        if (dialog)
            dialog->SetPos(GetCount());
        ProcessNextFrame();
    }
    if (dialog && dialog->GetSafeHwnd())
        ::PostMessageA(dialog->GetSafeHwnd(), WM_PROGRESS_DONE, 0, 0);
}
