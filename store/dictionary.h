#pragma once
// The subrecord dictionary: for each subrecord kind 1..186 its name (the
// word after "C" in a store file), the size of its data in memory and the
// handler that writes, reads and remaps its values. Ids and names are part
// of the file format and never change.
//
// Size 1 marks a text kind: the data is a NUL-terminated text and a node's
// length is the text's length + 1. `ptext` and `spolyline` carry a variable
// tail (their text, their points) behind the fixed block.
//
// Kinds 166 and 186 were once both named "int" in files, so a kind-186
// subrecord came back as 166. Kind 186 is now written as "int186" and keeps
// its kind; "int" in a file (whichever kind wrote it) still reads as 166.
#include <cstdint>

#include "store/status.h"

struct DbFile;

// What a handler is asked to do.
enum SubrecordOp : int32_t {
  kSubrecordWrite = 0,  // file: the open store file; data: the subrecord's data
  kSubrecordRead = 1,   // file: the open store file; data: the receiving entity
  kSubrecordRemap = 2,  // file: none; data: the subrecord's data
};

using SubrecordHandler = DbStatus (*)(int32_t kind, int32_t op, DbFile* file, void* data);

struct SubrecordKindEntry {
  const char* name;  // lowercase letters, digits and '_', at most 11 characters
  int32_t id;
  int32_t size;
  SubrecordHandler handler;  // null until the kind's handler exists
};

constexpr int32_t kSubrecordKindCount = 186;

// Entry n holds kind n + 1; the last entry (null name, id 0, size 0, no
// handler) ends scans by name.
extern const SubrecordKindEntry SubrecordDictionary[kSubrecordKindCount + 1];

// The name of kind 1..186, null for any other kind.
const char* GetSubrecordKindName(int32_t kind);
// The size of kind 1..186 (1 for a text kind), 0 for any other kind.
int32_t GetSubrecordKindSize(int32_t kind);
// The handler of kind 1..186, null for any other kind or when it has none.
SubrecordHandler GetSubrecordHandler(int32_t kind);
// The first kind, in id order, whose name equals `name` exactly
// (case-sensitive, whole text); 0 when none does or `name` is null.
int32_t FindSubrecordKind(const char* name);

inline bool IsTextSubrecordKind(int32_t kind) { return GetSubrecordKindSize(kind) == 1; }

