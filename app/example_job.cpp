/*
 * Runs the bundled example from handover to printed summary. CopyExampleHandover makes a private
 * copy, RunReadDrawing turns it into a drawing in a new output folder, and the VRML export,
 * interference check, store report and 3D count then work from that drawing's path. The first step
 * that fails ends the job with 1, and what was already written stays in the output folder.
 * PrintFigureSummary reports on the last read, so it has to follow it. JpEn texts go through
 * SjisToUtf8 on their way to `out`, but reach the error box unconverted.
 */
#include "app/example_job.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/interference_check.h"
#include "app/naro_doc.h"
#include "app/read_drawing.h"
#include "app/store_info.h"
#include "app/vrml_export.h"
#include "convert/read_request.h"
#include "convert/read_summary.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/table_report.h"
#include "platform/text.h"
#include "render3d/shading_build.h"

namespace {

// A program path with backslashes; such paths go through NativePath before they reach system calls
// like opendir and mkdir.
constexpr char kExampleFolder[] = "examples\\office-floor\\handover";
constexpr char kStartupName[] = "vamo.ini";
constexpr char kOutputStem[] = "vamo3d-example";
constexpr char kDrawingName[] = "office-2f.db";
constexpr char kVrmlName[] = "office-2f.wrl";
constexpr char kListName[] = "interference.txt";

const char* Caption() { return JpEn("サンプル図面", "Example drawing"); }

int Fail(const std::string& text) {
  MBErrorO(Caption(), text.c_str());
  return 1;
}

// The regular files of a folder (program paths), without the markers that
// keep a handover from being consumed.
std::vector<std::string> HandoverFiles(const std::string& folder) {
  // A folder that cannot be opened gives an empty list, which CopyExampleHandover then reports as
  // a missing example.
  std::vector<std::string> names;
  DIR* dir = opendir(NativePath(folder).c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = ProgramPathFromArgument(entry->d_name);
    const std::string path = JoinPath(folder, name);
    if (name == "." || name == ".." || IsDirectory(path.c_str())) continue;
    // The size test asks for at least one character before the suffix: "a.$$$" is skipped, a file
    // named just ".$$$" is not.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".$$$") == 0) continue;
    names.push_back(name);
  }
  closedir(dir);
  return names;
}

// A new folder in the working folder: the stem, else the stem with the
// first free number. Empty when none could be made.
std::string MakeOutputFolder() {
  for (int n = 1; n <= 999; ++n) {
    const std::string name = n == 1 ? std::string(kOutputStem) : FormatString("%s-%d", kOutputStem, n);
    // mkdir is itself the test for a free name, so two runs started together cannot end up with
    // the same folder.
    if (mkdir(NativePath(name).c_str(), 0777) == 0) return name;
    // Only a taken name is worth another number; other errors, such as a missing write permission,
    // end the search at once.
    if (errno != EEXIST) return "";
  }
  return "";
}

// Removes the copies the read left in its private temporary folder, then
// the folder.
void RemoveTemporaryHandover(const std::string& folder) {
  // The folder is listed afresh, so files the read has consumed are not missed and files it added
  // are removed too. rmdir takes only an empty folder, hence the order.
  for (const std::string& name : HandoverFiles(folder)) RemoveTempFile(JoinPath(folder, name).c_str());
  rmdir(NativePath(folder).c_str());
}

// The lines a stream function wrote, through a memory stream.
template <typename Run>
std::string Captured(Run run, int* result) {
  // `run` gets the stream and its return value goes to *result; when no stream can be opened,
  // `run` is not called and *result is 1.
  char* data = nullptr;
  size_t size = 0;
  FILE* memory = open_memstream(&data, &size);
  if (memory == nullptr) {
    *result = 1;
    return "";
  }
  *result = run(memory);
  // open_memstream brings data and size up to date only on a flush or close, so the text is taken
  // after fclose. The buffer then belongs to the caller, hence the free.
  std::fclose(memory);
  std::string text(data != nullptr ? data : "", size);
  std::free(data);
  return text;
}

// Prints one line per category, with the optional parts only where they apply: 12 figures, 10
// converted, 1 partial and 2 kept for one reason give "12, into 3D 10 (with pieces missing 1),
// kept in 2D (reason) 2".
void PrintFigureSummary(FILE* out) {
  const ReadSummary& summary = LastReadSummary();
  std::fprintf(out, "%s\n", SjisToUtf8(JpEn("図形 (分類ごと):", "Figures by category:")).c_str());
  for (const auto& [category, counts] : summary.categories) {
    std::string line = FormatString("  %s: %d, %s %d", SjisToUtf8(ReadCategoryName(category)).c_str(), counts.figures,
                                    SjisToUtf8(JpEn("3D に", "into 3D")).c_str(), counts.converted);
    if (counts.partial > 0) {
      line += FormatString(" (%s %d)", SjisToUtf8(JpEn("一部欠け", "with pieces missing")).c_str(), counts.partial);
    }
    for (const auto& [reason, n] : counts.kept) {
      line += FormatString(", %s (%s) %d", SjisToUtf8(JpEn("2D のまま", "kept in 2D")).c_str(),
                           SjisToUtf8(KeptReasonText(reason)).c_str(), n);
    }
    for (const auto& [reason, n] : counts.withoutBody) {
      line += FormatString(", %s (%s) %d", SjisToUtf8(JpEn("立体なし", "without a body")).c_str(),
                           SjisToUtf8(KeptReasonText(reason)).c_str(), n);
    }
    std::fprintf(out, "%s\n", line.c_str());
  }
}

// A hit is a line that starts with a digit and has a tab before its end. Of the lines "1", tab,
// "A"; an empty one; and "Total 3", only the first counts. A last line without a line break is
// counted as well.
int CountHits(const std::string& list) {
  int hits = 0;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    if (end > start && list[start] >= '0' && list[start] <= '9' && list.find('\t', start) < end) ++hits;
    start = end + 1;
  }
  return hits;
}

