// The 63 screens of a drawing and the paper of each.
#include "document/screen_tables.h"

namespace {

const std::string& EmptyName() {
  static const std::string empty;
  return empty;
}

bool IsScreenIndex(int index) { return index >= 0 && index < ScreenData63::kCount; }

}  // namespace

void Database::ScreenData63::SetDef() {
  for (std::string& name : names_) name.clear();
  for (uint8_t& flag : flags_) flag = 0;
}

int Database::ScreenData63::GetData(int index, uint8_t* flag, std::string* name) const {
  if (!IsScreenIndex(index)) return 0;
  if (flag) *flag = flags_[index];
  if (name) *name = names_[index];
  return 1;
}

void Database::ScreenData63::SetData(int index, uint8_t flag, const char* name) {
  if (!IsScreenIndex(index)) return;
  flags_[index] = flag;
  names_[index] = name ? name : "";
}

const std::string& Database::ScreenData63::GetScreenName(int screen) const {
  return IsScreenIndex(screen - 1) ? names_[screen - 1] : EmptyName();
}

void Database::ScreenData63::SetScreenName(int screen, const char* name) {
  if (IsScreenIndex(screen - 1)) names_[screen - 1] = name ? name : "";
}

void Database::PaperData63::SetDef() {
  for (PaperSizeUnit& unit : units_) {
    unit.name = kDefaultPaperName;
    unit.number = kDefaultPaperNumber;
    unit.width = kDefaultPaperWidth;
    unit.height = kDefaultPaperHeight;
  }
}

const PaperSizeUnit* Database::PaperData63::GetUnit(int screen) const {
  return IsScreenIndex(screen - 1) ? &units_[screen - 1] : nullptr;
}

void Database::PaperData63::SetPaperSize(int screen, const PaperSizeUnit& unit) {
  if (IsScreenIndex(screen - 1)) units_[screen - 1] = unit;
}

double Database::PaperData63::GetPaperSizeX(int screen) const {
  const PaperSizeUnit* unit = GetUnit(screen);
  return unit ? unit->width : 0.0;
}

double Database::PaperData63::GetPaperSizeY(int screen) const {
  const PaperSizeUnit* unit = GetUnit(screen);
  return unit ? unit->height : 0.0;
}
