/*
 * Checks that moving a record or a whole entity by a matrix changes the mapped fields and leaves
 * the other bytes alone. A table gives the byte position and role of each mapped field; a block is
 * filled from it, handed to TransformSubrecord or TransformEntityLinear, and compared with a copy
 * taken before the call. The expected values come from a separate small matrix product, so they
 * don't lean on the code under test. Two sweeps run the whole table, while the other tests pin
 * down modes, flags, vertex lists, grids, texts and child chains by hand-worked numbers. The
 * fixture resets the layer around each test, so no state passes between them.
 */
#include "entitygeom/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "entitygeom/layer_reset.h"
#include "geometry/kernel.h"
#include "geometry/vector.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

// Lets a unique_ptr own an entity from AllocEntity, so that a test which leaves early through a
// failed ASSERT still gives it back through FreeEntity.
struct TransformEntityDeleter {
  void operator()(Index* e) const { FreeEntity(e); }
};
using TransformEntityPtr = std::unique_ptr<Index, TransformEntityDeleter>;

// ---------------------------------------------------------------------------
// The field roles of every kind a matrix move maps, as byte positions in the
// subrecord blocks of the file format. They are written out here, apart
// from the code's own layouts, so that a field taken from the wrong place
// or a field touched that should stay shows up.

enum Role { kP, kPP, kD, kL, kR };  // point, plane point, direction, length, rise

// The offset counts bytes from the start of the subrecord block and must be a multiple of 8,
// because the block is also read through double pointers.
struct Field {
  int offset;
  Role role;
};

// The mode is handed to the transform as the entity's mode: 0 for the plane placements dloc and
// dloc2, 1 for the other kinds. An empty field list is a check too: every byte of that kind must
// then stay as it was.
struct TransformKindCase {
  const char* name;
  int32_t kind;
  int32_t mode;
  std::vector<Field> fields;
};

// The size covers all coordinates of a role, so dividing by 8 gives the number of doubles: 3 for a
// point or direction, 2 for a plane point, 1 for a length or rise.
int RoleBytes(Role r) {
  switch (r) {
    case kP:
    case kD:
      return 24;
    case kPP:
      return 16;
    default:
      return 8;
  }
}

