#pragma once
// Linked dimensions: what the drawing hands to the dimension controls at the
// end of a command.
//
// A dimension's extension line (an entity of class kDimensionClass) can be
// linked to the entity it measures: the extension line holds a
// `measurelink` subrecord naming the measured entity, and the measured
// entity one `measurepnt` subrecord per linked extension line, with the
// line's id and the measured point. Commands change entities without
// knowing about dimensions; Database::FollowDimensionLinks (run first by
// EndCommand, document/dimension_links.cpp) compares the links before and
// after the command, repairs the back-references and hands the extension
// lines whose measured points moved or vanished to a DimensionControl.
//
// Re-measuring a dimension is the 2D canvas's work (canvas2d/measure_ctrl.h,
// installed at program start by InstallDimensionControls). Without a
// factory installed the follow-up still repairs the links, and an extension
// line whose measured entity vanished just loses its link.
//
// UI thread only.
#include <cstdint>
#include <memory>

struct Point3d;

// The class of dimension entities ("measure").
inline constexpr int32_t kDimensionClass = 57;

// The Ini key of the link mode: 0 (also when missing) re-measures a
// dimension without a vanished measured point; any other value keeps the
// dimension as drawn and drops its link.
inline constexpr char kDimensionLinkModeKey[] = "MEALinkMode";

// The dimensions collected during one command end. Ids are full entity ids
// of extension lines; every call may commit (inside the command's undo
// step), and nothing is reported.
class DimensionControl {
 public:
  virtual ~DimensionControl() = default;
  // The measured entity of the extension line vanished: the dimension is
  // measured again without that point (link mode 0).
  virtual void FindOrAdd(uint64_t id) = 0;
  // The measured point of the extension line moved by `delta`.
  virtual void GetPoint(uint64_t id, const Point3d& delta) = 0;
  // Recomputes and commits every dimension handed over, then forgets them.
  virtual void RefreshAll() = 0;
};

// Makes an empty control for one command end; null when none can be made.
using DimensionControlFactory = std::unique_ptr<DimensionControl> (*)();

// The factory the follow-up uses (null: none). Installed once at start-up;
// the document layer's reset removes it.
void SetDimensionControlFactory(DimensionControlFactory factory);
DimensionControlFactory GetDimensionControlFactory();
