/*
 * Drives one MCI device, with every command passing through SendCommand, which refuses a closed
 * device and logs failures in one place. Open addresses the device by file name or type number and
 * stores the id the later commands go to; Close sets it back to 0, the mark of a closed device.
 * Lengths and positions are read after setting the time format to milliseconds, and that format
 * stays in force for the commands that follow. MeasurePlayDelay combines these calls to time a
 * play command.
 */
#include "content/MciDevice.h"

#include "model/Timecode.h"
#include "shell/MessageLog.h"

namespace {
constexpr DWORD kMeasureLimitMs = 6000;
}

MciDevice::MciDevice(const CString& name) : m_strName(name) {}

MciDevice::MciDevice(UINT deviceType) : m_nDeviceType(deviceType) {}

MciDevice::~MciDevice() {
    if (IsOpen())
        Close();
}

CString MciDevice::GetMciErrorText(MCIERROR error) {
    char text[80] = "";
    if (!mciGetErrorStringA(error, text, sizeof text))
        text[0] = 0;
    return CString(text);
}

BOOL MciDevice::SendCommand(const char* label, UINT command, DWORD flags, void* block) {
    if (!IsOpen() && command != MCI_OPEN)
        return FALSE;
    // Each MCI parameter block begins with the callback member, so the generic struct fits
    // whichever block was passed.
    if ((flags & MCI_NOTIFY) && block)
        static_cast<MCI_GENERIC_PARMS*>(block)->dwCallback = reinterpret_cast<DWORD_PTR>(m_hNotifyWnd);
    const MCIERROR error = mciSendCommandA(m_nDeviceId, command, flags, reinterpret_cast<DWORD_PTR>(block));
    if (error == 0)
        return TRUE;
    LogMessage("MciDevice::%s failure %d\n", label, int(error));
    CString text = GetMciErrorText(error);
    if (!text.IsEmpty())
        LogMessage("%s\n", (const char*)text);
    return FALSE;
}

BOOL MciDevice::Open() {
    if (IsOpen())
        return TRUE;
    MCI_OPEN_PARMSA open{};
    CString label;
    DWORD flags;
    if (!m_strName.IsEmpty()) {
        open.lpstrElementName = m_strName;
        flags = MCI_OPEN_ELEMENT;
        label.Format("Open %s", (const char*)m_strName);
    } else if (m_nDeviceType) {
        // With MCI_OPEN_TYPE_ID the type number itself travels in the pointer member, in place of
        // a string's address.
        open.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<DWORD_PTR>(m_nDeviceType));
        flags = MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID;
        label.Format("Open %d", int(m_nDeviceType));
    } else {
        LogMessage("MciDevice:: need file name or device id!\n");
        return FALSE;
    }
    if (!SendCommand(label, MCI_OPEN, flags, &open))
        return FALSE;
    m_nDeviceId = open.wDeviceID;
    return TRUE;
}

BOOL MciDevice::Close() {
    if (!IsOpen())
        return TRUE;
    MCI_GENERIC_PARMS close{};
    BOOL ok = SendCommand("Close", MCI_CLOSE, 0, &close);
    // Cleared even when the command failed, so the object counts as closed and a later Open starts
    // afresh.
    m_nDeviceId = 0;
    m_dwMode = 0;
    return ok;
}

DWORD_PTR MciDevice::GetStatus(DWORD item, int track, DWORD flags) {
    MCI_STATUS_PARMS status{};
    status.dwItem = item;
    flags |= MCI_STATUS_ITEM | MCI_WAIT;
    if (track != -1) {
        flags |= MCI_TRACK;
        status.dwTrack = DWORD(track);
    }
    return SendCommand("Status", MCI_STATUS, flags, &status) ? status.dwReturn : 0;
}

double MciDevice::GetLengthSeconds() {
    if (!SetTimeFormat(MCI_FORMAT_MILLISECONDS))
        return 0.0;
    return double(GetStatus(MCI_STATUS_LENGTH)) * 0.001;
}

DWORD MciDevice::GetPositionMs() {
    if (!SetTimeFormat(MCI_FORMAT_MILLISECONDS))
        return 0;
    return DWORD(GetStatus(MCI_STATUS_POSITION));
}

