#pragma once
// The colour change (command 32398): the user picks a part in the 3D
// window with Shift held and the command paints the figures of that part
// with the bar's colour (mode 1), puts the picked part's own colour back
// (mode 2) or every painted figure of the drawing (mode 3). Each change is
// handed to the 2D application ("APP_VAMO_2D:3DPAIN") with a file of the
// 2D element numbers it concerns.
//
// The two figure routines are shared with the other pick commands: the 2D
// element a 3D figure came from, and the 3D figures of one 2D element.
//
// UI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commands/command_bar.h"
#include "commands/naro_cmd.h"

class Database;
struct Index;

constexpr int kChangeColorCommandId = 32398;

// The 2D element number of a stored figure (0: none): for a pipe or duct
// part the link of its route (its first `ino`), else the last non-zero link
// met from the figure along its group chain, first direction then second.
uint64_t GetFigureElement(const Database& database, const Index* figure);

// Appends copies of the 3D figures of the 2D element (the caller stores or
// frees them): the equipment head alone when the element has one, else per
// linked entity in number order the parts a route or a branch names, the
// marked surfaces of a figure's group, or the linked entity itself.
void CollectElementFigures(const Database& database, uint64_t element, std::vector<Index*>* figures);

// The pipe or duct part a route's `bziidx` entry leads to (through at most
// three line steps along the lines' group links), 0 when none.
uint64_t RouteEntryPart(uint64_t start);

// The command's bar: what to do with a pick and the paint colour.
class UCmdBar_T_ChangeColor : public NaroCmdBar {
 public:
  static constexpr int kPaint = 1;
  static constexpr int kRestorePicked = 2;
  static constexpr int kRestoreAll = 3;

  const char* GetCaption() const override;
  int GetColorNo() const { return m_nColorNo; }
  // Puts the bar back to painting after a restore of everything.
  void SetCurrent();

  int m_nMode = kPaint;
  int m_nColorNo = 1;
};

// How a text reaches the 2D application: true when it took it. The
// default sends it over the link (DataSend2D).
using PaintHandBack = std::function<bool(const std::string& target, const std::string& text)>;
void SetPaintHandBack(PaintHandBack sender);

class UCmd_T_ChangeColor : public NaroCmd {
 public:
  UCmd_T_ChangeColor();
  ~UCmd_T_ChangeColor() override;
  static NaroCmd* CreateObject();

  int Begin(bool preselected) override;
  int NextArg(int repeat, int stackCount) override;
  int Execute(int repeat) override;
  int OnPick3D(uint64_t entity, const double* hit) override;
  const char* GetCommandName() const override;

  UCmdBar_T_ChangeColor* GetBar() const { return m_pBar; }
  void SetPickedEntity(uint64_t entity) { m_nPicked = entity; }
  // What the last Execute handed back ("" when nothing was sent).
  const std::string& LastText() const { return m_lastText; }
  const std::string& LastElements() const { return m_lastElements; }

 private:
  UCmdBar_T_ChangeColor* m_pBar = nullptr;
  uint64_t m_nPicked = 0;
  std::string m_lastText;
  std::string m_lastElements;
};