// Kind ids, named after the dictionary names.
enum SubrecordKind : int32_t {
  kKindSheetno = 1,
  kKindKntable = 2,
  kKindKanno = 3,
  kKindPitch = 4,
  kKindBuzaiindex = 5,
  kKindJktable = 6,
  kKindPage = 7,
  kKindType = 8,
  kKindKanidx = 9,
  kKindCalname = 10,
  kKindZflag = 11,
  kKindBidx = 12,
  kKindKsizehi = 13,
  kKindKidx = 14,
  kKindAtflg = 15,
  kKindEdakanidx = 16,
  kKindBziidx = 17,
  kKindCount = 18,
  kKindKazu = 19,
  kKindTalkan = 20,
  kKindTalbzi = 21,
  kKindCrosno = 22,
  kKindShinno = 23,
  kKindKabeno = 24,
  kKindAcbzi = 25,
  kKindAcflg = 26,
  kKindStbzi = 27,
  kKindAcdor = 28,
  kKindKsan = 29,
  kKindJktype = 30,
  kKindMkan = 31,
  kKindEkan = 32,
  kKindJoint = 33,
  kKindDuct = 34,
  kKindKtype = 35,
  kKindKouji = 36,
  kKindJsize = 37,
  kKindAcflg2 = 38,
  kKindBuzai = 39,
  kKindBzi = 40,
  kKindKigo = 41,
  kKindKfuka = 42,
  kKindHtani = 43,
  kKindKryuuryou = 44,
  kKindHryuuryou = 45,
  kKindKsethuzoku = 46,
  kKindDfuuryou = 47,
  kKindSphed = 48,
  kKindHbzino = 49,
  kKindFbzino = 50,
  kKindUpbzino = 51,
  kKindDnbzino = 52,
  kKindKbzino = 53,
  kKindKaku = 54,
  kKindMaru = 55,
  kKindFooting = 56,
  kKindKabe = 57,
  kKindHari = 58,
  kKindKohari = 59,
  kKindDorno = 60,
  kKindUphari = 61,
  kKindDnhari = 62,
  kKindSlant = 63,
  kKindDsonshithu = 64,
  kKindKsonshithu = 65,
  kKindGaku = 66,
  kKindDoor = 67,
  kKindTotalkan = 68,
  kKindTotaljoint = 69,
  kKindTotalben = 70,
  kKindTotalduct = 71,
  kKindTotalbzi = 72,
  kKindTotalkou = 73,
  kKindFl = 74,
  kKindTotalcam = 75,
  kKindSbzino = 76,
  kKindUpstno = 77,
  kKindDnstno = 78,
  kKindSteel = 79,
  kKindKaku2 = 80,
  kKindChgidx = 81,
  kKindKutidt = 82,
  kKindKai = 83,
  kKindAclay = 84,
  kKindPartnew = 85,
  kKindMat3 = 86,
  kKindMat4 = 87,
  kKindLoc = 88,
  kKindDloc = 89,
  kKindPloc = 90,
  kKindVec = 91,
  kKindDvec = 92,
  kKindPvec = 93,
  kKindColor = 94,
  kKindStyle = 95,
  kKindSize = 96,
  kKindRadius = 97,
  kKindAngle = 98,
  kKindString = 99,
  kKindName = 100,
  kKindFilename = 101,
  kKindModelno = 102,
  kKindDrawno = 103,
  kKindPartno = 104,
  kKindGroup = 105,
  kKindIndex = 106,
  kKindIndexcount = 107,
  kKindStartangle = 108,
  kKindEndangle = 109,
  kKindModecount = 110,
  kKindEntitycount = 111,
  kKindMode = 112,
  kKindModeno = 113,
  kKindEntitymask = 114,
  kKindLayermask = 115,
  kKindModelmask = 116,
  kKindDrawmask = 117,
  kKindReal = 118,
  kKindHeight = 119,
  kKindWidth = 120,
  kKindFilepointer = 121,
  kKindPpoint = 122,
  kKindPline = 123,
  kKindPcircle = 124,
  kKindParc = 125,
  kKindPtext = 126,
  kKindLayeratr = 127,
  kKindGrid = 128,
  kKindMeasuresize = 129,
  kKindGfirst = 130,
  kKindPpipe = 131,
  kKindPtube = 132,
  kKindPspline = 133,
  kKindDepth = 134,
  kKindSpiral = 135,
  kKindEntname = 136,
  kKindDeptharea = 137,
  kKindPclip = 138,
  kKindIno = 139,
  kKindScircle = 140,
  kKindSarc = 141,
  kKindSrectangle = 142,
  kKindSfan = 143,
  kKindSpolygon = 144,
  kKindSline2 = 145,
  kKindScircle2 = 146,
  kKindSarc2 = 147,
  kKindSrectangle2 = 148,
  kKindSfan2 = 149,
  kKindSpolygon2 = 150,
  kKindSball = 151,
  kKindSmesh = 152,
  kKindSrectcircle = 153,
  kKindSpolyline = 154,
  kKindLoc2 = 155,
  kKindDloc2 = 156,
  kKindSrectangle8 = 157,
  kKindTime = 158,
  kKindRaster = 159,
  kKindPellipse = 160,
  kKindPelliparc = 161,
  kKindSellipse = 162,
  kKindSelliparc = 163,
  kKindSellipse2 = 164,
  kKindVersion = 165,
  kKindInt = 166,
  kKindUint = 167,
  kKindNumber = 168,
  kKindFlag = 169,
  kKindSwitch = 170,
  kKindAccolor = 171,
  kKindNumbername = 172,
  kKindMeasurepnt = 173,
  kKindMeasurelink = 174,
  kKindMeasureap = 175,
  kKindTempcolor = 176,
  kKindTempstyle = 177,
  kKindHagoita = 178,
  kKindDispName = 179,
  kKindFiggroupno = 180,
  kKindT2dgroupno = 181,
  kKindVamoKind = 182,
  kKindVamoCode = 183,
  kKindBrep = 184,
  kKindLsun = 185,
  kKindInt186 = 186,
};