CString MciDevice::GetInfo(DWORD flags) {
    char text[256] = "";
    MCI_INFO_PARMSA info{};
    info.lpstrReturn = text;
    info.dwRetSize = sizeof text;
    if (!SendCommand("Info", MCI_INFO, flags, &info))
        return CString();
    return CString(text);
}

BOOL MciDevice::SetTimeFormat(DWORD format) {
    MCI_SET_PARMS set{};
    set.dwTimeFormat = format;
    return SendCommand("SetTimeFormat", MCI_SET, MCI_SET_TIME_FORMAT, &set);
}

BOOL MciDevice::Seek(DWORD flags, DWORD position, int timeFormat) {
    // The device reads the position in its current format, so the format has to be set first.
    if (timeFormat != -1 && !SetTimeFormat(DWORD(timeFormat)))
        return FALSE;
    MCI_SEEK_PARMS seek{};
    seek.dwTo = position;
    return SendCommand("Seek", MCI_SEEK, flags, &seek);
}

BOOL MciDevice::Play(DWORD flags, DWORD from, DWORD to) {
    MCI_PLAY_PARMS play{};
    // MCI looks at these two only when the flags hold MCI_FROM or MCI_TO, so the zero defaults do
    // nothing in a plain play.
    play.dwFrom = from;
    play.dwTo = to;
    return SendCommand("Play", MCI_PLAY, flags, &play);
}

BOOL MciDevice::Pause(DWORD flags) {
    MCI_GENERIC_PARMS pause{};
    return SendCommand("Pause", MCI_PAUSE, flags, &pause);
}

BOOL MciDevice::Stop(DWORD flags) {
    MCI_GENERIC_PARMS stop{};
    return SendCommand("Stop", MCI_STOP, flags, &stop);
}

// The mode word alone never changed, so this always said no; the device is asked instead.
BOOL MciDevice::IsPlaying() {
    // Asking opens a closed device, and it stays open afterwards.
    if (!Open())
        return FALSE;
    m_dwMode = DWORD(GetStatus(MCI_STATUS_MODE));
    return m_dwMode == MCI_MODE_PLAY;
}

LRESULT MciDevice::OnMciNotify(WPARAM, LPARAM deviceId) {
    if (MCIDEVICEID(deviceId) != m_nDeviceId)
        LogMessage("MciDevice::OnMciNotify wrong device_id\n");
    m_dwLastNotify = timeGetTime();
    return 0;
}

DWORD MciDevice::MakeTMSF(int track, const Timecode& position) {
    const int fps = Timecode::GetFramesPerSecond();
    const int frames = position.GetValue();
    const int seconds = fps > 0 ? frames / fps : 0;
    const int hours = seconds / 3600;
    if (hours > 0)
        LogMessage("MciDevice::MakeTMSF hours: %d\n", hours);
    // At 25 frames a second, 1930 frames are 77 seconds and 5 frames: minute 1, second 17, frame
    // 5.
    return MCI_MAKE_TMSF(track, (seconds / 60) % 60, seconds % 60, fps > 0 ? frames % fps : 0);
}

int MciDevice::MeasurePlayDelay(DWORD position, int timeFormat) {
    if (!IsOpen())
        return -1;
    if (timeFormat != -1 && !SetTimeFormat(DWORD(timeFormat)))
        return -1;
    if (!Seek(MCI_TO | MCI_WAIT, position) || !Pause(MCI_WAIT))
        return -1;
    const DWORD p0 = GetPositionMs();
    // The clock starts before Play, so the time the command itself takes is part of the delay.
    const DWORD t0 = timeGetTime();
    m_dwLastNotify = 0;
    // Without MCI_WAIT the call returns while the device plays, which leaves the loop free to
    // watch the position.
    if (!Play(0))
        return -1;
    DWORD at, elapsed;
    do {
        at = GetPositionMs();
        elapsed = timeGetTime() - t0;
    } while (at == p0 && elapsed <= kMeasureLimitMs);
    if (!Pause(MCI_WAIT))
        return -1;
    // A move first seen after the limit counts as a timeout too.
    return elapsed > kMeasureLimitMs ? -2 : int(elapsed);
}
