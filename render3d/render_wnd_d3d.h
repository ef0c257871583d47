#pragma once
// The renderer of the 3D window over the GPU layer (render3d/gpu.h): one
// device, immediate context and swap chain per window, the five shader
// programs compiled at run time, the fixed set of pipeline states, the
// constant buffers, the clip planes, and the frame, text and buffer-manager
// work of the other renderer files.
//
// Files:
//   render_device.cpp   creation, multisampling, render targets, resize,
//                       present, teardown, the window messages
//   render_shaders.cpp  shader programs, constant buffers, matrices,
//                       lights, materials
//   render_states.cpp   blend / depth / rasterizer states and setters
//   render_clip.cpp     clip planes, view buttons, help
//   render_frame.cpp    the frame passes (section @@frame)
//   render_text.cpp     3D text (section @@text)
//   gpu_managers.cpp, render_pick.cpp  buffers, managers, picking, area
//                       (section @@managers)
//
// UI thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render3d/gpu.h"
#include "render3d/render_cull.h"
#include "render3d/render_wnd.h"

class Database;
class RenderProperty;
struct RenderEntity;
struct RenderBillboard;
struct RenderMesh2;
struct RenderFace2;
struct RenderLine2;
struct RenderMesh3;
struct RenderLine3;
class RenderMeshMang;
class RenderLineMang;
struct DrawMeshMang;
struct DrawLineMang;
class ShadingModel;
class FontFace;
class FontCache;
class GlyphAtlas;
class VideoFileWriter;
struct RenderVideoWriterDeleter {
  void operator()(VideoFileWriter* writer) const;
};
// The 3D text objects of a window (render3d/render_text.cpp).
struct RenderTextObjects;
struct RenderTextObjectsDeleter {
  void operator()(RenderTextObjects* objects) const;
};

// One clip plane as the 3D window takes it: a point on the plane and the
// normal pointing to the kept side (render coordinates); a non-zero invert
// keeps the other side.
struct RenderClipPlaneRecord {
  float point[3] = {};
  float normal[3] = {};
  uint8_t invert = 0;
};

// What every draw call is handed: the opacity of the pass (1 opaque) and
// whether the material is unlit (1: lines, edges and texts show the plain
// palette colour).
struct RenderImage;
struct RenderDrawState {
  float alpha = 1.0f;
  int unlit = 0;
};

// Window messages the renderer handles itself (numbers as the system
// defines them); everything else goes to the window base.
constexpr uint32_t kWmSize = 0x0005;
constexpr uint32_t kWmCommandHelp = 0x0365;
constexpr uint32_t kWmHelpHitTest = 0x0366;
constexpr uint32_t kIdHelp = 57670;
// Size types of kWmSize (wParam).
constexpr uint32_t kSizeRestored = 0;
constexpr uint32_t kSizeMinimized = 1;
constexpr uint32_t kSizeMaximized = 2;

// The help context of the 3D window.
constexpr int kRenderHelpContext = 142168;

// Starts a program without a shell and without waiting: true when it
// started. Tests install a recorder (null puts the real launcher back).
using RenderProcessLauncher = bool (*)(const std::string& path, const std::vector<std::string>& arguments);
void SetRenderProcessLauncher(RenderProcessLauncher launcher);
// The folder of the running program (with a trailing '/'); tests may
// replace it (empty: the folder of /proc/self/exe again).
std::string RenderProgramFolder();
void SetRenderProgramFolderForTest(const std::string& folder);

// The five shader sources (GLSL text, compiled at run time).
const char* RenderLitShaderSource(int variant);   // 0 with clip planes, 1 without
const char* RenderFlatShaderSource(int variant);  // 0 with clip planes, 1 without
const char* RenderColorShaderSource();

class CRenderWndD3D : public CRenderWnd {
 public:
  CRenderWndD3D(Database* document, RenderProperty* property);
  ~CRenderWndD3D() override;

