// File handlers of the geometric primitive subrecords: each writes its
// block as value lines in the kind's fixed order, reads them back into a
// new subrecord, and hands a nested child chain the owner's identity when
// the store is renumbered.
//
// The order of a kind's lines is written down once, as a visit over the
// record that both the writer and the reader run, so that the two cannot
// drift apart. The dimension fields (coordinates, radii, widths) are
// visited with D: an R line, or the parameter placeholder while a part
// template is read (the file's parameterMode, sampled once per call).
//
// Two kinds carry values that the first file form left out: the y and z of
// the `smesh` grid points and the `pspline` tangents. They follow as extra
// R lines behind everything older readers know (behind the child chain
// when there is one), so those readers skip them and files without them
// read back with zeros.
#include <cstring>
#include <type_traits>

#include "store/db_file.h"
#include "store/primitive_io.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_lines.h"

namespace {

Index** ChildSlot(int32_t kind, void* block) {
  const int offset = ChildChainOffset(kind);
  return offset < 0 ? nullptr : reinterpret_cast<Index**>(static_cast<char*>(block) + offset);
}

// `data` is the RemapCall of a kSubrecordRemap call.
DbStatus RemapChildren(int32_t kind, void* data) {
  const auto* call = static_cast<RemapCall*>(data);
  if (Index** slot = call && call->data ? ChildSlot(kind, call->data) : nullptr)
    AdoptParentIdentity(*call->pass, *slot);
  return kDbOk;
}

struct NoExtra {
  template <class V, class Rec>
  void operator()(V&, Rec&) const {}
};
struct NoConversion {
  template <class Rec>
  void operator()(Rec&) const {}
};

// The common run of a primitive's handler. `visit` names the fields of the
// kind's lines in order; `extra` the values written behind everything else;
// `convert` what Read does to a record once all of it is read.
template <class Rec, class Visit, class Extra = NoExtra, class Convert = NoConversion>
DbStatus RunHandler(int32_t kind, int32_t op, DbFile* file, void* data, bool parameterForm, Visit visit,
                    Extra extra = {}, Convert convert = {}) {
  static_assert(std::is_trivially_copyable_v<Rec>);
  const int32_t dim = parameterForm ? DimensionCode(file) : kDbCodeR;
  const bool hasChain = ChildChainOffset(kind) >= 0;

  if (op == kSubrecordRemap) return RemapChildren(kind, data);

  if (op == kSubrecordWrite) {
    if (!data) return kDbOk;
    Rec r;
    std::memcpy(&r, data, sizeof r);
    ValueWriter writer(file, dim);
    visit(writer, r);
    if (Index** slot = ChildSlot(kind, &r); slot && *slot) {
      const DbStatus status = WriteChildChain(file, *slot);
      if (status != kDbOk) return status;
    }
    ValueWriter plain(file, kDbCodeR);
    extra(plain, r);
    return kDbOk;
  }

  if (op != kSubrecordRead) return kDbOk;
  Rec r{};
  ValueReader reader(file, dim);
  visit(reader, r);
  if (reader.status() != kDbOk) return reader.status();
  // Extra values straight behind the last line (nothing nested between):
  // the same buffer, so an end marker met before stays pending.
  extra(reader, r);
  if (reader.status() != kDbOk) return reader.status();

  Index* chain = nullptr;
  if (hasChain) {
    const bool nested = IsDbEndMarker(reader.line(), file) == 2;
    const DbStatus status = ReadChildChain(file, reader.line(), &chain);
    if (status != kDbOk) {
      FreeEntityChain(chain);
      return status;
    }
    // Behind a child chain: the extra values follow its closing line.
    if (nested) {
      ValueReader tail(file, kDbCodeR);
      extra(tail, r);
      if (tail.status() != kDbOk) {
        FreeEntityChain(chain);
        return tail.status();
      }
    }
    *ChildSlot(kind, &r) = chain;
  }
  convert(r);
  return AppendPrimitiveRecord(static_cast<Index*>(data), kind, &r, chain);
}

// ---------------------------------------------------------------------------
// Shared pieces of the field orders.

template <class V, class Rec>
void Head(V& v, Rec& r) {
  v.X(r.atr);
  v.X(r.col);
  v.X(r.sty);
}

template <class V>
void SolidTail(V& v, SolidHeader& h) {
  v.X(h.sur);
  v.X(h.histy);
  v.X(h.hasty);
  v.X(h.hat);
}

// The lines of a circle embedded in a pipe or a tube.
template <class V>
void EmbeddedCircle(V& v, PCircle& c) {
  Head(v, c);
  v.D(c.o);
  v.D(c.r);
  v.R(c.a);
  v.R(c.x);
  v.R(c.y);
}

// The section lines of a section pair: its header words and geometry.
template <class V>
void SectionCircle(V& v, SCircle& s) {
  Head(v, s.head);
  v.D(s.o);
  v.R(s.x);
  v.R(s.z);
  v.D(s.r);
}

template <class V>
void SectionHeaderWords(V& v, SolidHeader& h) {
  v.X(h.histy);
  v.X(h.hasty);
  v.X(h.hat);
}

}  // namespace

