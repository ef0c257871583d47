/*
 * Builds a small panel of three axis colour swatches and a clear button over a command bar it does
 * not own. Registration supplies the factory that makes the view, and Refresh copies the bar's
 * colours into the swatches until Detach drops the bar.
 */
#include "app/qt_measure_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <typeindex>

#include "app/measure_command.h"
#include "app/qt_main_frame.h"
#include "platform/text.h"

namespace {

QString MeasureBarText(const char* japanese, const char* english) { return FromProgramText(JpEn(japanese, english)); }

constexpr int kMeasureBarCommandExecute = 31205;

// The colours are 0xBBGGRR.
QString Swatch(uint32_t colour) {
  // The lowest byte is red, so 0xFF8000 gives rgb(0, 128, 255). The labels hold no text, so the
  // minimum width keeps them visible.
  return QStringLiteral("background-color: rgb(%1, %2, %3); min-width: 24px;")
      .arg(colour & 0xFF)
      .arg((colour >> 8) & 0xFF)
      .arg((colour >> 16) & 0xFF);
}

}  // namespace

QtMeasureBarView::QtMeasureBarView(UCmdBar_T_Measure* bar, NaroCmd* command, QWidget* parent)
    : QtCommandBarView(command, parent), m_bar(bar) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* axes = new QHBoxLayout();
  const char* const kNames[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    axes->addWidget(new QLabel(QString::fromLatin1(kNames[i]), this));
    m_swatches[i] = new QLabel(this);
    axes->addWidget(m_swatches[i]);
  }
  layout->addLayout(axes);
  m_clear = new QPushButton(MeasureBarText("スケールを消去", "Clear the rulers"), this);
  layout->addWidget(m_clear);
  connect(m_clear, &QPushButton::clicked, this, [this] {
    if (!m_bar) return;
    // Set before the post, so the mode is already in place when the command runs.
    m_bar->m_nMode = kMeasureModeClear;
    PostBarCommand(kMeasureBarCommandExecute);
  });
  Refresh();
}

// After this the widget may live on: Refresh and a click on the button both return early on the
// null bar.
void QtMeasureBarView::Detach() {
  m_bar = nullptr;
  QtCommandBarView::Detach();
}

void QtMeasureBarView::Refresh() {
  if (!m_bar) return;
  // X, Y and Z take entries 0, 2 and 4, so the colour set must hold at least five.
  for (int i = 0; i < 3; ++i) m_swatches[i]->setStyleSheet(Swatch(m_bar->GetColorSet()[2 * i]));
}

void RegisterQtMeasureBarView() {
  RegisterCommandBarView(std::type_index(typeid(UCmdBar_T_Measure)),
                         [](NaroCmdBar* bar, NaroCmd* command, QWidget* parent) -> QtCommandBarView* {
                           auto* measure = dynamic_cast<UCmdBar_T_Measure*>(bar);
                           return measure ? new QtMeasureBarView(measure, command, parent) : nullptr;
                         });
}
