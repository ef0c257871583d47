#include "app/qt_request_link.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <memory>
#include <vector>

#include "app/idle_queue.h"
#include "app/naro_doc.h"
#include "app/qt_child_frame.h"
#include "app/qt_documents.h"
#include "app/qt_main_frame.h"
#include "app/request_link.h"
#include "platform/shared_process_data.h"
#include "platform/window_messages.h"

namespace {
// How long a connected peer may take to send its whole request before it
// is dropped (its bytes are read as they come, the UI thread never waits
// for them).
constexpr int kServeTimeoutMs = 1000;
// Connections read at the same time; more are closed at once.
constexpr size_t kMaxConnections = 8;
}  // namespace

class QtRequestLink::Impl : public RequestLinkHost {
 public:
  Impl(MainFrame& frame, QtDocuments& documents) : m_frame(frame), m_documents(documents), m_link(*this) {}
  ~Impl() override {
    while (!m_connections.empty()) {
      Connection* c = m_connections.back().get();
      delete c->notifier;
      delete c->deadline;
      ::close(c->fd);
      m_connections.pop_back();
    }
    delete m_notifier;
    delete m_idleHook;
    SetSharedProcessData(nullptr);
    // The published window is going: the socket closes with it.
    ResetSharedProcessData();
  }

  bool Start() {
    // The idle pass: whenever the event loop is about to wait. It runs
    // without the socket too (a request of the command line).
    m_idleHook = new QObject;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread())) {
      QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_idleHook, [this] {
        if (!m_link.RequestPending()) return;
        m_link.HandlePendingRequest();
        ++m_handled;
      });
    }
    SetSharedProcessData(&m_baseLink);
    KVT_CSharedProcessData link;
    if (!link.Create()) return false;
    link.Set3DHwnd(&m_frame);
    const int fd = PublishedLinkSocket();
    if (fd < 0) return false;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this, fd] { AcceptConnections(fd); });
    return true;
  }

  // One peer's connection, read as its bytes arrive.
  struct Connection {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* deadline = nullptr;
    LinkMessageReader reader;
  };

  void AcceptConnections(int listenFd) {
    while (true) {
      const int fd = AcceptLinkConnection(listenFd);
      if (fd < 0) return;
      if (m_connections.size() >= kMaxConnections) {
        ::close(fd);
        continue;
      }
      auto connection = std::make_unique<Connection>();
      Connection* c = connection.get();
      c->fd = fd;
      // Both are the hook's children: whatever is left of them goes with it.
      c->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, m_idleHook);
      QObject::connect(c->notifier, &QSocketNotifier::activated, c->notifier, [this, c] { ReadConnection(c); });
      c->deadline = new QTimer(m_idleHook);
      c->deadline->setSingleShot(true);
      QObject::connect(c->deadline, &QTimer::timeout, c->deadline, [this, c] { Drop(c); });
      c->deadline->start(kServeTimeoutMs);
      m_connections.push_back(std::move(connection));
    }
  }

  void ReadConnection(Connection* c) {
    char buffer[4096];
    LinkMessageReader::State state = c->reader.GetState();
    while (state == LinkMessageReader::State::kMore) {
      const ssize_t n = ::recv(c->fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        state = c->reader.Feed(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // Nothing more for now: the notifier calls again when there is.
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      break;  // closed or failed before the message was whole
    }
    if (state == LinkMessageReader::State::kComplete) {
      const LinkMessage& message = c->reader.Message();
      // The answer is a few bytes into an empty socket: it does not wait.
      WriteLinkMessage(c->fd, LinkMessage{message.target, AnswerLinkRequest(m_link, message)}, kServeTimeoutMs);
    }
    Drop(c);
  }

  // Closes a connection; its notifier and timer go once their signal has
  // returned.
  void Drop(Connection* c) {
    c->notifier->setEnabled(false);
    c->notifier->deleteLater();
    c->deadline->stop();
    c->deadline->deleteLater();
    ::close(c->fd);
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
      if (it->get() == c) {
        m_connections.erase(it);
        break;
      }
    }
  }

  bool HandOver(const std::string& notification, const std::string& text) {
    SetSharedProcessText(text);
    return m_link.OnCopyData(notification.c_str(), notification.size() + 1);
  }

  // The drawing window the user works in: that of the drawing the file
  // commands act on.
  QtChildFrame* CurrentFrame() const {
    CNARODoc* active = m_documents.ActiveDocument();
    return active ? m_documents.FrameOf(active) : nullptr;
  }

  // RequestLinkHost
  Window* MainWindow() override { return &m_frame; }
  Window* ActiveChildFrame() override {
    QtChildFrame* frame = CurrentFrame();
    return frame ? &frame->Frame() : nullptr;
  }
  bool SetActiveViewFigureInfo(const std::string& text) override {
    QtChildFrame* frame = CurrentFrame();
    if (!frame) return false;
    frame->Document().GetDatabase().SetFigInfoText(text);
    return true;
  }
  std::vector<RequestDocument> Documents() override {
    // One template: every drawing is listed in the order it was opened,
    // with the drawing information its read stored.
    std::vector<RequestDocument> answer;
    for (const auto& document : m_documents.Documents().Documents()) {
      RequestDocument entry;
      entry.title = document->GetTitle();
      document->GetDatabase().GetDrawingInfo(&entry.number, &entry.path, &entry.name, nullptr);
      entry.hasViews = m_documents.FrameOf(document.get()) != nullptr;
      answer.push_back(entry);
    }
    return answer;
  }
  Window* ActivateDocument(size_t index) override {
    const auto& documents = m_documents.Documents().Documents();
    if (index >= documents.size()) return nullptr;
    QtChildFrame* frame = m_documents.FrameOf(documents[index].get());
    if (!frame) return nullptr;
    if (frame->isMinimized()) frame->showNormal();
    m_frame.MdiArea()->setActiveSubWindow(frame);
    frame->update();
    Window* view = dynamic_cast<Window*>(frame->Frame().View());
    return view ? view : &frame->Frame();
  }
  void QueueCommand(Window* window, uint64_t commandId) override {
    m_frame.IdleQueue().QueuePostedMessage(window, kWmCommand, commandId, 0);
    if (commandId == kCmdReadDrawing) ++m_queuedReads;
    // The frame's idle pass of this wait may have run already: the loop
    // wakes once more so that the next one delivers the command.
    PostWindowMessage(&m_frame, kWmNull, 0, 0);
  }
  void PrepareNewDocument() override {
    // The main window stays shown: nothing of the new drawing's read shows
    // it again yet.
    const QList<QMdiSubWindow*> windows = m_frame.MdiArea()->subWindowList(QMdiArea::StackingOrder);
    if (!windows.isEmpty()) windows.back()->showMaximized();
  }

  MainFrame& m_frame;
  QtDocuments& m_documents;
  RequestLink m_link;
  SocketSharedProcessData m_baseLink;
  QSocketNotifier* m_notifier = nullptr;
  std::vector<std::unique_ptr<Connection>> m_connections;
  QObject* m_idleHook = nullptr;
  int m_handled = 0;
  int m_queuedReads = 0;
};

QtRequestLink::QtRequestLink(MainFrame& frame, QtDocuments& documents)
    : m_impl(std::make_unique<Impl>(frame, documents)) {}

QtRequestLink::~QtRequestLink() = default;

bool QtRequestLink::Start() { return m_impl->Start(); }

int QtRequestLink::HandledRequests() const { return m_impl->m_handled; }

int QtRequestLink::QueuedReads() const { return m_impl->m_queuedReads; }

bool QtRequestLink::HandOver(const std::string& notification, const std::string& text) {
  return m_impl->HandOver(notification, text);
}