// Fields of a planar section whose centre lies at `o`: centre, reference
// and axis direction, two sizes.
std::vector<Field> TransformSection(int o) { return {{o, kP}, {o + 24, kD}, {o + 48, kD}, {o + 72, kL}, {o + 80, kL}}; }
// The eight bytes at o + 40 are left out on purpose and so must stay. For Circle(24) that is byte
// 64, the very place where parc and spiral have their rise.
std::vector<Field> Circle(int o) {  // a pcircle-like record whose centre lies at o
  return {{o, kP}, {o + 24, kL}, {o + 32, kL}, {o + 48, kD}, {o + 72, kD}};
}
// Keeps the parts in the order given. The order matters because TransformBlock derives each
// field's test value from its place in the list.
std::vector<Field> Join(std::initializer_list<std::vector<Field>> parts) {
  std::vector<Field> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The table is built on the first call and shared by reference afterwards, so callers may hold
// references to its cases for the whole run.
const std::vector<TransformKindCase>& TransformCases() {
  static const std::vector<TransformKindCase> cases = {
      {"loc", kKindLoc, 1, {{0, kP}}},
      {"dloc", kKindDloc, 0, {{0, kPP}}},
      {"loc2", kKindLoc2, 1, {{0, kP}, {24, kP}}},
      {"dloc2", kKindDloc2, 0, {{0, kPP}, {16, kPP}}},
      {"ppoint", kKindPpoint, 1, {{8, kP}}},
      {"measurepnt", kKindMeasurepnt, 1, {{8, kP}}},
      {"pline", kKindPline, 1, {{24, kP}, {48, kP}}},
      {"pcircle", kKindPcircle, 1, Circle(24)},
      {"parc", kKindParc, 1, {{24, kP}, {48, kL}, {56, kL}, {64, kR}, {72, kD}, {96, kD}}},
      {"spiral", kKindSpiral, 1, {{24, kP}, {48, kL}, {56, kL}, {64, kR}, {72, kD}, {96, kD}}},
      {"ppipe", kKindPpipe, 1, Join({Circle(40), Circle(160)})},
      {"pclip", kKindPclip, 1, {{8, kP}, {32, kP}, {56, kD}, {80, kD}}},
      {"scircle", kKindScircle, 1, TransformSection(32)},
      {"srectangle", kKindSrectangle, 1, TransformSection(32)},
      {"sellipse", kKindSellipse, 1, TransformSection(32)},
      {"sarc", kKindSarc, 1, TransformSection(24)},
      {"selliparc", kKindSelliparc, 1, TransformSection(24)},
      {"sfan", kKindSfan, 1, TransformSection(32)},
      {"spolygon", kKindSpolygon, 1, {{32, kP}, {56, kD}, {80, kD}, {104, kL}}},
      // The widths at 120 and 216 stay.
      {"sline2", kKindSline2, 1, {{48, kP}, {72, kD}, {96, kD}, {144, kP}, {168, kD}, {192, kD}, {232, kL}, {240, kL}}},
      {"scircle2", kKindScircle2, 1, Join({TransformSection(64), TransformSection(184), {{280, kL}}})},
      {"sellipse2", kKindSellipse2, 1, Join({TransformSection(64), TransformSection(184), {{280, kL}}})},
      {"sarc2", kKindSarc2, 1, Join({TransformSection(56), TransformSection(184), {{296, kL}}})},
      {"srectangle2", kKindSrectangle2, 1,
       Join({TransformSection(88), TransformSection(208), {{312, kL}, {320, kL}, {328, kL}, {336, kL}}})},
      {"srectangle8", kKindSrectangle8, 1,
       Join({TransformSection(88),
             TransformSection(208),
             {{312, kL}, {320, kL}, {328, kL}, {336, kL}},
             {{344, kD}, {368, kD}, {392, kD}, {416, kD}, {440, kD}, {464, kD}, {488, kD}, {512, kD}}})},
      {"sfan2", kKindSfan2, 1, Join({TransformSection(80), TransformSection(216), {{328, kL}}})},
      {"spolygon2",
       kKindSpolygon2,
       1,
       {{64, kP}, {88, kD}, {112, kD}, {136, kL}, {184, kP}, {208, kD}, {232, kD}, {256, kL}, {280, kL}}},
      {"sball", kKindSball, 1, {{32, kP}, {56, kL}}},
      {"srectcircle", kKindSrectcircle, 1, Join({TransformSection(64), TransformSection(184)})},
      {"pellipse", kKindPellipse, 1, {{24, kP}, {48, kL}, {56, kL}, {64, kD}, {88, kD}}},
      {"pelliparc", kKindPelliparc, 1, {{24, kP}, {48, kL}, {56, kL}, {64, kD}, {88, kD}}},
      // Left alone whatever the matrix.
      {"vec", kKindVec, 1, {}},
      {"ptube", kKindPtube, 1, {}},
      {"pspline", kKindPspline, 1, {}},
      {"deptharea", kKindDeptharea, 1, {}},
      {"brep", kKindBrep, 1, {}},
      {"mat4", kKindMat4, 1, {}},
  };
  return cases;
}

// A block of a kind: every byte that is no mapped field holds a pattern
// (so that a stray write shows), mapped fields hold plain values, and the
// child-chain word is null.
class TransformBlock {
 public:
  // The storage is made of doubles so that fields at multiples of 8 are aligned. Dividing by 8
  // rounds down, and the extra element makes up for it: a size of 100 would give 13 doubles, or
  // 104 bytes.
  explicit TransformBlock(const TransformKindCase& c) : kind_(c.kind), size_(GetSubrecordKindSize(c.kind)) {
    storage_.assign(static_cast<size_t>(size_) / 8 + 1, 0.0);
    // The factor 37 is odd, so the byte values repeat only after 256 positions: byte 0 holds 11,
    // byte 1 holds 48. Data copied from a nearby place therefore differs from what belongs there.
    for (int i = 0; i < size_; ++i) Bytes()[i] = static_cast<uint8_t>(i * 37 + 11);
    const int child = ChildChainOffset(kind_);
    // The pattern would otherwise read as a non-null pointer, and a transform that walks the child
    // chain would follow it. A negative offset marks a kind without such a word.
    if (child >= 0) std::memset(Bytes() + child, 0, sizeof(Index*));
    int n = 0;
    // The counter starts at 1 and enters nearly every value, so that two fields of the same role
    // differ and a mix-up shows. A point that comes first holds (2.5, -2.25, 2.125), one that
    // comes second (3.5, -4.5, 1.125).
    for (const Field& f : c.fields) {
      double* v = At(f.offset);
      ++n;
      switch (f.role) {
        case kP:
          v[0] = 1.5 + n, v[1] = -2.25 * n, v[2] = 3.125 - n;
          break;
        case kPP:
          v[0] = 4.5 - n, v[1] = 0.75 * n;
          break;
        case kD: {
          // The squares add up to 1 for any a and b. Unit length is needed because the transform
          // renormalises directions, and only a unit vector can come back unchanged after the
          // inverse.
          const double a = 0.3 * n, b = 0.2 * n;  // a unit vector
          v[0] = std::cos(a) * std::cos(b), v[1] = std::sin(a) * std::cos(b), v[2] = std::sin(b);
          break;
        }
        case kL:
          v[0] = 10.0 + n;
          break;
        case kR:
          v[0] = -7.5;
          break;
      }
    }
  }
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(storage_.data()); }
  // Writes through this pointer go straight into the block; the offset must be a multiple of 8 and
  // lie inside it.
  double* At(int offset) { return reinterpret_cast<double*>(Bytes() + offset); }
  int32_t kind() const { return kind_; }
  int32_t size() const { return size_; }
  // The node only points at this block's bytes, so the block must outlive it, and a transform of
  // the node shows up in Bytes().
  SubrecordNode Node() { return SubrecordNode{static_cast<uint32_t>(kind_), size_, Bytes(), nullptr}; }

 private:
  int32_t kind_;
  int32_t size_;
  std::vector<double> storage_;
};

// p·L (+ t), written from the row-vector convention.
void Map(const Matrix4d& m, const double* in, int dims, bool translate, double* out) {
  // The input and output must be separate arrays, since out[j] is written while later columns
  // still need all of in. With dims 2 a plane point counts as having z 0, and the z it would gain
  // is dropped.
  for (int j = 0; j < dims; ++j) {
    double v = 0.0;
    for (int i = 0; i < dims; ++i) v += in[i] * m.m[i][j];
    out[j] = v + (translate ? m.m[3][j] : 0.0);
  }
}

