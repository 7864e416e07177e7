// The AVX2 kernels' path for advances that repeat (kernel_path.h plans the
// classes): the outputs of one class lie D samples apart and share their
// coefficient rows, so a block of 16 of them is computed side by side on
// 32-bit lanes, and each pair of taps is one vpmaddwd per eight lanes: one
// load of 16 samples holds a 32-bit word (two samples) for each of the eight
// lanes, multiplied by the pair's two coefficients, broadcast, and added in
// pairs. How taps pair up depends on D:
//   - D = 2: taps t and t + 1 of lane i are x[m + 2 i] and x[m + 2 i + 1],
//     the word of lane i at sample m + 2 i; lanes 0 to 7 take one load of
//     the history, lanes 8 to 15 the next;
//   - otherwise taps t and t + D: x[m + D i] and x[m + D (i + 1)], a word of
//     the samples taken D apart (the history itself for D = 1, its D residues
//     copied apart for D = 3 and 4), whose even lanes (outputs 0, 2, .., 14)
//     take one load and the odd ones the load one sample on.
// The pairs of one group add into its partial sum, which is shifted on its
// own lanes, as the result requires. The sums of two int16 products are
// exact in 32 bits (no coefficient is -32768).
//
// A tap left without a partner in its group takes the sample of the tap
// its partner would be, on the side of x[n], with a zero coefficient, so that every
// sample read is one some output of the block reads anyway, inside the
// history window the plan checked.
//
// Include after frame_loop.h; only resample_avx2.cpp does.
#ifndef JOV_RESAMPLER_KERNELS_PHASE_CLASSES_AVX2_H
#define JOV_RESAMPLER_KERNELS_PHASE_CLASSES_AVX2_H

#include <immintrin.h>
#include <stdint.h>
#include <string.h>

#include <atomic>

#include "jov_rate_convert.h"
#include "resampler/engine_formats.h"
#include "resampler/kernels/coeff_bank.h"
#include "resampler/kernels/frame_loop.h"
#include "resampler/kernels/frame_walk.h"
#include "resampler/kernels/kernel_path.h"

