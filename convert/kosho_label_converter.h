#pragma once
// The label converter: after a drawing has been read (and when a document
// is remade) it gives the 3D model its labels, text entities beside the
// routes and the labelled parts, linked to their 2D elements.
//
// The conversion itself is not written yet: a converter makes no labels,
// so Convert always answers 0 and the drawing is left as it was.
class Database;

class KoshoLabelConverter {
 public:
  // `mode`: 0 after a drawing was read, 1 when the document is remade.
  KoshoLabelConverter(Database* db, int mode);
  ~KoshoLabelConverter();
  KoshoLabelConverter(const KoshoLabelConverter&) = delete;
  KoshoLabelConverter& operator=(const KoshoLabelConverter&) = delete;

  // Labels the drawing's routes and parts on `layer` with the mode number;
  // 1 when at least one label was made, else 0. Until the conversion is
  // written it makes none: 0.
  int Convert(int layer, int modeNumber);

 private:
  Database* db_;
  int mode_;
};

// Makes this converter the one every drawing's label conversion step runs
// (document/label_conversion.h).
void InstallLabelConverter();
