#include "tools/tool_link.h"

#include <utility>

#include "platform/hand_back.h"
#include "platform/shared_process_data.h"

namespace {
ToolLink& ToolLinkInPlace() {
  static ToolLink link;
  return link;
}
}  // namespace

void SetToolLink(ToolLink link) { ToolLinkInPlace() = std::move(link); }

bool ToolSend2D(const std::string& target, const std::string& text) {
  const ToolLink& link = ToolLinkInPlace();
  return link.send ? link.send(target, text) : DataSend2D(target.c_str(), text.c_str());
}

bool ToolCanSend2D() {
  const ToolLink& link = ToolLinkInPlace();
  return link.canReceive ? link.canReceive() : IsOKDataSend2D();
}

bool ToolIsLinked() {
  const ToolLink& link = ToolLinkInPlace();
  // The program's own end of the link is open once its main window was
  // published to the 2D application.
  return link.linked ? link.linked() : PublishedLinkSocket() >= 0;
}
