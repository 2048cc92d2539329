// One device of the media control interface: a file its drivers play (MIDI sequences, wave files)
// or a device opened by its type (the CD drive). Commands go out with one uniform trace on failure;
// positions convert between the editor's frames and a CD's tracks.
#pragma once
#include <afx.h>

#include "mmsystem.h"

class Timecode;

class MciDevice {
public:
    explicit MciDevice(const CString& name);
    // A device opened by its type number (516: the CD drive).
    explicit MciDevice(UINT deviceType);
    static MciDevice* MciDeviceOfId(UINT deviceType) { return new MciDevice(deviceType); }
    virtual ~MciDevice();

    void SetNotifyWindow(HWND window) { m_hNotifyWnd = window; }
    BOOL Open();
    BOOL IsOpen() const { return m_nDeviceId != 0; }
    // The close command's success; 1 when the device was closed already.
    BOOL Close();
    MCIDEVICEID GetDeviceId() const { return m_nDeviceId; }

    // Sends a command; only MCI_OPEN goes to a closed device. A failure is traced with the label.
    BOOL SendCommand(const char* label, UINT command, DWORD flags, void* block);
    // A status item (of a track unless -1); 0 when the command fails.
    DWORD_PTR GetStatus(DWORD item, int track = -1, DWORD flags = 0);
    double GetLengthSeconds();
    DWORD GetPositionMs();
    CString GetInfo(DWORD flags);
    BOOL SetTimeFormat(DWORD format);
    // The time format first unless it is -1.
    BOOL Seek(DWORD flags, DWORD position, int timeFormat = -1);
    BOOL Play(DWORD flags, DWORD from = 0, DWORD to = 0);
    BOOL Pause(DWORD flags = 0);
    BOOL Stop(DWORD flags = 0);
    // Whether the device is playing now, as it reports its mode.
    BOOL IsPlaying();

    // MM_MCINOTIFY from the window that was given the device's notifications.
    LRESULT OnMciNotify(WPARAM flag, LPARAM deviceId);
    DWORD GetLastNotifyTime() const { return m_dwLastNotify; }

    // A track/minute/second/frame position: the frames are those left over at the editor's rate.
    static DWORD MakeTMSF(int track, const Timecode& position);
    // Milliseconds the device takes from a play command to a moving position at a place; -1 when
    // a command fails, -2 when it has not moved after six seconds.
    int MeasurePlayDelay(DWORD position, int timeFormat);

    static CString GetMciErrorText(MCIERROR error);

protected:
    CString m_strName;
    UINT m_nDeviceType = 0;
    MCIDEVICEID m_nDeviceId = 0;
    DWORD m_dwMode = 0;
    HWND m_hNotifyWnd = NULL;
    DWORD m_dwLastNotify = 0;  // timeGetTime of the last notification
};
