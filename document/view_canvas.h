#pragma once
// The screen canvas of a 2D view, as far as the drawing document reads it:
// the drawing it shows, the screen number it shows (1..63 a sheet, 64 and
// above an extra screen), the window of its view, the mapping of drawing
// coordinates to the device (device = (drawing - origin) * scale, per
// axis), and the few drawing calls the drawing sends to all its views at
// once. The drawing canvas (canvas2d/win_canvas.h) is one and overrides the
// calls; this base draws nothing and posts nothing.
#include <cstdint>

class BaseRubber;
class Database;
class Window;
struct Index;
struct ViewRecord;

class ViewCanvas {
 public:
  ViewCanvas() = default;
  virtual ~ViewCanvas() = default;
  ViewCanvas(const ViewCanvas&) = delete;
  ViewCanvas& operator=(const ViewCanvas&) = delete;

  // Drawing on the view's window: work is done between a BeginDrawOnWindow
  // that answered non-zero and EndDraw.
  virtual int BeginDrawOnWindow() { return 0; }
  virtual void EndDraw() {}
  // Post the redraw / refresh command to the view's window (the refresh at
  // most once until the view has handled it).
  virtual void PostRedraw() {}
  virtual void PostRefresh() {}
  // Point markers: removes the last n (all when n < 1) and answers how many
  // are left; queues one and answers its index. A marker belongs to the
  // screen of the point it marks (what the point input hands over as its
  // snap kind): a canvas draws only the markers of the screen it shows.
  virtual int RemoveMarkers(int /*n*/) { return 0; }
  virtual int AddMarker(int /*shape*/, int /*colour*/, int /*screen*/, double /*x*/, double /*y*/) { return -1; }
  // Draws an entity (through a view record, or null). Colour, line type and
  // line width: -1 reuses the value kept for the entity, -2 draws without
  // one, any other value is used and kept; colour 299 erases the entity's
  // area instead.
  virtual void DrawEntity(Index* /*entity*/, const ViewRecord* /*view*/, int /*colour*/, int /*lineType*/,
                          int /*lineWidth*/, int /*flags*/) {}
  // Draws the entities the history holds from that entity on.
  virtual void DrawHistory(Index* /*fromEntity*/) {}
  // Rubber bands (document/rubber.h): takes the rubber into the canvas's
  // rubber bands once (and the rubber takes the canvas); gives it up.
  virtual void AddRubber(BaseRubber* /*rubber*/) {}
  virtual void RemoveRubber(BaseRubber* /*rubber*/) {}
  // Draws a rubber's pseudo-entity with the colour, line pattern and pen
  // width as overrides (0 leaves the entity's own): straight onto the
  // window with an exclusive-or pen (0), or into the canvas's rubber frame
  // (1: abandoned, a newer rubber pass superseded this one).
  virtual int DrawEntityXor(Index* /*entity*/, int /*colour*/, int /*linePattern*/, int /*penWidth*/, int /*flags*/) {
    return 0;
  }
  virtual int DrawEntityToRubberBitmap(Index* /*entity*/, int /*colour*/, int /*linePattern*/, int /*penWidth*/,
                                       int /*flags*/) {
    return 0;
  }
  // Turns a screen position into one of the view window's client area (a
  // view without a window leaves it as it is).
  virtual void ScreenToClient(int* /*x*/, int* /*y*/) const {}
  // A client pixel of the view's window in drawing coordinates (a canvas
  // that scrolls adds its scroll offset).
  virtual void ClientToDrawing(int x, int y, double* dx, double* dy) const {
    *dx = x / m_dScaleX + m_dOriginX;
    *dy = y / m_dScaleY + m_dOriginY;
  }

  Database* m_pDatabase = nullptr;  // set by Database::AddView
  int32_t m_nScreen = 1;
  Window* m_pWindow = nullptr;       // the view's window, null until it has one
  Window* m_pFrameWindow = nullptr;  // the frame the view lies in, null when none
  double m_dScaleX = 1.0;
  double m_dScaleY = 1.0;
  double m_dOriginX = 0.0;
  double m_dOriginY = 0.0;
};
