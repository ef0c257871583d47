#include "convert_arch_elec/slab_regions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <set>
#include <utility>

#include "convert_arch_elec/face_builders.h"
#include "convert_arch_elec/outline_faces.h"
#include "geometry/plane2d.h"
#include "geometry/vector.h"
#include "handover/fpoint_points.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

constexpr double kSlabRegionsTol = kLengthTolerance;
// How far beyond the slab box a cut is searched.
constexpr double kRayOvershoot = 10.0;
// A region must be wider and taller than this (plus the tolerance).
constexpr double kMinRegionExtent = 0.5;

// Tags of the graph nodes: a plain vertex carries its index.
constexpr int kTagCut = -1;
constexpr int kTagLeftmost = -2;
constexpr int kTagRightmost = -3;

struct Record;

struct Node {
  FPoint point;
  FPoint partner;            // the matching point on the target (cut nodes)
  Record* target = nullptr;  // the outline the cut leads to
  Node* link = nullptr;      // the partner node on the target
  int tag = 0;
  int visits = 0;
};

struct CutEntry {
  Record* target = nullptr;
  FPoint a;  // on this outline
  FPoint b;  // on the target
};

struct SideCut {
  Record* target = nullptr;
  int edge = -1;
  double distance = std::numeric_limits<double>::max();
  FPoint hit;
};

// One closed outline of the graph: the slab's or a hole's.
struct Record {
  FPointArray points;
  std::vector<Node> nodes;
  std::vector<std::pair<int, std::vector<CutEntry>>> groups;  // by vertex index, in order of creation
  SideCut left;
  SideCut right;
  int leftmost = -1;
  int rightmost = -1;
  bool isSlab = false;
};

using NodeList = std::vector<Node*>;

bool SamePoint(const FPoint& a, const FPoint& b) { return PointsDiffer3DFixed(ToPoint(a), ToPoint(b)) == 0; }

bool Precedes(const FPoint& a, const FPoint& b) {
  if (a.x < b.x - kSlabRegionsTol) return true;
  return std::fabs(a.x - b.x) <= kSlabRegionsTol && a.y < b.y - kSlabRegionsTol;
}

void FindExtremes(Record* r) {
  const FPointArray& p = r->points;
  if (p.empty()) return;
  int left = 0;
  int right = 0;
  for (int i = 1; i < static_cast<int>(p.size()); ++i) {
    if (Precedes(p[i], p[left])) left = i;
    if (p[i].x > p[right].x + kSlabRegionsTol ||
        (std::fabs(p[i].x - p[right].x) <= kSlabRegionsTol && p[i].y < p[right].y - kSlabRegionsTol)) {
      right = i;
    }
  }
  r->leftmost = left;
  r->rightmost = right;
}

// Offers the hit of one ray on edge i of the target as a cut of the hole.
void OfferCut(SideCut* cut, Record* target, int i, int count, const Point3d& edgeEnd, const Point3d& h,
              double distance) {
  if (distance >= cut->distance) return;
  cut->target = target;
  cut->edge = PointsDiffer2D(h, edgeEnd) == 0 ? (i + 1) % count : i;
  cut->distance = distance;
  cut->hit = FPoint(h.x, h.y, 0.0);
}

// Makes the hole's cuts nearer with the edges of the target; true when the
// hole has both cuts.
bool FindSideCuts(Record* target, Record* hole, double slabLeft, double slabRight) {
  if (target == hole) return true;
  const FPoint& lp = hole->points[hole->leftmost];
  const FPoint& rp = hole->points[hole->rightmost];
  const Point3d leftFrom{lp.x, lp.y, 0.0};
  const Point3d leftTo{slabLeft - kRayOvershoot, lp.y, 0.0};
  const Point3d rightFrom{rp.x, rp.y, 0.0};
  const Point3d rightTo{slabRight + kRayOvershoot, rp.y, 0.0};
  const int n = static_cast<int>(target->points.size());
  for (int i = 0; i < n; ++i) {
    const Point3d a = ToPoint(target->points[i]);
    const Point3d b = ToPoint(target->points[(i + 1) % n]);
    if (PointsDiffer3DFixed(a, b) == 0) continue;
    // The kernel bounds only the edge; the rays end 10 beyond the slab box.
    Point3d h;
    if (SegmentIntersection2D(leftFrom, leftTo, a, b, &h) == 0 && h.x <= lp.x + kSlabRegionsTol &&
        h.x >= leftTo.x - kSlabRegionsTol) {
      const double d = std::fabs(h.x - lp.x) <= kSlabRegionsTol ? 0.0 : lp.x - h.x;
      OfferCut(&hole->left, target, i, n, b, h, d);
    }
    if (SegmentIntersection2D(rightFrom, rightTo, a, b, &h) == 0 && h.x >= rp.x - kSlabRegionsTol &&
        h.x <= rightTo.x + kSlabRegionsTol) {
      const double d = std::fabs(h.x - rp.x) <= kSlabRegionsTol ? 0.0 : h.x - rp.x;
      OfferCut(&hole->right, target, i, n, b, h, d);
    }
  }
  return hole->left.target != nullptr && hole->right.target != nullptr;
}

