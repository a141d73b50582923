/*
** builtin.cpp: the demo the host runs when it is given no scenario: a
** short flight of a light aircraft with retractable gear and the
** configuration a cockpit builder might write for it.
**
** The flight taxis out, takes off, raises the gear, climbs with the
** autopilot, cruises, tunes the ILS, descends, intercepts the localizer
** and the glide slope with the approach hold, lowers gear and flaps, lands
** and taxis in; the radios are tuned on the way, the DME counts down to
** the runway and the tanks burn fuel.  One cycle stands for one second of
** flight, so the flight takes 1200 cycles.
**
** Each continuous value has a few keyframes; the generator draws straight
** lines between them and rounds the corners, so a climb is steady, eases
** into its level and never overshoots it, and derives what follows:
** vertical speed from altitude, distance flown from airspeed, DME distance
** and marker beacons from distance flown, fuel from the flow of each
** phase.  Discrete things (radios, switches, the flaps lever, the Resend
** button) are scenario lines at fixed cycles.  A value is written only
** when its text changes, so quiet stretches become one "cycle n" line.
*/
#include "emu/host/builtin.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace tvxhost {

const char* const kBuiltinConfig = R"(; Sample configuration of the demo flight: a single-engine aircraft with
; retractable gear, a flight instrument panel, one COM/NAV radio with DME,
; a transponder and an autopilot annunciator panel.
[All]
Log=1
EPIC=ALL
; The flight instruments come as a group.
Sets=CP
; The radio stack, picked one display at a time.
COM_FREQUENCY=1
NAV1_FREQUENCY=1
TRANSPONDER_CODE=1
DME1_DISTANCE=1
DME1_SPEED=1
DME1_TIME=1
VOR1_OBI=1
; Annunciators: autopilot modes, ILS intercept, marker beacons.
AUTOPILOT_ACTIVE=1
AUTOPILOT_HEADING_LOCK=1
AUTOPILOT_ALTITUDE_LOCK=1
AUTOPILOT_APROACH_HOLD=1
LOC_INTERCEPT_OK=1
GS_INTERCEPT_OK=1
MARKER_BEACON_STATE=1
; Joystick 0, button 3: send everything again.
RESEND=3
; The flaps lever is joystick 0's Y axis.
FLAPS_SET=Y0

[Cutlass]
; Three gear lamps.
GEAR_POS_NOSE=1
GEAR_POS_LEFT=1
GEAR_POS_RIGHT=1
; Fuel gauges in tenths of a gallon; no centre tank and no Mach meter.
FUEL_QUANTITY_LEFT=scale *10
FUEL_QUANTITY_RIGHT=scale *10
FUEL_QUANTITY_CENTER=0
MACH=0
)";

const FlightPhase kBuiltinPhases[] = {
    {0, "on the ramp"},        {20, "taxi out"},        {105, "line up"},
    {115, "take-off roll"},    {140, "climb-out"},      {200, "autopilot climb"},
    {470, "cruise"},           {640, "descent"},        {780, "ILS intercept"},
    {860, "final approach"},   {1062, "landing roll"},  {1100, "taxi in"},
    {1170, "parked"},
};
const size_t kBuiltinPhaseCount = sizeof kBuiltinPhases / sizeof kBuiltinPhases[0];
const uint32_t kBuiltinCycles = 1200;

const char* builtinPhaseAt(uint32_t cycle) {
  const char* name = kBuiltinPhases[0].name;
  for (const FlightPhase& p : kBuiltinPhases) {
    if (cycle >= p.firstCycle) name = p.name;
  }
  return name;
}

