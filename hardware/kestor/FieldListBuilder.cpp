/*
 * Builds the word list that describes a sequence of video fields. AddField appends, for one field,
 * the mixer register writes, one word per line, and two link words that name the fields to go on
 * with. m_shell follows the registers as the list leaves them, so a field normally carries only
 * the differences. Link redirects the end of the list, which is how BuildStill makes two fields
 * repeat. Layout and single-field settings must be in place before the first AddField, since the
 * line table is built then and kept until Reset.
 */
#include "FieldListBuilder.h"

#include <algorithm>
#include <cstring>

#include "Kestor.h"
#include "KestorHardware.h"

FieldListBuilder::FieldListBuilder(KestorHardware* box) : m_box(box) {
    Reset(box ? &box->m_mixer : nullptr);
}

FieldListBuilder::FieldListBuilder() { Reset(nullptr); }

FieldListBuilder::~FieldListBuilder() {
    delete[] m_words;
    delete[] m_fieldStarts;
    delete[] m_lineTable;
}

int FieldListBuilder::FrameHeight() const { return m_box ? m_box->GetHeight() : 500; }

void FieldListBuilder::Reset(const Corvane* reference) {
    // The table depends on height and layout, so it is dropped here and rebuilt by the next
    // AddField.
    delete[] m_lineTable;
    m_lineTable = nullptr;
    m_writePos = m_fieldCount = m_parity = m_layout = m_singleField = 0;
    m_stillX = m_stillY = 0;
    m_shell.CopyFrom(reference ? *reference : Corvane::SharedDefault());
    m_hasReference = 0;
    m_reference.CopyFrom(Corvane::SharedDefault());
    // The filler word writes 0 to register 25, whose fields are also 0 in the mixer's defaults.
    m_dummy = EncodeRegister(25, 0);
    m_lines[0] = m_lines[1] = FrameHeight() / 2;
    m_fieldEstimate = m_lines[0] + 40;
    m_capacity = kWords / m_lines[0];
    if (!m_words)
        m_words = new uint32_t[kWords];
    if (m_fieldStartsSize < m_capacity) {
        delete[] m_fieldStarts;
        m_fieldStarts = new int[m_capacity];
        m_fieldStartsSize = m_capacity;
    }
    std::memset(m_words, 0xE5, sizeof(uint32_t) * kWords);
    std::memset(m_fieldStarts, 0xE5, sizeof(int) * m_fieldStartsSize);
    m_fieldStarts[0] = 0;
    m_registersWritten = 0;
}

void FieldListBuilder::Assign(const FieldListBuilder& other) {
    Reset(nullptr);
    m_writePos = other.m_writePos;
    m_fieldCount = other.m_fieldCount;
    m_parity = other.m_parity;
    m_layout = other.m_layout;
    m_singleField = other.m_singleField;
    m_stillX = other.m_stillX;
    m_stillY = other.m_stillY;
    m_registersWritten = other.m_registersWritten;
    m_shell.CopyFrom(other.m_shell);
    m_reference.CopyFrom(other.m_reference);
    m_hasReference = other.m_hasReference;
    std::memcpy(m_words, other.m_words, sizeof(uint32_t) * static_cast<size_t>(m_writePos));
    // One more start than fields is kept: the last one marks where the next field would begin.
    if (m_fieldStartsSize < m_fieldCount + 1) {
        delete[] m_fieldStarts;
        m_fieldStartsSize = m_fieldCount + 1;
        m_fieldStarts = new int[m_fieldStartsSize];
    }
    std::memcpy(m_fieldStarts, other.m_fieldStarts, sizeof(int) * static_cast<size_t>(m_fieldCount + 1));
}

void FieldListBuilder::AddShell(const Corvane& shell, int force) {
    const int start = m_writePos;
    const DWORD* regs = shell.GetRegisters();
    DWORD* current = m_shell.GetRegisters();
    for (int r = 0; r < Corvane::kRegisters; ++r) {
        if (regs[r] != current[r] || force) {
            current[r] = regs[r];
            Append(EncodeRegister(r, static_cast<int>(regs[r])));
            m_registersWritten = 1;
        }
    }
    // The registers were written directly, so the decoded fields have to catch up.
    m_shell.Unpack();
    // At least one filler follows the register writes, and at least two words exist for the mark
    // on the last but one. With 250 lines, three changed registers take 4 words, while four need 5
    // and are padded to 6.
    int n = std::max(2, m_writePos - start + 1);
    if ((n + m_lines[m_parity]) & 1)
        ++n;  // keeps every field an even number of words
    while (m_writePos - start < n)
        Append(m_dummy);
    m_words[m_writePos - 2] |= kEndMark;
}