namespace jov {
namespace resampler {
namespace {

// Blocks of one segment: for D = 3 and 4 the samples a segment reads are
// copied apart by residue first (kernel_path.h).
constexpr int32_t kSegmentBlocks = 8;
// Entries of each residue of a segment's copy: the segment's lanes plus the
// taps on both sides of the widest filter. A segment reads 128 D + 2T
// samples at most (its blocks' lanes, the taps on both sides, and the classes
// lying within D + 1 samples of each other), 128 + 2T / D + 1 entries per
// residue for D >= 3: the copy always fits.
constexpr int32_t kResidueEntries = kBlockLanes * kSegmentBlocks + kMaxTapWidth + 32;
static_assert(kBlockLanes * kSegmentBlocks + 2 * kMaxTapWidth / 3 + 1 <= kResidueEntries,
              "a segment's copy split by residue fits for D = 3 and 4");
// Groups of the widest filter, and the centre term's group after them.
constexpr int32_t kMaxClassGroups = kMaxTapWidth / kGroupTaps + 1;
// Pairs of one class: at most one per tap, and the centre term; and room
// for the eight a group's side stores at once.
constexpr int32_t kMaxClassPairs = 2 * kMaxTapWidth + 1 + 8;

// One vpmaddwd of a block: the word of lane 0 at entry `at` of the lane
// source (sourceEntry), against (low, high) coefficients.
struct TapPair {
    int32_t at;
    int32_t coeffs;  // low | high << 16
};

// A class's pairs, group by group; the centre term, when the class has one,
// is a group of its own after the taps' groups.
struct ClassPairs {
    TapPair pairs[kMaxClassPairs];
    int32_t groupEnd[kMaxClassGroups];  // one past each group's last pair
    int32_t groups;
};

struct ClassPairsOfFrame {
    ClassPairs classes[4];
    int32_t lowest;   // the least sample position any pair reads, from cur
    int32_t highest;  // the greatest one the first block reads
};

JOV_KERNEL_TARGET inline int32_t coeffPair(int32_t low, int32_t high) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                                static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16);
}

// How far apart the taps of a pair are.
template <int kStride>
constexpr int32_t kPartner = kStride == 2 ? 1 : kStride;

// Whether the stride reads a copy of the history split by residue.
template <int kStride>
constexpr bool kSplitsResidues = kStride > 2;

// Where a pair's word lies in the lane source: for D = 1 and 2 the sample
// position itself (from cur), otherwise position m = lowest + D j + r of the
// copy split by residue is entry r * kResidueEntries + j.
template <int kStride>
JOV_KERNEL_TARGET inline int32_t sourceEntry(int32_t m, int32_t lowest) {
    if (!kSplitsResidues<kStride>) return m;
    const uint32_t from = static_cast<uint32_t>(m - lowest);
    return static_cast<int32_t>((from % kStride) * kResidueEntries + from / kStride);
}

// Builds the pairs of one side of one group, taps first .. first + count - 1
// at sample positions pos + dir * t (lane 0, from cur): tap a pairs with tap
// a + E of the same group (E = kPartner); a tap without one takes the word
// of tap a - E, towards x[n].
template <int kStride, bool kForward>
JOV_KERNEL_TARGET inline void sidePairs(TapPair*& out, int32_t pos, int32_t lowest,
                                        const int16_t* row, int32_t first, int32_t count) {
    constexpr int32_t E = kPartner<kStride>;
    for (int32_t r = 0; r < E; ++r) {
        for (int32_t a = first + r; a < first + count; a += 2 * E) {
            const bool paired = a + E < first + count;
            const int32_t ca = row[a];
            const int32_t cb = paired ? row[a + E] : 0;
            if (kForward) {
                // The word at tap a holds (tap a, tap a + E); alone, the word
                // at tap a - E holds (tap a - E, tap a).
                *out++ = TapPair{sourceEntry<kStride>(paired ? pos + a : pos + a - E, lowest),
                                 paired ? coeffPair(ca, cb) : coeffPair(0, ca)};
            } else {
                // The word at tap a + E holds (tap a + E, tap a); alone, the
                // word at tap a holds (tap a, tap a - E).
                *out++ = TapPair{sourceEntry<kStride>(paired ? pos - a - E : pos - a, lowest),
                                 paired ? coeffPair(cb, ca) : coeffPair(ca, 0)};
            }
        }
    }
}

// The pairs of one side of a full group, as sidePairs orders them: for
// lane j, the taps whose coefficients take the low and high half (-1: a
// zero) and the word's offset from the side's first tap, for `count` pairs.
template <int kStride, bool kForward>
struct FullSidePattern {
    int32_t count = 0;
    int8_t low[8] = {};
    int8_t high[8] = {};
    int32_t offset[8] = {};
};

template <int kStride, bool kForward>
constexpr FullSidePattern<kStride, kForward> fullSidePattern() {
    constexpr int32_t E = kPartner<kStride>;
    FullSidePattern<kStride, kForward> p{};
    for (int32_t r = 0; r < E; ++r) {
        for (int32_t a = r; a < kGroupTaps; a += 2 * E) {
            const bool paired = a + E < kGroupTaps;
            const int32_t j = p.count++;
            if (kForward) {
                p.low[j] = static_cast<int8_t>(paired ? a : -1);
                p.high[j] = static_cast<int8_t>(paired ? a + E : a);
                p.offset[j] = paired ? a : a - E;
            } else {
                p.low[j] = static_cast<int8_t>(paired ? a + E : a);
                p.high[j] = static_cast<int8_t>(paired ? a : -1);
                p.offset[j] = paired ? -a - E : -a;
            }
        }
    }
    return p;
}

// The byte shuffle that forms lane j's coefficient pair from a row of 8
// coefficients held in both halves.
template <int kStride, bool kForward>
struct FullSideShuffle {
    int8_t bytes[32] = {};
};

template <int kStride, bool kForward>
constexpr FullSideShuffle<kStride, kForward> fullSideShuffle() {
    constexpr FullSidePattern<kStride, kForward> p = fullSidePattern<kStride, kForward>();
    FullSideShuffle<kStride, kForward> m{};
    for (int j = 0; j < 8; ++j) {
        // Lanes 4 to 7 lie in the high half, whose bytes index it afresh.
        const int at = 4 * j;
        const int low = j < p.count ? p.low[j] : -1;
        const int high = j < p.count ? p.high[j] : -1;
        m.bytes[at] = static_cast<int8_t>(low < 0 ? -1 : 2 * low);
        m.bytes[at + 1] = static_cast<int8_t>(low < 0 ? -1 : 2 * low + 1);
        m.bytes[at + 2] = static_cast<int8_t>(high < 0 ? -1 : 2 * high);
        m.bytes[at + 3] = static_cast<int8_t>(high < 0 ? -1 : 2 * high + 1);
    }
    return m;
}

// The entries of positions u (from lowest) of the copy split by residue, eight lanes.
template <int kStride>
JOV_KERNEL_TARGET inline __m256i residueEntries(__m256i u) {
    __m256i q;
    if (kStride == 3) {
        // u / 3 for 0 <= u < 40000.
        q = _mm256_srli_epi32(_mm256_mullo_epi32(u, _mm256_set1_epi32(43691)), 17);
    } else {
        q = _mm256_srli_epi32(u, 2);
    }
    const __m256i r = _mm256_sub_epi32(u, _mm256_mullo_epi32(q, _mm256_set1_epi32(kStride)));
    return _mm256_add_epi32(_mm256_mullo_epi32(r, _mm256_set1_epi32(kResidueEntries)), q);
}

// sidePairs for a full group, eight lanes at once: the pairs sidePairs
// builds, in its order, from the side's first tap at `pos` (from cur).
template <int kStride, bool kForward>
JOV_KERNEL_TARGET inline void fullSidePairs(TapPair*& out, int32_t pos, int32_t lowest,
                                            const int16_t* row) {
    static constexpr FullSidePattern<kStride, kForward> kPattern =
        fullSidePattern<kStride, kForward>();
    static constexpr FullSideShuffle<kStride, kForward> kShuffle =
        fullSideShuffle<kStride, kForward>();
    const __m256i offsets = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kPattern.offset));
    __m256i at;
    if (kSplitsResidues<kStride>) {
        at = residueEntries<kStride>(_mm256_add_epi32(_mm256_set1_epi32(pos - lowest), offsets));
    } else {
        at = _mm256_add_epi32(_mm256_set1_epi32(pos), offsets);
    }
    const __m256i rows =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)));
    const __m256i coeffs = _mm256_shuffle_epi8(
        rows, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kShuffle.bytes)));
    // (at, coeffs) pairs 0-1, 4-5 | 2-3, 6-7, stored in order.
    const __m256i lo = _mm256_unpacklo_epi32(at, coeffs);
    const __m256i hi = _mm256_unpackhi_epi32(at, coeffs);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4),
                        _mm256_permute2x128_si256(lo, hi, 0x31));
    out += kPattern.count;
}

