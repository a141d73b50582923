/*
** reference_test.cpp: the committed configuration reference, used as a
** cockpit builder uses it.
**
** The page opens in a headless Chromium with a small driver script added
** at its end: the script filters and picks as a user does, through the
** page's own controls and events, and writes what the page then shows
** into the DOM, which Chromium hands back.  The INI lines the page built
** go to the module, run by the emulated host, which must accept every one
** of them.  A second run replays the reference's own examples and
** compares what the emulated card shows with what the reference says.
*/
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/chromium.h"
#include "tests/textkit.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = TVX_BIN_DIR;
const std::string kDocs = TVX_DOCS_DIR;
using tvxtest::kChromium;

using tvxtest::readAll;

void writeAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

using tvxtest::linesOf;

fs::path freshDir(const char* what) {
  static std::atomic<int> counter{0};
  fs::path dir = fs::temp_directory_path() /
                 (std::string("tvx-ref-") + what + "-" + std::to_string(getpid()) + "-" +
                  std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

int exitStatus(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

std::string unescapeHtml(std::string s) {
  const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : kEntities) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) {
      s.replace(at, std::string(from).size(), to);
    }
  }
  return s;
}

/* ---- the page in Chromium ------------------------------------------------- */

/* Works the page as a user would and leaves each finding as a "label: text"
** line in window.testFindings (kReportFindings puts them into the DOM).
** Controls are changed the way the
** browser changes them, followed by the event a user's edit fires. */
const char* const kDriver = R"JS(
<script>
(function () {
  var out = [];
  var $ = function (id) { return document.getElementById(id); };
  function set(id, value, event) {
    var el = $(id);
    el.value = value;
    el.dispatchEvent(new Event(event, { bubbles: true }));
  }
  function visible() {
    return Array.prototype.slice.call(document.querySelectorAll('tr.value'))
      .filter(function (r) { return !r.hidden; });
  }
  function names() { return visible().map(function (r) { return r.dataset.name; }).join(','); }
  function clear() {
    set('f-search', '', 'input'); set('f-name', '', 'input'); set('f-number', '', 'input');
    set('f-group', '', 'change'); set('f-format', '', 'change');
  }
  out.push('rendered: ' + document.body.dataset.rendered);
  out.push('all: ' + visible().length);
  set('f-name', 'altitude', 'input');
  out.push('name: ' + names());
  clear();
  set('f-group', 'MCP', 'change');
  out.push('group: ' + visible().map(function (r) { return r.dataset.groups; }).join(','));
  out.push('group names: ' + names());
  clear();
  set('f-number', 'PH 37', 'input');
  out.push('number PH 37: ' + names());
  set('f-number', 'QP 62', 'input');
  out.push('number QP 62: ' + names());
  set('f-number', '12', 'input');
  out.push('number 12: ' + visible().map(function (r) { return r.dataset.kind + ' ' + r.dataset.name; }).join(','));
  clear();
  set('f-format', '104', 'change');
  out.push('format: ' + visible().map(function (r) { return r.dataset.format; }).join(','));
  set('f-name', 'GEAR', 'input');
  out.push('format and name: ' + names());
  clear();
  set('f-search', 'KOVREL_READ', 'input');
  out.push('search: ' + Array.prototype.slice.call(document.querySelectorAll('table.searchable:not(.values) tbody tr'))
    .filter(function (r) { return !r.hidden; }).map(function (r) { return r.cells[0].textContent; }).join(','));
  clear();
  out.push('count: ' + $('value-count').textContent);

  function pick(name) {
    var box = document.querySelector('tr.value[data-name="' + name + '"] input.pick');
    box.click();
  }
  set('pick-section', 'Trainer', 'input');
  pick('GEAR_POS_NOSE');
  pick('PLANE_ALTITUDE');
  pick('AIRSPEED');
  pick('MACH');
  pick('MACH');
  set('mode-PLANE_ALTITUDE', 'scale', 'change');
  set('scale-PLANE_ALTITUDE', '/2', 'input');
  set('mode-GEAR_POS_NOSE', 'off', 'change');
  ['TR1', 'NAV'].forEach(function (w) { document.querySelector('input.set-word[data-word="' + w + '"]').click(); });
  $('add-read').click();
  $('add-read').click();
  var reads = document.querySelectorAll('.host-read');
  function setIn(row, cls, value, event) {
    var el = row.querySelector('.' + cls);
    el.value = value;
    el.dispatchEvent(new Event(event, { bubbles: true }));
  }
  setIn(reads[0], 'hr-ph', '200', 'input');
  setIn(reads[0], 'hr-offset', '0bc8', 'input');
  setIn(reads[1], 'hr-ph', '10', 'input');
  setIn(reads[1], 'hr-type', 'F', 'change');
  setIn(reads[1], 'hr-size', '100', 'input');
  setIn(reads[1], 'hr-offset', '2B00', 'input');
  $('ini-lines').value.split('\n').forEach(function (l) { if (l) out.push('ini: ' + l); });
  Array.prototype.slice.call(document.querySelectorAll('#pick-warnings li'))
    .forEach(function (li) { out.push('warning: ' + li.textContent); });

  window.testFindings = out;
})();
</script>
)JS";


