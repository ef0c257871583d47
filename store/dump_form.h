#pragma once
// The line forms of the dump store file (generation 0); shared by its
// reader's source files, not for other parts.
#include <cstddef>
#include <cstdint>

// A type or kind name longer than this names nothing that exists.
constexpr size_t kDumpNameSize = 128;

// The fields of an entity line "entity mode=%u modeno=%u del=%u no=%u
// layer=%d type=<name> [stat=%x]".
struct DumpEntityLine {
  uint32_t mode;
  uint32_t modeno;
  uint32_t del;
  uint32_t no;
  int32_t layer;
  char type[kDumpNameSize];  // empty when the name does not fit
  uint32_t stat;             // 0 when the line has none
};

// True when the line matches at least up to the type name.
bool ParseDumpEntityLine(const char* line, DumpEntityLine* fields);

// A whitespace-delimited word, as the scan conversion %s takes it: leading
// whitespace skipped, the word copied into `word` (at most size - 1 bytes).
// A longer word is passed over whole and leaves `word` empty. Returns the
// position after the word, or null when no word follows.
const char* TakeDumpWord(const char* text, char* word, size_t size);
