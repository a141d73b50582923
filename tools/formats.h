/*
** formats.h: what each value format shows, in words.
**
** The configuration reference explains every format by these words, and
** the configuration check names a display or lamp's format by its title,
** so a builder reads the same words in both.
*/
#pragma once
#include <string>

namespace tvxtools {

struct FormatWords {
  int number;
  const char* title;     /* "Whole number", "Flag", ... */
  const char* meaning;   /* how the value becomes the message */
};

/* The words of a format; nullptr for a number no value uses. */
const FormatWords* formatWords(int number);

/* The title as it reads inside a sentence: "whole number", "flag", but
** "COM or NAV frequency" as it is. */
std::string formatTitleInText(int number);

}  // namespace tvxtools
