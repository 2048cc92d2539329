// A box simulator behind LPT1 in a fresh root, on the virtual clock, and an engine on that port.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EcpPort.h"
#include "KestorHardware.h"
#include "devices/Box.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "plat/PortIo.h"

class BoxTest : public kavlo::test::HeldClockTest {
public:
    using Access = devices::Box::Access;

protected:
    explicit BoxTest(bool hasEcr = true) : box(std::make_shared<devices::Box>(hasEcr)) {
        plat::AttachPortIo(0x378, box);
        box->Configure(5000);
        engine = std::make_unique<KestorHardware>(0, 0);
        engine->m_control = 0x0F;
        EcpPort::Get()->SetActive(0);
        box->ClearAccesses();
    }
    ~BoxTest() override {
        engine.reset();
        plat::AttachPortIo(0x378, nullptr);
    }

    // The register writes made since the last call, as (offset, value) pairs.
    std::vector<Access> Writes() {
        std::vector<Access> w;
        for (const Access& a : box->Accesses())
            if (a.write)
                w.push_back(a);
        box->ClearAccesses();
        return w;
    }

    kavlo::test::TempRoot root;
    std::shared_ptr<devices::Box> box;
    std::unique_ptr<KestorHardware> engine;
};

inline BoxTest::Access D(int v) { return {true, 0, static_cast<uint8_t>(v)}; }
inline BoxTest::Access C(int v) { return {true, 2, static_cast<uint8_t>(v)}; }