template <int kStride>
JOV_KERNEL_TARGET inline void classPairs(const PhaseClass& pc, int32_t taps, int32_t lowest,
                                         int16_t centreCoeff, ClassPairs& out) {
    TapPair* next = out.pairs;
    int32_t g = 0;
    int32_t first = 0;
    // Full groups a side at once (fullSidePairs), the remainder pair by pair.
    for (; first + kGroupTaps <= taps; first += kGroupTaps) {
        fullSidePairs<kStride, false>(next, pc.backAt - first, lowest, pc.rowB + first);
        fullSidePairs<kStride, true>(next, pc.centreAt + 1 + first, lowest, pc.rowF + first);
        out.groupEnd[g++] = static_cast<int32_t>(next - out.pairs);
    }
    if (first < taps) {
        sidePairs<kStride, false>(next, pc.backAt, lowest, pc.rowB, first, taps - first);
        sidePairs<kStride, true>(next, pc.centreAt + 1, lowest, pc.rowF, first, taps - first);
        out.groupEnd[g++] = static_cast<int32_t>(next - out.pairs);
    }
    if (pc.centre) {
        // The word at x[n] holds (x[n], x[n + E]).
        *next++ = TapPair{sourceEntry<kStride>(pc.centreAt, lowest), coeffPair(centreCoeff, 0)};
        out.groupEnd[g++] = static_cast<int32_t>(next - out.pairs);
    }
    out.groups = g;
}

