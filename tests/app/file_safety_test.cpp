// The command-line jobs run as the user runs them: the built program in a
// child process, killed at a random moment, writing into a full file
// system, reading damaged drawings and handed names that are not UTF-8.
// Whatever happens, a job leaves its target absent, as it was, or whole,
// and never consumes the 2D application's middle file before its drawing
// is safe.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "convert/middle_file_writer.h"
#include "document/database.h"
#include "handover/figure_props.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/app/app_test_support.h"
#include "tests/interference/crossing_pipes_support.h"
#include "tests/support/os_checks.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Running the program.

struct Outcome {
  int exitCode = -1;  // -1: the child did not exit by itself
  int signal = 0;     // the signal that ended it, if any
  std::string out;
  std::string err;
  std::string Text() const { return out + err; }
};

std::string Describe(const std::vector<std::string>& args, const Outcome& o) {
  std::string text = "vamo3d";
  for (const std::string& a : args) text += " " + a;
  text += "\nexit " + std::to_string(o.exitCode) + (o.signal ? " signal " + std::to_string(o.signal) : "");
  text += "\nstdout: " + o.out + "\nstderr: " + o.err;
  return text;
}

// The program in a child process whose home, settings and temporary folders
// lie inside `home` (so no test reads or writes the user's own), with the
// sanitizers' options of the test passed on.
class Program {
 public:
  explicit Program(const std::string& home) : home_(home) {
    fs::create_directories(home + "/.config");
    fs::create_directories(home + "/.cache");
    env_ = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_CACHE_HOME=" + home + "/.cache"};
    for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) env_.push_back(std::string(name) + "=" + value);
  }

  // Starts the program with `args`, input from /dev/null, output into two
  // files of the home folder. `fileSizeLimit` (bytes) caps every file the
  // child writes; SIGXFSZ keeps its default action (the program must not
  // be killed by it: a write beyond the limit has to fail).
  pid_t Start(const std::vector<std::string>& args, std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    std::vector<char*> argv = {const_cast<char*>(VAMO3D_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env_) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = open(OutFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(ErrFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_TRUE(in >= 0 && out >= 0 && err >= 0);
    const pid_t pid = fork();
    if (pid == 0) {
      // Only async-signal-safe calls between fork and exec.
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      if (fileSizeLimit) {
        struct rlimit limit = {*fileSizeLimit, *fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_DFL);  // not inherited ignored from the test
      }
      execve(VAMO3D_PATH, argv.data(), envp.data());
      _exit(127);
    }
    close(in);
    close(out);
    close(err);
    EXPECT_GT(pid, 0);
    return pid;
  }

  Outcome Wait(pid_t pid) {
    Outcome o;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    o.out = ReadWholeFile(OutFile());
    o.err = ReadWholeFile(ErrFile());
    return o;
  }

  Outcome Run(const std::vector<std::string>& args, std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    return Wait(Start(args, fileSizeLimit));
  }

 private:
  std::string OutFile() const { return home_ + "/child.out"; }
  std::string ErrFile() const { return home_ + "/child.err"; }

  std::string home_;
  std::vector<std::string> env_;
};

// ---------------------------------------------------------------------------
// Files the jobs work on.

// The names in a folder, "." and ".." left out, as the bytes readdir gives.
std::set<std::string> FolderEntries(const std::string& folder) {
  std::set<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(dir);
  return names;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The lines of a text without their line feeds.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Every number N of "line N" in a text.
std::vector<int> LineNumbersNamed(const std::string& text) {
  std::vector<int> numbers;
  for (size_t at = text.find("line "); at != std::string::npos; at = text.find("line ", at + 1)) {
    size_t p = at + 5;
    if (p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p]))) continue;
    int n = 0;
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])) && n < 100000000)
      n = n * 10 + (text[p++] - '0');
    numbers.push_back(n);
  }
  return numbers;
}

