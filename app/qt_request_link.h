#pragma once
// The program's end of the 2D application's link: the listening socket is
// watched by the event loop and each connection is served at once (a peer
// that stays silent is dropped after a second, so the windows never wait
// long); a NEW, ADD or REP request is then handled in the main frame's idle
// pass over the open drawings. The child frames' base-point requests go
// over the same link while this exists.
#include <memory>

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

 private:
  class Impl;
  std::unique_ptr<Impl> m_impl;
};
