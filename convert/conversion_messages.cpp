// Conversion messages and the equipment summary. Many figures of a drawing
// fail for the same reason; each reason is kept once with the number of
// figures it concerned and shown after the whole drawing was converted,
// never while figures are being converted.
#include <string>

#include "convert/equipment_converter.h"
#include "convert/figure_services.h"
#include "convert/open_vamo2d.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/text.h"

namespace {

// Failure-list kinds: a collected conversion message and the summary line.
constexpr int kFailKindMessage = 21;
constexpr int kFailKindSummary = 20;

}  // namespace

void EquipmentConverter::AddConversionMessage(const std::string& text) {
  // The texts are kept distinct, so at most one entry can match.
  for (size_t i = 0; i < m_conversionMessages.size(); ++i) {
    if (m_conversionMessages[i] == text) {
      if (i < m_conversionMessageCounts.size()) ++m_conversionMessageCounts[i];
      return;
    }
  }
  m_conversionMessages.push_back(text);
  m_conversionMessageCounts.resize(m_conversionMessages.size() - 1, 0);
  m_conversionMessageCounts.push_back(1);
}

void EquipmentConverter::ReportEquipmentResults() {
  for (size_t i = 0; i < m_conversionMessages.size(); ++i) {
    const unsigned count = i < m_conversionMessageCounts.size() ? m_conversionMessageCounts[i] : 1u;
    FailMsg(m_conversionMessages[i].c_str(), kFailKindMessage, static_cast<int>(count));
  }
  m_conversionMessages.clear();
  m_conversionMessageCounts.clear();

  if (m_equipmentFailed > 0) {
    const int total = m_equipmentConverted + m_equipmentPartial + m_equipmentFailed;
    std::string line;
    if (IsEngMode() != 0) {
      line =
          std::to_string(m_equipmentFailed) + " out of " + std::to_string(total) + " equipment could not be converted.";
    } else {
      line = std::string(Jp("変換できない機器・器具が")) + std::to_string(total) + Jp("個中、") +
             std::to_string(m_equipmentFailed) + Jp("個ありました");
    }
    FailMsg(line.c_str(), kFailKindSummary, 0);
  }
  if (IsDebugMode() != 0) {
    MBarAddText("Success = %d, Warning = %d, Failure = %d\r\n", m_equipmentConverted, m_equipmentPartial,
                m_equipmentFailed);
  }
}
