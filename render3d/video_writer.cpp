// The AVI writer of the 3D window over FFmpeg's libraries.
#include "render3d/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include "platform/paths.h"

// Reset repeats these starting values, so a changed default must be changed in both places.
bool RenderVideoFileProperty::s_bInAVI = false;
std::string RenderVideoFileProperty::s_strFilePath;
std::string RenderVideoFileProperty::s_strTempFilePath;
std::string RenderVideoFileProperty::s_strDefFolder;
std::string RenderVideoFileProperty::s_strDefFileName = "video";
int RenderVideoFileProperty::s_nDefFileNameSetMode = 1;
// The first string of each entry is the name passed to FFmpeg's encoder lookup, so it must match
// FFmpeg's spelling.
std::vector<VideoCompressorInfo> RenderVideoFileProperty::s_pCompressor_info = {{"mjpeg", "Motion JPEG"},
                                                                                {"mpeg4", "MPEG-4 Visual"}};
int RenderVideoFileProperty::s_selected_compressor = 0;
int RenderVideoFileProperty::s_nFrame_msec = 100;
std::string RenderVideoFileProperty::s_strErrMessage;

std::string RenderVideoFileProperty::SelectedEncoder() {
  // An index outside the list gives an empty name, which CanOpenCompressor reports as false.
  if (s_selected_compressor < 0 || s_selected_compressor >= static_cast<int>(s_pCompressor_info.size())) return {};
  return s_pCompressor_info[static_cast<size_t>(s_selected_compressor)].encoder;
}

bool RenderVideoFileProperty::CanOpenCompressor() {
  const std::string encoder = SelectedEncoder();
  // Tells whether the linked FFmpeg has the encoder; it does not try to open it with a picture
  // size.
  return !encoder.empty() && avcodec_find_encoder_by_name(encoder.c_str()) != nullptr;
}

// Restores the values in memory; the Ini store is left as it is.
void RenderVideoFileProperty::Reset() {
  s_bInAVI = false;
  s_strFilePath.clear();
  s_strTempFilePath.clear();
  s_strDefFolder.clear();
  s_strDefFileName = "video";
  s_nDefFileNameSetMode = 1;
  s_pCompressor_info = {{"mjpeg", "Motion JPEG"}, {"mpeg4", "MPEG-4 Visual"}};
  s_selected_compressor = 0;
  s_nFrame_msec = 100;
  s_strErrMessage.clear();
}

namespace {

std::string VideoWriterErrorText(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return std::string(what) + ": " + text;
}

}  // namespace

// Owns the FFmpeg objects of one recording. The writer counts as open exactly while it holds a
// State.
struct VideoFileWriter::State {
  std::string programPath;  // CP932, as the program names it
  std::string nativePath;   // what the file system calls it
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  int scalerWidth = 0, scalerHeight = 0;
  // Frames submitted so far, which is also the timestamp of the next one.
  int64_t frames = 0;
  bool headerWritten = false;

  // Also runs on half-built states from a failed Open: the pointers start null and FFmpeg's free
  // functions accept that. It writes no trailer; Close does that.
  ~State() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format) {
      // avformat_free_context does not close the file handle. After Close the handle is already
      // null, so it is not closed twice.
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Sends a frame (null: the end) and writes every packet it gives.
  bool Encode(AVFrame* input, std::string* error) {
    int result = avcodec_send_frame(codec, input);
    if (result < 0) {
      if (error) *error = VideoWriterErrorText("avcodec_send_frame", result);
      return false;
    }
    // One frame may yield no packet, one or several. EAGAIN means the encoder wants more input,
    // EOF that the flush is complete; both end the loop as success.
    for (;;) {
      result = avcodec_receive_packet(codec, packet);
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
      if (result < 0) {
        if (error) *error = VideoWriterErrorText("avcodec_receive_packet", result);
        return false;
      }
      // Writing the header may change the stream's time base, so timestamps are converted from the
      // encoder's ticks.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      result = av_interleaved_write_frame(format, packet);
      // Comes before the result test so that the shared packet is blank again even when writing
      // failed.
      av_packet_unref(packet);
      if (result < 0) {
        if (error) *error = VideoWriterErrorText("av_interleaved_write_frame", result);
        return false;
      }
    }
  }
};

