/*
 * Holds a frame's command table and derives menu texts, names, item data and the history of recent
 * commands from it. Initialize has to succeed first: the lookups by id go through Find on the
 * copied rows, so with an empty table no id has a text and none enters the history. A text also
 * needs an entry in the fixed list here, which all controls share. LoadHistory and SaveHistory
 * carry the history through the settings store as one string.
 */
#include "platform/cmd_ctrl.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "platform/settings.h"
#include "platform/text.h"

namespace {

// Menu texts of the commands the program's frames offer (Japanese in UTF-8,
// English).
struct CmdText {
  int id;
  const char* japanese;
  const char* english;
};

constexpr CmdText kCmdTexts[] = {
    {32767, "選択", "Select"},
    {57600, "新規作成(&N)", "New(&N)"},
    {31534, "図面の読み込み", "Read Drawing"},
    {32400, "計測", "Measure"},
    {32402, "図形情報", "Figure Information"},
    {32403, "クリッピング", "Clipping"},
    {31067, "画面をクリップボードへコピー", "Copy Screen to Clipboard"},
    {31069, "レイヤー一覧", "Layer List"},
    {31065, "シェーディングの設定(&S)...", "Shading(&S)..."},
    {31066, "ライトの設定(&L)...", "Light(&L)..."},
    {31056, "ユーザー環境のインポート(&I)...", "Import User Settings(&I)..."},
    {31002, "メッセージバーの表示/非表示(&M)", "Show / Hide Message Bar(&M)"},
    {57602, "閉じる(&C)", "Close(&C)"},
    {57665, "終了(&X)", "Exit(&X)"},
    {57648, "新しいウィンドウを開く(&E)", "New Window(&E)"},
    {57649, "アイコンの整列(&A)", "Arrange Icons(&A)"},
    {57650, "重ねて表示(&C)", "Cascade(&C)"},
    {57651, "上下に並べて表示(&T)", "Tile Horizontally(&T)"},
    {57652, "左右に並べて表示(&V)", "Tile Vertically(&V)"},
    {31016, "次のウィンドウ(&N)", "Next Window(&N)"},
    {31017, "前のウィンドウ(&P)", "Previous Window(&P)"},
    {31037, "ウィンドウを閉じる(&C)", "Close Window(&C)"},
    {31038, "最大化(&X)", "Maximize(&X)"},
    {31040, "最小化(&N)", "Minimize(&N)"},
    {31039, "元のサイズに戻す(&R)", "Restore(&R)"},
    {57667, "目次(&I)", "Contents(&I)"},
    {57669, "ヘルプの対象指定", "What's This?"},
    {31070, "オンラインサポート", "Online Support"},
    {57664, "バージョン情報(&A)", "About(&A)"},
    {32391, "部材ライブラリの更新", "Update Part Libraries"},
    {31071, "印刷(&P)...", "Print(&P)..."},
    {32386, "図形データの表示", "Entity Inspector"},
    {32306, "干渉チェック", "Interference Check"},
    {32365, "干渉チェック", "Interference Check"},
    {31533, "VRML書き出し", "VRML Export"},
};

const CmdText* FindText(int id) {
  for (const CmdText& t : kCmdTexts) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

bool IsTerminator(const CmdUnit& row) {
  return row.flags == 0 && row.appMask == 0 && row.category == 0 && row.id == 0 && row.kind == 0 && row.image == 0;
}

// The menu text without its key "(&X)" and without a trailing "...". The
// bytes searched for are ASCII below 0x40, which no CP932 trail byte is, so
// the search cannot hit the middle of a double-byte character.
std::string NameFromMenuText(std::string text) {
  // For "Shading(&S)..." the key starts at 7 and its ')' is at 10, so four bytes go; the dots are
  // cut next, leaving "Shading". A "(&" without ')' two bytes later stays in the name.
  const size_t key = text.find("(&");
  if (key != std::string::npos && key + 3 < text.size() && text[key + 3] == ')') text.erase(key, 4);
  if (text.size() >= 3 && text.compare(text.size() - 3, 3, "...") == 0) text.resize(text.size() - 3);
  return text;
}

}  // namespace

bool CmdCtrl::Initialize(const CmdUnit* table) {
  // Table and history are dropped before the new rows are checked, so a failed call does not bring
  // the former table back.
  m_rows.clear();
  m_history.clear();
  if (!table) return false;
  // Rows gather in a local list and reach the control only once the whole table has passed, so an
  // error halfway leaves no partial table.
  std::vector<CmdUnit> rows;
  for (const CmdUnit* row = table; !IsTerminator(*row); ++row) {
    if (row->id < 1 || row->id > 0xFFFF) return false;
    for (const CmdUnit& seen : rows) {
      if (seen.id == row->id) return false;
    }
    rows.push_back(*row);
  }
  if (rows.empty()) return false;
  m_rows = std::move(rows);
  return true;
}

const CmdUnit* CmdCtrl::Find(int id) const {
  for (const CmdUnit& row : m_rows) {
    // The pointer leads into the control's own rows and is valid only until the next Initialize.
    if (row.id == id) return &row;
  }
  return nullptr;
}

const CmdUnit* CmdCtrl::At(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &m_rows[static_cast<size_t>(index)];
}

bool CmdCtrl::GetMenuText(int id, std::string* out) const {
  out->clear();
  // Both lists must know the id: a text alone does not make a command available in this frame.
  const CmdText* text = Find(id) ? FindText(id) : nullptr;
  if (!text) return false;
  *out = JpEn(text->japanese, text->english);
  return true;
}

bool CmdCtrl::GetCmdName(int id, std::string* out) const {
  if (!GetMenuText(id, out)) return false;
  *out = NameFromMenuText(*out);
  return true;
}

bool CmdCtrl::IsHistoryCommand(int id) const {
  const CmdUnit* row = Find(id);
  return row && (row->flags & kCmdFlagHistory) != 0;
}

int CmdCtrl::InitializeMenu(std::vector<CmdMenuItem>& items, uint32_t drawFlags) const {
  int prepared = 0;
  for (CmdMenuItem& item : items) {
    if (item.id == 0) continue;
    std::string text;
    if (!GetMenuText(item.id, &text)) continue;
    item.text = std::move(text);
    // Id 31065 (0x7959) with both drawing flags (3) gives 0x00037959. The masks keep either half
    // from spilling into the other.
    item.itemData = (static_cast<uint32_t>(item.id) & 0xFFFFu) | ((drawFlags & 0xFFFFu) << 16);
    ++prepared;
  }
  return prepared;
}

void CmdCtrl::AddHistory(int id) {
  if (!IsHistoryCommand(id)) return;
  // Taking out the earlier entry first keeps each id in the history once, so repeating a command
  // moves it to the front instead of filling the list.
  m_history.erase(std::remove(m_history.begin(), m_history.end(), id), m_history.end());
  m_history.insert(m_history.begin(), id);
  // One insertion exceeds the limit by one at most; resize cuts at the back, where the oldest id
  // is.
  if (m_history.size() > static_cast<size_t>(kHistoryMax)) m_history.resize(kHistoryMax);
}

int CmdCtrl::GetHistory(int index) const {
  if (index < 0 || index >= HistoryCount()) return 0;
  return m_history[static_cast<size_t>(index)];
}

void CmdCtrl::LoadHistory() {
  m_history.clear();
  std::string list;
  if (!GetSmp2CString(kHistoryKey, list)) return;
  std::string_view rest(list);
  // The limit counts accepted ids, so skipped fields take no place from later ones.
  while (!rest.empty() && m_history.size() < static_cast<size_t>(kHistoryMax)) {
    const size_t comma = rest.find(',');
    // Without a further comma, substr takes everything left, and the next line empties the rest,
    // which ends the loop.
    const std::string_view field = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    int id = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), id);
    // from_chars stops at the first character that is no digit, so the end is compared too;
    // otherwise "12x" would pass as 12. An empty field fails with an error.
    if (error != std::errc() || end != field.data() + field.size()) continue;
    if (!IsHistoryCommand(id)) continue;
    // The list runs newest first, so the first occurrence of a repeated id is the more recent one
    // and is kept.
    if (std::find(m_history.begin(), m_history.end(), id) != m_history.end()) continue;
    m_history.push_back(id);
  }
}

void CmdCtrl::SaveHistory() const {
  std::string list;
  for (int id : m_history) {
    if (!list.empty()) list += ',';
    list += std::to_string(id);
  }
  SetSmp2String(kHistoryKey, list.c_str());
}
