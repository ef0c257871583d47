// The 3D window's side of the GPU buffers: it makes them on its own device
// and context when the shading data asks (render3d/gpu_managers.h does the
// work).
#include "platform/messages.h"
#include "platform/text.h"
#include "render3d/gpu_managers.h"
#include "render3d/render_wnd_d3d.h"
#include "render3d/shading_model.h"

bool CRenderWndD3D::CreateEntityBuffers(RenderEntity& entity) {
  // The entity's own buffers may change what the line passes draw of it,
  // in every window of the drawing (only one of them makes the buffers).
  m_frameEntitiesModel = nullptr;
  if (m_document) ModelOf(*m_document).EntitiesChanged();
  const bool ok = CreateEntityGpuBuffers(Device(), Context(), entity);
  // One box per run of failures: a drawing of many entities would otherwise
  // ask once per entity.
  if (!ok && !m_memoryWarning) {
    MBErrorO(JpEn("シェーディング", "Shading"),
             JpEn("利用可能なディスプレイメモリが不足しています。\n\n"
                  "以下の操作により、3D表示ができるようになる可能性があります。お試しください。\n"
                  "●確認済の3D画面を閉じる\n"
                  "●ディスプレイの解像度・色数をおとす\n"
                  "●2D図形の表示を非表示にする\n",
                  "The graphics memory might be insufficient.\n"
                  "The graphics memory which can be used might be insufficient.\n"
                  "Please try the following operations as it might help to display 3D view.\n"
                  " -Close other 3D view windows.\n"
                  " -Reduce the display resolution and color depth.\n"
                  " -Hide 2D figures.\n"));
  }
  m_memoryWarning = !ok;
  return !ok;
}

void CRenderWndD3D::RebuildManagers() {
  m_frameEntitiesModel = nullptr;
  if (!m_document) return;
  ModelOf(*m_document).EntitiesChanged();
  RebuildShadingManagers(Device(), Context(), ModelOf(*m_document));
}
