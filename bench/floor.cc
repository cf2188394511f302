// The floor of a conversion run and the stopwatch the stress script uses.
//
// GLYPHRAY writes each output file in 512-byte blocks, so no run can be
// cheaper than writing the same bytes with 512-byte write calls. This
// program does exactly that, and measures processes from the outside:
//
//   floor write [--prep-fd N] OUTDIR FILE...
//       Reads every FILE into memory, then writes each one to OUTDIR under
//       its own base name (created or emptied) with write(2) calls of 512
//       bytes, the last one partial, and closes it. With --prep-fd, three
//       CLOCK_MONOTONIC instants go to descriptor N: before reading (a),
//       after reading (b) and after the last close (c), then the process's
//       CPU time (user + system) at the same three points, so that the
//       caller can take the reading (a to b) and the release of the copies
//       at exit (from c on) off the process's wall and CPU time.
//
//   floor measure [--stdin FILE] [--stdout FILE] [--chdir DIR] [--prep-fd]
//                 -- COMMAND ARG...
//       Runs COMMAND as a child process and prints one line:
//         wall_ns=W prep_ns=P net_ns=W-P cpu_ns=C net_cpu_ns=N maxrss_kb=R
//         status=S
//       W runs from before fork to after the child is reaped; C is the
//       child's CPU time, user and system; R its peak resident set; S its
//       exit status (128+signal when it was killed). With --prep-fd the
//       child gets a pipe as descriptor 3, and P and C - N are the wall and
//       CPU time outside the writing that it reported there (see write);
//       else P is 0 and N is C.
//
// The program is linked statically and keeps its own footprint small: on
// Linux a child's peak resident set starts from the resident set of the
// process that forked it, so a large stopwatch would inflate the figures.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kBlockSize = 512;
constexpr int kPrepFd = 3;

std::int64_t nowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::int64_t cpuNs(const rusage& usage) {
  return (static_cast<std::int64_t>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) *
             1'000'000'000 +
         (static_cast<std::int64_t>(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) * 1'000;
}

std::int64_t ownCpuNs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return cpuNs(usage);
}

[[noreturn]] void die(const char* what, const char* detail) {
  std::fprintf(stderr, "floor: %s %s: %s\n", what, detail, std::strerror(errno));
  std::exit(2);
}

[[noreturn]] void usage() {
  std::fputs(
      "usage: floor write [--prep-fd N] OUTDIR FILE...\n"
      "       floor measure [--stdin FILE] [--stdout FILE] [--chdir DIR] [--prep-fd]"
      " -- COMMAND ARG...\n",
      stderr);
  std::exit(2);
}

std::string readWhole(const char* path) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) die("cannot open", path);
  struct stat st {};
  if (fstat(fd, &st) != 0) die("cannot stat", path);
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) die("cannot read", path);
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  return bytes;
}

void writeInBlocks(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) die("cannot create", path.c_str());
  for (std::size_t at = 0; at < bytes.size(); at += kBlockSize) {
    const std::size_t size = bytes.size() - at < kBlockSize ? bytes.size() - at : kBlockSize;
    if (write(fd, bytes.data() + at, size) != static_cast<ssize_t>(size)) {
      die("cannot write", path.c_str());
    }
  }
  if (close(fd) != 0) die("cannot close", path.c_str());
}

