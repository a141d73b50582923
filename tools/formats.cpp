/*
** formats.cpp: the words for the value formats (formats.h).
*/
#include "tools/formats.h"

namespace tvxtools {
namespace {

/* The common conversion (formats 4 to 7 and 15 to 29): the value, times the
** factor, divided by the divisor, summed over the definition's records and
** rounded half away from zero, is a whole number x; outside -32768..65535
** every byte is blank.  The digits are x mod 100 and the next two digits
** (99 above 9999); bytes 2 and 3 are x as a 16-bit word. */
const FormatWords kFormats[] = {
    {1, "COM or NAV frequency",
     "Four BCD digits in the value's low 16 bits; the display shows them as they are "
     "(0x1830 shows 1830, for 118.30 MHz). An invalid digit or the word 0xFFFF sends nothing."},
    {2, "ADF frequency",
     "The frequency and its extended part (the next record): the display shows the "
     "frequency in tenths of a kHz, its last two digits and the rest (above 99 the "
     "card shows two question marks); the word is the whole number."},
    {3, "Transponder code",
     "Four octal digits, one per nibble of the value's low 16 bits; each goes to a byte "
     "of its own, so the card shows the code digit by digit."},
    {4, "Whole number",
     "The common conversion. A negative number shows blank digits; the word still "
     "carries it (two's complement). Can take its value from a Varnel MCP host word."},
    {5, "Signed number",
     "The common conversion; the digits show the magnitude, and the word has bit 15 set "
     "for a negative number (sign and magnitude). Can take a Varnel MCP host word."},
    {6, "Direction",
     "Degrees. Without a factor the value is brought into 0 to 360 and exactly 0 shows "
     "as 360; with a factor (a radial) it is converted as it is. Can take a Varnel MCP "
     "host word (brought into 0 to 359)."},
    {7, "Whole number, coarse",
     "As format 4, but unless the variable is switched on by its own key, a change is "
     "sent only when the word moves into another hundred."},
    {8, "Latitude",
     "Metres north of the equator (10001750 m = 90 degrees) into degrees, minutes, "
     "seconds and hundredths, one per byte; bit 7 of the last byte is set for south."},
    {9, "Longitude",
     "A full turn is 2^48 in the value: degrees, minutes, seconds and hundredths, one "
     "per byte; bit 7 of the last byte is set for west."},
    {10, "Hours and minutes",
     "The hour (this record) and the minute (the next record), whole numbers: the "
     "display shows hhmm; the word is 0."},
    {11, "Flag",
     "QP number + 1 while the value is not 0, else the QP number itself. A change from "
     "one non-zero value to another is not sent."},
    {12, "Identity text",
     "The first four characters of a text (a station identity) go to the four bytes, "
     "and blanks where the text is shorter; no text, or an empty one, shows blank digits."},
    {13, "Flag word",
     "The value's low 16 bits: the low byte to bytes 0 and 2, the high byte to bytes 1 "
     "and 3."},
    {14, "Flag word", "As format 13."},
    {15, "Whole number (DME 1 time)", "As format 4: negative numbers show blank digits."},
    {16, "Whole number (DME 2 time)", "As format 4: negative numbers show blank digits."},
    {17, "Whole number", "The common conversion; a negative number shows the low 8 bits "
                         "of its digits and its word in two's complement."},
    {18, "Whole number", "As format 17."},
    {19, "Angle, -180 to 180",
     "Degrees brought into 0 to 360; above 180 the display shows 360 minus the value as "
     "a negative number (the word has bit 15 set)."},
    {20, "NAV 1 signal strength",
     "As format 17; the number is also the NAV 1 signal strength: below 50 the displays "
     "gated on NAV 1 show blank digits. Sending it makes the four records after it be "
     "read and sent again."},
    {21, "NAV 2 signal strength", "As format 20, for NAV 2."},
    {22, "ADF signal strength", "As format 20, for the ADF."},
    {23, "Whole number", "As format 17. Can take its value from a Varnel MCP host word."},
    {24, "Whole number", "As format 17."},
    {25, "Whole number", "As format 17."},
    {26, "Whole number", "As format 17."},
    {27, "Whole number", "As format 17."},
    {28, "Whole number", "As format 17."},
    {29, "Whole number",
     "As format 4: negative numbers show blank digits. Can take a Varnel MCP host word."},
    {101, "Integer state",
     "QP number + 1 when the value's low 32 bits are 2, else the QP number itself."},
    {102, "Three states",
     "The QP number at 16383 (fully down), + 2 at 0 (up), + 1 in between (in transit); "
     "a move within the middle state is not sent again."},
    {103, "Counter",
     "QP number + the value (truncated): one QP number per state."},
    {104, "Flag",
     "QP number + 1 while the value is not 0, else the QP number itself. In Varnel MCP "
     "mode a definition with a host word takes the flag from it."},
    {105, "Flag (course within the zone)", "As format 104."},
    {106, "Flag (glideslope intercept)", "As format 104."},
    {107, "Flag (localiser intercept)", "As format 104."},
    {108, "Flag (back course intercept)", "As format 104."},
};

}  // namespace

const FormatWords* formatWords(int number) {
  for (const FormatWords& f : kFormats) {
    if (f.number == number) return &f;
  }
  return nullptr;
}

std::string formatTitleInText(int number) {
  const FormatWords* f = formatWords(number);
  if (!f) return "a value of its own kind";
  std::string title = f->title;
  /* An abbreviation keeps its capitals. */
  bool word = title.size() > 1 && title[1] >= 'a' && title[1] <= 'z';
  if (word && title[0] >= 'A' && title[0] <= 'Z') title[0] = static_cast<char>(title[0] - 'A' + 'a');
  return title;
}

}  // namespace tvxtools
