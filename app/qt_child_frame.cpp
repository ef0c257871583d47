#include "app/qt_child_frame.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QScreen>
#include <QStyle>

#include "app/naro_doc.h"
#include "app/qt_main_frame.h"
#include "app/qt_render_window.h"
#include "platform/text.h"

QtChildFrame::QtChildFrame(MainFrame& mainFrame, CNARODoc& document, std::function<bool(QtChildFrame*)> closing)
    : QMdiSubWindow(nullptr), m_mainFrame(mainFrame), m_document(document), m_closing(std::move(closing)) {
  m_client = new QWidget(this);
  m_client->installEventFilter(this);
  setWidget(m_client);
  setWindowTitle(FromProgramText(document.GetTitle()));
  m_frame = std::make_unique<CNAROFrame>(document, *this);
}

QtChildFrame::~QtChildFrame() { Detach(); }

void QtChildFrame::Detach() {
  if (m_client) m_client->removeEventFilter(this);
  m_frame.reset();
}

void QtChildFrame::ClientRect(int* left, int* top, int* right, int* bottom) const {
  *left = 0;
  *top = 0;
  *right = m_client ? m_client->width() : 0;
  *bottom = m_client ? m_client->height() : 0;
}

int QtChildFrame::BarThickness() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

int QtChildFrame::HorizontalDpi() const { return logicalDpiX(); }

std::unique_ptr<CRenderWnd> QtChildFrame::MakeRenderWindow(Database& db, RenderProperty& property) {
  if (m_render) return nullptr;
  m_render = new QtRenderWindow(m_client, m_frame.get(), &m_mainFrame);
  m_render->setGeometry(m_client->rect());
  return MakeQtRenderWnd(db, property, *m_render);
}

void QtChildFrame::ReleaseRenderWindow(CRenderWnd& window) {
  (void)window;
  if (!m_render) return;
  // The renderer goes right after this and releases its objects in the
  // widget's context: the widget stays until the event loop deletes it.
  m_render->hide();
  m_render->deleteLater();
  m_render = nullptr;
}

void QtChildFrame::MovePart(Part part, int x, int y, int width, int height) {
  if (part == kRenderArea && m_render) m_render->setGeometry(x, y, width, height);
}

void QtChildFrame::ShowPart(Part part, bool show) {
  if (part == kRenderArea && m_render) m_render->setVisible(show);
}

void QtChildFrame::CloseFrame() { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); }

std::string QtChildFrame::CommandName(int id) {
  std::string name;
  m_mainFrame.CommandControl().GetCmdName(id, &name);
  return name;
}

bool QtChildFrame::RunScreenshotDialog(const std::string& folder, std::string* path) {
  const QString chosen = QFileDialog::getSaveFileName(
      this, FromProgramText(JpEn("ファイルへ出力", "Output to File")), FromProgramText(folder),
      FromProgramText(
          JpEn("PNGファイル (*.png);;ビットマップファイル (*.bmp)", "PNG Files (*.png);;Bitmap Files (*.bmp)")));
  if (chosen.isEmpty()) return false;
  *path = Utf8ToSjis(chosen.toUtf8().toStdString());
  return true;
}

void QtChildFrame::closeEvent(QCloseEvent* event) {
  if (m_closing && !m_closing(this)) {
    event->ignore();
    return;
  }
  event->accept();
}

bool QtChildFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_client && event->type() == QEvent::Resize && m_frame) m_frame->OnSize();
  return QMdiSubWindow::eventFilter(watched, event);
}