int runWrite(int argc, char** argv) {
  int prepFd = -1;
  int i = 0;
  if (i < argc && std::string_view(argv[i]) == "--prep-fd") {
    if (i + 1 >= argc) usage();
    prepFd = std::atoi(argv[i + 1]);
    i += 2;
  }
  if (argc - i < 2) usage();
  const std::string outDir = argv[i++];

  const std::int64_t start = nowNs();
  const std::int64_t startCpu = ownCpuNs();
  std::vector<std::pair<std::string, std::string>> files;
  for (; i < argc; ++i) {
    std::string_view in = argv[i];
    const std::size_t slash = in.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? in : in.substr(slash + 1);
    files.emplace_back(outDir + "/" + std::string(base), readWhole(argv[i]));
  }
  const std::int64_t prepared = nowNs();
  const std::int64_t preparedCpu = ownCpuNs();

  for (const auto& [path, bytes] : files) writeInBlocks(path, bytes);
  const std::int64_t written = nowNs();
  const std::int64_t writtenCpu = ownCpuNs();

  if (prepFd >= 0) {
    char line[160];
    const int n =
        std::snprintf(line, sizeof line,
                      "%" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 "\n",
                      start, prepared, written, startCpu, preparedCpu, writtenCpu);
    if (write(prepFd, line, static_cast<std::size_t>(n)) != n) die("cannot report", "prep time");
    close(prepFd);
  }
  std::printf("prep_ns=%" PRId64 " write_ns=%" PRId64 "\n", prepared - start, written - prepared);
  return 0;
}

void redirect(const char* path, int flags, int target) {
  const int fd = open(path, flags, 0666);
  if (fd < 0) die("cannot open", path);
  if (dup2(fd, target) < 0) die("cannot redirect to", path);
  close(fd);
}

int runMeasure(int argc, char** argv) {
  const char* stdinPath = nullptr;
  const char* stdoutPath = nullptr;
  const char* dir = nullptr;
  bool prepPipe = false;
  int i = 0;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "--prep-fd") {
      prepPipe = true;
      continue;
    }
    if (i + 1 >= argc) usage();
    if (arg == "--stdin") {
      stdinPath = argv[++i];
    } else if (arg == "--stdout") {
      stdoutPath = argv[++i];
    } else if (arg == "--chdir") {
      dir = argv[++i];
    } else {
      usage();
    }
  }
  if (i >= argc) usage();
  char** command = argv + i;

  int pipeFds[2] = {-1, -1};
  if (prepPipe && pipe(pipeFds) != 0) die("cannot make", "pipe");

  const std::int64_t start = nowNs();
  const pid_t child = fork();
  if (child < 0) die("cannot fork", command[0]);
  if (child == 0) {
    if (dir != nullptr && chdir(dir) != 0) die("cannot enter", dir);
    if (stdinPath != nullptr) redirect(stdinPath, O_RDONLY, STDIN_FILENO);
    if (stdoutPath != nullptr) redirect(stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
    if (prepPipe) {
      close(pipeFds[0]);
      if (pipeFds[1] != kPrepFd) {
        if (dup2(pipeFds[1], kPrepFd) < 0) die("cannot pass", "pipe");
        close(pipeFds[1]);
      }
    }
    execvp(command[0], command);
    die("cannot run", command[0]);
  }

  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) die("cannot wait for", command[0]);
  }
  const std::int64_t end = nowNs();
  const std::int64_t wall = end - start;

  const std::int64_t cpu = cpuNs(usage);
  std::int64_t prep = 0;
  std::int64_t netCpu = cpu;
  if (prepPipe) {
    close(pipeFds[1]);
    char line[160] = {};
    const ssize_t n = read(pipeFds[0], line, sizeof line - 1);
    std::int64_t m[6] = {};
    if (n > 0 &&
        std::sscanf(line, "%" SCNd64 " %" SCNd64 " %" SCNd64 " %" SCNd64 " %" SCNd64 " %" SCNd64,
                    &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]) == 6) {
      prep = (m[1] - m[0]) + (end - m[2]);
      // Start-up and writing: what the child had used when it began, plus
      // what the writing took.
      netCpu = m[3] + (m[5] - m[4]);
    }
    close(pipeFds[0]);
  }

  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("wall_ns=%" PRId64 " prep_ns=%" PRId64 " net_ns=%" PRId64 " cpu_ns=%" PRId64
              " net_cpu_ns=%" PRId64 " maxrss_kb=%ld status=%d\n",
              wall, prep, wall - prep, cpu, netCpu, usage.ru_maxrss, exitStatus);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) usage();
  const std::string_view command = argv[1];
  if (command == "write") return runWrite(argc - 2, argv + 2);
  if (command == "measure") return runMeasure(argc - 2, argv + 2);
  usage();
}
