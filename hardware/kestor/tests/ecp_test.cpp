/*
 * Exercises ECP detection, mode changes, FIFO transfers and the engine's port type answers against
 * a simulated box. The port object is shared and reached through EcpPort::Get(), so each test that
 * activates it also sets it inactive before ending. Results are read from the box's registers and
 * from its access trace, which a test turns on just before the step it examines.
 */
#include <numeric>

#include "BoxFixture.h"

namespace {

class Ecp : public BoxTest {
protected:
    std::vector<Access> WritesTo(uint16_t offset) {
        std::vector<Access> w;
        for (const Access& a : box->Accesses())
            if (a.write && a.offset == offset)
                w.push_back(a);
        return w;
    }
    size_t ReadsOf(uint16_t offset) {
        size_t n = 0;
        for (const Access& a : box->Accesses())
            n += !a.write && a.offset == offset;
        return n;
    }
};

class NoEcr : public BoxTest {
protected:
    NoEcr() : BoxTest(false) {}
};

TEST_F(Ecp, DetectFindsTheEcrAndLeavesByteMode) {
    EcpPort* port = EcpPort::Get();
    EXPECT_EQ(port->Detect(), 1);
    EXPECT_EQ(box->Ecr() >> 5, 1);
    // Bits 4 and 2 mask the error and service interrupts and bit 3 enables DMA, so 0x14 means both
    // masked and no DMA.
    EXPECT_EQ(box->Ecr() & 0x1C, 0x14);
    EXPECT_EQ(port->IsActive(), 0);
}

TEST_F(NoEcr, DetectFailsAndStillWritesByteMode) {
    box->TraceAccesses(true);
    EXPECT_EQ(EcpPort::Get()->Detect(), 0);
    std::vector<Access> ecr;
    for (const Access& a : box->Accesses())
        if (a.write && a.offset == 0x402)
            ecr.push_back(a);
    // back() on an empty vector is undefined, so the test must stop here if no ECR write was
    // traced.
    ASSERT_FALSE(ecr.empty());
    EXPECT_EQ(ecr.back().value, 0x3F);  // mode 001 over the 0xFF read back
}

TEST_F(Ecp, ModeTestLeavesTheEcrAsFound) {
    EcpPort* port = EcpPort::Get();
    port->Detect();
    const uint8_t before = box->Ecr();
    EXPECT_EQ(port->CanEnterEcpMode(), 1);
    EXPECT_EQ(box->Ecr(), before);
    box->Faults().ecrRefusesFifoMode = true;
    EXPECT_EQ(port->CanEnterEcpMode(), 0);
    EXPECT_EQ(box->Ecr(), before);
}

TEST_F(Ecp, PortTypeAsksTheEcrFirst) {
    EXPECT_EQ(engine->GetParallelPortType(), KR_ECP);  // even with the box closed
    box->Faults().ecrRefusesFifoMode = true;
    // With the ECR test failing, the answer falls back on m_open and then on m_portMode.
    EXPECT_EQ(engine->GetParallelPortType(), KR_NOT_OPEN);
    engine->m_open = 1;
    engine->m_portMode = 1;
    EXPECT_EQ(engine->GetParallelPortType(), KR_BYTE);
    engine->m_portMode = 3;
    EXPECT_EQ(engine->GetParallelPortType(), KR_NIBBLE);
}

TEST_F(NoEcr, PortTypeWithoutEcr) {
    EXPECT_EQ(engine->GetParallelPortType(), KR_NOT_OPEN);
    engine->m_open = 1;
    EXPECT_EQ(engine->GetParallelPortType(), KR_BYTE);
    EXPECT_EQ(engine->IsEcp(), 0);
}

TEST_F(Ecp, ActivationSequence) {
    box->TraceAccesses(true);
    EcpPort::Get()->SetActive(1);
    const auto& a = box->Accesses();
    ASSERT_EQ(a.size(), 4u);
    // Offset 0x400 is a configuration register in mode 7 but the FIFO in mode 3, so 0x1F has to go
    // out before the last mode change.
    EXPECT_EQ(a[0].offset, 0x402);
    EXPECT_EQ(a[0].value >> 5, 7);
    EXPECT_EQ(a[1], (Access{true, 0x400, 0x1F}));
    EXPECT_EQ(a[2].offset, 2);
    EXPECT_EQ(a[2].value & 0x23, 0);
    EXPECT_EQ(a[3].value >> 5, 3);
    EXPECT_EQ(EcpPort::Get()->IsActive(), 1);
    EcpPort::Get()->SetActive(0);
    EXPECT_EQ(box->Ecr() >> 5, 1);
}

TEST_F(Ecp, PacketsAndBlocksTakeTheFifoWhileActive) {
    EcpPort::Get()->SetActive(1);
    engine->SetEcpMode(1);
    EXPECT_EQ(engine->IsEcp(), 0);  // not open
    engine->m_open = 1;
    EXPECT_EQ(engine->IsEcp(), 1);
    box->TraceAccesses(true);
    box->LogPackets(true);
    engine->SendPacket(4, 0x85, 0x33);
    const auto fifo = WritesTo(0x400);
    EXPECT_EQ(fifo, (std::vector<Access>{{true, 0x400, 4}, {true, 0x400, 0x85}, {true, 0x400, 0x33}, {true, 0x400, 0}}));
    // 0x85 holds register 5 in its low bits and value bits 9 and 8 in its top two; 0x33 is the low
    // byte. 2 << 8 | 0x33 gives 0x233.
    EXPECT_EQ(box->MixerRegister(5), 0x233);
    EXPECT_EQ(box->Control() & 0x28, 0x20);  // left in reverse
    // Blocks through the address FIFO out and the data FIFO in, without progress reports.
    static int reports = 0;
    // The lambda captures nothing, so the counter it raises has to be static.
    engine->m_progress = [](double) { return ++reports; };
    std::vector<uint8_t> out(40000), back(40000);
    std::iota(out.begin(), out.end(), 0);
    engine->WritePlane(16, out.data(), 40000, 1, 0);
    engine->ReadPlane(16, back.data(), 40000, 1, 0);
    EXPECT_EQ(back, out);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(box->BadPackets(), 0u);
    EcpPort::Get()->SetActive(0);
}

TEST_F(Ecp, DrainReadsUntilEmptyAndGivesUpOnAStuckFifo) {
    EcpPort::Get()->SetActive(1);
    box->TraceAccesses(true);
    EXPECT_EQ(EcpPort::Drain(), 1);
    EXPECT_EQ(ReadsOf(0x400), 0u);
    box->ClearAccesses();
    box->QueueFifoBytes(5);
    EXPECT_EQ(EcpPort::Drain(), 1);
    EXPECT_EQ(ReadsOf(0x400), 5u);
    // Tracing goes off first so that the polling of the stuck FIFO is not recorded.
    box->TraceAccesses(false);
    box->Faults().fifoNeverEmpties = true;
    const uint64_t t0 = plat::Clock::PeekMs();
    EXPECT_EQ(EcpPort::Drain(), 0);
    EXPECT_LE(plat::Clock::PeekMs() - t0, EcpPort::kDrainMs + 5);
    EcpPort::Get()->SetActive(0);
}

TEST_F(Ecp, ReleaseTurnsForwardAndPauses) {
    EcpPort::SetDirection(0, 1);
    const uint64_t t0 = plat::Clock::PeekMs();
    EcpPort::Release();
    EXPECT_GE(plat::Clock::PeekMs() - t0, 2u);
    // Bit 5 selects reverse and must be clear again, while bit 3 is set.
    EXPECT_EQ(box->Control() & 0x28, 0x08);
}

}  // namespace
