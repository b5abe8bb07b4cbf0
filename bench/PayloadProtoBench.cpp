// The in-place edit payload through this library and through protobuf, side by side in one run:
// a view content of N element infos, each a shape of 4 child nodes with a style id, a material id
// and a polyline of 32 points, plus a camera, 50 style infos and 50 material infos. For each N:
//
//   HostStore   message data SetData (store mode, a new data object: a fresh buffer)
//   HostLoad    message data SetRawData + GetDataAsNdbObject (load mode), result destroyed
//   Store       StoreDbObject into a fresh vector;  StoreReused: into the same vector again
//   Load        LoadDbObject, result destroyed;  LoadModel: the same through the memory model
//               (the path of streams that need an upgrade)
//   ProtoSerialize  SerializeToString into a fresh string;  ProtoSerializeReused: into the same
//                   string again
//   ProtoParse      heap parse into a new message, destroyed;  ProtoArenaParse: into an arena
//   Memcpy      our stored bytes into a buffer that is already there
//
// Both sides are built from the same values, and checked once per size to hold the same content
// (element, node and point counts and the sum of every point coordinate). At the end a table of
// medians and ratios is printed, with the bytes of each form and the peak heap of one load (every
// byte allocated at the peak, the result included, per stored byte; for the host path with and
// without the data object's copy of the received bytes).
// Each timed run starts with one untimed store or load of its own, as a host that sends payloads
// one after another is warmed up: the first store or load of a size pays for memory the process
// has not used before (on a machine where the system's fresh pages are dear, that is more than
// the store itself), the ones after it reuse what the one before gave back. So the repetitions
// can be interleaved at random, which spreads a shared machine's slow spells over every row
// rather than over the few rows that happen to run during one.
// Run pinned to one core:
//   taskset -c 2 build/release/bench/PayloadProtoBench --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

#include "BenchPayload.h"
#include "ICommunicationProtocolData.h"
#include "IDbObjectArchiveUtils.h"
#include "IGraphicsElementShape.h"
#include "IGraphicsMaterialData.h"
#include "IGraphicsStyleData.h"
#include "InplaceEditSharedContent.h"
#include "InplaceEditPayload.pb.h"

#include <benchmark/benchmark.h>
#include <google/protobuf/arena.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// ---- Peak heap: every malloc of the process is counted while g_tracking is set ----
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace
{
    bool g_tracking = false;
    size_t g_current = 0;
    size_t g_peak = 0;

    void Counted(void* p)
    {
        if (p && g_tracking)
        {
            g_current += malloc_usable_size(p);
            g_peak = std::max(g_peak, g_current);
        }
    }
    void Uncounted(void* p)
    {
        if (p && g_tracking)
        {
            const size_t size = malloc_usable_size(p);
            g_current = size > g_current ? 0 : g_current - size;
        }
    }
}

extern "C" {
void* malloc(size_t size)
{
    void* p = __libc_malloc(size);
    Counted(p);
    return p;
}
void* calloc(size_t count, size_t size)
{
    void* p = __libc_calloc(count, size);
    Counted(p);
    return p;
}
void* realloc(void* old, size_t size)
{
    Uncounted(old);
    void* p = __libc_realloc(old, size);
    Counted(p ? p : old);
    return p;
}
void free(void* p)
{
    Uncounted(p);
    __libc_free(p);
}
}

namespace
{
    using namespace varo;

    using namespace varo::bench;

    // ---- The content, both ways ----
    OwnerPtr<IGraphicsStyleData> StyleData(int s)
    {
        OwnerPtr<IGraphicsStyleData> style = IGraphicsStyleData::Create();
        style->SetProjectionLineWidth(1.0 + s);
        return style;
    }
    OwnerPtr<IGraphicsMaterialData> MaterialData(int m)
    {
        OwnerPtr<IGraphicsMaterialData> material = IGraphicsMaterialData::Create();
        material->SetShininess(m);
        return material;
    }

    OwnerPtr<InplaceEditSharedViewContent> MakeContent(int elements)
    {
        return MakePayloadContent(elements);
    }

