// A stand-in for the DSP daemon, for exercising the daemon client and the
// echo control on a host: listens on a Unix socket, prints every request
// decoded, answers each with a success response (or a configured status),
// and can drop the connection.
//
// usage: jovaudio-fake-adspd SOCKET [--status CMD=STATUS]... [--silent CMD]...
//                            [--drop-after N] [--stuck connect|read|reply]
//   --status CMD=STATUS  answer command CMD (decimal or 0x hex) with STATUS
//   --silent CMD         never answer command CMD
//   --drop-after N       hang up after the N-th request (then accept again)
//   --stuck STEP         a daemon alive but stuck: "connect" fills its listen
//                        queue and accepts nothing, "read" accepts and never
//                        reads, "reply" sends the first half of each answer
// Lines on standard input: "drop" hangs up, "event" sends the daemon's event
// message, "quit" ends. SIGINT or SIGTERM ends it too.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "adspd_fake/fake_adspd.h"
#include "standard_streams.h"
#include "tool_main.h"

namespace {

constexpr char kProgram[] = "jovaudio-fake-adspd";

// Turns the command line into per-command behaviour, starts the fake daemon on the socket, then
// polls two flags every 10 ms until told to quit. Requests arrive in a responder callback that
// picks the reply, prints the exchange and counts toward the drop limit. Neither the responder nor
// the standard input thread hangs up directly: both set a flag that the main loop acts on. This
// quit flag is global so that the signal handler can reach it, and atomic because threads share
// it.
std::atomic<bool> gQuit{false};

void onSignal(int) { gQuit.store(true); }

const char* commandName(uint16_t command) {
    switch (command) {
        case 1:
            return "EVENT";
        case 3:
            return "RECOGNITION_CTRL";
        case 4:
            return "MIC_TEST";
        case 5:
            return "SENSOR_HUB_TEST";
        case 6:
            return "EVENT_LOG_CTRL";
        case 7:
            return "AUDIO_LOG_CTRL";
        case 8:
            return "PREPARE";
        case 9:
            return "DOCK_STATE";
        case 10:
            return "NOISE_ESTIMATE";
        case 11:
            return "DSP_VERSION";
        case 12:
            return "INTERRUPT_TEST";
        case 14:
            return "MODE_TIMES";
        case 15:
            return "KEY_VALUE";
        case 0x100:
            return "LOAD_ACOUSTIC_MODEL";
        case 0x101:
            return "LOAD_LANGUAGE_MODEL";
        case 0x4000:
            return "LOAD_FIRMWARE";
        case 0x4001:
            return "AUDIO_BUF_CTRL";
        default:
            return "UNKNOWN";
    }
}

// Reads a big-endian number of up to four bytes: 01 02 gives 258. Callers check the payload's size
// first, since nothing here does. The uint8_t cast keeps bytes from 0x80 up from being
// sign-extended.
uint32_t beAt(const std::string& p, size_t offset, size_t size) {
    uint32_t v = 0;
    for (size_t i = 0; i < size; ++i) v = (v << 8) | static_cast<uint8_t>(p[offset + i]);
    return v;
}

// The payload's meaning, where the command gives it one.
std::string decodePayload(uint16_t command, const std::string& p) {
    std::ostringstream out;
    if ((command == 3) && p.size() == 4) {
        out << " control=" << beAt(p, 0, 2) << " param=" << beAt(p, 2, 2);
    } else if ((command == 4 || command == 6 || command == 7 || command == 9 || command == 10 ||
                command == 12) &&
               p.size() == 2) {
        out << " value=" << beAt(p, 0, 2);
    } else if (command == 0x4001 && p.size() == 2) {
        out << " value=" << (static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8))
            << " (little-endian)";
    } else if (command == 8 && p.size() == 4) {
        out << " value=" << beAt(p, 0, 4);
    } else if (command == 15 && p.size() == 8) {
        out << " key=" << static_cast<int32_t>(beAt(p, 0, 4))
            << " value=" << static_cast<int32_t>(beAt(p, 4, 4));
    } else if ((command == 0x100 || command == 0x101) && !p.empty()) {
        out << " model of " << p.size() << " bytes";
    }
    return out.str();
}

std::string hexBytes(const std::string& p, size_t limit = 16) {
    std::ostringstream out;
    // Exactly a space, two hex digits and the terminator.
    char byte[4];
    for (size_t i = 0; i < p.size() && i < limit; ++i) {
        snprintf(byte, sizeof(byte), " %02X", static_cast<uint8_t>(p[i]));
        out << byte;
    }
    if (p.size() > limit) out << " ...";
    return out.str();
}

bool parseCommand(const char* text, uint16_t* command) {
    char* end = nullptr;
    // Base 0 accepts decimal and 0x hex, but also reads a leading zero as octal: "010" is 8.
    const unsigned long v = strtoul(text, &end, 0);
    if (end == text || v > 0xFFFF) return false;
    *command = static_cast<uint16_t>(v);
    return true;
}

int usage(const char* argv0) {
    fprintf(stderr,
            "usage: %s SOCKET [--status CMD=STATUS]... [--silent CMD]... [--drop-after N]\n"
            "       [--stuck connect|read|reply]\n",
            argv0);
    return 2;
}

