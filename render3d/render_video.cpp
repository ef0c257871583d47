// Video output of the 3D window: an animation recorded frame by frame into
// an AVI file (render3d/video_writer.h). The file is written under a name
// of its own beside the target and takes the target's name only after it
// was closed without error, so a failed recording never leaves a broken
// video or loses an older one.
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd_d3d.h"
#include "render3d/video_writer.h"

namespace {

const char* VideoCaption() { return JpEn("動画出力", "Video Output"); }

const char* VideoCodecText() {
  return Jp("動画ファイルの作成環境（コーデック）に不備があり、動画ファイルを作成できませんでした。");
}

}  // namespace

void RenderVideoWriterDeleter::operator()(VideoFileWriter* writer) const { delete writer; }

bool CRenderWndD3D::VideoOutput([[maybe_unused]] bool flyTo) {
  if (!m_property || !m_property->videoRequest) return true;
  m_property->videoRequest = 0;
  if (RenderVideoFileProperty::s_bInAVI) {
    MBErrorO(VideoCaption(), Jp("他のウインドウで動画ファイルを出力中です。\n\n"
                                "その出力が完了した後、再度動画ファイルを出力してください。"));
    return false;
  }
  m_videoMode = false;
  if (RenderVideoFileProperty::s_nDefFileNameSetMode == 1) {
    std::string folder = PathFolder(RenderVideoFileProperty::s_strFilePath);
    if (folder.empty()) folder = RegCtrl::GetRegString(4);
    std::string chosen;
    if (!m_host || !m_host->RunVideoFileDialog(folder, &chosen) || chosen.empty()) return false;
    RenderVideoFileProperty::s_strFilePath = chosen;
  }
  RenderVideoFileProperty::s_bInAVI = true;
  m_videoOwner = true;
  if (!RenderVideoFileProperty::CanOpenCompressor()) {
    // The codec box, and no file at all.
    MBErrorO(VideoCaption(), VideoCodecText());
    RenderVideoFileProperty::s_bInAVI = false;
    m_videoOwner = false;
    return false;
  }
  std::string path = RenderVideoFileProperty::s_strFilePath;
  if (path.empty())
    path = JoinPath(RenderVideoFileProperty::s_strDefFolder, RenderVideoFileProperty::s_strDefFileName + ".avi");
  // Always written beside the target under a tagged name (a killed run's
  // file is known by its process and cleared), renamed at a clean close.
  RenderVideoFileProperty::s_strTempFilePath = path + TemporaryNameTag() + "video.avi";
  RenderVideoFileProperty::s_strFilePath = path;
  if (!BeginVideo(path.c_str())) {
    EndVideo();
    return false;
  }
  m_frameInterval = static_cast<float>(RenderVideoFileProperty::s_nFrame_msec) / 1000.0f;
  m_videoMode = true;
  return true;
}

bool CRenderWndD3D::BeginVideo(const char* path) {
  if (!RenderVideoFileProperty::CanOpenCompressor()) {
    MBErrorO(VideoCaption(), VideoCodecText());
    return false;
  }
  RenderVideoFileProperty::s_strErrMessage.clear();
  int width = 0, height = 0;
  ClientSize(&width, &height);
  const std::string target = RenderVideoFileProperty::s_strTempFilePath.empty()
                                 ? std::string(path)
                                 : RenderVideoFileProperty::s_strTempFilePath;
  m_video.reset(new VideoFileWriter);
  std::string error;
  if (m_video->Open(target, width, height, RenderVideoFileProperty::s_nFrame_msec,
                    RenderVideoFileProperty::SelectedEncoder(), &error))
    return true;
  m_video.reset();
  // The codec is there (checked above): the file could not be made.
  const std::string text = std::string(Jp("動画ファイルの作成に失敗しました。")) + "\n\n" + error;
  MBErrorO(VideoCaption(), text.c_str());
  return false;
}

bool CRenderWndD3D::WriteVideoFrame() {
  if (!m_video || !m_video->IsOpen()) return false;
  std::vector<uint8_t> rgba;
  uint32_t width = 0, height = 0;
  if (!m_swapChain || !GpuSucceeded(m_swapChain->ReadBack(&rgba, &width, &height)) || width == 0 || height == 0) {
    RenderVideoFileProperty::s_strErrMessage = Jp("動画ファイルの作成に失敗しました。");
    return false;
  }
  std::string error;
  if (!m_video->WriteFrame(rgba, static_cast<int>(width), static_cast<int>(height), &error)) {
    RenderVideoFileProperty::s_strErrMessage = VideoCodecText();
    return false;
  }
  return true;
}

int64_t CRenderWndD3D::VideoFrameCount() const { return m_video ? m_video->FrameCount() : m_lastVideoFrames; }

void CRenderWndD3D::EndVideo() {
  m_videoMode = false;
  if (!m_videoOwner) return;
  std::string closeError;
  m_lastVideoFrames = m_video ? m_video->FrameCount() : 0;
  const bool closed = !m_video || m_video->Close(&closeError);
  const bool hadVideo = m_video != nullptr;
  m_video.reset();
  if (hadVideo && !closed && RenderVideoFileProperty::s_strErrMessage.empty())
    RenderVideoFileProperty::s_strErrMessage = VideoCodecText();
  const std::string temporary = RenderVideoFileProperty::s_strTempFilePath;
  if (!RenderVideoFileProperty::s_strErrMessage.empty()) {
    MBErrorO(VideoCaption(), RenderVideoFileProperty::s_strErrMessage.c_str());
    // The failed video goes; an older file of the target's name stays.
    if (!temporary.empty()) RemoveFile(temporary.c_str());
  } else if (hadVideo && !temporary.empty() && FileExists(temporary.c_str())) {
    if (!RenameFile(temporary.c_str(), RenderVideoFileProperty::s_strFilePath.c_str())) {
      MBErrorO(VideoCaption(), Jp("動画ファイルの作成に失敗しました。"));
      RemoveFile(temporary.c_str());
    }
  }
  RenderVideoFileProperty::s_strTempFilePath.clear();
  RenderVideoFileProperty::s_strErrMessage.clear();
  RenderVideoFileProperty::s_bInAVI = false;
  m_videoOwner = false;
}
