// The family editor side of the demo: started by the project application with its end of the
// channel, it reads the edit-family request, the in-place edit content and one view content per
// view, draws every model view into a picture, and sends back a journal content with what it did
// and a load-family-to-project request.

#include "ContextRefresh.h"
#include "DemoChannel.h"
#include "DemoFiles.h"
#include "DemoMessages.h"
#include "DemoOptions.h"
#include "DemoReports.h"
#include "DemoStages.h"
#include "FamilyDocument.h"
#include "InContextEdit.h"
#include "SampleProject.h"
#include "SvgWriter.h"

#include "EditFamilySharedContent.h"
#include "InplaceEditSharedContent.h"
#include "Utf8.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

namespace ztdemo
{
    using namespace varo;

    namespace
    {
        // Marks the family side's own output: it prefixes the lines printed to stderr and labels
        // the progress display, so they can be told apart from those of the project application,
        // which shares the terminal.
        const char* const kSide = "family editor";
        // More views than this in one in-place edit content is refused as a bad message.
        constexpr size_t kMaxViews = 64;
        // The view contents are held together before they are read back; all of them together may
        // not be larger than this (each frame has its own limit as well). The largest sample
        // building (1000000 elements) sends well under a gigabyte.
        constexpr uint64_t kMaxViewContentBytes = 2ull * 1024 * 1024 * 1024;

        // Carries the reason for an early end from the helpers up to RunFamilySide. A helper fills
        // it just before it returns null or false, so a caller that gets such a result can report
        // the failure as it stands, without adding a text of its own.
        struct Failure
        {
            // Becomes the return value of RunFamilySide. Trouble with what came in gives
            // kExitBadMessage; trouble with this side's own work or its sending gives
            // kExitStageFailed.
            int exitCode;
            std::string text;
        };

        // Reads the next message, which must be of the given function.
        OwnerPtr<ICommunicationProtocol> ReceiveMessage(Channel& channel, DemoFunction function, Failure& failure)
        {
            // The checks run from the channel outward to the content: was there a frame, is it the
            // function expected at this point, can it be taken as a message. A null result comes
            // with failure filled in; on success failure is left as it was.
            Frame frame;
            std::string error;
            const Channel::ReadResult got = channel.Receive(frame, error);
            const std::string expected = FunctionName(static_cast<int32_t>(function));
            // A closed channel is told apart from a damaged frame because it has no error text to
            // add: the other side ended before this message was sent.
            if (got == Channel::ReadResult::Closed)
            {
                failure = {kExitBadMessage, "the channel closed before the " + expected + " arrived"};
                return OwnerPtr<ICommunicationProtocol>();
            }
            if (got == Channel::ReadResult::Error)
            {
                failure = {kExitBadMessage, "bad frame where the " + expected + " was expected: " + error};
                return OwnerPtr<ICommunicationProtocol>();
            }
            // The conversation has a fixed order, so a well-formed message of another function is
            // refused as well. The type is compared before FromFrame is tried, so the text can
            // name both function types, the one that arrived and the one awaited.
            if (frame.functionType != static_cast<int32_t>(function))
            {
                failure = {kExitBadMessage, "a message of function type " + std::to_string(frame.functionType) +
                                                " arrived where the " + expected + " (function type " +
                                                std::to_string(static_cast<int32_t>(function)) + ") was expected"};
                return OwnerPtr<ICommunicationProtocol>();
            }
            // When this fails, the null pointer is also the return value, so callers have a single
            // condition to test.
            OwnerPtr<ICommunicationProtocol> message = FromFrame(frame, error);
            if (!message)
                failure = {kExitBadMessage, "the " + expected + " cannot be taken as a message: " + error};
            return message;
        }

