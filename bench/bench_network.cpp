// Framed 1 KB packets over loopback: a peer sends them to a socket of the
// table, whose frame poll reassembles them and delivers each as a Networking
// event (a buffer and the async_load map) to an instance, against a plain
// loop that sends the same bytes and receives them with recv. A round is one
// send of a burst (1 or 16 packets) and the receiving side's work until the
// whole burst has arrived. Printed at the end: the cost per packet of each
// and the ratio (table and events / plain loop), CPU time, medians of five.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_objects.h"
#include "bench/ratio_reporter.h"
#include "engine/net/packet_format.h"
#include "engine/net/packet_socket.h"
#include "engine/net/socket_table.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/timing.h"
#include "engine/script/event_info.h"

namespace {

constexpr int kPayload = 1024;
const std::vector<long> kBursts = {1, 16};

int64_t g_events = 0;

// The game's Networking event: counts what arrived.
void OnNetworking(CInstance*, CInstance*) {
    ++g_events;
}

std::vector<uint8_t> Burst(int packets) {
    std::vector<uint8_t> one(kPacketHeaderSize + kPayload, 'p');
    WriteWordLE(one.data(), kPacketMagic);
    WriteWordLE(one.data() + 4, kPacketHeaderSize);
    WriteWordLE(one.data() + 8, kPayload);
    std::vector<uint8_t> all;
    for (int i = 0; i < packets; ++i) all.insert(all.end(), one.begin(), one.end());
    return all;
}

void SendAll(int fd, const std::vector<uint8_t>& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) std::abort();
        sent += static_cast<size_t>(n);
    }
}

// A listening socket on 127.0.0.1; its port through *port.
int Listener(int* port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), size) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0)
        std::abort();
    *port = ntohs(a.sin_port);
    return fd;
}

struct Connections {
    int enginePeer = -1;  // sends to the table's socket
    int plainSender = -1;
    int plainReceiver = -1;
};
Connections g_links;

void BM_TableAndEvents(benchmark::State& state) {
    const int packets = static_cast<int>(state.range(0));
    const std::vector<uint8_t> bytes = Burst(packets);
    for (auto _ : state) {
        SendAll(g_links.enginePeer, bytes);
        const int64_t wanted = g_events + packets;
        while (g_events < wanted) Network_Process();
    }
    state.SetItemsProcessed(state.iterations() * packets);
}

void BM_PlainLoop(benchmark::State& state) {
    const int packets = static_cast<int>(state.range(0));
    const std::vector<uint8_t> bytes = Burst(packets);
    std::vector<uint8_t> room(65536);
    for (auto _ : state) {
        SendAll(g_links.plainSender, bytes);
        for (size_t got = 0; got < bytes.size();) {
            const ssize_t n = recv(g_links.plainReceiver, room.data(), room.size(), 0);
            if (n <= 0) std::abort();
            got += static_cast<size_t>(n);
        }
        benchmark::DoNotOptimize(room.data());
    }
    state.SetItemsProcessed(state.iterations() * packets);
}

}  // namespace

int main(int argc, char** argv) {
    BenchEngine_Start();
    Timing_Init();
    BenchObjects objects;
    const int object = objects.file.AddObject("obj_net");
    objects.file.AddEvent(object, EVENT_OTHER, 68);
    objects.Load(&OnNetworking);
    CRoom room;
    RunRooms.current = &room;
    auto* instance = new CInstance(0, 0, 100001, object, true);
    InstanceIdMap().Insert(instance->i_id, instance);
    room.AddToActiveByDepth(instance);

    // The table's socket, connected as network_connect_raw connects it.
    int port = 0;
    const int engineListener = Listener(&port);
    const int32_t id = Network_AllocSocketSlot();
    auto socket = std::make_unique<zkSocket>(SOCKET_TCP);
    socket->entryIndex = id;
    socket->SetReceiveBufferSize(65536);
    if (socket->Connect("127.0.0.1", port) != 0) return 1;
    Network.slots[id].socket = std::move(socket);
    g_links.enginePeer = accept4(engineListener, nullptr, nullptr, SOCK_CLOEXEC);

    const int plainListener = Listener(&port);
    g_links.plainSender = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(g_links.plainSender, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 1;
    g_links.plainReceiver = accept4(plainListener, nullptr, nullptr, SOCK_CLOEXEC);

    // The machine is shared: each figure is the median of five runs.
    for (long n : kBursts) {
        benchmark::RegisterBenchmark("table", BM_TableAndEvents)
            ->Arg(n)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark("plain", BM_PlainLoop)
            ->Arg(n)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    RatioReporter reporter;
    const bool ran = RunBenchmarks(&argc, argv, &reporter);
    if (ran) {
        std::printf("\n");
        reporter.PrintPerItem("table", "socket table and events, per packet", kBursts);
        reporter.PrintPerItem("plain", "plain send/recv loop, per packet", kBursts);
        for (long n : kBursts) {
            const std::string arg = std::string("/").append(std::to_string(n));
            const auto t = reporter.cpuTimes.find("table" + arg);
            const auto p = reporter.cpuTimes.find("plain" + arg);
            if (t != reporter.cpuTimes.end() && p != reporter.cpuTimes.end())
                std::printf("table and events / plain loop, bursts of %ld (CPU time): %.2f\n", n,
                            t->second / p->second);
        }
    }
    Network_Shutdown();
    room.DeleteActiveInstances();
    RunRooms.current = nullptr;
    for (int fd : {engineListener, plainListener, g_links.enginePeer, g_links.plainSender,
                   g_links.plainReceiver})
        close(fd);
    return ran ? 0 : 1;
}
