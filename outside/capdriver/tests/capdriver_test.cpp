/*
 * Takes one capture driver through a full session, from load and open through picture transfer,
 * cut detection and streaming to close and destroy. The fixture puts a box object on port 0x378
 * and keeps a pointer to it, so the test checks both the driver's return values and the state they
 * leave in the box. The steps build on each other, so the early ones are assertions that end the
 * test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "capdriver/CaptureDriver.h"
#include "devices/Box.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "plat/PortIo.h"

namespace {

class Driver : public kavlo::test::HeldClockTest {
protected:
    Driver() : box(std::make_shared<devices::Box>()) {
        plat::AttachPortIo(0x378, box);
    }
    ~Driver() override {
        // Members are destroyed only after this body, so without the reset the driver would
        // outlive the box's attachment to the port.
        driver.reset();
        plat::AttachPortIo(0x378, nullptr);
    }

    kavlo::test::TempRoot root;
    std::shared_ptr<devices::Box> box;
    std::unique_ptr<capdriver::CaptureDriver> driver = std::make_unique<capdriver::CaptureDriver>();
};

TEST_F(Driver, TheWholeSequenceThroughTheThunkLibrary) {
    ASSERT_TRUE(driver->Load());
    ASSERT_EQ(driver->Create(0, 0), 1);
    ASSERT_EQ(driver->SetPort(0x378, 0), 1);
    ASSERT_EQ(driver->Open(), 1);
    EXPECT_EQ(driver->ReadSetting(4), 3);  // the ECP open recorded its streams
    EXPECT_EQ(driver->Command(4, 0), 1);   // video only
    EXPECT_EQ(driver->Command(6, 0), 1);
    EXPECT_EQ(driver->Command(9), 480);

    std::vector<uint8_t> picture(size_t(720) * 480 * 3, 0x60);
    EXPECT_EQ(driver->WriteFrame(720, 480, 0, picture), 1);
    EXPECT_EQ(driver->WriteAlpha(720, 480, 0, std::vector<uint8_t>(size_t(720) * 480, 40)), 1);
    EXPECT_EQ(box->FrameMemory(2)[1536], 40);
    EXPECT_EQ(driver->Command(13, 1, 0), 1);
    std::vector<uint8_t> frame;
    EXPECT_EQ(driver->ReadFrame(160, 120, 1, 0, frame), 1);

    // Detection: a cut after six frames of one picture, seen frame by frame by the driver.
    int frames = 0;
    // No real frame number matches this start value, so frame 0 counts as new too.
    uint64_t last = ~0ull;
    box->SetVideoInput([&](uint64_t f, int, int width, uint8_t* y, uint8_t* c) {
        if (f != last) {
            last = f;
            ++frames;
        }
        // The count starts at one: frames 1 to 6 get luma 60, and the seventh is the first with
        // 200.
        std::memset(y, frames >= 7 ? 200 : 60, size_t(width));
        std::memset(c, 128, size_t(width));
    });
    std::vector<int> seen;
    ASSERT_EQ(driver->SetupDetection(13, 25, 255, [&](int frame) {
        seen.push_back(frame);
        EXPECT_EQ(driver->RunDetection(), 0);  // no nested runs
        return 1;
    }), 1);
    EXPECT_EQ(driver->RunDetection(), 7);
    EXPECT_EQ(seen.size(), 9u);
    EXPECT_EQ(driver->EndDetection(), 0);

    // Streaming, then close and destroy.
    EXPECT_GE(driver->Command(24), 0);
    EXPECT_EQ(driver->Command(29), 1);
    EXPECT_EQ(box->StreamVariant(), 9);
    EXPECT_EQ(driver->Close(), 1);
    EXPECT_EQ(driver->Destroy(), 1);
    EXPECT_FALSE(box->IsConfigured());
}

}  // namespace
