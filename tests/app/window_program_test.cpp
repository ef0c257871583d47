// The built program on a machine with a display: started without a job it
// opens its main window (here on a virtual X display).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/app/program_run.h"
#include "tests/support/os_checks.h"
#include "tests/support/temp_folder.h"

namespace {

bool OnPath(const std::string& program) {
  const std::string command = "command -v " + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

#ifdef VAMO3D_PATH
TEST(WindowProgramTest, WithADisplayTheProgramOpensItsMainWindow) {
  if (!OnPath("xvfb-run") || !OnPath("xwininfo")) GTEST_SKIP() << "xvfb-run or xwininfo missing";
  TempFolder temp;
  const std::string home = temp.path();
  // The program starts on its own display; the script waits (at most a
  // minute) for the frame's title among the display's windows (bare, or
  // naming the bundled example once that is open), then ends it.
  const std::string script =
      XvfbRunPrefix() +
      "sh -c '"
      "\"$0\" >\"$1/out.txt\" 2>\"$1/err.txt\" & pid=$!; i=0; "
      "while [ $i -lt 240 ]; do "
      "  if xwininfo -root -tree 2>/dev/null | grep -q -e \"\\\"Vamo MODUN\\\"\" -e \"office-2f.zmn (3D) \"; then "
      "    echo window; kill $pid; wait $pid; exit 0; fi; "
      "  if ! kill -0 $pid 2>/dev/null; then echo ended; exit 1; fi; "
      "  sleep 0.25; i=$((i+1)); done; "
      "kill $pid; echo no window; exit 1' \"$VAMO3D\" \"$HOME\" >\"$HOME/result.txt\" 2>&1";
  const std::string vamo = std::string("VAMO3D=") + VAMO3D_PATH;
  const std::string homeVar = "HOME=" + home;
  const std::string path = std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
  const std::string runtime = "XDG_RUNTIME_DIR=" + home;
  std::vector<std::string> env = {vamo, homeVar, path, runtime};
  const int status = RunShellScript(script, env);
  ASSERT_NE(status, -1);
  const std::string result = ReadWholeFile(home + "/result.txt");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << result << "\nprogram's errors:\n"
                                                             << ReadWholeFile(home + "/err.txt");
  EXPECT_EQ(result.rfind("window\n", 0), 0u) << result;
  // The no-display line is not printed when a display exists.
  EXPECT_EQ(ReadWholeFile(home + "/err.txt").find("need a display"), std::string::npos);
}
#endif

}  // namespace
