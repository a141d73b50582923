/*
** files.h: whole-file reads and writes for the emulated host's programs
** (tarvex-host, tarvex-demo): scenarios, configurations and reports.
*/
#pragma once
#include <fstream>
#include <sstream>
#include <string>

namespace tvxhost {

inline bool readFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
}

inline bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace tvxhost
