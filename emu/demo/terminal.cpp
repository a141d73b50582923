/*
** terminal.cpp: the panel and the progress bar as plain text (see
** terminal.h).
*/
#include "emu/demo/terminal.h"

#include <algorithm>

namespace tvxdemo {
namespace {

constexpr size_t kNumberWidth = 3;
constexpr size_t kMinDisplayName = 16;
constexpr size_t kMinLampName = 12;
constexpr size_t kBarWidth = 40;
const char* const kGap = "  | ";
constexpr size_t kGapWidth = 4;

/* text in exactly width columns: padded, or cut with '~' at the end. */
std::string fit(const std::string& text, size_t width) {
  // Example: fit("ALTITUDE", 5) gives "ALTI~", and fit("AB", 4) gives "AB" plus two spaces; width
  // 0 gives "".
  if (text.size() <= width) return text + std::string(width - text.size(), ' ');
  return width ? text.substr(0, width - 1) + "~" : "";
}

std::string number(int32_t n) {
  char buf[16];
  // Pads to at least three digits; 7 becomes "007", and larger numbers widen the cell.
  std::snprintf(buf, sizeof buf, "%03ld", static_cast<long>(n));
  return buf;
}

/* Column widths: names as long as they are, shortened until it all fits. */
struct Widths {
  size_t name = 0, text = 0, lampName = 0, state = 0;

  // Marker space, 3-digit number, space, name, " [", digits and "]"; with a name width of 16 and 6
  // digits that is 30 columns. A name width of 0 drops the column.
  size_t left() const { return name ? 1 + kNumberWidth + 1 + name + 2 + text + 1 : 0; }
  // Lit marker, 3-digit number, space, name, space and state text.
  size_t right() const { return lampName ? 1 + kNumberWidth + 1 + lampName + 1 + state : 0; }
  size_t total() const {
    return left() + right() + (left() && right() ? kGapWidth : 0);
  }
};

// Display names are shrunk first, down to kMinDisplayName, and then lamp names down to
// kMinLampName; whatever still does not fit is cut at kColumns by panelLines.
Widths widthsFor(const Panel& p) {
  Widths w;
  for (const Display& d : p.displays) {
    w.name = std::max(w.name, d.name.size());
    w.text = std::max(w.text, d.text.size());
  }
  for (const Lamp& l : p.lamps) {
    w.lampName = std::max(w.lampName, l.name.size());
    w.state = std::max(w.state, l.stateText.size());
  }
  while (w.total() > kColumns && w.name > kMinDisplayName) w.name--;
  while (w.total() > kColumns && w.lampName > kMinLampName) w.lampName--;
  return w;
}

/* Digits are right-aligned, as on a display with a sign cell. */
std::string displayCell(const Display& d, const Widths& w) {
  // The digits are padded on the left so that they end at the closing bracket.
  std::string text = d.text.substr(0, w.text);
  return " " + number(d.ph) + " " + fit(d.name, w.name) + " [" +
         std::string(w.text - text.size(), ' ') + text + "]";
}

std::string lampCell(const Lamp& l, const Widths& w) {
  // '*' marks a lit lamp; the state text is not padded and ends the line.
  return std::string(l.lit ? "*" : " ") + number(l.qp) + " " + fit(l.name, w.lampName) + " " +
         l.stateText;
}

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

std::vector<std::string> panelLines(const Panel& p) {
  Widths w = widthsFor(p);
  std::vector<std::string> lines;
  std::string head;
  if (w.left()) head += fit(" PH  display", w.left());
  if (w.left() && w.right()) head += kGap;
  if (w.right()) head += " QP  lamp";
  lines.push_back(trimRight(head));
  // Displays and lamps share rows side by side; past the end of the shorter list, the left column
  // is filled with blanks and the right one is left empty.
  size_t rows = std::max(p.displays.size(), p.lamps.size());
  for (size_t i = 0; i < rows; i++) {
    std::string line;
    if (w.left()) line += i < p.displays.size() ? displayCell(p.displays[i], w)
                                                : std::string(w.left(), ' ');
    if (w.left() && w.right()) line += kGap;
    if (i < p.lamps.size()) line += lampCell(p.lamps[i], w);
    // Each line is trimmed first and then cut to kColumns.
    lines.push_back(trimRight(line).substr(0, kColumns));
  }
  if (rows == 0) lines.push_back(" (the card has received nothing)");
  if (!p.milestone.empty()) lines.push_back(" module: " + p.milestone);
  if (p.qpsNotKept > 0) {
    lines.push_back(" (" + std::to_string(p.qpsNotKept) +
                    " QP numbers came after the card's memory was full)");
  }
  return lines;
}

std::string progressLine(uint32_t cycle, uint32_t total, const std::string& phase) {
  // Example: cycle 300 of 1200 gives 40 * 300 / 1200 = 10 '#'. Cycles past the total are clamped,
  // and a total of 0 shows a full bar.
  size_t filled = total ? static_cast<size_t>(static_cast<uint64_t>(kBarWidth) *
                                              std::min(cycle, total) / total)
                        : kBarWidth;
  char count[32];
  std::snprintf(count, sizeof count, "] %5lu/%lu  ", static_cast<unsigned long>(cycle),
                static_cast<unsigned long>(total));
  std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + count;
  return trimRight((line + phase).substr(0, kColumns));
}

void LiveView::draw(const std::vector<std::string>& lines) {
  // Output that is too tall shows its first maxLines_ - 1 lines and a line counting the rest, so
  // the view never exceeds maxLines_.
  if (lines.size() <= maxLines_) return put(lines);
  std::vector<std::string> shown(lines.begin(), lines.begin() + (maxLines_ - 1));
  shown.push_back(" ... " + std::to_string(lines.size() - shown.size()) +
                  " more lines (the whole panel follows at the end)");
  put(shown);
}

void LiveView::drawWhole(const std::vector<std::string>& lines) {
  put(lines);
  // With drawn_ reset, the next output starts below the panel instead of overwriting it.
  drawn_ = 0;
}

void LiveView::put(const std::vector<std::string>& lines) {
  std::string text;
  // Moves the cursor up over the lines drawn last time and back to column 0, then rewrites them in
  // place.
  if (drawn_) text += "\033[" + std::to_string(drawn_) + "A\r";
  // Writes at least as many lines as the previous frame and clears each to its end, so a shorter
  // panel leaves no stale text behind.
  size_t n = std::max(lines.size(), drawn_);
  for (size_t i = 0; i < n; i++) text += (i < lines.size() ? lines[i] : "") + "\033[K\n";
  drawn_ = n;
  // One write and one flush per frame, so the view does not flicker line by line.
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

}  // namespace tvxdemo
