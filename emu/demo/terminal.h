/*
** terminal.h: the panel and the progress bar as plain text.
**
** Every line fits 79 columns, so an 80-column terminal never wraps, and
** nothing depends on colours: a lit lamp is marked with '*'.  The live
** view redraws its block in place with two cursor controls (cursor up,
** clear to end of line) that every terminal emulator of the last forty
** years understands; where stdout is not a terminal nothing but plain
** lines is written.
*/
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "emu/demo/panel.h"

namespace tvxdemo {

inline constexpr size_t kColumns = 79;

/* Displays on the left, lamps on the right, one of each per line. */
std::vector<std::string> panelLines(const Panel& panel);
/* "[#####.....]  612/1200  cruise". */
std::string progressLine(uint32_t cycle, uint32_t total, const std::string& phase);

/* A block of lines redrawn in place on a terminal. */
class LiveView {
 public:
  LiveView(std::FILE* out, size_t maxLines) : out_(out), maxLines_(maxLines < 3 ? 3 : maxLines) {}
  /* At most as many lines as the terminal shows, so that the next draw
  ** can move back to the top of the block. */
  void draw(const std::vector<std::string>& lines);
  /* The last draw: all lines, scrolling if need be. */
  void drawWhole(const std::vector<std::string>& lines);

 private:
  void put(const std::vector<std::string>& lines);

  std::FILE* out_;
  size_t maxLines_;
  size_t drawn_ = 0;
};

}  // namespace tvxdemo