  // ---- What the window base asks of the renderer ----
  bool Create(int childId, int left, int top, int right, int bottom, Window* parent) override;
  bool SaveScreenshot(const char* path, int width, int height, bool report) override;
  // The whole client area as a picture (its width rounded up to a multiple
  // of 4), as printing takes it; false with the failure message shown.
  bool CaptureClient(RenderImage* image);
  void ActivateViewButtons(bool active) override;
  void CheckViewButtonPos() override;
  void ChangeViewButtons() override;
  bool IsViewButtonShown() override;
  void SetClipPlanes(const RenderClipPlaneRecord* records, int count) override;
  bool IsClipping() override;
  bool BeginVideo(const char* path) override;
  void EndVideo() override;
  bool VideoOutput(bool flyTo) override;
  // Appends the current back buffer to the open video as one frame (the
  // frame pass calls it before presenting while the window records);
  // false with the video's error text set when it could not.
  bool WriteVideoFrame();
  // Frames written to the open video, or to the last one closed.
  int64_t VideoFrameCount() const;
  int64_t HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;

  // ---- Device and swap chain ----
  bool CreateDevice();
  // Appends (sample count, highest quality level) for every supported count
  // 1..32; false when no probe device could be made.
  bool ProbeMultisample(std::vector<std::pair<uint32_t, uint32_t>>* list);
  void FillSwapChainDesc(uint32_t width, uint32_t height, GpuSwapChainDesc* desc);
  bool CreateRenderTargets(int left, int top, int right, int bottom);
  bool ResizeBuffers();
  bool Present();
  int32_t DeviceRemovedReason();
  void Teardown();
  void OnSize(uint32_t type, int cx, int cy);
  void OnDestroy();

  GpuDevice* Device() const { return m_device.get(); }
  GpuContext* Context() const { return m_context; }
  GpuSwapChain* SwapChain() const { return m_swapChain.get(); }
  bool IsDeviceReady() const { return m_deviceReady != 0; }
  uint32_t SampleCount() const { return m_sampleCount; }
  uint32_t SampleQuality() const { return m_sampleQuality; }

  // ---- Shaders and constant buffers ----
  int32_t CompileShader(const char* source, size_t length, const char* entry, const char* profile,
                        std::unique_ptr<GpuShaderCode>* code);
  int32_t CreateLitShader(int variant);
  int32_t CreateFlatShader(int variant);
  int32_t CreateColorShader();
  int32_t CreateLightBuffers();
  void UseLitShader(GpuContext* context, int noClip, const RenderDrawState& state);
  void UseFlatShader(GpuContext* context, int noClip, const RenderDrawState& state);
  // Binds the vertex-colour program (made on first use); false when it
  // cannot be made.
  bool UseColorShader(GpuContext* context);
  void SetViewMatrices();
  // Null anchor: identity; else the billboard matrix at the anchor.
  void SetWorldMatrix(GpuContext* context, const float* anchor);
  void SetLights();
  void SetMaterial(GpuContext* context, const RenderDrawState& state, int layer, int colour);
  // The world matrix of a billboard at the anchor (row-vector form): the
  // inverse rotation of the view, then the anchor.
  std::array<float, 16> BillboardMatrix(const float anchor[3]) const;
  // What SetMaterial puts into b5: ambient, diffuse, specular, colour.
  std::array<float, 16> MaterialConstants(const RenderDrawState& state, int layer, int colour) const;
  // The matrices of the last SetViewMatrices (row-vector form).
  const std::array<float, 16>& ViewMatrix() const { return m_viewMatrix; }
  const std::array<float, 16>& ProjectionMatrix() const { return m_projectionMatrix; }

