// The in-place edit payload every benchmark measures, built one way for all of them: a view
// content of N element infos, each a shape of 4 child nodes with a style id, a material id and a
// polyline of 32 points, plus a camera, 50 style infos and 50 material infos.
#pragma once

#include "IGraphicsElementShape.h"
#include "InplaceEditSharedContent.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace varo::bench
{
    // These counts fix the work per element, so figures taken with different values can't be
    // compared.
    constexpr int kChildNodes = 4;
    constexpr int kPointsPerPolyline = 32;
    // Style ids start at 1000 and material ids at 2000, so more than 1000 styles would run into
    // the material ids.
    constexpr int kStyles = 50;
    constexpr int kMaterials = 50;
    // The filing benchmark creates its model view under this same name.
    constexpr const wchar_t* kViewName = L"标高 1";

    // A benchmark cannot go on without what it makes: a creating call that gave null (out of
    // memory) ends the program with a message.
    template <class T> T Made(T made, const char* what)
    {
        if (!made)
        {
            std::fprintf(stderr, "benchmark: cannot make %s\n", what);
            std::exit(1);
        }
        return made;
    }

    // Depends on its arguments alone, so every run gets the same points: element 2, node 1, point
    // 3 gives (4, -1.75, 0.003).
    inline Vector3d PayloadPoint(int64_t element, int node, int point)
    {
        return Vector3d(element * 0.5 + point, node * 1.25 - point, 0.001 * point);
    }

    inline OwnerPtr<IGraphicsElementShape> MakePayloadShape(int64_t elementId)
    {
        OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create(), "a shape");
        shape->SetElementId(ElementId(elementId));
        for (int i = 0; i < kChildNodes; ++i)
        {
            OwnerPtr<IGraphicsNode> node = Made(IGraphicsNode::Create(), "a node");
            node->SetElementId(ElementId(elementId));
            node->SetGraphicsStyleId(ElementId(1000 + (elementId + i) % kStyles));
            node->SetGraphicsMaterialId(ElementId(2000 + (elementId + i) % kMaterials));
            std::vector<Vector3d> points;
            points.reserve(kPointsPerPolyline);
            for (int p = 0; p < kPointsPerPolyline; ++p)
                points.push_back(PayloadPoint(elementId, i, p));
            node->SetPolylinePoints(std::move(points));
            shape->AddChild(std::move(node));
        }
        return shape;
    }

    // withCategories gives the element infos one of 7 category uids, as filing needs.
    inline OwnerPtr<InplaceEditSharedViewContent> MakePayloadContent(int elements, bool withCategories = false)
    {
        OwnerPtr<InplaceEditSharedViewContent> content(new InplaceEditSharedViewContent());
        content->SetViewName(kViewName);
        std::vector<OwnerPtr<InplaceEditSharedElementInfo>>& infos = content->GetSharedElementInfosFW();
        infos.reserve(static_cast<size_t>(elements));
        for (int e = 0; e < elements; ++e)
        {
            OwnerPtr<InplaceEditSharedElementInfo> info(new InplaceEditSharedElementInfo());
            if (withCategories)
                info->SetCategoryUid(
                    UniIdentity(GUID{static_cast<uint32_t>(e % 7 + 1), 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}}));
            info->SetGRep(MakePayloadShape(e));
            infos.push_back(std::move(info));
        }
        OwnerPtr<InplaceEditSharedCameraInfo> camera(new InplaceEditSharedCameraInfo());
        camera->SetFarDist(1e5);
        content->SetCameraInfo(std::move(camera));
        OwnerPtr<IGraphicsStyleData> style = Made(IGraphicsStyleData::Create(), "style data");
        for (int s = 0; s < kStyles; ++s)
        {
            style->SetProjectionLineWidth(1.0 + s);
            content->AddStyleInfo(ElementId(1000 + s), style.get());
        }
        OwnerPtr<IGraphicsMaterialData> material = Made(IGraphicsMaterialData::Create(), "material data");
        for (int m = 0; m < kMaterials; ++m)
        {
            material->SetShininess(m);
            content->AddMaterialInfo(ElementId(2000 + m), material.get());
        }
        return content;
    }
}
