#include "lang/KTemp.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "lang/ACTION.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KOBJ.h"
#include "lang/KVAL.h"
#include "lang/KVAL_TEMP.h"
#include "lang/TEMP_TABLE.h"

namespace {

// Each block carries its size and tag in front of it.
struct alignas(16) BlockHeader {
    int32_t size;
    uint32_t tag;
};

BlockHeader* TempHeaderOf(const void* block) {
    return static_cast<BlockHeader*>(const_cast<void*>(block)) - 1;
}

constexpr int kSlots = 100;

// A table of up to 100 blocks: the used count covers the slots up to the highest one in use.
struct SlotTable {
    void* slots[kSlots] = {};
    int used = 0;

    int Find(const void* block) const {
        for (int i = 0; i < used; i++)
            if (slots[i] == block)
                return i;
        return -1;
    }
    void Add(void* block) {
        if (Find(block) >= 0)
            return;
        int i = 0;
        while (i < kSlots && slots[i] && i < used)
            i++;
        if (i >= kSlots)
            k_fatal("too many temp allocations");
        slots[i] = block;
        if (i >= used)
            used = i + 1;
    }
    // Clears the block's slot; answers its index, or -1.
    int Clear(const void* block) {
        int i = Find(block);
        if (i < 0)
            return -1;
        slots[i] = nullptr;
        if (i == used - 1)
            used--;
        return i;
    }
};

SlotTable g_tracked;

void FreeTempBlock(void* block) { std::free(TempHeaderOf(block)); }

}  // namespace

void* temp_alloc(int size, int flags, uint32_t tag) {
    if (size <= 0)
        k_error("Tried to allocate %d bytes", size);
    size_t rounded = (static_cast<size_t>(size) + 3) & ~static_cast<size_t>(3);
    // A zeroed block comes from calloc: a large one is fresh pages, already zero, with no pass over it.
    auto* header = static_cast<BlockHeader*>(flags & TEMP_ZERO ? std::calloc(1, sizeof(BlockHeader) + rounded)
                                                               : std::malloc(sizeof(BlockHeader) + rounded));
    if (!header) {
        if (flags & TEMP_REPORT)
            k_error("Could not allocate %d bytes", size);
        return nullptr;
    }
    header->size = static_cast<int32_t>(rounded);
    header->tag = tag;
    void* block = header + 1;
    if (flags & TEMP_TRACK) {
        try {
            g_tracked.Add(block);
        } catch (...) {
            std::free(header);
            throw;
        }
    }
    return block;
}

int temp_free(void* block) {
    if (!block)
        return 0;
    int used = g_tracked.used;
    int slot = g_tracked.Clear(block);
    FreeTempBlock(block);
    return slot >= 0 ? slot : used;
}

void temp_free_all() {
    for (int i = g_tracked.used - 1; i >= 0; i--) {
        if (void* block = g_tracked.slots[i]) {
            g_tracked.slots[i] = nullptr;
            FreeTempBlock(block);
        }
    }
    g_tracked.used = 0;
}

int temp_size(const void* block) { return block ? TempHeaderOf(block)->size : 0; }

uint32_t temp_tag(const void* block) { return block ? TempHeaderOf(block)->tag : 0; }

int temp_tracked_count() { return g_tracked.used; }

// ---- the local table -----------------------------------------------------------------------------------

TEMP_TABLE::TEMP_TABLE() : m_slots{}, m_used(0) {}

TEMP_TABLE::~TEMP_TABLE() { FreeAll(); }

void TEMP_TABLE::Add(void* block) {
    SlotTable table;
    std::memcpy(table.slots, m_slots, sizeof m_slots);
    table.used = m_used;
    table.Add(block);
    std::memcpy(m_slots, table.slots, sizeof m_slots);
    m_used = table.used;
}

bool TEMP_TABLE::Contains(const void* block) const {
    for (int i = 0; i < m_used; i++)
        if (m_slots[i] == block)
            return true;
    return false;
}

void TEMP_TABLE::Remove(const void* block) {
    for (int i = 0; i < m_used; i++) {
        if (m_slots[i] == block) {
            m_slots[i] = nullptr;
            if (i == m_used - 1)
                m_used--;
            return;
        }
    }
}

void TEMP_TABLE::FreeAll() {
    for (int i = m_used - 1; i >= 0; i--) {
        if (void* block = m_slots[i]) {
            m_slots[i] = nullptr;
            temp_free(block);
        }
    }
    m_used = 0;
}

// ---- the value pool ----------------------------------------------------------------------------------

namespace {

constexpr int kPoolSize = 30;

struct ValuePool {
    KVAL values[kPoolSize];
    // Advanced whenever a slot goes back to the pool, so that a holder never frees a slot that
    // someone else took since.
    uint32_t generations[kPoolSize] = {};
    int used = 0;

