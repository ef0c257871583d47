#pragma once
// A camera key frame (document/render_keyframes.h) taken from the 3D
// view's camera and put back into it. The key frame is a drawing's value;
// the camera is the window's, so the two meet here.
struct RenderKeyframeData;
class RenderViewProperty;

// The key frame of a camera (eye, direction and elevation; the rest
// default).
RenderKeyframeData KeyframeFromCamera(const RenderViewProperty& camera);
// Puts the key frame's eye, direction and elevation into the camera.
void ApplyKeyframe(const RenderKeyframeData& keyframe, RenderViewProperty& camera);
