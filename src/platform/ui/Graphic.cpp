/*
 * Keeps a lazily built mesh for a drawable element. Setters only raise a flag; Mesh() weighs that
 * flag and the current rectangle against the last build and, when they differ, calls Rebuild,
 * which hands an emptied helper to OnPopulateMesh. The RectTransform look-up goes through a cached
 * reference that the non-const accessor fills and the const one only reads.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

#include <exception>
#include <string>

namespace Engine {

void Graphic::SetColor(const Engine::Color& value) {
    if (value == color) {
        return;
    }
    color = value;
    SetVerticesDirty();
}

Engine::RectTransform& Graphic::RectTransform() {
    if (Engine::RectTransform* cached = rectTransform.Get()) {
        return *cached;
    }
    Engine::RectTransform* found = GetComponent<Engine::RectTransform>();
    if (!found) {
        found = &SceneObject().AddComponent<Engine::RectTransform>();
    }
    rectTransform = found;
    return *found;
}

const Engine::RectTransform* Graphic::FindRectTransform() const {
    if (const Engine::RectTransform* cached = rectTransform.Get()) {
        return cached;
    }
    // The result is not stored, as the method is const: until RectTransform() has run once, each
    // call repeats the search.
    return GetComponent<Engine::RectTransform>();
}

Engine::Canvas* Graphic::Canvas() const {
    return GetComponentInParent<Engine::Canvas>(true);
}

Engine::Rect Graphic::Rect() const {
    const Engine::RectTransform* rect = FindRectTransform();
    return rect ? rect->Rect() : Engine::Rect{};
}

bool Graphic::IsVerticesDirty() const {
    return verticesDirty || !built || Rect() != builtRect;
}

const VertexHelper& Graphic::Mesh() {
    const Engine::Rect rect = Rect();
    // The rectangle is read once, so the one compared here is also the one Rebuild records.
    if (verticesDirty || !built || rect != builtRect) {
        Rebuild(rect);
    }
    return mesh;
}

void Graphic::Rebuild(const Engine::Rect& rect) {
    // Cleared before populating, so that a graphic that dirties itself while building is rebuilt again.
    verticesDirty = false;
    // Set before the build runs, so a build that throws still counts as done and is not retried
    // and logged on every Mesh() call.
    built = true;
    builtRect = rect;
    ++meshVersion;
    mesh.Clear();
    try {
        OnPopulateMesh(mesh);
    } catch (...) {
        // Drops whatever was emitted before the throw, so no partial mesh is drawn.
        mesh.Clear();
        Runtime().Log().Error("Graphic \"" + SceneObject().Name() +
                              "\": building its mesh failed; it draws nothing");
        Runtime().Log().Exception(std::current_exception());
        return;
    }
    if (const int rejected = mesh.RejectedTriangles(); rejected > 0) {
        Runtime().Log().Error("Graphic \"" + SceneObject().Name() + "\": " + std::to_string(rejected) +
                              " triangle(s) named vertices that do not exist and were dropped");
    }
}

void Graphic::OnPopulateMesh(VertexHelper& helper) {
    helper.AddQuad(Rect(), color);
}

bool Graphic::Raycast(const Vector2& screenPoint) {
    // RectTransform() may add a component, so the plain state checks come first.
    return raycastTarget && IsActiveAndEnabled() && RectTransform().ContainsScreenPoint(screenPoint);
}

void Graphic::Awake() {
    RectTransform();
}

} // namespace Engine