    ValuePool() {
        for (KVAL& v : values)
            v.type = KV_UNALLOC;
    }
    void Free(int i) {
        kval_clear(&values[i]);
        values[i].type = KV_UNALLOC;
        generations[i]++;
        used--;
    }
};

ValuePool* g_pool = nullptr;

ValuePool& Pool() {
    if (!g_pool)
        g_pool = new ValuePool;
    return *g_pool;
}

int TakeSlot() {
    ValuePool& pool = Pool();
    for (int i = 0; i < kPoolSize; i++) {
        if (pool.values[i].type == KV_UNALLOC) {
            pool.values[i].Forget();
            pool.used++;
            return i;
        }
    }
    // Out of values, the pool is not cleared and marked free: all 30 are held by holders that are
    // still alive and give their values back as the error unwinds them. Clearing them would
    // empty values in use under a caller that catches the error (a nested run of text), hand
    // the same slots out again to two holders at once, and let each holder's release count a
    // value down a second time, the count falling below zero.
    clear_reference_list();
    k_runtime_error("out of temporary kvals!!");
}

}  // namespace

KVAL* kval_pool_take() { return &Pool().values[TakeSlot()]; }

int kval_pool_count() { return g_pool ? g_pool->used : 0; }

void kval_pool_reset() {
    clear_reference_list();
    if (!g_pool || g_pool->used == 0)
        return;
    for (int i = 0; i < kPoolSize; i++)
        if (g_pool->values[i].type != KV_UNALLOC)
            g_pool->Free(i);
    g_pool->used = 0;
}

void kval_pool_free() {
    kval_pool_reset();
    ValuePool* pool = g_pool;
    g_pool = nullptr;
    delete pool;
}

KFRAME* kval_pool_mark() {
    KFRAME* frame = kframe_current();
    if (frame->m_poolMark)
        frame = kframe_push();
    auto* mark = static_cast<BYTE*>(temp_alloc(kPoolSize, TEMP_REPORT, ktag("mark")));
    for (int i = 0; i < kPoolSize; i++)
        mark[i] = g_pool ? g_pool->values[i].type : KV_UNALLOC;  // no pool yet: every value free
    frame->m_poolMark = mark;
    return frame;
}

int kval_pool_release_frame(KFRAME* frame, BOOL release) {
    if (!frame || !kframe_is_active(frame))
        return 0;
    if (!frame->m_poolMark)
        return 1;
    if (release && g_pool) {
        for (int i = 0; i < kPoolSize; i++)
            if (g_pool->values[i].type != KV_UNALLOC && frame->m_poolMark[i] == KV_UNALLOC)
                g_pool->Free(i);
    }
    kval_pool_drop_mark(frame);
    if (release)
        return kframe_pop_to(frame);
    return 0;
}

void kval_pool_drop_mark(KFRAME* frame) {
    if (frame && frame->m_poolMark) {
        temp_free(frame->m_poolMark);
        frame->m_poolMark = nullptr;
    }
}

KVAL* new_value_list_action(int n, KVAL_TEMP& holder) {
    ACTION* action = new ACTION(ACTION_EXPRESSION, n);
    holder = action;
    return action->GetValues();
}

// ---- the holder ----------------------------------------------------------------------------------------

KVAL_TEMP::KVAL_TEMP() {
    m_slot = TakeSlot();
    m_value = &g_pool->values[m_slot];
    m_generation = g_pool->generations[m_slot];
}

KVAL_TEMP::KVAL_TEMP(KOBJ* object) : KVAL_TEMP() { kval_set_object(object, m_value); }

KVAL_TEMP::~KVAL_TEMP() {
    if (g_pool && g_pool->generations[m_slot] == m_generation &&
        &g_pool->values[m_slot] == m_value && m_value->type != KV_UNALLOC)
        g_pool->Free(m_slot);
}

KVAL_TEMP& KVAL_TEMP::operator=(KOBJ* object) {
    kval_set_object(object, m_value);
    return *this;
}

KVAL_TEMP& KVAL_TEMP::operator=(const KVAL& value) {
    kval_copy(&value, m_value);
    return *this;
}

KVAL_TEMP& KVAL_TEMP::operator=(int number) {
    kval_set_int(number, m_value);
    return *this;
}

KVAL_TEMP& KVAL_TEMP::operator=(double number) {
    kval_set_double(number, m_value);
    return *this;
}

KVAL_TEMP& KVAL_TEMP::operator=(const char* text) {
    kval_set_string(text, m_value);
    return *this;
}

KOBJ* KVAL_TEMP::Object() const { return k_object(m_value); }