/* The driver's findings by label; a label that repeats collects its lines. */
std::map<std::string, std::vector<std::string>> findings(const std::string& dom) {
  std::map<std::string, std::vector<std::string>> f;
  size_t start = dom.find("<pre id=\"test-result\">");
  if (start == std::string::npos) return f;
  start = dom.find('>', start) + 1;
  std::string text = unescapeHtml(dom.substr(start, dom.find("</pre>", start) - start));
  for (const std::string& line : linesOf(text)) {
    size_t colon = line.find(": ");
    if (colon != std::string::npos) f[line.substr(0, colon)].push_back(line.substr(colon + 2));
  }
  return f;
}

/* Hands a driver's findings (window.testFindings, "label: text" lines) to
** the top document, which Chromium dumps: the page may run in a frame. */
const char* const kReportFindings = R"JS(
<script>
(function () {
  var top = window.frameElement ? window.parent.document : document;
  var pre = top.createElement('pre');
  pre.id = 'test-result';
  pre.textContent = (window.testFindings || []).join('\n');
  top.body.appendChild(pre);
})();
</script>
)JS";

/* The committed page with a driver script added at its end. */
std::string pageWithDriver(const std::string& driver) {
  std::string page = readAll(fs::path(kDocs) / "reference.html");
  size_t end = page.rfind("</body>");
  EXPECT_NE(end, std::string::npos);
  if (end != std::string::npos) page.insert(end, driver + kReportFindings);
  return page;
}

/* The page with a driver, as Chromium leaves it; the driver's findings by
** label. */
std::map<std::string, std::vector<std::string>> drivePage(const fs::path& work, const std::string& driver) {
  writeAll(work / "page.html", pageWithDriver(driver));
  std::string dom;
  EXPECT_EQ(tvxtest::chromiumDumpDom(work / "page.html", work, &dom), 0);
  return findings(dom);
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

struct HostRun {
  int status = -1;
  std::string report;
  std::string log;
};

/* The emulated host with a configuration and a scenario; the log comes from
** the run folder. */
HostRun runHost(const fs::path& dir, const std::string& config, const std::string& scenario) {
  writeAll(dir / "config.cfg", config);
  writeAll(dir / "scenario.txt", scenario);
  std::string command = "'" + kBin + "/tarvex-host' --dir '" + (dir / "run").string() + "' --config '" +
                        (dir / "config.cfg").string() + "' '" + (dir / "scenario.txt").string() +
                        "' >'" + (dir / "report.txt").string() + "' 2>&1";
  HostRun r;
  r.status = exitStatus(std::system(command.c_str()));
  r.report = readAll(dir / "report.txt");
  r.log = readAll(dir / "run" / "TARVEX5.log");
  return r;
}

struct CheckRun {
  int status = -1;
  std::string report;
};

/* The configuration check on these lines, for an aircraft title. */
CheckRun runCheck(const fs::path& dir, const std::vector<std::string>& lines, const std::string& title) {
  std::string config;
  for (const std::string& line : lines) config += line + "\r\n";
  writeAll(dir / "check.cfg", config);
  std::string command = "'" + kBin + "/tarvex-check' '" + (dir / "check.cfg").string() + "' '" + title +
                        "' >'" + (dir / "check.txt").string() + "' 2>&1";
  CheckRun r;
  r.status = exitStatus(std::system(command.c_str()));
  r.report = config + "----\n" + readAll(dir / "check.txt");
  return r;
}

bool hasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : linesOf(text)) {
    if (l == line) return true;
  }
  return false;
}

