/*
 * Keeps wide text in a heap buffer with a length and a capacity, or points at one shared zero
 * character when there is no buffer. Free tells the two apart by address, so the methods write
 * through m_pch only once a buffer is there. Constructors and operators lead to Assign, Append or
 * AssignAnsi, the last converting from the system's code page. Capacity leaves out the terminator,
 * for which AllocWide adds one character.
 */
#include "shell/WideString.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

WCHAR g_sharedEmpty[1] = {0};

int WideLength(const WCHAR* text) {
    if (!text)
        return 0;
    size_t n = wcslen(text);
    // Half the int range leaves room to add lengths and double capacities without overflow.
    if (n > static_cast<size_t>(INT_MAX / 2))
        AfxThrowMemoryException();
    return static_cast<int>(n);
}

WCHAR* AllocWide(int capacity) {
    if (capacity < 0 || capacity > INT_MAX / 2 - 1)
        AfxThrowMemoryException();
    return new WCHAR[static_cast<size_t>(capacity) + 1];
}

}  // namespace

WideString::WideString() : m_pch(g_sharedEmpty), m_nLength(0), m_nCapacity(0) {}

WideString::WideString(const WideString& other) : WideString() {
    Assign(other.m_pch, other.m_nLength);
}

WideString::WideString(WideString&& other) noexcept
    : m_pch(other.m_pch), m_nLength(other.m_nLength), m_nCapacity(other.m_nCapacity) {
    // The source goes back to the shared character, so its destructor doesn't free the buffer
    // taken over here.
    other.m_pch = g_sharedEmpty;
    other.m_nLength = other.m_nCapacity = 0;
}

WideString::WideString(const WCHAR* text) : WideString() { Assign(text, WideLength(text)); }

WideString::WideString(WCHAR ch, int repeat) : WideString() {
    if (repeat <= 0)
        return;
    Reserve(repeat);
    std::fill(m_pch, m_pch + repeat, ch);
    m_nLength = repeat;
    m_pch[m_nLength] = 0;
}

WideString::WideString(const char* text, int count) : WideString() {
    if (!text || count <= 0)
        return;
    int n = 0;
    // Stops at a zero or at count, whichever comes first, so the text needs no terminator within
    // count.
    while (n < count && text[n])
        n++;
    AssignAnsi(text, n);
}

WideString::WideString(const CString& text) : WideString() { AssignAnsi(text, text.GetLength()); }

WideString::WideString(const char* text) : WideString() {
    if (text)
        AssignAnsi(text, static_cast<int>(strlen(text)));
}

WideString::~WideString() { Free(); }

void WideString::Free() {
    if (m_pch != g_sharedEmpty)
        delete[] m_pch;
    m_pch = g_sharedEmpty;
    m_nLength = m_nCapacity = 0;
}

void WideString::AssignAnsi(const char* text, int count) {
    if (!text || count <= 0) {
        SetLength(0);
        return;
    }
    // The first call only measures. As the length is passed in, the result has no terminator, and
    // it is added by hand below.
    int needed = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, count, NULL, 0);
    if (needed <= 0) {
        SetLength(0);
        return;
    }
    WCHAR* buffer = AllocWide(needed);
    int n = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, count, buffer, needed);
    if (n < 0)
        n = 0;
    buffer[n] = 0;
    // The old buffer goes only after the new one is filled, so a failed allocation leaves the
    // string as it was.
    Free();
    m_pch = buffer;
    m_nLength = n;
    m_nCapacity = needed;
}

WideString& WideString::operator=(const WideString& other) {
    if (this != &other)
        Assign(other.m_pch, other.m_nLength);
    return *this;
}

WideString& WideString::operator=(WideString&& other) noexcept {
    if (this != &other) {
        Free();
        m_pch = other.m_pch;
        m_nLength = other.m_nLength;
        m_nCapacity = other.m_nCapacity;
        other.m_pch = g_sharedEmpty;
        other.m_nLength = other.m_nCapacity = 0;
    }
    return *this;
}

WideString& WideString::operator=(const WCHAR* text) { return Assign(text, WideLength(text)); }

WideString& WideString::operator=(const CString& text) {
    AssignAnsi(text, text.GetLength());
    return *this;
}

WideString& WideString::operator=(const char* text) {
    AssignAnsi(text, text ? static_cast<int>(strlen(text)) : 0);
    return *this;
}

WideString& WideString::operator=(WCHAR ch) { return Assign(&ch, 1); }

WideString& WideString::operator=(char ch) {
    AssignAnsi(&ch, 1);
    return *this;
}