// Checks every field against what the matrix move should give and every
// other byte against the block before the move.
void ExpectMoved(const TransformKindCase& c, const std::vector<uint8_t>& before, const uint8_t* after,
                 const Matrix4d& m, double s, bool translate, bool scaleRise) {
  // One flag per byte of the block. Whatever no field claims is compared with the old bytes at the
  // end, which catches writes to gaps, widths, counts and pointers.
  std::vector<bool> mapped(before.size(), false);
  for (const Field& f : c.fields) {
    for (int i = 0; i < RoleBytes(f.role); ++i) mapped[static_cast<size_t>(f.offset + i)] = true;
    double in[3] = {}, out[3] = {};
    // The old value comes from the copy and the new one from the live block. RoleBytes limits both
    // copies, so a short field doesn't pull its neighbour in.
    std::memcpy(in, &before[static_cast<size_t>(f.offset)], static_cast<size_t>(RoleBytes(f.role)));
    std::memcpy(out, after + f.offset, static_cast<size_t>(RoleBytes(f.role)));
    SCOPED_TRACE("field at byte " + std::to_string(f.offset));
    double want[3] = {};
    switch (f.role) {
      case kP:
        Map(m, in, 3, translate, want);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], want[i], 1e-9);
        break;
      case kPP:
        Map(m, in, 2, translate, want);
        for (int i = 0; i < 2; ++i) EXPECT_NEAR(out[i], want[i], 1e-9);
        break;
      case kD: {
        Map(m, in, 3, false, want);
        // The expected direction is the mapped one brought to unit length. The matrix must not
        // flatten a direction to zero here, or the division would give NaN; that case has its own
        // test.
        const double len = std::sqrt(want[0] * want[0] + want[1] * want[1] + want[2] * want[2]);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], want[i] / len, 1e-12);
        break;
      }
      case kL:
        // Lengths are held against the factor the caller states, not one worked out from the
        // matrix, so a caller with unequal axes has to say which stretch applies.
        EXPECT_DOUBLE_EQ(out[0], in[0] * s);
        break;
      case kR:
        // The rise is the one role on which the two entry points differ: TransformSubrecord scales
        // it, TransformEntityLinear keeps it.
        EXPECT_DOUBLE_EQ(out[0], scaleRise ? in[0] * s : in[0]);
        break;
    }
  }
  for (size_t i = 0; i < before.size(); ++i)
    if (!mapped[i]) {
      // ASSERT leaves this function at the first wrong byte, which avoids a flood of messages for
      // one stray write; the caller's loop goes on to the next kind.
      ASSERT_EQ(after[i], before[i]) << "byte " << i << " changed";
    }
}

// A general matrix: a turn about two axes, a uniform scale of 2 and a
// translation; and its inverse.
void GeneralMatrices(Matrix4d* m, Matrix4d* inverse) {
  Matrix4d r;
  // Points are row vectors multiplied from the left, so the factors apply in the order they are
  // written: turn about Z, turn about X, scale, then translate. Translating last keeps t itself
  // from being turned or doubled.
  MatrixRotateZ(30.0 * kPi / 180.0, m);
  MatrixRotateX(20.0 * kPi / 180.0, &r);
  MatrixMultiply(*m, r, m);
  MatrixMultiply(*m, *MatrixScale(2.0, &r), m);
  const Point3d t{10.0, -20.0, 5.0};
  MatrixMultiply(*m, *MatrixTranslate(t, 1, &r), m);

  // The inverse undoes the steps in reverse order, each by its opposite: shift by -t, scale by
  // 0.5, turn about X by -20 degrees, then about Z by -30. Any other order would not bring the
  // points back.
  MatrixTranslate(t, -1, inverse);
  MatrixMultiply(*inverse, *MatrixScale(0.5, &r), inverse);
  MatrixRotateX(-20.0 * kPi / 180.0, &r);
  MatrixMultiply(*inverse, r, inverse);
  MatrixRotateZ(-30.0 * kPi / 180.0, &r);
  MatrixMultiply(*inverse, r, inverse);
}

// Stretches each axis by its own factor, which tells apart code that uses one common scale from
// code that follows each direction.
Matrix4d Diagonal(double x, double y, double z) {
  Matrix4d m;
  MatrixScaleXYZ(Point3d{x, y, z}, &m);
  return m;
}

// The reset runs before as well as after each test, so a test neither depends on what ran earlier
// nor leaves anything for the next.
class transformSubrecord : public ::testing::Test {
 protected:
  void SetUp() override { ResetEntitygeomLayer(); }
  void TearDown() override { ResetEntitygeomLayer(); }
};

// ---------------------------------------------------------------------------
// Every kind under one general matrix, then back.

TEST_F(transformSubrecord, EveryKindFollowsTheMatrixAndComesBackUnderTheInverse) {
  Matrix4d m, inverse;
  GeneralMatrices(&m, &inverse);
  // TransformSubrecord takes the scale as a separate argument, so the constant 2.0 below has to
  // agree with the matrix. If it did not, the length checks would compare against the wrong
  // factor.
  ASSERT_NEAR(MatrixScaleFactor(m), 2.0, 1e-12);
  const double s = 2.0, back = 0.5;
  for (const TransformKindCase& c : TransformCases()) {
    SCOPED_TRACE(c.name);
    TransformBlock block(c);
    // The copy must be taken before the call, because the node works on the block's own bytes.
    const std::vector<uint8_t> start(block.Bytes(), block.Bytes() + block.size());
    SubrecordNode node = block.Node();
    EXPECT_EQ(TransformSubrecord(&node, c.mode, 0, &s, &m), 0);
    ExpectMoved(c, start, block.Bytes(), m, s, true, true);

    // The second move starts from the result of the first. Lengths return through 2 * 0.5 = 1, and
    // points through the inverse matrix within rounding.
    EXPECT_EQ(TransformSubrecord(&node, c.mode, 0, &back, &inverse), 0);
    for (const Field& f : c.fields) {
      // A plane point loses the z the tilt gave it: no way back.
      if (f.role == kPP) continue;
      for (int i = 0; i < RoleBytes(f.role) / 8; ++i) {
        double was;
        std::memcpy(&was, &start[static_cast<size_t>(f.offset + 8 * i)], 8);
        EXPECT_NEAR(block.At(f.offset)[i], was, 1e-9) << "field at byte " << f.offset;
      }
    }
  }
}