// ---------------------------------------------------------------------------

DbStatus AppendPrimitiveRecord(Index* entity, int32_t kind, const void* block, Index* chain) {
  // The node takes the chain just read over, whatever mode a caller's
  // copies use; a failed append leaves it here to be freed.
  const DbStatus status = AddSubrecords(entity, kind, {block}, ChildCopy::kShare);
  if (status != kDbOk) FreeEntityChain(chain);
  return status;
}

uint32_t ConvertOldMarkWord(uint32_t mea) {
  if (mea > 0x3FFFFFFFu) {
    const uint32_t old = mea >> 30;
    mea = (mea & 0x3E07FFFFu) | old << 19;
  }
  if (mea & 0x30000000u) {
    const uint32_t old = (mea >> 28) & 3u;
    mea = (mea & ~0x3007E000u) | old << 13;
  }
  return mea;
}

DbStatus PpointHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<PPoint>(kind, op, file, data, true, [](auto& v, PPoint& r) {
    Head(v, r);
    v.D(r.p);
    v.X(r.typ);
  });
}

DbStatus PlineHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<PLine>(
      kind, op, file, data, true,
      [](auto& v, PLine& r) {
        Head(v, r);
        v.D(r.s);
        v.D(r.e);
        v.X(r.mea);
        v.X(r.sur);
        v.X(r.histy);
      },
      NoExtra{}, [](PLine& r) { r.mea = ConvertOldMarkWord(r.mea); });
}

DbStatus PcircleHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<PCircle>(kind, op, file, data, true, [](auto& v, PCircle& r) {
    Head(v, r);
    v.D(r.o);
    v.D(r.r);
    v.R(r.a);
    v.R(r.x);
    v.R(r.y);
    v.X(r.sur);
    v.X(r.histy);
  });
}

// `parc` and `spiral`.
DbStatus ParcHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<PArc>(
      kind, op, file, data, true,
      [](auto& v, PArc& r) {
        Head(v, r);
        v.D(r.o);
        v.D(r.r);
        v.R(r.s);
        v.R(r.e);
        v.D(r.a);
        v.R(r.x);
        v.R(r.y);
        v.X(r.mea);
        v.X(r.sur);
        v.X(r.histy);
      },
      NoExtra{}, [](PArc& r) { r.mea = ConvertOldMarkWord(r.mea); });
}

DbStatus PellipseHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<PEllipse>(kind, op, file, data, true, [](auto& v, PEllipse& r) {
    Head(v, r);
    v.D(r.o);
    v.D(r.r);
    v.R(r.x);
    v.R(r.y);
    v.X(r.sur);
    v.X(r.histy);
  });
}

// The mark word of `pelliparc` has always been in the current form.
DbStatus PelliparcHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<PEllipArc>(kind, op, file, data, true, [](auto& v, PEllipArc& r) {
    Head(v, r);
    v.D(r.o);
    v.D(r.r);
    v.R(r.s);
    v.R(r.e);
    v.R(r.x);
    v.R(r.y);
    v.X(r.mea);
    v.X(r.sur);
    v.X(r.histy);
  });
}