// The tool itself; main() runs it.
int run(int argc, char** argv) {
    jovtools::holdClosedStandardStreams();
    if (argc < 2 || argv[1][0] == '-') return usage(argv[0]);
    std::map<uint16_t, uint16_t> statuses;
    std::set<uint16_t> silent;
    long dropAfter = 0;
    std::string stuck;
    for (int i = 2; i < argc; ++i) {
        uint16_t command = 0;
        if (strcmp(argv[i], "--status") == 0 && i + 1 < argc) {
            const char* arg = argv[++i];
            const char* eq = strchr(arg, '=');
            if (eq == nullptr || !parseCommand(std::string(arg, eq).c_str(), &command)) {
                return usage(argv[0]);
            }
            statuses[command] = static_cast<uint16_t>(strtoul(eq + 1, nullptr, 0));
        } else if (strcmp(argv[i], "--silent") == 0 && i + 1 < argc &&
                   parseCommand(argv[++i], &command)) {
            silent.insert(command);
        } else if (strcmp(argv[i], "--drop-after") == 0 && i + 1 < argc) {
            dropAfter = strtol(argv[++i], nullptr, 10);
        } else if (strcmp(argv[i], "--stuck") == 0 && i + 1 < argc) {
            stuck = argv[++i];
            if (stuck != "connect" && stuck != "read" && stuck != "reply") return usage(argv[0]);
        } else {
            return usage(argv[0]);
        }
    }

    jovfake::FakeAdspd daemon(argv[1]);
    if (!daemon.listening()) {
        fprintf(stderr, "cannot listen on %s\n", argv[1]);
        return 1;
    }
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    signal(SIGPIPE, SIG_IGN);

    std::mutex printLock;
    std::atomic<long> requests{0};
    std::atomic<bool> dropNow{false};
    // The responder runs on the daemon's thread and the commands are read on
    // one of their own; an exception can't leave a thread without aborting the
    // process. A request that can't be answered (memory ran out) goes
    // unanswered, commands that can't be read end the run, and either way the
    // run ends as a failure.
    std::atomic<bool> threadFailed{false};
    daemon.setResponder([&](const jovfake::AdspdMessage& m) -> std::string {
        try {
            const uint16_t command = static_cast<uint16_t>(m.command & ~jovfake::kResponseBit);
            std::string reply;
            std::string answer;
            if (silent.count(command) != 0) {
                answer = "no answer";
            } else if (statuses.count(command) != 0) {
                reply = jovfake::encodeResponse(command, statuses[command]);
                answer = "status " + std::to_string(statuses[command]);
            } else {
                reply = jovfake::okResponse(m);
                answer = "status 0";
            }
            {
                std::lock_guard<std::mutex> lock(printLock);
                printf("conn %d: %s (0x%04X) len %zu:%s%s -> %s\n", m.connection,
                       commandName(command), m.command, m.payload.size(),
                       hexBytes(m.payload).c_str(), decodePayload(command, m.payload).c_str(),
                       answer.c_str());
                fflush(stdout);
            }
            if (dropAfter > 0 && ++requests == dropAfter) dropNow.store(true);
            if (stuck == "reply") return reply.substr(0, reply.size() / 2);
            return reply;
        } catch (const std::exception& error) {
            if (!threadFailed.exchange(true)) jovtools::reportUncaught(kProgram, &error);
            return std::string();
        }
    });
    printf("listening on %s\n", argv[1]);
    if (stuck == "connect") {
        printf("stuck: listen queue filled with %d connections of its own; accepts nothing\n",
               daemon.fillListenQueue());
    } else if (stuck == "read") {
        daemon.stallReading();
        printf("stuck: accepts, never reads\n");
    } else if (stuck == "reply") {
        printf("stuck: sends the first half of each answer and no more\n");
    }
    fflush(stdout);

    std::thread input([&] {
        try {
            std::string line;
            while (!gQuit.load() && std::getline(std::cin, line)) {
                if (line == "quit") {
                    gQuit.store(true);
                } else if (line == "drop") {
                    dropNow.store(true);
                } else if (line == "event") {
                    daemon.send(jovfake::encodeMessage(1, std::string("\x00\x01", 2)), 1000);
                }
            }
        } catch (const std::exception& error) {
            if (!threadFailed.exchange(true)) jovtools::reportUncaught(kProgram, &error);
            gQuit.store(true);
        }
    });
    input.detach();  // a blocked read of standard input must not hold up the exit

    while (!gQuit.load()) {
        if (dropNow.exchange(false)) {
            daemon.hangUp();
            std::lock_guard<std::mutex> lock(printLock);
            printf("dropped the connection\n");
            fflush(stdout);
        }
        usleep(10000);
    }
    // Each request printed is the record of the run: a lost one fails it.
    std::lock_guard<std::mutex> lock(printLock);
    const bool written = jovtools::closeStandardOutput(kProgram, "the requests");
    return written && !threadFailed.load() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return jovtools::runToolMain(kProgram, 1, [&] { return run(argc, argv); });
}
