#include "interference/clearance.h"

#include <cmath>

#include "commands/naro_cmd.h"
#include "entitygeom/entity_transforms.h"
#include "entitygeom/offset_rotate.h"
#include "interference/element_test.h"
#include "interference/kanshou_command.h"
#include "interference/result_record.h"
#include "store/dictionary.h"
#include "store/store.h"

namespace {

// The first doubling and halving step.
constexpr double kStartStep = 8;
// The halving stops once the step is at or below this.
constexpr double kFinestStep = 0.05;

// The moving copy of A and the fixed copy of B.
class ClearanceProbe {
 public:
  ClearanceProbe(Index* a, Index* b, const Point3d& direction, const TessellationSettings& tessellation)
      : a_(a), b_(b), d_(direction), tessellation_(tessellation) {}

  bool Interferes() const { return ElementsInterfere(a_, b_, tessellation_) == kElementsMeet; }

  // Moves A by `amount` along the direction (against it when negative).
  void Move(double amount) {
    const Point3d v{d_.x * std::fabs(amount), d_.y * std::fabs(amount), d_.z * std::fabs(amount)};
    if (amount >= 0)
      AddOffsetToEntity(a_, 1, &v);
    else
      SubtractOffsetFromEntity(a_, 1, &v);
  }

  // The move along the direction (sign +1) or against it (-1) that clears
  // A, closed in to within the finest step; false when the doubling passes
  // the step limit while A still meets B.
  bool Search(double sign, double* distance) {
    double s = kStartStep;
    double total = 0;
    // Double until A is clear.
    while (Interferes()) {
      s *= 2;
      if (s > kClearanceStepLimit) return false;
      Move(sign * s);
      total += s;
    }
    // Halve, stepping on while A meets B and back while it is clear.
    while (s > kFinestStep) {
      s /= 2;
      if (Interferes()) {
        Move(sign * s);
        total += s;
      } else {
        Move(-sign * s);
        total -= s;
      }
    }
    if (Interferes()) {
      Move(sign * s);
      total += s;
    }
    *distance = sign * total;
    return true;
  }

 private:
  Index* a_;
  Index* b_;
  Point3d d_;
  TessellationSettings tessellation_;
};

void SetOutputs(double* upward, double* downward, double up, double down) {
  if (upward != nullptr) *upward = up;
  if (downward != nullptr) *downward = down;
}

}  // namespace

int FindClearanceDistance(uint64_t a, uint64_t b, double* upward, double* downward, const Point3d& direction,
                          const TessellationSettings& tessellation) {
  SetOutputs(upward, downward, 0, 0);
  Index* copyA = nullptr;
  Index* copyB = nullptr;
  if (CopyEntityByNumber(a, &copyA) != 0) copyA = nullptr;
  if (CopyEntityByNumber(b, &copyB) != 0) copyB = nullptr;

  double up = 0;
  double down = 0;
  bool found = false;
  if (copyA != nullptr && copyB != nullptr) {
    ClearanceProbe probe(copyA, copyB, direction, tessellation);
    if (probe.Interferes() && probe.Search(1, &up)) {
      probe.Move(-up);  // back to the start
      found = probe.Search(-1, &down);
    }
  }
  FreeEntityChain(copyA);
  FreeEntityChain(copyB);

  if (!found) {
    SetOutputs(upward, downward, kClearanceFailedUp, kClearanceFailedDown);
    return kClearanceNotFound;
  }
  // Outward to the next tenth.
  SetOutputs(upward, downward, std::trunc(up * 10 + 1) / 10, std::trunc(down * 10 - 1) / 10);
  return kClearanceFound;
}

int FindVerticalClearance(UCmd_T_Kanshou* command, uint64_t a, uint64_t b, double* upward, double* downward) {
  return FindClearanceDistance(a, b, upward, downward, Point3d{0, 0, 1}, CheckTessellation(command));
}

int MeasurePickedClearance(UCmd_T_Kanshou* command, const GetEnts* pairInput, double* upward, double* downward) {
  if (pairInput == nullptr || pairInput->GetConfirmedCount() < 2) {
    SetOutputs(upward, downward, kClearanceFailedUp, kClearanceFailedDown);
    return kClearanceNotFound;
  }
  return FindVerticalClearance(command, pairInput->GetUnit(0)->GetEntityRecord(),
                               pairInput->GetUnit(1)->GetEntityRecord(), upward, downward);
}

int FindHitClearance(UCmd_T_Kanshou* command, int number, double* upward, double* downward) {
  SetOutputs(upward, downward, kClearanceFailedUp, kClearanceFailedDown);
  Index* record = FindInterventionRecord();
  if (record == nullptr) return kClearanceNotFound;
  const int32_t hits = CountSubrecords(record, kKindNumber);
  for (int32_t i = 1; i <= hits; ++i) {
    int32_t value = 0;
    if (GetSubrecord(record, kKindNumber, i, &value) != 0 || value != number) continue;
    uint64_t first = 0;
    uint64_t second = 0;
    if (GetSubrecord(record, kKindIno, 2 * i - 1, &first) != 0 || GetSubrecord(record, kKindIno, 2 * i, &second) != 0)
      continue;
    return FindVerticalClearance(command, first, second, upward, downward);
  }
  return kClearanceNoSuchHit;
}
