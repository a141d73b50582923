/*
** chromium.h: a page as the headless Chromium of the test machine leaves
** it, for tests that look at what a page's own script made of it.
**
** Chromium loads the file, runs its scripts and prints the DOM; the tests
** read their findings from that DOM, so nothing but the page's own code
** and its events runs in the browser.
*/
#pragma once
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tvxtest {

inline constexpr const char* kChromium = "/usr/bin/chromium";

/* Exit status of Chromium (-1 when it did not exit); *dom receives the
** page's DOM after its scripts ran.  work holds the browser's profile.
** windowSize, as "width,height", sets the viewport for tests of a layout;
** empty leaves Chromium's own. */
inline int chromiumDumpDom(const std::filesystem::path& page, const std::filesystem::path& work,
                           std::string* dom, const std::string& windowSize = "") {
  std::filesystem::path profile = work / "chromium-profile";
  std::filesystem::path out = work / "dom.html";
  std::string command = std::string("timeout 120 ") + kChromium +
                        " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
                        " --disable-background-networking --disable-component-update"
                        " --disable-sync" +
                        (windowSize.empty() ? "" : " --window-size=" + windowSize) +
                        " --user-data-dir='" + profile.string() +
                        "' --dump-dom 'file://" + page.string() + "' >'" + out.string() +
                        "' 2>/dev/null";
  int raw = std::system(command.c_str());
  std::ifstream in(out, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  *dom = text.str();
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace tvxtest
