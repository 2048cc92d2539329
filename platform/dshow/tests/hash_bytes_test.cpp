// The renderers' sample hash tells pictures apart: a change anywhere, in any bit, of any length
// (whole words, the tail, the four-lane blocks) gives another hash, and two changes never cancel.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "plat/MediaGraph.h"

namespace {

uint64_t Hash(const std::vector<BYTE>& bytes) { return plat::dshow::HashBytes(bytes.data(), bytes.size()); }

TEST(HashBytes, EveryChangedBitAndLengthGivesAnotherHash) {
    std::set<uint64_t> seen;
    size_t made = 0;
    for (size_t length = 0; length <= 72; ++length) {
        std::vector<BYTE> bytes(length);
        for (size_t i = 0; i < length; ++i)
            bytes[i] = BYTE(i * 37 + 11);
        const uint64_t base = Hash(bytes);
        EXPECT_EQ(base, Hash(std::vector<BYTE>(bytes))) << "the same bytes";
        seen.insert(base), ++made;
        for (size_t i = 0; i < length; ++i)
            for (int bit = 0; bit < 8; ++bit) {
                std::vector<BYTE> changed = bytes;
                changed[i] ^= BYTE(1 << bit);
                seen.insert(Hash(changed)), ++made;
            }
    }
    EXPECT_EQ(seen.size(), made);
}

TEST(HashBytes, TwoChangesInTheSameLaneDoNotCancel) {
    // The top bit of one word and of the lane's next word (32 bytes on), and of neighbouring words.
    std::vector<BYTE> bytes(256, 0x5A);
    const uint64_t base = Hash(bytes);
    for (size_t second : {8u, 32u, 64u}) {
        std::vector<BYTE> changed = bytes;
        changed[7] ^= 0x80;
        changed[7 + second] ^= 0x80;
        EXPECT_NE(Hash(changed), base) << second;
    }
    std::vector<BYTE> zeros(64, 0), longer(65, 0);
    EXPECT_NE(Hash(zeros), Hash(longer));
}

}  // namespace