DbStatus PpipeHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<PPipe>(kind, op, file, data, true, [](auto& v, PPipe& r) {
    Head(v, r);
    EmbeddedCircle(v, r.sta);
    EmbeddedCircle(v, r.end);
    v.X(r.sur);
  });
}

DbStatus PtubeHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<PTube>(kind, op, file, data, true, [](auto& v, PTube& r) {
    Head(v, r);
    Head(v, r.cen);
    v.D(r.cen.o);
    v.D(r.cen.r);
    v.R(r.cen.s);
    v.R(r.cen.e);
    v.R(r.cen.a);
    v.R(r.cen.x);
    v.R(r.cen.y);
    v.X(r.cen.mea);
    EmbeddedCircle(v, r.sta);
    EmbeddedCircle(v, r.end);
    v.X(r.sur);
  });
}

// No parameter form. The tangents follow `sur` as six extra lines.
DbStatus PsplineHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<PSpline>(
      kind, op, file, data, false,
      [](auto& v, PSpline& r) {
        Head(v, r);
        v.X(r.typ);
        v.X(r.cnt);
        for (auto& point : r.p) v.R(point);
        v.X(r.sur);
      },
      [](auto& v, PSpline& r) {
        v.R(r.iv);
        v.R(r.ov);
      });
}

// No parameter form.
DbStatus PclipHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<PClip>(kind, op, file, data, false, [](auto& v, PClip& r) {
    Head(v, r);
    v.R(r.min);
    v.R(r.max);
    v.R(r.x);
    v.R(r.y);
  });
}

// `scircle`, `srectangle` and `sellipse`.
DbStatus ScircleHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<SCircle>(kind, op, file, data, true, [](auto& v, SCircle& r) {
    SectionCircle(v, r);
    SolidTail(v, r.head);
  });
}

// `sarc` and `selliparc`.
DbStatus SarcHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<SArc>(kind, op, file, data, true, [](auto& v, SArc& r) {
    Head(v, r);
    v.D(r.o);
    v.R(r.x);
    v.R(r.z);
    v.D(r.r);
    v.R(r.s);
    v.R(r.e);
    v.X(r.sur);
    v.X(r.histy);
  });
}

DbStatus SfanHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<SFan>(kind, op, file, data, true, [](auto& v, SFan& r) {
    Head(v, r.head);
    v.D(r.o);
    v.R(r.x);
    v.R(r.z);
    v.D(r.r);
    v.R(r.s);
    v.R(r.e);
    SolidTail(v, r.head);
  });
}

DbStatus SpolygonHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<SPolygon>(kind, op, file, data, true, [](auto& v, SPolygon& r) {
    Head(v, r.head);
    v.D(r.o);
    v.R(r.x);
    v.R(r.z);
    v.D(r.r);
    v.I(r.n);
    SolidTail(v, r.head);
  });
}

DbStatus SballHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<SBall>(kind, op, file, data, true, [](auto& v, SBall& r) {
    Head(v, r.head);
    v.D(r.o);
    v.D(r.r);
    SolidTail(v, r.head);
  });
}

// The first file form keeps only the x of each grid point; the y and z of
// every point (row order, y then z) follow as extra lines. Rows and columns
// are clamped to the grid, since the geometry code indexes it by them.
DbStatus SmeshHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<SMesh>(
      kind, op, file, data, true,
      [](auto& v, SMesh& r) {
        Head(v, r.head);
        v.I(r.c[0]);
        v.I(r.c[1]);
        v.MeshX(r);
        SolidTail(v, r.head);
      },
      [](auto& v, SMesh& r) {
        for (auto& row : r.p)
          for (auto& point : row) {
            v.R(point[1]);
            v.R(point[2]);
          }
      },
      [](SMesh& r) {
        for (int32_t& count : r.c) count = count < 0 ? 0 : count > kSMeshGridSize ? kSMeshGridSize : count;
      });
}

DbStatus Sline2Handler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<SLine2>(kind, op, file, data, true, [](auto& v, SLine2& r) {
    Head(v, r.head);
    for (SLine2Section& s : r.s) {
      Head(v, s);
      v.D(s.o);
      v.R(s.x);
      v.R(s.z);
      v.D(s.w);
    }
    v.I(r.l[0]);
    v.I(r.l[1]);
    v.D(r.r);
    v.X(r.head.sur);
    v.X(r.s[0].sur);
    v.X(r.s[1].sur);
    v.X(r.head.histy);
    v.X(r.head.hasty);
    v.X(r.head.hat);
  });
}

