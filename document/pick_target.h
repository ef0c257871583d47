#pragma once
// The running command that takes clicks in a drawing's 3D view.
//
// The drawing keeps at most one (Database::GetPickTarget); the command sets
// itself while it wants the clicks and clears itself before it goes. The
// 3D window reads it at every click: a Shift+click on an entity reaches
// OnPick3D and then OnPick3DEx when the target accepts entity picks, any
// other click OnClick3D when it accepts clicks. Points and directions are
// in model coordinates (z up).
//
// UI thread only.
#include <cstdint>

class DrawingPickTarget {
 public:
  virtual ~DrawingPickTarget() = default;
  // Shift+click picks an entity for the target, with this selection mode
  // handed to the 3D window's layer test.
  virtual bool AcceptsEntityPicks() const { return false; }
  virtual int PickSelectionMode() const { return 0; }
  // A plain click (or a Shift+click of a target that takes no entity
  // picks) hands the target the click's ray direction.
  virtual bool AcceptsClicks() const { return false; }
  // The picked entity's id, the hit point and the ray's direction; the Ex
  // form adds the unit normal of the hit face.
  virtual void OnPick3D([[maybe_unused]] uint64_t entity, [[maybe_unused]] const double hit[3],
                        [[maybe_unused]] const double direction[3]) {}
  virtual void OnPick3DEx([[maybe_unused]] uint64_t entity, [[maybe_unused]] const double hit[3],
                          [[maybe_unused]] const double direction[3], [[maybe_unused]] const double normal[3]) {}
  virtual void OnClick3D([[maybe_unused]] const double direction[3]) {}
  // The drawing that holds the target is being destroyed.
  virtual void OnDrawingGone() {}
};
