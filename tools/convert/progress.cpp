/*
 * Draws a percentage bar in place on standard error, with mShownPercent at -1 until the first
 * drawing, which ends the start delay's check and tells the destructor there is something to
 * erase.
 */
#include "progress.h"

#include <stdio.h>
#include <unistd.h>

namespace jovconvert {
namespace {

// Conversions that end sooner never show a bar.
constexpr std::chrono::milliseconds kDelayBeforeBar(300);
constexpr int kBarWidth = 40;

}  // namespace

ProgressBar::ProgressBar(int64_t totalFrames)
    : mEnabled(totalFrames > 0 && isatty(STDERR_FILENO) == 1),
      mTotal(totalFrames),
      mStart(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() {
    // The bar takes 47 columns (40 marks, two brackets, a space, "100%"), so 48 blanks cover it.
    if (mEnabled && mShownPercent >= 0) fprintf(stderr, "\r%*s\r", kBarWidth + 8, "");
}

void ProgressBar::update(uint64_t framesDone) {
    if (!mEnabled) return;
    if (mShownPercent < 0 && std::chrono::steady_clock::now() - mStart < kDelayBeforeBar) return;
    const int64_t done =
        static_cast<int64_t>(framesDone) < mTotal ? static_cast<int64_t>(framesDone) : mTotal;
    const int percent = static_cast<int>(done * 100 / mTotal);
    if (percent == mShownPercent) return;
    mShownPercent = percent;
    // 72000 of 144000 frames give 50 percent and 20 marks.
    const int filled = percent * kBarWidth / 100;
    char bar[kBarWidth + 1];
    for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    fprintf(stderr, "\r[%s] %3d%%", bar, percent);
    fflush(stderr);
}

}  // namespace jovconvert