namespace {

constexpr double kFeetPerMetre = 3.28084;
/* The simulator gives vertical speed in metres per second times 256. */
constexpr double kFpmPerMetrePerSecond = 196.8504;
constexpr double kFieldFeet = 400.0;
constexpr double kFullGear = 16383.0;
/* DME stations along the track (nm flown): the home VOR beside the
** departure taxiway, the ILS DME beyond the touchdown point. */
constexpr double kHomeVorAt = 0.3;
constexpr double kDmeBeyondTouchdown = 0.4;
constexpr uint32_t kIlsTuned = 540;    /* NAV1 on the ILS from here */
constexpr uint32_t kIlsReceived = 548; /* its signal and flags from here */
constexpr uint32_t kTouchdown = 1062;

struct Key {
  double at;
  double value;
};

/* Keyframes of the continuous values (cycle, value): the value runs in a
** straight line from one to the next. */
const Key kAirspeed[] = {  /* knots */
    {0, 0},      {27, 0},     {35, 12},    {90, 12},    {98, 6},     {115, 6},
    {140, 55},   {160, 70},   {200, 75},   {470, 80},   {490, 100},  {640, 110},
    {780, 100},  {860, 90},   {1040, 70},  {kTouchdown, 60},         {1100, 12},
    {1165, 10},  {1170, 0},   {1200, 0},
};
const Key kAltitude[] = {  /* feet: 580 ft/min up, 640 and 490 ft/min down */
    {0, kFieldFeet}, {150, kFieldFeet}, {470, 3500}, {640, 3500}, {780, 2000},
    {860, 2000},     {1055, kFieldFeet}, {1200, kFieldFeet},
};
const Key kHeading[] = {   /* degrees, unwrapped: 3 degrees a second in the air */
    {0, 90},     {40, 90},    {55, 180},   {85, 180},   {97, 250},   {210, 250},
    {227, 300},  {560, 300},  {587, 220},  {840, 220},  {850, 250},  {1110, 250},
    {1125, 340}, {1200, 340},
};
const Key kLocalizer[] = { /* VOR1 needle on the ILS, full scale 127 */
    {kIlsReceived, -127}, {822, -127}, {852, 0}, {900, 3}, {950, -2}, {1000, 1},
    {kTouchdown, 0},
};
const Key kGlideSlope[] = { /* glide slope needle, full scale 119 */
    {kIlsReceived, 119}, {845, 119}, {862, 0}, {900, 4}, {950, -3}, {1000, 2}, {1045, 0},
};

/* Corners are rounded over this many cycles: every change of rate (a
** level-off, the start of a turn) eases in and out. */
constexpr int kEasing = 15;

template <size_t N>
double straight(const Key (&k)[N], double t) {
  if (t <= k[0].at) return k[0].value;
  if (t >= k[N - 1].at) return k[N - 1].value;
  size_t i = 0;
  while (t > k[i + 1].at) i++;
  return k[i].value + (k[i + 1].value - k[i].value) * (t - k[i].at) / (k[i + 1].at - k[i].at);
}

/* The straight-line value averaged over the kEasing cycles around t: a
** level stays exactly level, a steady climb stays steady, and nothing
** overshoots, since a mean never leaves the range of what it averages. */
template <size_t N>
double interpolate(const Key (&k)[N], double t) {
  double sum = 0;
  for (int i = -kEasing / 2; i <= kEasing / 2; i++) sum += straight(k, t + i);
  return sum / kEasing;
}

/* Fuel flow in gallons per hour, both tanks together: taxi, take-off and
** climb, cruise, descent and approach, after landing. */
struct FuelFlow {
  uint32_t until; /* the cycle the next flow starts */
  double gph;
};
const FuelFlow kFuelFlows[] = {{115, 3.0}, {480, 14.0}, {640, 10.0}, {kTouchdown, 7.0}};
constexpr double kFuelFlowParked = 3.0;

double fuelFlowAt(uint32_t t) {
  for (const FuelFlow& f : kFuelFlows) {
    if (t < f.until) return f.gph;
  }
  return kFuelFlowParked;
}

/* Gear position as a fraction of down: retracted after take-off, lowered
** on the approach, each in seven cycles of travel. */
double gearAt(uint32_t t) {
  const double up = 160, down = 840, travel = 7;
  if (t < up) return 1.0;
  if (t < up + travel) return 1.0 - (t - up) / travel;
  if (t < down) return 0.0;
  if (t < down + travel) return (t - down) / travel;
  return 1.0;
}

/* Everything the flight knows, one entry per cycle 0 .. kBuiltinCycles. */
struct Flight {
  std::vector<double> feet, knots, flown, fuel, dme;
  double dmeAt = 0; /* nm flown at the ILS DME station */
};

void computeFlight(Flight& f) {
  size_t n = kBuiltinCycles + 2;
  f.feet.resize(n);
  f.knots.resize(n);
  f.flown.resize(n);
  f.fuel.resize(n);
  f.dme.resize(n);
  double flown = 0, fuel = 30.0;
  for (size_t t = 0; t < n; t++) {
    f.feet[t] = interpolate(kAltitude, static_cast<double>(t));
    f.knots[t] = interpolate(kAirspeed, static_cast<double>(t));
    flown += f.knots[t] / 3600.0;
    fuel -= fuelFlowAt(static_cast<uint32_t>(t)) / 2.0 / 3600.0;
    f.flown[t] = flown;
    f.fuel[t] = fuel;
  }
  f.dmeAt = f.flown[kTouchdown] + kDmeBeyondTouchdown;
  for (size_t t = 0; t < n; t++) {
    double station = t < kIlsTuned ? kHomeVorAt : f.dmeAt;
    f.dme[t] = std::fabs(station - f.flown[t]);
  }
}

constexpr uint32_t kLiftOff = 143;

bool airborne(uint32_t t) { return t >= kLiftOff && t < kTouchdown; }

/* Outer marker 4.5 nm and middle marker 0.9 nm from the ILS DME. */
double markerAt(const Flight& f, uint32_t t) {
  if (t < kIlsReceived || !airborne(t)) return 0;
  if (std::fabs(f.dme[t] - 4.5) < 0.15) return 1;
  if (std::fabs(f.dme[t] - 0.9) < 0.06) return 2;
  return 0;
}

/* A simulator variable that follows the flight: written with printf
** format `format` whenever that text changes. */
struct Channel {
  const char* command;
  const char* variable;
  const char* format;
  double (*value)(const Flight& f, uint32_t t);
};

const Channel kChannels[] = {
    {"sim", "PLANE_ALTITUDE", "%.1f",
     [](const Flight& f, uint32_t t) { return f.feet[t] / kFeetPerMetre; }},
    {"sim", "ALT_FROM_BAROMETRIC_PRESSURE", "%.0f",
     [](const Flight& f, uint32_t t) { return f.feet[t]; }},
    {"sim", "VERTICAL_SPEED", "%.1f",
     [](const Flight& f, uint32_t t) {
       double fpm = t == 0 ? 0.0 : (f.feet[t + 1] - f.feet[t - 1]) / 2.0 * 60.0;
       return fpm / kFpmPerMetrePerSecond * 256.0;
     }},
    {"sim", "AIRSPEED", "%.1f", [](const Flight& f, uint32_t t) { return f.knots[t]; }},
    {"sim", "PLANE_HEADING_DEGREES_MAGNETIC", "%.1f",
     [](const Flight&, uint32_t t) {
       return std::fmod(interpolate(kHeading, static_cast<double>(t)), 360.0);
     }},
    /* Degrees Celsius over 256, as the simulator gives it. */
    {"sim", "TOTAL_AIR_TEMP", "%.5f",
     [](const Flight& f, uint32_t t) { return (15.0 - 2.0 * f.feet[t] / 1000.0) / 256.0; }},
    {"sim", "FUEL_QUANTITY_LEFT", "%.2f", [](const Flight& f, uint32_t t) { return f.fuel[t]; }},
    {"sim", "FUEL_QUANTITY_RIGHT", "%.2f",
     [](const Flight& f, uint32_t t) { return f.fuel[t] + 0.2; }},
    {"sim", "DME1_DISTANCE", "%.2f", [](const Flight& f, uint32_t t) { return f.dme[t]; }},
    {"sim", "DME1_SPEED", "%.0f",
     [](const Flight& f, uint32_t t) {
       return t == 0 ? 0.0 : std::fabs(f.dme[t] - f.dme[t - 1]) * 3600.0;
     }},
    {"sim", "MARKER_BEACON_STATE", "%.0f", markerAt},
    {"sim", "GEAR_POS_NOSE", "%.0f", [](const Flight&, uint32_t t) { return gearAt(t) * kFullGear; }},
    {"sim", "GEAR_POS_LEFT", "%.0f", [](const Flight&, uint32_t t) { return gearAt(t) * kFullGear; }},
    {"sim", "GEAR_POS_RIGHT", "%.0f", [](const Flight&, uint32_t t) { return gearAt(t) * kFullGear; }},
    {"sim", "VOR1_NEEDLE", "%.0f",
     [](const Flight&, uint32_t t) {
       return t < kIlsReceived ? 0.0 : interpolate(kLocalizer, static_cast<double>(t));
     }},
    {"sim", "VOR1_GS_NEEDLE", "%.0f",
     [](const Flight&, uint32_t t) {
       return t < kIlsReceived ? 0.0 : interpolate(kGlideSlope, static_cast<double>(t));
     }},
};

/* Discrete changes: scenario lines run before the given cycle. */
struct Event {
  uint32_t cycle;
  const char* line;
};

const Event kEvents[] = {
    {0, "simint COM_FREQUENCY 0x2180        # 121.80 ground"},
    {0, "simint NAV1_FREQUENCY 0x1390       # 113.90 home VOR"},
    {0, "simint TRANSPONDER_CODE 0x1200     # VFR"},
    {0, "sim VOR1_SIGNAL_STRENGTH 200"},
    {0, "sim PARKING_BRAKE_POS 32767"},
    {0, "sim AIRCRAFT_ON_GROUND 1"},
    {0, "sim GROUND_ALTITUDE 31211          # 400 ft, in metres x 256"},
    {0, "axis 0 Y 0                         # flaps lever up"},
    {10, "sim VOR1_OBI 270                  # course from the home VOR"},
    {20, "sim PARKING_BRAKE_POS 0"},
    {90, "simint COM_FREQUENCY 0x1830       # 118.30 tower"},
    {100, "axis 0 Y 16384                   # flaps 10"},
    {kLiftOff, "sim AIRCRAFT_ON_GROUND 0"},
    {180, "axis 0 Y 0                       # flaps up"},
    {200, "sim AUTOPILOT_ACTIVE 1"},
    {200, "sim AUTOPILOT_HEADING_LOCK 1"},
    {230, "simint COM_FREQUENCY 0x2435      # 124.35 departure"},
    {245, "simint TRANSPONDER_CODE 0x4521   # squawk 4521"},
    {300, "button 0 3 down                  # the builder checks the panel: Resend"},
    {302, "button 0 3 up"},
    {480, "sim AUTOPILOT_ALTITUDE_LOCK 1"},
    {kIlsTuned, "simint NAV1_FREQUENCY 0x0990 # 109.90 ILS"},
    {kIlsTuned, "sim VOR1_SIGNAL_STRENGTH 0"},
    {kIlsReceived, "sim VOR1_SIGNAL_STRENGTH 180"},
    {kIlsReceived, "simint VOR1_CODE 0x80       # a localizer"},
    {kIlsReceived, "sim VOR1_GS_FLAG 1"},
    {552, "sim VOR1_OBI 250                 # the localizer course"},
    {600, "simint COM_FREQUENCY 0x2025      # 120.25 approach"},
    {640, "sim AUTOPILOT_ALTITUDE_LOCK 0"},
    {782, "sim AUTOPILOT_ALTITUDE_LOCK 1"},
    {800, "simint COM_FREQUENCY 0x1910      # 119.10 tower"},
    {810, "sim AUTOPILOT_APROACH_HOLD 1"},
    {850, "sim AUTOPILOT_HEADING_LOCK 0"},
    {850, "axis 0 Y 16384                   # flaps 10"},
    {860, "sim AUTOPILOT_ALTITUDE_LOCK 0"},
    {880, "axis 0 Y 32768                   # flaps 20"},
    {920, "axis 0 Y 65535                   # full flaps"},
    {1045, "sim AUTOPILOT_ACTIVE 0          # autopilot off at minimums"},
    {1045, "sim AUTOPILOT_APROACH_HOLD 0"},
    {1055, "sim STALL_WARNING 1             # the flare"},
    {1061, "sim STALL_WARNING 0"},
    {kTouchdown, "sim AIRCRAFT_ON_GROUND 1"},
    {1090, "axis 0 Y 0                      # flaps up"},
    {1180, "sim PARKING_BRAKE_POS 32767"},
    {1185, "simint TRANSPONDER_CODE 0x1200"},
};

/* "-0" and "-0.0" would set the sign bit, which the module sees as a
** change of value: a value that rounds to zero is written unsigned. */
void dropNegativeZero(char* text) {
  if (text[0] != '-') return;
  for (const char* p = text + 1; *p; p++) {
    if (*p != '0' && *p != '.') return;
  }
  for (char* p = text; *p; p++) p[0] = p[1];
}

/* Writes the scenario: the lines of a cycle, then the cycle itself;
** cycles without lines are run together. */
struct Writer {
  std::string text;
  std::string lastValue[sizeof kChannels / sizeof kChannels[0]];
  uint32_t pendingCycles = 0;

