// Resource ids of the hardware library: the FPGA images and the texts of its error codes (each
// error code is the id of its own text).
#pragma once

#define IDR_RBF_BASE_NTSC 5000
#define IDR_RBF_BASE_PAL 5001
#define IDR_RBF_SAMPLING_NTSC 5002
#define IDR_RBF_SAMPLING_PAL 5003
#define IDR_RBF_STREAM_ECP 5004
#define IDR_RBF_STREAM 5005
#define IDR_RBF_STREAM_ECP_OTHER 5006

#define IDS_KR_NO_ERROR 5100
#define IDS_KR_NO_HARDWARE 5101
#define IDS_KR_INTERNAL_ERROR 5102
#define IDS_KR_NO_RBF_FILE 5103
#define IDS_KR_EFFECT_TOO_LONG 5104
#define IDS_KR_INVALID_BITMAP 5105
#define IDS_KR_PORT_ERROR 5107
#define IDS_KR_CANCELLED 5108
#define IDS_KR_GRAB_TIMEOUT 5109
#define IDS_KR_GRAB_PROTOCOL 5110
#define IDS_KR_PORT_IN_USE 5111
#define IDS_KR_NO_PORT 5112
