/*
 * Holds the bar's lists and texts in plain members and calls Changed after altering them, so that
 * the frame learns of it. Removal goes by element pair in the result list and by row index in the
 * exclusion list.
 */
#include "interference/kanshou_bar.h"

#include <algorithm>

#include "platform/text.h"

UCmdBar_T_Kanshou::~UCmdBar_T_Kanshou() = default;

const char* UCmdBar_T_Kanshou::GetCaption() const { return JpEn("干渉チェック", "Interference check"); }

int UCmdBar_T_Kanshou::UpdateData(int save) {
  // The view writes the user's choices into the members as they are made;
  // only the other direction has something to do.
  if (!save) Changed();
  return 1;
}

void UCmdBar_T_Kanshou::GetBallSize(std::string& ballRadius, std::string& markRadius, int& colourFlag) const {
  ballRadius = m_strBallRadius;
  markRadius = m_strMarkRadius;
  colourFlag = m_nBallColourFlag;
}

void UCmdBar_T_Kanshou::ClearList(int flag) {
  m_nClearFlag = flag;
  m_rows.clear();
  // The list counts as unfinished again until EndList. The selection is left alone.
  m_bListEnded = 0;
  Changed();
}

void UCmdBar_T_Kanshou::DeleteListSelectedAll() {
  // KanshouKey orders the ids, so a row holding 9 and 4 matches the selected pair (4, 9). Every
  // row with that pair goes.
  m_rows.erase(std::remove_if(
                   m_rows.begin(), m_rows.end(),
                   [this](const TKanshouData& row) { return m_selectedKeys.count(KanshouKey(row.id1, row.id2)) != 0; }),
               m_rows.end());
  m_selectedKeys.clear();
  Changed();
}

bool UCmdBar_T_Kanshou::GetSelectedExlist(uint64_t* id1, uint64_t* id2) const {
  // Rejects both -1 and an index past the end of the list.
  if (m_nSelectedExclusion < 0 || m_nSelectedExclusion >= static_cast<int>(m_exclusions.size())) return false;
  const TKanshouExclusion& row = m_exclusions[static_cast<size_t>(m_nSelectedExclusion)];
  if (id1) *id1 = row.id1;
  if (id2) *id2 = row.id2;
  return true;
}

void UCmdBar_T_Kanshou::DelSelectedExlist() {
  if (m_nSelectedExclusion < 0 || m_nSelectedExclusion >= static_cast<int>(m_exclusions.size())) return;
  m_exclusions.erase(m_exclusions.begin() + m_nSelectedExclusion);
  // After row 2 is erased, index 2 would mean the former row 3, so the selection is dropped.
  m_nSelectedExclusion = -1;
  Changed();
}

void UCmdBar_T_Kanshou::SetGaugeData(int number, double upward, double downward) {
  m_nGaugeNumber = number;
  m_dGaugeUp = upward;
  m_dGaugeDown = downward;
  Changed();
}

void UCmdBar_T_Kanshou::SetVamoInfo(int number, const std::string& path, const std::string& name,
                                    const std::string& sheet) {
  m_nInfoNumber = number;
  m_strInfoPath = path;
  m_strInfoName = name;
  m_strInfoSheet = sheet;
  Changed();
}
