#pragma once
// Rubber bands: the live previews that follow the mouse while a command
// asks for input (the selection rectangle, the entities being moved, the
// figure being placed). They are never stored in the drawing. Each one
// builds a pseudo-entity on the fly (an Index record with primitive
// subrecords, on the stack) and has the canvases that show it draw that
// with the ordinary entity drawing, in the rubber's colour, line pattern
// and pen width.
//
// Two ways of drawing: XOR mode draws straight onto the window with an
// exclusive-or pen, so that a second draw removes it (a change of geometry
// is an erase, the change, a redraw); bitmap mode draws into the canvas's
// off-screen rubber frame, composed again by a rubber pass after every
// change (a change posts a refresh).
//
// A rubber and its canvases know each other (both lists are kept in step
// by ViewCanvas::AddRubber / RemoveRubber and AddCanvas / RemoveCanvas);
// neither owns the other. A rubber goes from every canvas when it is
// destroyed. Without canvases nothing is drawn: a rubber keeps what it was
// last set to and whether it is visible, so that its users (and tests) can
// read it back.
//
// UI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/vector.h"

class ViewCanvas;
struct Index;

// The rubber colour whose faces the entity drawing fills with the
// exclusive-or composite fill.
constexpr int kRubberColor = 291;
constexpr int kRubberLinePattern = 41;
constexpr int kRubberPenWidth = 26;
// The layer of the rubbers' pseudo-entities.
constexpr int kRubberLayer = 1538;

class BaseRubber {
 public:
  // xorMode 1: XOR mode, 0: bitmap mode.
  explicit BaseRubber(int xorMode);
  virtual ~BaseRubber();
  BaseRubber(const BaseRubber&) = delete;
  BaseRubber& operator=(const BaseRubber&) = delete;

  // Draws the rubber on the canvas (XOR: onto its window; bitmap: into its
  // rubber frame). 1 when a bitmap draw was abandoned (a newer rubber pass
  // superseded it), else 0.
  virtual int Draw(ViewCanvas* canvas) = 0;
  // Primitives the rubber shows: what a rubber pass weighs it by.
  virtual int ElementCount() const { return 1; }

  // The canvas list (kept in step with each canvas's rubber list).
  void AddCanvas(ViewCanvas* canvas);
  void RemoveCanvas(ViewCanvas* canvas);
  // Leaves every canvas, from the last to the first.
  void DetachAll();
  const std::vector<ViewCanvas*>& Canvases() const { return m_canvases; }

  // When visible: XOR mode draws on each canvas, bitmap mode posts each a
  // refresh.
  void Redraw();
  // When visible: XOR mode draws again on each canvas (which removes it);
  // bitmap mode does nothing (the next pass leaves it out).
  void Erase();
  // Only a change between zero and non-zero shows or removes it.
  void SetVisible(int visible);
  int IsVisible() const { return m_bVisible; }
  // Each: when the value differs, Erase, store, Redraw (a visible rubber
  // that leaves bitmap mode also posts each canvas a refresh, which takes
  // it out of the canvas's rubber frame).
  void SetColor(int colour);
  void SetLinePattern(int pattern);
  void SetPenWidth(int width);
  void SetXorMode(int xorMode);
  int GetColor() const { return m_nColor; }
  int GetLinePattern() const { return m_nLinePattern; }
  int GetPenWidth() const { return m_nPenWidth; }
  int IsXorMode() const { return m_bXorMode; }

  // Flags handed to the entity drawing.
  int32_t m_nDrawFlags = 0;

 protected:
  // Draws the pseudo-entity on the canvas with the given style: XOR mode
  // through ViewCanvas::DrawEntityXor (0), bitmap mode through
  // ViewCanvas::DrawEntityToRubberBitmap (its answer).
  int DrawPseudoEntity(ViewCanvas* canvas, Index* entity, int colour, int pattern, int width, int flags);

  std::vector<ViewCanvas*> m_canvases;  // not owned
  int32_t m_bVisible = 0;
  int32_t m_bXorMode = 1;
  int32_t m_nColor = kRubberColor;
  int32_t m_nLinePattern = kRubberLinePattern;
  int32_t m_nPenWidth = kRubberPenWidth;
};