VideoFileWriter::VideoFileWriter() = default;

// A recording that was not closed is deleted with its writer.
VideoFileWriter::~VideoFileWriter() { Abandon(); }

bool VideoFileWriter::IsOpen() const { return m_state != nullptr; }
// The encoded size, rounded down to even, which may differ from the size passed to Open or
// WriteFrame.
int VideoFileWriter::FrameWidth() const { return m_state ? m_state->codec->width : 0; }
int VideoFileWriter::FrameHeight() const { return m_state ? m_state->codec->height : 0; }
int64_t VideoFileWriter::FrameCount() const { return m_state ? m_state->frames : 0; }

bool VideoFileWriter::Open(const std::string& path, int width, int height, int frameMs, const std::string& encoder,
                           std::string* error) {
  // Discards a recording still in progress, file included, even if the arguments below are then
  // refused.
  Abandon();
  // Silences FFmpeg's log for the whole process; failures are reported through the error string.
  av_log_set_level(AV_LOG_QUIET);
  // 4:2:0 pictures need even sizes.
  width = width / 2 * 2;
  // 641 by 481 becomes 640 by 480, while a size of 1 becomes 0 and is refused below.
  height = height / 2 * 2;
  if (width < 2 || height < 2 || frameMs <= 0) {
    if (error) *error = "bad video size or frame interval";
    return false;
  }
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder.c_str());
  if (!codec) {
    if (error) *error = "no encoder " + encoder;
    return false;
  }
  // Held locally until setup is done, so an early return frees everything and leaves the writer
  // closed.
  auto state = std::make_unique<State>();
  state->programPath = path;
  state->nativePath = NativePath(path);
  int result = avformat_alloc_output_context2(&state->format, nullptr, "avi", state->nativePath.c_str());
  if (result < 0 || !state->format) {
    if (error) *error = VideoWriterErrorText("avformat_alloc_output_context2", result);
    return false;
  }
  state->codec = avcodec_alloc_context3(codec);
  state->frame = av_frame_alloc();
  state->packet = av_packet_alloc();
  if (!state->codec || !state->frame || !state->packet) {
    if (error) *error = "out of memory";
    return false;
  }
  state->codec->width = width;
  state->codec->height = height;
  // One tick of the time base is one frame interval.
  state->codec->time_base = AVRational{frameMs, 1000};
  // The inverse of the time base: 40 ms gives ticks of 40/1000 s and 1000/40 = 25 frames a second.
  state->codec->framerate = AVRational{1000, frameMs};
  state->codec->gop_size = 12;
  // Motion JPEG takes full-range 4:2:0, the others the usual one.
  state->codec->pix_fmt = codec->id == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  // A fixed quality rather than a bit rate: the pictures are a shaded model.
  state->codec->flags |= AV_CODEC_FLAG_QSCALE;
  // FF_QP2LAMBDA converts quantiser 3 to the encoder's units. A smaller factor gives better
  // pictures and larger files.
  state->codec->global_quality = FF_QP2LAMBDA * 3;
  // Must be set before avcodec_open2, which decides then where the codec headers go.
  if (state->format->oformat->flags & AVFMT_GLOBALHEADER) state->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  result = avcodec_open2(state->codec, codec, nullptr);
  if (result < 0) {
    if (error) *error = VideoWriterErrorText("avcodec_open2", result);
    return false;
  }
  state->stream = avformat_new_stream(state->format, nullptr);
  if (!state->stream) {
    if (error) *error = "avformat_new_stream failed";
    return false;
  }
  state->stream->time_base = state->codec->time_base;
  // Follows avcodec_open2 so that header data produced by opening reaches the stream too.
  result = avcodec_parameters_from_context(state->stream->codecpar, state->codec);
  if (result < 0) {
    if (error) *error = VideoWriterErrorText("avcodec_parameters_from_context", result);
    return false;
  }
  // From here on a file exists on disk, so later failures must also remove it.
  result = avio_open(&state->format->pb, state->nativePath.c_str(), AVIO_FLAG_WRITE);
  if (result < 0) {
    if (error) *error = VideoWriterErrorText("avio_open", result);
    return false;
  }
  result = avformat_write_header(state->format, nullptr);
  if (result < 0) {
    if (error) *error = VideoWriterErrorText("avformat_write_header", result);
    // Closed before removal because Windows refuses to delete an open file; the handle becomes
    // null, so the destructor skips it.
    avio_closep(&state->format->pb);
    RemoveFile(state->programPath.c_str());
    return false;
  }
  state->headerWritten = true;
  state->frame->format = state->codec->pix_fmt;
  state->frame->width = width;
  state->frame->height = height;
  // The format and size set above decide the allocation; 0 lets FFmpeg choose the alignment.
  result = av_frame_get_buffer(state->frame, 0);
  if (result < 0) {
    if (error) *error = VideoWriterErrorText("av_frame_get_buffer", result);
    // Handing the state over lets Abandon close and delete the file.
    m_state = std::move(state);
    Abandon();
    return false;
  }
  m_state = std::move(state);
  return true;
}

