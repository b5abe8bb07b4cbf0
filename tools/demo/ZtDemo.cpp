// The end-to-end demo: what the two applications do with the library, one step at a time, in
// one process for now. The project side builds the in-place edit payload and puts each record
// into a message; the bytes and header values are "carried" as a host's channel would carry
// them; the family side reads the records back and shows what arrived.

#include "EditFamilySharedContent.h"
#include "ICommunicationProtocol.h"
#include "ICommunicationProtocolData.h"
#include "ICommunicationProtocolHeader.h"
#include "IGraphicsElementShape.h"
#include "IGraphicsMaterialData.h"
#include "IGraphicsStyleData.h"
#include "InplaceEditSharedContent.h"
#include "RpcSharedObject.h"
#include "Utf8.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
    using namespace varo;

    // What a host's channel carries for one message: the header's values and the data's bytes.
    struct Wire
    {
        int32_t functionType;
        int32_t operationType;
        std::wstring version;
        std::vector<char> bytes;
    };

    std::string Text(const std::wstring& text) { return Utf8::Narrow(text); }

    Wire Send(const NdbObject& record, int32_t functionType)
    {
        OwnerPtr<ICommunicationProtocol> message = ICommunicationProtocol::Create();
        OwnerPtr<ICommunicationProtocolHeader> header = ICommunicationProtocolHeader::Create();
        header->SetVersion(L"1.0");
        header->SetFunctionType(functionType);
        header->SetOperationType(1);
        OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
        if (!data->SetData(&record))
            std::printf("  could not store %s\n", record.ObjectKind());
        message->SetProtocolHeader(std::move(header));
        message->SetProtocolData(std::move(data));
        std::printf("  sent %-40s %s\n", record.ObjectKind(), Text(message->GetDebugString()).c_str());

        const ICommunicationProtocolData* pData = message->GetProtocolData();
        const ICommunicationProtocolHeader* pHeader = message->GetProtocolHeader();
        return Wire{pHeader->GetFunctionType(), pHeader->GetOperationType(), pHeader->GetVersion(),
                    std::vector<char>(pData->GetData(), pData->GetData() + pData->GetDataSize())};
    }

    OwnerPtr<NdbObject> Receive(const Wire& wire)
    {
        OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Load);
        data->SetRawData(wire.bytes.data(), static_cast<int32_t>(wire.bytes.size()));
        return data->GetDataAsNdbObject();
    }

    // A project element's shape: a body with four edges, each a polyline in the element's style.
    OwnerPtr<IGraphicsElementShape> MakeShape(int64_t elementId, int64_t styleId, int64_t materialId)
    {
        OwnerPtr<IGraphicsElementShape> shape = IGraphicsElementShape::Create();
        shape->SetElementId(ElementId(elementId));
        for (int edge = 0; edge < 4; ++edge)
        {
            OwnerPtr<IGraphicsNode> node = IGraphicsNode::Create();
            node->SetGraphicsStyleId(ElementId(styleId));
            node->SetGraphicsMaterialId(ElementId(materialId));
            std::vector<Vector3d> points;
            for (int i = 0; i < 32; ++i)
                points.emplace_back(edge * 1000.0 + i, elementId * 10.0, 0.0);
            node->SetPolylinePoints(std::move(points));
            shape->AddChild(std::move(node));
        }
        return shape;
    }

    std::vector<Wire> ProjectSide()
    {
        std::printf("project application\n");
        std::vector<Wire> wires;

        const GUID serviceGuid = {0x12345678, 0x9ABC, 0xDEF0, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}};
        wires.push_back(Send(RpcServerInfo(serviceGuid, 52100, L"项目应用"), 1));

        EditFamilySharedContent edit;
        edit.SetMainDocumentPath(L"D:/projects/办公楼.zprj");
        edit.SetEditFamilyFilePath(L"D:/families/窗.zfam");
        edit.SetFamilyName(L"窗");
        wires.push_back(Send(edit, 2));

        InplaceEditSharedContent content;
        content.SetFamilyName(L"窗");
        content.SetCurrentViewName(L"一层平面");
        content.SetEditingElementId(ElementId(4711));
        content.SetProjectAppPort(52100);
        std::vector<OwnerPtr<InplaceEditSharedModelViewInfo>> views;
        for (const wchar_t* name : {L"一层平面", L"三维视图"})
        {
            OwnerPtr<InplaceEditSharedModelViewInfo> view(new InplaceEditSharedModelViewInfo());
            view->SetViewName(name);
            views.push_back(std::move(view));
        }
        content.SetViewInfos(std::move(views));
        wires.push_back(Send(content, 3));

        InplaceEditSharedViewContent viewContent;
        viewContent.SetViewName(L"一层平面");
        OwnerPtr<InplaceEditSharedCameraInfo> camera(new InplaceEditSharedCameraInfo());
        camera->SetPosition(Vector3d(0, -5000, 1600));
        camera->SetDirection(Vector3d(0, 1, 0));
        viewContent.SetCameraInfo(std::move(camera));
        for (int64_t element = 100; element < 106; ++element)
        {
            const int64_t styleId = 20 + element % 3;
            const int64_t materialId = 40 + element % 2;
            OwnerPtr<InplaceEditSharedElementInfo> info(new InplaceEditSharedElementInfo());
            info->SetGRep(MakeShape(element, styleId, materialId));
            viewContent.GetSharedElementInfosFW().push_back(std::move(info));

            OwnerPtr<IGraphicsStyleData> style = IGraphicsStyleData::Create();
            style->SetProjectionLineWidth(0.25 * static_cast<double>(styleId - 19));
            viewContent.AddStyleInfo(ElementId(styleId), style.get()); // a repeated id is refused
            OwnerPtr<IGraphicsMaterialData> material = IGraphicsMaterialData::Create();
            material->SetDiffuse(Color(200, 180, static_cast<uint8_t>(materialId)));
            viewContent.AddMaterialInfo(ElementId(materialId), material.get());
        }
        wires.push_back(Send(viewContent, 4));
        return wires;
    }

    bool FamilySide(const std::vector<Wire>& wires)
    {
        std::printf("family editor\n");
        bool ok = true;
        for (const Wire& wire : wires)
        {
            OwnerPtr<NdbObject> object = Receive(wire);
            if (!object)
            {
                std::printf("  function %d: nothing could be read\n", wire.functionType);
                ok = false;
                continue;
            }
            std::printf("  function %d, %zu bytes: %s\n", wire.functionType, wire.bytes.size(), object->ObjectKind());
            if (const auto* info = dynamic_cast<const RpcServerInfo*>(object.get()))
                std::printf("    service %s, port %u, %s\n", Text(GuidUtils::ToString(info->GetServerGuid())).c_str(),
                            static_cast<unsigned>(info->GetPort()), Text(info->GetAppName()).c_str());
            else if (const auto* edit = dynamic_cast<const EditFamilySharedContent*>(object.get()))
                std::printf("    edit family %s from %s\n", Text(edit->GetFamilyName()).c_str(),
                            Text(edit->GetEditFamilyFilePath()).c_str());
            else if (const auto* content = dynamic_cast<const InplaceEditSharedContent*>(object.get()))
            {
                std::printf("    family %s, editing element %lld, current view %s, port %u\n",
                            Text(content->GetFamilyName()).c_str(),
                            static_cast<long long>(content->GetEditingElementId().AsInt64()),
                            Text(content->GetCurrentViewName()).c_str(),
                            static_cast<unsigned>(content->GetProjectAppPort()));
                for (const auto& view : content->GetViewInfos())
                    std::printf("    view %s\n", Text(view->GetViewName()).c_str());
            }
            else if (auto* viewContent = dynamic_cast<InplaceEditSharedViewContent*>(object.get()))
            {
                std::printf("    view %s: %zu elements, %zu styles, %zu materials, camera at y %.0f\n",
                            Text(viewContent->GetViewName()).c_str(), viewContent->GetSharedElementInfos().size(),
                            viewContent->GetStyleInfos().size(), viewContent->GetMaterialInfos().size(),
                            viewContent->GetCameraInfo() ? viewContent->GetCameraInfo()->GetPosition().GetY() : 0.0);
                // The family side takes the shapes over, as filing them into the document will.
                for (auto& info : viewContent->GetSharedElementInfosFW())
                {
                    OwnerPtr<IGraphicsElementShape> shape = info->FetchGRep();
                    if (!shape)
                        continue;
                    size_t points = 0;
                    for (size_t i = 0; i < shape->GetChildCount(); ++i)
                        points += shape->GetChild(i)->GetPolylinePoints().size();
                    std::printf("      element %lld: %zu nodes, %zu points, style %lld\n",
                                static_cast<long long>(shape->GetElementId().AsInt64()), shape->GetChildCount(), points,
                                static_cast<long long>(shape->GetChild(0)->GetGraphicsStyleId().AsInt64()));
                }
                for (const auto& style : viewContent->GetStyleInfos())
                    std::printf("      style %lld: projection line width %.2f\n",
                                static_cast<long long>(style->GetStyleId().AsInt64()),
                                style->GetAsGraphicsStyleData()->GetProjectionLineWidth());
            }
        }
        return ok;
    }
}

int main()
{
    const std::vector<Wire> wires = ProjectSide();
    const bool ok = FamilySide(wires);
    std::printf(ok ? "every record arrived\n" : "some records did not arrive\n");
    return ok ? 0 : 1;
}
