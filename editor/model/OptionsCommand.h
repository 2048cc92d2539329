// Applies the whole set of values of the options sheet as one undoable step: 44 values (42
// numbers and two compressor names) in a fixed order.
#pragma once
#include "model/Command.h"

class OptionsCommand : public Command {
    DECLARE_SERIAL(OptionsCommand)
public:
    enum { kValueCount = 44, kVideoCompressor = 34, kAudioCompressor = 40 };

    // The option record in record order; the two compressor names live in texts[], every other
    // value in values[].
    struct Record {
        DWORD values[kValueCount] = {};
        CString texts[kValueCount];
        static bool IsText(int index) { return index == kVideoCompressor || index == kAudioCompressor; }
        bool operator==(const Record& other) const;
    };

    OptionsCommand() = default;
    explicit OptionsCommand(const Record& record) : m_record(record) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50505; }
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;

    // The settings' current values, read as the command reads its former values.
    static Record Current();

    Record m_record;

private:
    // Writes the former values into former (when given) and applies the record; answers whether
    // the CD record level changed.
    static BOOL Apply(const Record& record, CArchive* former);
    static void SerializeRecord(Record& record, CArchive& ar);
};