// A drawing of `pairs` pairs of crossing pipes (two runs and two pipes
// each, in systems 1 and 2), the pairs 5000 apart on a grid, so that each
// pair gives one interference hit and its ball, and `lines` model lines
// (which the export writes and the check passes over). Written by the
// store's own writer ('W' plain, 'w' packed).
void WriteDrawing(const std::string& path, char mode, int pairs, int lines) {
  Database db;
  SetCurrentDatabase(&db);
  std::vector<Index*> entities;
  for (int i = 0; i < pairs; ++i) {
    const Point3d at = {5000.0 * (i % 40), 5000.0 * (i / 40), 300};
    const uint64_t base = 4 * static_cast<uint64_t>(i);
    entities.push_back(crossingpipes::Run(base + 1, base + 2, 1));
    entities.push_back(
        crossingpipes::Pipe(base + 2, base + 1, 1, {at.x - 1000, at.y, at.z}, {at.x + 1000, at.y, at.z}));
    entities.push_back(crossingpipes::Run(base + 3, base + 4, 2));
    entities.push_back(
        crossingpipes::Pipe(base + 4, base + 3, 2, {at.x, at.y - 1000, at.z}, {at.x, at.y + 1000, at.z}));
  }
  for (int i = 0; i < lines; ++i) {
    PLine line{};
    line.s[0] = 10.0 * i;
    line.s[1] = -3000;
    line.e[0] = 10.0 * i + 5;
    line.e[1] = -4000;
    line.e[2] = 100.0 * (i % 7);
    Index* e = NewTestEntity(4 * static_cast<uint64_t>(pairs) + 1 + i, 1, 1, 51);
    EXPECT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
    entities.push_back(e);
  }
  WriteEntitiesToFile(path, mode, entities);
  SetCurrentDatabase(nullptr);
}

// A middle file of one sheet "1F" holding `figures` line figures on the 2D
// layer 3.
void WriteMiddleFile(const std::string& path, int figures) {
  MiddleFileWriter writer;
  MiddleFileNode& sheetNode = StartOneSheetMiddleFile(writer);
  for (int i = 0; i < figures; ++i) {
    OTEntityProperty figure;
    figure.kind = 1;
    figure.elementNumber = 1000 + static_cast<uint64_t>(i);
    MiddleFileNode& figureNode = sheetNode.AddFigure(FormatEntityText(figure));
    OTPrimLineProperty line;
    line.layer = 3;
    line.color = 0xFF;
    line.start = FPoint(100.0 * (i % 100), 100.0 * (i / 100));
    line.end = FPoint(100.0 * (i % 100) + 50, 100.0 * (i / 100) + 50);
    figureNode.AddPrimitive(FormatPrimitiveText(line));
    figureNode.AddEnd();
  }
  OTLayerProperty layer;
  layer.number = 3;
  layer.name = "wall";
  writer.AddIndexEntry(3, FormatLayerText(layer));
  ASSERT_TRUE(writer.WriteFile(path));
}

// The start-up file of a read request for the sheet "1F" of the middle file
// `folder`/`middleName`.
std::string WriteStartup(const std::string& path, const std::string& folder, const std::string& middleName) {
  WriteWholeFile(path, "MiddleFilePath=" + folder + "/\nMiddleFileName=" + middleName +
                           "\nZumenID=7\nZumenFilePath=C:\\plans\\\nZumenFileName=plan.dwg\nSheet1=1F\n");
  return path;
}

constexpr char kOldVrml[] = "#VRML V2.0 utf8\n# an older export that must survive a failed one\n";

// Files made in-process once for all tests of the file: the large drawing
// and middle file the jobs take their time over, and a small drawing.
class FileSafetyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared_ = new TempFolder;
    ResetProcessState();
    RecordingMessages messages;
    SetMessageBackend(&messages);
    SetSettingsHomeForTest(shared_->path().c_str());
    WriteDrawing(BigDrawing(), 'w', 100, 4000);
    WriteDrawing(SmallDrawing(), 'W', 2, 0);
    WriteMiddleFile(BigMiddle(), 3000);
    WriteMiddleFile(SmallMiddle(), 3);
    ResetProcessState();
  }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }

  void SetUp() override { ResetProcessState(); }
  void TearDown() override { ResetProcessState(); }

  static std::string BigDrawing() { return shared_->File("big.vm3"); }
  static std::string SmallDrawing() { return shared_->File("small.vm3"); }
  static std::string BigMiddle() { return shared_->File("big.mid"); }
  static std::string SmallMiddle() { return shared_->File("small.mid"); }

  std::string Path(const std::string& name) const { return temp_.File(name); }

  // A copy of a middle file in this test's folder with a start-up file
  // naming it; the start-up file's path.
  std::string HandOver(const std::string& master, const std::string& middleName = "d.mid") {
    fs::copy_file(master, Path(middleName), fs::copy_options::overwrite_existing);
    return WriteStartup(Path("startup.txt"), temp_.path(), middleName);
  }

  // Whether `path` is a drawing the program reads whole.
  bool ReadsWhole(const std::string& path) {
    const Outcome o = program_.Run({"--info", path});
    return o.exitCode == 0;
  }

  static TempFolder* shared_;
  TempFolder temp_;
  Program program_{temp_.path()};
};

