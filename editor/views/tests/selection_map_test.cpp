// The selection map: keys, clicks and index lists in list order and in time order.
#include <vector>

#include "../../model/tests/cliplist_kit.h"
#include "views/SelectionMap.h"

using namespace model_kit;

namespace {

// Turns the stored DWORDs into ints, so a result can be compared with a plain list and printed
// when it differs.
std::vector<int> Vec(const CDWordArray& a) {
    std::vector<int> v;
    for (INT_PTR i = 0; i < a.GetSize(); i++)
        v.push_back(static_cast<int>(a[i]));
    return v;
}

// Appends without clearing, so the array should come in empty.
void Fill(CDWordArray& a, const std::vector<int>& v) {
    for (int i : v)
        a.Add(i);
}

class SelectionMapTest : public ModelTest {
protected:
    SelectionMapTest() : ModelTest(false) {}
    // n clips on track 0, one after the other, with the listed ones selected.
    RefPtr<ClipList> List(int n, std::vector<int> selected) {
        // The starts rise by 10 along one track, so list order and time order agree for these
        // lists.
        RefPtr<ClipList> list(new ClipList);
        for (int i = 0; i < n; i++)
            list->AddTail(Add(0, i * 10));
        // The selection is kept in the clips themselves, and the map under test reads it from
        // there.
        for (int i : selected)
            list->GetAt(i)->SetSelected(TRUE);
        return list;
    }
    // Sets only track and start, which are what the time order goes by.
    RefPtr<Clip> Add(int track, int start) {
        RefPtr<Clip> clip(new Clip());
        clip->SetTrack(track);
        clip->SetStart(start);
        return clip;
    }
};

struct KeyCase {
    const char* name;
    int anchor;
    std::vector<int> selected;
    // As the cases show, 0 goes to the first clip, 1 to the last, 2 and 3 a row back and forward,
    // 4 and 5 a step back and forward, and 6 takes all.
    int kind;
    bool extend;
    std::vector<int> result;
    int focus;
    int anchorOut;
};

TEST_F(SelectionMapTest, KeyboardMovesAndExtends) {
    // Without extend, a move starts at the edge of the selection, or at the anchor when nothing is
    // selected: back from {2, 3} gives 1, forward from {1, 3} gives 4. With extend, the anchor
    // stays and the end away from it moves: anchor 2 with {2, 3, 4} stepping back gives {2, 3} and
    // focus 3.
    const KeyCase cases[] = {
        {"step back from the first clip clamps to it", 0, {}, 4, false, {0}, 0, 0},
        {"step forward goes past the last selected", 0, {1, 3}, 5, false, {4}, 4, 4},
        {"step back goes before the first selected", 4, {2, 3}, 4, false, {1}, 1, 1},
        {"row forward clamps to the end", 1, {}, 3, false, {4}, 4, 4},
        {"first", 3, {3}, 0, false, {0}, 0, 0},
        {"last", 0, {}, 1, false, {4}, 4, 4},
        {"extend back shrinks the back end", 2, {2, 3, 4}, 4, true, {2, 3}, 3, 2},
        {"extend back grows the front end", 2, {1, 2}, 4, true, {0, 1, 2}, 0, 2},
        {"extend forward grows the back end", 1, {1, 2}, 5, true, {1, 2, 3}, 3, 1},
        {"extend forward shrinks the front end", 3, {1, 2, 3}, 5, true, {2, 3}, 2, 3},
        {"extend back crosses the anchor", 2, {2, 3}, 2, true, {0, 1, 2}, 0, 2},
        {"extend to the first", 2, {2}, 0, true, {0, 1, 2}, 0, 2},
        {"extend to the last", 2, {2}, 1, true, {2, 3, 4}, 4, 2},
        {"all, anchor unchanged", 3, {}, 6, false, {0, 1, 2, 3, 4}, -1, 3},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<ClipList> list = List(5, c.selected);
        SelectionMap map(list, c.anchor, false);
        CDWordArray result;
        // 99 is no index in a list of five, so an output that was never written is noticed.
        int focus = 99, anchor = 99;
        // Steps here move by 1 and rows by 3. A row back from end 3 lands on 0, beyond the anchor
        // at 2, so the selection becomes 0 to 2.
        map.SelectViaKeyboard(1, 3, c.kind, c.extend, result, focus, anchor);
        EXPECT_EQ(Vec(result), c.result);
        EXPECT_EQ(focus, c.focus);
        EXPECT_EQ(anchor, c.anchorOut);
    }
}

TEST_F(SelectionMapTest, KeyboardOnAnEmptyListSelectsNothing) {
    RefPtr<ClipList> list(new ClipList);
    SelectionMap map(list, -1, false);
    CDWordArray result;
    int focus = 99, anchor = 99;
    // With no clip to land on, a step forward must not clamp to index 0; focus and anchor both
    // come back as -1.
    map.SelectViaKeyboard(1, 3, 5, false, result, focus, anchor);
    EXPECT_TRUE(Vec(result).empty());
    EXPECT_EQ(focus, -1);
    EXPECT_EQ(anchor, -1);
    // Selecting all with extend also has to cope with the empty list.
    map.SelectViaKeyboard(1, 3, 6, true, result, focus, anchor);
    EXPECT_TRUE(Vec(result).empty());
}

struct ClickCase {
    const char* name;
    int anchor;
    std::vector<int> selected;
    // True for the press, which keeps a selection that already holds the clip; false for the
    // finished click, which reduces it to that clip.
    bool preview;
    int clip;
    // The Windows mouse flags: 4 is shift, 8 is control and 12 is both.
    int flags;
    std::vector<int> result;
    int focus;
    int anchorOut;
};

TEST_F(SelectionMapTest, ClicksSelectToggleAndExtend) {
    // Plain and adding clicks move the anchor to the clip, while shift leaves it, so the next
    // shift click measures from the same place. With anchor 4, shift and control on clip 2 adds 2
    // to 4 to the selected 0. Removing a clip gives no focus, -1.
    const ClickCase cases[] = {
        {"plain click replaces the selection", 0, {0, 1}, false, 3, 0, {3}, 3, 3},
        {"control adds", 0, {0}, false, 3, 8, {0, 3}, 3, 3},
        {"control on a selected clip removes it", 1, {1, 3}, false, 3, 8, {1}, -1, 1},
        {"press on a selected clip keeps the selection", 0, {1, 2, 4}, true, 2, 0, {1, 2, 4}, 2, 2},
        {"press on an unselected clip replaces", 0, {1, 2}, true, 4, 0, {4}, 4, 4},
        {"shift selects up to the anchor", 3, {3}, false, 1, 4, {1, 2, 3}, 1, 3},
        {"shift with control adds the range", 4, {0}, false, 2, 12, {0, 2, 3, 4}, 2, 4},
        {"shift without an anchor starts at the first", -1, {}, false, 2, 4, {0, 1, 2}, 2, -1},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<ClipList> list = List(5, c.selected);
        SelectionMap map(list, c.anchor, false);
        CDWordArray result;
        int focus = 99, anchor = 99;
        map.SelectViaMouseClick(c.preview, c.clip, c.flags, result, focus, anchor);
        EXPECT_EQ(Vec(result), c.result);
        EXPECT_EQ(focus, c.focus);
        EXPECT_EQ(anchor, c.anchorOut);
    }
}

TEST_F(SelectionMapTest, ClickOnAMissingClipTracesAndLeavesTheOutputs) {
    // Three clips have indices 0 to 2, so clip 3 is the first one missing.
    RefPtr<ClipList> list = List(3, {});
    SelectionMap map(list, 0, false);
    CDWordArray result;
    // Together with the different start values of focus and anchor, this shows whether any output
    // was cleared, written or swapped.
    result.Add(7);
    int focus = 99, anchor = 98;
    map.SelectViaMouseClick(false, 3, 0, result, focus, anchor);
    EXPECT_EQ(Vec(result), std::vector<int>{7});
    EXPECT_EQ(focus, 99);
    EXPECT_EQ(anchor, 98);
    EXPECT_TRUE(Traced("SelectionMap::SelectViaMouseClick: missing clip!\n"));
}

struct ListCase {
    const char* name;
    std::vector<int> selected;
    // Need not be sorted; the result comes back in rising order all the same.
    std::vector<int> indices;
    int flags;
    std::vector<int> result;
    int focus;
    int anchorOut;
};

TEST_F(SelectionMapTest, IndexListsReplaceAddAndToggle) {
    // Focus and anchor go to the first index as given, 3 for {3, 2}, even if that clip was toggled
    // off: {0, 2} with {2, 3} toggled leaves {0, 3} and focus 2. An empty result gives focus -1
    // and keeps the anchor, 1 here.
    const ListCase cases[] = {
        {"replaces", {0}, {3, 2}, 0, {2, 3}, 3, 3},
        {"shift adds and leaves focus and anchor", {0}, {3, 2}, 4, {0, 2, 3}, 99, 99},
        {"control toggles", {0, 2}, {2, 3}, 8, {0, 3}, 2, 2},
        {"empty band clears", {1}, {}, 0, {}, -1, 1},
        {"control toggling all off clears", {2}, {2}, 8, {}, -1, 1},
        {"shift with an empty band keeps the selection", {1, 4}, {}, 4, {1, 4}, 99, 99},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<ClipList> list = List(5, c.selected);
        SelectionMap map(list, 1, false);
        CDWordArray result, indices;
        Fill(indices, c.indices);
        int focus = 99, anchor = 99;
        map.SelectViaIndexList(indices, c.flags, result, focus, anchor);
        EXPECT_EQ(Vec(result), c.result);
        EXPECT_EQ(focus, c.focus);
        EXPECT_EQ(anchor, c.anchorOut);
    }
}

TEST_F(SelectionMapTest, TimeOrderMergesTracksByStart) {
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(Add(1, 0));         // 0
    list->AddTail(Add(0, 0));         // 1: same start as clip 0, lower track first
    list->AddTail(Add(2, 5));         // 2: music track, no position
    list->AddTail(Add(4, 20));        // 3
    list->AddTail(Add(3, 10));        // 4
    list->AddTail(Add(0, 0x1000000)); // 5: beyond the last reachable start
    list->GetAt(4)->SetSelected(TRUE);
    // The last argument switches the map to time order, where screen positions and list indices
    // differ.
    SelectionMap map(list, 4, true);
    std::vector<int> order;
    // Only four of the six clips have a position; the other two are left out.
    for (int p = 0; p < 4; p++)
        order.push_back(map.ScreenIndexToClipIndex(p));
    // Sorted by start: clips 1 and 0 at 0 with the lower track first, then clip 4 at 10 and clip 3
    // at 20.
    EXPECT_EQ(order, (std::vector<int>{1, 0, 4, 3}));
    EXPECT_EQ(map.ClipIndexToScreenIndex(4), 2);
    EXPECT_EQ(map.ScreenIndexToClipIndex(-1), -1);
    // A clip without a position answers 0 and leaves a trace, so 0 alone does not prove that the
    // clip is first; here clip 1 is.
    EXPECT_EQ(map.ClipIndexToScreenIndex(2), 0);
    EXPECT_TRUE(Traced("SelectionMap::ClipIndexToScreenIndex: unexpected state\n"));

    // One step forward from the selected clip of track 3 goes to the clip of track 4.
    CDWordArray result;
    int focus = 99, anchor = 99;
    // The step is made in screen positions but reported as a list index: clip 4 sits at position
    // 2, and position 3 holds clip 3.
    map.SelectViaKeyboard(1, 3, 5, false, result, focus, anchor);
    EXPECT_EQ(Vec(result), std::vector<int>{3});
    EXPECT_EQ(focus, 3);
    EXPECT_EQ(anchor, 3);
}

}  // namespace
