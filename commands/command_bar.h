#pragma once
// The command bar of a command and the floating frame that hosts it.
//
// A command that shows options or results makes its own bar (a class
// derived from NaroCmdBar, in the command's folder) and hands it to
// NaroCmd::CreateBarFrame, which asks the installed frame factory for a
// NaroCmdFrm and creates it over the bar. The bar keeps its state in plain
// members that the command reads and writes; the window side (the Qt frame
// the program installs) shows them and turns the user's clicks into the
// bar's members and the command's steps (NaroCmdFrm::PostStep). Without a
// factory (a program run without windows, most tests) there is no frame,
// and CreateBarFrame answers false: the command runs on its bar's members
// alone.
//
// UI thread only.
#include <functional>
#include <memory>

class NaroCmd;
class NaroCmdBar;

// The host of a bar: a floating frame over the drawing's window.
class NaroCmdFrm {
 public:
  virtual ~NaroCmdFrm() = default;
  // Makes the frame's window around the bar of the command (neither
  // owned). False when it cannot be made; the frame is then deleted.
  virtual bool Create(NaroCmdBar* bar, NaroCmd* command) = 0;
  // Shows or hides the frame (shown without taking the focus).
  virtual void Show(bool show) = 0;
  virtual bool IsVisible() const = 0;
  // Destroys the frame's window; the bar stays with its command.
  virtual void DestroyWindow() = 0;
  // The bar's help; false when there is none.
  virtual bool ShowHelp() { return false; }
  // The bar's members changed: the window shows them anew.
  virtual void Refresh() {}
};

// The base of every command bar.
class NaroCmdBar {
 public:
  NaroCmdBar() = default;
  virtual ~NaroCmdBar() = default;
  NaroCmdBar(const NaroCmdBar&) = delete;
  NaroCmdBar& operator=(const NaroCmdBar&) = delete;

  // The bar's caption (CP932); empty: the command's name.
  virtual const char* GetCaption() const { return ""; }
  // The frame that shows the bar; null without one. Set by the frame.
  NaroCmdFrm* GetFrame() const { return m_pFrame; }
  void SetFrame(NaroCmdFrm* frame) { m_pFrame = frame; }
  // Tells the frame that the members changed (nothing without a frame).
  void Changed() {
    if (m_pFrame) m_pFrame->Refresh();
  }

 private:
  NaroCmdFrm* m_pFrame = nullptr;
};

// Makes a new frame for a bar; null: none can be made.
using CommandFrameFactory = std::function<std::unique_ptr<NaroCmdFrm>()>;
// Installs the factory (an empty one: no frames, the default).
void SetCommandFrameFactory(CommandFrameFactory factory);
// A new frame from the installed factory; null without one.
std::unique_ptr<NaroCmdFrm> MakeCommandFrame();
