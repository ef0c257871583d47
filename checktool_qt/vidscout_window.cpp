/*
 * Puts the sub-program's page into a Qt window and decides beforehand whether a window can be
 * opened at all. WindowPlatforms connects to the display sockets and looks for Qt's plugins before
 * a QApplication exists, because its answer decides whether one is built. After that,
 * RunVidscoutSubWindow starts the dialog and lays a window over it. Mouse and menu input goes to
 * the dialog through RaisePageEvent or RunCommand, and Refresh then reads the page back into the
 * widgets, so the page's state stays in the dialog. Texts arrive in cp932 and are converted on
 * their way to Qt.
 */
#include "checktool_qt/vidscout_window.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLinearGradient>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cstdlib>
#include <cstring>

#include "checktool/display_probe.h"
#include "platform/text.h"

namespace {

QString FromSjis(const std::string& cp932) { return QString::fromStdString(SjisToUtf8(cp932)); }

// Connects a stream socket to a local path (an abstract one when `abstract`).
bool WindowConnectsUnix(const std::string& path, bool abstract) {
  // The zeroed structure supplies the byte that ends a file path and also the leading zero byte
  // that marks an abstract name.
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const size_t offset = abstract ? 1 : 0;
  // One byte of sun_path stays free. With Linux's 108 bytes a file path may have up to 107
  // characters and an abstract name up to 106; anything longer is refused, not cut, since a cut
  // name would address another socket.
  if (path.empty() || path.size() + offset >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path + offset, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The length counts just the bytes in use. In an abstract name trailing zeros are significant,
  // so passing the full structure size would ask for a different socket. "/tmp/.X11-unix/X0" has
  // 17 characters, which gives 2 + 1 + 17 = 20 for the abstract form.
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0;
  ::close(fd);
  return ok;
}

// Tries the addresses the host name resolves to, in turn, until one accepts. The connection is
// closed at once, as only the answer matters. A name that can't be resolved counts as no server.
bool WindowConnectsTcp(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool ok = false;
  for (addrinfo* a = found; a && !ok; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    // An address family this machine can't open must not end the search, as a later address may
    // still work.
    if (fd < 0) continue;
    ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return ok;
}

// An X display name "[host]:number[.screen]" whose server takes a connection.
bool WindowXServerAnswers(const std::string& name) {
  // The last colon separates host and number, so a host part that itself contains colons stays
  // whole. ":0.0" gives an empty host and the rest "0.0", from which strtol reads 0 and stops at
  // the dot.
  const size_t colon = name.rfind(':');
  if (colon == std::string::npos || colon + 1 >= name.size()) return false;
  const std::string host = name.substr(0, colon);
  const std::string rest = name.substr(colon + 1);
  char* end = nullptr;
  const long number = std::strtol(rest.c_str(), &end, 10);
  // Refuses a rest without digits, a negative number, and anything but a dot after the number. The
  // upper limit of 59535 keeps 6000 + number within the 16-bit port range.
  if (end == rest.c_str() || number < 0 || number > 65535 - 6000 || (*end && *end != '.')) return false;
  // A local display may listen on the socket file, on the abstract name, or on both, so the second
  // is tried when the first fails.
  if (host.empty() || host == "unix") {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    return WindowConnectsUnix(socket, false) || WindowConnectsUnix(socket, true);
  }
  // A path before the colon is a launcher's socket (the whole name).
  if (host[0] == '/') return WindowConnectsUnix(name, false);
  // Display n is served on TCP port 6000 + n, so "host:1" leads to port 6001.
  return WindowConnectsTcp(host, 6000 + static_cast<int>(number));
}

// An absolute name is the socket itself; any other name is relative to XDG_RUNTIME_DIR, and
// without that folder there is nothing to connect to. The callers pass a name that isn't empty.
bool WindowWaylandAnswers(const std::string& name) {
  if (name[0] == '/') return WindowConnectsUnix(name, false);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  return WindowConnectsUnix(std::string(runtime) + "/" + name, false);
}

// The label of a button image: its terminal text without the brackets.
QString WindowImageLabel(const PageImage& image) {
  QString label = QString::fromUtf8(image.terminalText);
  label.remove('[').remove(']');
  return label.trimmed();
}

// The size is set in pixels, not points, because the artwork is drawn into pixmaps of fixed pixel
// size and its lettering must not change with the screen's resolution.
QFont WindowFont(int pixelSize, bool bold) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

void WindowDrawButton(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom, const QString& label,
                      int pixelSize) {
  QLinearGradient fill(r.topLeft(), r.bottomLeft());
  fill.setColorAt(0, top);
  fill.setColorAt(1, bottom);
  QPainterPath path;
  // The half-pixel inset puts the one-pixel border on pixel centres; without it antialiasing would
  // smear the line over two pixels and clip it at the edge. The corner radius is a quarter of the
  // height.
  path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 4.0, r.height() / 4.0);
  p.fillPath(path, fill);
  p.setPen(QPen(bottom.darker(140), 1));
  p.drawPath(path);
  p.setPen(Qt::white);
  p.setFont(WindowFont(pixelSize, true));
  p.drawText(r, Qt::AlignCenter, label);
}

// The lettering scales with the banner: at a height of 60 the title is 30 pixels and the subtitle
// 15.
void WindowDrawBanner(QPainter& p, const QRect& r, const QString& title, const QString& subtitle) {
  QLinearGradient fill(r.topLeft(), r.topRight());
  fill.setColorAt(0, QColor(0x1f, 0x3a, 0x68));
  fill.setColorAt(1, QColor(0x4a, 0x78, 0xb8));
  p.fillRect(r, fill);
  p.setPen(Qt::white);
  p.setFont(WindowFont(r.height() / 2, true));
  p.drawText(r.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
  if (!subtitle.isEmpty()) {
    p.setFont(WindowFont(r.height() / 4, false));
    p.drawText(r.adjusted(0, 0, -16, -6), Qt::AlignRight | Qt::AlignBottom, subtitle);
  }
}

}  // namespace

// Wayland is asked first and X is the fallback, so a stale WAYLAND_DISPLAY doesn't hide a working
// X server. A variable that is set but blank counts as unset.
bool DisplayAvailable() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland && WindowWaylandAnswers(wayland)) return true;
  const char* x = std::getenv("DISPLAY");
  return x && *x && WindowXServerAnswers(x);
}

