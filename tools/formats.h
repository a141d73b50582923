/*
** formats.h: a value format's title as the tools print it in a sentence.
**
** The configuration reference explains every format by the words of the
** module's format table (catalog/formats.h), and the configuration check
** names a display or lamp's format by its title, so a builder reads the
** same words in both.
*/
#pragma once
#include <cstdint>
#include <string>

namespace tvxtools {

/* The title as it reads inside a sentence: "whole number", "flag", but
** "COM or NAV frequency" as it is. */
std::string formatTitleInText(int32_t number);

}  // namespace tvxtools
