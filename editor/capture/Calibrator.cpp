#include "capture/Calibrator.h"

#include <cstdlib>

#include "KestorEffect.h"
#include "KestorPlus.h"
#include "capture/HardwareManager.h"
#include "model/Dib.h"
#include "output/Deck.h"
#include "output/DeckManager.h"
#include "shell/MessageLog.h"
#include "shell/ZandorApp.h"
#include "timeapi.h"

int CalibratorDetect::SceneCallback(int frame) {
    const int fps = m_pCalibrator->m_pKestor ? m_pCalibrator->m_pKestor->FramesPerSecond() : 30;
    if (frame > fps * 16) {
        m_pCalibrator->m_status = Calibrator::statusNoPictureChange;
        return 0;
    }
    if (m_pCalibrator->IsCancelled()) {
        m_pCalibrator->m_status = Calibrator::statusCancelled;
        return 0;
    }
    return 1;
}

Calibrator::~Calibrator() { delete m_pDetect; }

int Calibrator::RecordDeckCommand(int command) {
    HardwareManager* hardware = GetHardwareManager();
    return hardware ? hardware->RecordCommand(command) : 0;
}

int Calibrator::FindLevelChange(const unsigned char* buffer, int samplesPerLine, int lines) {
    if (!buffer || samplesPerLine <= 0)
        return lines;
    for (int line = 5; line < lines; ++line) {
        const unsigned char* p = buffer + static_cast<size_t>(line) * samplesPerLine;
        long sum = 0;
        for (int i = 0; i < samplesPerLine; ++i)
            sum += p[i];
        if (sum < static_cast<long>(samplesPerLine) * 128)
            return line;
    }
    return lines;
}

int Calibrator::RoundedAverage(int sum, int count) {
    if (count <= 0)
        return 0;
    const int magnitude = (std::abs(sum) + count / 2) / count;
    return sum < 0 ? -magnitude : magnitude;
}

// Where the box puts the edge that the readings find. Frame j after the one in which an in-part
// was run shows the slid graphic j / W of the way in (W the wipe's length); the out-part starts a
// field later, its command finding the looping full pair on its first field. The key window
// reaches 2 lines less far than the graphic (the mixer's picture is 2 lines shorter than the
// frame), its soft edge (ten lines at the wipe's softness) puts the half-white line 5 lines inside
// the window's reach, and a sample line is every second frame line: the first dark line lies 7
// frame lines above the in-part's j / W and 5 above the out-part's. The pause command goes 60 field
// pulses after the in-part was run, in frame 60, and the last wiped frame on the tape is the one
// before the deck's first frame not written. The record sample is the 35th frame the deck wrote:
// the detector tells a cut two frames after it with a grab under way, that grab's busy line falls
// in the next frame, and the thirty pulses are counted from there.
int Calibrator::PauseFromLine(int line, int lines, int wipeLength) {
    if (lines <= 0)
        return -60;
    return RoundedAverage((2 * line + 7) * wipeLength, 2 * lines) + 1 - 60;
}

int Calibrator::RecordFromLine(int line, int lines, int wipeLength) {
    if (lines <= 0)
        return -34;
    return RoundedAverage((2 * (lines - line) - 5) * wipeLength, 2 * lines) - 34;
}

// The latest delays the wipes show. The readings hold while the edge has its whole softness, which
// the library narrows over the last twentieth of a wipe: past that the edge lies nearer its window
// and the reading is a frame off, and a record sample taken after the wipe up had gone gives one
// reading whatever the delay. The pause is read off wipe frame pause + 59 (the last the deck
// wrote), the record off wipe frame record + 34 (the sample): a deck later than these cannot be
// measured, and its readings are not taken.
int Calibrator::LastPauseSeen(int wipeLength) { return wipeLength * 95 / 100 - 59; }

int Calibrator::LastRecordSeen(int wipeLength) { return wipeLength * 95 / 100 - 34; }

BOOL Calibrator::Wait(DWORD ms) {
    const DWORD start = ::timeGetTime();
    while (::timeGetTime() - start < ms) {
        if (IsCancelled()) {
            m_status = statusCancelled;
            return FALSE;
        }
        ::Sleep(1);
    }
    if (IsCancelled()) {
        m_status = statusCancelled;
        return FALSE;
    }
    return TRUE;
}

