// Parametric parts: a template read with its dimensions taken from the
// expressions of its line, a part head in front of it, then turned, moved
// and oriented onto the figure (equipment) or the part's directions
// (mapped conveyance parts).
#include "convert/parametric_parts.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "convert/equipment_converter.h"
#include "convert/figure_services.h"
#include "convert/frame_math.h"
#include "convert/open_vamo2d.h"
#include "convert/standard_parts.h"
#include "convert_arch_elec/entity_kind.h"
#include "geometry/vector.h"
#include "handover/fpoint_points.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/part_tables.h"
#include "parts/table_files.h"
#include "parts/user_part_library.h"
#include "platform/jtext.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_lines.h"
#include "store/value_records.h"

namespace {

// Expressions grow when their letters become numbers; a text beyond these
// bounds is not evaluated (it counts as not evaluable), so that a damaged
// line cannot make the evaluator work without end.
constexpr size_t kMaxExpressionText = 65536;
// The depth is counted on the text after the letters have become numbers. Each replaced letter
// adds one pair of parentheses, closed at once, so it costs one level however many letters stand
// side by side.
constexpr int kMaxExpressionNesting = 200;

// Written into the head entity's variant field by CreateParametricPart, which marks the head as
// that of a parametric part.
constexpr int kParametricHeadVariant = 25;
// Passed both when the template is copied into a part and when the head is created, so body and
// head carry the same mode number. Change it for both together.
constexpr int kParametricModeNo = 5;
constexpr int kClass3dPart = 59;

// The one text for every reported failure of the equipment path, whether the letters, the
// template, the colour or the placing failed. The log therefore does not tell the cause.
const char* EquipmentFailureText() {
  return JpEn("機器・器具（パラメトリック部材）への変換に失敗しました。パラメータの値が不正です",
              "Failed to convert to parametric equipment figure. Parametric values are invalid.");
}

const char* ConveyanceFailureText() {
  return JpEn("パラメトリック部材（搬送部材）の作成に失敗しました",
              "There are parametric duct/pipe parts which could not be converted.");
}

// Replaces from left to right and steps past each inserted text, so a replacement that itself
// contains the searched text is not replaced again. An empty search text would match at every
// position and the loop would not end, hence the early return.
void ParametricPartsReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  size_t pos = 0;
  while ((pos = text->find(from, pos)) != std::string::npos) {
    text->replace(pos, from.size(), to);
    pos += to.size();
  }
}

// Looks for ASCII capitals, the form the parameter letters have. SubstituteParametricLetters uses
// it to stop early once no letter is left.
bool HasCapital(const std::string& text) {
  for (const char c : text)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}

// The three number forms of this file ("%f" in parentheses for a letter,
// "%lf" for a size, ",%.2lf" for a template value).
enum class NumberForm { Letter, Size, ListValue };

std::string FormatNumber(NumberForm form, double value) {
  char buffer[512];
  switch (form) {
    // The parentheses keep a negative value together as one operand: with A = -5, "10-A" becomes
    // "10-(-5.000000)" and not "10--5.000000".
    case NumberForm::Letter:
      std::snprintf(buffer, sizeof buffer, "(%f)", value);
      break;
    case NumberForm::Size:
      std::snprintf(buffer, sizeof buffer, "%lf", value);
      break;
    // The comma in front is the separator of the value list, so each value can simply be appended
    // to the name. 150 becomes ",150.00"; anything finer than two decimals is lost here.
    case NumberForm::ListValue:
      std::snprintf(buffer, sizeof buffer, ",%.2lf", value);
      break;
  }
  // The buffer holds the longest finite double: "%f" writes at most 309 digits before the point,
  // and with sign, point, six decimals and parentheses that is 319 characters.
  return buffer;
}

// The arithmetic value of an expression text, 0 when it does not evaluate
// or is beyond the bounds.
double EvaluateBounded(const std::string& text) {
  if (text.size() > kMaxExpressionText) return 0.0;
  int depth = 0;
  for (const char c : text) {
    // Only parentheses open at the same time count. "(1)+(2)+(3)" has depth 1, while 201 opening
    // ones in a row give 0 before the evaluator is called.
    if (c == '(' && ++depth > kMaxExpressionNesting) return 0.0;
    if (c == ')') --depth;
  }
  double value = 0.0;
  // The evaluator's output is dropped when it reports failure, so a half computed value cannot
  // leak into a size or an offset.
  if (!EvaluateMappingExpression(text, &value)) return 0.0;
  return value;
}

