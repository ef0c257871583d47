#pragma once
// The main frame's settings dialogs over Qt (modal, object names in
// brackets): the drawing tables ("DrawTablesDialog": colours, line
// patterns and pen widths on three pages), the plot settings
// ("PlotTablesDialog"), the paper list ("PaperSizesDialog"), the tile
// menu's settings ("TileMenuDialog"), the utility dialogs
// ("UtilityDialog<id>"), the new-drawing menu ("NewDrawingMenu") and the
// new-drawing settings ("NewDrawingTemplateDialog").
//
// UI thread only.
#include <QPointer>
#include <functional>
#include <string>

#include "app/frame_settings.h"

class MainFrame;
class QWidget;

// The settings commands' window system over the main window: the tab
// colours go to every drawing window, the redraws to every document, a
// chosen template opens through `open` (null: nothing opens).
class QtFrameSettingsHost : public FrameSettingsHost {
 public:
  explicit QtFrameSettingsHost(MainFrame& frame) : m_frame(frame) {}
  void SetOpenDrawing(std::function<bool(const std::string&)> open) { m_open = std::move(open); }
  void SendTabColours() override;
  void RedrawAllCanvases() override;
  void InvalidateAllShading() override;
  bool OpenDrawing(const std::string& path) override { return m_open && m_open(path); }

 private:
  MainFrame& m_frame;
  std::function<bool(const std::string&)> m_open;
};

class QtFrameSettingsDialogs : public FrameSettingsDialogs {
 public:
  explicit QtFrameSettingsDialogs(QWidget* parent) : m_parent(parent) {}
  // The new-drawing menu opens below this button (else at the cursor).
  void SetNewDrawingButton(QWidget* button) { m_newButton = button; }

  bool EditDrawTables(ColorTable& colors, LinePattern& patterns, PenWidth& pens) override;
  bool EditPlotTables(PlotLinePattern& mhgl, PlotLinePattern& hpgl, PlotPenWidth& pens) override;
  bool EditPaperSizes(PaperSizeControl& papers) override;
  bool EditTileMenu(TileMenuTable& table, const CmdCtrl& commands) override;
  void RunUtilityDialog(uint32_t id) override;
  int RunNewDrawingMenu(const std::vector<std::string>& items) override;
  void EditNewDrawingTemplate() override;

 private:
  QWidget* m_parent;
  QPointer<QWidget> m_newButton;
};
