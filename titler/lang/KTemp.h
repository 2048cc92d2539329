// Temporary storage: tracked temporary allocations that can all be freed at once, and the pool of
// 30 temporary K values with its frame marks. The application frees the tracked blocks and resets
// the pool at every idle time.
#pragma once
#include <afx.h>
#include <cstdint>

class KFRAME;
class KVAL;
class KVAL_TEMP;

// temp_alloc flags.
#define TEMP_TRACK 1   // recorded in the global table (freed by temp_free_all)
#define TEMP_ZERO 2    // the requested bytes are zeroed
#define TEMP_REPORT 4  // a failed allocation is the error "Could not allocate %d bytes"

// A block of size bytes raised to the next multiple of 4; tag names the caller's use. A size of 0
// or less is the error "Tried to allocate %d bytes"; a failure answers null unless TEMP_REPORT.
// The 101st tracked block is the internal error "too many temp allocations".
void* temp_alloc(int size, int flags, uint32_t tag);
// Frees the block and clears its slot; answers the slot index (the used count when it was not
// tracked). Null answers 0.
int temp_free(void* block);
// Frees every tracked block, from the highest slot down.
void temp_free_all();
// The usable size of a block (its size rounded up to 4) and the tag it was made with.
int temp_size(const void* block);
uint32_t temp_tag(const void* block);
// The number of slots up to the highest one in use.
int temp_tracked_count();

// The pool: takes a free value (UNDEF). When none is free the thread's floating new objects are
// released and the error "out of temporary kvals!!" is raised; values still held stay as they are.
KVAL* kval_pool_take();
// Releases the thread's floating new objects, then frees every pool value in use.
void kval_pool_reset();
// As the reset, then the pool itself goes (a later take makes a new one).
void kval_pool_free();
// The number of pool values in use.
int kval_pool_count();
// Marks the pool's state in the current frame (a new frame is pushed first when the current frame
// already holds a mark); answers the frame.
KFRAME* kval_pool_mark();
// For a frame on the chain with a mark: with release, the values taken since the mark go back to
// the pool and the frames are popped back to this frame (answering that pop's result); the mark
// goes either way (0 without release). 1 for a frame without a mark, 0 for one off the chain.
int kval_pool_release_frame(KFRAME* frame, BOOL release);
// Frees a frame's mark (when the frame is cleared).
void kval_pool_drop_mark(KFRAME* frame);
// An EXPRESSION action with room for n values, held by the holder; answers its values.
KVAL* new_value_list_action(int n, KVAL_TEMP& holder);
