#pragma once
// The search manager: the object-snap settings of point input.
//
// One process-wide 32-bit word, the search flag word, tells the point
// getter which candidate points it offers near the cursor; its bits are
// the kSearch... constants below. The search tool bar (ids 31300..31310)
// edits it; the two-pick intersection button (31306) sets the word to 0x80
// alone and keeps the former word in a backup, which its second press puts
// back. Both words live for the whole process: defaults 319, read from the
// Smp2 store at start-up and written back at exit. Each command manager
// owns one SearchManager: it answers the tool bar's updates and the
// getters' queries, is enabled while the running getter snaps (its option
// bit 0x1000), keeps the last point a point getter accepted and shows and
// hides the search tool bar automatically.
//
// The coordinate-move mini frame is never made in this program: its
// accessors change nothing and report it hidden.
//
// UI thread only.
#include <string>

#include "commands/arg_unit.h"

class FCmdManager;
class ToolbarItemUI;

constexpr int kSearchFreeFirst = 0x01;
constexpr int kSearchGrid = 0x02;
constexpr int kSearchEndPoint = 0x04;
constexpr int kSearchNearest = 0x08;
constexpr int kSearchMidPoint = 0x10;
constexpr int kSearchCentre = 0x20;
constexpr int kSearchIntersection = 0x40;
constexpr int kSearchTwoPick = 0x80;
constexpr int kSearchPointEntity = 0x100;
constexpr int kSearchFlagDefault = 319;

// The process-wide words (for the tool bar, the getters and tests).
int GetSearchFlagWord();
void SetSearchFlagWord(int word);
int GetSearchBackupWord();
void SetSearchBackupWord(int word);
// Both words back to 319 (process reset).
void ResetSearchFlagWords();

class SearchManager {
 public:
  explicit SearchManager(FCmdManager& manager) : m_manager(manager) {}
  SearchManager(const SearchManager&) = delete;
  SearchManager& operator=(const SearchManager&) = delete;

  // "SearchManagerSrchFlag", "SearchManagerSrchFlagBuckup" (Smp2); a
  // missing key leaves the word.
  static void LoadSettings();
  static void SaveSettings();

  // ---- The tool bar (31300..31319; every id answers 1).
  int OnCommand(int id);
  // 31300..31307, 31310 enabled by the manager's flag and checked by their
  // bit (31300 by IsFreeFirst); 31309 by IsLastPointUsable. Others are
  // left alone.
  void OnUpdateCommand(ToolbarItemUI& item) const;

  void SetEnabled(int enabled) { m_enabled = enabled; }
  int IsEnabled() const { return m_enabled; }

  // ---- Queries of the point getter; each answers 0 while not enabled.
  // Bit 0x01, inverted while Alt is held without Ctrl unless 0x80 is set.
  int IsFreeFirst() const;
  int IsGrid() const { return Bit(kSearchGrid); }
  int IsEndPoint() const { return Bit(kSearchEndPoint); }
  int IsNearest() const { return Bit(kSearchNearest); }
  int IsMidPoint() const { return Bit(kSearchMidPoint); }
  int IsCentre() const { return Bit(kSearchCentre); }
  int IsIntersection() const { return Bit(kSearchIntersection); }
  int IsTwoPick() const { return Bit(kSearchTwoPick); }
  int IsPointEntity() const { return Bit(kSearchPointEntity); }
  // Enabled and the last point lies in the current space (model flag set
  // in the model modes 1, 2, 4, clear in the drawing mode 8; never in 16).
  bool IsLastPointUsable() const;

  // ---- For commands.
  // With 0x80 set the word becomes the backup; the word.
  static int RestoreFromBackup();
  // RestoreFromBackup, then sets or clears 0x01; the word before the bit
  // changed.
  static int SetFreeFirst(int flag);
  void GetLastPoint(ArgUnitPnt* out) const { *out = m_lastPoint; }
  // Keeps a copy with point type 15.
  void SetLastPoint(const ArgUnitPnt& point);
  // The mini frame's texts (none: the text stays as it is).
  void GetMoveAngle(std::string* /*text*/) const {}
  void GetMoveValue(std::string* /*text*/) const {}
  void SetMoveValue(const std::string& /*text*/) {}
  void ShowMovePntFrame(bool /*show*/) {}
  bool IsMovePntFrameVisible() const { return false; }
  void DestroyMovePntFrame() {}

  // The search tool bar follows the enabled flag (see ToolBarsControl).
  void AutoHide();
  void AutoShow();

 private:
  int Bit(int bit) const { return m_enabled && (GetSearchFlagWord() & bit) ? 1 : 0; }

  FCmdManager& m_manager;
  int m_enabled = 0;
  ArgUnitPnt m_lastPoint;
};
