#pragma once
// The figure information (command 32402): the information of a figure the
// user picks in the 3D window with Shift held belongs to the 2D
// application. While the program is linked with one, the command
// highlights the picked part, remembers it for the program
// (PendingFigInfo), sends the drawing number and the part's 2D element
// ("APP_VAMO_2D:FIGINFO") and ends. The 2D application answers with a
// "3DVIEW,FIGINFO," request: the shell keeps its text in the drawing
// (Database::SetFigInfoText) and starts the command again, which shows the
// answer in its bar with the layer and colour texts taken at the pick (an
// answer beginning "ERROR:" is shown as a warning instead). Without the
// link the command has no source of information and says so.
//
// UI thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "commands/command_bar.h"
#include "commands/naro_cmd.h"

class Database;
struct Index;

inline constexpr int kFigInfoCommandId = 32402;

// The figure's colour as the 3D view shows it: the colour change's paint
// (mode-2 `tempcolor`, *painted set) or the first non-zero of the first
// geometric subrecord's packed face colour, its 16-bit colour, the `color`
// subrecord and the layer colour, as a render colour (red in the low byte).
// False, with *colour 0, when the figure has no geometric subrecord that
// carries a colour.
bool GetFigureColour(const Database& database, const Index* figure, uint32_t* colour, bool* painted);
// "label(r,g,b)" of the colour, the label telling paint from shading.
std::string FigInfoColourText(uint32_t colour, bool painted);
// "group:layer" of the figure's layer (the layer name alone when its
// group index names no group).
std::string FigInfoLayerText(const Database& database, const Index* figure);
// The request text: "drawing number,element number".
std::string FormatFigInfoRequest(int32_t drawingNumber, uint64_t element);

// A table of information from a source of the program's own: a number, a
// title and rows of a name with its values (CP932).
struct TMODUN_TAB_INFO {
  int number = 0;
  std::string title;
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;
};

class UCmdBar_T_FigInfo : public NaroCmdBar {
 public:
  // `empty` 1: a bar without information yet; 0: one that gets some.
  explicit UCmdBar_T_FigInfo(int empty);
  const char* GetCaption() const override;
  // The 2D application's answer with the layer and colour texts.
  void LoadFigInfo(const std::string& answer, const std::string& layer, const std::string& colour);
  // A table of the program's own with the layer and colour texts.
  void MakeFigInfo(const TMODUN_TAB_INFO& table, const std::string& layer, const std::string& colour);

  int m_nEmpty = 1;
  std::string m_strAnswer;
  std::string m_strLayer;
  std::string m_strColour;
  TMODUN_TAB_INFO m_table;
};

// The figure handed over and waiting for the 2D application's answer.
struct PendingFigInfo {
  uint64_t element = 0;  // 0: nothing handed over
  std::map<uint64_t, NaroCmd::HighlightState> highlights;
  std::string layer;
  std::string colour;
};
PendingFigInfo& GetPendingFigInfo();

class UCmd_T_FigInfo : public NaroCmd {
 public:
  UCmd_T_FigInfo();
  ~UCmd_T_FigInfo() override;
  static NaroCmd* CreateObject();

  int Begin(bool preselected) override;
  int End(bool cancelled) override;
  int NextArg(int repeat, int stackCount) override;
  int Execute(int repeat) override;
  void Activate(bool show) override;
  int OnPick3D(uint64_t entity, const double* hit) override;
  const char* GetCommandName() const override;

  UCmdBar_T_FigInfo* GetBar() const { return m_pBar; }
  void SetPickedEntity(uint64_t entity) { m_nPicked = entity; }
  uint64_t Element() const { return m_nElement; }
  const std::string& LayerText() const { return m_strLayer; }
  const std::string& ColourText() const { return m_strColour; }
  // What the last Execute sent ("" when nothing).
  const std::string& LastRequest() const { return m_lastRequest; }

  bool SelectFigure(uint64_t picked);

 private:
  bool SelectGroupFigure(uint64_t picked);
  void ShowAnswer();
  void MakeBar(int empty);
  void SavePending();
  void RestorePendingHighlights();
  void ForgetPending();
  void ShowLocalInfo();

  UCmdBar_T_FigInfo* m_pBar = nullptr;
  uint64_t m_nPicked = 0;
  uint64_t m_nElement = 0;
  bool m_bHandedOver = false;
  std::string m_strLayer;
  std::string m_strColour;
  std::string m_lastRequest;
};