void AddCut(Record* r, const CutEntry& entry, int index) {
  for (auto& group : r->groups) {
    if (group.first == index) {
      group.second.push_back(entry);
      return;
    }
  }
  r->groups.push_back({index, {entry}});
}

double SlabRegionsPlanDistance(const FPoint& a, const FPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

void BuildNodes(Record* r) {
  // Entries of one vertex, nearest first along its edge (an insertion sort:
  // stable, and safe with the tolerant order).
  for (auto& [index, entries] : r->groups) {
    const FPoint& vertex = r->points[index];
    for (size_t i = 1; i < entries.size(); ++i) {
      for (size_t j = i; j > 0; --j) {
        if (SlabRegionsPlanDistance(entries[j].a, vertex) <
            SlabRegionsPlanDistance(entries[j - 1].a, vertex) - kSlabRegionsTol) {
          std::swap(entries[j], entries[j - 1]);
        } else {
          break;
        }
      }
    }
  }
  r->nodes.clear();
  r->nodes.reserve(r->points.size());
  for (size_t i = 0; i < r->points.size(); ++i) {
    Node node;
    node.point = r->points[i];
    node.tag = static_cast<int>(i);
    r->nodes.push_back(node);
  }
  for (const auto& [index, entries] : r->groups) {
    size_t at = r->nodes.size();
    for (size_t k = 0; k < r->nodes.size(); ++k) {
      if (r->nodes[k].tag == index) {
        at = k;
        break;
      }
    }
    if (at == r->nodes.size()) continue;
    size_t insertAt = at + 1;
    for (const CutEntry& entry : entries) {
      Node cut;
      cut.point = entry.a;
      cut.partner = entry.b;
      cut.target = entry.target;
      if (SamePoint(entry.a, r->nodes[at].point)) {
        cut.tag = index == r->leftmost ? kTagLeftmost : (index == r->rightmost ? kTagRightmost : kTagCut);
        r->nodes[at] = cut;
      } else {
        cut.tag = kTagCut;
        r->nodes.insert(r->nodes.begin() + static_cast<std::ptrdiff_t>(insertAt), cut);
        ++insertAt;
      }
    }
  }
}

void LinkPartners(Record* r) {
  for (Node& node : r->nodes) {
    if (node.target == nullptr) continue;
    for (Node& other : node.target->nodes) {
      if (other.target != nullptr && SamePoint(other.point, node.partner)) {
        node.link = &other;
        break;
      }
    }
  }
}

int Prev(int i, int n) { return i == 0 ? n - 1 : i - 1; }
int Next(int i, int n) { return i + 1 == n ? 0 : i + 1; }

// A plain vertex is passed once, a cut node at most twice.
bool Blocked(const Node& node) { return node.tag >= 0 ? node.visits > 0 : node.visits >= 2; }

void Visit(Node* node, NodeList* list) {
  list->push_back(node);
  ++node->visits;
}

// The index of the node linked to `to`, searched from the first node
// forwards or from the last backwards; -1 when there is none.
int FindLinked(const Record& r, const Node* to, bool forwards) {
  const int n = static_cast<int>(r.nodes.size());
  if (n == 0) return -1;
  int i = forwards ? 0 : n - 1;
  for (int step = 0; step <= n; ++step) {
    if (r.nodes[i].link == to) return i;
    i = forwards ? Next(i, n) : Prev(i, n);
  }
  return -1;
}

// Follows a cut to its partner outline and walks on along it (the slab's
// outline forwards, a hole's backwards) until a cut leads back to the start.
bool WalkPartner(Node* start, Node* cut, NodeList* list) {
  Record* partner = cut->target;
  if (partner == nullptr) return false;
  const bool forwards = partner->isSlab;
  const int n = static_cast<int>(partner->nodes.size());
  int i = FindLinked(*partner, cut, forwards);
  if (i < 0) return false;
  Node* entry = &partner->nodes[i];
  if (entry == start) return true;
  if (entry->visits >= 2) return false;
  Visit(entry, list);
  for (int step = 0; step <= n; ++step) {
    i = forwards ? Next(i, n) : Prev(i, n);
    Node* node = &partner->nodes[i];
    if (Blocked(*node)) return false;
    Visit(node, list);
    // A cut splits the region: the boundary must turn into it. Stepping on
    // past a cut whose walk fails would wrap the walk round another region.
    if (node->tag < 0) return node->link == start || WalkPartner(start, node, list);
  }
  return false;
}

// Starts at the hole's node of the tag and walks the hole backwards to its
// next cut, then on through the partners.
bool WalkFromTag(Record* r, NodeList* list, int tag) {
  const int n = static_cast<int>(r->nodes.size());
  if (n == 0) return false;
  int i = n - 1;
  int found = -1;
  for (int step = 0; step <= n; ++step) {
    if (r->nodes[i].tag == tag) {
      found = i;
      break;
    }
    i = Prev(i, n);
  }
  if (found < 0 || r->nodes[found].visits >= 2) return false;
  Node* start = &r->nodes[found];
  Visit(start, list);
  i = found;
  for (int step = 0; step <= n; ++step) {
    i = Prev(i, n);
    Node* node = &r->nodes[i];
    if (Blocked(*node)) return false;
    Visit(node, list);
    if (node->tag < 0) return WalkPartner(start, node, list);
  }
  return false;
}

// From the node over to its target, then backwards along the target to the
// next cut node (none when there is none).
Node* WalkToNextCut(Node* from, NodeList* list) {
  Record* target = from->target;
  if (target == nullptr) return nullptr;
  const int n = static_cast<int>(target->nodes.size());
  int i = FindLinked(*target, from, false);
  if (i < 0) return nullptr;
  Visit(&target->nodes[i], list);
  for (int step = 0; step <= n; ++step) {
    i = Prev(i, n);
    Node* node = &target->nodes[i];
    Visit(node, list);
    if (node->tag < 0) return node;
  }
  return nullptr;
}

void AddRegion(const NodeList& list, SlabRegionSet* set) {
  if (list.size() <= 2) return;
  FPointArray region;
  for (const Node* node : list) {
    if (!region.empty() && SamePoint(region.back(), node->point)) continue;
    region.push_back(node->point);
  }
  if (region.size() <= 2) return;
  double minX = region[0].x, maxX = region[0].x, minY = region[0].y, maxY = region[0].y;
  for (const FPoint& p : region) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  if (maxX - minX - kMinRegionExtent > kSlabRegionsTol && maxY - minY - kMinRegionExtent > kSlabRegionsTol) {
    set->regions.push_back(std::move(region));
  }
}

// The directed steps of the regions walked so far. Every step of the
// graph bounds exactly one region, so a closed walk that repeats a step
// walks a region again (two holes joined by their cuts can both start on
// the same region).
using StepSet = std::set<std::pair<const Node*, const Node*>>;

bool TakeSteps(const NodeList& list, StepSet* used) {
  std::vector<std::pair<const Node*, const Node*>> steps;
  for (size_t i = 0; i < list.size(); ++i) steps.emplace_back(list[i], list[(i + 1) % list.size()]);
  for (const auto& step : steps) {
    if (used->count(step) != 0) return false;
  }
  used->insert(steps.begin(), steps.end());
  return true;
}

void WalkRegions(std::vector<std::unique_ptr<Record>>& holes, int tag, StepSet* used, SlabRegionSet* set) {
  for (auto& hole : holes) {
    NodeList list;
    if (WalkFromTag(hole.get(), &list, tag) && TakeSteps(list, used)) {
      AddRegion(list, set);
    } else {
      for (Node* node : list) --node->visits;
    }
  }
}

FPointArray BoxOutline(const SlabHole& hole) {
  return {FPoint(hole.left, hole.bottom, 0.0), FPoint(hole.left, hole.top, 0.0), FPoint(hole.right, hole.top, 0.0),
          FPoint(hole.right, hole.bottom, 0.0)};
}

void PutInFront(Index* entity, SubrecordNode* node) {
  node->next = entity->firstSubrecord;
  entity->firstSubrecord = node;
  if (entity->lastSubrecord == nullptr) entity->lastSubrecord = node;
}

// A copy of the face at height z with every edge hidden and the colour
// number in bits 5-20 of its fill word. The copy faces up (its corners
// turn counter-clockwise seen from above) when `facingUp`, else down: the
// upper and lower caps of the slab both face out of it, whichever way the
// region runs.
SubrecordNode* CapFaceCopy(const SPolyline& face, double z, int colour, bool facingUp) {
  if (face.cnt <= 0 || face.cnt > 4) return nullptr;
  double twiceArea = 0.0;
  for (int32_t i = 0; i < face.cnt; ++i) {
    const SPolylinePoint& a = face.p[i];
    const SPolylinePoint& b = face.p[(i + 1) % face.cnt];
    twiceArea += a.x * b.y - b.x * a.y;
  }
  const bool turn = (twiceArea > 0.0) != facingUp;
  SPolylinePoint vertices[4] = {};
  SPolyline copy = face;
  for (int32_t i = 0; i < face.cnt; ++i) {
    vertices[i] = face.p[turn ? face.cnt - 1 - i : i];
    vertices[i].sty = kFaceNoEdge;
    vertices[i].z = z;
  }
  constexpr uint32_t kColourBits = 0xffffu << 5;
  copy.head.sur = (copy.head.sur & ~kColourBits) | ((static_cast<uint32_t>(colour) & 0xffffu) << 5);
  copy.p = vertices;
  return AllocSubrecord(kKindSpolyline, static_cast<int32_t>(sizeof(SPolyline)), &copy);
}

}  // namespace