BOOL Calibrator::StopAndRewind() {
    if (m_manualDeck)
        return RewindTape();
    if (!Wait(1000))
        return FALSE;
    RecordDeckCommand(cmdStop);
    if (!Wait(1000))
        return FALSE;
    RecordDeckCommand(cmdRewind);
    return TRUE;
}

BOOL Calibrator::WaitForRewind() {
    return m_manualDeck || Wait(static_cast<DWORD>(m_repetitions) * 5000 + 10000);
}

void Calibrator::CountStep() {
    m_progressCount++;
    m_progress = m_progressMax ? static_cast<float>(m_progressCount) / m_progressMax : 0.0f;
}

int Calibrator::Run() {
    const int result = Measure();
    if (m_pKestor) {
        m_pKestor->SetVideoMode(KR_VIDEO_ONLY);
        m_pKestor->SetVideoFormat(KR_INPUT_OFF);
    }
    return result;
}

BOOL Calibrator::Prepare() {
    if (!m_pKestor) {
        m_status = statusNoKestor;
        return FALSE;
    }
    if (!m_pDeckManager) {
        m_status = statusNoDeckManager;
        return FALSE;
    }
    delete m_pDetect;
    m_pDetect = new CalibratorDetect(*m_pKestor, this);
    m_wipeLength = m_pKestor->FramesPerSecond() * 4;
    m_status = statusOk;
    return TRUE;
}

int Calibrator::Measure() {
    if (!Prepare())
        return 0;
    m_progressCount = 0;
    m_progress = 0;
    m_progressMax = m_skipRecording ? 2 * m_repetitions + 5 : 7 * m_repetitions + 5;
    m_recordResult = m_pauseResult = 0;

    if (!m_skipRecording) {
        const BOOL recorded = Record();
        if (!StopAndRewind() || !recorded)
            return 0;
        CountStep();
        if (!WaitForRewind())
            return 0;
    }
    const BOOL played = Playback();
    if (!StopAndRewind() || !played)
        return 0;
    CountStep();
    if (m_status == statusOk && m_progressCount != m_progressMax)
        LogMessage("Calibrator: progress max: %d\n", m_progressCount);
    return 1;
}

BOOL Calibrator::ShowColour(int level) {
    Dib picture(m_pKestor->GetWidth(), m_pKestor->GetHeight(), 24);
    picture.Set(RGB(level, level, level));
    m_pKestor->WriteBitmap(picture.GetInfo(), picture.GetBits(), 0, KR_RGB, NULL);
    m_pKestor->SetVideoMode(KR_GRAPHIC_ONLY);
    return TRUE;
}

BOOL Calibrator::Record() {
    // The playback after the recording starts where the rewind leaves the tape, at its start, and
    // looks for the first wipe by the time it has played: the recording starts there too. A tape
    // left where it was last stopped would put the whole test that much later in the playback,
    // past the playback's 16 seconds for a deck that pauses late. The rewind is given the time of
    // the one after the recording.
    if (!StopAndRewind() || !WaitForRewind())
        return FALSE;
    m_pKestor->SetVideoSync(KR_LIVE);
    m_pKestor->SetVideoFormat(KR_INPUT_OFF);
    ShowColour(255);
    CountStep();
    for (int r = 0; r < m_repetitions; ++r) {
        {
            KestorEffect effect(*m_pKestor);
            effect.SetInEffect(m_wipeLength, KR_NO_WIPE, KR_SLIDE_DOWN, KR_NO_FADE, 0);
            effect.SetOutEffect(0, KR_NO_WIPE, KR_NO_SLIDE, KR_NO_FADE, 0);
            effect.Load();
            LogMessage("Calibrator: record black\n");
            RecordDeckCommand(cmdRecord);
            if (r == 0) {
                if (!Wait(12000))
                    return FALSE;
                RecordDeckCommand(cmdRecordPause);
                if (!Wait(5000))
                    return FALSE;
                RecordDeckCommand(cmdRecord);
            }
            if (!Wait(12000))
                return FALSE;
            LogMessage("Calibrator: wipe white down\n");
            effect.RunInEffect();
            m_pKestor->FrameWait(60);
            RecordDeckCommand(cmdRecordPause);
            if (!Wait(4000))
                return FALSE;
            CountStep();
        }
        ShowColour(128);
        LogMessage("Calibrator: record grey\n");
        RecordDeckCommand(cmdRecord);
        if (!Wait(10000))
            return FALSE;
        CountStep();
        RecordDeckCommand(cmdRecordPause);
        if (!Wait(4000))
            return FALSE;
        CountStep();

        ShowColour(255);
        CountStep();
        KestorEffect effect(*m_pKestor);
        effect.SetInEffect(0, KR_NO_WIPE, KR_NO_SLIDE, KR_NO_FADE, 0);
        effect.SetOutEffect(m_wipeLength, KR_NO_WIPE, KR_SLIDE_UP, KR_NO_FADE, 0);
        effect.Load();
        effect.RunInEffect();
        if (!Wait(1000))
            return FALSE;
        LogMessage("Calibrator: wipe black up\n");
        effect.RunOutEffect();
        RecordDeckCommand(cmdRecord);
        if (!Wait(4000))
            return FALSE;
        m_pKestor->FrameWait(60);
        RecordDeckCommand(cmdRecordPause);
        CountStep();
    }
    return TRUE;
}

