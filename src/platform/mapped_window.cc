#include "platform/mapped_window.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

#include "base/tool_error.h"
#include "platform/replacing_file.h"

namespace glyphray {
namespace {

// The live windows, for the SIGBUS handler: fixed storage it may read
// without locks (lock-free atomics are safe in a handler). A reader keeps
// two windows at a time; a slot is free while its end is 0.
struct WindowSlot {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::array<char, 512> message{};  // the line to write, cut to fit
  std::atomic<std::size_t> length{0};
};
constexpr std::size_t kSlots = 8;
std::array<WindowSlot, kSlots> slots;
std::mutex slotsMutex;  // taken to claim or free a slot, never in the handler

extern "C" void answerLostPage(int signal_number, siginfo_t* info, void* /*context*/) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (const WindowSlot& slot : slots) {
    const std::uintptr_t end = slot.end.load();
    if (end != 0 && at >= slot.begin.load() && at < end) {
      const ssize_t written = write(STDERR_FILENO, slot.message.data(), slot.length.load());
      (void)written;  // nothing is left to tell a failure to
      removeTemporariesAtOnce();
      _exit(1);
    }
  }
  // Not a window's page: the fault is the program's own, and the default
  // action (the instruction faults again on return) shows it as it is.
  signal(signal_number, SIG_DFL);
}

void installHandlerOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action = {};
    action.sa_sigaction = answerLostPage;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
  });
}

int claimSlot(const char* data, std::size_t size, const std::string& name) {
  installHandlerOnce();
  std::string message = std::string(program_invocation_short_name) + ": " + name +
                        ": the file was cut short or could not be read while it was being read\n";
  std::lock_guard<std::mutex> lock(slotsMutex);
  for (std::size_t i = 0; i < kSlots; ++i) {
    WindowSlot& slot = slots[i];
    if (slot.end.load() != 0) continue;
    const std::size_t length = std::min(message.size(), slot.message.size());
    std::memcpy(slot.message.data(), message.data(), length);
    slot.length.store(length);
    slot.begin.store(reinterpret_cast<std::uintptr_t>(data));
    slot.end.store(reinterpret_cast<std::uintptr_t>(data) + size);
    return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::size_t MappedWindow::pageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

MappedWindow::MappedWindow(int fd, std::size_t offset, std::size_t length,
                           const std::string& name) {
  void* mapped =
      mmap(nullptr, length, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, static_cast<off_t>(offset));
  if (mapped == MAP_FAILED) throw ToolError(describeFileError(name, errno));
  data_ = static_cast<const char*>(mapped);
  size_ = length;
  offset_ = offset;
  slot_ = claimSlot(data_, size_, name);
  // Without a slot, a lost page would end the program by SIGBUS alone and
  // leave its temporaries behind, so such a window is not kept.
  if (slot_ < 0) {
    release();
    throw ToolError(name + ": too many files mapped at once");
  }
}

MappedWindow::~MappedWindow() {
  release();
}

MappedWindow::MappedWindow(MappedWindow&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      offset_(other.offset_),
      slot_(std::exchange(other.slot_, -1)) {}

MappedWindow& MappedWindow::operator=(MappedWindow&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    offset_ = other.offset_;
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

void MappedWindow::release() {
  if (data_ == nullptr) return;
  if (slot_ >= 0) {
    std::lock_guard<std::mutex> lock(slotsMutex);
    slots[static_cast<std::size_t>(slot_)].end.store(0);
  }
  munmap(const_cast<char*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
  slot_ = -1;
}

}  // namespace glyphray
