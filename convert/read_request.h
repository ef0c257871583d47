#pragma once
// The last request of the 2D application to read a drawing: which start-up
// information file, in which mode, whether it was cancelled, and the
// drawing of a part move whose answer is still awaited. One record for the
// process; the shell sets it when a request arrives, the read command
// (convert/read_command.h) reads it and empties the part-move drawing after
// a replacing read.
//
// UI thread only.
#include <string>

// Read modes of a request.
constexpr int kReadModeNew = 0;  // a new document was opened for the request
constexpr int kReadModeAdd = 1;  // figures are added to an open document
constexpr int kReadModeRep = 2;  // figures of an open document are replaced

struct PendingReadRequest {
  // Full path (CP932) of the start-up information file; empty when a view
  // started the read command without a request.
  std::string file;
  int mode = kReadModeNew;  // kReadMode...
  bool cancel = false;      // the request text carried ",CANCEL"
  // Set by the part-move command while the 2D application's answer is
  // awaited; a replacing read empties it.
  std::string partMoveDrawing;
};

// The process-wide record.
PendingReadRequest& GetPendingReadRequest();

// Records a request: file, mode (a value outside 0..2 is taken as NEW) and
// cancel flag; the part-move drawing is left as it is.
void SetPendingReadRequest(const std::string& file, int mode, bool cancel);

// Empties the record (process reset).
void ResetPendingReadRequest();
