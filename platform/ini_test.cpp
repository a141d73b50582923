/*
** ini_test.cpp: the POSIX private-profile reader against the answers the
** configuration relies on, on real files.
*/
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ini.h"
#include "platform/os.h"
#include "tests/filekit.h"

namespace {

/* A fresh folder with one configuration file in it. */
class IniFile : public ::testing::Test {
 protected:
  std::string dir;
  std::string path;

  // mkdtemp fills in the XXXXXX of the template in place, so the template must be a writable array
  // and not a literal. The reader's remembered state is cleared so that no answer from an earlier
  // test carries over into this one.
  void SetUp() override {
    char tmpl[] = "/tmp/tarvex-ini-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    path = dir + "/TARVEX5.cfg";
    tvx::iniResetState();
  }
  // remove_all takes the folder with everything a test left in it, including links, which it
  // removes without following. IniFileAtOnce may have switched dir to another folder, and that
  // folder is the one removed.
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Binary mode lets CR, CRLF, NUL and bytes above 0x7F reach the file exactly as written. trunc
  // replaces any earlier contents, so each case starts from its own bytes.
  void write(const std::string& text, const std::string& file = "") {
    std::ofstream f(file.empty() ? path : file, std::ios::binary | std::ios::trunc);
    f << text;
  }
  std::string read(const std::string& file = "") const {
    std::ifstream f(file.empty() ? path : file, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // Lists only the top level of dir. The deletion tests use it to see that a rewrite left no
  // temporary file or copy beside the configuration.
  std::vector<std::string> folder() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }
  // The buffer is one byte longer than the size handed over and is filled with '#', so a missing
  // NUL or a write past the size shows up. The returned length must equal strlen of the answer,
  // that is the characters without the NUL. For example, size 4 on "abcdef" gives "abc" and 3.
  std::string value(const char* section, const char* key, uint32_t size = 255,
                    uint32_t* length = nullptr) {
    std::vector<char> out(size + 1, '#');
    uint32_t n = tvx::iniGetString(section, key, out.data(), size, path.c_str());
    if (length) *length = n;
    EXPECT_EQ(n, strlen(out.data()));
    return std::string(out.data());
  }
};

/* A NUL-separated list as one string with "|" for each NUL, up to and
** including the list's final NUL. */
std::string showList(const char* out, uint32_t size) {
  // Trace: "a\0b\0\0" gives "a|b||", where the second NUL of the pair stops the walk. A lone "\0"
  // at the start gives "|". If no two NULs meet within size, every byte up to size is shown.
  std::string s;
  for (uint32_t i = 0; i < size; i++) {
    if (out[i]) {
      s += out[i];
      continue;
    }
    s += '|';
    if (i == 0 || out[i - 1] == 0) break;
  }
  return s;
}

// One lookup: the file's bytes, the section and key asked for, and the answer expected with a
// 255-byte buffer. The returned length must be the answer's size.
struct StringCase {
  const char* what;
  std::string file;
  const char* section;
  const char* key;
  std::string expected;
};

const std::string kLong300(300, 'v');

// In the duplicate-section cases only the first section of a name is searched, so a key that sits
// only in a later "[all]" reads as missing. In "empty value reads as missing" the first "Log="
// wins even though "Log=3" follows. "value cut at 254" follows from the 255-byte buffer: 254
// characters plus the NUL.
const StringCase kStringCases[] = {
    {"plain", "[All]\nLog=2\n", "All", "Log", "2"},
    {"section and key in any case", "[All]\nLog=2\n", "aLL", "LOG", "2"},
    {"blanks around name and value", "[All]\n \t Log \t=  \t 2 x \t \n", "All", "Log", "2 x"},
    {"blanks around the query", "[All]\nLog=2\n", " All ", "\tLog ", "2"},
    {"indented header", "  \t[All]  \nLog=2", "All", "Log", "2"},
    {"text after the header", "[All] ; the common part\nLog=2\n", "All", "Log", "2"},
    {"blanks inside the brackets go", "[ \tAll ]\nLog=2\n", "All", "Log", "2"},
    {"name up to the last bracket", "[A]B] x\nLog=2\n", "a]b", "Log", "2"},
    {"name with inner blanks", "[All]\nKey  Name = v\n", "All", "key  name", "v"},
    {"empty value reads as missing", "[All]\nLog=\nLog=3\n", "All", "Log", ""},
    {"blank value reads as missing", "[All]\nLog=  \t \n", "All", "Log", ""},
    {"line without = is a key without value", "[All]\nLog\nLog=2\n", "All", "Log", ""},
    {"first of duplicate keys", "[All]\nLog=1\nlog=2\n", "All", "Log", "1"},
    {"first of duplicate sections", "[All]\nX=1\n[all]\nLog=2\n", "All", "Log", ""},
    {"first of duplicate sections, its key", "[All]\nX=1\n[all]\nX=2\n", "All", "X", "1"},
    {"comment line", "[All]\n;Log=1\n  ; Log=1\nLog=2\n", "All", "Log", "2"},
    {"comment asked for by name", "[All]\n;Log=1\n", "All", ";Log", "1"},
    {"CRLF", "[All]\r\nLog=2\r\n", "All", "Log", "2"},
    {"CR alone", "[All]\rX=1\rLog=2\r", "All", "Log", "2"},
    {"no final newline", "[All]\nLog=2", "All", "Log", "2"},
    {"value with =", "[All]\nV=a=b\n", "All", "V", "a=b"},
    {"tabs inside a value", "[All]\nV=a\t\tb\n", "All", "V", "a\t\tb"},
    {"double quotes", "[All]\nV=\"a b \"\n", "All", "V", "a b "},
    {"single quotes", "[All]\nV=  'x'  \n", "All", "V", "x"},
    {"empty quotes", "[All]\nV=\"\"\n", "All", "V", ""},
    {"one quote", "[All]\nV=\"\n", "All", "V", "\""},
    {"unmatched quotes", "[All]\nV=\"abc'\n", "All", "V", "\"abc'"},
    {"inner quotes", "[All]\nV=a\"b\"\n", "All", "V", "a\"b\""},
    {"bytes above 0x7F", "[Caf\xE9 \xA0]\nV=\xE9t\xE9\xFF\n", "Caf\xE9 \xA0", "V", "\xE9t\xE9\xFF"},
    {"NUL ends a value", std::string("[All]\nV=ab\0cd\n", 14), "All", "V", "ab"},
    {"NUL ends a name", std::string("[All]\nV\0x=1\nV=2\n", 16), "All", "V", "1"},
    {"bracket without close is a key", "[All]\n[B\nLog=2\n", "All", "Log", "2"},
    {"unclosed bracket key with value", "[All]\n[B=7\n", "All", "[B", "7"},
    {"keys before the first section", "Log=1\n[All]\nLog=2\n", "", "Log", "1"},
    {"ASCII folding only", "[All]\n\xC9=1\n", "All", "\xE9", ""},
    {"UTF-8 byte-order mark", "\xEF\xBB\xBF[All]\nLog=2\n", "All", "Log", "2"},
    {"value cut at 254", "[All]\nV=" + kLong300 + "\n", "All", "V", std::string(254, 'v')},
    {"long line before", "[All]\n" + std::string(70000, 'x') + "\nLog=2\n", "All", "Log", "2"},
    {"long name before the key", "[All]\n" + std::string(70000, 'L') + "=1\nLog=2\n", "All", "Log",
     "2"},
    {"long value cut", "[All]\nV=" + std::string(70000, 'v') + "\n", "All", "V",
     std::string(254, 'v')},
    {"missing section", "[All]\nLog=2\n", "Default", "Log", ""},
    {"missing key", "[All]\nLog=2\n", "All", "EPIC", ""},
    {"empty key name asks for nothing", "[All]\n=2\n", "All", "", ""},
};

TEST_F(IniFile, StringLookupsFollowTheWindowsRules) {
  for (const StringCase& c : kStringCases) {
    SCOPED_TRACE(c.what);
    // Every case rewrites the same path, so the remembered state is cleared before each one.
    tvx::iniResetState();
    write(c.file);
    uint32_t n = 0;
    EXPECT_EQ(value(c.section, c.key, 255, &n), c.expected);
    EXPECT_EQ(n, c.expected.size());
  }
}

// Size 4 holds three characters and the NUL. The quoted Q is also cut to "abc", so the quotes are
// not counted against the buffer. Size 1 leaves room only for the NUL, so the answer is empty with
// length 0.
TEST_F(IniFile, StringCutToBufferSize) {
  write("[All]\nV=abcdef\nQ=\"abcdef\"\n");
  uint32_t n = 0;
  EXPECT_EQ(value("All", "V", 4, &n), "abc");
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(value("All", "Q", 4, &n), "abc");
  EXPECT_EQ(value("All", "V", 1, &n), "");
  EXPECT_EQ(n, 0u);
}

TEST_F(IniFile, MissingOrUnreadableFileHasNoSections) {
  char out[64];
  memset(out, '#', sizeof out);
  // A missing file, a path that names the folder itself, and an empty path must all answer as a
  // file without sections.
  for (const std::string& p : {dir + "/none.cfg", dir, std::string()}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(tvx::iniGetString("All", "Log", out, sizeof out, p.c_str()), 0u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(tvx::iniGetSection("All", out, sizeof out, p.c_str()), 0u);
    // "|" means the list is a single NUL: showList stops at a NUL in the first byte.
    EXPECT_EQ(showList(out, sizeof out), "|");
    EXPECT_EQ(tvx::iniGetSectionNames(out, sizeof out, p.c_str()), 0u);
    EXPECT_EQ(showList(out, sizeof out), "|");
    EXPECT_EQ(tvx::iniDeleteKey("All", "Log", p.c_str()), 0);
  }
}

/* A file edited between two reads is read afresh, though the reader
** remembers where the section it looked for last begins. */
TEST_F(IniFile, EditedFileIsReadAfresh) {
  // The first file is searched for "Default", which it lacks, and then for "All". The second file
  // puts "All" after another section, so a remembered position taken from the first file would
  // point into the wrong place.
  write("[All]\nLog=1\n");
  EXPECT_EQ(value("Default", "Log"), "");
  EXPECT_EQ(value("All", "Log"), "1");
  write("[Other]\nX=1\n[All]\nLog=22\n[Default]\nLog=3\n");
  EXPECT_EQ(value("All", "Log"), "22");
  EXPECT_EQ(value("Default", "Log"), "3");
  // X exists only under [Other], so it must not leak into [Default].
  EXPECT_EQ(value("Default", "X"), "");
}

// result is what iniGetSection returns: the bytes written before the list's final NUL.
struct SectionCase {
  const char* what;
  std::string file;
  const char* section;
  uint32_t size;
  std::string expected;     /* NULs shown as "|" */
  uint32_t result;
};

// Trace of the first case: "k=v", "bare", "=x" and "Q=\"q\"" take 4+5+3+6 = 18 bytes with their
// NULs, and the final NUL is not counted. Comments and blank lines drop out, blanks around keys
// and values go, and quotes are kept. In the cut cases the return is size-2 (15→13, 10→8), and
// unlike section names an entry may be cut in the middle ("cd=").
const SectionCase kSectionCases[] = {
    {"lines as key=value", "[All]\n k = v \nbare\n;comment\n\n=x\nQ=\"q\"\n", "All", 255,
     "k=v|bare|=x|Q=\"q\"||", 18},
    {"empty value keeps its =", "[All]\nLog=\n", "All", 255, "Log=||", 5},
    {"any case, first of duplicates", "[All]\na=1\n[ALL]\nb=2\n", "all", 255, "a=1||", 4},
    {"only comments is empty", "[All]\n; nothing\n", "All", 255, "|", 0},
    {"header only is empty", "[All]\n[Default]\nLog=1\n", "All", 255, "|", 0},
    {"missing section", "[Default]\nLog=1\n", "All", 255, "|", 0},
    {"cut to the buffer", "[All]\nAxisReads=JOY\nLog=1\n", "All", 15, "AxisReads=JOY||", 13},
    {"exactly fits", "[All]\nab=1\ncd=2\n", "All", 11, "ab=1|cd=2||", 10},
    {"one byte short", "[All]\nab=1\ncd=2\n", "All", 10, "ab=1|cd=||", 8},
};

TEST_F(IniFile, SectionReads) {
  for (const SectionCase& c : kSectionCases) {
    SCOPED_TRACE(c.what);
    write(c.file);
    // Eight '#' bytes follow the size handed over, so a write at out[size] can be detected.
    std::vector<char> out(c.size + 8, '#');
    EXPECT_EQ(tvx::iniGetSection(c.section, out.data(), c.size, path.c_str()), c.result);
    EXPECT_EQ(showList(out.data(), c.size), c.expected);
    EXPECT_EQ(out[c.size], '#') << "wrote past the buffer";
  }
}

TEST_F(IniFile, SectionNamesInFileOrder) {
  // Trace: "Top=1" is no header, "[]" and "[ ]" have empty names, and "[D" has no closing bracket.
  // "[b]" is listed beside "B" because names are not folded for the list. "[ E]F ]" runs to its
  // last bracket and is trimmed to "E]F". Bytes: 2+2+2+2+4 = 12.
  write("Top=1\n[B]\n[]\n[ ]\n[A]\nx=1\n[b]\n  [C] trailing\n[D\n[ E]F ]\n");
  char out[64];
  EXPECT_EQ(tvx::iniGetSectionNames(out, sizeof out, path.c_str()), 12u);
  EXPECT_EQ(showList(out, sizeof out), "B|A|b|C|E]F||");
}

/* A list that does not fit ends with the last name that fits whole: a cut
** name could match another aircraft's title. */
TEST_F(IniFile, SectionNamesThatDoNotFitAreNotListed) {
  // The shorter name takes 7 bytes with its NUL and the longer 15, so 22 bytes come before the
  // final NUL. At 25 bytes both fit, and 22 is returned. From 24 down, the return is size-2 and
  // only the names that fit whole are listed, down to an empty list at size 8.
  write("[Boeing]\n[Boeing 737-800]\n");
  struct {
    uint32_t size;
    std::string expected;
    uint32_t result;
  } cases[] = {
      {64, "Boeing|Boeing 737-800||", 22},
      {25, "Boeing|Boeing 737-800||", 22},
      {24, "Boeing||", 22},
      {23, "Boeing||", 21},
      {16, "Boeing||", 14},
      {8, "|", 6},
      {2, "|", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Four '#' bytes follow the size, for the overrun check.
    std::vector<char> out(c.size + 4, '#');
    EXPECT_EQ(tvx::iniGetSectionNames(out.data(), c.size, path.c_str()), c.result);
    EXPECT_EQ(showList(out.data(), c.size), c.expected);
    /* A cut list is NULs to its end: nothing of the name left out shows. */
    for (uint32_t i = c.expected.size(); c.result == c.size - 2 && i < c.size; i++) {
      EXPECT_EQ(out[i], 0) << "at " << i;
    }
    EXPECT_EQ(out[c.size], '#') << "wrote past the buffer";
  }
}

// 6000 headers make a list far longer than the buffer. The buffer is static so that 31999 bytes
// are not put on the stack.
TEST_F(IniFile, ThousandsOfSections) {
  std::string text;
  for (int i = 0; i < 6000; i++) text += "[Aircraft number " + std::to_string(i) + "]\nLog=" +
                                         std::to_string(i) + "\n";
  write(text);
  static char out[31999];
  uint32_t n = tvx::iniGetSectionNames(out, sizeof out, path.c_str());
  // A cut list returns size-2, here 31997.
  EXPECT_EQ(n, sizeof out - 2);
  uint32_t names = 0, at = 0;
  // Walks the names NUL by NUL. Each must be the next section in file order, so no name is skipped
  // or reordered.
  while (out[at]) {
    EXPECT_EQ(std::string(out + at), "Aircraft number " + std::to_string(names));
    at += static_cast<uint32_t>(strlen(out + at)) + 1;
    names++;
  }
  EXPECT_GT(names, 1000u);
  EXPECT_LT(names, 6000u);
  // Lookups are not bound by the list's size: the last section is still found by name.
  EXPECT_EQ(value("Aircraft number 5999", "Log"), "5999");
  EXPECT_EQ(value("Aircraft number 5999", "EPIC"), "");
  EXPECT_EQ(value("Default", "Log"), "");
}

/* Whatever the bytes, every answer stays within its buffer and ends in
** NUL. */
TEST_F(IniFile, BinaryFileReadsWithoutHarm) {
  std::string bytes;
  uint32_t x = 12345;
  // A fixed-seed linear congruential sequence gives the same 200000 bytes on every run. The top
  // byte of each step is used.
  for (int i = 0; i < 200000; i++) {
    x = x * 1103515245u + 12345u;
    bytes += static_cast<char>(x >> 24);
  }
  // The newline puts the header at the start of a line, whatever the last random byte was.
  bytes += "\n[All]\nLog=2\n";
  write(bytes);
  char out[300];
  memset(out, '#', sizeof out);
  EXPECT_EQ(value("All", "Log"), "2");
  // Only 255 of the 300 bytes are handed over, so out[255] must still be '#'.
  EXPECT_LE(tvx::iniGetSection("All", out, 255, path.c_str()), 254u);
  EXPECT_EQ(out[255], '#');
  uint32_t n = tvx::iniGetSectionNames(out, 255, path.c_str());
  // A cut list returns at most size-2, 253 here, and the byte at that count must be a NUL.
  EXPECT_LE(n, 253u);
  EXPECT_EQ(out[n], 0);
  EXPECT_EQ(out[255], '#');
}

/* ---- key deletion ------------------------------------------------------------ */

struct DeleteCase {
  const char* what;
  std::string before;
  const char* section;
  const char* key;
  // An empty after means no line is to be removed, so the file must keep its bytes.
  std::string after;        /* "" = unchanged */
};

// "blank lines around stay": only the key's line and its one line end go. "in a later section of
// the name": the first [All] lacks Mouse1, so the deletion goes on to the later [all] and leaves
// [B] alone. This is unlike a read, which looks only in the first section. "prefix of a longer
// key": names must match whole.
const DeleteCase kDeleteCases[] = {
    {"LF", "[All]\nMouse1=1\nLog=2\n", "All", "Mouse1", "[All]\nLog=2\n"},
    {"CRLF", "[All]\r\nMouse1=1\r\nLog=2\r\n", "All", "Mouse1", "[All]\r\nLog=2\r\n"},
    {"CR alone", "[All]\rMouse1=1\rLog=2\r", "All", "Mouse1", "[All]\rLog=2\r"},
    {"case variants", "[ALL]\r\n  mOUSE12 = 3 \r\n", "all", "Mouse12", "[ALL]\r\n"},
    {"last line without newline", "[All]\nLog=2\nMouse1=1", "All", "Mouse1", "[All]\nLog=2\n"},
    {"blank lines around stay", "[All]\n\nMouse1=1\n\n\nLog=2", "All", "Mouse1",
     "[All]\n\n\n\nLog=2"},
    {"first of two", "[All]\nMouse1=1\nMouse1=2\n", "All", "Mouse1", "[All]\nMouse1=2\n"},
    {"a key without value", "[All]\nMouseScale\nLog=2\n", "All", "MouseScale", "[All]\nLog=2\n"},
    {"in a later section of the name", "[All]\nLog=1\n[B]\nMouse1=1\n[all]\nMouse1=1\n", "All",
     "Mouse1", "[All]\nLog=1\n[B]\nMouse1=1\n[all]\n"},
    {"rest byte for byte", "\xEF\xBB\xBF; top \xE9\n[All] x\n\tA = \"q\" \r\nMouse1=1\r\n\x01\xFF\n",
     "All", "Mouse1", "\xEF\xBB\xBF; top \xE9\n[All] x\n\tA = \"q\" \r\n\x01\xFF\n"},
    {"absent key", "[All]\nLog=2\n", "All", "Mouse1", ""},
    {"other section only", "[Default]\nMouse1=1\n[All]\n", "All", "Mouse1", ""},
    {"comment is not the key", "[All]\n;Mouse1=1\n", "All", "Mouse1", ""},
    {"before the first section", "Mouse1=1\n[All]\n", "All", "Mouse1", ""},
    {"prefix of a longer key", "[All]\nMouse10=1\n", "All", "Mouse1", ""},
};

TEST_F(IniFile, KeyDeletion) {
  for (const DeleteCase& c : kDeleteCases) {
    SCOPED_TRACE(c.what);
    write(c.before);
    // A mode other than the default, so the test can tell whether a rewrite keeps it.
    chmod(path.c_str(), 0640);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    int removed = tvx::iniDeleteKey(c.section, c.key, path.c_str());
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    if (c.after.empty()) {
      EXPECT_EQ(removed, 0);
      EXPECT_EQ(read(), c.before);
      // An unchanged inode shows that a deletion with nothing to remove did not rewrite the file.
      EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten though nothing was removed";
    } else {
      EXPECT_EQ(removed, 1);
      EXPECT_EQ(read(), c.after);
      // A rewritten file may be a new inode, but it must keep the mode 0640.
      EXPECT_EQ(after.st_mode & 07777, 0640u);
    }
    // No temporary file or backup may be left beside the configuration in either outcome.
    EXPECT_EQ(folder(), std::vector<std::string>{"TARVEX5.cfg"});
  }
}

TEST_F(IniFile, DeletedKeyIsGoneForLaterReads) {
  write("[All]\nMouse1=1\nLog=2\n");
  // The first read fills the reader's remembered state, and the deletion must not leave it
  // answering the old value.
  EXPECT_EQ(value("All", "Mouse1"), "1");
  EXPECT_EQ(tvx::iniDeleteKey("All", "Mouse1", path.c_str()), 1);
  EXPECT_EQ(value("All", "Mouse1"), "");
  EXPECT_EQ(value("All", "Log"), "2");
  // A second deletion of the same key finds nothing and returns 0.
  EXPECT_EQ(tvx::iniDeleteKey("All", "Mouse1", path.c_str()), 0);
}

/* The temporary file beside a 250-character name cannot be created: the
** file stays as it was and nothing is left behind. */
TEST_F(IniFile, FailedRewriteLeavesTheFileAlone) {
  // The name is 246 'n' characters plus ".cfg", 250 in all.
  std::string longPath = dir + "/" + std::string(246, 'n') + ".cfg";
  const std::string text = "[All]\nMouse1=1\n";
  write(text, longPath);
  EXPECT_EQ(tvx::iniDeleteKey("All", "Mouse1", longPath.c_str()), 0);
  EXPECT_EQ(read(longPath), text);
  // Still only the configuration: no half-written temporary file is left.
  EXPECT_EQ(folder().size(), 1u);
}


/* ---- a section read at once ---------------------------------------------------
** iniReadSection must answer every name as iniGetString does, report a name
** present exactly when iniDeleteKey would delete it, and iniDeleteKeys must
** remove what one iniDeleteKey per key removes.  Checked as a property over
** the files of the differential test's corpus and over random files. */

bool isReaderBlank(char c) {
  // The bytes the tests take the reader to trim as blanks, including 0x1A.
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n' || c == '\x1A';
}

std::string trimmedText(const std::string& text) {
  size_t start = 0, end = text.size();
  while (start < end && isReaderBlank(text[start])) start++;
  while (end > start && isReaderBlank(text[end - 1])) end--;
  return text.substr(start, end - start);
}

// When c is absent, find gives npos and substr returns the whole text.
std::string beforeFirst(const std::string& text, char c) { return text.substr(0, text.find(c)); }

// Folds only A-Z and a-z, so bytes above 0x7F stay as they are, as in the "ASCII folding only"
// case.
std::string asciiCase(std::string text, bool upper) {
  for (char& c : text) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// CR and LF each end a line, so a CRLF yields an extra empty line. Empty names are skipped later,
// so that line does no harm. The text after the last line end, which may be empty, is always the
// last line.
std::vector<std::string> textLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i <= bytes.size(); i++) {
    if (i == bytes.size() || bytes[i] == '\r' || bytes[i] == '\n') {
      lines.push_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

/* Distinct names in the order first seen. */
void addName(std::vector<std::string>& names, const std::string& name) {
  for (const std::string& known : names) {
    if (known == name) return;
  }
  names.push_back(name);
}

/* The key names a file can be asked: the text of each line before its
** first "=", up to a NUL, trimmed, in its own, upper and lower case. */
std::vector<std::string> keyNamesIn(const std::string& bytes) {
  // Header and comment lines yield names too, for example "[All]" or ";Log". These are extra
  // questions the answers must still agree on.
  std::vector<std::string> names;
  for (const std::string& line : textLines(bytes)) {
    std::string name = trimmedText(beforeFirst(beforeFirst(line, '='), '\0'));
    // Names of kProfileValueMax bytes or more are not asked.
    if (name.empty() || name.size() >= tvx::kProfileValueMax) continue;
    addName(names, name);
    addName(names, asciiCase(name, true));
    addName(names, asciiCase(name, false));
  }
  return names;
}

/* The section names of a file. */
std::vector<std::string> sectionNamesIn(const std::string& bytes) {
  // Mirrors the header rule of the name list: trimmed, opening bracket first, running to the last
  // bracket, trimmed inside and cut at a NUL.
  std::vector<std::string> names;
  for (const std::string& line : textLines(bytes)) {
    std::string text = trimmedText(line);
    size_t close = text.rfind(']');
    if (text.empty() || text[0] != '[' || close == std::string::npos || close == 0) continue;
    std::string name = beforeFirst(trimmedText(text.substr(1, close - 1)), '\0');
    if (!name.empty()) addName(names, name);
  }
  return names;
}

/* Bytes escaped for a failure message. */
std::string escaped(const std::string& bytes) {
  std::string out;
  char hex[8];
  for (unsigned char c : bytes) {
    // The backslash is escaped as well, so a literal backslash cannot be mistaken for an escape.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  // Capped at 600 characters so that a long file does not flood the failure output.
  return out.size() > 600 ? out.substr(0, 600) + "..." : out;
}

/* What iniReadSection handed over, per wanted name, as the module keeps it:
** the first key of a name in the section is the one that counts. */
struct SectionRead {
  std::vector<std::string> wanted;
  std::vector<bool> inFirst, later;
  std::vector<std::string> value;
  uint32_t valueSize = 255;
  std::vector<std::string> faults;

  // Case variants of a wanted name all map to its first index, so they share one slot.
  static int32_t slotOf(void* context, const char* name, uint32_t length) {
    auto* r = static_cast<SectionRead*>(context);
    std::string key = asciiCase(std::string(name, length), true);
    for (size_t i = 0; i < r->wanted.size(); i++) {
      if (asciiCase(r->wanted[i], true) == key) return static_cast<int32_t>(i);
    }
    return -1;
  }
  static void take(void* context, int32_t slot, const char* value, uint32_t length, int first) {
    auto* r = static_cast<SectionRead*>(context);
    if (slot < 0 || static_cast<size_t>(slot) >= r->wanted.size()) {
      r->faults.push_back("slot " + std::to_string(slot));
      return;
    }
    // A key found in a later section of the name is only noted. Its value belongs to no answer, so
    // one arriving here is a fault.
    if (!first) {
      if (value) r->faults.push_back("a value for a later section");
      r->later[slot] = true;
      return;
    }
    if (!value) {
      r->faults.push_back("no value for " + r->wanted[slot]);
      return;
    }
    // The value must be NUL-terminated at length and fit the buffer size with its NUL. For
    // example, with a valueSize of 4 at most 3 characters may arrive.
    if (strlen(value) != length || length >= r->valueSize) {
      r->faults.push_back("length " + std::to_string(length) + " for \"" + escaped(value) + "\"");
    }
    // Only the first key of a name is kept, matching "first of duplicate keys".
    if (r->inFirst[slot]) return;
    r->inFirst[slot] = true;
    r->value[slot] = value;
  }

  // Returns what iniReadSection returns. The callers treat 1 as read and 0 as declined. The
  // longest wanted name is handed over with the value size.
  int run(const char* section, const std::string& path) {
    inFirst.assign(wanted.size(), false);
    later.assign(wanted.size(), false);
    value.assign(wanted.size(), "");
    uint32_t longest = 0;
    for (const std::string& name : wanted) {
      longest = std::max(longest, static_cast<uint32_t>(name.size()));
    }
    tvx::ProfileKeys keys = {this, valueSize, longest, slotOf, take};
    return tvx::iniReadSection(section, &keys, path.c_str());
  }
};

/* Files of their own in a folder in memory where there is one: the
** property deletes keys tens of thousands of times. */
class IniFileAtOnce : public IniFile {
 protected:
  // The base SetUp makes a folder under /tmp first. If a folder in /dev/shm can be made, the /tmp
  // one is removed and replaced; otherwise the tests stay in /tmp. path is set again either way.
  void SetUp() override {
    IniFile::SetUp();
    char tmpl[] = "/dev/shm/tarvex-ini-XXXXXX";
    if (mkdtemp(tmpl)) {
      std::filesystem::remove_all(dir);
      dir = tmpl;
    }
    path = dir + "/TARVEX5.cfg";
  }

  // Numbers each checked file so that every one gets its own name.
  int files = 0;

  /* Check the promise on one file; false at the first failure. */
  bool holdsFor(const std::string& label, const std::string& bytes, uint32_t valueSize,
                std::mt19937& random) {
    SCOPED_TRACE(label + ": \"" + escaped(bytes) + "\"");
    std::string file = dir + "/file" + std::to_string(++files) + ".cfg";
    std::string copy = dir + "/copy.cfg";
    write(bytes, file);
    write(bytes, copy);
    tvx::iniResetState();

    std::vector<std::string> names = keyNamesIn(bytes);
    for (const char* name : {"Log", "EPIC", "Sets", "AIRSPEED", "MouseScale", "Mouse5"}) {
      addName(names, name);
    }
    std::vector<std::string> sections = sectionNamesIn(bytes);
    if (!sections.empty()) addName(sections, asciiCase(sections.front(), false));
    addName(sections, "All");
    addName(sections, "Missing");
    addName(sections, " All");      /* blanks around: asked key by key */

    for (const std::string& section : sections) {
      SCOPED_TRACE("section \"" + escaped(section) + "\"");
      SectionRead r;
      r.wanted = names;
      r.valueSize = valueSize;
      // A section name with blanks around it must be declined (0), while the key-by-key reads
      // still answer it. When declined, the name loop does not run.
      bool trimmed = trimmedText(section) == section;
      int whole = r.run(section.c_str(), file);
      // The message is built only when the expectation fails, so front() is reached only when
      // faults holds something.
      EXPECT_TRUE(r.faults.empty()) << r.faults.front();
      EXPECT_EQ(whole, trimmed ? 1 : 0) << "declined (1 = read, 0 = declined)";
      for (size_t n = 0; whole && n < names.size(); n++) {
        const std::string& name = names[n];
        /* Case variants of a name share its slot, as in the module. */
        int32_t i = SectionRead::slotOf(&r, name.data(), static_cast<uint32_t>(name.size()));
        std::vector<char> out(valueSize + 1, '#');
        uint32_t length = tvx::iniGetString(section.c_str(), name.c_str(), out.data(), valueSize,
                                            file.c_str());
        std::string answer(out.data());
        EXPECT_EQ(r.value[i], answer) << "key \"" << escaped(name) << "\"";
        EXPECT_EQ(length, answer.size());
        int deleted = tvx::iniDeleteKey(section.c_str(), name.c_str(), copy.c_str());
        // A deletion removes the first key of the name from any section of the name. So it must
        // succeed exactly when the read saw the key, in the first section or a later one.
        EXPECT_EQ(r.inFirst[i] || r.later[i], deleted == 1)
            << "key \"" << escaped(name) << "\": in the section " << r.inFirst[i] << ", later "
            << r.later[i] << ", deleted " << deleted;
        if (deleted) write(bytes, copy);
        // Stop at the first failing question so that one broken file does not flood the log.
        if (HasFailure()) return false;
      }
    }

    /* Several keys at once: a random choice (repeats and case variants
    ** included, as are names of no key). */
    std::vector<std::string> pool = names;
    // Adds an empty name, case variants, a name of no key and a bare ";", which must all behave in
    // one call as they do one at a time.
    for (const char* name : {"", "Mouse1", "mouse1", "Nothing", ";"}) addName(pool, name);
    for (int round = 0; round < 3; round++) {
      const std::string& section = sections[random() % sections.size()];
      std::vector<std::string> keys;
      // Between 1 and 64 names, drawn with repeats, so one name can delete several lines in turn.
      size_t count = 1 + random() % 64;
      for (size_t i = 0; i < count; i++) keys.push_back(pool[random() % pool.size()]);
      std::vector<const char*> list;
      std::string shownKeys;
      for (const std::string& key : keys) {
        list.push_back(key.c_str());
        shownKeys += " \"" + escaped(key) + "\"";
      }
      SCOPED_TRACE("deleting from \"" + escaped(section) + "\":" + shownKeys);
      std::string atOnce = dir + "/at-once.cfg", oneByOne = dir + "/one-by-one.cfg";
      write(bytes, atOnce);
      write(bytes, oneByOne);
      // Each flag receives iniDeleteKey's return, 0 or 1, for comparison with iniDeleteKeys's
      // flags.
      std::vector<uint8_t> deleted(keys.size(), 0), each(keys.size(), 0);
      int removed = tvx::iniDeleteKeys(section.c_str(), list.data(), static_cast<int>(keys.size()),
                                       deleted.data(), atOnce.c_str());
      int removedEach = 0;
      for (size_t i = 0; i < keys.size(); i++) {
        each[i] =
            static_cast<uint8_t>(tvx::iniDeleteKey(section.c_str(), list[i], oneByOne.c_str()));
        removedEach += each[i];
      }
      EXPECT_EQ(deleted, each);
      EXPECT_EQ(removed, removedEach);
      // Compared escaped so that a failure prints the differing bytes readably.
      EXPECT_EQ(escaped(read(atOnce)), escaped(read(oneByOne)));
      if (HasFailure()) return false;
    }
    // Removed only on success, so a failing file stays on disk until TearDown.
    std::filesystem::remove(file);
    return true;
  }
};

/* A random configuration file: headers and keys drawn from small sets so
** that sections and keys repeat in every letter case, with blanks, quotes,
** comments, lines without "=", NULs and other odd bytes, long values, and
** every kind of line end. */
std::string randomIniFile(std::mt19937& random) {
  static const char* const kSections[] = {"All", "all", "ALL", "Default", "Other", "A]b",
                                          "Caf\xE9", "Aircraft 1", "aircraft 1"};
  static const char* const kKeys[] = {"Log",  "LOG",   "log", "EPIC", "Sets",  "Mouse1", "MOUSE1",
                                      "Dup",  "K\xE9y", "a b", ";Log", "[x",    "Mouse5", "V"};
  static const char* const kBlanks[] = {"", "", "", " ", "\t", "  \t", "\v", "\f", "\x1A"};
  static const char* const kEnds[] = {"\n", "\r\n", "\r"};
  // std::size takes each table's length from its declaration, so the tables can grow without
  // further changes.
  auto pick = [&](auto& table) { return std::string(table[random() % std::size(table)]); };
  auto blank = [&]() { return pick(kBlanks); };
  // Lengths of 248 to 259 straddle a 255-byte buffer with and without quotes, and 3000 to 5999 go
  // far past it. Other draws give an embedded NUL, an unmatched quote, an inner "=" and an empty
  // value.
  auto value = [&]() -> std::string {
    switch (random() % 12) {
      case 0: return "\"" + std::string(248 + random() % 12, 'q') + "\"";
      case 1: return "'" + std::string(248 + random() % 12, 's') + "'";
      case 2: return std::string(250 + random() % 10, 'v');
      case 3: return std::string(3000 + random() % 3000, 'w');
      case 4: return "\"quoted\"";
      case 5: return "'single'";
      case 6: return "\"open";
      case 7: return "\"\"";
      case 8: return std::string("ab\0cd", 5);
      case 9: return "a = b";
      case 10: return "";
      default: return std::to_string(random() % 1000);
    }
  };
  // A byte-order mark starts one file in eight on average.
  std::string text = random() % 8 == 0 ? "\xEF\xBB\xBF" : "";
  int lines = 1 + static_cast<int>(random() % 40);
  for (int i = 0; i < lines; i++) {
    /* One draw per statement: the file is the same whatever the compiler. */
    std::string line;
    switch (random() % 16) {
      case 0: case 1: case 2:
        line += blank();
        line += "[";
        line += blank();
        line += pick(kSections);
        line += blank();
        line += "]";
        if (random() % 4 == 0) line += " text";
        break;
      case 3:   /* "[]", or a "[" without "]" */
        line = "[";
        line += random() % 2 ? pick(kSections) : std::string("]");
        break;
      case 4:
        line += blank();
        line += pick(kKeys);
        break;
      case 5:
        line = "=";
        line += value();
        break;
      case 6:
        line = "; ";
        line += pick(kKeys);
        line += "=";
        line += value();
        break;
      case 7:
        line = blank();
        break;
      case 8:
        // Up to 11 bytes of any value, NUL and line ends included.
        for (int n = static_cast<int>(random() % 12); n > 0; n--) {
          line += static_cast<char>(random() % 256);
        }
        break;
      case 9:
        // A NUL cuts the name, so the key reads as its part before the NUL.
        line = pick(kKeys);
        line += std::string(1, '\0') + "x=";
        line += value();
        break;
      default:
        line += blank();
        line += pick(kKeys);
        line += blank();
        line += "=";
        line += blank();
        line += value();
        line += blank();
        break;
    }
    text += line;
    // Every line but the last gets a line end. The last gets one two times in three, so files
    // without a final newline are covered.
    if (i + 1 < lines || random() % 3) text += pick(kEnds);
  }
  return text;
}

/* Names as long as the caller wants: each is either answered as the key
** question answers it, or the section is declined. */
TEST_F(IniFileAtOnce, LongNamesAreAnsweredOrDeclined) {
  std::string text = "[All]\n";
  std::vector<std::string> names;
  // Lengths on both sides of the value limit and past it.
  for (size_t length : {1u, 254u, 255u, 256u, 300u}) {
    names.push_back(std::string(length, 'N'));
    text += names.back() + "=" + std::to_string(length) + "\n";
  }
  write(text);
  // Each round wants one name more, from the shortest up. Whenever the section is read and not
  // declined, every name must be found and carry the same answer as a 255-byte iniGetString.
  for (size_t longest = 1; longest <= names.size(); longest++) {
    SectionRead r;
    r.wanted.assign(names.begin(), names.begin() + longest);
    SCOPED_TRACE("longest wanted name " + std::to_string(r.wanted.back().size()));
    if (!r.run("All", path)) continue;
    EXPECT_TRUE(r.faults.empty());
    for (size_t i = 0; i < longest; i++) {
      EXPECT_TRUE(r.inFirst[i]) << "name of " << names[i].size();
      EXPECT_EQ(r.value[i], value("All", names[i].c_str()));
    }
  }
}

// deleted holds the flag expected per key, in call order, and after holds the file's bytes once
// all are done.
struct DeleteKeysCase {
  const char* what;
  std::string before;
  const char* section;
  std::vector<const char*> keys;
  std::vector<uint8_t> deleted;
  std::string after;
};

// In the first case the two names, case variants of one another, each take one line in turn and
// the third line stays. In the second, the repeated name finds nothing left once the later [all]
// has lost its Mouse1. Of the three empty names, two delete "=a" and "=b" and the third finds
// none. The two lone-CR cases differ only in order, and must still match deletion one key at a
// time.
const DeleteKeysCase kDeleteKeysCases[] = {
    {"each name deletes one line", "[All]\nMouse1=1\nmouse1=2\nMouse1=3\n", "all",
     {"Mouse1", "MOUSE1"}, {1, 1}, "[All]\nMouse1=3\n"},
    {"a later section of the name", "[All]\nLog=1\n[B]\nMouse1=1\n[all]\nMouse1=2\n", "All",
     {"Mouse1", "Mouse1"}, {1, 0}, "[All]\nLog=1\n[B]\nMouse1=1\n[all]\n"},
    {"empty names", "[All]\n=a\n=b\nX=1\n", "All", {"", "", ""}, {1, 1, 0}, "[All]\nX=1\n"},
    {"line ends kept, last line without one", "[All]\r\nMouse1=1\r\nLog=2\r\nMouseScale", "All",
     {"MouseScale", "Mouse2", "Mouse1"}, {1, 0, 1}, "[All]\r\nLog=2\r\n"},
    /* One by one, "A=1\r" is followed by the blank line's "\n" once
    ** "B=2\r\n" is gone, and goes with it. */
    {"a lone CR after the lines deleted before", "[All]\rA=1\rB=2\r\n\nC=3\n", "All",
     {"B", "A"}, {1, 1}, "[All]\rC=3\n"},
    {"a lone CR before the lines deleted after", "[All]\rA=1\rB=2\r\n\nC=3\n", "All",
     {"A", "B"}, {1, 1}, "[All]\r\nC=3\n"},
    {"nothing to delete", "Mouse1=1\n[All]\n;Mouse1=1\n[B]\nMouse1=1\n", "All", {"Mouse1"}, {0},
     "Mouse1=1\n[All]\n;Mouse1=1\n[B]\nMouse1=1\n"},
};

TEST_F(IniFileAtOnce, DeletingSeveralKeysAtOnce) {
  for (const DeleteKeysCase& c : kDeleteKeysCases) {
    SCOPED_TRACE(c.what);
    write(c.before);
    std::vector<uint8_t> deleted(c.keys.size(), 0);
    int removed = tvx::iniDeleteKeys(c.section, c.keys.data(), static_cast<int>(c.keys.size()),
                                     deleted.data(), path.c_str());
    EXPECT_EQ(deleted, c.deleted);
    // The count returned is the number of names that removed a line.
    EXPECT_EQ(removed, std::count(c.deleted.begin(), c.deleted.end(), 1));
    EXPECT_EQ(read(), c.after);
    EXPECT_EQ(folder(), std::vector<std::string>{"TARVEX5.cfg"});
  }
}

TEST_F(IniFileAtOnce, AgreesWithTheKeyQuestionsOnTheCorpus) {
  std::mt19937 random(1729);
  // TVX_INI_CORPUS is a folder path given to the build. The test stops if it is not a folder.
  ASSERT_TRUE(std::filesystem::is_directory(TVX_INI_CORPUS));
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TVX_INI_CORPUS)) {
    if (entry.path().extension() != ".ini") continue;
    std::ifstream f(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << f.rdbuf();
    // Each corpus file is checked at 255 and 256 and at a buffer so small that most values are
    // cut.
    for (uint32_t valueSize : {255u, 256u, 4u}) {
      ASSERT_TRUE(holdsFor(entry.path().filename().string(), bytes.str(), valueSize, random));
    }
    checked++;
  }
  // Guards against a corpus with no .ini files, which would pass without checking anything.
  EXPECT_GT(checked, 0);
}

TEST_F(IniFileAtOnce, AgreesWithTheKeyQuestionsOnRandomFiles) {
  std::mt19937 random(20261214);
  for (int i = 0; i < 300; i++) {
    std::string bytes = randomIniFile(random);
    // Every fifth file uses a random value size from 1 to kProfileValueMax. The rest use 255.
    uint32_t valueSize = i % 5 == 0 ? 1 + random() % tvx::kProfileValueMax : 255;
    ASSERT_TRUE(holdsFor("random file " + std::to_string(i), bytes, valueSize, random));
  }
}

/* ---- what sits at the name ---------------------------------------------------- */

/* Every entry point of the reader on one path, its answers as one line. */
std::string everyAnswer(const std::string& file) {
  // Deletions are run too, so on a file that does hold the keys this call changes it. The flags
  // start at 9 so that a flag left untouched shows in the answer.
  const char* p = file.c_str();
  char out[64];
  memset(out, '#', sizeof out);
  std::string s = "string " + std::to_string(tvx::iniGetString("All", "Log", out, sizeof out, p));
  s += " \"" + std::string(out) + "\"";
  s += ", section " + std::to_string(tvx::iniGetSection("All", out, sizeof out, p));
  s += " " + showList(out, sizeof out);
  s += ", names " + std::to_string(tvx::iniGetSectionNames(out, sizeof out, p));
  s += " " + showList(out, sizeof out);
  s += ", delete " + std::to_string(tvx::iniDeleteKey("All", "Mouse1", p));
  SectionRead r;
  r.wanted = {"Log", "Mouse2"};
  s += ", read " + std::to_string(r.run("All", file));
  for (size_t i = 0; i < r.wanted.size(); i++) {
    if (r.inFirst[i]) s += " " + r.wanted[i] + "=" + r.value[i];
  }
  const char* keys[] = {"Mouse2", "Mouse3"};
  uint8_t deleted[2] = {9, 9};
  s += ", delete keys " + std::to_string(tvx::iniDeleteKeys("All", keys, 2, deleted, p));
  s += " " + std::to_string(deleted[0]) + std::to_string(deleted[1]);
  return s;
}

/* A configuration that is not a regular file is no configuration, at every
** entry point, and it is never waited on: a pipe without a writer would
** hold the simulator for ever.  A pipe that has a valid configuration
** waiting in it is still no configuration, and nothing of it is read. */
TEST_F(IniFile, OnlyARegularFileIsRead) {
  const std::string text = "[All]\nLog=2\nMouse1=1\nMouse2=1\nMouse3=1\n";
  write(text);
  // The answers for a path with nothing at it are the baseline every occupant must match.
  const std::string noFile = everyAnswer(dir + "/none.cfg");
  // Guards the comparison: if a regular file gave the same answers, the checks below would prove
  // nothing.
  ASSERT_NE(everyAnswer(path), noFile) << "a regular file answers";
  for (tvxtest::Occupant what : tvxtest::everyOccupant()) {
    SCOPED_TRACE(tvxtest::occupantName(what));
    std::string file = dir + "/" + std::to_string(static_cast<int>(what)) + ".cfg";
    tvxtest::Placed placed(file, what, text);
    ASSERT_TRUE(placed.ok());
    // The entry points must first get through tvxtest::comesBack before their answers are
    // compared.
    ASSERT_TRUE(tvxtest::comesBack([&] { everyAnswer(file); }));
    EXPECT_EQ(everyAnswer(file), noFile);
    // The occupant must still be in place after the calls.
    EXPECT_TRUE(placed.stillThere());
    if (what == tvxtest::Occupant::PipeWithPeer) {
      // Everything written into the pipe is still waiting, so the reader took none of it.
      EXPECT_EQ(placed.waiting(), text);
    }
  }
}

/* The links a configuration may be reached by.  Each entry is a link's
** name and what it holds, the last one leading to the file. */
struct LinkCase {
  // A link target starting with '@' is made absolute by putting dir in place of the '@'. Other
  // targets are relative to the link's own folder.
  const char* what;
  std::vector<std::pair<std::string, std::string>> links;
  std::string file;              /* the file at the end of the chain */
};

const LinkCase kLinkCases[] = {
    {"a link beside the file", {{"TARVEX5.cfg", "real.cfg"}}, "real.cfg"},
    {"a link into another folder", {{"TARVEX5.cfg", "@/other/real.cfg"}}, "other/real.cfg"},
    /* Each relative link is read from its own folder. */
    {"a chain of links", {{"TARVEX5.cfg", "sub/middle.cfg"}, {"sub/middle.cfg", "../other/real.cfg"}},
     "other/real.cfg"},
    {"a link through a linked folder", {{"TARVEX5.cfg", "folder/real.cfg"}, {"folder", "other"}},
     "other/real.cfg"},
};

/* A deletion through a link rewrites the file the links lead to, in that
** file's own folder, and every link stays as it was: a rename over the
** link would replace the link with a copy and leave the file with the
** keys. */
TEST_F(IniFile, DeletionFollowsLinksAndKeepsThem) {
  const std::string before = "[All]\nLog=2\nMouse1=1\nMouse2=1\n";
  const std::string after = "[All]\nLog=2\n";
  for (const LinkCase& c : kLinkCases) {
    for (bool several : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (several ? ", several keys at once" : ", one key at a time"));
      std::filesystem::remove_all(dir);
      // Each round starts from an empty tree with sub and other made afresh, since the previous
      // round left links and files.
      for (const char* folder : {"", "/sub", "/other"}) ASSERT_EQ(mkdir((dir + folder).c_str(), 0755), 0);
      write(before, dir + "/" + c.file);
      chmod((dir + "/" + c.file).c_str(), 0640);
      for (const auto& link : c.links) {
        std::string to = link.second[0] == '@' ? dir + link.second.substr(1) : link.second;
        ASSERT_EQ(symlink(to.c_str(), (dir + "/" + link.first).c_str()), 0);
      }
      // Reading through the chain must work before anything is deleted.
      EXPECT_EQ(value("All", "Log"), "2");
      if (several) {
        const char* keys[] = {"Mouse1", "Mouse2"};
        uint8_t deleted[2] = {};
        EXPECT_EQ(tvx::iniDeleteKeys("All", keys, 2, deleted, path.c_str()), 2);
      } else {
        EXPECT_EQ(tvx::iniDeleteKey("All", "Mouse1", path.c_str()), 1);
        EXPECT_EQ(tvx::iniDeleteKey("All", "Mouse2", path.c_str()), 1);
      }
      EXPECT_EQ(read(dir + "/" + c.file), after);
      struct stat st;
      ASSERT_EQ(stat((dir + "/" + c.file).c_str(), &st), 0);
      // The file at the end of the chain keeps its mode 0640 after the rewrite.
      EXPECT_EQ(st.st_mode & 07777, 0640u);
      for (const auto& link : c.links) {
        std::error_code ec;
        std::string to = link.second[0] == '@' ? dir + link.second.substr(1) : link.second;
        // Each link must still hold the same target text, so it was neither replaced nor turned
        // into a file.
        EXPECT_EQ(std::filesystem::read_symlink(dir + "/" + link.first, ec).string(), to) << link.first;
      }
      /* Nothing else is left anywhere: no copy, no temporary file. */
      std::set<std::string> names, expected = {"sub", "other", c.file};
      for (const auto& link : c.links) expected.insert(link.first);
      // By default the iterator does not descend through a linked folder, so "folder" shows as a
      // single entry.
      for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        names.insert(e.path().lexically_relative(dir).string());
      }
      EXPECT_EQ(names, expected);
    }
  }
}

/* A link that leads nowhere, or round in a circle, is no configuration:
** nothing is made at its far end and the link stays. */
TEST_F(IniFile, BrokenLinksAreNoFile) {
  // The baseline answers of a path with nothing at it.
  const std::string noFile = everyAnswer(dir + "/none.cfg");
  struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;
  } cases[] = {
      {"a link to nowhere", {{"TARVEX5.cfg", "missing.cfg"}}},
      {"a chain to nowhere", {{"TARVEX5.cfg", "a.cfg"}, {"a.cfg", "missing.cfg"}}},
      {"a circle of links", {{"TARVEX5.cfg", "a.cfg"}, {"a.cfg", "TARVEX5.cfg"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases reuse link names, so the previous case's links are removed first. remove returns
    // false without throwing when nothing is there.
    for (const auto& link : c.links) std::filesystem::remove(dir + "/" + link.first);
    for (const auto& link : c.links) {
      ASSERT_EQ(symlink(link.second.c_str(), (dir + "/" + link.first).c_str()), 0);
    }
    EXPECT_EQ(everyAnswer(path), noFile);
    // Nothing may be created at the missing target, by a write through the link or otherwise.
    EXPECT_FALSE(std::filesystem::exists(dir + "/missing.cfg"));
    // Each link must still be a link after the calls, not replaced by a file.
    for (const auto& link : c.links) EXPECT_TRUE(std::filesystem::is_symlink(dir + "/" + link.first));
  }
}

}  // namespace
