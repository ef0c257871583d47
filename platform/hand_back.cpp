/*
 * Sends texts to the 2D side's link socket and manages the files handed over with them.
 * WriteHandBackFile fills a temporary file, syncs and renames it, and only then enters the final
 * path in the set held by Files(). Both removal functions work from that set alone, and its
 * destructor unlinks what is left at normal exit.
 */
#include "platform/hand_back.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "platform/shared_process_data.h"

namespace {

// The files written and not yet removed; the destructor runs at exit.
class HandBackFiles {
 public:
  ~HandBackFiles() { RemoveAll(); }
  void Add(const std::string& path) { m_paths.insert(path); }
  bool Remove(const std::string& path) {
    // Erasing first doubles as the ownership test: a path that is not in the set is never
    // unlinked.
    if (m_paths.erase(path) == 0) return false;
    ::unlink(path.c_str());
    return true;
  }
  void RemoveAll() {
    for (const std::string& path : m_paths) ::unlink(path.c_str());
    m_paths.clear();
  }

 private:
  std::set<std::string> m_paths;
};

HandBackFiles& Files() {
  static HandBackFiles files;
  return files;
}

bool WriteAllBytes(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // A signal arrived before any byte was written; the same position is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string HandBackFolder() { return LinkFolder(LinkSide::k3D) + "/handback"; }

bool DataSend2D(const char* target, const char* text) {
  LinkMessage message{target ? target : "", text ? text : ""};
  std::string answer;
  return SendLinkRequest(LinkSocketPath(LinkSide::k2D), message, &answer, kLinkAnswerTimeoutMs);
}

// Connects and closes at once, without sending a message.
bool IsOKDataSend2D() {
  const int fd = ConnectToLink(LinkSocketPath(LinkSide::k2D));
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool WriteHandBackFile(const std::string& bytes, std::string* path) {
  path->clear();
  // The link folder comes first because the hand-back folder lies inside it.
  if (!PrepareLinkFolder(LinkFolder(LinkSide::k3D)) || !PrepareLinkFolder(HandBackFolder())) return false;
  std::string work = HandBackFolder() + "/hb-XXXXXX";
  // mkstemp overwrites the X characters in place, so it needs a writable, zero-terminated copy.
  std::vector<char> name(work.begin(), work.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  work.assign(name.data());
  const bool written = WriteAllBytes(fd, bytes) && ::fsync(fd) == 0;
  // Kept apart from the write test so that the descriptor is closed even when writing failed.
  const bool closed = ::close(fd) == 0;
  // The unique work name with ".txt" is free too: nobody else writes here.
  const std::string final = work + ".txt";
  if (!written || !closed || ::rename(work.c_str(), final.c_str()) != 0) {
    ::unlink(work.c_str());
    return false;
  }
  Files().Add(final);
  *path = final;
  return true;
}

void RemoveHandBackFile(const std::string& path) { Files().Remove(path); }

void RemoveAllHandBackFiles() { Files().RemoveAll(); }
