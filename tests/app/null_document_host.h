#pragma once
// A document host that asks nothing of the windows: no dialogs, no titles,
// no recent files.
#include <string>

#include "app/naro_doc.h"

class NullDocumentHost : public DocumentHost {
 public:
  void EnableMainWindow(bool) override {}
  std::string CommandName(int) override { return std::string(); }
  bool RunSaveDialog(const std::string&, const std::string&, std::string*) override { return false; }
  void AddToRecentFiles(const std::string&) override {}
  void TitleChanged(CNARODoc&) override {}
};