// Keeps empty fields, so positions stay true: "a,,b" gives three fields, a trailing comma gives a
// last empty one, and an empty line gives one empty field. Dropping empties would shift the later
// template values.
std::vector<std::string> ParametricPartsSplitCommas(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    if (comma == std::string::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
}

// The second entity of the chain when it is a 3D part, else null.
Index* SecondPartEntity(Index* chain) {
  // Looks at the second entity alone, because CreateParametricPart delivers the head first and the
  // body behind it. A chain of one entity gives null.
  if (!chain || !chain->next) return nullptr;
  return chain->next->classNo == kClass3dPart ? chain->next : nullptr;
}

// Reads the template of parametric number k with the value list in force.
// Null when it cannot be opened, is older than the store's first form, or
// does not read whole (a part made of half its values would be wrong).
Index* ReadParametricTemplate(int parametric, const std::string& valueList) {
  const std::string path = GetParametricTemplatePath(parametric);
  if (path.empty()) return nullptr;
  DbFile* file = OpenDbArchive(path.c_str(), 'r');
  if (!file) return nullptr;
  Index* entities = nullptr;
  DbStatus status = kStReadDbEntitiesNoFile;
  // The status starts as a failure, so a file that is too old skips the read and still goes
  // through the same closing and freeing below.
  if (GetDbFileVersion(file) >= 1) {
    // The value list and the parameter mode must both be set before the entities are read, since
    // the placeholders take their values during that read.
    ReadCommaValue(0, valueList.c_str());
    file->parameterMode = 1;
    status = ReadDbEntities(file, &entities);
    // The list is ours and dies with this call: the store must not keep it.
    ReadCommaValue(0, static_cast<const char*>(nullptr));
  }
  CloseDbFile(file);
  // A failed read may already have produced some entities, so the chain is freed here and the
  // caller gets null, not a partial template.
  if (status != 0) {
    FreeEntityChain(entities);
    return nullptr;
  }
  return entities;
}

// Adds t to both radii of both end circles of every cylinder of the entity.
void ThickenCylinders(Index* entity, double thickness) {
  // The first argument of NextSubrecordOfKind is 0 to start the walk and 1 to go on from the
  // cursor. The loop ends on a bad status or a null cursor.
  SubrecordNode* cursor = nullptr;
  for (DbStatus status = NextSubrecordOfKind(0, entity, kKindScircle2, &cursor); status == 0 && cursor;
       status = NextSubrecordOfKind(1, entity, kKindScircle2, &cursor)) {
    // A record shorter than the structure is skipped, because writing the radii through the cast
    // pointer would run past its data.
    if (!cursor->data || cursor->length < static_cast<int32_t>(sizeof(SCircle2))) continue;
    auto* cylinder = static_cast<SCircle2*>(cursor->data);
    for (SCircle& end : cylinder->s) {
      end.r[0] += thickness;
      end.r[1] += thickness;
    }
  }
}

void WriteLetterValues(const double values[kParametricLetterCount]) {
  for (int i = 0; i < kParametricLetterCount; ++i) MBarAddText("%c = %lf ", 'A' + i, values[i]);
  MBarAddText("\r\n--------------------------------------------------------\r\n");
}

}  // namespace

// ---- Free helpers ------------------------------------------------------------------------------

bool ReadParametricLines(std::vector<std::string>* lines) {
  // Emptied before the file is opened, so a failed open leaves no lines of an earlier read behind.
  lines->clear();
  TableFile file;
  if (!file.Open(kFolderPlateParts, kParametricLineFile)) return false;
  std::string line;
  while (lines->size() < kMaxParametricLines && file.ReadLine(line)) lines->push_back(line);
  return true;
}