TempFolder* FileSafetyTest::shared_ = nullptr;

// ---------------------------------------------------------------------------
// Killed at any moment.

enum class JobKind { Copy, Read, Vrml, Interfere };

struct KillCase {
  const char* name;
  JobKind kind;
};

class KillTest : public FileSafetyTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KillTest, TargetIsAbsentOldOrWholeAndARerunSucceeds) {
  const JobKind kind = GetParam().kind;
  fs::create_directories(Path("out"));
  const std::string startup = kind == JobKind::Read ? HandOver(BigMiddle()) : "";
  const std::string middle = Path("d.mid");
  const std::string target = Path(kind == JobKind::Vrml ? "out/model.wrl" : "out/result.vm3");
  std::vector<std::string> args;
  switch (kind) {
    case JobKind::Copy:
      args = {"--copy", BigDrawing(), target};
      break;
    case JobKind::Read:
      args = {"--read", startup, target};
      break;
    case JobKind::Vrml:
      args = {"--vrml", BigDrawing(), target};
      break;
    case JobKind::Interfere:
      args = {"--interfere", BigDrawing(), target};
      break;
  }

  // Puts the job's inputs back as before a run: no target (an older export
  // for --vrml) and the middle file handed over.
  auto prepare = [&] {
    if (kind == JobKind::Vrml) {
      WriteWholeFile(target, kOldVrml);
    } else {
      std::error_code ec;
      fs::remove(target, ec);
    }
    if (kind == JobKind::Read && !Exists(middle)) fs::copy_file(BigMiddle(), middle);
  };

  // One whole run: the reference output and the job's running time.
  prepare();
  const auto start = std::chrono::steady_clock::now();
  const Outcome full = program_.Run(args);
  const auto runTime = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(full.exitCode, 0) << Describe(args, full);
  // The outputs are the same bytes on every run: a target equal to the
  // reference is whole.
  const std::string reference = ReadWholeFile(target);
  ASSERT_FALSE(reference.empty());
  if (kind != JobKind::Vrml) {
    ASSERT_TRUE(ReadsWhole(target));
  }
  if (kind == JobKind::Read) {
    ASSERT_FALSE(Exists(middle)) << "a successful read consumes the middle file";
  }

  std::mt19937 random(20240611u + static_cast<unsigned>(kind));
  const long long totalUs = std::chrono::duration_cast<std::chrono::microseconds>(runTime).count();
  std::uniform_int_distribution<long long> delays(0, totalUs);
  for (int round = 0; round < 8; ++round) {
    prepare();
    const long long delayUs = delays(random);
    const pid_t pid = program_.Start(args);
    const struct timespec pause = {static_cast<time_t>(delayUs / 1000000), static_cast<long>(delayUs % 1000000) * 1000};
    nanosleep(&pause, nullptr);
    kill(pid, SIGKILL);
    const Outcome killed = program_.Wait(pid);
    SCOPED_TRACE("round " + std::to_string(round) + ", killed after " + std::to_string(delayUs) + " us (" +
                 (killed.signal ? "by the kill" : "finished first") + ")");

    if (kind == JobKind::Vrml) {
      const std::string now = ReadWholeFile(target);
      EXPECT_TRUE(now == kOldVrml || now == reference) << "the export is neither the old file nor the whole new one ("
                                                       << now.size() << " of " << reference.size() << " bytes)";
    } else {
      const bool whole = Exists(target) && ReadWholeFile(target) == reference;
      EXPECT_TRUE(!Exists(target) || whole) << "a part of the output is left under the target's name";
      if (kind == JobKind::Read && !whole) {
        EXPECT_TRUE(Exists(middle)) << "the middle file was consumed although no drawing was written";
      }
    }
  }

  // Whatever the killed runs left behind does not keep the job from running,
  // and the run removes it: the folder holds the output alone.
  prepare();
  const Outcome rerun = program_.Run(args);
  EXPECT_EQ(rerun.exitCode, 0) << Describe(args, rerun);
  if (kind == JobKind::Vrml) {
    EXPECT_EQ(ReadWholeFile(target), reference);
  } else {
    EXPECT_EQ(ReadWholeFile(target), reference);
  }
  EXPECT_EQ(FolderEntries(Path("out")), std::set<std::string>{fs::path(target).filename().string()});
}