    std::string Narrow(const std::wstring& text)
    {
        std::string out;
        for (wchar_t c : text)
            out += static_cast<char>(c < 0x80 ? c : '?');
        return out;
    }

    void SetLine(ztbench::LineAppearance& line, Color color, SmartColorMode smart, double width, LineWidthMode mode,
                 const std::wstring& type, double scale)
    {
        line.set_color(color.AsUInt32());
        line.set_color_smart(static_cast<int32_t>(smart));
        line.set_width(width);
        line.set_width_mode_pixel(mode != LineWidthMode());
        line.set_type_name(Narrow(type));
        line.set_type_scale(scale);
    }

    void SetVec3(ztbench::Vec3& out, const Vector3d& v)
    {
        out.set_x(v.GetX());
        out.set_y(v.GetY());
        out.set_z(v.GetZ());
    }

    ztbench::ViewContent MakeProto(const InplaceEditSharedViewContent& content)
    {
        ztbench::ViewContent proto;
        proto.set_view_name("\xE6\xA0\x87\xE9\xAB\x98 1");
        proto.mutable_element_infos()->Reserve(static_cast<int>(content.GetSharedElementInfos().size()));
        for (const OwnerPtr<InplaceEditSharedElementInfo>& info : content.GetSharedElementInfos())
        {
            ztbench::ElementInfo* pInfo = proto.add_element_infos();
            pInfo->set_category_uid(std::string(16, '\0'));
            const IGraphicsElementShape* pShape = info->GetGRep();
            ztbench::GraphicsNode* pGRep = pInfo->mutable_grep();
            pGRep->set_element_id(pShape->GetElementId().AsInt64());
            pGRep->set_style_id(pShape->GetGraphicsStyleId().AsInt64());
            pGRep->set_material_id(pShape->GetGraphicsMaterialId().AsInt64());
            for (size_t i = 0; i < pShape->GetChildCount(); ++i)
            {
                const IGraphicsNode* pNode = pShape->GetChild(i);
                ztbench::GraphicsNode* pChild = pGRep->add_children();
                pChild->set_element_id(pNode->GetElementId().AsInt64());
                pChild->set_style_id(pNode->GetGraphicsStyleId().AsInt64());
                pChild->set_material_id(pNode->GetGraphicsMaterialId().AsInt64());
                const Vector3dSpan points = pNode->GetPolylinePoints();
                pChild->mutable_polyline()->Reserve(static_cast<int>(points.size() * 3));
                for (const Vector3d& p : points)
                {
                    pChild->add_polyline(p.GetX());
                    pChild->add_polyline(p.GetY());
                    pChild->add_polyline(p.GetZ());
                }
            }
        }
        const InplaceEditSharedCameraInfo* pCamera = content.GetCameraInfo();
        ztbench::CameraInfo* pProtoCamera = proto.mutable_camera_info();
        pProtoCamera->set_type(pCamera->GetType());
        SetVec3(*pProtoCamera->mutable_position(), pCamera->GetPosition());
        SetVec3(*pProtoCamera->mutable_direction(), pCamera->GetDirection());
        SetVec3(*pProtoCamera->mutable_up_direction(), pCamera->GetUpDirection());
        pProtoCamera->set_aspect_ratio(pCamera->GetAspectRatio());
        pProtoCamera->set_near_dist(pCamera->GetNearDist());
        pProtoCamera->set_far_dist(pCamera->GetFarDist());
        pProtoCamera->set_field_of_view(pCamera->GetFieldOfView());
        pProtoCamera->set_ortho_window_height(pCamera->GetOrthoWindowHeight());
        for (int s = 0; s < kStyles; ++s)
        {
            OwnerPtr<IGraphicsStyleData> d = StyleData(s);
            ztbench::StyleInfo* pStyle = proto.add_style_infos();
            pStyle->set_style_id(1000 + s);
            pStyle->set_color(d->GetColor().AsUInt32());
            pStyle->set_transparency(d->GetTransparency());
            SetLine(*pStyle->mutable_projection_line(), d->GetProjectionLineColor(),
                    d->GetProjectionLineSmartColorMode(), d->GetProjectionLineWidth(),
                    d->GetProjectionLineWidthMode(), d->GetProjectionLineTypeName(), d->GetProjectionLineTypeScale());
            pStyle->set_projection_line_color_alpha_enabled(true);
            SetLine(*pStyle->mutable_section_line(), d->GetSectionLineColor(), d->GetSectionLineSmartColorMode(),
                    d->GetSectionLineWidth(), d->GetSectionLineWidthMode(), d->GetSectionLineTypeName(),
                    d->GetSectionLineTypeScale());
            SetLine(*pStyle->mutable_hidden_line(), d->GetHiddenLineColor(), d->GetHiddenLineSmartColorMode(),
                    d->GetHiddenLineWidth(), d->GetHiddenLineWidthMode(), d->GetHiddenLineTypeName(),
                    d->GetHiddenLineTypeScale());
            pStyle->set_projection_face_hatch_color(d->GetProjectionFaceHatchColor().AsUInt32());
            pStyle->set_projection_face_hatch_line_width(d->GetProjectionFaceHatchLineWidth());
            pStyle->set_projection_face_hatch_pattern(Narrow(d->GetProjectionFaceHatchPattern()));
            pStyle->set_projection_face_hatch_scale(d->GetProjectionFaceHatchScale());
            pStyle->set_projection_face_hatch_rotation(d->GetProjectionFaceHatchRotation());
            pStyle->set_section_face_hatch_color(d->GetSectionFaceHatchColor().AsUInt32());
            pStyle->set_section_face_hatch_pattern(Narrow(d->GetSectionFaceHatchPattern()));
            pStyle->set_section_face_hatch_scale(d->GetSectionFaceHatchScale());
            pStyle->set_section_face_hatch_rotation(d->GetSectionFaceHatchRotation());
        }
        for (int m = 0; m < kMaterials; ++m)
        {
            OwnerPtr<IGraphicsMaterialData> d = MaterialData(m);
            ztbench::MaterialInfo* pMaterial = proto.add_material_infos();
            pMaterial->set_material_id(2000 + m);
            pMaterial->set_ambient(d->GetAmbient().AsUInt32());
            pMaterial->set_diffuse(d->GetDiffuse().AsUInt32());
            pMaterial->set_specular(d->GetSpecular().AsUInt32());
            pMaterial->set_transparency(d->GetTransparency());
            pMaterial->set_shininess(d->GetShininess());
            pMaterial->set_diffuse_texture_enabled(true);
            pMaterial->set_diffuse_texture_file_path(Narrow(d->GetDiffuseTextureFilePath()));
            pMaterial->set_diffuse_texture_offset_x(d->GetDiffuseTextureOffset().GetX());
            pMaterial->set_diffuse_texture_offset_y(d->GetDiffuseTextureOffset().GetY());
            pMaterial->set_diffuse_texture_rotation(d->GetDiffuseTextureRotation());
            pMaterial->set_diffuse_texture_scale_x(d->GetDiffuseTextureScale().GetX());
            pMaterial->set_diffuse_texture_scale_y(d->GetDiffuseTextureScale().GetY());
        }
        return proto;
    }

