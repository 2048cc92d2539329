// KEY_HANDLER: follows a file name typed by the user for its keyboard. It never consumes a
// message; the name is kept only while the keyboard is enabled.
#pragma once
#include <afx.h>

class KEYBOARD;
struct tagMSG;

class KEY_HANDLER {
public:
    explicit KEY_HANDLER(KEYBOARD* owner) : m_owner(owner) {}

    // Asked first by the application's message pre-translation; 0: never consumed.
    int TranslateKey(const tagMSG* message) { return 0; }
    // When the keyboard is enabled, the name becomes the path and the keyboard is told.
    void SetName(const CString& path);
    // After a reset the name starts again; the text is added only while the keyboard is enabled.
    void AppendText(const CString& text);
    // Only while the keyboard is enabled.
    void ClearName();

    const CString& GetName() const { return m_name; }
    // The entry of the current type's file list after (before) the name, its extension made the
    // type's; with an empty name PreviousFile takes the last entry. The name becomes that entry
    // only while the keyboard is enabled; the name starts again afterwards.
    void NextFile();
    void PreviousFile();
    // The name's file part with the extension of the type, in the file list's directory when asked;
    // empty for an empty file part.
    void GetFileName(CString& out, int type, BOOL withDirectory);

    KEYBOARD* m_owner;  // not owned
    CString m_name;
    int32_t m_reset = 0;

private:
    void TellOwner();
    void StepFile(int step);
};

// DEVICE_QUEUE: control requests for a device, sent one by one from a worker thread so that the
// caller never waits on the device: a ring of 256 entries, the worker polling every 5 ms.
class DEVICE_QUEUE {
public:
    explicit DEVICE_QUEUE(HANDLE device);
    ~DEVICE_QUEUE();
    DEVICE_QUEUE(const DEVICE_QUEUE&) = delete;
    DEVICE_QUEUE& operator=(const DEVICE_QUEUE&) = delete;
    // 1 when stored, 0 when the ring is full.
    int Post(DWORD code, DWORD value);
    // Ends the worker (waited for up to 5 s, then ended by force).
    void Stop();

private:
    static DWORD WINAPI Worker(LPVOID self);

    HANDLE m_thread = nullptr;
    volatile LONG m_stop = 0;
    HANDLE m_device;
    struct Entry {
        DWORD code;
        DWORD value;
    } m_ring[256] = {};
    volatile LONG m_write = 0;
    volatile LONG m_read = 0;
};
