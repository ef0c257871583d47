#include "convert/kosho_label_converter.h"

#include "document/label_conversion.h"

KoshoLabelConverter::KoshoLabelConverter(Database* db, int mode) : db_(db), mode_(mode) {}

KoshoLabelConverter::~KoshoLabelConverter() = default;

// No label conversion yet: nothing is made, so nothing was converted.
int KoshoLabelConverter::Convert(int /*layer*/, int /*modeNumber*/) {
  (void)db_;
  (void)mode_;
  return 0;
}

namespace {

int ConvertLabels(Database* db, int mode, int layer, int modeNumber) {
  KoshoLabelConverter converter(db, mode);
  return converter.Convert(layer, modeNumber);
}

}  // namespace

void InstallLabelConverter() { SetLabelConverter(ConvertLabels); }
