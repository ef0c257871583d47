// The LZHUF unpacker on any code: the first four bytes are the announced
// plain length (most significant first, as in the container), the rest the
// code. Lines and blocks are taken in turn until the text ends or the code
// shows damaged; the unpacker must never read or write outside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "store/lzhuf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint32_t announced = (uint32_t{data[0]} << 24) | (uint32_t{data[1]} << 16) | (uint32_t{data[2]} << 8) | data[3];
  // The size of the first buffer varies with the fifth byte, so that a line
  // longer than the buffer comes in pieces.
  const int lineSize = 2 + data[4] % 200;
  FILE* code = fmemopen(const_cast<uint8_t*>(data + 5), size - 5, "rb");
  if (!code && size > 5) return 0;
  if (!code) code = tmpfile();
  if (!code) return 0;
  LzhufState state{};
  state.plainLength = announced;
  std::vector<char> line(static_cast<size_t>(lineSize));
  std::vector<char> block(1000);
  uint64_t delivered = 0;
  for (int turn = 0; delivered <= announced; ++turn) {
    const int n = turn % 2 == 0 ? UnpackDbLine(line.data(), lineSize, &state, code)
                                : UnpackDbBlock(block.data(), static_cast<int>(block.size()), &state, code);
    if (n <= 0) break;
    delivered += static_cast<uint64_t>(n);
  }
  if (delivered > announced) __builtin_trap();  // more than the text holds
  fclose(code);
  return 0;
}
