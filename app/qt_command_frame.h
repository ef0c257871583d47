#pragma once
// The floating frames of command bars in the windowed program.
//
// A command that shows a bar asks for a frame (NaroCmd::CreateBarFrame);
// the factory installed here answers with a QtCommandFrame: a tool window
// over the main window, captioned with the bar's caption (or the command's
// name), shown without taking the focus, that hosts the view made for the
// bar's class. Views are registered per bar class; a bar without a view
// gets no frame (the command runs on its bar's members alone). A view shows
// the bar's members, writes the user's choices into them and hands its
// buttons to the command as bar commands (31200..31205), posted to the
// drawing's view like the steps.
//
// UI thread only.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <typeindex>
#include <vector>

#include "commands/command_bar.h"

class NaroCmd;

// The base of every bar's view.
class QtCommandBarView : public QWidget {
 public:
  QtCommandBarView(NaroCmd* command, QWidget* parent) : QWidget(parent), m_command(command) {}
  // The bar's members changed: show them anew.
  virtual void Refresh() = 0;
  // The frame goes: the view forgets its bar and command (they may be
  // gone before the view's window is deleted).
  virtual void Detach() { m_command = nullptr; }
  // Refreshes once the running event is over, however often it is asked
  // meanwhile (a list filled row by row shows once).
  void ScheduleRefresh();

 protected:
  // Posts a bar command (31200 the bar's action, 31205 execute, ...) to the
  // command's drawing; false when the command has no manager or window.
  bool PostBarCommand(int id);
  NaroCmd* Command() const { return m_command; }

 private:
  NaroCmd* m_command;
  bool m_refreshPosted = false;
};

// Where the views' bar commands go: the command's drawing (empty, the
// default) or, in tests, a function of their own.
using BarCommandPoster = std::function<bool(NaroCmd* command, int id)>;
void SetBarCommandPoster(BarCommandPoster poster);

// Makes the view of a bar (of the class it was registered for).
using CommandBarViewMaker = std::function<QtCommandBarView*(NaroCmdBar* bar, NaroCmd* command, QWidget* parent)>;
// Registers the maker of the views of one bar class (a later call replaces
// it; an empty maker removes it).
void RegisterCommandBarView(std::type_index barClass, CommandBarViewMaker maker);
// True when a view is registered for the bar's class.
bool HasCommandBarView(const NaroCmdBar& bar);

// The frame of one bar.
class QtCommandFrame : public NaroCmdFrm {
 public:
  // `owner` (the main window, may be null) keeps the frame's window above
  // it.
  explicit QtCommandFrame(QWidget* owner);
  ~QtCommandFrame() override;

  bool Create(NaroCmdBar* bar, NaroCmd* command) override;
  void Show(bool show) override;
  bool IsVisible() const override;
  void DestroyWindow() override;
  // Shows the bar's members anew once the running event is over.
  void Refresh() override;

  // The frame's window and its view; null before Create and after
  // DestroyWindow.
  QWidget* Window() const { return m_window.data(); }
  QtCommandBarView* View() const { return m_view.data(); }

 private:
  QPointer<QWidget> m_owner;
  // Guarded: the main window deletes its children when it goes first.
  QPointer<QWidget> m_window;
  QPointer<QtCommandBarView> m_view;
  NaroCmdBar* m_bar = nullptr;
};

// Registers the program's bar views and installs the frame factory over
// the main window (never in a run without windows).
void InstallQtCommandFrames(QWidget* mainWindow);
// Takes the factory away again (the main window goes).
void UninstallQtCommandFrames();
// The frame windows that are open now, oldest first (for tests and the
// main window's own look-ups).
std::vector<QtCommandFrame*> OpenCommandFrames();
