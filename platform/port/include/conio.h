// Console and port I/O of the C run-time: only the port functions exist here. They reach the
// device behind the port through the platform's port router (plat/PortIo.h).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

int _inp(unsigned short port);
int _outp(unsigned short port, int databyte);

#ifdef __cplusplus
}
#endif
