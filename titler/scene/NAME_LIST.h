// NAME_LIST: a list of names that holds each name once, compared without regard to case, in the
// order they were first added. The load and save reports keep their names in these.
#pragma once
#include <afxstr.h>
#include <vector>

class NAME_LIST {
public:
    // Appends the name unless an entry equals it without regard to case; true when added.
    bool Add(const CString& name);
    bool Contains(const CString& name) const;
    void RemoveAll() { m_names.clear(); }
    int GetCount() const { return static_cast<int>(m_names.size()); }
    bool IsEmpty() const { return m_names.empty(); }
    const CString& operator[](int i) const { return m_names[static_cast<size_t>(i)]; }
    auto begin() const { return m_names.begin(); }
    auto end() const { return m_names.end(); }

private:
    std::vector<CString> m_names;
};