std::string WindowPlatforms() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  // The user's own choice skips the plugin lookup below, but a display must still answer.
  if (chosen && *chosen) return DisplayAvailable() ? chosen : "";
  std::vector<std::string> folders;
  // QT_PLUGIN_PATH can hold several folders separated by colons. They are searched before Qt's own
  // folder.
  if (const char* path = std::getenv("QT_PLUGIN_PATH")) {
    for (const QString& folder : QString::fromLocal8Bit(path).split(':', Qt::SkipEmptyParts))
      folders.push_back(folder.toStdString() + "/platforms/");
  }
  folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms/");
  // One readable file in one of the folders is enough, so the names listed in a call are
  // alternatives.
  auto hasPlugin = [&](std::initializer_list<const char*> files) {
    for (const std::string& folder : folders)
      for (const char* file : files)
        if (::access((folder + file).c_str(), R_OK) == 0) return true;
    return false;
  };
  std::string platforms;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland && WindowWaylandAnswers(wayland) &&
      hasPlugin({"libqwayland-generic.so", "libqwayland-egl.so"}))
    platforms = "wayland";
  const char* x = std::getenv("DISPLAY");
  // Appended after "wayland", so with both usable the result is "wayland;xcb" and Qt falls back to
  // xcb if wayland fails to start. With X alone it is "xcb".
  if (x && *x && WindowXServerAnswers(x) && hasPlugin({"libqxcb.so"})) platforms += platforms.empty() ? "xcb" : ";xcb";
  return platforms;
}