    // ---- Equal content ----
    struct Digest
    {
        size_t elements = 0;
        size_t nodes = 0;
        size_t points = 0;
        size_t styles = 0;
        size_t materials = 0;
        double sum = 0;
        bool operator==(const Digest& o) const
        {
            return elements == o.elements && nodes == o.nodes && points == o.points && styles == o.styles &&
                   materials == o.materials && sum == o.sum;
        }
    };

    Digest DigestOf(const InplaceEditSharedViewContent& content)
    {
        Digest d;
        d.elements = content.GetSharedElementInfos().size();
        d.styles = content.GetStyleInfos().size();
        d.materials = content.GetMaterialInfos().size();
        for (const OwnerPtr<InplaceEditSharedElementInfo>& info : content.GetSharedElementInfos())
        {
            const IGraphicsElementShape* pShape = info->GetGRep();
            for (size_t i = 0; pShape && i < pShape->GetChildCount(); ++i)
            {
                ++d.nodes;
                for (const Vector3d& p : pShape->GetChild(i)->GetPolylinePoints())
                {
                    ++d.points;
                    d.sum += p.GetX() + p.GetY() + p.GetZ();
                }
            }
        }
        return d;
    }

    Digest DigestOf(const ztbench::ViewContent& proto)
    {
        Digest d;
        d.elements = static_cast<size_t>(proto.element_infos_size());
        d.styles = static_cast<size_t>(proto.style_infos_size());
        d.materials = static_cast<size_t>(proto.material_infos_size());
        for (const ztbench::ElementInfo& info : proto.element_infos())
        {
            for (const ztbench::GraphicsNode& node : info.grep().children())
            {
                ++d.nodes;
                d.points += static_cast<size_t>(node.polyline_size()) / 3;
                const double* p = node.polyline().data();
                for (int k = 0; k + 2 < node.polyline_size(); k += 3)
                    d.sum += p[k] + p[k + 1] + p[k + 2];
            }
        }
        return d;
    }