// Works letter by letter on a copy of the expression. With A = 10 and B = 5, "A*2+B" becomes
// "(10.000000)*2+(5.000000)". The inserted numbers hold no capitals, so a value cannot be taken
// for a later letter.
std::string SubstituteParametricLetters(const std::string& expression, const double values[kParametricLetterCount]) {
  std::string text = expression;
  for (int i = 0; i < kParametricLetterCount; ++i) {
    if (i > 0 && !HasCapital(text)) break;
    ParametricPartsReplaceAll(&text, std::string(1, static_cast<char>('A' + i)),
                              FormatNumber(NumberForm::Letter, values[i]));
    if (text.size() > kMaxExpressionText) break;  // no longer evaluated anyway
  }
  return text;
}

std::string MakeParametricValueList(const std::string& name, const std::string& line,
                                    const double values[kParametricLetterCount]) {
  // The store skips the name up to the first comma: a comma inside the name
  // would shift every value.
  std::string list = name;
  for (char& c : list)
    if (c == ',') c = ' ';
  const std::vector<std::string> fields = ParametricPartsSplitCommas(line);
  // Field 0 is skipped, as the part name takes its place in the list. For the line "x,A+B,C/2"
  // with A = 100, B = 50 and C = 30, the list is the name followed by ",150.00,15.00".
  for (size_t i = 1; i < fields.size(); ++i) {
    // A field that does not evaluate still adds ",0.00". Leaving it out would give every later
    // placeholder the value of its neighbour.
    const double value = EvaluateBounded(SubstituteParametricLetters(fields[i], values));
    list += FormatNumber(NumberForm::ListValue, value);
  }
  return list;
}

int GetUserPartClass(const std::string& code) {
  // The prefix test comes first, so "UTMPBEN1" gives 2 and "UTMX" gives 1. The code "UTM" alone is
  // allowed too: comparing from position 3 then compares an empty rest and gives 1.
  if (code.compare(0, 3, "UTM") == 0) return code.compare(3, 4, "PBEN") == 0 ? 2 : 1;
  if (code == "PIPEUTMP") return 3;
  return 0;
}

std::string GetParametricTemplatePath(int parametric) {
  char name[64];
  // The number is padded to at least four digits: 12 gives "T0000012.tnp". A larger number simply
  // makes the name longer.
  std::snprintf(name, sizeof name, "T000%04d.tnp", parametric);
  return GetTableFilePath(kFolderPlateParts, name);
}

// ---- The converter's operations ------------------------------------------------------------------

bool EquipmentConverter::PrepareParametricEquipment(EquipmentAttribute* attribute, int layer, int color, int parametric,
                                                    const std::string& partName, int rotationMode,
                                                    const double angles[3], const std::string offsets[3],
                                                    const std::string parameters[26], Index** chain) {
  // Cleared before the attribute is checked, so the caller finds null and not a stale chain when
  // the call fails early.
  if (chain) *chain = nullptr;
  if (!attribute) return false;
  FPoint size;
  // The size point is filled in the order width, length, height, which is the order
  // ConvertParametricEquipment reads back. Swapping x and y here would turn the part's
  // proportions.
  RoundToDecimals(attribute->width, 2, 0, &size.x);
  RoundToDecimals(attribute->length, 2, 0, &size.y);
  RoundToDecimals(attribute->height, 2, 0, &size.z);
  return ConvertParametricEquipment(attribute, attribute->code, size, attribute->frame, layer, color, parametric,
                                    partName, rotationMode, angles, offsets, parameters, chain);
}

