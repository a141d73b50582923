/*
** emucard.h: control side of the emulated EPIC card.
**
** The card library exports the six vendor functions the module binds
** (OpenDevice, CloseDevice, SendQP, SendPH, GetData, GetEvent; decorated
** __stdcall names on 32-bit Windows) and, for the emulated host, the
** functions below.  A host loads the card before it loads the module; the
** module's own load of EPICIO then finds the same, already configured copy.
**
** The card keeps what a real card would show: for each PH number the four
** data bytes last received and the digits they carry, and every QP number
** received, in order.  Every call is appended to the trace file, one line
** per call (format in the README).
*/
#pragma once
#include <stdint.h>

#ifdef _WIN32
#define EMUCARD_API extern "C" __declspec(dllexport)
#else
#define EMUCARD_API extern "C" __attribute__((visibility("default")))
#endif

/* Forget everything: no devices present, no events, no delay, no trace. */
EMUCARD_API void EmuCardReset(void);
/* Device numbers 0..4 that OpenDevice accepts. */
EMUCARD_API void EmuCardSetDevicePresent(int32_t number, int32_t present);
/* An event (8 bytes) that GetEvent reports for the device, in order. */
EMUCARD_API void EmuCardQueueEvent(int32_t number, const uint8_t event[8]);
/* Each SendQP/SendPH call blocks this long (real time). */
EMUCARD_API void EmuCardSetSendDelay(uint32_t ms);
/* Append a line per call to this file (nullptr or "" stops tracing). */
EMUCARD_API void EmuCardSetTrace(const char* path);
/* Last four data bytes received for a PH number; 0 when never received. */
EMUCARD_API int32_t EmuCardPh(int32_t ph, uint8_t bytes[4]);
/* The four display digits a PH number's bytes carry, NUL-terminated in
** out: byte 1 then byte 0 as two-digit pairs ("2345"); four blanks when
** byte 0 is 0xFF (blank digits) or the number was never received; "??"
** for a byte above 99.  Returns 1 when the PH number was received. */
EMUCARD_API int32_t EmuCardPhDigits(int32_t ph, char out[5]);
/* QP numbers received so far, in order; returns the total count. */
EMUCARD_API int32_t EmuCardQps(int32_t* out, int32_t max);
/* Number of currently open devices. */
EMUCARD_API int32_t EmuCardOpenCount(void);
