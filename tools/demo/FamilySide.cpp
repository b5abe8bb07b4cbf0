// The family editor side of the demo: started by the project application with its end of the
// channel, it reads the edit-family request, the in-place edit content and one view content per
// view, draws every model view into a picture, and sends back a journal content with what it did
// and a load-family-to-project request.

#include "DemoChannel.h"
#include "DemoMessages.h"
#include "DemoOptions.h"
#include "DemoReports.h"
#include "DemoStages.h"
#include "SampleProject.h"
#include "SvgWriter.h"

#include "EditFamilySharedContent.h"
#include "InplaceEditSharedContent.h"
#include "Utf8.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace ztdemo
{
    using namespace varo;

    namespace
    {
        const char* const kSide = "family editor";
        // More views than this in one in-place edit content is refused as a bad message.
        constexpr size_t kMaxViews = 64;
        const wchar_t* const kFamilyViewName = L"参照标高";
        const Color kFamilyColor = Color(0xD0, 0x1C, 0x8B);

        struct Failure
        {
            int exitCode;
            std::string text;
        };

        // Reads the next message, which must be of the given function and hold a T.
        template <class T>
        OwnerPtr<T> ReceiveRecord(Channel& channel, DemoFunction function, double& loadMs, uint64_t& loadBytes,
                                  Failure& failure)
        {
            Frame frame;
            std::string error;
            const Channel::ReadResult got = channel.Receive(frame, error);
            const std::string expected = FunctionName(static_cast<int32_t>(function));
            if (got == Channel::ReadResult::Closed)
            {
                failure = {kExitBadMessage, "the channel closed before the " + expected + " arrived"};
                return OwnerPtr<T>();
            }
            if (got == Channel::ReadResult::Error)
            {
                failure = {kExitBadMessage, "bad frame where the " + expected + " was expected: " + error};
                return OwnerPtr<T>();
            }
            if (frame.functionType != static_cast<int32_t>(function))
            {
                failure = {kExitBadMessage, "a message of function type " + std::to_string(frame.functionType) +
                                                " arrived where the " + expected + " (function type " +
                                                std::to_string(static_cast<int32_t>(function)) + ") was expected"};
                return OwnerPtr<T>();
            }
            OwnerPtr<ICommunicationProtocol> message = FromFrame(frame, error);
            if (!message)
            {
                failure = {kExitBadMessage, "the " + expected + " cannot be taken as a message: " + error};
                return OwnerPtr<T>();
            }
            Stopwatch clock;
            OwnerPtr<T> record = RecordOf<T>(*message, error);
            loadMs += clock.ElapsedMs();
            loadBytes += frame.data.size();
            if (!record)
                failure = {kExitBadMessage, "the " + expected + " cannot be read: " + error};
            return record;
        }

        bool SendRecord(Channel& channel, DemoFunction function, const NdbObject& record, Failure& failure)
        {
            std::string error;
            OwnerPtr<ICommunicationProtocol> message = MakeMessage(function, DemoOperation::Reply, record, error);
            if (!message || !SendMessage(channel, *message, error))
            {
                failure = {kExitStageFailed,
                           "the " + std::string(FunctionName(static_cast<int32_t>(function))) + " cannot be sent: " + error};
                return false;
            }
            return true;
        }

        Pen PenFromStyle(const IGraphicsStyleData& data)
        {
            Pen pen;
            pen.line = data.GetProjectionLineColor();
            pen.width = data.GetProjectionLineWidth();
            pen.fill = data.GetColor();
            pen.fillOpacity = 1.0 - data.GetTransparency();
            return pen;
        }

        // The picture of a model view: view-NN-<kind>.svg, where kind tells a floor plan (with the
        // storey's number) from an elevation, and a view without project data starts "family-".
        std::string PictureName(size_t index, const std::wstring& name, BuiltInViewType type, bool projectData)
        {
            std::string kind = projectData ? "" : "family-";
            switch (type)
            {
            case BuiltInViewType::FloorPlan:
                kind += "floor-plan";
                break;
            case BuiltInViewType::Elevation:
                kind += "elevation";
                break;
            default:
                kind += "view";
            }
            // The digits of the view's name tell floor plans apart ("标高 2" → floor-plan-2).
            std::string digits;
            for (wchar_t c : name)
                if (c >= L'0' && c <= L'9')
                    digits += static_cast<char>(c);
            if (projectData && !digits.empty() && digits.size() < 6)
                kind += "-" + digits;
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "view-%02zu-", index);
            return prefix + kind + ".svg";
        }
    }

    int RunFamilySide(const DemoOptions& options)
    {
        DemoReports::Install(kSide);
        ChannelLimits limits;
        limits.timeoutMs = options.timeoutMs;
        Channel channel(options.channelFd, limits);
        Failure failure{kExitOk, ""};
        std::vector<StageFigure> stages;
        std::map<std::wstring, std::wstring> journal;
        auto fail = [&](const Failure& f) {
            std::fprintf(stderr, "[%s] %s\n", kSide, f.text.c_str());
            return f.exitCode;
        };

        // carry and load: the project side's messages, each read back into its record.
        double loadMs = 0.0;
        uint64_t loadBytes = 0;
        OwnerPtr<EditFamilySharedContent> request =
            ReceiveRecord<EditFamilySharedContent>(channel, DemoFunction::EditFamily, loadMs, loadBytes, failure);
        if (!request)
            return fail(failure);
        OwnerPtr<InplaceEditSharedContent> content = ReceiveRecord<InplaceEditSharedContent>(
            channel, DemoFunction::InplaceEditContent, loadMs, loadBytes, failure);
        if (!content)
            return fail(failure);
        const auto& viewInfos = content->GetViewInfos();
        if (viewInfos.empty() || viewInfos.size() > kMaxViews)
            return fail({kExitBadMessage, "the in-place edit content names " + std::to_string(viewInfos.size()) +
                                              " views (1 to " + std::to_string(kMaxViews) + " accepted)"});
        std::vector<OwnerPtr<InplaceEditSharedViewContent>> viewContents;
        size_t elementInfos = 0;
        {
            Progress progress(kSide, "load", options.quiet);
            for (size_t v = 0; v < viewInfos.size(); ++v)
            {
                OwnerPtr<InplaceEditSharedViewContent> view = ReceiveRecord<InplaceEditSharedViewContent>(
                    channel, DemoFunction::ViewContent, loadMs, loadBytes, failure);
                if (!view)
                    return fail(failure);
                if (!viewInfos[v] || view->GetViewName() != viewInfos[v]->GetViewName())
                    return fail({kExitBadMessage, "view content " + std::to_string(v + 1) +
                                                      " is not for the view the in-place edit content names there"});
                elementInfos += view->GetSharedElementInfos().size();
                viewContents.push_back(std::move(view));
                progress.Update(v + 1, viewInfos.size(), "view contents");
            }
        }
        stages.push_back({"load", "family", loadMs, loadBytes,
                          std::to_string(2 + viewContents.size()) + " records read back from message data", true});

        // file: what the project sent, as the family document will hold it.
        Stopwatch fileClock;
        std::set<int64_t> projectElements;
        std::map<int64_t, Pen> pens;
        std::set<int64_t> materials;
        for (const auto& view : viewContents)
        {
            for (const auto& style : view->GetStyleInfos())
                pens[style->GetStyleId().AsInt64()] = PenFromStyle(*style->GetAsGraphicsStyleData());
            for (const auto& material : view->GetMaterialInfos())
                materials.insert(material->GetMaterialId().AsInt64());
            for (const auto& info : view->GetSharedElementInfos())
                if (info && info->GetGRep())
                    projectElements.insert(info->GetGRep()->GetElementId().AsInt64());
        }
        stages.push_back({"file", "family", fileClock.ElapsedMs(), 0,
                          std::to_string(elementInfos) + " element infos kept (no family document yet)", true});

        // draw: every view into a picture.
        Stopwatch drawClock;
        const std::filesystem::path outDir(options.outDir.empty() ? std::string(".") : options.outDir);
        uint64_t pictureBytes = 0;
        size_t pictures = 0;
        bool drawn = true;
        Pen familyPen;
        familyPen.line = kFamilyColor;
        familyPen.width = 2.5;
        familyPen.fill = Color(0xF7, 0xD4, 0xE8);
        familyPen.fillOpacity = 0.6;
        auto penOf = [&](const ElementId& id) {
            const auto found = pens.find(id.AsInt64());
            return found == pens.end() ? familyPen : found->second;
        };
        const OwnerPtr<IGraphicsElementShape> familyShape =
            WindowFamily::MakeShape(content->GetInsertionPoint(), 300.0);
        {
            Progress progress(kSide, "draw", options.quiet);
            for (size_t v = 0; v <= viewContents.size(); ++v)
            {
                Drawing drawing;
                SvgView svg;
                BuiltInViewType type = BuiltInViewType::FloorPlan;
                std::wstring name = kFamilyViewName;
                if (v < viewContents.size())
                {
                    const InplaceEditSharedModelViewInfo& info = *viewInfos[v];
                    name = info.GetViewName();
                    type = info.GetBuiltInViewType();
                    svg.right = info.GetRightDirection();
                    svg.up = info.GetUpDirection();
                    for (auto& element : viewContents[v]->GetSharedElementInfosFW())
                    {
                        OwnerPtr<IGraphicsElementShape> shape = element ? element->FetchGRep() : OwnerPtr<IGraphicsElementShape>();
                        if (!shape)
                            continue;
                        const ElementId id = shape->GetElementId();
                        drawing.shapes.push_back({id, false, std::move(shape)});
                    }
                }
                OwnerPtr<IGraphicsNode> copy = familyShape->Clone();
                drawing.shapes.push_back(
                    {ElementId(1), true, TransferOwnershipCast<IGraphicsElementShape>(copy)});
                svg.title = name;
                svg.subtitle = Utf8::Widen(std::to_string(drawing.shapes.size() - 1) + " project elements, 1 family element");
                const std::string text = WriteSvg(svg, drawing, penOf);
                const std::filesystem::path file = outDir / PictureName(v + 1, name, type, v < viewContents.size());
                std::ofstream out(file, std::ios::binary);
                out.write(text.data(), static_cast<std::streamsize>(text.size()));
                if (!out)
                    drawn = false;
                pictureBytes += text.size();
                ++pictures;
                journal[L"picture." + std::to_wstring(pictures)] = Utf8::Widen(file.string());
                progress.Update(v + 1, viewContents.size() + 1, "model views");
            }
        }
        stages.push_back({"draw", "family", drawClock.ElapsedMs(), pictureBytes,
                          std::to_string(pictures) + " views drawn into SVG pictures", drawn});

        journal[L"count.viewContents"] = std::to_wstring(viewContents.size());
        journal[L"count.elementInfos"] = std::to_wstring(elementInfos);
        journal[L"count.referenceElements"] = std::to_wstring(projectElements.size());
        journal[L"count.stylesMapped"] = std::to_wstring(pens.size());
        journal[L"count.materialsMapped"] = std::to_wstring(materials.size());
        journal[L"count.modelViews"] = std::to_wstring(viewContents.size() + 1);
        journal[L"count.markedViews"] = std::to_wstring(viewContents.size());
        bool ok = true;
        for (const StageFigure& stage : stages)
            ok = ok && stage.ok;
        journal[L"result"] = ok ? L"ok" : L"a stage failed";
        PutStages(stages, journal);

        InplaceEditSharedJournalContent journalContent;
        journalContent.SetJournalMessage(journal);
        if (!SendRecord(channel, DemoFunction::Journal, journalContent, failure))
            return fail(failure);

        LoadFamilyToProjectSharedContent load;
        load.SetMainServiceGuid(request->GetMainServiceGuid());
        load.SetFamilyServiceGuid(L"A7E0C4D2-3B19-4F6E-8D25-9C1B07E4F3A8");
        load.SetRequestPort(content->GetProjectAppPort());
        load.AddMainDocumentPathToNameMap(request->GetMainDocumentPath(), L"办公楼");
        if (!SendRecord(channel, DemoFunction::LoadFamilyToProject, load, failure))
            return fail(failure);
        return ok ? kExitOk : kExitStageFailed;
    }
}