TEST_F(transformSubrecord, IdentityKeepsPointsAndLengthsAndRenormalisesDirections) {
  Matrix4d id;
  MatrixIdentity(&id);
  const double one = 1.0;
  for (const TransformKindCase& c : TransformCases()) {
    SCOPED_TRACE(c.name);
    TransformBlock block(c);
    for (const Field& f : c.fields)
      if (f.role == kD) {  // not of unit length
        double* d = block.At(f.offset);
        // Under the identity a unit direction would look the same whether or not it was
        // renormalised. With three times the length, the result has to shrink back to 1, which
        // proves that the step runs.
        d[0] *= 3.0, d[1] *= 3.0, d[2] *= 3.0;
      }
    // Taken after the directions were stretched, so that the comparison starts from what the
    // transform really gets.
    const std::vector<uint8_t> start(block.Bytes(), block.Bytes() + block.size());
    SubrecordNode node = block.Node();
    EXPECT_EQ(TransformSubrecord(&node, c.mode, 0, &one, &id), 0);
    ExpectMoved(c, start, block.Bytes(), id, 1.0, true, true);
  }
}

// Space placements (loc, loc2) move in mode 1 only and plane placements (dloc, dloc2) in mode 0
// only. In another mode the call still returns 0 and leaves the data as it was.
TEST_F(transformSubrecord, PlacementsFollowTheEntityMode) {
  Matrix4d shift;
  MatrixTranslate(Point3d{1.0, 2.0, 3.0}, 1, &shift);
  const double one = 1.0;
  struct Case {
    int32_t kind;
    int32_t mode;
    bool moves;
  } cases[] = {
      {kKindLoc, 1, true},    {kKindLoc, 0, false},   {kKindLoc, 2, false},  {kKindLoc, 3, false},
      {kKindDloc, 0, true},   {kKindDloc, 1, false},  {kKindDloc, 2, false}, {kKindDloc, 3, false},
      {kKindLoc2, 1, true},   {kKindLoc2, 0, false},  {kKindLoc2, 3, false}, {kKindDloc2, 0, true},
      {kKindDloc2, 1, false}, {kKindDloc2, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " in mode " + std::to_string(c.mode));
    // Six doubles hold the largest of the four kinds, loc2 with its two space points. Starting
    // from ones, the shift gives 2, 3 and 4, which are exact and can be compared with EXPECT_EQ.
    double data[6] = {1, 1, 1, 1, 1, 1};
    SubrecordNode node{static_cast<uint32_t>(c.kind), GetSubrecordKindSize(c.kind), data, nullptr};
    EXPECT_EQ(TransformSubrecord(&node, c.mode, 0, &one, &shift), 0);
    EXPECT_EQ(data[0], c.moves ? 2.0 : 1.0);
    EXPECT_EQ(data[1], c.moves ? 3.0 : 1.0);
    // Plane points keep no z; a loc's z moves by 3.
    if (c.kind == kKindLoc) {
      EXPECT_EQ(data[2], c.moves ? 4.0 : 1.0);
    } else if (c.kind == kKindDloc) {
      // This double lies behind the 16 bytes of a dloc, so a change here would mean a write past
      // the end of the node.
      EXPECT_EQ(data[2], 1.0);
    }
  }
}

TEST_F(transformSubrecord, NullArgumentsAndShortNodesChangeNothing) {
  PLine line{};
  line.s[0] = 1.0;
  Matrix4d shift;
  MatrixTranslate(Point3d{5.0, 0.0, 0.0}, 1, &shift);
  const double one = 1.0;
  SubrecordNode node{kKindPline, sizeof line, &line, nullptr};
  EXPECT_EQ(TransformSubrecord(nullptr, 1, 0, &one, &shift), 0);
  EXPECT_EQ(TransformSubrecord(&node, 1, 0, nullptr, &shift), 0);
  EXPECT_EQ(TransformSubrecord(&node, 1, 0, &one, nullptr), 0);
  // A pline needs 72 bytes, with its start at 24 and its end at 48. A node of 48 bytes has room
  // for the start alone, yet even that must stay: the size is judged before anything is written.
  SubrecordNode shortNode{kKindPline, 48, &line, nullptr};
  EXPECT_EQ(TransformSubrecord(&shortNode, 1, 0, &one, &shift), 0);
  EXPECT_EQ(line.s[0], 1.0);
  EXPECT_EQ(TransformSubrecord(&node, 1, 0, &one, &shift), 0);
  // The start goes from 1 to 6 and not further, so the valid call works and none of the refused
  // calls before it had moved the point.
  EXPECT_EQ(line.s[0], 6.0);
}