TEST(ReferencePage, FiltersAndBuildsLinesTheModuleAccepts) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "no browser at " << kChromium;
  fs::path work = freshDir("page");
  auto f = drivePage(work, kDriver);
  ASSERT_EQ(f["rendered"], std::vector<std::string>{"yes"}) << "the page's script did not run";
  int all = std::stoi(f["all"].at(0));
  EXPECT_EQ(f["count"].at(0), std::to_string(all) + " of " + std::to_string(all) + " values shown");

  /* A name filter matches parts of names in any letter case. */
  std::vector<std::string> byName = split(f["name"].at(0), ',');
  EXPECT_GE(byName.size(), 3u);
  for (const std::string& n : byName) EXPECT_NE(n.find("ALTITUDE"), std::string::npos) << n;
  std::set<std::string> nameSet(byName.begin(), byName.end());
  EXPECT_TRUE(nameSet.count("PLANE_ALTITUDE"));
  EXPECT_TRUE(nameSet.count("GROUND_ALTITUDE"));

  /* A group keeps exactly the values that word turns on. */
  for (const std::string& groups : split(f["group"].at(0), ',')) {
    std::vector<std::string> words = split(groups, ' ');
    EXPECT_NE(std::find(words.begin(), words.end(), "MCP"), words.end()) << groups;
  }
  std::set<std::string> mcp;
  for (const std::string& n : split(f["group names"].at(0), ',')) mcp.insert(n);
  EXPECT_TRUE(mcp.count("AUTOPILOT_HEADING_LOCK_DIR"));
  EXPECT_FALSE(mcp.count("AIRSPEED"));

  /* Numbers: with the kind, or any kind. */
  EXPECT_EQ(f["number PH 37"].at(0), "PLANE_ALTITUDE");
  EXPECT_EQ(f["number QP 62"].at(0), "ADF_500_HZ_TUNABLE");
  std::vector<std::string> twelve = split(f["number 12"].at(0), ',');
  std::set<std::string> twelveSet(twelve.begin(), twelve.end());
  EXPECT_TRUE(twelveSet.count("PH PLANE_HEADING_DEGREES_MAGNETIC"));
  EXPECT_TRUE(twelveSet.count("QP AIRCRAFT_ON_GROUND"));
  EXPECT_EQ(twelve.size(), twelveSet.size());

  /* Formats, alone and with a name. */
  for (const std::string& fmt : split(f["format"].at(0), ',')) EXPECT_EQ(fmt, "104");
  EXPECT_GT(split(f["format"].at(0), ',').size(), 50u);
  EXPECT_EQ(f["format and name"].size(), 1u);
  EXPECT_EQ(f["format and name"].at(0), "");   /* the gear is format 102 */

  /* The search reaches the other tables. */
  EXPECT_EQ(f["search"].at(0), "KOVREL_READ_0 … KOVREL_READ_63");

  /* What was picked, as INI lines: MACH was ticked twice, so it is out,
  ** and the second host read would share PH 10 with AIRSPEED. */
  const std::vector<std::string> kExpected = {
      "[Trainer]",
      "Sets=TR1 NAV",
      "AIRSPEED=1",
      "PLANE_ALTITUDE=scale /2",
      "GEAR_POS_NOSE=0",
      "KOVREL_READ_0=200,2,0BC8",
  };
  EXPECT_EQ(f["ini"], kExpected);
  ASSERT_EQ(f["warning"].size(), 1u);
  EXPECT_NE(f["warning"][0].find("Host read 2: not written: PH 10 already shows AIRSPEED"), std::string::npos)
      << f["warning"][0];
  CheckRun check = runCheck(work, f["ini"], "Trainer 172");
  EXPECT_EQ(check.status, 0) << check.report;

  /* The module takes every line: each key is echoed, and the values reach
  ** the card (PLANE_ALTITUDE with its scale in place of its factor). */
  std::string config;
  for (const std::string& line : f["ini"]) config += line + "\r\n";
  HostRun run = runHost(work, config,
                        "title Trainer 172\nsim AIRSPEED 123\nsim PLANE_ALTITUDE 1500\n"
                        "start\ncycle 3\nstop\n");
  ASSERT_EQ(run.status, 0) << run.report;
  EXPECT_TRUE(hasLine(run.log, "CFG: Processing section [Trainer]")) << run.log;
  EXPECT_TRUE(hasLine(run.log, "CFG: Sets=TR1 NAV ")) << run.log;
  for (size_t i = 2; i < kExpected.size(); i++) {
    EXPECT_TRUE(hasLine(run.log, "CFG: " + kExpected[i])) << kExpected[i] << "\n" << run.log;
  }
  EXPECT_NE(run.report.find("  037  "), std::string::npos) << run.report;
  EXPECT_NE(run.report.find("00750  [0750]"), std::string::npos) << run.report;
}

/* ---- the layout, at a desktop's and a phone's size ----------------------- */

