/*
** files.h: whole-file reads and writes for the emulated host's programs
** (tarvex-host, tarvex-demo): scenarios, configurations and reports.
*/
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tvxhost {

/* A folder or a pipe given for a file would read as nothing, or never
** end: only a regular file is read. */
inline bool readFile(const std::string& path, std::string& text) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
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