bool VideoFileWriter::WriteFrame(const std::vector<uint8_t>& rgba, int width, int height, std::string* error) {
  if (!m_state) {
    if (error) *error = "no video file is open";
    return false;
  }
  State& s = *m_state;
  // The cast makes the product size_t, so large pictures don't overflow int. 640 by 480 needs
  // 1,228,800 bytes; a longer buffer is accepted.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
    if (error) *error = "bad picture";
    return false;
  }
  // Rebuilt when the incoming size changes, as when the window is resized. The video keeps its
  // size, so a picture of other proportions is stretched.
  if (!s.scaler || s.scalerWidth != width || s.scalerHeight != height) {
    sws_freeContext(s.scaler);
    s.scaler = sws_getContext(width, height, AV_PIX_FMT_RGBA, s.codec->width, s.codec->height, s.codec->pix_fmt,
                              SWS_BILINEAR, nullptr, nullptr, nullptr);
    s.scalerWidth = width;
    s.scalerHeight = height;
    if (!s.scaler) {
      if (error) *error = "sws_getContext failed";
      return false;
    }
  }
  // The encoder may still hold the previous picture's buffer; this gives the frame a fresh one in
  // that case instead of overwriting it.
  const int made = av_frame_make_writable(s.frame);
  if (made < 0) {
    if (error) *error = VideoWriterErrorText("av_frame_make_writable", made);
    return false;
  }
  const uint8_t* source[1] = {rgba.data()};
  // Rows must be packed without padding, first row at the top of the picture.
  const int stride[1] = {width * 4};
  sws_scale(s.scaler, source, stride, 0, height, s.frame->data, s.frame->linesize);
  s.frame->pts = s.frames;
  // Counted before encoding, so a failed frame still uses up its timestamp. The writer stays open
  // after such a failure.
  ++s.frames;
  return s.Encode(s.frame, error);
}

bool VideoFileWriter::Close(std::string* error) {
  if (!m_state) return true;
  // The writer is closed from here on whatever the result, and the file stays on disk even after
  // an error, unlike with Abandon.
  std::unique_ptr<State> state = std::move(m_state);
  // Drains the pictures the encoder still holds, which must reach the file before the trailer.
  bool ok = state->Encode(nullptr, error);
  const int trailer = av_write_trailer(state->format);
  // The trailer is attempted even after a failed flush, but the first error is the one reported.
  if (trailer < 0 && ok) {
    if (error) *error = VideoWriterErrorText("av_write_trailer", trailer);
    ok = false;
  }
  // Flushes buffered output, so a write error may first show here.
  const int closed = avio_closep(&state->format->pb);
  if (closed < 0 && ok) {
    if (error) *error = VideoWriterErrorText("avio_close", closed);
    ok = false;
  }
  return ok;
}

void VideoFileWriter::Abandon() {
  if (!m_state) return;
  // Copied because reset destroys the State holding it; reset must come first as it closes the
  // file.
  const std::string path = m_state->programPath;
  m_state.reset();
  RemoveFile(path.c_str());
}
