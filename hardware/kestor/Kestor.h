// The box's public vocabulary: the KR_ enumerations and the error codes, each of which is also the
// id of its text in the library's string table. The exported box classes join this header later.
#pragma once

enum KR_VIDEO_STANDARD { KR_NTSC = 0, KR_PAL = 1 };
enum KR_VIDEO_FORMAT { KR_INPUT_1 = 0, KR_INPUT_2 = 1, KR_INPUT_OFF = 2 };
enum KR_VIDEO_MODE { KR_VIDEO_ONLY = 0, KR_GRAPHIC_ONLY = 1, KR_GRAPHIC_OVER_VIDEO = 2 };
enum KR_VIDEO_SYNC { KR_LIVE = 0, KR_TAPE = 1, KR_REVIEW = 2 };
enum KR_COLOR_SPACE { KR_RGB = 0, KR_YUV = 1, KR_LUMINANCE = 2 };
enum KR_PARALLEL_PORT_TYPE { KR_NIBBLE = 0, KR_BYTE = 1, KR_ECP = 2, KR_NOT_OPEN = 4 };

enum {
    KR_ERR_NONE = 5100,
    KR_ERR_NO_HARDWARE = 5101,
    KR_ERR_INTERNAL = 5102,
    KR_ERR_NO_RBF_FILE = 5103,
    KR_ERR_EFFECT_TOO_LONG = 5104,
    KR_ERR_INVALID_BITMAP = 5105,
    KR_ERR_PORT = 5107,
    KR_ERR_CANCELLED = 5108,
    KR_ERR_GRAB_TIMEOUT = 5109,
    KR_ERR_GRAB_PROTOCOL = 5110,
    KR_ERR_PORT_IN_USE = 5111,
    KR_ERR_NO_PORT = 5112,
};