// The image's name selects the drawing. A name that no branch knows yields a fully transparent
// pixmap of the right size, so the layout keeps its space.
QPixmap DrawPageImage(const PageImage& image) {
  QPixmap pixmap(image.width, image.height);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QRect r(0, 0, image.width, image.height);
  const std::string name = image.name;
  const QString label = WindowImageLabel(image);
  // The CH images share shape, label size and position and differ just in their gradient, so
  // swapping one for another does not move the lettering as long as their sizes and texts agree.
  if (name == "CH1") {
    WindowDrawButton(p, r, QColor(0x4c, 0x8c, 0xe0), QColor(0x1e, 0x50, 0xa0), label, 20);
  } else if (name == "CH2") {
    WindowDrawButton(p, r, QColor(0x7c, 0xb4, 0xf8), QColor(0x36, 0x70, 0xc8), label, 20);
  } else if (name == "CH3") {
    WindowDrawButton(p, r, QColor(0x9a, 0x9a, 0x9a), QColor(0x5a, 0x5a, 0x5a), label, 20);
  } else if (name == "CP1" || name == "CP2") {
    const bool over = name == "CP2";
    p.setPen(over ? QColor(0xc0, 0x40, 0x00) : QColor(0x20, 0x40, 0x90));
    QFont font = WindowFont(10, false);
    font.setUnderline(over);
    p.setFont(font);
    p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, label);
  } else if (name == "DEF" || name == "OK" || name == "NG") {
    // The 8-pixel margin leaves room for the thick pens, which reach half their width beyond the
    // line: 5 pixels for the widest, the 10-pixel pen of the cross.
    const QRectF circle = QRectF(r).adjusted(8, 8, -8, -8);
    if (name == "DEF") {
      p.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 6));
      p.drawEllipse(circle);
      p.setPen(QColor(0x80, 0x80, 0x80));
      p.setFont(WindowFont(36, true));
      p.drawText(r, Qt::AlignCenter, "?");
    } else if (name == "OK") {
      p.setPen(QPen(QColor(0x18, 0x9a, 0x38), 9));
      p.drawEllipse(circle);
    } else {
      p.setPen(QPen(QColor(0xd0, 0x20, 0x20), 10, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(circle.topLeft(), circle.bottomRight());
      p.drawLine(circle.topRight(), circle.bottomLeft());
    }
  } else if (name == "HEADER" || name == "HEADER_U") {
    WindowDrawBanner(p, r, "Vidscout", name == "HEADER" ? "for Vamo MODUN" : "for NARO");
  } else if (name == "FOOTER") {
    p.fillRect(r, QColor(0xdd, 0xe4, 0xee));
    p.setPen(QColor(0x40, 0x50, 0x68));
    p.setFont(WindowFont(11, false));
    p.drawText(r.adjusted(0, 0, -12, 0), Qt::AlignRight | Qt::AlignVCenter, "Vidscout Ver.1.2.0");
  }
  // The spacer stays transparent.
  return pixmap;
}

bool QtClipboard::SetText(const std::string& cp932) {
  // The clipboard belongs to the Qt application object, so one must exist before this call.
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->setText(FromSjis(cp932));
  return true;
}

// The current backend is read in the initializer list, before the body replaces it. It is held as
// a plain pointer, so it must outlive this object, and nested objects must be destroyed in reverse
// order for the right backend to return.
QtCheckMessages::QtCheckMessages() : previous_(&CurrentMessageBackend()) { SetMessageBackend(this); }

QtCheckMessages::~QtCheckMessages() { SetMessageBackend(previous_); }

int QtCheckMessages::Box(BoxKind kind, BoxButtons buttons, const char* caption, const char* text, int defaultButton) {
  QMessageBox box;
  // Caption and text may be null and then show as empty.
  box.setWindowTitle(FromSjis(caption ? caption : ""));
  box.setText(FromSjis(text ? text : ""));
  switch (kind) {
    case BoxKind::Error:
    case BoxKind::Failure:
      box.setIcon(QMessageBox::Critical);
      break;
    case BoxKind::Warning:
      box.setIcon(QMessageBox::Warning);
      break;
    case BoxKind::Question:
      box.setIcon(QMessageBox::Question);
      break;
    case BoxKind::Information:
      box.setIcon(QMessageBox::Information);
      break;
  }
  QMessageBox::StandardButton first = QMessageBox::Ok, second = QMessageBox::NoButton;
  if (buttons == BoxButtons::OkCancel) second = QMessageBox::Cancel;
  if (buttons == BoxButtons::YesNo) first = QMessageBox::Yes, second = QMessageBox::No;
  box.setStandardButtons(second == QMessageBox::NoButton ? first : (first | second));
  // Only the value 2 selects the second button, and only if the box has one. A box with just OK
  // falls back to OK even when 2 is asked for.
  box.setDefaultButton(defaultButton == 2 && second != QMessageBox::NoButton ? second : first);
  // Blocks in an event loop of its own until the box closes. The result is Qt's button code, which
  // callers don't know, hence the translation to the kId values.
  const int answer = box.exec();
  switch (answer) {
    case QMessageBox::Cancel:
      return kIdCancel;
    case QMessageBox::Yes:
      return kIdYes;
    case QMessageBox::No:
      return kIdNo;
    case QMessageBox::Ok:
      return kIdOk;
  }
  // Closed without a button: the box's way out.
  if (buttons == BoxButtons::OkCancel) return kIdCancel;
  if (buttons == BoxButtons::YesNo) return kIdNo;
  return kIdOk;
}

