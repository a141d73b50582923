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

/* Works the page as a user would and writes each finding as "label: text"
** lines into <pre id="test-result">.  Controls are changed the way the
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
  setIn(reads[0], 'hr-ph', '45', 'input');
  setIn(reads[0], 'hr-offset', '0bc8', 'input');
  setIn(reads[1], 'hr-ph', '10', 'input');
  setIn(reads[1], 'hr-type', 'F', 'change');
  setIn(reads[1], 'hr-size', '100', 'input');
  setIn(reads[1], 'hr-offset', '2B00', 'input');
  $('ini-lines').value.split('\n').forEach(function (l) { if (l) out.push('ini: ' + l); });
  Array.prototype.slice.call(document.querySelectorAll('#pick-warnings li'))
    .forEach(function (li) { out.push('warning: ' + li.textContent); });

  var pre = document.createElement('pre');
  pre.id = 'test-result';
  pre.textContent = out.join('\n');
  document.body.appendChild(pre);
})();
</script>
)JS";

std::string dumpDom(const fs::path& page, const fs::path& work) {
  std::string dom;
  EXPECT_EQ(tvxtest::chromiumDumpDom(page, work, &dom), 0);
  return dom;
}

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

bool hasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : linesOf(text)) {
    if (l == line) return true;
  }
  return false;
}

TEST(ReferencePage, FiltersAndBuildsLinesTheModuleAccepts) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "no browser at " << kChromium;
  fs::path work = freshDir("page");
  std::string page = readAll(fs::path(kDocs) / "reference.html");
  size_t end = page.rfind("</body>");
  ASSERT_NE(end, std::string::npos);
  page.insert(end, kDriver);
  writeAll(work / "page.html", page);

  auto f = findings(dumpDom(work / "page.html", work));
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

  /* What was picked, as INI lines: MACH was ticked twice, so it is out. */
  const std::vector<std::string> kExpected = {
      "[Trainer]",
      "Sets=TR1 NAV",
      "AIRSPEED=1",
      "PLANE_ALTITUDE=scale /2",
      "GEAR_POS_NOSE=0",
      "KOVREL_READ_0=45,2,0BC8",
      "KOVREL_READ_1=10,F100,2B00",
  };
  EXPECT_EQ(f["ini"], kExpected);
  ASSERT_EQ(f["warning"].size(), 1u);
  EXPECT_NE(f["warning"][0].find("PH 10 is driven by AIRSPEED and host read 2"), std::string::npos)
      << f["warning"][0];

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
