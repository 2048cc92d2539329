/*
 * Tracks a file name for the keyboard and, separately, feeds control requests to a device from a
 * worker thread. Changes to the name pass through TellOwner, which reports just the file part, and
 * they need an enabled owner. Stepping through a file list marks the name for restart, so the next
 * appended text replaces it. In DEVICE_QUEUE the caller advances the write index and the worker
 * the read index, which is how they share the ring without a lock.
 */
#include "scene/KEY_HANDLER.h"

#include "app/DOC_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/FILE_LIST.h"
#include "lang/KPaths.h"
#include "scene/KEYBOARD.h"

void KEY_HANDLER::SetName(const CString& path) {
    if (!m_owner || !m_owner->IsEnabled())
        return;
    m_name = path;
    TellOwner();
}

void KEY_HANDLER::AppendText(const CString& text) {
    // The pending restart is carried out before the enabled test, so the old name is dropped even
    // when the text is not taken.
    if (m_reset) {
        m_name.Empty();
        m_reset = 0;
    }
    if (!m_owner || !m_owner->IsEnabled())
        return;
    m_name += text;
    TellOwner();
}

void KEY_HANDLER::ClearName() {
    if (!m_owner || !m_owner->IsEnabled())
        return;
    m_name.Empty();
    TellOwner();
}

// Callers must have checked m_owner, which is used here without a test.
void KEY_HANDLER::TellOwner() {
    CString nameExt = m_name;
    path_name_ext(nameExt);
    m_owner->OnNameChanged(nameExt);
}

void KEY_HANDLER::StepFile(int step) {
    DOC_MANAGER* manager = GetDocManager();
    DOC_TEMPLATE* docTemplate = manager->GetTemplate(0);
    FILE_LIST* list = docTemplate ? docTemplate->GetFileList() : nullptr;
    if (list) {
        CString name = m_name;
        path_name_ext(name);
        if (docTemplate->GetType() != 5)
            path_set_extension(name, docTemplate->GetFilterExtension());
        // With an empty name there is nothing to search backwards from, so a list of 3 entries is
        // set to index 2.
        if (m_name.IsEmpty() && step < 0)
            list->SetIndex(list->Count() - 1);
        else
            list->SetIndex(list->Find(name, step));
        const CString entry = list->Current();
        // The list's index has moved by now even if the keyboard is disabled; only the name is
        // held back.
        if (m_owner && m_owner->IsEnabled() && !entry.IsEmpty()) {
            m_name = entry;
            TellOwner();
        }
    }
    m_reset = 1;
}

void KEY_HANDLER::NextFile() { StepFile(2); }

void KEY_HANDLER::PreviousFile() { StepFile(-2); }

void KEY_HANDLER::GetFileName(CString& out, int type, BOOL withDirectory) {
    CString name = m_name;
    path_name_ext(name);
    // The result is emptied before the early return, so the caller never keeps an older name.
    out.Empty();
    if (name.IsEmpty())
        return;
    DOC_TEMPLATE* docTemplate = GetDocManager()->GetTemplate(type);
    if (docTemplate)
        path_set_extension(name, docTemplate->GetFilterExtension());
    if (withDirectory && docTemplate)
        if (FILE_LIST* list = docTemplate->GetFileList()) {
            out = list->Directory();
            if (!out.IsEmpty() && out[out.GetLength() - 1] != '\\')
                out += '\\';
        }
    out += name;
}

// ---- DEVICE_QUEUE ----

DEVICE_QUEUE::DEVICE_QUEUE(HANDLE device) : m_device(device) {
    // The thread starts suspended so that its priority is set before it runs.
    m_thread = ::CreateThread(nullptr, 0, Worker, this, CREATE_SUSPENDED, nullptr);
    if (m_thread) {
        ::SetThreadPriority(m_thread, THREAD_PRIORITY_BELOW_NORMAL);
        ::ResumeThread(m_thread);
    }
}

DEVICE_QUEUE::~DEVICE_QUEUE() { Stop(); }

int DEVICE_QUEUE::Post(DWORD code, DWORD value) {
    // One slot stays free to tell a full ring from an empty one, so 255 requests can wait. With
    // write at 255, next is 0, and the ring is full if read is 0. The entry is stored before the
    // index moves, so the worker never reads an unfilled slot. Calls must not overlap, since
    // nothing locks the write index.
    const LONG write = m_write;
    const LONG next = (write + 1) & 255;
    if (next == m_read)
        return 0;
    m_ring[write] = {code, value};
    ::InterlockedExchange(&m_write, next);
    return 1;
}

// Requests still in the ring are dropped, because the worker tests m_stop before taking each one.
// A second call returns at once, which lets the destructor follow an explicit Stop.
void DEVICE_QUEUE::Stop() {
    if (!m_thread)
        return;
    ::InterlockedExchange(&m_stop, 1);
    ::ResumeThread(m_thread);
    if (::WaitForSingleObject(m_thread, 5000) != WAIT_OBJECT_0)
        ::TerminateThread(m_thread, static_cast<DWORD>(-1));
    ::CloseHandle(m_thread);
    m_thread = nullptr;
}

DWORD WINAPI DEVICE_QUEUE::Worker(LPVOID self) {
    auto* queue = static_cast<DEVICE_QUEUE*>(self);
    while (!queue->m_stop) {
        const LONG read = queue->m_read;
        if (read != queue->m_write) {
            // The entry is copied before the read index moves, as Post may refill the slot from
            // then on.
            Entry entry = queue->m_ring[read];
            ::InterlockedExchange(&queue->m_read, (read + 1) & 255);
            DWORD returned = 0;
            ::DeviceIoControl(queue->m_device, entry.code, &entry.value, 4, nullptr, 0, &returned, nullptr);
        }
        ::Sleep(5);
    }
    return 0;
}
