#include "convert/layer_reset.h"

#include "convert/middle_file.h"
#include "convert/part_mapping.h"
#include "convert/read_request.h"
#include "convert/read_summary.h"
#include "convert_arch_elec/layer_reset.h"

void ResetConvertLayer() {
  ResetMiddleFileReader();
  ResetPendingReadRequest();
  ResetBuzaiConvTable();
  ResetReadSummary();
  // Then the folders below, whose services the resets above may use.
  ResetConvertArchElecLayer();
}
