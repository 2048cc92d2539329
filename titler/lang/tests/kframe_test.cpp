// K frames and error reporting: the frame limit, the message buffer, status bar or box, cutting,
// unwinding, the interrupt; and temporary storage with its frame marks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lang/BUFFER_LIST.h"
#include "lang/KCOMMAND.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPARAM.h"
#include "lang/KTemp.h"
#include "lang/KVAL_TEMP.h"
#include "lang/RING_BUFFER.h"
#include "lang/TEMP_TABLE.h"
#include "lang_kit.h"

namespace {
// Every test leaves the chain at its base.
struct FrameTest : ::testing::Test {
    void SetUp() override {
        ClearBoxes();
        k_unwind_frames(3);
    }
    void TearDown() override { k_unwind_frames(3); }
};
}  // namespace

TEST_F(FrameTest, FiveHundredAndOneFramesStandAboveTheBase) {
    for (int i = 0; i < 501; i++)
        kframe_push();
    EXPECT_EQ(kframe_depth(), 501);
    Thrown t = Catch([] { kframe_push(); });
    EXPECT_TRUE(t.tarso);
    EXPECT_EQ(t.code, 0);
    EXPECT_EQ(t.text, "K stack overflow");
    EXPECT_EQ(kframe_depth(), 501);
    k_unwind_frames(0);
    EXPECT_EQ(kframe_current(), kframe_base());
}

TEST_F(FrameTest, PushingAndPoppingCarryTheResult) {
    KFRAME* base = kframe_current();
    kval_set_int(1, &base->m_result);
    KFRAME* frame = kframe_push();
    EXPECT_EQ(base->m_result.type, KV_UNDEF);  // cleared by the push
    EXPECT_EQ(frame->m_kind, KFK_MACRO);
    EXPECT_TRUE(kframe_is_active(base));
    kval_set_string("the frame's answer", &frame->m_result);
    EXPECT_EQ(kframe_pop(), base);
    EXPECT_STREQ(base->m_result.StringChars(), "the frame's answer");
    EXPECT_EQ(kframe_pop_to(frame), 0);
    kval_clear(&base->m_result);
}

