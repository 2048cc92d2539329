/*
 * Drives the engine's life cycle against a simulated box: opening with its image download and
 * handshake probing, failures and their retry, image selection for streaming and sampling,
 * register updates, and closing. Results are checked from both sides, through the engine's own
 * state and through what the box received, with download, packet and access counts showing work
 * that must not happen. Stored mixer settings and image files steer some of the paths, so those
 * tests write them before the call that reads them.
 */
#include "OpenFixture.h"

namespace {

using devices::Box;

TEST_F(OpenTest, OpenDownloadsProbesAndFindsTheBox) {
    ASSERT_EQ(engine->Open(1), 1);
    EXPECT_EQ(engine->GetErrorCode(), KR_ERR_NONE);
    EXPECT_EQ(box->Downloads(), 1u);
    EXPECT_EQ(box->ImageId(), 5000);  // the download itself configured the simulated FPGA
    EXPECT_EQ(engine->GetPortMode(), 1);
    EXPECT_EQ(engine->TestForKavlo400Mixer(), 1);
    EXPECT_FALSE(PortFree());
    // Every register of the shadows reached the chips.
    for (int r = Decoder::kFirst; r <= Decoder::kLast; ++r)
        EXPECT_EQ(box->DecoderRegister(r), engine->m_decoder.Get(r)) << r;
    for (int r = 0; r < Corvane::kRegisters; ++r)
        EXPECT_EQ(box->MixerRegister(r), engine->m_mixer.Get(r)) << r;
    // A second open touches nothing and clears the error.
    engine->SetErrorCode(KR_ERR_GRAB_TIMEOUT);
    box->TraceAccesses(true);
    EXPECT_EQ(engine->Open(1), 1);
    EXPECT_TRUE(box->Accesses().empty());
    EXPECT_EQ(engine->GetErrorCode(), KR_ERR_NONE);
}

// Moves the simulated field pulse to status bit 7 before the engine first looks for it.
class OpenOtherRevision : public OpenTest {
protected:
    OpenOtherRevision() : OpenTest(true, Box::PulseLine::Bit7) {}
};

TEST_F(OpenOtherRevision, PulseOnBitSevenIsNotThisProduct) {
    // The open still succeeds with the pulse on the other bit; only the product test afterwards
    // answers no.
    ASSERT_EQ(engine->Open(1), 1);
    EXPECT_EQ(engine->m_fieldPulseMask, 0x80u);
    EXPECT_EQ(engine->TestForKavlo400Mixer(), 0);
}

TEST_F(OpenTest, FailuresGiveTheirCodesRetryOnceAndLeaveThePortFree) {
    // The arrange functions capture nothing, which lets them be plain function pointers, so the
    // box and engine come in as arguments. The downloads column shows the retry: 2 where an
    // attempt got as far as loading an image, 0 where it failed earlier.
    struct Case {
        const char* name;
        void (*arrange)(OpenTest&, Box&, KestorHardware&);
        int code;
        unsigned downloads;
    };
    const Case cases[] = {
        {"no field pulse", [](OpenTest&, Box& b, KestorHardware&) { b.Faults().noFieldPulse = true; }, KR_ERR_NO_HARDWARE, 2},
        {"image rejected", [](OpenTest&, Box& b, KestorHardware&) { b.Faults().rejectImages = true; }, KR_ERR_NO_HARDWARE, 2},
        {"reads corrupted", [](OpenTest&, Box& b, KestorHardware&) { b.Faults().corruptReads = true; }, KR_ERR_PORT, 2},
        {"image file missing", [](OpenTest&, Box&, KestorHardware& e) { e.SetImagePath("C:\\missing.rbf"); }, KR_ERR_NO_RBF_FILE, 0},
        {"no port name", [](OpenTest&, Box&, KestorHardware& e) { e.SetParallelPort(0, ""); }, KR_ERR_NO_PORT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->Faults() = {};
        // Each case gets a new engine, so a bad path or port name does not carry over. The box is
        // kept, which is why its downloads are counted as a difference.
        engine = std::make_unique<KestorHardware>(0, 0);
        const unsigned before = box->Downloads();
        c.arrange(*this, *box, *engine);
        // Set after arranging, so the check below shows that a failed open ends with the handshake
        // it started with.
        engine->m_portMode = 1;
        EXPECT_EQ(engine->Open(1), 0);
        EXPECT_EQ(engine->GetErrorCode(), c.code);
        EXPECT_EQ(box->Downloads() - before, c.downloads);
        EXPECT_EQ(engine->IsOpen(), 0);
        EXPECT_EQ(engine->GetPortMode(), 1);
        EXPECT_TRUE(PortFree());
    }
}

TEST_F(OpenTest, PortHeldElsewhereIsInUse) {
    // Share mode 0 makes this handle exclusive, so the engine's own claim on the port must fail.
    HANDLE other = CreateFileA("LPT1", GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(engine->Open(1), 0);
    EXPECT_EQ(engine->GetErrorCode(), KR_ERR_PORT_IN_USE);
    EXPECT_EQ(box->Downloads(), 0u);
    // Without the claim the box opens all the same.
    EXPECT_EQ(engine->Open(0), 1);
    CloseHandle(other);
}

TEST_F(OpenTest, OnlyTheFastNibbleHandshakeWorks) {
    // One bit per port mode: clearing bit 3 of 0xFF leaves 0xF7, so the other seven handshakes
    // fail. Mode 3 combines edge strobes with nibble reads.
    box->Faults().failingHandshakes = 0xFFu & ~(1u << 3);
    ASSERT_EQ(engine->Open(1), 1);
    EXPECT_EQ(engine->GetPortMode(), 3);
    // The probed handshake is also stored in the settings, where mode 3 appears as 4.
    EXPECT_EQ(ReadMixerSetting("Mixer out stream"), 4u);
    EXPECT_EQ(engine->GetParallelPortType(), KR_ECP);  // the ECR answers first
}

TEST_F(OpenTest, EcpCheckLoadsTheStreamingImageAndRecordsTheResult) {
    engine->SetEcpMode(1);
    ASSERT_EQ(engine->Open(1), 1);
    EXPECT_EQ(ReadMixerSetting("Using ECP"), 1u);
    EXPECT_EQ(box->Downloads(), 2u);  // 5004 for the check, then the base image
    EXPECT_EQ(box->ImageId(), 5000);
    EXPECT_EQ(engine->IsEcp(), 1);
    // The check leaves ECP marked as usable but switches the port's streaming off again.
    EXPECT_EQ(EcpPort::Get()->IsActive(), 0);
}

TEST_F(OpenTest, FailedEcpCheckIsNotRetried) {
    // A non-zero value planted beforehand makes it visible that the failed check resets the stored
    // handshake to 0.
    WriteMixerSetting("Mixer out stream", 3);
    box->Faults().noStreamToggle = true;
    engine->SetEcpMode(1);
    EXPECT_EQ(engine->Open(1), 0);
    EXPECT_EQ(engine->GetErrorCode(), KR_ERR_NONE);  // the check sets no code
    // A single download means neither a second attempt nor a return to the base image.
    EXPECT_EQ(box->Downloads(), 1u);
    EXPECT_EQ(ReadMixerSetting("Using ECP"), 0u);
    EXPECT_EQ(ReadMixerSetting("Mixer out stream"), 0u);
    EXPECT_TRUE(PortFree());
}

TEST_F(OpenTest, DebugRbfOpensWithoutTouchingThePort) {
    WriteMixerSetting("Debug RBF", 1);
    WriteMixerSetting("Using ECP", 1);
    box->TraceAccesses(true);
    // Success here does not mean an open box: IsOpen stays 0, and the ECP state is taken from the
    // stored setting instead of a check.
    EXPECT_EQ(engine->Open(0), 1);
    EXPECT_TRUE(box->Accesses().empty());
    EXPECT_EQ(engine->IsOpen(), 0);
    EXPECT_EQ(engine->m_ecpInUse, 1);
    // A claim made now is kept by the engine, and the next claim finds it already held.
    EXPECT_EQ(engine->Open(1), 1);
    EXPECT_EQ(engine->Open(1), 1);
    EXPECT_FALSE(PortFree());
    // Destroying the engine releases the claim, even though the box was never opened.
    engine.reset();
    EXPECT_TRUE(PortFree());
}

TEST_F(OpenTest, DebugImageFileMustHaveTheImageSize) {
    WriteMixerSetting("Debug RBF", 1);
    WriteMixerSetting("Using ECP", 0);
    // Without the file, streaming takes the resource image as usual.
    EXPECT_EQ(engine->SetStreamingMode(2), 1);
    EXPECT_EQ(box->ImageId(), 5005);
    std::vector<uint8_t> debug = ImageBytes(5004);  // recognisable by the box
    // One byte too many is enough to make the file unusable; removing it again below gives a valid
    // image.
    debug.push_back(0);
    WriteFile("C:\\debug.rbf", debug);
    // A file that is there but cannot be an image fails the stream; the resource does not stand in.
    const unsigned downloads = box->Downloads();
    EXPECT_EQ(engine->SetStreamingMode(2), 0);
    // The failed attempt must not leave the earlier streaming image running either.
    EXPECT_NE(box->ImageId(), 5005);
    debug.pop_back();
    WriteFile("C:\\debug.rbf", debug);
    EXPECT_EQ(engine->SetStreamingMode(2), 1);
    EXPECT_GT(box->Downloads(), downloads);
    EXPECT_EQ(box->ImageId(), 5004);
    // Starting the stream also leaves the engine open, showing video only, with the sync in
    // review.
    EXPECT_EQ(engine->GetVideoMode(), KR_VIDEO_ONLY);
    EXPECT_EQ(engine->GetVideoSync(), KR_REVIEW);
    EXPECT_EQ(engine->IsOpen(), 1);
}

TEST_F(OpenTest, ImagePathOverrideMustHaveTheImageSize) {
    std::vector<uint8_t> image = ImageBytes(5001);
    image.resize(100);
    WriteFile("C:\\short.rbf", image);
    engine->SetImagePath("C:\\short.rbf");
    box->TraceAccesses(true);
    EXPECT_EQ(engine->DownloadRbf(5000), 0);
    // The loaded-image number is therefore what was last asked for, not proof of what the box
    // runs.
    EXPECT_EQ(engine->GetLoadedImage(), 5000);  // recorded even when it failed
    EXPECT_TRUE(box->Accesses().empty());
    WriteFile("C:\\full.rbf", ImageBytes(5001));
    engine->SetImagePath("C:\\full.rbf");
    // Starts from a known handshake, so the check after the download can show it unchanged.
    engine->m_portMode = 0;
    EXPECT_EQ(engine->DownloadRbf(5000), 1);
    // The override replaces the file whatever number is requested: 5000 was asked for, and the box
    // received the contents of 5001.
    EXPECT_EQ(box->ImageId(), 5001);
    EXPECT_EQ(engine->GetPortMode(), 0);  // a file leaves the handshake alone
}

TEST_F(OpenTest, StreamingImagePerMode) {
    ASSERT_EQ(engine->Open(1), 1);
    for (int mode : {0, 2, 4}) {
        EXPECT_EQ(engine->SetStreamingMode(mode), 1);
        EXPECT_EQ(box->ImageId(), 5005) << mode;
    }
    engine->SetEcpMode(1);
    // The order alternates between the two images, so each step needs a different one from the
    // step before and a skipped download would show.
    const std::pair<int, int> ecp[] = {{4, 5004}, {2, 5006}, {0, 5004}, {1, 5006}};
    for (auto [mode, image] : ecp) {
        EXPECT_EQ(engine->SetStreamingMode(mode), 1);
        EXPECT_EQ(box->ImageId(), image) << mode;
        EXPECT_EQ(EcpPort::Get()->IsActive(), 1);
    }
    // The ECP port is reached through a static call, not through the fixture, so the test switches
    // it off itself.
    EcpPort::Get()->SetActive(0);
}

TEST_F(OpenTest, SamplingThumbnailIsReadUnderTheSamplingImage) {
    ASSERT_EQ(engine->Open(1), 1);
    ASSERT_EQ(engine->EnsureImage(10), 1);
    EXPECT_EQ(box->ImageId(), 5002);
    ASSERT_EQ(engine->GrabPicon(1), 1);
    const unsigned downloads = box->Downloads();
    Dib picture(180, 120, 24);
    ASSERT_EQ(engine->ReadBitmap(picture, 0, KR_YUV, nullptr, 2), 1);
    // The read must work under the image already loaded; swapping to the base image would show as
    // another download.
    EXPECT_EQ(box->Downloads(), downloads);
    EXPECT_EQ(box->ImageId(), 5002);
    uint8_t y[720], c[720];
    Box::TestPicture(box->GrabbedFrame(), 4 * 10, 720, y, c);
    EXPECT_EQ(picture.PixelAddress(20, 10)[0], y[80]);
    EXPECT_EQ(picture.PixelAddress(20, 10)[1], c[80]);
    // Choosing a video mode brings the base image back.
    engine->SetVideoMode(KR_VIDEO_ONLY);
    EXPECT_EQ(box->ImageId(), 5000);
}

TEST_F(OpenTest, EnsureImageOpensOnceAndKeepsTheBaseImage) {
    ASSERT_EQ(engine->EnsureImage(4), 1);
    EXPECT_EQ(engine->IsOpen(), 1);
    EXPECT_EQ(box->Downloads(), 1u);
    ASSERT_EQ(engine->EnsureImage(2), 1);
    // The second request is met by the image already loaded, so the count stays at the one
    // download made by opening.
    EXPECT_EQ(box->Downloads(), 1u);
}

TEST_F(OpenTest, OnlyChangedRegistersTravel) {
    ASSERT_EQ(engine->Open(1), 1);
    ForgetPackets();
    // This format is already in force, so neither the decoder nor the mixer has anything to send.
    engine->SetVideoFormat(KR_INPUT_1);
    EXPECT_EQ(NewPackets(1), 0u);
    EXPECT_EQ(NewPackets(4), 0u);
    engine->SetGraphicFade(500);
    EXPECT_EQ(NewPackets(4), 1u);
    EXPECT_EQ(box->MixerRegister(19) & 0xFF, 64);
    engine->SetVideoFormat(KR_INPUT_2);
    const unsigned i2c = NewPackets(1);
    EXPECT_GT(i2c, 0u);
    // One I2C register write takes 85 packets, so a whole number of writes leaves no remainder.
    EXPECT_EQ(i2c % 85, 0u);
    EXPECT_EQ(box->DecoderRegister(0x09), engine->m_decoder.Get(0x09));
    engine->SetPosition(40, 20);
    // The first SetPosition may send packets; only the repeat with equal values has to be silent.
    ForgetPackets();
    engine->SetPosition(40, 20);
    EXPECT_EQ(NewPackets(2) + NewPackets(4), 0u);
    // The sync re-syncs the box only into and out of review.
    const std::pair<int, bool> syncs[] = {{KR_TAPE, false}, {KR_REVIEW, true}, {KR_LIVE, true}};
    box->LogPackets(true);
    for (auto [sync, resync] : syncs) {
        box->ClearPackets();
        engine->SetVideoSync(sync);
        bool sent = false;
        for (const Box::Packet& p : box->Packets())
            sent = sent || (p.command == 2 && p.p2 == 0x0C);
        EXPECT_EQ(sent, resync) << sync;
    }
}

TEST_F(OpenTest, ShadowsOfAClosedBoxReachTheNextOpen) {
    // On a closed box the change stays in the engine's shadow registers; Open then carries it to
    // the chips.
    engine->SetVideoFormat(KR_INPUT_2);
    EXPECT_EQ(box->PacketCount(1), 0u);
    ASSERT_EQ(engine->Open(1), 1);
    EXPECT_EQ(engine->GetVideoFormat(), KR_INPUT_2);
    EXPECT_EQ(box->DecoderRegister(0x09), engine->m_decoder.Get(0x09));
    EXPECT_EQ(box->MixerRegister(17), engine->m_mixer.Get(17));
}

TEST_F(OpenTest, CloseUnconfiguresAndReleases) {
    EXPECT_EQ(engine->Close(), 0);
    ASSERT_EQ(engine->Open(1), 1);
    const uint8_t ecrAtOpen = box->Ecr();
    EXPECT_EQ(engine->Close(), 1);
    EXPECT_FALSE(box->IsConfigured());
    EXPECT_EQ(engine->GetLoadedImage(), 0);
    EXPECT_TRUE(PortFree());
    EXPECT_EQ(box->Ecr(), ecrAtOpen);
    // The flags add up to 3, one for each chip's shadow, so the next open sends whole register
    // sets to a box that has lost its configuration.
    EXPECT_EQ(engine->m_decoderSendAll + engine->m_encoderSendAll + engine->m_mixerSendAll, 3);
    box->TraceAccesses(true);
    // A second close returns 0 and touches no port register, as does one before any open.
    EXPECT_EQ(engine->Close(), 0);
    EXPECT_TRUE(box->Accesses().empty());
}

TEST_F(OpenTest, StandardChangeReopensForTheNewStandard) {
    ASSERT_EQ(engine->Open(1), 1);
    // Changing the standard on an open box loads the other image at once, and the box's frame
    // grows to 572 lines.
    EXPECT_EQ(engine->SetVideoStandard(KR_PAL), 1);
    EXPECT_EQ(box->ImageId(), 5001);
    EXPECT_EQ(box->FrameHeight(), 572);
    EXPECT_EQ(engine->IsOpen(), 1);
}

TEST_F(OpenTest, VideoModeOverVideoWritesFullAlphaOnce) {
    ASSERT_EQ(engine->Open(1), 1);
    engine->SetVideoMode(KR_GRAPHIC_OVER_VIDEO);
    EXPECT_EQ(engine->GetOverlay(), 1);
    EXPECT_EQ(box->FrameMemory(2)[1536], 255);
    // The 7 is a marker: if the second call filled the alpha plane again, this byte would return
    // to 255.
    box->FrameMemory(2)[1536] = 7;
    engine->SetVideoMode(KR_GRAPHIC_OVER_VIDEO);
    EXPECT_EQ(box->FrameMemory(2)[1536], 7);
}

}  // namespace
