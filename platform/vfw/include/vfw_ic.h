// Video for Windows, installable compressors: codecs are driver modules exporting DriverProc, listed
// by type and handler ("vidc.vmra") under the machine's Drivers32 key, or installed for the process
// as a function. ICOpen loads the module, sends it the driver messages and hands back a handle
// through which the compressor messages go.
#pragma once
#include "windows.h"
#include "wingdi.h"

#ifndef mmioFOURCC
typedef DWORD FOURCC;
#define mmioFOURCC(ch0, ch1, ch2, ch3)                                                      \
    ((DWORD)(BYTE)(ch0) | ((DWORD)(BYTE)(ch1) << 8) | ((DWORD)(BYTE)(ch2) << 16) |          \
     ((DWORD)(BYTE)(ch3) << 24))
#endif

// ---------------------------------------------------------------------------------------------
// Installable drivers

#ifndef DRV_LOAD
#define DRV_LOAD 0x0001
#define DRV_ENABLE 0x0002
#define DRV_OPEN 0x0003
#define DRV_CLOSE 0x0004
#define DRV_DISABLE 0x0005
#define DRV_FREE 0x0006
#define DRV_CONFIGURE 0x0007
#define DRV_QUERYCONFIGURE 0x0008
#define DRV_INSTALL 0x0009
#define DRV_REMOVE 0x000A
#define DRV_EXITSESSION 0x000B
#define DRV_POWER 0x000F
#define DRV_RESERVED 0x0800
#define DRV_USER 0x4000

#define DRVCNF_CANCEL 0x0000
#define DRVCNF_OK 0x0001
#define DRVCNF_RESTART 0x0002

typedef LRESULT(CALLBACK* DRIVERPROC)(DWORD_PTR dwDriverId, HDRVR hdrvr, UINT msg, LPARAM lParam1,
                                      LPARAM lParam2);

// The answers a driver gives for the messages it leaves alone: 1 for load, free, enable and
// disable, 0 for anything else.
LRESULT WINAPI DefDriverProc(DWORD_PTR dwDriverIdentifier, HDRVR hdrvr, UINT uMsg, LPARAM lParam1,
                             LPARAM lParam2);
#endif

// ---------------------------------------------------------------------------------------------
// Compressor types, modes, flags and answers

#define ICVERSION 0x0104  // the compressor interface's version
#define ICTYPE_VIDEO mmioFOURCC('v', 'i', 'd', 'c')
#define ICTYPE_AUDIO mmioFOURCC('a', 'u', 'd', 'c')
#ifndef streamtypeVIDEO
#define streamtypeVIDEO mmioFOURCC('v', 'i', 'd', 's')
#endif

#define ICERR_OK 0
#define ICERR_DONTDRAW 1
#define ICERR_NEWPALETTE 2
#define ICERR_GOTOKEYFRAME 3
#define ICERR_STOPDRAWING 4
#define ICERR_UNSUPPORTED (-1)
#define ICERR_BADFORMAT (-2)
#define ICERR_MEMORY (-3)
#define ICERR_INTERNAL (-4)
#define ICERR_BADFLAGS (-5)
#define ICERR_BADPARAM (-6)
#define ICERR_BADSIZE (-7)
#define ICERR_BADHANDLE (-8)
#define ICERR_CANTUPDATE (-9)
#define ICERR_ABORT (-10)
#define ICERR_ERROR (-100)
#define ICERR_BADBITDEPTH (-200)
#define ICERR_BADIMAGESIZE (-201)

#define ICMODE_COMPRESS 1
#define ICMODE_DECOMPRESS 2
#define ICMODE_FASTDECOMPRESS 3
#define ICMODE_QUERY 4
#define ICMODE_FASTCOMPRESS 5

#define ICQUALITY_LOW 0
#define ICQUALITY_HIGH 10000
#define ICQUALITY_DEFAULT -1
#define ICMODE_DRAW 8

#define VIDCF_QUALITY 0x0001
#define VIDCF_CRUNCH 0x0002
#define VIDCF_TEMPORAL 0x0004
#define VIDCF_COMPRESSFRAMES 0x0008
#define VIDCF_DRAW 0x0010
#define VIDCF_FASTTEMPORALC 0x0020
#define VIDCF_FASTTEMPORALD 0x0080
#define VIDCF_QUALITYTIME 0x0040