// The pairs of every class. Every word a pair reads lies at or above the
// lowest backward tap of a class, and every word of lane 15 ends at or below
// the highest forward tap of a class, 15 D samples on.
template <int kStride>
JOV_KERNEL_TARGET inline void framePairs(const rate_convert_state* st, const PhaseClassPlan& plan,
                                         ClassPairsOfFrame& out) {
    const int32_t taps = kGroupTaps * st->tap_groups + st->tap_rem;
    int32_t lowest = plan.classes[0].backAt;
    int32_t highest = plan.classes[0].centreAt;
    for (int32_t c = 1; c < plan.period; ++c) {
        lowest = plan.classes[c].backAt < lowest ? plan.classes[c].backAt : lowest;
        highest = plan.classes[c].centreAt > highest ? plan.classes[c].centreAt : highest;
    }
    out.lowest = lowest - (taps - 1);
    out.highest = highest + taps + (kBlockLanes - 1) * kStride;
    for (int32_t c = 0; c < plan.period; ++c) {
        classPairs<kStride>(plan.classes[c], taps, out.lowest, st->coeffs[0], out.classes[c]);
    }
}

// The byte shuffles that split 8 D samples (D chunks of 8) into 8 entries
// of each residue (D = 2 to 4): entry e of residue r is sample D e + r; mask
// [r][q] picks its bytes from chunk q, zero elsewhere.
template <int kStride>
struct SplitMasks {
    int8_t bytes[kStride][kStride][16];
};

template <int kStride>
constexpr SplitMasks<kStride> splitMasks() {
    SplitMasks<kStride> m{};
    for (int r = 0; r < kStride; ++r) {
        for (int q = 0; q < kStride; ++q) {
            for (int e = 0; e < 8; ++e) {
                const int o = kStride * e + r;
                const bool mine = o / 8 == q;
                m.bytes[r][q][2 * e] = static_cast<int8_t>(mine ? 2 * (o % 8) : -1);
                m.bytes[r][q][2 * e + 1] = static_cast<int8_t>(mine ? 2 * (o % 8) + 1 : -1);
            }
        }
    }
    return m;
}

// Copies x[lowest + D j + r], for the span of samples from `from` on (the
// last one included), to residue r, entry j: eight entries of each residue at a
// time while their samples lie in the span, the rest one by one.
template <int kStride>
JOV_KERNEL_TARGET inline void copyResidues(const int16_t* from, int32_t span, int16_t* residues) {
    static constexpr SplitMasks<kStride> kMasks = splitMasks<kStride>();
    int32_t j = 0;
    for (; kStride * (j + 8) - 1 <= span; j += 8) {
        __m128i chunks[kStride];
#pragma GCC unroll 4
        for (int q = 0; q < kStride; ++q) {
            chunks[q] =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + kStride * j + 8 * q));
        }
#pragma GCC unroll 4
        for (int r = 0; r < kStride; ++r) {
            __m128i entries = _mm_setzero_si128();
#pragma GCC unroll 4
            for (int q = 0; q < kStride; ++q) {
                const __m128i mask =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(kMasks.bytes[r][q]));
                entries = _mm_or_si128(entries, _mm_shuffle_epi8(chunks[q], mask));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(residues + r * kResidueEntries + j),
                             entries);
        }
    }
    for (int r = 0; r < kStride; ++r) {
        const int32_t entries = (span - r) / kStride + 1;
        int16_t* const to = residues + r * kResidueEntries;
        for (int32_t e = j; e < entries; ++e) to[e] = from[kStride * e + r];
    }
}

JOV_KERNEL_TARGET inline __m256i loadWords(const int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// (acc * gain) >> 24 on every lane, still 32 bits (the result of the
// 64-bit products' bits 24 to 55, as the four-lane scaling does).
JOV_KERNEL_TARGET inline __m256i scaleEight(__m256i acc, __m256i gain) {
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(acc, gain), kOutputShift);
    const __m256i odd =
        _mm256_srli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(acc, 32), gain), kOutputShift);
    return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
}

// Accumulators or partial sums of up to two blocks, two vectors of lanes
// each (named, not an array, so that they stay in registers).
struct BlockLanes {
    __m256i even0, odd0, even1, odd1;
};

JOV_KERNEL_TARGET inline BlockLanes zeroLanes() {
    const __m256i zero = _mm256_setzero_si256();
    return BlockLanes{zero, zero, zero, zero};
}

JOV_KERNEL_TARGET inline __m256i pairProducts(const int16_t* words, __m256i coeffs) {
    return _mm256_madd_epi16(loadWords(words), coeffs);
}

