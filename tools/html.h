/*
** html.h: text for HTML, for the pages the tools and the demo write.
** Header only, so that the emulated programs take it without linking the
** tools' library.
*/
#pragma once
#include <string>

namespace tvxtools {

/* Text as HTML shows it, in an element or in a quoted attribute. */
inline std::string htmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace tvxtools