void QtCheckMessages::Fail(const char* text, int kind, int value) { previous_->Fail(text, kind, value); }
void QtCheckMessages::MessageBar(const char* line) { previous_->MessageBar(line); }
void QtCheckMessages::StatusText(const char* text) { previous_->StatusText(text); }
void QtCheckMessages::ProgressStart(int start, int total) { previous_->ProgressStart(start, total); }
bool QtCheckMessages::ProgressPosition(int position, int total) { return previous_->ProgressPosition(position, total); }
void QtCheckMessages::ProgressEnd() { previous_->ProgressEnd(); }

bool VidscoutSwallowsEvent(const QEvent& event) {
  if (event.type() == QEvent::Wheel)
    return (static_cast<const QWheelEvent&>(event).modifiers() & Qt::ControlModifier) != 0;
  // Qt sends ShortcutOverride ahead of KeyPress, so F5 is caught in both forms. Modifiers aren't
  // looked at: F5 together with Ctrl or Shift is swallowed too.
  if (event.type() == QEvent::KeyPress || event.type() == QEvent::ShortcutOverride)
    return static_cast<const QKeyEvent&>(event).key() == Qt::Key_F5;
  return false;
}

// Builds the widgets from top to bottom in page order and leaves them empty; the Refresh at the
// end fills them. Each widget's object name is the id of its page element.
VidscoutSubWindow::VidscoutSubWindow(CVidscoutDlg& dlg, QWidget* parent) : QDialog(parent), dlg_(dlg) {
  // The page's body: grey, no margins; one white table of the page's width.
  setAutoFillBackground(true);
  QPalette grey = palette();
  grey.setColor(QPalette::Window, QColor(0x99, 0x99, 0x99));
  setPalette(grey);

  auto* table = new QWidget(this);
  table->setAutoFillBackground(true);
  QPalette white = table->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  table->setPalette(white);
  table->setFixedWidth(500);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // Ties the dialog to the size its content asks for: the user can't resize it, and it adapts when
  // a refresh changes the size of a widget.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  outer->addWidget(table);

  auto* rows = new QVBoxLayout(table);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);

  header_ = ImageLabel("Img_Header");
  rows->addWidget(header_);
  rows->addSpacing(10);

  auto* verdictRow = new QWidget(table);
  verdictRow->setMinimumHeight(100);
  auto* cells = new QHBoxLayout(verdictRow);
  cells->setContentsMargins(0, 0, 0, 0);
  cells->setSpacing(0);
  verdictImage_ = ImageLabel("Img_Anser");
  // Image and text take 150 + 330 = 480 of the table's 500 pixels; the stretch at the end of the
  // row absorbs the other 20.
  verdictImage_->setFixedWidth(150);
  verdictImage_->setAlignment(Qt::AlignCenter);
  cells->addWidget(verdictImage_);
  verdictText_ = new QLabel(verdictRow);
  verdictText_->setObjectName("Text_Anser");
  verdictText_->setFixedWidth(330);
  verdictText_->setWordWrap(true);
  verdictText_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Plain text keeps Qt from interpreting angle brackets in the dialog's text as markup.
  verdictText_->setTextFormat(Qt::PlainText);
  cells->addWidget(verdictText_);
  cells->addStretch();
  rows->addWidget(verdictRow);
  rows->addSpacing(10);

  checkButton_ = ImageLabel("Btn_Vidscout");
  checkButton_->setCursor(Qt::PointingHandCursor);
  rows->addWidget(checkButton_, 0, Qt::AlignHCenter);
  rows->addSpacing(10);

  detailsLabel_ = new QLabel(table);
  detailsLabel_->setObjectName("Table_Text");
  detailsLabel_->setTextFormat(Qt::PlainText);
  rows->addWidget(detailsLabel_, 0, Qt::AlignLeft);

  log_ = new QPlainTextEdit(table);
  log_->setObjectName("Text_DispLog");
  log_->setReadOnly(true);
  log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // The page's menu stands for the log's own.
  log_->setContextMenuPolicy(Qt::NoContextMenu);
  rows->addWidget(log_, 0, Qt::AlignHCenter);

  copyButton_ = ImageLabel("Btn_Clip");
  copyButton_->setCursor(Qt::PointingHandCursor);
  rows->addWidget(copyButton_, 0, Qt::AlignRight);

  footer_ = ImageLabel("Img_Footer");
  rows->addWidget(footer_);

  // A QLabel has no click signal, so eventFilter derives hover and click from the raw mouse events
  // of these two labels.
  for (QLabel* button : {checkButton_, copyButton_}) button->installEventFilter(this);
  // Zoom and reload keys reach whichever widget has the focus.
  qApp->installEventFilter(this);
  // Must come last, since it writes to all the widgets created above.
  Refresh();
}