    // ---- Per size ----
    struct Payload
    {
        OwnerPtr<InplaceEditSharedViewContent> content;
        std::vector<char> bytes; // StoreDbObject's
        std::vector<char> message; // the message data's payload (type code + bytes)
        ztbench::ViewContent proto;
        std::string protoBytes;
        bool ok = false;
        double loadPeakRatio = 0;
        double hostLoadPeakRatio = 0;
        double hostGetPeakRatio = 0;
    };

    OwnerPtr<NdbObject> HostLoad(const std::vector<char>& message)
    {
        OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Load);
        if (!data || !data->SetRawData(message.data(), static_cast<int32_t>(message.size())))
            return OwnerPtr<NdbObject>();
        return data->GetDataAsNdbObject();
    }

    const Payload& PayloadOf(int elements)
    {
        static std::map<int, std::unique_ptr<Payload>> s_payloads;
        std::unique_ptr<Payload>& payload = s_payloads[elements];
        if (payload)
            return *payload;
        payload.reset(new Payload());
        payload->content = MakeContent(elements);
        std::wstring error;
        if (!IDbObjectArchiveUtils::StoreDbObject(payload->content.get(), payload->bytes, error))
        {
            std::fprintf(stderr, "store failed: %ls\n", error.c_str());
            return *payload;
        }
        OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
        if (!data || !data->SetData(payload->content.get()))
            return *payload;
        payload->message.assign(data->GetData(), data->GetData() + data->GetDataSize());
        payload->proto = MakeProto(*payload->content);
        payload->proto.SerializeToString(&payload->protoBytes);

        // The same content on every side: the source, what each of our paths loads, what
        // protobuf parses.
        const Digest expected = DigestOf(*payload->content);
        bool ok = false;
        OwnerPtr<IDbObject> loaded = IDbObjectArchiveUtils::LoadDbObject(payload->bytes, ok, error);
        const auto* pLoaded = loaded ? dynamic_cast<const InplaceEditSharedViewContent*>(loaded.get()) : nullptr;
        OwnerPtr<NdbObject> hostLoaded = HostLoad(payload->message);
        const auto* pHost = hostLoaded ? dynamic_cast<const InplaceEditSharedViewContent*>(hostLoaded.get()) : nullptr;
        ztbench::ViewContent parsed;
        const bool parsedOk = parsed.ParseFromString(payload->protoBytes);
        payload->ok = ok && pLoaded && pHost && parsedOk && DigestOf(*pLoaded) == expected &&
                      DigestOf(*pHost) == expected && DigestOf(parsed) == expected &&
                      DigestOf(payload->proto) == expected && expected.points > 0;
        if (!payload->ok)
            std::fprintf(stderr, "N = %d: the content differs between the two sides\n", elements);
        loaded = nullptr;
        hostLoaded = nullptr;

        // Peak heap of one load (everything allocated, result included) per stored byte. The
        // block a buffer would reuse is given back first, so that the host path's copy of the
        // received bytes is allocated, and counted, as a first load's is.
        NdbByteBuffer::ReleaseRecycledBlock();
        g_current = g_peak = 0;
        g_tracking = true;
        {
            OwnerPtr<IDbObject> object = IDbObjectArchiveUtils::LoadDbObject(payload->bytes, ok, error);
        }
        g_tracking = false;
        payload->loadPeakRatio = double(g_peak) / double(payload->bytes.size());
        NdbByteBuffer::ReleaseRecycledBlock();
        g_current = g_peak = 0;
        g_tracking = true;
        {
            OwnerPtr<NdbObject> object = HostLoad(payload->message);
        }
        g_tracking = false;
        payload->hostLoadPeakRatio = double(g_peak) / double(payload->bytes.size());
        // The same without the data object's own copy of the received bytes (SetRawData).
        {
            OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Load);
            if (!data || !data->SetRawData(payload->message.data(), static_cast<int32_t>(payload->message.size())))
                return *payload;
            g_current = g_peak = 0;
            g_tracking = true;
            {
                OwnerPtr<NdbObject> object = data->GetDataAsNdbObject();
            }
            g_tracking = false;
        }
        payload->hostGetPeakRatio = double(g_peak) / double(payload->bytes.size());
        return *payload;
    }

    void Report(benchmark::State& state, const Payload& payload, size_t bytes)
    {
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
        state.counters["bytes"] = static_cast<double>(bytes);
        state.counters["peak_load_per_byte"] = payload.loadPeakRatio;
        state.counters["peak_host_load_per_byte"] = payload.hostLoadPeakRatio;
        state.counters["peak_get_per_byte"] = payload.hostGetPeakRatio;
    }