void FieldListBuilder::BuildLineTable() {
    const int height = FrameHeight();
    m_lineTable = new uint32_t[static_cast<size_t>(height)];
    auto plain = [](int i) {
        const uint32_t bank = static_cast<uint32_t>(i & 1);
        const uint32_t row = static_cast<uint32_t>(3 + 3 * (i / 2) + (i & 1));
        return bank << 22 | row << 12;
    };
    for (int i = 0; i < height; ++i) {
        if (m_layout == 0) {
            // With a single field, each pair of lines shows the same stored line.
            m_lineTable[i] = m_singleField ? plain(i / 2) : plain(i);
        } else {
            const int g = i / 4;
            m_lineTable[i] = static_cast<uint32_t>(g & 1) << 22 | static_cast<uint32_t>(3 + g / 2) << 12;
        }
    }
}

int FieldListBuilder::AddField(const Corvane& shell, int x, int y, int force) {
    // Stopping one short of the capacity leaves room for the start position written after the last
    // field.
    if (m_fieldCount >= m_capacity - 1 || m_writePos + m_fieldEstimate >= kWords) {
        if (m_box)
            m_box->SetErrorCode(KR_ERR_EFFECT_TOO_LONG);
        return 0;
    }
    m_parity = m_fieldCount & 1;
    m_fieldStarts[m_fieldCount] = m_writePos;
    ++m_fieldCount;
    if (x == 0 && y == 0) {
        AddShell(shell, force);
    } else {
        Corvane moved(shell);
        moved.SetPosition(x, y, 0);
        AddShell(moved, force);
    }
    if (!m_lineTable)
        BuildLineTable();
    const int height = FrameHeight();
    // Even fields take every second line from y, odd ones from y + 1; positions outside the frame
    // become blank words.
    int first = y + m_parity;
    if (x <= -720 || x >= 720) {
        // Entirely off screen: every line blank.
        x = 0;
        first = height;
    }
    x &= ~1;
    // Blank words point at row 0, or at bank 1 and row 1; the line table starts at row 3, so it
    // never uses them.
    const uint32_t blank = m_parity ? 0x401000u : 0u;
    for (int n = 0; n < m_lines[m_parity]; ++n) {
        const int line = first + 2 * n;
        uint32_t word = blank;
        if (line >= 0 && line < height) {
            word = m_lineTable[line] | (static_cast<uint32_t>(x) & 0x7FF);
            if (word & kBankBit) {
                if (x >= 256)
                    word += 0x1001;
            } else if (x >= 512) {
                word += 0x1001;
            } else if (x < -512) {
                word -= 0x1000;
            }
        }
        Append(word);
    }
    m_words[m_writePos - 1] |= kEndMark;
    // Both links first name the word just after themselves, so the list runs straight on unless
    // Link changes them.
    const uint32_t next = static_cast<uint32_t>(m_writePos + 2);
    Append(next);
    Append(next);
    m_fieldStarts[m_fieldCount] = m_writePos;
    return 1;
}

// Overwrites the last two words, so it must directly follow a successful AddField. Selector 1 is
// the last pair of fields, 2 the start of the list, and others the position after the end; with
// six fields, 1 means field 4.
void FieldListBuilder::Link(int first, int second) {
    auto target = [this](int selector) {
        switch (selector) {
        case 1:
            return std::max(0, m_fieldCount - 2);
        case 2:
            return 0;
        default:
            return m_fieldCount;
        }
    };
    m_words[m_writePos - 2] = static_cast<uint32_t>(m_fieldStarts[target(first)]);
    m_words[m_writePos - 1] = static_cast<uint32_t>(m_fieldStarts[target(second)]);
}

int FieldListBuilder::BuildStill(int x, int y) {
    m_stillX = x;
    m_stillY = y;
    // AddField changes m_shell, so a copy is needed for both fields to be moved from the same
    // starting window.
    const Corvane shell(m_shell);
    if (!AddField(shell, x, y, 0) || !AddField(shell, x, y, 0))
        return 0;
    Link(1, 1);
    return 1;
}

bool FieldListBuilder::IsStill(int layout, int singleField, int x, int y) const {
    return m_fieldCount == 2 && m_layout == layout && m_singleField == singleField && m_stillX == x &&
           m_stillY == y;
}

// Kept apart from m_shell, which is the one AddShell compares against.
void FieldListBuilder::SetReferenceShell(const Corvane& shell) {
    m_reference.CopyFrom(shell);
    m_hasReference = 1;
}
