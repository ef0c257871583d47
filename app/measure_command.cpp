/*
 * Places measuring axes at a point picked in the 3D view. Begin shows the bar and registers the
 * command as pick target; OnPick3D stores the hit and posts a step, leaving the building to
 * Execute, which reads the point and colours kept since. The bar's m_nMode decides whether Execute
 * builds or clears, so it has to be set before the step runs. Colours are loaded when the bar is
 * constructed and saved in End.
 */
#include "app/measure_command.h"

#include <string>

#include "document/database.h"
#include "document/shading.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {

constexpr int kMeasureStepExecute = 31105;

// The axes red, green and blue with lighter minor marks, black labels.
constexpr uint32_t kDefaultColours[kDatumColourCount] = {0x0000FF, 0x8080FF, 0x00C000, 0x80E080,
                                                         0xFF0000, 0xFF8080, 0x000000, 0x000000};

// Keys count from 1 while the arrays count from 0, so index 0 is stored as "MeasureColor1".
std::string ColourKey(int i) { return "MeasureColor" + std::to_string(i + 1); }

}  // namespace

UCmdBar_T_Measure::UCmdBar_T_Measure() { GetMeasureColorFromReg(m_colours); }

const char* UCmdBar_T_Measure::GetCaption() const { return JpEn("計測", "Measure"); }

void UCmdBar_T_Measure::SetColorPalette(const uint32_t* palette, int count) {
  m_pPalette = palette;
  // A null palette gets a count of 0 whatever was passed. Only the pointer is kept, so the array
  // must outlive the bar's use of it.
  m_nPaletteCount = palette ? count : 0;
}

void UCmdBar_T_Measure::RegColorInfo() const {
  for (int i = 0; i < kDatumColourCount; ++i) SetIniInt(ColourKey(i).c_str(), static_cast<int>(m_colours[i]));
}

void UCmdBar_T_Measure::GetMeasureColorFromReg(uint32_t colours[kDatumColourCount]) {
  for (int i = 0; i < kDatumColourCount; ++i) {
    int value = static_cast<int>(kDefaultColours[i]);
    GetIniInt(ColourKey(i).c_str(), value);
    // Keeps the low 24 bits, the colour itself: a stored -1 becomes 0xFFFFFF.
    colours[i] = static_cast<uint32_t>(value) & 0xFFFFFF;
  }
}

UCmd_T_Measure::UCmd_T_Measure() : NaroCmd(false, true), m_pBar(std::make_unique<UCmdBar_T_Measure>()) {
  m_bPick3D = true;
}

UCmd_T_Measure::~UCmd_T_Measure() {
  // The frame goes before the bar it shows.
  NaroCmd::Terminate();
  // The pick target is a plain pointer to this command, so it is cleared before the object is
  // gone.
  SetPickTarget(nullptr);
}

NaroCmd* UCmd_T_Measure::CreateObject() { return new UCmd_T_Measure(); }

const char* UCmd_T_Measure::GetCommandName() const { return JpEn("計測", "Measure"); }

void UCmd_T_Measure::ShowGuide() {
  SetRenderGuide(JpEn("立体図形を<Shift>キーを押しながら指定します。", "Hold <Shift>, and specify 3D figure."));
}

int UCmd_T_Measure::Begin(bool /*preselected*/) {
  SetModes(0x111);
  ResetEntityGetter();
  m_bRunsAgain = true;
  CreateBarFrame(m_pBar.get());
  SetPickTarget(this);
  ShowGuide();
  return 1;
}

int UCmd_T_Measure::End(bool /*cancelled*/) {
  // The cancelled flag is not looked at: colours are saved after a cancel too.
  m_pBar->RegColorInfo();
  return 1;
}

int UCmd_T_Measure::NextArg(int /*repeat*/, int depth) {
  // The command waits in its entity input; picks come from the 3D view.
  if (depth > 0) return 1;
  PushGetter(&GetEntityGetter());
  return 1;
}

int UCmd_T_Measure::OnPick3D(uint64_t /*entity*/, const double* hit) {
  if (!hit) return 1;
  // The 3D window hands the hit in model coordinates (its own z negated).
  m_point = {hit[0], hit[1], hit[2]};
  // Set before the step is posted, because a leftover clear mode would make Execute remove the
  // rulers instead of placing them.
  m_pBar->m_nMode = kMeasureModeMeasure;
  PostCmdID(kMeasureStepExecute);
  return 1;
}

int UCmd_T_Measure::Execute(int /*repeat*/) {
  Database* database = GetDatabase();
  switch (m_pBar->m_nMode) {
    case kMeasureModeMeasure:
      if (database)
        BuildDatumAxes(*database, m_point, Point3d(1, 0, 0), Point3d(0, 0, 1), m_pBar->GetColorSet(), kDatumThreeAxes);
      ShowGuide();
      return 1;
    case kMeasureModeClear:
      if (database) ClearToolShading(*database, 1);
      // Clearing is a single step: the mode falls back to measuring, so a later Execute does not
      // clear again.
      m_pBar->m_nMode = kMeasureModeMeasure;
      m_pBar->Changed();
      ShowGuide();
      return 1;
    default:
      return 1;
  }
}
