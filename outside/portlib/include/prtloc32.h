// The outside parallel-port library: where the machine's printer ports are, and how long the
// capture of one frame takes in a given stream set-up.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The I/O base of a port ("LPT1"), or 0 when the machine has no such port.
int GetLptPortAddress(const char* portName);

// Milliseconds per captured frame for a mixer stream mode, a capture stream mode, an ECP flag and
// a port index.
int GetFrameCaptureTime(int mixerStreamMode, int captureStreamMode, int ecp, int portIndex);

#ifdef __cplusplus
}
#endif
