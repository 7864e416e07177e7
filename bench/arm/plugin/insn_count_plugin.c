/* A qemu-user TCG plugin that counts the guest instructions executed and
 * reports the count each time the guest calls a marker function, so that a
 * benchmark can bracket exactly the code it measures:
 *
 *   qemu-arm -plugin libjov_insn_count.so,out=FILE[,mark=SYMBOL][,symbols=on]
 *            [,mnemonics=on] PROGRAM ...
 *
 * Counting: every translation block gets inline additions (no helper call)
 * of its instruction count, and of its NEON and VFP instruction counts, to
 * global counters; qemu emits them into the translated code, so the cost is a
 * few host instructions per executed block. A conditional instruction whose
 * condition fails still counts, as on the hardware's retired-instruction
 * counter.
 *
 * The marker is the guest function named by `mark` (default
 * "jov_insn_mark"); a block that starts in it is not counted, and before it
 * runs the plugin appends to FILE, flushed at once:
 *
 *   sym NAME INSNS NEON VFP    one line per function whose count changed
 *                              since the previous marker (symbols=on)
 *   mn MNEMONIC COUNT          likewise per mnemonic (mnemonics=on)
 *   mark SEQ INSNS NEON VFP    the running totals; ends the record
 *
 * In user mode the guest opens FILE through the host's file system, so the
 * program reads its own counts back right after each marker call.
 *
 * Shapes, from the disassembly text: VFP means a 'v' mnemonic on
 * single-precision registers (s0..s31: scalar float, and 32-bit moves between
 * them and core registers), on doubles (.f64), or the FP status moves
 * (vmrs, vmsr); NEON means every other 'v' mnemonic, which covers the Advanced
 * SIMD instructions and the loads, stores and moves of whole D registers that
 * both extensions share; everything else is core.
 *
 * Function names come from the guest executable's symbol table, so they
 * cover the program itself, not the shared libraries it loads (those count
 * as "(other)"). One guest thread: the counters are not atomic. */
#define _POSIX_C_SOURCE 200809L /* strndup */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qemu_plugin_api.h"

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;

enum { kShapeCore, kShapeNeon, kShapeVfp };

struct Counts {
    uint64_t insns;
    uint64_t neon;
    uint64_t vfp;
};

/* Named counters with stable addresses (inline additions point into them):
 * functions and mnemonics, each with the value last reported. */
enum { kMaxNames = 8192 };
struct NamedCounts {
    char* name;
    struct Counts now;
    struct Counts reported;
};
struct NameTable {
    struct NamedCounts* items;
    int count;
    int full; /* names past the capacity share the last entry */
};

static struct Counts gTotal;
static FILE* gOut;
static char gMarkSymbol[128] = "jov_insn_mark";
static uint64_t gMarks;
static int gBySymbol;
static int gByMnemonic;
static struct NameTable gSymbols;
static struct NameTable gMnemonics;

static int shapeOf(const char* disas) {
    if (disas == NULL || disas[0] != 'v') return kShapeCore;
    const size_t mnemonicLen = strcspn(disas, " \t");
    if (strncmp(disas, "vmrs", 4) == 0 || strncmp(disas, "vmsr", 4) == 0) return kShapeVfp;
    for (size_t i = 0; i + 3 < mnemonicLen; ++i) {
        if (strncmp(disas + i, ".f64", 4) == 0) return kShapeVfp; /* no f64 lanes on ARMv7 */
    }
    for (const char* p = disas + mnemonicLen; *p != '\0'; ++p) {
        /* An s register operand: "s" and a digit, after a separator. */
        if (*p == 's' && p[1] >= '0' && p[1] <= '9' &&
            (p[-1] == ' ' || p[-1] == ',' || p[-1] == '{' || p[-1] == '\t')) {
            return kShapeVfp;
        }
    }
    return kShapeNeon;
}

static struct NamedCounts* namedCounts(struct NameTable* table, const char* name, size_t len) {
    for (int i = 0; i < table->count; ++i) {
        if (strncmp(table->items[i].name, name, len) == 0 && table->items[i].name[len] == '\0') {
            return &table->items[i];
        }
    }
    if (table->count == kMaxNames) {
        table->full = 1;
        return &table->items[kMaxNames - 1];
    }
    char* copy = strndup(name, len);
    if (copy == NULL) abort();
    struct NamedCounts* item = &table->items[table->count++];
    item->name = copy;
    return item;
}

static void addInline(struct qemu_plugin_tb* tb, uint64_t* counter, uint64_t n) {
    if (n != 0)
        qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, counter, n);
}

