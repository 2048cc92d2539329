// An output stream of a source: a worker, started when the pin becomes active, calls FillBuffer
// for each buffer and delivers it, until FillBuffer answers S_FALSE (end of stream) or a command
// arrives; Inactive ends it. Commands (Init, Pause, Run, Stop, Exit) wait until the worker
// acknowledges them. The worker's thread is made at the first start and waits between runs for
// the next, until the stream goes.
#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "dshow/CBaseOutputPin.h"
#include "dshow/CSource.h"

class CSourceStream : public CBaseOutputPin {
public:
    CSourceStream(LPCTSTR pObjectName, HRESULT* phr, CSource* pms, LPCWSTR pName);
    ~CSourceStream() override;

    // What a source decides.
    virtual HRESULT FillBuffer(IMediaSample* pSample) = 0;
    virtual HRESULT OnThreadCreate() { return NOERROR; }
    virtual HRESULT OnThreadDestroy() { return NOERROR; }
    virtual HRESULT OnThreadStartPlay() { return NOERROR; }
    // One type (GetMediaType(CMediaType*)) or a list (GetMediaType(int, CMediaType*)).
    virtual HRESULT GetMediaType(CMediaType*) { return E_UNEXPECTED; }
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT CheckMediaType(const CMediaType* pMediaType) override;

    // Starts the worker and sets it streaming; Inactive ends it.
    HRESULT Active() override;
    HRESULT Inactive() override;
    STDMETHODIMP QueryId(LPWSTR* Id) override;

    enum Command { CMD_INIT, CMD_PAUSE, CMD_RUN, CMD_STOP, CMD_EXIT };
    HRESULT Init() { return CallWorker(CMD_INIT); }
    HRESULT Exit() { return CallWorker(CMD_EXIT); }
    HRESULT Run() { return CallWorker(CMD_RUN); }
    HRESULT Pause() { return CallWorker(CMD_PAUSE); }
    HRESULT Stop() { return CallWorker(CMD_STOP); }
    // A worker runs: between Active and Inactive.
    BOOL ThreadExists() const { return m_active.load(); }

protected:
    // The worker's side of the commands.
    Command GetRequest();
    BOOL CheckRequest(Command* pCom);
    void Reply(HRESULT hr);
    HRESULT CallWorker(Command cmd);

    // A command waits for the worker (CheckRequest sees it now): a worker that sleeps on a wait
    // of its own between samples wakes here to take it.
    virtual void OnCommandPosted() {}

    virtual DWORD ThreadProc();
    // Fills and delivers until end of stream, an error, or a pending command.
    virtual HRESULT DoBufferProcessingLoop();

    CSource* m_pFilter;

private:
    // A command for the worker, and its answer; Post fails when there is no worker.
    bool Post(Command cmd);
    HRESULT AwaitReply();
    // Ends the worker, if any, and waits until its run is over.
    void EndWorker();
    // The worker's thread: a run of ThreadProc for each start.
    void WorkerThread();

    std::thread m_thread;  // from the first start until the stream goes
    std::mutex m_callLock;  // one caller at a time
    std::mutex m_cmdLock;
    std::condition_variable m_cmdChanged;
    std::optional<Command> m_request;
    std::atomic<bool> m_requested{false};  // m_request holds one; read without the lock
    std::optional<HRESULT> m_reply;
    std::atomic<bool> m_active{false};  // between a start and its end
    bool m_working = false;  // the thread runs ThreadProc (under m_cmdLock)
    bool m_quit = false;     // the thread ends (under m_cmdLock)
};