/* Measures what a reader sees: boxes are "left top right bottom" in the
** viewport's pixels.  It reaches the Notes column as a reader does (by
** scrolling it into view), ticks a row in the middle of the PH table, opens
** the builder if it is folded, and then folds it away. */
const char* const kLayoutDriver = R"JS(
<script>
(function () {
  var out = [];
  var $ = function (id) { return document.getElementById(id); };
  function box(el) {
    var r = el.getBoundingClientRect();
    return [r.left, r.top, r.right, r.bottom].map(Math.round).join(' ');
  }
  var root = document.documentElement, header = document.querySelector('header');
  var table = document.querySelector('table.values');
  out.push('viewport: ' + window.innerWidth + ' ' + window.innerHeight);
  out.push('header position: ' + getComputedStyle(header).position);
  out.push('header: ' + box(header));
  table.scrollIntoView({ block: 'start' });
  out.push('builder: ' + box($('builder')));
  out.push('table: ' + box(table));
  out.push('table widths: ' + Array.prototype.slice.call(document.querySelectorAll('table.values'))
    .map(function (t) { return t.scrollWidth - t.clientWidth; }).join(' '));
  out.push('notes head: ' + table.querySelector('thead th:last-child').textContent);
  var row = document.querySelector('tr.value[data-name="PLANE_ALTITUDE"]');
  row.scrollIntoView({ block: 'center' });
  var notes = row.cells[row.cells.length - 1];
  notes.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  out.push('notes: ' + box(notes));
  out.push('header by the notes: ' + box(header));
  out.push('builder by the notes: ' + box($('builder')));
  out.push('page width: ' + root.scrollWidth);

  row.querySelector('input.pick').click();
  out.push('ticked row: ' + box(row));
  out.push('bar: ' + box($('builder-toggle')));
  out.push('bar text: ' + $('builder-toggle').textContent);
  if (!$('builder').classList.contains('open')) $('builder-toggle').click();
  $('ini-lines').scrollIntoView({ block: 'nearest' });
  out.push('lines: ' + box($('ini-lines')));
  out.push('row by the lines: ' + box(row));
  out.push('lines text: ' + $('ini-lines').value.split('\n').join(' | '));

  $('builder-toggle').click();
  out.push('folded builder: ' + box($('builder')));
  out.push('folded lines shown: ' + ($('ini-lines').getClientRects().length > 0));
  out.push('folded table: ' + box(table));
  out.push('folded bar: ' + box($('builder-toggle')));

  window.testFindings = out;
})();
</script>
)JS";

/* Headless Chromium keeps its window at least 500 pixels wide and takes
** its own frame off the height, so the page runs in a frame of exactly the
** viewport's size; a frame's width is what the page's media queries see. */
std::map<std::string, std::vector<std::string>> drivePageSized(const fs::path& work, const std::string& driver,
                                                               int width, int height) {
  std::string quoted;
  for (char c : pageWithDriver(driver)) {
    if (c == '&') quoted += "&amp;";
    else if (c == '"') quoted += "&quot;";
    else quoted += c;
  }
  writeAll(work / "frame.html", "<!DOCTYPE html><html><body style=\"margin:0\"><iframe style=\"border:0\" width=\"" +
                                    std::to_string(width) + "\" height=\"" + std::to_string(height) +
                                    "\" srcdoc=\"" + quoted + "\"></iframe></body></html>");
  std::string dom;
  EXPECT_EQ(tvxtest::chromiumDumpDom(work / "frame.html", work, &dom,
                                     std::to_string(width + 100) + "," + std::to_string(height + 300)),
            0);
  return findings(dom);
}

struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
};

Box boxOf(const std::map<std::string, std::vector<std::string>>& f, const std::string& label) {
  Box b;
  auto it = f.find(label);
  if (it == f.end() || it->second.empty()) {
    ADD_FAILURE() << "no box for " << label;
    return b;
  }
  std::istringstream in(it->second[0]);
  in >> b.left >> b.top >> b.right >> b.bottom;
  return b;
}

