#include "app/recent_files.h"

#include <algorithm>

#include "platform/settings.h"
#include "platform/text.h"

namespace {

std::string EntryKey(int position) { return "RecentFile" + std::to_string(position + 1); }

const std::string kNoEntry;

}  // namespace

void RecentFileHost::RemoveRecentFileItems(int, int) {}
void RecentFileHost::SetDisabledItemText(int, const char*) {}
bool RecentFileHost::OpenDocumentFile(const std::string&) { return false; }

RecentFileList::RecentFileList(int capacity) : capacity_(std::clamp(capacity, 0, kRecentFileMaxEntries)) {}

const std::string& RecentFileList::Entry(int index) const {
  if (index < 0 || index >= Size()) return kNoEntry;
  return entries_[static_cast<size_t>(index)];
}

void RecentFileList::Add(const std::string& path) {
  if (path.empty() || capacity_ == 0) return;
  auto found = std::find(entries_.begin(), entries_.end(), path);
  if (found != entries_.end()) entries_.erase(found);
  entries_.insert(entries_.begin(), path);
  if (Size() > capacity_) entries_.resize(static_cast<size_t>(capacity_));
}

void RecentFileList::Remove(int index) {
  if (index < 0 || index >= Size()) return;
  entries_.erase(entries_.begin() + index);
}

void RecentFileList::Load(const KeyedStore& store) {
  entries_.clear();
  for (int i = 0; i < capacity_; ++i) {
    std::string path;
    if (!store.GetString(EntryKey(i).c_str(), path) || path.empty()) continue;
    if (std::find(entries_.begin(), entries_.end(), path) == entries_.end()) entries_.push_back(path);
  }
}

void RecentFileList::Save(KeyedStore& store) const {
  for (int i = 0; i < kRecentFileMaxEntries; ++i) {
    if (i < Size())
      store.SetString(EntryKey(i).c_str(), entries_[static_cast<size_t>(i)].c_str());
    else
      store.Remove(EntryKey(i).c_str());
  }
}

RecentFiles::RecentFiles(RecentFileHost& host, KeyedStore& store) : host_(host), store_(store) {}
RecentFiles::~RecentFiles() = default;

void RecentFiles::SetCount(int count) {
  // Unsigned, so that -1 asks for the longest list rather than none.
  if (static_cast<unsigned>(count) > static_cast<unsigned>(kRecentFileMaxEntries)) count = kRecentFileMaxEntries;
  if (list_) {
    list_->Save(store_);
    if (count == 0) {
      // The menu keeps one greyed item, so that the place of the list shows.
      host_.RemoveRecentFileItems(kRecentFileFirstCommand + 1, kRecentFileLastCommand);
      host_.SetDisabledItemText(kRecentFileFirstCommand, Jp("最近使ったファイル"));
    } else if (kRecentFileFirstCommand + count <= kRecentFileLastCommand) {
      host_.RemoveRecentFileItems(kRecentFileFirstCommand + count, kRecentFileLastCommand);
    }
    list_.reset();
  }
  // A length of 0 is no list at all: the entries stay in the store for a
  // later, longer list.
  if (count == 0) return;
  list_ = std::make_unique<RecentFileList>(count);
  list_->Load(store_);
}

bool RecentFiles::OnCommand(int commandId) {
  if (commandId < kRecentFileFirstCommand || commandId > kRecentFileLastCommand) return false;
  const int index = commandId - kRecentFileFirstCommand;
  // A menu that still shows an item the list no longer has must not end
  // the program: such an id does nothing.
  if (!list_ || index >= list_->Size()) return true;
  const std::string path = list_->Entry(index);
  if (!host_.OpenDocumentFile(path)) list_->Remove(index);
  return true;
}

void RecentFiles::Add(const std::string& path) {
  if (list_) list_->Add(path);
}

void RecentFiles::Save() {
  if (list_) list_->Save(store_);
}
