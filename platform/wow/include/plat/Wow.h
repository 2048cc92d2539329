// The 16-bit world behind the generic thunks, for the programs that stand in for 16-bit code (the
// capture driver harness, tests). Memory is handed to the 32-bit side as 16:16 addresses, one
// selector per buffer; 16-bit functions are registered functions with a 16:16 address of their own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace plat {

// A selector for size bytes at p (offset 0). 0 when no selector is free.
uint32_t WowMap(void* p, size_t size);
// Frees the selector of a 16:16 address; later uses of the address fail until the selector comes
// round again, after every other free one.
void WowUnmap(uint32_t vp);
// Fix calls not yet matched by an Unfix, for the selector of vp.
int WowFixCount(uint32_t vp);

// A 16-bit function: it receives the calling convention flags, the argument bytes and their count,
// and answers DX:AX.
using Wow16Function = std::function<uint32_t(uint32_t flags, const void* args, uint32_t argBytes)>;
uint32_t WowRegisterFunction(Wow16Function function);
void WowUnregisterFunction(uint32_t vpfn16);

}  // namespace plat