BOOL Calibrator::WaitForCut() {
    for (;;) {
        const int frame = m_pDetect->DetectScene();
        if (frame == 0)
            return FALSE;
        if (frame >= 3)
            return TRUE;
    }
}

BOOL Calibrator::Playback(KR_VIDEO_FORMAT input) {
    m_pKestor->SetVideoFormat(input);
    m_pKestor->SetVideoMode(KR_VIDEO_ONLY);
    m_pKestor->SetVideoSync(KR_LIVE);
    m_pDetect->SetSensitivity(30, 0, 255, 2);
    LogMessage("Calibrator: playback\n");
    RecordDeckCommand(cmdPlay);
    CountStep();
    m_pDetect->SetupKestor();

    const int lines = m_pDetect->SampleLines();
    const int samples = m_pDetect->SamplesPerLine();
    int pauseSum = 0, recordSum = 0;
    int pauseMin = 0, pauseMax = 0, recordMin = 0, recordMax = 0;
    bool havePause = false, haveRecord = false, consistent = true;
    for (int r = 0; r < m_repetitions; ++r) {
        if (r == 0 && (!Wait(11000) || !Wait(1000)))
            return FALSE;
        LogMessage("Calibrator: ");
        if (!WaitForCut())
            return FALSE;
        int line = FindLevelChange(m_pDetect->GetBuffer(-3), samples, lines);
        const int pause = PauseFromLine(line, lines, m_wipeLength);
        LogMessage("pause = %d, line = %d\n", pause, line);
        pauseSum += pause;
        if (pause > -60 && pause <= LastPauseSeen(m_wipeLength) &&
            (!havePause || (std::abs(pause - pauseMin) <= 15 && std::abs(pause - pauseMax) <= 15))) {
            pauseMin = havePause ? std::min(pauseMin, pause) : pause;
            pauseMax = havePause ? std::max(pauseMax, pause) : pause;
            havePause = true;
        } else {
            consistent = false;
        }

        if (!Wait(1000))
            return FALSE;
        CountStep();
        LogMessage("Calibrator: ");
        if (!WaitForCut())
            return FALSE;
        m_pKestor->FrameWait(30);
        m_pDetect->StartSampleGrab();
        m_pDetect->FinishSampleGrab();
        m_pDetect->ReadSample();
        line = FindLevelChange(m_pDetect->GetBuffer(0), samples, lines);
        const int record = RecordFromLine(line, lines, m_wipeLength);
        LogMessage("record = %d, line = %d\n", record, line);
        recordSum += record;
        if (record >= 0 && record <= LastRecordSeen(m_wipeLength) &&
            (!haveRecord || (std::abs(record - recordMin) <= 30 && std::abs(record - recordMax) <= 30))) {
            recordMin = haveRecord ? std::min(recordMin, record) : record;
            recordMax = haveRecord ? std::max(recordMax, record) : record;
            haveRecord = true;
        } else {
            consistent = false;
        }
        if (!Wait(6000))
            return FALSE;
        CountStep();
        if (!consistent) {
            m_status = statusInconsistent;
            return FALSE;
        }
    }
    m_pauseResult = RoundedAverage(pauseSum, m_repetitions);
    m_recordResult = RoundedAverage(recordSum, m_repetitions);
    return TRUE;
}

