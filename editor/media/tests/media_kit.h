// The fixture of the media tests: the graph fixture of the media-graph platform (machine root,
// held clock, component objects, the platform's test filters) with the editor's message log open,
// and a filter with a chosen row of pins.
#pragma once
#include <gtest/gtest.h>
#include <afx.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GraphFixture.h"
#include "push_source.h"
#include "uuids.h"
#include "shell/MessageLog.h"

namespace mediatest {

using graphtest::Create;
using graphtest::PinOf;
using graphtest::Query;

class MediaTest : public graphtest::GraphTest {
protected:
    void SetUp() override {
        graphtest::GraphTest::SetUp();
        log_ = std::make_unique<MessageLog>("C:\\Message.log");
    }
    void TearDown() override { graphtest::GraphTest::TearDown(); }
    // Everything the log holds so far, with plain line ends.
    std::string Log() {
        std::ifstream in(root_.Linux("drive_c/Message.log"));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string lines;
        for (char c : text)
            if (c != '\r')
                lines += c;
        return lines;
    }
    // The log's text written from now on.
    size_t Mark() { return Log().size(); }
    std::string LogSince(size_t mark) { return Log().substr(mark); }

    std::unique_ptr<MessageLog> log_;
};

DEFINE_GUID(CLSID_PinRow, 0x7d1c0101, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x11);

// A filter whose pins come in a given order ('i' input, 'o' output); outputs offer the given type.
class PinRowFilter final : public CBaseFilter {
    class In final : public CBaseInputPin {
    public:
        In(CBaseFilter* f, CCritSec* lock, HRESULT* hr) : CBaseInputPin("in", f, lock, hr, u"In") {}
        HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    };
    class Out final : public OneTypeOutputPin {
    public:
        Out(CBaseFilter* f, CCritSec* lock, HRESULT* hr, const CMediaType& mt)
            : OneTypeOutputPin("out", f, lock, hr, mt) {}
        HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* req) override {
            ALLOCATOR_PROPERTIES want = *req, got{};
            want.cBuffers = 1;
            want.cbBuffer = 1000;
            want.cbAlign = 1;
            return alloc->SetProperties(&want, &got);
        }
    };

public:
    explicit PinRowFilter(const char* row, const CMediaType& type = graphtest::VideoType(24))
        : CBaseFilter("pin row", nullptr, &m_lock, CLSID_PinRow) {
        HRESULT hr = S_OK;
        for (const char* p = row; *p; p++) {
            if (*p == 'i')
                m_pins.push_back(new In(this, &m_lock, &hr));
            else
                m_pins.push_back(new Out(this, &m_lock, &hr, type));
        }
    }
    ~PinRowFilter() override {
        for (CBasePin* pin : m_pins)
            delete pin;
    }
    int GetPinCount() override { return static_cast<int>(m_pins.size()); }
    CBasePin* GetPin(int n) override { return n >= 0 && n < GetPinCount() ? m_pins[n] : nullptr; }

private:
    CCritSec m_lock;
    std::vector<CBasePin*> m_pins;
};

}  // namespace mediatest
