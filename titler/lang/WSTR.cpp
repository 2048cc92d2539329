/*
 * Implements the 16-bit string as a thin layer over m_buf, which does the storage work. Wide text
 * goes to the buffer directly, while char text passes through AssignNarrow, which converts it from
 * the ANSI code page and sets the length in wide characters. Most constructors put the buffer in
 * its empty state first, because the assignments that follow look at what it already holds.
 */
#include "lang/WSTR.h"

#include <windows.h>

#include "lang/ASTR.h"

WSTR::WSTR() { m_buf.InitEmpty(); }

WSTR::WSTR(const WSTR& other) {
    m_buf.InitEmpty();
    m_buf.Assign(other.m_buf.data, other.m_buf.length);
}

WSTR::WSTR(const ASTR& other) {
    m_buf.InitEmpty();
    AssignNarrow(other, other.GetLength());
}

WSTR::WSTR(const CString& other) {
    m_buf.InitEmpty();
    AssignNarrow(other, other.GetLength());
}

WSTR::WSTR(WCHAR ch, int n) {
    m_buf.InitEmpty();
    if (n <= 0)
        return;
    m_buf.Allocate(n);
    for (int i = 0; i < n; i++)
        m_buf.data[i] = ch;
}

// The bytes are repeated before the conversion, so under a double-byte code page the length can
// differ from n.
WSTR::WSTR(char ch, int n) {
    m_buf.InitEmpty();
    if (n <= 0)
        return;
    ASTR repeated(ch, n);
    AssignNarrow(repeated, repeated.GetLength());
}

WSTR::WSTR(const WCHAR* text) {
    m_buf.InitEmpty();
    if (text)
        m_buf.Assign(text, static_cast<int>(kstr::Length(text)));
}

WSTR::WSTR(const char* text) {
    m_buf.InitEmpty();
    if (text)
        AssignNarrow(text, static_cast<int>(kstr::Length(text)));
}

WSTR::WSTR(int n) { m_buf.Allocate(n); }

WSTR::~WSTR() { m_buf.Free(); }

void WSTR::Empty() { m_buf.Free(); }

void WSTR::Init() { m_buf.InitEmpty(); }

void WSTR::AssignNarrow(const char* text, int n) {
    static const WCHAR none[1] = {0};
    if (n <= 0) {
        m_buf.Assign(none, 0);
        return;
    }
    // This call only measures. Because n is a byte count and not -1, m leaves out the terminator,
    // which is added by hand at the end. One double-byte character and one letter, 3 bytes, give m
    // = 2.
    int m = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, n, nullptr, 0);
    if (m <= 0) {
        m_buf.Assign(none, 0);
        return;
    }
    // Storage that is large enough is reused. Otherwise the old text is freed first, as none of it
    // is needed.
    if (m > m_buf.capacity) {
        m_buf.Free();
        m_buf.Allocate(m);
    }
    MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, n, m_buf.data, m);
    m_buf.length = m;
    // Capacity does not count the terminator, so this index is valid even when m equals the
    // capacity.
    m_buf.data[m] = 0;
}

WSTR& WSTR::operator=(const WSTR& other) {
    if (this != &other)
        m_buf.Assign(other.m_buf.data, other.m_buf.length);
    return *this;
}

WSTR& WSTR::operator=(const ASTR& other) {
    AssignNarrow(other, other.GetLength());
    return *this;
}

WSTR& WSTR::operator=(const CString& other) {
    AssignNarrow(other, other.GetLength());
    return *this;
}

WSTR& WSTR::operator=(const WCHAR* text) {
    m_buf.Assign(text, kstr::LengthOrZero(text));
    return *this;
}

WSTR& WSTR::operator=(const char* text) {
    AssignNarrow(text, kstr::LengthOrZero(text));
    return *this;
}

WSTR& WSTR::operator=(WCHAR ch) {
    m_buf.Assign(&ch, 1);
    return *this;
}

WSTR& WSTR::operator=(char ch) {
    AssignNarrow(&ch, 1);
    return *this;
}

WSTR operator+(const WSTR& a, const WSTR& b) {
    WSTR result;
    result.m_buf.Concat(a.m_buf.data, a.m_buf.length, b.m_buf.data, b.m_buf.length);
    return result;
}

WSTR operator+(const WSTR& a, const WCHAR* b) {
    WSTR result;
    result.m_buf.Concat(a.m_buf.data, a.m_buf.length, b, kstr::LengthOrZero(b));
    return result;
}

WSTR operator+(const WCHAR* a, const WSTR& b) {
    WSTR result;
    result.m_buf.Concat(a, kstr::LengthOrZero(a), b.m_buf.data, b.m_buf.length);
    return result;
}

WSTR& WSTR::operator+=(const WSTR& other) {
    m_buf.Append(other.m_buf.data, other.m_buf.length);
    return *this;
}

WSTR& WSTR::operator+=(const WCHAR* text) {
    if (text)
        m_buf.Append(text, static_cast<int>(kstr::Length(text)));
    return *this;
}

WSTR& WSTR::operator+=(WCHAR ch) {
    m_buf.Append(&ch, 1);
    return *this;
}

// The length does not follow what is written through this pointer, so call ReleaseBuffer before
// using the string again. Reserving can move the text, which makes pointers fetched earlier stale.
WCHAR* WSTR::GetBuffer(int n) {
    m_buf.Reserve(n);
    return m_buf.data;
}

void WSTR::ReleaseBuffer(int n) { m_buf.Release(n); }

WCHAR* WSTR::GetBufferSetLength(int n) { return m_buf.SetLength(n); }

WSTR WSTR::Left(int n) const {
    if (n > m_buf.length)
        n = m_buf.length;
    WSTR result;
    result.m_buf.Assign(m_buf.data, n);
    return result;
}

int WSTR::Find(WCHAR ch) const { return m_buf.Find(ch); }

int WSTR::FindOneOf(const WCHAR* chars) const { return m_buf.FindOneOf(chars); }

void WSTR::MakeReverse() { m_buf.Reverse(); }

// Compares code units up to the first difference or zero, so text after an embedded zero is
// ignored. "abc" against "abd" gives -1, and "ab" against "abc" gives -99, the terminator minus
// 'c'. Null counts as empty.
int WSTR::Compare(const WCHAR* text) const {
    static const WCHAR none[1] = {0};
    const WCHAR* a = m_buf.data;
    const WCHAR* b = text ? text : none;
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return static_cast<int>(*a) - static_cast<int>(*b);
}

int WSTR::CompareNoCase(const WCHAR* text) const {
    static const WCHAR none[1] = {0};
    // lstrcmpiW orders by the user's locale, so its sign can differ from that of Compare even for
    // text in one case.
    return lstrcmpiW(m_buf.data, text ? text : none);
}