// Renormalising divides by the length, which is zero here. The exact comparisons with 0.0 would
// fail on NaN, so they show that the division is skipped.
TEST_F(transformSubrecord, DirectionCollapsingToZeroIsStoredAsZero) {
  Matrix4d flat = Diagonal(1.0, 1.0, 0.0);  // everything onto the XY plane
  const double one = 1.0;
  SCircle c{};
  c.x[0] = 1.0;
  c.z[2] = 1.0;  // maps to (0, 0, 0)
  c.r[0] = 5.0;
  SubrecordNode node{kKindScircle, sizeof c, &c, nullptr};
  EXPECT_EQ(TransformSubrecord(&node, 1, 0, &one, &flat), 0);
  EXPECT_EQ(c.z[0], 0.0);
  EXPECT_EQ(c.z[1], 0.0);
  EXPECT_EQ(c.z[2], 0.0);
  EXPECT_EQ(c.x[0], 1.0);
  EXPECT_EQ(c.r[0], 5.0);
}

TEST_F(transformSubrecord, Sline2UnderAUniformScaleDoublesBendRadiiAndKeepsWidths) {
  SLine2 b{};
  b.s[0].w = 3.0;
  b.s[1].w = 4.0;
  b.s[0].x[0] = b.s[1].x[0] = 1.0;
  b.s[0].z[1] = b.s[1].z[1] = 1.0;
  b.r[0] = 10.0;
  b.r[1] = 20.0;
  b.l[0] = 4;
  Matrix4d twice;
  MatrixScale(2.0, &twice);
  // The radii are compared exactly below, so the factor taken from a uniform scale of 2 must come
  // out as exactly 2.
  const double s = MatrixScaleFactor(twice);
  SubrecordNode node{kKindSline2, sizeof b, &b, nullptr};
  TransformSubrecord(&node, 1, 0, &s, &twice);
  EXPECT_EQ(b.r[0], 20.0);
  EXPECT_EQ(b.r[1], 40.0);
  EXPECT_EQ(b.s[0].w, 3.0);
  EXPECT_EQ(b.s[1].w, 4.0);
  EXPECT_EQ(b.l[0], 4);
}

// ---------------------------------------------------------------------------
// Vertex lists and grids.

TEST_F(transformSubrecord, PolylineDirectionVerticesTurnButDoNotMove) {
  // With a quarter turn and then a shift of 5 along X, the point (1, 0) goes to (0, 1) and on to
  // (5, 1), and (0, 1) goes to (-1, 0) and on to (4, 0). The direction (2, 0) turns to (0, 2) and
  // shrinks to (0, 1) without the shift.
  SPolylinePoint v[3] = {};
  v[0].x = 1.0;
  v[1].typ = 4;  // a direction
  v[1].x = 2.0;  // not of unit length
  v[2].y = 1.0;
  v[2].z = 7.0;
  v[2].sty = 0x0203;
  SPolyline pl{};
  pl.cnt = 3;
  // The vertices live outside the record, so the transform has to follow this pointer and change
  // the array in place.
  pl.p = v;
  Matrix4d m, t;
  MatrixRotateZ(-kPi / 2.0, &m);  // a quarter turn counter-clockwise
  MatrixMultiply(m, *MatrixTranslate(Point3d{5.0, 0.0, 0.0}, 1, &t), &m);
  const double one = 1.0;
  SubrecordNode node{kKindSpolyline, sizeof pl, &pl, nullptr};
  EXPECT_EQ(TransformSubrecord(&node, 1, 0, &one, &m), 0);
  EXPECT_NEAR(v[0].x, 5.0, 1e-9);
  EXPECT_NEAR(v[0].y, 1.0, 1e-9);
  EXPECT_NEAR(v[1].x, 0.0, 1e-9);
  EXPECT_NEAR(v[1].y, 1.0, 1e-9);  // turned and renormalised, never moved
  EXPECT_NEAR(v[2].x, 4.0, 1e-9);
  EXPECT_NEAR(v[2].y, 0.0, 1e-9);
  EXPECT_EQ(v[2].z, 7.0);
  EXPECT_EQ(v[2].sty, 0x0203);
  EXPECT_EQ(v[1].typ, 4);

  // No vertices: nothing is read, not even the array.
  for (int32_t count : {0, -3}) {
    // With a null array any access would crash, so getting through proves that the count is tested
    // first. A negative count is treated like zero and is not corrected.
    SPolyline empty{};
    empty.cnt = count;
    empty.p = nullptr;
    SubrecordNode none{kKindSpolyline, sizeof empty, &empty, nullptr};
    EXPECT_EQ(TransformSubrecord(&none, 1, 0, &one, &m), 0);
    EXPECT_EQ(empty.cnt, count);
  }
}

TEST_F(transformSubrecord, MeshMovesOnlyItsUsedGridPoints) {
  struct Case {
    // The third number is the count of points that should move. Counts above 8 are cut to the
    // grid, so 9 by 12 moves all 64 points, and a zero or negative count on either side moves
    // none.
    int32_t rows, columns, moved;
  } cases[] = {{2, 3, 6},  {0, 5, 0}, {-1, 8, 0}, {3, 0, 0},
               {8, 8, 64}, {1, 1, 1}, {9, 12, 64}};  // a damaged record stays inside the grid
  Matrix4d shift;
  MatrixTranslate(Point3d{1.0, 1.0, 1.0}, 1, &shift);
  const double one = 1.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
    // make_unique clears the mesh, so after a shift by 1 a moved point reads 1 and an unused one
    // 0.
    auto mesh = std::make_unique<SMesh>();
    mesh->c[0] = c.rows;
    mesh->c[1] = c.columns;
    SubrecordNode node{kKindSmesh, sizeof(SMesh), mesh.get(), nullptr};
    EXPECT_EQ(TransformSubrecord(&node, 1, 0, &one, &shift), 0);
    int moved = 0;
    for (int r = 0; r < 8; ++r)
      for (int col = 0; col < 8; ++col) {
        // The loops end at 8, so a row count of 9 simply makes every row count as used, matching
        // the limit expected of the transform.
        const bool inUse = r < c.rows && col < c.columns;
        const double want = inUse ? 1.0 : 0.0;
        EXPECT_EQ(mesh->p[r][col][0], want) << r << "," << col;
        EXPECT_EQ(mesh->p[r][col][2], want) << r << "," << col;
        moved += mesh->p[r][col][1] == 1.0;
      }
    EXPECT_EQ(moved, c.moved);
    // The limit applies to the walk alone; the stored counts must not be rewritten, not even when
    // they are out of range.
    EXPECT_EQ(mesh->c[0], c.rows);
    EXPECT_EQ(mesh->c[1], c.columns);
  }
}

