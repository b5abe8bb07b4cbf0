// The project application's side of an in-place edit, as small as it gets: describe the family
// being edited and one view around it, store both records into message data and send them (here:
// write them to a message file that the family editor's side reads).
//
//   zt_example_project <message file>
//
// The project: a room whose south wall holds the window being edited (the family) and whose east
// wall holds a door. Lengths are in millimetres.

#include "ExampleMessages.h"

#include "IGraphicsElementShape.h"
#include "IGraphicsMaterialData.h"
#include "IGraphicsNode.h"
#include "IGraphicsStyleData.h"
#include "InplaceEditSharedContent.h"

#include <cstdio>
#include <exception>

using namespace varo;
using namespace example;

namespace
{
    // Ids of the project's own elements, styles and materials: the family side maps them to its own.
    const int64_t kWindowBeingEdited = 1000;
    const int64_t kSouthWall = 1001;
    const int64_t kEastWall = 1002;
    const int64_t kDoor = 1003;
    const int64_t kWallStyle = 11;
    const int64_t kDoorStyle = 12;
    const int64_t kBrick = 21;
    const int64_t kWood = 22;
    const wchar_t* const kViewName = L"Level 1";

    // Every element info needs a category: the family side files the reference element under it.
    const UniIdentity kWalls(GUID{0x6A1F3C20u, 0x1B2D, 0x4E5F, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0x01}});
    const UniIdentity kDoors(GUID{0x6A1F3C20u, 0x1B2D, 0x4E5F, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0x02}});
    const UniIdentity kWindows(GUID{0x6A1F3C20u, 0x1B2D, 0x4E5F, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0x03}});

    // A closed rectangle in plan at height z, as a polyline of five points.
    OwnerPtr<IGraphicsNode> Rectangle(double x0, double y0, double x1, double y1, int64_t style, int64_t material)
    {
        OwnerPtr<IGraphicsNode> node = IGraphicsNode::Create();
        if (!node)
            return node;
        const double z = 1200.0; // the plan's cut height
        node->SetPolylinePoints(
            {Vector3d(x0, y0, z), Vector3d(x1, y0, z), Vector3d(x1, y1, z), Vector3d(x0, y1, z), Vector3d(x0, y0, z)});
        node->SetGraphicsStyleId(ElementId(style));
        node->SetGraphicsMaterialId(ElementId(material));
        return node;
    }

    // One project element as the view shows it: its id, category and shape, whose nodes name the
    // project's styles and materials.
    OwnerPtr<InplaceEditSharedElementInfo> ElementInfo(int64_t id, const UniIdentity& category,
                                                       std::vector<OwnerPtr<IGraphicsNode>> nodes)
    {
        OwnerPtr<IGraphicsElementShape> shape = IGraphicsElementShape::Create();
        if (!shape)
            return OwnerPtr<InplaceEditSharedElementInfo>();
        shape->SetElementId(ElementId(id));
        for (OwnerPtr<IGraphicsNode>& node : nodes)
        {
            if (!node)
                return OwnerPtr<InplaceEditSharedElementInfo>();
            shape->AddChild(std::move(node));
        }
        OwnerPtr<InplaceEditSharedElementInfo> info(new InplaceEditSharedElementInfo());
        info->SetCategoryUid(category);
        info->SetGRep(std::move(shape));
        return info;
    }

    // The family being edited, the project's views and categories.
    OwnerPtr<InplaceEditSharedContent> MakeContent()
    {
        OwnerPtr<InplaceEditSharedContent> content(new InplaceEditSharedContent());
        content->SetFamilyName(L"Window");
        content->SetEditFamilyFilePath(L"Window.zfam");
        content->SetEditingElementId(ElementId(kWindowBeingEdited));
        content->SetCategoryId(kWindows);
        content->SetInsertionPoint(Vector3d(3000.0, 0.0, 900.0));
        content->SetCurrentViewName(kViewName);
        content->SetProjectAppPort(50123); // where the project application listens for the reply

        std::vector<OwnerPtr<InplaceEditSharedModelViewInfo>> views;
        OwnerPtr<InplaceEditSharedModelViewInfo> plan(
            new InplaceEditSharedModelViewInfo(L"FloorPlan", kViewName, BuiltInViewType::FloorPlan));
        plan->SetOrigin(Vector3d(3000.0, 2000.0, 50000.0));
        plan->SetViewDirection(Vector3d(0, 0, -1));
        plan->SetRightDirection(Vector3d(1, 0, 0));
        plan->SetUpDirection(Vector3d(0, 1, 0));
        views.push_back(std::move(plan));
        content->SetViewInfos(std::move(views));

        std::vector<InplaceEditSharedCategoryInfo> categories(2);
        categories[0].SetCategoryUid(kWalls);
        categories[0].SetStyleId(ElementId(kWallStyle));
        categories[0].SetMaterialId(ElementId(kBrick));
        categories[1].SetCategoryUid(kDoors);
        categories[1].SetStyleId(ElementId(kDoorStyle));
        categories[1].SetMaterialId(ElementId(kWood));
        content->SetCategoryInfos(categories);
        return content;
    }

    // What the floor plan shows around the window: every element with its shape, and every style
    // and material those shapes use. Null when a style or material is refused.
    OwnerPtr<InplaceEditSharedViewContent> MakeViewContent()
    {
        OwnerPtr<InplaceEditSharedViewContent> view(new InplaceEditSharedViewContent());
        view->SetViewName(kViewName); // the family side files the shapes under this name

        OwnerPtr<InplaceEditSharedCameraInfo> camera(new InplaceEditSharedCameraInfo());
        camera->SetType(1); // orthographic
        camera->SetPosition(Vector3d(3000.0, 2000.0, 50000.0));
        camera->SetDirection(Vector3d(0, 0, -1));
        camera->SetUpDirection(Vector3d(0, 1, 0));
        camera->SetOrthoWindowHeight(5000.0);
        view->SetCameraInfo(std::move(camera));

        // The styles and materials, in the project's ids.
        OwnerPtr<IGraphicsStyleData> wallStyle = IGraphicsStyleData::Create();
        OwnerPtr<IGraphicsStyleData> doorStyle = IGraphicsStyleData::Create();
        OwnerPtr<IGraphicsMaterialData> brick = IGraphicsMaterialData::Create();
        OwnerPtr<IGraphicsMaterialData> wood = IGraphicsMaterialData::Create();
        if (!wallStyle || !doorStyle || !brick || !wood)
            return OwnerPtr<InplaceEditSharedViewContent>();
        wallStyle->SetProjectionLineColor(Color(0x40, 0x40, 0x40));
        wallStyle->SetProjectionLineWidth(0.5);
        wallStyle->SetColor(Color(0xC8, 0xC8, 0xC8));
        doorStyle->SetProjectionLineColor(Color(0x1F, 0x6F, 0xB4));
        doorStyle->SetProjectionLineWidth(0.25);
        brick->SetDiffuse(Color(0xA0, 0x52, 0x2D));
        wood->SetDiffuse(Color(0xDE, 0xB8, 0x87));
        if (!view->AddStyleInfo(ElementId(kWallStyle), wallStyle.get()) ||
            !view->AddStyleInfo(ElementId(kDoorStyle), doorStyle.get()) ||
            !view->AddMaterialInfo(ElementId(kBrick), brick.get()) ||
            !view->AddMaterialInfo(ElementId(kWood), wood.get()))
            return OwnerPtr<InplaceEditSharedViewContent>();

        // What a refusal looks like: an invalid id is refused with a debug warning
        // ("styleId参数非法") and false, and the view content is left as it was.
        if (view->AddStyleInfo(ElementId(-1), wallStyle.get()) || view->GetStyleInfos().size() != 2)
            return OwnerPtr<InplaceEditSharedViewContent>();

        // The south wall on both sides of the window's opening (x 2250 to 3750), the east wall on
        // both sides of the door's, and the door leaf.
        std::vector<OwnerPtr<InplaceEditSharedElementInfo>>& infos = view->GetSharedElementInfosFW();
        std::vector<OwnerPtr<IGraphicsNode>> south;
        south.push_back(Rectangle(0, -150, 2250, 150, kWallStyle, kBrick));
        south.push_back(Rectangle(3750, -150, 6000, 150, kWallStyle, kBrick));
        infos.push_back(ElementInfo(kSouthWall, kWalls, std::move(south)));
        std::vector<OwnerPtr<IGraphicsNode>> east;
        east.push_back(Rectangle(5850, 150, 6150, 1500, kWallStyle, kBrick));
        east.push_back(Rectangle(5850, 2400, 6150, 4000, kWallStyle, kBrick));
        infos.push_back(ElementInfo(kEastWall, kWalls, std::move(east)));
        std::vector<OwnerPtr<IGraphicsNode>> door;
        door.push_back(Rectangle(5950, 1500, 6050, 2400, kDoorStyle, kWood));
        infos.push_back(ElementInfo(kDoor, kDoors, std::move(door)));
        for (const OwnerPtr<InplaceEditSharedElementInfo>& info : infos)
        {
            if (!info)
                return OwnerPtr<InplaceEditSharedViewContent>();
        }
        return view;
    }

    int Run(const char* messageFile)
    {
        PrintingSink sink;
        ScopedSink scoped(&sink);

        // Build.
        OwnerPtr<InplaceEditSharedContent> content = MakeContent();
        OwnerPtr<InplaceEditSharedViewContent> view = MakeViewContent();
        if (!view || sink.Count() != 1)
        {
            std::fprintf(stderr, "project side: the view content could not be built\n");
            return kExitStepFailed;
        }

        // Store: each record into the data part of its own message.
        OwnerPtr<ICommunicationProtocol> contentMessage = MakeMessage(kInplaceEditContent, *content);
        OwnerPtr<ICommunicationProtocol> viewMessage = MakeMessage(kViewContent, *view);
        if (!contentMessage || !viewMessage)
        {
            std::fprintf(stderr, "project side: a record could not be stored into message data\n");
            return kExitStepFailed;
        }

        // Send: the content first, then the view content it announces.
        std::string bytes;
        AppendMessage(bytes, *contentMessage);
        AppendMessage(bytes, *viewMessage);
        std::string error;
        if (!WriteFileWhole(messageFile, bytes, error))
        {
            std::fprintf(stderr, "project side: %s\n", error.c_str());
            return kExitStepFailed;
        }
        std::printf("project side: sent the in-place edit content (%u B) and the view content \"%s\" (%u B: "
                    "%zu element infos, %zu styles, %zu materials)\n",
                    contentMessage->GetProtocolData()->GetDataSize(), Utf8::Narrow(view->GetViewName()).c_str(),
                    viewMessage->GetProtocolData()->GetDataSize(), view->GetSharedElementInfos().size(),
                    view->GetStyleInfos().size(), view->GetMaterialInfos().size());
        return kExitOk;
    }
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: zt_example_project <message file>\n");
        return example::kExitUsage;
    }
    try
    {
        return Run(argv[1]);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "project side: %s\n", e.what());
        return example::kExitStepFailed;
    }
    catch (...)
    {
        std::fprintf(stderr, "project side: stopped by an unknown exception\n");
        return example::kExitStepFailed;
    }
}
