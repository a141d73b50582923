/*
** ini_test.cpp: the POSIX private-profile reader against the answers the
** configuration relies on, on real files.
*/
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ini.h"
#include "platform/os.h"

namespace {

/* A fresh folder with one configuration file in it. */
class IniFile : public ::testing::Test {
 protected:
  std::string dir;
  std::string path;

  void SetUp() override {
    char tmpl[] = "/tmp/tarvex-ini-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    path = dir + "/TARVEX5.cfg";
    tvx::iniResetState();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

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
  std::vector<std::string> folder() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }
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

struct StringCase {
  const char* what;
  std::string file;
  const char* section;
  const char* key;
  std::string expected;
};

const std::string kLong300(300, 'v');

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
    tvx::iniResetState();
    write(c.file);
    uint32_t n = 0;
    EXPECT_EQ(value(c.section, c.key, 255, &n), c.expected);
    EXPECT_EQ(n, c.expected.size());
  }
}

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
  for (const std::string& p : {dir + "/none.cfg", dir, std::string()}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(tvx::iniGetString("All", "Log", out, sizeof out, p.c_str()), 0u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(tvx::iniGetSection("All", out, sizeof out, p.c_str()), 0u);
    EXPECT_EQ(showList(out, sizeof out), "|");
    EXPECT_EQ(tvx::iniGetSectionNames(out, sizeof out, p.c_str()), 0u);
    EXPECT_EQ(showList(out, sizeof out), "|");
    EXPECT_EQ(tvx::iniDeleteKey("All", "Log", p.c_str()), 0);
  }
}

/* A file edited between two reads is read afresh, though the reader
** remembers where the section it looked for last begins. */
TEST_F(IniFile, EditedFileIsReadAfresh) {
  write("[All]\nLog=1\n");
  EXPECT_EQ(value("Default", "Log"), "");
  EXPECT_EQ(value("All", "Log"), "1");
  write("[Other]\nX=1\n[All]\nLog=22\n[Default]\nLog=3\n");
  EXPECT_EQ(value("All", "Log"), "22");
  EXPECT_EQ(value("Default", "Log"), "3");
  EXPECT_EQ(value("Default", "X"), "");
}

struct SectionCase {
  const char* what;
  std::string file;
  const char* section;
  uint32_t size;
  std::string expected;     /* NULs shown as "|" */
  uint32_t result;
};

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
    std::vector<char> out(c.size + 8, '#');
    EXPECT_EQ(tvx::iniGetSection(c.section, out.data(), c.size, path.c_str()), c.result);
    EXPECT_EQ(showList(out.data(), c.size), c.expected);
    EXPECT_EQ(out[c.size], '#') << "wrote past the buffer";
  }
}

TEST_F(IniFile, SectionNamesInFileOrder) {
  write("Top=1\n[B]\n[]\n[ ]\n[A]\nx=1\n[b]\n  [C] trailing\n[D\n[ E]F ]\n");
  char out[64];
  EXPECT_EQ(tvx::iniGetSectionNames(out, sizeof out, path.c_str()), 12u);
  EXPECT_EQ(showList(out, sizeof out), "B|A|b|C|E]F||");
}

/* A list that does not fit ends with the last name that fits whole: a cut
** name could match another aircraft's title. */
TEST_F(IniFile, SectionNamesThatDoNotFitAreNotListed) {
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

TEST_F(IniFile, ThousandsOfSections) {
  std::string text;
  for (int i = 0; i < 6000; i++) text += "[Aircraft number " + std::to_string(i) + "]\nLog=" +
                                         std::to_string(i) + "\n";
  write(text);
  static char out[31999];
  uint32_t n = tvx::iniGetSectionNames(out, sizeof out, path.c_str());
  EXPECT_EQ(n, sizeof out - 2);
  uint32_t names = 0, at = 0;
  while (out[at]) {
    EXPECT_EQ(std::string(out + at), "Aircraft number " + std::to_string(names));
    at += static_cast<uint32_t>(strlen(out + at)) + 1;
    names++;
  }
  EXPECT_GT(names, 1000u);
  EXPECT_LT(names, 6000u);
  EXPECT_EQ(value("Aircraft number 5999", "Log"), "5999");
  EXPECT_EQ(value("Aircraft number 5999", "EPIC"), "");
  EXPECT_EQ(value("Default", "Log"), "");
}

/* Whatever the bytes, every answer stays within its buffer and ends in
** NUL. */
TEST_F(IniFile, BinaryFileReadsWithoutHarm) {
  std::string bytes;
  uint32_t x = 12345;
  for (int i = 0; i < 200000; i++) {
    x = x * 1103515245u + 12345u;
    bytes += static_cast<char>(x >> 24);
  }
  bytes += "\n[All]\nLog=2\n";
  write(bytes);
  char out[300];
  memset(out, '#', sizeof out);
  EXPECT_EQ(value("All", "Log"), "2");
  EXPECT_LE(tvx::iniGetSection("All", out, 255, path.c_str()), 254u);
  EXPECT_EQ(out[255], '#');
  uint32_t n = tvx::iniGetSectionNames(out, 255, path.c_str());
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
  std::string after;        /* "" = unchanged */
};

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
    chmod(path.c_str(), 0640);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    int removed = tvx::iniDeleteKey(c.section, c.key, path.c_str());
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    if (c.after.empty()) {
      EXPECT_EQ(removed, 0);
      EXPECT_EQ(read(), c.before);
      EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten though nothing was removed";
    } else {
      EXPECT_EQ(removed, 1);
      EXPECT_EQ(read(), c.after);
      EXPECT_EQ(after.st_mode & 07777, 0640u);
    }
    EXPECT_EQ(folder(), std::vector<std::string>{"TARVEX5.cfg"});
  }
}

TEST_F(IniFile, DeletedKeyIsGoneForLaterReads) {
  write("[All]\nMouse1=1\nLog=2\n");
  EXPECT_EQ(value("All", "Mouse1"), "1");
  EXPECT_EQ(tvx::iniDeleteKey("All", "Mouse1", path.c_str()), 1);
  EXPECT_EQ(value("All", "Mouse1"), "");
  EXPECT_EQ(value("All", "Log"), "2");
  EXPECT_EQ(tvx::iniDeleteKey("All", "Mouse1", path.c_str()), 0);
}

/* The temporary file beside a 250-character name cannot be created: the
** file stays as it was and nothing is left behind. */
TEST_F(IniFile, FailedRewriteLeavesTheFileAlone) {
  std::string longPath = dir + "/" + std::string(246, 'n') + ".cfg";
  const std::string text = "[All]\nMouse1=1\n";
  write(text, longPath);
  EXPECT_EQ(tvx::iniDeleteKey("All", "Mouse1", longPath.c_str()), 0);
  EXPECT_EQ(read(longPath), text);
  EXPECT_EQ(folder().size(), 1u);
}

}  // namespace
