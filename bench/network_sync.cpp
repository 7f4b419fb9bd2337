// Network cost of pose sync: a host and a client process on loopback, each owning 64
// objects with NetworkSync that all move every fixed step (50 a second). Reports, per
// peer, bytes a second each way (the messages, and what went over the socket with
// ENet's headers, acknowledgements and resends), datagrams a second, and CPU seconds
// per second of play. The machine is shared, so the CPU figures are noisy; the byte
// counts are not. The server sends every client every object's pose, its own too, so a
// client receives twice what it sends.

#include "game/online/network_sync.hpp"
#include "engine/core/engine.hpp"
#include "engine/net/network_manager.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Objects per side, so a full session holds 128, the count play waits for.
constexpr int kObjects = 64;
// The pacing in play spells out the same step as 20 ms, so the two must change together to keep
// game time level with real time.
constexpr float kStep = 0.02f;
constexpr double kSeconds = 3.0;

// User plus system time of the whole process, all threads included. Only the difference of two
// readings means anything, and a forked child starts its own count at zero.
double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

zk::GameObject& make_object(zk::Engine& e, const std::string& name) {
    auto& go = e.create_object(name);
    go.add_component<NetworkSync>().lerpSpeed = 10;
    return go;
}

// Puts object i on a circle of radius 10, one radian ahead of object i - 1. A step of 0.02 turns
// the angle by 0.02 radians, about 0.2 units of travel, and 57 roughly converts radians to
// degrees, so position and heading both change on every step.
void move_all(std::vector<zk::GameObject*>& mine, double t) {
    for (size_t i = 0; i < mine.size(); ++i) {
        const float a = static_cast<float>(t) + static_cast<float>(i);
        mine[i]->transform().set_position({std::cos(a) * 10, 0, std::sin(a) * 10});
        mine[i]->transform().set_rotation(zk::euler(0, a * 57.0f, 0));
    }
}

// Everything but seconds is a rate per second of real time; a cpu of 0.25 means a quarter of one
// core.
struct PeerFigures {
    double sent = 0, received = 0, wire_sent = 0, wire_received = 0, datagrams_sent = 0,
           cpu = 0, seconds = 0;
};

/// Plays kSeconds at 50 frames (one fixed step each) a second, moving `mine`.
PeerFigures play(zk::Engine& e, zk::NetworkManager& n, std::vector<zk::GameObject*>& mine,
                 bool wait_for_others) {
    using Clock = std::chrono::steady_clock;
    // Wait (untimed) until the other side's objects are here.
    for (int i = 0; i < 1000 && wait_for_others && n.identities().size() < 2 * kObjects; ++i) {
        // Ticking goes on while waiting for the peer. After 1000 rounds, at least five seconds of
        // sleep, the wait ends and measuring starts with whatever has arrived.
        e.tick(kStep);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The counters run on from the start of the session, so this copy is subtracted later to keep
    // joining and spawning out of the figures.
    const auto s0 = n.stats;
    const double c0 = cpu_seconds();
    const auto start = Clock::now();
    auto next = start;
    double t = 0;
    while (Clock::now() - start < std::chrono::duration<double>(kSeconds)) {
        t += kStep;
        move_all(mine, t);
        e.tick(kStep);
        // Deadlines advance from the start time, not from the end of the last tick. After a slow
        // frame the next sleeps are shorter or return at once, which holds the average at 50
        // frames a second, about 150 in all.
        next += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(next);
    }
    PeerFigures f;
    // The last frame can run past kSeconds, so the rates divide by the time that really passed.
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    f.sent = (n.stats.bytes_sent - s0.bytes_sent) / f.seconds;
    f.received = (n.stats.bytes_received - s0.bytes_received) / f.seconds;
    f.wire_sent = (n.stats.wire_bytes_sent - s0.wire_bytes_sent) / f.seconds;
    f.wire_received = (n.stats.wire_bytes_received - s0.wire_bytes_received) / f.seconds;
    f.datagrams_sent = (n.stats.wire_datagrams_sent - s0.wire_datagrams_sent) / f.seconds;
    f.cpu = (cpu_seconds() - c0) / f.seconds;
    return f;
}

} // namespace

