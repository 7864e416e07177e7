// The record of which FIFOs logged a refused rate pair, when memory is short:
// a refusal is logged at least once whatever fails, and a FIFO forgotten while
// the record couldn't shrink is not kept as logged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fifo/refusal_log.h"
#include "jov_audio_fifo.h"
#include "support/log_capture.h"
#include "support/probe/alloc_probe.h"

namespace {

using jovtest::AllocProbe;

int refusalsLogged() {
    int n = 0;
    for (const std::string& text : jovtest::loggedTexts("AudioFifo")) {
        n += text.find("Unsupported sample rate conversion") != std::string::npos;
    }
    return n;
}

TEST(RefusalLogMemory, ARefusalIsLoggedWhenTheRecordCantGrow) {
    jovtest::clearLog();
    AudioFifo fifo;
    fifo.setInputFormat(96000, 1);
    std::vector<short> block(960);
    {
        AllocProbe probe;
        probe.failFrom(1);
        fifo.push(block.data(), 960);
        fifo.push(block.data(), 960);
    }
    EXPECT_GE(refusalsLogged(), 1);
    EXPECT_EQ(fifo.size(), 0u);
}

TEST(RefusalLogMemory, AForgottenFifoLogsAgainEvenWhenTheRecordCantShrink) {
    // Entries of 40 FIFOs (addresses only), then most forgotten without
    // memory: the record would shrink its storage.
    static char fifos[40];
    for (char& f : fifos) ASSERT_TRUE(jov::fifo::firstRefusal(&f));
    {
        AllocProbe probe;
        probe.failFrom(1);
        for (int i = 0; i < 35; ++i) jov::fifo::forgetRefusal(&fifos[i]);
    }
    for (int i = 0; i < 35; ++i) EXPECT_TRUE(jov::fifo::firstRefusal(&fifos[i])) << i;
    for (char& f : fifos) jov::fifo::forgetRefusal(&f);
}

}  // namespace