#define ICCOMPRESS_KEYFRAME 0x00000001L
#define ICDECOMPRESS_HURRYUP 0x80000000L
#define ICDECOMPRESS_UPDATE 0x40000000L
#define ICDECOMPRESS_PREROLL 0x20000000L
#define ICDECOMPRESS_NULLFRAME 0x10000000L
#define ICDECOMPRESS_NOTKEYFRAME 0x08000000L

#ifndef AVIIF_KEYFRAME
#define AVIIF_KEYFRAME 0x00000010L
#endif

#define ICSTATUS_START 0
#define ICSTATUS_STATUS 1
#define ICSTATUS_END 2
#define ICSTATUS_ERROR 3
#define ICSTATUS_YIELD 4

#define ICINSTALL_FUNCTION 0x0001  // lParam is a DRIVERPROC, for this process only
#define ICINSTALL_DRIVER 0x0002    // lParam is the module's file name, written to the registry
#define ICINSTALL_HDRV 0x0004
#define ICINSTALL_UNICODE 0x8000

// ---------------------------------------------------------------------------------------------
// Messages

#define ICM_USER (DRV_USER + 0x0000)
#define ICM_RESERVED_LOW (DRV_USER + 0x1000)
#define ICM_RESERVED ICM_RESERVED_LOW

#define ICM_GETSTATE (ICM_RESERVED + 0)
#define ICM_SETSTATE (ICM_RESERVED + 1)
#define ICM_GETINFO (ICM_RESERVED + 2)
#define ICM_CONFIGURE (ICM_RESERVED + 10)
#define ICM_ABOUT (ICM_RESERVED + 11)
#define ICM_GETERRORTEXT (ICM_RESERVED + 12)
#define ICM_GETFORMATNAME (ICM_RESERVED + 20)
#define ICM_ENUMFORMATS (ICM_RESERVED + 21)
#define ICM_GETDEFAULTQUALITY (ICM_RESERVED + 30)
#define ICM_GETQUALITY (ICM_RESERVED + 31)
#define ICM_SETQUALITY (ICM_RESERVED + 32)
#define ICM_SET (ICM_RESERVED + 40)
#define ICM_GET (ICM_RESERVED + 41)

#define ICM_COMPRESS_GET_FORMAT (ICM_USER + 4)
#define ICM_COMPRESS_GET_SIZE (ICM_USER + 5)
#define ICM_COMPRESS_QUERY (ICM_USER + 6)
#define ICM_COMPRESS_BEGIN (ICM_USER + 7)
#define ICM_COMPRESS (ICM_USER + 8)
#define ICM_COMPRESS_END (ICM_USER + 9)
#define ICM_DECOMPRESS_GET_FORMAT (ICM_USER + 10)
#define ICM_DECOMPRESS_QUERY (ICM_USER + 11)
#define ICM_DECOMPRESS_BEGIN (ICM_USER + 12)
#define ICM_DECOMPRESS (ICM_USER + 13)
#define ICM_DECOMPRESS_END (ICM_USER + 14)
#define ICM_DECOMPRESS_SET_PALETTE (ICM_USER + 29)
#define ICM_DECOMPRESS_GET_PALETTE (ICM_USER + 30)
#define ICM_DRAW_QUERY (ICM_USER + 31)
#define ICM_DRAW_BEGIN (ICM_USER + 15)
#define ICM_DRAW_END (ICM_USER + 21)
#define ICM_GETBUFFERSWANTED (ICM_USER + 41)
#define ICM_GETDEFAULTKEYFRAMERATE (ICM_USER + 42)
#define ICM_DECOMPRESSEX_BEGIN (ICM_USER + 60)
#define ICM_DECOMPRESSEX_QUERY (ICM_USER + 61)
#define ICM_DECOMPRESSEX (ICM_USER + 62)
#define ICM_DECOMPRESSEX_END (ICM_USER + 63)
#define ICM_COMPRESS_FRAMES_INFO (ICM_USER + 70)
#define ICM_SET_STATUS_PROC (ICM_USER + 72)

// ---------------------------------------------------------------------------------------------
// Records

DECLARE_HANDLE(HIC);

