// Labels of part heads: valves and sleeves get their name on a short
// diagonal leader line, equipment parts their name laid flat on top of the
// part's 3D body (under it when the body lies above the view height, or
// standing on both sides when the body crosses it). The body measures read
// the solid primitives of the part's body entity (class 59).
#include "convert/kosho_part_labels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "convert/gas_layer_group.h"
#include "convert/kosho_label_converter.h"
#include "convert_arch_elec/entity_kind.h"
#include "geometry/section_frame.h"
#include "geometry/vector.h"
#include "parts/conveyance_helpers.h"
#include "parts/entity_helpers.h"
#include "parts/table_files.h"
#include "platform/failure.h"
#include "platform/jtext.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/status.h"
#include "store/store.h"

namespace {

constexpr int32_t kKoshoPartLabelsClassText = 56;
// Compared with the low 16 bits of a head's layer in LabelValveHead. The limit itself is included:
// a gas head on layer 1024 shows its display name record, one on 1025 its name record.
constexpr int kLastGasValveLayer = 1024;

// Label text flags: bits 29..31 the frame drawn about the text.
constexpr uint32_t kFrameBits = 0xE0000000u;
// The lowest of the three frame bits. AddLeaderLabel clears all three before setting it, so bits
// 30 and 31 end as 0 whatever the record held before.
constexpr uint32_t kLeaderFrame = 1u << 29;
constexpr uint8_t kKoshoPartLabelsAlignMiddleCentre = 4;
constexpr uint8_t kKoshoPartLabelsOrientByAxes = 2;

// Used both for ordering points and for telling level bodies from standing ones; a difference of
// exactly 0.1 still counts as equal in each test.
constexpr double kKoshoPartLabelsPointTolerance = 0.1;

// Returns a + b * f, so f = -1 subtracts b and a radius or half side as f steps along a unit axis.
Point3d KoshoPartLabelsAdd(const Point3d& a, const Point3d& b, double f = 1.0) {
  return Point3d{a.x + b.x * f, a.y + b.y * f, a.z + b.z * f};
}
Point3d Mid(const double a[3], const double b[3]) {
  return Point3d{(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0, (a[2] + b[2]) / 2.0};
}
double Coord(const Point3d& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// Index of the point lying further along the first axis (x, then y, then z)
// in which the two differ by more than the tolerance; 0 when they do not.
int FurtherAlong(const Point3d& a, const Point3d& b) {
  // The first axis with a real difference decides alone. For a = (0, 0, 0) and b = (0.05, 3, -9),
  // x is within the tolerance, y gives 1, and z is never looked at.
  for (int axis = 0; axis < 3; ++axis) {
    const double diff = Coord(b, axis) - Coord(a, axis);
    if (std::fabs(diff) > kKoshoPartLabelsPointTolerance) return diff > 0.0 ? 1 : 0;
  }
  return 0;
}

// The in-plane second axis of a section: the unit normal of its first axis
// and its normal.
Point3d SecondAxis(const SCircle& s) {
  // Reads only x and z of the section, so a caller may pass a frame in which nothing else is
  // filled. The sign of the result follows from the argument order, which matters to the fan
  // points, as these step along y in one direction only.
  Point3d y;
  PerpendicularToBoth(PointFromArray(s.x), PointFromArray(s.z), &y);
  return y;
}

// Returns its own copy, so the text outlives the entity it was read from. An empty text still sets
// *found to true; only a missing record or one without data clears it.
std::string FirstText(const Index* entity, int32_t kind, bool* found) {
  const SubrecordNode* node = FindNthSubrecord(entity->firstSubrecord, kind, 1);
  *found = node != nullptr && node->data != nullptr;
  if (!*found) return std::string();
  const auto* text = static_cast<const char*>(node->data);
  // The scan is bounded by the record length, so a text stored without a terminator is not read
  // past its end; a zero or negative length gives an empty string.
  return std::string(text, strnlen(text, static_cast<size_t>(node->length > 0 ? node->length : 0)));
}

// Takes a single entity, not a chain: its old next link is overwritten. The newest entity comes
// first, so a leader line ends up in front of its text.
void Prepend(Index* entity, Index** chain) {
  entity->next = *chain;
  entity->prev = nullptr;
  if (*chain != nullptr) (*chain)->prev = entity;
  *chain = entity;
}

// The part's 3D body among the copies of the head's group; the copies are
// returned in *group for the caller to free.
DbStatus FindBody(const Index* head, Index** group, Index** body) {
  *group = nullptr;
  *body = nullptr;
  // When the copy succeeds but no body is found, *group is still set, so callers free it on the
  // failure path too. *body points into that chain and must not be used after the chain is freed.
  if (const DbStatus st = CopyEntityGroup(EntityIdOf(*head), group); st != 0) return st;
  return FindChainEntityByKind(kClassPart, *group, body);
}

// What the body's primitives give the measures: points (each widened by
// its radius in every direction) and the centres of some primitives.
struct BodyOutline {
  // points and radii run in parallel: entry i of one belongs to entry i of the other, so both are
  // filled through AddPoint only.
  std::vector<Point3d> points;
  std::vector<double> radii;
  std::vector<Point3d> centres;
  // Counts primitives, not points. A body made of flat circles alone has used > 0 but no centres,
  // which is why LabelPartHead tests the two separately.
  int used = 0;

  void AddPoint(const Point3d& p, double radius = 0.0) {
    points.push_back(p);
    radii.push_back(radius);
  }
  void AddPoints(const std::vector<Point3d>& list) {
    for (const Point3d& p : list) AddPoint(p);
  }
};

// Turns each primitive kind into points the measures can treat alike. Flat kinds give points only;
// the two-ended kinds, the ball and the rectangle-circle piece also give one centre each.
void CollectOutline(const Index* body, BodyOutline* out) {
  for (const SubrecordNode* node = body->firstSubrecord; node != nullptr; node = node->next) {
    if (node->data == nullptr) continue;
    // Declared inside the loop because the outline helpers append: a list kept from one node to
    // the next would add earlier points again.
    std::vector<Point3d> list;
    switch (static_cast<int32_t>(node->kind)) {
      case kKindScircle:
        AddCirclePoints(*static_cast<const SCircle*>(node->data), &list);
        out->AddPoints(list);
        break;
      case kKindSrectangle:
        AddRectanglePoints(*static_cast<const SCircle*>(node->data), &list);
        out->AddPoints(list);
        break;
      case kKindSfan:
        out->AddPoint(PointFromArray(static_cast<const SFan*>(node->data)->o));
        break;
      case kKindSellipse:
        out->AddPoint(PointFromArray(static_cast<const SCircle*>(node->data)->o));
        break;
      case kKindSline2: {
        const auto* line = static_cast<const SLine2*>(node->data);
        out->AddPoint(PointFromArray(line->s[0].o));
        out->AddPoint(PointFromArray(line->s[1].o));
        break;
      }
      case kKindScircle2: {
        const auto* cylinder = static_cast<const SCircle2*>(node->data);
        AddCylinderEndPoints(*cylinder, &list);
        out->AddPoints(list);
        out->centres.push_back(Mid(cylinder->s[0].o, cylinder->s[1].o));
        break;
      }
      case kKindSarc2: {
        const auto* arc = static_cast<const SArc2*>(node->data);
        out->AddPoint(PointFromArray(arc->s[0].o));
        out->AddPoint(PointFromArray(arc->s[1].o));
        out->centres.push_back(Mid(arc->s[0].o, arc->s[1].o));
        break;
      }
      case kKindSfan2: {
        const auto* fan = static_cast<const SFan2*>(node->data);
        out->AddPoint(PointFromArray(fan->s[0].o));
        out->AddPoint(PointFromArray(fan->s[1].o));
        out->centres.push_back(Mid(fan->s[0].o, fan->s[1].o));
        break;
      }
      case kKindSrectangle2: {
        const auto* prism = static_cast<const SRectangle2*>(node->data);
        // With both ends at one height the section stands upright and its corners carry the
        // height: a section 400 high centred at z = 1000 reaches from 800 to 1200. Otherwise the
        // two end centres give the heights.
        if (std::fabs(prism->s[0].o[2] - prism->s[1].o[2]) <= kKoshoPartLabelsPointTolerance) {
          AddPrismEndPoints(*prism, &list);
          out->AddPoints(list);
        } else {
          out->AddPoint(PointFromArray(prism->s[0].o));
          out->AddPoint(PointFromArray(prism->s[1].o));
        }
        out->centres.push_back(Mid(prism->s[0].o, prism->s[1].o));
        break;
      }
      case kKindSball: {
        const auto* ball = static_cast<const SBall*>(node->data);
        // One point widened by the radius stands for the whole ball. The absolute value keeps a
        // negative radius from swapping the upper and lower limits.
        out->AddPoint(PointFromArray(ball->o), std::fabs(ball->r));
        out->centres.push_back(PointFromArray(ball->o));
        break;
      }
      case kKindSrectcircle: {
        const auto* rc = static_cast<const SRectCircle*>(node->data);
        // Both calls append to the same list, four circle points followed by four corners, so the
        // outline covers both ends of the piece.
        AddCirclePoints(rc->c, &list);
        AddRectanglePoints(rc->r, &list);
        out->AddPoints(list);
        out->centres.push_back(Mid(rc->r.o, rc->c.o));
        break;
      }
      default:
        // Goes on with the next node and so passes over the count below; a body holding only other
        // record kinds ends with used = 0.
        continue;
    }
    ++out->used;
  }
}

}  // namespace

// ---- Outline points -----------------------------------------------------------------------------

void AddCirclePoints(const SCircle& circle, std::vector<Point3d>* points) {
  const Point3d o = PointFromArray(circle.o);
  const Point3d x = PointFromArray(circle.x);
  // Points are taken at +r and -r on both axes, so the sign of the second axis does not change the
  // set. With x = (1, 0, 0), z = (0, 1, 0), r = 50 and the centre at z = 1000, the heights are
  // 1050 and 950 for the y pair.
  const Point3d y = SecondAxis(circle);
  const double r = circle.r[0];
  points->push_back(KoshoPartLabelsAdd(o, x, r));
  points->push_back(KoshoPartLabelsAdd(o, y, r));
  points->push_back(KoshoPartLabelsAdd(o, x, -r));
  points->push_back(KoshoPartLabelsAdd(o, y, -r));
}

void AddCylinderEndPoints(const SCircle2& cylinder, std::vector<Point3d>* points) {
  AddCirclePoints(cylinder.s[0], points);
  AddCirclePoints(cylinder.s[1], points);
}

// Appends the fan's centre and the two ends of its arc. The angles are in degrees, measured from x
// towards the second axis: r = 100, s = 0 and e = 90 give o + 100x and o + 100y.
void AddFanPoints(const SFan& fan, std::vector<Point3d>* points) {
  const Point3d o = PointFromArray(fan.o);
  points->push_back(o);
  // A stand-alone section that only carries the fan's two axes to SecondAxis; its other fields
  // stay zero.
  SCircle frame{};
  std::memcpy(frame.x, fan.x, sizeof frame.x);
  std::memcpy(frame.z, fan.z, sizeof frame.z);
  const Point3d x = PointFromArray(fan.x);
  const Point3d y = SecondAxis(frame);
  for (const double angle : {fan.s, fan.e}) {
    const double a = DegToRad(angle);
    points->push_back(KoshoPartLabelsAdd(KoshoPartLabelsAdd(o, x, fan.r[0] * std::cos(a)), y, fan.r[0] * std::sin(a)));
  }
}

void AddFanPairPoints(const SFan2& fans, std::vector<Point3d>* points) {
  AddFanPoints(fans.s[0], points);
  AddFanPoints(fans.s[1], points);
}

void AddRectanglePoints(const SCircle& rectangle, std::vector<Point3d>* points) {
  const Point3d o = PointFromArray(rectangle.o);
  const Point3d x = PointFromArray(rectangle.x);
  const Point3d y = SecondAxis(rectangle);
  // r[0] and r[1] hold full side lengths here, not radii, although the rectangle shares the
  // circle's record type; the corners lie half a side from the centre.
  const double hw = rectangle.r[0] / 2.0;
  const double hh = rectangle.r[1] / 2.0;
  for (const double sx : {1.0, -1.0}) {
    for (const double sy : {1.0, -1.0})
      points->push_back(KoshoPartLabelsAdd(KoshoPartLabelsAdd(o, x, sx * hw), y, sy * hh));
  }
}

void AddPrismEndPoints(const SRectangle2& prism, std::vector<Point3d>* points) {
  AddRectanglePoints(prism.s[0], points);
  AddRectanglePoints(prism.s[1], points);
}

// ---- Part kinds ---------------------------------------------------------------------------------

bool KoshoLabelConverter::IsLabelledPartKind(const Index* head) const {
  // The chain of look-ups is type record, part class, row of the part table, group of that row,
  // then the label kind table. A null head, a missing type record or a class not in the part table
  // answers false.
  TypeRecord type;
  if (head == nullptr || GetSubrecord(head, kKindType, 1, &type) != 0) return false;
  const int pos = partTable_->FindPos(type.dat[type_field::kPartClass]);
  if (pos < 0) return false;
  return kindTable_.Has((*partTable_)[pos].group, kLabelModeEquipment);
}

// ---- Leader labels ------------------------------------------------------------------------------

int KoshoLabelConverter::AddLeaderLabel(PText* text, const Point3d& anchor, double length, Index** chain) const {
  // An equal step on all three axes has the length step * √3, hence the division. The default 250
  // gives about 144.3 per axis, which puts the text exactly 250 from the anchor.
  const double step = length / std::sqrt(3.0);
  const Point3d base{anchor.x + step, anchor.y + step, anchor.z + step};
  PointToArray(base, text->p);
  text->dec.flags = (text->dec.flags & ~kFrameBits) | kLeaderFrame;
  text->a = 0.0;
  text->angle_mode = 0;
  text->dec.p = 0;

  Index* label = nullptr;
  if (const DbStatus st = CreateEntity(kKoshoPartLabelsClassText, labelLayer_, 1, modeNumber_, &label); st != 0)
    return st;
  InitLabelStyle(text);
  if (const DbStatus st = AddSubrecords(label, kKindPtext, {text}); st != 0) {
    // Until Prepend the new entity belongs to this method and has to be freed on failure; after
    // it, the chain's owner is responsible.
    FreeEntity(label);
    return st;
  }
  // The text is chained before the leader is made, so a failure below returns a status with the
  // text already in *chain, and the caller still has to deal with that chain.
  Prepend(label, chain);

  // With length 0 the base equals the anchor and the line would have no extent.
  if (length != 0.0) {
    Index* leader = nullptr;
    if (const DbStatus st = CreateEntity(kClassLine, labelLayer_, 1, modeNumber_, &leader); st != 0) return st;
    PLine line;
    std::memset(&line, 0, sizeof line);
    PointToArray(anchor, line.s);
    PointToArray(base, line.e);
    if (const DbStatus st = AddSubrecords(leader, kKindPline, {&line}); st != 0) {
      FreeEntity(leader);
      return st;
    }
    Prepend(leader, chain);
  }
  return 0;
}

// The text comes from the first source that applies: a non-empty conveyance display name, then the
// display name record for gas heads up to the layer limit, then the name record for the rest. A
// missing record in the chosen source is an error, with no fall-back to the other.
int KoshoLabelConverter::LabelValveHead(Index* head, Index** chain) const {
  std::string text;
  std::string displayName;
  bool found = false;
  if (GetEntityKind(head, kEntityKindConveyance, &displayName, nullptr, nullptr) && !displayName.empty()) {
    text = displayName;  // stored EUC-JP, as the label's text is
  } else if (!IsGasLayerGroup(db_, head) || (head->layer & 0xFFFF) > kLastGasValveLayer) {
    text = FirstText(head, kKindName, &found);
    if (!found) return kStGetSubrecordMissing;
  } else {
    text = FirstText(head, kKindDispName, &found);
    if (!found) return kStGetSubrecordMissing;
  }
  PPoint point;
  if (const DbStatus st = GetSubrecord(head, kKindPpoint, 1, &point); st != 0) return st;

  PText record;
  std::memset(&record, 0, sizeof record);
  // The record only borrows the buffer of the local string, so the string must stay alive and
  // unchanged until AddLeaderLabel returns.
  record.text = text.data();
  return AddLeaderLabel(&record, PointFromArray(point.p), leaderLength_, chain);
}

// Starts from the head's own point and moves the anchor to the sleeve body when it has a cylinder
// or, failing that, a prism. With neither, or when the arc projection fails, the leader starts at
// the head's point.
int KoshoLabelConverter::LabelSleeveHead(Index* head, Index** chain) const {
  bool found = false;
  std::string text = FirstText(head, kKindName, &found);
  if (!found) return kStGetSubrecordMissing;
  PPoint point;
  if (const DbStatus st = GetSubrecord(head, kKindPpoint, 1, &point); st != 0) return st;

  Index* group = nullptr;
  Index* body = nullptr;
  if (const DbStatus st = FindBody(head, &group, &body); st != 0) {
    FreeEntityChain(group);
    return st;
  }
  Point3d anchor = PointFromArray(point.p);
  // The anchor lies on the sleeve's end face further along the axes, at the
  // corner (or the circle point at 45 degrees) further along them.
  if (SCircle2 cylinder; GetSubrecord(body, kKindScircle2, 1, &cylinder) == 0) {
    const SCircle& end = cylinder.s[FurtherAlong(PointFromArray(cylinder.s[0].o), PointFromArray(cylinder.s[1].o))];
    Point3d x = PointFromArray(end.x);
    Point3d z = PointFromArray(end.z);
    Point3d p45;
    Point3d p225;
    // 45 and 225 degrees are opposite ends of one diameter, so the choice below is between two
    // points a full diameter apart.
    if (ProjectArcToFrame(PointFromArray(end.o), end.r[0], &x, &z, DegToRad(45.0), DegToRad(225.0), &p45, &p225) == 0) {
      anchor = FurtherAlong(p45, p225) == 0 ? p45 : p225;
    }
  } else if (SRectangle2 prism; GetSubrecord(body, kKindSrectangle2, 1, &prism) == 0) {
    const SCircle& end = prism.s[FurtherAlong(PointFromArray(prism.s[0].o), PointFromArray(prism.s[1].o))];
    const Point3d o = PointFromArray(end.o);
    const Point3d x = PointFromArray(end.x);
    const Point3d y = SecondAxis(end);
    // c1 and c2 are diagonally opposite corners. When they differ by no more than the tolerance on
    // every axis, c1 is taken.
    const Point3d c1 = KoshoPartLabelsAdd(KoshoPartLabelsAdd(o, x, end.r[0] / 2.0), y, end.r[1] / 2.0);
    const Point3d c2 = KoshoPartLabelsAdd(KoshoPartLabelsAdd(o, x, -end.r[0] / 2.0), y, -end.r[1] / 2.0);
    anchor = FurtherAlong(c1, c2) == 0 ? c1 : c2;
  }
  // The primitives were copied into local records, so the group can go before the label is built.
  FreeEntityChain(group);

  PText record;
  std::memset(&record, 0, sizeof record);
  record.text = text.data();
  return AddLeaderLabel(&record, anchor, leaderLength_, chain);
}

// ---- Equipment parts ----------------------------------------------------------------------------

int KoshoLabelConverter::LabelPartHead(Index* head, Index** chain) const {
  bool found = false;
  std::string name = FirstText(head, kKindName, &found);
  if (!found) return kStGetSubrecordMissing;
  PPoint point;
  if (const DbStatus st = GetSubrecord(head, kKindPpoint, 1, &point); st != 0) return st;
  const Point3d headPoint = PointFromArray(point.p);

  Index* group = nullptr;
  Index* body = nullptr;
  if (const DbStatus st = FindBody(head, &group, &body); st != 0) {
    FreeEntityChain(group);
    return st;
  }
  // The number has to be taken before the group is freed, because body points into it; the
  // measuring methods then look the stored entity up by this number.
  const EntityId bodyId = EntityIdOf(*body);
  FreeEntityChain(group);

  double top = 0.0;
  double bottom = 0.0;
  Point3d centre{0.0, 0.0, 0.0};
  int centres = 0;
  int used = 0;
  if (const int st = GetPartHeightRange(bodyId, &top, &bottom, &centre, &centres, &used); st != 0) return st;
  // A body that gives no centre (or nothing at all) is labelled over the
  // head's point rather than at the origin.
  if (centres == 0) {
    centre.x = headPoint.x;
    centre.y = headPoint.y;
    centre.z = headPoint.z;
  }
  // Without any counted primitive the measured range is 0 to 0, which would classify the part by
  // height zero instead of by where its head stands.
  if (used == 0) top = bottom = headPoint.z;

  PText record;
  std::memset(&record, 0, sizeof record);
  record.dec.flags &= ~kFrameBits;
  record.dec.p = kKoshoPartLabelsAlignMiddleCentre;
  record.angle_mode = kKoshoPartLabelsOrientByAxes;
  record.text = name.data();
  // The style goes into the template record, so the two copies made for a body crossing the view
  // height carry it as well.
  InitLabelStyle(&record);

  std::vector<PText> texts;
  int r = ClassifyAgainstViewHeight(top, bottom);
  if (r == -1) {
    Point3d facing;
    Point3d facePoint;
    // Both sides start at the centre because GetPartSpanAcross reads side1 as its reference point
    // before replacing it.
    Point3d side1 = centre;
    Point3d side2 = centre;
    if (FindLabelFace(bodyId, &facing, &facePoint) == 0 &&
        GetPartSpanAcross(bodyId, facing, &side1, &side2, headPoint) == 0) {
      // Both texts stand at the cut height: the view height over the floor
      // the part is measured from.
      double floor = 0.0;
      // Uses the floor below the middle of the range, as the classification does. For a body from
      // 3000 to 5000, a floor at 3000 and a view height of 1500, the middle is 4000 and the cut
      // 4500.
      FloorBelow(bottom + (top - bottom) / 2.0, &floor);
      const double cut = floor + viewHeight_;
      PText first = record;
      PointToArray(Point3d{side1.x, side1.y, cut}, first.p);
      PointToArray(facing, first.xv);
      PointToArray(Point3d{0.0, 0.0, 1.0}, first.yv);
      PText second = record;
      PointToArray(Point3d{side2.x, side2.y, cut}, second.p);
      // Turning x over while y stays upright reverses the side the text is read from, so the two
      // texts face away from each other.
      PointToArray(Point3d{-facing.x, -facing.y, -facing.z}, second.xv);
      PointToArray(Point3d{0.0, 0.0, 1.0}, second.yv);
      texts = {first, second};
    } else {
      // Without a face or a span the part is labelled like one above the view height, by a single
      // text under the body; the test below must therefore come after this block.
      r = 1;
    }
  }
  if (r == 0) {
    PointToArray(Point3d{centre.x, centre.y, top + headLift_}, record.p);
    PointToArray(Point3d{1.0, 0.0, 0.0}, record.xv);
    PointToArray(Point3d{0.0, 1.0, 0.0}, record.yv);
    texts = {record};
  } else if (r == 1) {
    // Read from below: the y axis turned over.
    PointToArray(Point3d{centre.x, centre.y, bottom - headLift_}, record.p);
    PointToArray(Point3d{1.0, 0.0, 0.0}, record.xv);
    // With x unchanged and y reversed, x cross y points down, so the text is not mirrored for a
    // reader underneath.
    PointToArray(Point3d{0.0, -1.0, 0.0}, record.yv);
    texts = {record};
  }

  // Both texts of a crossing body go into this one entity as separate records, so they are
  // chained, and later handled, as a single label.
  Index* label = nullptr;
  if (const DbStatus st = CreateEntity(kKoshoPartLabelsClassText, labelLayer_, 1, modeNumber_, &label); st != 0)
    return st;
  for (const PText& text : texts) {
    if (const DbStatus st = AddSubrecords(label, kKindPtext, {&text}); st != 0) {
      FreeEntity(label);
      return st;
    }
  }
  Prepend(label, chain);
  return 0;
}

// ---- Body measures ------------------------------------------------------------------------------

int KoshoLabelConverter::GetPartHeightRange(uint64_t body, double* top, double* bottom, Point3d* centre,
                                            int* centreCount, int* primitiveCount) const {
  // The look-up gives the stored entity rather than a group copy, so it is only read here and not
  // freed.
  Index* entity = nullptr;
  if (const DbStatus st = FindEntityByNumber(body, &entity); st != 0) return st;
  BodyOutline outline;
  CollectOutline(entity, &outline);
  double high = 0.0;
  double low = 0.0;
  for (size_t i = 0; i < outline.points.size(); ++i) {
    const double z = outline.points[i].z;
    const double r = outline.radii[i];
    // The first point sets both limits. Starting from 0 instead would give a body between 2700 and
    // 3000 a bottom of 0.
    if (i == 0) {
      high = z + r;
      low = z - r;
    } else {
      high = std::max(high, z + r);
      low = std::min(low, z - r);
    }
  }
  Point3d mean{0.0, 0.0, 0.0};
  // Every centre weighs the same whatever the size of its primitive: centres at z = 100 and z =
  // 300 give 200.
  for (const Point3d& c : outline.centres) mean = KoshoPartLabelsAdd(mean, c);
  if (!outline.centres.empty()) {
    const double n = static_cast<double>(outline.centres.size());
    mean = Point3d{mean.x / n, mean.y / n, mean.z / n};
  }
  if (top) *top = high;
  if (bottom) *bottom = low;
  if (centre) *centre = mean;
  if (centreCount) *centreCount = static_cast<int>(outline.centres.size());
  if (primitiveCount) *primitiveCount = outline.used;
  return 0;
}

// Looks at the prisms first and then lets the longest cylinder, measured in plan, replace the
// result if it is level and longer than the largest prism size.
int KoshoLabelConverter::FindLabelFace(uint64_t body, Point3d* direction, Point3d* point) const {
  Index* entity = nullptr;
  if (const DbStatus st = FindEntityByNumber(body, &entity); st != 0) return st;
  double largest = -1.0;
  bool found = false;
  for (const SubrecordNode* node = entity->firstSubrecord; node != nullptr; node = node->next) {
    if (static_cast<int32_t>(node->kind) != kKindSrectangle2 || node->data == nullptr) continue;
    const auto* prism = static_cast<const SRectangle2*>(node->data);
    const SCircle& s0 = prism->s[0];
    const SCircle& s1 = prism->s[1];
    const double plan = std::hypot(s1.o[0] - s0.o[0], s1.o[1] - s0.o[1]);
    // A prism's size is its longest section side or its plan length, whichever is greater. As the
    // search starts at -1 even a prism of size 0 is accepted, and of equal ones the first stays.
    const double size = std::max({s0.r[0], s0.r[1], s1.r[0], s1.r[1], plan});
    if (size <= largest) continue;
    largest = size;
    found = true;
    if (std::fabs(s0.o[2] - s1.o[2]) <= kKoshoPartLabelsPointTolerance) {
      // A horizontal box faces along its length.
      NormalizeVector(Point3d{s0.z[0], s0.z[1], 0.0}, direction);
      *point = Mid(s0.o, s1.o);
    } else {
      // A standing or sloping box faces along the longer side of its section: 600 by 400 gives the
      // x axis, 400 by 600 the second axis, and equal sides x.
      if (s0.r[0] >= s0.r[1]) {
        *direction = PointFromArray(s0.x);
      } else {
        *direction = SecondAxis(s0);
      }
      *point = PointFromArray(s0.o);
    }
  }
  double longest = -1.0;
  const SCircle2* cylinder = nullptr;
  for (const SubrecordNode* node = entity->firstSubrecord; node != nullptr; node = node->next) {
    if (static_cast<int32_t>(node->kind) != kKindScircle2 || node->data == nullptr) continue;
    const auto* c = static_cast<const SCircle2*>(node->data);
    const double plan = std::hypot(c->s[1].o[0] - c->s[0].o[0], c->s[1].o[1] - c->s[0].o[1]);
    if (plan > longest) {
      longest = plan;
      cylinder = c;
    }
  }
  // If no prism was found, largest is still -1, so the length test passes and only the level test
  // remains.
  if (cylinder != nullptr && longest > largest &&
      std::fabs(cylinder->s[0].o[2] - cylinder->s[1].o[2]) <= kKoshoPartLabelsPointTolerance) {
    NormalizeVector(Point3d{cylinder->s[0].z[0], cylinder->s[0].z[1], 0.0}, direction);
    *point = Mid(cylinder->s[0].o, cylinder->s[1].o);
    found = true;
  }
  return found ? 0 : VAMO_FAIL(kNoLabelGeometry);
}

// Works in a frame whose axes are the direction and the horizontal line across it. There the
// body's extent is the lowest and highest y; the reference point keeps its other two coordinates
// and is moved to each limit in turn.
int KoshoLabelConverter::GetPartSpanAcross(uint64_t body, const Point3d& direction, Point3d* p1, Point3d* p2,
                                           const Point3d& origin) const {
  Index* entity = nullptr;
  if (const DbStatus st = FindEntityByNumber(body, &entity); st != 0) return st;
  BodyOutline outline;
  CollectOutline(entity, &outline);
  // Returns before *p1 and *p2 are written, so the caller's points are unchanged.
  if (outline.points.empty()) return VAMO_FAIL(kNoLabelGeometry);

  // Taken off before the change of frame and added back after it. Its z is 0, so heights are not
  // shifted.
  const Point3d shift{origin.x, origin.y, 0.0};
  Point3d across;
  // The direction must not be vertical, since it would then be parallel to the up axis and no
  // single perpendicular exists.
  PerpendicularToBoth(direction, Point3d{0.0, 0.0, 1.0}, &across);
  Matrix4d toFrame;
  Matrix4d fromFrame;
  AxisFrameMatrices(direction, across, &toFrame, &fromFrame);
  auto local = [&](const Point3d& p) { return TransformedPoint(KoshoPartLabelsAdd(p, shift, -1.0), toFrame); };

  double low = 0.0;
  double high = 0.0;
  for (size_t i = 0; i < outline.points.size(); ++i) {
    const double y = local(outline.points[i]).y;
    const double r = outline.radii[i];
    low = i == 0 ? y - r : std::min(low, y - r);
    high = i == 0 ? y + r : std::max(high, y + r);
  }
  // Both sides derive from *p1 as passed in, so it is read before being overwritten. With
  // direction (1, 0, 0), a body from y = -200 to 300 and the reference (50, 0, 1000), the sides
  // are (50, -200, 1000) and (50, 300, 1000); which comes first depends on the sign of across.
  Point3d near = local(*p1);
  Point3d far = near;
  near.y = low;
  far.y = high;
  *p1 = KoshoPartLabelsAdd(TransformedPoint(near, fromFrame), shift);
  *p2 = KoshoPartLabelsAdd(TransformedPoint(far, fromFrame), shift);
  return 0;
}
