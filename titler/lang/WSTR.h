// WSTR: an unshared string of 16-bit (UTF-16) characters. Every copy allocates; growth is exact; an
// empty string uses one shared, never written buffer.
#pragma once
#include <afx.h>
#include "lang/StringBuffer.h"

class ASTR;

class WSTR {
public:
    WSTR();
    WSTR(const WSTR& other);
    WSTR(const ASTR& other);  // converted from the ANSI code page
    WSTR(const CString& other);
    WSTR(WCHAR ch, int n);
    WSTR(char ch, int n);
    WSTR(const WCHAR* text);  // null is empty
    WSTR(const char* text);
    explicit WSTR(int n);
    ~WSTR();

    void Empty();
    // Back to the shared empty buffer without freeing the old one.
    void Init();
    WSTR& operator=(const WSTR& other);
    WSTR& operator=(const ASTR& other);
    WSTR& operator=(const CString& other);
    WSTR& operator=(const WCHAR* text);
    WSTR& operator=(const char* text);
    WSTR& operator=(WCHAR ch);
    WSTR& operator=(char ch);

    friend WSTR operator+(const WSTR& a, const WSTR& b);
    friend WSTR operator+(const WSTR& a, const WCHAR* b);
    friend WSTR operator+(const WCHAR* a, const WSTR& b);
    WSTR& operator+=(const WSTR& other);
    WSTR& operator+=(const WCHAR* text);
    WSTR& operator+=(WCHAR ch);

    WCHAR* GetBuffer(int n);
    void ReleaseBuffer(int n = -1);
    WCHAR* GetBufferSetLength(int n);
    WSTR Left(int n) const;
    int Find(WCHAR ch) const;
    int FindOneOf(const WCHAR* chars) const;
    void MakeReverse();
    // Ordinal comparison.
    int Compare(const WCHAR* text) const;
    // Ignoring case.
    int CompareNoCase(const WCHAR* text) const;

    int GetLength() const { return m_buf.length; }
    int GetCapacity() const { return m_buf.capacity; }
    BOOL IsEmpty() const { return m_buf.length == 0; }
    operator const WCHAR*() const { return m_buf.data; }
    static const WCHAR* SharedEmpty() { return kstr::Buffer<WCHAR>::Empty(); }

private:
    void AssignNarrow(const char* text, int n);
    kstr::Buffer<WCHAR> m_buf;
};