bool EquipmentConverter::ConvertParametricEquipment(EquipmentAttribute* attribute, const std::string& code,
                                                    const FPoint& size, const FPointArray& points, int layer, int color,
                                                    int parametric, const std::string& partName, int rotationMode,
                                                    const double angles[3], const std::string offsets[3],
                                                    const std::string parameters[26], Index** chain) {
  if (!chain) return false;
  *chain = nullptr;
  // The size point holds (W, L, H): L runs along the frame's X axis.
  double length = size.y, width = size.x, height = size.z;
  // Refused only when all three sizes are practically zero; a flat part with one real size goes
  // on. The test is made before scaling, and unlike the later failures it adds no message.
  if (std::fabs(length) <= 0.001 && std::fabs(width) <= 0.001 && std::fabs(height) <= 0.001) return false;
  double sx = 1.0, sy = 1.0, sz = 1.0;
  if (GetPointListScale(points, &sx, &sy, &sz)) {
    length *= sx;
    width *= sy;
    height *= sz;
  }
  const std::string lengthText = FormatNumber(NumberForm::Size, length);
  const std::string widthText = FormatNumber(NumberForm::Size, width);
  const std::string heightText = FormatNumber(NumberForm::Size, height);
  if (IsDebugMode())
    MBarAddText("%s : L = %s, W = %s, H = %s\r\n", code.c_str(), lengthText.c_str(), widthText.c_str(),
                heightText.c_str());

  // The replacements below change the texts, so they work on copies and the caller's arrays stay
  // as they are. A null array counts as empty texts.
  std::string texts[kParametricLetterCount];
  for (int i = 0; i < kParametricLetterCount; ++i) texts[i] = parameters ? parameters[i] : std::string();
  std::string offsetTexts[3];
  for (int i = 0; i < 3; ++i) offsetTexts[i] = offsets ? offsets[i] : std::string();
  for (std::string* text : {texts, offsetTexts}) {
    const int count = text == texts ? kParametricLetterCount : 3;
    for (int i = 0; i < count; ++i) {
      // The size markers are a backslash and a capital: with a length of 1200, "\L/2" becomes
      // "1200.000000/2". They must go before the letters are resolved, because L, W and H are
      // parameter letters as well. Offset texts get only this replacement, so they can use the
      // sizes but not the values of A to Z.
      ParametricPartsReplaceAll(&text[i], "\\L", lengthText);
      ParametricPartsReplaceAll(&text[i], "\\W", widthText);
      ParametricPartsReplaceAll(&text[i], "\\H", heightText);
    }
  }
  // A text that does not evaluate is 0 (not reported).
  const FPoint offset(EvaluateBounded(offsetTexts[0]), EvaluateBounded(offsetTexts[1]),
                      EvaluateBounded(offsetTexts[2]));

  double values[kParametricLetterCount] = {};
  if (!ResolveParameterLetters(texts, values)) {
    AddConversionMessage(EquipmentFailureText());
    return false;
  }
  if (IsDebugMode()) {
    MBarAddText("Offset(%lf, %lf, %lf)\r\n", offset.x, offset.y, offset.z);
    WriteLetterValues(values);
  }

  // The thickness of 0 leaves the cylinder radii as the template gives them; covers are a matter
  // of the conveyance path. From here on the chain belongs to this method, and each failure below
  // frees it.
  Index* part = CreateParametricPart(parametric, SjisToEucText(partName), values, layer, 0.0);
  if (!part) {
    AddConversionMessage(EquipmentFailureText());
    return false;
  }
  if (attribute) ApplyEquipmentColor(attribute, part);
  if (!PaintChainColor(color, part)) {
    FreeEntityChain(part);
    AddConversionMessage(EquipmentFailureText());
    return false;
  }
  const double a = angles ? angles[0] : 0.0, b = angles ? angles[1] : 0.0, c = angles ? angles[2] : 0.0;
  // A part left half placed or without its kind is not kept.
  bool placed =
      RotateEntityChain(part, rotationMode, -a, -b, -c) == kDbOk && MoveEntityChain(part, ToPoint(offset), 0) == kDbOk;
  // The offset has been applied while the part still lies in its own axes, so orienting the part
  // turns the offset with it. The move to the first point comes last, because orienting after it
  // would work on a part already away from the origin. Without points the part stays where the
  // offset put it.
  if (placed) {
    OrientChainToPointList(points, part);
    if (!points.empty()) placed = MoveEntityChain(part, ToPoint(points[0]), 0) == kDbOk;
  }
  // The name and code go on the 3D body behind the head, not on the head. A chain without such a
  // body is still accepted and simply carries no kind.
  if (placed && attribute) {
    if (Index* body = SecondPartEntity(part))
      placed = PackEntityKind(body, SjisToEucText(attribute->name).c_str(), SjisToEucText(attribute->code).c_str(), 2,
                              0, 0) == kDbOk;
  }
  if (!placed) {
    FreeEntityChain(part);
    AddConversionMessage(EquipmentFailureText());
    return false;
  }
  *chain = part;
  return true;
}