// Where a block's two vectors of lanes lie from its pair's word (lane 0),
// and how far on in the lane source the next block is.
template <int kStride>
struct LaneLayout {
    // D = 2: lanes 0-7 and 8-15, 16 samples on; else even and odd lanes.
    static constexpr int32_t kSecond = kStride == 2 ? 8 * kStride : 1;
    static constexpr int32_t kBlock = kStride == 2 ? kBlockLanes * kStride : kBlockLanes;
};

// Stores one block's 16 outputs in lane order, saturated: from vectors of
// lanes 0-7 and 8-15 (D = 2), or of even and odd lanes.
template <int kStride>
JOV_KERNEL_TARGET inline void storeBlock(__m256i first, __m256i second, __m256i gain,
                                         int16_t* out) {
    first = scaleEight(first, gain);
    second = scaleEight(second, gain);
    __m256i outputs;
    if (kStride == 2) {
        // Outputs 0-3, 8-11 | 4-7, 12-15, reordered into 0-7 | 8-15.
        outputs = _mm256_permute4x64_epi64(_mm256_packs_epi32(first, second), 0xD8);
    } else {
        // Outputs 0-3 | 8-11 and 4-7 | 12-15, packed into 0-7 | 8-15.
        outputs = _mm256_packs_epi32(_mm256_unpacklo_epi32(first, second),
                                     _mm256_unpackhi_epi32(first, second));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), outputs);
}

// kBlocks blocks of one class (1 or 2), 16 outputs each in lane order to
// out[16 k ..].
template <int kStride, int kBlocks>
JOV_KERNEL_TARGET inline void classBlocks(const int16_t* source, const ClassPairs& cp, __m256i gain,
                                          int16_t* out) {
    using Layout = LaneLayout<kStride>;
    BlockLanes acc = zeroLanes();
    int32_t k = 0;
    for (int32_t g = 0; g < cp.groups; ++g) {
        BlockLanes part = zeroLanes();
        for (const int32_t end = cp.groupEnd[g]; k < end; ++k) {
            const int16_t* const at = source + cp.pairs[k].at;
            const __m256i coeffs = _mm256_set1_epi32(cp.pairs[k].coeffs);
            part.even0 = _mm256_add_epi32(part.even0, pairProducts(at, coeffs));
            part.odd0 = _mm256_add_epi32(part.odd0, pairProducts(at + Layout::kSecond, coeffs));
            if (kBlocks == 2) {
                const int16_t* const next = at + Layout::kBlock;
                part.even1 = _mm256_add_epi32(part.even1, pairProducts(next, coeffs));
                part.odd1 =
                    _mm256_add_epi32(part.odd1, pairProducts(next + Layout::kSecond, coeffs));
            }
        }
        acc.even0 = _mm256_add_epi32(acc.even0, _mm256_srai_epi32(part.even0, kPartialShift));
        acc.odd0 = _mm256_add_epi32(acc.odd0, _mm256_srai_epi32(part.odd0, kPartialShift));
        if (kBlocks == 2) {
            acc.even1 = _mm256_add_epi32(acc.even1, _mm256_srai_epi32(part.even1, kPartialShift));
            acc.odd1 = _mm256_add_epi32(acc.odd1, _mm256_srai_epi32(part.odd1, kPartialShift));
        }
    }
    storeBlock<kStride>(acc.even0, acc.odd0, gain, out);
    if (kBlocks == 2) storeBlock<kStride>(acc.even1, acc.odd1, gain, out + kBlockLanes);
}

// The byte shuffles that interleave P classes of 8 lanes (P = 2 to 4):
// output o of chunk k (outputs 8 k to 8 k + 7) is lane o / P of class
// o % P; mask [k][c] picks class c's bytes of chunk k, zero elsewhere.
template <int kPeriod>
struct InterleaveMasks {
    int8_t bytes[kPeriod][kPeriod][16];
};

template <int kPeriod>
constexpr InterleaveMasks<kPeriod> interleaveMasks() {
    InterleaveMasks<kPeriod> m{};
    for (int k = 0; k < kPeriod; ++k) {
        for (int c = 0; c < kPeriod; ++c) {
            for (int e = 0; e < 8; ++e) {
                const int o = 8 * k + e;
                const bool mine = o % kPeriod == c;
                m.bytes[k][c][2 * e] = static_cast<int8_t>(mine ? 2 * (o / kPeriod) : -1);
                m.bytes[k][c][2 * e + 1] = static_cast<int8_t>(mine ? 2 * (o / kPeriod) + 1 : -1);
            }
        }
    }
    return m;
}

