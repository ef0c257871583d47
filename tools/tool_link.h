#pragma once
// The tool commands' side of the link with the 2D application: sending a
// hand-back text, whether a 2D application can receive one, and whether
// the program runs linked with one at all (its own end of the link is
// open). The real link is platform/hand_back.h; tests put their own in
// place with SetToolLink.
//
// UI thread only.
#include <functional>
#include <string>

struct ToolLink {
  // Sends the text to the target; true when the 2D application took it.
  std::function<bool(const std::string& target, const std::string& text)> send;
  // Whether a 2D application listens for hand-backs.
  std::function<bool()> canReceive;
  // Whether the program is linked with a 2D application.
  std::function<bool()> linked;
};

// Puts a link in place; an empty member stands for the real one.
void SetToolLink(ToolLink link);

bool ToolSend2D(const std::string& target, const std::string& text);
bool ToolCanSend2D();
bool ToolIsLinked();
