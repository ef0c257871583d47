/*
 * Keeps one request record for the process, built on first use, which the getter, setter and reset
 * all reach by reference.
 */
#include "convert/read_request.h"

namespace {
PendingReadRequest& Storage() {
  static PendingReadRequest request;
  return request;
}
}  // namespace

PendingReadRequest& GetPendingReadRequest() { return Storage(); }

void SetPendingReadRequest(const std::string& file, int mode, bool cancel) {
  PendingReadRequest& request = Storage();
  request.file = file;
  // A mode of 7, for example, is stored as kReadModeNew.
  request.mode = mode == kReadModeAdd || mode == kReadModeRep ? mode : kReadModeNew;
  request.cancel = cancel;
}

void ResetPendingReadRequest() { Storage() = PendingReadRequest(); }