// ---------------------------------------------------------------------------
// Texts.

PText TransformFlatText(double angle) {
  // The point lies at (1, 0, 0), so that both a turn about Z and a scale show in it, and the width
  // and height differ, so that swapping them would show.
  PText t{};
  t.p[0] = 1.0;
  t.angle_mode = 0;
  t.a = angle;
  t.w = 2.0;
  t.h = 3.0;
  return t;
}

TEST_F(transformSubrecord, FlatTextAnglesTurnOnlyOnRequest) {
  // Flag bit 1 asks for the angle to be turned, and bit 2 alone does not. The result is folded by
  // whole turns: 170 + 20 = 190 becomes -170. Under tilt the text direction has no part left in
  // the XY plane, so there is no angle to measure and 0 is expected.
  Matrix4d id, quarter, tilt, turn20;
  MatrixIdentity(&id);
  MatrixRotateZ(-kPi / 2.0, &quarter);  // +90 degrees about Z
  MatrixRotateY(kPi / 2.0, &tilt);      // the X axis onto the Z axis
  MatrixRotateZ(-20.0 * kPi / 180.0, &turn20);
  struct Case {
    const char* what;
    const Matrix4d* m;
    int32_t flags;
    double angle, want;
  } cases[] = {
      {"identity folds 270 into -90", &id, 1, 270.0, -90.0},
      {"identity without the flag keeps 270", &id, 0, 270.0, 270.0},
      {"a quarter turn turns 0 into 90", &quarter, 1, 0.0, 90.0},
      {"a quarter turn without the flag keeps 0", &quarter, 0, 0.0, 0.0},
      {"a quarter turn with the size flag only keeps 0", &quarter, 2, 0.0, 0.0},
      {"170 + 20 folds into -170", &turn20, 1, 170.0, -170.0},
      {"a direction mapped onto Z gives 0", &tilt, 1, 0.0, 0.0},
  };
  const double one = 1.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PText t = TransformFlatText(c.angle);
    SubrecordNode node{kKindPtext, sizeof t, &t, nullptr};
    EXPECT_EQ(TransformSubrecord(&node, 1, c.flags, &one, c.m), 0);
    EXPECT_NEAR(t.a, c.want, 1e-6);
  }

  // Without the flag the insertion point still moves.
  PText t = TransformFlatText(0.0);
  SubrecordNode node{kKindPtext, sizeof t, &t, nullptr};
  TransformSubrecord(&node, 1, 0, &one, &quarter);
  EXPECT_NEAR(t.p[0], 0.0, 1e-9);
  EXPECT_NEAR(t.p[1], 1.0, 1e-9);
  EXPECT_EQ(t.a, 0.0);
}