// Evaluates the line of the parametric number, reads the template with these values, copies it
// into one 3D part and puts a head in front. The result lies at the origin, unturned; both convert
// methods place it afterwards. Null means failure with everything freed, and the message is left
// to the caller.
Index* EquipmentConverter::CreateParametricPart(int parametric, const std::string& nameEuc, const double values[26],
                                                int layer, double thickness) {
  // The lines are read at first use and kept in the converter, so later changes to the file are
  // not seen by it. When nothing could be read, the next call tries again.
  if (m_parametricLines.empty()) ReadParametricLines(&m_parametricLines);
  // Parametric numbers count from 1 and the lines from 0: number 1 uses element 0, and with 50
  // lines number 51 is refused.
  if (parametric <= 0 || static_cast<size_t>(parametric) > m_parametricLines.size()) return nullptr;
  double letters[kParametricLetterCount] = {};
  for (int i = 0; values && i < kParametricLetterCount; ++i) letters[i] = values[i];
  const std::string valueList =
      MakeParametricValueList(nameEuc, m_parametricLines[static_cast<size_t>(parametric) - 1], letters);

  Index* entities = ReadParametricTemplate(parametric, valueList);
  if (!entities) return nullptr;
  Index* part = nullptr;
  const int status = CopyAs3DPart(9, entities, layer, kParametricModeNo, &part);
  // The template's entities are needed only for the copy, so they are freed before its result is
  // looked at, on success and failure alike.
  FreeEntityChain(entities);
  if (status != 0 || !part) {
    FreeEntityChain(part);
    return nullptr;
  }
  // Must run before the head is linked: the helper changes only the one entity it is given, and at
  // this point that is the body.
  if (thickness > 0.0) ThickenCylinders(part, thickness);

  // A part without its whole head (its name and type) is no part.
  Index* head = nullptr;
  if (CreatePartHeadText(Point3d{0.0, 0.0, 0.0}, 0, nameEuc.c_str(), layer, kParametricModeNo, &head) != 0 ||
      head == nullptr) {
    FreeEntityChain(part);
    return nullptr;
  }
  head->variant = kParametricHeadVariant;
  SetPartSpecTexts(0, parametric, head);
  // The type values start at zero, so whatever GetParametricPart does not fill in is stored as
  // zero.
  int32_t type[3] = {0, 0, 0};
  GetParametricPart(0, parametric, type);
  // Head and body are still two separate chains here, so a failure has to free both.
  if (AddSubrecords(head, kKindType, {type}) != kDbOk) {
    FreeEntityChain(head);
    FreeEntityChain(part);
    return nullptr;
  }
  LinkEntityChain(&part, head);
  return part;
}

