#pragma once
// The drawing helper of the single-line symbol builders: collects the
// entities of one symbol (strokes, arcs, flat rectangles, centre lines and
// labels) in front of its own chain and frees them unless they are handed
// over. Every entity is linked right after it is made. UI thread only.
#include <cstdint>
#include <string>

#include "geometry/vector.h"

struct Index;

class AltSymbolChain {
 public:
  AltSymbolChain(int32_t layer, int32_t modeNo) : layer_(layer), modeNo_(modeNo) {}
  ~AltSymbolChain();
  AltSymbolChain(const AltSymbolChain&) = delete;
  AltSymbolChain& operator=(const AltSymbolChain&) = delete;

  // A styled line (class 51) from a to b.
  int32_t Stroke(const Point3d& a, const Point3d& b, int32_t style);
  // A styled stroke across the point along the axis: from p + half axis to
  // p - half axis.
  int32_t Tick(const Point3d& p, const Point3d& axis, double half, int32_t style);
  // An arc (class 53) about the centre from the start axis, sweep degrees.
  int32_t Arc(const Point3d& centre, double radius, const Point3d& startAxis, const Point3d& secondAxis, double sweep,
              int32_t style);
  // The fillet between the line through p1 along across1 and the line
  // through p2 along across2, in the plane of normal1 x normal2 (offset
  // signs matched first); radius = distance of the centre from p1.
  int32_t Fillet(const Point3d& p1, const Point3d& p2, double offset, const Point3d& across1, const Point3d& across2,
                 const Point3d& normal1, const Point3d& normal2, int32_t style);
  // A flat rectangle symbol (CreateRectangleSymbol).
  int32_t Rectangle(const Point3d& centre, double width, double height, const Point3d& axis);
  // Takes over a made entity.
  void Add(Index* entity);
  // AssignEntityNumbers on everything held.
  int32_t Number();
  // A centre line (class 51) carrying the port sizes, numbered at once; its
  // id into *id when id is not null.
  int32_t CentreLine(const Point3d& from, const Point3d& to, double width, double height, uint64_t* id);
  // A part-head label (sheet 50, mode number 8) with the EUC-JP text,
  // numbered at once.
  int32_t Label(const Point3d& at, const std::string& eucText);
  // Frees everything held; returns the status.
  int32_t Fail(int32_t status);
  // Hands the chain over (null when empty).
  Index* Release();

  int32_t layer() const { return layer_; }
  int32_t modeNo() const { return modeNo_; }

 private:
  int32_t layer_;
  int32_t modeNo_;
  Index* chain_ = nullptr;
};

// Small vector helpers of the symbol builders.
namespace altdraw {
// v with z := 0, renormalised (a vector along z stays as it is).
Point3d Flatten(const Point3d& v);
// Flatten only when x or y exceeds the direction tolerance.
Point3d FlattenUnlessAlongView(const Point3d& v);
// v turned about z by MatrixRotateZ(angle) (radians).
Point3d TurnAboutZ(const Point3d& v, double angle);
// The angle (degrees, 0..180) between two direction vectors; 0 when one is
// zero.
double AngleBetween(const Point3d& a, const Point3d& b);
// The fillet offset of a turn of phi degrees over the distance:
// distance x tan((180 - phi x pi / 2) / 180), pi = 3.141592654.
double FilletOffset(double phi, double distance);
// The command message (Shift-JIS) as EUC-JP.
std::string MessageEuc(int n);
// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Whether the material is of the rectangular duct class.
bool IsRectMaterial(int32_t material);
}  // namespace altdraw
