/*
** builtin.cpp: the demo the host runs when it is given no scenario: a short
** flight of a light aircraft and the configuration a cockpit builder
** might write for it.
**
** The flight taxis out, takes off, raises the gear, climbs with the
** autopilot, tunes the radios, cruises, descends, lowers gear and flaps
** and lands.  The configuration logs every value sent (Log=1), assigns a
** Resend button (joystick 0, button 3; pressed once during the flight) and
** the flaps lever on joystick 0's Y axis, which sends FLAPS_SET.
*/
#include "emu/host/builtin.h"

namespace tvxhost {

const char* const kBuiltinConfig = R"(; Sample configuration of the emulated host's demo flight.
[All]
Log=1
EPIC=ALL
Sets=TR1 NAV CP
; Joystick 0, button 3: send everything again.
RESEND=3
; The flaps lever is joystick 0's Y axis.
FLAPS_SET=Y0

[Skyhawk]
Sets=FUEL
)";

const char* const kBuiltinScenario = R"(# Demo flight of the emulated host (tarvex-host with no arguments).
# One EPIC card (device 1) is present; the module logs every value it sends.
title Cessna Skyhawk 172SP
# On the ramp: gear down and locked, flaps up, radios set, engine idling.
simint COM_FREQUENCY 0x1830      # 118.30
simint NAV1_FREQUENCY 0x1050     # 110.50
sim PLANE_ALTITUDE 150           # metres: 492 ft
sim PLANE_HEADING_DEGREES_MAGNETIC 270
sim AIRSPEED 0
sim GEAR_POS_NOSE 16383
sim GEAR_POS_LEFT 16383
sim GEAR_POS_RIGHT 16383
axis 0 Y 0
start

after 10                         # taxi to the runway
sim AIRSPEED 15
sim PLANE_HEADING_DEGREES_MAGNETIC 180

at 25                            # line up, 10 degrees of flaps
sim PLANE_HEADING_DEGREES_MAGNETIC 250
axis 0 Y 16384

at 35                            # take-off roll
sim AIRSPEED 55

at 45                            # rotate and climb at 700 ft/min
sim AIRSPEED 75
sim VERTICAL_SPEED 910.3         # metres per second x 256
sim PLANE_ALTITUDE 200

at 55                            # gear up
sim GEAR_POS_NOSE 8000
sim GEAR_POS_LEFT 8000
sim GEAR_POS_RIGHT 8000
sim PLANE_ALTITUDE 260

at 60
sim GEAR_POS_NOSE 0
sim GEAR_POS_LEFT 0
sim GEAR_POS_RIGHT 0
axis 0 Y 0                       # flaps up

at 70                            # autopilot on: heading mode
sim PLANE_ALTITUDE 450
sim AUTOPILOT_ACTIVE 1
sim AUTOPILOT_HEADING_LOCK 1
sim PLANE_HEADING_DEGREES_MAGNETIC 300

at 80                            # departure frequency
simint COM_FREQUENCY 0x1910      # 119.10
sim PLANE_ALTITUDE 900

at 90                            # the cockpit builder checks the panel
button 0 3 down
after 2
button 0 3 up

at 100                           # cruise at 5000 ft, altitude hold
sim PLANE_ALTITUDE 1524
sim VERTICAL_SPEED 0
sim AIRSPEED 110
sim AUTOPILOT_ALTITUDE_LOCK 1

at 115                           # tune the ILS, turn towards it
simint NAV1_FREQUENCY 0x0990     # 109.90
sim PLANE_HEADING_DEGREES_MAGNETIC 250

at 125                           # descend at 500 ft/min
sim AUTOPILOT_ALTITUDE_LOCK 0
sim VERTICAL_SPEED -650.2
sim PLANE_ALTITUDE 900
sim AIRSPEED 90

at 135                           # gear down, full flaps
sim GEAR_POS_NOSE 8000
sim GEAR_POS_LEFT 8000
sim GEAR_POS_RIGHT 8000
axis 0 Y 65535

at 140
sim GEAR_POS_NOSE 16383
sim GEAR_POS_LEFT 16383
sim GEAR_POS_RIGHT 16383
sim PLANE_ALTITUDE 400

at 150                           # short final: autopilot off
sim AUTOPILOT_ACTIVE 0
sim AUTOPILOT_HEADING_LOCK 0
sim PLANE_ALTITUDE 170
sim AIRSPEED 65

at 160                           # touch down and roll out
sim PLANE_ALTITUDE 150
sim VERTICAL_SPEED 0
sim AIRSPEED 30
axis 0 Y 0

at 175
sim AIRSPEED 0
stop
)";

}  // namespace tvxhost
