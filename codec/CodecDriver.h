// The installable compressor of type "vidc" and handler "vmra": answers the compressor messages for
// the box's frame formats and hands the pixel work to its engine, one frame at a time.
#pragma once
#include <atomic>

#include "CodecEngine.h"
#include "DriverBase.h"

class CodecDriver : public DriverBase {
public:
    CodecDriver();
    ~CodecDriver() override;
    CodecDriver(const CodecDriver&) = delete;
    CodecDriver& operator=(const CodecDriver&) = delete;

    LRESULT OnDriverMessage(UINT msg, LPARAM lParam1, LPARAM lParam2) override;
    LRESULT OnIcmMessage(UINT msg, LPARAM lParam1, LPARAM lParam2);
    LRESULT Configure(LPARAM lParam1, LPARAM lParam2) override { return 0; }
    LRESULT Open(LPARAM lParam2) override;
    LRESULT Close() override;

    // "Gamma correction" (tenths) as a gamma.
    static double ReadGammaSetting();

    int OpenCount() const { return m_openCount; }
    CodecEngine& Engine() { return m_engine; }

private:
    static LRESULT IsBadCompressFormat(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out);
    static LRESULT DecompressQuery(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out);
    static LRESULT CompressGetFormat(const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out);
    static LRESULT DecompressGetFormat(const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out);
    LRESULT Compress(ICCOMPRESS* ic);
    LRESULT Decompress(ICDECOMPRESS* ic);
    LRESULT DecompressBegin(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out);
    LRESULT GetState(void* buffer, LPARAM size);
    LRESULT SetState(const void* buffer, LPARAM size);
    static LRESULT GetInfo(ICINFO* info, LPARAM size);
    LRESULT SetStatusProc(const ICSETSTATUSPROC* proc);
    static LRESULT ShowAbout(HWND parent);
    void Status(UINT message);

    std::atomic<int> m_openCount{0};
    DWORD m_state = 0;
    DWORD m_statusFlags = 0;
    LPARAM m_statusParam = 0;
    ICSTATUSPROC m_statusProc = nullptr;
    CRITICAL_SECTION m_lock;
    CodecEngine m_engine;
};