// `scircle2` and `sellipse2`.
DbStatus Scircle2Handler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<SCircle2>(kind, op, file, data, true, [](auto& v, SCircle2& r) {
    Head(v, r.head);
    SectionCircle(v, r.s[0]);
    SectionCircle(v, r.s[1]);
    v.I(r.l);
    v.D(r.r);
    v.X(r.head.sur);
    v.X(r.s[0].head.sur);
    v.X(r.s[1].head.sur);
    SectionHeaderWords(v, r.s[0].head);
    SectionHeaderWords(v, r.s[1].head);
    SectionHeaderWords(v, r.head);
  });
}

DbStatus Spolygon2Handler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<SPolygon2>(kind, op, file, data, true, [](auto& v, SPolygon2& r) {
    Head(v, r.head);
    for (SPolygon& s : r.s) {
      Head(v, s.head);
      v.D(s.o);
      v.R(s.x);
      v.R(s.z);
      v.D(s.r);
      v.I(s.n);
    }
    v.I(r.l);
    v.D(r.r);
    v.X(r.head.sur);
    v.X(r.s[0].head.sur);
    v.X(r.s[1].head.sur);
    SectionHeaderWords(v, r.s[0].head);
    SectionHeaderWords(v, r.s[1].head);
    SectionHeaderWords(v, r.head);
  });
}

DbStatus SrectcircleHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<SRectCircle>(kind, op, file, data, true, [](auto& v, SRectCircle& r) {
    Head(v, r.head);
    SectionCircle(v, r.r);
    SectionCircle(v, r.c);
    v.X(r.head.sur);
    v.X(r.r.head.sur);
    v.X(r.c.head.sur);
    SectionHeaderWords(v, r.r.head);
    SectionHeaderWords(v, r.c.head);
    SectionHeaderWords(v, r.head);
  });
}

DbStatus Sarc2Handler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<SArc2>(kind, op, file, data, true, [](auto& v, SArc2& r) {
    Head(v, r.head);
    for (SArc& s : r.s) {
      Head(v, s);
      v.D(s.o);
      v.R(s.x);
      v.R(s.z);
      v.D(s.r);
      v.R(s.s);
      v.R(s.e);
    }
    v.I(r.l);
    v.D(r.r);
    v.X(r.head.sur);
    v.X(r.s[0].sur);
    v.X(r.s[1].sur);
    v.X(r.s[0].histy);
    v.X(r.s[1].histy);
    SectionHeaderWords(v, r.head);
  });
}

namespace {

// The lines of `srectangle2`; `v` (the corner directions of `srectangle8`)
// stand between the sections' surface words and their other header words.
template <class V>
void VisitSrectangle2(V& v, SRectangle2& r, double (*corners)[4][3]) {
  Head(v, r);
  for (SRectangle& s : r.s) SectionCircle(v, s);
  for (int32_t& l : r.l) v.I(l);
  v.D(r.r);
  for (uint32_t& sur : r.sur) v.X(sur);
  v.X(r.s[0].head.sur);
  v.X(r.s[1].head.sur);
  if (corners)
    for (int section = 0; section < 2; ++section)
      for (auto& corner : corners[section]) v.R(corner);
  SectionHeaderWords(v, r.s[0].head);
  SectionHeaderWords(v, r.s[1].head);
  v.X(r.histy);
  v.X(r.hasty);
  for (uint32_t& hat : r.hat) v.X(hat);
}

}  // namespace

DbStatus Srectangle2Handler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (kind == kKindSrectangle8) {
    return RunHandler<SRectangle8>(kind, op, file, data, true,
                                   [](auto& v, SRectangle8& r) { VisitSrectangle2(v, r.base, r.v); });
  }
  return RunHandler<SRectangle2>(kind, op, file, data, true,
                                 [](auto& v, SRectangle2& r) { VisitSrectangle2(v, r, nullptr); });
}

