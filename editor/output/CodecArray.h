// The installed compressors that open to compress, read once when the array is made. Each element
// holds the compressor's name (its description, unique in the list), its type and four-character
// codes and its description.
#pragma once
#include <afx.h>
#include <vector>

class CodecArray {
public:
    struct Element {
        CString name;
        DWORD type = 0;
        DWORD handler = 0;
        CString description;
    };

    CodecArray();

    int GetSize() const { return static_cast<int>(m_elements.size()); }
    const Element& GetAt(int index) const { return m_elements[index]; }

private:
    std::vector<Element> m_elements;
};
