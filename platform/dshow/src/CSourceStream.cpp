#include "dshow/CSourceStream.h"

#include <string>

#include "evcode.h"
#include "objbase.h"

CSourceStream::CSourceStream(LPCTSTR pObjectName, HRESULT* phr, CSource* ps, LPCWSTR pPinName)
    : CBaseOutputPin(pObjectName, ps, ps->pStateLock(), phr, pPinName), m_pFilter(ps) {
    ps->AddPin(this);
}

CSourceStream::~CSourceStream() {
    // A stream deleted while active: end the worker before the object goes; then its thread.
    EndWorker();
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_cmdLock);
            m_quit = true;
        }
        m_cmdChanged.notify_all();
        m_thread.join();
    }
    m_pFilter->RemovePin(this);
}

STDMETHODIMP CSourceStream::QueryId(LPWSTR* Id) {
    if (!Id)
        return E_POINTER;
    int n = m_pFilter->FindPinNumber(this) + 1;
    std::string digits = std::to_string(n);
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc((digits.size() + 1) * sizeof(WCHAR)));
    if (!*Id)
        return E_OUTOFMEMORY;
    for (size_t i = 0; i <= digits.size(); ++i)
        (*Id)[i] = WCHAR(digits.c_str()[i]);
    return S_OK;
}

HRESULT CSourceStream::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    return GetMediaType(pMediaType);
}

HRESULT CSourceStream::CheckMediaType(const CMediaType* pMediaType) {
    CMediaType mine;
    if (FAILED(GetMediaType(0, &mine)))
        return E_FAIL;
    return mine == *pMediaType ? S_OK : E_FAIL;
}

HRESULT CSourceStream::Active() {
    CAutoLock lock(m_pFilter->pStateLock());
    if (m_pFilter->IsActive())
        return S_FALSE;
    if (!IsConnected())
        return NOERROR;
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    if (m_active.load())
        return E_UNEXPECTED;
    {
        // Init goes with the start: the worker finds it at once instead of being woken for it.
        std::lock_guard call(m_callLock);
        bool idle = false;
        {
            std::lock_guard g(m_cmdLock);
            m_request = CMD_INIT;
            m_requested.store(true);
            m_reply.reset();
            m_working = true;
            idle = m_thread.joinable();
        }
        m_active.store(true);
        // The thread of an earlier run waits for the next: starting a thread costs more than
        // many frames do.
        if (idle)
            m_cmdChanged.notify_all();
        else
            m_thread = std::thread([this] { WorkerThread(); });
        hr = AwaitReply();
    }
    if (FAILED(hr)) {
        EndWorker();  // the worker has given up: nothing to stop later
        return hr;
    }
    return Pause();
}

void CSourceStream::WorkerThread() {
    std::unique_lock lock(m_cmdLock);
    for (;;) {
        m_cmdChanged.wait(lock, [&] { return m_quit || m_working; });
        if (m_quit)
            return;
        lock.unlock();
        ThreadProc();
        lock.lock();
        m_working = false;
        m_cmdChanged.notify_all();
    }
}

HRESULT CSourceStream::Inactive() {
    CAutoLock lock(m_pFilter->pStateLock());
    if (!IsConnected())
        return NOERROR;
    // Decommitting first frees a worker that waits for a buffer.
    HRESULT hr = CBaseOutputPin::Inactive();
    EndWorker();
    return hr;
}

void CSourceStream::EndWorker() {
    if (!m_active.load())
        return;
    // Exit ends streaming as Stop does, wherever the worker is; the end of its run is the answer,
    // so nobody waits for a reply and then again for the run to end.
    std::lock_guard call(m_callLock);
    Post(CMD_EXIT);
    std::unique_lock lock(m_cmdLock);
    m_cmdChanged.wait(lock, [&] { return !m_working; });
    m_request.reset();  // a worker that gave up at its start never took it
    m_requested.store(false);
    m_reply.reset();
    m_active.store(false);
}

HRESULT CSourceStream::CallWorker(Command cmd) {
    std::lock_guard call(m_callLock);
    if (!Post(cmd))
        return E_FAIL;
    return AwaitReply();
}

