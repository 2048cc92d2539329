// A string of 16-bit characters for the media-graph interfaces, converted from the program's ANSI
// code page. An empty string points to one shared empty buffer that is never freed.
#pragma once
#include <afx.h>

class WideString {
public:
    WideString();
    WideString(const WideString& other);
    WideString(WideString&& other) noexcept;
    WideString(const WCHAR* text);
    WideString(WCHAR ch, int repeat);
    // The first count characters of a char string, converted.
    WideString(const char* text, int count);
    WideString(const CString& text);
    WideString(const char* text);  // NULL counts as empty
    ~WideString();

    WideString& operator=(const WideString& other);
    WideString& operator=(WideString&& other) noexcept;
    WideString& operator=(const WCHAR* text);
    WideString& operator=(const CString& text);
    WideString& operator=(const char* text);
    WideString& operator=(WCHAR ch);
    WideString& operator=(char ch);  // one multibyte character, converted
    WideString& Assign(const WCHAR* text, int count);

    WideString Mid(int start, int count) const;
    WideString& Append(const WCHAR* text, int count);
    WideString& operator+=(const WCHAR* text);
    WideString& operator+=(WCHAR ch);
    WideString& operator+=(const WideString& other);
    friend WideString operator+(const WideString& a, const WideString& b);
    friend WideString operator+(const WideString& a, const WCHAR* b);
    friend WideString operator+(const WCHAR* a, const WideString& b);

    // Keeps the contents.
    void Reserve(int capacity);
    // -1: up to the first zero character. The string is terminated there.
    void SetLength(int length);
    int Find(WCHAR ch) const;
    int FindOneOf(const WCHAR* set) const;
    void Reverse();

    int GetLength() const { return m_nLength; }
    int GetCapacity() const { return m_nCapacity; }
    BOOL IsEmpty() const { return m_nLength == 0; }
    const WCHAR* GetBuffer() const { return m_pch; }
    operator const WCHAR*() const { return m_pch; }
    WCHAR operator[](int index) const { return m_pch[index]; }
    bool operator==(const WideString& other) const;
    bool operator!=(const WideString& other) const { return !(*this == other); }
    // TRUE when the buffer is the shared empty one.
    BOOL UsesSharedEmpty() const;

private:
    void AssignAnsi(const char* text, int count);
    void Free();

    WCHAR* m_pch;
    int m_nLength;
    int m_nCapacity;
};

// The process-wide empty wide string.
const WideString& EmptyWideString();
