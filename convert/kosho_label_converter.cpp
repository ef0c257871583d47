#include "convert/kosho_label_converter.h"

KoshoLabelConverter::KoshoLabelConverter(Database* db, int mode) : db_(db), mode_(mode) {}

KoshoLabelConverter::~KoshoLabelConverter() = default;

// No label conversion yet: nothing is made, so nothing was converted.
int KoshoLabelConverter::Convert(int /*layer*/, int /*modeNumber*/) {
  (void)db_;
  (void)mode_;
  return 0;
}
