// Shared set-up of the object system's tests: a machine root, the registered K classes, the
// title designer's language library, and a recorder of message boxes.
#pragma once
#include <afx.h>
#include <functional>
#include <string>
#include <vector>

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
