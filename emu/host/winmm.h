/*
** winmm.h: control side of the emulated joystick library (WINMM).
**
** On POSIX the module reads joysticks through joyGetPosEx in an
** already-loaded shared object named WINMM.so; the host program links this
** library so that it is there.  Each of the sixteen joysticks has a
** reading (the nine position fields of the multimedia joystick structure)
** and a result code.  A joystick the host program never set up fails with
** 165, as a joystick that is not connected does.
*/
#pragma once
#include <stdint.h>

#ifdef _WIN32
#define WINMM_API extern "C" __declspec(dllexport)
#else
#define WINMM_API extern "C" __attribute__((visibility("default")))
#endif

/* Position fields, numbered as in the structure from dwXpos on. */
#define WINMM_FIELD_X 0
#define WINMM_FIELD_Y 1
#define WINMM_FIELD_Z 2
#define WINMM_FIELD_R 3
#define WINMM_FIELD_U 4
#define WINMM_FIELD_V 5
#define WINMM_FIELD_BUTTONS 6
#define WINMM_FIELD_BUTTON_NUMBER 7
#define WINMM_FIELD_POV 8
#define WINMM_FIELDS 9

#define WINMM_NOT_CONNECTED 165

/* Every joystick back to "not connected" with all fields 0. */
WINMM_API void WinmmReset(void);
/* Set one position field of a joystick's reading. */
WINMM_API void WinmmSetField(uint32_t joystick, uint32_t field, uint32_t value);
/* The result joyGetPosEx gives for the joystick; 0 = the reading. */
WINMM_API void WinmmSetResult(uint32_t joystick, uint32_t result);
/* joyGetPosEx calls made for a joystick (any number counts under 16). */
WINMM_API int32_t WinmmCallCount(uint32_t joystick);