// A drawing rectangle, optionally with hatched corner marks at two opposite
// corners (the selection window). XOR mode; always drawn with solid lines.
class RectRubber : public BaseRubber {
 public:
  RectRubber();
  ~RectRubber() override;

  int Draw(ViewCanvas* canvas) override;

  // Erase, store, Redraw (also with equal values).
  void SetGeometry(int screen, double x1, double y1, double x2, double y2);
  void SetCorner(double x2, double y2);
  // 0 -> 1, 1 -> 5, 2 -> 2, 3 -> 6; other types leave it. Shown with the
  // next change.
  void SetDecoration(int type);

  int32_t m_nScreen = 0;
  double m_dX1 = 0, m_dY1 = 0, m_dX2 = 0, m_dY2 = 0;
  int32_t m_nDecoration = 0;
};

// Existing entities (one, or a chain followed through each record's link to
// the next) in the rubber colour. Bitmap mode. The entities are borrowed:
// their owner keeps them alive while the rubber shows them and sets the
// rubber to others (or null) before freeing them.
class EntRubber : public BaseRubber {
 public:
  EntRubber();
  ~EntRubber() override;

  int Draw(ViewCanvas* canvas) override;
  int ElementCount() const override { return m_nElementCount; }

  // Erase; store; count the shown primitives; Redraw.
  void SetEntities(Index* entity, int followChain);
  Index* GetEntities() const { return m_pEntity; }
  int GetFollowChain() const { return m_bFollowChain; }

 private:
  Index* m_pEntity = nullptr;
  int32_t m_bFollowChain = 0;
  int32_t m_nElementCount = 0;
};

// The primitives of an entity that a drawing shows: those with a style
// (the geometric kinds) whose hidden bit is clear.
int CountShownPrimitives(const Index* entity);

// A figure that does not exist yet, of one of 19 kinds (0 draws nothing):
// a point, line, circle or arc, ellipse, filled rectangle, sector, polygon
// or ball, an arrow, dimensions, an angle mark, a text along a line, labels
// at points. XOR mode.
class PrimRubber : public BaseRubber {
 public:
  PrimRubber();
  ~PrimRubber() override;

  int Draw(ViewCanvas* canvas) override;

  // Kind 11: Erase; store; Redraw.
  void SetBall(int mode, int modeNumber, const Point3d& centre, double radius, int deviceMm, int fillCategory);
  // Kind 3: Erase; store; Redraw.
  void SetRectangle(int mode, int modeNumber, const Point3d& centre, const Point3d& widthDirection,
                    const Point3d& reference, double width, double height);
  // Kind 13: Erase; store (view scale 1 for mode 0); Redraw.
  void SetAngleLegs(int mode, int modeNumber, const Point3d& p0, const Point3d& p1, const Point3d& p2,
                    double viewScale);
  // When different: Erase, store, Redraw.
  void SetLayer(int layer);

  // The other kinds are set field by field by their users, between Erase
  // and Redraw.
  int32_t m_nKind = 0;
  int32_t m_nMode = 0;
  int32_t m_nModeNumber = 0;
  int32_t m_nLayer = kRubberLayer;
  std::vector<Point3d> m_points;        // kinds 18 and 19
  std::vector<uint32_t> m_modeNumbers;  // kind 19: entries 0, 2, 4, ...
  // P3 is a figure's x (or width) direction and P4 a second direction in
  // its plane: the normal is unit(P3 x P4).
  Point3d m_p0{0, 0, 0}, m_p1{0, 0, 0}, m_p2{0, 0, 0}, m_p3{0, 0, 0}, m_p4{0, 0, 0};
  double m_v0 = 0, m_v1 = 0, m_v2 = 0, m_v3 = 0;
  int32_t m_n = 0;
  double m_dViewScale = 0;  // pixel sizes are divided by it (1 when 0)
  double m_v4 = 0;
  int32_t m_f = 0;
  std::string m_text;  // Shift-JIS, kind 17; drawn up to its first 511 bytes
  int32_t m_t1 = 0, m_t2 = 0;
};