static void reportDeltas(struct NameTable* table, const char* tag, int withShapes) {
    for (int i = 0; i < table->count; ++i) {
        struct NamedCounts* c = &table->items[i];
        if (c->now.insns == c->reported.insns) continue;
        if (withShapes) {
            fprintf(gOut, "%s %s %llu %llu %llu\n", tag, c->name,
                    (unsigned long long)(c->now.insns - c->reported.insns),
                    (unsigned long long)(c->now.neon - c->reported.neon),
                    (unsigned long long)(c->now.vfp - c->reported.vfp));
        } else {
            fprintf(gOut, "%s %s %llu\n", tag, c->name,
                    (unsigned long long)(c->now.insns - c->reported.insns));
        }
        c->reported = c->now;
    }
}

static void onMarker(unsigned int vcpu, void* unused) {
    (void)vcpu;
    (void)unused;
    if (gBySymbol) reportDeltas(&gSymbols, "sym", 1);
    if (gByMnemonic) reportDeltas(&gMnemonics, "mn", 0);
    fprintf(gOut, "mark %llu %llu %llu %llu\n", (unsigned long long)++gMarks,
            (unsigned long long)gTotal.insns, (unsigned long long)gTotal.neon,
            (unsigned long long)gTotal.vfp);
    fflush(gOut);
}

static void onTranslate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
    (void)id;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    if (n == 0) return;
    const char* symbol = qemu_plugin_insn_symbol(qemu_plugin_tb_get_insn(tb, 0));
    if (symbol != NULL && strcmp(symbol, gMarkSymbol) == 0) {
        qemu_plugin_register_vcpu_tb_exec_cb(tb, onMarker, QEMU_PLUGIN_CB_NO_REGS, NULL);
        return;
    }
    struct Counts shape = {n, 0, 0};
    for (size_t i = 0; i < n; ++i) {
        struct qemu_plugin_insn* insn = qemu_plugin_tb_get_insn(tb, i);
        char* disas = qemu_plugin_insn_disas(insn);
        const int s = shapeOf(disas);
        if (s == kShapeNeon) ++shape.neon;
        if (s == kShapeVfp) ++shape.vfp;
        if (gByMnemonic) {
            const char* text = disas != NULL ? disas : "?";
            struct NamedCounts* m = namedCounts(&gMnemonics, text, strcspn(text, " \t"));
            qemu_plugin_register_vcpu_insn_exec_inline(insn, QEMU_PLUGIN_INLINE_ADD_U64,
                                                       &m->now.insns, 1);
        }
        free(disas);
    }
    addInline(tb, &gTotal.insns, shape.insns);
    addInline(tb, &gTotal.neon, shape.neon);
    addInline(tb, &gTotal.vfp, shape.vfp);
    if (gBySymbol) {
        const char* name = symbol != NULL ? symbol : "(other)";
        struct NamedCounts* c = namedCounts(&gSymbols, name, strlen(name));
        addInline(tb, &c->now.insns, shape.insns);
        addInline(tb, &c->now.neon, shape.neon);
        addInline(tb, &c->now.vfp, shape.vfp);
    }
}

static void onExit(qemu_plugin_id_t id, void* unused) {
    (void)id;
    (void)unused;
    if (gSymbols.full || gMnemonics.full) {
        qemu_plugin_outs("insn_count: more names than the tables hold; the last entry is shared\n");
    }
    fclose(gOut);
}

static int isOn(const char* value) {
    return strcmp(value, "on") == 0 || strcmp(value, "true") == 0 || strcmp(value, "yes") == 0;
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc,
                                           char** argv) {
    (void)info;
    const char* out = NULL;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        if (strncmp(arg, "out=", 4) == 0) {
            out = arg + 4;
        } else if (strncmp(arg, "mark=", 5) == 0 && strlen(arg + 5) < sizeof gMarkSymbol) {
            strcpy(gMarkSymbol, arg + 5);
        } else if (strncmp(arg, "symbols=", 8) == 0) {
            gBySymbol = isOn(arg + 8);
        } else if (strncmp(arg, "mnemonics=", 10) == 0) {
            gByMnemonic = isOn(arg + 10);
        } else {
            fprintf(stderr, "insn_count: unknown argument %s\n", arg);
            return 1;
        }
    }
    if (out == NULL) {
        fprintf(stderr, "insn_count: out=FILE is required\n");
        return 1;
    }
    gOut = fopen(out, "w");
    if (gOut == NULL) {
        perror(out);
        return 1;
    }
    if (gBySymbol) gSymbols.items = calloc(kMaxNames, sizeof *gSymbols.items);
    if (gByMnemonic) gMnemonics.items = calloc(kMaxNames, sizeof *gMnemonics.items);
    if ((gBySymbol && gSymbols.items == NULL) || (gByMnemonic && gMnemonics.items == NULL)) {
        fprintf(stderr, "insn_count: out of memory\n");
        return 1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, onTranslate);
    qemu_plugin_register_atexit_cb(id, onExit, NULL);
    return 0;
}