// Opens the drawing as the program's windows do and builds its 3D view data
// (what a 3D window of the drawing would show); prints one line of counts.
// False after a message when the drawing does not open or the build fails.
bool PrintShadingSummary(const std::string& drawing, FILE* out) {
  // `documents` is built on the host, so the host is declared first and destroyed last.
  CommandLineDocumentHost host;
  DrawingDocuments documents(host);
  CNARODoc* document = documents.Open(drawing.c_str());
  if (!document) return false;
  if (!document->BuildShading(false)) return false;
  // The counting runs between MakeCurrent and ReleaseCurrent. The early returns above come before
  // MakeCurrent, so they owe no release, and the counts are a value that can be printed
  // afterwards.
  document->MakeCurrent();
  const ShadingCounts counts = CountShadingData(document->GetDatabase());
  document->ReleaseCurrent(false, false);
  std::fprintf(out, "%s %d, %s %d, %s %d\n", SjisToUtf8(JpEn("3D表示データ: 要素", "3D view data: entities")).c_str(),
               counts.entities, SjisToUtf8(JpEn("三角形", "triangles")).c_str(), counts.meshFaces,
               SjisToUtf8(JpEn("線分", "line segments")).c_str(), counts.lineVectors);
  return true;
}

}  // namespace

std::string CopyExampleHandover(std::string* error) {
  const std::string example = JoinPath(RegCtrl::GetRegString(1), kExampleFolder);
  const std::vector<std::string> files = HandoverFiles(example);
  bool hasStartup = false;
  for (const std::string& name : files) hasStartup = hasStartup || name == kStartupName;
  if (!hasStartup) {
    *error = FormatString("%s\n%s", JpEn("サンプルの受け渡しファイルがありません。", "The bundled example is missing."),
                          JoinPath(example, kStartupName).c_str());
    return "";
  }

  // mkdtemp writes the name it chose over the X's, so it needs a writable string in native form;
  // the result is turned back into a program path below.
  std::string scratch = NativePath(JoinPath(RegCtrl::GetRegString(3), "example-XXXXXX"));
  if (mkdtemp(scratch.data()) == nullptr) {
    *error = JpEn("作業フォルダを作れません。", "The working folder cannot be made.");
    return "";
  }
  const std::string handover = ProgramPathFromArgument(scratch);
  for (const std::string& name : files) {
    std::string bytes;
    if (!ReadFileBytes(JoinPath(example, name), &bytes) || !WriteFileAtomically(JoinPath(handover, name), bytes)) {
      // Files copied before the failure are removed with the folder, so the caller has nothing to
      // clean up when it gets an empty string.
      RemoveTemporaryHandover(handover);
      *error = FormatString("%s\n%s", JpEn("サンプルを写せません。", "The example cannot be copied."),
                            JoinPath(example, name).c_str());
      return "";
    }
  }
  return JoinPath(handover, kStartupName);
}

