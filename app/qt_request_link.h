#pragma once
// The program's end of the 2D application's link: the listening socket is
// watched by the event loop, and each connection is read as its bytes
// arrive (the windows never wait for a peer; one that has not sent its
// whole request within a second is dropped); the request is answered on
// the UI thread, and a NEW, ADD or REP request is then handled in the main
// frame's idle pass over the open drawings. The child frames' base-point requests go
// over the same link while this exists.
#include <memory>
#include <string>

class MainFrame;
class QtDocuments;

class QtRequestLink {
 public:
  // The frame and the drawings must outlive this.
  QtRequestLink(MainFrame& frame, QtDocuments& documents);
  ~QtRequestLink();
  QtRequestLink(const QtRequestLink&) = delete;
  QtRequestLink& operator=(const QtRequestLink&) = delete;

  // Opens the listening socket for the main frame; false when the link
  // cannot be made (its folder is unsafe, or another start of the program
  // listens already): the program then runs without requests.
  bool Start();
  // How many NEW, ADD or REP requests the idle pass has handled.
  int HandledRequests() const;
  // How many times the idle pass queued the read command for an open
  // drawing (ADD and REP of a drawing already shown).
  int QueuedReads() const;
  // Hands a request to this program's own link as if the 2D application
  // had sent it (the command line's request, the bundled example at
  // start); false when it was refused.
  bool HandOver(const std::string& notification, const std::string& text);

 private:
  class Impl;
  std::unique_ptr<Impl> m_impl;
};