TEST_F(FrameTest, ErrorsGoToABoxOrToTheStatusBar) {
    Thrown boxed = Catch([] { k_error("Bad %s", "thing"); });
    EXPECT_EQ(boxed.text, "Bad thing");
    EXPECT_EQ(boxed.code, 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Bad thing");
    EXPECT_STREQ(k_message_buffer(), "Bad thing");

    ClearBoxes();
    KFRAME* frame = kframe_push();
    frame->m_flags |= KF_STATUS_OUTPUT;
    kframe_push();  // the flag is looked for along the chain
    Thrown status = Catch([] { k_runtime_error("quiet %d", 7); });
    EXPECT_EQ(status.text, "quiet 7");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_STREQ(k_message_buffer(), "quiet 7");
    EXPECT_FALSE(k_last_error().toBox);
    EXPECT_EQ(k_last_error().message, "quiet 7");

    // An empty format throws the buffer's text again without showing it.
    k_unwind_frames(0);
    Thrown again = Catch([] { k_error(nullptr); });
    EXPECT_EQ(again.text, "quiet 7");
    EXPECT_TRUE(Boxes().empty());

    // Internal errors always take a box, with code 4.
    Thrown fatal = Catch([] { k_fatal("broken %s", "tree"); });
    EXPECT_EQ(fatal.code, 4);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "broken tree");

    // Messages report without throwing.
    ClearBoxes();
    EXPECT_FALSE(Catch([] { k_message("note %d", 1); }).any());
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(FrameTest, TheMessageBufferKeeps2047Characters) {
    std::string huge(3000, 'm');
    Thrown t = Catch([&] { k_error("%s", huge.c_str()); });
    EXPECT_EQ(t.text.size(), 2047u);
    EXPECT_EQ(std::string(k_message_buffer()).size(), 2047u);
    // User text with format marks is carried as text.
    Thrown marks = Catch([] { k_runtime_error("%s", "50%s done %n"); });
    EXPECT_EQ(marks.text, "50%s done %n");
}

TEST_F(FrameTest, ErrorsNamingAParameter) {
    static PARAM_DESC params[] = {{"size", nullptr, PARAM_LAST, nullptr, nullptr, nullptr,
                                   nullptr, 0, nullptr, nullptr}};
    static CMD_DESC row = {"grow", nullptr, nullptr, nullptr, params, 0, 0, 0, 0, 0, nullptr};
    KPTR<KCOMMAND> command(new KCOMMAND(&row));
    KPTR<KPARAM> parameter(new KPARAM(&params[0]));
    command->Attach(parameter, 'e');
    // Raised while no program runs: the command and parameter prefix, then the message.
    Thrown t = Catch([&] { k_node_error(parameter, "too big: %d", 9); });
    EXPECT_EQ(t.text, "[grow:size]  too big: 9");
}

TEST_F(FrameTest, UnwindingStopsAtHigherLevels) {
    KFRAME* levelOne = kframe_push();
    levelOne->m_flags |= 1;
    KFRAME* above = kframe_push();
    EXPECT_EQ(above->m_flags & KF_LEVEL, 1u);  // copied from the frame below
    k_unwind_frames(0);
    EXPECT_EQ(kframe_current(), above);
    k_unwind_frames(1);
    EXPECT_EQ(kframe_current(), kframe_base());
    EXPECT_EQ(kframe_base()->m_currentAction, nullptr);
}

TEST_F(FrameTest, TheInterruptUnwindsAndReports) {
    kframe_push();
    kframe_push();
    k_set_interrupt(1);
    EXPECT_EQ(k_interrupt_pending(), 1);
    Thrown t = Catch([] { k_poll_interrupt(); });
    EXPECT_EQ(t.text, "Interrupted.");
    EXPECT_EQ(k_interrupt_pending(), 0);
    EXPECT_EQ(kframe_current(), kframe_base());
    EXPECT_EQ(k_clear_interrupt(), 0);
    EXPECT_FALSE(Catch([] { k_poll_interrupt(); }).any());
}

TEST_F(FrameTest, KindsAndNames) {
    EXPECT_EQ(kframe_kind(), 0);
    EXPECT_STREQ(kframe_kind_name(), "User ");
    KFRAME* frame = kframe_push();
    EXPECT_EQ(kframe_kind(), 0);  // a Macro frame without a command
    EXPECT_EQ(kframe_kind_effective(), 0);
    EXPECT_TRUE(kframe_status_text().IsEmpty());
    frame->m_kind = KFK_INPUT;
    EXPECT_STREQ(kframe_kind_name(), "Input");
    frame->m_flags |= KF_WAIT;
    frame->Clear();
    EXPECT_EQ(frame->m_kind, KFK_USER);
    EXPECT_EQ(frame->m_flags & KF_WAIT, 0u);
}

TEST(KBitArrays, SetClearTestCount) {
    BYTE* bits = bitarray_new(10);
    bitarray_set(bits, 10, 3);
    bitarray_set(bits, 10, 9);
    bitarray_set(bits, 10, 10);  // outside: nothing
    EXPECT_EQ(bitarray_test(bits, 10, 3), 1);
    EXPECT_EQ(bitarray_test(bits, 10, 10), 0);
    EXPECT_EQ(bitarray_count(bits, 10), 2);
    bitarray_clear(bits, 10, 3);
    EXPECT_EQ(bitarray_count(bits, 10), 1);
    temp_free(bits);
}

TEST(KTemporaryStorage, TrackedAllocations) {
    temp_free_all();
    auto* block = static_cast<BYTE*>(temp_alloc(5, TEMP_TRACK | TEMP_ZERO, ktag("test")));
    EXPECT_EQ(temp_size(block), 8);
    EXPECT_EQ(temp_tag(block), ktag("test"));
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(block[i], 0);
    EXPECT_EQ(Catch([] { temp_alloc(0, 0, 0); }).text, "Tried to allocate 0 bytes");

    void* second = temp_alloc(4, TEMP_TRACK, 0);
    EXPECT_EQ(temp_tracked_count(), 2);
    EXPECT_EQ(temp_free(second), 1);  // the highest slot: the count drops by one
    EXPECT_EQ(temp_tracked_count(), 1);
    EXPECT_EQ(temp_free(nullptr), 0);

    TEMP_TABLE table;
    table.Add(block);
    table.Add(block);  // once
    EXPECT_EQ(table.Count(), 1);
    table.Remove(block);
    EXPECT_FALSE(table.Contains(block));

    std::vector<void*> blocks;
    for (int i = 1; i < 100; i++)
        blocks.push_back(temp_alloc(4, TEMP_TRACK, 0));
    ClearBoxes();
    Thrown t = Catch([] { temp_alloc(4, TEMP_TRACK, 0); });
    EXPECT_EQ(t.text, "too many temp allocations");
    EXPECT_EQ(t.code, 4);
    temp_free_all();
    EXPECT_EQ(temp_tracked_count(), 0);
}

// Running out does not clear the pool: the values are all still held, and clearing them would
// hand a held slot to the next taker and count each value back twice.
TEST(KTemporaryStorage, ValuePoolExhaustionKeepsHeldValues) {
    kval_pool_reset();
    std::vector<std::unique_ptr<KVAL_TEMP>> held;
    for (int i = 0; i < 30; i++) {
        held.push_back(std::make_unique<KVAL_TEMP>());
        *held.back() = i;
    }
    EXPECT_EQ(kval_pool_count(), 30);
    Thrown t = Catch([] { KVAL_TEMP one_too_many; });
    EXPECT_EQ(t.text, "out of temporary kvals!!");
    EXPECT_EQ(kval_pool_count(), 30);
    EXPECT_EQ(held[17]->Get()->payload.i, 17);
    Thrown stillNone = Catch([] { KVAL_TEMP none_free; });
    EXPECT_EQ(stillNone.text, "out of temporary kvals!!");
    held.clear();
    EXPECT_EQ(kval_pool_count(), 0);
    // The next command starts with the whole pool.
    KVAL_TEMP again;
    EXPECT_EQ(again->type, KV_UNDEF);
}

// The object a holder holds follows the values' rules: none for UNDEF and the null object, an
// error for a number.
TEST(KTemporaryStorage, HolderObject) {
    KVAL_TEMP held;
    EXPECT_EQ(held.Object(), nullptr);
    held = 0;
    EXPECT_EQ(held.Object(), nullptr);
    held = 5;
    Thrown t = Catch([&] { held.Object(); });
    EXPECT_EQ(t.text, "k_object(): object required");
}

TEST(KTemporaryStorage, FrameMarksGiveBackWhatWasTakenSince) {
    kval_pool_reset();
    k_unwind_frames(3);
    KVAL* before = kval_pool_take();
    KFRAME* frame = kval_pool_mark();
    EXPECT_EQ(frame, kframe_current());
    kframe_push();  // a nested frame goes with the release
    KVAL* after = kval_pool_take();
    kval_set_string("taken after the mark", after);
    EXPECT_EQ(kval_pool_count(), 2);
    kval_pool_release_frame(frame, TRUE);
    EXPECT_EQ(kval_pool_count(), 1);
    EXPECT_EQ(after->type, KV_UNALLOC);
    EXPECT_EQ(before->type, KV_UNDEF);
    EXPECT_EQ(kframe_current(), frame);
    EXPECT_EQ(frame->m_poolMark, nullptr);
    EXPECT_EQ(kval_pool_release_frame(frame, TRUE), 1);  // no mark any more
    kval_pool_reset();
    EXPECT_EQ(kval_pool_count(), 0);
}

TEST(KTemporaryStorage, RingBuffer) {
    RING_BUFFER ring(8, nullptr);
    EXPECT_EQ(ring.GetSize(), 8);
    for (int i = 0; i < 7; i++)
        EXPECT_TRUE(ring.Put(static_cast<uint8_t>(i)));
    EXPECT_FALSE(ring.Put(7));
    EXPECT_EQ(ring.BytesUsed(), 7);
    EXPECT_EQ(ring.BytesFree(), 0);
    uint8_t out[6];
    EXPECT_EQ(ring.GetBytes(out, 6), 6);
    EXPECT_EQ(out[5], 5);
    EXPECT_EQ(ring.GetWord(), -1);  // one byte held: nothing read
    EXPECT_EQ(ring.BytesUsed(), 1);
    EXPECT_TRUE(ring.PutWord(0x1234));  // wraps round the end
    EXPECT_EQ(ring.Get(), 6);
    EXPECT_EQ(ring.GetWord(), 0x1234);
    EXPECT_EQ(ring.Get(), -1);
    const uint8_t many[8] = {};
    EXPECT_FALSE(ring.PutBytes(many, 8));
    EXPECT_EQ(ring.BytesUsed(), 0);
    uint8_t outside[4];
    RING_BUFFER borrowed(4, outside);
    EXPECT_TRUE(borrowed.Put(9));
    EXPECT_EQ(outside[0], 9);
    EXPECT_EQ(borrowed.Discard(), 1);
    EXPECT_EQ(borrowed.BytesUsed(), 0);
    RING_BUFFER none;
    EXPECT_FALSE(none.Put(1));
    EXPECT_EQ(none.Get(), -1);
}

TEST(KTemporaryStorage, BufferList) {
    BUFFER_LIST list;
    EXPECT_EQ(list.TrimLast(10), nullptr);
    EXPECT_EQ(list.GetLastData(), nullptr);
    std::memset(list.Add(1000), 'a', 1000);
    std::memset(list.Add(20), 'b', 20);
    EXPECT_EQ(list.GetTotalLength(), 1020);
    list.TrimLast(0);
    EXPECT_EQ(list.GetLastLength(), 1);
    BUFFER_LIST copy;
    copy.Append(list);
    EXPECT_EQ(copy.GetTotalLength(), 1001);
    EXPECT_EQ(copy.GetFirstData()[999], 'a');
    BUFFER_LIST_ITERATOR it(copy);
    int length = 0;
    EXPECT_NE(it.Next(&length), nullptr);
    EXPECT_EQ(length, 1000);
    EXPECT_NE(it.Next(&length), nullptr);
    EXPECT_EQ(it.Next(&length), nullptr);
}