// An empty name does nothing, so the result of a failed CopyExampleHandover may be passed as well.
void RemoveExampleHandover(const std::string& startupFile) {
  if (!startupFile.empty()) RemoveTemporaryHandover(PathFolder(startupFile));
}

int RunExampleJob(FILE* out) {
  const std::string example = JoinPath(RegCtrl::GetRegString(1), kExampleFolder);
  // The read consumes what it is handed over: it gets a private copy.
  std::string error;
  const std::string startup = CopyExampleHandover(&error);
  if (startup.empty()) return Fail(error);

  // Made only after the copy has succeeded, so a missing example leaves no empty result folder
  // behind.
  const std::string folder = MakeOutputFolder();
  if (folder.empty()) {
    RemoveExampleHandover(startup);
    return Fail(JpEn("結果のフォルダを作れません。", "The folder for the results cannot be made."));
  }
  const std::string drawing = JoinPath(folder, kDrawingName);
  const std::string vrml = JoinPath(folder, kVrmlName);
  const std::string list = JoinPath(folder, kListName);

  std::fprintf(out, "%s %s\n", SjisToUtf8(JpEn("サンプル図面を読み込みます:", "Reading the example:")).c_str(),
               DisplayPath(example).c_str());
  ReadDrawingOptions options;
  options.mode = kReadModeNew;
  const int read = RunReadDrawing(startup.c_str(), drawing.c_str(), options, out);
  // Comes before the check of `read`, so the copy goes away after a failed read too.
  RemoveExampleHandover(startup);
  if (read != 0) return 1;

  if (ExportVrmlFile(drawing.c_str(), vrml.c_str()) != 0) return 1;
  int checked = 0;
  // The list is captured because it is used three times: written to its file, counted by CountHits
  // and printed at the end.
  const std::string hits =
      Captured([&](FILE* stream) { return RunInterferenceCheck(drawing.c_str(), nullptr, stream); }, &checked);
  if (checked != 0) return 1;
  if (!WriteFileAtomically(list, hits)) {
    return Fail(FormatString("%s\n%s", JpEn("ファイルを書けません。", "The file cannot be written."), list.c_str()));
  }

  std::fprintf(out, "\n");
  PrintFigureSummary(out);
  const std::vector<std::string>& missing = MissingTables();
  if (!missing.empty()) {
    std::fprintf(out, "%s\n", SjisToUtf8(JpEn("見つからないテーブル:", "Tables not found:")).c_str());
    for (const std::string& name : missing) std::fprintf(out, "  %s\n", SjisToUtf8(name).c_str());
  }
  std::fprintf(out, "\n%s\n", SjisToUtf8(JpEn("作られた図面:", "The drawing made:")).c_str());
  if (PrintStoreInfo(drawing.c_str(), out) != 0) return 1;
  std::fprintf(out, "\n");
  if (!PrintShadingSummary(drawing, out)) return 1;
  std::fprintf(out, "\n%s %d\n", SjisToUtf8(JpEn("干渉:", "Interference hits:")).c_str(), CountHits(hits));
  std::fputs(hits.c_str(), out);
  std::fprintf(out, "\n%s %s/\n  %s, %s, %s\n", SjisToUtf8(JpEn("結果:", "Results in")).c_str(),
               DisplayPath(folder).c_str(), kDrawingName, kVrmlName, kListName);
  return 0;
}
