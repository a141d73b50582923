/*
** html.cpp: the panel report page (see html.h).
**
** The C++ side only writes the data as JSON into the page; the drawing is
** the page's own script below, so that what the data attributes report is
** what the browser drew.
*/
#include "emu/demo/html.h"

#include <cmath>
#include <cstdio>

#include "tools/html.h"

namespace tvxdemo {
namespace {

// The head carries every style the script's drawing relies on: the seg and on classes of digit
// segments, the on, middle and off looks of lamps and timeline bars, and the trace, axis, zero and
// phase lines of plots. A class renamed in the script but not here leaves that part unstyled.
const char* const kPageHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Tarvex panel report</title>
<style>
body { background: #1b1d20; color: #d8d8d8; margin: 24px 32px;
       font: 14px/1.4 "DejaVu Sans", Verdana, sans-serif; }
h1 { font-size: 22px; margin: 0 0 4px; color: #f0f0f0; }
h2 { font-size: 13px; letter-spacing: .12em; text-transform: uppercase; color: #9ab;
     border-bottom: 1px solid #3a3d42; padding-bottom: 4px; margin: 22px 0 12px; }
#meta { color: #9a9f9a; font-size: 13px; margin: 0; }
#meta b { color: #cfd4cf; font-weight: normal; }
noscript table { border-collapse: collapse; margin-bottom: 12px; }
noscript td, noscript th { padding: 2px 12px 2px 0; text-align: left;
                           font: 12px "DejaVu Sans Mono", monospace; }
.notice { color: #ffb000; }
#displays { display: flex; flex-wrap: wrap; gap: 12px; }
.display { background: #0a0a0a; border: 1px solid #34373c; border-radius: 6px;
           padding: 8px 10px 6px; width: 176px; }
.display svg { display: block; margin: 0 auto; }
.seg { fill: #2b1412; }
.seg.on { fill: #ff4026; }
.display .label { font: 11px "DejaVu Sans Mono", monospace; color: #b8bcc2;
                  margin-top: 5px; overflow-wrap: break-word; }
.display .label span { color: #6d737a; margin-right: 6px; }
.display .units { font-size: 10px; color: #7d838a; margin-top: 2px; }
#lamps { display: flex; flex-wrap: wrap; gap: 8px 14px; }
.lamp { display: flex; align-items: center; gap: 8px; width: 330px;
        font: 12px "DejaVu Sans Mono", monospace; color: #b8bcc2; }
.lamp svg { flex: none; }
.lamp circle { stroke: #4a4d52; stroke-width: 1.5; }
.lamp circle.on { fill: #3df05a; stroke: #9dffad; }
.lamp circle.middle { fill: #ffb000; stroke: #ffd77a; }
.lamp circle.off { fill: #1e2022; }
.lamp .qp { color: #6d737a; }
.lamp .state { margin-left: auto; color: #e8e8e8; }
#phases { font-size: 12px; color: #8a9096; margin-bottom: 8px; max-width: 1216px; }
#plots { display: flex; flex-wrap: wrap; gap: 12px; max-width: 1220px; }
.plot, .timeline { background: #111315; border: 1px solid #34373c; border-radius: 6px;
                   display: block; }
.timeline { margin-top: 12px; }
.timeline rect.on { fill: #3df05a; }
.timeline rect.middle { fill: #ffb000; }
.timeline .row-line { stroke: #24272b; }
.timeline .phase { stroke: #2e3236; stroke-dasharray: 3 3; }
.timeline text { fill: #b8bcc2; font: 11px "DejaVu Sans Mono", monospace; }
.timeline text.title { fill: #d8d8d8; font: 13px "DejaVu Sans", sans-serif; }
.plot .trace { fill: none; stroke: #5ec8ff; stroke-width: 1.6; }
.plot .axis, .plot .zero { stroke: #44484e; stroke-width: 1; }
.plot .phase { stroke: #2e3236; stroke-dasharray: 3 3; }
.plot text { fill: #8a9096; font: 11px "DejaVu Sans Mono", monospace; }
.plot text.title { fill: #d8d8d8; font: 13px "DejaVu Sans", sans-serif; }
</style>
</head>
<body>
<h1>Tarvex panel report</h1>
)";

/* After the title: the page without its script, then the script's own
** parts. */
const char* const kPageBody = R"(<p id="meta"></p>
<h2>Displays (PH numbers)</h2>
<div id="displays"></div>
<h2>Lamps (QP numbers)</h2>
<div id="lamps"></div>
<h2>Over the run</h2>
<div id="phases"></div>
<div id="plots"></div>
<div id="timeline"></div>
<script id="report-data" type="application/json">)";

// Closes the data element that the end of kPageBody opened. The script then parses that JSON and
// draws the meta line, displays, lamps, one plot per series and the timeline, and finally marks
// the body data-rendered="yes". Each drawing writes data attributes read back from what it drew:
// data-shown decodes lit segments into characters, data-points and data-last come from polyline
// points, and data-bars and data-first-lit from timeline rects. A plot whose values are all null
// scales to 0..1, and a flat one is widened by 1 each way.
const char* const kPageScript = R"(</script>
<script>
(function () {
  'use strict';
  var data = JSON.parse(document.getElementById('report-data').textContent);
  var NS = 'http://www.w3.org/2000/svg';

  function svg(name, attrs, parent) {
    var e = document.createElementNS(NS, name);
    for (var k in attrs) e.setAttribute(k, attrs[k]);
    if (parent) parent.appendChild(e);
    return e;
  }
  function tag(name, cls, parent, text) {
    var e = document.createElement(name);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    if (parent) parent.appendChild(e);
    return e;
  }
  function pad3(n) { return ('00' + n).slice(-3); }
  /* Variable names are long words: a line may break after an underscore,
  ** never inside a word. */
  function breakable(text, parent) {
    text.split('_').forEach(function (part, i, all) {
      var last = i + 1 === all.length;
      parent.appendChild(document.createTextNode(part + (last ? '' : '_')));
      if (!last) tag('wbr', '', parent);
    });
  }

  /* Seven segments a..g are bits 0..6. */
  var GLYPHS = { '0': 63, '1': 6, '2': 91, '3': 79, '4': 102, '5': 109, '6': 125,
    '7': 7, '8': 127, '9': 111, '-': 64, ' ': 0, '?': 83, 'A': 119, 'B': 124,
    'C': 57, 'D': 94, 'E': 121, 'F': 113, 'H': 118, 'L': 56, 'P': 115, 'U': 62,
    'N': 84, 'R': 80, 'T': 120, 'Y': 110 };
  var FROM_MASK = {};
  for (var g in GLYPHS) FROM_MASK[GLYPHS[g]] = g;

  var W = 26, H = 46, T = 5, PITCH = 34;
  function hseg(cx, cy, len) {
    var h = T / 2, a = cx - len / 2, b = cx + len / 2;
    return [[a, cy], [a + h, cy - h], [b - h, cy - h], [b, cy], [b - h, cy + h], [a + h, cy + h]];
  }
  function vseg(cx, cy, len) {
    var h = T / 2, a = cy - len / 2, b = cy + len / 2;
    return [[cx, a], [cx + h, a + h], [cx + h, b - h], [cx, b], [cx - h, b - h], [cx - h, a + h]];
  }
  var HL = W - T - 2, VL = H / 2 - T / 2 - 2;
  var SEGMENTS = [
    hseg(W / 2, T / 2, HL), vseg(W - T / 2, H / 4 + T / 4, VL), vseg(W - T / 2, 3 * H / 4 - T / 4, VL),
    hseg(W / 2, H - T / 2, HL), vseg(T / 2, 3 * H / 4 - T / 4, VL), vseg(T / 2, H / 4 + T / 4, VL),
    hseg(W / 2, H / 2, HL)];

  function drawDigits(text, parent) {
    var box = svg('svg', { width: text.length * PITCH + 8, height: H + 10 }, parent);
    for (var i = 0; i < text.length; i++) {
      var mask = GLYPHS[text.charAt(i).toUpperCase()];
      if (mask === undefined) mask = GLYPHS['?'];
      var cell = svg('g', { 'class': 'cell', transform: 'translate(' + (9 + i * PITCH) + ',5) skewX(-6)' }, box);
      SEGMENTS.forEach(function (points, bit) {
        svg('polygon', { 'class': (mask >> bit) & 1 ? 'seg on' : 'seg',
                         points: points.map(function (p) { return p.join(','); }).join(' ') }, cell);
      });
    }
    return box;
  }
  /* The characters the lit segments spell. */
  function digitsShown(box) {
    var text = '';
    box.querySelectorAll('g.cell').forEach(function (cell) {
      var mask = 0;
      cell.querySelectorAll('polygon').forEach(function (p, bit) {
        if (p.classList.contains('on')) mask |= 1 << bit;
      });
      text += FROM_MASK[mask] !== undefined ? FROM_MASK[mask] : '?';
    });
    return text;
  }

  function drawDisplays() {
    var host = document.getElementById('displays');
    data.displays.forEach(function (d) {
      var fig = tag('div', 'display', host);
      fig.setAttribute('data-ph', pad3(d.ph));
      var box = drawDigits(d.text, fig);
      var label = tag('div', 'label', fig);
      tag('span', '', label, 'PH' + pad3(d.ph));
      breakable(d.name, label);
      if (d.units) tag('div', 'units', fig, d.units);
      fig.setAttribute('data-name', d.name);
      fig.setAttribute('data-shown', digitsShown(box));
    });
  }

  function drawLamps() {
    var host = document.getElementById('lamps');
    data.lamps.forEach(function (l) {
      var row = tag('div', 'lamp', host);
      row.setAttribute('data-qp', pad3(l.qp));
      var look = !l.lit ? 'off' : l.state === 'middle' ? 'middle' : 'on';
      var bulb = svg('svg', { width: 18, height: 18 }, row);
      var circle = svg('circle', { cx: 9, cy: 9, r: 7, 'class': look }, bulb);
      tag('span', 'qp', row, 'QP' + pad3(l.qp));
      var name = tag('span', 'name', row);
      breakable(l.name, name);
      var state = tag('span', 'state', row, l.state);
      row.setAttribute('data-name', name.textContent);
      row.setAttribute('data-lit', circle.getAttribute('class') === 'off' ? 'no' : 'yes');
      row.setAttribute('data-shown', state.textContent);
    });
  }

  var PW = 600, PH = 170, LEFT = 56, RIGHT = 44, TOP = 26, BOTTOM = 22;
  function drawPlot(p, host) {
    var box = svg('svg', { 'class': 'plot', width: PW, height: PH }, host);
    box.setAttribute('data-ph', pad3(p.ph));
    svg('text', { x: LEFT, y: 17, 'class': 'title' }, box).textContent = p.title;
    var w = PW - LEFT - RIGHT, h = PH - TOP - BOTTOM, n = p.values.length;
    var lo = Infinity, hi = -Infinity;
    p.values.forEach(function (v) { if (v !== null) { lo = Math.min(lo, v); hi = Math.max(hi, v); } });
    if (lo === Infinity) { lo = 0; hi = 1; }
    if (hi === lo) { lo -= 1; hi += 1; }
    function x(i) { return LEFT + (n > 1 ? i / (n - 1) : 0) * w; }
    function y(v) { return TOP + (hi - v) / (hi - lo) * h; }
    svg('line', { x1: LEFT, y1: TOP, x2: LEFT, y2: TOP + h, 'class': 'axis' }, box);
    svg('line', { x1: LEFT, y1: TOP + h, x2: LEFT + w, y2: TOP + h, 'class': 'axis' }, box);
    data.phases.forEach(function (ph) {
      var at = ph.cycle / data.stride - 1;
      if (at <= 0 || at >= n) return;
      var line = svg('line', { x1: x(at), y1: TOP, x2: x(at), y2: TOP + h, 'class': 'phase' }, box);
      svg('title', {}, line).textContent = ph.name;
    });
    var ticks = [hi, lo];
    if (lo < 0 && hi > 0) {
      svg('line', { x1: LEFT, y1: y(0), x2: LEFT + w, y2: y(0), 'class': 'zero' }, box);
      ticks.push(0);
    } else {
      ticks.push((hi + lo) / 2);
    }
    ticks.forEach(function (v) {
      svg('text', { x: LEFT - 6, y: y(v) + 4, 'text-anchor': 'end' }, box).textContent =
          Math.round(v * 10) / 10;
    });
    svg('text', { x: LEFT, y: PH - 5 }, box).textContent = 'cycle ' + data.stride;
    svg('text', { x: LEFT + w, y: PH - 5, 'text-anchor': 'end' }, box).textContent = 'cycle ' + n * data.stride;
    var runs = [], run = [];
    p.values.forEach(function (v, i) {
      if (v === null) { if (run.length) runs.push(run); run = []; return; }
      run.push(x(i).toFixed(3) + ',' + y(v).toFixed(3));
    });
    if (run.length) runs.push(run);
    runs.forEach(function (r) {
      svg('polyline', { 'class': 'trace', points: r.join(' ') }, box);
    });
    /* Read back from the drawing: the points and the value of the last. */
    var drawn = [];
    box.querySelectorAll('polyline.trace').forEach(function (pl) {
      pl.getAttribute('points').split(' ').forEach(function (pt) { drawn.push(pt.split(',').map(Number)); });
    });
    box.setAttribute('data-points', drawn.length);
    if (drawn.length) {
      var last = drawn[drawn.length - 1];
      var value = Math.round(hi - (last[1] - TOP) / h * (hi - lo));
      box.setAttribute('data-last', value);
      svg('text', { x: LEFT + w + 8, y: last[1] + 4 }, box).textContent = value;
    }
  }

  /* Each lamp that was lit at some time: a bar for every stretch lit. */
  var TW = 1214, ROW = 18, LABEL = 300;
  function drawTimeline() {
    var lamps = data.lamps.filter(function (l) {
      return l.changes.some(function (c) { return c[2]; });
    });
    if (!lamps.length) return;
    var end = Math.max(data.cycles, 1), w = TW - LABEL - 12;
    function x(c) { return LABEL + c / end * w; }
    var TOP = 30;
    var box = svg('svg', { 'class': 'timeline', width: TW, height: TOP + lamps.length * ROW + 22 },
                  document.getElementById('timeline'));
    svg('text', { x: 10, y: 18, 'class': 'title' }, box).textContent =
        'Lamps over the run: lit (green), between two states (amber)';
    data.phases.forEach(function (ph) {
      if (ph.cycle <= 0 || ph.cycle >= end) return;
      svg('line', { x1: x(ph.cycle), y1: TOP, x2: x(ph.cycle), y2: TOP + lamps.length * ROW,
                    'class': 'phase' }, box);
    });
    lamps.forEach(function (l, i) {
      var top = TOP + i * ROW;
      var row = svg('g', { 'class': 'lamp-row', 'data-name': l.name }, box);
      svg('line', { x1: LABEL, y1: top + ROW / 2, x2: LABEL + w, y2: top + ROW / 2, 'class': 'row-line' }, row);
      svg('text', { x: 10, y: top + 13 }, row).textContent = 'QP' + pad3(l.qp) + ' ' + l.name;
      /* A state sent again (a full resend) goes on in the same bar. */
      var changes = l.changes.filter(function (c, k) {
        return k === 0 || c[1] !== l.changes[k - 1][1];
      });
      changes.forEach(function (c, k) {
        if (!c[2]) return;
        var until = k + 1 < changes.length ? changes[k + 1][0] : end;
        var bar = svg('rect', { x: x(c[0]), y: top + 3, width: Math.max(x(until) - x(c[0]), 1.5),
                                height: ROW - 6, 'class': c[1] === 'middle' ? 'middle' : 'on' }, row);
        svg('title', {}, bar).textContent = l.name + ' ' + c[1] + ' from cycle ' + c[0];
      });
      var bars = row.querySelectorAll('rect');
      row.setAttribute('data-bars', bars.length);
      if (bars.length) {
        var first = Number(bars[0].getAttribute('x'));
        row.setAttribute('data-first-lit', Math.round((first - LABEL) / w * end));
      }
    });
    var axis = TOP + lamps.length * ROW + 16;
    svg('text', { x: LABEL, y: axis }, box).textContent = 'cycle 0';
    svg('text', { x: LABEL + w, y: axis, 'text-anchor': 'end' }, box).textContent = 'cycle ' + end;
  }

  function drawMeta() {
    var meta = document.getElementById('meta');
    function item(label, value) {
      meta.appendChild(document.createTextNode(label + ' '));
      tag('b', '', meta, value);
      meta.appendChild(document.createTextNode('   '));
    }
    if (data.aircraft) item('Aircraft', data.aircraft);
    item('Scenario', data.scenario);
    item('Cycles', data.cycles + ' of ' + data.planned);
    item('Module', data.milestone || 'no milestone');
    tag('br', '', meta);
    item('Log', data.log);
    if (data.cutShort) tag('span', 'notice', meta, 'The run was stopped before its end.');
    if (data.qpsNotKept) tag('span', 'notice', meta, data.qpsNotKept + ' QP numbers came after the card\u2019s memory was full.');
    document.getElementById('phases').textContent = data.phases.map(function (p) {
      return p.cycle + ' ' + p.name;
    }).join('  \u00b7  ');
  }

  drawMeta();
  drawDisplays();
  drawLamps();
  var plots = document.getElementById('plots');
  data.plots.forEach(function (p) { drawPlot(p, plots); });
  drawTimeline();
  document.body.setAttribute('data-rendered', 'yes');
})();
</script>
</body>
</html>
)";

// Non-finite values become JSON null, which the page's plot treats as a gap, starting a new line
// after it. %.10g keeps ten significant digits, so a float 0.1 widened to double prints as
// 0.1000000015.
std::string number(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

/* "[a,b,...]" with each item written by `write`. */
template <typename T, typename Write>
std::string jsonArray(const std::vector<T>& items, Write write) {
  // The comma goes before every item but the first; a vector with no items gives "[]".
  std::string out = "[";
  for (size_t i = 0; i < items.size(); i++) out += (i ? "," : "") + write(items[i]);
  return out + "]";
}

std::string displayJson(const Display& d) {
  // The PH number is written bare and the three texts go through jsonString; an empty units text
  // still appears, as "".
  return "{\"ph\":" + std::to_string(d.ph) + ",\"name\":" + jsonString(d.name) +
         ",\"text\":" + jsonString(d.text) + ",\"units\":" + jsonString(d.units) + "}";
}

/* Each change as [cycle, state, lit]. */
std::string lampJson(const Lamp& l) {
  // A change counts as lit whenever its state text is anything but "off", so a "middle" state is
  // lit too. The page's timeline skips unlit changes and draws middle ones amber.
  std::string changes = jsonArray(l.changes, [&](const LampChange& c) {
    std::string state = lampStateText(l.format, c.state);
    return "[" + std::to_string(c.cycle) + "," + jsonString(state) + "," +
           (state != "off" ? "true" : "false") + "]";
  });
  // The state and lit values are the lamp's current ones, taken from the lamp itself rather than
  // from its last change.
  return "{\"qp\":" + std::to_string(l.qp) + ",\"name\":" + jsonString(l.name) +
         ",\"state\":" + jsonString(l.stateText) + ",\"lit\":" + (l.lit ? "true" : "false") +
         ",\"changes\":" + changes + "}";
}

/* The displays and lamps as plain tables, for a browser that runs no
** script: the report must never be a blank page. */
std::string noScriptTables(const Panel& panel) {
  // Holds each row's three-digit, zero-padded number; PH 7 becomes "007", matching how the page
  // pads its own labels.
  char number[16];
  std::string out = "<noscript>\n<p>The drawings of this page need JavaScript; without it, the "
                    "card's last state:</p>\n<table>\n<tr><th>PH</th><th>Variable</th><th>Shows</th><th>Units</th></tr>\n";
  for (const Display& d : panel.displays) {
    // Cells are HTML text, not JSON, so they are escaped with htmlEscape. The display text is
    // bracketed so that blank digits still show, as "[    ]".
    std::snprintf(number, sizeof number, "%03ld", static_cast<long>(d.ph));
    out += std::string("<tr><td>") + number + "</td><td>" + tvxtools::htmlEscape(d.name) + "</td><td>[" +
           tvxtools::htmlEscape(d.text) + "]</td><td>" + tvxtools::htmlEscape(d.units) + "</td></tr>\n";
  }
  // The second table lists each lamp with its current state text.
  out += "</table>\n<table>\n<tr><th>QP</th><th>Lamp</th><th>State</th></tr>\n";
  for (const Lamp& l : panel.lamps) {
    std::snprintf(number, sizeof number, "%03ld", static_cast<long>(l.qp));
    out += std::string("<tr><td>") + number + "</td><td>" + tvxtools::htmlEscape(l.name) + "</td><td>" +
           tvxtools::htmlEscape(l.stateText) + "</td></tr>\n";
  }
  return out + "</table>\n</noscript>\n";
}

// Each value goes through number, so a non-finite sample becomes null and breaks the plotted line
// there.
std::string seriesJson(const Series& s) {
  return "{\"ph\":" + std::to_string(s.ph) + ",\"title\":" + jsonString(s.title) +
         ",\"values\":" + jsonArray(s.values, [](float v) { return number(v); }) + "}";
}

// The page divides this cycle by the stride to place the phase line on a plot; cycle 50 with
// stride 10 lands at sample index 50/10 - 1 = 4. The timeline uses the cycle directly.
std::string phaseJson(const PhaseMark& p) {
  return "{\"cycle\":" + std::to_string(p.cycle) + ",\"name\":" + jsonString(p.name) + "}";
}

}  // namespace

// Builds a quoted JSON string that can sit inside the page's script element.
std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    // Quote and backslash only need a backslash before them.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F || c == '<' || c == '>' || c == '&') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Gathers the run and the panel into one JSON object whose keys are the names the page's script
// reads. cutShort and a nonzero qpsNotKept each add a notice to the meta line. An empty aircraft
// text leaves the aircraft item out, and an empty milestone shows as "no milestone".
std::string reportHtml(const ReportData& d) {
  std::string json = "{\"aircraft\":" + jsonString(d.aircraft) +
                     ",\"scenario\":" + jsonString(d.scenario) + ",\"log\":" + jsonString(d.logPath) +
                     ",\"cycles\":" + std::to_string(d.cycles) +
                     ",\"planned\":" + std::to_string(d.plannedCycles) +
                     ",\"stride\":" + std::to_string(d.stride) +
                     ",\"cutShort\":" + (d.cutShort ? "true" : "false") +
                     ",\"milestone\":" + jsonString(d.panel.milestone) +
                     ",\"qpsNotKept\":" + std::to_string(d.panel.qpsNotKept) +
                     ",\"displays\":" + jsonArray(d.panel.displays, displayJson) +
                     ",\"lamps\":" + jsonArray(d.panel.lamps, lampJson) +
                     ",\"phases\":" + jsonArray(d.phases, phaseJson) +
                     ",\"plots\":" + jsonArray(d.plots, seriesJson) + "}";
  // The pieces join in page order: the head, the no-script tables, the body markup that ends by
  // opening the JSON data element, the JSON itself, and the script that closes that element and
  // draws the page.
  return kPageHead + noScriptTables(d.panel) + kPageBody + json + kPageScript;
}

}  // namespace tvxdemo
