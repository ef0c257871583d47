/*
 * Describes the settings pages as tables of fields and runs the dialog that edits them. The page
 * list is built once, and each field names its store, key, kind, default and limits, which
 * ReadSettingsField and WriteSettingsField go by when they move a value between store and dialog.
 * IniSettingsDialog::Open saves both stores before the dialog, then saves them again on OK or
 * reloads them otherwise, so the state before the dialog is the one to fall back to.
 */
#include "app/settings_dialog.h"

#include <algorithm>
#include <cmath>

#include "platform/settings.h"
#include "platform/text.h"

namespace {

using SettingsDialogKind = SettingsFieldKind;
// The helpers below put their fields in this store; a field of the other store, such as the label
// layer on page 1607, is written out in full.
constexpr SettingsStoreKind kSettingsDialogIni = SettingsStoreKind::kIni;
// Serves as "no limit given", yet fits an int, so WriteSettingsField can convert a clamped value
// back without overflow.
constexpr double kSettingsDialogBig = 1.0e9;

// The limits act only when a value is written: a stored number outside them is read as it stands.
SettingsField SettingsDialogNumber(const char* key, SettingsDialogKind kind, const char* jp, const char* en,
                                   double value, double minimum = -kSettingsDialogBig,
                                   double maximum = kSettingsDialogBig) {
  return {kSettingsDialogIni, key, kind, jp, en, value, "", minimum, maximum};
}
// A switch is off by default. WriteSettingsField does not use its limits, since a number other
// than 0 is stored as 1.
SettingsField SettingsDialogSwitch(const char* key, const char* jp, const char* en) {
  return {kSettingsDialogIni, key, SettingsDialogKind::kSwitch, jp, en, 0, "", 0, 1};
}
SettingsField SettingsDialogText(const char* key, const char* jp, const char* en, const char* value = "") {
  return {kSettingsDialogIni, key, SettingsDialogKind::kText, jp, en, 0, value, 0, 0};
}

// The label formats of the routes, by material class: size, height and
// slope format of each.
std::vector<SettingsField> SettingsDialogLabelFormats() {
  struct Family {
    const char* key;
    const char* jp;
    const char* en;
    const char* sizeDefault;
    const char* heightDefault;
  };
  // Only the last row has default formats; the other families start with empty texts when the
  // store lacks their keys.
  static const Family kFamilies[] = {
      {"ApKoshoPipe", "配管", "Pipe", "", ""},
      {"ApKoshoMaru", "丸ダクト", "Round duct", "", ""},
      {"ApKoshoKaku", "角ダクト", "Rectangular duct", "", ""},
      {"ApKoshoReibai", "冷媒管", "Refrigerant pipe", "", ""},
      {"ApKoshoReibaiS", "冷媒管（単管）", "Refrigerant pipe (single)", "%サイズ1%", "FL%高さ(1)%"},
  };
  // The keys are kept here for the life of the process.
  static std::vector<std::string> keys;
  // For each family three Japanese captions are followed by three English ones, so a family takes
  // 6 places here and 3 in keys.
  static std::vector<std::string> captions;
  // Both vectors are filled completely before the loop below takes a c_str(): a later push_back
  // could move the strings and leave those pointers dangling.
  if (keys.empty()) {
    for (const Family& family : kFamilies) {
      for (const char* suffix : {"Fmt", "FmtH", "FmtS"}) keys.push_back(std::string(family.key) + suffix);
      for (const char* part : {"サイズ", "高さ", "勾配"}) captions.push_back(std::string(family.jp) + " " + part);
      for (const char* part : {"size", "height", "slope"}) captions.push_back(std::string(family.en) + " " + part);
    }
  }
  std::vector<SettingsField> fields;
  for (size_t f = 0; f < std::size(kFamilies); ++f) {
    for (size_t k = 0; k < 3; ++k) {
      // For f = 1 and k = 2, key 5 is "ApKoshoMaruFmtS", and captions 8 and 11 are its Japanese
      // and English slope captions.
      const size_t i = f * 3 + k;
      const char* value = k == 0 ? kFamilies[f].sizeDefault : k == 1 ? kFamilies[f].heightDefault : "";
      fields.push_back(
          SettingsDialogText(keys[i].c_str(), captions[f * 6 + k].c_str(), captions[f * 6 + 3 + k].c_str(), value));
    }
  }
  return fields;
}

// The duct type chosen for each branch situation 01..10.
std::vector<SettingsField> SettingsDialogBranchDucts() {
  static std::vector<std::string> keys;
  static std::vector<std::string> jp;
  static std::vector<std::string> en;
  if (keys.empty()) {
    for (int situation = 1; situation <= 10; ++situation) {
      // Two digits with a leading zero: DuctBunkiType01 to DuctBunkiType10, 15 characters, which
      // fit the buffer with their end zero.
      char key[32];
      std::snprintf(key, sizeof key, "DuctBunkiType%02d", situation);
      keys.push_back(key);
      jp.push_back("分岐の形 " + std::to_string(situation));
      en.push_back("Branch type " + std::to_string(situation));
    }
  }
  std::vector<SettingsField> fields;
  fields.push_back(
      SettingsDialogNumber("HopperL", SettingsDialogKind::kDouble, "ホッパーの長さ", "Hopper length", 500, 0));
  // No minimum is given, so negative marks are kept down to the general limit, unlike the branch
  // types below, which start at 0.
  fields.push_back(SettingsDialogNumber("DKugirikigou", SettingsDialogKind::kInt, "区切り記号", "Separator mark", 0));
  for (size_t i = 0; i < keys.size(); ++i)
    fields.push_back(
        SettingsDialogNumber(keys[i].c_str(), SettingsDialogKind::kInt, jp[i].c_str(), en[i].c_str(), 0, 0));
  return fields;
}

std::vector<SettingsPage> SettingsDialogBuildPages() {
  // The dialog gets the pages in this order, which is not that of their ids. A page with an empty
  // list has no fields to read or write. After the captions come the default, the minimum and the
  // maximum: 150, 0, 10000 starts at 150.
  std::vector<SettingsPage> pages = {
      {1315, "空衛", "管路", {}},
      {1318, "空衛", "管材", {}},
      {1313, "空衛", "単線・記号のペン変換", {}},
      {1320, "空衛", "属性解除", {}},
      {1317, "空衛", "立て管作図", {}},
      {1310,
       "空衛",
       "配管",
       {
           SettingsDialogNumber("ApFillPipe", SettingsDialogKind::kInt, "塗りつぶしの倍率", "Fill multiplier", 1),
           SettingsDialogNumber("Reibaisize", SettingsDialogKind::kDouble, "冷媒管の曲げ半径の境のサイズ",
                                "Refrigerant bend: size limit", 38.1, 0),
           SettingsDialogNumber("Reibaihankeis", SettingsDialogKind::kDouble, "冷媒管の曲げ半径（小）",
                                "Refrigerant bend radius (small)", 150, 0, 10000),
           SettingsDialogNumber("Reibaihankeil", SettingsDialogKind::kDouble, "冷媒管の曲げ半径（大）",
                                "Refrigerant bend radius (large)", 200, 0, 10000),
           SettingsDialogSwitch("ReibaiSelectFlag", "冷媒管の長さを選ぶ", "Choose refrigerant lengths"),
       }},
      {1311, "空衛", "枝管の作図", {}},
      {1316,
       "空衛",
       "ダクト",
       {
           SettingsDialogNumber("ApFillDuct", SettingsDialogKind::kInt, "塗りつぶしの倍率", "Fill multiplier", 1),
           SettingsDialogNumber("Bendosize", SettingsDialogKind::kDouble, "曲げ半径の境のサイズ", "Bend: size limit",
                                20, 0),
           SettingsDialogNumber("Bendohankeis", SettingsDialogKind::kDouble, "曲げ半径（小）", "Bend radius (small)",
                                80, 0, 10000),
           SettingsDialogNumber("Bendohankeil", SettingsDialogKind::kDouble, "曲げ半径（大）", "Bend radius (large)",
                                150, 0, 10000),
       }},
      {1302, "空衛", "枝ダクトの作図", {}},
      {1303, "空衛", "分岐ダクト", SettingsDialogBranchDucts()},
      {1304, "空衛", "ボックス・チャンバー", {}},
      {1300, "空衛", "キャンバス", {}},
      {1307, "空衛", "消音エルボ", {}},
      {1301, "空衛", "t1.6短管", {}},
      {1306, "空衛", "呼称記入", SettingsDialogLabelFormats()},
      {1309,
       "空衛",
       "情報表示",
       {
           SettingsDialogNumber("ConfirmTextSet", SettingsDialogKind::kInt, "文字セットの番号", "Text set number", 0,
                                0),
           SettingsDialogSwitch("APConfirmTextBox", "枠で囲む", "Draw a box around the text"),
       }},
      {1312, "空衛", "立て管記号", {}},
      {1308, "空衛", "断面記号", {}},
      {1322, "空衛", "端部記号", {}},
      {1305, "空衛", "高低差記号", {}},
      {1319, "空衛", "計算", {}},
      {1321, "空衛", "設計", {}},
      {1405,
       "設備",
       "情報表示",
       {
           SettingsDialogNumber("SEktakasa", SettingsDialogKind::kInt, "高さの小数桁（3: 表示しない）",
                                "Height decimals (3: not shown)", 1, 0, 3),
           SettingsDialogNumber("SEkkoubai", SettingsDialogKind::kInt, "勾配の小数桁（3: 表示しない）",
                                "Slope decimals (3: not shown)", 1, 0, 3),
       }},
      {1401, "設備", "スプリンクラーヘッド", {}},
      {1400,
       "設備",
       "スリーブ",
       {
           SettingsDialogNumber("SEvopich", SettingsDialogKind::kDouble, "ハッチングのピッチ", "Hatch pitch", 1, 0),
           SettingsDialogSwitch("SEsleevlorr", "ハッチングを -45°にする", "Hatch at -45 degrees"),
           SettingsDialogNumber("SEtubasz", SettingsDialogKind::kDouble, "つばの幅", "Flange ring width", 50, 0),
       }},
      {1402, "設備", "インサート記号", {}},
      {1407, "設備", "記号", {}},
      {1408, "設備", "電気ラック", {}},
      {1409,
       "設備",
       "保温",
       {
           SettingsDialogNumber("Ddannetusty", SettingsDialogKind::kInt, "ダクトの保温の線種",
                                "Duct insulation line style", 0, 0),
           SettingsDialogNumber("Pdannetusty", SettingsDialogKind::kInt, "配管の保温の線種",
                                "Pipe insulation line style", 0, 0),
       }},
      {1607,
       "ツール",
       "シェーディング画面の傍記",
       {
           SettingsDialogText("CGKoshoFaceName", "書体", "Font", "ＭＳ ゴシック"),
           SettingsDialogNumber("CGKoshoWidth", SettingsDialogKind::kDouble, "文字の幅", "Character width", 80, 0),
           SettingsDialogNumber("CGKoshoHeight", SettingsDialogKind::kDouble, "文字の高さ", "Character height", 80, 0),
           SettingsDialogSwitch("CGKoshoItalic", "斜体", "Italic"),
           SettingsDialogSwitch("CGKoshoBold", "太字", "Bold"),
           SettingsDialogNumber("CGKoshoLimit", SettingsDialogKind::kDouble, "傍記する管路の最小の長さ",
                                "Shortest route labelled", 1200, 0),
           SettingsDialogNumber("CGKoshoLineLen", SettingsDialogKind::kDouble, "引出線の長さ", "Leader length", 250, 0),
           {SettingsStoreKind::kDef, "CGConfirmLay", SettingsDialogKind::kInt, "傍記のレイヤー", "Label layer", 102, "",
            1, 1549},
       }},
  };
  return pages;
}

KeyedStore& SettingsDialogStore(SettingsStoreKind store) {
  return store == SettingsStoreKind::kDef ? DefCtrl::Store() : IniCtrl::Store();
}

}  // namespace

