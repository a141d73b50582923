/*
** check.h: the configuration check, tarvex-check.
**
** The module reports no configuration error: a key it cannot use is simply
** ignored.  The check reads a configuration file with the module's own
** reader, for an aircraft title given by the user, watches every key the
** reader looks at (the key observer of config/settings.h) and every key it
** asks the platform for, and explains the outcome: which sections were
** processed and why, what each key of those sections did or why it did
** nothing, the settings and groups that result, and the PH and QP numbers
** that will be driven.  The user's file is never written.
**
** collect.cpp runs the reader and fills a CheckResult, with hooks.cpp (the
** recording OS methods and key observer), judge.cpp (the verdict on each
** key), suggest.cpp (unknown keys and their nearest names) and sections.cpp
** (which sections were processed), sharing collect.h; conflicts.cpp finds
** the conflicts; report.cpp turns the result into text; cli.cpp is the
** command line and main.cpp calls it.
*/
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace tvxcheck {

/* Exit statuses of the tool. */
enum ExitStatus {
  kExitClean = 0,      /* every key of the processed sections was used */
  kExitIgnored = 1,    /* at least one key was ignored or only partly used */
  kExitUsage = 2,      /* bad command line, or the file cannot be opened */
};

/* How a line of the report is judged.  Warnings and ignored keys make the
** configuration unclean (exit status 1); notes do not. */
enum class Verdict { Ok, Note, Warning, Ignored };

struct KeyReport {
  std::string key;       /* as written in the file */
  std::string value;     /* as the reader returned it (or the raw text) */
  Verdict verdict;
  std::string text;      /* the effect, or why it did nothing */
  bool hasValue = true;  /* false for a line without "=" */
};

struct SectionReport {
  std::string name;      /* as written in the file */
  bool inFile;           /* false for All/Default shown although absent */
  bool processed;
  Verdict verdict;
  std::string why;
  std::vector<KeyReport> keys;   /* processed sections only, file order */
};

/* One label and its value in the settings list. */
struct Setting {
  std::string name;
  std::string value;
  std::string meaning;
};

/* A PH or QP number that the module will drive. */
struct DrivenValue {
  char kind;             /* 'P' for PH, 'Q' for QP */
  int number;
  std::string name;      /* variable name, or the VMCP name of a host word */
  int format;
  std::string source;    /* why it is on: own key, group words */
  std::vector<std::string> parts;   /* continuation records' names */
  bool byGroups = false;            /* on through the active groups alone */
};

/* Two sources on one output, or one input tied to two things: in a
** flight they take turns, and the display flickers between two values or
** one button does two jobs. */
struct Conflict {
  std::string what;      /* "PH 10", "joystick 0 button 3", "joystick 1 axis Z" */
  std::string text;      /* who shares it */
};

/* What kind of bytes the file holds, judged before the reader runs. */
enum class FileKind {
  Text,
  Empty,     /* nothing but blanks and line ends */
  Utf16,     /* two bytes a character: the reader of the check sees none */
  Binary,    /* NUL or other control bytes where text belongs */
};

/* The kind of a file from its first bytes (at most kSniffBytes of them). */
inline constexpr size_t kSniffBytes = 4096;
FileKind fileKindOf(const std::string& head);

/* Text for a terminal: control bytes of the user's file are shown as
** \xNN, so that a binary file cannot drive the terminal. */
std::string printable(const std::string& text);

/* An input assignment: the key and what it is tied to. */
struct Assignment {
  std::string key;
  std::string text;
};

struct CheckResult {
  std::string configPath;
  std::string title;
  bool titleCut = false;
  std::vector<SectionReport> sections;   /* file order, then absent ones */
  std::vector<Setting> settings;
  unsigned activeGroups = 0;
  std::string activeGroupWords;
  std::vector<DrivenValue> driven;       /* PH by number, then QP */
  int logOnlyRecords = 0;                /* active records that only log */
  std::string drivenNote;                /* what some of the rows driven are, if needed */
  std::vector<Assignment> axes;
  std::vector<Assignment> buttons;
  std::vector<Assignment> hostReads;
  std::vector<Conflict> conflicts;
  FileKind fileKind = FileKind::Text;
  std::string logNote;                   /* why the module will write no log, or "" */
  int problems = 0;                      /* warnings, ignored keys, conflicts */
};

/* Read path (a full path) for title as the module would and collect the
** findings; the report and the messages name the file as shown, the name
** the user typed.  Returns 0 and fills result, or -1 with a message in
** error when the file cannot be used at all. */
int collectCheck(const std::string& path, const std::string& shown, const std::string& title,
                 CheckResult* result, std::string* error);

/* The aircraft sections of a file, in file order, each name once (the
** reader knows only the first section of a name). */
std::vector<std::string> aircraftSectionNames(const std::string& path);

/* The title of the last initialisation named in a module log, from the
** text of the log; false when the log names none. */
bool titleFromLog(const std::string& log, std::string* title);

/* The conflicts of the module's state after a read (conflicts.cpp). */
void findConflicts(CheckResult* result);

struct ReportOptions {
  bool quiet = false;    /* problems only */
  bool colour = false;   /* ANSI colours for the verdict words */
};

void writeReport(const CheckResult& result, const ReportOptions& options, std::FILE* out);

/* The whole command: arguments without the program name.  Writes the
** report to out and errors to err; returns the exit status. */
int checkMain(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace tvxcheck