  // ---- Pipeline states ----
  int32_t CreateBlendState();
  int32_t CreateDepthStates();
  int32_t CreateRasterizerStates();
  void SetDepthWrite(GpuContext* context);
  void SetDepthTestOnly(GpuContext* context);
  void SetDepthOff(GpuContext* context);
  void SetBlend(GpuContext* context, GpuBlendState* state);
  void SetAlpha(GpuContext* context, float alpha);
  // 3 cull back, 2 cull front, anything else no culling; solid or wireframe
  // after the render property's fill mode.
  void SetRasterizer(GpuContext* context, int cullKind);
  float CurrentAlpha() const { return m_alpha; }

  // ---- Clip planes ----
  // The new active mask (0: nothing applied).
  int32_t UploadClipPlanes(const RenderClipPlaneRecord* records, int count);
  int32_t ClipMask() const { return m_clipMask; }
  // The planes (a, b, c, d) in force, in record order; a point p is kept
  // where a*p.x + b*p.y + c*p.z + d > 0.
  const std::vector<std::array<float, 4>>& ClipPlaneList() const { return m_clipPlanes; }
  const std::vector<RenderClipPlaneRecord>& ClipRecords() const { return m_clipRecords; }

  // ---- Help ----
  int ShowHelp();
  bool IsInDialog() const;
  void OnHelp();
  int64_t OnCommandHelp();
  int64_t OnHelpHitTest();

  // @@frame: the frame passes (render3d/render_frame.cpp)
  bool Render() override;
  bool Repaint() override;
  void DrawMeshPass(GpuContext* context, RenderDrawState& state, int translucent, int phase);
  void DrawLinePass(GpuContext* context, RenderDrawState& state, int texts, int translucent);
  void DrawEntity(GpuContext* context, RenderDrawState& state, int texts, RenderEntity& entity, int noClip);
  void DrawMeshRange(GpuContext* context, RenderDrawState& state, const RenderMesh3& group, const DrawMeshMang& range,
                     int noClip);
  void DrawEdgeRange(GpuContext* context, RenderDrawState& state, const RenderMesh3& group, const DrawMeshMang& range,
                     int noClip);
  // The triangles of several runs of one mesh group in one batched draw;
  // `standIns`: runs of the group's stand-in buffers.
  void DrawMeshRuns(GpuContext* context, RenderDrawState& state, const RenderMesh3& group,
                    const std::vector<DrawMeshMang>& runs, int noClip, bool standIns = false);
  // Whether frames leave out the pieces of the mesh groups that cannot
  // show (render3d/render_cull.h); on from construction. Without the level
  // of detail the picture is the same either way; off draws every range
  // whole (and no stand-ins).
  void SetViewCulling(bool on) { m_viewCulling = on; }
  bool ViewCulling() const { return m_viewCulling; }
  // Whether culling frames draw the pieces that show only a few pixels
  // large from their stand-ins (render3d/render_stand_in.h); on from
  // construction. Off draws every shown piece as it is.
  void SetLevelOfDetail(bool on) { m_levelOfDetail = on; }
  bool LevelOfDetail() const { return m_levelOfDetail; }
  // What the mesh groups of the last frame drew: triangles of the pieces
  // drawn as they are (edge lines not counted) and pieces drawn from
  // stand-ins, and the draws (each run of a batched draw counts).
  struct MeshFrameCounts {
    int64_t triangles = 0;
    int64_t standIns = 0;
    int64_t draws = 0;
  };
  const MeshFrameCounts& LastMeshFrameCounts() const { return m_meshFrameCounts; }
  void DrawLineRange(GpuContext* context, RenderDrawState& state, const RenderLine3& group, const DrawLineMang& range,
                     int noClip);
  void DrawMeshBuffer(GpuContext* context, RenderDrawState& state, const RenderEntity& owner, const RenderMesh2& buffer,
                      int noClip);
  void DrawFaceBuffer(GpuContext* context, RenderDrawState& state, const RenderEntity& owner, const RenderFace2& buffer,
                      int noClip);
  void DrawLineBuffer(GpuContext* context, RenderDrawState& state, const RenderEntity& owner, const RenderLine2& buffer,
                      int noClip);
  void DrawBackground();
  void DrawGuide(int mode);
  // Append their lines to the overlay list (see OverlayLines).
  void DrawCenterMark();
  void DrawDragMeter();
  // The overlay lines of the last shown frame (handed to the host's
  // DrawOverlayLines after every present).
  const std::vector<RenderOverlayLine>& OverlayLines() const { return m_overlayLines; }
  // @@end frame