TEST_F(transformSubrecord, TextSizesFollowTheSizeMode) {
  Matrix4d twice;
  MatrixScale(2.0, &twice);
  const double s = 2.0;
  // Size mode 0 scales whatever the flags, modes 1 and 2 scale unless flag bit 2 is set, and modes
  // 3 and 7 never scale. All six sizes follow the same decision.
  struct Case {
    uint8_t sizeMode;
    int32_t flags;
    bool scaled;
  } cases[] = {
      {0, 0, true},  {0, 2, true},  {1, 0, true},  {1, 2, false}, {2, 0, true},
      {2, 2, false}, {3, 0, false}, {3, 2, false}, {7, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("size mode " + std::to_string(c.sizeMode) + " flags " + std::to_string(c.flags));
    PText t = TransformFlatText(0.0);
    t.size_mode = c.sizeMode;
    t.ow = 4.0, t.oh = 5.0, t.lr = 6.0, t.ud = 7.0;
    SubrecordNode node{kKindPtext, sizeof t, &t, nullptr};
    TransformSubrecord(&node, 1, c.flags, &s, &twice);
    const double k = c.scaled ? 2.0 : 1.0;
    EXPECT_EQ(t.w, 2.0 * k);
    EXPECT_EQ(t.h, 3.0 * k);
    EXPECT_EQ(t.ow, 4.0 * k);
    EXPECT_EQ(t.oh, 5.0 * k);
    EXPECT_EQ(t.lr, 6.0 * k);
    EXPECT_EQ(t.ud, 7.0 * k);
    EXPECT_EQ(t.p[0], 2.0);  // the insertion point always follows
  }
}

TEST_F(transformSubrecord, OrientedTextSizesFollowTheStretchOfTheirDirections) {
  // The unequal stretch makes the two groups of sizes differ: w, ow and lr follow the first
  // direction by 2, while h, oh and ud follow the second by 3. No single factor could give both.
  Matrix4d m = Diagonal(2.0, 3.0, 1.0);
  const double s = MatrixScaleFactor(m);
  PText t{};
  t.angle_mode = 2;
  // The stretch is the mapped length over the given length: 5 becomes 10, a ratio of 2, and 0.5
  // becomes 1.5, a ratio of 3. Both directions are then stored with unit length.
  t.xv[0] = 5.0;  // lengths of the given directions do not matter
  t.yv[1] = 0.5;
  t.w = 1.0, t.h = 1.0, t.ow = 2.0, t.oh = 2.0, t.lr = 3.0, t.ud = 3.0;
  t.a = 45.0;
  SubrecordNode node{kKindPtext, sizeof t, &t, nullptr};
  TransformSubrecord(&node, 1, 1, &s, &m);
  EXPECT_DOUBLE_EQ(t.w, 2.0);
  EXPECT_DOUBLE_EQ(t.ow, 4.0);
  EXPECT_DOUBLE_EQ(t.lr, 6.0);
  EXPECT_DOUBLE_EQ(t.h, 3.0);
  EXPECT_DOUBLE_EQ(t.oh, 6.0);
  EXPECT_DOUBLE_EQ(t.ud, 9.0);
  EXPECT_DOUBLE_EQ(t.xv[0], 1.0);
  EXPECT_DOUBLE_EQ(t.yv[1], 1.0);
  EXPECT_EQ(t.a, 45.0);  // only flat texts have their angle turned

  // Orientation 1: sizes by s, the first direction mapped, the second kept.
  PText one{};
  one.angle_mode = 1;
  one.xv[0] = 1.0;
  // This direction is deliberately not of unit length, so that turning it, or merely renormalising
  // it, would change the values checked below.
  one.yv[0] = 0.25;
  one.yv[1] = 0.25;
  one.w = 1.0, one.h = 1.0;
  Matrix4d quarter;
  MatrixRotateZ(-kPi / 2.0, &quarter);
  MatrixMultiply(quarter, Diagonal(2.0, 2.0, 2.0), &quarter);
  const double s2 = MatrixScaleFactor(quarter);
  SubrecordNode node1{kKindPtext, sizeof one, &one, nullptr};
  TransformSubrecord(&node1, 1, 0, &s2, &quarter);
  EXPECT_NEAR(one.xv[0], 0.0, 1e-9);
  EXPECT_NEAR(one.xv[1], 1.0, 1e-9);
  EXPECT_EQ(one.yv[0], 0.25);
  EXPECT_EQ(one.yv[1], 0.25);
  EXPECT_DOUBLE_EQ(one.w, 2.0);
  EXPECT_DOUBLE_EQ(one.h, 2.0);
}

// ---------------------------------------------------------------------------
// The linear part of a matrix on whole entities.

class transformLinear : public transformSubrecord {};

// EXPECT only records a failure and lets the function return, since ASSERT can't be used where a
// value is returned. The caller owns the entity through the smart pointer.
TransformEntityPtr TransformEntityWith(int32_t kind, const void* block) {
  TransformEntityPtr e(AllocEntity());
  EXPECT_EQ(AddSubrecords(e.get(), kind, {block}), 0);
  return e;
}

TEST_F(transformLinear, EveryKindScalesAxisByAxisAndLengthsByTheXStretch) {
  const Matrix4d m = Diagonal(2.0, 3.0, 4.0);
  // The reciprocals undo each axis. Unit directions come back as well: the first renormalising
  // changes just their length, and the second removes what is left of that factor.
  const Matrix4d inverse = Diagonal(0.5, 1.0 / 3.0, 0.25);
  for (const TransformKindCase& c : TransformCases()) {
    SCOPED_TRACE(c.name);
    TransformBlock block(c);
    TransformEntityPtr e = TransformEntityWith(c.kind, block.Bytes());
    // This pointer is used again after both calls, so the check also relies on the entity's data
    // being changed in place.
    auto* data = static_cast<uint8_t*>(e->firstSubrecord->data);
    const std::vector<uint8_t> start(data, data + block.size());
    EXPECT_EQ(TransformEntityLinear(e.get(), c.mode, &m), 0);
    // Lengths by 2 (the X stretch), the rise kept, no translation.
    ExpectMoved(c, start, data, m, 2.0, false, false);
    EXPECT_EQ(TransformEntityLinear(e.get(), c.mode, &inverse), 0);
    // Plane points are not skipped here as they are under the tilted matrix: a diagonal matrix
    // mixes no z into x and y, so nothing is lost on the way.
    for (const Field& f : c.fields)
      for (int i = 0; i < RoleBytes(f.role) / 8; ++i) {
        double was;
        std::memcpy(&was, &start[static_cast<size_t>(f.offset + 8 * i)], 8);
        EXPECT_NEAR(reinterpret_cast<double*>(data + f.offset)[i], was, 1e-9);
      }
  }
}

TEST_F(transformLinear, TranslationIsNeverApplied) {
  Matrix4d shift;
  // Apart from its translation this matrix is the identity, so any change in the line or the
  // placement could only come from the shift.
  MatrixTranslate(Point3d{7.0, 8.0, 9.0}, 1, &shift);
  PLine line{};
  line.s[0] = 1.0, line.e[2] = 2.0;
  TransformEntityPtr e = TransformEntityWith(kKindPline, &line);
  double loc[3] = {1.0, 2.0, 3.0};
  ASSERT_EQ(AddSubrecords(e.get(), kKindLoc, {loc}), 0);
  EXPECT_EQ(TransformEntityLinear(e.get(), 1, &shift), 0);
  PLine out{};
  ASSERT_EQ(GetSubrecord(e.get(), kKindPline, 1, &out), 0);
  EXPECT_EQ(out.s[0], 1.0);
  EXPECT_EQ(out.e[2], 2.0);
  double locOut[3];
  ASSERT_EQ(GetSubrecord(e.get(), kKindLoc, 1, locOut), 0);
  EXPECT_EQ(locOut[0], 1.0);
  EXPECT_EQ(locOut[2], 3.0);
}

TEST_F(transformLinear, ArcRadiiScaleAndTheRiseStays) {
  PArc arc{};
  // The rise 5 would read 10 if it were scaled along with the radii. The start and end angles 10
  // and 80 are measured in the arc's own axes and stay too.
  arc.r[0] = 5.0, arc.r[1] = 6.0, arc.a = 5.0, arc.s = 10.0, arc.e = 80.0;
  arc.x[0] = 1.0, arc.y[1] = 1.0;
  TransformEntityPtr e = TransformEntityWith(kKindParc, &arc);
  Matrix4d twice;
  MatrixScale(2.0, &twice);
  TransformEntityLinear(e.get(), 1, &twice);
  PArc out{};
  ASSERT_EQ(GetSubrecord(e.get(), kKindParc, 1, &out), 0);
  EXPECT_EQ(out.r[0], 10.0);
  EXPECT_EQ(out.r[1], 12.0);
  EXPECT_EQ(out.a, 5.0);
  EXPECT_EQ(out.s, 10.0);
  EXPECT_EQ(out.e, 80.0);
}

TEST_F(transformLinear, PlacementsFollowTheModeAndChildTextsKeepTheirAngle) {
  Matrix4d quarter;
  MatrixRotateZ(-kPi / 2.0, &quarter);
  // Only the low bits of the mode choose the placement: 1 | 0x10 acts like 1, and 2 | 0x30 turns
  // neither loc nor dloc. A placement that turns goes from (1, 0) to (0, 1).
  struct Case {
    int32_t mode;
    bool locTurns, dlocTurns;
  } cases[] = {{1, true, false}, {0, false, true}, {1 | 0x10, true, false}, {2 | 0x30, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    double loc[3] = {1.0, 0.0, 0.0}, dloc[2] = {1.0, 0.0};
    TransformEntityPtr e = TransformEntityWith(kKindLoc, loc);
    ASSERT_EQ(AddSubrecords(e.get(), kKindDloc, {dloc}), 0);
    TransformEntityLinear(e.get(), c.mode, &quarter);
    double locOut[3], dlocOut[2];
    GetSubrecord(e.get(), kKindLoc, 1, locOut);
    GetSubrecord(e.get(), kKindDloc, 1, dlocOut);
    EXPECT_NEAR(locOut[1], c.locTurns ? 1.0 : 0.0, 1e-9);
    EXPECT_NEAR(dlocOut[1], c.dlocTurns ? 1.0 : 0.0, 1e-9);
  }

  // A flat text at 120 degrees on the entity and one in the child chain of
  // its line: only the entity's own text turns (to 210, folded to -150).
  PText childText = TransformFlatText(120.0);
  TransformEntityPtr child(AllocEntity());
  ASSERT_EQ(AddSubrecords(child.get(), kKindPtext, {&childText}), 0);
  PLine line{};
  // The smart pointer must let go here, because the chain is handed to the owner's node below. If
  // both kept it, it would be freed twice.
  line.children = child.release();
  TransformEntityPtr owner(AllocEntity());
  // The node takes the chain over.
  ASSERT_EQ(AddSubrecords(owner.get(), kKindPline, {&line}, ChildCopy::kShare), 0);
  PText ownText = TransformFlatText(120.0);
  ASSERT_EQ(AddSubrecords(owner.get(), kKindPtext, {&ownText}), 0);
  EXPECT_EQ(TransformEntityLinear(owner.get(), 1 | 0x10, &quarter), 0);
  PText out{};
  ASSERT_EQ(GetSubrecord(owner.get(), kKindPtext, 1, &out), 0);
  EXPECT_NEAR(out.a, -150.0, 1e-6);
  // The text pointer in the fetched copy is released by hand, since PText is a plain record that
  // frees nothing itself. The chain's text further down is read in place and stays with the owner.
  DbFree(out.text);
  // The line was added first, so it is the first subrecord, and its block holds the chain that was
  // shared.
  Index* inChain = static_cast<PLine*>(owner->firstSubrecord->data)->children;
  ASSERT_NE(inChain, nullptr);
  const auto* chainText = static_cast<PText*>(inChain->firstSubrecord->data);
  // Compared exactly, because the angle must be left untouched and not computed anew.
  EXPECT_EQ(chainText->a, 120.0);
  EXPECT_NEAR(chainText->p[1], 1.0, 1e-9);  // but it turned with its owner
}

// A null entity and an entity without subrecords both count as nothing to do and give 0, the same
// result as a successful call.
TEST_F(transformLinear, NullEntityGivesZero) {
  Matrix4d id;
  MatrixIdentity(&id);
  EXPECT_EQ(TransformEntityLinear(nullptr, 1, &id), 0);
  TransformEntityPtr empty(AllocEntity());
  EXPECT_EQ(TransformEntityLinear(empty.get(), 1, &id), 0);
  EXPECT_EQ(TransformEntityLinear(empty.get(), 1, nullptr), 0);
}

}  // namespace