int Calibrator::MeasureBothFormats() {
    if (!Prepare())
        return 0;
    const KR_VIDEO_FORMAT format = m_pKestor->GetVideoFormat();
    BOOL ok = Record() && Wait(1000) && StopAndRewind() && Wait(23000);
    BOOL played = FALSE;
    if (ok) {
        played = Playback();
        if (!played && m_status != statusCancelled && StopAndRewind() && Wait(23000)) {
            m_pKestor->Close();
            m_pKestor->SetVideoFormat(KR_INPUT_2);
            m_pKestor->Open(1);
            m_status = statusOk;
            // The second try plays on the other input, not again on the first.
            played = Playback(KR_INPUT_2);
        }
    }
    m_pKestor->Close();
    m_pKestor->SetVideoFormat(format);
    m_pKestor->Open(1);
    StopAndRewind();
    if (ok && !played && m_status != statusCancelled)
        m_status = statusPlaybackFailed;
    return ok && played;
}

// ---- the calibration on its worker ------------------------------------------------------------------

AutoCalibrate::~AutoCalibrate() { Join(); }

int AutoCalibrate::RecordDeckCommand(int command) {
    HardwareManager* hardware = GetHardwareManager();
    return hardware ? hardware->RecordCommand(command) : 0;
}

int AutoCalibrate::Init() {
    LogMessage("AutoCalibrate::Init()\n");
    HardwareManager* hardware = GetHardwareManager();
    if (!hardware)
        return 0;
    auto* box = static_cast<KestorPlus*>(hardware->GetKestor());
    if (!box || box->GetErrorCode() != 5100)
        return 0;
    DeckManager* decks = hardware->GetDeckManager(FALSE);
    if (!decks || decks->GetLastError() != Deck::resultOk)
        return 0;
    if (!hardware->GetRecordDeck(TRUE, TRUE))
        return 0;
    m_pKestor = box;
    m_pDeckManager = decks;
    return 1;
}

int AutoCalibrate::Start() {
    LogMessage("AutoCalibrate::Start()\n");
    HardwareManager* hardware = GetHardwareManager();
    if (!hardware || !hardware->GetRecordDeck(TRUE, TRUE))
        return 0;
    Join();
    m_cancel.store(0);
    // The result is running before the worker exists, so a poll right after Start sees it.
    m_result.store(resultRunning);
    m_pThread =
        AfxBeginThread(&AutoCalibrate::AutoCalibrateThreadProc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!m_pThread) {
        m_result.store(resultFailed);
        return 0;
    }
    m_pThread->m_bAutoDelete = FALSE;
    m_pThread->ResumeThread();
    return 1;
}

int AutoCalibrate::Cancel() {
    LogMessage("AutoCalibrate::Cancel()\n");
    if (m_result.load() != resultRunning)
        return 0;
    m_cancel.store(1);
    return 1;
}

void AutoCalibrate::Join() {
    if (!m_pThread)
        return;
    ::WaitForSingleObject(m_pThread->m_hThread, INFINITE);
    delete m_pThread;
    m_pThread = NULL;
}

int AutoCalibrate::RunWithSpecials() {
    HardwareManager* hardware = GetHardwareManager();
    const int special = hardware ? hardware->ControlMSpecial13() : 0;
    m_repetitions = 3;
    const int result = Run() ? resultSuccess : (m_cancel.load() ? resultCancelled : resultFailed);
    if (special && hardware)
        hardware->ControlMSpecial14();
    return result;
}

UINT AutoCalibrate::AutoCalibrateThreadProc(LPVOID self) {
    auto* calibration = static_cast<AutoCalibrate*>(self);
    calibration->m_result.store(calibration->RunWithSpecials());
    return 0;
}

int AutoCalibrate::RunOnce() {
    m_cancel.store(0);
    m_result.store(resultRunning);
    const int result = RunWithSpecials();
    m_result.store(result);
    return result;
}