  // @@text: 3D text (render3d/render_text.cpp)
  int32_t CreateTextFont();
  // Teardown: empties the font cache and glyph atlas, frees the text program.
  void ReleaseTextObjects();
  // The face of a face name (CP932; cached, misses included); null when
  // the face is not available.
  std::shared_ptr<FontFace> FindFont(const std::string& faceName);
  // The font cache and glyph atlas (null before CreateTextFont).
  FontCache* TextFonts() const;
  GlyphAtlas* TextAtlas() const;
  // The entity's own texts, or (billboard not null) that billboard's texts
  // at its anchor.
  void DrawTexts(GpuContext* context, RenderDrawState& state, RenderEntity& entity, RenderBillboard* billboard,
                 int noClip);
  // @@end text

  // @@managers: buffers, managers, picking, area (render3d/gpu_managers.cpp,
  // render3d/render_pick.cpp)
  bool CreateEntityBuffers(RenderEntity& entity) override;
  void RebuildManagers() override;
  bool Pick(const float origin[3], const float direction[3], uint64_t* entity, float hit[3], float far[3],
            float normal[3], int selectionMode) override;
  void GetAreaMinMax(float minimum[3], float maximum[3]) override;
  // @@end managers

 protected:
  // ---- Device (declared first: released last) ----
  std::unique_ptr<GpuDevice> m_device;
  GpuContext* m_context = nullptr;  // the device's immediate context
  std::unique_ptr<GpuSwapChain> m_swapChain;
  std::unique_ptr<GpuRenderTargetView> m_renderTargetView;
  std::unique_ptr<GpuTexture2D> m_depthTexture;
  std::unique_ptr<GpuDepthStencilView> m_depthView;
  GpuPresentTarget* m_presentTarget = nullptr;  // the host's, not owned
  uint8_t m_deviceReady = 1;
  uint32_t m_sampleCount = 1;
  uint32_t m_sampleQuality = 0;
  // True while Present is recovering (resize + render): a failing present
  // inside the recovery does not recover again.
  bool m_inPresentRecovery = false;
  // The client size in pixels (the host's client rectangle; 0 x 0 without).
  void ClientSize(int* width, int* height) const;
  // Neither driver type made a device: offers the display check.
  void ReportDeviceFailure();
  // Screenshot and video capture texture.
  std::unique_ptr<GpuTexture2D> m_captureTexture;
  // The viewport of the render targets (CreateRenderTargets), for culling.
  int m_viewportWidth = 0;
  int m_viewportHeight = 0;
  // Culling of the frame being drawn (see SetViewCulling).
  bool m_viewCulling = true;
  bool m_levelOfDetail = true;
  RenderCullView m_cullView;
  MeshFrameCounts m_meshFrameCounts;
  // The entities of the drawing that draw anything in the line passes, in
  // the entity map's order (the map may hold many entities whose shading
  // lives in the managers): gathered by a frame and kept for the next ones
  // while they are of the same model, its entity revision and count, and
  // no entity buffers were made in between (null model: gather again).
  std::vector<RenderEntity*> m_frameEntities;
  bool m_inFrame = false;
  const ShadingModel* m_frameEntitiesModel = nullptr;
  uint64_t m_frameEntitiesRevision = 0;
  size_t m_frameEntitiesCount = 0;
  std::vector<uint32_t> m_cullCounts;  // the batched draw's lists
  std::vector<uint32_t> m_cullStarts;
  // The video this window records (render3d/render_video.cpp); the window
  // holds the process's one video while m_videoOwner is set.
  std::unique_ptr<VideoFileWriter, RenderVideoWriterDeleter> m_video;
  bool m_videoOwner = false;
  int64_t m_lastVideoFrames = 0;