const std::vector<SettingsPage>& SettingsPages() {
  // Built at the first call and not changed after, so pointers to its pages stay valid while the
  // program runs.
  static const std::vector<SettingsPage> pages = SettingsDialogBuildPages();
  return pages;
}

const SettingsPage* FindSettingsPage(int id) {
  // The first page with the id wins; the answer is null when none has it.
  for (const SettingsPage& page : SettingsPages())
    if (page.id == id) return &page;
  return nullptr;
}

const char* SettingsStandInNotice() {
  return JpEn("このページの設定はこのプログラムでは使いません。",
              "This program does not use the settings of this page.");
}

// Only the member that belongs to the field's kind is set; the others keep what a new
// SettingsValue holds.
SettingsValue ReadSettingsField(const SettingsField& field) {
  const KeyedStore& store = SettingsDialogStore(field.store);
  SettingsValue value;
  switch (field.kind) {
    case SettingsFieldKind::kInt:
    case SettingsFieldKind::kSwitch:
      value.number = static_cast<int>(field.defaultValue);
      (void)store.GetInt(field.key, value.number);  // a missing key keeps the default
      // A stored 5 or -1 reads as 1, so the caller sees just 0 or 1.
      if (field.kind == SettingsFieldKind::kSwitch) value.number = value.number != 0 ? 1 : 0;
      break;
    case SettingsFieldKind::kDouble:
      value.real = field.defaultValue;
      (void)store.GetDouble(field.key, value.real);  // a missing key keeps the default
      break;
    case SettingsFieldKind::kText:
      value.text = field.defaultText[0] ? Jp(field.defaultText) : "";
      (void)store.GetString(field.key, value.text);  // a missing key keeps the default
      break;
  }
  return value;
}

