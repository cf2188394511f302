#include "platform/orderly_end.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

namespace glyphray {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// One registered file. Nodes are never freed, only reused, so that a
// signal handler walking the list never meets a freed one.
struct Node {
  enum State : int { kFree = 0, kClaimed = 1, kLive = 2 };
  std::atomic<int> state{kFree};
  std::unique_ptr<char[]> path;
  std::size_t capacity = 0;  // bytes `path` can take, the final '\0' included
  Node* next = nullptr;      // set before the node is published, then fixed
};

std::atomic<Node*> gHead{nullptr};
std::atomic<pid_t> gChildGroup{0};
std::atomic<bool> gHandlersInstalled{false};

Node* claimNode(const std::string& path) {
  const std::size_t needed = path.size() + 1;
  for (Node* node = gHead.load(); node != nullptr; node = node->next) {
    int expected = Node::kFree;
    if (node->capacity >= needed && node->state.compare_exchange_strong(expected, Node::kClaimed)) {
      std::memcpy(node->path.get(), path.c_str(), needed);
      node->state.store(Node::kLive);
      return node;
    }
  }
  auto* node = new Node;  // lives as long as the process
  node->capacity = needed < 64 ? 64 : needed;
  node->path = std::make_unique<char[]>(node->capacity);
  std::memcpy(node->path.get(), path.c_str(), needed);
  node->state.store(Node::kLive);
  Node* head = gHead.load();
  do {
    node->next = head;
  } while (!gHead.compare_exchange_weak(head, node));
  return node;
}

// Async-signal-safe: kill, waitpid, nanosleep.
void endChildGroup() {
  const pid_t group = gChildGroup.exchange(0);
  if (group <= 0) return;
  ::kill(-group, SIGTERM);
  // Up to two seconds for POV-Ray to end by itself, then no more asking.
  for (int i = 0; i < 200; ++i) {
    int status = 0;
    const pid_t done = ::waitpid(group, &status, WNOHANG);
    if (done == group || (done < 0 && errno != EINTR)) break;
    const timespec tick{0, 10'000'000};
    ::nanosleep(&tick, nullptr);
  }
  // Whatever of the group is left (a shell's children), at once.
  ::kill(-group, SIGKILL);
}

void removeRegistered() {
  for (Node* node = gHead.load(); node != nullptr; node = node->next) {
    if (node->state.load() == Node::kLive) ::unlink(node->path.get());
  }
}

extern "C" void endInOrder(int signal_number) {
  const int saved = errno;
  cleanUpAtOnce();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  ::raise(signal_number);
  // Blocked while the handler runs: delivered here, with its default action.
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  errno = saved;
  ::_exit(128 + signal_number);  // not reached
}

}  // namespace

void installStopCleanup() {
  if (gHandlersInstalled.exchange(true)) return;
  sigset_t all;
  sigemptyset(&all);
  for (const int signal_number : kStopSignals) sigaddset(&all, signal_number);
  for (const int signal_number : kStopSignals) {
    struct sigaction old {};
    ::sigaction(signal_number, nullptr, &old);
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = endInOrder;
    action.sa_mask = all;  // one clean-up at a time
    ::sigaction(signal_number, &action, nullptr);
  }
}

void installOrderlyEnd() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  installStopCleanup();
}

void cleanUpAtOnce() {
  endChildGroup();
  removeRegistered();
}

void setChildGroupToEnd(pid_t group) {
  if (group > 0) installStopCleanup();
  gChildGroup.store(group);
}

RemovalOnStop::RemovalOnStop(const std::string& path) {
  installStopCleanup();
  node_ = claimNode(path);
}

RemovalOnStop::~RemovalOnStop() {
  remove();
}

RemovalOnStop::RemovalOnStop(RemovalOnStop&& other) noexcept : node_(other.node_) {
  other.node_ = nullptr;
}

RemovalOnStop& RemovalOnStop::operator=(RemovalOnStop&& other) noexcept {
  if (this != &other) {
    remove();
    node_ = other.node_;
    other.node_ = nullptr;
  }
  return *this;
}

void RemovalOnStop::release() {
  if (node_ == nullptr) return;
  static_cast<Node*>(node_)->state.store(Node::kFree);
  node_ = nullptr;
}

void RemovalOnStop::remove() {
  if (node_ == nullptr) return;
  auto* node = static_cast<Node*>(node_);
  ::unlink(node->path.get());
  node->state.store(Node::kFree);
  node_ = nullptr;
}

}  // namespace glyphray