bool overlaps(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool inViewport(const Box& b, int width, int height) {
  return b.left >= 0 && b.top >= 0 && b.right <= width && b.bottom <= height && b.right > b.left &&
         b.bottom > b.top;
}

std::string shown(const Box& b) {
  return std::to_string(static_cast<int>(b.left)) + " " + std::to_string(static_cast<int>(b.top)) + " " +
         std::to_string(static_cast<int>(b.right)) + " " + std::to_string(static_cast<int>(b.bottom));
}

TEST(ReferencePage, LayoutLeavesTheTablesReadableAndThePicksInReach) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "no browser at " << kChromium;
  struct Size {
    int width, height;
    bool narrow;
  };
  for (const Size& size : {Size{1280, 900, false}, Size{390, 844, true}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    fs::path work = freshDir("layout");
    auto f = drivePageSized(work, kLayoutDriver, size.width, size.height);
    ASSERT_EQ(f["viewport"], std::vector<std::string>{std::to_string(size.width) + " " +
                                                      std::to_string(size.height)});
    Box builder = boxOf(f, "builder"), table = boxOf(f, "table"), notes = boxOf(f, "notes");
    Box bar = boxOf(f, "bar"), lines = boxOf(f, "lines");

    /* A row's Notes cell, scrolled to, lies in the viewport, clear of the
    ** builder and the header; the page itself never needs a sideways
    ** scroll (a table too wide for its column scrolls on its own). */
    EXPECT_EQ(f["notes head"].at(0), "Notes");
    EXPECT_TRUE(inViewport(notes, size.width, size.height)) << shown(notes);
    EXPECT_FALSE(overlaps(notes, boxOf(f, "builder by the notes"))) << shown(notes);
    EXPECT_FALSE(overlaps(notes, boxOf(f, "header by the notes"))) << shown(notes);
    EXPECT_LE(std::stoi(f["page width"].at(0)), size.width);

    /* A ticked row's lines: the builder's bar is in view and counts them,
    ** and opening it shows them. */
    EXPECT_TRUE(inViewport(bar, size.width, size.height)) << shown(bar);
    EXPECT_NE(f["bar text"].at(0).find("1 line"), std::string::npos) << f["bar text"].at(0);
    EXPECT_TRUE(inViewport(lines, size.width, size.height)) << shown(lines);
    EXPECT_NE(f["lines text"].at(0).find("PLANE_ALTITUDE=1"), std::string::npos) << f["lines text"].at(0);

    /* Folded, only the bar is left, and it stays in view. */
    EXPECT_EQ(f["folded lines shown"].at(0), "false");
    EXPECT_TRUE(inViewport(boxOf(f, "folded bar"), size.width, size.height));

    Box header = boxOf(f, "header");
    if (!size.narrow) {
      /* Side by side: the builder has a column of its own beside the table,
      ** and folding it gives the table the room. */
      EXPECT_LE(table.right, builder.left) << shown(table) << " / " << shown(builder);
      /* ... and every value table fits it: nothing to scroll sideways. */
      for (const std::string& hidden : split(f["table widths"].at(0), ' ')) EXPECT_EQ(hidden, "0");
      EXPECT_FALSE(overlaps(table, builder));
      EXPECT_TRUE(inViewport(boxOf(f, "row by the lines"), size.width, size.height));
      EXPECT_GT(boxOf(f, "folded table").right, table.right + 100);
      EXPECT_LE(boxOf(f, "folded builder").right - boxOf(f, "folded builder").left, 240);
    } else {
      /* The header scrolls away and is short; the builder is a bar along
      ** the bottom edge that opens over the page. */
      EXPECT_NE(f["header position"].at(0), "sticky");
      EXPECT_NE(f["header position"].at(0), "fixed");
      EXPECT_LE(header.bottom - header.top, size.height / 4) << shown(header);
      EXPECT_GE(bar.bottom, size.height - 2) << shown(bar);
      EXPECT_LE(bar.bottom - bar.top, 48) << shown(bar);
    }
  }
}

/* ---- the builder's lines, each set through the check ---------------------- */

/* The helpers a case's steps use: they work the builder's controls as a
** user does.  Each case starts over with the page's own button. */
const char* const kBuilderHelpers = R"JS(
<script>
(function () {
  var out = [];
  var $ = function (id) { return document.getElementById(id); };
  var label = '';
  function set(id, value, event) {
    var el = $(id);
    el.value = value;
    el.dispatchEvent(new Event(event, { bubbles: true }));
  }
  function setIn(row, cls, value, event) {
    var el = row.querySelector('.' + cls);
    el.value = value;
    el.dispatchEvent(new Event(event, { bubbles: true }));
  }
  function section(name) { set('pick-section', name, 'input'); }
  function pick(name) { document.querySelector('tr.value[data-name="' + name + '"] input.pick').click(); }
  function mode(name, m) { set('mode-' + name, m, 'change'); }
  function scale(name, text) { set('scale-' + name, text, 'input'); }
  function scaled(name, text) { pick(name); mode(name, 'scale'); scale(name, text); }
  function word(w) { document.querySelector('input.set-word[data-word="' + w + '"]').click(); }
  function read(ph, type, size, signed, offset) {
    $('add-read').click();
    var all = document.querySelectorAll('.host-read'), row = all[all.length - 1];
    setIn(row, 'hr-ph', ph, 'input');
    setIn(row, 'hr-type', type, 'change');
    setIn(row, 'hr-size', size, 'input');
    if (signed) row.querySelector('.hr-signed').click();
    setIn(row, 'hr-offset', offset, 'input');
  }
  /* second: the button, the axis 1..7 or the axis letter, as the key needs */
  function input(key, joystick, second, when) {
    set('in-key', key, 'change');
    set('in-joystick', joystick, 'input');
    if (!$('in-button-box').hidden) { set('in-button', second, 'input'); set('in-mode', when || '0', 'change'); }
    else if (!$('in-axis-box').hidden) set('in-axis', second, 'input');
    else set('in-letter', second, 'change');
    $('add-input').click();
    if ($('input-message').textContent) out.push('note ' + label + ': ' + $('input-message').textContent);
  }
  function run(name, steps) {
    label = name;
    $('clear-all').click();
    steps();
    $('ini-lines').value.split('\n').forEach(function (l) { if (l) out.push('ini ' + name + ': ' + l); });
    Array.prototype.slice.call(document.querySelectorAll('#pick-warnings li'))
      .forEach(function (li) { out.push('note ' + name + ': ' + li.textContent); });
  }
CASES
  window.testFindings = out;
})();
</script>
)JS";

