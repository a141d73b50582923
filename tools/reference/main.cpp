/*
** main.cpp: tarvex-reference, which writes the configuration reference
** (reference.md and reference.html) into a folder.
**
**   tarvex-reference [--template PAGE] FOLDER
**
** PAGE is the page's template (default: the one in the source tree this
** program was built from).  Exit status 0, or 2 when a file cannot be read
** or written.
*/
#include <cstdio>
#include <string>

#include "tools/options.h"
#include "tools/reference/model.h"

namespace {

bool readFile(const std::string& path, std::string* text) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  std::fclose(f);
  return true;
}

bool writeFile(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string pageTemplate = TVX_REFERENCE_TEMPLATE;
  std::string folder;
  tvxtools::CommandLine line;
  line.options = {tvxtools::valueOption("--template", &pageTemplate)};
  line.operand = [&folder](const std::string& a, std::string* error) {
    if (folder.empty() && !a.empty() && a[0] != '-') {
      folder = a;
    } else {
      *error = "usage";
    }
    return tvxtools::Next::Go;
  };
  /* Any fault of the command line is answered with the usage. */
  if (!tvxtools::parseCommandLine(tvxtools::argumentsOf(argc, argv), line).empty()) folder.clear();
  if (folder.empty()) {
    std::fputs("usage: tarvex-reference [--template PAGE] FOLDER\n", stderr);
    return 2;
  }
  std::string page;
  if (!readFile(pageTemplate, &page)) {
    std::fprintf(stderr, "tarvex-reference: cannot read %s\n", pageTemplate.c_str());
    return 2;
  }
  tvxref::Reference ref = tvxref::buildReference();
  std::string html = tvxref::htmlPage(ref, page);
  if (html.empty()) {
    std::fprintf(stderr, "tarvex-reference: %s has no place for the body\n", pageTemplate.c_str());
    return 2;
  }
  const std::string markdown = tvxref::markdownPage(ref);
  const std::pair<const char*, const std::string*> files[] = {{"reference.md", &markdown},
                                                              {"reference.html", &html}};
  for (const auto& [name, text] : files) {
    std::string path = folder + "/" + name;
    if (!writeFile(path, *text)) {
      std::fprintf(stderr, "tarvex-reference: cannot write %s\n", path.c_str());
      return 2;
    }
  }
  return 0;
}