bool SplitSlabRegions(const FPointArray& slabOutline, double slabLeft, double slabRight,
                      const std::vector<SlabHole>& holes, SlabRegionSet* set) {
  set->regions.clear();
  set->holeOutlines.clear();
  Record slab;
  slab.points = slabOutline;
  slab.isSlab = true;

  std::vector<std::unique_ptr<Record>> records;
  for (const SlabHole& hole : holes) {
    auto record = std::make_unique<Record>();
    record->points = hole.outline.size() >= 3 ? hole.outline : BoxOutline(hole);
    FindExtremes(record.get());
    if (!FindSideCuts(&slab, record.get(), slabLeft, slabRight)) return false;
    set->holeOutlines.push_back(record->points);
    records.push_back(std::move(record));
  }

  // Other holes may lie nearer than the slab's outline.
  for (auto& q : records) {
    for (auto& p : records) FindSideCuts(q.get(), p.get(), slabLeft, slabRight);
  }

  for (auto& p : records) {
    const FPoint& leftmost = p->points[p->leftmost];
    const FPoint& rightmost = p->points[p->rightmost];
    AddCut(p.get(), CutEntry{p->left.target, leftmost, p->left.hit}, p->leftmost);
    AddCut(p.get(), CutEntry{p->right.target, rightmost, p->right.hit}, p->rightmost);
    AddCut(p->left.target, CutEntry{p.get(), p->left.hit, leftmost}, p->left.edge);
    AddCut(p->right.target, CutEntry{p.get(), p->right.hit, rightmost}, p->right.edge);
  }

  for (auto& p : records) BuildNodes(p.get());
  BuildNodes(&slab);
  for (auto& p : records) LinkPartners(p.get());
  LinkPartners(&slab);

  StepSet used;
  WalkRegions(records, kTagLeftmost, &used, set);
  WalkRegions(records, kTagRightmost, &used, set);

  // Regions between two holes whose cuts meet each other.
  for (auto& hole : records) {
    for (Node& node : hole->nodes) {
      if (node.tag >= 0 || node.visits != 1) continue;
      if (node.link == nullptr || node.link->tag >= 0 || node.link->visits != 1) continue;
      NodeList list;
      Node* cut = WalkToNextCut(&node, &list);
      if (cut != nullptr) {
        WalkToNextCut(cut, &list);
        if (TakeSteps(list, &used)) AddRegion(list, set);
      }
    }
  }
  return true;
}

bool AddSlabCapFaces(const std::vector<FPointArray>& regions, Index* entity, int colour, double near, double far) {
  for (const FPointArray& region : regions) {
    // A scratch record: the store need not hold anything yet.
    Index* scratch = AllocEntity();
    if (scratch == nullptr) return false;
    FPointArray outline = region;
    bool ok = BuildPlanarOutlineFaces(&outline, scratch) == 1;
    for (int pass = 0; pass < 2 && ok; ++pass) {
      for (SubrecordNode* node = scratch->firstSubrecord; node != nullptr && ok; node = node->next) {
        if (node->kind != kKindSpolyline) continue;
        const auto* face = static_cast<const SPolyline*>(node->data);
        SubrecordNode* copy = CapFaceCopy(*face, pass == 0 ? near : far, colour, pass == 0 ? near > far : far >= near);
        if (copy == nullptr) {
          ok = false;
        } else {
          PutInFront(entity, copy);
        }
      }
    }
    FreeEntity(scratch);
    if (!ok) return false;
  }
  return true;
}
