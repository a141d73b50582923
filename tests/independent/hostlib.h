/*
** The extra entry points of the independent harness's own host, joystick
** and card libraries.  The module never sees these: it meets the libraries
** only through their published names (the four host functions, the
** joystick reading and the six card functions).  The test harness uses
** these to set up the simulated world and to collect the call trace.
**
** Every library appends its calls, one text line each, to the single
** trace kept by the host library, so the trace shows host calls, card
** calls and joystick readings in the order they happened.
*/
#ifndef INDEP_HOSTLIB_H
#define INDEP_HOSTLIB_H

#include <cstdint>

#define INDEP_EXPORT extern "C" __attribute__((visibility("default")))

/* KOVREL4.so */
INDEP_EXPORT void **indep_host_block(void);
INDEP_EXPORT uint8_t *indep_primary(void);
INDEP_EXPORT uint8_t *indep_offsets(void);
INDEP_EXPORT void indep_sim_bits(uint32_t token, uint64_t bits);
INDEP_EXPORT void indep_trace_refresh(int on);
INDEP_EXPORT void indep_buttons(int joystick, uint32_t word);
INDEP_EXPORT void indep_button_result(int32_t result);
INDEP_EXPORT void indep_record(const char *line);
INDEP_EXPORT int indep_trace_dump(const char *path);

/* WINMM.so */
INDEP_EXPORT void indep_joy_result(uint32_t joystick, uint32_t result);
INDEP_EXPORT void indep_joy_position(uint32_t joystick, int index, uint32_t value);

/* EPICIO.so: looked up with dlsym, since the card is loaded at run time. */
typedef void (*IndepCardPresentFn)(uint32_t deviceMask);
typedef void (*IndepCardEventFn)(int device, const uint8_t *event8);
#define INDEP_CARD_PRESENT "indepcard_present"
#define INDEP_CARD_EVENT "indepcard_event"

/* Trace lines are recorded through this name, found with dlsym by the
** libraries that do not link the host library. */
#define INDEP_RECORD "indep_record"

#endif
