// The windowed program under a language that writes numbers with a decimal
// comma: Qt's application object takes that locale for every category, and
// the program's numbers (drawings, VRML, handover texts) must still read
// and write with a point.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/window_system.h"
#include "tests/support/temp_folder.h"

namespace {

// Makes a German locale (decimal comma) in `folder` from the system's
// locale sources; false when they are not installed.
bool MakeCommaLocale(const std::string& folder) {
  const std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string Format(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

TEST(NumbersLocaleTest, AfterTheApplicationObjectNumbersKeepTheirPointAndTextKeepsTheUsersCode) {
  TempFolder temp;
  if (!MakeCommaLocale(temp.path())) GTEST_SKIP() << "no locale sources (package locales) to make de_DE.UTF-8 from";
  const std::string savedAll = std::setlocale(LC_ALL, nullptr);
  const char* oldPath = std::getenv("LOCPATH");
  const std::string savedPath = oldPath ? oldPath : "";
  setenv("LOCPATH", temp.path().c_str(), 1);
  // What the application object does on start: every category the user's.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  EXPECT_EQ(Format(2.5), "2,500");  // the fault the program must not show

  KeepNumbersInCLocale();
  EXPECT_EQ(Format(2.5), "2.500");
  EXPECT_EQ(std::strtod("1234.625", nullptr), 1234.625);
  double read = 0;
  ASSERT_EQ(std::sscanf("R0.125", "R%lf", &read), 1);
  EXPECT_EQ(read, 0.125);
  EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), "de_DE.UTF-8");

  std::setlocale(LC_ALL, savedAll.c_str());
  if (oldPath)
    setenv("LOCPATH", savedPath.c_str(), 1);
  else
    unsetenv("LOCPATH");
}
