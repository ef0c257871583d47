#pragma once
// What a drawing keeps of the 2D drawing it was converted from: the
// drawing information (file, number, sheets), the sheet map and the named
// texts of the conversion, and the last texts the 2D application sent (one
// per drawing, held by Database).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "document/handover_records.h"

class HandoverData {
 public:
  // Adds a copy under the name with the next sequence number; a name that
  // is present keeps its first record.
  void SetNameText(const std::string& name, const NameTextRecord& record);
  const NameTextRecord* FindNameText(const std::string& name) const;
  // Every record in name order (the list emptied first).
  void CopyNameTexts(std::vector<NameTextRecord>* list) const;
  // The sheet map: the sheets the 2D conversion has read into this drawing,
  // by sheet name (compared exactly). Enters the entry under the name
  // unless the name is there already (the first registration wins); the
  // stored entry's sheet number is the number of entries the map held
  // before, whatever `entry` says. Entries live as long as the drawing.
  void SetNameMapText(const std::string& name, const SheetMapEntry& entry);
  // The entry of the name, or null; the pointer stays valid while the
  // drawing lives.
  const SheetMapEntry* FindNameMapText(const std::string& name) const;
  // Every entry in name order (the list emptied first).
  void CopyPartsList(std::vector<SheetMapEntry>* list) const;
  // The drawing information back to none (number 0, empty texts and
  // sheets); the external file is kept.
  void InitDrawingInfo();
  void ClearDrawingInfo();
  // The drawing information (the 2D drawing the model was read from); each
  // output given receives its member, the sheets are replaced.
  void SetDrawingInfo(int32_t number, const std::string& path, const std::string& name,
                      const std::vector<std::string>& sheets);
  void GetDrawingInfo(int32_t* number, std::string* path, std::string* name, std::vector<std::string>* sheets) const;

  // The sheet map, by sheet name.
  std::map<std::string, SheetMapEntry>& Sheets() { return m_mapSheets; }
  const std::map<std::string, SheetMapEntry>& Sheets() const { return m_mapSheets; }
  // The named texts, by name.
  std::map<std::string, NameTextRecord>& NameTexts() { return m_mapNameText; }
  const std::map<std::string, NameTextRecord>& NameTexts() const { return m_mapNameText; }
  // The drawing information: the 2D drawing the model was converted from.
  std::string& ZumenFilePath() { return m_strZumenFilePath; }
  const std::string& ZumenFilePath() const { return m_strZumenFilePath; }
  std::string& ZumenFileName() { return m_strZumenFileName; }
  const std::string& ZumenFileName() const { return m_strZumenFileName; }
  int32_t& ZumenId() { return m_nZumenId; }
  int32_t ZumenId() const { return m_nZumenId; }
  std::vector<std::string>& SheetNames() { return m_astrSheets; }
  const std::vector<std::string>& SheetNames() const { return m_astrSheets; }
  // The last figure information of the 2D application (SetFigInfoText).
  std::string& FigInfo() { return m_strFigInfoText; }
  const std::string& FigInfo() const { return m_strFigInfoText; }
  // The last reply text of the 2D application.
  std::string& ReplyText() { return m_strReplyText; }
  const std::string& ReplyText() const { return m_strReplyText; }
  // The 2D application's base point of the drawing as a file write last
  // asked for it: x and y (z stays 0), and the third number of its answer.
  double& BasePointX() { return m_dBasePointX; }
  double BasePointX() const { return m_dBasePointX; }
  double& BasePointY() { return m_dBasePointY; }
  double BasePointY() const { return m_dBasePointY; }
  double& BasePointThird() { return m_dBasePointThird; }
  double BasePointThird() const { return m_dBasePointThird; }

 private:
  std::map<std::string, SheetMapEntry> m_mapSheets;
  std::map<std::string, NameTextRecord> m_mapNameText;
  std::string m_strZumenFilePath;
  std::string m_strZumenFileName;
  int32_t m_nZumenId = 0;
  std::vector<std::string> m_astrSheets;
  std::string m_strFigInfoText;
  std::string m_strReplyText;
  double m_dBasePointX = 0.0;
  double m_dBasePointY = 0.0;
  double m_dBasePointThird = 0.0;
};