  void linesOf(const Flight& f, uint32_t t, std::string& lines) {
    for (const Event& e : kEvents) {
      if (e.cycle == t) lines += std::string(e.line) + "\n";
    }
    for (size_t i = 0; i < sizeof kChannels / sizeof kChannels[0]; i++) {
      const Channel& c = kChannels[i];
      char value[48];
      std::snprintf(value, sizeof value, c.format, c.value(f, t));
      dropNegativeZero(value);
      if (lastValue[i] == value) continue;
      lastValue[i] = value;
      lines += std::string(c.command) + " " + c.variable + " " + value + "\n";
    }
  }

  void runPending() {
    if (pendingCycles == 1) text += "cycle\n";
    if (pendingCycles > 1) text += "cycle " + std::to_string(pendingCycles) + "\n";
    pendingCycles = 0;
  }

  void phaseHeading(uint32_t t) {
    for (const FlightPhase& p : kBuiltinPhases) {
      if (p.firstCycle == t && t > 0) {
        runPending();
        text += std::string("\n# ---- ") + p.name + " (cycle " + std::to_string(t) + ")\n";
      }
    }
  }
};

std::string makeScenario() {
  Flight f;
  computeFlight(f);
  Writer w;
  w.text =
      "# Demo flight: generated from keyframes by the host (one cycle is one\n"
      "# second of flight).  One EPIC card (device 1) is present.\n"
      "title Cessna Cutlass RG\n";
  w.linesOf(f, 0, w.text);
  w.text += "start\n";
  for (uint32_t t = 1; t <= kBuiltinCycles; t++) {
    w.phaseHeading(t);
    std::string lines;
    w.linesOf(f, t, lines);
    if (!lines.empty()) {
      w.runPending();
      w.text += lines;
    }
    w.pendingCycles++;
  }
  w.runPending();
  w.text += "stop\n";
  return w.text;
}

}  // namespace

const std::string& builtinScenarioText() {
  static const std::string text = makeScenario();
  return text;
}

/* Made when the program starts; only main() reads it. */
const char* const kBuiltinScenario = builtinScenarioText().c_str();

}  // namespace tvxhost
