// CHANGED_OBJECTS: names of texture pictures that the next save of a document treats differently.
// The texture storing fills the first three lists; saving the document empties the record.
#pragma once
#include "scene/NAME_LIST.h"

class CHANGED_OBJECTS {
public:
    CHANGED_OBJECTS() { Clear(); }

    // Empties the first, second, third and fifth lists and zeroes the counter.
    void Clear();

    void AddToFirstList(const char* name) { m_lists[0].Add(name ? name : ""); }
    void AddToSecondList(const char* name) { m_lists[1].Add(name ? name : ""); }
    void AddToThirdList(const char* name) { m_lists[2].Add(name ? name : ""); }
    void AddToFourthList(const char* name) { m_lists[3].Add(name ? name : ""); }
    void AddToFifthList(const char* name) { m_lists[4].Add(name ? name : ""); }
    void AddToSixthList(const char* name) { m_lists[5].Add(name ? name : ""); }

    // Whether the second, third or fifth list has an entry.
    bool HasAny() const;
    // The second list's names under text 2142, reported through the message channel.
    void Report() const;

    NAME_LIST m_lists[6];
    int32_t m_counter = 0;
};
