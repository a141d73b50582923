/*
** phlayout.h: how the four data bytes of a PH message carry a number.
**
** The sender encodes them (output/send.cpp); the emulated card, the
** emulated host's displays and the reference read them back.  All of them
** take the layout from here.
**
** Bytes 0 and 1 are two decimal digit pairs for digit displays, the low
** pair first, each 0..99.  Bytes 2 and 3 are a 16-bit word, low byte first,
** whose top bit marks a negative magnitude.  Blank digits are the pair
** 0xFF 0x00: byte 0 of a digit pair never reaches 0xFF, so that byte alone
** tells a display to show nothing.
*/
#pragma once
#include <cstdint>

namespace tvx {

inline constexpr uint8_t kPhBlankLow = 0xFF;    /* byte 0 of blank digits */
inline constexpr uint8_t kPhBlankHigh = 0x00;   /* byte 1 of blank digits */
inline constexpr uint8_t kPhBlankWordByte = 0xFF;   /* bytes 2 and 3 when all is blank */

/* The word's sign bit, and the same bit as it sits in byte 3 (latitude and
** longitude keep their hemisphere there, below it the hundredths). */
inline constexpr uint32_t kPhSignBit = 0x8000;
inline constexpr uint32_t kPhMagnitudeMask = kPhSignBit - 1;
inline constexpr uint8_t kPhSignByte3 = kPhSignBit >> 8;
inline constexpr uint8_t kPhByte3Rest = kPhSignByte3 - 1;

/* A digit pair's base, and the number the two pairs can show at most. */
inline constexpr int32_t kPhPairBase = 100;
inline constexpr int64_t kPhDigitsMax = kPhPairBase * kPhPairBase - 1;

/* ---- encoding ------------------------------------------------------------ */

/* A number as a display shows it: two decimal digit pairs in bytes 0 and 1
** (the high pair held at 99) ... */
constexpr void putDigitPairs(int64_t v, uint8_t d[4]) {
  d[0] = static_cast<uint8_t>(v % kPhPairBase);
  d[1] = static_cast<uint8_t>(v > kPhDigitsMax ? kPhPairBase - 1 : (v / kPhPairBase) % kPhPairBase);
}

/* ... and its low 16 bits as the word in bytes 2 and 3. */
constexpr void putWord(int64_t v, uint8_t d[4]) {
  d[2] = static_cast<uint8_t>(v & 0xFF);
  d[3] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

/* A panel id's digit pairs: the high pair is the hundreds, not held at 99. */
constexpr void putIdPairs(int32_t v, uint8_t d[4]) {
  d[0] = static_cast<uint8_t>(v % kPhPairBase);
  d[1] = static_cast<uint8_t>(v / kPhPairBase);
}

/* Blank digits (the word left as it is), and everything blank. */
constexpr void blankDigits(uint8_t d[4]) {
  d[0] = kPhBlankLow;
  d[1] = kPhBlankHigh;
}
constexpr void allBlank(uint8_t d[4]) {
  blankDigits(d);
  d[2] = kPhBlankWordByte;
  d[3] = kPhBlankWordByte;
}

/* Two digit pairs (high, low: 0..99 each) with the same number as the word. */
constexpr void digitsAndWord(uint32_t high, uint32_t low, uint8_t d[4]) {
  d[0] = static_cast<uint8_t>(low);
  d[1] = static_cast<uint8_t>(high);
  putWord(high * static_cast<uint32_t>(kPhPairBase) + low, d);
}

/* ---- decoding ------------------------------------------------------------ */

constexpr uint32_t phWord(const uint8_t d[4]) {
  return static_cast<uint32_t>(d[2]) | static_cast<uint32_t>(d[3]) << 8;
}
constexpr bool phWordNegative(uint32_t word) { return (word & kPhSignBit) != 0; }
constexpr uint32_t phWordMagnitude(uint32_t word) { return word & kPhMagnitudeMask; }

/* Whether a display shows nothing: byte 0 alone says so. */
constexpr bool phShowsBlank(const uint8_t d[4]) { return d[0] == kPhBlankLow; }
/* Whether the digits are exactly the blank pair, and whether all is blank. */
constexpr bool phDigitsBlank(const uint8_t d[4]) {
  return d[0] == kPhBlankLow && d[1] == kPhBlankHigh;
}
constexpr bool phAllBlank(const uint8_t d[4]) {
  return phDigitsBlank(d) && d[2] == kPhBlankWordByte && d[3] == kPhBlankWordByte;
}
/* The sign (or hemisphere) bit in byte 3, and what byte 3 holds below it. */
constexpr bool phSignSet(const uint8_t d[4]) { return (d[3] & kPhSignByte3) != 0; }
constexpr uint32_t phByte3Rest(const uint8_t d[4]) { return d[3] & kPhByte3Rest; }
/* Whether a byte holds a digit pair (0..99), and the number the two pairs
** show. */
constexpr bool phPairValid(uint8_t b) { return b < kPhPairBase; }
constexpr uint32_t phDigitsValue(const uint8_t d[4]) {
  return static_cast<uint32_t>(d[1] * kPhPairBase + d[0]);
}

static_assert(kPhBlankLow >= kPhPairBase, "no digit pair may look like the blank mark");

}  // namespace tvx
