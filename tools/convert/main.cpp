// jovaudio-convert: converts an audio file (or a built-in test signal) through
// the library's AudioFifo exactly as an audio HAL would, and writes the result
// as a WAV file with the library's LogPoint. See usageText() for the options.
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <memory>
#include <string>

#include "audio_source.h"
#include "fifo_pump.h"
#include "library_dump.h"
#include "options.h"
#include "output_count.h"
#include "progress.h"
#include "rate_limits.h"
#include "same_file.h"
#include "standard_streams.h"
#include "tool_main.h"
#include "wav_output.h"

namespace {

using namespace jovconvert;

constexpr char kProgram[] = "jovaudio-convert";
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;
// Most output one 128-frame converter frame can yield: the slack allowed
// above the exact rate ratio when sizing the output in advance.
constexpr uint64_t kFrameOutputSlack = 1280;

volatile sig_atomic_t gStop = 0;

void onStopSignal(int) { gStop = 1; }

// A stop request ends the conversion at the next block, so that the temporary
// file is removed rather than left behind.
void catchStopSignals() {
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

int failWith(const std::string& message) {
    fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return kExitFailure;
}

std::string channelName(unsigned int channels) {
    return channels == 1   ? "mono"
           : channels == 2 ? "stereo"
                           : std::to_string(channels) + " channels";
}

std::string formatLine(unsigned int rate, unsigned int channels, uint64_t frames) {
    char text[160];
    snprintf(text, sizeof(text), "%u Hz %s, %llu frames (%llu samples), %.3f s", rate,
             channelName(channels).c_str(), static_cast<unsigned long long>(frames),
             static_cast<unsigned long long>(frames * channels),
             static_cast<double>(frames) / rate);
    return text;
}

void printReport(const AudioSource& source, const Options& options, unsigned int outRate,
                 unsigned int outChannels, const PumpTotals& totals, double seconds) {
    const uint64_t framesOut = totals.samplesOut / outChannels;
    printf("%s: %s -> %s\n", kProgram,
           options.input.empty() ? "built-in test signal" : options.input.c_str(),
           options.output.c_str());
    printf("  input:  %s\n          %s\n", source.description().c_str(),
           formatLine(source.rate(), source.channels(), totals.framesIn).c_str());
    printf("  output: %s, WAV, Signed 16 bit PCM, written by LogPoint\n          %s\n",
           options.output.c_str(), formatLine(outRate, outChannels, framesOut).c_str());
    printf(
        "  fifo:   %llu pushes of %u frames (10 ms), each read back at once; "
        "%u samples left queued\n",
        static_cast<unsigned long long>(totals.pushes), totals.blockFrames, totals.leftInFifo);
    if (outRate != source.rate()) {
        // The engine has no flush: the frame it is still gathering, and the
        // last full frame, whose outputs wait for the next one, never come out.
        const double represented = static_cast<double>(framesOut) * source.rate() / outRate;
        double held = static_cast<double>(totals.framesIn) - represented;
        if (held < 0) held = 0;
        const uint64_t partial = totals.framesIn % kConverterFrame;
        const std::string what =
            partial == 0 ? "the last full frame stays"
                         : "the last full frame and " + std::to_string(partial) + " more stay";
        printf(
            "  held:   about %.0f input frames (%.1f ms) not converted at the end:\n"
            "          %s in the converter\n",
            held, held * 1000.0 / source.rate(), what.c_str());
        printf("  gain:   -2.0 dB (the FIFO's fixed conversion gain)\n");
    } else {
        printf("  held:   nothing (equal rates: the FIFO passes samples through)\n");
    }
    const double audioSeconds = static_cast<double>(totals.framesIn) / source.rate();
    printf("  time:   %.3f s (%.0fx real time)\n", seconds,
           seconds > 0 ? audioSeconds / seconds : 0.0);
}

int convert(const Options& options) {
    // The output replaces its file only at the end, but then the input would
    // be gone: refused before anything is read or written.
    if (!options.input.empty() && isSameFile(options.input, options.output)) {
        return failWith("cannot write " + options.output + ": it is the same file as the input " +
                        options.input);
    }
    std::string error;
    std::unique_ptr<AudioSource> source =
        options.input.empty() ? openTestSignal() : openAudioFile(options.input, error);
    if (!source) return failWith(error);

    const std::string inName = options.input.empty() ? "the test signal" : options.input;
    if (!channelsSupported(source->channels())) {
        return failWith(inName + " has " + std::to_string(source->channels()) +
                        " channels; the FIFO carries mono or stereo only");
    }
    const unsigned int outRate = options.rate != 0 ? options.rate : source->rate();
    const unsigned int outChannels = options.channels != 0 ? options.channels : source->channels();
    if (!ratePairSupported(source->rate(), outRate)) {
        return failWith("cannot convert " + std::to_string(source->rate()) + " Hz to " +
                        std::to_string(outRate) + " Hz: the converter takes " +
                        std::to_string(source->rate()) + " Hz only to " +
                        supportedOutputRange(source->rate()) +
                        " (down by at most about 11.66:1, up by a little less than 10:1)");
    }
    if (source->frames() >= 0) {
        const uint64_t framesOut =
            static_cast<uint64_t>(source->frames()) * outRate / source->rate() + kFrameOutputSlack;
        if (framesOut * outChannels * sizeof(short) > WavOutput::maxDataBytes()) {
            return failWith("cannot write " + options.output + ": the output would exceed " +
                            std::to_string(WavOutput::maxDataBytes()) +
                            " bytes of samples, the most a WAV file from the logger holds");
        }
    }

    // Before the temporary file exists, so that no stop request can leave it.
    catchStopSignals();
    WavOutput output;
    if (!output.open(options.output, outRate, outChannels, error)) return failWith(error);

    const auto start = std::chrono::steady_clock::now();
    PumpTotals totals;
    LibraryDump dump;
    bool dumped = false;
    std::string dumpError;
    bool pumped;
    {
        ProgressBar bar(source->frames());
        pumped = pumpThroughFifo(
            *source, outRate, outChannels,
            [&output](const short* samples, unsigned int count) {
                return output.write(samples, count);
            },
            [&bar](uint64_t framesIn) { bar.update(framesIn); }, &gStop, totals, error,
            [&] { dumped = options.dump && dump.take(dumpError); });
    }
    if (!pumped) {
        if (gStop != 0) {
            fprintf(stderr, "%s: interrupted; %s not written\n", kProgram, options.output.c_str());
            return kExitInterrupted;
        }
        return failWith(error.empty() ? "cannot write " + options.output + ": " + output.error()
                                      : error);
    }
    // A cut-short input (a pipe that ended early) must not give a complete
    // looking output: libsndfile reports no error for it.
    if (source->frames() >= 0 && totals.framesIn != static_cast<uint64_t>(source->frames())) {
        return failWith("the input ended after " + std::to_string(totals.framesIn) + " of " +
                        std::to_string(source->frames()) + " frames");
    }
    if (totals.leftInFifo != 0) {
        return failWith("the FIFO kept " + std::to_string(totals.leftInFifo) +
                        " samples after the last read");
    }
    const uint64_t framesOut = totals.samplesOut / outChannels;
    if (!outputComplete(totals.framesIn, source->rate(), outRate, framesOut)) {
        return failWith("the FIFO gave " + std::to_string(framesOut) + " output frames for " +
                        std::to_string(totals.framesIn) +
                        " input frames: samples were dropped or repeated");
    }
    if (!output.commit(error)) return failWith(error);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    if (!options.quiet) printReport(*source, options, outRate, outChannels, totals, seconds);
    if (options.dump && (!dumped || !dump.print(stdout, dumpError))) return failWith(dumpError);
    // The output file is in place; a report that can't be written is still a
    // failure, so that a script never takes a lost one for success.
    return jovtools::closeStandardOutput(kProgram, "the report") ? 0 : kExitFailure;
}

// The tool itself; main() runs it.
int run(int argc, char** argv) {
    jovtools::holdClosedStandardStreams();
    Options options;
    std::string error;
    switch (parseOptions(argc, argv, options, error)) {
        case ParseResult::kHelp:
            fputs(usageText(kProgram).c_str(), stdout);
            return jovtools::closeStandardOutput(kProgram, "the usage") ? 0 : kExitFailure;
        case ParseResult::kUsageError:
            fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram,
                    error.c_str(), kProgram);
            return kExitUsage;
        case ParseResult::kRun:
            break;
    }
    return convert(options);
}

}  // namespace

int main(int argc, char** argv) {
    return jovtools::runToolMain(kProgram, kExitFailure, [&] { return run(argc, argv); });
}
