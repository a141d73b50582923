/*
** format.cpp: msvcrt's printf conversions over a guest argument list (see
** system.h).
**
** The arguments are read from guest memory with the widths of 32-bit
** Windows: int, long and pointers take 4 bytes, "ll", "I64" and doubles 8
** (long double is a double there).  Each conversion is then printed by
** the native C library with an equivalent specification of fixed width,
** so only the fetching is this file's own.
*/
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "emu/win32/machine.h"
#include "emu/win32/system.h"

namespace w32 {

// Walks the format once, copying plain characters and turning each conversion into a native
// specification. Its arguments are fetched from guest memory at args, which advances 4 bytes per
// 32-bit value and 8 per 64-bit one. A format that ends inside a conversion returns the text built
// so far and drops that conversion.
std::string formatGuest(const std::string& format, uint32_t args) {
  std::string out;
  auto next32 = [&] {
    uint32_t v = read32(args);
    args += 4;
    return v;
  };
  auto next64 = [&] {
    // The low word comes first, as on the little-endian guest stack: the words 1 then 2 give
    // 0x0000000200000001.
    uint64_t lo = next32();
    return lo | (static_cast<uint64_t>(next32()) << 32);
  };
  char piece[512];
  for (size_t i = 0; i < format.size(); i++) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    std::string spec = "%";
    size_t j = i + 1;
    while (j < format.size() && std::strchr("-+ #0", format[j])) spec += format[j++];
    int width = -1, precision = -1;
    if (j < format.size() && format[j] == '*') {
      // A '*' width is taken from the arguments as a signed int; a negative one adds no width to
      // the specification.
      width = static_cast<int32_t>(next32());
      j++;
    } else {
      while (j < format.size() && format[j] >= '0' && format[j] <= '9') spec += format[j++];
    }
    if (width >= 0) spec += std::to_string(width);
    if (j < format.size() && format[j] == '.') {
      j++;
      spec += '.';
      if (j < format.size() && format[j] == '*') {
        precision = static_cast<int32_t>(next32());
        spec += std::to_string(precision < 0 ? 0 : precision);
        j++;
      } else {
        while (j < format.size() && format[j] >= '0' && format[j] <= '9') spec += format[j++];
      }
    }
    bool wide = false; /* a 64-bit integer */
    // "I64" and "ll" add nothing to spec because the conversion appends the native 64-bit macro.
    // "I32" is dropped since 32 bits is the default, and only 'h' of the single-letter lengths is
    // kept.
    if (format.compare(j, 3, "I64") == 0) {
      wide = true;
      j += 3;
    } else if (format.compare(j, 3, "I32") == 0) {
      j += 3;
    } else if (format.compare(j, 2, "ll") == 0) {
      wide = true;
      j += 2;
    } else if (format.compare(j, 2, "hh") == 0) {
      spec += "hh";
      j += 2;
    } else if (j < format.size() && std::strchr("hlLwzjt", format[j])) {
      if (format[j] == 'h') spec += 'h';
      j++;
    }
    if (j >= format.size()) break;
    char c = format[j];
    // i is left on the conversion character so the loop's increment resumes just after it.
    i = j;
    switch (c) {
      case 'd':
      case 'i':
        if (wide) {
          std::snprintf(piece, sizeof piece, (spec + PRId64).c_str(), static_cast<int64_t>(next64()));
        } else {
          std::snprintf(piece, sizeof piece, (spec + c).c_str(), static_cast<int32_t>(next32()));
        }
        break;
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        const char* w = c == 'u' ? PRIu64 : c == 'x' ? PRIx64 : c == 'X' ? PRIX64 : PRIo64;
        if (wide) {
          std::snprintf(piece, sizeof piece, (spec + w).c_str(), next64());
        } else {
          std::snprintf(piece, sizeof piece, (spec + c).c_str(), next32());
        }
        break;
      }
      case 'c':
        // A char argument fills a 4-byte slot; only its low byte is printed.
        std::snprintf(piece, sizeof piece, (spec + 'c').c_str(), static_cast<int>(next32() & 0xFF));
        break;
      case 'p':
        // Pointers print as eight upper-case hex digits, whatever flags or width were given.
        std::snprintf(piece, sizeof piece, "%08" PRIX32, next32());
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        // Every floating conversion takes 8 bytes, since a float argument arrives promoted to
        // double.
        uint64_t bits = next64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        std::snprintf(piece, sizeof piece, (spec + c).c_str(), d);
        break;
      }
      case 's': {
        uint32_t at = next32();
        // A null guest pointer prints as "(null)".
        std::string text = at ? readString(at) : "(null)";
        std::string cut = spec + 's';
        // A first snprintf measures the result so a string of any length fits, unlike piece;
        // continue skips the append of piece.
        out += [&] {
          int n = std::snprintf(nullptr, 0, cut.c_str(), text.c_str());
          std::string s(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
          std::snprintf(&s[0], s.size(), cut.c_str(), text.c_str());
          s.pop_back();
          return s;
        }();
        continue;
      }
      case 'n':
        fail("printf: %n is not served");
      case '%':
        std::snprintf(piece, sizeof piece, "%%");
        break;
      default:
        fail(std::string("printf: unknown conversion %") + c);
    }
    out += piece;
  }
  return out;
}

}  // namespace w32
