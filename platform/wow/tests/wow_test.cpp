/*
 * Checks the thunk layer from both sides: buffers and functions are registered through plat, then
 * reached through the WOW calls by their 16:16 addresses. The tests cover bounds, fix counts,
 * callbacks and the reuse of selectors. The tables behind them last for the whole process, so each
 * test gives back what it registered.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plat/Wow.h"
#include "wownt32.h"

namespace {

TEST(Wow, AddressesMapToTheirBuffersWithinBounds) {
    std::vector<uint8_t> buffer(100000);
    const DWORD vp = plat::WowMap(buffer.data(), buffer.size());
    ASSERT_NE(vp, 0u);
    EXPECT_EQ(WOWGetVDMPointer(vp, 100000, TRUE), buffer.data());
    EXPECT_EQ(WOWGetVDMPointer(vp + 10, 16, TRUE), buffer.data() + 10);
    // 10 + 99991 = 100001, one byte past the end; the whole range must fit, not just its start.
    EXPECT_EQ(WOWGetVDMPointer(vp + 10, 99991, TRUE), nullptr);
    // Selectors step by 8, so the next higher one was never handed out.
    EXPECT_EQ(WOWGetVDMPointer(vp + 0x10000, 1, TRUE), nullptr);  // another selector

    EXPECT_EQ(WOWGetVDMPointerFix(vp, 40, TRUE), buffer.data());
    EXPECT_EQ(plat::WowFixCount(vp), 1);
    WOWGetVDMPointerUnfix(vp);
    // The second Unfix has nothing to match and must leave the count at 0, not -1.
    WOWGetVDMPointerUnfix(vp);
    EXPECT_EQ(plat::WowFixCount(vp), 0);

    plat::WowUnmap(vp);
    EXPECT_EQ(WOWGetVDMPointer(vp, 1, TRUE), nullptr);
}

TEST(Wow, CallbacksReachTheRegisteredFunction) {
    // Starts at 99 because WCB16_PASCAL is 0; only a real call can set it to 0.
    uint32_t seenFlags = 99, seenBytes = 0, seenFirst = 0;
    const DWORD fn = plat::WowRegisterFunction([&](uint32_t flags, const void* args, uint32_t bytes) {
        seenFlags = flags;
        seenBytes = bytes;
        std::memcpy(&seenFirst, args, 4);
        return 0x12340007u;
    });
    unsigned char block[64] = {};
    const uint32_t frame = 42;
    std::memcpy(block, &frame, 4);
    DWORD result = 0;
    // The count of 1 is passed on unchanged and the block is not copied, so the function can still
    // read four bytes from it.
    EXPECT_TRUE(WOWCallback16Ex(fn, WCB16_PASCAL, 1, block, &result));
    EXPECT_EQ(result, 0x12340007u);
    EXPECT_EQ(seenFlags, 0u);
    EXPECT_EQ(seenBytes, 1u);
    EXPECT_EQ(seenFirst, 42u);
    EXPECT_EQ(WOWCallback16(fn, 5), 0x12340007u);

    plat::WowUnregisterFunction(fn);
    EXPECT_FALSE(WOWCallback16Ex(fn, WCB16_PASCAL, 1, block, &result));
}

// A buffer is mapped for every frame a capture reads: freed selectors must come round again, and
// only the ones in use are ever refused.
TEST(Wow, FreedSelectorsComeRoundAgainAndOnlyLiveOnesRunOut) {
    std::vector<uint8_t> buffer(16);
    const DWORD first = plat::WowMap(buffer.data(), buffer.size());
    ASSERT_NE(first, 0u);
    plat::WowUnmap(first);
    bool cameRound = false;
    // There are 0x7F00 / 8 = 4064 selectors, so 20000 rounds are more than enough to come back to
    // the first.
    for (int i = 0; i < 20000 && !cameRound; ++i) {
        const DWORD vp = plat::WowMap(buffer.data(), buffer.size());
        ASSERT_NE(vp, 0u) << "after " << i << " maps";
        cameRound = vp == first;
        plat::WowUnmap(vp);
    }
    EXPECT_TRUE(cameRound);

    // Every selector held: the next map is refused, and one freed is the one given again.
    std::vector<DWORD> held;
    for (DWORD vp; (vp = plat::WowMap(buffer.data(), buffer.size())) != 0;)
        held.push_back(vp);
    ASSERT_GT(held.size(), 1000u);
    EXPECT_EQ(plat::WowMap(buffer.data(), buffer.size()), 0u);
    // With every other selector held, the search has to wrap round to this single gap.
    plat::WowUnmap(held[7]);
    EXPECT_EQ(plat::WowMap(buffer.data(), buffer.size()), held[7]);
    EXPECT_EQ(WOWGetVDMPointer(held[7], 1, TRUE), buffer.data());
    for (DWORD vp : held)
        plat::WowUnmap(vp);
}

}  // namespace
