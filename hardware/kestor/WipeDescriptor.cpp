/*
 * Holds the two wipe tables and the lookups over them by type and by name. Row for row both tables
 * have the same rectangles; what differs is the type in the first four rows and the invert flag in
 * most of the later ones. The public functions only choose the table, and the two helpers do the
 * linear search. Results by type point into the constant tables, so they stay valid and are not
 * freed.
 */
#include "WipeDescriptor.h"

#include <cstring>

// The row order carries meaning: "no wipe" must stay last as the fallback of FindByType. The row
// count must match kRows too, because a missing row would leave a zeroed one at the end, whose
// null name FindByName would hand to strcmp.
const WipeDescriptor WipeDescriptor::_in_wipe_descriptor[kRows] = {
    {KR_WIPE_DOWN, "down", 0, 0, 1000, 0, 0},
    {KR_WIPE_UP, "up", 0, 1000, 1000, 1000, 0},
    {KR_WIPE_LEFT, "left", 1000, 0, 1000, 1000, 0},
    {KR_WIPE_RIGHT, "right", 0, 0, 0, 1000, 0},
    {KR_WIPE_TOP_LEFT_CORNER, "top left corner", 0, 0, 0, 0, 0},
    {KR_WIPE_TOP_RIGHT_CORNER, "top right corner", 1000, 0, 1000, 0, 0},
    {KR_WIPE_BOTTOM_LEFT_CORNER, "bottom left corner", 0, 1000, 0, 1000, 0},
    {KR_WIPE_BOTTOM_RIGHT_CORNER, "bottom right corner", 1000, 1000, 1000, 1000, 0},
    {KR_WIPE_TOP_LEFT_SIDES, "top left sides", 1000, 1000, 1000, 1000, 1},
    {KR_WIPE_TOP_RIGHT_SIDES, "top right sides", 0, 1000, 0, 1000, 1},
    {KR_WIPE_BOTTOM_LEFT_SIDES, "bottom left sides", 1000, 0, 1000, 0, 1},
    {KR_WIPE_BOTTOM_RIGHT_SIDES, "bottom right sides", 0, 0, 0, 0, 1},
    {KR_WIPE_HORIZONTAL_OUT, "horizontal out", 0, 500, 1000, 500, 0},
    {KR_WIPE_VERTICAL_OUT, "vertical out", 500, 0, 500, 1000, 0},
    {KR_WIPE_CENTER_OUT, "center out", 500, 500, 500, 500, 0},
    {KR_WIPE_HORIZONTAL_IN, "horizontal in", 0, 500, 1000, 500, 1},
    {KR_WIPE_VERTICAL_IN, "vertical in", 500, 0, 500, 1000, 1},
    {KR_WIPE_CENTER_IN, "center in", 500, 500, 500, 500, 1},
    {KR_WIPE_ALPHA, "alpha", 0, 0, 1000, 1000, 0},
    {KR_WIPE_BETA, "beta", 0, 0, 1000, 1000, 1},
    {KR_WIPE_GAMMA, "gamma", 0, 0, 1000, 1000, 0},
    {KR_NO_WIPE, "no wipe", 0, 0, 1000, 1000, 0},
};

// An out-wipe ends where the in-wipe of the same row starts. For the four straight wipes the
// direction turns round: "down" starts in as a line at the top edge (0, 0, 1000, 0), and the
// out-wipe that ends there is "up". From the corners to beta the type stays and invert flips:
// "center out" has the point (500, 500) in both tables, with invert 0 in and 1 out. Gamma and "no
// wipe" are the same in both, so a change to a rectangle belongs in both tables.
const WipeDescriptor WipeDescriptor::_out_wipe_descriptor[kRows] = {
    {KR_WIPE_UP, "up", 0, 0, 1000, 0, 0},
    {KR_WIPE_DOWN, "down", 0, 1000, 1000, 1000, 0},
    {KR_WIPE_RIGHT, "right", 1000, 0, 1000, 1000, 0},
    {KR_WIPE_LEFT, "left", 0, 0, 0, 1000, 0},
    {KR_WIPE_TOP_LEFT_CORNER, "top left corner", 0, 0, 0, 0, 1},
    {KR_WIPE_TOP_RIGHT_CORNER, "top right corner", 1000, 0, 1000, 0, 1},
    {KR_WIPE_BOTTOM_LEFT_CORNER, "bottom left corner", 0, 1000, 0, 1000, 1},
    {KR_WIPE_BOTTOM_RIGHT_CORNER, "bottom right corner", 1000, 1000, 1000, 1000, 1},
    {KR_WIPE_TOP_LEFT_SIDES, "top left sides", 1000, 1000, 1000, 1000, 0},
    {KR_WIPE_TOP_RIGHT_SIDES, "top right sides", 0, 1000, 0, 1000, 0},
    {KR_WIPE_BOTTOM_LEFT_SIDES, "bottom left sides", 1000, 0, 1000, 0, 0},
    {KR_WIPE_BOTTOM_RIGHT_SIDES, "bottom right sides", 0, 0, 0, 0, 0},
    {KR_WIPE_HORIZONTAL_OUT, "horizontal out", 0, 500, 1000, 500, 1},
    {KR_WIPE_VERTICAL_OUT, "vertical out", 500, 0, 500, 1000, 1},
    {KR_WIPE_CENTER_OUT, "center out", 500, 500, 500, 500, 1},
    {KR_WIPE_HORIZONTAL_IN, "horizontal in", 0, 500, 1000, 500, 0},
    {KR_WIPE_VERTICAL_IN, "vertical in", 500, 0, 500, 1000, 0},
    {KR_WIPE_CENTER_IN, "center in", 500, 500, 500, 500, 0},
    {KR_WIPE_ALPHA, "alpha", 0, 0, 1000, 1000, 1},
    {KR_WIPE_BETA, "beta", 0, 0, 1000, 1000, 0},
    {KR_WIPE_GAMMA, "gamma", 0, 0, 1000, 1000, 0},
    {KR_NO_WIPE, "no wipe", 0, 0, 1000, 1000, 0},
};

namespace {

// The table must have kRows rows, as the last one is returned for a type that is not found; the
// result is never null.
const WipeDescriptor* FindByType(const WipeDescriptor* table, KR_WIPE_TYPE type) {
    for (int i = 0; i < WipeDescriptor::kRows; ++i)
        if (table[i].type == type)
            return &table[i];
    return &table[WipeDescriptor::kRows - 1];
}

// The comparison is case-sensitive and takes the whole name, so "Down" or "top left" gives
// KR_NO_WIPE, the same answer as the name "no wipe" itself.
KR_WIPE_TYPE FindByName(const WipeDescriptor* table, const CString& name) {
    for (int i = 0; i < WipeDescriptor::kRows; ++i)
        if (std::strcmp(table[i].name, name) == 0)
            return table[i].type;
    return KR_NO_WIPE;
}

}  // namespace

const WipeDescriptor* WipeDescriptor::FindInWipeDescriptor(KR_WIPE_TYPE type) { return FindByType(_in_wipe_descriptor, type); }
const WipeDescriptor* WipeDescriptor::FindOutWipeDescriptor(KR_WIPE_TYPE type) { return FindByType(_out_wipe_descriptor, type); }
// Both tables pair the same names with the same types, so this and FindOutWipeType agree for any
// name; only the row order differs.
KR_WIPE_TYPE WipeDescriptor::FindInWipeType(CString name) { return FindByName(_in_wipe_descriptor, name); }
KR_WIPE_TYPE WipeDescriptor::FindOutWipeType(CString name) { return FindByName(_out_wipe_descriptor, name); }
