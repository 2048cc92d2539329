// The private, unshared character buffer behind ASTR and WSTR: exact growth, a terminator always at
// the length, and one shared, never written empty buffer per character type.
#pragma once
#include <cstring>

namespace kstr {

template <class C>
size_t Length(const C* text) {
    size_t n = 0;
    while (text[n])
        n++;
    return n;
}

// Length of text; null counts as empty.
template <class C>
int LengthOrZero(const C* text) {
    return text ? static_cast<int>(Length(text)) : 0;
}

template <class C>
struct Buffer {
    C* data;
    int length;
    int capacity;

    static C* Empty() {
        static C empty[1] = {0};
        return empty;
    }
    bool IsShared() const { return data == Empty(); }

    void InitEmpty() {
        data = Empty();
        length = capacity = 0;
    }
    void Free() {
        if (!IsShared())
            delete[] data;
        InitEmpty();
    }
    // Length and capacity n, terminated; n <= 0 gives the shared empty buffer.
    void Allocate(int n) {
        if (n <= 0) {
            InitEmpty();
            return;
        }
        data = new C[static_cast<size_t>(n) + 1];
        data[n] = 0;
        length = capacity = n;
    }
    // Room for n characters; the contents and length stay.
    void Reserve(int n) {
        if (n <= capacity)
            return;
        C* bigger = new C[static_cast<size_t>(n) + 1];
        if (length)
            std::memcpy(bigger, data, sizeof(C) * static_cast<size_t>(length));
        bigger[length] = 0;
        if (!IsShared())
            delete[] data;
        data = bigger;
        capacity = n;
    }
    // Replaces the contents with n characters, reusing the buffer when it is large enough.
    void Assign(const C* text, int n) {
        if (n <= 0) {
            if (!IsShared()) {
                length = 0;
                data[0] = 0;
            }
            return;
        }
        if (n > capacity) {
            C* fresh = new C[static_cast<size_t>(n) + 1];
            std::memcpy(fresh, text, sizeof(C) * static_cast<size_t>(n));
            if (!IsShared())
                delete[] data;
            data = fresh;
            capacity = n;
        } else {
            std::memmove(data, text, sizeof(C) * static_cast<size_t>(n));
        }
        length = n;
        data[n] = 0;
    }
    // Appends in place when it fits, else into an exact new buffer.
    void Append(const C* text, int n) {
        if (n <= 0)
            return;
        if (length + n <= capacity) {
            std::memmove(data + length, text, sizeof(C) * static_cast<size_t>(n));
        } else {
            int total = length + n;
            C* fresh = new C[static_cast<size_t>(total) + 1];
            if (length)
                std::memcpy(fresh, data, sizeof(C) * static_cast<size_t>(length));
            std::memcpy(fresh + length, text, sizeof(C) * static_cast<size_t>(n));
            if (!IsShared())
                delete[] data;
            data = fresh;
            capacity = total;
        }
        length += n;
        data[length] = 0;
    }
    // Length n (-1: up to the first terminator, clamped to the capacity) and a terminator there;
    // the shared empty buffer is never written.
    void Release(int n) {
        if (IsShared())
            return;
        if (n < 0)
            n = static_cast<int>(Length(data));
        if (n > capacity)
            n = capacity;
        length = n;
        data[n] = 0;
    }
    // Room for n characters and length n.
    C* SetLength(int n) {
        Reserve(n);
        if (!IsShared()) {
            length = n;
            data[n] = 0;
        }
        return data;
    }
    int Find(C ch) const {
        for (int i = 0; i < length; i++)
            if (data[i] == ch)
                return i;
        return -1;
    }
    int FindOneOf(const C* chars) const {
        for (int i = 0; chars && i < length; i++)
            for (const C* c = chars; *c; c++)
                if (data[i] == *c)
                    return i;
        return -1;
    }
    void Reverse() {
        for (int i = 0, j = length - 1; i < j; i++, j--) {
            C t = data[i];
            data[i] = data[j];
            data[j] = t;
        }
    }
    // A fresh buffer of exactly a + b.
    void Concat(const C* a, int na, const C* b, int nb) {
        Allocate(na + nb);
        if (na > 0)
            std::memcpy(data, a, sizeof(C) * static_cast<size_t>(na));
        if (nb > 0)
            std::memcpy(data + na, b, sizeof(C) * static_cast<size_t>(nb));
    }
};

}  // namespace kstr
