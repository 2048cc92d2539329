// The infrared deck kinds' hardware: the source deck reads its remote files from the driver
// package's irsrc.ini, the record deck works on the driver's infrared profiles through one shared
// profile object.
#pragma once
#include <vector>

#include "output/DeckHardware.h"

class IRProfile;

class IRDeckHardware : public DeckHardware {
public:
    virtual CString GetFirstName() { return CString(); }
    virtual CString GetNextName() { return CString(); }
    virtual int SelectName(const char* name) { return 0; }
    virtual int AddName(const char* name) { return 0; }
    virtual int DeleteName(const char* name) { return 0; }
    virtual int RenameName(const char* oldName, const char* newName) { return 0; }
    virtual int SendIrCommand(int command) { return 0; }
};

class IRSourceDeckHardware : public IRDeckHardware {
public:
    CString GetTypeName() override { return "IRSRC"; }
    // The key names of irsrc.ini's [IR Files], read afresh by each first call.
    CString GetFirstName() override;
    CString GetNextName() override;
    // Writes the name as driver.ini's [Infrared Source] "Remote File"; the writer's result.
    int SelectName(const char* name) override;

    bool HoldsNameList() const { return !nameList.empty(); }

private:
    std::vector<char> nameList;  // names one after the other, each ended by a zero byte
    size_t nameCursor = 0;
};

class IRRecordDeckHardware : public IRDeckHardware {
public:
    // The first record deck hardware made makes the shared profile object.
    IRRecordDeckHardware();

    CString GetTypeName() override { return "INFRARED"; }
    int GetChannel() override { return 1; }
    // Keeps a command in the driver, to be sent at the next send.
    void PrepareCommand(int command) override;
    // Profile names in 64-byte buffers: at most 63 characters. A walk ends after a bound even
    // when the driver names profiles without end.
    CString GetFirstName() override;
    CString GetNextName() override;
    int SelectName(const char* name) override;
    int AddName(const char* name) override;
    int DeleteName(const char* name) override;
    int RenameName(const char* oldName, const char* newName) override;
    // Command 0 sends the kept command, any other that command now; the send time in ms.
    int SendIrCommand(int command) override;

    static IRProfile* GetSharedProfile();

private:
    int walked = 0;
};

// Deletes the shared profile object (the deck manager does when it goes).
void ReleaseIrProfile();
