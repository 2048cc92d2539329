// FFONT: a platform font made from a face name, a height and the bold and italic styles; deleted
// with the wrapper.
#pragma once
#include <windows.h>

class FFONT {
public:
    // With onlyIfInstalled, a name the global face-name list does not hold makes no font. A name
    // beginning with '@' is set on its side (escapement and orientation 2700).
    FFONT(const char* name, int height, int bold, int italic, int onlyIfInstalled);
    ~FFONT();
    FFONT(const FFONT&) = delete;
    FFONT& operator=(const FFONT&) = delete;

    HFONT GetHandle() const { return m_font; }
    // Whether the font was made.
    int IsCreated() const { return m_created; }
    operator HFONT() const { return m_font; }

private:
    HFONT m_font = nullptr;
    int m_created = 0;
};