// lParam2 of DRV_OPEN.
typedef struct {
    DWORD dwSize;
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwVersion;
    DWORD dwFlags;  // the ICMODE_ of the open
    LRESULT dwError;
    LPVOID pV1Reserved;
    LPVOID pV2Reserved;
    DWORD dnDevNode;
} ICOPEN;

// 568 bytes: the names are 16-bit characters.
typedef struct {
    DWORD dwSize;
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwVersion;
    DWORD dwVersionICM;
    WCHAR szName[16];
    WCHAR szDescription[128];
    WCHAR szDriver[128];
} ICINFO;

typedef struct {
    DWORD dwFlags;
    LPBITMAPINFOHEADER lpbiOutput;
    LPVOID lpOutput;
    LPBITMAPINFOHEADER lpbiInput;
    LPVOID lpInput;
    LPDWORD lpckid;
    LPDWORD lpdwFlags;
    LONG lFrameNum;
    DWORD dwFrameSize;
    DWORD dwQuality;
    LPBITMAPINFOHEADER lpbiPrev;
    LPVOID lpPrev;
} ICCOMPRESS;

typedef struct {
    DWORD dwFlags;
    LPBITMAPINFOHEADER lpbiInput;
    LPVOID lpInput;
    LPBITMAPINFOHEADER lpbiOutput;
    LPVOID lpOutput;
    DWORD ckid;
} ICDECOMPRESS;

typedef LONG(CALLBACK* ICSTATUSPROC)(LPARAM lParam, UINT message, LONG l);

typedef struct {
    DWORD dwFlags;
    LPARAM lParam;
    ICSTATUSPROC Status;
} ICSETSTATUSPROC;

// ---------------------------------------------------------------------------------------------
// Functions

// fccType "VIDC" is the same as "vidc"; the handler is looked up without regard to case.
HIC WINAPI ICOpen(DWORD fccType, DWORD fccHandler, UINT wMode);
HIC WINAPI ICOpenFunction(DWORD fccType, DWORD fccHandler, UINT wMode, FARPROC lpfnHandler);
LRESULT WINAPI ICClose(HIC hic);
LRESULT WINAPI ICSendMessage(HIC hic, UINT msg, DWORD_PTR dw1, DWORD_PTR dw2);

// The installed compressor of a type by handler, or the fccHandler-th one (0-based) when
// fccHandler is below 256. Fills type, handler and driver name; FALSE when there is none.
BOOL WINAPI ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* lpicinfo);
// The compressor's own record, with the driver field set to its module. Bytes written, 0 on failure.
LRESULT WINAPI ICGetInfo(HIC hic, ICINFO* picinfo, DWORD cb);
BOOL WINAPI ICInstall(DWORD fccType, DWORD fccHandler, LPARAM lParam, LPSTR szDesc, UINT wFlags);
BOOL WINAPI ICRemove(DWORD fccType, DWORD fccHandler, UINT wFlags);

// A compressor of the type able to do wFlags (ICMODE_COMPRESS, ICMODE_DECOMPRESS ...) from lpbiIn to
// lpbiOut: the handler named first, then the input's own code, then every installed one.
HIC WINAPI ICLocate(DWORD fccType, DWORD fccHandler, LPBITMAPINFOHEADER lpbiIn,
                    LPBITMAPINFOHEADER lpbiOut, WORD wFlags);

DWORD WINAPI ICCompress(HIC hic, DWORD dwFlags, LPBITMAPINFOHEADER lpbiOutput, LPVOID lpData,
                        LPBITMAPINFOHEADER lpbiInput, LPVOID lpBits, LPDWORD lpckid, LPDWORD lpdwFlags,
                        LONG lFrameNum, DWORD dwFrameSize, DWORD dwQuality, LPBITMAPINFOHEADER lpbiPrev,
                        LPVOID lpPrev);
DWORD WINAPI ICDecompress(HIC hic, DWORD dwFlags, LPBITMAPINFOHEADER lpbiFormat, LPVOID lpData,
                          LPBITMAPINFOHEADER lpbi, LPVOID lpBits);

