#include "BoxFixture.h"

namespace {

constexpr uint32_t kEnd = FieldListBuilder::kEndMark;
constexpr uint32_t kDummy = 0x1900;

class FieldList : public BoxTest {
protected:
    uint32_t Word(const FieldListBuilder& b, int i) { return b.GetWords()[i]; }
    // Word index of line n of field f (each field ends with its lines and two links).
    int Line(const FieldListBuilder& b, int f, int n) {
        const int end = f + 1 < b.GetFieldCount() ? b.GetFieldStart(f + 1) : b.GetWordCount();
        return end - 2 - b.GetLinesPerField() + n;
    }
};

TEST_F(FieldList, StillAtOriginHasOnlyDummyShellsAndLoops) {
    FieldListBuilder b(engine.get());
    EXPECT_EQ(b.GetLinesPerField(), 240);
    EXPECT_EQ(b.GetCapacity(), 273);
    ASSERT_EQ(b.BuildStill(0, 0), 1);
    EXPECT_EQ(b.GetFieldCount(), 2);
    EXPECT_EQ(b.HasRegisterWords(), 0);
    EXPECT_EQ(Word(b, 0), kDummy | kEnd);
    EXPECT_EQ(Word(b, 1), kDummy);
    EXPECT_EQ(b.GetFieldStart(1), 244);
    EXPECT_EQ(b.GetWordCount(), 488);
    // Field 0 shows the even frame lines from bank 0, field 1 the odd ones from bank 1.
    EXPECT_EQ(Word(b, Line(b, 0, 0)), 3u << 12);
    EXPECT_EQ(Word(b, Line(b, 0, 1)), 6u << 12);
    EXPECT_EQ(Word(b, Line(b, 1, 0)), 1u << 22 | 4u << 12);
    EXPECT_EQ(Word(b, Line(b, 1, 239)), (1u << 22 | (4u + 3 * 239) << 12) | kEnd);
    // The first field runs on into the second; the second loops back to the first, either way.
    EXPECT_EQ(Word(b, 242), 244u);
    EXPECT_EQ(Word(b, 243), 244u);
    EXPECT_EQ(Word(b, 486), 0u);
    EXPECT_EQ(Word(b, 487), 0u);
    EXPECT_TRUE(b.IsStill(0, 0, 0, 0));
    EXPECT_FALSE(b.IsStill(0, 0, 2, 0));
}

TEST_F(FieldList, OffScreenLinesAreBlankByParity) {
    FieldListBuilder b(engine.get());
    b.BuildStill(720, 0);
    for (int n = 0; n < 240; ++n) {
        const uint32_t end = n == 239 ? kEnd : 0;
        EXPECT_EQ(Word(b, Line(b, 0, n)), 0u | end);
        EXPECT_EQ(Word(b, Line(b, 1, n)), 0x401000u | end);
    }
    FieldListBuilder low(engine.get());
    low.BuildStill(0, 10);
    EXPECT_EQ(Word(low, Line(low, 0, 234)), (3u + 3 * 239) << 12);  // frame line 478
    EXPECT_EQ(Word(low, Line(low, 0, 235)), 0u);
    EXPECT_EQ(Word(low, Line(low, 1, 235)), 0x401000u);
}

TEST_F(FieldList, HorizontalOffsetsCrossMemoryRows) {
    struct Case {
        int x;
        uint32_t even, odd;  // line 0 of an even and of an odd field
    };
    const Case cases[] = {
        {300, 3u << 12 | 300, (1u << 22 | 4u << 12 | 300) + 0x1001},
        {600, (3u << 12 | 600) + 0x1001, (1u << 22 | 4u << 12 | 600) + 0x1001},
        {-600, (3u << 12 | (uint32_t(-600) & 0x7FF)) - 0x1000, 1u << 22 | 4u << 12 | (uint32_t(-600) & 0x7FF)},
        {101, 3u << 12 | 100, 1u << 22 | 4u << 12 | 100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.x);
        // A moved graphic also moves the mixer window, so the shells hold register words.
        FieldListBuilder m(engine.get());
        ASSERT_EQ(m.AddField(m.GetShell(), k.x, 0, 0), 1);
        ASSERT_EQ(m.AddField(m.GetShell(), k.x, 0, 0), 1);
        EXPECT_EQ(Word(m, Line(m, 0, 0)), k.even);
        EXPECT_EQ(Word(m, Line(m, 1, 0)), k.odd);
        EXPECT_EQ(m.GetFieldStart(1) % 2, 0);
    }
}

TEST_F(FieldList, ShellsCarryChangedRegistersOnly) {
    FieldListBuilder b(engine.get());
    Corvane shell(b.GetShell());
    shell.SetGraphicLevel(64);
    ASSERT_EQ(b.AddField(shell, 0, 0, 0), 1);
    // One register word, one dummy (n = 2): marked at n - 2.
    EXPECT_EQ(Word(b, 0), FieldListBuilder::EncodeRegister(19, static_cast<int>(shell.GetRegisters()[19])) | kEnd);
    EXPECT_EQ(Word(b, 1), kDummy);
    EXPECT_EQ(b.HasRegisterWords(), 1);
    EXPECT_EQ(b.GetShell().GetGraphicLevel(), 64);
    ASSERT_EQ(b.AddField(shell, 0, 0, 0), 1);
    EXPECT_EQ(Word(b, b.GetFieldStart(1)), kDummy | kEnd);
    // Forced: all 48 registers, then dummies to an even field.
    ASSERT_EQ(b.AddField(shell, 0, 0, 1), 1);
    const int start = b.GetFieldStart(2);
    for (int r = 0; r < 48; ++r)
        EXPECT_EQ(Word(b, start + r) & 0x7FFFFF, FieldListBuilder::EncodeRegister(r, static_cast<int>(shell.GetRegisters()[r])));
    // 49 words would make the field odd: 50, the mark on the first of the two dummies.
    EXPECT_EQ(Word(b, start + 48), kDummy | kEnd);
    EXPECT_EQ(Word(b, start + 49), kDummy);
    EXPECT_EQ(Word(b, start + 47) & kEnd, 0u);
    EXPECT_EQ((b.GetFieldStart(3) - start) % 2, 0);
    EXPECT_EQ(FieldListBuilder::EncodeRegister(19, 0x3FF), 0xD3FFu);
}

TEST_F(FieldList, ListsStayWithinTheirWordLimit) {
    FieldListBuilder b(engine.get());
    b.SetWritePosition(0x10000 - 280);
    EXPECT_EQ(b.AddField(b.GetShell(), 0, 0, 0), 0);
    EXPECT_EQ(engine->GetErrorCode(), KR_ERR_EFFECT_TOO_LONG);
    EXPECT_EQ(b.GetFieldCount(), 0);
    engine->SetErrorCode(KR_ERR_NONE);
    b.SetWritePosition(0x10000 - 281);
    EXPECT_EQ(b.AddField(b.GetShell(), 0, 0, 0), 1);
    EXPECT_LE(b.GetWordCount(), 0x10000);
    EXPECT_EQ(engine->GetErrorCode(), KR_ERR_NONE);
    // Filling a list field by field stops short of both limits.
    FieldListBuilder full(engine.get());
    int fields = 0;
    while (full.AddField(full.GetShell(), 0, 0, 0))
        ++fields;
    EXPECT_EQ(fields, 268);
    EXPECT_LE(full.GetWordCount(), 0x10000);
    EXPECT_LT(fields, full.GetCapacity());
}

TEST_F(FieldList, LinksChooseNextTwoBackOrFirst) {
    FieldListBuilder b(engine.get());
    for (int i = 0; i < 5; ++i)
        b.AddField(b.GetShell(), 0, 0, 0);
    b.Link(1, 2);
    EXPECT_EQ(Word(b, b.GetWordCount() - 2), static_cast<uint32_t>(b.GetFieldStart(3)));
    EXPECT_EQ(Word(b, b.GetWordCount() - 1), 0u);
    b.Link(0, 0);
    EXPECT_EQ(Word(b, b.GetWordCount() - 1), static_cast<uint32_t>(b.GetWordCount()));
}

TEST_F(FieldList, LineDoublingAndThumbnailRows) {
    FieldListBuilder d(engine.get());
    d.SetLineDoubling(1);
    d.BuildStill(0, 0);
    EXPECT_EQ(Word(d, Line(d, 0, 0)), 3u << 12);
    EXPECT_EQ(Word(d, Line(d, 1, 0)), 3u << 12);
    EXPECT_EQ(Word(d, Line(d, 0, 1)), 1u << 22 | 4u << 12);  // frame line 2 is memory line 1
    FieldListBuilder t(engine.get());
    t.SetMemoryLayout(1);
    t.BuildStill(0, 0);
    EXPECT_EQ(Word(t, Line(t, 0, 0)), 3u << 12);  // frame line 0
    EXPECT_EQ(Word(t, Line(t, 1, 1)), 3u << 12);  // frame line 3
    EXPECT_EQ(Word(t, Line(t, 0, 2)), 1u << 22 | 3u << 12);  // frame line 4
    EXPECT_EQ(Word(t, Line(t, 1, 3)), 1u << 22 | 3u << 12);  // frame line 7
    EXPECT_EQ(Word(t, Line(t, 0, 4)), 4u << 12);  // frame line 8
    EXPECT_TRUE(t.IsStill(1, 0, 0, 0));
}

TEST_F(FieldList, AssignCopiesTheListAndItsShells) {
    FieldListBuilder b(engine.get());
    Corvane shell(b.GetShell());
    shell.SetImageLevel(12);
    b.AddField(shell, 0, 0, 0);
    b.BuildStill(8, 2);
    b.SetReferenceShell(shell);
    FieldListBuilder copy;
    EXPECT_EQ(copy.GetLinesPerField(), 250);
    EXPECT_EQ(copy.GetCapacity(), 262);
    copy.Assign(b);
    EXPECT_EQ(copy.GetWordCount(), b.GetWordCount());
    EXPECT_EQ(copy.GetFieldCount(), 3);
    for (int i = 0; i <= 3; ++i)
        EXPECT_EQ(copy.GetFieldStart(i), b.GetFieldStart(i));
    EXPECT_TRUE(std::equal(b.GetWords(), b.GetWords() + b.GetWordCount(), copy.GetWords()));
    EXPECT_TRUE(copy.GetShell().IsEqual(b.GetShell()));
    EXPECT_EQ(copy.HasReferenceShell(), 1);
    EXPECT_TRUE(copy.GetReferenceShell().IsEqual(shell));
    EXPECT_FALSE(copy.IsStill(0, 0, 8, 2));  // three fields
}

TEST_F(FieldList, PalBoxesHaveLongerFields) {
    KestorHardware pal(1, 0);
    FieldListBuilder b(&pal);
    EXPECT_EQ(b.GetLinesPerField(), 286);
    EXPECT_EQ(b.GetCapacity(), 229);
    b.BuildStill(0, 0);
    EXPECT_EQ(b.GetFieldStart(1), 290);
    Corvane(0).SetStandard(0);
}

// A built still travels to the field-list memory as three byte planes of stride 4.
TEST_F(FieldList, WordsReachTheBoxAsThreePlanes) {
    FieldListBuilder b(engine.get());
    b.BuildStill(0, 0);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(b.GetWords());
    for (int plane = 0; plane < 3; ++plane)
        engine->WritePlane(8 << plane, bytes + plane, b.GetWordCount(), 4, 1);
    for (int i = 0; i < b.GetWordCount(); ++i)
        ASSERT_EQ(box->FieldListWord(static_cast<size_t>(i)), Word(b, i) & 0xFFFFFF) << i;
}

}  // namespace
