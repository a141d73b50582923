/*
** html.h: the panel report, one self-contained HTML page.
**
** The page holds its data as JSON and draws everything itself with inline
** CSS, SVG and script, so it needs nothing but a browser: the panel's
** displays as seven-segment digits, its lamps, and plots of chosen
** displays over the run.  Once drawn, every display, lamp and plot writes
** what it shows into data attributes, read back from the drawing itself
** (which segments are lit, which colour a lamp has, how many points a plot
** has), so a test in a browser checks what a person would see.
*/
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "emu/demo/panel.h"

namespace tvxdemo {

/* One display's value over the run, a sample every `stride` cycles (NaN:
** the digits were blank). */
struct Series {
  int32_t ph = 0;
  std::string title;
  std::vector<float> values;
};

struct PhaseMark {
  uint32_t cycle;
  std::string name;
};

struct ReportData {
  std::string aircraft;
  std::string scenario;
  std::string logPath;
  uint32_t cycles = 0;        /* cycles run */
  uint32_t plannedCycles = 0; /* cycles the scenario holds */
  uint32_t stride = 1;        /* cycles between two samples of a plot */
  bool cutShort = false;
  Panel panel;
  std::vector<Series> plots;
  std::vector<PhaseMark> phases;
};

std::string reportHtml(const ReportData& data);

/* text as a JSON string literal that is also safe inside a script
** element; bytes above 0x7F are taken as Latin-1, as the log writes them. */
std::string jsonString(const std::string& text);

}  // namespace tvxdemo