inline LRESULT ICCompressGetFormat(HIC hic, const void* in, void* out) {
    return ICSendMessage(hic, ICM_COMPRESS_GET_FORMAT, (DWORD_PTR)in, (DWORD_PTR)out);
}
inline LRESULT ICCompressGetFormatSize(HIC hic, const void* in) { return ICCompressGetFormat(hic, in, NULL); }
inline LRESULT ICCompressGetSize(HIC hic, const void* in, const void* out) {
    return ICSendMessage(hic, ICM_COMPRESS_GET_SIZE, (DWORD_PTR)in, (DWORD_PTR)out);
}
inline LRESULT ICCompressQuery(HIC hic, const void* in, const void* out) {
    return ICSendMessage(hic, ICM_COMPRESS_QUERY, (DWORD_PTR)in, (DWORD_PTR)out);
}
inline LRESULT ICCompressBegin(HIC hic, const void* in, const void* out) {
    return ICSendMessage(hic, ICM_COMPRESS_BEGIN, (DWORD_PTR)in, (DWORD_PTR)out);
}
inline LRESULT ICCompressEnd(HIC hic) { return ICSendMessage(hic, ICM_COMPRESS_END, 0, 0); }
inline LRESULT ICDecompressGetFormat(HIC hic, const void* in, void* out) {
    return ICSendMessage(hic, ICM_DECOMPRESS_GET_FORMAT, (DWORD_PTR)in, (DWORD_PTR)out);
}
inline LRESULT ICDecompressGetFormatSize(HIC hic, const void* in) { return ICDecompressGetFormat(hic, in, NULL); }
inline LRESULT ICDecompressQuery(HIC hic, const void* in, const void* out) {
    return ICSendMessage(hic, ICM_DECOMPRESS_QUERY, (DWORD_PTR)in, (DWORD_PTR)out);
}
inline LRESULT ICDecompressBegin(HIC hic, const void* in, const void* out) {
    return ICSendMessage(hic, ICM_DECOMPRESS_BEGIN, (DWORD_PTR)in, (DWORD_PTR)out);
}
inline LRESULT ICDecompressEnd(HIC hic) { return ICSendMessage(hic, ICM_DECOMPRESS_END, 0, 0); }
inline LRESULT ICGetState(HIC hic, void* buffer, DWORD cb) {
    return ICSendMessage(hic, ICM_GETSTATE, (DWORD_PTR)buffer, cb);
}
inline LRESULT ICSetState(HIC hic, void* buffer, DWORD cb) {
    return ICSendMessage(hic, ICM_SETSTATE, (DWORD_PTR)buffer, cb);
}
inline LRESULT ICGetStateSize(HIC hic) { return ICGetState(hic, NULL, 0); }
inline LRESULT ICSetStatusProc(HIC hic, DWORD dwFlags, LPARAM lParam, ICSTATUSPROC fpfnStatus) {
    ICSETSTATUSPROC ic = {dwFlags, lParam, fpfnStatus};
    return ICSendMessage(hic, ICM_SET_STATUS_PROC, (DWORD_PTR)&ic, sizeof ic);
}
// With hwnd (HWND)-1 these ask whether the box exists: ICERR_OK when it does.
inline LRESULT ICQueryAbout(HIC hic) { return ICSendMessage(hic, ICM_ABOUT, (DWORD_PTR)-1, 0) == ICERR_OK; }
inline LRESULT ICAbout(HIC hic, HWND hwnd) { return ICSendMessage(hic, ICM_ABOUT, (DWORD_PTR)hwnd, 0); }
inline LRESULT ICQueryConfigure(HIC hic) {
    return ICSendMessage(hic, ICM_CONFIGURE, (DWORD_PTR)-1, 0) == ICERR_OK;
}
inline LRESULT ICConfigure(HIC hic, HWND hwnd) { return ICSendMessage(hic, ICM_CONFIGURE, (DWORD_PTR)hwnd, 0); }
inline LRESULT ICGetDefaultQuality(HIC hic) {
    DWORD q = 0;
    ICSendMessage(hic, ICM_GETDEFAULTQUALITY, (DWORD_PTR)&q, sizeof q);
    return q;
}
inline LRESULT ICGetDefaultKeyFrameRate(HIC hic) {
    DWORD r = 0;
    ICSendMessage(hic, ICM_GETDEFAULTKEYFRAMERATE, (DWORD_PTR)&r, 0);
    return r;
}
