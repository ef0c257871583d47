#include "app/qt_request_link.h"

#include <QAbstractEventDispatcher>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSocketNotifier>
#include <QThread>

#include "app/idle_queue.h"
#include "app/naro_doc.h"
#include "app/qt_child_frame.h"
#include "app/qt_documents.h"
#include "app/qt_main_frame.h"
#include "app/request_link.h"
#include "platform/shared_process_data.h"
#include "platform/window_messages.h"

namespace {
// How long a connected peer may take to send its request: the exchange runs
// on the UI thread.
constexpr int kServeTimeoutMs = 1000;
}  // namespace

class QtRequestLink::Impl : public RequestLinkHost {
 public:
  Impl(MainFrame& frame, QtDocuments& documents) : m_frame(frame), m_documents(documents), m_link(*this) {}
  ~Impl() override {
    delete m_notifier;
    delete m_idleHook;
    SetSharedProcessData(nullptr);
    // The published window is going: the socket closes with it.
    ResetSharedProcessData();
  }

  bool Start() {
    SetSharedProcessData(&m_baseLink);
    KVT_CSharedProcessData link;
    if (!link.Create()) return false;
    link.Set3DHwnd(&m_frame);
    const int fd = PublishedLinkSocket();
    if (fd < 0) return false;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier,
                     [this] { ServeRequestConnection(m_link, kServeTimeoutMs); });
    // The idle pass: whenever the event loop is about to wait.
    m_idleHook = new QObject;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread())) {
      QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_idleHook, [this] {
        if (!m_link.RequestPending()) return;
        m_link.HandlePendingRequest();
        ++m_handled;
      });
    }
    return true;
  }

  // RequestLinkHost
  Window* MainWindow() override { return &m_frame; }
  Window* ActiveChildFrame() override {
    auto* frame = dynamic_cast<QtChildFrame*>(m_frame.MdiArea()->activeSubWindow());
    return frame ? &frame->Frame() : nullptr;
  }
  std::vector<RequestDocument> Documents() override {
    // The drawings keep nothing of the request that made them yet: only
    // their titles and whether they have a window are known.
    std::vector<RequestDocument> answer;
    for (const auto& document : m_documents.Documents().Documents()) {
      RequestDocument entry;
      entry.title = document->GetTitle();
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
  QObject* m_idleHook = nullptr;
  int m_handled = 0;
};

QtRequestLink::QtRequestLink(MainFrame& frame, QtDocuments& documents)
    : m_impl(std::make_unique<Impl>(frame, documents)) {}

QtRequestLink::~QtRequestLink() = default;

bool QtRequestLink::Start() { return m_impl->Start(); }

int QtRequestLink::HandledRequests() const { return m_impl->m_handled; }
