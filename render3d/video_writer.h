#pragma once
// AVI video files of the 3D window: the process-wide video settings (the
// core library's RenderVideoFileProperty) and the encoder that writes one
// file through FFmpeg's libraries (libavformat's AVI muxer, MJPEG or MPEG-4
// video). No window and no GPU here: the 3D window hands in its pictures.
//
// UI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A compressor the user can choose: its FFmpeg encoder name and the name
// shown in the settings.
struct VideoCompressorInfo {
  std::string encoder;  // "mjpeg", "mpeg4"
  std::string name;
};

class RenderVideoFileProperty {
 public:
  // Some window is writing a video file; only one at a time.
  static bool s_bInAVI;
  // The target chosen last, and the file written instead while the target
  // is being recorded (it takes the target's name after a clean close).
  static std::string s_strFilePath;
  static std::string s_strTempFilePath;
  // Target folder and name (without ".avi") when no path was chosen.
  static std::string s_strDefFolder;
  static std::string s_strDefFileName;
  // 1: every recording asks for its file.
  static int s_nDefFileNameSetMode;
  // The compressors (MJPEG and MPEG-4 by default) and the chosen one.
  static std::vector<VideoCompressorInfo> s_pCompressor_info;
  static int s_selected_compressor;
  // Frame interval of the video (ms).
  static int s_nFrame_msec;
  // The text of the last video error; empty: none.
  static std::string s_strErrMessage;

  // The chosen compressor's encoder name (empty when the choice is outside
  // the list).
  static std::string SelectedEncoder();
  // True when the chosen compressor can encode (its encoder exists).
  static bool CanOpenCompressor();
  // The settings as at start.
  static void Reset();
};

// One AVI file being written. Frames are RGBA pictures (rows top first)
// of any size: each is scaled to the video's frame size.
class VideoFileWriter {
 public:
  VideoFileWriter();
  ~VideoFileWriter();  // an open file is closed and removed (not finished)
  VideoFileWriter(const VideoFileWriter&) = delete;
  VideoFileWriter& operator=(const VideoFileWriter&) = delete;

  // Opens `path` (native or program path) for a video of width x height
  // (rounded down to even sizes) with one frame every `frameMs` ms through
  // the named encoder. False with `error` set when it cannot.
  bool Open(const std::string& path, int width, int height, int frameMs, const std::string& encoder,
            std::string* error);
  bool IsOpen() const;
  int FrameWidth() const;
  int FrameHeight() const;
  // Frames appended so far.
  int64_t FrameCount() const;
  // Appends one frame; false with `error` set when encoding or writing
  // failed.
  bool WriteFrame(const std::vector<uint8_t>& rgba, int width, int height, std::string* error);
  // Finishes the file (pending frames, index); false with `error` set when
  // that failed. The writer is closed either way.
  bool Close(std::string* error);
  // Closes without finishing and removes the file.
  void Abandon();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};