JOV_KERNEL_TARGET inline __m128i loadEight(const int16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Output c + P i of a block is lane i of class c; `count` outputs.
template <int kPeriod>
JOV_KERNEL_TARGET inline void interleaveClasses(const int16_t (*classes)[2 * kBlockLanes],
                                                int32_t count, int16_t* dst) {
    if constexpr (kPeriod == 1) {
        memcpy(dst, classes[0], sizeof(int16_t) * static_cast<size_t>(count));
    } else {
        static constexpr InterleaveMasks<kPeriod> kMasks = interleaveMasks<kPeriod>();
        int32_t lanes = 0;
        // Eight lanes of every class at a time, while all 8 P outputs are due.
        for (; 8 * kPeriod * (lanes / 8 + 1) <= count; lanes += 8) {
            __m128i from[kPeriod];
#pragma GCC unroll 4
            for (int c = 0; c < kPeriod; ++c) from[c] = loadEight(classes[c] + lanes);
#pragma GCC unroll 4
            for (int k = 0; k < kPeriod; ++k) {
                __m128i chunk = _mm_setzero_si128();
#pragma GCC unroll 4
                for (int c = 0; c < kPeriod; ++c) {
                    const __m128i mask =
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kMasks.bytes[k][c]));
                    chunk = _mm_or_si128(chunk, _mm_shuffle_epi8(from[c], mask));
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + kPeriod * lanes + 8 * k), chunk);
            }
        }
        for (int32_t o = kPeriod * lanes; o < count; ++o) {
            dst[o] = classes[o % kPeriod][o / kPeriod];
        }
    }
}

// One channel of a planned frame, segment by segment. The gain comes as an
// integer: a function that takes a 256-bit argument is left by gcc without
// clearing the upper halves of the vector registers, which would slow the
// SSE code that runs after the kernel.
template <int kPeriod, int kStride>
JOV_KERNEL_TARGET void classFrameChannel(const int16_t* cur, int16_t* dst,
                                         const PhaseClassPlan& plan, const ClassPairsOfFrame& f,
                                         int16_t outGain) {
    const __m256i gain = _mm256_set1_epi32(outGain);
    constexpr int32_t kBlockOutputs = kBlockLanes * kPeriod;
    alignas(32) int16_t residues[kSplitsResidues<kStride> ? kStride * kResidueEntries : 1];
    alignas(32) int16_t classes[kPeriod][2 * kBlockLanes];
    for (int32_t s = 0; s < plan.blocks; s += kSegmentBlocks) {
        const int32_t blocks = plan.blocks - s < kSegmentBlocks ? plan.blocks - s : kSegmentBlocks;
        const int16_t* segment = cur + s * kBlockLanes * kStride;
        const int16_t* source = segment;
        if (kSplitsResidues<kStride>) {
            const int32_t span = f.highest + (blocks - 1) * kBlockLanes * kStride - f.lowest;
            copyResidues<kStride>(segment + f.lowest, span, residues);
            source = residues;
        }
        for (int32_t b = 0; b < blocks; b += 2) {
            const int32_t both = b + 1 < blocks ? 2 : 1;
            for (int32_t c = 0; c < kPeriod; ++c) {
                if (both == 2) {
                    classBlocks<kStride, 2>(source, f.classes[c], gain, classes[c]);
                } else {
                    classBlocks<kStride, 1>(source, f.classes[c], gain, classes[c]);
                }
            }
            const int32_t first = (s + b) * kBlockOutputs;
            const int32_t remaining = plan.outputs - first;
            const int32_t count =
                remaining < both * kBlockOutputs ? remaining : both * kBlockOutputs;
            interleaveClasses<kPeriod>(classes, count, dst + first);
            source += 2 * LaneLayout<kStride>::kBlock;
        }
    }
}

// The frame's pairs for the plan's stride: a segment's copy split by
// residue always fits (see kResidueEntries).
JOV_KERNEL_TARGET inline void planPairs(const rate_convert_state* st, const PhaseClassPlan& plan,
                                        ClassPairsOfFrame& f) {
    switch (plan.stride) {
        case 1:
            return framePairs<1>(st, plan, f);
        case 2:
            return framePairs<2>(st, plan, f);
        case 3:
            return framePairs<3>(st, plan, f);
        default:
            return framePairs<4>(st, plan, f);
    }
}

