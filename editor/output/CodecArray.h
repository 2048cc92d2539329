// The installed compressors that open to compress, read once when the array is made. Each element
// holds the compressor's name (its description, unique in the list), its type and four-character
// codes and its description.
#pragma once
#include <afx.h>
#include <vector>

struct CodecArrayElement {
    CString name;
    DWORD type = 0;
    DWORD handler = 0;
    CString description;
};

class CodecArray {
public:
    using Element = CodecArrayElement;

    CodecArray();

    int GetSize() const { return static_cast<int>(m_elements.size()); }
    const Element& GetAt(int index) const { return m_elements[index]; }

private:
    std::vector<Element> m_elements;
};
