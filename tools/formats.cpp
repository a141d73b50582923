/*
** formats.cpp: a format's title inside a sentence (formats.h).
*/
#include "tools/formats.h"

#include "catalog/formats.h"

namespace tvxtools {

std::string formatTitleInText(int32_t number) {
  const char* title = tvx::formatInfo(number).title;
  if (!title) return "a value of its own kind";
  std::string text = title;
  /* An abbreviation keeps its capitals. */
  bool word = text.size() > 1 && text[1] >= 'a' && text[1] <= 'z';
  if (word && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

}  // namespace tvxtools
