#pragma once
// Rubber elements of the drawing views: figures that a command shows over
// the drawing while it runs (a rectangle being spanned, copies of entities
// being previewed, a mark at a point). They are not entities of the drawing.
//
// Without view windows nothing is drawn: a rubber keeps what it was last
// set to and whether it is visible, so that a command's caller (a test, a
// program entry) can read it back. The views draw a rubber only once it is
// registered with them (Database::ForEachViewSetCanvasFlag); the count of
// registrations is kept for the same reason.
//
// UI thread only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;

class BaseRubber {
 public:
  BaseRubber() = default;
  virtual ~BaseRubber();
  BaseRubber(const BaseRubber&) = delete;
  BaseRubber& operator=(const BaseRubber&) = delete;

  // Shows or hides the rubber in every view it is registered with.
  void SetVisible(bool on) { m_bVisible = on; }
  bool IsVisible() const { return m_bVisible; }

  // Called by the views' registration; counts how many views hold it.
  void AddView() { ++m_nViews; }
  int GetViewCount() const { return m_nViews; }

 private:
  bool m_bVisible = false;
  int m_nViews = 0;
};

// A rubber drawn from primitive values: a rectangle mark or a mark of a
// primitive kind at a point.
class PrimRubber : public BaseRubber {
 public:
  enum class Shape { kNone, kMark, kLine };

  // A rectangle mark: the two ints of the picking unit, the centre, the
  // rectangle's x and y axes, its width and height.
  void SetMark(int unit1, int unit2, const Point3d& centre, const Point3d& xAxis, const Point3d& yAxis, double width,
               double height);
  // A mark of primitive kind 11 at a position with a radius; `a`..`d` are
  // passed through as the drawing of marks defines them (1, 1, 1, 7 for the
  // preview mark of a hit).
  void SetLine(int a, int b, const Point3d& position, double radius, int c, int d);

  Shape GetShape() const { return m_shape; }
  const Point3d& GetCentre() const { return m_centre; }
  const Point3d& GetXAxis() const { return m_xAxis; }
  const Point3d& GetYAxis() const { return m_yAxis; }
  double GetWidth() const { return m_width; }
  double GetHeight() const { return m_height; }
  double GetRadius() const { return m_radius; }
  // The four ints of the last SetLine (or the two of SetMark, then 0, 0).
  const int* GetCodes() const { return m_codes; }

 private:
  Shape m_shape = Shape::kNone;
  Point3d m_centre{0, 0, 0};
  Point3d m_xAxis{1, 0, 0};
  Point3d m_yAxis{0, 1, 0};
  double m_width = 0;
  double m_height = 0;
  double m_radius = 0;
  int m_codes[4] = {0, 0, 0, 0};
};

// A rubber that draws the entities of a chain. The chain is borrowed: its
// owner keeps it alive while the rubber shows it and sets the rubber to
// another chain (or null) before freeing it.
class EntRubber : public BaseRubber {
 public:
  void SetEntities(Index* chain, int mode);
  Index* GetEntities() const { return m_pChain; }
  int GetMode() const { return m_nMode; }

 private:
  Index* m_pChain = nullptr;
  int m_nMode = 0;
};