        // The record a received message holds, which must be a T; the time and bytes go to the
        // load stage.
        template <class T>
        OwnerPtr<T> LoadAs(const ICommunicationProtocol& message, double& loadMs, uint64_t& loadBytes, Failure& failure)
        {
            // One call reads one record, but loadMs and loadBytes are added to, not set: the
            // caller passes the same two variables for the request, the content and each view
            // content, and the load stage reports their sums.
            std::string error;
            Stopwatch clock;
            OwnerPtr<T> record = RecordOf<T>(message, error);
            // The clock is read straight after RecordOf, so neither the size lookup nor the
            // building of a failure text counts as loading time. A record that cannot be read
            // still adds its time and bytes.
            loadMs += clock.ElapsedMs();
            loadBytes += message.GetProtocolData()->GetDataSize();
            if (!record)
                failure = {kExitBadMessage,
                           "the " + std::string(FunctionName(message.GetProtocolHeader()->GetFunctionType())) +
                               " cannot be read: " + error};
            return record;
        }

        // Used for both answers, the journal content and the load request. They are marked as
        // Reply, while the project side marks its own messages as Request.
        bool SendRecord(Channel& channel, DemoFunction function, const NdbObject& record, Failure& failure)
        {
            std::string error;
            // The order inside the condition matters: a message that could not be made is null and
            // must not reach the dereference in SendMessage. Either way error holds the text for
            // the failure.
            OwnerPtr<ICommunicationProtocol> message = MakeMessage(function, DemoOperation::Reply, record, error);
            if (!message || !SendMessage(channel, *message, error))
            {
                failure = {kExitStageFailed,
                           "the " + std::string(FunctionName(static_cast<int32_t>(function))) + " cannot be sent: " + error};
                return false;
            }
            return true;
        }

        // Walks the shape tree depth first and gathers the ids the nodes refer to. The sets drop
        // duplicates, so a style used by a thousand nodes is listed once, and they keep the ids in
        // ascending order, which makes the lists built from them independent of the order of the
        // views. Invalid ids and null children are skipped.
        void CollectIds(const IGraphicsNode& node, std::set<int64_t>& styles, std::set<int64_t>& materials)
        {
            if (node.GetGraphicsStyleId().IsValid())
                styles.insert(node.GetGraphicsStyleId().AsInt64());
            if (node.GetGraphicsMaterialId().IsValid())
                materials.insert(node.GetGraphicsMaterialId().AsInt64());
            for (size_t i = 0; i < node.GetChildCount(); ++i)
                if (const IGraphicsNode* child = node.GetChild(i))
                    CollectIds(*child, styles, materials);
        }

        // The picture of a model view: view-NN-<kind>.svg, where kind tells a floor plan (with the
        // storey's number) from an elevation, after "project-" for a view that shows project data and
        // "family-" for one that does not.
        std::string PictureName(size_t index, const std::wstring& name, BuiltInViewType type, bool projectData)
        {
            std::string kind = projectData ? "project-" : "family-";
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
            const std::string number = std::to_string(index);
            return "view-" + std::string(number.size() < 2 ? 2 - number.size() : 0, '0') + number + "-" + kind + ".svg";
        }
        // The legend's text of each family style the pictures may draw: the categories of the
        // project elements drawn with the project style it maps, or the family's own element.
        std::map<int64_t, std::string> StyleLabels(const FamilyDocument& family,
                                                   const std::map<int64_t, std::set<std::string>>& styleCategories)
        {
            std::map<int64_t, std::string> labels;
            for (const auto& entry : styleCategories)
            {
                std::string names;
                for (const std::string& name : entry.second)
                    names += (names.empty() ? "" : "、") + name;
                const ElementId familyStyle = family.FamilyStyleOf(ElementId(entry.first));
                if (familyStyle.IsValid())
                    labels[familyStyle.AsInt64()] = names;
            }
            labels[family.GetOwnStyleId().AsInt64()] = Utf8::Narrow(WindowFamily::kName) + " (the family being edited)";
            return labels;
        }

        PenOf LabelledPens(PenOf pens, const std::map<int64_t, std::string>& labels)
        {
            return [pens, &labels](const ElementId& id) {
                Pen pen = pens(id);
                const auto found = labels.find(id.AsInt64());
                if (found != labels.end())
                    pen.label = found->second;
                return pen;
            };
        }

