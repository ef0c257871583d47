// The conversion log: the parts a conversion could not convert (or
// converted only approximately), one comma-separated line each, written to
// "vamo3D.log" in the user's data folder so that they can be read in a
// spreadsheet.
#include <cmath>
#include <string>

#include "convert/open_vamo2d.h"
#include "platform/line_file.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

constexpr const char* kLogFileName = "vamo3D.log";
// The folder of the core library's output files: the user's data folder.
constexpr int kOutputFolder = 4;
// Error numbers 1..5 have counts of their own; anything else counts as 0.
constexpr int kErrorCounts = 6;

// The error number of a debug-mode entry: its second field read as a
// number and cut toward zero; 0 unless it is 0..5.
int ErrorIndexOf(const std::string& entry) {
  std::string field;
  double value = 0.0;
  if (!GetCsvData2(entry, 2, &field) || !TextToDouble(field, &value)) return 0;
  const double whole = std::trunc(value);
  if (whole < 0.0 || whole >= kErrorCounts) return 0;
  return static_cast<int>(whole);
}

// The totals lines of the five counters: the text before and after the
// count, Japanese and English.
struct TotalsText {
  const char* jpBefore;
  const char* jpAfter;
  const char* enBefore;
  const char* enAfter;
};
constexpr TotalsText kTotals[5] = {
    {",,1,", "個の部材が変換できませんでした。２Ｄ図形で読み込まれています\n", ",,1,Could not convert ",
     " figures. These figures will be shown in 2D.\n"},
    {",,2,対応サイズがないため、", "個の部材が呼び出せません\n", ",,2,",
     " figures could not be displayed as appropriate size was not found.\n"},
    {",,3,用途の情報が参照できないため、", "個の部材が変換できませんでした。２Ｄ図形で読み込まれています\n",
     ",,3,Could not convert ", " figures because the service type was not found. These figures will be shown in 2D.\n"},
    {",,4,対応する材料がないため、", "個の部材が変換できませんでした。２Ｄ図形で読み込まれています\n",
     ",,4,Could not convert ",
     " figures because appropriate materials were not found. These figures will be shown in 2D.\n"},
    {",,5,対応サイズがないため、", "本の配管が近いサイズで読み込まれています\n", ",,5,",
     " pipes were converted to the nearest size as the appropriate size was not found.\n"},
};

std::string TotalsLine(int counter, int count) {
  const TotalsText& text = kTotals[counter];
  return std::string(JpEn(text.jpBefore, text.enBefore)) + std::to_string(count) + JpEn(text.jpAfter, text.enAfter);
}

void ReportNotWritten() {
  const std::string text =
      std::string(kLogFileName) + JpEn("ファイルを出力できませんでした", " Could not output file.");
  OutputMsg(text.c_str(), 1);
}

}  // namespace

void OpenVamo2D::WriteConversionLog() {
  // An empty list leaves an older log as it is.
  if (m_logList.empty()) return;

  FArchive file;
  if (!file.WriteOpen(kOutputFolder, kLogFileName)) {
    ReportNotWritten();
    return;
  }

  if (!IsDebugMode()) {
    file.WriteLine(JpEn("グループ番号,用途名称,管材・継手・弁類名称,部材名称,サイズ\n",
                        "Group No.,Service Name,Pipe Material/Fitting/Valve Name,Parts Name,Size\n"));
    for (const std::string& entry : m_logList) file.WriteLine((entry + "\n").c_str());
  } else {
    file.WriteLine(JpEn("No.,部材,エラー番号,グループ番号,用途名称,管材・継手・弁類名称,部材名称,部品コード,サイズ\n",
                        "No.,Parts,Error No.,Group No.,Service Name,Pipe Material/Fitting/Valve Name,Parts "
                        "Name,Component Code,Size\n"));
    int counts[kErrorCounts] = {};
    for (const std::string& entry : m_logList) {
      const int index = ErrorIndexOf(entry);
      ++counts[index];
      file.WriteLine(FormatString("%d,%s\n", counts[index], entry.c_str()).c_str());
    }
    for (int i = 0; i < 5; ++i) {
      if (m_logCounters[i] > 0) file.WriteLine(TotalsLine(i, m_logCounters[i]).c_str());
    }
  }
  // A write that did not reach the disk is told like a file that could
  // not be opened.
  if (!file.Close()) ReportNotWritten();
}
