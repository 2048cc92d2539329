// Shared set-up of the application tests: a machine root, the registered K classes and command
// bodies, the title designer's language library, recorded message boxes, and a fixture with a
// fresh document manager holding the four document templates.
#pragma once
#include <afx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CArchive;
class TARSO_DOC;

struct RecordedBox {
    std::string text;
    UINT type;
    UINT help;
};
std::vector<RecordedBox>& Boxes();
std::vector<std::string>& Traces();

// What a call threw: a TARSO_EXCEPTION's text and code, or another exception.
struct Thrown {
    bool tarso = false;
    bool other = false;
    std::string text;
    int code = -1;
};
Thrown Catch(const std::function<void()>& body);

// Little-endian bytes as the archives write them.
struct Bytes {
    std::vector<uint8_t> data;
    Bytes& raw(const void* p, size_t n);
    Bytes& u8(uint8_t v) { return raw(&v, 1); }
    Bytes& u16(uint16_t v) { return raw(&v, 2); }
    Bytes& i32(int32_t v) { return raw(&v, 4); }
    Bytes& f64(double v) { return raw(&v, 8); }
    // Archive text: a length byte (below 255) and the characters.
    Bytes& text(const std::string& s);
};

// The bytes a memory file holds, and a memory file made of bytes (full save as asked).
std::vector<uint8_t> FileBytes(CFile& file);
std::string ReadLinuxFile(const std::string& path);

class KVAL;
// The value of K text (a copy the caller keeps).
KVAL Evaluate(const std::string& text);

// A fresh document manager with the four templates, no current title, nothing recorded.
class DocsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A new document of the type on channel A (number 0: after the highest).
    template <class T>
    T* New(int type, int number = 0, int channel = 0) {
        return dynamic_cast<T*>(NewDoc(type, number, channel));
    }
    TARSO_DOC* NewDoc(int type, int number, int channel);
    // Runs K text as the user types it; the error text, or empty.
    std::string Run(const char* text);
};