        // Removes the pictures an earlier run left in the folder that this run did not write.
        void RemoveStalePictures(const std::filesystem::path& dir, const std::set<std::string>& current)
        {
            std::error_code ec;
            std::vector<std::filesystem::path> stale;
            // Stepped with an error code: a folder that changes while it is read ends the listing.
            for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            {
                const std::string name = it->path().filename().string();
                if (name.rfind("view-", 0) == 0 && it->path().extension() == ".svg" && !current.count(name))
                    stale.push_back(it->path());
            }
            for (const auto& path : stale)
                std::filesystem::remove(path, ec);
        }

        // The picture of a drawn model view, with a subtitle that says what it shows.
        std::string PictureOf(const ModelViewDrawing& drawing, const PenOf& penOf)
        {
            SvgView svg = drawing.view;
            const size_t familyShapes = drawing.drawing.CountFamilyShapes();
            const size_t projectShapes = drawing.drawing.shapes.size() - familyShapes;
            svg.subtitle = Utf8::Widen(
                drawing.projectData
                    ? std::to_string(projectShapes) + " reference elements drawn with the project's shapes in the "
                                                      "family's styles, " +
                          std::to_string(familyShapes) + " family element"
                    : "a family view without project data: " + std::to_string(familyShapes) + " family element");
            return WriteSvg(svg, drawing.drawing, penOf);
        }
    }