// Changes the store only. During a dialog, Open makes the change lasting with Save or undoes it
// with ReLoad.
void WriteSettingsField(const SettingsField& field, const SettingsValue& value) {
  KeyedStore& store = SettingsDialogStore(field.store);
  switch (field.kind) {
    case SettingsFieldKind::kInt: {
      // A double holds an int exactly, so nothing is lost on the way. With limits 0 to 3, as for
      // SEktakasa, 7 becomes 3 and -1 becomes 0.
      const double clamped = std::clamp(static_cast<double>(value.number), field.minimum, field.maximum);
      store.SetInt(field.key, static_cast<int>(clamped));
      break;
    }
    case SettingsFieldKind::kSwitch:
      store.SetInt(field.key, value.number != 0 ? 1 : 0);
      break;
    // Infinities are left out as well instead of being clamped to a limit. A finite 12000 for
    // Bendohankeis is stored as 10000.
    case SettingsFieldKind::kDouble:
      // A value that is no number keeps what the store holds.
      if (std::isfinite(value.real)) store.SetDouble(field.key, std::clamp(value.real, field.minimum, field.maximum));
      break;
    case SettingsFieldKind::kText:
      store.SetString(field.key, value.text.c_str());
      break;
  }
}

int64_t IniSettingsDialog::Open(uint64_t wParam) {
  // m_open is true while the runner runs, so a second call during the dialog returns at once, as
  // does a call without a runner.
  if (m_open || !m_runner) return 0;
  std::vector<const SettingsPage*> pages;
  for (const SettingsPage& page : SettingsPages()) pages.push_back(&page);
  // What the user set before stays whatever the dialog's end.
  (void)IniCtrl::Save();  // a failed save showed its box; the dialog still opens
  (void)DefCtrl::Save();  // likewise
  // The low 32 bits carry the page id; 0 means that no page was asked for, and the remembered page
  // is taken.
  const int requested = static_cast<int>(wParam & 0xFFFFFFFF);
  const int first = requested != 0 ? requested : m_lastPage;
  const bool parentIsFrame = m_host.ParentIsFrame();
  m_open = true;
  // Starts as the first page, so a runner that leaves it alone still gives a known page.
  int current = first;
  const bool ok = m_runner->Run(pages, first, &current);
  m_open = false;
  // Both stores are saved or reloaded together, because a page may hold fields of each, as 1607
  // does. The documents are told to refresh after the saves, and only when the dialog ended with
  // OK under a frame.
  if (ok) {
    (void)IniCtrl::Save();  // a failed save showed its box; the values hold for this run
    (void)DefCtrl::Save();  // likewise
    if (parentIsFrame) m_host.SelectTriggerInDocuments(kSettingsRefreshTrigger);
  } else {
    // Back to what was saved before the dialog opened.
    (void)IniCtrl::ReLoad();  // a file that cannot be read gave its box and the defaults
    (void)DefCtrl::ReLoad();  // likewise
  }
  // Kept after a cancel too, but only when no page was asked for: opening with 1310 leaves the
  // remembered page as it was.
  if (requested == 0) m_lastPage = current;
  return 0;
}