// Runs a planned frame and leaves the state where the portable kernel would.
template <int kChannels>
struct ClassFrameRun {
    rate_convert_state* st;
    const PhaseClassPlan& plan;
    const ClassPairsOfFrame& pairs;

    template <int kPeriod, int kStride>
    JOV_KERNEL_TARGET int32_t apply() {
        classFrameChannel<kPeriod, kStride>(st->cur_left, st->dst_left, plan, pairs, st->out_gain);
        if (kChannels == 2) {
            classFrameChannel<kPeriod, kStride>(st->cur_right, st->dst_right, plan, pairs,
                                                st->out_gain);
        }
        FrameWalk<kChannels> walk(st);
        walk.advanceMany(plan.outputs);
        return walk.finish(st, plan.outputs);
    }
    int32_t refused() const { return -1; }
};

// What a frame's pairs follow from: the step (the taps and, with the rows'
// offsets, every coefficient) and the classes' places. Zero-filled before it
// is set, so that whole keys compare byte for byte.
struct PairsKey {
    int32_t step;
    int32_t period;
    int32_t stride;
    int32_t backAt[4];
    int32_t centreAt[4];
    int32_t rowAtB[4];
    int32_t rowAtF[4];
    int32_t centre[4];
};

JOV_KERNEL_TARGET inline void pairsKeyOf(const rate_convert_state* st, const PhaseClassPlan& plan,
                                         PairsKey& key) {
    memset(&key, 0, sizeof(key));
    key.step = st->filter_step;
    key.period = plan.period;
    key.stride = plan.stride;
    for (int32_t c = 0; c < plan.period; ++c) {
        const PhaseClass& pc = plan.classes[c];
        key.backAt[c] = pc.backAt;
        key.centreAt[c] = pc.centreAt;
        key.rowAtB[c] = pc.rowAtB;
        key.rowAtF[c] = pc.rowAtF;
        key.centre[c] = pc.centre ? 1 : 0;
    }
}

// The pairs of the frames whose advance repeats exactly (no drift: the same
// classes' places and rows every frame of the stream, such as 48000 ->
// 16000), built once per process into a few slots and immutable from then
// on. The first frame of a key builds, the frames after it read; while
// another thread builds, and once the slots are taken, a frame builds its
// own. No locks.
constexpr int32_t kPairsSlots = 4;

struct PairsSlot {
    std::atomic<int> state{0};  // 0 empty, 1 being built, 2 ready
    PairsKey key;
    ClassPairsOfFrame pairs;
};
PairsSlot gPairsSlots[kPairsSlots];

JOV_KERNEL_TARGET inline const ClassPairsOfFrame* framePairsOf(const rate_convert_state* st,
                                                               const PhaseClassPlan& plan,
                                                               ClassPairsOfFrame& own) {
    const bool repeats = (static_cast<int64_t>(plan.period) * st->phase_inc_frac) % kPhaseOne == 0;
    if (!repeats) {
        planPairs(st, plan, own);
        return &own;
    }
    PairsKey key;
    pairsKeyOf(st, plan, key);
    for (PairsSlot& slot : gPairsSlots) {
        if (slot.state.load(std::memory_order_acquire) == 2 &&
            memcmp(&slot.key, &key, sizeof(key)) == 0) {
            return &slot.pairs;
        }
    }
    planPairs(st, plan, own);
    for (PairsSlot& slot : gPairsSlots) {
        int empty = 0;
        if (slot.state.compare_exchange_strong(empty, 1, std::memory_order_acquire)) {
            slot.key = key;
            slot.pairs = own;
            slot.state.store(2, std::memory_order_release);
            break;
        }
    }
    return &own;
}

// The planned frame, or -1 (nothing written) for a shape kServedShapes lacks.
template <int kChannels>
JOV_KERNEL_TARGET int32_t runPhaseClasses(rate_convert_state* st, const PhaseClassPlan& plan) {
    ClassPairsOfFrame own;
    ClassFrameRun<kChannels> run{st, plan, *framePairsOf(st, plan, own)};
    return dispatchShape(plan.period, plan.stride, run);
}

}  // namespace
}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLER_KERNELS_PHASE_CLASSES_AVX2_H
