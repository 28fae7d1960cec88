// Test helper: switches LC_NUMERIC to a locale whose decimal separator is a
// comma. Uses an installed one when there is one, else compiles de_DE with
// localedef into a temporary directory and points LOCPATH at it.
#pragma once

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace test_support {

inline bool DecimalIsComma() {
  const std::lconv* conv = std::localeconv();
  return conv != nullptr && std::strcmp(conv->decimal_point, ",") == 0;
}

inline bool UseCommaDecimalLocale() {
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"};
  for (const char* name : names) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr && DecimalIsComma()) return true;
  }
  static const std::string dir = [] {
    char pattern[] = "/tmp/kelvane-locale-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) return std::string();
    const std::string path(made);
    const std::string command = "localedef -i de_DE -f UTF-8 " + path + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::string();
    return path;
  }();
  if (dir.empty()) return false;
  setenv("LOCPATH", dir.c_str(), 1);
  return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr && DecimalIsComma();
}

}  // namespace test_support
