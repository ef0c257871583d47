#pragma once
// A camera key frame (document/render_keyframes.h) taken from the 3D
// view's camera and put back into it. The key frame is a drawing's value;
// the camera is the window's, so the two meet here.
#include <vector>

struct RenderKeyframeData;
class RenderViewProperty;

// The key frame of a camera (eye, direction and elevation; the rest
// default).
RenderKeyframeData KeyframeFromCamera(const RenderViewProperty& camera);
// Puts the key frame's eye, direction and elevation into the camera.
void ApplyKeyframe(const RenderKeyframeData& keyframe, RenderViewProperty& camera);

// The camera of an animation through `keyframes` at `seconds` from the
// first (each key frame is reached from the one before in its duration;
// a duration that is not positive counts as 2 seconds): the camera is put
// between the two key frames around that time. The answer is the index of
// the key frame being approached (1 ..); the number of key frames once the
// last was reached (the camera then stands there), and also for fewer
// than two.
int AnimateKeyframes(const std::vector<RenderKeyframeData>& keyframes, float seconds, RenderViewProperty& camera);