WideString& WideString::Assign(const WCHAR* text, int count) {
    if (!text || count <= 0) {
        SetLength(0);
        return *this;
    }
    // Allocating below would free the very buffer that text points into.
    if (text >= m_pch && text <= m_pch + m_nLength) {
        // A part of this string: copy it out first.
        WideString copy;
        copy.Assign(text, count);
        return *this = std::move(copy);
    }
    // A buffer that is large enough is reused; a new one fits count exactly.
    if (count > m_nCapacity) {
        WCHAR* buffer = AllocWide(count);
        Free();
        m_pch = buffer;
        m_nCapacity = count;
    }
    std::copy(text, text + count, m_pch);
    m_nLength = count;
    m_pch[count] = 0;
    return *this;
}

// Clamps instead of failing: on "abcdef", Mid(4, 10) gives "ef" and Mid(9, 1) an empty string. A
// negative count means the rest.
WideString WideString::Mid(int start, int count) const {
    if (start < 0)
        start = 0;
    if (start > m_nLength)
        start = m_nLength;
    if (count < 0 || count > m_nLength - start)
        count = m_nLength - start;
    WideString part;
    part.Assign(m_pch + start, count);
    return part;
}

WideString& WideString::Append(const WCHAR* text, int count) {
    if (!text || count <= 0)
        return *this;
    // Reserve may free the buffer that text points into, so a part of this string is appended from
    // a copy.
    if (text >= m_pch && text <= m_pch + m_nLength) {
        WideString copy;
        copy.Assign(text, count);
        return Append(copy.m_pch, copy.m_nLength);
    }
    // Tested by subtraction, as the sum itself could overflow.
    if (count > INT_MAX / 2 - 1 - m_nLength)
        AfxThrowMemoryException();
    int length = m_nLength + count;
    if (length > m_nCapacity)
        Reserve(std::max(length, m_nCapacity * 2));
    std::copy(text, text + count, m_pch + m_nLength);
    m_nLength = length;
    m_pch[length] = 0;
    return *this;
}

WideString& WideString::operator+=(const WCHAR* text) { return Append(text, WideLength(text)); }
WideString& WideString::operator+=(WCHAR ch) { return Append(&ch, 1); }
WideString& WideString::operator+=(const WideString& other) {
    return Append(other.m_pch, other.m_nLength);
}

WideString operator+(const WideString& a, const WideString& b) {
    WideString result(a);
    result += b;
    return result;
}

WideString operator+(const WideString& a, const WCHAR* b) {
    WideString result(a);
    result += b;
    return result;
}

WideString operator+(const WCHAR* a, const WideString& b) {
    WideString result(a);
    result += b;
    return result;
}

void WideString::Reserve(int capacity) {
    if (capacity <= m_nCapacity)
        return;
    WCHAR* buffer = AllocWide(capacity);
    std::copy(m_pch, m_pch + m_nLength, buffer);
    buffer[m_nLength] = 0;
    // Free resets the length, so it is saved first.
    int length = m_nLength;
    Free();
    m_pch = buffer;
    m_nLength = length;
    m_nCapacity = capacity;
}

// A negative length means the text up to its first zero, for use after the buffer was filled
// directly. The search ends at the capacity. Growing leaves the added characters unset.
void WideString::SetLength(int length) {
    if (length < 0) {
        length = 0;
        while (length < m_nCapacity && m_pch[length])
            length++;
    }
    if (length > m_nCapacity)
        Reserve(length);
    // The shared character is seen by every empty string without a buffer, so it must not be
    // written.
    if (m_pch == g_sharedEmpty)
        return;  // length 0, already terminated
    m_nLength = length;
    m_pch[length] = 0;
}

int WideString::Find(WCHAR ch) const {
    for (int i = 0; i < m_nLength; i++)
        if (m_pch[i] == ch)
            return i;
    return -1;
}

int WideString::FindOneOf(const WCHAR* set) const {
    if (!set)
        return -1;
    for (int i = 0; i < m_nLength; i++)
        for (const WCHAR* p = set; *p; p++)
            if (m_pch[i] == *p)
                return i;
    return -1;
}

void WideString::Reverse() { std::reverse(m_pch, m_pch + m_nLength); }

bool WideString::operator==(const WideString& other) const {
    // The lengths are compared first, so equal never reads past the shorter text, and zeros inside
    // the text count too.
    return m_nLength == other.m_nLength && std::equal(m_pch, m_pch + m_nLength, other.m_pch);
}

BOOL WideString::UsesSharedEmpty() const { return m_pch == g_sharedEmpty; }

const WideString& EmptyWideString() {
    // Built on the first call, so other static objects can use it during their own construction.
    static const WideString empty;
    return empty;
}