// The conveyance twin of ConvertParametricEquipment: letters and offset arrive as finished
// numbers, so nothing is resolved here. It adds the cover thickness and, for user parts, a plane
// record.
bool EquipmentConverter::ConvertParametricPart(const ConveyancePartValues& part, int layer, int color, int parametric,
                                               const std::string& partName, int rotationMode, const double angles[3],
                                               const FPoint& offset, const double values[26], Index** chain) {
  if (!chain) return false;
  *chain = nullptr;
  const double a = angles ? angles[0] : 0.0, b = angles ? angles[1] : 0.0, c = angles ? angles[2] : 0.0;
  double letters[kParametricLetterCount] = {};
  for (int i = 0; values && i < kParametricLetterCount; ++i) letters[i] = values[i];
  if (IsDebugMode()) {
    MBarAddText("Offset( %g, %g, %g )\r\n", offset.x, offset.y, offset.z);
    for (int i = 0; i < 8; ++i) MBarAddText("%d = %g ", i + 1, part.figure.parameters[i]);
    MBarAddText("\r\n");
    WriteLetterValues(letters);
  }

  const int userClass = GetUserPartClass(part.figure.mainCode);
  // The cover counts for classes 1 and 3 with the flag set to exactly 1. A thickness of 25 then
  // turns a cylinder radius of 50 into 75; class 2 and ordinary parts keep their radii.
  const double thickness = (userClass == 1 || userClass == 3) && part.coverFlag == 1 ? part.coverThickness : 0.0;
  Index* made = CreateParametricPart(parametric, SjisToEucText(partName), letters, layer, thickness);
  if (!made) {
    AddConversionMessage(ConveyanceFailureText());
    return false;
  }
  if (!PaintChainColor(color, made)) {
    FreeEntityChain(made);
    AddConversionMessage(ConveyanceFailureText());
    return false;
  }
  // A part left half placed is not kept.
  bool placed =
      RotateEntityChain(made, rotationMode, -a, -b, -c) == kDbOk && MoveEntityChain(made, ToPoint(offset), 0) == kDbOk;
  // Same order as for equipment: turn, offset, orient, then move to the first point, so that the
  // offset follows the part's directions.
  if (placed) OrientChainToPartDirections(part.attribute, made);
  const FPointArray* points = part.attribute ? &part.attribute->points : nullptr;
  const FPoint p0 = points && !points->empty() ? (*points)[0] : FPoint();
  if (placed && points && !points->empty()) placed = MoveEntityChain(made, ToPoint(p0), 0) == kDbOk;
  if (!placed) {
    FreeEntityChain(made);
    AddConversionMessage(ConveyanceFailureText());
    return false;
  }

  if (userClass != 0) {
    // Three points that fix the part's plane for the user-part tools.
    Mat3Record frame{};
    // The default plane runs through p0 along X and Z. For p0 = (10, 20, 0) the rows are (10, 20,
    // 0), (11, 20, 0) and (10, 20, 1).
    FPoint second = p0 + FPoint(1.0, 0.0, 0.0);
    FPoint third = p0 + FPoint(0.0, 0.0, 1.0);
    if (userClass == 3 && points && points->size() >= 2) {
      second = (*points)[1];
      // Z up, unless the run itself is (nearly) vertical: then X.
      const FPoint run = (second - p0).ToUnitVector();
      // With a vertical run, p0, the second point and a point above p0 would lie on one line and
      // fix no plane. The bound 0.999 catches runs within about 2.6 degrees of vertical, upward or
      // downward.
      if (std::fabs(run.z) > 0.999 || run.Length() == 0.0) third = p0 + FPoint(1.0, 0.0, 0.0);
    }
    const FPoint rows[3] = {p0, second, third};
    for (int r = 0; r < 3; ++r) {
      frame.m[r][0] = rows[r].x;
      frame.m[r][1] = rows[r].y;
      frame.m[r][2] = rows[r].z;
    }
    // The part is already placed at this point, yet it is dropped when the record cannot be added,
    // so a user part is not handed out without its plane.
    if (AddSubrecords(made, kKindMat3, {&frame}) != kDbOk) {
      FreeEntityChain(made);
      AddConversionMessage(ConveyanceFailureText());
      return false;
    }
  }
  *chain = made;
  return true;
}

// Writes nothing outside debug mode. The sizes are numbered from 1 in the output, one more than
// their index.
void EquipmentConverter::DumpConveyanceAttribute(const ConveyancePartValues& part) {
  if (!IsDebugMode()) return;
  const MappingFigureValues& f = part.figure;
  MBarAddText("MainBziCode = %s\r\n", f.mainCode.c_str());
  MBarAddText("Parameter = 1:%g, 2:%g, 3:%g, 4:%g, 5:%g, 6:%g, 7:%g, 8:%g\r\n", f.parameters[0], f.parameters[1],
              f.parameters[2], f.parameters[3], f.parameters[4], f.parameters[5], f.parameters[6], f.parameters[7]);
  for (size_t i = 0; i < f.pipeSizes.size(); ++i)
    MBarAddText("PipeSize(%d) = %g\r\n", static_cast<int>(i + 1), f.pipeSizes[i]);
  for (size_t i = 0; i < f.ductSizes.size(); ++i)
    MBarAddText("DuctSize(%d) = W:%g, H:%g\r\n", static_cast<int>(i + 1), f.ductSizes[i].first, f.ductSizes[i].second);
  for (size_t i = 0; i < f.refrigerantSizes.size(); ++i)
    MBarAddText("ReibSize(%d) = G:%g, L:%g\r\n", static_cast<int>(i + 1), f.refrigerantSizes[i].first,
                f.refrigerantSizes[i].second);
  MBarAddText("---------------------------------------------\r\n");
}
