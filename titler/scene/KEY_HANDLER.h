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

    KEYBOARD* m_owner;  // not owned
    CString m_name;
    int32_t m_reset = 0;

private:
    void TellOwner();
};
