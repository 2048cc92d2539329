// ASTR: an unshared string of 8-bit characters in the ANSI code page. Every copy allocates; growth
// is exact; an empty string uses one shared, never written buffer.
#pragma once
#include <afx.h>
#include "lang/StringBuffer.h"

class WSTR;

class ASTR {
public:
    ASTR();
    ASTR(const ASTR& other);
    ASTR(const WSTR& other);  // converted through the ANSI code page
    ASTR(const CString& other);
    ASTR(char ch, int n);
    ASTR(WCHAR ch, int n);
    ASTR(const char* text);  // null is empty
    ASTR(const WCHAR* text);
    // An uninitialised buffer of n characters, terminated at n.
    explicit ASTR(int n);
    ~ASTR();

    void Empty();
    ASTR& operator=(const ASTR& other);
    ASTR& operator=(const WSTR& other);
    ASTR& operator=(const CString& other);
    ASTR& operator=(const char* text);
    ASTR& operator=(const WCHAR* text);
    ASTR& operator=(char ch);
    ASTR& operator=(WCHAR ch);

    friend ASTR operator+(const ASTR& a, const ASTR& b);
    friend ASTR operator+(const ASTR& a, const char* b);
    friend ASTR operator+(const char* a, const ASTR& b);
    ASTR& operator+=(const ASTR& other);
    ASTR& operator+=(const char* text);
    ASTR& operator+=(char ch);

    // Capacity at least n (contents and length kept); the buffer.
    char* GetBuffer(int n);
    // Length n (-1: up to the first terminator) and a terminator there.
    void ReleaseBuffer(int n = -1);
    char* GetBufferSetLength(int n);
    ASTR Left(int n) const;
    int Find(char ch) const;
    int FindOneOf(const char* chars) const;
    void MakeReverse();
    // Byte order: negative, 0 or positive.
    int Compare(const char* text) const;

    int GetLength() const { return m_buf.length; }
    int GetCapacity() const { return m_buf.capacity; }
    BOOL IsEmpty() const { return m_buf.length == 0; }
    operator const char*() const { return m_buf.data; }
    // The shared empty buffer.
    static const char* SharedEmpty() { return kstr::Buffer<char>::Empty(); }

private:
    void AssignWide(const WCHAR* text, int n);
    kstr::Buffer<char> m_buf;
};

// An empty string that lives as long as the program.
extern const ASTR g_emptyAstr;