static void BM_Sync64ObjectsEachWay(benchmark::State& state) {
    // The host writes its port into to_host, where the child reads it; the child's figures come
    // back through from_client.
    int to_host[2], from_client[2];
    if (pipe(to_host) != 0 || pipe(from_client) != 0) return state.SkipWithError("pipe");
    // The fork comes before any engine exists, so each process builds its own.
    const pid_t pid = fork();
    if (pid == 0) {
        char buf[16] = {};
        // Blocks until the host is listening and has sent its port. Reading one byte less than the
        // zeroed buffer holds keeps the text terminated for atoi.
        if (read(to_host[0], buf, sizeof buf - 1) <= 0) _exit(1);
        zk::Engine e{zk::EngineConfig{}};
        auto& n = e.subsystem<zk::NetworkManager>();
        std::vector<zk::GameObject*> mine;
        // Set before connecting, so it is in place for the first spawn. Only objects flagged
        // local_player join the list that play moves.
        n.on_spawn = [&](const zk::SpawnInfo& info) {
            zk::GameObject& go = make_object(e, info.local_player ? "mine" : "theirs");
            if (info.local_player) mine.push_back(&go);
            return &go;
        };
        std::string err;
        if (!n.start_client("127.0.0.1", static_cast<uint16_t>(std::atoi(buf)), err)) _exit(2);
        const PeerFigures f = play(e, n, mine, true);
        char line[200];
        // The order of these fields must match the sscanf on the host's side.
        const int len = std::snprintf(line, sizeof line, "%f %f %f %f %f %f %zu\n", f.sent,
                                      f.received, f.wire_sent, f.wire_received,
                                      f.datagrams_sent, f.cpu, mine.size());
        [[maybe_unused]] auto w = write(from_client[1], line, static_cast<size_t>(len));
        // Stay until the host has finished measuring too.
        for (int i = 0; i < 100; ++i) {
            e.tick(kStep);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        n.stop();
        // _exit skips the exit handlers and buffered output inherited from the parent.
        _exit(0);
    }
    PeerFigures host, client;
    size_t client_objects = 0;
    for (auto _ : state) {
        zk::Engine e{zk::EngineConfig{}};
        auto& n = e.subsystem<zk::NetworkManager>();
        std::vector<zk::GameObject*> mine;
        n.on_player_joined = [&](zk::ConnectionId c, std::string& key) -> zk::GameObject* {
            key = "none";
            if (c == zk::kHostConnection) {
                for (int i = 0; i < kObjects; ++i) {
                    mine.push_back(&make_object(e, "host" + std::to_string(i)));
                    // Object 0 is returned as the player object instead of being spawned here, so
                    // 63 spawns and one return make 64.
                    if (i > 0) n.spawn(*mine.back(), key, c);
                }
                return mine.front();
            }
            for (int i = 1; i < kObjects; ++i)
                n.spawn(make_object(e, "client"), key, c);
            return &make_object(e, "client");
        };
        std::string err;
        if (!n.start_host(0, err, "127.0.0.1")) return state.SkipWithError(err.c_str());
        const std::string port = std::to_string(n.port()) + "\n";
        [[maybe_unused]] auto w = write(to_host[1], port.data(), port.size());
        host = play(e, n, mine, true);
        char line[200] = {};
        for (int i = 0; i < 400; ++i) {
            e.tick(kStep);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const ssize_t got = read(from_client[0], line, sizeof line - 1);
            if (got > 0) break;
        }
        std::sscanf(line, "%lf %lf %lf %lf %lf %lf %zu", &client.sent, &client.received,
                    &client.wire_sent, &client.wire_received, &client.datagrams_sent, &client.cpu,
                    &client_objects);
        for (int i = 0; i < 50; ++i) {
            e.tick(kStep);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    auto report = [&](const std::string& who, const PeerFigures& f) {
        state.counters[who + "_bytes_sent_per_s"] = f.sent;
        state.counters[who + "_bytes_received_per_s"] = f.received;
        state.counters[who + "_wire_bytes_sent_per_s"] = f.wire_sent;
        state.counters[who + "_wire_bytes_received_per_s"] = f.wire_received;
        state.counters[who + "_datagrams_sent_per_s"] = f.datagrams_sent;
        state.counters[who + "_cpu_per_s"] = f.cpu;
    };
    report("host", host);
    report("client", client);
    state.counters["client_objects"] = static_cast<double>(client_objects);
}
// One iteration only, since the single child is forked before the loop and serves one session.
// Real time is used because both sides mostly sleep.
BENCHMARK(BM_Sync64ObjectsEachWay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
