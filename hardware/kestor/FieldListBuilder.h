// Builds a field list: the program of 24-bit words the box plays field by field. Each field holds
// the mixer registers that change (its shell), one word per output line naming the display-memory
// row and offset, and two links to the next field (the first followed in the out-effect display
// mode, the second in the in-effect mode).
#pragma once
#include <cstdint>

#include "Corvane.h"

class KestorHardware;

class FieldListBuilder {
public:
    static constexpr int kWords = 0x10000;
    static constexpr uint32_t kEndMark = 0x800000;
    static constexpr uint32_t kBankBit = 0x400000;

    explicit FieldListBuilder(KestorHardware* box);
    FieldListBuilder();
    ~FieldListBuilder();
    FieldListBuilder(const FieldListBuilder&) = delete;
    FieldListBuilder& operator=(const FieldListBuilder&) = delete;

    void Reset(const Corvane* reference);
    void Assign(const FieldListBuilder& other);
    static uint32_t EncodeRegister(int reg, int value) {
        return static_cast<uint32_t>(((reg & 63) << 8) | ((value & 0x300) << 6) | (value & 0xFF));
    }
    void AddShell(const Corvane& shell, int force);
    int AddField(const Corvane& shell, int x, int y, int force);
    void Link(int first, int second);
    int BuildStill(int x, int y);
    bool IsStill(int layout, int singleField, int x, int y) const;
    void SetLineDoubling(int singleField) { m_singleField = singleField; }
    void SetReferenceShell(const Corvane& shell);
    void SetMemoryLayout(int layout) { m_layout = layout; }

    const uint32_t* GetWords() const { return m_words; }
    int GetWordCount() const { return m_writePos; }
    int GetFieldCount() const { return m_fieldCount; }
    int GetFieldStart(int field) const { return m_fieldStarts[field]; }
    int GetLinesPerField() const { return m_lines[0]; }
    int GetCapacity() const { return m_capacity; }
    int GetMemoryLayout() const { return m_layout; }
    int GetLineDoubling() const { return m_singleField; }
    // Where the still list shows the frame memory (0, 0 unless built for another place).
    int GetStillX() const { return m_stillX; }
    int GetStillY() const { return m_stillY; }
    int HasRegisterWords() const { return m_registersWritten; }
    const Corvane& GetShell() const { return m_shell; }
    const Corvane& GetReferenceShell() const { return m_reference; }
    int HasReferenceShell() const { return m_hasReference; }
    // Lets the caller see where the list has got to (used to test the limits).
    void SetWritePosition(int position) { m_writePos = position; }

private:
    int FrameHeight() const;
    void BuildLineTable();
    void Append(uint32_t word) { m_words[m_writePos++] = word; }

    int m_lines[2] = {250, 250};
    uint32_t* m_words = nullptr;
    int m_writePos = 0;
    int* m_fieldStarts = nullptr;
    int m_fieldStartsSize = 0;
    int m_capacity = 0;
    int m_fieldEstimate = 0;
    int m_fieldCount = 0;
    int m_parity = 0;
    uint32_t* m_lineTable = nullptr;
    KestorHardware* m_box = nullptr;
    Corvane m_shell;
    uint32_t m_dummy = 0;
    Corvane m_reference;
    int m_hasReference = 0;
    int m_stillX = 0;
    int m_stillY = 0;
    int m_layout = 0;
    int m_singleField = 0;
    int m_registersWritten = 0;
};
