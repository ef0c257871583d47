// The reform of the point input: a new position corrected against its base
// point by the reform pitches, and the texts of the second tooltip.
#include "geometry/point_reform.h"

#include <cmath>
#include <cstdio>

#include "commands/get_pnts.h"
#include "commands/naro_cmd.h"
#include "commands/toolbar_ui.h"
#include "document/database.h"
#include "document/view_canvas.h"
#include "document/view_list.h"
#include "geometry/point_ops.h"

using namespace pointops;

namespace {

constexpr double kTurnPi = 3.141592654;
// Up to this many device pixels a point that the length rounding put on
// the base stays there.
constexpr int kOnBasePixels = 10;

double RoundTo3(double v) {
  const double r = std::round(v * 1000.0) / 1000.0;
  return r == 0 ? 0.0 : r;
}

// The %g format drops trailing zeros, so 12.500 prints as 12.5, and it keeps six significant
// digits.
std::string G(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

// Turns counterclockwise about the z axis and keeps the height: (1,0) turned by 90 degrees gives
// (0,1).
Point3d TurnPlan(const Point3d& v, double degrees) {
  const double r = degrees * kTurnPi / 180.0;
  const double c = std::cos(r), s = std::sin(r);
  return Point3d{v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

// The comparison is exact on purpose of its use here: it tells whether a step returned its input
// point unchanged.
bool Same(const Point3d& a, const Point3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The turn of a view: its model-to-drawing matrix without the move and the
// scale (row vectors: p * R). The identity for a unit in drawing
// coordinates.
struct ViewFrame {
  bool used = false;
  double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // In and Out do not apply the scale, so lengths inside the frame stay in the unit's own measure.
  // It serves only to turn a distance into pixels.
  double scale = 1;

  Point3d In(const Point3d& p) const {
    if (!used) return p;
    return Point3d{p.x * r[0][0] + p.y * r[1][0] + p.z * r[2][0], p.x * r[0][1] + p.y * r[1][1] + p.z * r[2][1],
                   p.x * r[0][2] + p.y * r[1][2] + p.z * r[2][2]};
  }
  // Undoes In by multiplying with the transposed matrix, which is the inverse only while the rows
  // are perpendicular unit vectors. That is why FrameOf divides the scale out.
  Point3d Out(const Point3d& p) const {
    if (!used) return p;
    return Point3d{p.x * r[0][0] + p.y * r[0][1] + p.z * r[0][2], p.x * r[1][0] + p.y * r[1][1] + p.z * r[1][2],
                   p.x * r[2][0] + p.y * r[2][1] + p.z * r[2][2]};
  }
};

bool FrameOf(const ViewRecord& view, ViewFrame* frame) {
  const Matrix4d& m = view.modelToSheet;
  // The length of the first row stands for the scale of the whole matrix, which supposes the same
  // scale on all three axes. A zero row would make the division impossible, so the frame is
  // refused.
  const double scale = std::sqrt(m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1] + m.m[0][2] * m.m[0][2]);
  if (scale == 0) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) frame->r[i][j] = m.m[i][j] / scale;
  frame->used = true;
  frame->scale = view.placement[1].scale != 0 ? view.placement[1].scale : scale;
  return true;
}

}  // namespace

void GetPnts::ReformUnit(ArgUnitPnt* unit, bool rubber) {
  int kind = kReformRubber;
  if (rubber) {
    m_rubberText.clear();
    m_rubberLine = 0;
  } else {
    m_tentativeText.clear();
    kind = unit->m_kind == kArgUnitMoved ? kReformMoved : kReformTentative;
  }
  // With this flag the command takes over the whole reform and drawing, so neither the base point
  // nor the pitches below are consulted.
  if (m_nFlags & kGetterCommandDrawsRubber) {
    if (m_pCommand)
      m_pCommand->DrawPointRubber(m_pCommand->m_nRepeat, m_pCommand->GetStackCount() - 1,
                                  rubber ? GetCount() : GetConfirmedCount(), unit, kind);
    return;
  }
  ArgUnitPnt base;
  // Without a base there is nothing to measure from: the point stays as it is and the text stays
  // cleared.
  if (!GetBasePoint(rubber, &base)) return;
  Reform(unit, base, kind);
  if (rubber && !m_rubberLine) {
    // The rubber line runs from the base even while nothing is reformed.
    ArgUnitPnt start = base;
    // The start must be in the same coordinates as the unit, because the two ends of the line are
    // stored side by side without a note of their space.
    if (unit->IsModel() ? !start.ToModel() : !start.ToDrawing()) return;
    m_rubberLine = 1;
    m_rubberStart = start.m_point;
    m_rubberEnd = unit->m_point;
  }
}

void GetPnts::Reform(ArgUnitPnt* unit, const ArgUnitPnt& baseUnit, int kind) {
  if ((m_nFlags & kGetterReformGuideOnly) && kind != kReformGuide) return;
  if (!(m_nFlags & (kGetterReformLength | kGetterReformAnglePitch | kGetterReformAngleOffset | kGetterKeepBaseHeight)))
    return;
  // The base in the unit's coordinates.
  ArgUnitPnt baseCopy = baseUnit;
  // Converts a copy, so the caller's base keeps its own coordinates.
  if (unit->IsModel() ? !baseCopy.ToModel() : !baseCopy.ToDrawing()) return;

  // 1. The view frame (a model point needs its view).
  ViewFrame frame;
  if (unit->IsModel()) {
    const ViewRecord* view = unit->GetViewRecord();
    if (!view || !FrameOf(*view, &frame)) return;
  }
  const int keys = HeldModifierKeys() | m_modifiers;
  const double a = GetLengthPitch();
  const double b = GetAnglePitch();
  const double c = GetAngleOffset();
  const bool lengthOn = IsLengthPitchOn() != 0;
  const bool angleOn = IsAnglePitchOn() != 0;
  const bool offsetOn = IsAngleOffsetOn() != 0;
  const bool xy = IsAnglePitchXY();
  const double offset = offsetOn ? c : 0;

  // Both points are turned into the view's directions, so that pitches and angles apply as seen in
  // the view. The move of the view can be left out because only differences between the two points
  // matter.
  const Point3d B = frame.In(baseCopy.m_point);
  Point3d P = frame.In(unit->m_point);
  const Point3d original = P;
  int axis = 0;

  // A moved point keeps its position and goes straight to the text.
  if (kind != kReformMoved) {
    // 3. The lock: Ctrl alone freezes the direction.
    m_lock = (keys & kKeyCtrl) && !(keys & kKeyAlt) ? 1 : 0;
    if ((m_nFlags & kGetterKeepBaseHeight) || kind == kReformGuide) P.z = B.z;
    bool skipLength = false;
    // A lock comes before the pitches: while one is in use, neither the grid nor the angle pitch
    // is applied. The tentative point uses the values held for the release, the rubber point the
    // live ones.
    if (kind == kReformTentative && m_releaseLock) {
      P = ReformByVector(B, P, frame.In(m_releaseLockVector));
      axis = m_releaseLockAxis;
    } else if (kind == kReformRubber && m_lock) {
      P = ReformByVector(B, P, frame.In(m_lockVector));
      axis = m_lockAxis;
    } else if (angleOn || kind == kReformGuide) {
      // 4. The direction.
      if (xy || kind == kReformGuide) {
        if (lengthOn && !(m_guideShift && kind == kReformTentative)) P = ReformByGrid(B, P, a, offset);
        // The grid step already takes the length pitch, so rounding the length afterwards would
        // pull the point off the grid.
        skipLength = true;
      } else {
        P = ReformByAngle(B, P, b, offset);
      }
    }
    // 5. The length, for a raw pick.
    if (lengthOn && !skipLength && unit->m_kind == kArgUnitRawPick && !(m_guideShift && kind == kReformTentative)) {
      const Point3d Q = ReformByLength(B, P, a);
      // Past this test P differs from B, so the distance below is not zero and can be divided by.
      if (Same(P, B) || !Same(Q, B) || a == 0) {
        P = Q;
      } else {
        // Rounded onto the base: it stays there only close to it.
        const double distance = Length(Sub(P, B));
        Database* db = GetCurrentDatabase();
        ViewCanvas* canvas = db ? db->GetActiveView() : nullptr;
        double pixels = distance * (frame.used ? frame.scale : 1) * (canvas ? std::fabs(canvas->m_dScaleX) : 1);
        // The addition keeps a value just under a whole number from being cut down: 9.95 becomes
        // 10.05 and counts as 10.
        pixels = pixels >= 0 ? pixels + 0.1 : pixels - 0.1;
        // Farther away, the point is put one pitch from the base in its own direction instead of
        // collapsing onto it. With a pitch of 10 and a distance of 4 the ratio is 2.5.
        P = static_cast<int>(pixels) <= kOnBasePixels ? Q : SetByRatio(B, P, a / distance);
      }
    }
    // 6.
    if (!Same(P, original)) unit->m_point = frame.Out(P);
  }

  // 7. The text.
  const Point3d u = Sub(P, B);
  std::string text;
  const bool lockInUse = kind == kReformRubber ? m_lock != 0 : m_releaseLock != 0;
  if (kind == kReformMoved) {
    const Point3d d = Sub(unit->m_point, baseCopy.m_point);
    text = "X:" + G(RoundTo3(d.x)) + "mm　Y:" + G(RoundTo3(d.y)) + "mm　Z:" + G(RoundTo3(d.z)) + "mm";
  } else if (axis >= 1 && axis <= 3) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%c　%gmm", "XYZ"[axis - 1], RoundTo3(Length(u)));
    text = buffer;
  } else if (kind == kReformGuide || (angleOn && xy && !lockInUse)) {
    // Turned back by the offset angle, so that X and Y are read along the offset axes. With an
    // offset of 30 degrees, (8.66,5) reads as about (10,0).
    Point3d v = offsetOn ? TurnPlan(u, -c) : u;
    text = "X:" + G(RoundTo3(v.x)) + "mm　Y:" + G(RoundTo3(v.y)) + "mm";
    if (kind == kReformGuide) {
      // Keeps only the longer component, which makes the middle guide point the corner of a
      // right-angled path from the base to the point. For (8,3) the corner lies at (8,0) from the
      // base, before the offset is turned back in.
      if (std::fabs(v.x) < std::fabs(v.y))
        v.x = 0;
      else
        v.y = 0;
      v = offsetOn ? TurnPlan(v, c) : v;
      m_guidePoints[0] = frame.Out(B);
      m_guidePoints[1] = frame.Out(Add(B, v));
      m_guidePoints[2] = frame.Out(P);
    }
  } else {
    double angle = RoundTo3(std::atan2(u.y, u.x) * 180.0 / kTurnPi);
    // Keeps the angle above -180 and up to 180. A value such as -179.9999 has just been rounded to
    // -180 and is shown as 180.
    if (angle <= -180) angle += 360;
    text = G(angle) + "ﾟ  " + G(RoundTo3(Length(u))) + "mm";
  }
  if (kind == kReformRubber)
    m_rubberText = text;
  else if (kind == kReformGuide)
    m_guideText = text;
  else
    m_tentativeText = text;

  // 8. The lock keeps the last free direction.
  if (!m_lock) {
    // Not updated while the lock is on, so the vector stays the one from before Ctrl was pressed.
    // It is stored in the unit's coordinates, which is why its use above passes it through
    // frame.In.
    m_lockVector = Sub(unit->m_point, baseCopy.m_point);
    m_lockAxis = axis;
  }
  // 9.
  if (kind == kReformRubber) {
    // Tells ReformUnit that the line is already set, so it does not store its own.
    m_rubberLine = 1;
    m_rubberStart = baseCopy.m_point;
    m_rubberEnd = unit->m_point;
  }
}
