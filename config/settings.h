/*
** settings.h: the configuration file, its sections and scalar settings.
**
** Settings are named by their configuration keys.  The file is read
** completely at every initialisation into a freshly reset state.
*/
#pragma once
#include <cstdint>

namespace tvx {

/* What the configuration set.  The reader (and the Sets key) write it;
** every other layer only reads it.  Each scalar member is named after its
** key, whose row in settingkeys.h points here. */
struct Settings {
  int32_t epic;
  int32_t axisReads;
  int32_t log;
  int32_t logVmcp;
  int32_t logButtons;
  int32_t panelId;
  int32_t maxScanFrequency;
  double locInterceptZone[2];
  double gsInterceptZone[2];
  double navInterceptRadial[2];
  double navInterceptCourse[2];
  uint32_t activeGroups;          /* the groups switched on (valuedefs.h) */
};
extern Settings Cfg;

inline constexpr uint32_t kValueSize = 255;     /* value buffers */
inline constexpr uint32_t kSectionListSize = 31999;

/* A number as the configuration reads it: leading blanks, one sign, digits
** up to the first other character; no digits reads 0; saturates at the
** 32-bit limits.  *end (when given) is set past the last character used. */
int32_t parseNumber(const char* text, const char** end = nullptr);
/* Would parseNumber saturate on text? */
bool numberSaturates(const char* text);

/* Read one key of a section into value (kValueSize bytes); its length. */
uint32_t readKey(const char* section, const char* key, char* value);

/* Steps of the initialisation that belong to the configuration. */
void resetSettings();           /* the "reset before each read" column */
void readConfiguration();       /* All, then the aircraft section or Default */
void processSection(const char* section, int first);

/* The section for a title: longest case-sensitive substring match, not All
** or Default; first in file order among equals.  Returns 1 and fills out
** (kValueSize bytes) when one matches. */
int findAircraftSection(const char* title, char* out);

/* What the reader made of a key, for the configuration check: the check
** judges a key by this code, never by the wording of the reason text. */
enum class KeyNote : uint8_t {
  /* applied */
  Applied,             /* as written */
  NotEchoed,           /* taken, but below 1 it is not echoed */
  OtherMeansDefault,   /* a value the key does not name means its default */
  OutOfRangeDefault,   /* a number outside the key's range: its default */
  LowBitsOnly,         /* a number too big: only its low bits are used */
  WordsSkipped,        /* Sets: words that are not group names */
  RangeRejected,       /* scale: range refused, its bounds act as factor and divisor */
  NumberSaturated,     /* scale: a number beyond 32 bits, read as the limit */
  SignIgnored,         /* scale: the factor's sign is dropped */
  PartIgnored,         /* scale: what follows the comma is not *n or /n */
  ScaleIgnored,        /* scale: nothing of it is used; the variable is on */
  /* ignored */
  Unusable,            /* the value cannot be used; the reason says why */
  NoValueDefinition,   /* a variable without a built-in value definition */
  ObsoleteDeleted,     /* an obsolete key, deleted from the file */
};
constexpr bool keyApplied(KeyNote note) { return note < KeyNote::Unusable; }

/* Observer of every key the reader looks at, for the configuration check.
** reason is a short text for the user, or nullptr when there is nothing
** to say. */
using KeyObserver = void (*)(const char* section, const char* key,
                             const char* value, KeyNote note,
                             const char* reason);
extern KeyObserver keyObserver;
void observeKey(const char* section, const char* key, const char* value,
                KeyNote note, const char* reason);

/* Text helpers shared by the configuration readers: ASCII only, no locale,
** so that a value reads the same on every system. */
bool isAsciiDigit(char c);
bool isAsciiAlnum(char c);
const char* skipBlanks(const char* p);   /* past spaces and tabs */
/* Text compared without regard to ASCII letter case. */
char asciiUpper(char c);
int equalsNoCase(const char* a, const char* b);
/* Does text begin with word (given in upper case), in any letter case? */
int beginsWithNoCase(const char* text, const char* word);

void settingsResetState();      /* load-time values */

}  // namespace tvx
