/*
 * Builds test data for in-place editing from the bottom up: points go into polylines, polylines
 * into shape nodes, shapes into element infos, and those into a view content with its camera,
 * styles and materials. Numbers are derived from indexes and seeds, so two objects built from
 * different arguments can be told apart and the ids used by shapes can be matched with the ids of
 * styles and materials. The remaining helpers read a declared property straight from an object's
 * memory, or turn an object into its stored bytes and back. Failures inside the helpers are
 * recorded as non-fatal expectations, because fatal assertions cannot be used in functions that
 * return a value.
 */
#pragma once
// Builders of realistic in-place edit payloads (shape trees with polylines, styles, materials,
// cameras) and helpers to read a record's declared properties and stored form.

#include "IDbObjectArchiveUtils.h"
#include "IGraphicsElementShape.h"
#include "InplaceEditSharedContent.h"
#include "Made.h"
#include "NdbClassSchema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace varo::test
{
    // The value of a declared property, found through the object's class schema the way the
    // database finds it (protected properties included).
    template <class T>
    const T& PropertyOf(const NdbObject& object, const wchar_t* name)
    {
        // The schema gives the property's byte offset from the start of the NdbObject, which is
        // why the address is cast to char before the offset is added. T has to be the property's
        // exact stored type, and the size comparison catches a type of another size. The returned
        // reference points into the object and is valid no longer than the object itself.
        const NdbPropertySchema* property = object.GetClassSchema()->FindPropertySchema(name);
        EXPECT_NE(property, nullptr) << "no property " << std::string(name, name + std::wcslen(name));
        EXPECT_EQ(property ? property->GetValueSize() : 0u, sizeof(T));
        return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(&object) + (property ? property->GetOffset() : 0));
    }

    // Each wide character is cut down to one char, so ASCII text survives and other characters do
    // not. That is enough for the failure messages below.
    inline std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

    // Returns the object's stored form. If storing fails, the test is marked as failed with the
    // archive's error text, but the function still returns whatever bytes it has.
    inline std::vector<char> StoredBytes(const IDbObject& object)
    {
        std::vector<char> bytes;
        std::wstring error;
        EXPECT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&object, bytes, error)) << Narrow(error);
        return bytes;
    }

    template <class T>
    OwnerPtr<T> LoadedAs(const std::vector<char>& bytes)
    {
        bool ok = false;
        std::wstring error;
        OwnerPtr<IDbObject> object = IDbObjectArchiveUtils::LoadDbObject(bytes, ok, error);
        EXPECT_TRUE(ok) << Narrow(error);
        // Ownership moves from the general pointer to the typed one. Loading and casting are
        // checked separately, so a failure tells unreadable bytes from a readable object of
        // another class. After a failed cast the result is empty, and callers should test it
        // before use.
        OwnerPtr<T> typed = TransferOwnershipCast<T>(object);
        EXPECT_TRUE(typed) << "the loaded object is not of the expected class";
        return typed;
    }

    // Point i is (seed + i, seed / 2 - i, 3.25). With seed 10000 and count 2 this gives (10000,
    // 5000, 3.25) and (10001, 4999, 3.25). A count of zero gives an empty list.
    inline std::vector<Vector3d> Polyline(size_t count, double seed)
    {
        std::vector<Vector3d> points;
        points.reserve(count);
        for (size_t i = 0; i < count; ++i)
            points.emplace_back(seed + static_cast<double>(i), seed * 0.5 - static_cast<double>(i), 3.25);
        return points;
    }

    // The shape of project element elementId: a root with childCount child nodes, each with its
    // own style and material id and a polyline of pointCount points.
    inline OwnerPtr<IGraphicsElementShape> MakeShape(int64_t elementId, int childCount, size_t pointCount,
                                                     int64_t firstStyleId = 100, int64_t firstMaterialId = 200)
    {
        OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
        shape->SetElementId(ElementId(elementId));
        for (int i = 0; i < childCount; ++i)
        {
            OwnerPtr<IGraphicsNode> node = Made(IGraphicsNode::Create());
            node->SetElementId(ElementId(elementId));
            // Ids count up from the given first ones, so with the defaults child 0 names style 100
            // and material 200, and child 1 names 101 and 201. The root is given an element id but
            // no style or material.
            node->SetGraphicsStyleId(ElementId(firstStyleId + i));
            node->SetGraphicsMaterialId(ElementId(firstMaterialId + i));
            // The seed keeps polylines apart between children and elements: child 1 of element
            // 1000 uses 10001, and child 0 of element 1001 uses 10010. With more than ten children
            // the seeds of neighbouring elements would overlap.
            node->SetPolylinePoints(Polyline(pointCount, static_cast<double>(elementId * 10 + i)));
            shape->AddChild(std::move(node));
        }
        return shape;
    }

    // The number goes into the first field in full and into the last byte cut to eight bits. Ids
    // for different numbers therefore stay different even where the last byte repeats, as it does
    // for 1 and 257.
    inline UniIdentity Uid(uint32_t n)
    {
        return UniIdentity(GUID{n, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, static_cast<uint8_t>(n)}});
    }

    // Style data whose every value differs from the fixed values of the conversions.
    inline OwnerPtr<IGraphicsStyleData> MakeStyleData(int n)
    {
        OwnerPtr<IGraphicsStyleData> data = Made(IGraphicsStyleData::Create());
        const double d = static_cast<double>(n);
        const uint8_t b = static_cast<uint8_t>(n);
        // Many neighbouring arguments share a type, so nearly every colour and size gets its own
        // value and a mix-up between two of them becomes visible. The number n shifts the sizes
        // and the first component of each colour: for n = 1 the first size is 1.25 and the first
        // name ends in 1.
        data->Reset(Color(b, 1, 2, 3), 0.25 + d, Color(b, 4, 5, 6), 2.5 + d, L"实线" + std::to_wstring(n),
                    Color(b, 7, 8, 9), 3.5 + d, L"CENTER", Color(b, 10, 11, 12), L"CROSS", 4.5 + d, 45.0 + d,
                    Color(b, 13, 14, 15), L"DIAGONAL", 5.5 + d, 30.0 + d, LineWidthMode::World, LineWidthMode::Pixel,
                    6.5 + d, 7.5 + d, 8.5 + d, SmartColorMode::Smart, SmartColorMode::Inverted, SmartColorMode::Smart,
                    false, SmartColorMode::Smart, SmartColorMode::Inverted, Color(b, 16, 17, 18), 9.5 + d,
                    L"HIDDEN2", LineWidthMode::World, 10.5 + d, SmartColorMode::Inverted, Color(b, 19, 20, 21),
                    SmartColorMode::Smart, nullptr, 1, 2, 3, 4, 5, 6);
        data->SetProjectionLineColorAlphaEnabled(true);
        data->SetHiddenLineSmartColorMode(SmartColorMode::Smart);
        return data;
    }

    // Part of the values follow n, such as the colours, the first file path and the first offsets;
    // the bump and opacity settings are the same for each n. With n = 0 the value 0.1 * d and the
    // first Vector2d are zero.
    inline OwnerPtr<IGraphicsMaterialData> MakeMaterialData(int n)
    {
        OwnerPtr<IGraphicsMaterialData> data = Made(IGraphicsMaterialData::Create());
        const double d = static_cast<double>(n);
        const uint8_t b = static_cast<uint8_t>(n);
        data->Reset(Color(b, 1, 1, 1), Color(b, 2, 2, 2), Color(b, 3, 3, 3), 0.1 * d, 2.0 + d, true,
                    L"D:\\材质\\" + std::to_wstring(n) + L".png", Vector2d(d, -d), 15.0 + d, Vector2d(2 + d, 3 + d),
                    true, L"bump.png", false, 0.5, true, true, L"opacity.png", Vector2d(1, 1), 5.0, Vector2d(4, 4));
        return data;
    }

    inline OwnerPtr<InplaceEditSharedCameraInfo> MakeCamera()
    {
        OwnerPtr<InplaceEditSharedCameraInfo> camera(new InplaceEditSharedCameraInfo());
        camera->SetType(2);
        camera->SetPosition(Vector3d(10, 20, 30));
        // View direction and up direction are perpendicular unit vectors, and the near distance
        // lies below the far one, so the camera is geometrically consistent.
        camera->SetDirection(Vector3d(0, 0, -1));
        camera->SetUpDirection(Vector3d(0, 1, 0));
        camera->SetAspectRatio(1.5);
        camera->SetNearDist(0.1);
        camera->SetFarDist(1000);
        camera->SetFieldOfView(0.75);
        camera->SetOrthoWindowHeight(42);
        return camera;
    }

    // A view content of elementCount element infos (shapes of childCount nodes of pointCount
    // points), a camera, and styleCount styles and materialCount materials.
    inline OwnerPtr<InplaceEditSharedViewContent> MakeViewContent(int elementCount, int childCount, size_t pointCount,
                                                                  int styleCount, int materialCount)
    {
        OwnerPtr<InplaceEditSharedViewContent> content(new InplaceEditSharedViewContent());
        content->SetViewName(L"标高 1 - 平面");
        for (int i = 0; i < elementCount; ++i)
        {
            OwnerPtr<InplaceEditSharedElementInfo> info(new InplaceEditSharedElementInfo());
            // Category ids repeat after seven elements: elements 0 to 6 get Uid(1) to Uid(7), and
            // element 7 gets Uid(1) again.
            info->SetCategoryUid(Uid(static_cast<uint32_t>(i % 7 + 1)));
            // The first ids cycle through the styles and materials added below; with three styles,
            // elements 0 to 3 start at 100, 101, 102 and 100. The max keeps the remainder from
            // dividing by zero when a count is zero. Further children count on from the first id,
            // so the second child of element 2 names style 103, beyond those three.
            info->SetGRep(MakeShape(1000 + i, childCount, pointCount, 100 + i % std::max(styleCount, 1),
                                    200 + i % std::max(materialCount, 1)));
            content->GetSharedElementInfosFW().push_back(std::move(info));
        }
        content->SetCameraInfo(MakeCamera());
        // The numbering from 100, and from 200 for materials, must match the first ids given to
        // the shapes above. The built data is destroyed at the end of each statement, so this
        // relies on the call not keeping the raw pointer.
        for (int i = 0; i < styleCount; ++i)
            content->AddStyleInfo(ElementId(100 + i), MakeStyleData(i).get());
        for (int i = 0; i < materialCount; ++i)
            content->AddMaterialInfo(ElementId(200 + i), MakeMaterialData(i).get());
        return content;
    }

    inline OwnerPtr<InplaceEditSharedModelViewInfo> MakeModelView(const std::wstring& name, BuiltInViewType type,
                                                                  bool withPlane)
    {
        OwnerPtr<InplaceEditSharedModelViewInfo> view(new InplaceEditSharedModelViewInfo(L"PlanView", name, type));
        view->SetOrigin(Vector3d(1, 2, 3));
        view->SetViewDirection(Vector3d(0, 0, -1));
        view->SetRightDirection(Vector3d(1, 0, 0));
        view->SetUpDirection(Vector3d(0, 1, 0));
        // Without the plane the view's work plane is left unset, which gives callers a record with
        // an empty optional part.
        if (withPlane)
            view->SetWorkPlane(Made(IPlane::Create(Vector3d(0, 0, 3.5), Vector3d(0, 0, 1))));
        return view;
    }

    inline OwnerPtr<InplaceEditSharedContent> MakeContent()
    {
        OwnerPtr<InplaceEditSharedContent> content(new InplaceEditSharedContent());
        std::vector<OwnerPtr<InplaceEditSharedModelViewInfo>> views;
        views.push_back(MakeModelView(L"标高 1", BuiltInViewType::FloorPlan, true));
        views.push_back(MakeModelView(L"南立面", BuiltInViewType::Elevation, false));
        // The list holds owning pointers, so it is moved into the content, not copied.
        content->SetViewInfos(std::move(views));
        std::vector<InplaceEditSharedCategoryInfo> categories(3);
        for (size_t i = 0; i < categories.size(); ++i)
        {
            // Category i gets Uid(i + 1), style 100 + i and material 200 + i, the same numbering
            // that MakeViewContent uses, so the two contents fit together.
            categories[i].SetCategoryUid(Uid(static_cast<uint32_t>(i + 1)));
            categories[i].SetStyleId(ElementId(100 + static_cast<int64_t>(i)));
            categories[i].SetMaterialId(ElementId(200 + static_cast<int64_t>(i)));
        }
        content->SetCategoryInfos(categories);
        content->SetInsertionPoint(Vector3d(1500, -250.5, 0));
        content->SetDefaultCommand(L"Gbmp.Cmd.Wall");
        content->SetEditingElementId(ElementId(4711));
        content->SetCategoryId(Uid(9));
        content->SetEditFamilyFilePath(L"C:\\族\\门.gac");
        content->SetFamilyName(L"单扇门");
        content->SetCurrentViewName(L"标高 1");
        // The largest 16-bit port number, so a narrower or signed 16-bit field would not keep it.
        content->SetProjectAppPort(65535);
        return content;
    }
}