DbStatus Sfan2Handler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<SFan2>(kind, op, file, data, true, [](auto& v, SFan2& r) {
    Head(v, r);
    for (SFan& s : r.s) {
      Head(v, s.head);
      v.D(s.o);
      v.R(s.x);
      v.R(s.z);
      v.D(s.r);
      v.R(s.s);
      v.R(s.e);
    }
    v.I(r.l);
    v.D(r.r);
    for (uint32_t& sur : r.sur) v.X(sur);
    v.X(r.s[0].head.sur);
    v.X(r.s[1].head.sur);
    SectionHeaderWords(v, r.s[0].head);
    SectionHeaderWords(v, r.s[1].head);
    v.X(r.histy);
    v.X(r.hasty);
    for (uint32_t& hat : r.hat) v.X(hat);
  });
}

// The part-library writer calls this directly with kSubrecordWrite.
DbStatus BrepHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return RunHandler<Brep>(kind, op, file, data, true, [](auto& v, Brep& r) {
    Head(v, r);
    v.X(r.sur);
    v.X(r.histy);
    v.X(r.hasty);
    v.I(r.fileNo);
    for (auto& row : r.matSet) v.D(row);
    // The whole word decides: only exactly 1 means mirrored.
    uint32_t mirror = r.fMirror;
    v.X(mirror);
    r.fMirror = mirror == 1 ? 1 : 0;
    v.T(r.code, sizeof r.code);
  });
}

// ---------------------------------------------------------------------------
// `ptext`. The first file form told the size mode by two bits of the
// decoration flags and carried the text's x direction as a "fixed-size
// vector"; the decoration style and colour lived in the flags too. The
// current form adds their own lines behind `facename` and still writes
// the old ones, so both kinds of reader find what they know.

namespace {

// Bits 0-1 of the flags as written: 0 for size mode 0, 2 for size mode 3,
// 1 for any other size mode.
uint32_t PtextFileFlags(const PText& r) {
  const uint32_t sizeBits = r.size_mode == 0 ? 0u : r.size_mode == 3 ? 2u : 1u;
  return (r.dec.flags & ~3u) | sizeBits;
}

// Marks a field of the later lines that the file did not carry.
constexpr uint32_t kAbsentValue = 0xFFFFFFFFu;

}  // namespace

