/*
** filekind.cpp: is the configuration text at all, and text fit for a
** terminal.
**
** A configuration saved by the wrong program is a common first mistake:
** an editor's "Unicode" (UTF-16) or a word processor's own format.  The
** module reads such a file as it reads any other and finds nothing it
** knows, so the check says what the file is before it explains keys.
*/
#include "tools/check/check.h"

namespace tvxcheck {

static bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/* Control bytes that plain text holds: tab, line ends, form feed, and the
** end-of-file mark old editors leave. */
static bool isTextControl(unsigned char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0x1A;
}

/* Every other byte NUL, the rest not: UTF-16 without its byte-order mark. */
static bool looksUtf16(const std::string& head) {
  size_t pairs = head.size() / 2;
  if (pairs < 2) return false;
  size_t zeroHigh = 0, zeroLow = 0;
  for (size_t i = 0; i < pairs; i++) {
    zeroLow += head[2 * i] == 0;
    zeroHigh += head[2 * i + 1] == 0;
  }
  return (zeroHigh * 4 >= pairs * 3 && zeroLow == 0) || (zeroLow * 4 >= pairs * 3 && zeroHigh == 0);
}

FileKind fileKindOf(const std::string& head) {
  size_t n = head.size() < kSniffBytes ? head.size() : kSniffBytes;
  std::string bytes = head.substr(0, n);
  if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                            (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
    return FileKind::Utf16;
  }
  if (looksUtf16(bytes)) return FileKind::Utf16;
  size_t controls = 0;
  bool blankOnly = true;
  for (unsigned char c : bytes) {
    if (c == 0) return FileKind::Binary;
    if ((c < 0x20 || c == 0x7F) && !isTextControl(c)) controls++;
    blankOnly = blankOnly && isBlank(c);
  }
  if (blankOnly) return FileKind::Empty;
  /* A stray control byte is a typing accident; many are not text. */
  return controls * 20 > bytes.size() ? FileKind::Binary : FileKind::Text;
}

std::string printable(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace tvxcheck