// Removed before the base class destroys the child widgets, so that events sent during that
// teardown no longer reach a half-destroyed window.
VidscoutSubWindow::~VidscoutSubWindow() { qApp->removeEventFilter(this); }

// The label belongs to its Qt parent and is not deleted by hand. Adding it to a layout moves it
// under the widget that owns the layout.
QLabel* VidscoutSubWindow::ImageLabel(const char* elementId) {
  auto* label = new QLabel(this);
  label->setObjectName(elementId);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// Draws whatever the element's src names at this moment, which is how an image changed by the
// dialog reaches the screen. A missing element hides its label, while a missing or unknown src
// merely empties it.
void VidscoutSubWindow::ShowImage(QLabel* label, const char* elementId) {
  const PageElement* element = dlg_.Page().Find(elementId);
  if (!element) {
    label->hide();
    return;
  }
  auto src = element->attributes.find("src");
  const PageImage* image = src == element->attributes.end() ? nullptr : FindPageImage(src->second);
  if (!image) {
    label->clear();
    return;
  }
  QPixmap pixmap = DrawPageImage(*image);
  auto width = element->attributes.find("width");
  // A width that is missing or isn't a number becomes 0, which keeps the image's own size. A
  // banner drawn 480 wide with a width of "500" is stretched to 500 at unchanged height.
  const int w = width == element->attributes.end() ? 0 : std::atoi(width->second.c_str());
  // The banners take the width of the window's client area.
  if (w > 0 && w != pixmap.width() &&
      (std::strcmp(elementId, "Img_Header") == 0 || std::strcmp(elementId, "Img_Footer") == 0))
    pixmap = pixmap.scaled(w, pixmap.height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  label->setPixmap(pixmap);
  // The minimum size makes the layout reserve room for the whole image.
  label->setMinimumSize(pixmap.size());
}

// Copies the entire page state instead of tracking changes, so it can run after any event. Texts
// whose element is missing from the page keep their last content.
void VidscoutSubWindow::Refresh() {
  setWindowTitle(FromSjis(dlg_.Caption()));
  ShowImage(header_, "Img_Header");
  ShowImage(verdictImage_, "Img_Anser");
  ShowImage(checkButton_, "Btn_Vidscout");
  ShowImage(copyButton_, "Btn_Clip");
  ShowImage(footer_, "Img_Footer");

  auto styled = [](QWidget* widget, const PageElement* element, bool fixedPitch) {
    // An element without a usable font size leaves the widget's font alone.
    if (!element || element->fontSize <= 0) return;
    QFont font =
        fixedPitch ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : WindowFont(element->fontSize, false);
    // The page's size is enlarged by two pixels: 12 becomes 14. This also replaces the size
    // WindowFont was given.
    font.setPixelSize(element->fontSize + 2);
    widget->setFont(font);
  };
  const HtmlPage& page = dlg_.Page();
  if (const PageElement* answer = page.Find("Text_Anser")) {
    verdictText_->setText(FromSjis(answer->innerText));
    styled(verdictText_, answer, false);
  }
  if (const PageElement* label = page.Find("Table_Text")) {
    detailsLabel_->setText(FromSjis(label->innerText));
    styled(detailsLabel_, label, false);
  }
  if (const PageElement* log = page.Find("Text_DispLog")) {
    const QString text = FromSjis(log->innerText);
    // Setting the text resets selection and scroll position. Refresh also runs on mere mouse
    // movement over a button, so an unchanged log is left untouched.
    if (log_->toPlainText() != text) log_->setPlainText(text);
    styled(log_, log, true);
    // The text area's rows and columns.
    auto number = [&](const char* name, int otherwise) {
      auto it = log->attributes.find(name);
      return it == log->attributes.end() ? otherwise : std::atoi(it->second.c_str());
    };
    // Measured after styled has set the font, because rows and columns are counted in that font's
    // units.
    const QFontMetrics metrics(log_->font());
    const int frame = 2 * log_->frameWidth() + 8;
    // With 65 columns of 7 pixels and a frame width of 1, frame is 10 and the width 455 + 10 + 16
    // = 481. At 8 pixels it would be 546, and the limit of 496 keeps the log inside the 500-pixel
    // table. Nine rows of 16 pixels give a height of 154.
    log_->setFixedSize(std::min(496, metrics.horizontalAdvance('x') * number("cols", 65) + frame + 16),
                       metrics.lineSpacing() * number("rows", 9) + frame);
  }
  // Comes last so that the final state is on screen first. done ends the exec loop in
  // RunVidscoutSubWindow, which hands control back there.
  if (dlg_.Ended()) done(dlg_.EndResult());
}

void VidscoutSubWindow::RaisePageEvent(const char* elementId, PageEvent event) {
  // The check runs here, on the window's thread, under the wait cursor.
  const bool checking = event == PageEvent::Click && std::strcmp(elementId, "Btn_Vidscout") == 0 && !dlg_.Checked();
  // The cursor override is a stack, so each set needs its restore. The condition is stored
  // beforehand because the dispatch itself can change Checked(), and testing again afterwards
  // could leave the wait cursor on.
  if (checking) QApplication::setOverrideCursor(Qt::WaitCursor);
  dlg_.DispatchPageEvent(elementId, event);
  if (checking) QApplication::restoreOverrideCursor();
  Refresh();
}

// The menu's way into the same sequence as RaisePageEvent: wait cursor for a first check, the
// dialog's handling, then a refresh.
void VidscoutSubWindow::RunCommand(int id) {
  const bool checking = id == kCmdStartCheck && !dlg_.Checked();
  if (checking) QApplication::setOverrideCursor(Qt::WaitCursor);
  dlg_.OnCommand(id);
  if (checking) QApplication::restoreOverrideCursor();
  Refresh();
}

// The menu is built afresh at each opening, so its items and their enabled state match the
// dialog's at that moment. Right clicks on the log also arrive here, as the log's own menu is
// switched off.
void VidscoutSubWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  for (const MenuItem& item : dlg_.ShowContextMenu()) {
    QAction* action = menu.addAction(FromSjis(item.text));
    action->setEnabled(item.enabled);
    action->setData(item.id);
  }
  // Dismissing the menu returns null and runs nothing. The chosen action belongs to the local
  // menu, so its id is read before the menu goes out of scope.
  if (QAction* chosen = menu.exec(event->globalPos())) RunCommand(chosen->data().toInt());
}

bool VidscoutSubWindow::eventFilter(QObject* watched, QEvent* event) {
  // As the filter is also installed on the application, it sees the events of other widgets too.
  // The swallowed keys and wheel turns are therefore dropped before asking which widget is
  // concerned.
  if (VidscoutSwallowsEvent(*event)) return true;
  const char* element = watched == checkButton_ ? "Btn_Vidscout" : watched == copyButton_ ? "Btn_Clip" : nullptr;
  if (!element) return QDialog::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Enter:
      RaisePageEvent(element, PageEvent::MouseOver);
      break;
    case QEvent::Leave:
      RaisePageEvent(element, PageEvent::MouseOut);
      break;
    case QEvent::MouseButtonDblClick:
      // A double click is one click of the page, as the page's browser
      // counts it: the second press would otherwise end the program the
      // moment its check has shown the verdict.
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) releaseOfDoubleClick_ = true;
      return true;
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Qt reports a double click as press, release, double click, release. The first release
        // has already raised the click; the flag discards the second and is cleared at once, so
        // the next single click counts again.
        if (releaseOfDoubleClick_) {
          releaseOfDoubleClick_ = false;
          return true;
        }
        RaisePageEvent(element, PageEvent::Click);
        return true;
      }
      // Releases of other mouse buttons go on to the default handling.
      break;
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

int RunVidscoutSubWindow(const std::vector<std::string>& args, DisplayProbe& probe, Clipboard& clipboard) {
  CVidscoutDlg dlg(probe, clipboard);
  if (!dlg.OnInitDialog(args)) return 1;
  // The page must be complete before the window is built, because the constructor already reads it
  // through Refresh.
  dlg.OnDocumentComplete();
  // The dialog can end while its page loads; then no window appears and the start still counts as
  // successful.
  if (dlg.Ended()) return 0;
  // Declared after dlg and so destroyed before it, which the window's reference to the dialog
  // requires.
  VidscoutSubWindow window(dlg);
  // Blocks until the window closes. The dialog's end result is not passed on: the function answers
  // 0 however the window was closed.
  window.exec();
  return 0;
}
