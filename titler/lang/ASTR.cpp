/*
 * Builds, converts and joins 8-bit strings by handing the work to one kstr::Buffer, mostly as a
 * pointer with an explicit length. Wide text goes through AssignWide, which converts by the ANSI
 * code page, so lengths count bytes and can differ from the number of wide characters given. The +
 * operators fill a fresh result and leave both operands alone, while += and the assignments change
 * the string in place.
 */
#include "lang/ASTR.h"

#include <windows.h>

#include "lang/WSTR.h"

const ASTR g_emptyAstr;

ASTR::ASTR() { m_buf.InitEmpty(); }

ASTR::ASTR(const ASTR& other) {
    m_buf.InitEmpty();
    m_buf.Assign(other.m_buf.data, other.m_buf.length);
}

ASTR::ASTR(const WSTR& other) {
    // The buffer must be in its empty state first: AssignWide reads its capacity and may free it.
    m_buf.InitEmpty();
    AssignWide(other, other.GetLength());
}

ASTR::ASTR(const CString& other) {
    m_buf.InitEmpty();
    m_buf.Assign(other, other.GetLength());
}

ASTR::ASTR(char ch, int n) {
    m_buf.InitEmpty();
    if (n <= 0)
        return;
    m_buf.Allocate(n);
    std::memset(m_buf.data, ch, static_cast<size_t>(n));
}

// The character is repeated as wide text and then converted, because one wide character can become
// more than one byte. In a double-byte code page n = 3 can give a length of 6.
ASTR::ASTR(WCHAR ch, int n) {
    m_buf.InitEmpty();
    if (n <= 0)
        return;
    WSTR repeated(ch, n);
    AssignWide(repeated, repeated.GetLength());
}

ASTR::ASTR(const char* text) {
    m_buf.InitEmpty();
    if (text)
        m_buf.Assign(text, static_cast<int>(kstr::Length(text)));
}

ASTR::ASTR(const WCHAR* text) {
    m_buf.InitEmpty();
    if (text)
        AssignWide(text, static_cast<int>(kstr::Length(text)));
}

ASTR::ASTR(int n) { m_buf.Allocate(n); }

ASTR::~ASTR() { m_buf.Free(); }

void ASTR::Empty() { m_buf.Free(); }

void ASTR::AssignWide(const WCHAR* text, int n) {
    if (n <= 0) {
        m_buf.Assign("", 0);
        return;
    }
    // The first call only measures. With an explicit n the result counts no added terminator, so
    // the zero is written by hand at the end.
    int m = WideCharToMultiByte(CP_ACP, 0, text, n, nullptr, 0, nullptr, nullptr);
    if (m <= 0) {
        m_buf.Assign("", 0);
        return;
    }
    // The old text is not needed, so a buffer that is too small is freed before the new one is
    // allocated, not grown.
    if (m > m_buf.capacity) {
        m_buf.Free();
        m_buf.Allocate(m);
    }
    WideCharToMultiByte(CP_ACP, 0, text, n, m_buf.data, m, nullptr, nullptr);
    m_buf.length = m;
    m_buf.data[m] = 0;
}

ASTR& ASTR::operator=(const ASTR& other) {
    if (this != &other)
        m_buf.Assign(other.m_buf.data, other.m_buf.length);
    return *this;
}

ASTR& ASTR::operator=(const WSTR& other) {
    AssignWide(other, other.GetLength());
    return *this;
}

ASTR& ASTR::operator=(const CString& other) {
    m_buf.Assign(other, other.GetLength());
    return *this;
}

ASTR& ASTR::operator=(const char* text) {
    m_buf.Assign(text, kstr::LengthOrZero(text));
    return *this;
}

ASTR& ASTR::operator=(const WCHAR* text) {
    AssignWide(text, kstr::LengthOrZero(text));
    return *this;
}

ASTR& ASTR::operator=(char ch) {
    m_buf.Assign(&ch, 1);
    return *this;
}

ASTR& ASTR::operator=(WCHAR ch) {
    AssignWide(&ch, 1);
    return *this;
}

ASTR operator+(const ASTR& a, const ASTR& b) {
    ASTR result;
    result.m_buf.Concat(a.m_buf.data, a.m_buf.length, b.m_buf.data, b.m_buf.length);
    return result;
}

ASTR operator+(const ASTR& a, const char* b) {
    ASTR result;
    result.m_buf.Concat(a.m_buf.data, a.m_buf.length, b, kstr::LengthOrZero(b));
    return result;
}

ASTR operator+(const char* a, const ASTR& b) {
    ASTR result;
    result.m_buf.Concat(a, kstr::LengthOrZero(a), b.m_buf.data, b.m_buf.length);
    return result;
}

ASTR& ASTR::operator+=(const ASTR& other) {
    m_buf.Append(other.m_buf.data, other.m_buf.length);
    return *this;
}

ASTR& ASTR::operator+=(const char* text) {
    if (text)
        m_buf.Append(text, static_cast<int>(kstr::Length(text)));
    return *this;
}

ASTR& ASTR::operator+=(char ch) {
    m_buf.Append(&ch, 1);
    return *this;
}

// Writing through the pointer does not update the length, so the caller follows with
// ReleaseBuffer.
char* ASTR::GetBuffer(int n) {
    m_buf.Reserve(n);
    return m_buf.data;
}

void ASTR::ReleaseBuffer(int n) { m_buf.Release(n); }

char* ASTR::GetBufferSetLength(int n) { return m_buf.SetLength(n); }

ASTR ASTR::Left(int n) const {
    if (n > m_buf.length)
        n = m_buf.length;
    ASTR result;
    result.m_buf.Assign(m_buf.data, n);
    return result;
}

int ASTR::Find(char ch) const { return m_buf.Find(ch); }

int ASTR::FindOneOf(const char* chars) const { return m_buf.FindOneOf(chars); }

void ASTR::MakeReverse() { m_buf.Reverse(); }

// The comparison stops at the first zero byte, even when the length goes further.
int ASTR::Compare(const char* text) const { return std::strcmp(m_buf.data, text ? text : ""); }
