// Shared set-up of the object system's tests: a machine root, the registered K classes, the
// title designer's language library, and a recorder of message boxes.
#pragma once
#include <afx.h>
#include <functional>
#include <string>
#include <vector>

#include "lang/KRegistry.h"

struct RecordedBox {
    std::string text;
    UINT type;
};
// Message boxes shown since the last ClearBoxes.
std::vector<RecordedBox>& Boxes();
void ClearBoxes();
// The answer the next boxes give (IDOK at start).
void SetBoxAnswer(int answer);

// What a call threw: nothing, a TARSO_EXCEPTION (its text and code), or an archive exception.
struct Thrown {
    bool tarso = false;
    bool archive = false;
    bool other = false;
    std::string text;
    int code = -1;
    int cause = -1;
    bool any() const { return tarso || archive || other; }
};
Thrown Catch(const std::function<void()>& body);

// Debug trace lines since the last ClearTraces.
std::vector<std::string>& Traces();
void ClearTraces();

// A command row given a test body for the object's life; afterwards the row gets back the body it
// had (the program's own, plugged at start-up), so that later tests of this program see it.
class PluggedCommand {
public:
    PluggedCommand(const char* name, CMD_WRAPPER wrapper, const void* routine);
    ~PluggedCommand();
    PluggedCommand(const PluggedCommand&) = delete;
    PluggedCommand& operator=(const PluggedCommand&) = delete;

private:
    std::string m_name;
    CMD_WRAPPER m_wrapper = nullptr;
    const void* m_routine = nullptr;
    CMD_DIRECT m_direct = nullptr;
};