struct BuilderCase {
  const char* label;
  const char* title;                /* the aircraft title the check is given */
  const char* steps;                /* JavaScript, with the helpers above */
  std::vector<std::string> lines;   /* exactly what the builder writes */
  std::vector<std::string> notes;   /* each part of one of the page's notes or messages */
};

const BuilderCase kBuilderCases[] = {
    {"scaled-display", "Trainer 172",
     "section('Trainer'); scaled('PLANE_ALTITUDE', ' 100 , 0 , 400 '); scaled('AIRSPEED', '*3, /2');",
     {"[Trainer]", "AIRSPEED=scale *3,/2", "PLANE_ALTITUDE=scale 100,0,400"}, {}},
    {"unusable-scales", "Trainer 172",
     "pick('GROUND_ALTITUDE'); scaled('AIRSPEED', ''); scaled('MACH', '*0'); "
     "scaled('VERTICAL_SPEED', '100,400,0'); scaled('PLANE_ALTITUDE', '*2,*3'); "
     "scaled('PLANE_HEADING_DEGREES_MAGNETIC', 'x'); scaled('COM_FREQUENCY', '*99999999999');",
     {"[All]", "GROUND_ALTITUDE=1"},
     {"AIRSPEED: not written until its scale is complete: the scale needs a number",
      "MACH: not written until its scale is complete: a factor or divisor is a whole number from 1",
      "VERTICAL_SPEED: not written until its scale is complete: a range needs 1 step or more and its low bound below",
      "PLANE_ALTITUDE: not written until its scale is complete: give one factor (*) and one divisor (/)",
      "PLANE_HEADING_DEGREES_MAGNETIC: not written until its scale is complete: write *2",
      "COM_FREQUENCY: not written until its scale is complete: a factor or divisor"}},
    {"lamp-scaled", "Trainer 172", "scaled('AIRCRAFT_ON_GROUND', '*2');", {"[All]", "AIRCRAFT_ON_GROUND=1"},
     {"AIRCRAFT_ON_GROUND is a lamp (QP 12): a lamp cannot be scaled"}},
    {"button-actions", "Trainer 172",
     "input('RESEND', '1', '5', '1'); input('MCP_SPDBTN', '1', '5', '2'); input('MCP_SPDBTN', '1', '5', '0'); "
     "input('MCP_ALTBTN', '16', '3'); input('MCP_ALTBTN', '2', '32'); input('MCP_ALTBTN', '2', 'x'); "
     "input('MCP_ALTBTN', '0', '0', '0'); input('MCP_ALTBTN', '0', '0', '1'); "
     "input('MCP_HDGBTN', '15', '31', '2'); input('MCP_HDGBTN', '2', '24');",
     {"[All]", "RESEND=37,1", "MCP_SPDBTN=37", "MCP_ALTBTN=0,1", "MCP_HDGBTN=88"},
     {"Not added: joystick 1 button 5 on release already drives RESEND", "Joystick: type a number from 0 to 15",
      "Button: type a number from 0 to 31", "Joystick 0 button 0 cannot act when pressed",
      "Replaced the earlier line of MCP_HDGBTN"}},
    {"axis-events", "Trainer 172",
     "input('HEADING_BUG_SET', '0', 'P'); input('FLAPS_SET', '1', 'Y'); input('AP_SPD_VAR_SET', '1', 'Y'); "
     "input('AP_SPD_VAR_SET', '', 'X'); input('AP_SPD_VAR_SET', '15', 'V');",
     {"[All]", "HEADING_BUG_SET=P0", "FLAPS_SET=Y1", "AP_SPD_VAR_SET=V15"},
     {"Not added: joystick 1 axis Y already drives FLAPS_SET", "Joystick: type a number from 0 to 15"}},
    {"axis-actions", "Trainer 172",
     "input('MCP_IAS_VAR', '1', '2'); input('MCP_HDG_VAR', '1', '2'); input('MCP_HDG_VAR', '1', '8'); "
     "input('MCP_HDG_VAR', '1', '7'); input('HEADING_BUG_SET', '1', 'P');",
     {"[All]", "MCP_IAS_VAR=1,2", "MCP_HDG_VAR=1,7"},
     {"Not added: joystick 1 axis Y already drives MCP_IAS_VAR", "Axis: type a number from 1 to 7",
      "Not added: joystick 1 hat already drives MCP_HDG_VAR"}},
    {"host-reads", "Trainer 172",
     "pick('AIRSPEED'); read('200', 'int', '2', false, '0bc8'); read('201', 'int', '2', true, 'BC8'); "
     "read('202', 'D', '100', false, '2B00'); read('10', 'F', '', false, '2B00'); "
     "read('256', 'int', '2', false, '1'); read('203', 'int', '5', false, '1'); "
     "read('203', 'int', '1', false, '12345');",
     {"[All]", "AIRSPEED=1", "KOVREL_READ_0=200,2,0BC8", "KOVREL_READ_1=201,-2,0BC8",
      "KOVREL_READ_2=202,D100,2B00"},
     {"Host read 4: not written: PH 10 already shows AIRSPEED", "Host read 5: the PH number must be 0 to 255",
      "Host read 6: an integer is 1 to 4 bytes", "Host read 7: the offset must be 1 to 4 hexadecimal digits"}},
    {"sets-words", "Trainer 172",
     "word('TR1'); word('NAV'); word('1JET'); word('2PROP'); pick('ENGINE1_N1_RPM'); pick('ENGINE1_RPM'); "
     "mode('ENGINE1_RPM', 'off'); pick('ENGINE1_N2_RPM');",
     {"[All]", "Sets=TR1 NAV 2PROP", "ENGINE1_N1_RPM=1", "ENGINE1_RPM=0"},
     {"ENGINE1_N2_RPM: not written: PH 101 already shows ENGINE1_CHT (Sets word 2PROP)"}},
    {"sets-all", "Trainer 172",
     "section('Trainer]'); word('NAV'); word('ALL'); pick('ENGINE1_N1_RPM'); read('100', 'int', '2', false, '1');",
     {"[All]", "Sets=ALL", "ENGINE1_N1_RPM=1"},
     {"A section name cannot hold", "Host read 1: not written: PH 100 already shows ENGINE1_N1_RPM (Sets word ALL)"}},
    {"own-keys-on-one-number", "Trainer 172", "word('CP'); pick('ENGINE1_N1_RPM'); pick('ENGINE1_RPM');",
     {"[All]", "Sets=CP", "ENGINE1_N1_RPM=1"},
     {"ENGINE1_RPM: not written: PH 100 already shows ENGINE1_N1_RPM: keep one of the two"}},
};

