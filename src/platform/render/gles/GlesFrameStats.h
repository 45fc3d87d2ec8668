#pragma once

namespace Engine::Gles {

/// What the GL renderer did in its last frame.
struct GlesFrameStats {
    /// All draw calls of the frame: shadow map, scene, particles, lines, UI.
    int drawCalls = 0;
    int shadowDrawCalls = 0;
    int sceneDrawCalls = 0;
    int uiDrawCalls = 0;
    /// Mesh renderers drawn in the scene (those in the camera's view), and the instanced batches they
    /// were grouped into.
    int meshInstances = 0;
    int batches = 0;
    /// Triangles handed to GL: by the shadow pass (all its cascades together) and by the scene's mesh
    /// pass. The driver shades, clips and bins each of them on the calling thread.
    long long shadowTriangles = 0;
    long long sceneTriangles = 0;
    /// The off-screen target: its size and the sample count GL granted.
    int targetWidth = 0;
    int targetHeight = 0;
    int samples = 1;
    /// The shadow map's side in texels and its cascades; 0 cascades when no shadow was drawn.
    int shadowMapResolution = 0;
    int cascades = 0;
    /// Wall time spent in Render, in milliseconds (GL may still be working afterwards); it includes
    /// any wait for the driver.
    double cpuMilliseconds = 0.0;
    /// CPU time the calling thread spent in Render (the driver's work on this thread included, its
    /// waits for the GPU or the rasteriser's threads left out), in milliseconds.
    double threadCpuMilliseconds = 0.0;
};

} // namespace Engine::Gles