DbStatus PtextHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  const int32_t dim = DimensionCode(file);
  if (op == kSubrecordRemap) return RemapChildren(kind, data);

  if (op == kSubrecordWrite) {
    if (!data) return kDbOk;
    PText r;
    std::memcpy(&r, data, sizeof r);
    ValueWriter v(file, dim);
    Head(v, r);
    v.D(r.p);
    v.R(r.h);
    v.R(r.w);
    v.R(r.a);
    WriteDbValue(file, kDbCodeT, r.text);
    uint32_t flags = PtextFileFlags(r);
    v.X(flags);
    double fixedSize[3] = {0.0, 0.0, 0.0};
    if (r.size_mode == 3) {
      if (r.angle_mode == 1)
        std::memcpy(fixedSize, r.xv, sizeof fixedSize);
      else
        fixedSize[0] = 1.0;
    }
    v.R(fixedSize);
    v.R(r.ow);
    v.R(r.oh);
    v.R(r.lr);
    v.I(r.slope);
    v.I(r.thick);
    v.X(r.sur);
    v.X(r.histy);
    v.T(r.facename, sizeof r.facename);
    v.X(r.dec.col);
    v.X(r.dec.sty);
    v.X(r.dec.p);
    v.X(r.angle_mode);
    v.X(r.vector_flag);
    v.X(r.size_mode);
    v.R(r.xv);
    v.R(r.yv);
    v.R(r.ud);
    return r.children ? WriteChildChain(file, r.children) : kDbOk;
  }

  if (op != kSubrecordRead) return kDbOk;
  PText r{};
  char text[kDbMaxTextValue + 1] = "";
  ValueReader v(file, dim);
  Head(v, r);
  v.D(r.p);
  v.R(r.h);
  v.R(r.w);
  v.R(r.a);
  v.T(text, sizeof text);
  uint32_t flags = 0;
  v.X(flags);
  double fixedSize[3] = {0.0, 0.0, 0.0};
  v.R(fixedSize);
  v.R(r.ow);
  v.R(r.oh);
  v.R(r.lr);
  v.I(r.slope);
  v.I(r.thick);
  v.X(r.sur);
  v.X(r.histy);
  v.T(r.facename, sizeof r.facename);
  uint32_t decCol = kAbsentValue, decSty = kAbsentValue, decP = kAbsentValue;
  uint32_t angleMode = kAbsentValue, vectorFlag = kAbsentValue, sizeMode = kAbsentValue;
  v.X(decCol);
  v.X(decSty);
  v.X(decP);
  v.X(angleMode);
  v.X(vectorFlag);
  v.X(sizeMode);
  v.R(r.xv);
  v.R(r.yv);
  v.R(r.ud);
  if (v.status() != kDbOk) return v.status();

  Index* chain = nullptr;
  const DbStatus status = ReadChildChain(file, v.line(), &chain);
  if (status != kDbOk) {
    FreeEntityChain(chain);
    return status;
  }
  r.children = chain;

  r.dec.flags = flags;
  r.dec.col = static_cast<uint16_t>(decCol != kAbsentValue ? decCol : (flags >> 19) & 0xFFu);
  r.dec.sty = static_cast<uint16_t>(decSty != kAbsentValue ? decSty : (flags >> 3) & 0xFFFFu);
  r.dec.p = static_cast<uint8_t>(decP != kAbsentValue ? decP : (flags >> 27) & 3u);
  if (angleMode == kAbsentValue) {
    r.angle_mode = 0;
    r.vector_flag = 0;
    r.ud = r.oh;
  } else {
    r.angle_mode = static_cast<uint8_t>(angleMode);
    r.vector_flag = static_cast<uint8_t>(vectorFlag != kAbsentValue ? vectorFlag : 0);
  }
  if (sizeMode != kAbsentValue) {
    r.size_mode = static_cast<uint8_t>(sizeMode);
  } else if (flags & 2u) {
    r.angle_mode = 1;
    r.vector_flag = 1;
    r.size_mode = 3;
    std::memcpy(r.xv, fixedSize, sizeof r.xv);
  } else {
    r.size_mode = static_cast<uint8_t>(flags & 1u);
  }
  r.text = text;
  return AppendPrimitiveRecord(static_cast<Index*>(data), kind, &r, chain);
}

void InstallPrimitiveHandlers() {
  static const struct {
    int32_t kind;
    SubrecordHandler handler;
  } kHandlers[] = {
      {kKindPpoint, PpointHandler},
      {kKindPline, PlineHandler},
      {kKindPcircle, PcircleHandler},
      {kKindParc, ParcHandler},
      {kKindPtext, PtextHandler},
      {kKindPpipe, PpipeHandler},
      {kKindPtube, PtubeHandler},
      {kKindPspline, PsplineHandler},
      {kKindSpiral, ParcHandler},
      {kKindPclip, PclipHandler},
      {kKindScircle, ScircleHandler},
      {kKindSarc, SarcHandler},
      {kKindSrectangle, ScircleHandler},
      {kKindSfan, SfanHandler},
      {kKindSpolygon, SpolygonHandler},
      {kKindSline2, Sline2Handler},
      {kKindScircle2, Scircle2Handler},
      {kKindSarc2, Sarc2Handler},
      {kKindSrectangle2, Srectangle2Handler},
      {kKindSfan2, Sfan2Handler},
      {kKindSpolygon2, Spolygon2Handler},
      {kKindSball, SballHandler},
      {kKindSmesh, SmeshHandler},
      {kKindSrectcircle, SrectcircleHandler},
      {kKindSpolyline, SpolylineHandler},
      {kKindSrectangle8, Srectangle2Handler},
      {kKindPellipse, PellipseHandler},
      {kKindPelliparc, PelliparcHandler},
      {kKindSellipse, ScircleHandler},
      {kKindSelliparc, SarcHandler},
      {kKindSellipse2, Scircle2Handler},
      {kKindBrep, BrepHandler},
  };
  for (const auto& entry : kHandlers) SetSubrecordHandler(entry.kind, entry.handler);
}
