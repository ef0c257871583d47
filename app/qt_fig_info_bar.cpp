/*
 * Shows a figure information bar as two labels and a read-only text box. Refresh copies the bar's
 * current strings into the widgets, so the constructor calls it last, once they exist, and later
 * changes show only after another call. The registration lets a view be made from a bar of the
 * matching class.
 */
#include "app/qt_fig_info_bar.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <typeindex>

#include "app/qt_main_frame.h"
#include "platform/text.h"
#include "tools/fig_info_command.h"

namespace {

QString FigInfoBarText(const char* japanese, const char* english) { return FromProgramText(JpEn(japanese, english)); }

}  // namespace

QtFigInfoBarView::QtFigInfoBarView(UCmdBar_T_FigInfo* bar, NaroCmd* command, QWidget* parent)
    : QtCommandBarView(command, parent), m_bar(bar) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  m_layer = new QLabel(this);
  m_colour = new QLabel(this);
  m_answer = new QPlainTextEdit(this);
  m_answer->setReadOnly(true);
  m_answer->setMinimumSize(280, 120);
  layout->addWidget(m_layer);
  layout->addWidget(m_colour);
  layout->addWidget(m_answer, 1);
  Refresh();
}

void QtFigInfoBarView::Refresh() {
  if (!m_bar) return;
  if (m_bar->m_nEmpty) {
    m_layer->clear();
    m_colour->clear();
    m_answer->setPlainText(
        FigInfoBarText("図形を<Shift>キーを押しながら指定してください。", "Hold <Shift> and specify a figure."));
    return;
  }
  m_layer->setText(FigInfoBarText("画層: ", "Layer: ") + FromProgramText(m_bar->m_strLayer));
  m_colour->setText(FigInfoBarText("色: ", "Colour: ") + FromProgramText(m_bar->m_strColour));
  QString text = FromProgramText(m_bar->m_strAnswer);
  // The answer has precedence; the table stands in only when the answer is empty. A title "Size"
  // with a row "W" of values 10 and 20 gives "Size", then "W: 10 20" on the next line.
  if (text.isEmpty() && !m_bar->m_table.rows.empty()) {
    text = FromProgramText(m_bar->m_table.title);
    for (const auto& [name, values] : m_bar->m_table.rows) {
      text += "\n" + FromProgramText(name) + ":";
      for (const std::string& value : values) text += " " + FromProgramText(value);
    }
  }
  m_answer->setPlainText(text);
}

QString QtFigInfoBarView::ShownText() const {
  return m_layer->text() + "\n" + m_colour->text() + "\n" + m_answer->toPlainText();
}

// With the pointer null, a later Refresh returns at once and the widgets keep their last text.
void QtFigInfoBarView::Detach() {
  m_bar = nullptr;
  QtCommandBarView::Detach();
}

void RegisterQtFigInfoBarView() {
  RegisterCommandBarView(std::type_index(typeid(UCmdBar_T_FigInfo)),
                         [](NaroCmdBar* bar, NaroCmd* command, QWidget* parent) -> QtCommandBarView* {
                           // A bar that is not of this class gives no view.
                           auto* info = dynamic_cast<UCmdBar_T_FigInfo*>(bar);
                           return info ? new QtFigInfoBarView(info, command, parent) : nullptr;
                         });
}