#define ZT_PAYLOAD_OR_SKIP(state)                                                                                      \
    const Payload& payload = PayloadOf(static_cast<int>(state.range(0)));                                              \
    if (!payload.ok)                                                                                                   \
    {                                                                                                                  \
        state.SkipWithError("the payload could not be prepared");                                                      \
        return;                                                                                                        \
    }

    // Runs op (false: it failed) once untimed, then for the timed iterations. A host sends
    // payloads one after another, so a store or load finds the memory of its size that the one
    // before gave back; the untimed run makes that so whatever benchmark ran before this one
    // (with --benchmark_enable_random_interleaving, any of them).
    template <class Op> void RunWarm(benchmark::State& state, const char* failure, Op&& op)
    {
        if (!op())
        {
            state.SkipWithError(failure);
            return;
        }
        for (auto _ : state)
        {
            if (!op())
            {
                state.SkipWithError(failure);
                break;
            }
        }
    }

    void BM_HostStore(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        RunWarm(state, "SetData failed",
                [&]
                {
                    OwnerPtr<ICommunicationProtocolData> data =
                        ICommunicationProtocolData::Create(CommunicationIOMode::Store);
                    if (!data || !data->SetData(payload.content.get()))
                        return false;
                    benchmark::DoNotOptimize(data->GetData());
                    return true;
                });
        Report(state, payload, payload.message.size());
    }

    void BM_HostLoad(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        RunWarm(state, "GetDataAsNdbObject failed",
                [&]
                {
                    OwnerPtr<NdbObject> object = HostLoad(payload.message);
                    benchmark::DoNotOptimize(object.get());
                    return bool(object);
                });
        Report(state, payload, payload.message.size());
    }

    void BM_Store(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        std::wstring error;
        RunWarm(state, "store failed",
                [&]
                {
                    std::vector<char> bytes;
                    const bool ok = IDbObjectArchiveUtils::StoreDbObject(payload.content.get(), bytes, error);
                    benchmark::DoNotOptimize(bytes.data());
                    return ok;
                });
        Report(state, payload, payload.bytes.size());
    }

    void BM_StoreReused(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        std::wstring error;
        std::vector<char> bytes;
        RunWarm(state, "store failed",
                [&]
                {
                    const bool ok = IDbObjectArchiveUtils::StoreDbObject(payload.content.get(), bytes, error);
                    benchmark::DoNotOptimize(bytes.data());
                    return ok;
                });
        Report(state, payload, payload.bytes.size());
    }

    void LoadThrough(benchmark::State& state, NdbLoadPath path)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        std::wstring error;
        NdbLoadOptions options;
        options.path = path;
        RunWarm(state, "load failed",
                [&]
                {
                    bool ok = false;
                    OwnerPtr<IDbObject> object = IDbObjectArchiveUtils::LoadDbObject(
                        payload.bytes.data(), payload.bytes.size(), ok, error, options);
                    benchmark::DoNotOptimize(object.get());
                    return ok;
                });
        Report(state, payload, payload.bytes.size());
    }

    void BM_Load(benchmark::State& state)
    {
        LoadThrough(state, NdbLoadPath::Fastest);
    }

    void BM_LoadModel(benchmark::State& state)
    {
        LoadThrough(state, NdbLoadPath::MemoryModel);
    }

    void BM_ProtoSerialize(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        RunWarm(state, "serialize failed",
                [&]
                {
                    std::string out;
                    const bool ok = payload.proto.SerializeToString(&out);
                    benchmark::DoNotOptimize(out.data());
                    return ok;
                });
        Report(state, payload, payload.protoBytes.size());
    }

    void BM_ProtoSerializeReused(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        std::string out;
        RunWarm(state, "serialize failed",
                [&]
                {
                    const bool ok = payload.proto.SerializeToString(&out);
                    benchmark::DoNotOptimize(out.data());
                    return ok;
                });
        Report(state, payload, payload.protoBytes.size());
    }

    void BM_ProtoParse(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        RunWarm(state, "parse failed",
                [&]
                {
                    ztbench::ViewContent parsed;
                    const bool ok = parsed.ParseFromString(payload.protoBytes);
                    benchmark::DoNotOptimize(&parsed);
                    return ok;
                });
        Report(state, payload, payload.protoBytes.size());
    }

    void BM_ProtoArenaParse(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        RunWarm(state, "parse failed",
                [&]
                {
                    google::protobuf::Arena arena;
                    auto* pParsed = google::protobuf::Arena::CreateMessage<ztbench::ViewContent>(&arena);
                    const bool ok = pParsed->ParseFromString(payload.protoBytes);
                    benchmark::DoNotOptimize(pParsed);
                    return ok;
                });
        Report(state, payload, payload.protoBytes.size());
    }

    void BM_Memcpy(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        std::vector<char> copy(payload.bytes.size());
        for (auto _ : state)
        {
            std::memcpy(copy.data(), payload.bytes.data(), payload.bytes.size());
            benchmark::ClobberMemory();
        }
        Report(state, payload, payload.bytes.size());
    }

    // Collects the medians (or the single runs) and prints the table at the end.
    class TableReporter : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns(const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns(runs);
            for (const Run& run : runs)
            {
                if (run.error_occurred)
                    continue;
                const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
                if (run.run_type == Run::RT_Aggregate && !median)
                    continue;
                const std::string name = run.run_name.function_name;
                const int n = std::atoi(run.run_name.args.c_str());
                const double ms = run.GetAdjustedRealTime();
                auto& slot = m_ms[n][name];
                if (median || slot.second == false)
                    slot = {ms, median};
                auto bytes = run.counters.find("bytes");
                if (bytes != run.counters.end())
                    m_bytes[n][name] = bytes->second.value;
                auto peak = run.counters.find("peak_load_per_byte");
                if (peak != run.counters.end())
                    m_peak[n] = {peak->second.value, run.counters.at("peak_host_load_per_byte").value,
                                 run.counters.at("peak_get_per_byte").value};
            }
        }

        void Finalize() override
        {
            ConsoleReporter::Finalize();
            std::printf("\n%-8s %-20s %10s %9s %9s %9s\n", "N", "benchmark", "median ms", "/memcpy", "/proto",
                        "/reused");
            for (const auto& size : m_ms)
            {
                const auto& ms = size.second;
                auto get = [&](const char* name) {
                    auto it = ms.find(name);
                    return it == ms.end() ? 0.0 : it->second.first;
                };
                const double memcpyMs = get("Memcpy");
                // Each row against protobuf's like (stores: serialize into a fresh string, and
                // into a reused one).
                struct Row
                {
                    const char* name;
                    const char* proto;
                    const char* protoReused;
                };
                const Row rows[] = {{"HostStore", "ProtoSerialize", "ProtoSerializeReused"},
                                    {"Store", "ProtoSerialize", "ProtoSerializeReused"},
                                    {"StoreReused", "ProtoSerialize", "ProtoSerializeReused"},
                                    {"HostLoad", "ProtoParse", nullptr},
                                    {"Load", "ProtoParse", nullptr},
                                    {"LoadModel", "ProtoParse", nullptr},
                                    {"ProtoSerialize", nullptr, nullptr},
                                    {"ProtoSerializeReused", nullptr, nullptr},
                                    {"ProtoParse", nullptr, nullptr},
                                    {"ProtoArenaParse", nullptr, nullptr},
                                    {"Memcpy", nullptr, nullptr}};
                for (const Row& row : rows)
                {
                    const double t = get(row.name);
                    if (t == 0)
                        continue;
                    std::printf("%-8d %-20s %10.3f %9.2f", size.first, row.name, t, memcpyMs ? t / memcpyMs : 0);
                    for (const char* other : {row.proto, row.protoReused})
                        if (const double proto = other ? get(other) : 0)
                            std::printf(" %9.2f", t / proto);
                    std::printf("\n");
                }
                const auto& bytes = m_bytes[size.first];
                auto b = [&](const char* name) {
                    auto it = bytes.find(name);
                    return it == bytes.end() ? 0.0 : it->second;
                };
                if (b("Store") && b("ProtoSerialize"))
                    std::printf("%-8d bytes: ours %.0f, protobuf %.0f, ratio %.3f\n", size.first, b("Store"),
                                b("ProtoSerialize"), b("Store") / b("ProtoSerialize"));
                const auto& peak = m_peak[size.first];
                std::printf("%-8d peak heap of a load / stored bytes: LoadDbObject %.2f, host path %.2f "
                            "(GetDataAsNdbObject alone %.2f)\n",
                            size.first, peak[0], peak[1], peak[2]);
            }
            // Time per byte, 100,000 against 10,000.
            auto perByte = [&](int n, const char* name) {
                auto it = m_ms[n].find(name);
                const double bytes = m_bytes[n][name];
                return it == m_ms[n].end() || bytes == 0 ? 0.0 : it->second.first / bytes;
            };
            for (const char* name : {"HostStore", "Store", "HostLoad", "Load", "ProtoSerialize", "ProtoParse"})
            {
                const double small = perByte(10000, name);
                const double large = perByte(100000, name);
                if (small && large)
                    std::printf("time per byte, N = 100,000 / N = 10,000, %-14s %.3f\n", name, large / small);
            }
        }

    private:
        std::map<int, std::map<std::string, std::pair<double, bool>>> m_ms;
        std::map<int, std::map<std::string, double>> m_bytes;
        std::map<int, std::array<double, 3>> m_peak;
    };
}

// Every benchmark of one size runs before the next size.
int main(int argc, char** argv)
{
    GOOGLE_PROTOBUF_VERIFY_VERSION;
    for (int elements : {1000, 10000, 100000})
    {
        for (const auto& bench : {std::make_pair("HostStore", &BM_HostStore), std::make_pair("Store", &BM_Store),
                                  std::make_pair("StoreReused", &BM_StoreReused),
                                  std::make_pair("HostLoad", &BM_HostLoad), std::make_pair("Load", &BM_Load),
                                  std::make_pair("LoadModel", &BM_LoadModel),
                                  std::make_pair("ProtoSerialize", &BM_ProtoSerialize),
                                  std::make_pair("ProtoSerializeReused", &BM_ProtoSerializeReused),
                                  std::make_pair("ProtoParse", &BM_ProtoParse),
                                  std::make_pair("ProtoArenaParse", &BM_ProtoArenaParse),
                                  std::make_pair("Memcpy", &BM_Memcpy)})
            benchmark::RegisterBenchmark(bench.first, bench.second)
                ->Arg(elements)
                ->Unit(benchmark::kMillisecond)
                ->MinWarmUpTime(0.2)
                ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    google::protobuf::ShutdownProtobufLibrary();
    return 0;
}