TEST(ReferencePage, BuilderWritesOnlyLinesTheCheckPasses) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "no browser at " << kChromium;
  std::string cases;
  for (const BuilderCase& c : kBuilderCases) {
    cases += std::string("  run('") + c.label + "', function () { " + c.steps + " });\n";
  }
  std::string driver = kBuilderHelpers;
  driver.replace(driver.find("CASES\n"), 6, cases);
  fs::path work = freshDir("builder");
  auto f = drivePage(work, driver);
  for (const BuilderCase& c : kBuilderCases) {
    SCOPED_TRACE(c.label);
    const std::vector<std::string>& lines = f[std::string("ini ") + c.label];
    const std::vector<std::string>& notes = f[std::string("note ") + c.label];
    EXPECT_EQ(lines, c.lines);
    std::string allNotes;
    for (const std::string& n : notes) allNotes += n + "\n";
    for (const std::string& part : c.notes) EXPECT_NE(allNotes.find(part), std::string::npos) << part << "\n" << allNotes;
    if (c.notes.empty()) {
      EXPECT_EQ(allNotes, "");
    }
    CheckRun check = runCheck(work, lines, c.title);
    EXPECT_EQ(check.status, 0) << check.report;
  }
}

/* Every value with a number picked at once, under Sets words that put
** other values on shared numbers: what the builder writes the check finds
** clean, and each value it leaves out would, added, be a second source on
** a number. */
TEST(ReferencePage, BuilderLeavesOutExactlyTheSecondSources) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "no browser at " << kChromium;
  std::string driver = kBuilderHelpers;
  driver.replace(driver.find("CASES\n"), 6, R"JS(
  [['ALL'], ['NAV', '2PROP'], []].forEach(function (words) {
    run('every/' + (words.join('+') || 'TR1'), function () {
      words.forEach(word);
      Array.prototype.slice.call(document.querySelectorAll('tr.value[data-key="yes"]'))
        .filter(function (r) { return r.dataset.number; })
        .forEach(function (r) { pick(r.dataset.name); });
    });
  });
)JS");
  fs::path work = freshDir("every");
  auto f = drivePage(work, driver);
  for (const char* sets : {"ALL", "NAV+2PROP", "TR1"}) {
    SCOPED_TRACE(sets);
    const std::vector<std::string>& lines = f[std::string("ini every/") + sets];
    EXPECT_GT(lines.size(), 200u);
    CheckRun check = runCheck(work, lines, "T");
    EXPECT_EQ(check.status, 0) << check.report;
    int refused = 0;
    for (const std::string& note : f[std::string("note every/") + sets]) {
      size_t at = note.find(": not written: ");
      if (at == std::string::npos) continue;
      refused++;
      std::vector<std::string> forced = lines;
      forced.push_back(note.substr(0, at) + "=1");
      check = runCheck(work, forced, "T");
      EXPECT_EQ(check.status, 1) << check.report;
      EXPECT_NE(check.report.find("\nConflicts\n  warning "), std::string::npos) << check.report;
    }
    RecordProperty(std::string("refused ") + sets, refused);
  }
}

