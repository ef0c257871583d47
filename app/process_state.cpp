#include "app/process_state.h"

#include "app/document_list.h"
#include "tools/layer_reset.h"

void ResetProcessState() {
  ResetDocumentList();
  ResetToolsLayer();
}