bool CSourceStream::Post(Command cmd) {
    {
        std::lock_guard lock(m_cmdLock);
        if (!m_active.load())
            return false;
        m_request = cmd;
        m_requested.store(true, std::memory_order_release);
        m_reply.reset();
    }
    m_cmdChanged.notify_all();
    OnCommandPosted();  // without the lock: the worker may hold its own while it looks for commands
    return true;
}

HRESULT CSourceStream::AwaitReply() {
    std::unique_lock lock(m_cmdLock);
    m_cmdChanged.wait(lock, [&] { return m_reply.has_value(); });
    HRESULT hr = *m_reply;
    m_reply.reset();
    return hr;
}

CSourceStream::Command CSourceStream::GetRequest() {
    std::unique_lock lock(m_cmdLock);
    m_cmdChanged.wait(lock, [&] { return m_request.has_value(); });
    return *m_request;
}

BOOL CSourceStream::CheckRequest(Command* pCom) {
    // Asked between every two samples: no lock while nothing was asked.
    if (!m_requested.load(std::memory_order_acquire))
        return FALSE;
    std::lock_guard lock(m_cmdLock);
    if (!m_request)
        return FALSE;
    if (pCom)
        *pCom = *m_request;
    return TRUE;
}

void CSourceStream::Reply(HRESULT hr) {
    {
        std::lock_guard lock(m_cmdLock);
        m_request.reset();
        m_requested.store(false);
        m_reply = hr;
    }
    // Outside the lock, so that the caller does not wake only to wait for it. The stream cannot go
    // meanwhile: whatever ends it waits for the worker first.
    m_cmdChanged.notify_all();
}

DWORD CSourceStream::ThreadProc() {
    // The first command is Init (or Exit when the start failed).
    Command com;
    do {
        com = GetRequest();
        if (com != CMD_INIT)
            Reply(com == CMD_EXIT ? S_OK : HRESULT(E_UNEXPECTED));
    } while (com != CMD_INIT && com != CMD_EXIT);
    if (com == CMD_EXIT)
        return 0;
    HRESULT hr = OnThreadCreate();
    if (FAILED(hr)) {
        OnThreadDestroy();
        Reply(hr);
        return 1;
    }
    Reply(NOERROR);
    for (;;) {
        com = GetRequest();
        switch (com) {
        case CMD_EXIT:
            Reply(NOERROR);
            OnThreadDestroy();
            return 0;
        case CMD_RUN:
        case CMD_PAUSE:
            Reply(NOERROR);
            DoBufferProcessingLoop();
            break;
        case CMD_STOP:
            Reply(NOERROR);
            break;
        default:
            Reply(E_NOTIMPL);
            break;
        }
    }
}

HRESULT CSourceStream::DoBufferProcessingLoop() {
    OnThreadStartPlay();
    for (;;) {
        Command com;
        while (!CheckRequest(&com)) {
            IMediaSample* sample = nullptr;
            HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
            if (FAILED(hr)) {
                // Decommitted: the stream is stopping.
                if (CheckRequest(&com))
                    break;
                std::unique_lock lock(m_cmdLock);
                m_cmdChanged.wait(lock, [&] { return m_request.has_value(); });
                continue;
            }
            hr = FillBuffer(sample);
            if (hr == S_OK) {
                hr = Deliver(sample);
                sample->Release();
                // A filter downstream that stopped or decommitted meanwhile (the graph is being
                // stopped or rebuilt) refuses the sample: no error, the command that stops this
                // stream follows.
                if (hr == VFW_E_WRONG_STATE || hr == VFW_E_NOT_COMMITTED)
                    return S_OK;
                if (FAILED(hr)) {
                    // Downstream failed on the sample (a frame it cannot decode): the stream ends
                    // there, as when the source itself fails, so that nothing waits for more.
                    DeliverEndOfStream();
                    m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
                    return hr;
                }
                if (hr != S_OK)
                    // Downstream refused (flushing or stopping): wait for the command that follows.
                    return S_OK;
            } else if (hr == S_FALSE) {
                sample->Release();
                DeliverEndOfStream();
                return S_OK;
            } else {
                sample->Release();
                DeliverEndOfStream();
                m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
                return hr;
            }
        }
        // Run and pause go on streaming; anything else returns to the command loop.
        if (com == CMD_RUN || com == CMD_PAUSE)
            Reply(NOERROR);
        else if (com != CMD_STOP && com != CMD_EXIT)
            Reply(E_UNEXPECTED);
        else
            return S_OK;
    }
}