/* ---- the examples, replayed ---------------------------------------------- */

struct Claim {
  std::string name;
  std::string input;   /* the scenario line */
  int ph;
  std::string digits;  /* as the card shows them, with the sign of a signed format */
  unsigned word;
};

/* PH rows of reference.md whose example is one plain `sim` line and whose
** display shows digits and a word, without a gate, a substitute host word
** or a value the module computes. */
std::vector<Claim> replayableClaims(const std::string& markdown) {
  static const std::regex kRow(
      R"(^\| `([A-Z0-9_]+)` \| PH (\d+) \| \[(\d+)\][^|]*\|[^|]*\|[^|]*\|([^|]*)\| `(sim [A-Z0-9_]+ [-0-9.]+)` → (-?)(\d{4}) \(word (0x[0-9A-F]{4}|\d+)[^)]*\) \|([^|]*)\|$)");
  std::vector<Claim> claims;
  std::map<int, int> perNumber;
  for (const std::string& line : linesOf(markdown)) {
    std::smatch m;
    if (!std::regex_match(line, m, kRow)) continue;
    std::string conversion = m[4], notes = m[9];
    if (conversion.find("taken from host word") != std::string::npos) continue;
    if (notes.find("blank digits while") != std::string::npos) continue;
    if (notes.find("computed") != std::string::npos) continue;
    Claim c;
    c.name = m[1];
    c.ph = std::stoi(m[2]);
    c.input = m[5];
    /* The signed formats give a display a place for the sign. */
    int format = std::stoi(m[3]);
    c.digits = format == 5 || format == 19 ? (m[6].length() ? "-" : " ") + m[7].str() : m[7].str();
    c.word = static_cast<unsigned>(std::stoul(m[8], nullptr, 0));
    claims.push_back(c);
    perNumber[c.ph]++;
  }
  /* A number two rows share shows whichever was sent last. */
  std::vector<Claim> unique;
  for (const Claim& c : claims) {
    if (perNumber[c.ph] == 1) unique.push_back(c);
  }
  return unique;
}

TEST(ReferenceExamples, ShowOnTheEmulatedCardAsWritten) {
  std::vector<Claim> claims = replayableClaims(readAll(fs::path(kDocs) / "reference.md"));
  ASSERT_GE(claims.size(), 40u);
  RecordProperty("replayed", static_cast<int>(claims.size()));
  /* Only these values: no group, so no other value shares their numbers. */
  std::string config = "[Default]\r\nSets=NONE\r\n";
  std::string scenario = "title Reference examples\n";
  for (const Claim& c : claims) {
    config += c.name + "=1\r\n";
    scenario += c.input + "\n";
  }
  scenario += "start\ncycle 40\nstop\n";
  fs::path work = freshDir("examples");
  HostRun run = runHost(work, config, scenario);
  ASSERT_EQ(run.status, 0) << run.report;
  for (const Claim& c : claims) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%05u  [%s]", c.word, c.digits.c_str());
    char head[16];
    std::snprintf(head, sizeof head, "  %03d  ", c.ph);
    std::string line;
    for (const std::string& l : linesOf(run.report)) {
      if (l.rfind(head, 0) == 0) line = l;
    }
    EXPECT_NE(line.find(expected), std::string::npos)
        << c.input << " should show " << expected << " on PH " << c.ph << ", the card has: " << line;
  }
}

}  // namespace
