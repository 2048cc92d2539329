#include "render/HARDWARE.h"

HARDWARE* GetHardware() {
    static HARDWARE hardware;
    return &hardware;
}
