#pragma once
// The recent-file list of the File menu: up to 16 drawing paths, the most
// recent first, kept in the Smp2 settings store as "RecentFile1" (the most
// recent) .. "RecentFile16" (CP932 paths). The menu items of the list are
// the commands kRecentFileFirstCommand .. kRecentFileLastCommand.
//
// What the list needs of the main frame (its two menus, opening a drawing)
// goes through RecentFileHost; the defaults are those of a program without
// windows: nothing to change, and nothing opens.
#include <memory>
#include <string>
#include <vector>

class KeyedStore;

constexpr int kRecentFileFirstCommand = 57616;
constexpr int kRecentFileLastCommand = 57631;
constexpr int kRecentFileMaxEntries = kRecentFileLastCommand - kRecentFileFirstCommand + 1;  // 16

class RecentFileHost {
 public:
  virtual ~RecentFileHost() = default;
  // Removes the menu items of the command ids firstId..lastId from both
  // menus of the main frame (the one shown without a drawing and the one
  // shown with one); ids a menu lacks are passed over.
  virtual void RemoveRecentFileItems(int firstId, int lastId);
  // In both menus: gives the item of the command id the text (CP932) and
  // greys it out.
  virtual void SetDisabledItemText(int commandId, const char* text);
  // Opens the drawing as a new document; false when it could not be opened
  // (the opener has told the user why).
  virtual bool OpenDocumentFile(const std::string& path);
};

class RecentFileList {
 public:
  // A list of up to `capacity` entries (clipped to 0..16).
  explicit RecentFileList(int capacity);

  int Capacity() const { return capacity_; }
  int Size() const { return static_cast<int>(entries_.size()); }
  // The entry at the position (0 = the most recent); "" beyond the list.
  const std::string& Entry(int index) const;
  const std::vector<std::string>& Entries() const { return entries_; }

  // Puts the path first; an equal path already listed moves up, and the
  // oldest entry drops out when the list is full. An empty path is ignored.
  void Add(const std::string& path);
  // Removes the entry at the position (nothing beyond the list).
  void Remove(int index);

  // Reads "RecentFile1".."RecentFile<capacity>" (missing or empty keys are
  // passed over, an equal path counts once).
  void Load(const KeyedStore& store);
  // Writes the entries as "RecentFile1".."RecentFile<size>" and removes the
  // keys after them up to "RecentFile16".
  void Save(KeyedStore& store) const;

 private:
  int capacity_;
  std::vector<std::string> entries_;
};

// The list of the application. There is none until its length is set.
class RecentFiles {
 public:
  // The host and the store must outlive this object.
  RecentFiles(RecentFileHost& host, KeyedStore& store);
  ~RecentFiles();
  RecentFiles(const RecentFiles&) = delete;
  RecentFiles& operator=(const RecentFiles&) = delete;

  // A new length of the list. The count is limited to 16 as an unsigned
  // number, so that a negative count means the longest list. A list that
  // exists is written to the store, its menu items from position `count` on
  // are removed (with count 0 the first item stays as a greyed placeholder)
  // and it is dropped; then a list of the new length is read from the store
  // (with count 0 there is no list, and the store keeps the entries).
  void SetCount(int count);

  // A recent-file command: opens the entry id - 57616. A failed open drops
  // the entry. An id past the list's end does nothing and reports nothing.
  // False when the id is not a recent-file command.
  bool OnCommand(int commandId);

  // A drawing was opened or saved under the path.
  void Add(const std::string& path);

  // Writes the list to the store when one exists.
  void Save();

  // The list, null when there is none.
  const RecentFileList* List() const { return list_.get(); }

 private:
  RecentFileHost& host_;
  KeyedStore& store_;
  std::unique_ptr<RecentFileList> list_;
};
