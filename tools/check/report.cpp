/*
** report.cpp: the configuration check's findings as plain text.
**
** The report is meant for an 80-column terminal: every row is a short
** label (a verdict, or a PH/QP number), a name, and a text that wraps
** under itself.  Colour marks the verdicts only when asked for (a
** terminal, and NO_COLOR unset), so the text reads the same without it.
** In quiet mode only what makes the configuration unclean is shown.
*/
#include <algorithm>
#include <string>

#include "tools/check/check.h"
#include "tools/check/describe.h"
#include "tools/formats.h"
#include "tools/paths.h"

namespace tvxcheck {
namespace {

// Every row is laid out to fit this width; text that would pass it wraps onto further lines under
// its own column.
constexpr size_t kWidth = 80;
constexpr size_t kLabelWidth = 10;    /* "  " + label + blank */
constexpr size_t kNoLabelWidth = 2;
constexpr size_t kNameWidthMax = 30;

// This never cuts: a string already at or over the width comes back unchanged, so long names are
// shortened by fit, not here.
std::string pad(const std::string& s, size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

struct Label {
  const char* text;
  const char* colour;   /* ANSI SGR parameters, "" for none */
};

// The colours are ANSI foreground codes. The return after the switch covers a value outside the
// four cases and gives an empty label, which row lays out as having no label.
Label verdictLabel(Verdict v) {
  switch (v) {
    case Verdict::Ok: return {"ok", "32"};
    case Verdict::Note: return {"note", "36"};
    case Verdict::Warning: return {"warning", "33"};
    case Verdict::Ignored: return {"ignored", "31"};
  }
  return {"", ""};
}

// Only Warning and Ignored count as problems. Quiet mode filters on this and problemKinds counts
// with it, so Note and Ok rows appear in neither.
bool isProblem(Verdict v) { return v == Verdict::Warning || v == Verdict::Ignored; }

class Writer {
 public:
  Writer(std::FILE* out, bool colour) : out_(out), colour_(colour) {}

  void line(const std::string& text = "") { std::fprintf(out_, "%s\n", text.c_str()); }

  void heading(const std::string& text) {
    line();
    line(printable(text));
  }

  /* "  label  name  text...", the text wrapped to the width under itself.
  ** Names and texts quote the user's file, so control bytes are escaped. */
  void row(const Label& label, const std::string& rawName, size_t nameWidth, const std::string& rawText) {
    const std::string name = printable(rawName);
    const std::string text = printable(rawText);
    // For example, "warning" padded to 8 columns after the two leading blanks takes 10 columns; an
    // empty label takes only the 2 blanks.
    size_t labelWidth = label.text[0] ? kLabelWidth : kNoLabelWidth;
    // Only the word is coloured, and the padding follows the reset, so the columns match those of
    // uncoloured output.
    std::string head = "  " + coloured(label, pad(label.text, labelWidth - 2));
    // The name is cut only to the space left after the label, not to nameWidth, which only sets
    // where the text column starts.
    std::string shown = fit(name, kWidth - labelWidth);
    std::string first = head + shown;
    size_t column = labelWidth + shown.size();
    // The text starts two columns after the widest name. With a 10-column label and nameWidth 20,
    // it starts at column 32 and wraps within 48 columns.
    size_t indent = labelWidth + nameWidth + 2;
    if (text.empty()) {
      line(first);
      return;
    }
    // The name would reach within two columns of the text. For example, a 25-character name with
    // nameWidth 20 ends at column 35, and 37 > 32, so the text moves to the next line at column 12
    // and wraps within 68 columns.
    if (column + 2 > indent) {
      /* A long name gets a line of its own, its text a wider column. */
      line(first);
      indent = labelWidth + 2;
      first = std::string(indent, ' ');
    } else {
      first += std::string(indent - column, ' ');
    }
    std::vector<std::string> pieces = wrap(text, kWidth - indent);
    for (size_t i = 0; i < pieces.size(); i++) {
      line((i == 0 ? first : std::string(indent, ' ')) + pieces[i]);
    }
  }

 private:
  /* A name (a key and its value) too long for the line is cut visibly;
  ** the whole of it is in the user's file. */
  static std::string fit(const std::string& s, size_t width) {
    // The cut keeps width - 3 characters and adds "...", so the result is exactly width long.
    return s.size() <= width ? s : s.substr(0, width - 3) + "...";
  }

  std::string coloured(const Label& label, const std::string& padded) const {
    if (!colour_ || !label.colour[0]) return padded;
    std::string word = label.text;
    // pad only appends blanks, so the padded string starts with the word, and what follows it is
    // blanks.
    return "\x1b[" + std::string(label.colour) + "m" + word + "\x1b[0m" + padded.substr(word.size());
  }

  /* Break at blanks; a word longer than the width stands alone. */
  static std::vector<std::string> wrap(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    std::string current;
    size_t i = 0;
    while (i < text.size()) {
      // Words are split at single spaces only, and the empty words left by runs of blanks are
      // skipped, so several blanks print as one. Tabs are not break points.
      size_t end = text.find(' ', i);
      if (end == std::string::npos) end = text.size();
      std::string word = text.substr(i, end - i);
      i = end + 1;
      if (word.empty()) continue;
      // With width 10, "aaaa bbbb cccc" gives "aaaa bbbb" (9 characters) and then "cccc". A word
      // longer than the width gets a line of its own and runs past the end.
      if (!current.empty() && current.size() + 1 + word.size() > width) {
        lines.push_back(current);
        current.clear();
      }
      current += (current.empty() ? "" : " ") + word;
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
  }

  std::FILE* out_;
  bool colour_;
};

// The cap of 30 keeps one long name from pushing every text to the right; row puts any longer name
// on a line of its own.
size_t nameWidth(const std::vector<std::string>& names) {
  size_t w = 0;
  for (const std::string& n : names) w = std::max(w, n.size());
  return std::min(w, kNameWidthMax);
}

// An empty name from the file shows as "(no section)"; an empty name not in the file shows as
// "[]".
std::string sectionTitle(const SectionReport& s) {
  return s.name.empty() && s.inFile ? "(no section)" : "[" + s.name + "]";
}

// The width comes from every section, even in quiet mode, so the columns do not move when rows are
// left out.
void writeSections(Writer& w, const CheckResult& r, bool quiet) {
  std::vector<std::string> names;
  for (const SectionReport& s : r.sections) names.push_back(sectionTitle(s));
  size_t width = nameWidth(names);
  bool headed = false;
  for (const SectionReport& s : r.sections) {
    if (quiet && !isProblem(s.verdict)) continue;
    // The heading is written only before the first row that is shown, so a quiet report with no
    // section problems has no Sections heading.
    if (!headed) w.heading("Sections");
    headed = true;
    // A problem verdict comes first. Otherwise the label shows the section's state, so a Note
    // section reads as absent, read or skipped.
    Label label = isProblem(s.verdict) ? verdictLabel(s.verdict)
                  : !s.inFile            ? Label{"absent", ""}
                  : s.processed          ? Label{"read", "32"}
                                         : Label{"skipped", ""};
    w.row(label, sectionTitle(s), width, s.why);
  }
}

std::string keyText(const KeyReport& k) { return k.hasValue ? k.key + "=" + k.value : k.key; }

void writeKeys(Writer& w, const SectionReport& s, bool quiet) {
  std::vector<std::string> names;
  for (const KeyReport& k : s.keys) {
    if (!quiet || isProblem(k.verdict)) names.push_back(keyText(k));
  }
  // Unlike sections, the key column is sized from the shown rows only and capped at 26, not 30.
  size_t width = std::min(nameWidth(names), static_cast<size_t>(26));
  bool headed = false;
  for (const KeyReport& k : s.keys) {
    if (quiet && !isProblem(k.verdict)) continue;
    if (!headed) {
      w.heading(s.name.empty() && s.inFile ? "Keys before the first section"
                                           : "Keys of " + sectionTitle(s));
    }
    headed = true;
    w.row(verdictLabel(k.verdict), keyText(k), width, k.text);
  }
}

void writeSettings(Writer& w, const CheckResult& r) {
  w.heading("Resulting settings");
  for (const Setting& s : r.settings) {
    // The name is padded to 20 columns and the value follows, all as one name cell; width 30 puts
    // the meaning at column 34.
    w.row({"", ""}, pad(s.name, 20) + s.value, 30, s.meaning);
  }
  w.heading("Groups switched on");
  // With an empty name and width 0, the text starts at column 4 and wraps within 76 columns.
  w.row({"", ""}, "", 0, r.activeGroupWords);
}

void writeDriven(Writer& w, const CheckResult& r) {
  int ph = 0, qp = 0;
  // Any kind other than 'P' is counted as QP.
  for (const DrivenValue& d : r.driven) (d.kind == 'P' ? ph : qp)++;
  w.heading(format("Driven on the EPIC card: %d PH and %d QP numbers", ph, qp));
  w.line("  (more on what each shows: " + tvxtools::referenceName() + ", section Formats)");
  std::vector<std::string> names;
  for (const DrivenValue& d : r.driven) names.push_back(d.name);
  size_t width = nameWidth(names);
  for (const DrivenValue& d : r.driven) {
    // The number is right-aligned in 3 places, so "PH   5" fits within the 8 columns of a label.
    std::string label = format("%s %3d", d.kind == 'P' ? "PH" : "QP", d.number);
    std::string text = tvxtools::formatTitleInText(d.format) + ", " + d.source;
    for (size_t i = 0; i < d.parts.size(); i++) text += (i ? ", " : "; with ") + d.parts[i];
    w.row({label.c_str(), ""}, d.name, width, text);
  }
  if (!r.drivenNote.empty()) w.row({"", ""}, "", 0, r.drivenNote);
  // Log-only records appear only as this count, not as rows.
  if (r.logOnlyRecords) {
    w.line(format("  and %d log-only records (written to the log, never to the card)",
                  r.logOnlyRecords));
  }
}

// An empty list prints no heading at all.
void writeAssignments(Writer& w, const char* heading, const std::vector<Assignment>& list) {
  if (list.empty()) return;
  w.heading(heading);
  std::vector<std::string> names;
  for (const Assignment& a : list) names.push_back(a.key);
  size_t width = nameWidth(names);
  for (const Assignment& a : list) w.row({"", ""}, a.key, width, a.text);
}

const char* fileKindText(FileKind kind) {
  switch (kind) {
    case FileKind::Empty:
      return "the file is empty: the module finds no settings in it and uses its defaults "
             "for everything";
    case FileKind::Utf16:
      return "the file is UTF-16 text (what some editors call \"Unicode\"); Windows "
             "converts it for the module, but the check reads 8-bit text and cannot explain "
             "it: save the file as ANSI or UTF-8 text and check it again";
    case FileKind::Binary:
      return "the file holds bytes that are not text, shown below as \\xNN: it may not be a "
             "configuration file at all";
    case FileKind::Text:
      break;
  }
  // Text, or any value not listed, gives an empty string; writeFileKind returns before asking for
  // Text.
  return "";
}

void writeFileKind(Writer& w, const CheckResult& r) {
  if (r.fileKind == FileKind::Text) return;
  w.heading("File");
  w.row(verdictLabel(Verdict::Warning), "", 0, fileKindText(r.fileKind));
}

void writeLogNote(Writer& w, const CheckResult& r) {
  if (r.logNote.empty()) return;
  w.heading("Log");
  w.row(verdictLabel(Verdict::Warning), "", 0, r.logNote);
}

void writeConflicts(Writer& w, const CheckResult& r) {
  if (r.conflicts.empty()) return;
  w.heading("Conflicts");
  std::vector<std::string> names;
  for (const Conflict& c : r.conflicts) names.push_back(c.what);
  size_t width = nameWidth(names);
  for (const Conflict& c : r.conflicts) w.row(verdictLabel(Verdict::Warning), c.what, width, c.text);
}

/* How many problems of each kind, in the order the report shows them. */
std::string problemKinds(const CheckResult& r) {
  // Problem sections and keys are counted over all sections, whatever the quiet setting. The count
  // in the result line comes from r.problems, not from these sums.
  int sections = 0, keys = 0;
  for (const SectionReport& s : r.sections) {
    sections += isProblem(s.verdict) ? 1 : 0;
    for (const KeyReport& k : s.keys) keys += isProblem(k.verdict) ? 1 : 0;
  }
  int conflicts = static_cast<int>(r.conflicts.size());
  std::vector<std::string> kinds;
  if (r.fileKind == FileKind::Empty) kinds.push_back("the file is empty");
  if (r.fileKind == FileKind::Utf16 || r.fileKind == FileKind::Binary) kinds.push_back("the file is not plain text");
  if (!r.logNote.empty()) kinds.push_back("no log");
  if (sections) kinds.push_back(format("%d section%s", sections, sections == 1 ? "" : "s"));
  if (keys) kinds.push_back(format("%d key%s", keys, keys == 1 ? "" : "s"));
  if (conflicts) kinds.push_back(format("%d conflict%s", conflicts, conflicts == 1 ? "" : "s"));
  std::string out;
  // The kinds are joined with commas, for example "1 section, 3 keys"; with no kinds the string is
  // empty.
  for (size_t i = 0; i < kinds.size(); i++) out += (i ? ", " : "") + kinds[i];
  return out;
}

void writeResult(Writer& w, const CheckResult& r) {
  w.line();
  // A clean result ends the report without listing problem kinds.
  if (r.problems == 0) {
    w.line("Result: clean, every key of the processed sections is used.");
    return;
  }
  w.line(format("Result: %d problem%s: %s.", r.problems, r.problems == 1 ? "" : "s",
                problemKinds(r).c_str()));
}

}  // namespace

void writeReport(const CheckResult& r, const ReportOptions& options, std::FILE* out) {
  Writer w(out, options.colour);
  // printable escapes control bytes in the path and title, since both come from the user's side.
  w.line(printable("Configuration check of " + r.configPath));
  w.line(printable("Aircraft title \"" + r.title + "\"" +
                   (r.titleCut ? " (cut to 255 characters, as the module does)" : "")));
  writeFileKind(w, r);
  writeLogNote(w, r);
  // UTF-16 and empty files stop after the header and the result line; binary files go on, with
  // their bytes escaped in the rows.
  if (r.fileKind == FileKind::Utf16 || r.fileKind == FileKind::Empty) {
    writeResult(w, r);
    return;
  }
  writeSections(w, r, options.quiet);
  // Each section with keys gets its own block, including the block of keys before the first
  // section.
  for (const SectionReport& s : r.sections) {
    if (!s.keys.empty()) writeKeys(w, s, options.quiet);
  }
  writeConflicts(w, r);
  // Quiet mode leaves out these summaries entirely; the result line is always last.
  if (!options.quiet) {
    writeSettings(w, r);
    writeDriven(w, r);
    writeAssignments(w, "Axis assignments", r.axes);
    writeAssignments(w, "Button assignments", r.buttons);
    writeAssignments(w, "Host reads", r.hostReads);
  }
  writeResult(w, r);
}

}  // namespace tvxcheck