INSTANTIATE_TEST_SUITE_P(Jobs, KillTest,
                         ::testing::Values(KillCase{"Copy", JobKind::Copy}, KillCase{"Read", JobKind::Read},
                                           KillCase{"Vrml", JobKind::Vrml}, KillCase{"Interfere", JobKind::Interfere}),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A file system that runs full.

// A small tmpfs mounted on a folder for the life of the object (root only);
// unmounted whatever happens to the test.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::string& folder) : folder_(folder) {
    fs::create_directories(folder);
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k,mode=0700") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_ && umount(folder_.c_str()) != 0) umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

enum class FullBy { Tmpfs, FileSizeLimit };

class FullFileSystemTest : public FileSafetyTest, public ::testing::WithParamInterface<FullBy> {};

TEST_P(FullFileSystemTest, EveryWriterFailsAndLeavesNothing) {
  const std::string folder = Path("full");
  std::optional<SmallFileSystem> tmpfs;
  std::optional<rlim_t> limit;
  if (GetParam() == FullBy::Tmpfs) {
    tmpfs.emplace(folder);
    if (!tmpfs->mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (not root?)";
  } else {
    fs::create_directories(folder);
    limit = 16 * 1024;  // below each output, above the settings the program saves
  }

  const struct {
    const char* name;
    JobKind kind;
  } kJobs[] = {{"--copy", JobKind::Copy},
               {"--read", JobKind::Read},
               {"--vrml", JobKind::Vrml},
               {"--interfere", JobKind::Interfere}};
  for (const auto& job : kJobs) {
    SCOPED_TRACE(job.name);
    const std::string target = folder + (job.kind == JobKind::Vrml ? "/model.wrl" : "/result.vm3");
    std::vector<std::string> args;
    switch (job.kind) {
      case JobKind::Copy:
        args = {"--copy", BigDrawing(), target};
        break;
      case JobKind::Read:
        args = {"--read", HandOver(BigMiddle()), target};
        break;
      case JobKind::Vrml:
        WriteWholeFile(target, kOldVrml);
        args = {"--vrml", BigDrawing(), target};
        break;
      case JobKind::Interfere:
        args = {"--interfere", BigDrawing(), target};
        break;
    }
    const Outcome o = program_.Run(args, limit);
    EXPECT_EQ(o.exitCode, 1) << Describe(args, o);
    EXPECT_FALSE(o.err.empty()) << "no message on stderr";
    if (job.kind == JobKind::Vrml) {
      EXPECT_EQ(FolderEntries(folder), std::set<std::string>{"model.wrl"});
      EXPECT_EQ(ReadWholeFile(target), kOldVrml);
      std::error_code ec;
      fs::remove(target, ec);
    } else {
      EXPECT_EQ(FolderEntries(folder), std::set<std::string>{});
    }
    if (job.kind == JobKind::Read) {
      EXPECT_TRUE(Exists(Path("d.mid"))) << "the middle file was consumed";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, FullFileSystemTest, ::testing::Values(FullBy::Tmpfs, FullBy::FileSizeLimit),
                         [](const ::testing::TestParamInfo<FullBy>& info) {
                           return info.param == FullBy::Tmpfs ? "Tmpfs" : "FileSizeLimit";
                         });

// ---------------------------------------------------------------------------
// Damaged drawings: every command that reads one refuses it and names the
// line.

struct Damage {
  const char* name;
  // Changes the lines of a plain drawing; answers the lowest and highest
  // line number (1-based, the header line being 1) the message may name.
  std::pair<int, int> (*apply)(std::vector<std::string>& lines);
};

// The index of the first line at or after `from` that begins with `prefix`.
size_t FirstLine(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 1) {
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].compare(0, prefix.size(), prefix) == 0) return i;
  ADD_FAILURE() << "no line begins with " << prefix;
  return lines.size() - 1;
}

// The header names generation `version`. Its grammar gives way at the
// latest where the body opens its first subrecord block ("SS"), which
// neither older form has in that place; the message names that line, one
// before it, or the header line itself.
template <int version>
std::pair<int, int> HeaderGeneration(std::vector<std::string>& lines) {
  std::string header = "CAD database Ver." + std::to_string(version);
  header.resize(127, ' ');
  lines[0] = header;
  return {1, static_cast<int>(FirstLine(lines, "SS")) + 1};
}

// The first number ("R") of the geometry, the first integer ("I").
template <const char* text>
std::pair<int, int> FirstNumber(std::vector<std::string>& lines) {
  const size_t at = FirstLine(lines, "R");
  lines[at] = text;
  return {static_cast<int>(at) + 1, static_cast<int>(at) + 1};
}

std::pair<int, int> LongInteger(std::vector<std::string>& lines) {
  const size_t at = FirstLine(lines, "I");
  lines[at] = "I12345678901234567890";
  return {static_cast<int>(at) + 1, static_cast<int>(at) + 1};
}

constexpr char kRxyz[] = "Rxyz";
constexpr char kRnan[] = "Rnan";
constexpr char kRinf[] = "Rinf";

const Damage kDamages[] = {
    {"Ver.0 header over a Ver.2 body", HeaderGeneration<0>},
    {"Ver.1 header over a Ver.2 body", HeaderGeneration<1>},
    {"Rxyz", FirstNumber<kRxyz>},
    {"Rnan", FirstNumber<kRnan>},
    {"Rinf", FirstNumber<kRinf>},
    {"20-digit I", LongInteger},
};

TEST_F(FileSafetyTest, EveryReaderRefusesADamagedDrawingAndNamesTheLine) {
  const std::vector<std::string> original = SplitLines(ReadWholeFile(SmallDrawing()));
  ASSERT_GT(original.size(), 10u);
  for (const Damage& damage : kDamages) {
    std::vector<std::string> lines = original;
    const auto [first, last] = damage.apply(lines);
    const std::string drawing = Path("damaged.vm3");
    WriteWholeFile(drawing, JoinLines(lines));

    const std::vector<std::vector<std::string>> commands = {
        {"--info", drawing},
        {"--copy", drawing, Path("copy.vm3")},
        {"--vrml", drawing, Path("model.wrl")},
        {"--interfere", drawing, Path("checked.vm3")},
        {"--read", HandOver(SmallMiddle()), Path("read.vm3"), "--into", drawing},
    };
    for (const auto& args : commands) {
      SCOPED_TRACE(std::string(damage.name) + ": " + args[0]);
      const Outcome o = program_.Run(args);
      EXPECT_EQ(o.exitCode, 1) << Describe(args, o);
      const std::vector<int> named = LineNumbersNamed(o.Text());
      EXPECT_TRUE(std::any_of(named.begin(), named.end(), [&](int n) { return n >= first && n <= last; }))
          << "no \"line N\" with N in [" << first << ", " << last << "]\n"
          << Describe(args, o);
    }
    // Nothing was written from a drawing that did not read.
    for (const char* name : {"copy.vm3", "model.wrl", "checked.vm3", "read.vm3"})
      EXPECT_FALSE(Exists(Path(name))) << damage.name << ": " << name;
  }
}

// A packed file announcing 4 GiB of text and holding no code at all.
TEST_F(FileSafetyTest, APackedFileThatCannotYieldItsLengthIsRefused) {
  std::string header = "CAD database Ver.2";
  header.resize(127, ' ');
  std::string bytes = header + "\nPacked 1.00\n";
  bytes += std::string("\x1A\x04\xFF\xFF\xFF\xFF", 6);
  ASSERT_EQ(bytes.size(), 146u);
  const std::string drawing = Path("empty-code.vm3");
  WriteWholeFile(drawing, bytes);

  const std::vector<std::vector<std::string>> commands = {
      {"--info", drawing},
      {"--copy", drawing, Path("copy.vm3")},
      {"--vrml", drawing, Path("model.wrl")},
      {"--interfere", drawing},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    const Outcome o = program_.Run(args);
    EXPECT_EQ(o.exitCode, 1) << Describe(args, o);
    EXPECT_FALSE(o.err.empty()) << Describe(args, o);
  }
  EXPECT_FALSE(Exists(Path("copy.vm3")));
  EXPECT_FALSE(Exists(Path("model.wrl")));
}

// ---------------------------------------------------------------------------
// Names.

TEST_F(FileSafetyTest, AShiftJisOutputNameIsUsedByteForByte) {
  const std::string name = IconvConvert("出力.vm3", "UTF-8", "CP932");
  ASSERT_EQ(name, std::string("\x8F\x6F\x97\xCD.vm3"));
  fs::create_directories(Path("out"));
  const std::string target = Path("out/") + name;
  const std::vector<std::string> args = {"--copy", SmallDrawing(), target};
  const Outcome o = program_.Run(args);
  EXPECT_EQ(o.exitCode, 0) << Describe(args, o);
  EXPECT_EQ(FolderEntries(Path("out")), std::set<std::string>{name});
  EXPECT_TRUE(ReadsWhole(target));
}

TEST_F(FileSafetyTest, AnExportOverItsOwnDrawingIsRefused) {
  // The drawing is named like an export, so that only its being the input
  // stops the job; spelled three ways that name the one file.
  const std::string drawing = Path("d.wrl");
  fs::copy_file(SmallDrawing(), drawing);
  fs::create_symlink(drawing, Path("link.wrl"));
  const std::string before = ReadWholeFile(drawing);
  for (const std::string& out : {drawing, temp_.path() + "/./d.wrl", Path("link.wrl")}) {
    SCOPED_TRACE(out);
    const std::vector<std::string> args = {"--vrml", drawing, out};
    const Outcome o = program_.Run(args);
    EXPECT_EQ(o.exitCode, 1) << Describe(args, o);
    EXPECT_FALSE(o.err.empty());
    EXPECT_EQ(ReadWholeFile(drawing), before);
    EXPECT_EQ(FolderEntries(temp_.path()).count("d.wrl"), 1u);
  }
  EXPECT_TRUE(ReadsWhole(drawing));
}

// ---------------------------------------------------------------------------
// The middle file of a read.

// A start-up file or a middle file that is a FIFO (no writer) is refused
// at once with a message; the read neither waits nor touches it. A run
// that still goes on after the wait below is killed and fails the test.
TEST_F(FileSafetyTest, AFifoHandedOverIsRefusedAtOnce) {
  const std::string fifo = Path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string startupNamingFifo = WriteStartup(Path("startup.txt"), temp_.path(), "pipe");
  for (const std::string& startup : {fifo, startupNamingFifo}) {
    SCOPED_TRACE(startup);
    const std::vector<std::string> args = {"--read", startup, Path("out.vm3")};
    const pid_t pid = program_.Start(args);
    bool ended = false;
    for (int waited = 0; waited < 2000 && !ended; ++waited) {
      int status = 0;
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (ended) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
      } else {
        usleep(10000);
      }
    }
    if (!ended) {
      kill(pid, SIGKILL);
      program_.Wait(pid);
      ADD_FAILURE() << "the read waits on the FIFO";
      continue;
    }
    EXPECT_NE(ReadWholeFile(Path("child.out")) + ReadWholeFile(Path("child.err")), "") << "no message";
    EXPECT_FALSE(Exists(Path("out.vm3")));
    struct stat st {};
    EXPECT_TRUE(lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  }
}

TEST_F(FileSafetyTest, OnlyASuccessfulReadConsumesTheMiddleFile) {
  const struct {
    const char* name;
    const char* out;  // relative to the test's folder
    bool cancel;
    bool damaged;
    int exitCode;
    bool consumed;
  } kCases[] = {
      {"read", "read.vm3", false, false, 0, true},
      {"output folder missing", "missing/read.vm3", false, false, 1, false},
      // A cancelled request reads nothing: its (empty) drawing is written,
      // the handover stays for the request to be made again.
      {"cancelled", "read.vm3", true, false, 0, false},
      {"damaged middle file", "read.vm3", false, true, 1, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string startup = HandOver(SmallMiddle());
    const std::string middle = Path("d.mid");
    if (c.damaged) {
      // Cut behind the drawing information: the sheet records are gone.
      const std::string bytes = ReadWholeFile(middle);
      WriteWholeFile(middle, bytes.substr(0, 200));
    }
    const std::string middleBefore = ReadWholeFile(middle);
    std::vector<std::string> args = {"--read", startup, Path(c.out)};
    if (c.cancel) args.push_back("--cancel");
    const Outcome o = program_.Run(args);
    EXPECT_EQ(o.exitCode, c.exitCode) << Describe(args, o);
    if (c.exitCode == 0) {
      EXPECT_TRUE(ReadsWhole(Path(c.out)));
    } else {
      EXPECT_FALSE(Exists(Path(c.out)));
    }
    if (c.consumed) {
      EXPECT_FALSE(Exists(middle)) << "the middle file of a written drawing is consumed";
    } else {
      EXPECT_TRUE(Exists(middle)) << Describe(args, o);
      EXPECT_EQ(ReadWholeFile(middle), middleBefore);
    }
    std::error_code ec;
    fs::remove(Path(c.out), ec);
  }
}

}  // namespace
