/*
** faultkit.h: what the robustness tests share: a flight that makes the
** module busy, views of the run folder and of the card's calls, and the
** check that the card received exactly the messages the log says were sent.
**
** The log names every PH and QP message the module hands to the card when
** it is queued ("PH012 = ..." and "QP034 sent, ..." lines, the milestone
** lines "QP100 = Install Done" and the like, the panel identification); a
** Log level above 1 adds one "SendPH(...)" or "SendQP(...)" line per library
** call.  With one device open, the messages named in the log, in log order,
** are the card's send calls in call order.
*/
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/testkit.h"

namespace tvxfault {

/* Every simulator variable 2 to 861 set to a value that differs for every
** step, so that every active value changes in every cycle (the identity
** texts to the address of a text that changes with the step). */
void setAllVariables(tvxtest::TestHost& h, int step);

/* The names in a folder, sorted. */
std::vector<std::string> folderOf(const std::string& dir);

/* Every call the fake card received, as "SendPH 101 12 1 2 3 4". */
std::vector<std::string> cardCallTexts(const tvxtest::TestHost& h);

/* The inode of a file, 0 when there is none. */
uint64_t inodeOf(const std::string& path);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

/* The log's lines with the time stamps masked ("T "). */
std::vector<std::string> maskedLines(const tvxtest::TestHost& h);
int countLines(const std::vector<std::string>& lines, const std::string& prefix);
/* The sections the log says were processed, in order. */
std::vector<std::string> processedSections(const tvxtest::TestHost& h);

/* A PH or QP message as the log names it or as the card received it. */
struct Message {
  bool ph = false;
  int number = 0;
  int bytes[4] = {0, 0, 0, 0};
  bool bytesKnown = false;      /* the panel identification line has none */
  std::string text;             /* the line or call, for messages */
};

/* The text of a stamped line after its time stamp, or "" for a line
** without one. */
std::string afterStamp(const std::string& line);
/* The time stamp of a stamped line; false for a line without one. */
bool stampOf(const std::string& line, uint64_t* stamp);

/* One log line as a message named by the module; false for other lines. */
bool messageOfLine(const std::string& line, Message* out);
/* One "SendPH(...)"/"SendQP(...)" line as the call it reports. */
bool callOfLine(const std::string& line, Message* out, int* handle);
/* A card call as a message; false for calls that send nothing. */
bool messageOfCall(const tvxtest::CardCall& call, Message* out);

/* A line saying the card had no time for some messages: how many of the
** last ones named above it were taken back unsent. */
bool takenBackByLine(const std::string& line, size_t* count);

/* Whether a message named in the log is the one the card received. */
bool sameMessage(const Message& logged, const Message& received);

/* The messages the log names, in order, less those its put-off lines take
** back, against the card's send calls: empty when they agree, else a
** description of the first difference. */
std::string compareMessages(const std::vector<std::string>& lines,
                            const std::vector<tvxtest::CardCall>& calls);

/* Library loads and frees of the module, watched through the test host's
** methods (installed by watchLibraries): the paths it tried, in order, and
** how many loaded libraries it has not freed. */
void watchLibraries(tvxtest::TestHost& h);
const std::vector<std::string>& libraryAttempts();
int librariesHeld();

}  // namespace tvxfault
