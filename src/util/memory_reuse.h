#pragma once

// While an object of this type lives, memory freed by any thread stays with
// the allocator (up to 64 MiB on top of each of its heaps) for the next
// allocation, instead of going back to the system at once; when the last one
// ends, what is free goes back. Rendering a guide's step pictures allocates
// and frees megabytes per step on every worker thread: returned and taken
// again each time, those pages cost a fault each on first touch, which was
// most of a long export's time.

namespace tesmora {

class KeepFreedMemory {
 public:
  KeepFreedMemory();
  ~KeepFreedMemory();
  KeepFreedMemory(const KeepFreedMemory&) = delete;
  KeepFreedMemory& operator=(const KeepFreedMemory&) = delete;
};

}  // namespace tesmora
