#include "commands/naro_cmd.h"

#include <algorithm>

#include "document/database.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/text.h"

bool ArgUnit::GetWorldPoint(Point3d* out) const {
  if (!m_hasPoint) return false;
  if (out) *out = m_world;
  return true;
}

ArgGetter::~ArgGetter() = default;

void ArgGetter::SetArgCount(int least, int greatest) {
  m_least = least;
  m_greatest = greatest;
}

const ArgUnit* ArgGetter::GetUnit(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return &m_units[static_cast<size_t>(index)];
}

bool ArgGetter::IsComplete() const { return GetCount() >= std::max(m_least, 0); }

bool GetPnts::IsComplete() const {
  if (m_greatest >= 0) return GetCount() >= std::max(m_greatest, 1);
  return GetCount() >= std::max(m_least, 1);
}

void GetPnts::SetSnapUnit(const ArgUnit* unit) {
  m_hasSnap = unit != nullptr;
  if (unit) m_snap = *unit;
}

void GetPnts::SetCurrentUnit(const ArgUnit* unit) {
  m_hasCurrent = unit != nullptr;
  if (unit) m_current = *unit;
}

NaroCmd::NaroCmd(bool isSubCommand, bool recordsUndo)
    : m_pDatabase(GetCurrentDatabase()), m_bSubCommand(isSubCommand), m_bRecordsUndo(recordsUndo) {}

NaroCmd::~NaroCmd() = default;

void NaroCmd::SetCurLayerFromIni(const char* key, int fallback) {
  int layer = fallback;
  GetIniInt(key, layer);
  m_nCurLayer = layer >= 1 && layer <= 1549 ? layer : fallback;
}

void NaroCmd::SetCurColorFromIni(const char* key) {
  int color = m_nCurColor;
  if (GetIniInt(key, color)) m_nCurColor = color;
}

void NaroCmd::BindGetter(ArgGetter* getter) {
  if (!getter) return;
  getter->m_pCommand = this;
  if (std::find(m_bound.begin(), m_bound.end(), getter) == m_bound.end()) m_bound.push_back(getter);
}

int NaroCmd::PushGetter(ArgGetter* getter) {
  if (getter) m_stack.push_back(getter);
  return 1;
}

int NaroCmd::FinishAtArg(int /*index*/) {
  m_stack.clear();
  return 4;
}

bool NaroCmd::CreateBarFrame(void* /*bar*/) { return false; }

bool NaroCmd::GetRenderCamera(RenderKeyframeData* /*keyframe*/) const { return false; }

void NaroCmd::SetRenderCamera(const RenderKeyframeData& /*keyframe*/, int /*moving*/) {}

int RunCommandStep(NaroCmd* command, int cycle) {
  if (!command) return 0;
  command->PopAllGetters();
  command->NextArg(cycle, 0);
  Database* database = command->GetDatabase();
  const bool bracket = command->RecordsUndo() && database;
  // Without its undo step the command's changes could not be taken back
  // as one: it does not run.
  if (bracket && !database->BeginCommand(command->GetCommandName())) {
    MBErrorO(command->GetCommandName(), JpEn("コマンドを開始できませんでした。", "The command could not start."));
    command->PopAllGetters();
    return 0;
  }
  const int result = command->Execute();
  if (bracket) database->EndCommand(0);
  command->PopAllGetters();
  return result;
}