    int RunFamilySide(const DemoOptions& options)
    {
        DemoReports::Install(kSide);
        MapLargeBuffersApart();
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

        // The project side's messages: the request and the content are read back at once (the
        // content says how many view contents follow); the view contents are taken off the channel
        // first and read back after, so carrying and loading are timed apart.
        double loadMs = 0.0;
        uint64_t loadBytes = 0;
        OwnerPtr<ICommunicationProtocol> message = ReceiveMessage(channel, DemoFunction::EditFamily, failure);
        OwnerPtr<EditFamilySharedContent> request =
            message ? LoadAs<EditFamilySharedContent>(*message, loadMs, loadBytes, failure)
                    : OwnerPtr<EditFamilySharedContent>();
        if (!request)
            return fail(failure);
        message = ReceiveMessage(channel, DemoFunction::InplaceEditContent, failure);
        OwnerPtr<InplaceEditSharedContent> content =
            message ? LoadAs<InplaceEditSharedContent>(*message, loadMs, loadBytes, failure)
                    : OwnerPtr<InplaceEditSharedContent>();
        if (!content)
            return fail(failure);
        const auto& viewInfos = content->GetViewInfos();
        if (viewInfos.empty() || viewInfos.size() > kMaxViews)
            return fail({kExitBadMessage, "the in-place edit content names " + std::to_string(viewInfos.size()) +
                                              " views (1 to " + std::to_string(kMaxViews) + " accepted)"});
        std::vector<OwnerPtr<ICommunicationProtocol>> viewMessages;
        uint64_t viewBytes = 0;
        {
            Progress progress(kSide, "carry", options.quiet);
            for (size_t v = 0; v < viewInfos.size(); ++v)
            {
                viewMessages.push_back(ReceiveMessage(channel, DemoFunction::ViewContent, failure));
                if (!viewMessages.back())
                    return fail(failure);
                viewBytes += viewMessages.back()->GetProtocolData()->GetDataSize();
                if (viewBytes > kMaxViewContentBytes)
                    return fail({kExitBadMessage, "the view contents together are larger than " +
                                                      std::to_string(kMaxViewContentBytes) + " bytes"});
                progress.Update(v + 1, viewInfos.size(), "view contents");
            }
        }
        ReportMemory(kSide, "carry");
        std::vector<OwnerPtr<InplaceEditSharedViewContent>> viewContents;
        size_t elementInfos = 0;
        {
            Progress progress(kSide, "load", options.quiet);
            for (size_t v = 0; v < viewMessages.size(); ++v)
            {
                OwnerPtr<InplaceEditSharedViewContent> view =
                    LoadAs<InplaceEditSharedViewContent>(*viewMessages[v], loadMs, loadBytes, failure);
                viewMessages[v] = OwnerPtr<ICommunicationProtocol>(); // its bytes are read
                if (!view)
                    return fail(failure);
                if (!viewInfos[v] || view->GetViewName() != viewInfos[v]->GetViewName())
                    return fail({kExitBadMessage, "view content " + std::to_string(v + 1) +
                                                      " is not for the view the in-place edit content names there"});
                elementInfos += view->GetSharedElementInfos().size();
                viewContents.push_back(std::move(view));
                progress.Update(v + 1, viewMessages.size(), "view contents");
            }
        }
        stages.push_back({"load", "family", loadMs, loadBytes,
                          std::to_string(2 + viewContents.size()) + " records read back from message data", true});
        GiveBackFreedMemory();
        ReportMemory(kSide, "load");

        // file: the family document, the in-place edit mode and the style/material map, the
        // marked model views, and every view content filed.
        Stopwatch fileClock;
        std::string error;
        std::vector<ElementId> projectStyles;
        std::vector<ElementId> projectMaterials;
        // The category names of the elements drawn with each project style, for the legends.
        std::map<int64_t, std::set<std::string>> styleCategories;
        {
            // The ids the shapes use; the project sent a style or material info for each of them.
            std::set<int64_t> styles;
            std::set<int64_t> materials;
            for (const auto& view : viewContents)
                for (const auto& info : view->GetSharedElementInfos())
                    if (const IGraphicsElementShape* shape = info ? info->GetGRep() : nullptr)
                    {
                        std::set<int64_t> shapeStyles;
                        CollectIds(*shape, shapeStyles, materials);
                        const std::string category = Utf8::Narrow(SampleProject::CategoryName(info->GetCategoryUid()));
                        for (int64_t id : shapeStyles)
                            styleCategories[id].insert(category);
                        styles.insert(shapeStyles.begin(), shapeStyles.end());
                    }
            for (int64_t id : styles)
                projectStyles.push_back(ElementId(id));
            for (int64_t id : materials)
                projectMaterials.push_back(ElementId(id));
        }
        FilingCounts counts;
        std::unique_ptr<FamilyDocument> family = FamilyDocument::Create(*content, error);
        bool filed = family && family->StartInplaceEdit(*content, error);
        {
            Progress progress(kSide, "file", options.quiet);
            for (size_t v = 0; filed && v < viewContents.size(); ++v)
            {
                filed = family->File(*viewContents[v], error);
                progress.Update(v + 1, viewContents.size(), "view contents");
            }
        }
        filed = filed && family->FinishFiling(projectStyles, projectMaterials, counts, error);
        viewContents.clear();
        stages.push_back({"file", "family", fileClock.ElapsedMs(), 0,
                          filed ? std::to_string(elementInfos) + " element infos filed as " +
                                      std::to_string(counts.referenceElements) +
                                      " reference elements; the in-place edit mode is active and refuses edits of them"
                                : error,
                          filed});
        if (!filed)
            return fail({kExitStageFailed, "filing failed: " + error});
        GiveBackFreedMemory();
        ReportMemory(kSide, "file");

        // edit: the window fitted to the wall it sits in, as the project shows it.
        stages.push_back(RunEditStage(*family, content->GetInsertionPoint(), "edit.1.", journal));
        if (!stages.back().ok)
            return fail({kExitStageFailed, "the edit in context failed: " + stages.back().note});

        // refresh: the project changed its building while the family is open; it says so and sends
        // the new view contents, which refresh the filed context; the edit then runs again.
        {
            Stopwatch receiveClock;
            double refreshLoadMs = 0.0;
            uint64_t refreshBytes = 0;
            message = ReceiveMessage(channel, DemoFunction::ContextChange, failure);
            OwnerPtr<InplaceEditSharedJournalContent> change =
                message ? LoadAs<InplaceEditSharedJournalContent>(*message, refreshLoadMs, refreshBytes, failure)
                        : OwnerPtr<InplaceEditSharedJournalContent>();
            if (!change)
                return fail(failure);
            const size_t count = AnnouncedViewCount(change->GetJournalMessage(), kMaxViews);
            if (count == 0)
                return fail({kExitBadMessage, "the context change announces no number of view contents from 1 to " +
                                                  std::to_string(kMaxViews)});
            // Each view content is read back and refreshes its view as it arrives, so that only one
            // of them is held at once beside the filed context.
            FamilyRefresh refresh(*family);
            for (size_t v = 0; v < count; ++v)
            {
                message = ReceiveMessage(channel, DemoFunction::RefreshedViewContent, failure);
                if (message && refreshBytes + message->GetProtocolData()->GetDataSize() > kMaxViewContentBytes)
                    return fail({kExitBadMessage, "the refreshed view contents together are larger than " +
                                                      std::to_string(kMaxViewContentBytes) + " bytes"});
                OwnerPtr<InplaceEditSharedViewContent> view =
                    message ? LoadAs<InplaceEditSharedViewContent>(*message, refreshLoadMs, refreshBytes, failure)
                            : OwnerPtr<InplaceEditSharedViewContent>();
                message = OwnerPtr<ICommunicationProtocol>(); // its bytes are read
                if (!view)
                    return fail(failure);
                if (!refresh.Add(*view))
                    break; // Finish reports why
            }
            stages.push_back(refresh.Finish(receiveClock.ElapsedMs(), refreshBytes, journal));
            if (!stages.back().ok)
                return fail(
                    {kExitStageFailed, "the refresh failed: " + stages.back().note + DemoReports::LastWarningSince(0)});
            stages.push_back(RunEditStage(*family, content->GetInsertionPoint(), "edit.2.", journal));
            if (!stages.back().ok)
                return fail({kExitStageFailed, "the edit in the refreshed context failed: " + stages.back().note});
        }

        GiveBackFreedMemory();
        ReportMemory(kSide, "refresh");

        // draw: every model view of the family document, as the platform draws it, into a picture.
        // Each picture is written whole or not at all; pictures of an earlier run that this run
        // does not make again are removed, so the folder holds this run's pictures only.
        Stopwatch drawClock;
        const std::filesystem::path outDir(options.outDir.empty() ? std::string(".") : options.outDir);
        uint64_t pictureBytes = 0;
        std::string drawError;
        // What the open stage checks again: each view's name, drawing and picture, as digests (the
        // drawings and pictures themselves are dropped as soon as they are written).
        struct DrawnView
        {
            std::wstring name;
            uint64_t drawing = 0;
            uint64_t picture = 0;
        };
        std::vector<DrawnView> drawn;
        std::set<std::string> pictureNames;
        const std::map<int64_t, std::string> labels = StyleLabels(*family, styleCategories);
        const PenOf penOf = LabelledPens([&family](const ElementId& id) { return family->PenOf(id); }, labels);
        {
            Progress progress(kSide, "draw", options.quiet);
            const size_t viewCount = family->GetDocument()->GetModelViews().size();
            family->ForEachModelViewDrawing(
                [&](const ModelViewDrawing& drawing)
                {
                    const size_t v = drawn.size();
                    const std::string text = PictureOf(drawing, penOf);
                    drawn.push_back({drawing.name, drawing.drawing.Digest(), TextDigest(text)});
                    const std::string name = PictureName(v + 1, drawing.name, drawing.type, drawing.projectData);
                    pictureNames.insert(name);
                    const std::filesystem::path file = outDir / name;
                    std::string why;
                    if (WriteOutputFile(file, text, why))
                    {
                        pictureBytes += text.size();
                        const std::wstring key = L"picture." + std::to_wstring(v + 1);
                        journal[key] = Utf8::Widen(file.string());
                        journal[key + L".title"] = drawing.name;
                    }
                    else if (drawError.empty())
                        drawError = why;
                    progress.Update(v + 1, viewCount, "model views");
                });
        }
        RemoveStalePictures(outDir, pictureNames);
        GiveBackFreedMemory();
        ReportMemory(kSide, "draw");
        const bool drawnOk = drawError.empty();
        stages.push_back({"draw", "family", drawClock.ElapsedMs(), pictureBytes,
                          drawnOk ? std::to_string(drawn.size()) + " model views drawn into SVG pictures" : drawError,
                          drawnOk});

        // save: the family document into its file, written safely by the document model.
        Stopwatch saveClock;
        std::unique_ptr<Progress> saveProgress(new Progress(kSide, "save", options.quiet));
        const std::filesystem::path savedFile = outDir / "window.zfam";
        uint64_t savedBytes = 0;
        const bool saved = family->Save(savedFile.string(), savedBytes, error);
        stages.push_back({"save", "family", saveClock.ElapsedMs(), savedBytes,
                          saved ? "the family document saved to " + savedFile.filename().string() : error, saved});
        if (saved)
        {
            journal[L"family.file"] = Utf8::Widen(savedFile.string());
            journal[L"family.bytes"] = std::to_wstring(savedBytes);
        }
        family.reset();
        saveProgress.reset();
        GiveBackFreedMemory();
        ReportMemory(kSide, "save");

        // open: the saved file opened again and drawn again; the drawings must not change. Not
        // run when nothing was saved.
        if (saved)
        {
            Stopwatch openClock;
            std::unique_ptr<Progress> openProgress(new Progress(kSide, "open", options.quiet));
            std::error_code sizeError;
            const uintmax_t fileBytes = std::filesystem::file_size(savedFile, sizeError);
            const uint64_t rereadBytes = sizeError ? 0 : static_cast<uint64_t>(fileBytes);
            std::unique_ptr<FamilyDocument> reopened = FamilyDocument::Open(savedFile.string(), error);
            bool same = reopened != nullptr;
            if (reopened)
            {
                const PenOf reopenedPens =
                    LabelledPens([&reopened](const ElementId& id) { return reopened->PenOf(id); }, labels);
                // The same shapes, and the same pictures: the styles came back too.
                size_t v = 0;
                reopened->ForEachModelViewDrawing(
                    [&](const ModelViewDrawing& again)
                    {
                        if (same && v < drawn.size() &&
                            (again.name != drawn[v].name || again.drawing.Digest() != drawn[v].drawing ||
                             TextDigest(PictureOf(again, reopenedPens)) != drawn[v].picture))
                        {
                            same = false;
                            error = "the reopened family draws " + Utf8::Narrow(again.name) + " differently";
                        }
                        ++v;
                        openProgress->Update(v, drawn.size(), "model views compared");
                    });
                if (same && v != drawn.size())
                {
                    same = false;
                    error = "the reopened family has " + std::to_string(v) + " model views, not " +
                            std::to_string(drawn.size());
                }
            }
            openProgress.reset();
            stages.push_back(
                {"open", "family", openClock.ElapsedMs(), rereadBytes,
                 same ? "opened again: all " + std::to_string(drawn.size()) + " model views draw the same shapes"
                      : error,
                 same});
        }

        ReportMemory(kSide, "open");

        journal[L"count.viewContents"] = std::to_wstring(viewInfos.size());
        journal[L"count.elementInfos"] = std::to_wstring(elementInfos);
        journal[L"count.referenceElements"] = std::to_wstring(counts.referenceElements);
        journal[L"count.stylesMapped"] = std::to_wstring(counts.stylesMapped);
        journal[L"count.materialsMapped"] = std::to_wstring(counts.materialsMapped);
        journal[L"count.modelViews"] = std::to_wstring(counts.modelViews);
        journal[L"count.markedViews"] = std::to_wstring(counts.markedViews);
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