  // ---- Shaders: index 0 with clip planes, 1 without ----
  std::unique_ptr<GpuVertexShader> m_litVS[2];
  std::unique_ptr<GpuInputLayout> m_litLayout[2];
  std::unique_ptr<GpuPixelShader> m_litPS[2];
  std::unique_ptr<GpuVertexShader> m_flatVS[2];
  std::unique_ptr<GpuInputLayout> m_flatLayout[2];
  std::unique_ptr<GpuPixelShader> m_flatPS[2];
  std::unique_ptr<GpuVertexShader> m_colorVS;
  std::unique_ptr<GpuInputLayout> m_colorLayout;
  std::unique_ptr<GpuPixelShader> m_colorPS;
  bool m_colorShaderReported = false;  // its compile failure was shown once
  // Compiles a program's two parts and makes the objects that are missing;
  // *made tells whether anything new was made.
  int32_t MakeProgram(const char* source, const GpuInputElement* elements, size_t count,
                      std::unique_ptr<GpuVertexShader>* vs, std::unique_ptr<GpuInputLayout>* layout,
                      std::unique_ptr<GpuPixelShader>* ps, bool report, bool* made);

  // ---- Constant buffers (b1 world, b2 view, b3 projection, b4 and b5
  // lights and material, b6 clip planes) ----
  std::unique_ptr<GpuBuffer> m_worldBuffer;
  std::unique_ptr<GpuBuffer> m_viewBuffer;
  std::unique_ptr<GpuBuffer> m_projectionBuffer;
  std::unique_ptr<GpuBuffer> m_lightBuffer1;
  std::unique_ptr<GpuBuffer> m_lightBuffer2;
  std::unique_ptr<GpuBuffer> m_clipPlaneBuffer;
  std::array<float, 16> m_viewMatrix{};
  std::array<float, 16> m_projectionMatrix{};
  float m_specularLevel = 0;
  float m_specularStrength = 0;

  // ---- States ----
  std::unique_ptr<GpuBlendState> m_blendState;
  std::unique_ptr<GpuDepthStencilState> m_depthWriteState;
  std::unique_ptr<GpuDepthStencilState> m_depthTestOnlyState;
  std::unique_ptr<GpuDepthStencilState> m_depthOffState;
  // Rasterizer states by kind.
  enum RasterizerKind {
    kRasterSolidFront,
    kRasterSolidBack,
    kRasterWireFront,
    kRasterWireBack,
    kRasterSolidNone,
    kRasterWireNone,
    kRasterKindCount
  };
  std::unique_ptr<GpuRasterizerState> m_rasterizer[kRasterKindCount];
  float m_alpha = 1.0f;

  // ---- Clip planes ----
  int32_t m_clipMask = 0;
  std::vector<RenderClipPlaneRecord> m_clipRecords;
  std::vector<std::array<float, 4>> m_clipPlanes;

  // ---- View buttons (the host's panel; null: none) ----
  std::unique_ptr<RenderViewButtons> m_viewButtons;

  // @@frame members
  std::vector<float> m_backgroundVertices;  // 96 vertices of 8 floats, made on first use
  std::unique_ptr<GpuBuffer> m_dynamicVertexBuffer;
  std::unique_ptr<GpuRasterizerState> m_overlayRasterizer;
  std::vector<RenderOverlayLine> m_overlayLines;
  // @@end frame members

  // @@text members
  // The font cache, glyph atlas and text program (made by CreateTextFont,
  // freed by ReleaseTextObjects).
  std::unique_ptr<RenderTextObjects, RenderTextObjectsDeleter> m_text;
  // @@end text members

  // @@managers members
  // A failed buffer creation warned; cleared by the next success.
  bool m_memoryWarning = false;
  // @@end managers members
};
