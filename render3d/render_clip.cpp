// Clip planes of the 3D window (the clipping command's point-and-normal
// records turned into plane equations for the programs, with a CPU copy for
// texts and picking), the view-button panel the host may put on the window,
// and the window's help.
#include "render3d/render_wnd_d3d.h"

namespace {
constexpr int kMaxClipPlanes = 8;
}  // namespace

int32_t CRenderWndD3D::UploadClipPlanes(const RenderClipPlaneRecord* records, int count) {
  if (!records || count <= 0 || !m_clipPlaneBuffer || !m_context) return 0;
  m_context->VSSetConstantBuffer(6, m_clipPlaneBuffer.get());
  float planes[kMaxClipPlanes * 4] = {};
  std::vector<std::array<float, 4>> list;
  int32_t mask = 0;
  for (int i = 0; i < kMaxClipPlanes && i < count; ++i) {
    const RenderClipPlaneRecord& record = records[i];
    float n[3] = {record.normal[0], record.normal[1], record.normal[2]};
    if (record.invert) {
      n[0] = -n[0];
      n[1] = -n[1];
      n[2] = -n[2];
    }
    const float d = -(record.point[0] * n[0] + record.point[1] * n[1] + record.point[2] * n[2]);
    const std::array<float, 4> plane = {n[0], n[1], n[2], d};
    for (int k = 0; k < 4; ++k) planes[i * 4 + k] = plane[k];
    list.push_back(plane);
    mask |= 1 << i;
  }
  m_context->UpdateSubresource(m_clipPlaneBuffer.get(), planes);
  m_clipPlanes = std::move(list);
  return mask;
}

void CRenderWndD3D::SetClipPlanes(const RenderClipPlaneRecord* records, int count) {
  if (records && count > 0) {
    const int32_t mask = UploadClipPlanes(records, count);
    if (mask == 0) return;  // nothing applied: the planes in force stay
    m_clipMask = mask;
    m_clipRecords.assign(records, records + count);
    return;
  }
  m_clipMask = 0;
  m_clipRecords.clear();
  m_clipPlanes.clear();
  if (m_clipPlaneBuffer && m_context) {
    const float zero[kMaxClipPlanes * 4] = {};
    m_context->VSSetConstantBuffer(6, m_clipPlaneBuffer.get());
    m_context->UpdateSubresource(m_clipPlaneBuffer.get(), zero);
  }
}

bool CRenderWndD3D::IsClipping() { return m_clipMask != 0; }

// ---- View buttons ------------------------------------------------------------------

void CRenderWndD3D::ActivateViewButtons(bool active) {
  if (m_viewButtons) m_viewButtons->Activate(active);
}

void CRenderWndD3D::CheckViewButtonPos() {
  if (m_viewButtons) m_viewButtons->CheckPosition();
}

void CRenderWndD3D::ChangeViewButtons() {
  if (m_viewButtons) m_viewButtons->ChangeDisplay();
}

bool CRenderWndD3D::IsViewButtonShown() { return m_viewButtons && !m_viewButtons->IsHidden(); }

// ---- Help ------------------------------------------------------------------------------

// The 2D application's help link is not built yet: the window has no help
// of its own to show.
int CRenderWndD3D::ShowHelp() { return 0; }

bool CRenderWndD3D::IsInDialog() const { return m_host && m_host->IsInDialog(); }

void CRenderWndD3D::OnHelp() {
  if (ShowHelp() == 0) {
    // No default help of the window system either.
  }
}

int64_t CRenderWndD3D::OnCommandHelp() { return ShowHelp(); }

int64_t CRenderWndD3D::OnHelpHitTest() { return IsInDialog() ? 0 : kRenderHelpContext; }
